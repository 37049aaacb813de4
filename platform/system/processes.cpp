/*
 * Finds the user's running processes through /proc, asks them to end by name, and starts programs
 * detached from the caller. A listed process carries its name for matching and its start time,
 * which tells it from a later process that was given the same pid. Both ways of starting a program
 * fork twice: the caller waits for a middle process, and the program itself is left to the system
 * to reap. Pids, errors and exit codes come back through close-on-exec pipes, and memory the
 * children use is prepared before the first fork.
 */
#include "platform/system/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/text.h"

namespace win {

namespace {

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable's name of a process: the file its exe link points at, else the first word
// of its command line, else its short name.
std::string process_name(const std::string& dir) {
    char buf[4096];
    // readlink adds no terminating zero, so one byte of the buffer is kept back for it.
    ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        std::string p(buf);
        // The kernel adds this suffix when the program's file was removed or replaced while it
        // ran: "/opt/app/tool (deleted)" still has to give "tool".
        const std::string deleted = " (deleted)";
        if (p.size() > deleted.size() && p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0)
            p.resize(p.size() - deleted.size());
        return base_name(p);
    }
    // Arguments in cmdline are separated by zero bytes, so reading up to the first one yields the
    // program's own word, blanks included.
    std::ifstream cmd(dir + "/cmdline", std::ios::binary);
    std::string first;
    if (std::getline(cmd, first, '\0') && !first.empty()) return base_name(first);
    // The kernel cuts this short name at 15 characters, so a longer program name reached this way
    // does not match in full.
    std::ifstream comm(dir + "/comm");
    std::string c;
    std::getline(comm, c);
    return c;
}

// Tells process folders in /proc from entries such as "self" or "meminfo"; an empty text is no
// number.
bool all_digits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

}  // namespace

// Answers nothing for a process that is gone or has ended but is not yet reaped, so a value means
// it was alive when read. The start time, counted since boot, identifies the process together with
// its pid.
std::optional<ProcessStatus> process_status(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The short name is in parentheses and may itself hold blanks and ")".
    auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // For "42 (a) b) S 1 ..." the last ")" leaves " S 1 ...", so the first field read is the
    // state.
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    ProcessStatus s;
    // Fields after the name, counted from 3 (the state) to 22 (the start time).
    for (int i = 3; i <= 22 && (rest >> field); ++i) {
        if (i == 3) s.state = field.empty() ? 0 : field[0];
        if (i == 22) s.start_time = std::strtoull(field.c_str(), nullptr, 10);
    }
    // Zombie (Z) and dead (X) processes may still have an entry though they run no more. A start
    // time of 0 is taken as unread, since a later identity check could not rely on it.
    if (s.state == 0 || s.state == 'Z' || s.state == 'X' || s.start_time == 0) return std::nullopt;
    return s;
}

// A snapshot: a process may end at any step of the walk, so one whose folder, status or name can
// no longer be read is left out rather than failing the whole list.
std::vector<ProcessInfo> list_own_processes() {
    std::vector<ProcessInfo> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    uid_t me = ::getuid();
    while (dirent* e = ::readdir(proc)) {
        if (!all_digits(e->d_name)) continue;
        std::string dir = std::string("/proc/") + e->d_name;
        struct stat st {};
        // The folder's owner is the process's user, which keeps other users' processes out of the
        // list.
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != me) continue;
        pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
        auto status = process_status(pid);
        if (!status) continue;
        std::string name = process_name(dir);
        if (name.empty()) continue;
        out.push_back(ProcessInfo{pid, std::move(name), status->start_time});
    }
    ::closedir(proc);
    return out;
}

// Compares without regard to ASCII case, and drops ".exe" from the wanted name only: "Tool.exe"
// finds "tool" and "tool.exe", while "tool" does not find "tool.exe". The length test keeps a bare
// ".exe" from shrinking to an empty name.
bool process_name_matches(std::string_view exe_name, std::string_view process_name) {
    if (process_name.empty()) return false;
    // Exact names only: a match on the last letters ("sql.exe" against "mysql.exe") would
    // reach unrelated programs.
    std::string wanted = vb::ascii_lower(process_name);
    std::string exe = vb::ascii_lower(exe_name);
    if (exe == wanted) return true;
    if (wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".exe") == 0)
        return exe == wanted.substr(0, wanted.size() - 4);
    return false;
}

bool IsProcessRunning(std::string_view name) {
    try {
        if (name.empty()) return false;
        for (const auto& p : list_own_processes())
            if (process_name_matches(p.name, name)) return true;
        return false;
    } catch (...) {
        return false;
    }
}

// Sends a request to end and does not wait, so a matching process may still run, or ignore the
// signal, after this returns. The caller's own process is in the list as well and is not spared.
void KillProcessByName(std::string_view name) {
    try {
        if (name.empty()) return;
        for (const auto& p : list_own_processes()) {
            if (!process_name_matches(p.name, name)) continue;
            // The pid may have been reused since the list was made: only the same process.
            auto now = process_status(p.pid);
            if (now && now->start_time == p.start_time) ::kill(p.pid, SIGTERM);
        }
    } catch (...) {
    }
}

// True for root or for a member of one of the usual administrator groups. It looks at membership
// only and does not ask whether the system would really grant more rights.
bool IsUserAdmin() {
    try {
        if (::geteuid() == 0) return true;
        int n = ::getgroups(0, nullptr);
        if (n < 0) return false;
        // One slot more than needed, because getgroups with size 0 only counts and fills nothing;
        // a user without extra groups must not end up in that case.
        std::vector<gid_t> groups(static_cast<std::size_t>(n) + 1);
        n = ::getgroups(static_cast<int>(groups.size()), groups.data());
        if (n < 0) return false;
        groups.resize(static_cast<std::size_t>(n));
        // POSIX leaves open whether getgroups includes the effective group, so it is added by
        // hand; a duplicate does no harm to the search.
        groups.push_back(::getegid());
        for (const char* g : {"sudo", "wheel", "admin"}) {
            if (struct group* gr = ::getgrnam(g)) {
                if (std::find(groups.begin(), groups.end(), gr->gr_gid) != groups.end()) return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

namespace {

// A name with a slash is returned as it is, unchecked, so a wrong path shows up only when exec
// fails. Other names are searched for along PATH, and an empty result means not found.
std::string find_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current folder.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st {};
        // Folders also pass the X_OK test, so only regular files are accepted.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

// False when the other end closes before `size` bytes have come; the callers use this to tell a
// closed pipe from a message.
bool read_all(int fd, void* buf, std::size_t size) {
    auto* p = static_cast<char*>(buf);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives up silently on an error, and the reader then sees a short message. It uses nothing but
// write, so it may run between fork and exec.
void write_all(int fd, const void* buf, std::size_t size) {
    const auto* p = static_cast<const char*>(buf);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// In the child, before exec: every inherited descriptor above the standard three closes
// at exec.
void cloexec_from_3() {
#ifdef SYS_close_range
    // The flag marks the descriptors instead of closing them at once, since the error pipe must
    // stay usable until exec. Where the kernel refuses the call, the loop below does the same one
    // by one.
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) == 0) return;
#endif
    // The limit may be undefined (-1) or huge, so the loop is capped.
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

// Returns the pid of the program itself, not of the middle process, and only once exec has
// succeeded or failed. On failure the result is empty and `error`, if given, receives the reason.
std::optional<pid_t> spawn_detached(const std::vector<std::string>& argv, const DetachedStart& how,
                                    std::string* error) {
    auto fail = [&](std::string why) -> std::optional<pid_t> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (argv.empty() || argv[0].empty()) return fail("no program given");
    std::string program = find_program(argv[0]);
    if (program.empty()) return fail("program not found: " + argv[0]);
    // Everything the child needs is made before the fork: a child of a threaded program may
    // only make async-signal-safe calls.
    std::vector<char*> args;
    // These point into the caller's strings, which stay alive through the fork; execv does not
    // change them.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::string folder = how.working_folder.string();
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return fail("cannot open /dev/null");
    // Without a log both names hold the same descriptor, hence the comparisons before out_fd is
    // closed.
    int out_fd = null_fd;
    if (!how.log_file.empty()) {
        out_fd = ::open(how.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out_fd < 0) {
            // Kept before close, which may overwrite errno.
            int e = errno;
            ::close(null_fd);
            return fail("cannot open the log " + how.log_file.string() + ": " + std::strerror(e));
        }
    }
    int err_pipe[2], pid_pipe[2];
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        ::close(null_fd);
        if (out_fd != null_fd) ::close(out_fd);
        return fail("pipe failed");
    }
    if (::pipe2(pid_pipe, O_CLOEXEC) != 0) {
        ::close(err_pipe[0]);
        ::close(err_pipe[1]);
        ::close(null_fd);
        if (out_fd != null_fd) ::close(out_fd);
        return fail("pipe failed");
    }
    pid_t mid = ::fork();
    if (mid == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        // A failed second fork also lands here: its -1 is sent like a pid, and the caller's `pid >
        // 0` test turns it into "fork failed".
        if (grandchild != 0) {
            // The middle process only hands the pid over; its end makes the program an
            // orphan that the system reaps.
            write_all(pid_pipe[1], &grandchild, sizeof grandchild);
            ::_exit(0);
        }
        // The blocked signals and the ignored ones survive exec, so both are reset; otherwise the
        // program could start deaf to SIGTERM.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
        // Tells the caller which step failed: 0 for entering the folder, 1 for running the
        // program.
        int step = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            int e = errno;
            write_all(err_pipe[1], &step, sizeof step);
            write_all(err_pipe[1], &e, sizeof e);
            ::_exit(127);
        }
        ::dup2(null_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(out_fd, 2);
        // Runs after the dup2 calls and starts at 3, so the new standard input and outputs stay
        // open in the program.
        cloexec_from_3();
        ::execv(program.c_str(), args.data());
        int e = errno;
        step = 1;
        write_all(err_pipe[1], &step, sizeof step);
        write_all(err_pipe[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    ::close(pid_pipe[1]);
    ::close(null_fd);
    if (out_fd != null_fd) ::close(out_fd);
    if (mid < 0) {
        ::close(err_pipe[0]);
        ::close(pid_pipe[0]);
        return fail("fork failed");
    }
    int status = 0;
    // The middle process ends right after its write, so this wait is short; it keeps a zombie from
    // staying behind.
    while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t pid = 0;
    bool have_pid = read_all(pid_pipe[0], &pid, sizeof pid) && pid > 0;
    ::close(pid_pipe[0]);
    // The error pipe closes at a successful exec; a failure writes the step and errno.
    int step = 0, e = 0;
    // Blocks until exec or a failure. After a good exec the first read meets the end of the pipe,
    // which works only because the caller closed its own write end above. A missing folder arrives
    // as step 0 with ENOENT.
    bool failed = read_all(err_pipe[0], &step, sizeof step) && read_all(err_pipe[0], &e, sizeof e);
    ::close(err_pipe[0]);
    if (!have_pid) return fail("fork failed");
    if (failed)
        return fail(std::string(step == 0 ? "cannot enter " + folder : "cannot run " + program) + ": " +
                    std::strerror(e));
    return pid;
}

// True means that xdg-open was started, not that it managed to open the target; ShellOpenFailure
// waits for that answer.
bool ShellOpen(std::string_view target) {
    try {
        if (target.empty()) return false;
        std::string arg(target);
        // A name that begins with "-" would be read as an option of the opener.
        if (arg[0] == '-') arg = "./" + arg;
        return spawn_detached({"xdg-open", arg}).has_value();
    } catch (...) {
        return false;
    }
}

// Returns an empty text when the opener succeeded or was still at work after `wait`, otherwise a
// message in Portuguese. The call blocks meanwhile but runs `pump` on the caller's thread about
// every 20 ms.
std::string ShellOpenFailure(std::string_view target, std::chrono::milliseconds wait,
                             const std::function<void()>& pump) {
    if (target.empty()) return "não foi dito o que abrir";
    const std::string program = find_program("xdg-open");
    if (program.empty())
        return "esta área de trabalho não tem o programa xdg-open, com que o sistema abre pastas e arquivos";
    std::string arg(target);
    // A name that begins with "-" would be read as an option of the opener.
    if (arg[0] == '-') arg = "./" + arg;
    std::vector<char*> args = {const_cast<char*>(program.c_str()), arg.data(), nullptr};
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int word[2];
    if (null_fd < 0 || ::pipe2(word, O_CLOEXEC) != 0) {
        if (null_fd >= 0) ::close(null_fd);
        return "o sistema não deixou iniciar o programa xdg-open";
    }
    const int most = static_cast<int>(wait.count());
    // The middle process, in a session of its own, starts the opener and waits for it up to
    // `wait`; it hands over the opener's exit code (-1: still at it) and ends, leaving an
    // opener still at work to the system, which reaps it: a folder's program may run for hours.
    const pid_t mid = ::fork();
    if (mid == 0) {
        ::setsid();
        const pid_t opener = ::fork();
        if (opener == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
            cloexec_from_3();
            ::execv(program.c_str(), args.data());
            ::_exit(127);
        }
        // A failed fork is reported as 127, the same code the opener's child uses when execv
        // fails.
        int code = opener < 0 ? 127 : -1;
        // Counts time in steps of 20 ms: a wait of 100 checks at 0, 20, 40, 60, 80 and 100, then
        // gives up after about 120 ms.
        for (int waited = 0; opener > 0 && waited <= most; waited += 20) {
            int status = 0;
            const pid_t r = ::waitpid(opener, &status, WNOHANG);
            if (r == opener) {
                // An opener ended by a signal gives 128 plus its number, as shells do: signal 9
                // becomes 137 and gets the default message.
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (r < 0 && errno != EINTR) break;
            ::poll(nullptr, 0, 20);
        }
        write_all(word[1], &code, sizeof code);
        ::_exit(0);
    }
    ::close(word[1]);
    ::close(null_fd);
    if (mid < 0) {
        ::close(word[0]);
        return "o sistema não deixou iniciar o programa xdg-open";
    }
    int code = -1;
    for (;;) {
        pollfd p{word[0], POLLIN, 0};
        const int r = ::poll(&p, 1, 20);
        if (r > 0) {
            // A middle process that died without writing also wakes the poll, as a closed pipe;
            // the code then stays undecided.
            if (!read_all(word[0], &code, sizeof code)) code = -1;
            break;
        }
        if (r < 0 && errno != EINTR) break;
        // Reached when 20 ms pass without an answer or a signal interrupts the poll, so the caller
        // can keep its own work going.
        if (pump) pump();
    }
    ::close(word[0]);
    int status = 0;
    while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    switch (code) {
    case -1:
    // An undecided code counts as success, because a folder's program may keep the opener busy for
    // as long as it runs.
    case 0: return {};
    case 1: return "o programa xdg-open recusou o pedido";
    case 2: return "o programa xdg-open não o encontrou";
    case 3: return "falta ao programa xdg-open uma ferramenta de que ele precisa";
    case 4: return "não há nesta área de trabalho um programa que abra pastas, ou ele falhou";
    case 127: return "o programa xdg-open não pôde ser iniciado";
    default: return "o programa xdg-open terminou com o código " + std::to_string(code);
    }
}

}  // namespace win
