/*
 * Drives FlashWindow on a headless display and checks it from three sides: the result, a pixel of
 * the painted caption, and the WM_NCACTIVATE messages recorded by the window procedure. Each test
 * starts from a reset window manager, and t::pump runs before a pixel is read so that pending
 * painting is done.
 */
#include "platform/user/flash_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

// Global because the window procedure is a plain function with no fixture to reach.
std::vector<WPARAM> g_ncactivate;

LRESULT flash_test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCACTIVATE) g_ncactivate.push_back(w);
    return DefWindowProc(h, m, w, l);
}

class FlashWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        WNDCLASS wc;
        wc.lpfnWndProc = flash_test_proc;
        wc.lpszClassName = "FlashTest";
        RegisterClass(&wc);
        g_ncactivate.clear();
    }
    HWND window(int x) {
        HWND h = CreateWindowEx(0, "FlashTest", "janela", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, 10, 200, 120, HWND{},
                                HMENU{}, HINSTANCE{}, nullptr);
        t::pump();
        return h;
    }
    // A pixel of the caption bar, left of its text.
    COLORREF caption(HWND h) {
        RECT wr, cr;
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        // The point is relative to the window's corner, 3 pixels in from the client area's right
        // edge and 9 above its top.
        return t::frame_pixel(h, origin.x - wr.left + cr.right - 3, origin.y - wr.top - 9);
    }
};

}  // namespace

TEST_F(FlashWindowTest, EachCallTurnsTheCaptionOverAndFalseRestoresIt) {
    HWND other = window(300);
    HWND h = window(10);
    ASSERT_EQ(GetActiveWindow(), h);
    COLORREF active = caption(h);
    SetActiveWindow(other);
    t::pump();
    COLORREF inactive = caption(h);
    ASSERT_NE(active, inactive);
    // Drops the messages that the two activations caused, so that the list below holds flashes
    // alone.
    g_ncactivate.clear();

    EXPECT_FALSE(FlashWindow(h, TRUE));  // it looked inactive before
    t::pump();
    EXPECT_EQ(caption(h), active);
    EXPECT_EQ(g_ncactivate, std::vector<WPARAM>{TRUE});
    EXPECT_TRUE(t::headless_display().window(h.id)->urgent);  // asks for the user's attention

    EXPECT_TRUE(FlashWindow(h, TRUE));
    t::pump();
    EXPECT_EQ(caption(h), inactive);
    EXPECT_FALSE(t::headless_display().window(h.id)->urgent);

    // Flashes again so that the FALSE call has an active look to take back; these two calls add
    // the last TRUE and FALSE of the list.
    FlashWindow(h, TRUE);
    EXPECT_TRUE(FlashWindow(h, FALSE));
    t::pump();
    EXPECT_EQ(caption(h), inactive);
    EXPECT_FALSE(t::headless_display().window(h.id)->urgent);
    EXPECT_EQ(g_ncactivate, (std::vector<WPARAM>{TRUE, FALSE, TRUE, FALSE}));
    EXPECT_FALSE(FlashWindow(h, FALSE));  // nothing to restore: no message
    EXPECT_EQ(g_ncactivate.size(), 4u);

    EXPECT_FALSE(FlashWindow(HWND{0xDEADu}, TRUE));
}

TEST_F(FlashWindowTest, TheActiveWindowFlashesWithoutAskingForAttention) {
    HWND h = window(10);
    EXPECT_TRUE(FlashWindow(h, TRUE));
    EXPECT_FALSE(t::headless_display().window(h.id)->urgent);
    // The first call left the active window looking inactive, hence FALSE here.
    EXPECT_FALSE(FlashWindow(h, TRUE));
}
