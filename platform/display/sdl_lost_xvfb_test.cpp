// The sdl display on an X server the test starts for itself, its window in a child process:
// when the server goes away the program ends (as Xlib ends it, saying so once on its standard
// error) instead of waiting on the dead connection for ever; a window made on a server where no
// window manager has run yet asks the manager that comes later for no frame of its own.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/display.h"

namespace {

// An Xvfb of our own on a display number it chooses; its number, or -1.
int start_xvfb(pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

// In a child process: the sdl display on the X server `number`, a window titled `title` shown,
// then `more` done, a byte written to `ready` and the display's events waited on for ever.
[[noreturn]] void show_window_on(int number, const char* title, int ready, const std::function<void(display::Backend&)>& more) {
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    auto b = display::make_sdl();
    if (!b) ::_exit(3);
    display::WindowSetup setup;
    setup.rect = {20, 20, 220, 120};
    setup.title = title;
    if (!b->create_window(1, setup)) ::_exit(4);
    b->show_window(1, true, true);
    more(*b);
    display::replace(std::move(b));
    if (::write(ready, "r", 1) != 1) ::_exit(5);
    display::Event ev;
    for (;;) display::current().wait_event(ev, -1);
}

bool ended_within(pid_t pid, std::chrono::seconds limit, int& status) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(XvfbSdl, ALostXServerEndsTheProgram) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server";
    pid_t server = -1;
    int number = start_xvfb(server);
    if (number < 0) {
        if (server > 0) ::kill(server, SIGKILL), ::waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb cannot start";
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    char said_path[] = "/tmp/sdl_lost_said_XXXXXX";
    const int said_fd = ::mkstemp(said_path);
    ASSERT_GE(said_fd, 0);
    pid_t program = ::fork();
    if (program == 0) {
        ::close(ready[0]);
        ::dup2(said_fd, 2);
        show_window_on(number, "", ready[1], [](display::Backend& b) {
            // A second window shown and hidden again, as a menu or a tip is.
            display::WindowSetup setup;
            setup.rect = {40, 40, 140, 90};
            if (!b.create_window(2, setup)) ::_exit(4);
            b.show_window(2, true, false);
            b.show_window(2, false, false);
        });
    }
    ::close(ready[1]);
    ::close(said_fd);
    char c = 0;
    bool up = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    int status = 0;
    bool ended = ended_within(program, std::chrono::seconds(10), status);
    if (!ended) {
        ::kill(program, SIGKILL);
        ::waitpid(program, &status, 0);
    }
    std::stringstream said;
    said << std::ifstream(said_path).rdbuf();
    ::unlink(said_path);
    ASSERT_TRUE(up) << "the window never came up";
    EXPECT_TRUE(ended) << "the program went on without its X server";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    // Said once: the program's end (its display, its windows and connections let go as the
    // process ends) asks the dead server nothing more, which would end the ending again.
    // Xlib's word is "X connection to :N broken" or "XIO: fatal IO error", after how it found out.
    std::istringstream lines(said.str());
    int times = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("XIO:", 0) == 0 || (line.rfind("X connection to", 0) == 0 && line.find("broken") != std::string::npos))
            ++times;
    EXPECT_EQ(times, 1) << said.str();
}

// The program started with the session, before the desktop's window manager: the server had
// never heard of the frame hint when the window was made. The manager starting afterwards read
// no hint and framed the window, a second caption over the program's own.
TEST(XvfbSdl, AWindowMadeBeforeAnyManagerAsksForNoFrame) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server";
    pid_t server = -1;
    const int number = start_xvfb(server);
    if (number < 0) {
        if (server > 0) ::kill(server, SIGKILL), ::waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb cannot start";
    }
    const std::string name = ":" + std::to_string(number);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(ready[0]);
        show_window_on(number, "Janela sem moldura", ready[1], [](display::Backend&) {});
    }
    ::close(ready[1]);
    char c = 0;
    const bool up = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);

    bool found = false;
    std::vector<long> hint;
    if (::Display* x = up ? XOpenDisplay(name.c_str()) : nullptr) {
        const Atom atom = XInternAtom(x, "_MOTIF_WM_HINTS", True);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                char* title = nullptr;
                if (!XFetchName(x, children[i], &title) || !title) continue;
                const bool ours = std::string(title) == "Janela sem moldura";
                XFree(title);
                if (!ours) continue;
                found = true;
                Atom type = 0;
                int format = 0;
                unsigned long n = 0, after = 0;
                unsigned char* data = nullptr;
                if (atom != None &&
                    XGetWindowProperty(x, children[i], atom, 0, 5, False, AnyPropertyType, &type, &format, &n, &after,
                                       &data) == Success &&
                    data && format == 32)
                    hint.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
                if (data) XFree(data);
            }
            if (children) XFree(children);
        }
        XCloseDisplay(x);
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    ASSERT_TRUE(up) << "the window never came up";
    ASSERT_TRUE(found) << "no window of that title on the server";
    // Flags (2: the decorations are given) and the decorations themselves (none).
    ASSERT_GE(hint.size(), 3u) << "the window carries no frame hint: a manager started later frames it";
    EXPECT_TRUE(hint[0] & 2) << hint[0];
    EXPECT_EQ(hint[2], 0) << "decorations asked for";
}

}  // namespace
