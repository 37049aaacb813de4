// The pages of rows Backup writes are statements a restore takes: never more values than one
// prepared statement binds, never longer than the dump's statement limit, and a page of
// long rows ends early so that its values stay a packet a server takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/base/test_folder_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;
using pelisk::QJ_MYSQL;

struct Pages {
    std::size_t count = 0, most_values = 0, longest = 0;
};

// Every page of rows of a dump, as a restore joins it.
Pages pages_of(const fs::path& file) {
    Pages p;
    std::ifstream in(file, std::ios::binary);
    std::string line, insert, why;
    pelisk::dump::Statement st;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("INSERT INTO ", 0) == 0) {
            insert = line;
            continue;
        }
        if (insert.empty()) continue;
        const std::string statement = insert + "\n" + line;
        insert.clear();
        EXPECT_TRUE(pelisk::dump::parse(statement, st, why)) << why;
        ++p.count;
        p.most_values = std::max(p.most_values, st.values.size());
        p.longest = std::max(p.longest, statement.size());
    }
    return p;
}

std::string checksum(ado::Connection& db) {
    auto rs = db.Execute("CHECKSUM TABLE t EXTENDED;");
    return rs->Fields(1).Value().to_string();
}

TEST(BackupPages, EveryPageIsAStatementARestoreTakes) {
    struct Case {
        const char* what;
        int columns;
        int rows;
        std::int16_t block;
        const char* value;  // SQL of each column's value
        std::size_t pages;  // at least
    } cases[] = {
        {"300 columns, 250 rows a page", 300, 250, 250, "seq", 2},
        {"3 columns, the largest page", 3, 30000, 32767, "seq", 2},
        {"rows of 1 MiB texts", 1, 12, 250, "REPEAT('\\'', 512 * 1024)", 3},
    };
    auto& server = PrivateServer::shared();
    const fs::path dir = vb::testing::test_folder("qj_backup_pages");
    fs::remove_all(dir);
    fs::create_directories(dir);
    QJ_MYSQL::set_message_pump([] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ado::Connection src, dst;
        src.Open(server.fresh_database("qj_pages_src"));
        dst.Open(server.fresh_database("qj_pages_dst"));
        std::string create = "CREATE TABLE t (seq INT PRIMARY KEY";
        for (int i = 0; i < c.columns; ++i) create += ", c" + std::to_string(i) + (c.columns == 1 ? " MEDIUMTEXT" : " INT");
        create += ")";
        src.Execute(create);
        dst.Execute(create);
        src.Execute("SET SESSION max_recursive_iterations = 1000000;");
        std::string select = "seq";
        for (int i = 0; i < c.columns; ++i) select += std::string(", ") + c.value;
        src.Execute("INSERT INTO t WITH RECURSIVE n AS (SELECT 1 AS seq UNION ALL SELECT seq + 1 FROM n WHERE seq < " +
                    std::to_string(c.rows) + ") SELECT " + select + " FROM n;");

        vb::Ref<QJ_MYSQL> qj(new QJ_MYSQL());
        const fs::path file = dir / "dump.sql";
        ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, c.block)) << qj->ErrDescription();
        const Pages p = pages_of(file);
        EXPECT_GE(p.count, c.pages);
        EXPECT_LE(p.most_values, pelisk::dump_values_per_statement);
        EXPECT_LE(p.longest, pelisk::dump_page_target + (std::size_t(1) << 20) + 1024);

        // Read back as the program reads a backup: every value bound.
        qj->RestrictRestore({"t"});
        ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
        EXPECT_EQ(checksum(dst), checksum(src));
    }
    QJ_MYSQL::set_message_pump([] { win::DoEvents(); });
    fs::remove_all(dir);
}

}  // namespace
