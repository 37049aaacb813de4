#pragma once
// Processes: the lister behind the process members (only this user's own processes, the
// executable's exact name), ending processes by name, the administrator test, starting
// programs detached, and opening files, folders and addresses with the desktop's programs.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;             // the executable's file name
    std::uint64_t start_time = 0;  // clock ticks after boot
};

// This user's processes (zombies left out).
std::vector<ProcessInfo> list_own_processes();

// Whether `process_name` names the executable `exe_name`: exactly, without regard to letter
// case; a Windows-style ".exe" at the end of the given name is ignored.
bool process_name_matches(std::string_view exe_name, std::string_view process_name);

// True when a process of this user runs the executable `name` (matched as above).
bool IsProcessRunning(std::string_view name);

// Ends (SIGTERM) every process of this user whose executable is `name` (matched as above).
// An empty name ends nothing. Processes of other users are never touched.
void KillProcessByName(std::string_view name);

// True when the user is an administrator here: effective user root, or a member of one of
// the groups sudo, wheel or admin.
bool IsUserAdmin();

// What /proc tells of a live process: its start time (clock ticks after boot) and its state
// letter ('R', 'S', 'T' stopped …). Nothing for a process that is gone or a zombie.
struct ProcessStatus {
    std::uint64_t start_time = 0;
    char state = 0;
};
std::optional<ProcessStatus> process_status(pid_t pid);

struct DetachedStart {
    std::filesystem::path working_folder;  // empty: the caller's
    std::filesystem::path log_file;        // standard output and error appended there; empty: discarded
};

// Starts `argv` (argv[0] looked up in PATH when it holds no "/") in a session of its own,
// not as our child, so that it outlives this program and leaves no zombie behind. The
// program's pid, or nothing when it could not be started (`error` then says why).
std::optional<pid_t> spawn_detached(const std::vector<std::string>& argv, const DetachedStart& how = {},
                                    std::string* error = nullptr);

// Opens a file, folder or address with the desktop's program for it (xdg-open), given as
// one argument, never through a shell. True when the opener could be started.
bool ShellOpen(std::string_view target);

// Opens `target` as ShellOpen does, and waits up to `wait` for the opener's word: empty when
// it started a program for it (or is still at it when `wait` is over), otherwise why it could
// not open it, in Portuguese (no opener on this desktop, no program there for that kind of
// target, the opener's own failure). `pump` runs while it waits, every few milliseconds.
std::string ShellOpenFailure(std::string_view target, std::chrono::milliseconds wait,
                             const std::function<void()>& pump = {});

}  // namespace win
