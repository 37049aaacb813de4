// The grid's records: columns and their format string, rows and their growth, cells with
// their shared formats and the column totals.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "pelisk2012/grid/grid_testing.h"
#include "pelisk2012/grid/grid_records.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/base/allocation_probe_testing.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/convert.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"

namespace {

using grid_testing::GridTest;
using pelisk::USFlexGrid;

TEST_F(GridTest, EmptyGridAnswersEmptyValues) {
    USFlexGrid& g = grid();
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_EQ(g.Cols(), 0);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(g.CellText(0, 0), "");
    EXPECT_FALSE(g.CellChecked(0, 0));
    EXPECT_EQ(g.RowData(0), 0);
    EXPECT_EQ(g.HeaderFormatString(), "");
}

TEST_F(GridTest, HeaderFormatStringBuildsColumns) {
    USFlexGrid& g = grid();
    g.HeaderFormatString("A;1000;4;0;;;4;0;0;-1;0|B;2000;6;1;;;4;0;0;-1;0");
    // Only loading the stored properties (or design mode) parses it; at run time the let stores.
    g.ClearAll();
    g.AddColumn("A", 1000, 4, 0);
    g.AddColumn("B", 2000, 6, 1);
    ASSERT_EQ(g.Cols(), 2);
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1001);
    EXPECT_FLOAT_EQ(g.ColWidth(1), 2001);
    EXPECT_EQ(g.ColInputFilter(1), "1234567890.-,");
    EXPECT_EQ(g.column_at(0), 0);
    EXPECT_EQ(g.column_at(1), 1);
}

TEST_F(GridTest, HeaderFormatStringFromFormFileStopsAtFirstBadEntry) {
    struct Case {
        std::string text;
        int cols;
    } cases[] = {
        {"A;1000;4;0;;;4;0;0;-1;0|B;2000;6;1;;;4;0;0;-1;0", 2},
        {"A;1000;4;0;;;4;0;0;-1;0|B;2000;6;1;;;4;0;0;-1|C;2000;6;1;;;4;0;0;-1;0", 1},
        {"A;abc;4;0;;;4;0;0;-1;0|B;2000;6;1;;;4;0;0;-1;0", 0},
        {"A;1000;4;0;;;4;0;0;-1;0|", 1},
        {"D;1500;6;2;;;4;0;0;-1;0", 1},
    };
    for (const Case& c : cases) {
        USFlexGrid& g = grid("        HeaderFormatString = \"" + c.text + "\"\n");
        EXPECT_EQ(g.Cols(), c.cols) << c.text;
        if (c.text[0] == 'D') EXPECT_EQ(g.ColInputFilter(0), "1234567890./-");
        if (c.cols == 2) EXPECT_EQ(g.ColHeading(1), "B");
        for (vb::Form* f : vb::Forms()) f->Unload();
    }
}

// A stored width no column can have (a damaged form) keeps every column, the damaged one as
// wide or as narrow as a column can be; a let with such a width is refused as ColWidth
// refuses one, and the text stays.
TEST_F(GridTest, AHeaderWidthOutOfRangeKeepsTheColumnsAndIsRefusedByTheLet) {
    struct Case {
        const char* width;
        float stored;
    } cases[] = {{"2147483647", 32767.0f * 15}, {"1E+30", 32767.0f * 15}, {"-1E+30", 1}, {"-2147483648", 1}};
    for (const Case& c : cases) {
        const std::string text = std::string("A;1000;4;0;;;4;0;0;-1;0|B;") + c.width + ";6;1;;;4;0;0;-1;0|C;800;4;0;;;4;0;0;-1;0";
        USFlexGrid& g = grid("        HeaderFormatString = \"" + text + "\"\n");
        ASSERT_EQ(g.Cols(), 3) << c.width;
        EXPECT_EQ(g.ColHeading(1), "B");
        EXPECT_FLOAT_EQ(g.ColWidth(0), 1001);
        EXPECT_FLOAT_EQ(g.ColWidth(1), c.stored) << c.width;
        EXPECT_FLOAT_EQ(g.ColWidth(2), 801);
        g.AddItem("a\t1\tc");
        g.Redraw(true);
        g.paint();  // the layout adds the widths up without overflowing
        try {
            g.HeaderFormatString("X;500;4;0;;;4;0;0;-1;0|" + text);
            ADD_FAILURE() << "taken: " << c.width;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 380) << c.width;
        }
        EXPECT_EQ(g.HeaderFormatString(), text) << "the text it had";
        for (vb::Form* f : vb::Forms()) f->Unload();
    }
}

TEST_F(GridTest, HeaderFormatStringRoundTrip) {
    USFlexGrid& g = grid();
    g.AddColumn("Data", 1200, 4, 2, "dd/mm/yyyy");
    g.AddColumn("Valor", 1500, 6, 1, "#,##0.00", "", 4, true);
    g.AddColumn("Pago", 480, 5, 3, "", "", 4, false, 1, false, true);
    const std::string text = g.HeaderFormatString();
    EXPECT_EQ(text,
              "Data;1201;4;2;dd/mm/yyyy;1234567890./-;4;0;0;-1;0|Valor;1501;6;1;#,##0.00;1234567890.-,;4;256;0;-1;0|"
              "Pago;481;5;3;;;4;0;0;0;-1");
    USFlexGrid& h = grid("        HeaderFormatString = \"" + text + "\"\n");
    ASSERT_EQ(h.Cols(), 3);
    EXPECT_FLOAT_EQ(h.ColWidth(1), 1502);
    EXPECT_TRUE(h.ColWordWrap(1));
    EXPECT_FALSE(h.ColVisible(2));
    EXPECT_TRUE(h.ColLocked(2));
    EXPECT_EQ(h.column_at(2), 2);
}

TEST_F(GridTest, AddColumnDisplayPositions) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddColumn("b");
    g.AddColumn("c");
    EXPECT_EQ(g.AddColumn("d", 500, 4, 0, "", "", 4, false, 1), 1);
    EXPECT_EQ(g.column_at(0), 0);
    EXPECT_EQ(g.column_at(1), 3);
    EXPECT_EQ(g.column_at(2), 1);
    EXPECT_EQ(g.column_at(3), 2);
    EXPECT_EQ(g.AddColumn("e", 500, 4, 0, "", "", 4, false, 0), 4);
    EXPECT_EQ(g.AddColumn("f", 500, 4, 0, "", "", 4, false, 9), 5);
}

TEST_F(GridTest, AddItemWithoutColumnsAndInsertion) {
    USFlexGrid& g = grid();
    g.AddItem("x");
    EXPECT_EQ(g.Cols(), 1);
    EXPECT_EQ(g.ColHeading(0), "");
    EXPECT_FLOAT_EQ(g.ColWidth(0), 501);
    EXPECT_EQ(g.CellText(0, 0), "x");
    g.ClearAll();
    g.AddColumn("a");
    g.AddColumn("b");
    for (int i = 0; i < 3; ++i) g.AddItem("r" + std::to_string(i) + "\t" + std::to_string(i), -1, false, false, false, true, 10 + i);
    EXPECT_EQ(g.AddItem("novo\t9", 0, false, false, false, true, 99), 0);
    EXPECT_EQ(g.RowData(0), 99);
    EXPECT_EQ(g.RowData(1), 10);
    EXPECT_EQ(g.RowData(3), 12);
    EXPECT_EQ(g.AddItem("fim", -1), 4);
    EXPECT_EQ(g.AddItem("fim2", 5), 5);
    EXPECT_EQ(g.CellText(5, 1), "");
}

// A list filled again after a Clear shows only what the new rows say: none of the texts, caller
// data, tags, pictures, looks or marks the rows before had in those places, however the new
// rows are added (shorter, fewer cells said, in another order) and whatever columns came since.
TEST_F(GridTest, RowsAddedAfterAClearKeepNothingOfTheRowsThatWereThere) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddColumn("b", 1000, 6, 1);
    g.AddColumn("c");
    for (int i = 0; i < 40; ++i) {
        const std::int32_t r = g.AddItem("uma descrição bem mais longa que o texto curto " + std::to_string(i) + "\t" +
                                             std::to_string(1000 + i) + ",50\tcategoria > subcategoria > folha",
                                         -1, true, true, true, true, 7);
        g.CellData(r, 2, 30 + i);
        g.CellTag(r, 1, "marca");
        g.CellPicture(com::make_ref<com::Picture>(), r, 0);
        g.CellFontBold(r, 1, true);
        g.RowForeColor(r, 0x0000FF);
        g.CellAlignment(r, 0, pelisk::grid::AlignToRightCenter);
    }
    for (const bool colunas_novas : {false, true}) {
        g.Clear();
        if (colunas_novas) g.AddColumn("d");
        const std::int32_t ultima = g.Cols() - 1;
        for (int i = 0; i < 25; ++i) g.AddItem(i % 2 ? "x" : "y\t2", i % 3 == 0 ? 0 : -1);
        ASSERT_EQ(g.ListCount(), 25);
        EXPECT_DOUBLE_EQ(g.TotalColumns(1), 26.0);
        for (int r = 0; r < 25; ++r) {
            const bool curta = g.CellText(r, 0) == "x";
            EXPECT_TRUE(curta || g.CellText(r, 0) == "y") << r;
            EXPECT_EQ(g.CellText(r, 1), curta ? "" : "2") << r;
            for (int c = 2; c <= ultima; ++c) EXPECT_EQ(g.CellText(r, c), "") << r << " " << c;
            EXPECT_EQ(g.RowData(r), 0) << r;
            EXPECT_FALSE(g.RowChecked(r)) << r;
            for (int c = 0; c <= ultima; ++c) {
                EXPECT_EQ(g.CellData(r, c), 0) << r << " " << c;
                EXPECT_EQ(g.CellTag(r, c), "") << r << " " << c;
                EXPECT_EQ(g.CellPictureGet(r, c), nullptr) << r << " " << c;
                EXPECT_FALSE(g.CellFontBold(r, c)) << r << " " << c;
                EXPECT_EQ(g.CellForeColor(r, c), g.CellForeColor(0, 0)) << r << " " << c;
                EXPECT_EQ(g.CellAlignment(r, c), g.ColAlignment(c)) << r << " " << c;
            }
        }
    }
}

TEST_F(GridTest, RowArraysGrowByCacheIncrement) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.Clear();
    EXPECT_EQ(g.row_capacity(), 1);
    std::vector<int> grown_at;
    int cap = g.row_capacity();
    for (int i = 1; i <= 30; ++i) {
        g.AddItem("x");
        if (g.row_capacity() != cap) {
            grown_at.push_back(i);
            cap = g.row_capacity();
        }
        if (i == 2) EXPECT_EQ(g.row_capacity(), 12);
        if (i == 13) EXPECT_EQ(g.row_capacity(), 23);
    }
    EXPECT_EQ(grown_at, (std::vector<int>{2, 13, 24}));
}

TEST_F(GridTest, ARowGrowthWithoutMemoryRaisesError7AndKeepsTheGrid) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddColumn("b");
    g.AddItem("x\t1");
    g.AddItem("y\t2");
    const int cap = g.row_capacity();
    g.CacheIncrement(2000000000);
    for (int i = g.ListCount(); i < cap; ++i) g.AddItem("spare\t0");  // the spare records go first
    const int rows = g.ListCount();
    {
        // The next growth's records cannot be had: the probe refuses them as a machine short of
        // memory would.
        vb::testing::AllocationProbe probe(std::size_t(64) << 10);
        try {
            g.AddItem("z\t3");
            ADD_FAILURE() << "no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 7);
        }
    }
    EXPECT_EQ(g.ListCount(), rows) << "the row count stays";
    EXPECT_EQ(g.row_capacity(), cap);
    EXPECT_EQ(g.CellText(rows - 1, 0), "spare");
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 3);
    g.CacheIncrement(10);
    EXPECT_EQ(g.AddItem("z\t3"), rows);
    EXPECT_EQ(g.CellText(rows, 0), "z");
}

// A stored step of millions serves as a step: the first rows of an empty grid take a few
// thousand records, not millions, and a long fill still grows the arrays by steps that double
// its rows (a handful of growths).
TEST_F(GridTest, AHugeCacheIncrementAllocatesTheRowsAsTheyAreAdded) {
    USFlexGrid& g = grid("        CacheIncrement = 10000000\n");
    EXPECT_EQ(g.CacheIncrement(), 10000000) << "kept as stored";
    g.AddColumn("a");
    {
        vb::testing::AllocationProbe probe(std::size_t(8) << 20);
        for (int i = 0; i < 3; ++i) g.AddItem("x");
        EXPECT_LT(probe.largest(), std::size_t(1) << 20);
    }
    EXPECT_LE(g.row_capacity(), 4096 + 3);
    int growths = 0, cap = g.row_capacity();
    for (int i = 3; i < 50000; ++i) {
        g.AddItem("x");
        if (g.row_capacity() != cap) {
            ++growths;
            cap = g.row_capacity();
            EXPECT_LE(cap, 2 * g.ListCount() + 1);
        }
    }
    EXPECT_LE(growths, 5);
}

TEST_F(GridTest, WidthsTheGridCannotLayOutAreRefused) {
    USFlexGrid& g = grid();
    g.AddColumn("a", 1500);
    g.AddItem("x");
    g.Redraw(true);
    struct Case {
        float twips;
        bool taken;
    };
    const Case cases[] = {{-5, false},        {1e30f, false},     {std::nanf(""), false}, {2147483647.0f * 15, false},
                          {32768.0f * 15, false}, {0, true},       {32767.0f * 15, true},  {1500, true}};
    for (const Case& c : cases) {
        bool refused = false;
        try {
            g.ColWidth(0, c.twips);
        } catch (const vb::Error& e) {
            refused = true;
            EXPECT_EQ(e.number(), 380) << c.twips;
        }
        EXPECT_EQ(refused, !c.taken) << c.twips;
        if (c.taken) EXPECT_EQ(g.ColWidth(0), c.twips);
        g.paint();  // the layout adds the widths up without overflowing
    }
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1500) << "a refused width leaves the last one";
    // AddColumn refuses them too, before anything changes.
    for (float w : {-5.0f, 1e30f}) {
        try {
            g.AddColumn("b", w);
            ADD_FAILURE() << w;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    EXPECT_EQ(g.Cols(), 1);
}

TEST_F(GridTest, AHugeFormatStringLoadsInLinearTimeUpToTheColumnsAGridHolds) {
    // A million columns took more than five minutes (quadratic); in a child with a time limit,
    // so a slow load fails the test instead of holding it.
    const auto outcome = vb::testing::run_capped(
        [&] {
            std::string s;
            const int n = 1000000;
            s.reserve(std::size_t(n) * 24);
            for (int i = 0; i < n; ++i) {
                if (i) s += '|';
                s += "C" + std::to_string(i) + ";900;4;0;;;4;0;0;-1;0";
            }
            USFlexGrid& g = grid("        HeaderFormatString = \"" + s + "\"\n");
            if (g.Cols() != pelisk::grid::max_columns) return 3;
            if (g.ColHeading(pelisk::grid::max_columns - 1) != "C" + std::to_string(pelisk::grid::max_columns - 1))
                return 4;
            g.AddItem("a");
            g.paint();
            return 0;
        },
        std::size_t(2) << 30, 60);
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

TEST_F(GridTest, BooleanColumnAndTotals) {
    USFlexGrid& g = grid();
    g.AddColumn("ok", 480, 5, 3);
    g.AddColumn("valor", 1500, 6, 1);
    const char* texts[] = {"1", "-1", "Verdadeiro", "0", "", "talvez"};
    for (const char* t : texts) g.AddItem(std::string(t) + "\t1.234,50");
    EXPECT_TRUE(g.CellChecked(0, 0));
    EXPECT_TRUE(g.CellChecked(1, 0));
    EXPECT_TRUE(g.CellChecked(2, 0));
    EXPECT_FALSE(g.CellChecked(3, 0));
    EXPECT_FALSE(g.CellChecked(4, 0));
    EXPECT_FALSE(g.CellChecked(5, 0));
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 6 * 1234.5);
    EXPECT_DOUBLE_EQ(g.TotalColumns(0), 1 - 1 - 1);
    g.CellText(2, 1, "100");
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 5 * 1234.5 + 100);
    g.CellValue(0, 1, vb::Variant(0.5));
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 4 * 1234.5 + 100.5);
    EXPECT_TRUE(g.CellChanged(0, 1));
    EXPECT_TRUE(g.CellsChanged());
}

// A column's total is worked out when first asked: asked after any step of a grid's life it
// ends as the total kept from the first row on (a check counting, as ever, the text the cell
// had; rows removed and inserted; cells given texts and values).
// A column added to a grid that has rows takes the grid's colours, system colours too: their
// high bit made the colour's text too large for a Long and the add failed with Overflow.
TEST_F(GridTest, AColumnAddedToRowsTakesTheGridsSystemColours) {
    USFlexGrid& g = grid();
    g.AddColumn("a", 1000);
    g.AddItem("x");
    g.BackColor(0x80000005u);  // window background
    g.ForeColor(0x80000008u);  // window text
    ASSERT_NO_THROW(g.AddColumn("b", 1000));
    EXPECT_EQ(g.CellBackColor(0, 1), 0x80000005u);
    EXPECT_EQ(g.CellForeColor(0, 1), 0x80000008u);
}

TEST_F(GridTest, ATotalAskedLateIsTheTotalKeptAllAlong) {
    const std::vector<std::function<void(USFlexGrid&)>> steps = {
        [](USFlexGrid& g) {
            for (const char* s : {"1\t1.234,50\tR$ 5", "0\t-0,25\tnome", "Verdadeiro\t0,12345\t7,5", "\t10\t"})
                g.AddItem(s);
        },
        [](USFlexGrid& g) { g.CellChecked(1, 0, true); },
        [](USFlexGrid& g) { g.CellText(0, 1, "100"); },
        [](USFlexGrid& g) { g.CellValue(3, 2, vb::Variant(2.5)); },
        [](USFlexGrid& g) {
            g.RowColSet(2, 0);
            g.RemoveRow(2);
        },
        [](USFlexGrid& g) { g.AddItem("-1\t3\t4", 1); },
        [](USFlexGrid& g) { g.CellChecked(0, 0, false); },
    };
    auto totals = [](const USFlexGrid& g) {
        std::vector<std::string> out;
        for (std::int32_t c = 0; c < g.Cols(); ++c) {
            auto units = g.TotalColumnsUnits(c);
            out.push_back(vb::CStr(vb::Variant(g.TotalColumns(c))) + (units ? " exact" : ""));
        }
        return out;
    };
    auto run = [&](std::size_t asked_after) {
        USFlexGrid& g = grid();
        g.AddColumn("ok", 480, 5, 3);
        g.AddColumn("valor", 1500, 6, 1);
        g.AddColumn("nome", 1500, 4, 0);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i](g);
            if (i >= asked_after) totals(g);
        }
        return totals(g);
    };
    const std::vector<std::string> always = run(0);
    EXPECT_EQ(always, (std::vector<std::string>{"0 exact", "112,75 exact", "6,5 exact"}));
    for (std::size_t k = 1; k <= steps.size(); ++k) EXPECT_EQ(run(k), always) << "first asked after step " << k;
}

TEST_F(GridTest, CellLetsOutsideTheRowsChangeNothing) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddItem("um");
    g.AddItem("dois");
    // Row -1 with no current row and a row past the end change nothing; gets clamp.
    g.CellText(-1, 0, "x");
    g.CellText(7, 0, "y");
    EXPECT_EQ(g.CellText(0, 0), "um");
    EXPECT_EQ(g.CellText(1, 0), "dois");
    EXPECT_EQ(g.CellText(9, 0), "dois");
    g.CellText(1, 5, "z");
    EXPECT_EQ(g.CellText(1, 0), "dois");
}

TEST_F(GridTest, FormatPoolSharesAndReusesEntries) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    for (int i = 0; i < 4; ++i) g.AddItem("x");
    const int base = g.cell_format_index(0, 0);
    EXPECT_EQ(g.cell_format_index(3, 0), base);
    g.CellForeColor(0, 0, 0xFF);
    g.CellForeColor(1, 0, 0xFF);
    EXPECT_EQ(g.cell_format_index(0, 0), g.cell_format_index(1, 0));
    EXPECT_NE(g.cell_format_index(0, 0), base);
    const int red = g.cell_format_index(0, 0);
    EXPECT_EQ(g.format_pool().at(red).RefCount, 2);
    g.CellForeColor(0, 0, 0xFF00);
    g.CellForeColor(1, 0, 0xFF00);
    EXPECT_EQ(g.format_pool().at(red).RefCount, 0);
    const int size = g.format_pool().size();
    // Going back to red finds the kept entry; a new look reuses the free one.
    g.CellForeColor(2, 0, 0xFF);
    EXPECT_EQ(g.cell_format_index(2, 0), red);
    g.CellForeColor(2, 0, 0x123456);  // red is freed after the new look was found
    g.CellBackColor(3, 0, 0x654321);  // and taken by the next new look
    EXPECT_EQ(g.cell_format_index(3, 0), red);
    EXPECT_EQ(g.format_pool().size(), size + 1);
    EXPECT_EQ(g.CellForeColor(2, 0), 0x123456u);
    EXPECT_EQ(g.CellBackColor(3, 0), 0x654321u);
}

TEST_F(GridTest, ManyDistinctColoursHaveNoLimit) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.Redraw(false);
    for (int i = 0; i < 40000; ++i) g.AddItem("x");
    for (int i = 0; i < 40000; ++i) g.CellForeColor(i, 0, static_cast<std::uint32_t>(i));
    EXPECT_EQ(g.CellForeColor(39999, 0), 39999u);
    EXPECT_EQ(g.CellForeColor(33000, 0), 33000u);
}

TEST_F(GridTest, SortedRowsAreAddressedByDisplayIndex) {
    USFlexGrid& g = grid();
    g.AddColumn("n", 1000, 4, 1);
    for (const char* t : {"3", "1", "2"}) g.AddItem(t);
    g.Sort(0, 1);
    EXPECT_EQ(g.CellText(0, 0), "1");
    EXPECT_EQ(g.CellText(2, 0), "3");
    g.CellForeColor(0, 0, 0xFF);
    EXPECT_EQ(g.row_record(0), 1);
    EXPECT_EQ(g.CellForeColor(0, 0), 0xFFu);
    EXPECT_NE(g.CellForeColor(1, 0), 0xFFu);
}

TEST_F(GridTest, ParseNumberUnderBrazilianSettings) {
    using pelisk::grid::ParseNumber;
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},        {"1.234,56", 1234.56}, {"$ 1.234,56", 1234.56}, {"R$ 5", 0},  {"$ 12,5", 12.5},
        {"-3", -3},     {"12/05", 1205},       {"Verdadeiro", -1},     {"True", -1}, {"Falso", 0},
        {"abc", 0},     {"&H1F", 31},          {"  7  ", 7},           {"5 €", 0},   {"1.5", 15},
        {"0.5", 5},     {"£3", 3},
        // The words in any case, and texts that only look like them.
        {"verdadeiro", -1}, {"VERDADEIRO", -1}, {"tRuE", -1}, {"fAlSo", 0}, {"Verdadeiros", 0}, {"Tru", 0},
        {"+", 0},       {"+x", 0},     {"+5", -1},          {"Fornecedor Dois", 0}, {"Alimentação 3", 0}, {"ÿ", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << c.text;
}

// Amounts as the program writes them are read straight into their value and ten-thousandths;
// each reads as the scan and the locale's reading of the kept text read it (the value to the
// bit, -0 included), under either decimal symbol, with the texts beside that shape.
TEST_F(GridTest, ParseNumberExactReadsAmountsAsTheLongWay) {
    using pelisk::grid::ParseNumber;
    using pelisk::grid::ParseNumberExact;
    std::vector<std::string> texts = {"0", "-0", "0,00", "-0,0", "7", "-100", "1000", "0,5", "-1234567,89", "40,1",
                                      "12,3456", "12,34567", "12,30000", "007", "1,", ",5", "-", "1-", "--1", "1,2,3",
                                      "1.234,56", " 5", "5 ", "99999999999999,9999", "999999999999999", "123456789012345,5",
                                      "0.5", "1e3", "12/05", "&H1F", "05/01/2024 - Sex", "10/03/2024 - Dom",
                                      "00/00/0000 - x", "R$ 5", "$ 1.234,56", "$12,5", "5-", "-5-", "1,5-", "5 €",
                                      "0,00-", "  7  ", "Dom 5", "DOC 123", "5 - 3", "1,23456-", "£3", "12 34"};
    std::uint64_t x = 88172645463325252ull;  // xorshift: amounts of every length and sign
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string t = (x & 1 ? "-" : "") + std::to_string(x % 1000000000000000000ull >> (x >> 58));
        if (x & 2) t += "," + std::to_string(x % 10000).substr(0, 1 + (x >> 8) % 5);
        texts.push_back(t);
    }
    for (const vb::Locale& loc : {vb::Locale::brazil(), vb::Locale::united_states()}) {
        vb::LocaleScope scope(loc);
        for (std::string t : texts) {
            if (loc.decimal_symbol == ".") std::replace(t.begin(), t.end(), ',', '.');
            const pelisk::grid::ParsedNumber n = ParseNumberExact(t);
            const double v = ParseNumber(t);
            EXPECT_EQ(std::signbit(n.value), std::signbit(v)) << t;
            EXPECT_EQ(n.value, v) << t;
            // The ten-thousandths of the text's own digits, when it is a plain decimal.
            std::optional<__int128> units;
            if (auto d = vb::parse_decimal_digits(t); d && t.find_first_of(" &") == std::string::npos)
                if (auto u = vb::units_of_digits(*d)) units = *u;
            if (units && v != 0) {
                EXPECT_TRUE(n.exact) << t;
                EXPECT_TRUE(n.units == *units) << t;
            }
            // Texts that read through what their scan keeps (a date and its weekday).
            if (n.exact && std::fabs(v) < 1e11) EXPECT_TRUE(n.units == static_cast<__int128>(std::llround(v * 10000))) << t;
        }
    }
}

TEST_F(GridTest, SelectCheckAndDeleteSelected) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    for (int i = 0; i < 4; ++i) g.AddItem(std::to_string(i), -1, i % 2 == 1);
    EXPECT_EQ(g.CheckedCount(), 2);
    g.RowVisible(1, false);
    EXPECT_EQ(g.CheckedCount(), 2);
    g.SelectAllRows();
    EXPECT_EQ(g.SelectedCount(), 4);
    g.UnselectAllRows();
    g.MultiSelect(1);
    g.RowSelected(1, true);
    g.RowSelected(2, true);
    g.DeleteSelected();
    ASSERT_EQ(g.ListCount(), 2);
    EXPECT_EQ(g.CellText(1, 0), "3");
    EXPECT_EQ(g.Row(), 0);
    // Single select without a current row deletes nothing.
    g.MultiSelect(0);
    g.Clear();
    g.Redraw(true);
    g.AddItem("x");
    EXPECT_EQ(g.Row(), -1);
    g.DeleteSelected();
    EXPECT_EQ(g.ListCount(), 1);
}

TEST_F(GridTest, ClearExEmptiesAndFits) {
    USFlexGrid& g = grid();
    g.AddColumn("a", 1000);
    g.AddColumn("b", 3000);
    g.ClearEx(true);
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1001);
    g.AddItem("x\ty");
    g.Redraw(false);
    g.ClearEx(true);
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_TRUE(g.Redraw());
    const double vw = g.VisibleWidth();
    EXPECT_NEAR(g.ColWidth(0) + g.ColWidth(1), vw, 1.0);
    EXPECT_NEAR(g.ColWidth(1) / g.ColWidth(0), 3001.0 / 1001.0, 1e-3);
}

TEST_F(GridTest, ColumnHeaderLinesAndColWidth) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.ColumnHeaderLines(0);
    EXPECT_EQ(g.ColumnHeaderLines(), 1);
    g.ColWidth(0, 1500);
    EXPECT_FLOAT_EQ(g.ColWidth(0), 1500);
    EXPECT_EQ(g.column_pixel_width(0), 100);
    EXPECT_TRUE(g.ColLocked(-1));
    EXPECT_THROW(g.ColWidth(5), vb::Error);
}

}  // namespace

namespace {

TEST_F(GridTest, RemoveRowKeepsOrderPoolAndTotals) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome");
    g.AddColumn("Valor", 1000, 6, 1);
    for (const char* s : {"a\t10", "b\t30", "c\t20", "d\t40"}) g.AddItem(s);
    g.CellForeColor(1, 0, 0xFF);
    g.CellForeColor(1, 1, 0xFF);
    g.CellForeColor(3, 0, 0xFF);
    const int red = g.cell_format_index(1, 0);
    ASSERT_EQ(g.format_pool().at(red).RefCount, 3);
    g.Sort(1, 2);  // 40 30 20 10: d b c a
    g.RowColSet(2, 0);
    g.RemoveRow(1);  // b, shown second, stored second
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.format_pool().at(red).RefCount, 1);
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 70);
    std::string shown;
    for (int d = 0; d < g.Rows(); ++d) shown += g.CellText(d, 0);
    EXPECT_EQ(shown, "dca");
    std::vector<int> records;
    for (int d = 0; d < g.Rows(); ++d) records.push_back(g.row_record(d));
    EXPECT_EQ(records, (std::vector<int>{2, 1, 0})) << "records above the removed one move down";
    // The row of a selected single-select row passes its mark on.
    EXPECT_TRUE(g.RowSelected(1));
    g.RemoveRow(1);
    EXPECT_TRUE(g.RowSelected(1)) << "the row that takes its place is selected";
    EXPECT_EQ(g.CellText(1, 0), "a");
    // Removing the last row leaves a cleared grid.
    g.RemoveRow(0);
    g.RemoveRow(0);
    EXPECT_EQ(g.Rows(), 0);
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 0);
    EXPECT_EQ(g.Row(), -1);
}

TEST_F(GridTest, RowLetsAndRemoveRowWithoutAnAddressChangeNothing) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome");
    g.AddColumn("Valor", 1000, 6, 1);
    for (const char* s : {"a\t1", "b\t2"}) g.AddItem(s);
    ASSERT_EQ(g.Row(), -1);
    g.RemoveRow(-1);
    g.RemoveRow(5);
    EXPECT_EQ(g.Rows(), 2);
    g.RowData(-1, 7);
    g.RowData(9, 7);
    g.RowTag(-1, "x");
    g.RowChecked(9, true);
    EXPECT_EQ(g.RowData(0), 0);
    EXPECT_EQ(g.RowData(1), 0);
    EXPECT_EQ(g.RowTag(0), "");
    EXPECT_FALSE(g.RowChecked(1));
    // Gets clamp: past the end reads the last row, -1 the current (row 0 without one).
    g.RowData(1, 5);
    EXPECT_EQ(g.RowData(1000), 5);
    EXPECT_EQ(g.RowData(-7), 0);
    g.RowColSet(1, 0);
    EXPECT_EQ(g.RowData(-7), 5);
    g.RemoveRow(-1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.CellText(0, 0), "a");
}

TEST_F(GridTest, ProgressValuesSurviveTextChangesAndStyles) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome");
    g.AddColumn("Progresso", 1500, 4, 4);
    g.AddItem("a\t50");
    g.CellProgressValue(0, 1, 50);
    g.CellText(0, 1, "60");
    g.CellFontBold(0, 1, true);
    g.CellWordWrap(0, 1, true);
    g.CellChecked(0, 1, true);
    EXPECT_EQ(g.CellProgressValue(0, 1), 50) << "the value is not a set of flags";
    EXPECT_TRUE(g.RowChanged(0));
    g.CellProgressValue(0, 1, 250);
    EXPECT_EQ(g.CellProgressValue(0, 1), 100);
    g.CellProgressValue(0, 1, -4);
    EXPECT_EQ(g.CellProgressValue(0, 1), 0);
    EXPECT_EQ(g.CellProgressValue(0, 0), 0) << "other columns have none";
}

}  // namespace
