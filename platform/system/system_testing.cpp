/*
 * Gives tests surroundings of their own: a temporary home, a polling wait, a folder per process
 * and a private MariaDB server. PrivateHome changes the environment of the whole process and puts
 * it back when destroyed, so nested ones must end in reverse order. MariaDbService prepares its
 * folder, options and data before registering the server as a service, and its destructor undoes
 * this from the service down to the folder.
 */
#include "platform/system/system_testing.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/data/local_server.h"
#include "platform/system/registry.h"
#include "platform/system/services.h"

namespace win::testing {

namespace fs = std::filesystem;

namespace {

fs::path make_temp(const char* stem) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so templ holds the real path
    // afterwards.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("cannot create a temporary folder");
    return templ;
}

}  // namespace

PrivateHome::PrivateHome() : folder_(make_temp("pelisk-home")) {
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& [name, sub] : vars) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer. An unset variable is kept as
        // nullopt, apart from an empty one, so that the destructor can unset it again.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        fs::path p = *sub ? folder_ / sub : folder_;
        fs::create_directories(p);
        // The XDG rules ask for a runtime folder that only its owner can enter.
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv(name, p.c_str(), 1);
    }
    reset_registry_cache_for_testing();
}

PrivateHome::~PrivateHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Reset only after the old variables are back, so that later registry use starts from them.
    reset_registry_cache_for_testing();
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the clock, so the condition is tried at least once even with a limit of
        // zero, and once more after the last sleep.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        ::usleep(10000);
    }
}

fs::path exec_folder(std::string_view name) {
    const char* build = std::getenv("PELISK_BINARY_DIR");
    fs::path base = build && *build ? fs::path(build) : fs::temp_directory_path();
    // The process id keeps test programs running at the same time apart. Nothing here removes the
    // folder.
    fs::path dir = base / (std::string(name) + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

MariaDbService::MariaDbService(std::string name) : name_(std::move(name)) {
    folder_ = make_temp("pelisk-svc");
    socket_ = (folder_ / "mysqld.sock").string();
    option_file_ = folder_ / "my.ini";
    fs::create_directories(folder_ / "tmp");
    {
        std::ofstream out(option_file_);
        out << "[mysqld]\n"
            << "datadir=" << (folder_ / "data").string() << "\n"
            << "tmpdir=" << (folder_ / "tmp").string() << "\n"
            << "socket=" << socket_ << "\n"
            << "skip-networking\n"
            << "log-error=" << (folder_ / "error.log").string() << "\n"
            << "innodb_buffer_pool_size=16M\n"
            << "innodb_log_file_size=8M\n"
            << "innodb_flush_log_at_trx_commit=2\n"
            << "performance_schema=OFF\n";
    }
    ado::create_data_folder(option_file_, folder_ / "data");
    ServiceDefinition def;
    def.name = name_;
    def.display_name = name_ + " database server";
    def.command = command();
    def.working_folder = folder_;
    def.start_type = SERVICE_AUTO_START;
    def.ready = "unix:" + socket_;
    std::string error;
    if (!RegisterService(def, &error)) throw std::runtime_error("cannot register the service: " + error);
}

std::vector<std::string> MariaDbService::command() const {
    // MariaDB accepts --defaults-file only as the first option, so further options go after it.
    std::vector<std::string> c{ado::LocalServer::server_program().string(), "--defaults-file=" + option_file_.string()};
    // The server refuses to run as root unless told to by name.
    if (::geteuid() == 0) c.push_back("--user=root");
    return c;
}

MariaDbService::~MariaDbService() {
    // A server that does not end is not left behind.
    if (!StopServiceAndWait(name_, std::chrono::seconds(60))) {
        if (auto pid = ServiceProcess(name_)) ::kill(*pid, SIGKILL);
        // Waits for the killed server to be seen as stopped before its service and its files are
        // removed.
        eventually([&] { return ServiceState(name_) == SERVICE_STOPPED; });
    }
    RemoveService(name_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

}  // namespace win::testing
