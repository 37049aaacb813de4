// The combo box's hover look, MouseEnter and MouseExit, and the wheel over its windows.
#include <gtest/gtest.h>

#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/combo_box_testing.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {
namespace {

namespace t = win::testing;
using Strings = std::vector<std::string>;

class ComboHover : public ComboBoxTest {
protected:
    // A point of the screen no window of the form covers.
    static void away() {
        t::move_mouse(5, 5);
        t::pump();
    }
    static void wheel_on(win::HWND hwnd, int delta) {
        win::POINT p = t::screen_point(hwnd, 5, 5);
        t::wheel(p.x, p.y, delta);
        t::pump();
    }
    Strings hover_events() const {
        Strings r;
        for (const auto& s : log)
            if (s == "MouseEnter" || s == "MouseExit") r.push_back(s);
        return r;
    }
};

TEST_F(ComboHover, EnterAndExitFromTheBodyToTheEditPart) {
    USComboBox& c = combo();
    fill(c, 3);
    c.RestartCombo();  // not engaged: the form gave it the focus
    record(c);
    away();
    move_on(c.hWnd(), 190, 10);
    EXPECT_TRUE(c.hot());
    EXPECT_EQ(c.last_paint_state(), 2);
    move_on(c.edit_part()->hWnd(), 5, 5);
    EXPECT_TRUE(c.hot());
    away();
    EXPECT_FALSE(c.hot());
    EXPECT_EQ(c.last_paint_state(), 1);
    EXPECT_EQ(hover_events(), (Strings{"MouseEnter", "MouseExit", "MouseEnter", "MouseExit"}));
}

TEST_F(ComboHover, AnEmptyListGivesNoHoverLookButStillAnExit) {
    USComboBox& c = combo();
    c.RestartCombo();  // not engaged: the form gave it the focus
    record(c);
    away();
    const int paints = c.paint_count();
    move_on(c.hWnd(), 190, 10);
    EXPECT_FALSE(c.hot());
    EXPECT_EQ(c.paint_count(), paints);
    away();
    EXPECT_EQ(hover_events(), (Strings{"MouseExit"}));
}

TEST_F(ComboHover, LeavingAnOpenListKeepsTheHoverLook) {
    USComboBox& c = combo();
    fill(c, 3);
    c.RestartCombo();  // not engaged: the form gave it the focus
    record(c);
    click_body(c);
    ASSERT_TRUE(c.list()->Visible());
    away();
    EXPECT_TRUE(c.hot());
    EXPECT_EQ(hover_events(), (Strings{"MouseEnter", "MouseExit"}));
}

TEST_F(ComboHover, APressOnTheEditPartEngagesWithoutHoverLook) {
    USComboBox& c = combo();
    fill(c, 3);
    move_on(c.edit_part()->hWnd(), 5, 5);
    ASSERT_TRUE(c.hot());
    press_on(c.edit_part()->hWnd(), 5, 5);
    EXPECT_TRUE(c.focused());
    EXPECT_FALSE(c.hot());
    release_on(c.edit_part()->hWnd(), 5, 5);
    EXPECT_FALSE(c.list()->Visible()) << "a press on the edit part opens nothing";
}

TEST_F(ComboHover, TheWheelScrollsOnlyAfterAnOverflowingOpeningAndOnlyByWholeNotches) {
    USComboBox& c = combo();
    fill(c, 20);
    const int before = c.list()->TopIndex();
    wheel_on(c.hWnd(), -120);
    EXPECT_EQ(c.list()->TopIndex(), before) << "no opening yet";
    click_body(c);
    c.RestartCombo();
    ASSERT_TRUE(c.list_overflows());
    c.list()->TopIndex(5);
    const int top = c.list()->TopIndex();
    ASSERT_EQ(top, 5);
    wheel_on(c.hWnd(), -120);
    EXPECT_EQ(c.list()->TopIndex(), top + 1) << "the closed control still moves its hidden list";
    wheel_on(c.hWnd(), 120);
    EXPECT_EQ(c.list()->TopIndex(), top);
    wheel_on(c.hWnd(), -240);
    EXPECT_EQ(c.list()->TopIndex(), top) << "two notches at once are no value of the rule";
    t::key_down(win::VK_CONTROL);
    wheel_on(c.hWnd(), -120);
    t::key_up(win::VK_CONTROL);
    t::pump();
    EXPECT_EQ(c.list()->TopIndex(), top) << "a key held";
}

TEST_F(ComboHover, TheWheelStepsFromTheRowsTheListShows) {
    // The list shows other rows than TopIndex last asked for once it scrolled by other means
    // (the current item brought into sight on opening, the bar, the keys); a notch moves one
    // row from what the user sees, never back to the rows of that old request.
    USComboBox& c = combo();
    fill(c, 20);
    c.ListIndex(15);
    click_body(c);  // opens with item 15 in sight: the list scrolled to its bottom rows
    ASSERT_TRUE(c.list()->Visible());
    ASSERT_TRUE(c.list_overflows());
    const int shown = c.list()->first_visible();
    ASSERT_GT(shown, 1);
    wheel_on(c.hWnd(), -120);
    EXPECT_EQ(c.list()->first_visible(), shown + 1);
    wheel_on(c.hWnd(), 120);
    wheel_on(c.hWnd(), 120);
    EXPECT_EQ(c.list()->first_visible(), shown - 1);
}

TEST_F(ComboHover, ADisabledControlDoesNothing) {
    USComboBox& c = combo();
    fill(c, 20);
    click_body(c);
    c.RestartCombo();
    c.list()->TopIndex(5);
    c.Enabled(false);
    record(c);
    away();
    move_on(c.hWnd(), 190, 10);
    EXPECT_FALSE(c.hot());
    const int top = c.list()->TopIndex();
    wheel_on(c.hWnd(), -120);
    EXPECT_EQ(c.list()->TopIndex(), top);
    click_body(c);
    EXPECT_FALSE(c.list()->Visible());
    key(win::VK_F4);
    EXPECT_FALSE(c.list()->Visible());
    away();
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(ComboHover, AFrameThemeChangeReachesTheCombosTheme) {
    USComboBox& c = combo();
    USForm::register_class();
    auto& f = static_cast<USForm&>(form->controls().Add("Pelisk2012.USForm", "Formulario"));
    f.ChangeThemeControls(true);
    f.Theme(ENUM_THEME::Office_Blue);
    EXPECT_EQ(c.Theme(), ENUM_THEME::Office_Blue);
    EXPECT_EQ(c.BorderColor(), 0xF2CEB3u);
    EXPECT_TRUE(c.ShowCorner());
}

}  // namespace
}  // namespace pelisk::testing
