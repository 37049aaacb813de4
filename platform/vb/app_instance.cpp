// Command$ and App.PrevInstance.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/heap.h"
#include "platform/base/private_files.h"
#include "platform/display/display.h"
#include "platform/user/session_end.h"
#include "platform/vb/runtime.h"

namespace vb {

namespace {

std::string& command_text() {
    static std::string text;
    return text;
}

int& held_lock() {
    static int fd = -1;
    return fd;
}

// The lock file lives in the program folder itself, whatever the session: a lock in a
// runtime or temporary folder differs between sessions of the same user (su, cron, a remote
// login has no runtime folder) and may be another user's to hold. The folder must be ours and
// closed to others' writing, else another user could remove the lock or put theirs there.
// `error`: the system's error number when it refused the folder or the file (a read-only
// disk, no permission, a full disk, a link in the file's place); 0 when the file is there and
// is no plain file of ours.
AppObject::InstanceLockState take_lock(const std::string& path, int& fd, int& error) {
    using S = AppObject::InstanceLockState;
    fd = -1;
    error = 0;
    const std::filesystem::path folder = App().Path();
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        // A program started before its folder was made makes it, the user's alone.
        if (errno != ENOENT || !make_private_folder(folder) || ::stat(folder.c_str(), &st) != 0) {
            error = errno;
            return S::NoLockFile;
        }
    }
    if (!S_ISDIR(st.st_mode)) return S::NoLockFile;
    if (st.st_uid != ::geteuid()) return S::FolderNotOurs;
    if (st.st_mode & 022) return S::FolderOpenToOthers;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        error = errno;
        return S::NoLockFile;
    }
    struct stat lf {};
    if (::fstat(fd, &lf) != 0 || !S_ISREG(lf.st_mode) || lf.st_uid != ::geteuid() ||
        ((lf.st_mode & 077) && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        fd = -1;
        return S::NoLockFile;
    }
    return S::Held;
}

// The name by which another start of this program in this program folder finds this one's
// windows (the folder only as a number: the desktop's other programs may read it).
std::string instance_name() {
    return App().EXEName() + "-" + std::to_string(std::hash<std::string>{}(App().Path()));
}

// Another process of this program still holds the program folder's lock: it runs, also while
// it is starting and has no window yet.
bool previous_instance_runs() {
    const int fd = held_lock();
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_SH);
        return false;
    }
    const bool other = errno == EWOULDBLOCK;
    // A refused change of a lock may have let go of the shared one: it is taken again (only
    // another start's instant of testing can hold it up).
    ::flock(fd, LOCK_SH);
    return other;
}

}  // namespace

std::string Command() { return command_text(); }

bool bring_previous_instance_forward(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (display::current().call_instance_forward(instance_name())) return true;
        if (std::chrono::steady_clock::now() >= end || !previous_instance_runs()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void set_command_line(std::string text) { command_text() = std::move(text); }

void start_program(int argc, const char* const* argv) {
    tune_heap();
    std::string text;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i] ? argv[i] : "";
        if (i > 1) text += ' ';
        if (a.find(' ') != std::string::npos) a = "\"" + a + "\"";
        text += a;
    }
    set_command_line(std::move(text));
    // A program ends through its forms' QueryUnload and Unload, also when it is told to end.
    win::watch_session_end();
    display::set_instance_name(instance_name());
    if (held_lock() >= 0) return;
    App().InstanceLockFile = App().Path() + "/." + App().EXEName() + ".lock";
    int fd = -1;
    App().InstanceLock = take_lock(App().InstanceLockFile, fd, App().InstanceLockError);
    if (fd < 0) return;  // no lock: no other instance can be seen either
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            // The file system keeps no locks: the file tells nothing of other instances.
            ::close(fd);
            App().InstanceLock = AppObject::InstanceLockState::NoLockFile;
            return;
        }
        App().PrevInstance = true;
    }
    // Held shared for the rest of the run, so that later instances see this one. An instance
    // that is testing at this moment holds it exclusively for an instant: wait that out.
    for (int i = 0; i < 200 && ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++i) ::usleep(1000);
    held_lock() = fd;
}

}  // namespace vb
