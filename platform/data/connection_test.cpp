/*
 * Checks the connection-string parser on plain text, then drives a live Connection against a
 * private server shared by the tests. The parser test needs no server; the others go through a
 * fixture that opens a connection before each test body. From there statements go out through
 * Execute, and results come back as recordsets, affected-row counts or thrown errors whose fields
 * are compared.
 */
#include "platform/data/connection.h"

#include <gtest/gtest.h>

#include "platform/data/ado_error.h"
#include "platform/data/connection_string.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace {

using ado::testing::PrivateServer;

TEST(ConnectionString, ReadsTheProgramsKeys) {
    auto s = ado::parse_connection_string(
        "Driver={MySQL ODBC 5.1 Driver};Server=db.local;Database=fintaro;User=ana;Pwd=x=1;"
        "Port=3370;Auto_Reconnect=1;FOUND_ROWS=1");
    EXPECT_EQ(s.server, "db.local");
    EXPECT_EQ(s.database, "fintaro");
    EXPECT_EQ(s.user, "ana");
    // Only the first "=" parts key from value, so "Pwd=x=1" yields "x=1".
    EXPECT_EQ(s.password, "x=1");
    EXPECT_EQ(s.port, 3370u);
    EXPECT_TRUE(s.auto_reconnect);
    EXPECT_TRUE(s.found_rows);

    struct Case {
        const char* text;
        const char* password;
    } cases[] = {
        {"pwd={a;b}}c};user=u", "a;b}c"},  // braces quote ";" and "}}" is one "}"
        {"PWD=;Port=1", ""},
        {"Password= spaced ", " spaced "},
    };
    // The input text is printed on a mismatch, since the cases share one line.
    for (const auto& c : cases) EXPECT_EQ(ado::parse_connection_string(c.text).password, c.password) << c.text;

    EXPECT_EQ(ado::parse_connection_string("Server=h").port, 3306u);
    // "33x" starts with valid digits, so the whole value has to be numeric; 70000 is numeric but
    // above 65535.
    EXPECT_THROW(ado::parse_connection_string("Port=33x"), vb::Error);
    EXPECT_THROW(ado::parse_connection_string("Port=70000"), vb::Error);
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // More than one test creates a table t under this database name, so each must start
        // without the tables of the one before.
        conn_string = PrivateServer::shared().fresh_database("conn_test");
        db.Open(conn_string);
    }
    std::string conn_string;
    ado::Connection db;
};

TEST_F(ConnectionTest, OpenCloseAndState) {
    EXPECT_EQ(db.State(), ado::adStateOpen);
    EXPECT_EQ(db.DefaultDatabase(), "conn_test");
    EXPECT_NE(db.server_version().find("MariaDB"), std::string::npos);
    EXPECT_THROW(db.Open(conn_string), vb::Error);  // already open
    db.Close();
    EXPECT_EQ(db.State(), ado::adStateClosed);
    EXPECT_THROW(db.Execute("SELECT 1"), vb::Error);
    // Works without an argument because SetUp already passed the string to Open, and Close does
    // not discard it.
    db.Open();  // the kept ConnectionString
    EXPECT_EQ(db.State(), ado::adStateOpen);
}

TEST_F(ConnectionTest, ExecuteReportsRecordsAffected) {
    db.Execute("CREATE TABLE t (id INT PRIMARY KEY, v INT)");
    // Starts at a value no statement reports, so a count that was never written cannot pass.
    std::int64_t n = -5;
    db.Execute("INSERT INTO t VALUES (1, 0), (2, 0), (3, 5)", &n);
    EXPECT_EQ(n, 3);
    // FOUND_ROWS=1: rows matched count, even those whose value did not change.
    db.Execute("UPDATE t SET v = 5", &n);
    // Row 3 already held 5 from the insert: counting only changed rows would give 2 here.
    EXPECT_EQ(n, 3);
    db.Execute("DELETE FROM t WHERE id > 1", &n);
    EXPECT_EQ(n, 2);
    auto rs = db.Execute("SELECT COUNT(*) FROM t");
    EXPECT_EQ(rs->State(), ado::adStateOpen);
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 1);
}

TEST_F(ConnectionTest, ServerErrorsCarryTheServersNumberAndText) {
    try {
        db.Execute("SELECT * FROM missing_table");
        FAIL() << "no error";
    } catch (const ado::DatabaseError& e) {
        EXPECT_EQ(e.number(), static_cast<int>(ado::ErrorValue::ProviderFailure));
        // 1146 is the server's code for an unknown table; number() holds only the general provider
        // failure, so the cause is told apart here.
        EXPECT_EQ(e.native_error(), 1146);
        EXPECT_EQ(e.sql_state(), "42S02");
        EXPECT_NE(e.description().find("[MySQL][ODBC 5.1 Driver][mysqld-"), std::string::npos);
        EXPECT_NE(e.description().find("missing_table' doesn't exist"), std::string::npos);
    }
}

TEST_F(ConnectionTest, OpenFailuresAreClear) {
    auto& server = PrivateServer::shared();
    ado::Connection bad;
    try {
        bad.Open("Server=127.0.0.1;Database=conn_test;User=pelisk;Pwd=wrong;Port=" +
                 std::to_string(server.port()));
        FAIL();
    } catch (const ado::DatabaseError& e) {
        EXPECT_EQ(e.native_error(), 1045);
        EXPECT_NE(e.description().find("Access denied"), std::string::npos);
    }
    // A refused login must leave the object closed, as Open raises on an open connection and the
    // same object is used again below.
    EXPECT_EQ(bad.State(), ado::adStateClosed);

    // Nothing listens on port 1: the text is the one the program recognises as an
    // unreachable server.
    try {
        bad.Open("Server=127.0.0.1;User=pelisk;Pwd=x;Port=1");
        FAIL();
    } catch (const ado::DatabaseError& e) {
        EXPECT_NE(e.description().find("Can't connect to MySQL server on '127.0.0.1'"),
                  std::string::npos)
            << e.description();
    }
}

TEST_F(ConnectionTest, TextTravelsAsUtf8mb4) {
    db.Execute("CREATE TABLE t (s VARCHAR(50)) CHARACTER SET utf8mb4");
    db.Execute("INSERT INTO t VALUES ('Ação ÁÉÍ ç 😀')");
    auto rs = db.Execute("SELECT s, CHAR_LENGTH(s) FROM t");
    EXPECT_EQ(rs->Fields("s").Value().to_string(), "Ação ÁÉÍ ç 😀");
    // Twelve characters but 21 bytes in UTF-8: a wrong connection character set would make the
    // server count differently, even if the text came back looking intact.
    EXPECT_EQ(rs->Fields(1).Value().to_int32(), 12);
}

TEST_F(ConnectionTest, DefaultDatabaseCanBeChanged) {
    PrivateServer::shared().fresh_database("conn_test_other");
    db.DefaultDatabase("conn_test_other");
    EXPECT_EQ(db.DefaultDatabase(), "conn_test_other");
    EXPECT_THROW(db.DefaultDatabase("no_such_db"), ado::DatabaseError);
}

TEST_F(ConnectionTest, ProcedureCallsWithResultsKeepTheConnectionUsable) {
    db.Execute("CREATE PROCEDURE p() BEGIN SELECT 7 AS n; SELECT 8; END");
    auto rs = db.Execute("CALL p()");
    EXPECT_EQ(rs->Fields("n").Value().to_int32(), 7);
    // The procedure's second result set was never read; if it were left pending on the link, the
    // client library would refuse this statement as out of sync.
    EXPECT_EQ(db.Execute("SELECT 9")->Fields(0).Value().to_int32(), 9);
}

}  // namespace
