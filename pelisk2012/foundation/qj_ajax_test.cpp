/*
 * Exercises QJ_AJAX against small HTTP servers on the local machine, comparing what each server
 * received with what the object kept. The fixture gives each test a fresh object and puts the
 * default message pump back afterwards, since the pump is shared by the process. Tests of the
 * waiting loop replace the pump with one that advances the display's clock or starts a second
 * request from inside the first. The remaining tests cover encoding, entities, the probe setting
 * and calls by name or number.
 */
#include "pelisk2012/foundation/qj_ajax.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "pelisk2012/foundation/qj.h"
#include "platform/com/dispatch.h"
#include "platform/net/test_server_testing.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/runtime.h"

using net::testing::Request;
using net::testing::Response;
using net::testing::TestServer;
using pelisk::QJ_AJAX;

namespace {

// Puts method, target and body into the answer as "POST /p|a=1", so one comparison checks the
// whole request.
Response echo(const Request& q) {
    Response r;
    r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    r.body = q.method + " " + q.target + "|" + q.body;
    return r;
}

// Leaves the client without an answer, so its wait has to end by the limit or by a takeover.
Response silent(const Request&) {
    Response r;
    r.silent = true;
    return r;
}

class QjAjax : public ::testing::Test {
protected:
    void SetUp() override { win::testing::reset_window_manager(); }
    // The tests' pumps capture local variables by reference; one left in place would reach into a
    // finished test when the next one waits.
    void TearDown() override { QJ_AJAX::set_message_pump(nullptr); }
    win::testing::PrivateHome home;
    com::Ref<QJ_AJAX> ajax = com::make_ref<QJ_AJAX>();
};

// The host and port of a server, as a URL without its scheme.
std::string bare(const TestServer& s, const char* path) { return "127.0.0.1:" + std::to_string(s.port()) + path; }

}  // namespace

TEST_F(QjAjax, GetCompletesTheAddressAndKeepsTheAnswer) {
    TestServer server(echo);
    EXPECT_TRUE(ajax->IsAjaxInitialized());
    EXPECT_EQ(ajax->AjaxReadyStateWait(), 30);
    ASSERT_TRUE(ajax->AjaxGET(bare(server, "/checkversion.asp?AppId=013&version=1.0.16")));
    EXPECT_EQ(ajax->AjaxResponseText(), "GET /checkversion.asp?AppId=013&version=1.0.16|");
    ASSERT_TRUE(ajax->AjaxGET("HTTP://" + bare(server, "/x"), "iso-8859-1"));
    auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].header("Content-type").value_or(""), "text/html");
    EXPECT_EQ(got[1].header("Content-type").value_or(""), "text/html; charset=iso-8859-1");
    // The empty address is refused before a request is opened.
    EXPECT_FALSE(ajax->AjaxGET(""));
    EXPECT_EQ(vb::Screen().MousePointer, 0);  // the hourglass is gone again
}

// Sends the same two fields encoded and then plain, which also shows that a POST does not use them
// up.
TEST_F(QjAjax, PostSendsTheFields) {
    TestServer server(echo);
    ajax->AddAjaxField("a", "1");
    ajax->AddAjaxField("b", "x y");
    ASSERT_TRUE(ajax->AjaxPOST(server.url("/p"), "", true));
    EXPECT_EQ(ajax->AjaxResponseText(), "POST /p|a=%31&b=%78%20%79");
    ASSERT_TRUE(ajax->AjaxPOST(server.url("/p"), "utf-8"));  // the fields stay
    EXPECT_EQ(ajax->AjaxResponseText(), "POST /p|a=1&b=x y");
    auto got = server.requests();
    ASSERT_EQ(got.size(), 2u);
    // "a=%31" is 5 bytes, "&" is 1 and "b=%78%20%79" is 11, which makes 17. The plain body
    // "a=1&b=x y" further down has 9.
    EXPECT_EQ(got[0].header("Content-length").value_or(""), "17");
    EXPECT_EQ(got[0].header("Content-type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_EQ(got[1].header("Content-length").value_or(""), "9");
    EXPECT_EQ(got[1].header("Content-type").value_or(""), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ(got[1].header("Connection").value_or(""), "close");
    // Mended: the length counts the body's bytes.
    ajax->ClearAjax();
    ajax->AddAjaxField("nome", "João");
    ASSERT_TRUE(ajax->AjaxPOST(server.url("/p")));
    // "nome=João" has 9 characters but 10 bytes, because "ã" takes two bytes in UTF-8.
    EXPECT_EQ(server.requests().back().header("Content-length").value_or(""), "10");
    EXPECT_EQ(server.requests().back().body, "nome=João");
    ajax->ClearAjax();
    // With the fields cleared the POST still goes out, with nothing after the bar in the echo.
    ASSERT_TRUE(ajax->AjaxPOST(server.url("/p")));
    EXPECT_EQ(ajax->AjaxResponseText(), "POST /p|");
}

TEST_F(QjAjax, ASilentServerEndsTheWaitWithFalseWhileTimersRun) {
    TestServer server(silent);
    TestServer answering(echo);
    // Fills the stored answer first, so that the later check can tell a kept answer from one that
    // was never set.
    ASSERT_TRUE(ajax->AjaxGET(answering.url("/first")));
    // Timers of the window fire while the request waits (the test's pump moves the display's
    // clock as a real wait would).
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "AjaxTimer";
    win::RegisterClass(&wc);
    win::HWND h = win::CreateWindowEx(0, "AjaxTimer", "", win::WS_POPUP, 0, 0, 10, 10, win::HWND{}, win::HMENU{},
                                      win::HINSTANCE{}, nullptr);
    int ticks = 0;
    // The period is 50 and the pump advances the clock by 10 a turn, so the three ticks demanded
    // below take about fifteen turns of the waiting loop.
    win::SetTimer(h, 1, 50, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ++ticks; });
    // Starts at a value that the checks below would reject, so a pump that never ran cannot pass.
    int pointer_during = -1;
    QJ_AJAX::set_message_pump([&] {
        win::testing::headless_display().advance(10);
        win::DoEvents();
        // Read inside the pump, because the pointer is back to its default by the time AjaxGET
        // returns.
        pointer_during = vb::Screen().MousePointer;
    });
    ajax->AjaxReadyStateWait(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ajax->AjaxGET(server.url("/slow")));
    auto took = std::chrono::steady_clock::now() - start;
    // The lower bound follows from the limit of 1000 ms, which must be exceeded before the abort;
    // the upper one leaves room for a slow machine.
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_GT(ticks, 2);
    EXPECT_EQ(pointer_during, 13);  // the arrow with hourglass while waiting
    EXPECT_EQ(vb::Screen().MousePointer, 0);
    EXPECT_EQ(ajax->AjaxResponseText(), "GET /first|");  // the previous answer stays
    // A wait of 0 seconds ends at the first poll after the send.
    ajax->AjaxReadyStateWait(0);
    EXPECT_FALSE(ajax->AjaxGET(server.url("/slow")));
    // The timer's callback refers to the local ticks, so the window goes before the test returns.
    win::DestroyWindow(h);
}

// The outer request would wait 5 seconds on a silent server. A handler starts an inner one on the
// same object, which must succeed and make the outer one return False early.
TEST_F(QjAjax, ARequestFromAHandlerDuringAWaitTakesTheObjectOver) {
    TestServer slow(silent);
    TestServer quick(echo);
    int inner_calls = 0;
    bool inner_result = false;
    QJ_AJAX::set_message_pump([&] {
        // The third turn of the pump starts the inner request. That request runs the same pump,
        // but the count is past 2 by then, so it does not start another.
        if (inner_calls++ == 2) {
            // A handler that makes a request and drops the last reference meanwhile.
            com::Ref<QJ_AJAX> held = ajax;
            inner_result = held->AjaxGET(quick.url("/inner"));
            // With the fixture's reference gone and held ending with this block, the outer wait's
            // own reference is what keeps the object alive.
            ajax = nullptr;
        }
    });
    // The fixture's reference becomes null during the call, so the outer request goes through a
    // plain pointer that holds nothing.
    QJ_AJAX* raw = ajax.get();
    ajax->AjaxReadyStateWait(5);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(raw->AjaxGET(slow.url("/outer")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));  // no full wait
    EXPECT_TRUE(inner_result);
    // Both waits raised the hourglass count, to 2 at the deepest; the default pointer shows that
    // both gave it back.
    EXPECT_EQ(vb::Screen().MousePointer, 0);
}

// A certificate that no authority vouches for must make the request fail. The stored answer is
// empty because this object has had no earlier success.
TEST_F(QjAjax, ASelfSignedServerIsRefused) {
    auto dir = home.folder() / "tls";
    net::testing::SelfSignedHttpsServer server(dir);
    // The test is skipped, not failed, on a machine where the server cannot be set up.
    if (!server.available()) GTEST_SKIP() << "no openssl program";
    ajax->AjaxReadyStateWait(10);
    EXPECT_FALSE(ajax->AjaxGET(server.url()));
    EXPECT_EQ(ajax->AjaxResponseText(), "");
}

// Points the probe at a live server and then at a port where nothing listens, so no outside
// network is needed.
TEST_F(QjAjax, TheInternetProbeIsASetting) {
    TestServer server(echo);
    vb::SaveSetting("Pelisk2012", "QJ_AJAX", "InternetProbeUrl", server.url("/probe"));
    EXPECT_TRUE(ajax->AjaxInternetOnLine());
    EXPECT_EQ(ajax->AjaxResponseText(), "");  // the probe's answer is not kept
    EXPECT_EQ(server.requests().back().target, "/probe");
    EXPECT_TRUE(com::make_ref<pelisk::QJ>()->QJ_InternetOnline());
    unsigned port;
    {
        // The server lives just for this block; its port is kept and then used as an address where
        // a connection should fail.
        TestServer gone(echo);
        port = gone.port();
    }
    vb::SaveSetting("Pelisk2012", "QJ_AJAX", "InternetProbeUrl", "http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_FALSE(ajax->AjaxInternetOnLine());
}

TEST_F(QjAjax, EncodingAndEntities) {
    EXPECT_EQ(ajax->URLEncode(""), "");
    EXPECT_EQ(ajax->URLEncode("a b"), "%61%20%62");
    EXPECT_EQ(ajax->URLEncode("€"), "%E2%82%AC");  // mended: the UTF-8 bytes
    TestServer server([](const Request&) {
        Response r;
        // Mixes entities that decode with ones that must stay: "&#0;" and "&#065;" fail on the
        // first digit, "&#256;" on the range, and the last "&" stands alone. "&amp;amp;" must lose
        // one level and no more.
        r.body = "&amp;#65; &#65;&#233;&#128; &#0; &#256; &#065; &quot;x&quot; &lt;b&gt; a&nbsp;b &amp;amp; &";
        return r;
    });
    ASSERT_TRUE(ajax->AjaxGET(server.url()));
    // Mended: one pass; a decoded "&" starts no other entity.
    EXPECT_EQ(ajax->AjaxResponseURLDecoded(), "&#65; Aé€ &#0; &#256; &#065; \"x\" <b> a b &amp; &");
    // Decoding works on a copy, so the raw answer still starts with the undecoded entity.
    EXPECT_EQ(ajax->AjaxResponseText().substr(0, 9), "&amp;#65;");
}

// Goes through the dispatch table as a script would, so it also checks the published names and the
// conversion of arguments.
TEST_F(QjAjax, LateBoundMembers) {
    TestServer server(echo);
    com::let_property(*ajax, "AjaxReadyStateWait", vb::Variant(std::int16_t{15}));
    EXPECT_EQ(com::call(*ajax, "AjaxReadyStateWait").to_int32(), 15);
    com::call(*ajax, "AddAjaxField", {vb::Variant("k"), vb::Variant("v")});
    // The charset and the encoding switch are left out, so the table's defaults apply and the
    // value "v" travels plain.
    EXPECT_TRUE(com::call(*ajax, "AjaxPOST", {vb::Variant(server.url("/x"))}).to_bool());
    EXPECT_EQ(com::call(*ajax, "AjaxResponseText").to_string(), "POST /x|k=v");
    com::Args none;
    // Calls IsAjaxInitialized by its number instead of its name.
    EXPECT_TRUE(com::invoke(*ajax, 0x68030000, com::call_or_get, none).to_bool());
}
