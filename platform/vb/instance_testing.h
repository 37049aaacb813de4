#pragma once
// For X server tests of several starts of a program at once: each start is a fresh process of
// the test program itself, which runs only the gtest cases of `filter` and reads its role in
// PELISK_INSTANCE_ROLE, with its program folder in FINTARO_HOME; so each has an X connection
// and a program lock of its own.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vb::testing {

// The test program again as one start, in the role given; -1 when it could not start.
inline pid_t start_in_role(const std::string& filter, const std::string& role, const std::filesystem::path& folder) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string only = "--gtest_filter=" + filter;
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PELISK_INSTANCE_ROLE=", 0) != 0 && std::string(*e).rfind("FINTARO_HOME=", 0) != 0)
            vars.emplace_back(*e);
    vars.push_back("PELISK_INSTANCE_ROLE=" + role);
    vars.push_back("FINTARO_HOME=" + folder.string());
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), const_cast<char*>(only.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& e : vars) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// The exit code of a start, or -1 when it did not end within the limit (it is then ended).
inline int ended(pid_t pid, std::chrono::seconds limit) {
    // A start that failed has no process to wait for; waiting on -1 would take any child,
    // and the kill after the limit would reach every process of the user.
    if (pid <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program folder of the test's own, the user's alone as the program lock wants it.
inline std::filesystem::path program_folder(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (name + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

// Whether the file is there within the limit (the starts tell each other by files).
inline bool file_there(const std::filesystem::path& p, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(p))
        if (std::chrono::steady_clock::now() > end) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

}  // namespace vb::testing
