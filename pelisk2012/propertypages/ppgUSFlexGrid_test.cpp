// The grid page: loads the nineteen options and the caption from the first grid, marks itself
// changed while loading, writes every option on apply with Swap before Drag.
#include "pelisk2012/propertypages/ppgUSFlexGrid.h"

#include <gtest/gtest.h>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"
#include "platform/vb/frame.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

// Two grids on one form. The column tests edit grdA, while grdB lets the page test tell whether a
// selection of both grids touches just the first.
const char* grids = R"(PeliskForm 1
Begin Form FGrades
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USFlexGrid grdA
        Left = 100
        Top = 100
        Width = 4000
        Height = 2000
    End
    Begin USFlexGrid grdB
        Left = 100
        Top = 2500
        Width = 4000
        Height = 2000
    End
End
)";

// Gives each test a fresh form in design mode with both grids on it. The control class is
// registered before the form text is loaded because that text names USFlexGrid, and the pages are
// registered so that a site can make them by name.
class GridPage : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        pelisk::USFlexGrid::register_class();
        pelisk::register_property_pages();
        form_ = com::make_ref<vb::Form>();
        form_->user_mode(false);
        form_->form_text("FGrades", grids);
        form_->Load();
    }
    // The message box hook is cleared here because ColumnEditor installs one that captures its own
    // fixture; left in place, it would point to a destroyed object in the next test.
    void TearDown() override {
        vb::set_msgbox_hook({});
        form_->Unload();
        form_ = nullptr;
        win::testing::reset_window_manager();
    }
    com::Ref<vb::Control> grid(const char* n) { return com::Ref<vb::Control>(&form_->controls().Item(n)); }
    // The page names its check boxes after the grid members, so the member "AllowEdit" is found as
    // "chkAllowEdit". The cast throws if that control is no check box.
    static vb::CheckBox& box(vb::PropertyPage& p, const std::string& m) {
        return dynamic_cast<vb::CheckBox&>(p.controls().Item("chk" + m));
    }
    com::Ref<vb::Form> form_;
};

// The column editor over a grid's definition string.
class ColumnEditor : public GridPage {
protected:
    // Makes the page without selecting a grid yet; show() or the test itself does that. page_ is a
    // plain pointer into site_ and is good only while site_ lives.
    void SetUp() override {
        GridPage::SetUp();
        site_ = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgUSFlexGrid"});
        page_ = &dynamic_cast<pelisk::ppgUSFlexGrid&>(site_->page(0));
        // Keeps each prompt and answers OK, so a refusal by the editor becomes an entry to count
        // in messages_.
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            messages_.push_back(r.prompt);
            return vb::vbOK;
        });
    }
    // The site goes first, so the page is gone before the base class unloads the form that owns
    // the selected grid.
    void TearDown() override {
        site_.reset();
        GridPage::TearDown();
    }
    // Columns "C0" … of width 1000 + i, the filter "abc" on each.
    static std::string columns(int n) {
        std::string s;
        // The bar stands before each column but the first, so columns(0) is the empty string and
        // columns(2) is "C0;1000;4;0;;abc;4;0;0;-1;0|C1;1001;4;0;;abc;4;0;0;-1;0". The filter is
        // the sixth of the eleven fields.
        for (int i = 0; i < n; ++i)
            s += (i ? "|" : "") + std::string("C") + std::to_string(i) + ";" + std::to_string(1000 + i) + ";4;0;;abc;4;0;0;-1;0";
        return s;
    }
    // The string must be in the grid before the selection, since selecting is what makes the page
    // read it. Afterwards the editor stands on the last column: columns(3) shows "Column 2 of 2".
    void show(const std::string& header) {
        com::let_property(*grid("grdA"), "HeaderFormatString", vb::Variant(header));
        site_->select({grid("grdA")});
    }
    std::string header() { return com::call(*grid("grdA"), "HeaderFormatString").to_string(); }
    vb::TextBox& text(const char* n) { return dynamic_cast<vb::TextBox&>(page_->controls().Item(n)); }
    vb::ComboBox& list(const char* n) { return dynamic_cast<vb::ComboBox&>(page_->controls().Item(n)); }
    vb::CheckBox& check(const char* n) { return dynamic_cast<vb::CheckBox&>(page_->controls().Item(n)); }
    std::string frame() { return dynamic_cast<vb::Frame&>(page_->controls().Item("fraColumn")).Caption(); }
    // Setting a command button's Value to true clicks it. The four buttons form a control array
    // whose index is the action number.
    void press(int i) { dynamic_cast<vb::CommandButton&>(page_->controls().Item("ButtonAction", i)).Value(true); }
    std::unique_ptr<vb::PropertyPageSite> site_;
    pelisk::ppgUSFlexGrid* page_ = nullptr;
    std::vector<std::string> messages_;
};

// Without columns the editor holds its defaults, and they become the first column when Insert is
// pressed.
TEST_F(ColumnEditor, EmptyGrid) {
    show("");
    EXPECT_EQ(frame(), "Columns");
    EXPECT_EQ(text("txtItemWidth").Text(), "3000");
    EXPECT_EQ(list("txtItemAlignment").Text(), "AlignLeftCenter");
    EXPECT_EQ(list("txtItemDataType").Text(), "String");
    EXPECT_EQ(check("chkItemVisible").Value(), 1);
    press(2);
    press(3);
    press(1);  // writes nothing, resets the editor
    EXPECT_EQ(header(), "");
    EXPECT_TRUE(page_->Changed());
    // The page counts as changed, yet there is no shown column to write to, so the string must
    // stay empty.
    site_->apply();
    EXPECT_EQ(header(), "");
    // Append with an empty caption.
    press(0);
    EXPECT_EQ(header(), "Column 0;3000;4;0;;;4;0;0;-1;0");
    EXPECT_EQ(frame(), "Column 0 of 0");
    EXPECT_EQ(text("txtItemCaption").Text(), "Column 0");
}

// A new column is numbered by its position. With three columns present the next index is 3, so
// "Column 7" and an empty caption both become "Column 3". The match is case-sensitive, so "column
// 7" is kept as an ordinary caption.
TEST_F(ColumnEditor, AppendNamesColumnsThatAreNamedSo) {
    for (auto [typed, stored] : {std::pair<const char*, const char*>{"Column 7", "Column 3"},
                                 {"column 7", "column 7"},
                                 {"Amount", "Amount"},
                                 {"", "Column 3"}}) {
        show(columns(3));
        text("txtItemCaption").Text(typed);
        press(0);
        const std::string h = header();
        // Cuts out what follows the last bar, then takes it up to the first semicolon, which is
        // the caption of the appended column.
        const std::string last = h.substr(h.rfind('|') + 1);
        EXPECT_EQ(last.substr(0, last.find(';')), stored) << typed;
        EXPECT_EQ(frame(), "Column 3 of 3");
        EXPECT_EQ(page_->last_index(), 3);
    }
}

TEST_F(ColumnEditor, RemoveAndStep) {
    show(columns(3));
    EXPECT_EQ(frame(), "Column 2 of 2");
    EXPECT_EQ(text("txtItemCaption").Text(), "C2");
    press(2);
    EXPECT_EQ(frame(), "Column 1 of 2");
    // Removing column 1 of three moves C2 down into its place. The editor keeps index 1, which is
    // now the last, and shows the column that moved there.
    press(1);
    EXPECT_EQ(header(), "C0;1000;4;0;;abc;4;0;0;-1;0|C2;1002;4;0;;abc;4;0;0;-1;0");
    EXPECT_EQ(frame(), "Column 1 of 1");
    EXPECT_EQ(text("txtItemCaption").Text(), "C2");
    press(3);  // the last: nothing
    EXPECT_EQ(frame(), "Column 1 of 1");
    show(columns(1));
    // Removing the sole column leaves no index to show, so the editor goes back to its reset state
    // and the frame loses its numbers.
    press(1);
    EXPECT_EQ(header(), "");
    EXPECT_EQ(frame(), "Columns");
    EXPECT_EQ(text("txtItemCaption").Text(), "");
    // Numbers compare as numbers: from 2 of 10 to 3.
    show(columns(11));
    // Eleven columns open at index 10, and eight steps back lead to 2. Compared as text, "2" would
    // sort after "10" and Next would refuse to move.
    for (int i = 0; i < 8; ++i) press(2);
    EXPECT_EQ(frame(), "Column 2 of 10");
    press(3);
    EXPECT_EQ(frame(), "Column 3 of 10");
    // Three of the five presses lead from 3 to 0; the other two find no earlier column and do
    // nothing.
    for (int i = 0; i < 5; ++i) press(2);
    EXPECT_EQ(frame(), "Column 0 of 10");
}

// The three strings are shown in turn on the same page, and their order matters: a field that
// cannot be used leaves its input as the string before it set it.
TEST_F(ColumnEditor, FieldsLoadOneByOne) {
    // Traced by position: the third field 5 picks the centred alignment, the fourth 1 picks
    // Numeric, the eighth 256 turns word wrap on, and the two closing -1 values check Visible and
    // Locked.
    show("A;1;5;1;x;;4;256;0;-1;-1");
    EXPECT_EQ(check("chkItemWordWrap").Value(), 1);
    EXPECT_EQ(list("txtItemAlignment").Text(), "AlignCenterCenter");
    EXPECT_EQ(list("txtItemDataType").Text(), "Numeric");
    EXPECT_EQ(check("chkItemLocked").Value(), 1);
    // A word-wrap field "x" leaves the box; an alignment of 3 (no entry) keeps the list; an
    // empty one selects the first entry.
    show("B;1;3;;x;;;x;0;0;0");
    EXPECT_EQ(text("txtItemCaption").Text(), "B");
    EXPECT_EQ(check("chkItemWordWrap").Value(), 1);
    EXPECT_EQ(list("txtItemAlignment").Text(), "AlignCenterCenter");
    EXPECT_EQ(list("txtItemDataType").Text(), "String");
    EXPECT_EQ(list("txtItemImageAlign").Text(), "AlignLeftTop");
    EXPECT_EQ(check("chkItemVisible").Value(), 0);
    // A short column: the missing fields leave their inputs.
    show("Curta;777");
    EXPECT_EQ(text("txtItemCaption").Text(), "Curta");
    EXPECT_EQ(text("txtItemWidth").Text(), "777");
    // Still unchecked from column B. A reset before loading would have checked it, as the empty
    // grid shows.
    EXPECT_EQ(check("chkItemVisible").Value(), 0);
}

TEST_F(ColumnEditor, ApplyRewritesTheShownColumnKeepingItsFilter) {
    show(columns(3));
    press(2);
    text("txtItemCaption").Text("Valor");
    text("txtItemWidth").Text("1500");
    list("txtItemDataType").ListIndex(1);
    check("chkItemLocked").Value(1);
    site_->apply();
    // The middle column alone differs: the second list entry is stored as 1 and the checked lock
    // as -1. Its filter "abc" must come from the old column, because ColumnString takes the filter
    // as an argument.
    EXPECT_EQ(header(), "C0;1000;4;0;;abc;4;0;0;-1;0|Valor;1500;4;1;;abc;4;0;0;-1;-1|C2;1002;4;0;;abc;4;0;0;-1;0");
    EXPECT_FALSE(page_->Changed());
    EXPECT_TRUE(messages_.empty());
}

// A semicolon would split a field and a bar would split a column, so neither may stand in a text.
// The number boxes refuse words, trailing letters and 99999999999, which is beyond the 32-bit
// range.
TEST_F(ColumnEditor, SeparatorsAndBadNumbersAreRefused) {
    struct Case {
        const char* box;
        const char* typed;
    };
    for (Case c : {Case{"txtItemCaption", "a;b"}, {"txtItemFormat", "x|y"}, {"txtItemWidth", "largo"},
                   {"txtItemIndex", "1,5x"}, {"txtItemIndex", "99999999999"}}) {
        // Each case starts from a fresh string and a reloaded editor, so the bad input of the case
        // before cannot count again.
        show(columns(2));
        const std::string before = header();
        messages_.clear();
        text(c.box).Text(c.typed);
        site_->apply();
        EXPECT_EQ(header(), before) << c.typed;
        EXPECT_EQ(messages_.size(), 1u) << c.typed;
        EXPECT_TRUE(page_->Changed()) << c.typed;  // Apply stays on
        // Nor appended, nor saved before stepping.
        press(0);
        EXPECT_EQ(header(), before) << c.typed;
        press(2);
        EXPECT_EQ(header(), before) << c.typed;
        EXPECT_EQ(frame(), "Column 1 of 1") << c.typed;
        // One message each for apply, Insert and Previous. The refused step also keeps the editor
        // on its column, so the typed text is not lost.
        EXPECT_EQ(messages_.size(), 3u) << c.typed;
    }
}

TEST_F(ColumnEditor, EditsGoToTheirColumnBeforeAnotherShows) {
    show(columns(3));
    text("txtItemCaption").Text("Dois");
    // The edit must be saved while the index is still 2. If the index moved first, "Dois" would
    // land on column 1.
    press(2);
    EXPECT_EQ(frame(), "Column 1 of 2");
    EXPECT_EQ(text("txtItemCaption").Text(), "C1");
    EXPECT_EQ(header(), "C0;1000;4;0;;abc;4;0;0;-1;0|C1;1001;4;0;;abc;4;0;0;-1;0|Dois;1002;4;0;;abc;4;0;0;-1;0");
    // Stepping without edits writes nothing.
    com::let_property(*grid("grdA"), "HeaderFormatString", vb::Variant(columns(3)));
    press(3);
    EXPECT_EQ(header(), columns(3));
}

// No selection and a selected label come to the same thing: the page has no grid, so the buttons
// and apply end quietly, without even a message.
TEST_F(ColumnEditor, AbsentGridDoesNothing) {
    site_->select({});
    for (int i = 0; i < 4; ++i) press(i);
    site_->apply();
    EXPECT_TRUE(messages_.empty());
    // A control that is no grid.
    auto label = com::Ref<vb::Control>(&form_->controls().Add("VB.Label", "lblOutro"));
    site_->select({label});
    for (int i = 0; i < 4; ++i) press(i);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(GridPage, LoadsTheFirstGridAndAppliesEveryOption) {
    auto a = grid("grdA"), b = grid("grdB");
    com::let_property(*a, "Caption", vb::Variant(std::string("Lançamentos")));
    auto& ga = dynamic_cast<pelisk::USFlexGrid&>(*a);
    auto& gb = dynamic_cast<pelisk::USFlexGrid&>(*b);
    ga.ShowRowNumbers(true);
    ga.AllowEdit(false);
    // The two grids differ in AllowEdit, so the unchecked box further down proves that the value
    // came from grdA.
    gb.AllowEdit(true);
    vb::PropertyPageSite site({"ppgUSFlexGrid"});
    auto& page = site.page(0);
    EXPECT_EQ(page.Caption(), "General");
    site.select({a, b});
    EXPECT_TRUE(site.changed());  // loading checked boxes counts as edits
    EXPECT_EQ(box(page, "ShowRowNumbers").Value(), 1);
    EXPECT_EQ(box(page, "AllowEdit").Value(), 0);
    EXPECT_EQ(dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption")).Text(), "Lançamentos");
    // A check box value of 2 is the greyed state. Each option must load as plainly on or off,
    // whatever the grid's defaults are.
    for (const auto* group : {&pelisk::ppgUSFlexGrid::first_members(), &pelisk::ppgUSFlexGrid::second_members()})
        for (const char* m : *group) EXPECT_NE(box(page, m).Value(), 2) << m;
    EXPECT_EQ(box(page, "TotalLineShow").Value(), ga.TotalLineShow() ? 1 : 0);

    // Swap and Drag both checked: Drag is written last and wins.
    box(page, "AllowColumnSwap").Value(1);
    box(page, "AllowColumnDrag").Value(1);
    box(page, "AllowEdit").Value(1);
    // An empty caption is a value like any other and has to replace the old one on apply.
    dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption")).Text("");
    site.apply();
    EXPECT_TRUE(ga.AllowColumnDrag());
    EXPECT_FALSE(ga.AllowColumnSwap());
    EXPECT_TRUE(ga.AllowEdit());
    EXPECT_EQ(com::call(*a, "Caption").to_string(), "");
    EXPECT_TRUE(ga.ShowRowNumbers());  // unchanged boxes are written back as they stand
    // Only the first grid.
    EXPECT_FALSE(gb.ShowRowNumbers());
    // Selecting again reads the grid anew, so the boxes now show what the grid kept: Swap is
    // unchecked although it was checked when applied.
    site.select({a});
    EXPECT_EQ(box(page, "AllowColumnSwap").Value(), 0);
    EXPECT_EQ(box(page, "AllowColumnDrag").Value(), 1);
}

}  // namespace
