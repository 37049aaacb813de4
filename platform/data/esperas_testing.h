#pragma once
// The waits of a link with a command timeout, tried on a server a test holds: statements that
// run longer than the timeout (a read, a write, one with bound values, rows that come slowly)
// are waited for while the server works on them; a frozen server (SIGSTOP) ends an ordinary
// read, and a long one, as a lost link, before it wakes. The same cases run over a plain link
// and over TLS.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/local_server.h"
#include "platform/data/recordset.h"

namespace ado::testing {

// The server stopped (SIGSTOP) after `after`, woken at the latest after a minute, or when
// this goes. `woken` tells whether the minute ran out.
class FrozenServer {
public:
    FrozenServer(LocalServer& server, std::chrono::milliseconds after) : pid_(server.pid()) {
        thread_ = std::thread([this, after] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (cv_.wait_for(lock, after, [this] { return done_; })) return;
            ::kill(pid_, SIGSTOP);
            if (!cv_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) woken = true;
            ::kill(pid_, SIGCONT);
        });
    }
    ~FrozenServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    std::atomic<bool> woken{false};

private:
    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// `db` is open on `server` with a command timeout of a second and has the database's table
// t (a INT) with the rows 1 and 2.
inline void long_statements_and_a_frozen_server(Connection& db, LocalServer& server) {
    ASSERT_EQ(db.CommandTimeout, 1);
    struct Longo {
        const char* nome;
        std::function<std::string()> fazer;
        const char* esperado;
    };
    const Longo longos[] = {
        {"a read", [&] { return db.Execute("SELECT SLEEP(2.5) + 7")->Fields(0).Value().to_string(); }, "7"},
        {"a write",
         [&] {
             db.Execute("UPDATE t SET a = a + 10 * SLEEP(1.3)");
             return db.Execute("SELECT SUM(a) FROM t")->Fields(0).Value().to_string();
         },
         "3"},
        {"a statement with bound values",
         [&] {
             vb::Ref<Command> cmd(new Command);
             cmd->ActiveConnection(db);
             cmd->CommandText = "SELECT SLEEP(?) + 7";
             std::vector<vb::Variant> v{vb::Variant(2.5)};
             return cmd->Execute(nullptr, &v)->Fields(0).Value().to_string();
         },
         "7"},
        {"rows that come one by one, slowly",
         [&] {
             vb::Ref<Recordset> rs(new Recordset());
             rs->Open("SELECT a, SLEEP(1.3) FROM t", db, adOpenStatic, adLockReadOnly);
             return std::to_string(rs->RecordCount());
         },
         "2"},
    };
    for (const Longo& l : longos) {
        try {
            EXPECT_EQ(l.fazer(), l.esperado) << l.nome;
        } catch (const vb::Error& e) {
            ADD_FAILURE() << l.nome << ": " << e.description();
        }
    }
    // Frozen before an ordinary read, and while a long one runs: told as a lost link while the
    // server still sleeps.
    struct Congelado {
        const char* nome;
        const char* sql;
        std::chrono::milliseconds depois;
    };
    const Congelado congelados[] = {
        {"an ordinary read", "SELECT COUNT(*) FROM t", std::chrono::milliseconds(0)},
        {"a long read", "SELECT SLEEP(4)", std::chrono::milliseconds(500)},
    };
    for (const Congelado& c : congelados) {
        db.Execute("SELECT 1");
        bool perdida = false, acordado = false;
        {
            FrozenServer frozen(server, c.depois);
            if (c.depois.count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            try {
                db.Execute(c.sql);
            } catch (const vb::Error& e) {
                perdida = server_lost(e);
                EXPECT_TRUE(perdida) << c.nome << ": " << e.description();
            }
            acordado = frozen.woken;
        }
        EXPECT_TRUE(perdida) << c.nome;
        EXPECT_FALSE(acordado) << c.nome << ": told only once the server woke";
        // Awake again, the link is made again for the next statement.
        EXPECT_EQ(db.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 2) << c.nome;
    }
}

}  // namespace ado::testing
