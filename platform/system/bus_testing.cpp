/*
 * Starts a dbus-daemon of its own in a temporary folder, learns its address through a pipe and
 * points the environment at it; the destructor undoes this in reverse. The address is the mark of
 * success: it is stored only once a full line has arrived, and the environment is changed only
 * then and restored only if it was.
 */
#include "platform/system/bus_testing.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace win::testing {

namespace fs = std::filesystem;

PrivateSessionBus::PrivateSessionBus() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelisk-bus-XXXXXX";
    // mkdtemp replaces the X characters in place, so `templ` holds the real folder name
    // afterwards.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = templ;
    // A session bus like the desktop's, without service activation: a test decides what
    // is on it.
    const fs::path config = folder_ / "session.conf";
    {
        // The inner block closes the stream, so the configuration is complete on disk before the
        // daemon reads it.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n"
               "  <listen>unix:path=" << (folder_ / "bus").string() << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n</busconfig>\n";
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    // dup2 clears close-on-exec on the copy, but does nothing when source and target are the same
    // descriptor. In that case the flag is cleared by hand, or the daemon would start without it.
    if (pid == 0) {
        // The address is printed on descriptor 3.
        if (fds[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(fds[1], 3);
        const std::string conf = "--config-file=" + config.string();
        ::execlp("dbus-daemon", "dbus-daemon", conf.c_str(), "--nofork", "--nopidfile", "--print-address=3",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    // The daemon prints its address once it listens.
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        // The parent has closed its write end, so a daemon that exits or was not found gives end
        // of file here, and the wait ends well before ten seconds.
        if (n <= 0) break;
        line.append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    if (auto nl = line.find('\n'); nl != std::string::npos) address_ = line.substr(0, nl);
    if (address_.empty()) return;
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_address_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    // An empty optional means the variable was not set before, so it is unset again rather than
    // left empty.
    if (!address_.empty()) {
        if (saved_address_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // The daemon is waited for, so it leaves no zombie and no longer uses the folder when that is
    // deleted.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

}  // namespace win::testing
