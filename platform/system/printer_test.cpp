// The default printer when no print server answers: an empty text, soon.
#include "platform/system/printer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/system/system_testing.h"

namespace {

using namespace std::chrono_literals;

// Points the print client at `server` for the test's lifetime.
class PrintServer {
public:
    explicit PrintServer(const std::string& server) {
        // The old value is copied here because the setenv that follows may invalidate the pointer
        // getenv gave.
        if (const char* old = std::getenv("CUPS_SERVER")) saved_ = old;
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        // CUPS keeps the server name it has worked out; a null name drops it, so this must come
        // after the variable is set.
        cupsSetServer(nullptr);  // read it again
    }
    // Puts the variable back before CUPS forgets the test's server, so later tests look it up in
    // the restored environment. An empty saved value counts as unset, and the variable is then
    // removed.
    ~PrintServer() {
        if (saved_.empty())
            ::unsetenv("CUPS_SERVER");
        else
            ::setenv("CUPS_SERVER", saved_.c_str(), 1);
        cupsSetServer(nullptr);
    }

private:
    std::string saved_;
};

std::chrono::milliseconds time_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

TEST(DefaultPrinter, NoServerAnswersEmpty) {
    win::testing::PrivateHome home;
    PrintServer none((home.folder() / "no-cups.sock").string());
    // Starts non-empty so that the check below proves the call returned an empty text.
    std::string device = "x";
    const auto took = time_of([&] { device = win::default_printer_device(); });
    EXPECT_EQ(device, "");
    EXPECT_LT(took, 3s);
}

TEST(DefaultPrinter, ASilentServerAnswersEmptyWithinTheLimit) {
    win::testing::PrivateHome home;
    // A server that takes the connection and never says a word.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    // The port stays 0, so the system picks a free one; getsockname reads it back for the server
    // name.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The kernel completes connections in the backlog without an accept, so the client connects
    // and then waits for a reply that never comes.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    PrintServer silent("127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    std::string device = "x";
    const auto took = time_of([&] { device = win::default_printer_device(500ms); });
    ::close(fd);
    EXPECT_EQ(device, "");
    EXPECT_LT(took, 5s) << "bounded by the limit, not by the print client's own minutes";
}

}  // namespace
