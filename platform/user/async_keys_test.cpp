// GetAsyncKeyState: down now, and pressed since the last call (reported once).
#include <gtest/gtest.h>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using namespace win;

// Gives the tests one focused, visible window on a freshly reset window manager. Tests inject
// input through the testing helpers, pump so that it is handled, then read the state; each read
// also uses up the pressed-since mark, so the order of the reads matters.
class AsyncKeys : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "AsyncKeysTest";
        RegisterClass(&wc);
        top = CreateWindowEx(0, "AsyncKeysTest", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, HWND{}, HMENU{},
                             HINSTANCE{}, nullptr);
        SetFocus(top);
        t::pump();
        // Whatever went down before this test is forgotten.
        for (int vk : {VK_LBUTTON, VK_RBUTTON, static_cast<int>('A')}) GetAsyncKeyState(vk);
    }
    void TearDown() override { t::reset_window_manager(); }
    HWND top;
};

TEST_F(AsyncKeys, APressSinceTheLastCallIsReportedOnce) {
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    t::key_down('A');
    t::pump();
    // The result is a signed SHORT, so with the top bit set it is negative; the cast lets it
    // compare with 0x8001.
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState('A')), 0x8001u) << "down, and pressed since";
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState('A')), 0x8000u) << "still down, no new press";
    t::key_up('A');
    t::pump();
    EXPECT_EQ(GetAsyncKeyState('A'), 0);

    // A press and release between two calls: up now, but pressed since.
    t::key_down('A');
    // Released before the pump, so the first read finds only the low bit left.
    t::key_up('A');
    t::pump();
    EXPECT_EQ(GetAsyncKeyState('A'), 1);
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
}

// Marks are kept per button: the right click leaves the left button's reading at 0.
TEST_F(AsyncKeys, MouseButtonsToo) {
    POINT p = t::screen_point(top, 20, 20);
    t::click(p.x, p.y, display::Button::Right);
    t::pump();
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LBUTTON)), 0x8001u);
    t::release(p.x, p.y);
    t::pump();
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

}  // namespace
