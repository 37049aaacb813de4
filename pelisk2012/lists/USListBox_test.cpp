// The list box's store, selection, scrolling, finding, sorting, theme and persistence.
#include "pelisk2012/lists/USListBox.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/lists/list_box_testing.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form_file.h"

namespace {

using pelisk::ENUM_SELECT_MODE;
using pelisk::USListBox;
using vb::Variant;
using Strings = std::vector<std::string>;

// Adds nothing to its base, which supplies the form, the event log and helpers such as list(),
// fill() and record(). The checks below rely on fill() giving item i the text "Item i" and the
// data 100 + i, and on list() making a bordered list of eight 21-high rows unless told otherwise.
class ListBox : public pelisk::testing::ListBoxTest {};

// ---- layout ------------------------------------------------------------------------------

TEST_F(ListBox, HeightSnapsToWholeRowsWithTheBorder) {
    // inner is rows times row height, plus 1 for the border line: 9 * 21 is 189 bare and 190
    // bordered. A height of 169 is exactly 8 * 21 + 1 and stays; with 30-high rows, 200 holds six,
    // giving 181.
    struct Case {
        std::string keys;
        int height, rows, inner;
    } cases[] = {
        {"        BorderStyle = 0\n", 200, 9, 189},
        {"", 200, 9, 190},
        {"", 169, 8, 169},
        {"        ItemHeight = 30\n", 200, 6, 181},
    };
    for (const Case& c : cases) {
        USListBox& l = list(c.keys, 200, c.height);
        EXPECT_EQ(l.VisibleRows(), c.rows) << c.keys;
        EXPECT_EQ(l.ScaleHeight(), c.inner) << c.keys;
        // The expected height is read off the keys by looking for "30", so a new case must not
        // contain those digits for another reason.
        EXPECT_EQ(l.row_height(), c.keys.find("30") != std::string::npos ? 30 : 21);
        form->Unload();
    }
    // A row is never lower than the font's line.
    USListBox& l = list("        ItemHeight = 10\n        Font = Font(Name=\"Liberation Sans\", Size=12)\n");
    EXPECT_GT(l.row_height(), 10);
    EXPECT_EQ(l.row_height() * l.VisibleRows() + 1, static_cast<int>(l.ScaleHeight()));
    int with_font = l.row_height();
    l.ItemHeightAuto(true);
    EXPECT_EQ(l.row_height(), with_font);
    // The 40 is kept although it has no effect yet; it comes into use once ItemHeightAuto is off.
    l.ItemHeight(40);
    EXPECT_EQ(l.row_height(), with_font);  // ItemHeightAuto: the font's line alone
    l.ItemHeightAuto(false);
    EXPECT_EQ(l.row_height(), 40);
}

TEST_F(ListBox, RowAndTextRectangles) {
    USListBox& l = list("        ItemOffset = 2\n        ItemTextLeft = 5\n");
    ASSERT_EQ(l.row_rects().size(), 8u);
    fill(l, 3);
    // The rectangles are computed in a redraw of a list that has items, so filling and refreshing
    // come before reading them.
    l.Refresh();
    // Row 2 runs from 2 * 21 = 42 to 63. The text is inset by ItemOffset 2 at the top, right and
    // bottom, and starts at 2 + 5 = 7 because no image list adds its column.
    EXPECT_EQ(l.row_rects()[2].top, 42);
    EXPECT_EQ(l.row_rects()[2].bottom, 63);
    EXPECT_EQ(l.row_rects()[2].right, 200);
    EXPECT_EQ(l.text_rects()[2].left, 7);
    EXPECT_EQ(l.text_rects()[2].top, 44);
    EXPECT_EQ(l.text_rects()[2].right, 198);
    EXPECT_EQ(l.text_rects()[2].bottom, 61);
}

// ---- the store ---------------------------------------------------------------------------

TEST_F(ListBox, AddItemTakesTheDefaultsAndNeverSelects) {
    USListBox& l = list();
    record(l);
    l.AddItem(Variant("Conta corrente"));
    EXPECT_EQ(l.ListCount(), 1);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.Item(0).to_string(), "Conta corrente");
    EXPECT_EQ(l.ItemData(0), 0);
    EXPECT_EQ(l.ItemIcon(0), -1);
    EXPECT_EQ(l.ItemIconSelected(0), -1);
    EXPECT_EQ(l.ItemForeColor(0), 0u);
    EXPECT_TRUE(l.ItemEnabled(0));
    EXPECT_FALSE(l.ItemSeparatorLine(0));
    EXPECT_FALSE(l.ItemTextShadow(0));
    EXPECT_EQ(l.ItemToolTip(0), "");
    EXPECT_EQ(l.ItemTag(0), "");
    EXPECT_FALSE(l.ItemMouseIcon(0));
    EXPECT_TRUE(log.empty());  // none of the store's operations raises an event
}

TEST_F(ListBox, ModifyItemResetsOmittedFieldsAndKeepsTheFlag) {
    USListBox& l = list();
    // The positional arguments after the text are data, icon, selected icon, text colour, enabled,
    // tooltip, mouse icon, separator line, text shadow and tag.
    l.AddItem(Variant("a"), 7, 2, 3, 0xFF, false, "dica", nullptr, true, true, "t");
    l.AddItem(Variant("b"));
    l.ListIndex(0);
    l.ModifyItem(0, Variant("novo"));
    EXPECT_EQ(l.Item(0).to_string(), "novo");
    EXPECT_EQ(l.ItemData(0), 0);
    EXPECT_EQ(l.ItemIcon(0), -1);
    EXPECT_TRUE(l.ItemEnabled(0));
    EXPECT_EQ(l.ItemTag(0), "");
    EXPECT_TRUE(l.ItemSelected(0));
    // Two items make 0 and 1 valid and 2 the spare record, so 3 and -1 are ignored without an
    // error.
    l.ModifyItem(3, Variant("fora"));  // ListCount + 1
    l.ModifyItem(-1, Variant("fora"));
    EXPECT_EQ(l.Item(1).to_string(), "b");
    l.ModifyItem(2, Variant("reserva"), 9);  // the spare: replaced whole by the next AddItem
    l.AddItem(Variant("c"));
    EXPECT_EQ(l.ItemData(2), 0);
    USListBox& empty = l;
    empty.Clear();
    empty.ModifyItem(0, Variant("x"));
    EXPECT_EQ(empty.ListCount(), 0);
}

TEST_F(ListBox, ClearEmptiesEverything) {
    USListBox& l = list();
    // Twenty items on eight rows show the bar with Max 12, so Clear() has a scroll position, a
    // range and a current item to reset.
    fill(l, 20);
    l.ListIndex(12);
    l.Clear();
    EXPECT_EQ(l.ListCount(), 0);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.TopIndex(), -1);
    EXPECT_FALSE(l.scroll_bar()->Visible());
    EXPECT_EQ(l.scroll_bar()->Max(), 0);
    l.AddItem(Variant("primeiro"));
    EXPECT_EQ(l.Item(0).to_string(), "primeiro");
}

TEST_F(ListBox, IndexesOutsideTheItemsReadEmptyAndWriteNothing) {
    USListBox& l = list();
    EXPECT_TRUE(l.Item(0).is_empty());
    EXPECT_FALSE(l.ItemEnabled(0));
    EXPECT_EQ(l.ItemData(0), 0);  // the spare of an empty list
    fill(l, 3);
    // With three items, 3 is the spare and 4 lies beyond it, so this read has no record behind it
    // and gives the default.
    EXPECT_EQ(l.ItemData(4), 0);
    EXPECT_EQ(l.ItemTag(-1), "");
    EXPECT_TRUE(l.Item(7).is_empty());
    l.ItemData(3, 5);  // the spare: not written
    l.ItemTag(9, "x");
    l.Item(-2, Variant("x"));
    l.AddItem(Variant("d"));
    EXPECT_EQ(l.ItemData(3), 0);
    EXPECT_EQ(l.ListCount(), 4);
    // Without a current item the data reads -1, unlike ItemData(), which gives 0 for an index
    // outside the list.
    EXPECT_EQ(l.CurrentItemData(), -1);
    EXPECT_EQ(l.CurrentItemTag(), "");
    l.RemoveItem(9);
    l.RemoveItem(-1);
    EXPECT_EQ(l.ListCount(), 4);
}

TEST_F(ListBox, ItemPropertiesNotifyTheirNames) {
    USListBox& l = list();
    fill(l, 2);
    l.ItemTag(1, "conta");
    l.ItemForeColor(1, 0xFF);
    EXPECT_EQ(l.ItemTag(1), "conta");
    EXPECT_EQ(l.ItemForeColor(1), 0xFFu);
    EXPECT_TRUE(l.changed_properties().count("ItemTag"));
    EXPECT_TRUE(l.changed_properties().count("ItemForeColor"));
    l.ListIndex(1);
    EXPECT_EQ(l.CurrentItemData(), 101);
    EXPECT_EQ(l.CurrentItemTag(), "conta");
}

// ---- selection ---------------------------------------------------------------------------

TEST_F(ListBox, ListIndexClampsAndAlwaysRaisesItsEvent) {
    USListBox& l = list();
    record(l);
    // An empty list has no valid index, so 3 becomes -1, and the event is raised even though
    // nothing changed.
    l.ListIndex(3);
    fill(l, 3);
    // Three items: 10 is cut to 2, the last index, and -5 becomes -1. Repeating 10 raises the
    // event again although the current item stays the same.
    l.ListIndex(10);
    l.ListIndex(10);
    l.ListIndex(-5);
    EXPECT_EQ(log, (Strings{"ListIndexChange -1", "ListIndexChange 2", "ListIndexChange 2", "ListIndexChange -1"}));
    EXPECT_EQ(l.SelectedCount(), 0);
}

TEST_F(ListBox, ListIndexScrollsIntoViewBeforeItsEvent) {
    USListBox& l = list();
    fill(l, 20);
    record(l);
    // Item 12 must land on the last of eight rows, so the first becomes 12 - 8 + 1 = 5. Moving the
    // bar runs Bar_Change(), whose two events therefore precede ListIndexChange.
    l.ListIndex(12);
    EXPECT_EQ(l.first_visible(), 5);
    EXPECT_EQ(l.scroll_bar()->Value(), 5);
    EXPECT_EQ(log, (Strings{"Scroll", "TopIndexChange", "ListIndexChange 12"}));
    log.clear();
    // Item 3 lies above the first visible row 5, so it becomes the first row itself; items 3 to 10
    // are then in view.
    l.ListIndex(3);
    EXPECT_EQ(l.first_visible(), 3);
    EXPECT_EQ(log, (Strings{"Scroll", "TopIndexChange", "ListIndexChange 3"}));
    log.clear();
    l.ListIndex(5);  // in view: no scroll
    EXPECT_EQ(log, (Strings{"ListIndexChange 5"}));
}

TEST_F(ListBox, SingleModeFlagsFollowTheCurrentItem) {
    USListBox& l = list();
    fill(l, 6);
    l.ListIndex(1);
    l.ItemSelected(2, true);
    EXPECT_EQ(l.ListIndex(), 2);
    EXPECT_FALSE(l.ItemSelected(1));
    EXPECT_TRUE(l.ItemSelected(2));
    l.ItemSelected(2, false);  // a single list cannot drop its current item
    EXPECT_TRUE(l.ItemSelected(2));
    EXPECT_EQ(l.SelectedCount(), 1);
}

TEST_F(ListBox, MultipleModeFlagsAreIndependent) {
    USListBox& l = list();
    fill(l, 6);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    l.ListIndex(1);
    EXPECT_EQ(l.SelectedCount(), 0);
    l.ItemSelected(4, true);
    l.ItemSelected(3, true);
    l.ItemSelected(5, true);
    EXPECT_EQ(l.ListIndex(), 1);
    EXPECT_EQ(l.SelectedCount(), 3);
    l.ItemSelected(4, false);
    EXPECT_EQ(l.SelectedCount(), 2);
    // Flags now stand on 3 and 5, and 1 joins them; item 3 is current, so it is the one that
    // survives the switch to single.
    l.ListIndex(3);
    l.ItemSelected(1, true);
    // Back to single: only the current item keeps its flag.
    l.SelectMode(ENUM_SELECT_MODE::Single);
    EXPECT_EQ(l.SelectedCount(), 1);
    EXPECT_TRUE(l.ItemSelected(3));
}

TEST_F(ListBox, AFlagCannotBeSetOnTheSpare) {
    USListBox& l = list();
    fill(l, 2);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    // Index 2 is the spare of a two-item list. Its flag must neither be counted nor pass to the
    // item that AddItem puts there next.
    l.ItemSelected(2, true);
    EXPECT_EQ(l.SelectedCount(), 0);
    l.AddItem(Variant("novo"));
    EXPECT_FALSE(l.ItemSelected(2));
}

TEST_F(ListBox, RemoveItemMovesTheCurrentItemWithoutScrolling) {
    USListBox& l = list();
    fill(l, 20);
    l.ListIndex(4);
    record(l);
    // Removing a row above the current item shifts it from 4 to 3 along with its flag; the
    // unchanged text "Item 4" proves it is the same item.
    l.RemoveItem(0);
    EXPECT_EQ(l.ListIndex(), 3);
    EXPECT_EQ(l.Item(3).to_string(), "Item 4");
    EXPECT_TRUE(l.ItemSelected(3));
    EXPECT_EQ(log, (Strings{"ListIndexChange 3"}));
    l.RemoveItem(3);
    EXPECT_EQ(l.ListIndex(), -1);
    // After removing an item below the current one, the next assignment does not scroll ...
    l.ListIndex(2);
    l.RemoveItem(6);
    l.ListIndex(15);
    EXPECT_EQ(l.first_visible(), 0);
    // ... and the one after it does.
    l.ListIndex(16);
    // Seventeen items remain, so 16 is the last one and the top row becomes 16 - 8 + 1 = 9.
    EXPECT_EQ(l.first_visible(), 9);
}

TEST_F(ListBox, BarAppearsWhenItemsOverflowTheRows) {
    USListBox& l = list("", 200, 211);  // 10 rows
    ASSERT_EQ(l.VisibleRows(), 10);
    fill(l, 10);
    EXPECT_FALSE(l.scroll_bar()->Visible());
    // The eleventh item is one more than the rows hold: Max is items minus rows, 11 - 10 = 1.
    // Removing one takes the list back to an exact fit, which needs no bar.
    l.AddItem(Variant("onze"));
    EXPECT_TRUE(l.scroll_bar()->Visible());
    EXPECT_EQ(l.scroll_bar()->Max(), 1);
    EXPECT_EQ(l.scroll_bar()->LargeChange(), 1);
    l.RemoveItem(0);
    EXPECT_FALSE(l.scroll_bar()->Visible());
    EXPECT_EQ(l.scroll_bar()->Max(), 0);
}

// ---- scrolling ---------------------------------------------------------------------------

TEST_F(ListBox, TopIndexStoresWhatItIsGiven) {
    USListBox& l = list();
    fill(l, 20);  // Max 12
    record(l);
    // The bar stops at its Max of 20 - 8 = 12, while TopIndex keeps the 100 it was given. One
    // Scroll and TopIndexChange pair comes from Bar_Change(), the second TopIndexChange from the
    // setter.
    l.TopIndex(100);
    EXPECT_EQ(l.first_visible(), 12);
    EXPECT_EQ(l.TopIndex(), 100);
    EXPECT_EQ(log, (Strings{"Scroll", "TopIndexChange", "TopIndexChange"}));
    log.clear();
    l.TopIndex(-3);  // more items than rows: nothing
    EXPECT_EQ(l.TopIndex(), 100);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(l.changed_properties().count("TopIndex"));
}

TEST_F(ListBox, ScrollBarWidthLimits) {
    USListBox& l = list("", 100, 169);
    // The setter holds the width between 9 and, on this 100-wide list, 50. ReadingAppliesNoLimit
    // shows that a stored value is not held to these limits.
    l.ScrollBarWidth(5);
    EXPECT_EQ(l.ScrollBarWidth(), 9);
    l.ScrollBarWidth(80);
    EXPECT_EQ(l.ScrollBarWidth(), 50);
    l.ScrollBarWidth(20);
    EXPECT_EQ(l.ScrollBarWidth(), 20);
    fill(l, 12);
    EXPECT_EQ(l.scroll_bar()->Width(), 20);
}

TEST_F(ListBox, ScrollHandlersRaiseTheirEvents) {
    USListBox& l = list();
    fill(l, 20);
    record(l);
    l.scroll_bar()->Value(3);  // a Change of the bar
    EXPECT_EQ(log, (Strings{"Scroll", "TopIndexChange"}));
    log.clear();
    // Bar_Scroll() first calls Bar_Change(), which returns at once because 3 is already known, and
    // then raises its own Scroll.
    l.scroll_bar()->Scroll.raise();  // a Scroll of the bar with the same value
    EXPECT_EQ(log, (Strings{"Scroll"}));
    log.clear();
    l.scroll_bar()->Change.raise();  // a Change with the value it had: nothing
    EXPECT_TRUE(log.empty());
}

// ---- finding and sorting -------------------------------------------------------------------

TEST_F(ListBox, OrderKeepsEveryFieldAndClearsTheSelection) {
    USListBox& l = list();
    l.AddItem(Variant("b"), 2, 5, 6, 0xFF, false, "dica b", nullptr, true, false, "tag b");
    l.AddItem(Variant("C"), 3);
    l.AddItem(Variant("a"), 1);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    l.ItemSelected(0, true);
    l.ListIndex(2);
    record(l);
    l.Order();
    // The comparison is by character code, so the capital C sorts before a and b. Item b therefore
    // travels from 0 to 2, and each of its fields has to travel with it.
    EXPECT_EQ(l.Item(0).to_string(), "C");
    EXPECT_EQ(l.Item(2).to_string(), "b");
    EXPECT_EQ(l.ItemData(2), 2);
    EXPECT_EQ(l.ItemIcon(2), 5);
    EXPECT_EQ(l.ItemIconSelected(2), 6);
    EXPECT_FALSE(l.ItemEnabled(2));
    EXPECT_EQ(l.ItemToolTip(2), "dica b");
    EXPECT_TRUE(l.ItemSeparatorLine(2));
    EXPECT_EQ(l.ItemTag(2), "tag b");
    EXPECT_EQ(l.SelectedCount(), 0);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(log, (Strings{"ListIndexChange -1"}));
    l.OrderType(pelisk::ENUM_ORDER_TYPE::Descendent);
    l.Order();
    EXPECT_EQ(l.Item(0).to_string(), "b");
    EXPECT_EQ(l.Item(2).to_string(), "C");

    l.Clear();
    l.AddItem(Variant("só"));
    l.ListIndex(0);
    log.clear();
    l.Order();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(l.ListIndex(), 0);
}

TEST_F(ListBox, OrderShowsTheFirstItems) {
    USListBox& l = list();
    for (int i = 30; i > 0; --i) l.AddItem(Variant(i));
    // Item 29 on the last of eight rows puts 29 - 8 + 1 = 22 at the top, which Order() then has to
    // scroll back to 0.
    l.ListIndex(29);
    ASSERT_EQ(l.first_visible(), 22);
    record(l);
    l.Order();
    EXPECT_EQ(l.first_visible(), 0);
    EXPECT_EQ(l.Item(0).to_int32(), 1);
    EXPECT_EQ(log, (Strings{"ListIndexChange -1", "Scroll", "TopIndexChange"}));
}

TEST_F(ListBox, FindFirstDoesNotMoveTheSelection) {
    USListBox& l = list();
    for (const char* s : {"Banana", "apple", "Pineapple"}) l.AddItem(Variant(s));
    // Matches anywhere in the text and ignores case unless the third argument is true. Started at
    // 2, the search passes over apple and finds Pineapple.
    EXPECT_EQ(l.FindFirst("APPLE"), 1);
    EXPECT_EQ(l.FindFirst("APPLE", 2), 2);
    EXPECT_EQ(l.FindFirst("APPLE", 0, true), -1);
    EXPECT_EQ(l.FindFirst("apple", 0, true), 1);
    // Start 3 is past the last of three items and finds nothing, while a negative start searches
    // from the beginning.
    EXPECT_EQ(l.FindFirst("apple", 3), -1);
    EXPECT_EQ(l.FindFirst("apple", -1), 1);
    EXPECT_EQ(l.ListIndex(), -1);
}

// ---- theme -------------------------------------------------------------------------------

TEST_F(ListBox, ThemePalettes) {
    USListBox& l = list();
    // Of the five values set here a theme overwrites two, ListGradient and BorderStyle;
    // BackSelectedG1, GradientMode and Alignment must come through unchanged.
    l.BackSelectedG1(0x123456);
    l.GradientMode(pelisk::ENUM_POSITION::Vertical);
    l.Alignment(pelisk::ENUM_ALIGNMENTS::On_Center);
    l.ListGradient(false);
    l.BorderStyle(pelisk::ENUM_BORDER_STYLE::No_Border);
    struct Case {
        int theme;
        std::uint32_t border, sel1, sel_border;
    } cases[] = {{0, 0xF2CEB3, 0xFDE6CF, 0xE7A665}, {1, 0xBEBEBE, 0xE0E0E0, 0x404040}, {2, 0xDBC9BA, 0xFDE6CF, 0xE7A665}};
    // sel1 is checked against both selection colours: the presets make them equal, so the
    // selection fill is one flat colour until a caller sets them apart.
    for (const Case& c : cases) {
        l.Theme(static_cast<pelisk::ENUM_THEME>(c.theme));
        EXPECT_EQ(l.BorderColor(), c.border) << c.theme;
        EXPECT_EQ(l.SelectedListColor1(), c.sel1);
        EXPECT_EQ(l.SelectedListColor2(), c.sel1);
        EXPECT_EQ(l.SelectedListBorderColor(), c.sel_border);
        EXPECT_EQ(l.BackNormal(), 0x80000005u);
        EXPECT_EQ(l.BackSelected(), 0xC0FFFFu);
        EXPECT_EQ(l.ForeColorSelected(), 0x4080u);
        EXPECT_EQ(l.ShadowColorText(), 0x80000015u);
        EXPECT_TRUE(l.ListGradient());
        EXPECT_EQ(l.BorderStyle(), pelisk::ENUM_BORDER_STYLE::Fixed_Single);
    }
    EXPECT_EQ(l.BackSelectedG1(), 0x123456u);
    EXPECT_EQ(l.GradientMode(), pelisk::ENUM_POSITION::Vertical);
    EXPECT_EQ(l.Alignment(), pelisk::ENUM_ALIGNMENTS::On_Center);
    l.BorderStyle(pelisk::ENUM_BORDER_STYLE::No_Border);
    l.BorderColor(0x111111);
    // A value with no palette is still stored and resets BorderStyle, but leaves the border colour
    // as it is, here 0x111111.
    l.Theme(static_cast<pelisk::ENUM_THEME>(5));
    EXPECT_EQ(static_cast<int>(l.Theme()), 5);
    EXPECT_EQ(l.BorderStyle(), pelisk::ENUM_BORDER_STYLE::Fixed_Single);
    EXPECT_EQ(l.BorderColor(), 0x111111u);
}

TEST_F(ListBox, ColourHelpers) {
    std::uint16_t c[3];
    // Colours are 0xBBGGRR and the components come out as red, green, blue: 0x004080 gives 0x80 =
    // 128, 0x40 = 64 and 0.
    pelisk::ColorToComponents(0x0000FF, c);
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0);
    pelisk::ColorToComponents(0x004080, c);
    EXPECT_EQ(c[0], 128);
    EXPECT_EQ(c[1], 64);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(pelisk::TranslateSysColor(0x80000005u), win::GetSysColor(5));
    EXPECT_EQ(pelisk::TranslateSysColor(0x123456), 0x123456u);
}

// ---- the combo box's road: late-bound by DISPID -------------------------------------------

TEST_F(ListBox, DrivenByDispid) {
    USListBox& l = list();
    auto call = [&](com::DispId id, com::InvokeKind kind, com::Args args) { return com::invoke(l, id, kind, args); };
    const auto method = com::InvokeKind::Method, get = com::InvokeKind::PropertyGet, let = com::InvokeKind::PropertyLet;
    call(0x60030035, method, {Variant("Caixa"), Variant(11)});
    // The missing arguments hold the places of the two icons, so 0xFF lands on the text colour and
    // both icons keep -1.
    call(0x60030035, method, {Variant("Banco"), Variant(12), Variant::missing(), Variant::missing(), Variant(0xFF)});
    call(0x60030035, method, {Variant("Cartão"), Variant(13)});
    EXPECT_EQ(call(0x6803000E, get, {}).to_int32(), 3);
    EXPECT_EQ(l.ItemIcon(1), -1);
    EXPECT_EQ(l.ItemForeColor(1), 0xFFu);
    EXPECT_EQ(call(0x60030045, method, {Variant("Banco"), Variant(0), Variant(true)}).to_int32(), 1);
    call(0x6803000C, let, {Variant(1)});
    EXPECT_EQ(call(0x6803001C, get, {}).to_int32(), 12);
    EXPECT_EQ(call(0x6803001D, get, {Variant(2)}).to_string(), "Cartão");
    EXPECT_FALSE(call(0x68030016, get, {Variant(9)}).to_bool());
    call(0x68030016, let, {Variant(2), Variant(false)});
    EXPECT_FALSE(l.ItemEnabled(2));
    call(0x68030033, let, {Variant(1)});
    EXPECT_EQ(l.BorderColor(), 0xBEBEBEu);
    call(0x68030020, let, {Variant(18)});
    EXPECT_EQ(l.row_height(), 18);
    call(0x6003003B, method, {});
    EXPECT_EQ(l.ListCount(), 0);
}

// ---- persistence -------------------------------------------------------------------------

TEST_F(ListBox, NewInstanceTakesTheDesignerDefaultsAndTheme) {
    show(pelisk::testing::list_form());
    auto& l = static_cast<USListBox&>(form->controls().Add("Pelisk2012.USListBox", "Nova"));
    // Twips, 15 to the pixel: 200 by 169, which is 8 * 21 + 1.
    l.Move(0, 0, 3000, 169 * 15);  // placed eight rows high
    EXPECT_EQ(l.VisibleRows(), 8);
    EXPECT_FALSE(l.user_mode());
    EXPECT_FALSE(l.subclassed());
    EXPECT_EQ(l.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(l.BorderColor(), 0xDBC9BAu);
    EXPECT_EQ(l.ItemHeight(), 21);
    EXPECT_EQ(l.ScrollBarWidth(), 13);
    EXPECT_EQ(l.TopIndex(), 0);
    EXPECT_EQ(l.BackSelectedG1(), 0xF9F9F9u);
    com::PropertyBag bag;
    l.UserControl_WriteProperties(bag);
    // Properties that equal their default are not written, so an untouched list leaves the bag
    // empty.
    EXPECT_TRUE(bag.entries().empty());
}

TEST_F(ListBox, SavedAndReloadedThroughAFormFile) {
    USListBox& l = list();
    l.ItemHeight(25);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    l.HoverSelection(true);
    l.BackSelectedG2(0xEEEEEE);
    l.GradientMode(pelisk::ENUM_POSITION::Vertical);
    l.OrderType(pelisk::ENUM_ORDER_TYPE::Descendent);
    l.Theme(pelisk::ENUM_THEME::Office_Silver);
    // Set after Theme, because the theme's own border colour would replace it.
    l.BorderColor(0x010203);
    com::PropertyBag bag;
    l.UserControl_WriteProperties(bag);
    Strings keys;
    for (auto& [k, v] : bag.entries()) keys.push_back(k);
    // Just the values away from their defaults appear, in the order they are written. The
    // selection colours come from the silver palette, VisibleRows from the taller rows, and
    // GradientMode is absent because it is not stored.
    EXPECT_EQ(keys, (Strings{"Theme", "BackSelectedG2", "HoverSelection", "ItemHeight", "OrderType", "SelectMode",
                             "BorderColor", "SelectedListColor1", "SelectedListColor2", "SelectedListBorderColor",
                             "VisibleRows"}));
    auto path = (dir / "FSalvo.form").string();
    vb::save_form_file(*form, path);
    // l belongs to the unloaded form from here on; the file is read into a new form and the
    // control is found again by name.
    form->Unload();
    form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& again = static_cast<USListBox&>(form->controls().Item("lst"));
    EXPECT_EQ(again.ItemHeight(), 25);
    EXPECT_EQ(again.SelectMode(), ENUM_SELECT_MODE::Multiple);
    EXPECT_TRUE(again.HoverSelection());
    EXPECT_EQ(again.BackSelectedG2(), 0xEEEEEEu);
    EXPECT_EQ(again.GradientMode(), pelisk::ENUM_POSITION::Horizontal);  // not kept
    EXPECT_EQ(again.OrderType(), pelisk::ENUM_ORDER_TYPE::Descendent);
    EXPECT_EQ(again.Theme(), pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(again.BorderColor(), 0x010203u);  // no theme preset on reading
    EXPECT_EQ(again.TopIndex(), -1);
    EXPECT_TRUE(again.user_mode());
    EXPECT_TRUE(again.subclassed());
}

TEST_F(ListBox, CursorBelongsToTheSurface) {
    USListBox& l = list("        MousePointer = 2\n");
    EXPECT_EQ(l.surface()->MousePointer(), 2);
    const std::uint32_t pixels[4] = {0, 0xFFFFFF, 0xFFFFFF, 0};
    auto icon = com::Picture::from_pixels(2, 2, pixels);
    l.MousePointer(99);
    l.MouseIcon(icon);
    EXPECT_EQ(l.surface()->MousePointer(), 99);
    EXPECT_EQ(l.surface()->MouseIcon(), icon);
    com::PropertyBag bag;
    l.UserControl_WriteProperties(bag);
    EXPECT_EQ(bag.read_integer("MousePointer", 0), 99);
    EXPECT_EQ(bag.read_picture("MouseIcon"), icon);
}

TEST_F(ListBox, ReadingAppliesNoLimit) {
    // The setter would raise 3 to 9, but reading stores it as it is. Theme 7 has no palette, so
    // the border colour keeps its default.
    USListBox& l = list("        ScrollBarWidth = 3\n        Theme = 7\n        VisibleRows = 40\n");
    EXPECT_EQ(l.ScrollBarWidth(), 3);
    EXPECT_EQ(static_cast<int>(l.Theme()), 7);
    EXPECT_EQ(l.VisibleRows(), 8);  // the layout computes it from the height
    EXPECT_EQ(l.BorderColor(), 0xDBC9BAu);
}

// A form saved before (a list away from every default, one at them) loads and saves byte for byte.
TEST_F(ListBox, AKeptFormSavesByteForByte) {
    const std::string kept = "pelisk2012/lists/testdata/USListBox_saved.form";
    show(form_testing::kept_file(kept));
    const std::string path = (dir / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, kept);
}

TEST_F(ListBox, EveryStoredKeyRoundTrips) {
    USListBox& l = list();
    // The values are read into a second list rather than back into l, where a key that was never
    // read would go unnoticed.
    auto& other = static_cast<USListBox&>(form->controls().Add("USListBox", "lstVolta"));
    com::testing::expect_round_trip<USListBox>(
        USListBox::properties(), l, other,
        [](USListBox& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USListBox& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); },
        {{"Font", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))}});
}

// The C++ setters that are their rows' store and follow up as the late-bound lets do.
TEST_F(ListBox, SettersFollowTheirRows) {
    using com::testing::setter;
    using T = USListBox;
    // Each name has to match its row's key exactly. Getter and setter share one name, so setter<T>
    // is also what picks the overload that takes a value.
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), list(),
        {setter<T>("Theme", &T::Theme), setter<T>("SelectedListBorderColor", &T::SelectedListBorderColor),
         setter<T>("SelectedListColor1", &T::SelectedListColor1),
         setter<T>("SelectedListColor2", &T::SelectedListColor2), setter<T>("BorderColor", &T::BorderColor),
         setter<T>("ShadowColorText", &T::ShadowColorText), setter<T>("GradientMode", &T::GradientMode),
         setter<T>("BorderStyle", &T::BorderStyle), setter<T>("Alignment", &T::Alignment),
         setter<T>("OrderType", &T::OrderType), setter<T>("VisibleRows", &T::VisibleRows),
         setter<T>("WordWrap", &T::WordWrap), setter<T>("ItemHeight", &T::ItemHeight),
         setter<T>("ItemHeightAuto", &T::ItemHeightAuto), setter<T>("ItemOffset", &T::ItemOffset),
         setter<T>("ItemTextLeft", &T::ItemTextLeft), setter<T>("ListGradient", &T::ListGradient),
         setter<T>("BackSelected", &T::BackSelected), setter<T>("BackSelectedG1", &T::BackSelectedG1),
         setter<T>("BackSelectedG2", &T::BackSelectedG2), setter<T>("ForeColorSelected", &T::ForeColorSelected),
         setter<T>("Focus", &T::Focus), setter<T>("HoverSelection", &T::HoverSelection)});
}

}  // namespace
