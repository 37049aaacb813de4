/*
 * Exercises QJ_MYSQL against a private database server and real files. The usual path is to fill a
 * source database, let Backup write a dump, check or edit its text, run Restore or CheckDump on
 * it, and compare the rows the server then returns. Recorded events show which statements were
 * sent, above all that none were when a file is refused. The fixtures build on one another: the
 * base one gives databases and a folder, the next a snapshot of session settings, the last a pair
 * of matching tables and a shared check for refusals. The message pump belongs to the whole
 * process, so set-up replaces it and tear-down puts it back.
 */
#include "pelisk2012/foundation/qj_mysql.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>
#include <zlib.h>

#include "pelisk2012/foundation/dump_testing.h"
#include "platform/base/test_folder_testing.h"
#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/data/ado_error.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;
using pelisk::QJ_MYSQL;

using vb::testing::read_file;

// Binary mode keeps the bytes as given, which the tests on CR LF, lone LF, lone CR and
// Windows-1252 text rely on. Whatever the file held before is replaced.
void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The dump's lines (CR LF ends).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits at CR LF only, so a bare LF stays inside its line. A final CR LF adds no empty last
    // line: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b". That is why back() is the footer
    // of a complete dump.
    while (start < text.size()) {
        std::size_t e = text.find("\r\n", start);
        // Text with no CR LF left becomes the last line. Then start ends up two past the size,
        // which ends the loop.
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(start, e - start));
        start = e + 2;
    }
    return out;
}

// The last line of every complete dump.
const std::string footer = "\r\n--  Fim do arquivo: 01/02/2024 10:20:30\r\n";

bool contains_line(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
}

// Records every event of an object.
struct Recorder {
    // The handlers hold this recorder's address, so it must stay where it was made: a copy or a
    // move would leave them writing to the first object. Events raised before it is constructed
    // are not in it, which lets a test begin its record at the step it cares about.
    explicit Recorder(QJ_MYSQL& q) {
        c1 = q.Status.connect([this](std::string s) { status.push_back(s); });
        c2 = q.ComandoSqlOnRestore.connect([this](std::string s) { commands.push_back(s); });
        // The pair is statements sent, then failures, in the order ExecuteSqlByLine raises them:
        // three statements with one refused arrive as {3, 1}.
        c3 = q.ErrorsOnExecuteSqlByLines.connect([this](std::int32_t t, std::int32_t e) {
            totals.push_back({t, e});
        });
    }
    std::vector<std::string> status, commands;
    std::vector<std::pair<int, int>> totals;
    // Declared after the vectors, so these are destroyed before them and the vectors outlive the
    // connections whose handlers fill them.
    com::ScopedConnection c1, c2, c3;
};

// A progress bar stand-in with Max and Value, reached late-bound as the real one is.
class FakeProgress : public com::Object {
public:
    // The -1 tells a property that was never set from one that was set to 0.
    int max = -1, value = -1, sets = 0;
    const com::DispatchTable* dispatch_table() const override {
        // Built on the first call and shared by all instances. That works because the bound
        // functions get their object as the parameter p and capture nothing.
        static com::DispatchTable table = [] {
            com::DispatchTable t("FakeProgress");
            t.let("Max", 1, com::DispatchTable::bind<FakeProgress>([](FakeProgress& p, com::Args& a) {
                 p.max = a.at(0).to_int32();
                 return vb::Variant();
             }))
                .let("Value", 2, com::DispatchTable::bind<FakeProgress>([](FakeProgress& p, com::Args& a) {
                    p.value = a.at(0).to_int32();
                    ++p.sets;
                    return vb::Variant();
                }));
            return t;
        }();
        return &table;
    }
};

// Gives each test an open source connection, the connection string of an empty destination, a
// folder and a fresh QJ_MYSQL. The destination is not opened here: a test that restores opens its
// own connection, so it can look at the session before and after, or open several to the same
// database.
class QjMysqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& server = PrivateServer::shared();
        src.Open(server.fresh_database("qj_src"));
        dst_string = server.fresh_database("qj_dst");
        // The process number keeps test programs that run side by side out of each other's files.
        // Tests within one process get the same folder name, so the removal in TearDown is what
        // gives the next one an empty folder.
        dir = fs::temp_directory_path() / ("qj-mysql-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // These tests are about the data; the window layer's pump is not theirs to test.
        QJ_MYSQL::set_message_pump([] {});
    }
    void TearDown() override {
        // The pump is set on the class and not on the object, so it outlives the test. It must be
        // replaced here because a test may have installed a function that refers to its own local
        // variables.
        QJ_MYSQL::set_message_pump([] { win::DoEvents(); });
        fs::remove_all(dir);
    }

    // Reads a whole result into memory, one inner vector per row in the server's order. A missing
    // optional is SQL NULL, which stays distinct from an empty text, so two results compare equal
    // only if their NULLs match as well. Queries whose order matters need their own ORDER BY.
    std::vector<std::vector<std::optional<std::string>>> rows(ado::Connection& db, const std::string& sql) {
        std::vector<std::vector<std::optional<std::string>>> out;
        auto rs = db.Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext()) {
            out.emplace_back();
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) out.back().push_back(rs->Fields(i).raw());
        }
        return out;
    }

    ado::Connection src;
    std::string dst_string;
    fs::path dir;
    vb::Ref<QJ_MYSQL> qj{new QJ_MYSQL()};
};

// Each case is a column type, the raw value and the literal expected in the dump. Text and numbers
// are both quoted, so a number keeps its exact digits and the text 'NULL' is not taken for the
// bare NULL of a missing value. Bytes turn into hexadecimal, as 01 ff into 0x01ff, but empty bytes
// into '', since 0x without digits is no value.
TEST(DumpValue, RendersEveryValueSoTheServerReadsItBackUnchanged) {
    struct Case {
        int type;
        // Raw values with a NUL or other control bytes are built with an explicit length. From a
        // plain literal the string would end at the first NUL, and the escape for it would go
        // untested.
        std::optional<std::string> raw;
        const char* dump;
    } cases[] = {
        {ado::adVarChar, std::nullopt, "NULL"},
        {ado::adVarChar, "NULL", "'NULL'"},
        {ado::adVarChar, "True", "'True'"},
        {ado::adVarChar, "False", "'False'"},
        {ado::adVarChar, "3,50", "'3,50'"},
        {ado::adVarChar, "", "''"},
        {ado::adVarChar, "C:\\a'b\r\n", "'C:\\\\a\\'b\\r\\n'"},
        {ado::adVarChar, std::string("z\0\x1a", 3), "'z\\0\\Z'"},
        {ado::adVarChar, "D'Ávila", "'D\\'Ávila'"},
        {ado::adDouble, "0.30000000000000004", "'0.30000000000000004'"},
        {ado::adNumeric, "-12.50", "'-12.50'"},
        {ado::adInteger, "1", "'1'"},
        {ado::adDBDate, "2024-01-31", "'2024-01-31'"},
        {ado::adDBTime, "-838:59:59", "'-838:59:59'"},
        {ado::adDBTimeStamp, "1999-12-31 23:59:58", "'1999-12-31 23:59:58'"},
        {ado::adLongVarBinary, std::string("\x01\xff", 2), "0x01ff"},
        {ado::adLongVarBinary, "", "''"},
        {ado::adLongVarBinary, std::nullopt, "NULL"},
        {ado::adBoolean, std::string("\x01", 1), "0x01"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelisk::dump_value(c.type, c.raw), c.dump) << c.dump;
}

// Pins the dump's text line by line, because Restore reads by lines and depends on where they
// begin and end. The data is small on purpose: a quote and an accent, a NULL, a binary value, a
// table without rows, a view whose name sorts first, and three rows written in blocks of two.
TEST_F(QjMysqlTest, DumpLayoutFollowsTheReadersRules) {
    src.Execute("CREATE TABLE t (id INT PRIMARY KEY, nome VARCHAR(20), foto LONGBLOB)");
    src.Execute("INSERT INTO t VALUES (1, 'Ana', NULL), (2, 'D''Ávila', 0x01FF)");
    src.Execute("CREATE TABLE vazia (id INT)");
    src.Execute("CREATE VIEW a_view AS SELECT id FROM t");  // listed before the tables
    // A comment that says 'view' must not make this table pass for a view: further down its rows
    // are expected in the dump like those of any other table.
    src.Execute("CREATE TABLE tres (id INT) COMMENT 'view'");
    src.Execute("INSERT INTO tres VALUES (1), (2), (3)");
    Recorder events(*qj);
    auto progress = vb::make_ref<FakeProgress>();
    fs::path file = dir / "dump.sql";
    // The 2 is the number of rows to a block. The last argument, blanks only, is the additional
    // information, and it must leave no line in the header.
    ASSERT_TRUE(qj->Backup(file.string(), src, progress, false, true, false, 2, "Fintaro", "   "))
        << qj->ErrDescription();
    std::string text = read_file(file);
    auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The first LF in the file must stand right behind the first CR, so the position before it
    // equals the position of the first CR LF.
    EXPECT_EQ(text.find('\n', 0) - 1, text.find("\r\n"));  // CR LF line ends
    EXPECT_EQ(lines[0], "--  Criado por: Fintaro");
    EXPECT_EQ(lines[1].rfind("--  Data/Hora: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("--  Versão do MySql: 10.", 0), 0u);
    EXPECT_EQ(lines[3], "--  Base de dados: qj_src");
    EXPECT_EQ(lines[4], "--  Versão do formato: 2");  // blank additional information writes no line
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "SET FOREIGN_KEY_CHECKS=0;");
    EXPECT_EQ(lines[7], "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';");

    // Character for character, with the columns named.
    auto at = std::find(lines.begin(), lines.end(), "LOCK TABLES `t` WRITE;");
    // From here at[n] is the line n places below the LOCK TABLES line. This check has to stop the
    // test, because indexing from end() would read outside the vector.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "INSERT INTO `t` (`id`, `nome`, `foto`) VALUES ");
    EXPECT_EQ(at[2], "('1', 'Ana', NULL),('2', 'D\\'Ávila', 0x01ff);");
    EXPECT_EQ(at[3], "COMMIT;");
    EXPECT_EQ(at[4], "UNLOCK TABLES;");

    // Three rows in blocks of two: a full block, then a block of one.
    at = std::find(lines.begin(), lines.end(), "LOCK TABLES `tres` WRITE;");
    ASSERT_NE(at, lines.end());
    // Three rows at two to a block: at[1] to at[3] are the first INSERT, its two rows and its
    // COMMIT, so the second INSERT is at[4] and its single row at[5].
    EXPECT_EQ(at[2], "('1'),('2');");
    EXPECT_EQ(at[4], "INSERT INTO `tres` (`id`) VALUES ");
    EXPECT_EQ(at[5], "('3');");
    // A table without rows gets its structure but no data section, so no INSERT without values is
    // written.
    EXPECT_FALSE(contains_line(lines, "--  Dados da tabela: `vazia`"));
    EXPECT_TRUE(contains_line(lines, "DROP TABLE IF EXISTS `vazia`;"));
    EXPECT_TRUE(contains_line(lines, "CREATE TABLE IF NOT EXISTS `vazia` ("));

    // The view comes after every table, then two empty lines, the checksum of every byte
    // before it and the footer.
    auto view = std::find(lines.begin(), lines.end(), "DROP VIEW IF EXISTS `a_view`;");
    ASSERT_NE(view, lines.end());
    // Both differences are distances from the first line, so the larger one is further down the
    // file. The last table by name order that holds rows has to come before the view.
    EXPECT_GT(view - lines.begin(), std::find(lines.begin(), lines.end(), "LOCK TABLES `tres` WRITE;") - lines.begin());
    EXPECT_EQ(lines[lines.size() - 4], "");
    EXPECT_EQ(lines[lines.size() - 3], "");
    const std::string lead = "--  Soma de verificação (CRC-32): ";
    ASSERT_EQ(lines[lines.size() - 2].rfind(lead, 0), 0u);
    // The last occurrence of the lead marks the checksum line, and the sum covers every byte
    // before it, the two empty lines and their line ends included. The checksum line itself and
    // the footer stay outside the sum.
    const std::string body = text.substr(0, text.rfind(lead));
    char sum[16];
    // The sum is written as eight capital hexadecimal digits with leading zeros. Eight digits and
    // the closing NUL fit in the 16 bytes.
    std::snprintf(sum, sizeof sum, "%08lX", ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
    EXPECT_EQ(lines[lines.size() - 2], lead + sum);
    EXPECT_EQ(lines.back().rfind("--  Fim do arquivo: ", 0), 0u);

    // The view counts among the four: a_view, t, tres and vazia. Its number follows the name
    // order, so it is announced as 1 of 4 although its text comes after the tables.
    EXPECT_EQ(events.status.back(), "O backup de 4 tabela(s) foi concluído.");
    EXPECT_TRUE(std::count(events.status.begin(), events.status.end(), "Efetuando backup da view (1 de 4): a_view"));
    EXPECT_EQ(progress->max, 100);
    EXPECT_EQ(progress->value, 100);
}

// All three switches are the reverse of those in the layout test. Together they bring in the
// statements that drop, create and select the database, and take out the DROP TABLE and the locked
// data section. The arguments left out also show the default for the additional information, which
// then does write its header line.
TEST_F(QjMysqlTest, DumpSwitches) {
    src.Execute("CREATE TABLE t (id INT)");
    src.Execute("INSERT INTO t VALUES (1)");
    fs::path file = dir / "s.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, true, false, true));
    auto lines = lines_of(read_file(file));
    EXPECT_EQ(lines[4], "--  Informações adicionais: Pelisk 2012 - Interface gráfica de objetos");
    auto set = std::find(lines.begin(), lines.end(), "SET FOREIGN_KEY_CHECKS=0;");
    ASSERT_NE(set, lines.end());
    EXPECT_EQ(set[1], "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';");
    EXPECT_EQ(set[3], "DROP DATABASE IF EXISTS `qj_src`;");
    EXPECT_EQ(set[4].rfind("CREATE DATABASE `qj_src`", 0), 0u);
    EXPECT_EQ(set[5], "USE `qj_src`;");
    EXPECT_FALSE(contains_line(lines, "DROP TABLE IF EXISTS `t`;"));
    EXPECT_FALSE(contains_line(lines, "LOCK TABLES `t` WRITE;"));

    // Without an open connection nothing is written and the failure is told.
    write_file(file, "kept");
    ado::Connection closed;
    Recorder events(*qj);
    EXPECT_FALSE(qj->Backup(file.string(), closed));
    EXPECT_EQ(read_file(file), "kept");
    EXPECT_EQ(events.status.back(), "Erro: " + std::to_string(static_cast<int>(ado::ErrorValue::ObjectClosed)));
    EXPECT_NE(qj->ErrDescription().find("Descrição: Operation is not allowed when the object is closed."), std::string::npos);
}

// Covers what happens to the file at the destination: a new one is readable by its owner alone, an
// existing one keeps the permissions it had, a read-only one is left as it is, and a link is
// followed and not replaced.
TEST_F(QjMysqlTest, BackupFilesFollowTheSavedFileRules) {
    src.Execute("CREATE TABLE t (id INT)");
    auto mode_of = [](const fs::path& p) {
        // Zeroed first, so a failed stat yields mode 0, which none of the expected modes equals.
        // The mask keeps the permission bits and drops the file type.
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    fs::path file = dir / "b.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    EXPECT_EQ(mode_of(file), 0600u);  // every row of the database: its owner's only
    // Set by hand to something other than the mode of a new file. If the second backup put a new
    // file in place without copying the mode, 0600 would come back here.
    fs::permissions(file, fs::perms(0640));
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    EXPECT_EQ(mode_of(file), 0640u);

    // A read-only backup is kept, as opening it for output fails.
    write_file(file, "kept");
    fs::permissions(file, fs::perms(0444));
    Recorder events(*qj);
    EXPECT_FALSE(qj->Backup(file.string(), src));
    EXPECT_EQ(events.status.back(), "Erro: 75");
    EXPECT_EQ(read_file(file), "kept");

    // Through a symbolic link the link stays and its target gets the dump.
    fs::permissions(file, fs::perms(0600));
    // The target is relative and is resolved from the link's own folder, so it means b.sql beside
    // the link and not in the working directory.
    fs::create_symlink("b.sql", dir / "link.sql");
    ASSERT_TRUE(qj->Backup((dir / "link.sql").string(), src)) << qj->ErrDescription();
    EXPECT_TRUE(fs::is_symlink(dir / "link.sql"));
    // The target held "kept" until now. A dump header at its start shows that the new content went
    // through the link.
    EXPECT_EQ(read_file(file).rfind("--  Criado por: ", 0), 0u);
}

// The full round trip: every kind of column at its limits, views, procedures and functions are
// dumped, restored into an empty database and compared by asking both servers the same question.
// Comparing query results and not dump text means a value that is written wrongly and read back
// wrongly still shows.
TEST_F(QjMysqlTest, BackupAndRestoreKeepEveryValue) {
    src.Execute(
        "CREATE TABLE tudo (id INT AUTO_INCREMENT PRIMARY KEY, ti TINYINT, si SMALLINT UNSIGNED,"
        " bi BIGINT, bu BIGINT UNSIGNED, f FLOAT, d DOUBLE, n DECIMAL(20,4), dt DATE, tm TIME,"
        " tm3 TIME(3), dtt DATETIME(6), ts TIMESTAMP NULL, y YEAR, c CHAR(5), vc VARCHAR(100),"
        " tx LONGTEXT, bn BINARY(3), vb VARBINARY(50), bl LONGBLOB, b1 BIT(1), b9 BIT(9),"
        " e ENUM('a','b c'), s SET('x','y')) CHARACTER SET utf8mb4");
    // Four rows: two with values at the ends of their ranges, one mostly NULL and one with zeros
    // and multi-byte text. The texts are chosen to be misread: 'NULL', 'True' and '3,50' are plain
    // text, one value begins like an SQL comment, and another holds CR, LF, CR LF, NUL, byte 26
    // and a semicolon at its end.
    src.Execute(
        "INSERT INTO tudo (ti, si, bi, bu, f, d, n, dt, tm, tm3, dtt, ts, y, c, vc, tx, bn, vb, bl,"
        " b1, b9, e, s) VALUES"
        " (-128, 65535, -9223372036854775808, 18446744073709551615, 1.1, 0.1 + 0.2,"
        "  1234567890123456.7891, '2024-02-29', '-838:59:59', '10:20:30.125',"
        "  '1000-01-01 00:00:00.000001', '2038-01-19 03:14:07', 1901, 'ab', 'NULL', 'True',"
        "  0x000102, X'', 0x00FF7F80, 1, b'101010101', 'b c', 'x,y'),"
        " (127, 0, 9223372036854775807, 0, -3.4e38, 1.7976931348623157e308, -0.0001,"
        "  '0000-00-00', '838:59:59', '00:00:00.001', '9999-12-31 23:59:59.999999', NULL, 2155, '',"
        "  'False', '3,50', 0x202020, 0x27, '', 0, 0, 'a', ''),"
        " (NULL, NULL, NULL, NULL, NULL, 5e-324, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
        "  'aspas '' \" e \\\\ barra', CONCAT('cr', CHAR(13), 'lf', CHAR(10), 'crlf', CHAR(13, 10),"
        "  'nul', CHAR(0), 'z', CHAR(26), ' fim;'), NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        " (0, 1, 1, 1, 0, -0.0, 0, '2000-01-01', '00:00:00', '00:00:00', '2000-01-01 00:00:00', NULL,"
        "  NULL, 'çãõé', 'Ação Ávila ü 😀', '-- não é comentário', NULL, 0x0D0A, 0x0D, NULL, NULL, NULL, NULL)");
    // 251 rows: one more than a block.
    src.Execute("CREATE TABLE muitos (id INT PRIMARY KEY, v VARCHAR(10))");
    // The seq_1_to_251 table is MariaDB's sequence engine, which yields the numbers 1 to 251
    // without a stored table. The backup below is asked for blocks of 250, so the last row needs a
    // second INSERT.
    src.Execute("INSERT INTO muitos SELECT seq, CONCAT('v', seq) FROM seq_1_to_251");
    src.Execute("CREATE TABLE vazia (id INT)");
    src.Execute("CREATE VIEW visao AS SELECT id, vc FROM tudo WHERE id > 1");
    // One line of the body starts at the margin with SELECT and ends in a semicolon, just like a
    // statement of its own. The restore has to keep everything from BEGIN to END together, or it
    // would send the procedure in pieces.
    src.Execute(
        "CREATE PROCEDURE conta_linhas(IN minimo INT)\n"
        "BEGIN\n"
        "  DECLARE total INT DEFAULT 0;\n"
        "SELECT COUNT(*) INTO total FROM muitos WHERE id >= minimo;\n"
        "  SELECT total;\n"
        "END");
    src.Execute(
        "CREATE FUNCTION dobro(x INT) RETURNS INT DETERMINISTIC\n"
        "BEGIN\n"
        "  RETURN x * 2;\n"
        "END");
    // A routine with no BEGIN and END, so its end must be recognised by the semicolon alone,
    // unlike the two above.
    src.Execute("CREATE FUNCTION soma1(x INT) RETURNS INT DETERMINISTIC RETURN x + 1");
    // Listed before the view it reads from.
    src.Execute("CREATE VIEW a_depende AS SELECT id FROM visao WHERE dobro(id) > 4");

    // Another database with routines of its own, and the server's sys schema: neither is
    // part of this dump.
    PrivateServer::shared().fresh_database("qj_other");
    // Its name appears nowhere else, so a single search of the dump for it shows whether routines
    // of other databases slipped in.
    PrivateServer::shared().admin("CREATE PROCEDURE qj_other.alheia() SELECT 1");

    fs::path file = dir / "full.sql";
    {
        // The inner block ends this recorder's life before the restore, which gets a recorder of
        // its own.
        Recorder backup_events(*qj);
        ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 250)) << qj->ErrDescription();
        const auto& st = backup_events.status;
        // Procedures and functions are counted apart: one procedure is 1 of 1, and soma1 is 2 of 2
        // after dobro.
        EXPECT_TRUE(std::count(st.begin(), st.end(), "Efetuando backup da procedure (1 de 1): conta_linhas"));
        EXPECT_TRUE(std::count(st.begin(), st.end(), "Efetuando backup da function (2 de 2): soma1"));
    }
    std::string dump = read_file(file);
    auto dump_lines = lines_of(dump);
    for (const char* l : {"--  Exclui a procedure: `conta_linhas`", "DROP PROCEDURE IF EXISTS `conta_linhas`;",
                          "--  Estrutura da function: `dobro`", "DROP FUNCTION IF EXISTS `soma1`;", "BEGIN", "END;"})
        EXPECT_TRUE(contains_line(dump_lines, l)) << l;
    EXPECT_EQ(dump.find("alheia"), std::string::npos);
    EXPECT_TRUE(vb::is_valid_utf8(dump));

    ado::Connection dst;
    dst.Open(dst_string);
    Recorder events(*qj);
    const auto restored = qj->Restore(file.string(), dst, {}, false);
    ASSERT_TRUE(restored) << qj->ErrDescription();
    EXPECT_EQ(restored.refused, 0);
    EXPECT_EQ(events.status.back(), "Cópia de segurança restaurada com sucesso.");
    // The dump's comment lines are read but must not be sent as commands.
    for (const auto& c : events.commands) EXPECT_NE(c.rfind("--", 0), 0u);

    // Sorting by the first column, the id in all five, gives both servers the same row order. The
    // views are queried too, so they must work and not just exist.
    for (const char* table : {"tudo", "muitos", "vazia", "visao", "a_depende"}) {
        std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1";
        EXPECT_EQ(rows(src, sql), rows(dst, sql)) << table;
    }
    // Doubles compared by the server as numbers, not only as text.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM tudo WHERE d = 0.1 + 0.2")[0][0], "1");
    EXPECT_EQ(rows(dst, "SELECT tx IS NULL, tx = 'True' FROM tudo WHERE id = 1")[0],
              (std::vector<std::optional<std::string>>{"0", "1"}));
    // The third column of SHOW CREATE PROCEDURE and SHOW CREATE FUNCTION is the routine's full
    // text. Comparing it shows that line breaks and indentation inside the body came through.
    for (const char* q : {"SHOW CREATE PROCEDURE conta_linhas", "SHOW CREATE FUNCTION dobro",
                          "SHOW CREATE FUNCTION soma1"})
        EXPECT_EQ(rows(src, q)[0][2], rows(dst, q)[0][2]) << q;
    EXPECT_EQ(rows(dst, "SELECT dobro(21), soma1(1)")[0], (std::vector<std::optional<std::string>>{"42", "2"}));
    // Of the ids 1 to 251, two are 250 or more, so this also shows that the row of the second
    // block arrived.
    EXPECT_EQ(rows(dst, "CALL conta_linhas(250)")[0][0], "2");
    EXPECT_EQ(rows(dst, "SHOW CREATE TABLE tudo")[0][1], rows(src, "SHOW CREATE TABLE tudo")[0][1]);

    // Restoring the same dump again over the restored data gives the same data.
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    // The dump drops each table before it makes it again, so a second run leaves the same rows and
    // neither doubles them nor meets a duplicate key.
    EXPECT_EQ(rows(src, "SELECT * FROM tudo ORDER BY 1"), rows(dst, "SELECT * FROM tudo ORDER BY 1"));
}

// Shows how lines are put together into statements. A statement starts at the margin, takes in the
// lines that follow and ends with the semicolon that closes it; for a routine that is the one
// after END. Comments and blank lines are skipped, and so is a line indented outside a statement:
// row 99 never reaches the table.
TEST_F(QjMysqlTest, RestoreJoinsStatementsAndReportsRefusedOnes) {
    ado::Connection dst;
    dst.Open(dst_string);
    fs::path file = dir / "script.sql";
    write_file(file,
               "-- comment\r\n"
               "\r\n"
               "SET FOREIGN_KEY_CHECKS=0;\r\n"
               "CREATE TABLE t (\r\n"
               "  id INT,\r\n"
               "  s VARCHAR(20)\r\n"
               ");\r\n"
               " INSERT INTO t VALUES (99, 'indented: not a statement');\r\n"
               "INSERT INTO t VALUES \r\n"
               "(1, 'a'),(2, 'b');\r\n"
               "INSERT INTO nowhere VALUES (1);\r\n"
               "CREATE PROCEDURE p()\r\n"
               "BEGIN\r\n"
               "  SELECT 1;\r\n"
               "END;\r\n"
               "INSERT INTO t VALUES (3, 'c');\r\n" + footer);
    Recorder events(*qj);
    const auto restored = qj->Restore(file.string(), dst, {}, true);
    EXPECT_TRUE(restored);
    EXPECT_EQ(restored.refused, 1);
    // The refused statement is announced like the others, so it is one of the six and stands at
    // index 3, between the INSERT at 2 and the procedure at 4.
    EXPECT_EQ(events.commands.size(), 6u);
    EXPECT_EQ(events.commands[0], "SET FOREIGN_KEY_CHECKS=0;");
    // Lines are joined with a single LF whatever the file uses, so the text sent to the server
    // differs from the file's CR LF.
    EXPECT_EQ(events.commands[1], "CREATE TABLE t (\n  id INT,\n  s VARCHAR(20)\n);");
    EXPECT_EQ(events.commands[2], "INSERT INTO t VALUES \n(1, 'a'),(2, 'b');");
    EXPECT_EQ(events.commands[4], "CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\nEND;");
    // Rows 1, 2 and 3. A count of 4 would mean that the indented line had run.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "3");
    EXPECT_TRUE(std::count(events.status.begin(), events.status.end(), "Erro: -2147467259"));
    // The description of a skipped refusal is still there after a restore that succeeded, so a
    // caller can show what was left out.
    EXPECT_NE(qj->ErrDescription().find("Sql: INSERT INTO nowhere"), std::string::npos);
    EXPECT_EQ(events.status.back(), "Cópia de segurança restaurada com 1 comando(s) recusado(s).");

    // Without IgnoreError the first refusal ends the restore.
    dst.Execute("DROP TABLE t");
    dst.Execute("DROP PROCEDURE p");
    EXPECT_FALSE(qj->Restore(file.string(), dst, {}, false));
    EXPECT_EQ(qj->ErrDescription(),
              "Mensagem original de erro:\r\n-\r\nLinha: 30\r\nNúmero: -2147467259\r\nDescrição: "
              "[MySQL][ODBC 5.1 Driver][mysqld-" + dst.server_version() +
                  "]Table 'qj_dst.nowhere' doesn't exist\r\nSql: INSERT INTO nowhere VALUES (1);");
    // The two rows of the first INSERT. The run ended at the missing table, so the INSERT of row 3
    // was not reached.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "2");  // what ran before stays

    // A file that ends inside a statement ends the restore; nothing half-built is sent.
    write_file(file, "INSERT INTO t VALUES \r\n(5, 'x')");
    EXPECT_FALSE(qj->Restore(file.string(), dst, {}, false));
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "2");
    // Being told to skip refused statements does not help here: a file that is not there fails in
    // both modes.
    EXPECT_FALSE(qj->Restore((dir / "missing.sql").string(), dst, {}, true));
}

// A COMMIT is left out only where it has nothing to do: in a transaction the file opened,
// or with autocommit off, it commits, and another session sees the row right after it.
TEST_F(QjMysqlTest, RestoreCommitsWhereTheFileHasATransactionOpen) {
    // The second connection plays the other session. It sees a row of the first one only after a
    // commit, which makes it the witness of whether the COMMIT reached the server.
    ado::Connection dst, other;
    dst.Open(dst_string);
    other.Open(dst_string);
    for (const char* opening : {"SET autocommit=0;", "START TRANSACTION;"}) {
        dst.Execute("DROP TABLE IF EXISTS t");
        // InnoDB is named because the test needs a transactional table: in a MyISAM table the row
        // would be visible to others with no commit at all.
        dst.Execute("CREATE TABLE t (id INT) ENGINE=InnoDB");
        fs::path file = dir / "transaction.sql";
        write_file(file, std::string(opening) + "\r\nINSERT INTO t VALUES (1);\r\nCOMMIT;\r\nDO 0;\r\n" + footer);
        std::string seen;
        com::ScopedConnection c = qj->ComandoSqlOnRestore.connect([&](std::string s) {
            // DO 0 does nothing on the server and serves as a marker right behind the COMMIT. When
            // it is announced, the other session must already count one row. Looking after the
            // restore has ended would prove less, since the row could have been committed later.
            if (s == "DO 0;") seen = rows(other, "SELECT COUNT(*) FROM t")[0][0].value_or("");
        });
        ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << opening << qj->ErrDescription();
        EXPECT_EQ(seen, "1") << opening;
    }
}

// The bytes e7, e3 and c1 are ç, ã and Á in Windows-1252 and are not valid UTF-8 in this place.
// The restore has to notice that and convert the text, or the server would get broken characters.
TEST_F(QjMysqlTest, RestoreReadsWindows1252Dumps) {
    ado::Connection dst;
    dst.Open(dst_string);
    dst.Execute("CREATE TABLE t (s VARCHAR(20))");
    fs::path file = dir / "old.sql";
    write_file(file, "INSERT INTO t VALUES ('A\xe7\xe3o \xc1vila');\r\n" + footer);
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    EXPECT_EQ(rows(dst, "SELECT s FROM t")[0][0], "Ação Ávila");
}

// Three statements count and the # line does not, so the totals are 3 and 1. The indented
// statement runs here, whereas Restore ignores such a line. The failure in the middle does not
// stop the run: rows 1 and 3 are both in the table.
TEST_F(QjMysqlTest, ExecuteSqlByLineCountsFailures) {
    src.Execute("CREATE TABLE t (id INT)");
    fs::path file = dir / "update.sql";
    write_file(file, "INSERT INTO t VALUES (1);\r\n# note\r\nINSERT INTO missing VALUES (2);\r\n   INSERT INTO t VALUES (3);\r\n");
    Recorder events(*qj);
    auto progress = vb::make_ref<FakeProgress>();
    EXPECT_EQ(qj->ExecuteSqlByLine(file.string(), src, progress), 1);
    ASSERT_EQ(events.totals.size(), 1u);
    EXPECT_EQ(events.totals[0], (std::pair<int, int>{3, 1}));
    EXPECT_EQ(events.commands,
              (std::vector<std::string>{"INSERT INTO t VALUES (1);",
                                        "INSERT INTO missing VALUES (2); Erro:-2147467259",
                                        "INSERT INTO t VALUES (3);"}));
    EXPECT_EQ(events.status.front(), "Atualizando base de dados...");
    EXPECT_EQ(progress->value, 100);
    EXPECT_EQ(rows(src, "SELECT COUNT(*) FROM t")[0][0], "2");

    // Cleared so that index 0 below belongs to the second call. A missing file raises the totals
    // too, with nothing run and nothing failed.
    events.totals.clear();
    EXPECT_EQ(qj->ExecuteSqlByLine((dir / "none.sql").string(), src), 0);
    EXPECT_EQ(events.totals[0], (std::pair<int, int>{0, 0}));
}

// Takes the table members through one database: optimise, repair, change of engine, and flush.
// Messages number each table by its place in the name order, and a run ends with one closing
// message or with an error.
TEST_F(QjMysqlTest, MaintenanceMembers) {
    // The third name is a reserved word of SQL, so a member that left out the backquotes around
    // table names would fail on it.
    for (const char* t : {"a", "b", "order"}) src.Execute(std::string("CREATE TABLE `") + t + "` (id INT) ENGINE=InnoDB");
    Recorder events(*qj);
    ASSERT_TRUE(qj->OptimizeTables(src)) << qj->ErrDescription();
    EXPECT_EQ(std::vector<std::string>(events.status.begin(), events.status.end()),
              (std::vector<std::string>{"Otimizando tabela (1 de 3): a", "Otimizando tabela (2 de 3): b",
                                        "Otimizando tabela (3 de 3): order", "Tabelas otimizadas com sucesso."}));
    events.status.clear();
    ASSERT_TRUE(qj->RepairTables(src, {}, pelisk::MYSQL_TYPE_REPAIR::EXTENDED)) << qj->ErrDescription();
    EXPECT_EQ(events.status.back(), "Tabelas reparadas com sucesso.");
    ASSERT_TRUE(qj->AlterTablesEngine(src, pelisk::MYSQL_TABLE_ENGINE::MYISAM)) << qj->ErrDescription();
    EXPECT_EQ(rows(src, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'qj_src' AND ENGINE = 'MyISAM'")[0][0], "3");

    // A view has no storage: the table members pass over it (its place still counts).
    src.Execute("CREATE VIEW v AS SELECT 1");
    events.status.clear();
    ASSERT_TRUE(qj->AlterTablesEngine(src, pelisk::MYSQL_TABLE_ENGINE::INNODB)) << qj->ErrDescription();
    // The view is the fourth by name. The total therefore reads 4, but no message with place 4
    // appears between the last table and the closing text.
    EXPECT_EQ(std::vector<std::string>(events.status.begin(), events.status.end()),
              (std::vector<std::string>{"Alterando tabela (1 de 4): a", "Alterando tabela (2 de 4): b",
                                        "Alterando tabela (3 de 4): order", "Engine das tabelas alterado com sucesso."}));
    ASSERT_TRUE(qj->OptimizeTables(src)) << qj->ErrDescription();
    // An engine the server does not have: the member stops at the first table and says so.
    events.status.clear();
    EXPECT_FALSE(qj->AlterTablesEngine(src, pelisk::MYSQL_TABLE_ENGINE::ISAM));
    EXPECT_EQ(events.status.back().rfind("Erro: ", 0), 0u);
    EXPECT_NE(qj->ErrDescription().find("Número: "), std::string::npos);
    // This would be refused or would wait if the failed change of engine had left the table locked
    // for this session.
    src.Execute("INSERT INTO a VALUES (1)");  // no table is left locked

    events.status.clear();
    // A kind that Flush does not take. It is reported as a Status event with an error number; no
    // exception reaches the caller.
    qj->Flush(src, static_cast<pelisk::MYSQL_FLUSH>(8));
    EXPECT_EQ(events.status, (std::vector<std::string>{"Erro: 50015"}));
    // The kinds the program sends around a restore all run.
    events.status.clear();
    for (auto kind : {pelisk::MYSQL_FLUSH::FLUSH_HOSTS, pelisk::MYSQL_FLUSH::FLUSH_LOGS,
                      pelisk::MYSQL_FLUSH::FLUSH_TABLES, pelisk::MYSQL_FLUSH::FLUSH_QUERY_CACHE})
        qj->Flush(src, kind);
    // The message behind << is evaluated only if the check fails, and then the list is not empty,
    // so front() has an element to return.
    EXPECT_TRUE(events.status.empty()) << events.status.front();
}

TEST_F(QjMysqlTest, LongWorkPumpsMessages) {
    src.Execute("CREATE TABLE muitos (id INT PRIMARY KEY, v VARCHAR(10))");
    src.Execute("INSERT INTO muitos SELECT seq, CONCAT('v', seq) FROM seq_1_to_400");
    int pumped = 0;
    // Takes the place of the empty pump from SetUp. The function refers to a local counter, so it
    // must not stay installed after this test; TearDown replaces it.
    QJ_MYSQL::set_message_pump([&] { ++pumped; });
    // Time passes while a handler runs, as it would with a busy window.
    auto slow = qj->Status.connect([](std::string) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    EXPECT_TRUE(qj->Backup((dir / "pump.sql").string(), src));
    slow.disconnect();
    // Only more than none is asked for: how often the pump runs depends on the speed of the
    // machine.
    EXPECT_GT(pumped, 0);
}

// Reaches the members as a late-bound caller does, by number and by name, with arguments in
// Variants. Results must match the direct calls: the same error from Flush, a count from
// ExecuteSqlByLine, true from Backup.
TEST_F(QjMysqlTest, LateBoundCallsReachTheMembers) {
    auto db = vb::make_ref<ado::Connection>();
    db->Open(dst_string);
    Recorder events(*qj);
    com::Args flush{vb::Variant(db), vb::Variant(8)};
    // The numeric id leads to Flush: connection and kind 8 give the same event as the direct call
    // in the maintenance test.
    com::invoke(*qj, 0x60030004, com::InvokeKind::Method, flush);
    EXPECT_EQ(events.status, (std::vector<std::string>{"Erro: 50015"}));
    fs::path file = dir / "late.sql";
    write_file(file, "CREATE TABLE t (id INT);\r\nINSERT INTO t VALUES (1);\r\n" + footer);
    auto progress = vb::make_ref<FakeProgress>();
    // The name is written in lower case on purpose, since late-bound names are found without
    // regard to case.
    EXPECT_EQ(com::call(*qj, "executesqlbyline", {vb::Variant(file.string()), vb::Variant(db), vb::Variant(progress)}).to_int32(), 0);
    EXPECT_EQ(progress->value, 100);
    EXPECT_TRUE(com::call(*qj, "Backup", {vb::Variant((dir / "late-dump.sql").string()), vb::Variant(db)}).to_bool());
    // After the success just before, the description must be empty.
    EXPECT_EQ(com::call(*qj, "ErrDescription").to_string(), "");
    // The count of refused statements reaches late-bound callers too.
    write_file(file, "INSERT INTO nowhere VALUES (1);\r\nINSERT INTO t VALUES (2);\r\n" + footer);
    // An object argument that is left out is passed as nothing and the flag after it still lands
    // in its place. The first statement is refused and skipped, so the result is true.
    EXPECT_TRUE(com::call(*qj, "Restore", {vb::Variant(file.string()), vb::Variant(db), vb::Variant::nothing(),
                                           vb::Variant(true)})
                    .to_bool());
    // Through this door Restore yields a plain true or false, so the number of refused statements
    // has to be asked for separately.
    EXPECT_EQ(com::call(*qj, "RestoreErrors").to_int32(), 1);
    // Not a connection: the runtime's "object required".
    EXPECT_THROW(com::call(*qj, "OptimizeTables", {vb::Variant(5)}), vb::Error);
}

// A backup is one moment: an entry and its instalment that another session saves while the
// backup runs are in it together or not at all, never the instalment alone.
TEST_F(QjMysqlTest, ABackupIsOneMoment) {
    // The prefixes fix the order in which the tables are dumped: entries first, instalments
    // second. The other session's save can then fall exactly between the two.
    src.Execute("CREATE TABLE a_lancamentos (id INT PRIMARY KEY)");
    src.Execute("CREATE TABLE b_parcelas (id INT PRIMARY KEY, lancamento INT)");
    src.Execute("INSERT INTO a_lancamentos VALUES (1)");
    src.Execute("INSERT INTO b_parcelas VALUES (1, 1)");
    ado::Connection other;
    other.Open(src.ConnectionString);
    // Saved once the entries are in the dump and before the instalments are read.
    auto save = qj->Status.connect([&](std::string s) {
        // Runs inside Backup, at the announcement of the second table. Without one snapshot for
        // the whole backup, the dump would hold entry 1 alone but instalments 1 and 2, the second
        // belonging to no entry.
        if (!std::string_view(s).starts_with("Efetuando backup da tabela (2 de 2)")) return;
        other.BeginTrans();
        other.Execute("INSERT INTO a_lancamentos VALUES (2)");
        other.Execute("INSERT INTO b_parcelas VALUES (2, 2)");
        other.CommitTrans();
    });
    // The caller is inside a transaction of its own, which the backup leaves as it was.
    src.BeginTrans();
    // Row 3 is never committed. It must be missing from the dump and must vanish with the rollback
    // below; it would survive if Backup had committed the caller's transaction on the way.
    src.Execute("INSERT INTO a_lancamentos VALUES (3)");
    fs::path file = dir / "moment.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    save.disconnect();
    src.RollbackTrans();
    // Row 2 came from the other session and row 3 was rolled back, so the caller's transaction was
    // still open when Backup returned.
    EXPECT_EQ(rows(src, "SELECT GROUP_CONCAT(id ORDER BY id) FROM a_lancamentos")[0][0], "1,2");

    ado::Connection dst;
    dst.Open(dst_string);
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    // Neither row 2, saved while the backup ran, nor the uncommitted row 3 is in the dump. The
    // instalments stop at 1 as well, so both tables show the same moment.
    EXPECT_EQ(rows(dst, "SELECT GROUP_CONCAT(id ORDER BY id) FROM a_lancamentos")[0][0], "1");
    EXPECT_EQ(rows(dst, "SELECT GROUP_CONCAT(id ORDER BY id) FROM b_parcelas")[0][0], "1");
}

TEST_F(QjMysqlTest, LosingTheServerDuringABackupKeepsThePreviousFile) {
    // The test kills its server, so it starts one for itself; the shared one must stay up for the
    // other tests.
    PrivateServer own;
    ado::Connection db;
    db.Open(own.fresh_database("lost"));
    db.Execute("CREATE TABLE a (id INT)");
    db.Execute("CREATE TABLE b (id INT)");
    db.Execute("INSERT INTO b VALUES (1)");
    fs::path file = dir / "backup.sql";
    write_file(file, "previous good backup");
    auto kill = qj->Status.connect([&](std::string s) {
        // By now table a has been handled, so the failure comes with part of the dump already
        // made.
        if (std::string_view(s).starts_with("Efetuando backup da tabela (2 de 2)")) own.server().Kill();
    });
    EXPECT_FALSE(qj->Backup(file.string(), db));
    kill.disconnect();
    EXPECT_EQ(read_file(file), "previous good backup");
    EXPECT_NE(qj->ErrDescription().find("MySQL server"), std::string::npos) << qj->ErrDescription();
    // The folder must hold exactly one entry, the previous backup. A second one would be what the
    // interrupted backup had been writing.
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left behind

    // A restore that loses its server ends at once with the server's text, even when
    // refused statements are being skipped.
    own.server().Start();
    ASSERT_TRUE(own.server().WaitUntilReady(std::chrono::seconds(60)));
    ado::Connection again;
    again.Open(own.connection_string("lost"));
    std::string dump;
    // Fifty statements leave forty after the kill at the tenth, plenty to show whether the restore
    // really stops.
    for (int i = 0; i < 50; ++i) dump += "INSERT INTO b VALUES (" + std::to_string(i) + ");\r\n";
    dump += footer;
    write_file(dir / "restore.sql", dump);
    int sent = 0;
    auto kill_again = qj->ComandoSqlOnRestore.connect([&](std::string) {
        if (++sent == 10) own.server().Kill();
    });
    EXPECT_FALSE(qj->Restore((dir / "restore.sql").string(), again, {}, true));
    // A lost connection is not a refused statement. If it were skipped like one, the remaining
    // statements would be announced and the count would pass ten.
    EXPECT_EQ(sent, 10);
    EXPECT_NE(qj->ErrDescription().find("MySQL server"), std::string::npos) << qj->ErrDescription();
    fs::remove(dir / "restore.sql");
    // Once the server is back the connection works again.
    own.server().Start();
    ASSERT_TRUE(own.server().WaitUntilReady(std::chrono::seconds(60)));
    // The same connection object is used, not a new one. The value 1 is the server's default for a
    // session, so no setting of the broken restore is left on it.
    EXPECT_EQ(rows(again, "SELECT @@SESSION.foreign_key_checks")[0][0], "1");

    // A destination that cannot be written fails the same way.
    EXPECT_FALSE(qj->Backup((dir / "no" / "such" / "dir.sql").string(), src));
}

}  // namespace

namespace {

// Adds a snapshot of the session to the base fixture. Restore runs on the caller's own connection,
// so these tests take the snapshot before and after and expect no difference.
class QjMysqlRestoreTest : public QjMysqlTest {
protected:
    // The settings a dump or script may change on the restoring connection.
    std::vector<std::optional<std::string>> session_state(ado::Connection& db) {
        // The result is a single row, so two snapshots compare with one ==. A setting that Restore
        // learns to put back should be added here, or no test will notice when it does not.
        return rows(db,
                    "SELECT DATABASE(), @@SESSION.foreign_key_checks, @@SESSION.unique_checks,"
                    " @@SESSION.sql_mode, @@SESSION.autocommit, @@SESSION.time_zone,"
                    " @@SESSION.character_set_client, @@SESSION.character_set_results,"
                    " @@SESSION.collation_connection")[0];
    }
};

// Follows the values that a plain copy of rows loses: a key of 0, computed columns, an invisible
// column, and the SQL mode a routine was made in. A second part takes the mode, format and
// checksum lines out of the dump and expects the same rows.
TEST_F(QjMysqlRestoreTest, RoundTripKeepsZeroKeysGeneratedColumnsAndRoutineModes) {
    // The server computes dobro and maiusculo and refuses a value given for them, so the dump may
    // not supply one. The invisible column is the opposite case: SELECT * leaves it out, so it has
    // to be asked for by name or its values would fall back to 7.
    src.Execute(
        "CREATE TABLE categorias (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(20),"
        " dobro INT AS (id * 2) VIRTUAL, maiusculo VARCHAR(20) AS (UPPER(nome)) STORED,"
        " oculto INT INVISIBLE DEFAULT 7, UNIQUE KEY (maiusculo))");
    // Without this mode the server takes a 0 in an AUTO_INCREMENT column as a request for the next
    // number, and the category would be stored under another key.
    src.Execute("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_AUTO_VALUE_ON_ZERO')");
    // Category 0 stands for "none" in the application's tables.
    src.Execute("INSERT INTO categorias (id, nome, oculto) VALUES (0, 'nenhuma', 1), (5, 'casa', 2)");
    // A routine keeps the SQL mode of the moment it was created. This mode is set for the
    // procedure below and then given back, so the backup runs under a different one and has to
    // carry the routine's own.
    src.Execute("SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_DATE'");
    src.Execute("INSERT INTO categorias (nome) VALUES ('lazer')");
    src.Execute("CREATE PROCEDURE modo()\nBEGIN\n  SELECT @@SESSION.sql_mode;\nEND");
    src.Execute("SET SESSION sql_mode = DEFAULT");

    fs::path file = dir / "zero.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src)) << qj->ErrDescription();
    ado::Connection dst;
    dst.Open(dst_string);
    const auto before = session_state(dst);
    const auto restored = qj->Restore(file.string(), dst, {}, false);
    ASSERT_TRUE(restored) << qj->ErrDescription();
    EXPECT_EQ(restored.refused, 0);
    EXPECT_EQ(session_state(dst), before);  // foreign-key checks and SQL mode as they were

    const std::string sql = "SELECT id, nome, dobro, maiusculo, oculto FROM categorias ORDER BY id";
    EXPECT_EQ(rows(dst, sql), rows(src, sql));
    // The computed columns come out right for the zero key: 0 * 2 is 0, and the name in capitals
    // is NENHUMA. The last value is the stored 1 and not the default 7.
    EXPECT_EQ(rows(dst, sql)[0],
              (std::vector<std::optional<std::string>>{"0", "nenhuma", "0", "NENHUMA", "1"}));
    EXPECT_EQ(rows(dst, "SHOW CREATE TABLE categorias")[0][1], rows(src, "SHOW CREATE TABLE categorias")[0][1]);
    // The routine runs in the mode it was made in.
    EXPECT_EQ(rows(dst, "SHOW CREATE PROCEDURE modo")[0][1], rows(src, "SHOW CREATE PROCEDURE modo")[0][1]);
    EXPECT_EQ(rows(dst, "CALL modo()")[0][0], "STRICT_ALL_TABLES,NO_ZERO_DATE");
    // New rows still get the next key.
    dst.Execute("INSERT INTO categorias (nome) VALUES ('novo')");
    // The keys in the dump were 0, 5 and 6, the last one given to 'lazer' by the server, so the
    // next one is 7.
    EXPECT_EQ(rows(dst, "SELECT id FROM categorias WHERE nome = 'novo'")[0][0], "7");

    // A dump written before the dump carried the mode (or a checksum) keeps the keys as well.
    std::string old = read_file(file);
    std::size_t at;
    for (const char* line : {"SET SQL_MODE=", "--  Soma de verificação", "--  Versão do formato"})
        while ((at = old.find(line)) != std::string::npos) old.erase(at, old.find("\r\n", at) + 2 - at);
    write_file(file, old);
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    EXPECT_EQ(rows(dst, sql), rows(src, sql));
    EXPECT_EQ(session_state(dst), before);
}

// Restores a script that changes eight things about the session and then fails while a table is
// locked, once stopping there and once going on. In both cases the connection must come back as it
// was, with no lock kept and the rows already inserted still there.
TEST_F(QjMysqlRestoreTest, EveryExitUnlocksAndPutsTheSessionBack) {
    ado::Connection dst;
    dst.Open(dst_string);
    dst.Execute("CREATE TABLE t (id INT)");
    dst.Execute("CREATE TABLE outra (id INT)");
    const auto before = session_state(dst);
    fs::path file = dir / "locked.sql";
    // Settings changed, tables locked, and a statement the server refuses while they are.
    write_file(file,
               "SET FOREIGN_KEY_CHECKS=0;\r\n"
               "SET UNIQUE_CHECKS=0;\r\n"
               "SET time_zone='+05:00';\r\n"
               "SET NAMES latin1;\r\n"
               "SET autocommit=0;\r\n"
               "SET SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\r\n"
               "LOCK TABLES `t` WRITE;\r\n"
               "INSERT INTO `t` VALUES ('1');\r\n"
               "INSERT INTO `outra` VALUES ('2');\r\n"
               "INSERT INTO `t` VALUES ('3');\r\n" +
                   footer);
    ado::Connection other;
    other.Open(dst_string);
    // Short waits turn a lock that was left behind into an error after about two seconds; with the
    // usual limits the test would seem to hang.
    other.Execute("SET SESSION lock_wait_timeout = 2, innodb_lock_wait_timeout = 2");
    for (bool ignore_error : {false, true}) {
        SCOPED_TRACE(ignore_error ? "skipping refused statements" : "stopping at the first");
        const auto restored = qj->Restore(file.string(), dst, {}, ignore_error);
        EXPECT_EQ(restored.done, ignore_error);
        // A statement that ends the restore is reported through done being false and is not in
        // refused; that counts the skipped ones only.
        EXPECT_EQ(restored.refused, ignore_error ? 1 : 0);
        EXPECT_EQ(session_state(dst), before);
        EXPECT_NO_THROW(rows(dst, "SELECT COUNT(*) FROM outra"));  // no table left locked
        EXPECT_NO_THROW(other.Execute("INSERT INTO t VALUES (9)"));  // nor waiting for others
    }
    // The first pass leaves row 1 and the other session adds 9. The second pass leaves 1 and 3,
    // and again 9 is added, which makes five. The file had switched autocommit off, so its rows
    // would be lost if the restore did not commit them.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "5");  // 1, 9 / 1, 3, 9: what ran stays

    // A USE in the file does not move the caller's connection to another database.
    write_file(file, "USE `qj_src`;\r\n" + footer);
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    EXPECT_EQ(dst.DefaultDatabase(), "qj_dst");
}

// Cuts a good dump at different places and expects every piece to be refused before a single
// statement is sent, with refused statements skipped or not. Running such a file up to its cut
// would already have dropped the old table.
TEST_F(QjMysqlRestoreTest, IncompleteDumpsAreRefusedBeforeAnythingChanges) {
    src.Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    src.Execute("INSERT INTO t SELECT seq, CONCAT('v', seq) FROM seq_1_to_5");
    src.Execute("CREATE PROCEDURE p()\nBEGIN\n  SELECT 1;\nEND");
    fs::path full = dir / "full.sql";
    ASSERT_TRUE(qj->Backup(full.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string dump = read_file(full);
    ado::Connection dst;
    dst.Open(dst_string);
    // The destination first gets the table and the procedure, and then a sixth row that no dump
    // holds. Losing either would show that a cut file had been acted on.
    ASSERT_TRUE(qj->Restore(full.string(), dst, {}, false)) << qj->ErrDescription();
    dst.Execute("INSERT INTO t VALUES (100, 'marca')");  // would be lost to a DROP TABLE

    const auto through = [&](const std::string& line) {  // the dump up to and with a line
        std::size_t at = dump.find("\r\n" + line + "\r\n");
        EXPECT_NE(at, std::string::npos) << line;
        // Takes the first place where the line stands alone and keeps it with its line end: 2 for
        // the CR LF in front, the line itself, and 2 for the CR LF behind it.
        return dump.substr(0, at + 2 + line.size() + 2);
    };
    std::string no_end = dump;
    no_end.erase(no_end.rfind("--  Fim do arquivo: "));
    std::string open_block = dump;
    // Six characters, the CR LF and END; go, and the CR LF that followed stays. The footer remains
    // too, so the open block is the reason for the refusal, and it is reported as an incomplete
    // file although the checksum no longer matches either.
    open_block.erase(open_block.find("\r\nEND;\r\n"), 6);
    // The cuts range from the easiest to miss, right after a whole statement, to an empty file.
    // The one in the footer keeps ten characters of it, so a footer that merely begins well must
    // not count as an end.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut after a whole statement", through("COMMIT;")},
        {"cut inside the rows", dump.substr(0, dump.find("('2', 'v2')"))},
        {"cut inside a routine's block", through("BEGIN")},
        {"without its end line", no_end},
        {"end line cut", dump.substr(0, dump.rfind("--  Fim do arquivo: ") + 10)},
        {"a block opened and never closed", open_block},
        {"empty", ""},
    };
    fs::path file = dir / "cut.sql";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.text);
        Recorder events(*qj);
        for (bool ignore_error : {false, true}) {
            EXPECT_FALSE(qj->Restore(file.string(), dst, {}, ignore_error));
            // Checked on every pass with the same recorder, so nothing may be sent in either mode.
            EXPECT_TRUE(events.commands.empty()) << events.commands.front();  // nothing was sent
            EXPECT_NE(qj->ErrDescription().find("Número: 62\r\n"), std::string::npos) << qj->ErrDescription();
        }
        EXPECT_EQ(events.status.back(), "Erro: 62");
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "6");
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = 'qj_dst'")[0][0], "1");
    }
    // The statement that was cut off is named.
    write_file(file, cases[1].text);
    EXPECT_FALSE(qj->Restore(file.string(), dst, {}, false));
    // The unfinished statement is quoted in the description as far as it was read, with its lines
    // joined by LF, although it was not sent.
    EXPECT_NE(qj->ErrDescription().find("\r\nSql: INSERT INTO `t` (`id`, `v`) VALUES \n('1', 'v1'),"),
              std::string::npos)
        << qj->ErrDescription();
}

// The program's own structure script has LF line ends; a dump may have CR LF or, from old
// tools, a lone CR. Each splits lines, so every statement runs.
TEST_F(QjMysqlRestoreTest, EveryLineEndSplitsLines) {
    // One text with LF ends is rewritten for each kind of line end, so the three files differ in
    // nothing else. It leaves out a checksum and a format line, which a script like this does not
    // carry.
    const std::string lf =
        "-- the structure\n\nCREATE TABLE t (\n  id INT,\n  s VARCHAR(20)\n);\n"
        "INSERT INTO t VALUES\n(1, 'a'),(2, 'b');\n\n--  Fim do arquivo: 01/02/2024 10:20:30\n";
    fs::path file = dir / "ends.sql";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // In the lone CR the next character is the closing NUL, which counts as false; that is how
        // it is told from CR LF.
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        std::string text;
        for (char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
        write_file(file, text);
        ado::Connection dst;
        // The script creates its table without dropping it first, so each pass needs an empty
        // database.
        dst.Open(PrivateServer::shared().fresh_database("qj_dst"));
        Recorder events(*qj);
        ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
        ASSERT_EQ(events.commands.size(), 2u);
        // The statement sent is the same for all three files, since the lines are joined with LF
        // whatever separated them.
        EXPECT_EQ(events.commands[0], "CREATE TABLE t (\n  id INT,\n  s VARCHAR(20)\n);");
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "2");
    }
}

// A pipe would keep the restore waiting for ever and a device never ends: neither is read.
TEST_F(QjMysqlRestoreTest, OnlyARegularFileIsRead) {
    fs::path fifo = dir / "fifo.sql";
    // Nobody writes to this pipe, so merely opening it for reading would block. The file type has
    // to be looked at before any opening.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ado::Connection dst;
    dst.Open(dst_string);
    // The folder is the third case: it exists, but it is no regular file either. The flag for
    // skipping refused statements is on and must not turn any of the three into a success.
    for (const fs::path& p : {fifo, fs::path("/dev/zero"), dir}) {
        SCOPED_TRACE(p.string());
        Recorder events(*qj);
        EXPECT_FALSE(qj->CheckDump(p.string()));
        EXPECT_FALSE(qj->Restore(p.string(), dst, {}, true));
        EXPECT_TRUE(events.commands.empty());
        EXPECT_NE(qj->ErrDescription().find("Número: 75\r\n"), std::string::npos) << qj->ErrDescription();
    }
}

// Changes a dump in ways that leave it well formed, with its end line in place, so that the
// checksum is what gives it away. Then the checksum and the format line are taken out one after
// the other to show what each of them demands.
TEST_F(QjMysqlRestoreTest, ADumpWhoseBytesDoNotMatchItsChecksumIsRefused) {
    src.Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))");
    src.Execute("INSERT INTO t SELECT seq, CONCAT('v', seq) FROM seq_1_to_5");
    fs::path full = dir / "full.sql";
    ASSERT_TRUE(qj->Backup(full.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string dump = read_file(full);
    ado::Connection dst;
    dst.Open(dst_string);
    ASSERT_TRUE(qj->CheckDump(full.string())) << qj->ErrDescription();
    ASSERT_TRUE(qj->Restore(full.string(), dst, {}, false)) << qj->ErrDescription();
    dst.Execute("INSERT INTO t VALUES (100, 'marca')");

    // The 9 is COMMIT; with its CR LF, so both positions are the start of the line after a COMMIT.
    // Between them lies the second block, rows 3 and 4 of the five, and cutting it leaves whole
    // statements on both sides.
    const std::size_t first = dump.find("COMMIT;\r\n") + 9;
    const std::size_t second = dump.find("COMMIT;\r\n", first) + 9;
    std::string middle_gone = dump;
    middle_gone.erase(first, second - first);
    std::string changed = dump;
    // The new text is as long as the old one, so neither the length nor the form of the file tells
    // of the change.
    changed.replace(changed.find("'v2'"), 4, "'v9'");
    std::string after = dump;
    // The line goes between the checksum and the footer, where the sum does not cover it. The file
    // must be refused all the same, as nothing but the footer may follow the checksum.
    after.insert(after.rfind("--  Fim do arquivo: "), "DROP TABLE IF EXISTS `t`;\r\n");
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {{"rows taken out of the middle", middle_gone},
                 {"a value changed", changed},
                 {"a statement after the checksum", after}};
    fs::path file = dir / "changed.sql";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.text);
        Recorder events(*qj);
        EXPECT_FALSE(qj->CheckDump(file.string()));
        EXPECT_FALSE(qj->Restore(file.string(), dst, {}, true));
        EXPECT_TRUE(events.commands.empty());
        EXPECT_NE(qj->ErrDescription().find("Número: 321\r\nDescrição: O arquivo está danificado"), std::string::npos)
            << qj->ErrDescription();
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "6");
    }
    // A dump of an earlier version names no format and has no checksum: it is restored as
    // before. A dump that names its format needs its checksum.
    std::string older = middle_gone;
    const std::size_t sum = older.find("--  Soma de verificação");
    older.erase(sum, older.find("\r\n", sum) + 2 - sum);
    write_file(file, older);
    // The format line is still there, so the missing checksum alone is reason enough to refuse the
    // file.
    EXPECT_FALSE(qj->Restore(file.string(), dst, {}, false));
    EXPECT_NE(qj->ErrDescription().find("falta a soma de verificação"), std::string::npos) << qj->ErrDescription();
    const std::size_t format = older.find("--  Versão do formato");
    older.erase(format, older.find("\r\n", format) + 2 - format);
    write_file(file, older);
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    // Rows 1, 2 and 5. The marker row 100 is gone because this time the table was dropped and
    // filled again.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "3");
}

// A backup is data. Restricted to its tables, a restore takes exactly the statements Backup
// writes and refuses the whole file, before running any, for anything else.
TEST_F(QjMysqlRestoreTest, ARestrictedRestoreTakesOnlyWhatBackupWrites) {
    // The rows hold the forms a backup can write: a number with an exponent, a negative one, a
    // date, bytes, a quote and a backslash in a text, an empty value and NULL. A good dump with
    // all of them must pass the strict reading before the refusals mean anything.
    src.Execute("CREATE TABLE categorias (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(200), valor DOUBLE,"
                " dia DATE, foto BLOB) COMMENT 'as categorias'");
    src.Execute("INSERT INTO categorias VALUES (1, 'Casa', 1.5e-7, '2024-01-31', 0x00ff), (2, 'a''b\\\\c', -3, NULL, ''),"
                " (3, NULL, 12.25, '2024-02-29', NULL)");
    src.Execute("CREATE VIEW v AS SELECT id, nome FROM categorias");
    fs::path file = dir / "backup.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string dump = read_file(file);
    // Names what a dump may touch: the table and the view. A statement on any other name is
    // refused with the whole file.
    qj->RestrictRestore({"categorias", "v"});
    ado::Connection dst;
    dst.Open(dst_string);
    // The structure is the caller's own; the restore brings rows only.
    dst.Execute("CREATE TABLE categorias (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(200), valor DOUBLE,"
                " dia DATE, foto BLOB)");
    dst.Execute("CREATE VIEW v AS SELECT id, nome FROM categorias");
    // This row is in no dump. The comparison below expects it gone, so a restricted restore
    // empties the table before it fills it.
    dst.Execute("INSERT INTO categorias (id, nome) VALUES (50, 'antes')");
    ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    EXPECT_EQ(rows(dst, "SELECT * FROM categorias ORDER BY id"), rows(src, "SELECT * FROM categorias ORDER BY id"));
    dst.Execute("INSERT INTO categorias (id, nome) VALUES (10, 'marca')");
    const auto before = rows(dst, "SELECT * FROM categorias ORDER BY id");

    // Each entry is one statement Backup never writes: other tables or databases, server files,
    // functions as values, a second statement on the line, triggers, routines, rights, global
    // settings. Many start exactly like a permitted statement and go wrong only further on, so
    // looking at the first words would not be enough.
    const char* refused[] = {
        "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE `categorias`;",
        "LOAD DATA INFILE '/etc/hostname' INTO TABLE `categorias`;",
        "CREATE TRIGGER vezes_dez BEFORE INSERT ON `categorias` FOR EACH ROW SET NEW.valor = NEW.valor * 10;",
        "CREATE DEFINER=`root`@`localhost` TRIGGER x BEFORE INSERT ON `categorias` FOR EACH ROW SET NEW.id = 1;",
        "INSERT INTO `outra` (`id`) VALUES ('1');",
        "INSERT INTO `qj_src`.`categorias` (`id`) VALUES ('20');",
        "INSERT INTO `categorias` (`id`, `nome`) VALUES ('20', LOAD_FILE('/etc/hostname'));",
        "INSERT INTO `categorias` (`id`, `nome`) VALUES ('20', 'a'); DROP TABLE `categorias`;",
        "INSERT INTO `categorias` (`id`, `nome`) VALUES ('20', 'a') /*!, ('21', 'b') */;",
        "INSERT INTO `categorias` (`id`, `nome`) SELECT 20, USER();",
        "INSERT INTO `categorias` (`id`, `nome`) VALUES ('20', 'a') ON DUPLICATE KEY UPDATE nome = 'x';",
        "INSERT INTO `categorias` (`id`, `nome`) VALUES\n('20', @@hostname);",
        "CREATE TABLE IF NOT EXISTS `categorias` (`id` INT) ENGINE=CONNECT TABLE_TYPE=CSV FILE_NAME='/etc/hostname';",
        "CREATE TABLE IF NOT EXISTS `categorias` (`id` INT) ENGINE=InnoDB DATA DIRECTORY='/tmp';",
        "CREATE TABLE IF NOT EXISTS `categorias` (`id` INT) SELECT 1 AS id;",
        "CREATE TABLE IF NOT EXISTS `categorias` (`id` INT); DROP DATABASE `qj_src`;",
        "CREATE TABLE IF NOT EXISTS `outra` (`id` INT);",
        "CREATE TABLE `categorias2` LIKE `categorias`;",
        "CREATE PROCEDURE p() SELECT 1;",
        "CREATE FUNCTION f() RETURNS INT RETURN 1;",
        "CREATE EVENT e ON SCHEDULE EVERY 1 SECOND DO DELETE FROM `categorias`;",
        "CREATE VIEW `v` AS SELECT 1; DROP TABLE `categorias`;",
        "CREATE VIEW `outra_view` AS SELECT 1;",
        "DROP DATABASE IF EXISTS `qj_src`;",
        "DROP TABLE IF EXISTS `outra`;",
        "DROP TABLE IF EXISTS `categorias`, `outra`;",
        "USE `qj_src`;",
        "SET GLOBAL general_log = 1;",
        "SET SQL_MODE=(SELECT 'ANSI');",
        "SET @x = LOAD_FILE('/etc/hostname');",
        "GRANT ALL ON *.* TO 'x'@'%';",
        "DELETE FROM `categorias`;",
        "UPDATE `categorias` SET `nome` = 'x';",
        "SELECT 1 INTO OUTFILE '/tmp/x';",
        "LOCK TABLES `categorias` WRITE, `outra` WRITE;",
        "RENAME TABLE `categorias` TO `outra`;",
        "ALTER TABLE `categorias` ADD COLUMN x INT;",
        "CALL p();",
    };
    fs::path bad = dir / "bad.sql";
    const std::size_t sum = dump.find("--  Soma de verificação");
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        std::string text = dump;
        // The line goes in ahead of the checksum, which therefore no longer matches. The
        // description must still quote the statement, so statements are judged before the sum is
        // compared and the reader learns the real cause.
        text.insert(sum, std::string(statement) + "\r\n");
        write_file(bad, text);
        Recorder events(*qj);
        EXPECT_FALSE(qj->CheckDump(bad.string()));
        EXPECT_FALSE(qj->Restore(bad.string(), dst, {}, true));
        EXPECT_TRUE(events.commands.empty());
        // Not a statement of a dump, or one out of its place (a table's structure twice).
        EXPECT_NE(qj->ErrDescription().find("Número: 321\r\nDescrição: O arquivo "), std::string::npos)
            << qj->ErrDescription();
        EXPECT_NE(qj->ErrDescription().find("\r\nSql: " + std::string(statement)), std::string::npos)
            << qj->ErrDescription();
        EXPECT_EQ(rows(dst, "SELECT * FROM categorias ORDER BY id"), before);
    }
    // Looks for the triggers directly, since a trigger would leave the existing rows alone and the
    // comparison of rows could not show it.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'qj_dst'")[0][0], "0");

    // Unrestricted again, a script of the program's own runs whatever it holds.
    qj->RestrictRestore({});
    write_file(bad, "DELETE FROM categorias WHERE id = 10;\r\n" + footer);
    ASSERT_TRUE(qj->Restore(bad.string(), dst, {}, false)) << qj->ErrDescription();
    // The table held 1, 2, 3 and the marker 10; the script deleted the marker.
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM categorias")[0][0], "3");
}

}  // namespace

namespace {

using pelisk::testing::dump_summed_again;

using pelisk::testing::cut;
using pelisk::testing::replaced;
using pelisk::testing::without_line;

// Both databases start with the same two tables, and the object is restricted to them before the
// test begins. The rows are in the source alone, so a test makes its own good dump, changes the
// text and tries it on the destination.
class QjMysqlDamagedTest : public QjMysqlRestoreTest {
protected:
    void SetUp() override {
        QjMysqlRestoreTest::SetUp();
        const char* tables[] = {
            "CREATE TABLE t (id INT PRIMARY KEY, nome VARCHAR(50), obs TEXT) DEFAULT CHARSET=utf8mb4",
            "CREATE TABLE u (id INT PRIMARY KEY)",
        };
        dst.Open(dst_string);
        for (const char* sql : tables) {
            src.Execute(sql);
            dst.Execute(sql);
        }
        src.Execute("INSERT INTO t SELECT seq, CONCAT('Alimentação ', seq), NULL FROM seq_1_to_5");
        src.Execute("INSERT INTO u SELECT seq FROM seq_1_to_3");
        // The first list holds the tables a dump may touch, the second those it must have a
        // section for. With both tables in both lists, a dump without u is incomplete.
        qj->RestrictRestore({"t", "u"}, {"t", "u"});
    }
    // Refused whole, before anything is written: the message says why, the rows stay.
    void refused(const std::string& text, const std::string& why) {
        write_file(file, text);
        // Taken before either call, so the comparison at the end covers CheckDump and Restore
        // together.
        const auto before = all();
        Recorder events(*qj);
        const auto checked = qj->CheckDump(file.string());
        EXPECT_FALSE(checked);
        EXPECT_NE(qj->ErrDescription().find(why), std::string::npos) << qj->ErrDescription();
        // The result carries its own copy of the reason, which has to agree with the one kept in
        // the object.
        EXPECT_EQ(checked.description, qj->ErrDescription());
        EXPECT_FALSE(checked.first_versions);
        const auto restored = qj->Restore(file.string(), dst, {}, false);
        EXPECT_FALSE(restored);
        EXPECT_NE(qj->ErrDescription().find(why), std::string::npos) << qj->ErrDescription();
        EXPECT_EQ(restored.description, qj->ErrDescription());
        // Nothing of a refused file is told as known (a file without its format line is no
        // file of the first versions for that).
        EXPECT_FALSE(restored.first_versions);
        EXPECT_TRUE(events.commands.empty());
        EXPECT_EQ(all(), before);
    }
    // Puts the rows of both tables into one list. The rows of u are padded with two NULLs to the
    // width of t, so a single comparison covers everything a restore could have changed.
    std::vector<std::vector<std::optional<std::string>>> all() {
        auto r = rows(dst, "SELECT id, nome, obs FROM t ORDER BY id");
        for (auto& row : rows(dst, "SELECT id, NULL, NULL FROM u ORDER BY id")) r.push_back(row);
        return r;
    }
    ado::Connection dst;
    fs::path file = dir / "file.sql";
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each damaged or crafted file is refused whole with a message that says what is wrong, and
// the books stay as they were; a file of the first versions is known by what it carries, not
// by a line it lacks.
TEST_F(QjMysqlDamagedTest, DamagedFilesAreRefusedWholeWithTheirReason) {
    // The unchanged dump is restored first. The refusals further down would prove nothing if the
    // base they are made from were not accepted.
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string good = read_file(file);
    const auto restored = qj->Restore(file.string(), dst, {}, false);
    ASSERT_TRUE(restored) << qj->ErrDescription();
    EXPECT_FALSE(restored.first_versions);
    // A row that is in no dump. If a refused file had emptied or rebuilt the table, it would be
    // missing from the comparison.
    dst.Execute("INSERT INTO t VALUES (100, 'marca', NULL)");

    const std::string format = "--  Versão do formato:", sum = "--  Soma de verificação";
    // Neither of the two lines that mark the present format is left, yet the file is no backup of
    // the first versions: its content still shows what wrote it.
    const std::string old = without_line(without_line(good, format), sum);
    const std::string page = "INSERT INTO `t`", section = "--\r\n--  Exclui a tabela: `u`";
    // Where the sum is made again, the checksum matches and a later check has to find the damage;
    // where it is not, the checksum or the missing line itself is the reason. The bounds on idle
    // text are tried by count and by size: 20,001 blank lines make only 40,002 bytes, while 11,000
    // comment lines of 105 bytes make 1,155,000.
    struct Case {
        const char* what;
        std::string text, why;
    } cases[] = {
        {"a byte that is not UTF-8 in a value", dump_summed_again(replaced(good, "Alimentação 2", "Alimenta\xe7\xe3o 2")),
         "O arquivo está danificado: há bytes que não são texto UTF-8."},
        {"a byte that is not UTF-8 in the footer", replaced(good, "--  Fim do arquivo: ", "--  Fim do arquivo:\xa0"),
         "O arquivo está danificado: há texto depois da soma de verificação."},
        {"the footer's date changed into text", good.substr(0, good.size() - 5) + "x\xe7\r\n",
         "O arquivo está danificado: há texto depois da soma de verificação."},
        {"a line after the footer", good + "\r\n", "O arquivo está danificado: há texto depois da soma de verificação."},
        {"the format line removed", dump_summed_again(without_line(good, format)),
         "O arquivo está danificado: falta a linha da versão do formato."},
        {"the checksum removed", without_line(good, sum), "O arquivo está danificado: falta a soma de verificação."},
        {"both removed", old, "faltam a linha da versão do formato e a soma de verificação"},
        {"both removed and a page cut", cut(old, page, "COMMIT;\r\n", "COMMIT;\r\n"),
         "faltam a linha da versão do formato e a soma de verificação"},
        {"both removed and a section cut", cut(old, section, "UNLOCK TABLES;\r\n"),
         "faltam a linha da versão do formato e a soma de verificação"},
        {"a page cut", cut(good, page, "COMMIT;\r\n", "COMMIT;\r\n"), "O arquivo está danificado: o conteúdo não confere"},
        {"a section cut", cut(good, section, "UNLOCK TABLES;\r\n"), "O arquivo está danificado: o conteúdo não confere"},
        {"a section cut and the sum made again", dump_summed_again(cut(good, section, "UNLOCK TABLES;\r\n")),
         "O arquivo está incompleto: falta a seção da tabela `u`."},
        {"the end cut", good.substr(0, good.find("COMMIT;\r\n") + 9),
         "O arquivo está incompleto: ele termina antes do fim da cópia de segurança."},
        {"too many values", dump_summed_again(replaced(good, "'Alimentação 2', NULL)", "'Alimentação 2', NULL, 'x')")),
         "O arquivo contém um comando que uma cópia de segurança não contém: a linha 2 da tabela `t` tem 4 valores "
         "para 3 colunas."},
        // Numbers without quotes that the server reads otherwise than their text says.
        {"a plus sign and no digit before the point", dump_summed_again(replaced(good, "'Alimentação 1'", "+.5")),
         "valor que uma cópia de segurança não contém"},
        {"minus zero", dump_summed_again(replaced(good, "'Alimentação 1'", "-0")), "valor que uma cópia de segurança não contém"},
        {"an exponent", dump_summed_again(replaced(good, "'Alimentação 1'", "1e3")), "valor que uma cópia de segurança não contém"},
        {"a leading zero", dump_summed_again(replaced(good, "'Alimentação 1'", "007")), "valor que uma cópia de segurança não contém"},
        {"0X in capitals", dump_summed_again(replaced(good, "'Alimentação 1'", "0X41")), "valor que uma cópia de segurança não contém"},
        // The footer is not covered by the checksum: what is wrong with it is told as it is.
        {"the footer ending in LF", good.substr(0, good.size() - 2) + "\n",
         "O arquivo está danificado: a linha do fim do arquivo termina com LF, e não com CR LF"},
        {"the footer ending in CR", good.substr(0, good.size() - 2) + "\r",
         "O arquivo está danificado: a linha do fim do arquivo termina com CR, e não com CR LF"},
        // An archive of blank lines unpacks a thousand times its size: judged long before its end.
        {"blank lines past the bound", dump_summed_again(replaced(good, section, repeated("\r\n", 20001) + section)),
         "O arquivo está danificado: há texto demais fora dos comandos"},
        {"comment lines past the bound", dump_summed_again(replaced(good, section, repeated("-- " + std::string(100, 'x') + "\r\n", 11000) + section)),
         "O arquivo está danificado: há texto demais fora dos comandos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refused(c.text, c.why);
    }
}

// What a good backup may hold besides what Backup writes today is still read, exactly as the
// server would read it.
TEST_F(QjMysqlDamagedTest, GoodBackupsAreReadAsTheServerReadsThem) {
    // The counterpart of the refusals: small departures from what Backup writes that leave the
    // meaning unchanged. The stored value is checked too, since a file could be accepted and yet
    // be read differently from how the server reads it.
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string good = read_file(file);
    struct Case {
        const char* what;
        std::string text;
        // A quoted text keeps its line ends byte for byte, so CR, LF and CR LF must all come back
        // as they were. The bare -12 is accepted because the server turns it into the text -12
        // again, unlike 007 or 1e3, which would come back as 7 and 1000.
        std::string nome;  // of row 1, as the server reads the file's text
    } cases[] = {
        {"blanks and tabs after the statements' \";\"",
         dump_summed_again(replaced(replaced(good, "COMMIT;\r\n", "COMMIT; \t\r\n"), "NULL);\r\n", "NULL);  \r\n")),
         "Alimentação 1"},
        {"a CR, a LF and a CR LF inside a text",
         dump_summed_again(replaced(good, "'Alimentação 1'", "'um\rdois\ntrês\r\nfim'")), "um\rdois\ntrês\r\nfim"},
        {"a whole number without quotes", dump_summed_again(replaced(good, "'Alimentação 1'", "-12")), "-12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, c.text);
        ASSERT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
        EXPECT_EQ(rows(dst, "SELECT nome FROM t WHERE id = 1")[0][0], c.nome);
        // Both counts are needed: a semicolon followed by blanks that was not recognised as an end
        // would swallow the statements behind it.
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "5");
        EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM u")[0][0], "3");
    }
}

// A backup of the first versions (a MySQL 5 server, MyISAM tables in latin1, Windows-1252
// text, no format line, no checksum) is restored as before; the same file naming what the
// program's own server writes is no such backup and is refused; a section missing is named.
TEST_F(QjMysqlDamagedTest, FirstVersionsBackupsAreKnownByWhatTheyCarry) {
    // Writes a whole old backup by hand. The server version and the table options are what the
    // restore judges its age by, so they are parameters; the rest stays the same from case to
    // case. The INSERT names no columns, and neither a format line nor a checksum is there.
    const auto first = [](const std::string& server, const std::string& options, bool with_u,
                          const std::string& nome = "Alimentação") {
        std::string text = "--  Criado por: Fintaro\r\n--  Data/Hora: 14/03/2011 18:22:05\r\n--  Versão do MySql: " +
                           server + "\r\n--  Base de dados: fintaro\r\n\r\nSET FOREIGN_KEY_CHECKS=0;\r\n\r\n"
                           "DROP TABLE IF EXISTS `t`;\r\nCREATE TABLE IF NOT EXISTS `t` (\r\n  `id` int(11) NOT NULL,\r\n"
                           "  `nome` varchar(50) DEFAULT NULL,\r\n  `obs` text,\r\n  PRIMARY KEY (`id`)\r\n) " +
                           options + ";\r\n\r\nLOCK TABLES `t` WRITE;\r\nINSERT INTO `t` VALUES \r\n"
                           "('1', '" + nome + "', NULL),('2', 'Cartão', 'x');\r\nCOMMIT;\r\nUNLOCK TABLES;\r\n\r\n";
        if (with_u)
            text += "DROP TABLE IF EXISTS `u`;\r\nCREATE TABLE IF NOT EXISTS `u` (\r\n  `id` int(11) NOT NULL\r\n) " +
                    options + ";\r\n\r\nLOCK TABLES `u` WRITE;\r\nINSERT INTO `u` VALUES \r\n('7');\r\nCOMMIT;\r\n"
                    "UNLOCK TABLES;\r\n\r\n";
        // The conversion comes last and covers the whole file, comments included, so the accents
        // in the header are single bytes as well.
        return vb::to_cp1252(text + "\r\n--  Fim do arquivo: 14/03/2011 18:22:07\r\n");
    };
    write_file(file, first("5.1.73-community", "ENGINE=MyISAM DEFAULT CHARSET=latin1", true));
    const auto restored = qj->Restore(file.string(), dst, {}, false);
    ASSERT_TRUE(restored) << qj->ErrDescription();
    // The two rows of the file have replaced whatever t held, and their accents arrive as proper
    // characters.
    EXPECT_EQ(rows(dst, "SELECT nome FROM t ORDER BY id"),
              (std::vector<std::vector<std::optional<std::string>>>{{"Alimentação"}, {"Cartão"}}));
    // The restore tells its caller what it took the file for: its tables kept no rules.
    EXPECT_TRUE(restored.first_versions);
    // An even older server, whose table options say TYPE where later ones say ENGINE. It has to be
    // known as a first version too, by Restore and by CheckDump alike.
    write_file(file, first("4.0.27-nt", "TYPE=MyISAM", true));
    const auto again = qj->Restore(file.string(), dst, {}, false);
    EXPECT_TRUE(again) << qj->ErrDescription();
    EXPECT_TRUE(again.first_versions);
    const auto checked = qj->CheckDump(file.string());
    EXPECT_TRUE(checked) << qj->ErrDescription();
    EXPECT_TRUE(checked.first_versions);
    // Known by what it carries as a whole, not by a line alone: a value's line that reads like
    // a format line is part of its row.
    write_file(file, first("5.0.51b-community-nt", "ENGINE=InnoDB DEFAULT CHARSET=latin1", true,
                           "Nota\r\n--  Versão do formato: 3\r\nfim"));
    // Inside the quoted value stands a line that looks like the format line of a newer dump.
    // Searching the text line by line would take it for one and then demand a checksum, so it must
    // be read as part of the value.
    const auto note = qj->Restore(file.string(), dst, {}, false);
    EXPECT_TRUE(note) << qj->ErrDescription();
    EXPECT_TRUE(note.first_versions);
    EXPECT_EQ(rows(dst, "SELECT nome FROM t WHERE id = 1")[0][0], "Nota\r\n--  Versão do formato: 3\r\nfim");

    dst.Execute("INSERT INTO t VALUES (100, 'marca', NULL)");
    // Each of the first three changes one mark of age, the server or the character set, and that
    // is enough to lose the exemption from the two lines. The last keeps every mark and lacks a
    // table, so it is refused for that instead.
    struct Case {
        const char* what;
        std::string text, why;
    } cases[] = {
        {"the program's own server", first("10.11.6-MariaDB-0+deb12u1", "ENGINE=MyISAM DEFAULT CHARSET=latin1", true),
         "faltam a linha da versão do formato e a soma de verificação"},
        {"a MariaDB of that time", first("5.5.68-MariaDB", "ENGINE=MyISAM DEFAULT CHARSET=latin1", true),
         "faltam a linha da versão do formato e a soma de verificação"},
        {"tables in utf8mb4", first("5.1.73-community", "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4", true),
         "faltam a linha da versão do formato e a soma de verificação"},
        {"a section missing", first("5.1.73-community", "ENGINE=MyISAM DEFAULT CHARSET=latin1", false),
         "O arquivo está incompleto: falta a seção da tabela `u`."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        refused(c.text, c.why);
    }

    // A table that only the backups naming their format must hold: one of the first versions
    // without its section restores, and the table is emptied of nothing it had not.
    qj->RestrictRestore({"t", "u"}, {"t"}, {"u"});
    write_file(file, first("5.1.73-community", "ENGINE=MyISAM DEFAULT CHARSET=latin1", false));
    const auto without_u = qj->Restore(file.string(), dst, {}, false);
    EXPECT_TRUE(without_u) << qj->ErrDescription();
    EXPECT_TRUE(without_u.first_versions);
}

// A backup that names its format holds the section of every table it must: without one it was
// cut, whatever checksum it carries; a table added later may be missing from a backup of an
// earlier version.
TEST_F(QjMysqlDamagedTest, ABackupOfTheCurrentFormatHoldsEveryTableItMust) {
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    // With the sum made again the file agrees with its checksum, so nothing but the list of
    // required tables can tell that a section is gone.
    const std::string without_u = dump_summed_again(cut(read_file(file), "--\r\n--  Exclui a tabela: `u`", "UNLOCK TABLES;\r\n"));
    qj->RestrictRestore({"t", "u"}, {"t"}, {"u"});
    refused(without_u, "O arquivo está incompleto: falta a seção da tabela `u`.");
    // Added later (in no list): restored without it.
    qj->RestrictRestore({"t", "u"}, {"t"}, {});
    write_file(file, without_u);
    EXPECT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    EXPECT_EQ(rows(dst, "SELECT COUNT(*) FROM t")[0][0], "5");
}

// A hand-edited backup may carry values the server would refuse half-way in English, or read
// otherwise than written: each is named in Portuguese, with its table, row and column, before
// anything is written. What the server takes (a day 0, the 29th of February of a leap year,
// a text as long as its column) is restored.
TEST_F(QjMysqlRestoreTest, ValuesTheServerWouldRefuseAreNamedBeforeAnythingChanges) {
    // One column for each kind of limit: the range of a TINYINT, the digits of a DECIMAL, the
    // calendar, the clock, a length in characters, a character set without 4-byte characters, and
    // a length in bytes.
    const char* table =
        "CREATE TABLE valores (id INT PRIMARY KEY, pequeno TINYINT, preco DECIMAL(5,2), dia DATE, quando DATETIME,"
        " nome VARCHAR(5), antigo VARCHAR(20) CHARACTER SET utf8mb3, foto VARBINARY(4)) DEFAULT CHARSET=utf8mb4";
    ado::Connection dst;
    dst.Open(dst_string);
    src.Execute(table);
    dst.Execute(table);
    src.Execute("INSERT INTO valores VALUES (1, 5, 12.5, '2024-02-29', '2024-02-29 23:59:59', 'abcde', 'ção', 0x0102)");
    dst.Execute("INSERT INTO valores (id, nome) VALUES (90, 'antes')");
    const fs::path file = dir / "valores.sql";
    ASSERT_TRUE(qj->Backup(file.string(), src, {}, false, true, false, 2)) << qj->ErrDescription();
    const std::string good = read_file(file);
    // The page's row, written by hand in the forms a dump takes.
    const std::size_t at = good.find("INSERT INTO `valores`");
    ASSERT_NE(at, std::string::npos);
    // The row starts after the line end of the INSERT and stops before its semicolon. Everything
    // around it, the semicolon included, is kept from the good dump.
    const std::size_t from = good.find("\r\n", at) + 2, to = good.find(";\r\n", from);
    const auto with_row = [&](const std::string& row) {
        // The sum is made again for every row, so a refusal must come from the value and not from
        // the checksum.
        return dump_summed_again(good.substr(0, from) + row + good.substr(to));
    };
    const std::string row = "('1', '5', '12.50', '2024-02-29', '2024-02-29 23:59:59', 'abcde', 'ção', 0x0102)";
    qj->RestrictRestore({"valores"});
    const std::string lead = "O arquivo contém um valor que a base de dados não aceita: na tabela `valores`, a linha 1 (`id` '1') tem na coluna ";
    struct Case {
        const char* what;
        // The text to replace has to occur once in the row. For the date it ends in a quote and a
        // comma: the other column starts with the same day but goes on with a blank, so it is left
        // alone.
        std::string from, to, why;
    } cases[] = {
        {"hexadecimal in a number column", "'5'", "0x3130", lead + "`pequeno` um valor hexadecimal numa coluna de números."},
        {"a day that does not exist", "'2024-02-29',", "'2026-02-30',", lead + "`dia` '2026-02-30', uma data que não existe."},
        {"a month that does not exist", "'2024-02-29',", "'2026-13-01',", lead + "`dia` '2026-13-01', uma data que não existe."},
        {"a date in another form", "'2024-02-29',", "'29/02/2024',", lead + "`dia` '29/02/2024', que não é uma data na forma AAAA-MM-DD."},
        {"an hour that does not exist", "23:59:59", "24:00:00", lead + "`quando` '2024-02-29 24:00:00', uma hora que não existe."},
        {"a text past its column", "'abcde'", "'abcdéf'", lead + "`nome` 'abcdéf', um texto de 6 caracteres, e a coluna guarda no máximo 5."},
        {"4-byte UTF-8 in a utf8mb3 column", "'ção'", "'ç\xF0\x9F\x98\x80'",
         lead + "`antigo` 'ç\xF0\x9F\x98\x80', um caractere de 4 bytes (como um emoji), que o conjunto de caracteres da coluna (utf8mb3) não tem."},
        {"a number past a TINYINT", "'5'", "'300'", lead + "`pequeno` '300', um número fora do que a coluna guarda."},
        {"a number past a DECIMAL(5,2)", "'12.50'", "'1234.5'", lead + "`preco` '1234.5', um número maior do que a coluna guarda (3 dígitos antes da vírgula)."},
        {"a text that is no number", "'5'", "'cinco'", lead + "`pequeno` 'cinco', que não é um número."},
        {"an empty text in a number column", "'5'", "''", lead + "`pequeno` '', que não é um número."},
        {"bytes past a VARBINARY(4)", "0x0102", "0x0102030405", lead + "`foto` 5 bytes, e a coluna guarda no máximo 4."},
    };
    const auto before = rows(dst, "SELECT * FROM valores ORDER BY id");
    // Limits are exact. DECIMAL(5,2) leaves 5 - 2 = 3 digits before the point, so 1234.5 with four
    // is refused, while -999.99 in the list below is taken. 'abcdéf' has 6 characters for a column
    // of 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(file, with_row(replaced(row, c.from, c.to)));
        Recorder events(*qj);
        const auto restored = qj->Restore(file.string(), dst, {}, false);
        EXPECT_FALSE(restored);
        EXPECT_NE(restored.description.find(c.why), std::string::npos) << restored.description;
        EXPECT_TRUE(events.commands.empty());
        EXPECT_EQ(rows(dst, "SELECT * FROM valores ORDER BY id"), before);
    }
    // Values right at a limit: the lowest TINYINT, a date with month and day 0, and five ã, which
    // are 10 bytes but 5 characters and so fit a VARCHAR(5). A check that counted bytes would
    // refuse the last one.
    for (const std::string taken : {row, replaced(row, "'2024-02-29',", "'2024-00-00',"),
                                    replaced(row, "'12.50'", "'-999.99'"), replaced(row, "'5'", "'-128'"),
                                    replaced(row, "'abcde'", "'ããããã'")}) {
        SCOPED_TRACE(taken);
        write_file(file, with_row(taken));
        EXPECT_TRUE(qj->Restore(file.string(), dst, {}, false)) << qj->ErrDescription();
    }
}

}  // namespace
