// The column layout kept between sessions, the CSV export and filling from a recordset.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pelisk2012/grid/grid_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/system/registry.h"
#include "platform/system/settings.h"
#include "platform/vb/msgbox.h"

namespace {

using grid_testing::GridTest;
using pelisk::USFlexGrid;

// Binary mode keeps CR LF as written, so the tests can compare exact bytes. A file that cannot be
// opened reads as "", which fails a comparison with any expected content.
std::string read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Fixture for the layout and CSV tests: settings and Desktop live under the test's own directory,
// and message boxes are collected in boxes instead of being shown.
class GridLayout : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        // A settings store and a Desktop of the test's own.
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("HOME", dir.c_str(), 1);
        // Comes after the environment is changed, so settings read under the earlier location are
        // not served from the cache.
        win::reset_registry_cache_for_testing();
        // Each box is kept as "title|prompt|buttons" and answered with OK, so no test waits for a
        // user.
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            boxes.push_back(r.title + "|" + r.prompt + "|" + std::to_string(r.buttons));
            return vb::vbOK;
        });
    }
    void TearDown() override {
        // The hook captures this, so it is removed before the fixture goes away.
        vb::set_msgbox_hook({});
        GridTest::TearDown();
        win::reset_registry_cache_for_testing();
    }
    // Three columns in their natural order. The widths asked for, 1000, 2000 and 800, read back as
    // 1001, 2001 and 801, which is why the tests expect those numbers. Recording starts after the
    // columns are added, so the log holds only what a test does.
    USFlexGrid& three() {
        USFlexGrid& g = grid();
        g.AddColumn("a", 1000);
        g.AddColumn("b", 2000);
        g.AddColumn("c", 800);
        record(g);
        return g;
    }
    std::vector<std::string> boxes;
};

TEST_F(GridLayout, OrderInTheSettingsStore) {
    USFlexGrid& g = three();
    // Starts with a text in it, so the empty string expected after the load proves that success
    // writes it.
    std::string err = "x";
    // Shown in the order 2, 0, 1 (loaded from a file first).
    std::ofstream((dir / "o.txt").string(), std::ios::binary) << "0\t2\r\n1\t0\r\n2\t1\r\n";
    g.LoadColumnOrderFromFile((dir / "o.txt").string(), err);
    EXPECT_EQ(err, "");
    g.SaveColumnOrderToRegistry("grdTeste", err);
    EXPECT_EQ(err, "");
    // "2" is the last index of three columns, not their number.
    EXPECT_EQ(vb::GetSetting("Pelisk2012", "grdTeste", "Count"), "2");
    EXPECT_EQ(vb::GetSetting("Pelisk2012", "grdTeste", "0"), "2");
    EXPECT_EQ(vb::GetSetting("Pelisk2012", "grdTeste", "1"), "0");
    EXPECT_EQ(vb::GetSetting("Pelisk2012", "grdTeste", "2"), "1");
    // Puts the natural order back first, so that the 2, 0, 1 seen after the load can only come
    // from the store.
    g.RestoreColumnOrder();
    EXPECT_EQ(g.column_at(0), 0);
    log.clear();
    g.LoadColumnOrderFromRegistry("grdTeste", err);
    EXPECT_EQ(g.column_at(0), 2);
    EXPECT_EQ(g.column_at(2), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"ColumnOrderChanged 0 0"}));
    // A grid of four columns ignores it.
    g.AddColumn("d");
    // The grid now needs a stored count of 3 and finds 2. With the order natural again and the log
    // cleared, an order applied by mistake would show in both.
    g.RestoreColumnOrder();
    log.clear();
    g.LoadColumnOrderFromRegistry("grdTeste", err);
    EXPECT_EQ(g.column_at(0), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(GridLayout, WidthsRoundTripAndMissingSectionKeepsWidths) {
    USFlexGrid& g = three();
    std::string err = "anterior";
    // Nothing was saved under this name, so each width falls back to the present one; the old text
    // in err must still be cleared.
    g.LoadColumnWidthsFromRegistry("nada", err);
    EXPECT_EQ(err, "");
    EXPECT_FLOAT_EQ(g.ColWidth(1), 2001);
    g.SaveColumnWidthsToRegistry("grdW", err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(vb::GetSetting("Pelisk2012", "grdW", "W1"), "2001");
    // Moves the width away from the saved one, so reading 2001 again shows that the load applied
    // it.
    g.ColWidth(1, 3000);
    g.LoadColumnWidthsFromRegistry("grdW", err);
    EXPECT_FLOAT_EQ(g.ColWidth(1), 2001);
    g.SaveColumnWidthsToFile((dir / "w.txt").string(), err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read(dir / "w.txt"), "0\t1001\r\n1\t2001\r\n2\t801\r\n");
    // Names only column 1, so column 0 must keep its 1001.
    std::ofstream((dir / "w1.txt").string(), std::ios::binary) << "1\t2500\r\n";
    g.LoadColumnWidthsFromFile((dir / "w1.txt").string(), err);
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1001);
    EXPECT_FLOAT_EQ(g.ColWidth(1), 2500);
}

TEST_F(GridLayout, BadFilesChangeNothingAndSayWhy) {
    USFlexGrid& g = three();
    std::string err;
    // The folders do not exist. The failed write is reported as a missing path, not a missing
    // file.
    g.SaveColumnWidthsToFile((dir / "sem" / "pasta" / "w.txt").string(), err);
    EXPECT_EQ(err, "Path not found");
    // Each case breaks one rule of an order file and gives the error it must produce. In the
    // first, position 2 is never named and stays -1; in the last, the value is not a number, so
    // the conversion fails before the order is checked.
    struct Case {
        const char* content;
        const char* error;
    } orders[] = {
        {"0\t1\r\n1\t0\r\n", "Subscript out of range"},           // not every column
        {"0\t1\r\n1\t1\r\n2\t0\r\n", "Subscript out of range"},   // a column twice
        {"0 1\r\n1\t0\r\n2\t2\r\n", "Subscript out of range"},    // no TAB
        {"0\t1\r\n1\t0\r\n5\t2\r\n", "Subscript out of range"},   // a position past the end
        {"0\tx\r\n1\t0\r\n2\t2\r\n", "Type mismatch"},
    };
    for (const Case& c : orders) {
        std::ofstream((dir / "bad.txt").string(), std::ios::binary | std::ios::trunc) << c.content;
        log.clear();
        g.LoadColumnOrderFromFile((dir / "bad.txt").string(), err);
        EXPECT_EQ(err, c.error) << c.content;
        // Some of the files put column 1 first, so finding column 0 there shows that the good
        // lines were not applied before the bad one was met. The empty log shows that no event
        // went out either.
        EXPECT_EQ(g.column_at(0), 0);
        EXPECT_EQ(g.column_at(1), 1);
        EXPECT_TRUE(log.empty());
    }
    // The first line is valid on purpose: were widths applied as they are read, column 0 would
    // become 1500 before "largo" stops the load.
    std::ofstream((dir / "badw.txt").string(), std::ios::binary | std::ios::trunc) << "0\t1500\r\n1\tlargo\r\n";
    g.LoadColumnWidthsFromFile((dir / "badw.txt").string(), err);
    EXPECT_EQ(err, "Type mismatch");
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1001);
    // Widths the property refuses are refused from a file too, and the file changes nothing.
    for (const char* width : {"1E+30", "-5", "1E+10"}) {
        std::ofstream((dir / "badw.txt").string(), std::ios::binary | std::ios::trunc)
            << "0\t1500\r\n1\t" << width << "\r\n";
        g.LoadColumnWidthsFromFile((dir / "badw.txt").string(), err);
        EXPECT_EQ(err, "Invalid property value") << width;
        EXPECT_FLOAT_EQ(g.ColWidth(0), 1001) << width;
        EXPECT_FLOAT_EQ(g.ColWidth(1), 2001) << width;
    }
    // The folder exists here and only the file is missing, so the error differs from that of the
    // save above.
    g.LoadColumnWidthsFromFile((dir / "nenhum.txt").string(), err);
    EXPECT_EQ(err, "File not found");
    // A one-column grid: nothing to restore, no event.
    g.ClearAll();
    g.AddColumn("so");
    log.clear();
    g.RestoreColumnOrder();
    EXPECT_TRUE(log.empty());
}

// Reads the export back with Python's csv module instead of the project's own code, so quoting is
// judged by an independent reader. The texts hold a comma, quotes, a line break and accents.
TEST_F(GridLayout, CsvReadBackByAnRfc4180Reader) {
    USFlexGrid& g = three();
    g.Caption("Saldo em 10,5 reais \"hoje\"");
    g.ColHeading(0, "Nome");
    g.ColHeading(1, "Saldo");
    g.ColType(1, 1);
    // Column 2 is hidden and the default export leaves it out; the empty string that ends each row
    // below comes from the closing comma, not from this column.
    g.ColVisible(2, false);
    g.AddItem("Banco \"A\", São Paulo\t10,50\tx");
    g.AddItem("Linha\r\nquebrada\t5\ty");
    g.AddItem("Ação\t-1\tz");
    g.TotalLineShow(true);
    g.TotalLineCaption(1, "Total");
    g.ExportGridToCsv("contas");
    const auto path = dir / "Desktop" / "contas.csv";
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
        "print(repr(rows))\n";
    std::ofstream((dir / "r.py").string()) << script;
    const std::string cmd = "python3 " + (dir / "r.py").string() + " " + path.string() + " > " + (dir / "out.txt").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The total is 10,50 + 5 - 1 = 14,5. Its decimal comma must not split the field.
    EXPECT_EQ(read(dir / "out.txt"),
              "[['Saldo em 10,5 reais \"hoje\"'], ['Nome', 'Saldo', ''], ['Banco \"A\", São Paulo', '10,50', ''], "
              "['Linha\\r\\nquebrada', '5', ''], ['Ação', '-1', ''], ['', 'Total 14,5', '']]\n");
    const std::string bytes = read(path);
    const std::string first = "\xEF\xBB\xBF\"Saldo em 10,5 reais \"\"hoje\"\"\"\r\n";
    EXPECT_EQ(bytes.substr(0, first.size()), first)
        << "the caption line is one field, quoted as the rows are";
    // Those last 16 bytes also show that nothing, not even a line break, follows the total line.
    EXPECT_EQ(bytes.substr(bytes.size() - 16), "\r\n,\"Total 14,5\",");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GridLayout, CsvOfAnEmptyGridShowsAMessageAndWritesNothing) {
    USFlexGrid& g = three();
    g.ExportGridToCsv("vazio");
    EXPECT_FALSE(std::filesystem::exists(dir / "Desktop" / "vazio.csv"));
    ASSERT_EQ(boxes.size(), 1u);
    // 64 is vbInformation, with vbOKOnly adding 0. The search starts at the bar before the prompt,
    // so the title is left free.
    EXPECT_NE(boxes[0].find("|No grid rows to export.|64"), std::string::npos);
}

TEST_F(GridLayout, CsvRowsAndBooleansAndAverages) {
    USFlexGrid& g = grid();
    g.AddColumn("ok", 480, 5, 3);
    g.AddColumn("n", 1000, 6, 1);
    g.AddItem("True\t10");
    g.AddItem("False\t20");
    g.AddItem("True\t30");
    g.RowVisible(1, false);
    g.TotalLineShow(true);
    g.TotalLineColAvg(1, true);
    g.ExportGridToCsv("b", true, true, false);
    // Row 1 is hidden and leaves an empty line. True is written as -1, and the average still
    // counts the hidden row: (10 + 20 + 30) / 3 = 20.
    EXPECT_EQ(read(dir / "Desktop" / "b.csv"), "\xEF\xBB\xBFok,n,\r\n-1,10,\r\n\r\n-1,30,\r\n,20,");
    g.TotalLineShow(false);
    g.ExportGridToCsv("b");
    // With the default arguments the hidden row is written and Booleans stay as text. Without a
    // total line the file ends with the last row's line break.
    EXPECT_EQ(read(dir / "Desktop" / "b.csv"), "\xEF\xBB\xBFok,n,\r\nTrue,10,\r\nFalse,20,\r\nTrue,30,\r\n");
}

TEST_F(GridLayout, TotalsOfAmountsAreExactWhateverTheirSize) {
    USFlexGrid& g = grid();
    g.AddColumn("n", 1000, 6, 1);
    g.TotalLineShow(true);
    // Exports the grid and returns what follows the last line break. This works because the total
    // line is the end of the file.
    const auto total = [&] {
        g.ExportGridToCsv("t");
        const std::string csv = read(dir / "Desktop" / "t.csv");
        return csv.substr(csv.rfind("\r\n") + 2);
    };
    // Each round adds 0,1 + 0,2 - 0,3 = 0. Summed as doubles, one such round already leaves about
    // 5.6E-17, so an exact 0 after a thousand rounds rules out a plain floating-point sum.
    for (int i = 0; i < 1000; ++i) {
        g.AddItem("0,1");
        g.AddItem("0,20");
        g.AddItem("-0,3");
    }
    EXPECT_EQ(g.TotalColumns(0), 0.0);
    EXPECT_EQ(total(), "0,");
    // The same amount with and without thousands separators; both must count. The total is quoted
    // because of its decimal comma.
    g.AddItem("999.999.999.999.999,99");
    g.AddItem("999999999999999,99");
    EXPECT_EQ(total(), "\"1999999999999999,98\",");
    // A number finer than the cent is summed apart, and once it is gone the total is exact again.
    g.AddItem("0,00001");
    // Allows a difference of 1, since doubles of this size are 0.25 apart and cannot hold the
    // cents.
    EXPECT_NEAR(g.TotalColumns(0), 1999999999999999.98, 1);
    g.RemoveRow(g.ListCount() - 1);
    EXPECT_EQ(total(), "\"1999999999999999,98\",");
    // Both ways of writing a cell must correct the running total. Row 0 goes from 0,1 to the
    // negative of the large total and row 1 from 0,2 to 0,3: 1999999999999999,98 - 0,1 - 0,2 -
    // 1999999999999999,98 + 0,3 = 0.
    g.CellText(0, 0, "-1999999999999999,98");
    g.CellValue(1, 0, vb::Variant("0,3"));
    EXPECT_EQ(total(), "0,");
    EXPECT_EQ(g.TotalColumns(0), 0.0);
}

// Fixture for filling a grid from a real query, run against a private database server.
class GridQuery : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        db = vb::make_ref<ado::Connection>();
        db->Open(ado::testing::PrivateServer::shared().fresh_database("grade"));
        db->Execute("CREATE TABLE t (id INT PRIMARY KEY, nome VARCHAR(30), valor DOUBLE, dia DATE, obs VARCHAR(10))");
        // The rows cover NULL in a text and in a date, a negative amount, a zero and an amount
        // with decimals.
        db->Execute("INSERT INTO t VALUES (1,'Ana',1.5,'2024-03-01',NULL),(2,'Bia',-2,'2024-12-31','x'),"
                    "(3,'Caio',1000.25,NULL,'y'),(4,'Davi',0,'2025-01-02','z')");
    }
    // The connection is closed before the base fixture is taken down.
    void TearDown() override {
        db->Close();
        GridTest::TearDown();
    }
    vb::Ref<ado::Connection> db;
};

TEST_F(GridQuery, FillsFromTheCurrentRecordAndPutsItBack) {
    USFlexGrid& g = grid();
    record(g);
    auto rs = db->Execute("SELECT id, nome, valor, dia, obs FROM t ORDER BY id");
    // Two moves leave the third record current, so the fill must take ids 3 and 4 only and then
    // return to 3, which the bookmark proves.
    rs->MoveNext();
    rs->MoveNext();
    const auto mark = rs->Bookmark();
    g.FillGridFromQuery(*rs, true, false, false);
    EXPECT_EQ(rs->Bookmark(), mark);
    ASSERT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.ColHeading(2), "valor");
    ASSERT_EQ(g.ListCount(), 2);
    EXPECT_EQ(g.CellText(0, 1), "Caio");
    // Amounts come with a decimal comma, dates as day/month/year, and NULL as an empty text, while
    // a zero amount stays "0".
    EXPECT_EQ(g.CellText(0, 2), "1000,25");
    EXPECT_EQ(g.CellText(0, 3), "");
    EXPECT_EQ(g.CellText(1, 3), "02/01/2025");
    EXPECT_EQ(g.CellText(1, 2), "0");
    // Only the two rows filled in are summed: 1000.25 + 0.
    EXPECT_DOUBLE_EQ(g.TotalColumns(2), 1000.25);
    // An empty recordset with AddColumns: no columns, no rows, no event.
    log.clear();
    auto empty = db->Execute("SELECT id FROM t WHERE id > 100");
    // The five columns of the earlier fill must go too, though the recordset has no rows.
    g.FillGridFromQuery(*empty, true, false, false);
    EXPECT_EQ(g.Cols(), 0);
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "RowCountChanged") == log.end());
}

}  // namespace

namespace {

TEST_F(GridLayout, CsvThatCannotBeWrittenLeavesNoPartFile) {
    USFlexGrid& g = three();
    g.AddItem("a\tb\tc");
    // A folder where the file should go: the rename fails however privileged the user is.
    std::filesystem::create_directories(dir / "Desktop" / "contas.csv" / "dentro");
    g.ExportGridToCsv("contas");
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start is compared, since the error number and its text depend on how the rename
    // fails.
    EXPECT_EQ(boxes[0].rfind("Erro ao exportar o grid|Error# ", 0), 0u) << boxes[0];
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Desktop" / "contas.csv" / "dentro")) << "what was there stays";
    int entries = 0;
    // Counts the entries other than the blocking folder, so a leftover temporary file of whatever
    // name is noticed.
    for (const auto& e : std::filesystem::directory_iterator(dir / "Desktop")) entries += e.path().filename() != "contas.csv";
    EXPECT_EQ(entries, 0) << "no temporary file is left behind";
}

}  // namespace
