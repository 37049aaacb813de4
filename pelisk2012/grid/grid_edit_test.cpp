// In-place editing: what opens the editor, what its filter lets through, how a commit
// decides, where the current cell goes after it, and the editor's case styles.
#include <algorithm>

#include "pelisk2012/grid/grid_input_testing.h"
#include "platform/base/error.h"
#include "platform/user/edit.h"
#include "platform/vb/combobox.h"

namespace {

using grid_testing::GridInput;
using pelisk::USFlexGrid;

// Fixture for the editing tests. In its grid column 0 holds text such as "Conta 1", column 1
// numbers, column 2 Booleans and column 3 text.
class GridEdit : public GridInput {
protected:
    // The current cell is set before recording starts and the log is cleared last, so a test sees
    // only the events it causes itself.
    USFlexGrid& editable(int rows = 5) {
        USFlexGrid& g = ledger(rows);
        g.AllowEdit(true);
        g.RowColSet(1, 0);
        record_all(g);
        log.clear();
        return g;
    }
    std::string editor_text(USFlexGrid& g) { return g.editor()->Text(); }
};

// Runs each gesture under one trigger value and checks that the editor opens, or stays shut, over
// cell 1, 0.
TEST_F(GridEdit, TriggersOpenTheEditorOverTheCurrentCell) {
    struct Case {
        const char* what;
        std::int32_t trigger;
        std::function<void(GridEdit&, USFlexGrid&)> act;
        bool opens;
        const char* text;  // the editor's text once open
    };
    // The three refusing rows repeat a gesture from an opening row under another trigger value, so
    // they show that the value decides and not the gesture: F2 opens under 4 and not under 2.
    const Case cases[] = {
        {"F2", 4, [](GridEdit&, USFlexGrid&) { key(win::VK_F2); }, true, "Conta 1"},
        {"F2 without OnF2Key", 2, [](GridEdit&, USFlexGrid&) { key(win::VK_F2); }, false, ""},
        {"Enter", 2, [](GridEdit&, USFlexGrid&) { key(win::VK_RETURN); }, true, "Conta 1"},
        {"a typed character", 32, [](GridEdit&, USFlexGrid&) { type("x"); }, true, "x"},
        {"a typed character without OnAnyKey", 4, [](GridEdit&, USFlexGrid&) { type("x"); }, false, ""},
        {"a click", 8, [](GridEdit&, USFlexGrid& g) { click_cell(g, 1, 0); }, true, "Conta 1"},
        {"a double click", 16,
         [](GridEdit&, USFlexGrid& g) { double_click_cell(g, 1, 0); },
         true, "Conta 1"},
        {"one click of a double-click grid", 16, [](GridEdit&, USFlexGrid& g) { click_cell(g, 1, 0); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        USFlexGrid& g = editable();
        g.EditTrigger(c.trigger);
        c.act(*this, g);
        EXPECT_EQ(g.EditPending(), c.opens);
        EXPECT_EQ(g.editor()->Visible(), c.opens);
        if (c.opens) {
            // A typed character replaces the cell's text, hence "x" and not "Conta 1x"; the other
            // gestures start from the stored text.
            EXPECT_EQ(editor_text(g), c.text);
            EXPECT_EQ(g.edit_row(), 1);
            EXPECT_EQ(g.edit_col(), 0);
            // Exactly one BeforeEdit, so a gesture made of several messages, such as the double
            // click, must not open the editor twice.
            EXPECT_EQ(count("BeforeEdit 1 0"), 1);
        }
        // Renews the fixture by hand, so that an edit left open by one case cannot reach the next.
        TearDown();
        SetUp();
    }
}

// Goes through the refusals one after another on a single grid, lifting each before the next so
// that every check has one cause.
TEST_F(GridEdit, NothingOpensWhereEditingIsRefused) {
    USFlexGrid& g = editable();
    g.AllowEdit(false);
    key(win::VK_F2);
    EXPECT_FALSE(g.EditPending()) << "AllowEdit off";
    g.AllowEdit(true);
    g.RowColSet(1, 2);
    key(win::VK_F2);
    EXPECT_FALSE(g.EditPending()) << "a Boolean column is toggled, never edited";
    // Forcing lifts AllowEdit alone; the Boolean test in BeginEdit still turns the cell away.
    g.ForceCellEdit(1, 2);
    EXPECT_FALSE(g.EditPending()) << "not even when forced";
    // Connected only now, because earlier it would have hidden the reasons tested above.
    links.emplace_back(g.BeforeEdit.connect([](std::int32_t, std::int32_t, bool& cancel) { cancel = true; }));
    g.RowColSet(1, 0);
    key(win::VK_F2);
    EXPECT_FALSE(g.EditPending()) << "BeforeEdit cancelled";
}

TEST_F(GridEdit, ForcedEditOpensBlankWithoutAllowingEdits) {
    USFlexGrid& g = editable();
    g.AllowEdit(false);
    // A row and column of -1 mean the current cell, which editable() put at 1, 0.
    g.ForceCellEdit(-1, -1, true);
    EXPECT_TRUE(g.EditPending());
    EXPECT_EQ(editor_text(g), "");
    // The permission is lifted only while the editor opens and must read as off again afterwards.
    EXPECT_FALSE(g.AllowEdit());
    EXPECT_EQ(g.edit_row(), 1);
}

// Types one refused character, one that passes regardless of the filter and one that the filter
// lists.
TEST_F(GridEdit, FilterDropsWhatTheColumnRefuses) {
    USFlexGrid& g = editable();
    g.ColInputFilter(0, "0123456789");
    g.ForceCellEdit(1, 0, true);
    type("a");
    type(".");
    type("7");
    // The full stop is not among the ten digits, yet it stays: editor_filter lets code 46 through
    // before it looks at the list.
    EXPECT_EQ(editor_text(g), ".7");
    // The host hears of each key after filtering: the refused "a" as 0, the full stop as 46 and
    // "7" as 55.
    const std::vector<std::string> want{"EditKeyPress 0 0", "EditKeyPress 0 46", "EditKeyPress 0 55"};
    std::vector<std::string> got;
    // Opening the edit logs other events as well, so only the key events are compared.
    std::copy_if(log.begin(), log.end(), std::back_inserter(got), [](const std::string& s) { return s.rfind("EditKeyPress", 0) == 0; });
    EXPECT_EQ(got, want);
    // A numeric column gets its filter of digits and signs.
    EXPECT_EQ(g.ColInputFilter(1), "1234567890.-,");
}

// Edits an upper-case column and then a lower-case one with the same text box, which shows that
// the style follows the column.
TEST_F(GridEdit, CaseStylesOfTheEditor) {
    USFlexGrid& g = editable();
    g.ColInputFilter(0, ">");
    g.ForceCellEdit(1, 0, true);
    type("sao");
    EXPECT_EQ(editor_text(g), "SAO");
    EXPECT_TRUE(win::GetWindowLong(g.editor()->hWnd(), win::GWL_STYLE) & win::ES_UPPERCASE);
    EXPECT_TRUE(g.UpdateCell());
    EXPECT_EQ(g.CellText(1, 0), "SAO");
    g.ColInputFilter(3, "<");
    g.ForceCellEdit(1, 3, true);
    type("ABC");
    EXPECT_EQ(editor_text(g), "abc");
    // The first edit's upper-case style must be gone, which holds because BeginEdit builds the
    // style from the base value each time.
    EXPECT_FALSE(win::GetWindowLong(g.editor()->hWnd(), win::GWL_STYLE) & win::ES_UPPERCASE);
}

// Checks which commits count as a change. Only those raise AfterEdit, store a text and mark the
// cell and its row as changed.
TEST_F(GridEdit, CommitRules) {
    struct Case {
        const char* what;
        std::string before, typed;
        bool after_edit;
        std::string stored;
        bool changed;
    };
    // Three spaces become empty before the comparison: against an empty cell that is no change,
    // against "x" it is one and the cell is emptied.
    const Case cases[] = {
        {"unchanged text", "Conta 1", "Conta 1", false, "Conta 1", false},
        {"three spaces into an empty cell", "", "   ", false, "", false},
        {"three spaces into a filled cell", "x", "   ", true, "", true},
        {"a new text", "x", "y", true, "y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        USFlexGrid& g = editable();
        // The ledger fills rows 0 to 4, so the added row is number 5.
        g.AddItem(c.before);
        g.ForceCellEdit(5, 0, true);
        // The text is set directly instead of typed, so no key filter or case style has a part in
        // the result.
        g.editor()->Text(c.typed);
        log.clear();
        EXPECT_TRUE(g.UpdateCell());
        EXPECT_FALSE(g.EditPending());
        EXPECT_FALSE(g.editor()->Visible());
        EXPECT_EQ(count("AfterEdit 5 0 " + c.stored), c.after_edit ? 1 : 0);
        EXPECT_EQ(g.CellText(5, 0), c.stored);
        EXPECT_EQ(g.CellChanged(5, 0), c.changed);
        EXPECT_EQ(g.RowChanged(5), c.changed);
        TearDown();
        SetUp();
    }
}

// A handler that rewrites the value must decide both the stored text and the column total.
TEST_F(GridEdit, CommitKeepsTotalsAndTakesTheHostsValue) {
    USFlexGrid& g = editable();
    ASSERT_EQ(g.TotalColumns(1), 150);
    links.emplace_back(g.AfterEdit.connect([](std::int32_t, std::int32_t, std::string& v, bool&) {
        if (v == "5") v = "1.000,5";
    }));
    g.ForceCellEdit(1, 1);
    g.editor()->Text("5");
    EXPECT_TRUE(g.UpdateCell());
    EXPECT_EQ(g.CellText(1, 1), "1.000,5");
    // The old 20 leaves and the host's 1000.5 enters, which gives 1130.5. Adding the typed 5
    // instead would give 135.
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 150 - 20 + 1000.5);
}

// A handler that removes the edited cell must end the edit with an error and not let the text land
// in another cell.
TEST_F(GridEdit, AnAfterEditThatTakesTheCellAwayEndsTheEditWithError9) {
    struct Case {
        const char* what;
        std::function<void(USFlexGrid&)> change;
    };
    // Row 4 is the last of five, so removing it leaves the edit position past the end. Clearing
    // the rows or the columns puts the position out of range as well.
    const Case cases[] = {
        {"clears the rows", [](USFlexGrid& g) { g.Clear(); }},
        {"removes the row", [](USFlexGrid& g) { g.RemoveRow(4); }},
        {"removes every column", [](USFlexGrid& g) { g.ClearAll(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        USFlexGrid& g = editable();
        links.emplace_back(g.AfterEdit.connect(
            [&](std::int32_t, std::int32_t, std::string&, bool&) { c.change(g); }));
        g.ForceCellEdit(4, 1);
        g.editor()->Text("7");
        try {
            g.UpdateCell();
            // Reached only if UpdateCell returns normally, which would mean the error was not
            // raised.
            ADD_FAILURE() << "no error";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 9);
        }
        // The editor is closed before the error is raised, so the caller that catches it finds no
        // edit left open.
        EXPECT_FALSE(g.editor()->Visible()) << "the edit ended";
        // The grid still works.
        g.AddItem("Nova\t1");
        EXPECT_EQ(g.CellText(g.ListCount() - 1, 0), "Nova");
        // The handler refers to this case's entry and changes the grid whenever an edit is
        // committed, so it goes before the form does.
        links.clear();
        form->Unload();
        form = nullptr;
    }
}

// A refused commit keeps the editor, its text and its cell, and blocks whatever would need the
// commit first.
TEST_F(GridEdit, CancelledAfterEditKeepsTheEditorOpen) {
    USFlexGrid& g = editable();
    links.emplace_back(g.AfterEdit.connect([](std::int32_t, std::int32_t, std::string&, bool& cancel) { cancel = true; }));
    g.ForceCellEdit(1, 0);
    g.editor()->Text("novo");
    EXPECT_FALSE(g.UpdateCell());
    EXPECT_TRUE(g.EditPending());
    EXPECT_TRUE(g.editor()->Visible());
    EXPECT_EQ(g.CellText(1, 0), "Conta 1");
    // Sorting and another edit wait on the refused one.
    g.Sort(0, 2);
    EXPECT_EQ(g.column_sort_state(0), 0);
    g.ForceCellEdit(2, 0);
    // BeginEdit first tries to commit the open edit, is refused and gives up, so the edit row is
    // still 1 and not 2.
    EXPECT_EQ(g.edit_row(), 1);
    // Escape gives it up.
    key(win::VK_ESCAPE);
    // The cancelling handler is still connected, so the edit can end only because Escape does not
    // go through a commit.
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.CellText(1, 0), "Conta 1");
}

// The grid does not read a bound control's text. With no handler to supply a value the commit
// passes an empty one, and the cell is emptied.
TEST_F(GridEdit, BoundControlGetsAnEmptyNewValue) {
    USFlexGrid& g = editable();
    vb::Control& other = form->controls().Add("VB.TextBox", "txtBound");
    g.BindControl(3, com::Ref<com::Object>(&other));
    g.ForceCellEdit(1, 3);
    ASSERT_TRUE(g.EditPending());
    EXPECT_TRUE(other.Visible());
    // Cleared after the opening, so the count below covers the commit alone.
    log.clear();
    EXPECT_TRUE(g.UpdateCell());
    EXPECT_EQ(count("AfterEdit 1 3 "), 1);
    EXPECT_FALSE(other.Visible());
    EXPECT_EQ(g.CellText(1, 3), "");
}

// Clearing the grid during a bound edit must hide the control without raising AfterEdit.
TEST_F(GridEdit, ClearClosesABoundControlEdit) {
    USFlexGrid& g = editable();
    vb::Control& other = form->controls().Add("VB.TextBox", "txtBound");
    // Hidden beforehand, so that finding it visible later proves that the edit showed it.
    other.Visible(false);
    g.BindControl(3, com::Ref<com::Object>(&other));
    g.ForceCellEdit(1, 3);
    ASSERT_TRUE(other.Visible());
    g.Clear();
    EXPECT_FALSE(g.EditPending());
    EXPECT_FALSE(other.Visible()) << "closed as a commit closes it";
    EXPECT_EQ(count("AfterEdit 1 3 "), 0);
}

// Covers the three EditMove values: stay, next column, next row. The commits run with bAllowMove
// set, without which the current cell would not move.
TEST_F(GridEdit, MovesAfterACommitThatMayMove) {
    struct Case {
        std::int32_t move;
        std::int32_t row, col;  // where the edit starts
        std::int32_t to_row, to_col;
    };
    const Case cases[] = {
        {0, 1, 0, 1, 0},
        {1, 1, 0, 1, 1},
        {1, 1, 3, 1, 0},  // from the last column to the first
        {2, 1, 0, 2, 0},
        {2, 4, 0, 4, 0},  // nothing below the last row
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: move 2 from row 4, column 0
        // reads 240.
        SCOPED_TRACE(c.move * 100 + c.row * 10 + c.col);
        USFlexGrid& g = editable();
        g.EditMove(c.move);
        // All rows are selected first; otherwise a count of 1 afterwards would not show that the
        // commit cleared the selection.
        g.SelectAllRows();
        g.ForceCellEdit(c.row, c.col);
        g.editor()->Text(g.editor()->Text());  // unchanged still moves
        EXPECT_TRUE(g.UpdateCell(true));
        EXPECT_EQ(g.Row(), c.to_row);
        EXPECT_EQ(g.Col(), c.to_col);
        EXPECT_EQ(g.SelectedCount(), 1) << "the selection starts over at the new cell";
        EXPECT_TRUE(g.RowSelected(c.to_row));
        TearDown();
        SetUp();
    }
}

// Follows typing through a whole sequence: open by a character, commit by Enter, discard by
// Escape, then Escape and a character with nothing open.
TEST_F(GridEdit, EnterTypedUnderOnAnyKeyCommitsAndMovesDown) {
    USFlexGrid& g = editable();
    g.EditTrigger(32 + 4);
    g.EditMove(2);
    type("9");
    ASSERT_TRUE(g.EditPending());
    EXPECT_EQ(editor_text(g), "9");
    key(win::VK_RETURN);
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.CellText(1, 0), "9");
    // EditMove 2 took the current cell from row 1 to row 2, so the next character typed opens row
    // 2.
    EXPECT_EQ(g.Row(), 2);
    // Escape typed into an open editor discards it.
    type("z");
    key(win::VK_ESCAPE);
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.CellText(2, 0), "Conta 2");
    // Escape again, with nothing open, leaves it closed and reaches the host (which may close
    // its form): it neither opens the editor nor toggles it.
    int escapes = 0;
    links.emplace_back(g.KeyPress.connect([&](std::int16_t& k) { escapes += k == win::VK_ESCAPE; }));
    // Pressed several times in a row, because a key that toggled the editor could look right after
    // a single press.
    for (int i = 0; i < 3; ++i) {
        key(win::VK_ESCAPE);
        EXPECT_FALSE(g.EditPending()) << "Escape " << i + 1 << " opened the editor";
    }
    EXPECT_EQ(escapes, 3);
    EXPECT_EQ(g.CellText(2, 0), "Conta 2");
    // Any other key still opens it, typed in.
    type("7");
    EXPECT_TRUE(g.EditPending());
    EXPECT_EQ(editor_text(g), "7");
}

// With no edit open the call returns true at once, before the move step, so even bAllowMove raises
// no event.
TEST_F(GridEdit, UpdateCellWithNothingOpen) {
    USFlexGrid& g = editable();
    EXPECT_TRUE(g.UpdateCell(true));
    EXPECT_EQ(count("AfterEdit 1 0 "), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(GridEdit, ClearClosesTheEditorWithoutWriting) {
    USFlexGrid& g = editable();
    g.ForceCellEdit(1, 0);
    g.editor()->Text("perdido");
    g.Clear();
    EXPECT_FALSE(g.EditPending());
    EXPECT_FALSE(g.editor()->Visible());
    // Checks the prefix and not one full entry, so an AfterEdit for any cell or value would fail
    // it.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("AfterEdit", 0) == 0; }));
}

// A grid at (20, 30) pixels of a form that also holds a text box and a combo box to bind.
const char* bound_form = R"(PeliskForm 1
Begin Form FGrade
    Caption = "Grade"
    ClientWidth = 12000
    ClientHeight = 9000
    Begin USFlexGrid grd
        Left = 300
        Top = 450
        Width = 9000
        Height = 6000
        Editable = True
        HeaderFormatString = "Nome;1800;4;0;;;4;0;0;-1;0|Conta;2400;4;0;;;4;0;0;-1;0|Data;1500;4;0;;;4;0;0;-1;0"
    End
    Begin TextBox txtData
        Left = 9600
        Top = 150
        Width = 1500
        Height = 300
    End
    Begin ComboBox cboConta
        Left = 9600
        Top = 900
        Width = 1500
        Height = 315
        Style = 2
    End
End
)";

// Compares the pixel bounds of a bound text box and a bound combo box with the cell, over several
// container units, line widths and borders. Equal pixels in each unit show that the conversion in
// PositionEditor fits the form's scale.
TEST_F(GridEdit, BoundControlsArePlacedOverTheCell) {
    struct Case {
        vb::ScaleMode mode;
        std::int32_t line_width, border;
    };
    const Case cases[] = {{vb::ScaleMode::Pixels, 1, 1}, {vb::ScaleMode::Twips, 2, 1}, {vb::ScaleMode::Points, 2, 0},
                          {vb::ScaleMode::User, 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.mode) * 100 + k.line_width * 10 + k.border);
        vb::Form& f = show(bound_form);
        f.ScaleMode(k.mode);  // user scale counts as twips
        auto& g = static_cast<USFlexGrid&>(f.controls().Item("grd"));
        for (int i = 0; i < 6; ++i) g.AddItem("Conta " + std::to_string(i) + "\tBanco\t01/02/2025");
        g.Redraw(true);
        g.GridLineWidth(k.line_width);
        g.BorderStyle(k.border);
        // A fixed height gives the combo box checks known numbers.
        g.RowHeight(3, 28);
        vb::Control& text = f.controls().Item("txtData");
        auto& combo = dynamic_cast<vb::ComboBox&>(f.controls().Item("cboConta"));
        combo.AddItem("Banco");
        g.BindControl(2, com::Ref<com::Object>(&text));
        g.BindControl(1, com::Ref<com::Object>(&combo));
        // The form places the grid at 300 and 450 twips, which at 15 twips to the pixel is 20 and
        // 30.
        const win::POINT grid_at{20, 30};
        const int top = g.row_top(3), h = 28, lw = k.line_width;
        // An ordinary control: from the column's left edge past the line to its right edge,
        // from below the row's top line to the row's bottom.
        g.ForceCellEdit(3, 2);
        ASSERT_TRUE(g.EditPending());
        const win::RECT c2 = g.column_rect(2);
        EXPECT_EQ(text.bounds(), (win::RECT{grid_at.x + c2.left + lw, grid_at.y + top + lw, grid_at.x + c2.right,
                                            grid_at.y + top + h}));
        // Ends this edit, so the next one starts with the text box already closed.
        g.UpdateCell();
        // The combo box: one pixel further right and down on a single border, its top not
        // past the line, and a selection field two lines lower than the row.
        g.ForceCellEdit(3, 1);
        ASSERT_TRUE(g.EditPending());
        const win::RECT c1 = g.column_rect(1);
        const win::RECT b = combo.bounds();
        EXPECT_EQ(b.left, grid_at.x + c1.left + lw + k.border);
        EXPECT_EQ(b.top, grid_at.y + top + k.border);
        // The border shifts the combo box but does not narrow it: its width is the column's less
        // one line.
        EXPECT_EQ(b.right - b.left, c1.right - (c1.left + lw));
        // With a height of 28, lines of 1 give a field of 26 and lines of 2 give 24.
        EXPECT_EQ(win::SendMessage(combo.hWnd(), win::CB_GETITEMHEIGHT, static_cast<win::WPARAM>(-1), 0), h - 2 * lw);
        // The closed combo box is 6 pixels taller than its selection field, so a field of 24 gives
        // 30.
        EXPECT_EQ(b.bottom - b.top, h - 2 * lw + 6);
        g.UpdateCell();
        TearDown();
        SetUp();
    }
}

// The last argument of BindControl chooses which sides the grid may move. With 0 the control is
// shown and focused where the host put it.
TEST_F(GridEdit, BoundControlWithoutMoveFlagsStaysWhereItIs) {
    vb::Form& f = show(bound_form);
    auto& g = static_cast<USFlexGrid&>(f.controls().Item("grd"));
    for (int i = 0; i < 3; ++i) g.AddItem("Conta\tBanco\t01/02/2025");
    g.Redraw(true);
    vb::Control& text = f.controls().Item("txtData");
    auto& combo = dynamic_cast<vb::ComboBox&>(f.controls().Item("cboConta"));
    const win::RECT text_was = text.bounds(), combo_was = combo.bounds();
    g.BindControl(2, com::Ref<com::Object>(&text), 0);
    g.BindControl(1, com::Ref<com::Object>(&combo), 0);
    g.ForceCellEdit(1, 2);
    ASSERT_TRUE(g.EditPending());
    EXPECT_TRUE(text.Visible());
    // Visible but not moved: showing the control does not depend on the flags.
    EXPECT_EQ(text.bounds(), text_was);
    g.UpdateCell();
    g.ForceCellEdit(1, 1);
    ASSERT_TRUE(g.EditPending());
    EXPECT_EQ(combo.bounds(), combo_was);
    // Only the width: the rest stays.
    g.UpdateCell();
    // The value 2 frees the width alone, so left, top and height must keep their old numbers.
    g.BindControl(1, com::Ref<com::Object>(&combo), 2);
    g.ForceCellEdit(1, 1);
    const win::RECT c1 = g.column_rect(1);
    EXPECT_EQ(combo.bounds().left, combo_was.left);
    EXPECT_EQ(combo.bounds().top, combo_was.top);
    EXPECT_EQ(combo.bounds().bottom - combo.bounds().top, combo_was.bottom - combo_was.top);
    // The width is the column's less the grid line, which is 1 pixel here.
    EXPECT_EQ(combo.bounds().right - combo.bounds().left, c1.right - (c1.left + 1));
}

// Checks the grid's own text box with and without grid lines. The line moves its left and top
// edges; right and bottom stay on the cell's edges.
TEST_F(GridEdit, EditorCoversTheCell) {
    USFlexGrid& g = editable();
    for (std::int32_t width : {1, 0}) {
        SCOPED_TRACE(width);
        g.GridLineWidth(width);
        g.ForceCellEdit(2, 1);
        const win::RECT c = g.column_rect(1);
        const win::RECT e = g.editor()->bounds();
        EXPECT_EQ(e.left, c.left + width);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.top, g.row_top(2) + width);
        EXPECT_EQ(e.bottom, g.row_top(2) + static_cast<int>(g.RowHeight(2)));
        // Closes the edit without a commit, so the next line width is set with no editor open.
        key(win::VK_ESCAPE);
    }
}

}  // namespace
