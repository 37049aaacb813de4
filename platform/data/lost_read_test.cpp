// A read whose link is lost outside a transaction goes to the lost read's handler, which may
// have the link made again and the read run once more; writes and reads inside a transaction
// never are run again here (their callers know whether a write whose answer was lost went
// through).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/esperas_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/data/session.h"

namespace {

using ado::testing::PrivateServer;

TEST(LostRead, WhatOnlyReadsIsToldFromWhatWrites) {
    struct Caso {
        const char* sql;
        bool le;
    } casos[] = {
        {"SELECT 1", true},
        {"  select * from t", true},
        {"(SELECT 1) UNION (SELECT 2)", true},
        {"/* why */ SELECT 1", true},
        {"SHOW TABLES", true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"SELECT C_SALDO FROM t FOR UPDATE", false},
        {"SELECT 1 INTO @x", false},
        {"INSERT INTO t VALUES (1)", false},
        {"UPDATE t SET a = 1", false},
        {"DELETE FROM t", false},
        {"SET @a = 1", false},
        {"CALL p()", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ado::detail::only_reads(c.sql), c.le) << c.sql;
}

class LostReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        cs_ = server_.fresh_database("perdida");
        // As the program's: a link lost between statements is made again by the library itself.
        db_.ConnectionString = cs_ + ";Auto_Reconnect=1";
        db_.CursorLocation = ado::adUseClient;
        db_.Open();
        db_.Execute("CREATE TABLE t (a INT)");
        db_.Execute("INSERT INTO t VALUES (1), (2)");
    }
    void TearDown() override {
        ado::set_lost_read_handler(nullptr);
        if (!server_.server().running()) {
            server_.server().Start();
            server_.server().WaitUntilReady(std::chrono::seconds(60));
        }
    }
    // The server stopped now; the handler starts it again when asked, `vezes` times asked.
    void parar_e_religar_ao_perguntar(bool resposta = true) {
        perguntas_ = 0;
        server_.server().Stop();
        ado::set_lost_read_handler([this, resposta](const vb::Error& e) {
            ++perguntas_;
            erros_.push_back(e.description());
            if (!server_.server().running()) {
                server_.server().Start();
                server_.server().WaitUntilReady(std::chrono::seconds(60));
            }
            return resposta;
        });
    }
    PrivateServer server_;
    std::string cs_;
    ado::Connection db_;
    int perguntas_ = 0;
    std::vector<std::string> erros_;
};

// Each way a program reads (a statement's text, a command with bound values, a recordset opened
// on the connection): asked once, the read made on a new link, its rows all there.
TEST_F(LostReadTest, AReadOfEachKindAsksOnceAndReadsAgainOnANewLink) {
    const std::vector<std::pair<const char*, std::function<std::string()>>> leituras = {
        {"Execute", [&] { return db_.Execute("SELECT SUM(a) FROM t")->Fields(0).Value().to_string(); }},
        {"Command",
         [&] {
             vb::Ref<ado::Command> cmd(new ado::Command);
             cmd->ActiveConnection(db_);
             cmd->CommandText = "SELECT SUM(a) FROM t WHERE a > ?";
             std::vector<vb::Variant> v{vb::Variant(std::int32_t(0))};
             return cmd->Execute(nullptr, &v)->Fields(0).Value().to_string();
         }},
        {"Recordset",
         [&] {
             vb::Ref<ado::Recordset> rs(new ado::Recordset());
             rs->Open("SELECT a FROM t ORDER BY a", db_, ado::adOpenStatic, ado::adLockReadOnly);
             return std::to_string(rs->RecordCount());
         }},
    };
    for (const auto& [nome, ler] : leituras) {
        parar_e_religar_ao_perguntar();
        EXPECT_EQ(ler(), std::string(nome) == "Recordset" ? "2" : "3") << nome;
        EXPECT_EQ(perguntas_, 1) << nome;
        // The link made again is the connection's: it reads on.
        EXPECT_EQ(db_.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 2) << nome;
    }
}

// A write is never run again, nor a read inside a transaction; a handler that says no, and no
// handler, leave the failure as it was.
TEST_F(LostReadTest, WritesTransactionsAndARefusalRaiseAsBefore) {
    parar_e_religar_ao_perguntar();
    EXPECT_THROW(db_.Execute("INSERT INTO t VALUES (3)"), vb::Error);
    EXPECT_EQ(perguntas_, 0);
    // The server is back (the library remakes the link for the next statement by itself).
    server_.server().Start();
    ASSERT_TRUE(server_.server().WaitUntilReady(std::chrono::seconds(60)));
    EXPECT_EQ(db_.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 2);

    db_.BeginTrans();
    parar_e_religar_ao_perguntar();
    EXPECT_THROW(db_.Execute("SELECT COUNT(*) FROM t"), vb::Error);
    EXPECT_EQ(perguntas_, 0);
    db_.RollbackTrans();

    parar_e_religar_ao_perguntar(false);
    try {
        db_.Execute("SELECT COUNT(*) FROM t");
        ADD_FAILURE() << "read";
    } catch (const vb::Error& e) {
        EXPECT_TRUE(ado::server_lost(e)) << e.description();
    }
    EXPECT_EQ(perguntas_, 1);
    ado::set_lost_read_handler(nullptr);
    EXPECT_EQ(db_.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 2);
}

// The new link fails too (the server still away): the handler is asked again with that
// failure, until the link is back.
TEST_F(LostReadTest, ANewLinkThatFailsIsAskedAboutAgainWithItsOwnFailure) {
    server_.server().Stop();
    ado::set_lost_read_handler([this](const vb::Error& e) {
        erros_.push_back(e.description());
        if (++perguntas_ == 2) {
            server_.server().Start();
            server_.server().WaitUntilReady(std::chrono::seconds(60));
        }
        return true;
    });
    EXPECT_EQ(db_.Execute("SELECT COUNT(*) FROM t")->Fields(0).Value().to_int32(), 2);
    EXPECT_EQ(perguntas_, 2);
}

// A statement longer than the command's timeout is no lost link while the server works on it;
// a frozen server is one, told before it wakes (and asked about, as a read's lost link is).
TEST_F(LostReadTest, AStatementLongerThanTheTimeoutIsWaitedForAndAFrozenServerIsNot) {
    ado::Connection db;
    db.CursorLocation = ado::adUseClient;
    db.CommandTimeout = 1;
    db.Open(cs_ + ";Auto_Reconnect=1");
    ado::testing::long_statements_and_a_frozen_server(db, server_.server());
}

}  // namespace
