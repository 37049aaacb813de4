// The list box's mouse, drag scrolling, wheel, keys, focus and inline editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/cScrollbarDraw.h"
#include "pelisk2012/lists/list_box_testing.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using pelisk::ENUM_SELECT_MODE;
using pelisk::USListBox;
using vb::Variant;
using Strings = std::vector<std::string>;

// A list row is 21 pixels high, so y divided by 21 gives the visible row, and adding the top index
// gives the item. Events reach log only after record() is called, so setup done before it leaves
// no trace there.
class ListInput : public pelisk::testing::ListBoxTest {
protected:
    // Reads the selection flags, which are separate from the current item: in Multiple mode
    // ListIndex may point at an item that is missing from this result.
    static std::vector<int> flagged(USListBox& l) {
        std::vector<int> out;
        for (int i = 0; i < l.ListCount(); ++i)
            if (l.ItemSelected(i)) out.push_back(i);
        return out;
    }
    // Keys go to the window that holds the focus, and for this control that is the inner surface.
    // The pump lets the focus messages be handled before a test sends keys.
    static void focus(USListBox& l) {
        win::SetFocus(l.surface()->hWnd());
        t::pump();
    }
};

// ---- pressing ---------------------------------------------------------------------------

TEST_F(ListInput, PressSelectsTheRowUnderThePointer) {
    USListBox& l = list();
    fill(l, 20);
    l.TopIndex(5);
    record(l);
    // y 50 falls in visible row 2, and with item 5 on top that is item 7. The log also fixes the
    // order: the selection changes first, so a MouseDown handler already sees the new ListIndex.
    press(l, 40, 50);
    EXPECT_EQ(l.ListIndex(), 7);
    EXPECT_EQ(log, (Strings{"ListIndexChange 7", "MouseDown 1 50"}));
    release(l, 40, 50);
    press(l, 40, 0);
    release(l, 40, 0);
    EXPECT_EQ(l.ListIndex(), 5);
}

TEST_F(ListInput, DisabledRowsAndTheSpaceBelowSelectNothingButRaiseMouseDown) {
    USListBox& l = list();
    fill(l, 3);
    l.ItemEnabled(1, false);
    record(l);
    press(l, 40, 25);  // the disabled row
    release(l, 40, 25);
    press(l, 40, 100);  // below the last item
    release(l, 40, 100);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(log, (Strings{"MouseDown 1 25", "MouseUp 1", "MouseDown 1 100", "MouseUp 1"}));
    press(l, 40, 5, 2);  // the right button alone selects nothing
    release(l, 40, 5, 2);
    EXPECT_EQ(l.ListIndex(), -1);
}

TEST_F(ListInput, ClickAndDoubleClickNeedACurrentItem) {
    USListBox& l = list();
    fill(l, 3);
    record(l);
    // y 100 would be row 4 of a list with three items, so no item becomes current and the release
    // ends without a Click. The next press makes item 0 current, and Click then follows MouseUp.
    click(l, 40, 100);
    EXPECT_EQ(log, (Strings{"MouseDown 1 100", "MouseUp 1"}));
    log.clear();
    click(l, 40, 5);
    EXPECT_EQ(log, (Strings{"ListIndexChange 0", "MouseDown 1 5", "MouseUp 1", "Click"}));
    log.clear();
    click(l, 40, 5);  // the second press of a double click
    EXPECT_NE(std::find(log.begin(), log.end(), "DblClick"), log.end());
}

TEST_F(ListInput, MultipleModeTogglesByPressAndDrag) {
    USListBox& l = list();
    fill(l, 10);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    // A press on an unflagged item sets it and the drag sets the rows it passes.
    press(l, 40, 5);
    move(l, 40, 25);
    move(l, 40, 46);
    move(l, 40, 67);
    release(l, 40, 67);
    EXPECT_EQ(flagged(l), (std::vector<int>{0, 1, 2, 3}));
    // A press on a flagged item clears it and the drag clears the rows it passes.
    press(l, 40, 25);
    // These moves cross rows 2, 3 and 4. Item 4 had no flag to clear but still becomes current, so
    // ListIndex ends at 4 while only item 0 stays flagged.
    move(l, 40, 46);
    move(l, 40, 67);
    move(l, 40, 88);
    release(l, 40, 88);
    EXPECT_EQ(flagged(l), (std::vector<int>{0}));
    EXPECT_EQ(l.ListIndex(), 4);
    // Hovering with HoverSelection flags as the last release left the drag state: set.
    l.HoverSelection(true);
    move(l, 40, 130);
    move(l, 40, 150);
    EXPECT_EQ(flagged(l), (std::vector<int>{0, 6, 7}));
    EXPECT_EQ(l.ListIndex(), 7);
}

TEST_F(ListInput, HoverSelectionFollowsThePointerInSingleMode) {
    USListBox& l = list();
    fill(l, 10);
    l.HoverSelection(true);
    log_moves = true;
    record(l);
    // y 30 and 35 both lie in row 1 and y 70 in row 3. Three moves give only two MouseMove events,
    // because a move within the same row is not reported.
    move(l, 40, 30);
    EXPECT_EQ(l.ListIndex(), 1);
    move(l, 40, 35);  // the same row: nothing
    move(l, 40, 70);
    EXPECT_EQ(l.ListIndex(), 3);
    EXPECT_EQ(flagged(l), (std::vector<int>{3}));
    EXPECT_EQ(log, (Strings{"ListIndexChange 1", "MouseMove", "ListIndexChange 3", "MouseMove"}));
}

TEST_F(ListInput, DisabledListTakesNoMouseAndItsBarLooksDisabled) {
    USListBox& l = list();
    fill(l, 20);
    record(l);
    // The state has to reach the surface and the scroll bar, and the empty log shows that a click
    // on a disabled list does not even raise MouseDown.
    l.Enabled(false);
    EXPECT_FALSE(l.surface()->Enabled());
    EXPECT_FALSE(l.scroll_bar()->Enabled());
    click(l, 40, 30);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_TRUE(log.empty());
    t::pump();
    // The bar's buttons in their disabled frame (state 4 of the button face).
    auto* bar = l.scroll_bar();
    auto painted = pelisk::cScrollbarDraw::create();
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 13;
    bi.bmiHeader.biHeight = -18;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    win::HBITMAP bmp = win::CreateDIBSection(win::HDC{}, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    win::SelectObject(dc, bmp);
    painted->DrawTopLeftButton(dc, 0, 4, win::RECT{0, 0, 13, 18});
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(t::surface_pixel(bar->hWnd(), x, y), win::GetPixel(dc, x, y)) << x << "," << y;
    // The device context goes first, since GDI does not delete a bitmap that is still selected
    // into one.
    win::DeleteDC(dc);
    win::DeleteObject(bmp);
    l.Enabled(true);
    click(l, 40, 30);
    EXPECT_EQ(l.ListIndex(), 1);
}

// ---- drag scrolling past the edges --------------------------------------------------------

TEST_F(ListInput, HeldBelowTheListMovesDownAtTheIntervalOfTheDistance) {
    USListBox& l = list();  // 8 rows, surface 169 high
    fill(l, 12);
    // y 150 is in row 7, the last visible one, so the next step down has to scroll: item 8 becomes
    // current and the top item becomes 8 - 7 = 1.
    press(l, 40, 150);
    ASSERT_EQ(l.ListIndex(), 7);
    move(l, 40, 170);  // 1 pixel below: at once, then every 500 ms
    EXPECT_EQ(l.ListIndex(), 8);
    EXPECT_EQ(l.first_visible(), 1);
    wait(499);
    EXPECT_EQ(l.ListIndex(), 8);
    wait(1);
    EXPECT_EQ(l.ListIndex(), 9);
    move(l, 40, 199);  // 30 below: the interval follows, every 40 ms from the last step
    EXPECT_EQ(l.ListIndex(), 9);
    wait(40);
    EXPECT_EQ(l.ListIndex(), 10);
    wait(40);
    EXPECT_EQ(l.ListIndex(), 11);
    wait(40);  // the last item: the timer stops
    EXPECT_EQ(l.ListIndex(), 11);
    EXPECT_FALSE(static_cast<vb::TimerControl&>(l.controls().Item("tmrDragScroll")).Enabled());
    release(l, 40, 199);
    EXPECT_FALSE(l.drag_scrolling());
}

TEST_F(ListInput, HeldAboveTheListMovesUpAndStopsOnRelease) {
    USListBox& l = list();
    fill(l, 30);
    // The list scrolls item 20 to the last of its eight rows, which puts 20 - 7 = 13 on top, and
    // the press at y 5 then selects 13.
    l.ListIndex(20);  // top row 13
    press(l, 40, 5);
    ASSERT_EQ(l.ListIndex(), 13);
    move(l, 40, -1);  // 480 ms
    EXPECT_EQ(l.ListIndex(), 12);
    // Waiting 479 ms and then 1 more pins the interval exactly. One pixel above the list gives 480
    // ms, 20 less than one pixel below it.
    wait(479);
    EXPECT_EQ(l.ListIndex(), 12);
    wait(1);
    EXPECT_EQ(l.ListIndex(), 11);
    move(l, 40, -30);  // 40 ms
    wait(40);
    EXPECT_EQ(l.ListIndex(), 10);
    release(l, 40, -30);
    EXPECT_FALSE(l.drag_scrolling());
    wait(400);
    EXPECT_EQ(l.ListIndex(), 10);
}

TEST_F(ListInput, DragScrollEndsWhenThePointerComesBack) {
    USListBox& l = list();
    fill(l, 30);
    press(l, 40, 150);
    move(l, 40, 175);
    EXPECT_TRUE(l.drag_scrolling());
    // y 160 is back inside the surface of 169 pixels. The button is still down, so this move alone
    // has to end the scrolling; a timer left running would show up in the long wait.
    move(l, 40, 160);
    EXPECT_FALSE(l.drag_scrolling());
    const int at = l.ListIndex();
    wait(1000);
    EXPECT_EQ(l.ListIndex(), at);
    release(l, 40, 160);
}

TEST_F(ListInput, DragScrollInMultipleModeFlagsTheRowsItReaches) {
    USListBox& l = list();
    fill(l, 12);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    press(l, 40, 150);  // flags 7
    // Leaving the list steps to item 8 at once and the tick after 40 ms reaches item 9. Each step
    // flags its item, as a drag inside the list does.
    move(l, 40, 200);
    wait(40);
    EXPECT_EQ(flagged(l), (std::vector<int>{7, 8, 9}));
    release(l, 40, 200);
}

// ---- wheel -------------------------------------------------------------------------------

TEST_F(ListInput, WheelActsOnlyOnAPlainNotch) {
    USListBox& l = list();
    fill(l, 20);
    focus(l);
    record(l);
    win::POINT p = t::screen_point(l.surface()->hWnd(), 40, 40);
    t::wheel(p.x, p.y, 120);  // away from the user, at the top: nothing
    t::pump();
    EXPECT_EQ(l.first_visible(), 0);
    t::wheel(p.x, p.y, -120);
    t::pump();
    EXPECT_EQ(l.first_visible(), 1);
    EXPECT_EQ(l.ListIndex(), -1);  // only the view moves
    // A delta of -240 is not taken as two notches but ignored, and so is a normal notch while
    // Control is down. Either one would have moved the view past row 1.
    t::wheel(p.x, p.y, -240);  // another delta
    t::pump();
    t::key_down(win::VK_CONTROL);
    t::wheel(p.x, p.y, -120);  // a key held
    t::key_up(win::VK_CONTROL);
    t::pump();
    EXPECT_EQ(l.first_visible(), 1);
    t::wheel(p.x, p.y, 120);
    t::pump();
    EXPECT_EQ(l.first_visible(), 0);
    EXPECT_EQ(log, (Strings{"Scroll", "TopIndexChange", "KeyDown 17", "KeyUp 17", "Scroll", "TopIndexChange"}));
    l.Clear();
    fill(l, 3);  // no bar: the wheel does nothing
    t::wheel(p.x, p.y, -120);
    t::pump();
    EXPECT_EQ(l.scroll_bar()->Value(), 0);
}

// ---- keys and focus ------------------------------------------------------------------------

TEST_F(ListInput, KeysMoveTheCurrentItem) {
    USListBox& l = list();
    fill(l, 20);
    focus(l);
    // Page keys move by the eight visible rows and stop at the ends: from 10 to 18, but from 12 to
    // 19, because 20 is past the last item. Up and Down stop there too instead of wrapping round.
    struct Case {
        int start, vk, result;
    } cases[] = {
        {5, win::VK_UP, 4},   {0, win::VK_UP, 0},     {5, win::VK_DOWN, 6},   {19, win::VK_DOWN, 19},
        {0, win::VK_NEXT, 8}, {12, win::VK_NEXT, 19}, {11, win::VK_NEXT, 19}, {10, win::VK_NEXT, 18},
        {8, win::VK_PRIOR, 0}, {9, win::VK_PRIOR, 1}, {7, win::VK_HOME, 0},   {7, win::VK_END, 19},
        {7, 'A', 7},
    };
    for (const Case& c : cases) {
        l.ListIndex(c.start);
        key(c.vk);
        EXPECT_EQ(l.ListIndex(), c.result) << c.start << " " << c.vk;
    }
    record(l);
    l.ListIndex(0);
    // Drops what setting the start item logged, leaving the key's own events. The current item
    // moves before KeyDown is raised, the same order as with the mouse.
    log.clear();
    key(win::VK_DOWN);
    EXPECT_EQ(log, (Strings{"ListIndexChange 1", "KeyDown 40", "KeyUp 40"}));
}

TEST_F(ListInput, NoKeyMovesWithoutACurrentItem) {
    USListBox& l = list();
    fill(l, 5);
    focus(l);
    record(l);
    // Down does not pick a first item when nothing is current, and Space raises no Click, yet the
    // key events themselves are still reported.
    key(win::VK_DOWN);
    key(win::VK_SPACE);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(log, (Strings{"KeyDown 40", "KeyUp 40", "KeyDown 32", "KeyUp 32"}));
}

TEST_F(ListInput, SpaceTogglesInMultipleModeAndClicks) {
    USListBox& l = list();
    fill(l, 5);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    l.ListIndex(2);
    focus(l);
    record(l);
    // Each Space flips the flag of the current item, so two presses end where they began. Click
    // precedes KeyDown because the list acts on the key before reporting it.
    key(win::VK_SPACE);
    EXPECT_EQ(flagged(l), (std::vector<int>{2}));
    key(win::VK_SPACE);
    EXPECT_TRUE(flagged(l).empty());
    EXPECT_EQ(log[0], "Click");
    EXPECT_EQ(log[1], "KeyDown 32");
}

TEST_F(ListInput, FocusDecidesTheSelectionFrame) {
    USListBox& l = list("        Focus = False\n");
    win::SetFocus(form->controls().Item("picOutro").hWnd());
    t::pump();
    fill(l, 5);
    l.ListIndex(1);
    const win::COLORREF frame = pelisk::TranslateSysColor(l.SelectedListBorderColor());
    // Row 1 starts at y 21 and the top edge of its frame lies 2 pixels further down.
    EXPECT_EQ(px(l, 40, 21 + 2), frame);  // not focused: the frame shows
    focus(l);
    EXPECT_TRUE(l.has_focus());
    l.Refresh();
    EXPECT_NE(px(l, 40, 21 + 2), frame);  // focused, Focus False: no frame
    l.Focus(true);
    EXPECT_EQ(px(l, 40, 21 + 2), frame);
    win::SetFocus(form->controls().Item("picOutro").hWnd());
    t::pump();
    EXPECT_FALSE(l.has_focus());
}

// ---- inline edit ---------------------------------------------------------------------------

TEST_F(ListInput, EnterStoresTheEditedText) {
    USListBox& l = list();
    fill(l, 5);
    l.ListIndex(2);
    l.ItemTag(2, "t");
    record(l);
    l.StartEdit();
    vb::TextBox* e = l.editor();
    ASSERT_TRUE(e->Visible());
    EXPECT_EQ(win::GetFocus(), e->hWnd());
    EXPECT_EQ(e->Text(), "Item 2");
    // All six characters of the old text are selected, so the typed word replaces it instead of
    // being added.
    EXPECT_EQ(e->SelLength(), 6);
    EXPECT_EQ(e->bounds().left, 3);
    // Row 2 starts at y 42 and the editor sits 3 pixels inside it, 194 wide and 16 high.
    EXPECT_EQ(e->bounds().top, 42 + 3);
    EXPECT_EQ(e->bounds().right - e->bounds().left, 200 - 2 - 4);
    EXPECT_EQ(e->bounds().bottom - e->bounds().top, 21 - 5);
    t::type_text("Poupança");
    t::pump();
    key(win::VK_RETURN);
    EXPECT_FALSE(e->Visible());
    EXPECT_EQ(l.Item(2).to_string(), "Poupança");
    EXPECT_EQ(l.ItemData(2), 102);
    EXPECT_EQ(l.ItemTag(2), "t");
    EXPECT_EQ(win::GetFocus(), l.surface()->hWnd());
    // No event reports the edit; the list has the keys back for Enter's release.
    EXPECT_EQ(log, (Strings{"KeyUp 13"}));
}

TEST_F(ListInput, KeysTypedIntoTheEditorStayOutOfTheList) {
    USListBox& l = list();
    fill(l, 5);
    l.ListIndex(2);
    l.StartEdit();
    // KeyPreview stays off while the editor is open and comes back when it closes. With it on,
    // arrow keys and Home meant for the text could also move the current item.
    EXPECT_FALSE(l.KeyPreview());
    record(l);
    key(win::VK_DOWN);
    key(win::VK_HOME);
    EXPECT_EQ(l.ListIndex(), 2);
    EXPECT_TRUE(log.empty());
    key(win::VK_ESCAPE);
    EXPECT_TRUE(l.KeyPreview());
    key(win::VK_DOWN);  // back on the surface: the list's keys again
    EXPECT_EQ(l.ListIndex(), 3);
}

TEST_F(ListInput, CtrlEnterStoresOnlyWithoutWordWrap) {
    USListBox& l = list();
    fill(l, 3);
    l.ListIndex(0);
    l.StartEdit();
    t::type_text("A");
    t::key_down(win::VK_CONTROL);
    key(win::VK_RETURN);
    t::key_up(win::VK_CONTROL);
    t::pump();
    EXPECT_EQ(l.Item(0).to_string(), "A");
    l.WordWrap(true);
    l.StartEdit();
    EXPECT_TRUE(l.editor()->MultiLine());
    t::type_text("B");
    t::key_down(win::VK_CONTROL);
    key(win::VK_RETURN);
    t::key_up(win::VK_CONTROL);
    t::pump();
    EXPECT_TRUE(l.editor()->Visible());  // a line break in the text
    // Plain Enter still stores when the editor has several lines, and the line break from
    // Ctrl+Enter stays in the item's text.
    key(win::VK_RETURN);
    EXPECT_EQ(l.Item(0).to_string(), "B\r\n");
}

TEST_F(ListInput, EveryOtherWayOutDiscardsTheText) {
    USListBox& l = list();
    fill(l, 20);
    // Opens the editor on item 1, types over its text and runs one way of leaving. Afterwards the
    // editor must be hidden and the item unchanged, whichever way was taken.
    auto edit_then = [&](const std::function<void()>& leave) {
        l.ListIndex(1);
        l.StartEdit();
        t::type_text("mudado");
        t::pump();
        leave();
        EXPECT_FALSE(l.editor()->Visible());
        EXPECT_EQ(l.Item(1).to_string(), "Item 1");
    };
    edit_then([] { key(win::VK_ESCAPE); });
    edit_then([&] { l.EndEdit(); });
    edit_then([&] {
        win::SetFocus(form->controls().Item("picOutro").hWnd());
        t::pump();
    });
    edit_then([&] { l.scroll_bar()->Value(4); });
    // Assigning the index the list already has closes the editor too.
    edit_then([&] { l.ListIndex(1); });
    edit_then([&] { click(l, 40, 70); });
    l.EndEdit(true);  // nothing open: nothing stored
    EXPECT_EQ(l.Item(1).to_string(), "Item 1");
}

TEST_F(ListInput, StartEditPlacesTheEditorOnTheCurrentRow) {
    USListBox& l = list();
    fill(l, 20);
    l.StartEdit();  // no current item
    EXPECT_FALSE(l.editor()->Visible());
    l.ListIndex(13);
    l.TopIndex(12);
    l.StartEdit();
    EXPECT_EQ(l.editor()->bounds().top, 21 + 3);  // the second row
    // The bar shows: the editor stops short of it.
    EXPECT_EQ(l.editor()->bounds().right, 200 - (l.scroll_bar()->Width() + 1) - 1);
    l.EndEdit();
    // An item scrolled out of view comes back into view first.
    l.TopIndex(0);
    // Item 13 is below the view, so the list scrolls just far enough to show it on the last row:
    // the top item becomes 13 - 7 = 6.
    l.StartEdit();
    EXPECT_EQ(l.first_visible(), 6);
    EXPECT_EQ(l.editor()->bounds().top, 7 * 21 + 3);
    EXPECT_TRUE(l.editor()->Visible());
    l.EndEdit();
}

TEST_F(ListInput, EditorTakesTheColoursOfTheItemsState) {
    USListBox& l = list();
    fill(l, 3);
    l.SelectMode(ENUM_SELECT_MODE::Multiple);
    // Making an item current in Multiple mode does not flag it, so the first edit shows the normal
    // colours and only the flag set later brings the selected pair.
    l.ListIndex(1);
    l.StartEdit();
    EXPECT_EQ(l.editor()->BackColor(), l.BackNormal());
    EXPECT_EQ(l.editor()->ForeColor(), l.ForeColorNormal());
    l.EndEdit();
    l.ItemSelected(1, true);
    l.StartEdit();
    EXPECT_EQ(l.editor()->BackColor(), l.BackSelected());
    EXPECT_EQ(l.editor()->ForeColor(), l.ForeColorSelected());
    l.EndEdit();
}

}  // namespace
