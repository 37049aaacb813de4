// Asynchronous reads of a user control: bytes from a local HTTP server and from files,
// progress then completion, failures, cancelling, the cached copy, synchronous reads.
#include "platform/vb/async_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "platform/base/error.h"
#include "platform/net/test_server_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/user_control.h"

namespace {

namespace t = win::testing;

// Logs each event as one line of text, so that a test can compare order, status code and byte
// count at once.
class Reader : public vb::UserControl {
public:
    Reader() { Windowless(true); }
    std::string class_name() const override { return "Reader"; }
    std::vector<std::string> log;
    std::string cancel_in_progress;
    void UserControl_AsyncReadProgress(vb::AsyncProperty& p) override {
        log.push_back("progress " + p.PropertyName + " " + std::to_string(p.StatusCode) + " " +
                      std::to_string(p.BytesRead));
        // Cancels from inside the handler, while finish() is still working on the read.
        if (!cancel_in_progress.empty()) CancelAsyncRead(cancel_in_progress);
    }
    void UserControl_AsyncReadComplete(vb::AsyncProperty& p) override {
        const vb::ByteArray b = p.Value.is_byte_array() ? p.Value.to_bytes() : vb::ByteArray{};
        log.push_back("complete " + p.PropertyName + " " + std::to_string(p.BytesRead) + " " +
                      std::string(b.begin(), b.end()));
    }
};

class AsyncReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The cache lives as long as the process, so bytes from an earlier test could otherwise
        // answer a read here.
        vb::clear_async_read_cache();
        vb::register_control("Reader", [] { return com::Ref<vb::Control>(com::make_ref<Reader>()); });
        form = com::make_ref<vb::Form>();
        // start() refuses a read when it finds no window for its timer, so the form is up before
        // the reader is used.
        form->Show();
        t::pump();
        reader = &static_cast<Reader&>(form->controls().Add("Reader", "r"));
        reader->Visible(true);
    }
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
    }
    // Each round moves the display's clock by one 10 ms timer period and sleeps 2 ms of real time,
    // in which the server can answer. After 500 rounds it gives up silently, and the checks that
    // follow show what is missing.
    void settle() {
        for (int i = 0; i < 500 && reader->async_reads_pending() > 0; ++i) {
            t::headless_display().advance(10);
            t::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    com::Ref<vb::Form> form;
    Reader* reader = nullptr;
};

net::testing::TestServer::Handler serve() {
    return [](const net::testing::Request& r) {
        net::testing::Response res;
        if (r.target == "/a") res.body = "hello";
        else res.status = 404;
        return res;
    };
}

TEST_F(AsyncReadTest, BytesArriveAsProgressThenCompletion) {
    net::testing::TestServer server(serve());
    reader->AsyncRead(server.url("/a"), vb::vbAsyncTypeByteArray, "one");
    EXPECT_TRUE(reader->log.empty()) << "nothing before the read moves on";
    settle();
    // Code 6 is vbAsyncStatusCodeEndDownloadData, and 5 is the length of "hello".
    EXPECT_EQ(reader->log, (std::vector<std::string>{"progress one 6 5", "complete one 5 hello"}));
}

TEST_F(AsyncReadTest, FailuresCancellingAndTheCachedCopy) {
    auto owned = std::make_unique<net::testing::TestServer>(serve());
    net::testing::TestServer& server = *owned;
    reader->AsyncRead(server.url("/missing"), vb::vbAsyncTypeByteArray, "bad");
    settle();
    // A 404 still completes, with code 0 and no bytes; the line ends in a space because the body
    // is empty.
    EXPECT_EQ(reader->log, (std::vector<std::string>{"progress bad 0 0", "complete bad 0 "}));

    reader->log.clear();
    reader->cancel_in_progress = "bad";
    reader->AsyncRead(server.url("/missing"), vb::vbAsyncTypeByteArray, "bad");
    settle();
    EXPECT_EQ(reader->log, (std::vector<std::string>{"progress bad 0 0"})) << "cancelled: no completion";
    reader->cancel_in_progress.clear();

    reader->log.clear();
    reader->AsyncRead(server.url("/a"), vb::vbAsyncTypeByteArray, "x");
    // No tick has run yet, so cancel() erases the read at once and no event is raised.
    reader->CancelAsyncRead("x");
    settle();
    EXPECT_TRUE(reader->log.empty());

    // Read once, then the network fails: the cached copy answers when asked for.
    const std::string url = server.url("/a");
    reader->AsyncRead(url, vb::vbAsyncTypeByteArray, "c");
    settle();
    reader->log.clear();
    // The assignment destroys the first server, so the reference named server must not be used
    // after it; url was copied before. Whether the old address now refuses the connection or
    // answers 500, the read counts as failed.
    owned = std::make_unique<net::testing::TestServer>([](const net::testing::Request&) {
        net::testing::Response r;
        r.status = 500;
        return r;
    });
    reader->AsyncRead(url, vb::vbAsyncTypeByteArray, "c", vb::vbAsyncReadGetFromCacheIfNetFail);
    settle();
    ASSERT_EQ(reader->log.size(), 2u);
    EXPECT_EQ(reader->log[1], "complete c 5 hello");
    // Code 10 is vbAsyncStatusCodeUsingCachedCopy; the 5 bytes are those of the first read.
    EXPECT_EQ(reader->log[0], "progress c 10 5");
}

TEST_F(AsyncReadTest, FilesSynchronousReadsAndRefusals) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("pelisk_async_" + std::to_string(::getpid()));
    std::ofstream(path) << "file bytes";
    reader->AsyncRead(path.string(), vb::vbAsyncTypeByteArray, "f");
    settle();
    EXPECT_EQ(reader->log.back(), "complete f 10 file bytes");
    std::filesystem::remove(path);

    net::testing::TestServer server(serve());
    reader->log.clear();
    reader->AsyncRead(server.url("/a"), vb::vbAsyncTypeByteArray, "s", vb::vbAsyncReadSynchronousDownload);
    // No settle() here: start() pumps the request itself and calls finish() before it returns.
    EXPECT_EQ(reader->log.back(), "complete s 5 hello") << "done before AsyncRead returns";

    // Both calls are refused before a read is queued, so they leave nothing pending.
    EXPECT_THROW(reader->AsyncRead("", vb::vbAsyncTypeByteArray), vb::Error);
    EXPECT_THROW(reader->AsyncRead(server.url("/a"), vb::vbAsyncTypePicture), vb::Error);
    // A control that ends drops its reads.
    reader->AsyncRead(server.url("/a"), vb::vbAsyncTypeByteArray, "late");
    reader->log.clear();
    form->controls().remove(*reader);
    // The reader may be gone by now, so only the display is driven. A timer left running would
    // call into the destroyed AsyncReads during these 20 periods.
    for (int i = 0; i < 20; ++i) {
        t::headless_display().advance(10);
        t::pump();
    }
}

}  // namespace
