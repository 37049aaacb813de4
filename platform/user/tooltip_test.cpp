/*
 * Drives a tooltip window on the headless display: mouse input is injected, the message loop runs
 * on the virtual clock, and the outcome is read back as window rectangles, pixels and text. The
 * fixture builds a host window, a child that serves as the tool, and the tip itself. Tests bring
 * the tip up either by hovering over the tool or through the tracking messages. An injected move
 * has to be pumped through the queue before it has an effect, because the tip learns of the
 * pointer from the tool window's messages.
 */
#include "platform/user/tooltip.h"

#include <gtest/gtest.h>

#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

class Tooltip : public ::testing::Test {
protected:
    // The order matters: the window manager is reset first, then the class, the windows and the
    // tool are made, since the tool record needs the button's live handle.
    void SetUp() override {
        t::reset_window_manager();
        // Static, so registration happens once per process while the reset runs before each test;
        // this relies on the class outliving the reset.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "TipHost";
            wc.hbrBackground = CreateSolidBrush(RGB(255, 255, 255));
            RegisterClass(&wc);
        }
        // The popup has no border, so the child at (20, 20) starts at screen (120, 120) and covers
        // 80 by 30 pixels up to (200, 150).
        host = CreateWindowEx(0, "TipHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        button = CreateWindowEx(0, "TipHost", "", WS_CHILD | WS_VISIBLE, 20, 20, 80, 30, host, HMENU{1u}, HINSTANCE{}, nullptr);
        tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        ASSERT_TRUE(tip);
        // With TTF_SUBCLASS the tip watches the button's own messages, so no test has to relay
        // mouse events to it by hand.
        TOOLINFO ti;
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = button;
        ti.uId = button.id;
        ti.lpszText = "Salvar o registro";
        ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void TearDown() override { t::reset_window_manager(); }

    // Runs the message loop until `done` or the virtual clock has moved `ms` on.
    template <class F>
    void run_until(F done, DWORD ms) {
        // The unsigned difference from `start` stays right even if the clock wraps. The condition
        // is tested before GetMessage, so a tip that is already up costs no wait; a quit message
        // (0) or nothing left to wait for (-1) ends the loop too. The clock may pass the limit
        // inside GetMessage, and that last message is still dispatched.
        DWORD start = message_clock();
        MSG m;
        while (!done() && message_clock() - start <= ms && GetMessage(&m, HWND{}, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    HWND host, button, tip;
};

TEST_F(Tooltip, HasNoSurfaceUntilShownAndThenTheTipsSize) {
    // Made with default sizes, a tip takes no screen-sized surface: it is sized when shown.
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    POINT p = t::screen_point(button, 10, 10);
    t::move_mouse(p.x, p.y);
    t::pump();
    run_until([&] { return tooltip_showing(tip); }, 1000);
    ASSERT_TRUE(tooltip_showing(tip));
    GetWindowRect(tip, &r);
    // Ranges rather than exact sizes, because the size follows from how the font measures the
    // text.
    EXPECT_GT(r.right - r.left, 40);
    EXPECT_LT(r.right - r.left, 200);
    EXPECT_GT(r.bottom - r.top, 8);
    EXPECT_LT(r.bottom - r.top, 40);
    t::pump();
    // Right and bottom are exclusive, so size minus one is the last pixel. Finding the frame
    // colour there shows that the drawn surface ends exactly where the window does.
    EXPECT_EQ(t::frame_pixel(tip, r.right - r.left - 1, r.bottom - r.top - 1), GetSysColor(COLOR_INFOTEXT));
    EXPECT_EQ(t::frame_pixel(tip, 2, 2), GetSysColor(COLOR_INFOBK));
}

TEST_F(Tooltip, ShowsAfterTheDelayAndPopsAfterTheVisibleTime) {
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
    POINT p = t::screen_point(button, 10, 10);
    t::move_mouse(p.x, p.y);
    t::pump();
    // Pumping handles what is pending without waiting for the delay, so the tip is still due here
    // and not yet shown.
    EXPECT_FALSE(tooltip_showing(tip));
    DWORD start = message_clock();
    run_until([&] { return tooltip_showing(tip); }, 1000);
    ASSERT_TRUE(tooltip_showing(tip));
    EXPECT_GE(message_clock() - start, 300u);
    EXPECT_EQ(tooltip_text(tip), "Salvar o registro");
    // On the display it is a tip window that stays above the others.
    const auto* shown = t::headless_display().window(tip.id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->setup.kind, display::WindowKind::Tip);
    EXPECT_TRUE(shown->topmost);
    EXPECT_TRUE(shown->visible);
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_GE(r.top, p.y);  // below the pointer
    // The tip draws its text colour frame on the info background.
    t::pump();
    EXPECT_EQ(t::frame_pixel(tip, 0, 0), GetSysColor(COLOR_INFOTEXT));
    EXPECT_EQ(t::frame_pixel(tip, 2, 2), GetSysColor(COLOR_INFOBK));
    start = message_clock();
    // The 5000 ms limit is well above the 2000 ms set, so a tip that stays up fails the first
    // check below and one that goes too early fails the second.
    run_until([&] { return !tooltip_showing(tip); }, 5000);
    EXPECT_FALSE(tooltip_showing(tip));
    EXPECT_GE(message_clock() - start, 2000u);
}

TEST_F(Tooltip, ClickOrLeavingHidesIt) {
    POINT p = t::screen_point(button, 10, 10);
    t::move_mouse(p.x, p.y);
    run_until([&] { return tooltip_showing(tip); }, 2000);
    ASSERT_TRUE(tooltip_showing(tip));
    t::press(p.x, p.y);
    t::pump();
    EXPECT_FALSE(tooltip_showing(tip));
    // The button is let go before the next part, so the second hover does not run with a button
    // held down.
    t::release(p.x, p.y);
    // Leaving and coming back shows it again.
    t::move_mouse(10, 10);
    // The point (10, 10) is outside the host, which starts at (100, 100). Pumping here lets the
    // leave be handled before the pointer returns; otherwise the two moves could look like one.
    t::pump();
    t::move_mouse(p.x, p.y);
    run_until([&] { return tooltip_showing(tip); }, 2000);
    EXPECT_TRUE(tooltip_showing(tip));
    // From (130, 130) this goes to (330, 230), still inside the host but off the button, so
    // leaving the tool alone must be enough to hide the tip.
    t::move_mouse(p.x + 200, p.y + 100);
    t::pump();
    EXPECT_FALSE(tooltip_showing(tip));
}

// The tool's window leaving the screen takes the tip away, shown or still due; coming back
// under a pointer that has not moved shows none, and the next move of the pointer over the
// tool is a hover again.
TEST_F(Tooltip, ATipGoesWithItsWindowAndWaitsForThePointerToMove) {
    const POINT p = t::screen_point(button, 10, 10);
    // Runs four cases: hidden or minimized, each with the tip already up or with its delay still
    // running.
    for (int away : {SW_HIDE, SW_MINIMIZE}) {
        for (bool shown : {true, false}) {
            SCOPED_TRACE(std::to_string(away) + (shown ? " shown" : " due"));
            t::move_mouse(10, 10);
            t::pump();
            t::move_mouse(p.x, p.y);
            t::pump();
            if (shown) {
                run_until([&] { return tooltip_showing(tip); }, 2000);
                ASSERT_TRUE(tooltip_showing(tip));
            }
            ShowWindow(host, away);
            t::pump();
            EXPECT_FALSE(tooltip_showing(tip));
            EXPECT_FALSE(IsWindowVisible(tip));
            // The condition never holds, so this just lets up to a second of clock time pass; a
            // show timer left running would fire here and fail the next check.
            run_until([] { return false; }, 1000);
            EXPECT_FALSE(tooltip_showing(tip));
            ShowWindow(host, away == SW_HIDE ? SW_SHOW : SW_RESTORE);
            // Repeats the position the pointer already has, as a display may do when a window
            // appears under it; that must not count as a hover.
            t::move_mouse(p.x, p.y);
            t::pump();
            run_until([] { return false; }, 1000);
            EXPECT_FALSE(tooltip_showing(tip)) << "shown with the pointer resting";
            t::move_mouse(p.x + 1, p.y);
            run_until([&] { return tooltip_showing(tip); }, 2000);
            EXPECT_TRUE(tooltip_showing(tip)) << "no tip after the pointer moved";
        }
    }
}

TEST_F(Tooltip, ColoursTitleBalloonAndTracking) {
    SendMessage(tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
    SendMessage(tip, TTM_SETTIPTEXTCOLOR, RGB(250, 250, 0), 0);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(tip, TTM_GETTIPBKCOLOR, 0, 0)), RGB(1, 2, 3));
    EXPECT_TRUE(SendMessage(tip, TTM_SETTITLE, TTI_WARNING, reinterpret_cast<LPARAM>("Atenção!")));
    // The record names the tool by window and id, the same pair it was added with, and that is
    // enough to change its text.
    TOOLINFO ti;
    ti.hwnd = button;
    ti.uId = button.id;
    ti.lpszText = "Outro texto";
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    char buf[64];
    ti.lpszText = buf;
    // The result is the length without the closing NUL: 5 + 1 + 5 = 11 bytes.
    EXPECT_EQ(SendMessage(tip, TTM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(&ti)), 11);
    EXPECT_STREQ(buf, "Outro texto");
    // Packs x = 500 (0x1F4) and y = 400 (0x190) into 0x019001F4; the tip's top left corner must
    // land on exactly that point.
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(500, 400));
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_TRUE(tooltip_showing(tip));
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 500);
    EXPECT_EQ(r.top, 400);
    t::pump();
    EXPECT_EQ(t::frame_pixel(tip, 3, r.bottom - r.top - 3), RGB(1, 2, 3));
    SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(tooltip_showing(tip));

    // A balloon tip is shaped: its corners are outside the window region.
    SetWindowLong(tip, GWL_STYLE, GetWindowLong(tip, GWL_STYLE) | TTS_BALLOON);
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    // GetWindowRgn fills a region that already exists, so an empty one is made first; it stays the
    // test's own and is deleted at the end.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(tip, rgn), ERROR);
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(PtInRegion(rgn, 20, 30));
    DeleteObject(rgn);
}

TEST_F(Tooltip, TheTitlesIconLeavesTheTextInTheTipsColour) {
    // The icon's glyph is drawn in a colour of its own; the title and the text after it keep
    // the tip's text colour (they came out white on the light background).
    SendMessage(tip, TTM_SETTIPBKCOLOR, RGB(1, 2, 3), 0);
    SendMessage(tip, TTM_SETTIPTEXTCOLOR, RGB(250, 250, 0), 0);
    for (WPARAM icon : {WPARAM{TTI_INFO}, WPARAM{TTI_WARNING}, WPARAM{TTI_ERROR}}) {
        SCOPED_TRACE(icon);
        SendMessage(tip, TTM_SETTITLE, icon, reinterpret_cast<LPARAM>("Informações básicas do cadastro"));
        TOOLINFO ti;
        ti.hwnd = button;
        ti.uId = button.id;
        SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(500, 400));
        SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        t::pump();
        RECT r;
        GetWindowRect(tip, &r);
        // The tip's frame is drawn in the text colour as well, so the scan keeps 3 pixels away
        // from the edges and counts pixels of the title alone.
        int in_colour = 0;
        for (int y = 3; y < r.bottom - r.top - 3; ++y)
            for (int x = 3; x < r.right - r.left - 3; ++x)
                if (t::frame_pixel(tip, x, y) == RGB(250, 250, 0)) ++in_colour;
        EXPECT_GT(in_colour, 20);
        SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    }
}

TEST_F(Tooltip, ATipThatFollowsThePointerNeverLiesUnderIt) {
    // Near the top and near the bottom of the screen, standard and balloon: the pointer
    // stays outside the tip, so the display never hands the tip the mouse.
    MoveWindow(host, 100, 1080 - 120, 300, 120, TRUE);
    for (bool balloon : {false, true}) {
        // Clears the balloon bit before setting it as wanted, so the other style bits survive and
        // the result does not depend on the previous round.
        SetWindowLong(tip, GWL_STYLE, (GetWindowLong(tip, GWL_STYLE) & ~static_cast<LONG_PTR>(TTS_BALLOON)) |
                                          (balloon ? TTS_BALLOON : 0));
        // Here y is the pointer's screen row: the host goes to y - 30, the button is 20 below that
        // and the point 10 further. For 1080 - 100 + 25 = 1005 that leaves 75 rows below the
        // pointer.
        for (int y : {100, 1080 - 100 + 25}) {
            MoveWindow(host, 100, y - 30, 300, 120, TRUE);
            POINT p = t::screen_point(button, 10, 10);
            t::move_mouse(10, 10);
            t::pump();
            t::move_mouse(p.x, p.y);
            run_until([&] { return tooltip_showing(tip); }, 2000);
            ASSERT_TRUE(tooltip_showing(tip)) << balloon << " " << y;
            RECT r;
            GetWindowRect(tip, &r);
            EXPECT_FALSE(PtInRect(&r, p)) << balloon << " " << y;
            // Stricter than the check above: the tip must lie wholly above or wholly below the
            // pointer's row, not merely beside it. The bottom is exclusive, so a bottom equal to
            // p.y still clears the pointer.
            EXPECT_TRUE(r.bottom <= p.y || r.top > p.y) << balloon << " " << y;
        }
    }
}

TEST_F(Tooltip, ATextChangedToNothingTakesTheShownTipAway) {
    POINT p = t::screen_point(button, 10, 10);
    t::move_mouse(p.x, p.y);
    run_until([&] { return tooltip_showing(tip); }, 2000);
    ASSERT_TRUE(tooltip_showing(tip));
    TOOLINFO ti;
    ti.hwnd = button;
    ti.uId = button.id;
    ti.lpszText = "";
    // The empty text has to act at once: the check follows without pumping.
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(tooltip_showing(tip));
    // A new text shows again once the pointer has moved.
    ti.lpszText = "Novo";
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    t::move_mouse(p.x + 1, p.y);
    run_until([&] { return tooltip_showing(tip); }, 2000);
    EXPECT_EQ(tooltip_text(tip), "Novo");
}

TEST_F(Tooltip, ToolWindowKeepsWorkingAfterTheTipIsDestroyed) {
    // The tip goes first while its tool lives on, the order in which a subclassed window could be
    // left with a procedure that no longer has an owner.
    DestroyWindow(tip);
    // The tool window's procedure was given back.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLong(button, GWL_WNDPROC)), &DefWindowProc);
    POINT p = t::screen_point(button, 10, 10);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_TRUE(IsWindow(button));
}

}  // namespace
