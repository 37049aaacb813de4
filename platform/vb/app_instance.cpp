// Command$ and App.PrevInstance.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/base/private_files.h"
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

// One lock file per user, program and program folder, in the user's runtime folder; empty
// when there is no folder of the user's own for it.
std::string lock_path() {
    std::string folder;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        folder = run;
    } else {
        // Every user may create things in the temporary folder: a folder of that name that
        // another user made (or a link) would let that user hold the lock.
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelisk-" + std::to_string(::getuid());
        if (!own_private_folder(folder)) return {};
    }
    std::size_t folder_hash = std::hash<std::string>{}(App().Path());
    return folder + "/" + App().EXEName() + "-" + std::to_string(folder_hash) + ".lock";
}

}  // namespace

std::string Command() { return command_text(); }

void set_command_line(std::string text) { command_text() = std::move(text); }

void start_program(int argc, const char* const* argv) {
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
    if (held_lock() >= 0) return;
    const std::string path = lock_path();
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // no lock file can be made: no other instance can be seen either
    App().PrevInstance = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    // Held shared for the rest of the run, so that later instances see this one. An instance
    // that is testing at this moment holds it exclusively for an instant: wait that out.
    for (int i = 0; i < 200 && ::flock(fd, LOCK_SH | LOCK_NB) != 0; ++i) ::usleep(1000);
    held_lock() = fd;
}

}  // namespace vb
