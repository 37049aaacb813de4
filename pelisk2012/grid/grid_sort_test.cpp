// Sorting (the order of equal keys against a literal reading of the quicksort, header
// clicks, secondary runs, custom comparisons), searching and filtering.
#include <cmath>
#include <functional>
#include <random>

#include "pelisk2012/grid/grid_input_testing.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"

namespace {

using grid_testing::GridInput;
namespace t = win::testing;
using pelisk::USFlexGrid;
using pelisk::grid::compare_text;
using pelisk::grid::ParseNumber;

// The quicksort of the sorting rules, word for word: middle pivot (halves to even), one
// partition pass, recursion on both sides, keys read at every comparison.
using Before = std::function<bool(int record_i, int record_p)>;
// Both bounds are inclusive, and `last` can be one below `first`: when the pivot lands at an end
// of the range, one of the two recursive calls gets an empty range, which is why the test is `<=`
// and not `==`.
void literal_sort(std::vector<int>& order, int first, int last, const Before& before) {
    if (last <= first) return;
    // Halves go to the even neighbour: 0..3 gives 1.5 and picks 2, while 0..5 gives 2.5 and picks
    // 2 as well. Plain integer division would pick 1 for 0..3 and end in another order of equal
    // keys.
    const int mid = static_cast<int>(std::nearbyint((first + last) / 2.0));
    // The pivot waits in the first slot during the pass. `store` is raised before each exchange,
    // so that slot is not touched until the pass is over.
    std::swap(order[first], order[mid]);
    int store = first;
    for (int i = first + 1; i <= last; ++i)
        if (before(order[i], order[first])) std::swap(order[++store], order[i]);
    // `store` is now the last entry that goes before the pivot, or `first` itself when none does.
    // The exchange puts the pivot in its final place, so neither side needs to include it again.
    std::swap(order[first], order[store]);
    literal_sort(order, first, store - 1, before);
    literal_sort(order, store + 1, last, before);
}

// Fixture that keeps its own copy of the cells by record, so an expected order can be computed
// without asking the grid once its rows have moved.
class GridSort : public GridInput {
protected:
    // Texts and check marks by row record, read before any sort.
    std::vector<std::vector<std::string>> text;
    std::vector<std::vector<bool>> checked;
    // The type of each column, used by `before` to choose the comparison. It has to agree with the
    // last argument of the AddColumn calls in `random_grid`.
    std::vector<int> types;

    // Fills a grid with few distinct values per column, so that long runs of equal keys occur and
    // the order of ties is really put to the test. The expectations come from the cells read back,
    // not from the generator.
    USFlexGrid& random_grid(int rows, unsigned seed) {
        USFlexGrid& g = grid();
        types = {1, 0, 3, 2, 1};
        g.AddColumn("Numero", 900, 6, 1);
        g.AddColumn("Texto", 900, 4, 0);
        g.AddColumn("Pago", 600, 5, 3);
        g.AddColumn("Data", 900, 4, 2);
        g.AddColumn("Poucos", 900, 6, 1);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Several words differ only in case or accent, and one is empty. The grid and the expected
        // order both ask compare_text, so whichever of them it calls equal become ties on both
        // sides.
        const char* words[] = {"ana", "Ana", "bia", "BIA", "carla", "", "Édson", "edson"};
        for (int r = 0; r < rows; ++r) {
            // About one row in ten gets a date, out of at most 15 different ones; the others hold
            // "n/d" or nothing. The class of non-dates therefore fills most of the column.
            std::string date = pick(10) == 0 ? std::to_string(1 + pick(5)) + "/0" + std::to_string(1 + pick(3)) + "/2024"
                                             : (pick(3) == 0 ? "n/d" : "");
            g.AddItem(std::to_string(pick(6)) + "," + std::to_string(pick(2) * 5) + "\t" + words[pick(8)] + "\t" +
                      (pick(4) == 0 ? "True" : "False") + "\t" + date + "\t" + (pick(20) == 0 ? "1" : "0"));
        }
        // Emptied on each call because the fixture is filled once per seed; otherwise the cells
        // below would be appended to those of the previous grid.
        text.assign(static_cast<std::size_t>(rows), {});
        checked.assign(static_cast<std::size_t>(rows), {});
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 5; ++c) {
                // Display position r is still record r here, since nothing has been sorted yet.
                // After a sort the same loop would file the cells under the wrong records.
                text[r].push_back(g.CellText(r, c));
                checked[r].push_back(g.CellChecked(r, c));
            }
        return g;
    }
    // Before(i, p) of the column's type; `state` 1 sorts descending.
    Before before(int col, int state) const {
        // The returned functions copy `col` and `desc` but read the cells through `this`, so they
        // are valid only while the fixture lives and its cells stay unchanged.
        const bool desc = state == 1;
        switch (types[static_cast<std::size_t>(col)]) {
            case 3:
                return [=, this](int i, int p) {
                    // A checked cell counts as -1, so ascending order puts the checked rows first.
                    const int ki = checked[i][col] ? -1 : 0, kp = checked[p][col] ? -1 : 0;
                    return desc ? ki > kp : ki < kp;
                };
            case 1:
                return [=, this](int i, int p) {
                    const double ki = ParseNumber(text[i][col]), kp = ParseNumber(text[p][col]);
                    return desc ? ki > kp : ki < kp;
                };
            case 2:
                // Ascending, a non-date goes before every pivot, even another non-date, so two of
                // them each precede the other. Descending, a non-date never goes first and two of
                // them tie. The ascending rule is no strict ordering, so std::sort could not stand
                // in for the literal quicksort.
                return [=, this](int i, int p) {
                    const auto di = vb::parse_date(text[i][col]), dp = vb::parse_date(text[p][col]);
                    if (desc) return di.has_value() && (!dp || di->serial > dp->serial);
                    return !di || (dp.has_value() && di->serial < dp->serial);
                };
            default:
                // Tests for exactly 1 and -1, so it relies on compare_text returning those values;
                // any other non-zero result would count as a tie.
                return [=, this](int i, int p) { return compare_text(text[i][col], text[p][col]) == (desc ? 1 : -1); };
        }
    }
    static std::vector<int> shown(USFlexGrid& g) {
        std::vector<int> v;
        for (int d = 0; d < g.Rows(); ++d) v.push_back(g.row_record(d));
        return v;
    }
};

TEST_F(GridSort, EqualKeysLandWhereTheLiteralQuicksortPutsThem) {
    for (unsigned seed : {1u, 2u, 3u}) {
        // Seed 3 builds a single row, the case where the range to sort has nothing to compare.
        USFlexGrid& g = random_grid(seed == 3 ? 1 : 300, seed);
        const int rows = g.Rows();
        for (int col = 0; col < 5; ++col)
            for (int sort_type : {1, 2}) {
                SCOPED_TRACE(std::to_string(seed) + " col " + std::to_string(col) + " type " + std::to_string(sort_type));
                g.Sort(col, 0);  // back to the stored order
                ASSERT_EQ(shown(g)[0], 0);
                g.Sort(col, sort_type);
                std::vector<int> want(static_cast<std::size_t>(rows));
                std::iota(want.begin(), want.end(), 0);
                // Sort's argument and the column's stored state use different numbers: argument 1
                // (ascending) is stored as state 2, argument 2 as state 1. `before` takes the
                // state.
                literal_sort(want, 0, rows - 1, before(col, sort_type == 1 ? 2 : 1));
                ASSERT_EQ(shown(g), want);
            }
        // A secondary column sorts the runs of equal primary text, in its own state.
        for (int col2 : {2, 3, 0}) {
            SCOPED_TRACE("secondary " + std::to_string(col2));
            g.Sort(1, 0);
            // The same 1 means two things here. For the primary it is the argument for ascending
            // and becomes state 2; for the secondary it is stored unchanged, and state 1 sorts
            // descending. Hence `before(1, 2)` and `before(col2, 1)` below.
            g.Sort(1, 1, col2, 1);
            std::vector<int> want(static_cast<std::size_t>(rows));
            std::iota(want.begin(), want.end(), 0);
            literal_sort(want, 0, rows - 1, before(1, 2));
            // `d == rows` closes the last run and must be tested first, as `want[d]` does not
            // exist there. Runs are split on exact text, so "ana" and "Ana" never share one.
            for (int start = 0, d = 1; d <= rows; ++d)
                if (d == rows || text[want[d]][1] != text[want[start]][1]) {
                    // Sorted in place within the full order, because the middle depends on display
                    // positions: a run at 3..4 rounds 3.5 to 4, while the same two rows at 0..1
                    // would round 0.5 to 0.
                    literal_sort(want, start, d - 1, before(col2, 1));
                    start = d;
                }
            ASSERT_EQ(shown(g), want);
            EXPECT_EQ(g.column_sort_state(col2), 1) << "the secondary state is taken as stored";
        }
        // `random_grid` adds its five columns on every call, so the next seed needs a new grid.
        // The last SetUp is paired with the TearDown the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(GridSort, CustomSortAsksTheHostForEveryComparisonOfTheScheme) {
    USFlexGrid& g = random_grid(60, 7);
    g.ColType(1, 5);
    int asked = 0;
    bool ascending_seen = true;
    links.emplace_back(g.CustomSort.connect([&](bool& ascending, std::int32_t& col, std::string& v1, std::string& v2, bool& swap) {
        ++asked;
        ascending_seen = ascending;
        EXPECT_EQ(col, 1);
        col = 0;  // a copy: changing it changes nothing
        // `swap` answers whether the first value goes before the pivot. The strings are compared
        // directly, exactly as in the literal sort below, so compare_text plays no part.
        swap = v1 > v2;
    }));
    g.Sort(1, 2);  // descending: Ascending arrives True
    EXPECT_TRUE(ascending_seen);
    int literal = 0;
    std::vector<int> want(60);
    std::iota(want.begin(), want.end(), 0);
    literal_sort(want, 0, 59, [&](int i, int p) {
        ++literal;
        return text[i][1] > text[p][1];
    });
    EXPECT_EQ(shown(g), want);
    // Equal counts show that the custom path takes no shortcut for ties: the host is asked once
    // per comparison of the scheme.
    EXPECT_EQ(asked, literal);
}

TEST_F(GridSort, SortStatesAndTheCurrentRow) {
    USFlexGrid& g = ledger(5);
    record_all(g);
    // Record 3 holds 40, the second value in descending order, so the current row has to move from
    // 3 to 1 to stay on its record.
    g.RowColSet(3, 0);
    log.clear();
    g.Sort(1, 2);  // Valor descending: 50 40 30 20 10
    EXPECT_EQ(g.column_sort_state(1), 1);
    EXPECT_EQ(g.CellText(0, 1), "50");
    EXPECT_EQ(g.Row(), 1) << "the row that was current stays current";
    EXPECT_EQ(g.CellText(g.Row(), 0), "Conta 3");
    EXPECT_EQ(log.back(), "SortComplete");
    // Nothing happens on an empty grid.
    g.Clear();
    log.clear();
    g.Sort(0, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(g.column_sort_state(0), 0);
    // A column outside the grid is an index error.
    g.AddItem("a\t1\tTrue\tx");
    EXPECT_THROW(g.Sort(9, 1), vb::Error);
}

TEST_F(GridSort, HeaderClicksCycleAscendingDescendingAndStored) {
    USFlexGrid& g = ledger(4);
    g.AllowColumnSort(true);
    g.RowColSet(2, 0);
    record_all(g);
    const win::RECT r = g.column_rect(1);
    const int hx = (r.left + r.right) / 2, hy = g.rows_top() - 4;
    // The rows are stored in ascending order of this column, so the first cell cannot tell
    // ascending from stored order; the states are what separate the first click from the third.
    const char* firsts[] = {"10", "40", "10"};
    const int states[] = {2, 1, 0};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        log.clear();
        click(g, hx, hy);
        EXPECT_EQ(g.column_sort_state(1), states[k]);
        EXPECT_EQ(g.CellText(0, 1), firsts[k]);
        EXPECT_EQ(g.CellText(g.Row(), 0), "Conta 2") << "the current row follows its record";
        EXPECT_EQ(g.Col(), 1) << "the clicked column becomes current";
        EXPECT_EQ(count("SortComplete"), 1);
        EXPECT_EQ(count("ColumnClick 1"), 1);
    }
    EXPECT_EQ(g.sort_column1(), -1) << "the third click forgets the sort columns";
    EXPECT_EQ(shown(g), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(GridSort, CtrlClickAddsASecondaryColumnAndKeepsThePrimary) {
    USFlexGrid& g = grid();
    g.AddColumn("Grupo", 1200);
    g.AddColumn("Nome", 1200);
    g.AllowColumnSort(true);
    for (const char* s : {"B\tz", "A\ty", "B\tx", "A\tw", "B\ty"}) g.AddItem(s);
    g.Redraw(true);
    auto header = [&](int col) {
        const win::RECT r = g.column_rect(col);
        return win::POINT{(r.left + r.right) / 2, g.rows_top() - 4};
    };
    click(g, header(0).x, header(0).y);  // Grupo ascending
    ASSERT_EQ(g.column_sort_state(0), 2);
    t::key_down(win::VK_CONTROL);
    click(g, header(1).x, header(1).y);
    t::key_up(win::VK_CONTROL);
    t::pump();
    EXPECT_EQ(g.column_sort_state(0), 2) << "the primary keeps its direction";
    EXPECT_EQ(g.sort_column2(), 1);
    std::vector<std::string> got;
    for (int d = 0; d < 5; ++d) got.push_back(g.CellText(d, 0) + g.CellText(d, 1));
    // The A rows arrive as y, w and the B rows as z, x, y; each run is ordered by name without
    // leaving its group.
    EXPECT_EQ(got, (std::vector<std::string>{"Aw", "Ay", "Bx", "By", "Bz"}));
}

TEST_F(GridSort, FindItemModes) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome", 1500);
    g.AddColumn("Outro", 1500);
    const char* names[] = {"ANA MARIA", "Abc", "Carla", "Bia", "beto", "AB", "maria"};
    for (const char* s : names) g.AddItem(std::string(s) + "\tx");
    // The column used when FindItem gets -1, as it does for every case in the table.
    g.SearchColumn(0);
    struct Case {
        const char* text;
        std::int32_t mode;
        bool match_case;
        std::int32_t start;
        std::int32_t found;
    };
    // `found` is the first matching row at or after `start`, or -1. "ria" from row 1 passes over
    // ANA MARIA in row 0 and stops at maria in row 6.
    const Case cases[] = {
        {"ana maria", 0, false, 0, 0},  {"ana maria", 0, true, 0, -1}, {"ana", 5, false, 0, 0},
        {"ana", 5, true, 0, -1},        {"b", 1, false, 1, 2},         {"ARIA", 6, false, 0, 0},
        {"aria", 6, true, 0, 6},        {"B", 4, false, 0, 3},         {"ria", 2, false, 1, 6},
        {"\xe4\x88\x80", 2, true, 0, 5},  // U+4200: the bytes 00 42 inside "AB" in UTF-16
        {"", 0, false, 0, -1},          {"Bia", 0, false, 99, 3},      {"Bia", 3, false, 0, -1},
        {"maria", 0, false, 7, 6},  // a start past the end searches from 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.FindItem(c.text, -1, c.mode, c.match_case, c.start), c.found)
            << c.text << " mode " << c.mode << " case " << c.match_case << " from " << c.start;
    EXPECT_EQ(g.FindItem("x", 1), 0);
    // The rows have two cells, so column 5 raises at the first row looked at instead of returning
    // -1.
    EXPECT_THROW(g.FindItem("x", 5), vb::Error);
    g.RowVisible(3, false);
    EXPECT_EQ(g.FindItem("bia"), 3) << "hidden rows are found";
}

TEST_F(GridSort, FiltersNarrowAndLeaveTotalsAndTheCurrentRow) {
    USFlexGrid& g = ledger(8);
    g.RowColSet(2, 0);
    const double total = g.TotalColumns(1);
    g.FilterOn("conta", 0, 5);
    EXPECT_EQ(g.RowVisible(2), true);
    // FilterOn only ever hides rows, so successive filters add up: this one leaves the single row
    // containing "2", and a wider filter afterwards cannot bring others back.
    g.FilterOn("2", 0, 6, false, 0);
    g.FilterOn("conta", 0, 5);  // matches every row, hides nothing again
    std::vector<bool> visible;
    for (int r = 0; r < 8; ++r) visible.push_back(g.RowVisible(r));
    EXPECT_EQ(visible, (std::vector<bool>{false, false, true, false, false, false, false, false}));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), total);
    // Needed before the next filter, since rows hidden so far would otherwise stay hidden and the
    // checks on rows 0 to 2 would fail.
    g.FilterOff();
    g.FilterOn("Conta 7", 0, 0, true, 3);
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(g.RowVisible(r)) << "rows before the start stay";
    for (int r = 3; r < 7; ++r) EXPECT_FALSE(g.RowVisible(r));
    EXPECT_TRUE(g.RowVisible(7));
    g.FilterOff();
    g.FilterOn("x", 0, 3);
    for (int r = 0; r < 8; ++r) EXPECT_FALSE(g.RowVisible(r)) << "a mode outside the table matches nothing";
    // The error leaves FilterOn while redrawing is off; the destructor of its local guard turns it
    // on again, which the next check confirms.
    EXPECT_THROW(g.FilterOn("x", -1), vb::Error);
    EXPECT_TRUE(g.paint_enabled()) << "painting comes back after a bad column";
    EXPECT_EQ(g.SelectedCount(), 1);
}

}  // namespace
