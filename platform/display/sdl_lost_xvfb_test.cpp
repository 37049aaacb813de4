// The sdl display when its X server goes away: the program ends (as Xlib ends it, saying so once
// on its standard error) instead of waiting on the dead connection for ever. The test starts an
// X server of its own, runs a window on it in a child process and ends the server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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
        ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        auto b = display::make_sdl();
        if (!b) ::_exit(3);
        display::WindowSetup setup;
        setup.rect = {20, 20, 220, 120};
        if (!b->create_window(1, setup)) ::_exit(4);
        b->show_window(1, true, true);
        // A second window shown and hidden again, as a menu or a tip is.
        setup.rect = {40, 40, 140, 90};
        if (!b->create_window(2, setup)) ::_exit(4);
        b->show_window(2, true, false);
        b->show_window(2, false, false);
        display::replace(std::move(b));
        if (::write(ready[1], "r", 1) != 1) ::_exit(5);
        display::Event ev;
        for (;;) display::current().wait_event(ev, -1);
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

}  // namespace
