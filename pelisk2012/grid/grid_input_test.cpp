// Keys, the mouse, the wheel and the scroll bars as a user drives them, with the order of
// the events the host gets; hit testing; the tips of clipped cells.
#include "pelisk2012/grid/grid_input_testing.h"
#include "platform/user/scrollbar.h"

namespace {

using grid_testing::GridInput;
using pelisk::USFlexGrid;
namespace t = win::testing;

// The tests built on this class follow one pattern: fill a grid, call record_all, clear the log so
// that set-up leaves nothing in it, send input, then compare the grid's state and the log.
// GridMouse, GridScroll and GridTips inherit both helpers.
class GridKeys : public GridInput {
protected:
    // The log without the events every repaint and scroll adds.
    std::vector<std::string> events() const {
        std::vector<std::string> v;
        // With position 0, rfind can match only at the start, so a RequestRowData entry is dropped
        // whatever follows the name, while "Scroll" must be the whole entry. Tests that care about
        // scrolling therefore use count("Scroll") and not events().
        for (const std::string& s : log)
            if (s.rfind("RequestRowData", 0) != 0 && s != "Scroll") v.push_back(s);
        return v;
    }
    std::vector<int> selected(USFlexGrid& g) {
        // Rows are read from the top down, so the expected lists must be in ascending order
        // whatever order the rows were selected in.
        std::vector<int> v;
        for (int r = 0; r < g.Rows(); ++r)
            if (g.RowSelected(r)) v.push_back(r);
        return v;
    }
};

using Strings = std::vector<std::string>;

TEST_F(GridKeys, ArrowsMoveTheCurrentCellAndTheSelectionComesFirst) {
    USFlexGrid& g = ledger(5);
    g.RowColSet(1, 0);
    record_all(g);
    // Starts at -2 so that a handler that never ran cannot pass for one that saw row 1.
    std::int32_t row_seen = -2;
    links.emplace_back(g.SelectionChanged.connect([&] { row_seen = g.Row(); }));
    log.clear();
    key(win::VK_DOWN);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(row_seen, 1) << "SelectionChanged comes before the move";
    // The whole list is compared, so an extra event fails as well as a missing one. KeyDown comes
    // last: the grid has already acted on the key when the host hears of it.
    EXPECT_EQ(events(), (Strings{"SelectionChanged", "RowColChanged", "KeyDown 40"}));
    EXPECT_EQ(selected(g), (std::vector<int>{2}));
    key(win::VK_RIGHT);
    EXPECT_EQ(g.Col(), 1);
    key(win::VK_LEFT);
    key(win::VK_LEFT);
    EXPECT_EQ(g.Col(), 3) << "left of the first column is the last";
    g.ColLocked(3, true);
    g.ColVisible(2, false);
    // Right from column 3 simply wraps to 0. It is the Left after it that has to pass over
    // columns: from 0 it wraps to 3, which is locked, then meets 2, which is hidden, and stops at
    // 1.
    key(win::VK_RIGHT);
    EXPECT_EQ(g.Col(), 0) << "hidden and locked columns are passed over";
    key(win::VK_LEFT);
    EXPECT_EQ(g.Col(), 1);
    // Down on the last row keeps it; the host still hears the key.
    g.RowColSet(4, 0);
    log.clear();
    key(win::VK_DOWN);
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(events(), (Strings{"KeyDown 40"}));
    // A locked row is stepped over.
    g.RowLocked(3, true);
    // From row 4 the step up would land on 3; that row is locked, so the move ends on 2.
    key(win::VK_UP);
    EXPECT_EQ(g.Row(), 2);
}

TEST_F(GridKeys, EnterReachesTheHostWhetherOrNotItEdits) {
    USFlexGrid& g = ledger(3);
    g.RowColSet(0, 0);
    g.EditTrigger(2);
    record_all(g);
    // The log is emptied before each of the two presses, so a count of 1 speaks of that press
    // alone: first with editing refused, then with the editor opening.
    log.clear();
    key(win::VK_RETURN);
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(count("KeyDown 13"), 1);
    g.AllowEdit(true);
    log.clear();
    key(win::VK_RETURN);
    EXPECT_TRUE(g.EditPending());
    EXPECT_EQ(count("KeyDown 13"), 1);
    EXPECT_EQ(count("KeyPress 13"), 0) << "OnEnterKey swallows the character";
}

TEST_F(GridKeys, SelectionKeysPerMode) {
    struct Case {
        std::int32_t mode;
        int modifier, vk;
        std::vector<int> selected;
    };
    // Each case starts with row 1 current and selected among five rows, so the last column is what
    // the key makes of {1}. In mode 1, Shift+End takes in everything from row 1 down to 4 and
    // Shift+Home everything up to 0; in mode 0 the selection just moves along.
    const Case cases[] = {
        {1, win::VK_SHIFT, win::VK_DOWN, {1, 2}},        // Multi Standard adds the new row
        {2, win::VK_SHIFT, win::VK_DOWN, {2}},           // Multi Latch moves
        {0, win::VK_SHIFT, win::VK_DOWN, {2}},
        {2, win::VK_CONTROL, 'A', {0, 1, 2, 3, 4}},      // Ctrl+A only in Multi Latch
        {1, win::VK_CONTROL, 'A', {1}},
        {1, win::VK_SHIFT, win::VK_END, {1, 2, 3, 4}},
        {1, win::VK_SHIFT, win::VK_HOME, {0, 1}},
        {0, win::VK_SHIFT, win::VK_END, {4}},
        {0, win::VK_CONTROL, win::VK_END, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.modifier) + "+" + std::to_string(c.vk));
        USFlexGrid& g = ledger(5);
        g.MultiSelect(c.mode);
        g.RowColSet(1, 0);
        with(c.modifier, c.vk);
        EXPECT_EQ(selected(g), c.selected);
        // GoogleTest runs SetUp and TearDown once per test, not once per case, so the loop does it
        // by hand to give each case a fresh grid. TearDown must come first and SetUp last, since
        // the framework's own TearDown still follows the final pass. The reference g must not be
        // used past this point.
        TearDown();
        SetUp();
    }
}

TEST_F(GridKeys, PageKeysScrollWithoutMovingTheCurrentRow) {
    USFlexGrid& g = ledger(100);
    g.RowColSet(2, 0);
    ASSERT_TRUE(g.scroll_bar_shown(1));
    // Read before the key, because it is the target: Page Down makes the last visible row the
    // first one. If rows 0 to 20 are in view, the position goes from 0 to 20.
    const int last = g.RowLastVisible();
    key(win::VK_NEXT);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.scroll_pos(1), last);
    EXPECT_EQ(g.RowFirstVisible(), last);
    key(win::VK_PRIOR);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.scroll_pos(1), 0);
    // Unlike the page keys, Ctrl+End moves the current row, and the view has to follow it down to
    // row 99.
    with(win::VK_CONTROL, win::VK_END);
    EXPECT_EQ(g.Row(), 99);
    EXPECT_GE(g.RowLastVisible(), 99);
}

TEST_F(GridKeys, TypeAheadWithinASecond) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome", 1500);
    // The order matters: "b" finds Bela in row 1 before Bia in row 3, so the jump to 3 after "i"
    // can only come from a search for both letters. The typed letters are small and the names
    // begin with capitals, so the search ignores case.
    for (const char* s : {"Ana", "Bela", "Abel", "Bia", "Carla"}) g.AddItem(s);
    g.Redraw(true);
    g.SetFocus();
    t::pump();
    g.EditTrigger(4);
    type("b");
    EXPECT_EQ(g.Row(), 1);
    // Time passes only on the headless display's clock, so the test does not really wait. 300 ms
    // keeps the "b" and joins the "i" to it; the 2000 ms further down are long enough to drop
    // both, or "a" would be looked up as "bia".
    t::headless_display().advance(300);
    type("i");
    EXPECT_EQ(g.Row(), 3) << "\"bi\"";
    t::headless_display().advance(2000);
    type("a");
    EXPECT_EQ(g.Row(), 0) << "a new search after a pause";
}

TEST_F(GridKeys, SpaceTogglesCheckMarks) {
    USFlexGrid& g = ledger(3);
    g.RowCheckBoxes(true);
    g.EditTrigger(4);
    g.RowColSet(1, 0);
    record_all(g);
    log.clear();
    // Pressed without a release, because the next check needs the space bar still down while a
    // letter is typed.
    t::key_down(win::VK_SPACE);
    t::pump();
    EXPECT_TRUE(g.RowChecked(1));
    EXPECT_EQ(count("RowChecked 1"), 1);
    type("c");
    EXPECT_EQ(g.Row(), 1) << "no search while the space bar is held";
    t::key_up(win::VK_SPACE);
    t::pump();
    // The search begins at the top and not at the current row: the rows are named like "Conta 1",
    // so "c" also fits row 1, where the grid already stands, yet the answer is row 0.
    type("c");
    EXPECT_EQ(g.Row(), 0);
    // A Boolean cell toggles through BeforeEdit and AfterEdit.
    g.RowCheckBoxes(false);
    g.AllowEdit(true);
    g.RowColSet(1, 2);
    ASSERT_TRUE(g.CellChecked(1, 2));
    log.clear();
    key(win::VK_SPACE);
    EXPECT_FALSE(g.CellChecked(1, 2));
    EXPECT_EQ(g.CellText(1, 2), "False");
    EXPECT_TRUE(g.CellChanged(1, 2));
    // The edit is over before KeyDown is raised, so a host that handles KeyDown already finds the
    // new value in the cell.
    EXPECT_EQ(events(), (Strings{"BeforeEdit 1 2", "AfterEdit 1 2 False", "KeyDown 32"}));
}

TEST_F(GridKeys, InsertAndDeleteRows) {
    USFlexGrid& g = ledger(3);
    g.RowColSet(1, 0);
    record_all(g);
    log.clear();
    key(win::VK_INSERT);
    EXPECT_EQ(g.Rows(), 3) << "not allowed";
    g.AllowInsert(true);
    log.clear();
    // The new row takes the index of the current one and pushes it down: "Conta 1" goes from row 1
    // to row 2, while Row() stays 1 and now means the empty row. The Delete below removes that row
    // and brings "Conta 1" back to 1.
    key(win::VK_INSERT);
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.CellText(1, 0), "");
    EXPECT_TRUE(g.RowAdded(1));
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.CellText(2, 0), "Conta 1");
    g.AllowDelete(true);
    log.clear();
    key(win::VK_DELETE);
    EXPECT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.CellText(1, 0), "Conta 1");
    EXPECT_EQ(events(), (Strings{"BeforeDelete 1", "RowCountChanged", "AfterDelete", "KeyDown 46"}));
    // Cell-wise with a column focus rectangle: the cell is emptied and its total follows.
    g.FocusRectMode(2);
    g.RowColSet(1, 1);
    // Taken before the key so that only the difference counts: the cell in row 1 adds 20 to the
    // total of column 1. AllowDelete is still on, so the row count checked at the end shows that
    // the key emptied the cell and did not delete the row.
    const double total = g.TotalColumns(1);
    key(win::VK_DELETE);
    EXPECT_EQ(g.CellText(1, 1), "");
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), total - 20);
    EXPECT_EQ(g.Rows(), 3);
}

// ---- the mouse ----------------------------------------------------------------------------------

class GridMouse : public GridKeys {};

TEST_F(GridMouse, ClickOnAnotherRowRaisesEventsInOrder) {
    USFlexGrid& g = ledger(5);
    g.RowColSet(0, 0);
    record_all(g);
    log.clear();
    click_cell(g, 2, 1);
    // A click works in the opposite order to the arrow keys: the current cell moves first and
    // SelectionChanged comes after it. The click on the cell is reported before MouseDown, the one
    // on the column before MouseUp.
    EXPECT_EQ(events(), (Strings{"RowColChanged", "CellClick 2 1", "SelectionChanged", "MouseDown", "ColumnClick 1",
                                 "MouseUp", "Click"}));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 1);
    // A click on the row check-box zone toggles the mark and leaves the selection.
    g.RowCheckBoxes(true);
    log.clear();
    const win::POINT m = middle(g, 3, 0);
    // Only the height is taken from the middle of row 3; x is 5 so that the click lands in the
    // check-box zone at the left edge. The host still gets CellClick 3 0, but neither
    // RowColChanged nor SelectionChanged, because the current cell stays in row 2.
    click(g, 5, m.y);
    EXPECT_TRUE(g.RowChecked(3));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(selected(g), (std::vector<int>{2}));
    EXPECT_EQ(events(), (Strings{"RowChecked 3", "CellClick 3 0", "MouseDown", "ColumnClick 0", "MouseUp", "Click"}));
}

TEST_F(GridMouse, ClickSelectionTable) {
    struct Case {
        std::int32_t mode;
        int modifier;  // 0 none
        display::Button button;
        std::vector<int> before, after;
    };
    const auto L = display::Button::Left, R = display::Button::Right;
    // The click is on row 3 each time, with row 1 current. So Shift in mode 1 fills the range from
    // 1 to 3, Ctrl adds row 3 alone, and a plain click in mode 2 toggles it: {1} becomes {1, 3},
    // and {1, 3} goes back to {1}.
    const Case cases[] = {
        {0, 0, L, {1}, {3}},
        {0, win::VK_CONTROL, L, {1}, {3}},
        {0, win::VK_CONTROL, L, {1, 3}, {}},      // clears all, then toggles the clicked row off
        {1, 0, L, {0, 1}, {3}},
        {1, win::VK_CONTROL, L, {1}, {1, 3}},
        {1, win::VK_SHIFT, L, {1}, {1, 2, 3}},
        {2, 0, L, {1}, {1, 3}},
        {2, 0, L, {1, 3}, {1}},
        {1, 0, R, {1, 3}, {1, 3}},                // a right click on a selected row keeps them all
        {1, 0, R, {1}, {3}},
        {0, 0, R, {1}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.modifier) + " " + std::to_string(static_cast<int>(c.button)) +
                     " " + std::to_string(c.before.size()));
        USFlexGrid& g = ledger(5);
        g.MultiSelect(c.mode);
        g.RowColSet(1, 0);
        for (int r : c.before) g.RowSelected(r, true);
        // RowColSet has already selected row 1, so a case that does not list it under before needs
        // that undone.
        if (std::find(c.before.begin(), c.before.end(), 1) == c.before.end()) g.RowSelected(1, false);
        // The modifier has to be down before the click and stay down until after it, since the
        // grid's answer depends on it.
        if (c.modifier) t::key_down(c.modifier);
        click_cell(g, 3, 0, c.button);
        if (c.modifier) t::key_up(c.modifier);
        t::pump();
        EXPECT_EQ(selected(g), c.after);
        TearDown();
        SetUp();
    }
}

TEST_F(GridMouse, ClickingTheOnlySelectedRowChangesNoSelection) {
    // Mode 2 is left out because a plain click there toggles: clicking the only selected row would
    // deselect it.
    for (std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        USFlexGrid& g = ledger(4);
        g.MultiSelect(mode);
        g.RowColSet(2, 0);
        record_all(g);
        log.clear();
        click_cell(g, 2, 1);
        EXPECT_EQ(count("SelectionChanged"), 0);
        EXPECT_EQ(selected(g), (std::vector<int>{2}));
        TearDown();
        SetUp();
    }
}

TEST_F(GridMouse, DraggingADividerResizesTheColumn) {
    USFlexGrid& g = ledger(3);
    g.AllowColumnResizing(true);
    record_all(g);
    const win::RECT r = g.column_rect(0);
    // Four pixels above the first row is inside the header, where a column's right edge can be
    // dragged.
    const int y = g.rows_top() - 4;
    move(g, r.right, y);
    log.clear();
    drag(g, r.right, y, r.right + 30, y);
    // The width grows by exactly the distance dragged. column_pixel_width is in pixels and
    // ColWidth in twips, 15 to the pixel: a column of 100 pixels would end at 130, which ColWidth
    // gives as 1950.
    EXPECT_EQ(g.column_pixel_width(0), r.right - r.left + 30);
    EXPECT_FLOAT_EQ(g.ColWidth(0), static_cast<float>((r.right - r.left + 30) * 15));
    EXPECT_EQ(count("ColumnSizeChanged 0"), 2);
    EXPECT_EQ(events().front(), "MouseDown");
    EXPECT_EQ(events().back(), "MouseUp");
    // Narrower than 5 pixels is refused: the last accepted width stays.
    const win::RECT r2 = g.column_rect(0);
    move(g, r2.right, y);
    // Ends 3 pixels from the column's left edge, which would make it 3 pixels wide. Widths
    // accepted on the way there are kept, so the test only asks for more than 4 and not for the
    // old width.
    drag(g, r2.right, y, r2.left + 3, y);
    EXPECT_GT(g.column_pixel_width(0), 4);
    // A double click on the divider fits the column, without DblClick.
    const win::RECT r3 = g.column_rect(0);
    move(g, r3.right, y);
    log.clear();
    double_click(g, r3.right, y);
    EXPECT_EQ(count("DblClick"), 0);
    EXPECT_LT(g.column_pixel_width(0), r3.right - r3.left);
}

TEST_F(GridMouse, DraggingARowDividerResizesTheRow) {
    USFlexGrid& g = ledger(5);
    g.AllowRowResizing(true);
    const int x = g.column_rect(0).left + 20;
    // Row heights are in pixels here, unlike ColWidth, so the height can be added to row_top
    // directly. The drag from bottom - 1 to bottom + 11 covers 12 pixels, the amount the row must
    // grow.
    const int bottom = g.row_top(1) + static_cast<int>(g.RowHeight(1));
    const float before = g.RowHeight(1);
    move(g, x, bottom - 1);
    drag(g, x, bottom - 1, x, bottom + 11);
    EXPECT_FLOAT_EQ(g.RowHeight(1), before + 12);
    EXPECT_FLOAT_EQ(g.RowHeight(2), before) << "only the row above the divider";
}

TEST_F(GridMouse, DraggingAHeaderSwapsColumns) {
    USFlexGrid& g = ledger(3);
    g.AllowColumnSwap(true);
    record_all(g);
    const win::RECT a = g.column_rect(0), b = g.column_rect(3);
    const int y = g.rows_top() - 4;
    log.clear();
    drag(g, (a.left + a.right) / 2, y, (b.left + b.right) / 2, y);
    EXPECT_EQ(g.column_at(0), 3);
    EXPECT_EQ(g.column_at(3), 0);
    // The event names the drop place first and the dragged column second: 3 0 for column 0 dropped
    // on place 3. It falls between MouseDown and MouseUp, so the order has already changed when
    // the host hears the release.
    EXPECT_EQ(events(), (Strings{"MouseDown", "ColumnOrderChanged 3 0", "MouseUp"}));
    // A click without a move still sorts when sorting is allowed too.
    g.AllowColumnSort(true);
    const win::RECT h = g.column_rect(1);
    click(g, (h.left + h.right) / 2, y);
    EXPECT_EQ(g.column_sort_state(1), 2);
}

TEST_F(GridMouse, DraggingAHeaderMovesAColumn) {
    USFlexGrid& g = ledger(3);
    g.AllowColumnDrag(true);
    record_all(g);
    const win::RECT a = g.column_rect(0), b = g.column_rect(2);
    const int y = g.rows_top() - 4;
    log.clear();
    drag(g, (a.left + a.right) / 2, y, (b.left + b.right) / 2, y);
    // A drag here takes the column out and closes the gap, where a swap would trade two places: 0
    // 1 2 3 with column 0 dropped on place 2 becomes 1 2 0 3, not 2 1 0 3.
    EXPECT_EQ((std::vector<int>{g.column_at(0), g.column_at(1), g.column_at(2), g.column_at(3)}), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(count("ColumnOrderChanged 2 0"), 1);
    // And back from the right to the left.
    const win::RECT c = g.column_rect(3), d = g.column_rect(0);
    drag(g, (c.left + c.right) / 2, y, (d.left + d.right) / 2, y);
    EXPECT_EQ((std::vector<int>{g.column_at(0), g.column_at(1), g.column_at(2), g.column_at(3)}), (std::vector<int>{3, 1, 2, 0}));
}

TEST_F(GridMouse, BooleanCheckBoxClickAndDoubleClick) {
    USFlexGrid& g = ledger(3);
    g.AllowEdit(true);
    g.EditTrigger(16);
    record_all(g);
    ASSERT_FALSE(g.CellChecked(0, 2));
    log.clear();
    click_cell(g, 0, 2);  // the check box sits in the middle of a centred cell
    EXPECT_TRUE(g.CellChecked(0, 2));
    EXPECT_EQ(g.CellText(0, 2), "True");
    EXPECT_EQ(events()[0], "BeforeEdit 0 2");
    EXPECT_EQ(events()[1], "AfterEdit 0 2 True");
    // A double click on a text cell opens the editor, after the click's events.
    log.clear();
    double_click_cell(g, 1, 0);
    EXPECT_TRUE(g.EditPending());
    // events() builds a new vector on each call, so one copy is kept: the iterators and e.end()
    // must belong to the same vector to be compared.
    const Strings e = events();
    const auto click_at = std::find(e.begin(), e.end(), "Click"), dbl_at = std::find(e.begin(), e.end(), "DblClick");
    EXPECT_NE(dbl_at, e.end());
    // This also fails when there is no Click at all, since click_at would then be e.end(), which
    // is not before dbl_at.
    EXPECT_LT(click_at, dbl_at) << "the click's events come first";
}

TEST_F(GridMouse, HitTestingSlack) {
    USFlexGrid& g = ledger(3);
    // With a first column of 100 pixels, x from 1 to 104 belongs to column 0 and 105 to column 1.
    const int w0 = g.column_pixel_width(0);
    EXPECT_EQ(g.column_from_x(0), -1);
    EXPECT_EQ(g.column_from_x(1), 0);
    EXPECT_EQ(g.column_from_x(static_cast<float>(w0 + 4)), 0) << "4 pixels right of an edge still belong to the left column";
    EXPECT_EQ(g.column_from_x(static_cast<float>(w0 + 5)), 1);
    EXPECT_EQ(g.row_from_y(static_cast<float>(g.rows_top())), -1);
    // Rows have no such slack. With rows_top at 20 and a height of 17, y from 21 to 37 is row 0
    // and 38 is row 1; y = 20 still counts as above the rows, and 470 lies below the last of the
    // three.
    const float bottom0 = static_cast<float>(g.rows_top() + g.RowHeight(0));
    EXPECT_EQ(g.row_from_y(bottom0), 0) << "a row's bottom edge belongs to it";
    EXPECT_EQ(g.row_from_y(bottom0 + 1), 1);
    EXPECT_EQ(g.row_from_y(470), -1);
}

// ---- scrolling ------------------------------------------------------------------------------------

class GridScroll : public GridKeys {
protected:
    void wheel(USFlexGrid& g, int delta, bool ctrl = false) {
        const win::POINT p = at(g, 100, 100);
        if (ctrl) t::key_down(win::VK_CONTROL);
        t::move_mouse(p.x, p.y);
        t::wheel(p.x, p.y, delta);
        // The wheel message has to be handled while Ctrl is still down, so the queue is emptied
        // before the key is released.
        t::pump();
        if (ctrl) t::key_up(win::VK_CONTROL);
        t::pump();
    }
    void bar(USFlexGrid& g, int code) {
        // Sends the notification a scroll bar would send, with the code in the low word of wParam,
        // so a test can use one code without finding its spot on the bar.
        win::SendMessage(g.hWnd(), win::WM_VSCROLL, static_cast<win::WPARAM>(code), 0);
        t::pump();
    }
};

TEST_F(GridScroll, OneRowNeverShowsTheVerticalBar) {
    USFlexGrid& g = ledger(1);
    // Makes the single row far taller than the window, so the bar stays away because there is only
    // one row and not because everything fits.
    g.RowHeight(0, 2000);
    EXPECT_FALSE(g.VerticalScrollBarVisible());
    g.AddItem("b");
    EXPECT_TRUE(g.VerticalScrollBarVisible());
    EXPECT_EQ(g.scroll_pos(1), 0);
    g.Clear();
    EXPECT_EQ(g.scroll_pos(1), -1) << "an empty grid reads -1";
}

TEST_F(GridScroll, WheelNotchesAndBarCodes) {
    USFlexGrid& g = ledger(100, "", 900);
    record_all(g);
    log.clear();
    wheel(g, -120);
    EXPECT_EQ(g.scroll_pos(1), 3);
    EXPECT_EQ(g.RowFirstVisible(), 3);
    EXPECT_EQ(count("Scroll"), 1);
    wheel(g, -360);
    EXPECT_EQ(g.scroll_pos(1), 6) << "one step per message, whatever the delta";
    g.RowVisible(9, false);
    g.RowVisible(12, false);
    // From 6 the step lands on 9 and then on 12, both hidden, and goes on by threes to 15. The
    // notch back takes the same way, 15, 12, 9, 6. Once row 9 is shown again, the step from 6 ends
    // there.
    wheel(g, -120);
    EXPECT_EQ(g.scroll_pos(1), 15) << "steps of three over hidden rows";
    wheel(g, 120);
    EXPECT_EQ(g.scroll_pos(1), 6);
    g.RowVisible(9, true);
    wheel(g, -120);
    EXPECT_EQ(g.scroll_pos(1), 9);
    // The bar's page is not the Page Down key's: the key goes on to the last visible row, the bar
    // only from 9 to 10.
    bar(g, win::SB_PAGEDOWN);
    EXPECT_EQ(g.scroll_pos(1), 10) << "a page is one row";
    bar(g, win::SB_LINEUP);
    EXPECT_EQ(g.scroll_pos(1), 9);
    bar(g, win::SB_BOTTOM);
    // How far down the bar can go depends on how many rows fit the window, so the position is only
    // bounded from below; that the last row is in view is checked exactly.
    const int max = g.scroll_pos(1);
    EXPECT_GT(max, 60);
    EXPECT_EQ(g.RowLastVisible(), 99);
    bar(g, win::SB_TOP);
    EXPECT_EQ(g.scroll_pos(1), 0);
    // Ctrl turns the wheel sideways, one usable column a notch.
    g.ColWidth(0, 6000);
    g.ColWidth(3, 6000);
    g.recalc_layout();
    ASSERT_TRUE(g.scroll_bar_shown(0));
    wheel(g, -120, true);
    EXPECT_EQ(g.scroll_pos(0), 1);
    EXPECT_EQ(g.scroll_pos(1), 0);
}

TEST_F(GridScroll, EveryNotchOfAQuickTurnScrolls) {
    // The notches wait together in the queue: the first one's paint runs the others.
    USFlexGrid& g = ledger(100, "", 900);
    const win::POINT p = at(g, 100, 100);
    t::move_mouse(p.x, p.y);
    t::pump();
    // No pump between the notches, so all five are waiting when the first is handled. None may be
    // lost: five times three rows is 15, and two notches back leave 9.
    for (int i = 0; i < 5; ++i) t::wheel(p.x, p.y, -120);
    t::pump();
    EXPECT_EQ(g.scroll_pos(1), 15);
    EXPECT_EQ(g.RowFirstVisible(), 15);
    for (int i = 0; i < 2; ++i) t::wheel(p.x, p.y, 120);
    t::pump();
    EXPECT_EQ(g.scroll_pos(1), 9);
}

TEST_F(GridScroll, DraggingASelectionPastTheTopScrollsUntilThePointerReturns) {
    USFlexGrid& g = ledger(100);
    g.MultiSelect(1);
    g.scroll_to(1, 50);
    // Repaints at the new position first, so that the middle of row 52 is worked out for the rows
    // now on view.
    g.Refresh();
    const win::POINT in = middle(g, 52, 0);
    move(g, in.x, in.y);
    const win::POINT p = at(g, in.x, in.y), above = at(g, in.x, -20);
    t::press(p.x, p.y);
    t::pump();
    ASSERT_EQ(g.Row(), 52);
    t::move_mouse(above.x, above.y);
    t::pump();
    // Four steps of 25 ms, each with its own pump so that the scrolling can run: about four rows,
    // from 50 to 46. The limits leave room for one row more.
    for (int k = 0; k < 4; ++k) {
        t::headless_display().advance(25);
        t::pump();
    }
    const int scrolled = g.scroll_pos(1);
    EXPECT_LT(scrolled, 50) << "a row every 25 ms";
    EXPECT_GE(scrolled, 45);
    EXPECT_TRUE(g.RowSelected(scrolled)) << "the rows passed are added to the selection";
    // The first move back inside only stops the scrolling.
    t::move_mouse(p.x, p.y);
    t::pump();
    const int stopped = g.scroll_pos(1);
    // If the scrolling were still on, 200 ms would be time for about eight more rows.
    t::headless_display().advance(200);
    t::pump();
    EXPECT_EQ(g.scroll_pos(1), stopped);
    t::release(p.x, p.y);
    t::pump();
}

TEST_F(GridScroll, FrozenColumnsAreNotScrolledAway) {
    USFlexGrid& g = ledger(3, "", 300);
    g.ColWidth(1, 3000);
    g.ColWidth(3, 3000);
    g.recalc_layout();
    ASSERT_TRUE(g.scroll_bar_shown(0));
    // Freezing columns 0 and 1 leaves 2 as the first column that can scroll, so the position jumps
    // there at once and cannot be set lower.
    g.FreezeAtCol(1);
    EXPECT_EQ(g.scroll_pos(0), 2) << "moved past the frozen columns";
    g.scroll_to(0, 1);
    EXPECT_EQ(g.scroll_pos(0), 2) << "a position not above the frozen columns is refused";
}

TEST_F(GridScroll, ThumbDragWithoutTrackingRepaintsOnRelease) {
    USFlexGrid& g = ledger(100);
    g.ScrollTrack(false);
    record_all(g);
    win::RECT cr{};
    win::GetClientRect(g.hWnd(), &cr);
    // The client area leaves out the scroll bars, so a point 8 pixels to the right of it is on the
    // vertical bar. The height must be one where the press takes hold of the thumb while it is at
    // the top.
    const int x = cr.right + 8, y0 = 17 + 3;
    const win::POINT p = at(g, x, y0), q = at(g, x, y0 + 150);
    log.clear();
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::move_mouse(q.x, q.y);
    t::pump();
    // scroll_pos follows the bar, RowFirstVisible what was last painted. With tracking off the two
    // part during the drag and agree again after the release.
    const int pos = g.scroll_pos(1);
    EXPECT_GT(pos, 0) << "the thumb moved the position";
    EXPECT_GE(count("Scroll"), 1);
    EXPECT_EQ(g.RowFirstVisible(), 0) << "not repainted while the thumb is dragged";
    t::release(q.x, q.y);
    t::pump();
    EXPECT_EQ(g.RowFirstVisible(), pos);
}

TEST_F(GridScroll, MessagesAreIgnoredWhilePainting) {
    USFlexGrid& g = ledger(100);
    win::PostMessage(g.hWnd(), win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
    g.Refresh();  // the pass lets the waiting message run while it still paints
    t::pump();
    EXPECT_EQ(g.scroll_pos(1), 0);
    // The same message with no painting under way moves one row. A result of 1 and not 2 also
    // shows that the first message was dropped and not kept for later.
    win::PostMessage(g.hWnd(), win::WM_VSCROLL, win::SB_PAGEDOWN, 0);
    t::pump();
    EXPECT_EQ(g.scroll_pos(1), 1);
}

}  // namespace

namespace {

// ---- tips of clipped cells ------------------------------------------------------------------------

class GridTips : public GridKeys {
protected:
    USFlexGrid& tipped() {
        // Two long texts in neighbouring rows of one column, so that a test can tell from the
        // tip's top edge which cell it belongs to.
        USFlexGrid& g = ledger(4);
        g.CellText(1, 3, "uma observação comprida que não cabe na coluna");
        g.CellText(2, 3, "outra observação comprida que também não cabe");
        return g;
    }
    // The default is just over the 1500 ms a tip waits, so one call lets a whole wait run out.
    void rest(int ms = 1600) {
        t::headless_display().advance(static_cast<std::uint32_t>(ms));
        t::pump();
    }
    bool tip_shown(USFlexGrid& g) { return g.tool_tip()->Visible(); }
};

TEST_F(GridTips, ClippedTextShowsItsTipAfterTheWait) {
    USFlexGrid& g = tipped();
    const win::POINT m = middle(g, 1, 3);
    move(g, m.x, m.y);
    rest(1000);
    EXPECT_FALSE(tip_shown(g)) << "not before 1500 ms";
    rest(600);
    ASSERT_TRUE(tip_shown(g));
    // Laid over the cell, at least the cell plus two pads wide and the row high.
    win::RECT tip{}, grid_window{};
    win::GetWindowRect(g.tool_tip()->hWnd(), &tip);
    win::GetWindowRect(g.hWnd(), &grid_window);
    // Cell positions count from the grid's corner and the tip's rectangle from the screen's, so
    // the corner of the grid's window is added before they are compared.
    EXPECT_EQ(tip.left, grid_window.left + g.column_rect(3).left);
    EXPECT_EQ(tip.top, grid_window.top + g.row_top(1));
    EXPECT_GT(tip.right - tip.left, g.column_pixel_width(3));
    EXPECT_GE(tip.bottom - tip.top, static_cast<int>(g.RowHeight(1)));
    // A key press hides it; a tip never hides by itself.
    key(win::VK_SHIFT);
    EXPECT_FALSE(tip_shown(g));
}

TEST_F(GridTips, NoTipWhereTheTextFitsOrCannotShow) {
    USFlexGrid& g = tipped();
    for (int col : {0, 1, 2}) {  // fits; fits; a Boolean column
        SCOPED_TRACE(col);
        const win::POINT m = middle(g, 1, col);
        move(g, m.x, m.y);
        rest();
        EXPECT_FALSE(tip_shown(g));
    }
    // Cell 1 3 does get a tip in the test before this one, so its absence here is due to the
    // setting alone.
    g.AutoToolTips(false);
    const win::POINT m = middle(g, 1, 3);
    move(g, m.x, m.y);
    rest();
    EXPECT_FALSE(tip_shown(g));
}

TEST_F(GridTips, OneTipPerRestForTheCellUnderThePointer) {
    USFlexGrid& g = tipped();
    for (int row : {0, 1, 2}) {
        const win::POINT m = middle(g, row, 3);
        move(g, m.x, m.y);
        // The wait starts at the first cell and is not begun again at each new one: three rests of
        // 400 ms and the 600 below make 1800, past the 1500. If every move restarted it, row 2
        // would have had only 1000 ms and no tip.
        rest(400);
    }
    rest(600);
    ASSERT_TRUE(tip_shown(g));
    win::RECT tip{}, grid_window{};
    win::GetWindowRect(g.tool_tip()->hWnd(), &tip);
    win::GetWindowRect(g.hWnd(), &grid_window);
    EXPECT_EQ(tip.top, grid_window.top + g.row_top(2)) << "the cell where the pointer rests when the time is up";
}

TEST_F(GridTips, APressCancelsTheNextTip) {
    USFlexGrid& g = tipped();
    const win::POINT o = middle(g, 0, 0);
    move(g, o.x, o.y);
    rest();  // that wait ends (the text fits): no wait runs now
    press_release(g, o.x, o.y);
    const win::POINT a = middle(g, 1, 3), b = middle(g, 2, 3);
    move(g, a.x, a.y);
    rest();
    EXPECT_FALSE(tip_shown(g)) << "the press made while no wait ran ends this one";
    // The earlier press was used up by the wait it ended, so this move starts an ordinary one and
    // the tip comes.
    move(g, b.x, b.y);
    rest();
    EXPECT_TRUE(tip_shown(g));
    // A press on the tip reaches the grid, which hides it.
    t::press(at(g, b.x, b.y).x, at(g, b.x, b.y).y);
    t::pump();
    EXPECT_FALSE(tip_shown(g));
    t::release(at(g, b.x, b.y).x, at(g, b.x, b.y).y);
    t::pump();
}

}  // namespace

namespace {

TEST_F(GridKeys, RowLetKeepsTheCurrentColumn) {
    USFlexGrid& g = ledger(60);
    g.RowColSet(2, 1);
    g.Row(3);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 1) << "column -1 keeps the current column";
    g.RowColSet(40, -1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_GE(g.RowLastVisible(), 40) << "scrolled into view";
    g.Sort(1, 2);
    EXPECT_EQ(g.Col(), 1);
    // The current row follows its record and not its index: after the sort Row() may be another
    // number, but it still holds the account that was row 40.
    EXPECT_EQ(g.CellText(g.Row(), 0), "Conta 40");
    EXPECT_GE(g.Row(), g.RowFirstVisible()) << "the current row stays in view after a sort";
    EXPECT_LE(g.Row(), g.RowLastVisible());
}

}  // namespace
