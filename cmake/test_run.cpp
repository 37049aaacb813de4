// Runs one test program (CTest starts every test through it, cmake/TestRun.cmake):
//
//   pelisk_test_run <program> [arguments...]
//
// The test gets a home of its own (test_home.h), removed when it ends.
//
// Whatever the test leaves running ends with it: a database server started as a detached
// service, an X server, a helper process. A keeper process between this one and the test
// adopts every orphan of the test (a child subreaper); when the test ends it ends those
// (SIGTERM, then SIGKILL after a grace period) and removes the folder. When this process is
// killed (CTest's time limit) the keeper is told by the kernel and does the same, so a test
// that runs out of time leaves no server behind.
//
// The exit status is the test's; a test killed by a signal ends this process by the same
// signal, so CTest reports it as such.

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_home.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "pelisk_test_run: %s: %s\n", what.c_str(), std::strerror(errno));
    std::_Exit(125);
}

// Every process below `root`, found through the parent ids in /proc.
std::vector<pid_t> descendants(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* d = ::opendir("/proc")) {
        while (dirent* e = ::readdir(d)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end) continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The name in parentheses may hold blanks: the fields follow its closing one.
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long ppid = 0;
            if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
            children.emplace(static_cast<pid_t>(ppid), static_cast<pid_t>(pid));
        }
        ::closedir(d);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        auto [from, to] = children.equal_range(p);
        for (auto it = from; it != to; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

std::string process_name(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

void reap() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Ends every process left below the keeper: SIGTERM, so servers remove their lock files and
// sockets, then SIGKILL to whatever is still there after the grace period.
void end_descendants(bool report) {
    using clock = std::chrono::steady_clock;
    const auto grace = clock::now() + std::chrono::seconds(10);
    const auto last = grace + std::chrono::seconds(10);
    std::set<pid_t> told;
    bool killing = false;
    for (;;) {
        reap();
        const auto left = descendants(::getpid());
        if (left.empty()) return;
        const auto now = clock::now();
        if (now > last) {
            std::fprintf(stderr, "pelisk_test_run: %zu processes would not end\n", left.size());
            return;
        }
        if (now > grace && !killing) {
            killing = true;
            told.clear();
        }
        for (pid_t p : left) {
            if (!told.insert(p).second) continue;
            if (report && !killing)
                std::fprintf(stderr, "pelisk_test_run: ending %s (pid %d), left running by the test\n",
                             process_name(p).c_str(), static_cast<int>(p));
            ::kill(p, killing ? SIGKILL : SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends this process as `status` ended the one it waited for.
[[noreturn]] void exit_like(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // No core file of our own: the test's own is what matters.
        ::prctl(PR_SET_DUMPABLE, 0);
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
        std::_Exit(128 + sig);
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
}

// The keeper: adopts the test's orphans, waits for the test or for the launcher's end, then
// ends what is left and removes the folder.
[[noreturn]] void keep(pid_t launcher, const fs::path& folder, char** argv) {
    sigset_t signals, old;
    sigemptyset(&signals);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
    ::sigprocmask(SIG_BLOCK, &signals, &old);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) die("cannot adopt the test's processes");
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) die("cannot follow the launcher");
    if (::getppid() != launcher) std::_Exit(125);  // it ended before the line above

    const pid_t test = ::fork();
    if (test < 0) die("cannot start the test");
    if (test == 0) {
        ::prctl(PR_SET_PDEATHSIG, 0);
        ::sigprocmask(SIG_SETMASK, &old, nullptr);
        ::execvp(argv[0], argv);
        std::fprintf(stderr, "pelisk_test_run: cannot run %s: %s\n", argv[0], std::strerror(errno));
        std::_Exit(127);
    }

    int status = 0;
    bool ended = false;
    bool cut_short = false;
    while (!ended && !cut_short) {
        siginfo_t info{};
        const int sig = ::sigwaitinfo(&signals, &info);
        if (sig < 0) continue;
        if (sig != SIGCHLD) {
            cut_short = true;
            break;
        }
        for (pid_t p; (p = ::waitpid(-1, &status, WNOHANG)) > 0;) {
            if (p == test) {
                ended = true;
                break;
            }
        }
    }
    if (cut_short) {
        std::fprintf(stderr, "pelisk_test_run: stopped; ending the test and what it started\n");
        status = SIGTERM;  // as WTERMSIG reads it: killed by SIGTERM
    }
    end_descendants(!cut_short);
    std::error_code ec;
    fs::remove_all(folder, ec);
    exit_like(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pelisk_test_run <program> [arguments...]\n");
        return 125;
    }
    const fs::path folder = pelisk_test::make_home();
    if (folder.empty()) die("cannot create the test's folder");
    const pid_t launcher = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper < 0) die("cannot start the keeper");
    if (keeper == 0) keep(launcher, folder, argv + 1);
    int status = 0;
    while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
    }
    exit_like(status);
}
