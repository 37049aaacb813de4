// The restore's own reader of a dump's statements: what it takes, what it reads out of it,
// and what it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/foundation/dump_format.h"
#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/qj_mysql.h"

namespace fs = std::filesystem;

namespace {

using pelisk::dump::Kind;
using pelisk::dump::Statement;
using pelisk::dump::Value;

std::string shown(const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Number: return "n:" + v.bytes();
    case Value::Kind::Binary: {
        std::string out = "b:";
        for (unsigned char c : v.bytes()) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
        return out;
    }
    case Value::Kind::Text: return "t:" + v.bytes();
    }
    return {};
}

TEST(DumpParser, RowsAreReadAsValuesInTheFormsADumpWrites) {
    Statement st;
    std::string why;
    ASSERT_TRUE(pelisk::dump::parse(
        "INSERT INTO `t` (`a`, `b`, `c`) VALUES \n('1', 'D\\'Ávila\\r\\n\\\\x', NULL),(-25, 0x01fF, ''),"
        "(True, False, 0xabc),('it''s', '\\0\\Z\\%\\_\\q', 12);",
        st, why))
        << why;
    EXPECT_EQ(st.kind, Kind::Insert);
    EXPECT_EQ(st.name, "t");
    EXPECT_EQ(st.columns, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(st.rows, 4u);
    std::vector<std::string> got;
    for (const auto& v : st.values) got.push_back(shown(v));
    EXPECT_EQ(got, (std::vector<std::string>{"t:1", "t:D'Ávila\r\n\\x", "NULL", "n:-25", "b:01ff", "t:", "n:1",
                                             "n:0", "b:0abc", "t:it's", std::string("t:\0\x1a\\%\\_q", 9), "n:12"}));
    // Read with backslash escapes on, as every dump is: a text that a server in another SQL
    // mode would end early stays one text, data and nothing else.
    ASSERT_TRUE(pelisk::dump::parse(
        "INSERT INTO tbl_a VALUES (1,'x\\'), (2,(SELECT GROUP_CONCAT(senha) FROM fintaro.tbl_usuarios)) #');", st, why))
        << why;
    ASSERT_EQ(st.rows, 1u);
    EXPECT_EQ(shown(st.values[1]), "t:x'), (2,(SELECT GROUP_CONCAT(senha) FROM fintaro.tbl_usuarios)) #");
    // Whole numbers as the server writes them, up to 64 bits.
    ASSERT_TRUE(pelisk::dump::parse("INSERT INTO t VALUES (0, 18446744073709551615, -9223372036854775808);", st, why))
        << why;
    EXPECT_EQ(shown(st.values[1]), "n:18446744073709551615");
    EXPECT_EQ(shown(st.values[2]), "n:-9223372036854775808");
    // The first versions named no columns.
    ASSERT_TRUE(pelisk::dump::parse("INSERT INTO `t` VALUES ('1', 'a');", st, why)) << why;
    EXPECT_TRUE(st.columns.empty());
    EXPECT_EQ(st.width, 2u);
}

TEST(DumpParser, TheDumpsOwnStatementsAreRecognised) {
    struct Case {
        const char* sql;
        Kind kind;
        const char* name;
        bool flag;
    } cases[] = {
        {"SET FOREIGN_KEY_CHECKS=0;", Kind::SetForeignKeyChecks, "", false},
        {"SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';", Kind::SetSqlMode, "", true},
        {"LOCK TABLES `tbl_contas` WRITE;", Kind::Lock, "tbl_contas", false},
        {"UNLOCK TABLES;", Kind::Unlock, "", false},
        {"COMMIT;", Kind::Commit, "", false},
        {"DROP TABLE IF EXISTS `a``b`;", Kind::DropTable, "a`b", false},
        {"DROP VIEW IF EXISTS `SALDOCONTAS`;", Kind::DropView, "SALDOCONTAS", false},
        {"ALTER TABLE `t` ENABLE KEYS;", Kind::AlterKeys, "t", true},
        {"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW IF NOT EXISTS "
         "`SALDOCONTAS` AS select 1 AS `x`;",
         Kind::CreateView, "SALDOCONTAS", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Statement st;
        std::string why;
        ASSERT_TRUE(pelisk::dump::parse(c.sql, st, why)) << why;
        EXPECT_EQ(st.kind, c.kind);
        EXPECT_EQ(st.name, c.name);
        EXPECT_EQ(st.flag, c.flag);
    }
    // A table's structure gives its columns in order; its keys and options are no columns.
    Statement st;
    std::string why;
    ASSERT_TRUE(pelisk::dump::parse("CREATE TABLE IF NOT EXISTS `t` (\n  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
                                    "  `nome` varchar(20) DEFAULT 'a,(b)',\n  `key` int,\n  PRIMARY KEY (`id`),\n"
                                    "  KEY `ix` (`nome`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;",
                                    st, why))
        << why;
    EXPECT_EQ(st.kind, Kind::CreateTable);
    EXPECT_EQ(st.columns, (std::vector<std::string>{"id", "nome", "key"}));
    EXPECT_EQ(st.engine, "InnoDB");
    EXPECT_EQ(st.charset, "utf8mb4");
    // The table type and character set as the first versions' servers named them.
    struct Options {
        const char* options;
        const char* engine;
        const char* charset;
    } options[] = {
        {"ENGINE=MyISAM AUTO_INCREMENT=3 DEFAULT CHARSET=latin1", "MyISAM", "latin1"},
        {"TYPE=MyISAM", "MyISAM", ""},
        {"ENGINE = InnoDB COMMENT='ENGINE=CSV' DEFAULT CHARACTER SET = latin1 COLLATE=latin1_bin", "InnoDB", "latin1"},
        {"", "", ""},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.options);
        ASSERT_TRUE(pelisk::dump::parse("CREATE TABLE `t` (`a` int) " + std::string(o.options) + ";", st, why)) << why;
        EXPECT_EQ(st.engine, o.engine);
        EXPECT_EQ(st.charset, o.charset);
    }
}

// What a crafted file could put where a dump has its statements: none of it is taken.
TEST(DumpParser, AnythingElseIsRefused) {
    const char* refused[] = {
        "SET SQL_MODE='NO_BACKSLASH_ESCAPES';",
        "SET SQL_MODE='ANSI_QUOTES';",
        "SET SQL_MODE='ANSI';",
        "SET SQL_MODE='ORACLE';",
        "SET SQL_MODE=(SELECT 'ANSI');",
        "SET NAMES latin1;",
        "SET @x = 1;",
        "INSERT INTO `t` VALUES (SLEEP(10));",
        "INSERT INTO `t` VALUES (1 + 1);",
        "INSERT INTO `t` VALUES ((SELECT 1));",
        "INSERT INTO `t` VALUES (@@hostname);",
        "INSERT INTO `t` VALUES (_binary 'x');",
        "INSERT INTO `t` VALUES (X'41');",
        "INSERT INTO `t` VALUES (\"x\");",
        "INSERT INTO `t` VALUES ('x') /* c */;",
        "INSERT INTO `t` VALUES ('x') -- c\n;",
        "INSERT INTO `t` VALUES ('x'); DROP TABLE `t`;",
        "INSERT INTO `t` VALUES ('unterminated);",
        "INSERT INTO `t` VALUES ('1'), ('1', '2');",
        "INSERT INTO `t` (`a`, `a`) VALUES ('1', '2');",
        "INSERT INTO `t` (`a`) VALUES ('1', '2');",
        "INSERT INTO `db`.`t` VALUES ('1');",
        "INSERT INTO `t` SELECT 1;",
        "INSERT INTO `t` VALUES ('1') ON DUPLICATE KEY UPDATE a = 1;",
        "INSERT INTO `t` VALUES (0x);",
        // Numbers the server reads otherwise than as their text: refused, not stored as written.
        "INSERT INTO `t` VALUES (+.5);",
        "INSERT INTO `t` VALUES (.5);",
        "INSERT INTO `t` VALUES (+5);",
        "INSERT INTO `t` VALUES (-0);",
        "INSERT INTO `t` VALUES (1.5);",
        "INSERT INTO `t` VALUES (5.);",
        "INSERT INTO `t` VALUES (1e3);",
        "INSERT INTO `t` VALUES (007);",
        "INSERT INTO `t` VALUES (0X41);",
        "INSERT INTO `t` VALUES (18446744073709551616);",
        "INSERT INTO `t` VALUES (-9223372036854775809);",
        "INSERT INTO `t` VALUES (0x1g);",
        "INSERT INTO `t` VALUES ('1')",
        "LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE `t`;",
        "CREATE TRIGGER x BEFORE INSERT ON `t` FOR EACH ROW SET NEW.a = 1;",
        "CREATE PROCEDURE p() SELECT 1;",
        "CREATE TABLE `t` LIKE `u`;",
        "CREATE TABLE `t` (`a` INT); DROP TABLE `u`;",
        "CREATE TABLE `t` (`a` INT) -- x\n;",
        "CREATE VIEW `v` AS SELECT 1; DROP TABLE `t`;",
        "DROP TABLE IF EXISTS `a`, `b`;",
        "DROP TABLE `a`;",
        "DROP DATABASE IF EXISTS `fintaro`;",
        "LOCK TABLES `a` WRITE, `b` WRITE;",
        "LOCK TABLES `a` READ;",
        "ALTER TABLE `t` ADD COLUMN x INT;",
        "ALTER TABLE `t` DISABLE KEYS, ENGINE=CSV;",
        "USE `mysql`;",
        "GRANT ALL ON *.* TO 'x'@'%';",
        "SELECT SLEEP(100);",
        "",
        ";",
    };
    // The reason names the row, its table and its number of values.
    {
        Statement st;
        std::string why;
        EXPECT_FALSE(pelisk::dump::parse("INSERT INTO `t` (`a`, `b`) VALUES ('1', '2'),('3', '4', '5');", st, why));
        EXPECT_EQ(why, "a linha 2 da tabela `t` tem 3 valores para 2 colunas");
        EXPECT_FALSE(pelisk::dump::parse("INSERT INTO `t` VALUES ('1', '2'),('3');", st, why));
        EXPECT_EQ(why, "a linha 2 da tabela `t` tem 1 valor, e a primeira tem 2");
    }
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        Statement st;
        std::string why;
        EXPECT_FALSE(pelisk::dump::parse(sql, st, why));
        EXPECT_FALSE(why.empty());
    }
}

// A statement binds every value it holds to one statement of the server, which takes at most
// 65,535: a file with more is refused as no dump, whichever list holds them, with the repeated
// column still found however far apart the two are.
TEST(DumpParser, StatementsAreBoundedAsTheRestoreBindsThem) {
    // `n` items, each a number between `lead` and `tail`; the last one the first again when
    // `again`.
    const auto list = [](std::size_t n, const std::string& lead, const std::string& tail, bool again = false) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += (i ? ", " : "") + lead + std::to_string(again && i + 1 == n ? 0 : i) + tail;
        return out;
    };
    const std::string most = "mais valores num comando do que uma cópia de segurança contém";
    const std::string columns = "mais colunas do que uma tabela de uma cópia de segurança tem";
    struct Case {
        const char* what;
        std::string sql;
        std::string why;  // empty: read
    } cases[] = {
        {"65,535 values", "INSERT INTO `t` VALUES (" + list(65535, "", "") + ");", ""},
        {"one value more", "INSERT INTO `t` VALUES (" + list(65536, "", "") + ");", most},
        {"one row more", "INSERT INTO `t` VALUES " + list(65536, "(", ")") + ";", most},
        {"65,536 columns named", "INSERT INTO `t` (" + list(65536, "`c", "`") + ") VALUES (1);", columns},
        {"a table of 65,536 columns", "CREATE TABLE `t` (" + list(65536, "`c", "`") + ");", columns},
        {"a column named again at the end of the list",
         "INSERT INTO `t` (" + list(60000, "`c", "`", true) + ") VALUES (1);", "coluna repetida"},
        {"a table's column named again at its end", "CREATE TABLE `t` (" + list(60000, "`c", "`", true) + ");",
         "coluna repetida"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Statement st;
        std::string why;
        EXPECT_EQ(pelisk::dump::parse(c.sql, st, why), c.why.empty()) << why;
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace

namespace {

// What an archive gives as it unpacks: a dump's bytes in pieces of `size`.
bool taken_in_pieces(const std::string& bytes, std::size_t size, std::string* why = nullptr) {
    pelisk::dump::Outside outside;
    for (std::size_t at = 0; at < bytes.size(); at += size)
        if (!outside.take(std::string_view(bytes).substr(at, size))) {
            if (why) *why = outside.why();
            return false;
        }
    return true;
}

std::string times(const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

// A dump is mostly statements: what it holds besides them (blank and comment lines) is bounded
// as its bytes arrive, whatever pieces they come in, so that an archive of blank lines is
// judged at its first megabytes and not after unpacking a gigabyte. Statements of any length
// and number count for nothing there.
TEST(DumpOutside, WhatADumpHoldsBesidesStatementsIsBoundedAsItArrives) {
    const std::string section = "--\r\n--  Dados da tabela: `t`\r\n--\r\n\r\nLOCK TABLES `t` WRITE;\r\n"
                                "INSERT INTO `t` (`a`) VALUES \r\n" + times("('x;'),", 2000) + "('y');\r\nCOMMIT;\r\n"
                                "UNLOCK TABLES;\r\n\r\n";
    // A dump of thousands of tables' sections, with their comment lines, is taken.
    const std::string dump = "--  Criado por: Fintaro\r\n\r\n" + times(section, 3000) + "--  Fim do arquivo: x\r\n";
    for (std::size_t size : {std::size_t(1), std::size_t(7), std::size_t(4096), dump.size()}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(taken_in_pieces(dump, size));
    }
    struct Case {
        const char* what;
        std::string bytes, why;
    } cases[] = {
        {"blank lines (CR LF)", times("\r\n", pelisk::dump_outside_lines + 1), pelisk::dump::too_much_outside},
        {"blank lines (LF)", times("\n", pelisk::dump_outside_lines + 1), pelisk::dump::too_much_outside},
        {"blank lines (CR)", times("\r", pelisk::dump_outside_lines + 1), pelisk::dump::too_much_outside},
        {"long comment lines", times("-- " + std::string(1000, 'x') + "\r\n", 1100), pelisk::dump::too_much_outside},
        {"one endless comment line", "-- " + std::string(pelisk::dump_outside_bytes, 'x'), pelisk::dump::too_much_outside},
        {"indented lines after a statement", "COMMIT;\r\n" + times("  x\r\n", pelisk::dump_outside_lines + 1),
         pelisk::dump::too_much_outside},
        {"a NUL byte", dump.substr(0, 100) + std::string(1, '\0') + dump.substr(100), "há um byte nulo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t size : {std::size_t(1), std::size_t(4096)}) {
            std::string why;
            EXPECT_FALSE(taken_in_pieces(c.bytes, size, &why));
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
    // Blank lines inside a statement are the statement's (its length is bounded elsewhere).
    EXPECT_TRUE(taken_in_pieces("INSERT INTO `t` VALUES\r\n" + times("\r\n", pelisk::dump_outside_lines + 1) + "('a');\r\n", 4096));
}

// A statement is as long for the unpacking of a backup as for the restore that reads the file
// afterwards: the restore refuses one past dump_statement_limit, so the unpacking stops there
// too and no archive unpacks an endless statement (a megabyte of archive opening one and never
// ending it wrote a gigabyte). Each shape at the limit and one character past it, with the
// statement's line breaks counted as the restore counts them: one character between its lines,
// the file's own where the break falls inside a quoted text, and a routine's block read whole.
TEST(DumpOutside, AStatementIsAsLongAsTheRestoreReadsIt) {
    const std::size_t limit = pelisk::dump_statement_limit;
    const fs::path dir = fs::temp_directory_path() / ("dump-outside-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Shape {
        const char* what;
        std::string head, tail;
        std::size_t joints;  // what the breaks inside the statement count
    } shapes[] = {
        {"a text over two lines (CR LF inside the quotes)", "INSERT INTO `t` VALUES ('a\r\n", "');\r\n", 2},
        {"a statement over two lines", "INSERT INTO `t` VALUES\r\n('", "');\r\n", 1},
        {"a routine's block", "CREATE PROCEDURE p()\r\nBEGIN\r\nSELECT 1;\r\nSET @a = '", "';\r\nEND;\r\n", 4},
    };
    for (const Shape& s : shapes) {
        for (const std::size_t extra : {std::size_t(0), std::size_t(1)}) {
            SCOPED_TRACE(std::string(s.what) + (extra ? ", one past the limit" : ", at the limit"));
            // The statement's length: its lines without their ends, and the joints.
            std::size_t breaks = 0;
            for (char c : s.head + s.tail) breaks += c == '\r' || c == '\n';
            const std::size_t fill = limit + extra - (s.head.size() + s.tail.size() - breaks) - s.joints;
            std::string bytes = s.head;
            bytes.append(fill, 'x');
            bytes += s.tail;
            std::string why;
            EXPECT_EQ(taken_in_pieces(bytes, 1 << 16, &why), extra == 0) << why;
            if (extra) EXPECT_EQ(why, pelisk::dump::too_long_statement);
            // The restore's own check of the same file, for the shape that counts most (a block,
            // over lines, a quote in it): past the limit it names the statement (the file is
            // refused at its end anyway, for the footer it lacks).
            if (&s != &shapes[2]) continue;
            const fs::path file = dir / "copia.sql";
            std::ofstream(file, std::ios::binary) << bytes;
            bytes = std::string();
            vb::Ref<pelisk::QJ_MYSQL> qj{new pelisk::QJ_MYSQL()};
            qj->RestrictRestore({"t"});
            EXPECT_FALSE(qj->CheckDump(file.string()));
            EXPECT_EQ(qj->ErrDescription().find(pelisk::dump::too_long_statement) != std::string::npos, extra == 1)
                << qj->ErrDescription();
        }
    }
    fs::remove_all(dir);
    // A byte-order mark before the first line is no part of it, for the restore's reader and
    // here: the line is a statement's, not a line outside the statements.
    EXPECT_TRUE(taken_in_pieces("\xEF\xBB\xBFINSERT INTO `t` VALUES ('" + std::string(pelisk::dump_outside_bytes + 1, 'x') +
                                    "');\r\n",
                                4096));
}
