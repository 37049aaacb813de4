// The combo box's drop-down: the tool window, opening (search, rows, placement), the poll,
// taking an item and every way of closing.
#include <gtest/gtest.h>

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
