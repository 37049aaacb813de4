#pragma once
// For X server tests of how a program ends: a function run in a child process as a program of
// its own, its result and what it said on its standard error (Xlib's default handler says its
// "X Error of failed request" there before it ends the process with status 1).

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace display::testing {

struct ProgramEnd {
    bool exited = false;   // ended by itself (not by a signal, nor killed for its time)
    int status = -1;       // its exit status when it did
    std::string said;      // its standard error
};

// Runs `program` in a child process (its result is the exit status; an exception ends it with
// 8); killed after `seconds`.
inline ProgramEnd run_as_program(const std::function<int()>& program, int seconds = 300) {
    ProgramEnd end;
    char said[] = "/tmp/program_end_XXXXXX";
    const int fd = ::mkstemp(said);
    if (fd < 0) return end;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd, 2);
        int r = 8;
        try {
            r = program();
        } catch (...) {
        }
        ::_exit(r);
    }
    ::close(fd);
    int status = 0;
    pid_t done = child < 0 ? -1 : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (done == 0 && std::chrono::steady_clock::now() < until) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    } else if (done == child && WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    }
    std::stringstream text;
    text << std::ifstream(said).rdbuf();
    end.said = text.str();
    ::unlink(said);
    return end;
}

}  // namespace display::testing
