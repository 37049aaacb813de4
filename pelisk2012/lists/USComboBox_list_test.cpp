// The combo box's drop-down: the tool window, opening (search, rows, placement), the poll,
// taking an item and every way of closing.
#include <gtest/gtest.h>

#include <algorithm>

#include "pelisk2012/lists/combo_box_testing.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {
namespace {

namespace t = win::testing;
using Events = std::vector<std::string>;

class ComboList : public ComboBoxTest {};

TEST_F(ComboList, TheListIsAnOwnedToolWindowThatNeverActivates) {
    USComboBox& c = combo();
    const win::HWND list = c.list()->hWnd();
    // Top-level: no parent but the desktop, and the form as its owner.
    EXPECT_EQ(win::GetAncestor(list, win::GA_PARENT), win::GetDesktopWindow());
    EXPECT_EQ(win::GetWindow(list, win::GW_OWNER), form->hWnd());
    const auto ex = win::GetWindowLong(list, win::GWL_EXSTYLE);
    EXPECT_TRUE(ex & win::WS_EX_TOOLWINDOW);
    EXPECT_TRUE(ex & win::WS_EX_NOACTIVATE);
    EXPECT_FALSE(win::IsWindowVisible(list));
    EXPECT_FALSE(c.poll_timer()->Enabled()) << "a closed combo box polls nothing";
}

TEST_F(ComboList, OpeningShowsTheRowsBelowTheControlAndKeepsTheFormActive) {
    USComboBox& c = combo();
    fill(c, 8);
    c.edit_part()->SetFocus();
    t::pump();
    click_body(c);
    ASSERT_TRUE(c.list()->Visible());
    EXPECT_TRUE(c.list_open());
    EXPECT_TRUE(c.list_overflows());
    EXPECT_EQ(c.list()->VisibleRows(), 7);
    EXPECT_EQ(c.list()->row_height(), 21);
    const win::RECT r = screen_rect(c.hWnd()), l = screen_rect(c.list()->hWnd());
    EXPECT_EQ(l.left, r.left);
    EXPECT_EQ(l.top, r.bottom + 1);
    EXPECT_EQ(l.right - l.left, 200);
    // 7 rows of 21; the list's own border row comes on top.
    EXPECT_EQ(l.bottom - l.top, 7 * 21 + 1);
    EXPECT_EQ(win::GetActiveWindow(), form->hWnd());
    EXPECT_EQ(win::GetFocus(), c.edit_part()->hWnd());
    EXPECT_TRUE(c.poll_timer()->Enabled());
    EXPECT_TRUE(win::GetWindowLong(c.list()->hWnd(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
}

TEST_F(ComboList, FiveItemsFitWithoutOverflow) {
    USComboBox& c = combo();
    fill(c, 5);
    click_body(c);
    EXPECT_FALSE(c.list_overflows());
    EXPECT_EQ(c.list()->VisibleRows(), 5);
    const win::RECT l = screen_rect(c.list()->hWnd());
    EXPECT_EQ(l.bottom - l.top, 5 * 21 + 1);
}

}  // namespace
}  // namespace pelisk::testing

namespace pelisk::testing {
namespace {

namespace t = win::testing;

class ComboDrop : public ComboBoxTest {
protected:
    // The form placed so that the combo box's top edge is at screen row `top` (pixels).
    USComboBox& combo_at_screen_top(int top) {
        USComboBox& probe = combo();
        const int offset = screen_rect(probe.hWnd()).top - 100;  // the form's top is at 100 px
        form->Unload();
        form = nullptr;
        return combo("", 1500, (top - offset) * 15);
    }
};

TEST_F(ComboDrop, PlacementBelowAboveAndOnTheWorkAreasBottom) {
    // Headless work area: 0..1040. Eight items: 7 rows of 21 plus the border row, 148 pixels.
    struct Case {
        int control_top;
        bool above;
        const char* why;
    };
    const Case cases[] = {
        {500, false, "room below"},
        {1040 - 21 - 1 - 148, false, "bottom edge exactly on the work area's bottom"},
        {1040 - 21 - 1 - 148 + 1, true, "one pixel too low"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        USComboBox& c = combo_at_screen_top(k.control_top);
        fill(c, 8);
        click_body(c);
        const win::RECT r = screen_rect(c.hWnd()), l = screen_rect(c.list()->hWnd());
        ASSERT_EQ(r.top, k.control_top);
        EXPECT_EQ(l.left, r.left);
        EXPECT_EQ(l.bottom - l.top, 148);
        if (k.above) EXPECT_EQ(l.bottom, r.top - 1);
        else EXPECT_EQ(l.top, r.bottom + 1);
        form->Unload();
        form = nullptr;
    }
}

TEST_F(ComboDrop, NoRoomOnEitherSideOpensOnTheRoomierSideInWholeRows) {
    // 60 items shown 40 at a time: 841 pixels, more than either side of a control in the
    // middle of a 1040-pixel work area.
    USComboBox& c = combo_at_screen_top(400);
    c.NumberItemsToShow(40);
    fill(c, 60);
    click_body(c);
    const win::RECT r = screen_rect(c.hWnd()), l = screen_rect(c.list()->hWnd());
    // Below: from r.bottom + 1 = 422 to 1040 is 618 pixels: 29 rows of 21 and the border row.
    EXPECT_EQ(l.top, r.bottom + 1);
    EXPECT_EQ(c.list()->VisibleRows(), 29);
    EXPECT_EQ(l.bottom - l.top, 29 * 21 + 1);
    EXPECT_LE(l.bottom, 1040);
    EXPECT_TRUE(c.list_overflows());
    c.RestartCombo();
    // Up the screen the other way round: more room above.
    form->Unload();
    form = nullptr;
    USComboBox& d = combo_at_screen_top(700);
    d.NumberItemsToShow(40);
    fill(d, 60);
    click_body(d);
    const win::RECT r2 = screen_rect(d.hWnd()), l2 = screen_rect(d.list()->hWnd());
    EXPECT_EQ(l2.bottom, r2.top - 1);
    EXPECT_GE(l2.top, 0);
    EXPECT_EQ((l2.bottom - l2.top - 1) % 21, 0);
    EXPECT_EQ(d.list()->VisibleRows(), (l2.bottom - l2.top - 1) / 21);
}

TEST_F(ComboDrop, ShortenedListKeepsTheSelectionInSight) {
    USComboBox& c = combo_at_screen_top(400);
    c.NumberItemsToShow(40);
    fill(c, 60);
    c.ListIndex(35);
    click_body(c);
    const int top = c.list()->TopIndex(), rows = c.list()->VisibleRows();
    EXPECT_LE(top, 35);
    EXPECT_GT(top + rows, 35);
}

TEST_F(ComboDrop, ClosePathsTheirFlagsAndRepaintState) {
    struct Case {
        const char* path;
        bool timer_off, list_open, hot, focused;
        std::int32_t state;  // 0: no repaint
    };
    const Case cases[] = {
        {"press on the control", true, false, false, true, 2},
        {"press elsewhere (poll)", true, false, false, false, 1},
        {"item taken", true, false, false, true, 2},
        {"RestartCombo", true, false, false, false, 1},
        // The press on the edit part itself takes the hover look away (hover handling).
        {"click on the edit part", true, true, false, true, 0},
        {"Escape", true, true, true, true, 0},
        {"focus lost", true, false, false, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        USComboBox& c = combo();
        fill(c, 8);
        c.edit_part()->SetFocus();
        t::pump();
        click_body(c);
        ASSERT_TRUE(c.list()->Visible());
        ASSERT_EQ(c.last_paint_state(), 3);
        // The pointer on the control gave it the hover look.
        ASSERT_TRUE(c.hot());
        const std::string p = k.path;
        if (p == "press on the control") wait(1000);  // a press, not the second half of a double click
        const int paints = c.paint_count();
        if (p == "press on the control") click_body(c);
        else if (p == "press elsewhere (poll)") {
            click_on(form->hWnd(), 350, 50);
            wait(20);
        } else if (p == "item taken") click_row(c, 2);
        else if (p == "RestartCombo") c.RestartCombo();
        else if (p == "click on the edit part") click_on(c.edit_part()->hWnd(), 3, 3);
        else if (p == "Escape") key(27);
        else if (p == "focus lost") {
            form->controls().Item("txtOutro").SetFocus();
            t::pump();
        }
        EXPECT_FALSE(c.list()->Visible());
        EXPECT_EQ(!c.poll_timer()->Enabled(), k.timer_off);
        EXPECT_EQ(c.list_open(), k.list_open);
        EXPECT_EQ(c.hot(), k.hot);
        EXPECT_EQ(c.focused(), k.focused);
        if (k.state == 0) EXPECT_EQ(c.paint_count(), paints) << "no repaint";
        else EXPECT_EQ(c.last_paint_state(), k.state);
        form->Unload();
        form = nullptr;
    }
}

TEST_F(ComboDrop, PressInsideTheListOnItsOuterPixelsKeepsItOpen) {
    USComboBox& c = combo();
    fill(c, 8);
    click_body(c);
    const win::RECT l = screen_rect(c.list()->hWnd());
    // The rectangle's right and bottom edges are the first pixels outside the window; the
    // poll counts them as inside.
    for (win::POINT p : {win::POINT{l.right, l.bottom}, win::POINT{l.right, l.top + 5}, win::POINT{l.left + 5, l.bottom}}) {
        win::testing::move_mouse(p.x, p.y);
        win::testing::press(p.x, p.y);
        win::testing::release(p.x, p.y);
        win::testing::pump();
        wait(20);
        EXPECT_TRUE(c.list()->Visible()) << p.x << "," << p.y;
    }
}

TEST_F(ComboDrop, TakingAnItemRaisesSelectionMadeThenClick) {
    USComboBox& c = combo("        Style = 1\n");
    fill(c, 8);
    c.Text("Item 3");
    record(c);
    click_body(c);
    EXPECT_EQ(c.current_index(), 3);
    EXPECT_EQ(c.open_index(), 3);
    EXPECT_EQ(c.list()->ListIndex(), 3);
    log.clear();
    click_row(c, 5);
    EXPECT_FALSE(c.list()->Visible());
    EXPECT_EQ(c.Text(), "Item 5");
    EXPECT_EQ(c.current_index(), 5);
    EXPECT_EQ(c.drawn_text(), "Item 5");
    const std::vector<std::string> tail(log.end() - 2, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SelectionMade Item 5 5", "Click"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Change Item 5"), 1);
}

TEST_F(ComboDrop, ADisabledItemKeepsTheListOpen) {
    USComboBox& c = combo();
    fill(c, 8);
    c.ItemEnabled(2, false);
    record(c);
    click_body(c);
    log.clear();
    click_row(c, 2);
    EXPECT_TRUE(c.list()->Visible());
    EXPECT_TRUE(c.poll_timer()->Enabled());
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 0);
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("Selection", 0) == 0; }));
    EXPECT_EQ(c.Text(), "");
}

TEST_F(ComboDrop, EmptyListWithAndWithoutShowEmptyList) {
    {
        USComboBox& c = combo();
        record(c);
        const int paints = c.paint_count();
        click_body(c);
        EXPECT_FALSE(c.list()->Visible());
        EXPECT_EQ(c.paint_count() - paints, 0) << "no repaint on the press";
        EXPECT_EQ(std::count(log.begin(), log.end(), "MouseDown 1"), 0);
        EXPECT_EQ(win::GetFocus(), c.edit_part()->hWnd()) << "the click focuses the edit part";
        form->Unload();
        form = nullptr;
    }
    USComboBox& c = combo("        ShowEmptyList = -1\n");
    click_body(c);
    ASSERT_TRUE(c.list()->Visible());
    EXPECT_EQ(c.ListCount(), 1);
    EXPECT_EQ(c.Item(0).to_string(), "");
    EXPECT_EQ(screen_rect(c.list()->hWnd()).bottom - screen_rect(c.list()->hWnd()).top, 21 + 1);
    c.RestartCombo();
    EXPECT_EQ(c.ListCount(), 1) << "the empty item stays";
    click_body(c);
    EXPECT_EQ(c.ListCount(), 1) << "and is not added twice";
}

TEST_F(ComboDrop, RightPressOnAClosedControlRepaintsHot) {
    USComboBox& c = combo();
    fill(c, 3);
    record(c);
    click_body(c, 2);
    EXPECT_FALSE(c.list()->Visible());
    EXPECT_EQ(c.last_paint_state(), 2);
    EXPECT_TRUE(c.focused());
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseDown 2"), 1);
}

TEST_F(ComboDrop, AutoCompleteOnOpeningSelectsTheContainingItem) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        USComboBox& c = combo();
        for (const char* s : {"Banco", "Caixa", "Cartão", "Poupança", "Investimento"}) c.AddItem(vb::Variant(std::string(s)));
        if (disabled) c.ItemEnabled(4, false);
        c.edit_part()->SetFocus();
        type("stim");
        c.list()->ListIndex(-1);
        click_body(c);
        EXPECT_EQ(c.list()->ListIndex(), 4);
        EXPECT_EQ(c.current_index(), disabled ? -1 : 4);
        EXPECT_EQ(c.edit_part()->Text(), "stim") << "the typed text is not touched";
        form->Unload();
        form = nullptr;
    }
}

TEST_F(ComboDrop, ThePollRunsOnlyWhileTheListIsOpen) {
    USComboBox& c = combo();
    fill(c, 3);
    EXPECT_FALSE(c.poll_timer()->Enabled());
    click_body(c);
    EXPECT_TRUE(c.poll_timer()->Enabled());
    wait(50);
    EXPECT_TRUE(c.list()->Visible()) << "ticks without a press change nothing";
    c.RestartCombo();
    EXPECT_FALSE(c.poll_timer()->Enabled());
}

TEST_F(ComboDrop, APressBetweenTwoPollsStillCloses) {
    USComboBox& c = combo();
    fill(c, 3);
    click_body(c);
    // Pressed and released between two ticks (10 ms at least apart): the "pressed since"
    // bit carries it.
    press_on(form->hWnd(), 350, 50);
    release_on(form->hWnd(), 350, 50);
    EXPECT_TRUE(c.list()->Visible());
    wait(20);
    EXPECT_FALSE(c.list()->Visible());
}

TEST_F(ComboDrop, AQuickSecondClickClosesAsAPress) {
    // The second click comes within the double-click time: it is a press all the same.
    USComboBox& c = combo();
    fill(c, 8);
    record(c);
    click_body(c);
    ASSERT_TRUE(c.list()->Visible());
    click_body(c);
    EXPECT_FALSE(c.list()->Visible());
    EXPECT_FALSE(c.list_open());
    EXPECT_EQ(c.last_paint_state(), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseDown 1"), 2);
    click_body(c);
    EXPECT_TRUE(c.list()->Visible()) << "and a third opens again";
}

}  // namespace
}  // namespace pelisk::testing

namespace pelisk::testing {
namespace {

namespace t = win::testing;

class ComboRefill : public ComboBoxTest {};

// The list filled again while the person is in it (another source added items before and
// after the one highlighted): it stays dropped down, shows the new items, sized to them, and
// the highlighted item - by its data, not its old row - stays highlighted on the same screen
// row; Enter then takes it. Closed, the same refill keeps the choice and leaves it closed.
TEST_F(ComboRefill, AnOpenListFilledAgainStaysOpenOnTheItemThePersonHighlighted) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        USComboBox& c = combo("        Style = 1\n");
        c.NumberItemsToShow(5);
        c.AddItem(vb::Variant(std::string("Mercado")), 7);
        c.AddItem(vb::Variant(std::string("Padaria")), 8);
        c.SetFocus();
        t::pump();
        if (open) click_body(c);
        key(win::VK_DOWN);
        key(win::VK_DOWN);
        ASSERT_EQ(c.Text(), "Padaria");
        ASSERT_EQ(c.list_open(), open);
        const int row_before = c.ListIndex() - c.list()->first_visible();
        c.refill([&] {
            c.Clear();
            for (auto [nome, chave] : {std::pair{"Açougue", 9}, {"Banca", 11}, {"Mercado", 7}, {"Padaria", 8}, {"Zoo", 12}})
                c.AddItem(vb::Variant(std::string(nome)), chave);
            c.ListIndex(0);  // a default the fill picks by itself
        });
        t::pump();
        EXPECT_EQ(c.ListCount(), 5);
        EXPECT_EQ(c.CurrentItemData(), 8);
        EXPECT_EQ(c.Text(), "Padaria");
        EXPECT_EQ(c.list_open(), open);
        EXPECT_EQ(c.list()->Visible(), open);
        if (open) {
            EXPECT_EQ(c.list()->VisibleRows(), 5) << "sized to the new count";
            EXPECT_EQ(screen_rect(c.list()->hWnd()).bottom - screen_rect(c.list()->hWnd()).top, 5 * 21 + 1);
            EXPECT_EQ(c.ListIndex() - c.list()->first_visible(), row_before);
            EXPECT_TRUE(c.poll_timer()->Enabled());
        }
        key(win::VK_UP);
        EXPECT_EQ(c.Text(), "Mercado") << "the keys go on from the item kept";
        key(win::VK_RETURN);
        t::pump();
        EXPECT_FALSE(c.list_open());
        EXPECT_EQ(c.CurrentItemData(), 7);
        form->Unload();
        form = nullptr;
    }
}

// A text typed in the edit part (no item holds it) and its caret survive the refill; an item
// no longer listed leaves nothing highlighted rather than a stranger.
TEST_F(ComboRefill, TheTypedTextAndItsCaretSurviveAndAGoneItemIsNotReplacedByAnother) {
    USComboBox& c = combo();
    c.AddItem(vb::Variant(std::string("Banco")), 1);
    c.AddItem(vb::Variant(std::string("Caixa")), 2);
    c.edit_part()->SetFocus();
    type("Ca");
    key(win::VK_F4);
    ASSERT_TRUE(c.list_open());
    ASSERT_EQ(c.edit_part()->Text(), "Ca");
    ASSERT_EQ(c.CurrentItemData(), 2);
    c.edit_part()->SelStart(1);
    c.edit_part()->SelLength(1);
    c.refill([&] {
        c.Clear();
        c.AddItem(vb::Variant(std::string("Banco")), 1);
        c.AddItem(vb::Variant(std::string("Caixa")), 2);
        c.AddItem(vb::Variant(std::string("Cartão")), 3);
    });
    t::pump();
    EXPECT_TRUE(c.list_open());
    EXPECT_EQ(c.edit_part()->Text(), "Ca");
    EXPECT_EQ(c.Text(), "Ca");
    EXPECT_EQ(c.edit_part()->SelStart(), 1);
    EXPECT_EQ(c.edit_part()->SelLength(), 1);
    EXPECT_EQ(c.CurrentItemData(), 2);
    c.refill([&] {
        c.Clear();
        c.AddItem(vb::Variant(std::string("Banco")), 1);
        c.AddItem(vb::Variant(std::string("Cartão")), 3);
        c.ListIndex(0);
    });
    t::pump();
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.edit_part()->Text(), "Ca");
    EXPECT_TRUE(c.list_open());
}

}  // namespace
}  // namespace pelisk::testing
