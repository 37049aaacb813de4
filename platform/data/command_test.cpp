#include "platform/data/command.h"

#include <gtest/gtest.h>

#include "platform/base/datetime.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace {

using ado::testing::PrivateServer;

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn_string = PrivateServer::shared().fresh_database("command_test");
        db.Open(conn_string);
        // InnoDB is named because the transaction tests need an engine that can roll back; the
        // fresh table also makes the first generated id 1, which the last_insert_id checks rely
        // on.
        db.Execute(
            "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, n INT, d DOUBLE, s VARCHAR(40), "
            "dt DATE, b LONGBLOB) ENGINE=InnoDB");
    }
    vb::Ref<ado::Command> command(std::string sql) {
        vb::Ref<ado::Command> cmd(new ado::Command);
        cmd->ActiveConnection(db);
        cmd->CommandText = std::move(sql);
        return cmd;
    }
    // The condition is pasted into the SQL as it stands, so pass only literal conditions; the
    // default gives WHERE 1, which holds for every row.
    std::int64_t count(std::string_view where = "1") {
        return db.Execute("SELECT COUNT(*) FROM t WHERE " + std::string(where))->Fields(0).Value().to_int32();
    }
    // Asked over db itself, so the id names the very link a test is about to kill; it has to be
    // read while that link still answers.
    std::string connection_id() {
        return db.Execute("SELECT CONNECTION_ID()")->Fields(0).Value().to_string();
    }
    std::string conn_string;
    ado::Connection db;
};

TEST_F(CommandTest, TypedParametersTravelAsValuesAndComeBackUnchanged) {
    auto insert = command("INSERT INTO t (n, d, s, dt, b) VALUES (?, ?, ?, ?, ?)");
    auto& ps = insert->Parameters();
    ps.Append(insert->CreateParameter("n", ado::adInteger, ado::adParamInput, 0, 42));
    ps.Append(insert->CreateParameter("d", ado::adDouble, ado::adParamInput, 0, 1234.5));
    // A quote, a backslash, a non-ASCII letter and a comment opener: each would end or change the
    // statement if the text were pasted into the SQL.
    ps.Append(insert->CreateParameter("s", ado::adVarChar, ado::adParamInput, 40, "O'Brien \\ ç; --"));
    // Day first: 31 cannot be a month, and the check below expects the server to hold 2024-01-31.
    ps.Append(insert->CreateParameter("dt", ado::adDBDate, ado::adParamInput, 0, "31/01/2024"));
    // The bytes include a zero, a quote (0x27), a backslash (0x5C) and 0xFF, which is never valid
    // in UTF-8, so cutting, escaping or converting them as text would show.
    ps.Append(insert->CreateParameter("b", ado::adLongVarBinary, ado::adParamInput, 0,
                                      vb::ByteArray{0, 1, 0x27, 0x5C, 0xFF}));
    std::int64_t affected = 0;
    auto none = insert->Execute(&affected);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(none->State(), ado::adStateClosed);
    EXPECT_EQ(insert->last_insert_id(), 1u);

    // A second row: a NULL and a date value.
    std::vector<vb::Variant> values{vb::Variant::null(), 0.1, "", vb::DateSerial(2023, 12, 25),
                                    vb::Variant::null()};
    // The list fills the markers by position in place of the parameters' own values: this row gets
    // NULL for n, not the 42 appended above.
    insert->Execute(&affected, &values);
    EXPECT_EQ(affected, 1);

    auto select = command("SELECT * FROM t WHERE s = ? ORDER BY id");
    select->Parameters().Append(select->CreateParameter("s", ado::adVarChar, ado::adParamInput, 40, "O'Brien \\ ç; --"));
    auto rs = select->Execute();
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields("n").Value().to_int32(), 42);
    EXPECT_EQ(rs->Fields("d").Value().to_double(), 1234.5);
    EXPECT_EQ(rs->Fields("s").Value().to_string(), "O'Brien \\ ç; --");
    EXPECT_EQ(*rs->Fields("dt").raw(), "2024-01-31");
    EXPECT_EQ(rs->Fields("b").Value().to_bytes(), (vb::ByteArray{0, 1, 0x27, 0x5C, 0xFF}));
    EXPECT_EQ(rs->Fields("d").Type(), ado::adDouble);
    EXPECT_EQ(rs->Fields("dt").Type(), ado::adDBDate);

    // An empty text must arrive as '' and not as NULL: s = NULL matches no row, so the count below
    // would be 0 instead of 1.
    std::vector<vb::Variant> empty_text{""};
    rs = select->Execute(nullptr, &empty_text);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_TRUE(rs->Fields("n").Value().is_null());
    EXPECT_EQ(*rs->Fields("d").raw(), "0.1");
    EXPECT_EQ(*rs->Fields("dt").raw(), "2023-12-25");
    EXPECT_TRUE(rs->Fields("b").Value().is_null());
}

// A run without values goes as text (the server prepares nothing) and gives every value as
// the same statement run prepared gives it; the affected rows and the new key come back; a
// "?" left without its value is still refused as missing.
TEST_F(CommandTest, ARunWithoutValuesGoesAsTextWithTheSameValues) {
    // The counter belongs to the session, so it has to be read over db, the link the commands use;
    // SHOW STATUS gives name and value, hence field 1.
    auto prepares = [&] {
        return db.Execute("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'")->Fields(1).Value().to_int32();
    };
    std::int64_t affected = 0;
    const int before = prepares();
    auto insert = command("INSERT INTO t (n, d, s, dt, b) VALUES (-7, 0.1, 'Ação ''x''', '2024-02-29', 'a\\0b'), "
                          "(NULL, 1234.5, '', NULL, NULL)");
    EXPECT_EQ(insert->Execute(&affected)->State(), ado::adStateClosed);
    EXPECT_EQ(affected, 2);
    // For an insert of several rows the server reports the first key it generated, so two rows
    // still give 1.
    EXPECT_EQ(insert->last_insert_id(), 1u);
    // One column for each kind of result whose text or type could differ between the two ways of
    // running: decimals, a negated decimal, a timestamp, a negative time, an unsigned number, a
    // comparison and a bare NULL.
    const std::string columns =
        "SELECT id, n, d, s, dt, b, CAST(n * 1.5 AS DECIMAL(14,2)) AS m, -CAST(d AS DECIMAL(14,2)) AS negativo, "
        "TIMESTAMP'2024-01-31 10:00:00' AS ts, TIME'-01:02:03' AS tm, CAST(1 AS UNSIGNED) AS u, n > 0 AS sim, "
        "NULL AS nada FROM t";
    auto rs = command(columns + " ORDER BY id")->Execute();
    // Compared before the next command runs, because that one carries a value and may well be
    // prepared, which would move the counter.
    EXPECT_EQ(prepares(), before) << "the server prepared a statement without values";
    // With the value 1 the condition is true for every row, so both queries give the same rows and
    // differ only in how they are run.
    auto prepared = command(columns + " WHERE ? = 1 ORDER BY id");
    std::vector<vb::Variant> one{1};
    auto expected = prepared->Execute(nullptr, &one);
    ASSERT_EQ(rs->RecordCount(), 2);
    ASSERT_EQ(expected->RecordCount(), 2);
    ASSERT_EQ(rs->FieldCount(), expected->FieldCount());
    // Both recordsets move in step and only rs is tested for its end; the row and field counts
    // asserted above keep expected from being read past its last row.
    for (; !rs->EOF_(); rs->MoveNext(), expected->MoveNext())
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            EXPECT_EQ(rs->Fields(i).raw(), expected->Fields(i).raw()) << rs->Fields(i).Name();
            EXPECT_EQ(rs->Fields(i).Type(), expected->Fields(i).Type()) << rs->Fields(i).Name();
        }
    try {
        command("SELECT * FROM t WHERE s = ?")->Execute();
        ADD_FAILURE() << "a marker without its value ran";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), static_cast<int>(ado::ErrorValue::MissingParameters));
    }
}

// Pasted between quotes, the first two texts would match the ANA row. The third is aimed at
// escaping that only doubles quotes: '\'' OR 1=1 #' closes the literal early and matches
// everything. Sent as values they are just texts no row holds.
TEST_F(CommandTest, TextThatLooksLikeSqlFindsNothing) {
    db.Execute("INSERT INTO t (s) VALUES ('ANA')");
    auto select = command("SELECT * FROM t WHERE s = ?");
    for (const char* text : {"x' OR '1'='1", "ANA' -- ", "\\' OR 1=1 #"}) {
        std::vector<vb::Variant> v{text};
        EXPECT_EQ(select->Execute(nullptr, &v)->RecordCount(), 0) << text;
    }
    std::vector<vb::Variant> v{"ana"};  // the column compares without regard to case
    // Proves the row can be found by this same command, so the zeros above do not come from an
    // empty table or a broken query.
    EXPECT_EQ(select->Execute(nullptr, &v)->RecordCount(), 1);
}

// The cases are, in order: a value too few, one too many, a text that is no date, a text that is
// no number, and a text longer than its parameter allows.
TEST_F(CommandTest, BadParametersAreRefusedBeforeTheServerRunsAnything) {
    auto insert = command("INSERT INTO t (n, dt, s) VALUES (?, ?, ?)");
    struct Case {
        // Values and types pair by position, so a new case needs at least as many types as values.
        std::vector<vb::Variant> values;
        std::vector<int> types;
        ado::ErrorValue error;
    } cases[] = {
        {{1, "2024-01-01"}, {ado::adInteger, ado::adDBDate}, ado::ErrorValue::MissingParameters},
        {{1, "2024-01-01", "a", 4}, {ado::adInteger, ado::adDBDate, ado::adVarChar, ado::adInteger},
         ado::ErrorValue::MissingParameters},
        {{1, "no date", "a"}, {ado::adInteger, ado::adDBDate, ado::adVarChar}, ado::ErrorValue::DataConversion},
        {{"abc", "2024-01-01", "a"}, {ado::adInteger, ado::adDBDate, ado::adVarChar}, ado::ErrorValue::DataConversion},
        {{1, "2024-01-01", "ãããã"}, {ado::adInteger, ado::adDBDate, ado::adVarChar}, ado::ErrorValue::DataConversion},
    };
    for (auto& c : cases) {
        // A new command for each case, since parameters appended to a shared one would pile up;
        // insert itself only lends its text and is never run.
        vb::Ref<ado::Command> cmd = command(insert->CommandText);
        // Size 3 is what the last case exceeds: "ãããã" has 4 characters, while "a" fits.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            cmd->Parameters().Append(cmd->CreateParameter("", c.types[i], ado::adParamInput, 3, c.values[i]));
        try {
            cmd->Execute();
            ADD_FAILURE() << "no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), static_cast<int>(c.error));
        }
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(CommandTest, PreparedStatementRunsAgainAndSurvivesARemadeLink) {
    auto insert = command("INSERT INTO t (n) VALUES (?)");
    insert->Prepared = true;
    for (int i = 1; i <= 3; ++i) {
        std::vector<vb::Variant> v{i};
        insert->Execute(nullptr, &v);
    }
    EXPECT_EQ(count(), 3);
    // The server drops the link; outside a transaction it is made again, and the statement
    // with it.
    PrivateServer::shared().admin("KILL " + connection_id());
    std::vector<vb::Variant> v{4};
    try {
        insert->Execute(nullptr, &v);
    } catch (const vb::Error&) {
        insert->Execute(nullptr, &v);  // the first call may see the drop itself
    }
    // Exactly 1 also shows that the retry did not write the row twice: a first call that stored it
    // and then raised would give 2.
    EXPECT_EQ(count("n = 4"), 1);
}

TEST_F(CommandTest, RecordsetOpenedFromACommandUpdatesAndRequeries) {
    db.Execute("INSERT INTO t (n, s) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    auto select = command("SELECT id, n, s FROM t WHERE n >= ? ORDER BY n");
    select->Parameters().Append(select->CreateParameter("n", ado::adInteger, ado::adParamInput, 0, 2));
    vb::Ref<ado::Recordset> rs(new ado::Recordset);
    rs->Open(*select, ado::adOpenStatic, ado::adLockOptimistic);
    ASSERT_EQ(rs->RecordCount(), 2);
    rs->AddNew();
    rs->Fields("n") = 7;
    rs->Fields("s") = "novo";
    rs->Update();
    // The test never sets id, so the number must have come back from the server after Update; the
    // three seeded rows hold 1 to 3.
    EXPECT_GT(rs->Fields("id").Value().to_int32(), 3);
    EXPECT_EQ(count("s = 'novo'"), 1);
    select->Parameters()[0].Value = 100;  // the recordset keeps the values it was opened with
    rs->Requery();
    // The rows with n = 2, 3 and 7 match the original value 2; had the new value 100 been used,
    // the count would be 0.
    EXPECT_EQ(rs->RecordCount(), 3);

    // Long enough to show a value cut to a fixed buffer when it is fetched through a command with
    // a parameter.
    std::string big(200000, 'x');
    db.Execute("UPDATE t SET b = REPEAT('x', 200000) WHERE n = 1");
    auto blob = command("SELECT b FROM t WHERE n = ?");
    std::vector<vb::Variant> one{1};
    EXPECT_EQ(*blob->Execute(nullptr, &one)->Fields(0).raw(), big);
}

// A run points at its values' texts and bytes instead of copying them; a recordset opened
// from a command keeps its own copy for a requery, whatever becomes of the command.
TEST_F(CommandTest, ValuesTextsReachTheServerWholeAndARequeryKeepsItsOwn) {
    auto insert = command("INSERT INTO t (s, b) VALUES (?, ?), (?, ?), (?, ?)");
    const std::string longa(300, 'z');
    std::vector<vb::Variant> values{"Ação", vb::ByteArray{0, 0x27, 0xFF}, "", vb::ByteArray{}, longa.substr(0, 40),
                                    vb::ByteArray(100000, 7)};
    insert->Execute(nullptr, &values);
    // HEX turns the bytes into plain text, so a zero byte can be checked as 00; LENGTH tells an
    // empty blob (0) from a missing one.
    auto rs = db.Execute("SELECT s, HEX(b), LENGTH(b) FROM t ORDER BY id");
    ASSERT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->Fields(0).Value().to_string(), "Ação");
    EXPECT_EQ(rs->Fields(1).Value().to_string(), "0027FF");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(0).Value().to_string(), "");
    EXPECT_EQ(rs->Fields(2).Value().to_int32(), 0);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(0).Value().to_string(), longa.substr(0, 40));
    EXPECT_EQ(rs->Fields(2).Value().to_int32(), 100000);

    // Declared outside the block so that it outlives the command, whose last reference here goes
    // at the closing brace.
    vb::Ref<ado::Recordset> aberto(new ado::Recordset);
    {
        auto select = command("SELECT s FROM t WHERE s = ? ORDER BY id");
        select->Parameters().Append(select->CreateParameter("s", ado::adVarChar, ado::adParamInput, 40, "Ação"));
        aberto->Open(*select, ado::adOpenStatic, ado::adLockOptimistic);
        select->Parameters()[0].Value = longa.substr(0, 40);
    }
    db.Execute("INSERT INTO t (s) VALUES ('Ação')");
    aberto->Requery();
    // The first "Ação" row and the one just inserted. Reading the changed parameter instead would
    // find the single row of 40 z's.
    EXPECT_EQ(aberto->RecordCount(), 2);
    EXPECT_EQ(aberto->Fields(0).Value().to_string(), "Ação");

    // A text longer than its parameter's size is still refused, borrowed or not.
    auto curta = command("SELECT ? AS s");
    curta->Parameters().Append(curta->CreateParameter("s", ado::adVarChar, ado::adParamInput, 3, "Ação"));
    // The refusal is expected from Execute: creating and appending the parameter stand outside the
    // check and must not raise.
    EXPECT_THROW(curta->Execute(), vb::Error);
}

TEST_F(CommandTest, TransactionsCommitAndRollBack) {
    EXPECT_EQ(db.BeginTrans(), 1);
    db.Execute("INSERT INTO t (n) VALUES (1)");
    db.CommitTrans();
    db.BeginTrans();
    db.Execute("INSERT INTO t (n) VALUES (2)");
    EXPECT_EQ(count(), 2);  // seen inside
    db.RollbackTrans();
    EXPECT_EQ(count(), 1);

    // Gives the raised error's number, or 0 when nothing was raised, so a call that wrongly
    // succeeds fails the comparison too.
    auto number = [](auto f) {
        try {
            f();
        } catch (const vb::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { db.CommitTrans(); }), static_cast<int>(ado::ErrorValue::NoTransaction));
    EXPECT_EQ(number([&] { db.RollbackTrans(); }), static_cast<int>(ado::ErrorValue::NoTransaction));
    db.BeginTrans();
    EXPECT_EQ(number([&] { db.BeginTrans(); }), static_cast<int>(ado::ErrorValue::NestedTransaction));
    // Must not raise: the refused second BeginTrans leaves the first transaction open, and it is
    // ended here.
    db.RollbackTrans();
}

TEST_F(CommandTest, ALinkLostInsideATransactionIsAnErrorNeverARemadeLink) {
    db.BeginTrans();
    db.Execute("INSERT INTO t (n) VALUES (1)");
    PrivateServer::shared().admin("KILL " + connection_id());
    // The next statement must not run on a fresh link outside the transaction.
    try {
        db.Execute("INSERT INTO t (n) VALUES (2)");
        ADD_FAILURE() << "the statement ran on a new link";
    } catch (const vb::Error& e) {
        // Only the words shared by the client's "MySQL server has gone away" and "Lost connection
        // to MySQL server during query" are looked for, as either may be reported.
        EXPECT_NE(e.description().find("MySQL server"), std::string::npos) << e.description();
    }
    try {
        db.CommitTrans();
        ADD_FAILURE() << "the commit reported success";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("MySQL server"), std::string::npos) << e.description();
    }
    // The transaction is over; outside it the link is made again.
    EXPECT_EQ(count(), 0);

    // This time no statement runs between the kill and the roll back, so RollbackTrans is the
    // first to meet the dead link.
    db.BeginTrans();
    db.Execute("INSERT INTO t (n) VALUES (3)");
    PrivateServer::shared().admin("KILL " + connection_id());
    EXPECT_NO_THROW(db.RollbackTrans());  // the server rolled back already
    EXPECT_EQ(count(), 0);
}

}  // namespace
