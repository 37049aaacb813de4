#include "platform/data/local_server.h"

#include <fcntl.h>
#include <mysql.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/base/error.h"

namespace ado {

namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string normal_key(std::string_view k) {
    std::string out = trim(k);
    for (char& c : out) {
        if (c == '-') c = '_';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

fs::path find_program(std::string_view name) {
    if (const char* path = std::getenv("PATH")) {
        std::string_view p(path);
        while (!p.empty()) {
            auto colon = p.find(':');
            fs::path candidate = fs::path(std::string(p.substr(0, colon))) / std::string(name);
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            if (colon == std::string_view::npos) break;
            p.remove_prefix(colon + 1);
        }
    }
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        fs::path candidate = fs::path(dir) / std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Runs a program with an argument vector (never through a shell); its output is captured.
// Ends `pid` and every process under it at once (the install tool is a script whose server is
// its grandchild, in the caller's process group).
void kill_tree(pid_t pid) {
    std::vector<std::pair<pid_t, pid_t>> parents;  // process, its parent
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(e.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2)
            parents.emplace_back(static_cast<pid_t>(std::stol(name)), static_cast<pid_t>(ppid));
    }
    std::vector<pid_t> tree{pid};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [p, parent] : parents)
            if (parent == tree[i]) tree.push_back(p);
    for (pid_t p : tree) ::kill(p, SIGKILL);
}

// Runs a tool and takes what it writes. When `stop_on` is not empty and the tool writes it, the
// tool is ended there (it would wait for something that will not come) and -1 returned.
int run_capture(const std::vector<std::string>& args, const fs::path& cwd, std::string& output,
                std::string_view stop_on = {}) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return -1;
    }
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        ::dup2(pipefd[1], 2);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    std::array<char, 4096> buf;
    bool stopped = false;
    for (;;) {
        ssize_t n = ::read(pipefd[0], buf.data(), buf.size());
        if (n > 0) {
            output.append(buf.data(), static_cast<std::size_t>(n));
            if (!stopped && !stop_on.empty() && output.find(stop_on) != std::string::npos) {
                stopped = true;
                kill_tree(pid);
            }
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !stopped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool running_as_root() { return ::geteuid() == 0; }

// The server reads a relative datadir from its own install folder; ours mean the folder of
// the option file.
fs::path data_folder_of(const fs::path& option_file) {
    std::string d = read_server_option(option_file, "datadir");
    if (d.empty()) return {};
    fs::path p(d);
    return p.is_relative() ? fs::absolute(option_file).parent_path() / p : p;
}

// The server's option-file rules for one value: a "#" outside quotes starts a comment, blanks
// around go, a pair of the same quotes around goes, and a backslash escapes the next character.
std::string option_text(std::string_view raw) {
    std::size_t end = raw.size();
    char quote = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if ((c == '\'' || c == '"') && !escaped) {
            if (!quote) quote = c;
            else if (quote == c) quote = 0;
        }
        if (!quote && c == '#') {
            end = i;
            break;
        }
        escaped = quote && c == '\\' && !escaped;
    }
    std::string v = trim(raw.substr(0, end));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        char n = v[++i];
        switch (n) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 's': out += ' '; break;
        case '"': case '\'': case '\\': out += n; break;
        default: out += '\\'; out += n; break;
        }
    }
    return out;
}

}  // namespace

std::string option_value(std::string_view value) {
    bool plain = !value.empty() && value.find_first_of(" \t\"'#\\") == std::string_view::npos;
    if (plain) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string read_server_option(const fs::path& option_file, std::string_view key) {
    std::ifstream in(option_file);
    std::string line, section, value;
    std::string want = normal_key(key);
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[') {
            section = normal_key(t.substr(1, t.find(']') - 1));
            continue;
        }
        if (section != "mysqld" && section != "server" && section != "mariadbd" &&
            section != "mariadb")
            continue;
        auto eq = t.find('=');
        std::string k = normal_key(eq == std::string::npos ? option_text(t) : t.substr(0, eq));
        if (k != want) continue;
        value = eq == std::string::npos ? std::string("1") : option_text(std::string_view(t).substr(eq + 1));
    }
    return value;
}

void create_data_folder(const fs::path& option_file, const fs::path& data_dir) {
    fs::path tool = find_program("mariadb-install-db");
    if (tool.empty()) tool = find_program("mysql_install_db");
    if (tool.empty())
        throw vb::Error(static_cast<int>(vb::ErrorNumber::FileNotFound),
                        "mariadb-install-db was not found", "LocalServer");
    fs::path data = data_dir.empty() ? data_folder_of(option_file) : fs::absolute(data_dir);
    // The tool is a shell script that splits its paths at blanks (and reads quotes in them):
    // it runs in the option file's folder and is given the paths from there, "./" first so
    // that the server does not read them from its own install folder.
    const fs::path folder = fs::absolute(option_file).parent_path();
    auto from_folder = [&](const fs::path& p) {
        fs::path r = p.lexically_relative(folder);
        if (r.empty() || *r.begin() == "..") return p.string();
        return "./" + r.string();
    };
    std::vector<std::string> args{tool.string(), "--defaults-file=" + from_folder(fs::absolute(option_file)),
                                  "--datadir=" + from_folder(data),
                                  "--auth-root-authentication-method=normal", "--skip-test-db"};
    if (running_as_root()) args.push_back("--user=root");
    std::string output;
    // On a full disk the server waits, without end, for someone to free room: the tool is
    // ended there and its words about the full disk make the failure.
    int rc = run_capture(args, folder, output, "Waiting for someone to free space");
    if (rc != 0)
        throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError),
                        "mariadb-install-db failed (" + std::to_string(rc) + "): " + output,
                        "LocalServer");
}

LocalServer::LocalServer(fs::path option_file) : option_file_(std::move(option_file)) {}

LocalServer::~LocalServer() {
    if (pid_ > 0) {
        try {
            Stop();
        } catch (...) {
        }
    }
}

fs::path LocalServer::server_program() {
    fs::path p = find_program("mariadbd");
    if (p.empty()) p = find_program("mysqld");
    return p;
}

void LocalServer::Start() {
    if (running())
        throw vb::Error(static_cast<int>(vb::ErrorNumber::InvalidProcedureCall),
                        "the server is already running", "LocalServer");
    fs::path program = server_program();
    if (program.empty())
        throw vb::Error(static_cast<int>(vb::ErrorNumber::FileNotFound), "mariadbd was not found",
                        "LocalServer");
    // Relative paths of the option file (datadir=data) are read from its own folder.
    fs::path folder = fs::absolute(option_file_).parent_path();
    std::vector<std::string> args{program.string(),
                                  "--defaults-file=" + fs::absolute(option_file_).string()};
    // The server refuses to run as root unless told to; the machines that run the tests
    // are root.
    if (fs::path data = data_folder_of(option_file_); !data.empty())
        args.push_back("--datadir=" + data.string());
    if (running_as_root()) args.push_back("--user=root");
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0)
        throw vb::Error(static_cast<int>(vb::ErrorNumber::OutOfMemory), std::strerror(errno),
                        "LocalServer");
    if (pid == 0) {
        if (die_with_parent_) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
        }
        ::setsid();
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
}

bool LocalServer::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD && ::kill(pid_, 0) != 0)) {
        pid_ = 0;
        return false;
    }
    return true;
}

bool server_answers(const std::string& host, unsigned port, const std::string& socket) {
    MYSQL* m = mysql_init(nullptr);
    if (!m) return false;
    unsigned timeout = 1;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    unsigned protocol = socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    bool ok = mysql_real_connect(m, socket.empty() ? host.c_str() : nullptr,
                                 "pelisk-probe", "", nullptr, port,
                                 socket.empty() ? nullptr : socket.c_str(), 0) != nullptr;
    // A refused login is an answer; the client library's own errors (2000 and up) are not.
    unsigned code = mysql_errno(m);
    mysql_close(m);
    return ok || (code != 0 && code < 2000);
}

bool LocalServer::WaitUntilReady(std::chrono::milliseconds timeout,
                                 const std::function<void()>& idle) {
    std::string socket = read_server_option(option_file_, "socket");
    // The server works from its data folder: a relative socket is made there.
    if (!socket.empty() && fs::path(socket).is_relative()) {
        fs::path data = data_folder_of(option_file_);
        socket = ((data.empty() ? fs::absolute(option_file_).parent_path() : data) / socket).string();
    }
    std::string port_text = read_server_option(option_file_, "port");
    std::string host = read_server_option(option_file_, "bind_address");
    if (host.empty() || host == "0.0.0.0" || host == "*" || host == "::") host = "127.0.0.1";
    unsigned port = port_text.empty() ? 3306u : static_cast<unsigned>(std::atoi(port_text.c_str()));
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!running()) return false;
        if (server_answers(host, port, socket)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (idle) idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void LocalServer::Stop(std::chrono::milliseconds timeout) {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void LocalServer::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

}  // namespace ado
