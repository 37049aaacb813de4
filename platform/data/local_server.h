#pragma once
// Control of a local MariaDB server run by the program itself: create its data folder,
// start `mariadbd` with an option file (the program's Servidor/my.ini, or a test's own),
// wait until it answers, stop it. Nothing here touches a server it did not start. The
// tools run in the option file's folder, so relative paths in it (datadir=data) mean the
// folder beside it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ado {

// A value of the [mysqld] (or [server], [mariadbd]) section of an option file; empty when
// absent. Later lines win, as the server reads them; quotes, escapes and comments are read as
// the server reads them.
std::string read_server_option(const std::filesystem::path& option_file, std::string_view key);

// A value as an option file must hold it to be read back whole (a path with blanks, quotes,
// "#" or backslashes): in double quotes with '"' and '\' escaped; a plain value as it is.
std::string option_value(std::string_view value);

// Creates the system tables in the option file's datadir (or `data_dir` when given) with
// `mariadb-install-db`. The root account gets no password and is reachable only from this
// machine. Raises vb::Error with the tool's output when it fails. The tool splits the option
// file's values at blanks: a value of the file that may hold one must be relative (the tool
// runs in the option file's folder, and the server reads a relative tmpdir from its datadir).
void create_data_folder(const std::filesystem::path& option_file,
                        const std::filesystem::path& data_dir = {});

class LocalServer {
public:
    explicit LocalServer(std::filesystem::path option_file);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // The child server ends when this process dies (tests leave nothing behind).
    void set_die_with_parent(bool on) { die_with_parent_ = on; }

    // Starts the server program with the option file. Raises vb::Error when it cannot be
    // started.
    void Start();
    // Waits until the server answers on its socket or TCP port (from the option file), at
    // most `timeout`; `idle` runs between tries (the program pumps its messages there).
    // False when the time ran out or the server ended.
    bool WaitUntilReady(std::chrono::milliseconds timeout,
                        const std::function<void()>& idle = {});
    // Asks the server to end (SIGTERM) and waits for it; kills it when `timeout` runs out.
    void Stop(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Ends the server at once, as a crash would (tests of a lost server).
    void Kill();

    bool running();
    pid_t pid() const { return pid_; }
    const std::filesystem::path& option_file() const { return option_file_; }

    // The server program: `mariadbd` on the PATH or in /usr/sbin.
    static std::filesystem::path server_program();

private:
    std::filesystem::path option_file_;
    pid_t pid_ = 0;
    bool die_with_parent_ = false;
};

// True when a server answers at this socket (when not empty) or host and port: any reply,
// even a refused login, counts.
bool server_answers(const std::string& host, unsigned port, const std::string& socket);

}  // namespace ado
