#pragma once
// Tests that feed a reader a hostile input (a pipe with no writer, /dev/zero, a header that
// declares gigabytes) run the reader in a child process with its memory capped and a time
// limit, so that a reader that blocks, reads without end or allocates what the input asks
// for fails the test instead of hanging it or taking the machine's memory.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace vb::testing {

struct ChildOutcome {
    bool exited = false;  // ended by itself with `code`
    int code = -1;
    int signal = 0;       // the signal that ended it (SIGALRM: out of time)
    bool timed_out() const { return signal == SIGALRM; }
    // For test messages.
    std::string describe() const {
        if (exited) return "exit code " + std::to_string(code);
        if (timed_out()) return "out of time";
        return "signal " + std::to_string(signal);
    }
};

// Whether run_capped can cap the child's memory: the address sanitizer reserves terabytes
// of address space up front, so its builds run the children under the time limit only, and a
// case that needs the cap to end in "Out of memory" cannot be shown there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool memory_is_capped = false;
#else
inline constexpr bool memory_is_capped = true;
#endif

// Runs `body` in a child process whose address space may not grow beyond `memory_bytes` and
// which is ended after `seconds`; the child's exit code is what `body` returns (an exception
// that escapes it ends the child with code 125).
inline ChildOutcome run_capped(const std::function<int()>& body, std::size_t memory_bytes = std::size_t(768) << 20,
                               unsigned seconds = 30) {
    ChildOutcome out;
    const pid_t pid = ::fork();
    if (pid < 0) return out;
    if (pid == 0) {
        if constexpr (memory_is_capped) {
            struct rlimit cap {memory_bytes, memory_bytes};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(seconds);
        int code = 125;
        try {
            code = body();
        } catch (...) {
            code = 125;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return out;
    if (WIFEXITED(status)) {
        out.exited = true;
        out.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        out.signal = WTERMSIG(status);
    }
    return out;
}

}  // namespace vb::testing
