#pragma once
// A private MariaDB server for tests: its own data folder in a temporary folder, a unix
// socket there and a free TCP port on 127.0.0.1, a test user with a password. One server is
// shared by a whole test program (shared()); tests that need to lose a server make their own.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/data/local_server.h"

namespace ado::testing {

class PrivateServer {
public:
    static constexpr const char* user = "pelisk";
    static constexpr const char* password = "pelisk-test";

    // Creates, starts and prepares the server; raises vb::Error when that fails. `options`:
    // lines added to its [mysqld] section, also when its data folder is made (a small fixed
    // system tablespace, say).
    PrivateServer();
    explicit PrivateServer(std::string options);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // The one server of this test program, started on first use and stopped at exit.
    static PrivateServer& shared();

    unsigned port() const { return port_; }
    const std::string& socket() const { return socket_; }
    const std::filesystem::path& folder() const { return folder_; }
    LocalServer& server() { return *server_; }

    // The program's connection string for `database` on this server.
    std::string connection_string(std::string_view database) const;
    // Drops and creates `database` (utf8mb4); returns its connection string.
    std::string fresh_database(std::string_view database);
    // Stops the server and starts it again on the same data, port and socket with `options`
    // added to its [mysqld] section (after the earlier ones, so they win); raises vb::Error
    // when it does not come back.
    void restart(std::string_view options);
    // Runs administrative SQL as root through the socket. A statement that fails raises
    // vb::Error with the server's message; when the link was lost or the server is gone, the
    // end of the server's error.log follows it.
    void admin(std::string_view sql);
    // Runs `sql` on `database` with the mariadb command-line client as a user starts it
    // (connect, run, print every row, here to /dev/null): the peer of the benchmarks. 0 when
    // the client ran and succeeded, -1 when it cannot be started, else its exit status.
    int run_client(std::string_view database, const std::string& sql) const;

private:
    void start();
    // For a failure with the client library's number `code`: when it is a lost link (the
    // server gone among the causes), a line break, whether the server still runs and the end
    // of its error.log; else empty.
    std::string failure_report(int code);
    std::filesystem::path folder_;
    std::string options_;
    std::string socket_;
    unsigned port_ = 0;
    std::unique_ptr<LocalServer> server_;
};

}  // namespace ado::testing
