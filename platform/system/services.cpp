/*
 * Offers service-manager calls in the Win32 style on top of ordinary processes of one user.
 * Definitions live in a text table, the state of each run in a pid file, and open handles in
 * memory. A call checks its handle, looks the definition up again in the table, and works out the
 * state from the pid file and the live process, so nothing is cached between calls. Changes run
 * under ServicesLock, while lookups take only the mutex. Controls are recorded in the pid file
 * first and then sent as signals.
 */
#include "platform/system/services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/registry_text.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Recursive because the functions here call each other while holding it: ServiceState calls
// FindService, and state_of may take a ServicesLock under either.
std::recursive_mutex& services_mutex() {
    static std::recursive_mutex m;
    return m;
}

// The table and the pid files are read line by line without escapes, so a line break within a
// value would start a new line there.
bool has_control(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// The limit of 256 counts bytes. Brackets would confuse the [name] lines of the table.
bool valid_service_name(std::string_view name) {
    if (name.empty() || name.size() > 256 || has_control(name)) return false;
    return name.find_first_of("[]/\\") == std::string_view::npos;
}

// A file name for a service: its folded name with every byte but letters, digits, "-" and
// "." written as %XX, so that no two names share a file.
std::string file_stem(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : reg::fold(name)) {
        auto u = static_cast<unsigned char>(c);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || (c >= 'a' && c <= 'z');
        // A leading dot is escaped as well, so no name gives a hidden file or a path such as "..".
        // The percent sign is not plain either, which keeps the escapes unambiguous: "my db"
        // becomes MY%20DB and ".a" becomes %2EA.
        if (plain && !(out.empty() && c == '.')) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// ---- the table file ------------------------------------------------------------------------

std::string format_table(const std::vector<ServiceDefinition>& list) {
    // Values are written raw, which is sound only because RegisterService and ChangeServiceConfig
    // refuse control characters. The Argument lines keep the order of the command, the program
    // first.
    std::string out = "# Services of this user, kept by the Pelisk2012 service manager.\n";
    for (const auto& s : list) {
        out += "\n[" + s.name + "]\n";
        out += "DisplayName=" + s.display_name + "\n";
        out += "StartType=" + std::to_string(s.start_type) + "\n";
        if (!s.working_folder.empty()) out += "Folder=" + s.working_folder.string() + "\n";
        if (!s.ready.empty()) out += "Ready=" + s.ready + "\n";
        for (const auto& a : s.command) out += "Argument=" + a + "\n";
    }
    return out;
}

// Strict on purpose: one unknown key or malformed line refuses the table, since rewriting a partly
// read one would drop the rest. Only blank lines and "#" lines are skipped, and those are not kept
// on a rewrite.
std::optional<std::vector<ServiceDefinition>> parse_table(std::string_view text) {
    std::vector<ServiceDefinition> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']') return std::nullopt;
            ServiceDefinition s;
            s.name = std::string(line.substr(1, line.size() - 2));
            if (!valid_service_name(s.name)) return std::nullopt;
            out.push_back(std::move(s));
            continue;
        }
        // A setting belongs to the last [name] line, so one that comes before any such line has no
        // owner.
        if (out.empty()) return std::nullopt;
        // Splits at the first "=" only, so Argument=--port=3306 keeps --port=3306 as its value.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = line.substr(0, eq);
        std::string value(line.substr(eq + 1));
        ServiceDefinition& s = out.back();
        if (key == "DisplayName") {
            s.display_name = value;
        } else if (key == "StartType") {
            // One digit from 0 to 4 is accepted, a wider range than RegisterService lets in.
            if (value.size() != 1 || value[0] < '0' || value[0] > '4') return std::nullopt;
            s.start_type = static_cast<DWORD>(value[0] - '0');
        } else if (key == "Folder") {
            s.working_folder = value;
        } else if (key == "Ready") {
            s.ready = value;
        } else if (key == "Argument") {
            s.command.push_back(value);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Nothing for a table that cannot be read (it is then never rewritten); an empty list when
// there is no table yet.
std::optional<std::vector<ServiceDefinition>> read_table() {
    std::error_code ec;
    if (!fs::exists(services_table_file(), ec)) return std::vector<ServiceDefinition>{};
    auto text = vb::read_file_bytes(services_table_file());
    if (!text) return std::nullopt;
    return parse_table(*text);
}

// ---- the lock and the pid files --------------------------------------------------------------

// The pid files, locks and logs of the user's services: the logs may hold what the servers
// write of the user's data, so only the user may enter the folder.
void make_state_folder() {
    // The mode is set on every call, so a folder that already exists with wider rights is narrowed
    // too. Errors are not reported here; they show when a file in the folder cannot be opened or
    // written.
    std::error_code ec;
    fs::create_directories(services_state_folder(), ec);
    ::chmod(services_state_folder().c_str(), 0700);
}

// The table and the pid files change under one lock, across programs (a file lock) and
// threads (the mutex). Nested holders of one thread share the outermost lock.
class ServicesLock {
public:
    // The mutex is already held here, because guard_ is declared first and is built before the
    // body runs. Holding an object does not mean the file lock was obtained: callers that change
    // the table or start a process must ask held().
    ServicesLock() {
        // A nested holder must not open the file again: flock treats a second open as another
        // owner, and the thread would wait for itself. It takes over the outer result, and its fd_
        // stays -1, so its end does not release the lock.
        if (depth()++ > 0) {
            held_ = outer_held();
            return;
        }
        make_state_folder();
        fd_ = ::open((services_state_folder() / "services.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // A signal that interrupts the wait only causes another try. Any other error gives up
            // the descriptor, and held() is then false.
            while (::flock(fd_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    ::close(fd_);
                    fd_ = -1;
                    break;
                }
            }
        }
        held_ = outer_held() = fd_ >= 0;
    }
    // Members are destroyed after this body, so the file lock is released before the mutex. The
    // next thread to get the mutex does not meet a file lock still held by this one.
    ~ServicesLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
        --depth();
    }
    ServicesLock(const ServicesLock&) = delete;
    ServicesLock& operator=(const ServicesLock&) = delete;
    bool held() const { return held_; }

private:
    // Counted per thread, as the mutex keeps other threads out and only nesting within one thread
    // has to be recognised.
    static int& depth() {
        thread_local int d = 0;
        return d;
    }
    static bool& outer_held() {
        thread_local bool h = false;
        return h;
    }
    std::lock_guard<std::recursive_mutex> guard_{services_mutex()};
    int fd_ = -1;
    bool held_ = false;
};

// One run of a service as its pid file has it. The pid alone does not identify the process, as the
// system reuses numbers, so the start time goes with it. The flags hold the controls asked for and
// whether the ready check has passed; state_of combines them with what the process is really
// doing.
struct RunState {
    pid_t pid = 0;
    std::uint64_t start_time = 0;
    bool stop = false, pause = false, resume = false, ready = false;
};

fs::path state_file(std::string_view name) { return services_state_folder() / (file_stem(name) + ".pid"); }

// Gives nothing when the file is missing or holds no positive pid. Unlike the table, unknown keys
// and lines without "=" are skipped, and a number that cannot be read counts as 0.
std::optional<RunState> read_state(std::string_view name) {
    auto text = vb::read_file_bytes(state_file(name));
    if (!text) return std::nullopt;
    RunState s;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::uint64_t v = std::strtoull(line.c_str() + eq + 1, nullptr, 10);
        if (key == "pid") s.pid = static_cast<pid_t>(v);
        else if (key == "start") s.start_time = v;
        else if (key == "stop") s.stop = v != 0;
        else if (key == "pause") s.pause = v != 0;
        else if (key == "continue") s.resume = v != 0;
        else if (key == "ready") s.ready = v != 0;
    }
    if (s.pid <= 0) return std::nullopt;
    return s;
}

// Replaces the whole file, so pass a state that was read just before with one field changed; flags
// from an older copy would undo what was written in between.
bool write_state(std::string_view name, const RunState& s) {
    make_state_folder();
    std::string text = "pid=" + std::to_string(s.pid) + "\nstart=" + std::to_string(s.start_time) +
                       "\nstop=" + (s.stop ? "1" : "0") + "\npause=" + (s.pause ? "1" : "0") +
                       "\ncontinue=" + (s.resume ? "1" : "0") + "\nready=" + (s.ready ? "1" : "0") + "\n";
    return vb::write_file_atomic(state_file(name), text, 0600);
}

// The recorded process, when it still lives (the same process: its start time agrees).
std::optional<ProcessStatus> live_process(const RunState& s) {
    auto p = process_status(s.pid);
    if (!p || p->start_time != s.start_time) return std::nullopt;
    return p;
}

// True when the server accepts a connection and says something first (a database server
// greets its clients). A listening socket alone is not enough: the kernel accepts
// connections into its queue before the server is ready to serve them.
bool answers(const sockaddr* addr, socklen_t len, int family) {
    // Non-blocking, so that a silent host cannot hold up a state query. An address costs at most
    // about 350 ms: 250 for the connection and 100 for the first byte.
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, addr, len) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 250) == 1) {
            int err = 0;
            socklen_t n = sizeof err;
            // poll also reports the socket writable when the connection failed; only SO_ERROR
            // tells the two apart.
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &n) == 0 && err == 0;
        }
    }
    if (ok) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        // A connection the other side has closed counts as readable too, but recv then returns 0,
        // so exactly one byte is demanded.
        ok = ::poll(&p, 1, 100) == 1 && ::recv(fd, &byte, 1, 0) == 1;
    }
    ::close(fd);
    return ok;
}

// An empty check passes at once. A check that starts with neither unix: nor tcp: never passes, so
// its service stays in the start-pending state for as long as it runs.
bool ready_check_passes(const std::string& check) {
    if (check.empty()) return true;
    if (check.rfind("unix:", 0) == 0) {
        std::string path = check.substr(5);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The path must be shorter than sun_path, which leaves at least one byte of the zeroed
        // structure as its terminator.
        if (path.empty() || path.size() >= sizeof a.sun_path) return false;
        std::memcpy(a.sun_path, path.c_str(), path.size());
        return answers(reinterpret_cast<sockaddr*>(&a), sizeof a, AF_UNIX);
    }
    if (check.rfind("tcp:", 0) == 0) {
        std::string rest = check.substr(4);
        // The last colon is the separator, because an IPv6 host has colons of its own:
        // tcp:[::1]:5432 gives host [::1] and port 5432, and the brackets are then taken off.
        auto colon = rest.rfind(':');
        if (colon == std::string::npos) return false;
        std::string host = rest.substr(0, colon), port = rest.substr(colon + 1);
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return false;
        bool ok = false;
        for (addrinfo* a = list; a && !ok; a = a->ai_next) ok = answers(a->ai_addr, a->ai_addrlen, a->ai_family);
        ::freeaddrinfo(list);
        return ok;
    }
    return false;
}

// Works out the state from the pid file and the process, and the order of the tests decides which
// answer wins. It can also write the pid file, when a continue has completed or the ready check
// passes for the first time. A pid file left by a process that has ended reads as stopped.
DWORD state_of(const ServiceDefinition& def) {
    auto s = read_state(def.name);
    if (!s) return SERVICE_STOPPED;
    auto p = live_process(*s);
    if (!p) return SERVICE_STOPPED;
    // Tested before the halt, so a paused service that was told to stop reads as stopping and not
    // as paused.
    if (s->stop) return SERVICE_STOP_PENDING;
    // T and t are the letters Linux gives a process that is stopped by a signal or by a tracer.
    bool halted = p->state == 'T' || p->state == 't';
    // A halt with the continue flag set means the signal was sent but the process has not resumed
    // yet.
    if (halted) return s->resume ? SERVICE_CONTINUE_PENDING : SERVICE_PAUSED;
    if (s->pause) return SERVICE_PAUSE_PENDING;
    // The process runs again, so the continue is complete. If the flag stayed set, a later halt
    // from outside would read as continue-pending instead of paused.
    if (s->resume) {
        s->resume = false;
        ServicesLock lock;
        write_state(def.name, *s);
    }
    if (s->ready) return SERVICE_RUNNING;
    if (!ready_check_passes(def.ready)) return SERVICE_START_PENDING;
    // Up once is up: later checks would only cost time (and a paused server answers none).
    s->ready = true;
    ServicesLock lock;
    // The ready check takes time and may have run without the file lock, so the file is read
    // again. The flag is written only if the same process is still recorded and no stop was asked,
    // and only into the fresh copy, which keeps other flags that changed meanwhile.
    if (auto again = read_state(def.name); again && again->pid == s->pid && !again->stop) {
        again->ready = true;
        write_state(def.name, *again);
    }
    return SERVICE_RUNNING;
}

// Builds the text that QueryServiceConfig reports; StartService uses the argument list itself.
// Empty arguments and those with spaces, tabs or quotes are quoted: srv and "my dir" give srv "my
// dir". Backslashes are copied unchanged.
std::string quoted_command_line(const std::vector<std::string>& argv) {
    std::string out;
    for (const auto& a : argv) {
        if (!out.empty()) out += ' ';
        if (a.empty() || a.find_first_of(" \t\"") != std::string::npos) {
            out += '"';
            for (char c : a) {
                if (c == '"') out += '\\';
                out += c;
            }
            out += '"';
        } else {
            out += a;
        }
    }
    return out;
}

// ---- handles --------------------------------------------------------------------------------

struct HandleInfo {
    // True for a handle from OpenSCManager, whose name stays empty; false for one from
    // OpenService.
    bool manager = false;
    std::string name;  // services: the name as the table has it
    // The rights asked for when the handle was opened. Opening grants them as asked, and each
    // later call tests the ones it needs.
    DWORD access = 0;
};

// Guarded by services_mutex. The map is allocated and never freed, so calls made while static
// objects are being destroyed at exit still find it intact.
std::map<std::uint32_t, HandleInfo>& handles() {
    static auto* h = new std::map<std::uint32_t, HandleInfo>;
    return *h;
}
// The counter only moves forward, so a closed handle's id is not given to the next one opened.
std::uint32_t next_handle = 1;

// The pointer stays valid until that handle is closed, as other insertions into a std::map do not
// move its entries. Callers hold the mutex while they use it.
HandleInfo* find_handle(SC_HANDLE h) {
    auto it = handles().find(h.id);
    return it == handles().end() ? nullptr : &it->second;
}

// The service of a handle with the access asked, or null (the last error set).
HandleInfo* service_handle(SC_HANDLE h, DWORD access) {
    HandleInfo* info = find_handle(h);
    if (!info || info->manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Every bit asked for must be present; having one of several is not enough.
    if ((info->access & access) != access) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return info;
}

// The definition of a handle's service with the access asked, or nothing (the last error
// set).
std::optional<ServiceDefinition> service_of(SC_HANDLE h, DWORD access) {
    HandleInfo* info = service_handle(h, access);
    if (!info) return std::nullopt;
    // The table is read on each call, so a handle to a service removed since it was opened fails
    // here. A table that cannot be read gives the same error.
    auto def = FindService(info->name);
    if (!def) SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return def;
}

BOOL invalid_parameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// A null status is allowed and ignored, which lets ControlService pass its caller's pointer
// straight on. Controls are announced only for running and paused services, and the wait hint, in
// milliseconds, only while starting or stopping.
void fill_status(SERVICE_STATUS* status, DWORD state) {
    if (!status) return;
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = state;
    if (state == SERVICE_RUNNING || state == SERVICE_PAUSED)
        status->dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING) status->dwWaitHint = 2000;
}

// Looks at the process again just before the signal, so that a number now used by another program
// is left alone.
bool signal_process(const RunState& s, int sig) {
    if (!live_process(s)) return false;
    return ::kill(s.pid, sig) == 0;
}

}  // namespace

fs::path services_table_file() { return config_home() / "Pelisk2012" / "services.table"; }
fs::path services_state_folder() { return state_home() / "Pelisk2012" / "services"; }
fs::path service_log_file(std::string_view name) { return services_state_folder() / (file_stem(name) + ".log"); }

// Adds a service, or replaces the one whose name folds the same. The definition is checked in full
// before the lock is taken; from there the read, the change and the write form one step under it.
// error may be null.
bool RegisterService(const ServiceDefinition& service, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!valid_service_name(service.name)) return fail("invalid service name");
    if (has_control(service.display_name) || has_control(service.ready) ||
        has_control(service.working_folder.string()))
        return fail("a line break or control character in the definition");
    if (service.command.empty() || service.command[0].empty()) return fail("no program given");
    for (const auto& a : service.command)
        if (has_control(a)) return fail("a line break or control character in an argument");
    // Boot and system start, the two lower values, belong to drivers and are refused.
    if (service.start_type < SERVICE_AUTO_START || service.start_type > SERVICE_DISABLED)
        return fail("a service starts automatically, on demand or is disabled");
    ServicesLock lock;
    if (!lock.held()) return fail("cannot lock the service table");
    auto list = read_table();
    if (!list) return fail("the service table cannot be read");
    ServiceDefinition def = service;
    if (def.display_name.empty()) def.display_name = def.name;
    bool replaced = false;
    // The whole definition is replaced, including the spelling of the name. A running process
    // stays attached, because the pid file is named after the folded name.
    for (auto& s : *list) {
        if (reg::fold(s.name) == reg::fold(def.name)) {
            s = def;
            replaced = true;
        }
    }
    if (!replaced) list->push_back(def);
    std::error_code ec;
    fs::create_directories(services_table_file().parent_path(), ec);
    if (!vb::write_file_atomic(services_table_file(), format_table(*list), 0600))
        return fail("cannot write the service table");
    return true;
}

// Returns false for an unknown service, one that is not stopped, and a table that cannot be
// locked, read or written.
bool RemoveService(std::string_view name) {
    ServicesLock lock;
    if (!lock.held()) return false;
    auto list = read_table();
    if (!list) return false;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (reg::fold(it->name) != reg::fold(name)) continue;
        // Checked under the lock that StartService also takes, so the service cannot be started
        // between this test and the write.
        if (state_of(*it) != SERVICE_STOPPED) return false;
        // Copied first, because erase invalidates the iterator and the name is still needed for
        // the pid file.
        std::string stored = it->name;
        list->erase(it);
        if (!vb::write_file_atomic(services_table_file(), format_table(*list), 0600)) return false;
        std::error_code ec;
        // Comes after the table is written, so a failed write leaves the service as it was. A pid
        // file that cannot be deleted is no error, and the log file is left in place.
        fs::remove(state_file(stored), ec);
        return true;
    }
    return false;
}

std::optional<ServiceDefinition> FindService(std::string_view name) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto list = read_table();
    if (!list) return std::nullopt;
    for (auto& s : *list)
        if (reg::fold(s.name) == reg::fold(name)) return s;
    return std::nullopt;
}

std::vector<ServiceDefinition> ListServices() {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto list = read_table();
    // A table that cannot be read looks the same here as one with no services.
    return list ? *list : std::vector<ServiceDefinition>{};
}

DWORD ServiceState(std::string_view name) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto def = FindService(name);
    // 0 stands for an unknown service; it is none of the SERVICE_ states, which begin at 1.
    return def ? state_of(*def) : 0;
}

// Gives the pid for as long as the process lives, also while it is paused or stopping.
std::optional<int> ServiceProcess(std::string_view name) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto def = FindService(name);
    if (!def) return std::nullopt;
    auto s = read_state(def->name);
    if (!s || !live_process(*s)) return std::nullopt;
    return s->pid;
}

// Sends at most one stop request and then watches the state until the deadline. The mutex is not
// held across the sleeps, so other threads can use the services meanwhile.
bool StopServiceAndWait(std::string_view name, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    SC_HANDLE m = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE s = OpenService(m, name, SERVICE_STOP | SERVICE_QUERY_STATUS);
    // Can be closed at once, as a service handle has its own entry and does not depend on the
    // manager's.
    CloseServiceHandle(m);
    if (!s) return false;
    SERVICE_STATUS st;
    // A service that is already stopping is only waited for. The result of ControlService is not
    // looked at, because the loop below decides by the state.
    if (QueryServiceStatus(s, &st) && st.dwCurrentState != SERVICE_STOPPED &&
        st.dwCurrentState != SERVICE_STOP_PENDING)
        ControlService(s, SERVICE_CONTROL_STOP, &st);
    bool stopped = false;
    for (;;) {
        if (!QueryServiceStatus(s, &st)) break;
        if (st.dwCurrentState == SERVICE_STOPPED) {
            stopped = true;
            break;
        }
        // Tested after the query, so even a timeout of zero looks at the state once.
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CloseServiceHandle(s);
    return stopped;
}

SC_HANDLE OpenSCManager(const char* machine, const char* database, DWORD access) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    // Only the local machine is served, given as null or an empty text; the database may be null,
    // empty or ServicesActive.
    if ((machine && *machine) || (database && *database && std::strcmp(database, "ServicesActive") != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SC_HANDLE{};
    }
    std::uint32_t id = next_handle++;
    handles()[id] = HandleInfo{true, {}, access};
    SetLastError(ERROR_SUCCESS);
    return SC_HANDLE{id};
}

SC_HANDLE OpenService(SC_HANDLE manager, std::string_view name, DWORD access) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    HandleInfo* m = find_handle(manager);
    if (!m || !m->manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SC_HANDLE{};
    }
    auto def = FindService(name);
    if (!def) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return SC_HANDLE{};
    }
    std::uint32_t id = next_handle++;
    // Keeps the spelling from the table, not the caller's, and asks for no access check beyond a
    // valid manager handle.
    handles()[id] = HandleInfo{false, def->name, access};
    SetLastError(ERROR_SUCCESS);
    return SC_HANDLE{id};
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    if (!handles().erase(handle.id)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL EnumServicesStatus(SC_HANDLE manager, DWORD service_type, DWORD state, std::vector<ENUM_SERVICE_STATUS>* out) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    HandleInfo* m = find_handle(manager);
    if (!m || !m->manager || !out) {
        // A missing or wrong handle is reported ahead of a null out pointer.
        SetLastError(m && m->manager ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(m->access & SC_MANAGER_ENUMERATE_SERVICE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    out->clear();
    // Only Win32 services exist here, so a request for other types alone succeeds with an empty
    // list.
    if (!(service_type & SERVICE_WIN32)) return TRUE;
    for (const auto& def : ListServices()) {
        // For a service that is still starting this runs its ready check, so a listing can take
        // noticeable time.
        DWORD now = state_of(def);
        bool active = now != SERVICE_STOPPED;
        // Every state other than stopped counts as active, the pending and paused ones included.
        if ((active && !(state & SERVICE_ACTIVE)) || (!active && !(state & SERVICE_INACTIVE))) continue;
        ENUM_SERVICE_STATUS e;
        e.lpServiceName = def.name;
        e.lpDisplayName = def.display_name;
        fill_status(&e.ServiceStatus, now);
        out->push_back(std::move(e));
    }
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto def = service_of(service, SERVICE_QUERY_STATUS);
    // The handle is judged before the pointer, so a bad handle gives its own error even when
    // status is null.
    if (!def) return FALSE;
    if (!status) return invalid_parameter();
    fill_status(status, state_of(*def));
    return TRUE;
}

BOOL QueryServiceConfig(SC_HANDLE service, QUERY_SERVICE_CONFIG* config) {
    std::lock_guard<std::recursive_mutex> guard(services_mutex());
    auto def = service_of(service, SERVICE_QUERY_CONFIG);
    if (!def) return FALSE;
    if (!config) return invalid_parameter();
    *config = QUERY_SERVICE_CONFIG{};
    config->dwStartType = def->start_type;
    config->lpBinaryPathName = quoted_command_line(def->command);
    config->lpDisplayName = def->display_name;
    return TRUE;
}

// Only the start type and the display name can be changed. SERVICE_NO_CHANGE or a null pointer
// leaves a setting alone, and a request to change anything else is refused as a whole before the
// table is read.
BOOL ChangeServiceConfig(SC_HANDLE service, DWORD service_type, DWORD start_type, DWORD error_control,
                         const char* binary_path, const char* load_order_group, DWORD* tag_id,
                         const char* dependencies, const char* start_name, const char* password,
                         const char* display_name) {
    // Taken before the handle is looked up, because it also holds the mutex that guards the
    // handles, even when the file lock fails.
    ServicesLock lock;
    HandleInfo* h = service_handle(service, SERVICE_CHANGE_CONFIG);
    if (!h) return FALSE;
    bool unsupported = (service_type != SERVICE_NO_CHANGE && service_type != SERVICE_WIN32_OWN_PROCESS) ||
                       binary_path || load_order_group || tag_id || dependencies || start_name || password ||
                       (start_type != SERVICE_NO_CHANGE &&
                        (start_type < SERVICE_AUTO_START || start_type > SERVICE_DISABLED)) ||
                       (display_name && has_control(display_name));
    (void)error_control;  // no error control here: nothing reacts to a failed start
    if (unsupported) return invalid_parameter();
    if (!lock.held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto list = read_table();
    if (!list) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    for (auto& s : *list) {
        if (reg::fold(s.name) != reg::fold(h->name)) continue;
        if (start_type != SERVICE_NO_CHANGE) s.start_type = start_type;
        // An empty display name falls back to the service name, as it does in RegisterService;
        // null keeps the present one.
        if (display_name) s.display_name = *display_name ? display_name : s.name;
        if (!vb::write_file_atomic(services_table_file(), format_table(*list), 0600)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return FALSE;
}

// Success means the process was started and recorded, not that it is ready: until its check
// passes, state_of reports it as starting.
BOOL StartService(SC_HANDLE service, DWORD argc, const char** argv) {
    ServicesLock lock;
    auto def = service_of(service, SERVICE_START);
    if (!def) return FALSE;
    if (def->start_type == SERVICE_DISABLED) {
        SetLastError(ERROR_SERVICE_DISABLED);
        return FALSE;
    }
    if (!lock.held()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Under the lock, so two programs starting the same service cannot both get past this test.
    if (auto s = read_state(def->name); s && live_process(*s)) {
        SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
        return FALSE;
    }
    std::vector<std::string> command = def->command;
    // The caller's arguments follow those of the table and last for this run only. A null argv and
    // null entries are skipped.
    for (DWORD i = 0; i < argc && argv; ++i)
        if (argv[i]) command.emplace_back(argv[i]);
    DetachedStart how;
    how.working_folder = def->working_folder.empty() ? fs::path(user_profile_folder()) : def->working_folder;
    how.log_file = service_log_file(def->name);
    make_state_folder();
    auto pid = spawn_detached(command, how);
    if (!pid) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A fresh state, so stop, pause and ready marks of an earlier run do not carry over.
    RunState s;
    s.pid = *pid;
    // A program that ended at once has no start time: the pid file then reads Stopped.
    if (auto p = process_status(*pid)) s.start_time = p->start_time;
    // Without its pid file the process could be neither found nor stopped later, so it is ended
    // again and the start fails.
    if (!write_state(def->name, s)) {
        ::kill(*pid, SIGTERM);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// Checks the right for the control, tests the present state, records the request and only then
// sends the signal. The status is filled before the tests too, so a refused control still tells
// the caller the state.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
    ServicesLock lock;
    // An unknown control falls under the pause right, so without that right the error is access
    // denied and not an invalid parameter.
    DWORD access = control == SERVICE_CONTROL_STOP ? SERVICE_STOP
                   : control == SERVICE_CONTROL_INTERROGATE ? SERVICE_QUERY_STATUS
                                                            : SERVICE_PAUSE_CONTINUE;
    auto def = service_of(service, access);
    if (!def) return FALSE;
    DWORD now = state_of(*def);
    fill_status(status, now);
    if (now == SERVICE_STOPPED) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    // Read after state_of, which may have just rewritten the file; an older copy would undo its
    // change when it is written back below.
    auto s = read_state(def->name);
    if (!s) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return FALSE;
    }
    auto refuse = [&] {
        SetLastError(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
        return FALSE;
    };
    switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
        return TRUE;
    case SERVICE_CONTROL_STOP:
        // As on Windows, a service that is starting or stopping takes no stop (a database
        // server stopped in the middle of its start may never end).
        if (now == SERVICE_STOP_PENDING || now == SERVICE_START_PENDING) return refuse();
        // Recorded before the signal, so that the service reads as stopping from then on. If the
        // record cannot be written, no signal is sent.
        s->stop = true;
        if (!write_state(def->name, *s)) return refuse();
        // Goes out before SIGCONT, so a paused process finds the termination already pending when
        // it wakes.
        signal_process(*s, SIGTERM);
        signal_process(*s, SIGCONT);  // a paused service has to run to end
        break;
    case SERVICE_CONTROL_PAUSE:
        if (now != SERVICE_RUNNING) return refuse();
        s->pause = true;
        // A continue flag left over would make the halted process read as continue-pending instead
        // of paused.
        s->resume = false;
        if (!write_state(def->name, *s)) return refuse();
        signal_process(*s, SIGSTOP);
        break;
    case SERVICE_CONTROL_CONTINUE:
        // Also taken while a pause is pending, which withdraws it before the process has been seen
        // halted.
        if (now != SERVICE_PAUSED && now != SERVICE_PAUSE_PENDING) return refuse();
        s->pause = false;
        s->resume = true;
        if (!write_state(def->name, *s)) return refuse();
        signal_process(*s, SIGCONT);
        break;
    default:
        return invalid_parameter();
    }
    // Worked out again after the signal, so the caller may already see the new state or still the
    // pending one.
    fill_status(status, state_of(*def));
    return TRUE;
}

}  // namespace win
