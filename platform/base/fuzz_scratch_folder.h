#pragma once
// For fuzz targets that must hand their input to a reader of files: a folder of the fuzzer's
// own in the temporary folder, made on first use and removed when the fuzzer ends, so a run
// of millions of inputs leaves nothing behind.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzing {

inline const std::filesystem::path& scratch_folder() {
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelisk-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        return std::filesystem::path(templ);
    }();
    // Registered once the path is made, so it runs before the path is destroyed at exit.
    [[maybe_unused]] static const int removed_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return folder;
}

}  // namespace fuzzing
