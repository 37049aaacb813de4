// Why a link could not be made is told apart, so that the program can say it: no server
// answers, the server's certificate is not trusted, the account is refused, the database is
// missing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/local_server.h"
#include "platform/data/other_host_testing.h"
#include "platform/data/private_server_testing.h"

namespace {

namespace fs = std::filesystem;
using ado::ConnectFailure;
using ado::testing::PrivateServer;

unsigned closed_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

ConnectFailure failure_of(const std::string& connection_string) {
    try {
        ado::Connection c;
        c.Open(connection_string);
        ADD_FAILURE() << "connected: " << connection_string;
        return ConnectFailure::Other;
    } catch (const vb::Error& e) {
        return ado::connect_failure(e);
    }
}

std::string link(const std::string& server, unsigned port, const std::string& user, const std::string& password,
                 const std::string& database = {}) {
    return "Driver={MySQL ODBC 5.1 Driver};Server=" + server + ";Database=" + database + ";User=" + user +
           ";Pwd=" + password + ";Port=" + std::to_string(port);
}

TEST(ConnectFailure, NoServerARefusedAccountAndAMissingDatabase) {
    auto& server = PrivateServer::shared();
    struct Case {
        const char* what;
        std::string link;
        ConnectFailure expected;
    } cases[] = {
        {"nothing at the port", link("127.0.0.1", closed_port(), "pelisk", "x"), ConnectFailure::NoAnswer},
        {"a wrong password", link("127.0.0.1", server.port(), PrivateServer::user, "errada"),
         ConnectFailure::AccountRefused},
        {"an unknown account", link("127.0.0.1", server.port(), "ninguem", "x"), ConnectFailure::AccountRefused},
        {"a missing database", link("127.0.0.1", server.port(), PrivateServer::user, PrivateServer::password, "nao_ha"),
         ConnectFailure::NoDatabase},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_of(c.link), c.expected) << c.what;
    EXPECT_EQ(ado::connect_failure(vb::Error(5, "x", "y")), ConnectFailure::Other);
}

// A server on another host is reached through TLS and its certificate checked: one that
// presents a certificate of its own making is refused for it. The test's server is on this
// machine; it is named by its address as one number, which the link does not take for this
// machine's own (it asks this machine's server for no TLS).
TEST(ConnectFailure, AnUntrustedCertificate) {
    if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
    char templ[] = "/tmp/pelisk-tls-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const fs::path folder = templ;
    // A certificate of its own making: no authority of this machine signed it.
    const auto [cert, key] = ado::testing::TestAuthority(folder).issue("servidor-proprio", {}, true);
    const unsigned port = closed_port();
    {
        std::ofstream out(folder / "my.cnf");
        out << "[mysqld]\ndatadir=data\nsocket=mysqld.sock\nport=" << port
            << "\nbind-address=127.0.0.1\nskip-name-resolve\ntmpdir=..\nlog-error=error.log\n"
               "innodb_buffer_pool_size=16M\ninnodb_log_file_size=8M\nperformance_schema=OFF\n"
            << "ssl-cert=" << cert.string() << "\nssl-key=" << key.string() << "\n";
    }
    ado::create_data_folder(folder / "my.cnf");
    ado::LocalServer server(folder / "my.cnf");
    server.set_die_with_parent(true);
    server.Start();
    ASSERT_TRUE(server.WaitUntilReady(std::chrono::seconds(60)));
    // 2130706433 is 127.0.0.1.
    EXPECT_EQ(failure_of(link("2130706433", port, "root", "")), ConnectFailure::UnknownAuthority);
    server.Stop();
    fs::remove_all(folder);
}

}  // namespace
