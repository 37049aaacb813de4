// Rows as large as a backup holds: one near the statement limit comes back through a restore
// that holds about one copy of its statement at a time (a picture of 32 MiB is a line of 64 MiB,
// and each copy of it costs as much again); one past the limit is refused by Backup, with its
// table and row named, instead of becoming a file no restore takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/base/allocation_probe_testing.h"
#include "platform/base/test_folder_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;
using pelisk::QJ_MYSQL;

class QjMysqlLargeRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& server = PrivateServer::shared();
        src.Open(server.fresh_database("qj_large_src"));
        dst.Open(server.fresh_database("qj_large_dst"));
        for (ado::Connection* db : {&src, &dst}) db->Execute("CREATE TABLE fotos (id INT PRIMARY KEY, foto LONGBLOB)");
        dir = vb::testing::test_folder("qj_large_rows");
        fs::remove_all(dir);
        fs::create_directories(dir);
        QJ_MYSQL::set_message_pump([] {});
    }
    void TearDown() override {
        QJ_MYSQL::set_message_pump([] { win::DoEvents(); });
        fs::remove_all(dir);
    }
    // Row `id`: a picture of `bytes` bytes (a multiple of 4), with quotes and backslashes.
    void picture(int id, std::size_t bytes) {
        src.Execute("INSERT INTO fotos VALUES (" + std::to_string(id) + ", REPEAT(0x00FF5C27, " +
                    std::to_string(bytes / 4) + "))");
    }
    std::string value(ado::Connection& db, const std::string& sql) {
        auto rs = db.Execute(sql);
        return rs->EOF_() || rs->Fields(0).is_null() ? std::string() : rs->Fields(0).Value().to_string();
    }

    ado::Connection src, dst;
    fs::path dir;
    vb::Ref<QJ_MYSQL> qj{new QJ_MYSQL()};
};

TEST_F(QjMysqlLargeRowTest, ARowNearTheLimitIsRestoredHoldingAboutOneCopyOfItsStatement) {
    // Its line just within the limit: two hexadecimal digits a byte.
    picture(1, pelisk::dump_statement_limit / 2 - (std::size_t(64) << 10));
    const fs::path file = dir / "grande.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    const struct Road {
        const char* what;
        bool backup;
    } roads[] = {{"a backup: its rows read and bound", true}, {"a script of the program's own: run as it is", false}};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        dst.Execute("DELETE FROM fotos");
        qj->RestrictRestore(road.backup ? std::vector<std::string>{"fotos"} : std::vector<std::string>{});
        std::size_t longest = 0;
        com::ScopedConnection seen = qj->ComandoSqlOnRestore.connect([&](const std::string& statement) {
            longest = std::max(longest, statement.size());
        });
        std::size_t peak = 0;
        {
            vb::testing::AllocationProbe probe(std::numeric_limits<std::size_t>::max());
            ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
            peak = probe.peak();
        }
        RecordProperty(road.backup ? "backup_peak_bytes" : "script_peak_bytes", std::to_string(peak));
        RecordProperty("statement_bytes", std::to_string(longest));
        EXPECT_GT(longest, pelisk::dump_statement_limit - (std::size_t(1) << 20));
        EXPECT_LE(longest, pelisk::dump_statement_limit);
        // The statement itself, half of it again at most, and a few MiB of buffers.
        EXPECT_LE(peak, longest + longest / 2 + (std::size_t(4) << 20))
            << "peak " << (peak >> 20) << " MiB for a statement of " << (longest >> 20) << " MiB";
        const std::string sum = "SELECT CONCAT(id, ' ', LENGTH(foto), ' ', MD5(foto)) FROM fotos";
        EXPECT_EQ(value(dst, sum), value(src, sum));
    }
}

TEST_F(QjMysqlLargeRowTest, BackupRefusesARowPastTheLimitNamingItsTableAndRow) {
    src.Execute("INSERT INTO fotos VALUES (1, 0x00)");
    const fs::path file = dir / "copia.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    const std::string before = vb::testing::read_file(file);
    // Its line just past the limit.
    picture(2, pelisk::dump_statement_limit / 2 + (std::size_t(64) << 10));
    EXPECT_FALSE(qj->Backup(file.string(), src));
    EXPECT_NE(qj->ErrDescription().find(
                  "Descrição: A linha 2 da tabela `fotos` é longa demais para uma cópia de segurança (64 MiB)."),
              std::string::npos)
        << qj->ErrDescription();
    // The backup before it stays, and nothing is left beside it that a restore would refuse.
    EXPECT_TRUE(vb::testing::read_file(file) == before);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != file) ADD_FAILURE() << "left behind: " << e.path();
}

// A row the server's packet cannot hold is refused as the server always refused it, and one it
// holds comes in, whether the long values go to the server in pieces or not.
TEST_F(QjMysqlLargeRowTest, ARowPastTheServersPacketIsRefusedAsBefore) {
    const std::size_t mib = std::size_t(1) << 20;
    src.Execute("CREATE TABLE duas (id INT PRIMARY KEY, a LONGBLOB, b LONGBLOB)");
    auto& server = PrivateServer::shared();
    const std::string packet = value(src, "SELECT @@GLOBAL.max_allowed_packet");
    struct Case {
        const char* what;
        std::string row;  // the SQL that puts it in
        bool restored;
    } cases[] = {
        {"a picture past the packet", "INSERT INTO fotos VALUES (1, REPEAT('x', " + std::to_string(20 * mib) + "))", false},
        {"two values that fit the packet apart, not together",
         "INSERT INTO duas VALUES (1, REPEAT('x', " + std::to_string(9 * mib) + "), REPEAT('y', " + std::to_string(9 * mib) + "))",
         false},
        {"two long values within the packet",
         "INSERT INTO duas VALUES (1, REPEAT('x', " + std::to_string(6 * mib) + "), REPEAT('y', " + std::to_string(6 * mib) + "))",
         true},
    };
    const fs::path file = dir / "pacote.sql";
    qj->RestrictRestore({"fotos", "duas"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        src.Execute("DELETE FROM fotos");
        src.Execute("DELETE FROM duas");
        src.Execute(c.row);
        ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
        // The server as the program runs its own: a packet of 16 MiB (a link keeps the packet
        // it was opened with).
        const std::string books = server.fresh_database("qj_large_packet");
        ado::Connection db;
        {
            server.admin("SET GLOBAL max_allowed_packet = " + std::to_string(16 * mib));
            struct Back {
                ado::testing::PrivateServer& server;
                const std::string& packet;
                ~Back() { server.admin("SET GLOBAL max_allowed_packet = " + packet); }
            } back{server, packet};
            db.Open(books);
        }
        ASSERT_EQ(value(db, "SELECT @@SESSION.max_allowed_packet"), std::to_string(16 * mib));
        db.Execute("CREATE TABLE fotos (id INT PRIMARY KEY, foto LONGBLOB)");
        db.Execute("CREATE TABLE duas (id INT PRIMARY KEY, a LONGBLOB, b LONGBLOB)");
        db.Execute("INSERT INTO fotos VALUES (9, 0x01)");
        const bool restored = qj->Restore(file.string(), db, {}, false);
        EXPECT_EQ(restored, c.restored) << qj->ErrDescription();
        if (c.restored) {
            const std::string sum = "SELECT CONCAT(id, ' ', MD5(a), ' ', MD5(b)) FROM duas";
            EXPECT_EQ(value(db, sum), value(src, sum));
            EXPECT_EQ(value(db, "SELECT COUNT(*) FROM fotos"), "0");
        } else {
            // The server refuses the packet, and may close the link before the client reads why.
            const std::string why = qj->ErrDescription();
            EXPECT_TRUE((why.find("Descrição: [MySQL][ODBC 5.1 Driver][mysqld-") != std::string::npos &&
                         why.find("]Got a packet bigger than 'max_allowed_packet' bytes\r\n") != std::string::npos) ||
                        why.find("Descrição: [MySQL][ODBC 5.1 Driver]MySQL server has gone away\r\n") != std::string::npos)
                << why;
            ado::Connection after;
            after.Open(books);
            EXPECT_EQ(value(after, "SELECT COUNT(*) FROM fotos"), "1");
        }
    }
}

}  // namespace
