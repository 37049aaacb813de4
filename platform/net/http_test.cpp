/*
 * Exercises HttpRequest against local servers, so real libcurl transfers run without an outside
 * network. Most cases follow one path: start a server with a handler, open and send a request,
 * drive it with finish(), then check both the answer and what the server recorded. The remaining
 * cases cover a server that never answers, a closed port, a refused protocol and an untrusted
 * certificate.
 */
#include "platform/net/http.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/net/test_server_testing.h"

using net::HttpRequest;
using net::testing::Request;
using net::testing::Response;
using net::testing::TestServer;

namespace {

// Drives a request to its end (the tests' stand-in for a caller's pump).
int finish(HttpRequest& r, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The deadline turns a stuck transfer into a failed state check instead of a hanging test.
    // Each pump waits at most 20 ms, so the clock is looked at often.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (r.ready_state() != 4 && std::chrono::steady_clock::now() < deadline) r.pump(20);
    return r.ready_state();
}

// Puts the method, target and body into the answer, so a test can read from the response what
// reached the server: a GET of /a gives "GET /a|".
Response echo(const Request& q) {
    Response r;
    r.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Method", q.method}};
    r.body = q.method + " " + q.target + "|" + q.body;
    return r;
}

}  // namespace

TEST(Http, GetCarriesHeadersAndReadsTheAnswer) {
    TestServer server(echo);
    HttpRequest r;
    EXPECT_EQ(r.ready_state(), 0);
    r.open("GET", server.url("/a/b?x=1&y=ç"));
    EXPECT_EQ(r.ready_state(), 1);
    // The mixed spelling here, and the lower-case x-method lookup below, check that header names
    // match without regard to case.
    r.set_request_header("Content-type", "text/html");
    ASSERT_TRUE(r.send());
    ASSERT_EQ(finish(r), 4);
    EXPECT_EQ(r.status(), 200);
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.response_text(), "GET /a/b?x=1&y=ç|");
    EXPECT_EQ(r.response_header("x-method"), "GET");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("Content-type").value_or(""), "text/html");
}

TEST(Http, PostSendsItsBodyWithTheGivenHeaders) {
    TestServer server(echo);
    HttpRequest r;
    // The lower-case method checks that send() upper-cases it: the echo must begin with "POST".
    r.open("post", server.url("/form"));
    r.set_request_header("Content-type", "application/x-www-form-urlencoded");
    // "a=1&b=x y" is 9 bytes long, so this header agrees with the length libcurl works out.
    r.set_request_header("Content-length", "9");
    r.set_request_header("Connection", "close");
    ASSERT_TRUE(r.send("a=1&b=x y"));
    ASSERT_EQ(finish(r), 4);
    EXPECT_EQ(r.response_text(), "POST /form|a=1&b=x y");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].header("Content-Length").value_or(""), "9");
    EXPECT_EQ(got[0].header("Content-type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_FALSE(got[0].header("Expect").has_value());  // no pause before the body
}

TEST(Http, HeadersWithLineBreaksAreNotSent) {
    TestServer server(echo);
    HttpRequest r;
    r.open("GET", server.url());
    // send() drops the whole header, not just the part after the break, which is why X-A must be
    // missing as well.
    r.set_request_header("X-A", "1\r\nX-Injected: yes");
    ASSERT_TRUE(r.send());
    ASSERT_EQ(finish(r), 4);
    auto got = server.requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].header("X-Injected").has_value());
    EXPECT_FALSE(got[0].header("X-A").has_value());
}

TEST(Http, AnswersInOtherCharacterSetsBecomeUtf8) {
    TestServer server([](const Request& q) {
        Response r;
        // 0xE7 is ç and 0x80 is € in Windows-1252, and neither byte is valid UTF-8 where it
        // stands. The first path is converted because of its label, the second because the UTF-8
        // check fails. 0x80 also shows that an ISO-8859-1 label is read as Windows-1252, since
        // Latin-1 has no euro sign there.
        r.body = "Pre\xE7o \x80";  // Windows-1252
        if (q.target == "/latin") r.headers = {{"Content-Type", "text/html; charset=ISO-8859-1"}};
        return r;
    });
    for (const char* path : {"/latin", "/unlabelled"}) {
        HttpRequest r;
        r.open("GET", server.url(path));
        ASSERT_TRUE(r.send());
        ASSERT_EQ(finish(r), 4);
        EXPECT_EQ(r.response_text(), "Preço €") << path;
        // The raw bytes stay as they came; conversion happens in response_text() alone.
        EXPECT_EQ(r.response_body(), "Pre\xE7o \x80");
    }
}

TEST(Http, RedirectsAreFollowed) {
    TestServer server([](const Request& q) {
        Response r;
        if (q.target == "/old") {
            r.status = 302;
            r.headers = {{"Location", "/new"}};
        } else {
            r.body = "here";
        }
        return r;
    });
    HttpRequest r;
    r.open("GET", server.url("/old"));
    ASSERT_TRUE(r.send());
    ASSERT_EQ(finish(r), 4);
    // The 302 is not reported: status and body belong to the last answer in the chain.
    EXPECT_EQ(r.status(), 200);
    EXPECT_EQ(r.response_text(), "here");
}

TEST(Http, ASilentServerLeavesTheRequestWaitingUntilAborted) {
    TestServer server([](const Request&) {
        Response r;
        r.silent = true;
        return r;
    });
    HttpRequest r;
    r.open("GET", server.url());
    ASSERT_TRUE(r.send());
    // Ten pumps of up to 20 ms give the transfer about 200 ms in which it must not finish.
    for (int i = 0; i < 10; ++i) r.pump(20);
    EXPECT_LT(r.ready_state(), 4);
    r.abort();
    EXPECT_EQ(r.ready_state(), 0);
    // abort() clears what was received as well as the state.
    EXPECT_EQ(r.response_text(), "");
}

TEST(Http, ARefusedConnectionEndsWithAnError) {
    unsigned port;
    {
        // The inner scope destroys the server before the request is made, which leaves a port
        // number that was just in use but has no listener.
        TestServer gone(echo);
        port = gone.port();
    }
    HttpRequest r;
    r.open("GET", "http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(r.send());
    ASSERT_EQ(finish(r), 4);
    EXPECT_EQ(r.status(), 0);
    EXPECT_NE(r.error(), "");
}

TEST(Http, OtherProtocolsAreRefused) {
    HttpRequest r;
    r.open("GET", "file:///etc/passwd");
    // The result is not asserted, because the refusal may come at the start or during the
    // transfer; finish() must reach 4 either way.
    r.send();
    ASSERT_EQ(finish(r), 4);
    EXPECT_EQ(r.response_body(), "");
    EXPECT_NE(r.error(), "");
}

TEST(Http, ASelfSignedCertificateIsRefused) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("pelisk_https_" + std::to_string(::getpid()));
    net::testing::SelfSignedHttpsServer server(dir);
    if (!server.available()) GTEST_SKIP() << "no openssl program";
    HttpRequest r;
    r.open("GET", server.url());
    ASSERT_TRUE(r.send());
    ASSERT_EQ(finish(r), 4);
    // No HTTP status exists, because the handshake fails before a request is sent.
    EXPECT_EQ(r.status(), 0);
    EXPECT_EQ(r.response_body(), "");
    // Refused for its certificate, not for want of a server.
    EXPECT_NE(r.error().find("certificate"), std::string::npos) << r.error();
    std::filesystem::remove_all(dir);
}
