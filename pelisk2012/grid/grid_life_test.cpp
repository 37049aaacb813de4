// The grid's life: the stored keys of a form file read and written back, the repaint
// switch (Redraw, pending repaints, Resize), and a grid of the main window filled as the
// application fills it.
#include <fstream>
#include <sstream>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/grid/grid_input_testing.h"
#include "platform/base/error.h"
#include "platform/com/property_table_testing.h"
#include "platform/vb/form_file.h"

namespace {

using grid_testing::GridInput;
using pelisk::USFlexGrid;
namespace t = win::testing;

// Every stored key with a value that differs from its defaults, in the file's key syntax.
const char* const every_key =
    "        Theme = 0\n        BorderColor = 1122867\n        ApplySelectionToImages = True\n"
    "        BackColor = 2241348\n        BackColorBackground = 3359829\n        BackColorEdit = 4478310\n"
    "        BackColorSelected1 = 5596791\n        BackColorSelected2 = 6715272\n        ForeColor = 7833753\n"
    "        ForeColorEdit = 8952234\n        ForeColorHeader = 10070715\n        ForeColorHeaderOver = 11189196\n"
    "        ForeColorSelected = 12307677\n        ShowColumnHeaders = False\n        CenterRowImage = False\n"
    "        ScrollBars = 3\n        MinVerticalOffset = 4\n        BackColorEvenRows = 13426158\n"
    "        BackColorEvenRowsEnabled = False\n        GridColor = 14544639\n        ProgressBarColor1 = 257\n"
    "        ProgressBarColor2 = 514\n        ProgressBarBorderColor = 771\n        AlphaBlendSelection = True\n"
    "        BorderStyle = 0\n        DisplayEllipsis = False\n        FocusRectColor = 1028\n        FocusRectMode = 2\n"
    "        FocusRectStyle = 1\n        GridLines = -3\n        GridLineWidth = 2\n        ColumnHeaderSmall = False\n"
    "        HeaderGradientColor1 = 1285\n        HeaderGradientColor2 = 1542\n        CaptionGradientColor1 = 1799\n"
    "        CaptionGradientColor2 = 2056\n        ColumnHeaderLines = 3\n        Caption = \"Saldos\"\n"
    "        CaptionWordWrap = True\n        CaptionHeight = 40\n        CaptionAlignment = 4\n        TotalLineShow = True\n"
    "        FocusRowHighlightKeepTextForeColor = False\n        ShowRowNumbers = True\n        ShowRowNumbersVary = False\n"
    "        AllowColumnResizing = True\n        AllowRowResizing = True\n        AllowWordWrap = True\n"
    "        Checkboxes = True\n        ColumnDrag = True\n        ColumnSwap = True\n        ColumnSort = True\n"
    "        Editable = True\n        AllowDelete = True\n        AllowInsert = True\n        EditTrigger = 18\n"
    "        EditMove = 2\n        FullRowSelect = False\n        FocusRowHighlightStyle = 2\n        HideSelection = True\n"
    "        HotHeaderTracking = False\n        MultiSelect = -2\n        ScrollTrack = False\n        AutoToolTips = False\n"
    "        Enabled = False\n        FreezeAtCol = 1\n"
    "        HeaderFormatString = \"A;1000;4;0;;;4;0;0;-1;0|B;2000;6;1;#,##0.00;;4;0;0;-1;0\"\n"
    "        CacheIncrement = 25\n        MaxLineCount = 3\n        SearchColumn = 1\n        MinRowHeight = 300\n"
    "        Font = Font(Name=\"Verdana\", Size=9)\n        FontHeader = Font(Name=\"Tahoma\", Size=10, Bold=True)\n";

// The keys in the order the grid writes them.
const std::vector<std::string> write_order = {
    "Theme", "BorderColor", "Font", "FontHeader", "ApplySelectionToImages", "BackColor", "BackColorBackground",
    "BackColorEdit", "BackColorSelected1", "BackColorSelected2", "ForeColor", "ForeColorEdit", "ForeColorHeader",
    "ForeColorHeaderOver", "ForeColorSelected", "BackColorEvenRows", "BackColorEvenRowsEnabled", "HeaderGradientColor1",
    "HeaderGradientColor2", "CaptionGradientColor1", "CaptionGradientColor2", "GridColor", "ProgressBarColor1",
    "ProgressBarColor2", "ProgressBarBorderColor", "AlphaBlendSelection", "BorderStyle", "DisplayEllipsis",
    "FocusRectMode", "FocusRectColor", "FocusRectStyle", "GridLines", "GridLineWidth", "ShowColumnHeaders",
    "CenterRowImage", "ScrollBars", "MinVerticalOffset", "ColumnHeaderLines", "Caption", "CaptionWordWrap",
    "CaptionHeight", "CaptionAlignment", "ColumnHeaderSmall", "TotalLineShow", "FocusRowHighlightKeepTextForeColor",
    "ShowRowNumbers", "ShowRowNumbersVary", "AllowColumnResizing", "AllowRowResizing", "AllowWordWrap", "Checkboxes",
    "ColumnSwap", "ColumnDrag", "ColumnSort", "Editable", "AllowDelete", "AllowInsert", "EditTrigger", "EditMove",
    "FullRowSelect", "FocusRowHighlightStyle", "HideSelection", "HotHeaderTracking", "MultiSelect", "ScrollTrack",
    "AutoToolTips", "Enabled", "FreezeAtCol", "HeaderFormatString", "CacheIncrement", "MaxLineCount", "MinRowHeight",
    "SearchColumn"};

// What every stored member reads as, one line each.
std::string snapshot(USFlexGrid& g) {
    // The values go out in one fixed sequence with a space between them, so two grids are compared
    // by comparing two strings. Flags print as 1 or 0. FontHeader takes part with its name and
    // weight but not its size.
    std::ostringstream o;
    o << g.Theme() << ' ' << g.BorderColor() << ' ' << g.ApplySelectionToImages() << ' ' << g.BackColor() << ' '
      << g.BackColorBackground() << ' ' << g.BackColorEdit() << ' ' << g.BackColorSelected1() << ' '
      << g.BackColorSelected2() << ' ' << g.ForeColor() << ' ' << g.ForeColorEdit() << ' ' << g.ForeColorHeader() << ' '
      << g.ForeColorHeaderOver() << ' ' << g.ForeColorSelected() << ' ' << g.ColumnHeaders() << ' ' << g.CenterRowImage()
      << ' ' << g.ScrollBars() << ' ' << g.MinVerticalOffset() << ' ' << g.BackColorEvenRows() << ' '
      << g.BackColorEvenRowsEnabled() << ' ' << g.GridColor() << ' ' << g.ProgressBarColor1() << ' '
      << g.ProgressBarColor2() << ' ' << g.ProgressBarBorderColor() << ' ' << g.AlphaBlendSelection() << ' '
      << g.BorderStyle() << ' ' << g.DisplayEllipsis() << ' ' << g.FocusRectColor() << ' ' << g.FocusRectMode() << ' '
      << g.FocusRectStyle() << ' ' << g.GridLines() << ' ' << g.GridLineWidth() << ' ' << g.ColumnHeaderSmall() << ' '
      << g.HeaderGradientColor1() << ' ' << g.HeaderGradientColor2() << ' ' << g.CaptionGradientColor1() << ' '
      << g.CaptionGradientColor2() << ' ' << g.ColumnHeaderLines() << ' ' << g.Caption() << ' ' << g.CaptionWordWrap()
      << ' ' << g.CaptionHeight() << ' ' << g.CaptionAlignment() << ' ' << g.TotalLineShow() << ' '
      << g.FocusRowHighlightKeepTextForeColor() << ' ' << g.ShowRowNumbers() << ' ' << g.ShowRowNumbersVary() << ' '
      << g.AllowColumnResizing() << ' ' << g.AllowRowResizing() << ' ' << g.AllowWordWrap() << ' ' << g.RowCheckBoxes()
      << ' ' << g.AllowColumnDrag() << ' ' << g.AllowColumnSwap() << ' ' << g.AllowColumnSort() << ' ' << g.AllowEdit()
      << ' ' << g.AllowDelete() << ' ' << g.AllowInsert() << ' ' << g.EditTrigger() << ' ' << g.EditMove() << ' '
      << g.FocusRowHighlight() << ' ' << g.FocusRowHighlightStyle() << ' ' << g.FocusRectHide() << ' '
      << g.AllowColumnHover() << ' ' << g.MultiSelect() << ' ' << g.ScrollTrack() << ' ' << g.AutoToolTips() << ' '
      << g.Enabled() << ' ' << g.FreezeAtCol() << ' ' << g.HeaderFormatString() << ' ' << g.CacheIncrement() << ' '
      << g.MaxLineCount() << ' ' << g.SearchColumn() << ' ' << g.MinRowHeight() << ' ' << g.Font()->Name() << ' '
      << g.Font()->Size() << ' ' << g.FontHeader()->Name() << ' ' << g.FontHeader()->Bold();
    return o.str();
}

// Adds two observers to the input fixture: what a saved form file contains, and how often a grid
// paints. Both leave the grid's own state alone, so a test can use them at whatever point it
// needs.
class GridLife : public GridInput {
protected:
    // The keys of the grid's block of a saved form file, in file order.
    std::vector<std::string> saved_keys(const std::string& path) {
        // A file that cannot be opened yields no lines and so an empty list, which then fails the
        // comparison with the expected keys.
        std::ifstream in(path);
        std::vector<std::string> keys;
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            // The block is indented, so the leading spaces are cut before matching. Lines made
            // only of spaces, and empty ones, are skipped.
            const auto first = line.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            const std::string s = line.substr(first);
            // The rfind calls with position 0 test for a prefix. Keys are collected from the line
            // after the grid's Begin up to the first line that starts with End. The key Enabled
            // does not stop the loop, because its third letter differs. A line "Theme = 0" is kept
            // as "Theme".
            if (s.rfind("Begin USFlexGrid", 0) == 0) inside = true;
            else if (inside && s.rfind("End", 0) == 0) break;
            else if (inside) keys.push_back(s.substr(0, s.find(' ')));
        }
        return keys;
    }
    // Passes counted since count_paints was called on the grid. Tests may set it back to 0 to
    // measure one stretch of work.
    int paints = 0;
    // RequestRowData stands in for a paint: the tests below expect it once per pass, even with two
    // rows or with none. Earlier passes are not counted, and a second call on the same grid would
    // count each pass twice. The connection is stored in links, which keeps it open after this
    // method returns.
    void count_paints(USFlexGrid& g) {
        links.emplace_back(g.RequestRowData.connect([this](std::int32_t) { ++paints; }));
    }
};

// Goes the whole way round: load the keys, check the ones with special reading rules, save, load
// the saved file into a new form and compare the two snapshots.
TEST_F(GridLife, EveryStoredKeyReadsBackAndIsWrittenInOrder) {
    USFlexGrid& g = grid(every_key);
    EXPECT_TRUE(g.changed_properties().empty()) << "reading notifies nothing";
    // The stored theme and the stored colours disagree on purpose, so a read that applied the
    // theme after the colours would show up in the next checks.
    EXPECT_EQ(g.Theme(), 0);
    EXPECT_EQ(g.BorderColor(), 1122867u) << "the theme's palette is not applied again";
    EXPECT_EQ(g.ForeColorHeader(), 10070715u);
    // The file holds GridLines = -3 and MultiSelect = -2. Both are read without their sign, as 3
    // and 2.
    EXPECT_EQ(g.GridLines(), 3) << "stored as its absolute value";
    EXPECT_EQ(g.MultiSelect(), 2);
    EXPECT_TRUE(g.AllowColumnDrag() && g.AllowColumnSwap()) << "read into the members, no let runs";
    EXPECT_FALSE(g.Enabled());
    // HeaderFormatString holds two column descriptions parted by a bar, and they alone create the
    // columns.
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_FALSE(g.Redraw());
    // Taken before saving, so that a save which altered the grid could not hide the change from
    // the final comparison.
    const std::string before = snapshot(g);
    const std::string path = (dir / "FSaved.form").string();
    vb::save_form_file(*form, path);
    std::vector<std::string> keys = saved_keys(path);
    std::vector<std::string> others;
    std::vector<std::string> ordered;
    // Only keys known to write_order are compared. A known key that is left out, written twice or
    // moved makes the lists differ, while a key unknown to write_order is set aside and does not
    // disturb the order check.
    for (const std::string& k : keys) {
        if (std::find(write_order.begin(), write_order.end(), k) != write_order.end()) ordered.push_back(k);
        else others.push_back(k);
    }
    std::vector<std::string> want = write_order;
    EXPECT_EQ(ordered, want);
    // The first form goes away before the second is loaded. From here on g must not be used, since
    // it refers to a control of the old form; the string in before is what remains of it.
    for (vb::Form* f : vb::Forms()) f->Unload();
    form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    // Lets the messages queued by Show run before the new grid is looked up and read.
    t::pump();
    USFlexGrid& back = static_cast<USFlexGrid&>(form->controls().Item("grd"));
    EXPECT_EQ(snapshot(back), before);
}

// Every key away from its default, saved: the form byte for byte as kept.
TEST_F(GridLife, ASavedFormKeepsItsBytes) {
    grid(every_key);
    const std::string path = (dir / "Igual.form").string();
    // Stricter than reading the file back: a change in key order, spacing or number format alters
    // the bytes even when the values still load the same. Such a change needs the kept file to be
    // renewed with it.
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, "pelisk2012/grid/testdata/USFlexGrid_saved.form");
}

// Works on the property bag directly, with no form file between. One grid is written, the other is
// read from the result, and the property table says which rows to compare.
TEST_F(GridLife, EveryKeyOfThePropertyTableRoundTrips) {
    USFlexGrid& a = grid();
    // The second grid is created at run time on the same form, so that values read into it cannot
    // be ones that the first grid already held.
    auto& b = static_cast<USFlexGrid&>(form->controls().Add("USFlexGrid", "grdVolta"));
    auto write = [](USFlexGrid& g, com::PropertyBag& bag) { g.UserControl_WriteProperties(bag); };
    auto read = [](USFlexGrid& g, com::PropertyBag& bag) { g.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<USFlexGrid>(USFlexGrid::properties(), a, b, write, read);
    // Read with no keys, only the keys written whatever their value are stored.
    USFlexGrid& fresh = grid();
    com::testing::expect_defaults_not_written<USFlexGrid>(USFlexGrid::properties(), fresh, write);
}

// A stored grid whose file has no keys gets the read defaults. They differ from what a newly
// placed grid starts with: AllowColumnResizing is False here and True there, ShowRowNumbersVary
// the other way round. The next test covers the other side.
TEST_F(GridLife, NoKeysGiveTheReadDefaultsNotANewGrid) {
    USFlexGrid& g = grid();
    EXPECT_FALSE(g.AllowColumnResizing());
    EXPECT_TRUE(g.ShowRowNumbersVary());
    EXPECT_EQ(g.ForeColorHeader(), 0x917069u) << "the table's colour, not the theme's";
    EXPECT_EQ(g.Theme(), 2);
    EXPECT_EQ(g.CacheIncrement(), 10);
    EXPECT_EQ(g.FreezeAtCol(), -1);
}

// A new grid takes the table's starting values: the two where it differs from a stored form
// without the keys, and the heights measured in its font.
TEST_F(GridLife, ANewGridTakesTheTablesStartingValues) {
    USFlexGrid& g = grid();
    // Both values are first set to the opposite of the expected ones, so the checks pass only if
    // UserControl_InitProperties really assigns them.
    g.AllowColumnResizing(false);
    g.ShowRowNumbersVary(true);
    g.UserControl_InitProperties();
    EXPECT_TRUE(g.AllowColumnResizing());
    EXPECT_FALSE(g.ShowRowNumbersVary());
    EXPECT_EQ(g.Theme(), 2);
    EXPECT_EQ(g.CacheIncrement(), 10);
    // The starting value is asked for with the grid as argument, because the two heights depend on
    // its font. The ASSERT leaves the test before a missing row could be dereferenced.
    for (const char* name : {"CaptionHeight", "MinRowHeight", "AllowColumnResizing", "ShowRowNumbersVary"}) {
        const auto* r = USFlexGrid::properties().find(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_TRUE(com::property_values_equal(r->get(g), r->starting(g))) << name;
    }
}

// The C++ setters that are their rows' store and follow up as the late-bound lets do.
TEST_F(GridLife, SettersFollowTheirRows) {
    using com::testing::setter;
    using T = USFlexGrid;
    // The strings are names from the property table, not file keys: AllowEdit and ColumnHeaders,
    // for example, do not occur in a form file. The helper checks just the setters listed, so a
    // new setter of this kind has to be added here to be covered.
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), grid(),
        {setter<T>("Theme", &T::Theme), setter<T>("BorderColor", &T::BorderColor),
         setter<T>("ApplySelectionToImages", &T::ApplySelectionToImages), setter<T>("BackColor", &T::BackColor),
         setter<T>("BackColorBackground", &T::BackColorBackground), setter<T>("ForeColorHeader", &T::ForeColorHeader),
         setter<T>("ForeColorSelected", &T::ForeColorSelected), setter<T>("GridColor", &T::GridColor),
         setter<T>("BorderStyle", &T::BorderStyle), setter<T>("GridLines", &T::GridLines),
         setter<T>("Caption", &T::Caption), setter<T>("CaptionWordWrap", &T::CaptionWordWrap),
         setter<T>("CaptionAlignment", &T::CaptionAlignment), setter<T>("AllowColumnResizing", &T::AllowColumnResizing),
         setter<T>("AllowColumnDrag", &T::AllowColumnDrag), setter<T>("AllowEdit", &T::AllowEdit),
         setter<T>("AllowColumnHover", &T::AllowColumnHover), setter<T>("FocusRowHighlight", &T::FocusRowHighlight),
         setter<T>("MaxLineCount", &T::MaxLineCount), setter<T>("SearchColumn", &T::SearchColumn),
         setter<T>("ColumnHeaders", &T::ColumnHeaders), setter<T>("ColumnHeaderSmall", &T::ColumnHeaderSmall),
         setter<T>("DisplayEllipsis", &T::DisplayEllipsis), setter<T>("TotalLineShow", &T::TotalLineShow),
         setter<T>("EditTrigger", &T::EditTrigger), setter<T>("EditMove", &T::EditMove),
         setter<T>("ScrollBars", &T::ScrollBars)});
}

// Follows one counter through the states of the repaint switch. Each expectation builds on the
// count left by the previous one, so the order of the calls is part of the test.
TEST_F(GridLife, RedrawPendingRules) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    count_paints(g);
    for (const char* s : {"x", "y"}) g.AddItem(s);
    EXPECT_EQ(paints, 0) << "a stored grid comes up with Redraw False";
    EXPECT_TRUE(g.redraw_pending());
    // With Redraw False, Refresh paints nothing either; it leaves the repaint pending for the next
    // Redraw(true).
    g.Refresh();
    EXPECT_EQ(paints, 0);
    g.Redraw(true);
    EXPECT_EQ(paints, 1) << "a pending repaint is made once";
    g.Redraw(true);
    EXPECT_EQ(paints, 1) << "nothing pending: nothing painted";
    // Redraw False forgets a pending repaint.
    g.Redraw(false);
    // This Refresh leaves a repaint pending, the second Redraw(false) drops it, and so the
    // Redraw(true) after it finds nothing to do and the count stays at 1.
    g.Refresh();
    g.Redraw(false);
    g.Redraw(true);
    EXPECT_EQ(paints, 1);
    // A paint that is not to be made now only marks one pending.
    g.paint(false);
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(g.redraw_pending());
    // Redraw is True by now, so Refresh paints at once and also settles the repaint that
    // paint(false) had marked.
    g.Refresh();
    EXPECT_EQ(paints, 2);
    EXPECT_FALSE(g.redraw_pending());
}

TEST_F(GridLife, ResizePaintsWhateverRedrawSays) {
    USFlexGrid& g = grid("        HeaderFormatString = \"A;1000;4;0;;;4;0;0;-1;0\"\n");
    count_paints(g);
    // Move takes twips, 15 to the pixel, so this makes the grid 500 by 300 pixels.
    g.Move(0, 0, 500 * 15, 300 * 15);
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(g.Redraw());
    // Columns added at run time give way to the stored ones on the next resize (no rows yet).
    g.AddColumn("extra");
    EXPECT_EQ(g.Cols(), 2);
    // The width has to differ from the 500 pixels set before, or there would be no resize to bring
    // the single stored column back.
    g.Move(0, 0, 400 * 15, 300 * 15);
    EXPECT_EQ(g.Cols(), 1);
}

// MouseMove stays silent until Redraw has been assigned once. The value does not matter: assigning
// False, which it already was, is enough to let the moves through.
TEST_F(GridLife, MouseMovesWaitForTheFirstRedraw) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddItem("x");
    int moves = 0;
    links.emplace_back(g.MouseMove.connect([&](std::int16_t&, std::int16_t&, float&, float&) { ++moves; }));
    move(g, 40, 40);
    move(g, 50, 50);
    EXPECT_EQ(moves, 0);
    g.Redraw(false);
    move(g, 60, 60);
    EXPECT_EQ(moves, 1);
}

TEST_F(GridLife, NothingPaintsAfterTheEnd) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddItem("x");
    // Painting is switched on before counting starts. Otherwise a count of 0 at the end could come
    // from Redraw being False instead of from the grid having ended.
    g.Redraw(true);
    count_paints(g);
    // A reference of the test's own, so that g stays valid whatever ending the grid releases.
    com::Ref<USFlexGrid> keep(&g);
    g.UserControl_Terminate();
    g.Refresh();
    g.paint(true);
    EXPECT_EQ(paints, 0);
}

TEST_F(GridLife, AFormClosedInsideThePaintsPumpIsLeftAlone) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    g.AddItem("x");
    g.Redraw(true);
    count_paints(g);
    // Unloading the form releases its controls. Without this reference g would dangle by the time
    // Refresh returns, and the second Refresh below could not be tried.
    com::Ref<USFlexGrid> keep(&g);
    // Posting only queues the close. It is carried out later, when the repaint inside Refresh runs
    // the waiting messages.
    win::PostMessage(form->hWnd(), win::WM_CLOSE, 0, 0);
    g.Refresh();  // the pass's pump unloads the form and ends the grid
    EXPECT_EQ(paints, 0) << "no RequestRowData from an ended grid";
    // Called again on the ended grid: a clear error, nothing painted.
    try {
        g.Refresh();
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        // 5 is Visual Basic's "Invalid procedure call or argument".
        EXPECT_EQ(e.number(), 5);
    }
    EXPECT_EQ(paints, 0);
    // The form is already unloaded, so the fixture's reference to it is given up here.
    form = nullptr;
}

// The main window's balances grid, its stored settings and its filling.
TEST_F(GridLife, BalancesGridFilledAsTheMainWindowFillsIt) {
    const std::string keys =
        "        ForeColorHeader = 10236447\n        GridLines = 2\n        ScrollBars = 1\n        MinVerticalOffset = 5\n"
        "        MinRowHeight = 15\n        ColumnHeaderLines = 3\n        ColumnHeaderSmall = True\n        CaptionHeight = 28\n"
        "        TotalLineShow = True\n        FocusRowHighlightKeepTextForeColor = True\n        ShowRowNumbers = False\n"
        "        Font = Font(Name=\"Verdana\", Size=8.25)\n        FontHeader = Font(Name=\"Verdana\", Size=8.25)\n"
        "        HeaderFormatString = \"Nome da conta;2910;5;0;;;4;0;0;-1;0|Saldo;1700;5;1;#,##0.00;;4;0;0;-1;0|"
        "Limite;1700;5;1;#,##0.00;;4;0;0;-1;0|Total;1700;5;1;#,##0.00;;4;0;0;-1;0\"\n";
    USFlexGrid& g = grid(keys, 600, 200);
    // The cell calls below use columns 0 to 3, so the test stops here if the header string gave
    // another number.
    ASSERT_EQ(g.Cols(), 4);
    count_paints(g);
    // Amounts are text with a decimal comma, as the application supplies them. The three rows
    // cover a positive, a negative and a zero balance.
    struct Account {
        const char* name;
        const char* balance;
        const char* limit;
        const char* total;
        std::int32_t code;
    } accounts[] = {{"Banco A", "1234,5", "500", "1734,5", 7}, {"Carteira", "-20,25", "0", "-20,25", 9}, {"Poupança", "0", "0", "0", 12}};
    // Colours are held as blue, green, red from the high byte down, so negative is a red and
    // positive a blue. The blue equals the ForeColorHeader stored above, 10236447.
    const std::uint32_t negative = 0x0000C0, positive = 0x9C321F;
    // The second round refills a grid that already has rows and a current row, which is the case
    // where the row has to be remembered.
    for (int round = 0; round < 2; ++round) {
        // Read before ClearEx, which removes the rows the current row points into.
        const std::int32_t remembered = g.Row();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        // Set back after clearing, so that the check after the loop speaks for the filling alone.
        paints = 0;
        for (const Account& a : accounts) {
            const std::int32_t r = g.AddItem(std::string(a.name) + "\t" + a.balance + "\t" + a.limit + "\t" + a.total);
            g.RowData(r, a.code);
            // 4 centres the text vertically at the left; the amounts take 6, which is 4 plus 2,
            // vertically centred at the right.
            g.CellAlignment(r, 0, 4);
            for (int c = 1; c <= 3; ++c) {
                g.CellAlignment(r, c, 6);
                // The value is read back from the cell, so "-20,25" must come out as -20.25 for
                // the colour choice. A zero amount matches neither branch and keeps the plain
                // colour and weight.
                const double v = g.CellValue(r, c).to_double();
                if (v < 0) {
                    g.CellForeColor(r, c, negative);
                    g.CellFontBold(r, c, true);
                } else if (v > 0) {
                    g.CellForeColor(r, c, positive);
                }
            }
            // The last column is bold whatever its sign, unlike the others, where only negative
            // amounts are.
            g.CellFontBold(r, 3, true);
        }
        for (int c = 1; c <= 3; ++c) {
            g.TotalLineColAlignment(c, 6);
            const double sum = g.TotalColumns(c);
            g.TotalLineForeColor(c, sum < 0 ? negative : sum > 0 ? positive : 0x917069);
        }
        EXPECT_EQ(paints, 0) << "nothing is drawn while filling";
        g.Redraw(true);
        g.ColumnsForceFit();
        // The remembered row is restored only if the refill produced rows; an empty list gets -1,
        // no current row.
        g.Row(g.ListCount() != 0 ? remembered : -1);
        g.WindowUpdate(true);
        EXPECT_GE(paints, 1);
        // Gives the second round a row other than the initial one to bring back.
        if (round == 0) g.Row(1);
    }
    EXPECT_EQ(g.ListCount(), 3);
    EXPECT_EQ(g.Row(), 1) << "the current row comes back after a refill";
    EXPECT_EQ(g.RowData(2), 12);
    // 1234.5 - 20.25 + 0 is 1214.25, and the last column gives 1734.5 - 20.25 + 0 = 1714.25. Rows
    // doubled by a refill without clearing would double both.
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 1214.25);
    EXPECT_DOUBLE_EQ(g.TotalColumns(3), 1714.25);
    EXPECT_EQ(g.CellForeColor(1, 1), negative);
    EXPECT_TRUE(g.CellFontBold(1, 1));
    EXPECT_FALSE(g.CellFontBold(2, 1));
    EXPECT_TRUE(g.CellFontBold(2, 3));
    EXPECT_EQ(g.CellAlignment(0, 2), 6);
    // The columns were stretched to the grid's width.
    EXPECT_EQ(g.header_right(), g.column_rect(3).right);
    // Accepts right edges from 571 to 599 pixels, since each of the four widths is scaled and
    // rounded by itself.
    EXPECT_NEAR(g.column_rect(3).right, 600 - 2 - 13, 14);
    EXPECT_TRUE(g.Font()->Name() == "Verdana");
}

}  // namespace
