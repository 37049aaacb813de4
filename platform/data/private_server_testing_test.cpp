// A private server that drops a test's statement, or is gone, explains itself in the failure:
// its folder and error.log go with it, so what it said last is in the message.
#include <gtest/gtest.h>
#include <mysql.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/data/private_server_testing.h"

namespace {

using ado::testing::PrivateServer;

// Whether the server at `socket` is running `text` for a client now.
bool running_statement(const std::string& socket, const std::string& text) {
    MYSQL* m = mysql_init(nullptr);
    unsigned protocol = MYSQL_PROTOCOL_SOCKET;
    mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
    bool found = false;
    if (mysql_real_connect(m, nullptr, "root", "", nullptr, 0, socket.c_str(), 0)) {
        const std::string q =
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = '" + text + "'";
        if (mysql_real_query(m, q.data(), q.size()) == 0) {
            if (MYSQL_RES* r = mysql_store_result(m)) {
                MYSQL_ROW row = mysql_fetch_row(r);
                found = row && row[0] && std::string(row[0]) != "0";
                mysql_free_result(r);
            }
        }
    }
    mysql_close(m);
    return found;
}

// The message of the failure `run` raises.
std::string failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const vb::Error& e) {
        return e.description();
    }
    return "(no failure)";
}

TEST(PrivateServerFailures, ALostLinkOrAGoneServerShowsTheEndOfItsLog) {
    struct Case {
        const char* name;
        // SIGABRT to the server while it runs the statement, or the server killed (and reaped)
        // before it.
        bool aborted_during;
        const char* statement;
        std::vector<const char*> said;
    } cases[] = {
        // An abort writes its cause and stack to the log as it ends.
        {"aborted during the statement", true, "SELECT SLEEP(60)",
         {"administrative statement failed: Lost connection", "got signal 6",
          "The server is no longer running; the end of its error.log:"}},
        {"killed before the statement", false, "SELECT 1",
         {"cannot reach the private server as root", "ready for connections",
          "The server is no longer running; the end of its error.log:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateServer own;
        const pid_t pid = own.server().pid();
        ASSERT_GT(pid, 0);
        std::thread blow;
        if (c.aborted_during) {
            blow = std::thread([&] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!running_statement(own.socket(), c.statement) && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ::kill(pid, SIGABRT);
            });
        } else {
            own.server().Kill();
        }
        const std::string said = failure([&] { own.admin(c.statement); });
        if (blow.joinable()) blow.join();
        for (const char* part : c.said) EXPECT_NE(said.find(part), std::string::npos) << part << "\nin:\n" << said;
    }
}

// A statement the server refuses is its own message alone: the server is well.
TEST(PrivateServerFailures, ARefusedStatementIsTheServersMessageAlone) {
    PrivateServer own;
    const std::string said = failure([&] { own.admin("SELECT * FROM no_such_database.t"); });
    EXPECT_EQ(said, "administrative statement failed: Table 'no_such_database.t' doesn't exist");
}

}  // namespace
