#include "platform/data/private_server_testing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mysql.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/data/session.h"

extern char** environ;

namespace ado::testing {

namespace fs = std::filesystem;

namespace {

unsigned free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    unsigned port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) port = ntohs(a.sin_port);
    }
    ::close(fd);
    return port;
}

[[noreturn]] void fail(const std::string& what) {
    throw vb::Error(static_cast<int>(vb::ErrorNumber::PathFileAccessError), what, "PrivateServer");
}

// The end of a server's error.log, from a line's start: what it said last before it failed to
// start or dropped a link (an abort writes its cause, then a stack and its limits, some 60
// lines).
std::string log_tail(const fs::path& log_file) {
    constexpr std::size_t most = 8000;
    std::ifstream log(log_file, std::ios::binary);
    if (!log.is_open()) return "(no error.log)";
    std::string text((std::istreambuf_iterator<char>(log)), {});
    if (text.size() > most) {
        const std::size_t cut = text.find('\n', text.size() - most);
        text.erase(0, cut == std::string::npos ? text.size() - most : cut + 1);
    }
    return text;
}

// A new server's data folder. The server's own tool takes seconds to make the system tables,
// and every test program of the suite starts a server (its X server entry another): in a build,
// the tables are made once for each server program and set of options, kept in the build folder
// and copied. A copy that cannot be made (another user's build folder) makes them as before.
void make_data_folder(const fs::path& cnf, const fs::path& data, const std::string& options) {
    const char* build = std::getenv("PELISK_BINARY_DIR");
    const fs::path program = LocalServer::server_program();
    struct stat st {};
    if (!build || !*build || program.empty() || ::stat(program.c_str(), &st) != 0) {
        create_data_folder(cnf, data);
        return;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%016zx",
                  std::hash<std::string>{}(program.string() + '\n' + std::to_string(st.st_size) + '\n' +
                                           std::to_string(st.st_mtime) + '\n' + options));
    const fs::path model = fs::path(build) / "testing" / (std::string("mariadb-data-") + key);
    std::error_code ec;
    if (!fs::exists(model / "mysql", ec)) {
        // Made beside under a name of its own and renamed whole: programs starting at once each
        // make one, the first rename wins and the others' go.
        const fs::path made = model.string() + ".novo-" + std::to_string(::getpid());
        fs::create_directories(model.parent_path(), ec);
        fs::remove_all(made, ec);
        create_data_folder(cnf, made);
        fs::rename(made, model, ec);
        if (ec) fs::remove_all(made, ec);
    }
    ec.clear();
    fs::copy(model, data, fs::copy_options::recursive, ec);
    if (ec) {
        fs::remove_all(data, ec);
        create_data_folder(cnf, data);
    }
}

}  // namespace

PrivateServer::PrivateServer() : PrivateServer(std::string()) {}

PrivateServer::PrivateServer(std::string options) : options_(std::move(options)) {
    try {
        start();
    } catch (...) {
        if (server_) server_->Kill();
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
        throw;
    }
}

void PrivateServer::start() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pelisk-mariadb-XXXXXX";
    if (!::mkdtemp(templ.data())) fail("cannot create a temporary folder");
    folder_ = templ;
    socket_ = (folder_ / "mysqld.sock").string();
    if (socket_.size() > 100) fail("socket path too long: " + socket_);
    fs::path data = folder_ / "data";
    fs::create_directories(folder_ / "tmp");
    fs::path cnf = folder_ / "my.cnf";

    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = free_port();
        if (port_ == 0) fail("no free TCP port on 127.0.0.1");
        {
            std::ofstream out(cnf, std::ios::trunc);
            out << "[mysqld]\n"
                << "datadir=" << data.string() << "\n"
                // Temporary tables of their own: programs in other process namespaces may
                // have the same process ids, and the server names its files by them.
                << "tmpdir=" << (folder_ / "tmp").string() << "\n"
                << "socket=" << socket_ << "\n"
                << "port=" << port_ << "\n"
                << "bind-address=127.0.0.1\n"
                << "skip-name-resolve\n"
                << "pid-file=" << (folder_ / "mariadbd.pid").string() << "\n"
                << "log-error=" << (folder_ / "error.log").string() << "\n"
                << "character-set-server=utf8mb4\n"
                << "collation-server=utf8mb4_general_ci\n"
                << "innodb_buffer_pool_size=32M\n"
                << "innodb_log_file_size=8M\n"
                << "innodb_flush_log_at_trx_commit=2\n"
                << "innodb_doublewrite=0\n"
                // No fsync of the server's own files: a structure change syncs its DDL log,
                // table definitions and trigger files some ten times a statement (about 2,100
                // syncs for the program's structure script), and on a busy disk those waits were
                // most of a database case's set-up. What the server wrote stays with the
                // system when a test kills it; only the machine's crash would lose it. "loose":
                // a server without the option starts all the same.
                << "loose-debug-no-sync\n"
                << "performance_schema=OFF\n"
                << "max_allowed_packet=64M\n"
                << "max_connections=50\n"
                << options_ << (options_.empty() || options_.ends_with('\n') ? "" : "\n");
        }
        if (!fs::exists(data / "mysql")) make_data_folder(cnf, data, options_);
        server_ = std::make_unique<LocalServer>(cnf);
        server_->set_die_with_parent(true);
        server_->Start();
        if (server_->WaitUntilReady(std::chrono::seconds(60))) break;
        server_->Stop(std::chrono::seconds(5));
        server_.reset();
        // Another program may have taken the port between the probe and the start.
    }
    if (!server_) fail("the private server did not start: " + log_tail(folder_ / "error.log"));
    std::string u = user, p = password;
    admin("CREATE USER IF NOT EXISTS '" + u + "'@'127.0.0.1' IDENTIFIED BY '" + p + "'");
    admin("CREATE USER IF NOT EXISTS '" + u + "'@'localhost' IDENTIFIED BY '" + p + "'");
    admin("GRANT ALL PRIVILEGES ON *.* TO '" + u + "'@'127.0.0.1' WITH GRANT OPTION");
    admin("GRANT ALL PRIVILEGES ON *.* TO '" + u + "'@'localhost' WITH GRANT OPTION");
}

void PrivateServer::restart(std::string_view options) {
    if (server_) server_->Stop(std::chrono::seconds(30));
    server_.reset();
    {
        std::ofstream out(folder_ / "my.cnf", std::ios::app);
        out << options << (options.empty() || options.ends_with('\n') ? "" : "\n");
    }
    server_ = std::make_unique<LocalServer>(folder_ / "my.cnf");
    server_->set_die_with_parent(true);
    server_->Start();
    if (!server_->WaitUntilReady(std::chrono::seconds(60)))
        fail("the private server did not start again: " + log_tail(folder_ / "error.log"));
}

PrivateServer::~PrivateServer() {
    if (server_) server_->Stop(std::chrono::seconds(30));
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

PrivateServer& PrivateServer::shared() {
    static PrivateServer* instance = nullptr;
    if (!instance) {
        instance = new PrivateServer();
        std::atexit([] {
            delete instance;
            instance = nullptr;
        });
    }
    return *instance;
}

std::string PrivateServer::connection_string(std::string_view database) const {
    return "Driver={MySQL ODBC 5.1 Driver};Server=127.0.0.1;Database=" + std::string(database) +
           ";User=" + user + ";Pwd=" + password + ";Port=" + std::to_string(port_) +
           ";Auto_Reconnect=1;FOUND_ROWS=1";
}

std::string PrivateServer::fresh_database(std::string_view database) {
    std::string db(database);
    admin("DROP DATABASE IF EXISTS `" + db + "`");
    admin("CREATE DATABASE `" + db + "` CHARACTER SET utf8mb4");
    return connection_string(db);
}

int PrivateServer::run_client(std::string_view database, const std::string& sql) const {
    std::vector<std::string> args{"mariadb", "--socket=" + socket_, "-u", user, std::string("-p") + password,
                                  std::string(database), "-B", "-e", sql};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawnp(&pid, "mariadb", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string PrivateServer::failure_report(int code) {
    // The folder, and the log with it, goes with this object: a server that dropped the link
    // or is gone says why now. One that is ending (an abort writing its stack) is given a
    // moment to finish its say.
    if (!detail::link_lost(code)) return {};
    for (int i = 0; i < 100 && server_ && server_->running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool gone = !server_ || !server_->running();
    return std::string("\n") + (gone ? "The server is no longer running" : "The server still runs") +
           "; the end of its error.log:\n" + log_tail(folder_ / "error.log");
}

void PrivateServer::admin(std::string_view sql) {
    MYSQL* m = mysql_init(nullptr);
    unsigned protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    if (!mysql_real_connect(m, nullptr, "root", "", nullptr, 0, socket_.c_str(), 0)) {
        const int code = static_cast<int>(mysql_errno(m));
        std::string e = mysql_error(m);
        mysql_close(m);
        fail("cannot reach the private server as root: " + e + failure_report(code));
    }
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
        const int code = static_cast<int>(mysql_errno(m));
        std::string e = mysql_error(m);
        mysql_close(m);
        fail("administrative statement failed: " + e + failure_report(code));
    }
    mysql_close(m);
}

}  // namespace ado::testing
