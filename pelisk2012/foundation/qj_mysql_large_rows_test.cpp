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
    qj->RestrictRestore({"fotos"});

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
    RecordProperty("peak_bytes", std::to_string(peak));
    RecordProperty("statement_bytes", std::to_string(longest));
    EXPECT_GT(longest, pelisk::dump_statement_limit - (std::size_t(1) << 20));
    EXPECT_LE(longest, pelisk::dump_statement_limit);
    // The statement itself, half of it again at most, and a few MiB of buffers.
    EXPECT_LE(peak, longest + longest / 2 + (std::size_t(4) << 20))
        << "peak " << (peak >> 20) << " MiB for a statement of " << (longest >> 20) << " MiB";
    const std::string sum = "SELECT CONCAT(id, ' ', LENGTH(foto), ' ', MD5(foto)) FROM fotos";
    EXPECT_EQ(value(dst, sum), value(src, sum));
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

}  // namespace
