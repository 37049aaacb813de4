// The combo box's keys: navigation, opening and closing, type-ahead of the Dropdown List
// style, auto-complete of the edit part and its completion on leaving, key events.
#include <gtest/gtest.h>

#include <algorithm>

#include "pelisk2012/lists/combo_box_testing.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {
namespace {

namespace t = win::testing;
using Strings = std::vector<std::string>;

// Drives the combo box through simulated keys instead of direct calls, so that the focus, the
// window procedure and the key handlers all take part. Helpers hold a modifier around a key and
// count recorded events where their order does not matter.
class ComboKeys : public ComboBoxTest {
protected:
    // Keys go to the window with the focus. In the Dropdown Combo style the control passes it on
    // to its edit part; in the Dropdown List style (Style = 1) the control keeps it. The pump lets
    // the queued focus messages take effect before the first key.
    USComboBox& focused_combo(const std::string& keys = "") {
        USComboBox& c = combo(keys);
        c.SetFocus();
        t::pump();
        return c;
    }
    // The key is pressed while Alt is held, so the handler sees Shift = 4, the value it compares
    // for the toggle.
    static void alt(int vk) {
        t::key_down(win::VK_MENU);
        key(vk);
        t::key_up(win::VK_MENU);
        t::pump();
    }
    static void with(int modifier, int vk) {
        t::key_down(modifier);
        key(vk);
        t::key_up(modifier);
        t::pump();
    }
    int count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
};

void add(USComboBox& c, std::initializer_list<const char*> items) {
    for (const char* s : items) c.AddItem(vb::Variant(std::string(s)));
}

TEST_F(ComboKeys, TypeAheadWrapsAndSkipsDisabledItems) {
    {
        USComboBox& c = focused_combo("        Style = 1\n");
        add(c, {"Alfa", "Beta", "bravo", "Charlie"});
        c.ListIndex(0);
        record(c);
        // The search starts after the selection: from 0 it looks at 1 and finds Beta, from 1 it
        // finds bravo at 2. From 2 it passes Charlie, starts again at 0 and comes back to Beta.
        key('B');
        EXPECT_EQ(c.ListIndex(), 1);
        EXPECT_EQ(c.Text(), "Beta");
        key('B');
        EXPECT_EQ(c.ListIndex(), 2) << "lower case begins with B too";
        key('B');
        EXPECT_EQ(c.ListIndex(), 1) << "wraps";
        EXPECT_EQ(count("KeyDown 66"), 0) << "a found item eats KeyDown";
        // No item begins with Z, so type_ahead reports false, the selection stays and KeyDown is
        // raised as for an ordinary key.
        key('Z');
        EXPECT_EQ(c.ListIndex(), 1);
        EXPECT_EQ(count("KeyDown 90"), 1);
        form->Unload();
        form = nullptr;
    }
    USComboBox& c = focused_combo("        Style = 1\n");
    add(c, {"Alfa", "Beta", "bravo", "Charlie", "1º trimestre"});
    // With Beta disabled, the first B goes from Alfa straight to bravo. The second finds nothing
    // after index 2 and starts over, and that second round includes the selected item itself.
    c.ItemEnabled(1, false);
    c.ListIndex(0);
    key('B');
    EXPECT_EQ(c.ListIndex(), 2);
    key('B');
    EXPECT_EQ(c.ListIndex(), 2) << "the disabled item is skipped; the search comes round to the same item";
    // Key code 97 is one above VK_NUMPAD0, so type_ahead looks for the character 1, which begins
    // the item at index 4.
    key(97);  // keypad 1
    EXPECT_EQ(c.ListIndex(), 4);
    EXPECT_EQ(c.Text(), "1º trimestre");
}

TEST_F(ComboKeys, TypeAheadOnlyInTheDropdownListStyle) {
    USComboBox& c = focused_combo();
    add(c, {"Alfa", "Beta"});
    ASSERT_EQ(win::GetFocus(), c.edit_part()->hWnd());
    key('B');
    // The typed character changes the edit text, and txtCombo_Change then looks for an item
    // containing it. Alfa has no b, so Beta is selected while the text remains what was typed.
    type("b");
    EXPECT_EQ(c.edit_part()->Text(), "b") << "the letter goes into the edit text";
    EXPECT_EQ(c.ListIndex(), 1) << "auto-complete, not type-ahead, found Beta";
}

TEST_F(ComboKeys, NavigationKeys) {
    USComboBox& c = focused_combo("        Style = 1\n");
    add(c, {"A", "B", "C"});
    record(c);
    // With nothing selected the index is -1, so Down asks for -1 + 1 = 0, the first item.
    key(win::VK_DOWN);
    EXPECT_EQ(c.ListIndex(), 0);
    EXPECT_EQ(c.Text(), "A");
    key(win::VK_DOWN);
    key(win::VK_DOWN);
    key(win::VK_DOWN);
    EXPECT_EQ(c.ListIndex(), 2) << "Down on the last item stays";
    EXPECT_EQ(c.last_paint_state(), 2);
    key(win::VK_PRIOR);
    EXPECT_EQ(c.ListIndex(), 0);
    key(win::VK_NEXT);
    EXPECT_EQ(c.ListIndex(), 2);
    key(win::VK_UP);
    EXPECT_EQ(c.ListIndex(), 1);
    EXPECT_FALSE(c.list()->Visible()) << "the selection moves with the list closed";
    // Up with no selection in the Dropdown List style: no selection and an empty text.
    c.ListIndex(-1);
    // This text goes in without a selection. Up then asks for index -2, which reads back as -1,
    // and the text of no item replaces the x.
    c.Text("x");
    key(win::VK_UP);
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), "");
    // Page Up with nothing selected stays at none.
    key(win::VK_PRIOR);
    EXPECT_EQ(c.ListIndex(), -1);
    // With no items Page Down asks for -1 instead of count - 1.
    c.Clear();
    key(win::VK_NEXT);
    EXPECT_EQ(c.ListIndex(), -1) << "Page Down on an empty list";
}

TEST_F(ComboKeys, HomeAndEndTakeTheFirstAndLastItemOfAClosedList) {
    USComboBox& c = focused_combo("        Style = 1\n");
    add(c, {"Alfa", "Beta", "Charlie", "Delta"});
    record(c);
    key(win::VK_END);
    EXPECT_EQ(c.ListIndex(), 3);
    EXPECT_EQ(c.Text(), "Delta");
    EXPECT_FALSE(c.list()->Visible()) << "the list stays closed";
    EXPECT_EQ(count("KeyDown 35"), 1);
    key(win::VK_HOME);
    EXPECT_EQ(c.ListIndex(), 0);
    EXPECT_EQ(c.Text(), "Alfa");
    // Unlike Page Up, which stays at none when nothing is selected, Home and End need just a list
    // with items.
    c.ListIndex(-1);
    key(win::VK_END);
    EXPECT_EQ(c.ListIndex(), 3) << "from no selection too";
    c.Clear();
    key(win::VK_HOME);
    EXPECT_EQ(c.ListIndex(), -1) << "an empty list keeps no selection";
}

TEST_F(ComboKeys, HomeAndEndMoveTheCaretInTheDropdownComboStyle) {
    USComboBox& c = focused_combo();
    add(c, {"Alfa", "Beta"});
    // No item contains xyz, so auto-complete leaves the index at -1. The index and the text can
    // then show that Home and End went to the caret alone.
    type("xyz");
    ASSERT_EQ(c.ListIndex(), -1);
    key(win::VK_HOME);
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), "xyz");
    EXPECT_EQ(c.SelStart(), 0) << "the caret went to the start of the text";
    key(win::VK_END);
    EXPECT_EQ(c.Text(), "xyz");
    EXPECT_EQ(c.SelStart(), 3);
}

TEST_F(ComboKeys, UpWithNoSelectionKeepsTheTypedTextInTheDropdownComboStyle) {
    USComboBox& c = focused_combo();
    add(c, {"Alfa", "Beta"});
    type("xyz");
    ASSERT_EQ(c.ListIndex(), -1);
    // Asking the list for the index before -1 would end in an empty text, so the handler leaves
    // the selection alone in this style and repaints.
    key(win::VK_UP);
    EXPECT_EQ(c.Text(), "xyz");
    EXPECT_EQ(c.edit_part()->Text(), "xyz");
    key(win::VK_DOWN);
    EXPECT_EQ(c.Text(), "Alfa") << "Down still moves the selection, the text following";
}

TEST_F(ComboKeys, F4AndAltArrowsToggleOtherModifiersDoNot) {
    USComboBox& c = focused_combo("        Style = 1\n");
    add(c, {"A", "B", "C"});
    record(c);
    // The toggle goes through the press handler with a made-up left press: a closed list opens and
    // an open one closes.
    key(win::VK_F4);
    EXPECT_TRUE(c.list()->Visible());
    key(win::VK_F4);
    EXPECT_FALSE(c.list()->Visible());
    alt(win::VK_DOWN);
    EXPECT_TRUE(c.list()->Visible());
    alt(win::VK_UP);
    EXPECT_FALSE(c.list()->Visible());
    // The Alt+Down above has already logged KeyDown 40, so the check below counts from here. Plain
    // Down moves the selection only with Shift = 0, which is why the index stays -1 too.
    const int downs = count("KeyDown 40");
    with(win::VK_SHIFT, win::VK_DOWN);
    with(win::VK_CONTROL, win::VK_DOWN);
    EXPECT_FALSE(c.list()->Visible());
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(count("KeyDown 40") - downs, 2) << "they only raise KeyDown";
    // Alt+Shift+Down (Shift 5) neither.
    t::key_down(win::VK_MENU);
    // Shift inside Alt gives 1 + 4 = 5. The handler compares the whole value with 4 and does not
    // test the Alt bit alone, so nothing opens.
    with(win::VK_SHIFT, win::VK_DOWN);
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_FALSE(c.list()->Visible());
}

TEST_F(ComboKeys, EnterTakesTheSelectionEscapeHides) {
    USComboBox& c = focused_combo("        Style = 1\n");
    add(c, {"A", "B", "C"});
    // Set on the list itself, the index moves without the combo box's text following. Enter then
    // has a selection to take.
    c.list()->ListIndex(1);
    record(c);
    key(win::VK_RETURN);
    // Return runs picList_Click before the handler raises its own KeyDown, so the events of the
    // taken item come ahead of the key's.
    EXPECT_EQ(log, (Strings{"Change B", "SelectionMade B 1", "Click", "KeyDown 13", "KeyPress 13", "KeyUp 13"}))
        << "also with the list closed";
    EXPECT_EQ(count("Click"), 1);
    key(win::VK_F4);
    ASSERT_TRUE(c.list()->Visible());
    key(win::VK_ESCAPE);
    EXPECT_FALSE(c.list()->Visible());
    EXPECT_FALSE(c.poll_timer()->Enabled());
    // Escape goes through hide_list, which hides the window and leaves ListOpen as it was, unlike
    // close_list. Code that needs the real state must ask for the window's visibility as well.
    EXPECT_TRUE(c.list_open()) << "Escape clears no flags";
}

TEST_F(ComboKeys, KeyEventsTwiceInTheDropdownComboStyleOnceInTheDropdownListStyle) {
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        USComboBox& c = focused_combo("        Style = " + std::to_string(style) + "\n");
        // The item must not begin with Q: a type-ahead hit would swallow KeyDown in the Dropdown
        // List style and spoil the count.
        add(c, {"A"});
        record(c);
        key('Q');
        type("q");
        // With an edit part both its handler and the control's handler raise the event, giving
        // two. Without one just the control's is left.
        const int n = style == 0 ? 2 : 1;
        EXPECT_EQ(count("KeyDown 81"), n);
        EXPECT_EQ(count("KeyUp 81"), n);
        EXPECT_EQ(count("KeyPress 113"), n);
        links.clear();
        log.clear();
        form->Unload();
        form = nullptr;
    }
}

TEST_F(ComboKeys, AutoCompleteSelectsWithoutTouchingTheTextAndCompletesOnLeaving) {
    USComboBox& c = focused_combo();
    add(c, {"Conta corrente", "Poupança"});
    record(c);
    // The search looks inside the items, not just at their start: pa is found in the middle of
    // Poupança. Each character changes the text and searches again, so ListIndexChange comes a
    // second time although the index stays 1.
    type("pa");
    EXPECT_EQ(c.ListIndex(), 1);
    EXPECT_EQ(c.current_index(), 1);
    EXPECT_EQ(c.edit_part()->Text(), "pa");
    EXPECT_EQ(c.Text(), "pa");
    EXPECT_EQ(log, (Strings{"KeyPress 112", "KeyPress 112", "ListIndexChange", "Change p", "KeyPress 97",
                            "KeyPress 97", "ListIndexChange", "Change pa"}));
    // When the edit part loses the focus with an item selected, the item's text replaces the
    // partial one.
    form->controls().Item("txtOutro").SetFocus();
    t::pump();
    EXPECT_EQ(c.edit_part()->Text(), "Poupança");
    EXPECT_EQ(c.Text(), "Poupança");
    EXPECT_FALSE(c.focused());
}

TEST_F(ComboKeys, ATextNoItemContainsIsKeptOnLeaving) {
    USComboBox& c = focused_combo();
    add(c, {"Conta corrente", "Poupança"});
    // The search ignores case, so co finds Conta corrente. The x then makes cox, which no item
    // contains, and the index of -1 keeps the completion on leaving from replacing the text.
    type("co");
    EXPECT_EQ(c.ListIndex(), 0);
    type("x");
    EXPECT_EQ(c.ListIndex(), -1) << "the selection is cleared";
    form->controls().Item("txtOutro").SetFocus();
    t::pump();
    EXPECT_EQ(c.Text(), "cox");
}

TEST_F(ComboKeys, WithoutAutoCompleteTypingSelectsNothing) {
    // The setting governs both halves: the search while typing and the completion on leaving.
    USComboBox& c = focused_combo("        AutoComplete = 0\n");
    add(c, {"Conta corrente", "Poupança"});
    type("pou");
    EXPECT_EQ(c.ListIndex(), -1);
    form->controls().Item("txtOutro").SetFocus();
    t::pump();
    EXPECT_EQ(c.Text(), "pou");
}

TEST_F(ComboKeys, AutoOpenOnChange) {
    {
        USComboBox& c = focused_combo("        AutoOpenOnChange = -1\n");
        add(c, {"Alfa", "Beta"});
        // The key press opens the list before any character has reached the edit part.
        key('B');
        EXPECT_TRUE(c.list()->Visible()) << "a key in the edit part opens the list";
        form->Unload();
        form = nullptr;
    }
    USComboBox& c = focused_combo("        AutoOpenOnChange = -1\n        Style = 1\n");
    add(c, {"Alfa", "Beta"});
    // One key does two things here: the handler opens the list first and then lets type-ahead
    // select Beta in it.
    key('B');
    EXPECT_TRUE(c.list()->Visible());
    EXPECT_EQ(c.list()->ListIndex(), 1);
}

TEST_F(ComboKeys, SettingTextRaisesChangeOnceAndSearchesNothing) {
    USComboBox& c = focused_combo();
    add(c, {"Alfa", "Beta"});
    c.ListIndex(0);
    record(c);
    c.Text("Beta");
    // A search run on this text would have moved the index to 1 and added a ListIndexChange.
    EXPECT_EQ(log, (Strings{"Change Beta"}));
    EXPECT_EQ(c.ListIndex(), 0);
}

TEST_F(ComboKeys, SelectionMembersReachTheEditPart) {
    USComboBox& c = focused_combo();
    c.Text("Banco do Brasil");
    // Positions count from 0: Banco and the space take 0 to 5, so the two characters from 6 are
    // do. Replacing them changes the edit part, and its change handler carries the new text back
    // into Text.
    c.SelStart(6);
    c.SelLength(2);
    EXPECT_EQ(c.SelText(), "do");
    c.SelText("de");
    EXPECT_EQ(c.Text(), "Banco de Brasil");
    EXPECT_EQ(c.FindFirst("x"), -1);
    add(c, {"Alfa", "Beta", "Alfabeto"});
    // With the last argument true the whole text has to match: Alfabeto begins with Alfa and still
    // does not count. With false, containing it is enough and index 2 is found. Index 0 is out of
    // reach because the search starts at 1.
    EXPECT_EQ(c.FindFirst("Alfa", 1, true), -1);
    EXPECT_EQ(c.FindFirst("Alfa", 1, false), 2);
    // An empty search text finds nothing even with items there, so emptying the edit part never
    // selects the first item.
    EXPECT_EQ(c.FindFirst("", 0, false), -1);
}

}  // namespace
}  // namespace pelisk::testing
