// What a link gives away to the server, or to whoever holds the server's port: never the
// password in clear, never a file of the user's; and the program's own server is reached
// through its socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection_string.h"
#include "platform/data/esperas_testing.h"
#include "platform/data/other_host_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/session.h"
#include "platform/data/recordset.h"

namespace {

using ado::testing::OtherHost;
using ado::testing::PrivateServer;
namespace fs = std::filesystem;

// A server that greets as MariaDB and asks for the password by the method given: at once
// (the greeting names it) or by switching to it after the client's first answer. It keeps
// every byte the client sends.
class FakeServer {
public:
    FakeServer(std::string first_plugin, std::string switch_to, const char* address = "127.0.0.1")
        : first_(std::move(first_plugin)), switch_(std::move(switch_to)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    unsigned port() const { return port_; }
    // Everything received, once the client is gone.
    std::string received() {
        thread_.join();
        thread_ = std::thread([] {});
        return received_;
    }

private:
    static void put_packet(int fd, std::uint8_t seq, const std::string& payload) {
        std::string p;
        p += static_cast<char>(payload.size() & 0xff);
        p += static_cast<char>((payload.size() >> 8) & 0xff);
        p += static_cast<char>((payload.size() >> 16) & 0xff);
        p += static_cast<char>(seq);
        p += payload;
        (void)!::write(fd, p.data(), p.size());
    }
    // Reads one packet (bytes kept); false when the client closed or went quiet.
    bool read_packet(int fd, std::uint8_t& seq) {
        std::string head;
        auto read_n = [&](std::size_t n, std::string& into) {
            while (into.size() < n) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 3000) <= 0) return false;
                char buf[4096];
                ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - into.size()));
                if (r <= 0) return false;
                into.append(buf, static_cast<std::size_t>(r));
            }
            return true;
        };
        if (!read_n(4, head)) return false;
        std::size_t len = static_cast<unsigned char>(head[0]) | static_cast<unsigned char>(head[1]) << 8 |
                          static_cast<unsigned char>(head[2]) << 16;
        seq = static_cast<std::uint8_t>(head[3]);
        std::string body;
        bool ok = read_n(len, body);
        received_ += body;
        return ok;
    }
    void serve() {
        int fd = ::accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        std::string g;
        g += '\x0a';
        g += std::string("5.5.5-10.11.0-MariaDB") + '\0';
        g += std::string("\x01\x00\x00\x00", 4);
        g += "abcdefgh";  // scramble, first part
        g += '\0';
        std::uint32_t caps = 0x00000001 | 0x00000008 | 0x00000200 | 0x00002000 | 0x00008000 | 0x00020000 | 0x00080000;
        g += static_cast<char>(caps & 0xff);
        g += static_cast<char>((caps >> 8) & 0xff);
        g += '\x21';
        g += std::string("\x02\x00", 2);
        g += static_cast<char>((caps >> 16) & 0xff);
        g += static_cast<char>((caps >> 24) & 0xff);
        g += '\x15';
        g += std::string(10, '\0');
        g += std::string("ijklmnopqrst") + '\0';  // scramble, second part
        g += first_ + '\0';
        put_packet(fd, 0, g);
        std::uint8_t seq = 0;
        if (read_packet(fd, seq) && !switch_.empty()) {
            std::string sw = "\xfe" + switch_ + '\0' + "abcdefghijklmnopqrst" + '\0';
            put_packet(fd, static_cast<std::uint8_t>(seq + 1), sw);
            while (read_packet(fd, seq)) {
            }
        }
        ::close(fd);
    }

    std::string first_, switch_;
    int listen_ = -1;
    unsigned port_ = 0;
    std::string received_;
    std::thread thread_;
};

TEST(SecureLink, TheClearTextMethodNeverReceivesThePassword) {
    const std::string secret = "Segredo-DoPrograma-123";
    struct Case {
        const char* first;
        const char* then;
    } cases[] = {
        {"mysql_clear_password", ""},                       // asked for in the greeting
        {"mysql_native_password", "mysql_clear_password"},  // asked for by a switch
        {"mysql_native_password", "dialog"},                // the dialog method shows it in clear too
    };
    for (const auto& c : cases) {
        FakeServer server(c.first, c.then);
        ado::Connection db;
        db.ConnectionTimeout = 5;
        EXPECT_THROW(db.Open("Server=127.0.0.1;Port=" + std::to_string(server.port()) + ";User=fintaro;Pwd=" + secret),
                     vb::Error);
        std::string got = server.received();
        // Where the greeting asks for an allowed method the client answers it (with a proof).
        if (*c.then) EXPECT_NE(got.find("fintaro"), std::string::npos) << c.first << " " << c.then;
        EXPECT_EQ(got.find(secret), std::string::npos) << c.first << " " << c.then;
    }
}

TEST(SecureLink, TheServerCannotReadAFileOfTheUsers) {
    PrivateServer& s = PrivateServer::shared();
    ado::Connection db;
    db.Open(s.fresh_database("secure_link"));
    db.Execute("CREATE TABLE t (linha TEXT)");
    std::string arquivo = (s.folder() / "segredo.txt").string();
    std::ofstream(arquivo) << "linha secreta\n";
    EXPECT_THROW(db.Execute("LOAD DATA LOCAL INFILE '" + arquivo + "' INTO TABLE t"), vb::Error);
    auto rs = db.Execute("SELECT COUNT(*) FROM t");
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 0);
    std::remove(arquivo.c_str());
}

TEST(SecureLink, TheSocketKeyTakesTheLinkThroughTheSocket) {
    PrivateServer& s = PrivateServer::shared();
    s.fresh_database("secure_sock");
    auto settings = ado::parse_connection_string("Server=127.0.0.1;Port=1;Socket={" + s.socket() + "};User=" +
                                                 PrivateServer::user + ";Pwd=" + PrivateServer::password +
                                                 ";Database=secure_sock");
    EXPECT_EQ(settings.socket, s.socket());
    ado::Connection db;
    // Port 1 answers nothing: the link can only have gone through the socket.
    db.Open("Server=127.0.0.1;Port=1;Socket={" + s.socket() + "};User=" + PrivateServer::user +
            ";Pwd=" + PrivateServer::password + ";Database=secure_sock");
    auto rs = db.Execute("SELECT @@socket = '" + s.socket() + "', USER() LIKE '%@localhost'");
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 1);
    EXPECT_EQ(rs->Fields(1).Value().to_int32(), 1);
}

// Which hosts are this machine's own, and so get no TLS: only those surely are.
TEST(SecureLink, OnlyWhatSurelyNamesThisMachineIsTheLoopback) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},         {"LocalHost", true},      {"127.0.0.1", true},       {"127.8.9.10", true},
        {"::1", true},               {"[::1]", true},          {"", true},                {"127.example.com", false},
        {"127.0.0.1.example", false}, {"2130706433", false},   {"127.1", false},          {"0x7f.0.0.1", false},
        {"192.0.2.10", false},       {"servidor", false},      {"::ffff:192.0.2.1", false}, {"128.0.0.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ado::detail::is_loopback(c.host), c.loopback) << c.host;
}

// A server off this machine is reached through TLS or not at all: a trusted certificate that
// names the host is taken; the same server without TLS, or with a certificate for another
// host or of an authority this machine does not know, is refused; a plain link only where the
// settings allow it, and even then TLS where the server offers it. The other host is an
// address in a network namespace of the test's own (the program takes every loopback address
// for its own machine, which never gets TLS).
class OffTheLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ado::testing::have_openssl()) GTEST_SKIP() << "no openssl";
        other_.emplace();
        if (!other_->ready()) GTEST_SKIP() << other_->why();
        char templ[] = "/tmp/pelisk-outro-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        folder_ = templ;
        ca_.emplace(folder_);
        std::tie(cert_, key_) = ca_->issue("servidor", {"IP:" + std::string(OtherHost::address)});
    }
    void TearDown() override {
        server_.reset();
        other_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    void start(const fs::path& cert, const fs::path& key) {
        server_.emplace("bind-address=" + std::string(OtherHost::address) + "\nssl-cert=" + cert.string() +
                        "\nssl-key=" + key.string() + "\n");
        const std::string u = PrivateServer::user, p = PrivateServer::password;
        server_->admin("CREATE USER '" + u + "'@'" + OtherHost::address + "' IDENTIFIED BY '" + p + "'");
        server_->admin("GRANT ALL PRIVILEGES ON *.* TO '" + u + "'@'" + OtherHost::address + "'");
    }
    std::string link(bool allow_plain = false) const {
        return "Server=" + std::string(OtherHost::address) + ";Port=" + std::to_string(server_->port()) +
               ";User=" + PrivateServer::user + ";Pwd=" + PrivateServer::password +
               (allow_plain ? ";Allow_Plain_Link=1" : "");
    }
    // "tls", "plain", or why the link was refused.
    std::string outcome(bool allow_plain = false) const {
        try {
            ado::Connection db;
            db.ConnectionTimeout = 10;
            db.Open(link(allow_plain));
            auto rs = db.Execute("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                                 "WHERE VARIABLE_NAME = 'Ssl_cipher'");
            return rs->Fields(0).Value().to_string().empty() ? "plain" : "tls";
        } catch (const vb::Error& e) {
            switch (ado::connect_failure(e)) {
            case ado::ConnectFailure::NoTls: return "no TLS";
            case ado::ConnectFailure::Certificate:
            case ado::ConnectFailure::UnknownAuthority:
            case ado::ConnectFailure::WrongName: return "certificate";
            default: return e.description();
            }
        }
    }
    std::optional<OtherHost> other_;
    fs::path folder_, cert_, key_;
    std::optional<ado::testing::TestAuthority> ca_;
    std::optional<PrivateServer> server_;
};

TEST_F(OffTheLoopback, TlsIsNeverDroppedForTheServer) {
    start(cert_, key_);
    {
        ado::testing::TrustedAuthority trust(ca_->certificate());
        EXPECT_EQ(outcome(), "tls");
        EXPECT_EQ(outcome(true), "tls");
    }
    // The same certificate where the test's authority is not one of this machine's.
    EXPECT_EQ(outcome(), "certificate");
    EXPECT_EQ(outcome(true), "certificate");

    ado::testing::TrustedAuthority trust(ca_->certificate());
    server_->restart("skip-ssl");
    EXPECT_EQ(outcome(), "no TLS");
    EXPECT_EQ(outcome(true), "plain");

    // A certificate of the trusted authority for another host.
    const auto [outro, outra_chave] = ca_->issue("outro", {"IP:192.0.2.99", "DNS:outro.exemplo"});
    server_->restart("ssl\nssl-cert=" + outro.string() + "\nssl-key=" + outra_chave.string());
    EXPECT_EQ(outcome(), "certificate");
    EXPECT_EQ(outcome(true), "certificate");
}

// A link made through TLS is made again by the client library itself, or by the session after
// a lost transaction, whenever the server went away meanwhile: the server back without TLS, or
// with a certificate for another host, gets no link from either, and no statement or row goes
// in clear; back as it was, the link is made again through TLS.
TEST_F(OffTheLoopback, ALinkMadeAgainHoldsToTheFirstLinksTls) {
    start(cert_, key_);
    ado::testing::TrustedAuthority trust(ca_->certificate());
    server_->fresh_database("religada");
    ado::Connection db;
    db.ConnectionTimeout = 10;
    db.Open(link() + ";Database=religada;Auto_Reconnect=1");
    // "tls", "plain", or "refused" for the next statement on the link.
    auto next = [&]() -> std::string {
        try {
            return db.Execute("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
                              "'Ssl_cipher'")
                           ->Fields(0)
                           .Value()
                           .to_string()
                           .empty()
                       ? "plain"
                       : "tls";
        } catch (const vb::Error&) {
            return "refused";
        }
    };
    auto in_transaction = [&]() -> std::string {
        try {
            db.BeginTrans();
            db.Execute("SELECT 1");
            db.CommitTrans();
        } catch (const vb::Error&) {
            try {
                db.RollbackTrans();
            } catch (const vb::Error&) {
            }
        }
        return next();
    };
    ASSERT_EQ(next(), "tls");
    const auto [outro, outra_chave] = ca_->issue("outro", {"IP:192.0.2.99", "DNS:outro.exemplo"});
    const struct {
        const char* what;
        std::string options;
    } cases[] = {
        {"without TLS", "skip-ssl"},
        {"with another host's certificate", "ssl\nssl-cert=" + outro.string() + "\nssl-key=" + outra_chave.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_->restart(c.options);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(next(), "refused") << "try " << i;
        EXPECT_EQ(in_transaction(), "refused");
        server_->restart("ssl\nssl-cert=" + cert_.string() + "\nssl-key=" + key_.string());
        EXPECT_EQ(next(), "tls");
    }
}

// Over TLS, as to a shared server: a statement that runs longer than the command's timeout is
// waited for while the server works on it; a frozen server is told as a lost link.
TEST_F(OffTheLoopback, AStatementLongerThanTheTimeoutIsWaitedForAndAFrozenServerIsNot) {
    start(cert_, key_);
    ado::testing::TrustedAuthority trust(ca_->certificate());
    server_->fresh_database("esperas");
    server_->admin("CREATE TABLE esperas.t (a INT)");
    server_->admin("INSERT INTO esperas.t VALUES (1), (2)");
    ado::Connection db;
    db.CursorLocation = ado::adUseClient;
    db.ConnectionTimeout = 10;
    db.CommandTimeout = 1;
    db.Open(link() + ";Database=esperas;Auto_Reconnect=1");
    ASSERT_NE(db.Execute("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
                         "'Ssl_cipher'")
                  ->Fields(0)
                  .Value()
                  .to_string(),
              "");
    ado::testing::long_statements_and_a_frozen_server(db, server_->server());
}

// Why a secure link was refused, told apart as a person must act on it: an authority this
// machine does not know, a certificate for another host, one expired or not valid yet, a server
// whose TLS is older than 1.2. And what the client library takes as naming an address typed in
// "Servidor:": an IP entry, and also (so the page says) a DNS entry or a common name that spell it.
TEST_F(OffTheLoopback, EachCauseOfARefusedSecureLinkIsToldApart) {
    const std::string ip = OtherHost::address;
    struct Case {
        const char* what;
        std::function<std::pair<fs::path, fs::path>()> certificate;
        const char* options;
        bool trusted;
        std::string expected;
    } cases[] = {
        {"trusted, naming the address", [&] { return ca_->issue("certo", {"IP:" + ip}); }, "", true, "tls"},
        {"an authority not known here", [&] { return ca_->issue("desconhecida", {"IP:" + ip}); }, "", false,
         "authority"},
        {"another host's", [&] { return ca_->issue("outro", {"IP:192.0.2.99", "DNS:outro.exemplo"}); }, "", true,
         "name"},
        {"expired", [&] { return ca_->issue_valid("vencido", {"IP:" + ip}, "20200101000000Z", "20200201000000Z"); },
         "", true, "expired"},
        {"not valid yet",
         [&] { return ca_->issue_valid("futuro", {"IP:" + ip}, "20990101000000Z", "20990201000000Z"); }, "", true,
         "not yet valid"},
        {"TLS 1.0 and 1.1 only", [&] { return ca_->issue("antigo", {"IP:" + ip}); }, "TLSv1.0,TLSv1.1",
         true, "old TLS"},
        {"the address as a DNS entry", [&] { return ca_->issue("dns", {"DNS:" + ip}); }, "", true, "tls"},
        {"the address as the common name alone", [&] { return ca_->issue(ip, {}); }, "", true, "tls"},
    };
    for (const Case& c : cases) {
        const auto [cert, key] = c.certificate();
        if (!server_) start(cert, key);
        // Each line of a restart stays in the server's options, later ones winning.
        server_->restart("ssl-cert=" + cert.string() + "\nssl-key=" + key.string() + "\ntls_version=" +
                         (*c.options ? c.options : "TLSv1.2,TLSv1.3") + "\n");
        std::optional<ado::testing::TrustedAuthority> trust;
        if (c.trusted) trust.emplace(ca_->certificate());
        std::string got, text;
        try {
            ado::Connection db;
            db.ConnectionTimeout = 10;
            db.Open(link());
            got = "tls";
        } catch (const vb::Error& e) {
            text = e.description();
            switch (ado::connect_failure(e)) {
            case ado::ConnectFailure::UnknownAuthority: got = "authority"; break;
            case ado::ConnectFailure::WrongName: got = "name"; break;
            case ado::ConnectFailure::Expired: got = "expired"; break;
            case ado::ConnectFailure::NotYetValid: got = "not yet valid"; break;
            case ado::ConnectFailure::OldTls: got = "old TLS"; break;
            default: got = "other"; break;
            }
        }
        EXPECT_EQ(got, c.expected) << c.what << ": " << text;
    }
}

// Whoever holds the other host's port and says it has no TLS learns nothing: the link ends
// before the account's name, let alone a proof of its password, is sent.
TEST_F(OffTheLoopback, AnAnswerOfNoTlsGetsNeitherTheAccountNorThePassword) {
    const std::string secret = "Segredo-DoPrograma-123";
    FakeServer fake("mysql_native_password", "", OtherHost::address);
    try {
        ado::Connection db;
        db.ConnectionTimeout = 5;
        db.Open("Server=" + std::string(OtherHost::address) + ";Port=" + std::to_string(fake.port()) +
                ";User=fintaro;Pwd=" + secret);
        ADD_FAILURE() << "connected";
    } catch (const vb::Error& e) {
        EXPECT_EQ(ado::connect_failure(e), ado::ConnectFailure::NoTls) << e.description();
    }
    const std::string got = fake.received();
    EXPECT_EQ(got.find("fintaro"), std::string::npos);
    EXPECT_EQ(got.find(secret), std::string::npos);
}

}  // namespace
