#pragma once
// A home of a test's own (cmake/test_run.cpp gives one to every CTest run, cmake/test_main.cpp
// to a test program run by hand): HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME,
// XDG_CACHE_HOME and XDG_RUNTIME_DIR point into a new folder, so nothing a test writes (the
// registry store, the service table, desktop and autostart entries, the private temporary
// folder) reaches the user's own, and tests running side by side do not meet. No session bus
// is inherited either: a test that needs one starts its own. PELISK_TEST_HOME names the
// folder, so a program started by the test keeps it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pelisk_test {

// Makes the folder and points the variables into it; empty when it cannot be made.
inline std::filesystem::path make_home() {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelisk-test-XXXXXX";
    if (!::mkdtemp(templ.data())) return {};
    const fs::path folder = templ;
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto& [name, sub] : vars) {
        const fs::path p = folder / sub;
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec || ::chmod(p.c_str(), 0700) != 0) {
            fs::remove_all(folder, ec);
            return {};
        }
        ::setenv(name, p.c_str(), 1);
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("PELISK_TEST_HOME", folder.c_str(), 1);
    return folder;
}

}  // namespace pelisk_test
