/*
 * Runs downloads against small local servers whose answers are scripted per test, and checks what
 * the transfer reports and what ends up on disk. Servir plays a file server that can honour
 * ranges, ignore them or break off early; other tests write raw answers by hand. esperar() pumps a
 * started download to its end, and the Baixar fixture gives a test an empty folder and removes it
 * afterwards.
 */
#include "platform/net/download.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/base/test_folder_testing.h"
#include "platform/net/tls_server_testing.h"

namespace fs = std::filesystem;
using net::testing::Connection;
using net::testing::RawServer;

namespace {

// The fixed seed gives the same bytes on every call, so a failure can be repeated.
std::string blob(std::size_t n) {
    std::string s(n, '\0');
    std::mt19937 g(42);
    for (char& c : s) c = static_cast<char>(g());
    return s;
}


// Answers with `head` then the body, honouring "Range: bytes=N-" when asked to.
struct Servir {
    std::string body;
    // When false, a Range header is ignored and the whole body goes out with a 200.
    bool ranges = true;
    std::size_t cut_after = std::string::npos;  // close after this many body bytes
    std::string version = "HTTP/1.1";
    void operator()(Connection& c) const {
        auto r = net::testing::read_http_request(c);
        if (!r) return;
        std::size_t from = 0;
        // Skips the six characters of "bytes="; stoull then stops at the dash, so "bytes=70000-"
        // gives 70000.
        if (auto range = r->header("Range"); range && ranges) from = std::stoull(range->substr(6));
        std::string part = body.substr(std::min(from, body.size()));
        std::string head = version + (from && ranges ? " 206 Partial Content\r\n" : " 200 OK\r\n");
        // Announces the full part even when cut_after sends less, which is how the client can tell
        // that the body broke off.
        head += "Content-Length: " + std::to_string(part.size()) + "\r\n";
        if (from && ranges)
            head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                    std::to_string(body.size()) + "\r\n";
        c.write(head + "Connection: close\r\n\r\n");
        c.write(std::string_view(part).substr(0, cut_after));
    }
};

net::Download& esperar(net::Download& d) {
    while (!d.done()) d.pump(50);
    return d;
}

class Baixar : public ::testing::Test {
protected:
    void SetUp() override {
        pasta_ = vb::testing::test_folder("download_test");
        // A run that was interrupted may have left files here, and a leftover partial file would
        // change what a resume asks for.
        fs::remove_all(pasta_);
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }
    fs::path pasta_;
};

// Error statuses are ordinary ends of a transfer: 401, 404 and 500 still deliver their body and
// leave error() empty.
TEST_F(Baixar, StatusOfEveryHttpVersionLengthAndBody) {
    struct Caso {
        std::string linha;
        long status;
        bool corpo;
    } casos[] = {
        {"HTTP/1.0 200 OK", 200, true},        {"HTTP/1.1 200 OK", 200, true},
        {"HTTP/1.1 206 Partial Content", 206, true}, {"HTTP/1.1 204 No Content", 204, false},
        {"HTTP/1.1 401 Unauthorized", 401, true}, {"HTTP/1.0 404 Not Found", 404, true},
        {"HTTP/1.1 500 Internal Server Error", 500, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        RawServer s([&](Connection& k) {
            net::testing::read_http_request(k);
            std::string corpo = c.corpo ? "abc" : "";
            k.write(c.linha + "\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\nX-Um: 1\r\n\r\n" + corpo);
        });
        net::Download d;
        std::string recebido;
        d.on_data = [&](std::string_view b) {
            recebido += b;
            return true;
        };
        ASSERT_TRUE(d.start(s.url("/f")));
        esperar(d);
        EXPECT_EQ(d.error(), "");
        EXPECT_EQ(d.status(), c.status);
        EXPECT_EQ(d.status_line(), c.linha);
        EXPECT_EQ(d.headers_text().rfind(c.linha + "\r\n", 0), 0u);
        // Sent as "X-Um": the lookup ignores case.
        EXPECT_EQ(d.header("x-um"), "1");
        EXPECT_EQ(d.content_length(), c.corpo ? 3u : 0u);
        EXPECT_EQ(recebido, c.corpo ? "abc" : "");
    }
}

TEST_F(Baixar, NoLengthReadsToTheEndAndOneByteChunksGoOn) {
    std::string corpo = blob(3000);
    RawServer s([&](Connection& k) {
        net::testing::read_http_request(k);
        k.write("HTTP/1.0 200 OK\r\n\r\n");
        for (char ch : corpo.substr(0, 40)) k.write(std::string(1, ch));
        k.write(corpo.substr(40));
        // Without a Content-Length the closed connection marks the end of the body; left open, the
        // client would go on waiting.
        k.close();
    });
    net::Download d;
    std::string recebido;
    d.on_data = [&](std::string_view b) {
        recebido += b;
        return true;
    };
    ASSERT_TRUE(d.start(s.url("/f")));
    esperar(d);
    EXPECT_EQ(d.error(), "");
    EXPECT_FALSE(d.content_length());
    EXPECT_EQ(recebido, corpo);
    EXPECT_EQ(d.received(), corpo.size());
}

TEST_F(Baixar, ASilentServerTimesOutACancelStopsAtOnce) {
    RawServer s([](Connection& k) {
        net::testing::read_http_request(k);
        // Keeps the connection open without answering, so the client's idle limit is what ends the
        // first transfer.
        while (k.read_line()) {
        }  // says nothing until the test ends
    });
    net::DownloadOptions o;
    // One second is the shortest idle limit, as the option is rounded up to whole seconds.
    o.idle_timeout = std::chrono::milliseconds(1000);
    net::Download d;
    ASSERT_TRUE(d.start(s.url("/f"), o));
    esperar(d);
    EXPECT_TRUE(d.timed_out());
    EXPECT_NE(d.error(), "");

    net::Download e;
    ASSERT_TRUE(e.start(s.url("/g")));
    // Gets the transfer under way first, so that cancel() acts on a running one.
    e.pump(50);
    e.cancel();
    EXPECT_TRUE(e.done());
    EXPECT_TRUE(e.cancelled());
    s.stop();

    // Nobody listens: the connection fails at once.
    net::Download f;
    ASSERT_TRUE(f.start("http://127.0.0.1:1/x"));
    esperar(f);
    // No answer came, so the status stays 0 and the error text alone tells of the failure.
    EXPECT_EQ(f.status(), 0);
    EXPECT_NE(f.error(), "");
}

// The steps share one file: a first download cut short, a resume that completes it, then two more
// resumes from a file shortened to 1000 bytes.
TEST_F(Baixar, ACutFileResumesFromItsEndA200StartsOverAWrongRangeIsRefused) {
    std::string corpo = blob(200000);
    fs::path destino = pasta_ / "pacote.zip";
    {
        // Nothing is on disk yet, so no range is sent. The server announces 200000 bytes and
        // closes after 70000, which stay in the file for the next step.
        RawServer s(Servir{corpo, true, 70000});
        net::FileResult r = net::download_to_file(s.url("/p"), destino, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(fs::file_size(destino), 70000u);
    }
    {
        // The request now starts at 70000 and the answer is "bytes 70000-199999/200000". Comparing
        // the contents shows that the part was appended at the right place.
        RawServer s(Servir{corpo, true});
        net::FileResult r = net::download_to_file(s.url("/p"), destino, true);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 206);
        EXPECT_EQ(vb::testing::read_file(destino), corpo);
    }
    // A server without ranges answers 200: the file starts over.
    fs::resize_file(destino, 1000);
    {
        RawServer s(Servir{corpo, false});
        net::FileResult r = net::download_to_file(s.url("/p"), destino, true);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(vb::testing::read_file(destino), corpo);
    }
    // A partial answer that does not start where the file ends.
    fs::resize_file(destino, 1000);
    {
        RawServer s([&](Connection& k) {
            net::testing::read_http_request(k);
            // The request was for byte 1000 onwards, but this part starts at 5.
            k.write("HTTP/1.1 206 Partial Content\r\nContent-Length: 10\r\nContent-Range: bytes 5-14/200000\r\n\r\n0123456789");
        });
        net::FileResult r = net::download_to_file(s.url("/p"), destino, true);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "O intervalo devolvido pelo servidor não corresponde ao pedido.");
        // The range is checked before the file is opened, so none of the ten bytes reached it.
        EXPECT_EQ(fs::file_size(destino), 1000u);
    }
    // Refused in turn: an end before the start, and a total of 5 that cannot hold position 9. With
    // "*" the range is still read.
    EXPECT_FALSE(net::parse_content_range("bytes 9-3/10"));
    EXPECT_FALSE(net::parse_content_range("bytes 0-9/5"));
    EXPECT_EQ(net::parse_content_range("bytes 0-9/*")->last, 9u);
}

TEST_F(Baixar, TlsIsVerifiedAgainstTheCaFileAndHttpsOnlyRefusesHttp) {
    net::testing::TestCertificates cert(pasta_ / "cert");
    if (!cert.available()) GTEST_SKIP() << "openssl is missing";
    RawServer s(Servir{"segredo"}, &cert);
    net::DownloadOptions o;
    o.https_only = true;
    net::Download sem_ca;
    // Starting succeeds because the certificate is checked later, during the handshake. That fails
    // without the test's CA, before any HTTP answer, hence status 0 below.
    ASSERT_TRUE(sem_ca.start(s.url("/f"), o));
    esperar(sem_ca);
    EXPECT_NE(sem_ca.error(), "");
    EXPECT_EQ(sem_ca.status(), 0);

    o.ca_file = cert.ca_file.string();
    net::Download com_ca;
    std::string recebido;
    com_ca.on_data = [&](std::string_view b) {
        recebido += b;
        return true;
    };
    ASSERT_TRUE(com_ca.start(s.url("/f"), o));
    esperar(com_ca);
    EXPECT_EQ(com_ca.error(), "");
    EXPECT_EQ(recebido, "segredo");

    net::Download http;
    // Refused by its scheme before any connection is tried. The ftp address after it uses default
    // options, showing that allowing http does not open other schemes.
    EXPECT_FALSE(http.start("http://127.0.0.1:1/f", o));
    EXPECT_EQ(http.error(), "Somente endereços https são aceitos.");
    EXPECT_FALSE(http.start("ftp://127.0.0.1/f"));
}

}  // namespace
