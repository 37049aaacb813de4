// The static control class and what the desktop window's DC reads.
#include <gtest/gtest.h>

#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

class StaticAndScreen : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ScreenPlain";
        wc.hbrBackground = CreateSolidBrush(RGB(200, 40, 10));
        RegisterClass(&wc);
    }
    void TearDown() override { t::reset_window_manager(); }
    static HWND plain(int x, int y, int w, int h, DWORD ex = 0) {
        HWND hw = CreateWindowEx(ex, "ScreenPlain", "", WS_POPUP | WS_VISIBLE, x, y, w, h, {}, {}, {}, nullptr);
        t::pump();
        return hw;
    }
    static COLORREF screen_at(int x, int y) {
        HDC dc = GetDC(GetDesktopWindow());
        COLORREF c = GetPixel(dc, x, y);
        EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
        return c;
    }
};

TEST_F(StaticAndScreen, TheStaticClassPaintsItsTextOnTheFaceColourAndLetsTheMouseThrough) {
    HWND s = CreateWindowEx(0, "STATIC", "Rótulo", WS_POPUP | WS_VISIBLE, 100, 100, 120, 30, {}, {}, {}, nullptr);
    ASSERT_TRUE(s);
    t::pump();
    char cls[32] = {};
    GetClassName(s, cls, sizeof cls);
    EXPECT_STREQ(cls, "STATIC");
    EXPECT_EQ(t::surface_pixel(s, 110, 25), GetSysColor(COLOR_BTNFACE));
    bool text = false;
    for (int y = 0; y < 20 && !text; ++y)
        for (int x = 0; x < 50 && !text; ++x) text = t::surface_pixel(s, x, y) != GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(text);
    EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, MAKELPARAM(110, 110)), HTTRANSPARENT);
    // The system's class stays when a program tries to take it away.
    EXPECT_FALSE(UnregisterClass("STATIC", HINSTANCE{}));
}

TEST_F(StaticAndScreen, AWindowOfNoSizeStillGivesADcToMeasureIn) {
    HWND s = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, {}, {}, {}, nullptr);
    HDC dc = GetWindowDC(s);
    ASSERT_TRUE(dc);
    RECT r{0, 0, 0, 0};
    EXPECT_GT(DrawText(dc, "Medida", -1, &r, DT_CALCRECT), 0);
    EXPECT_GT(r.right, 0);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));  // draws nothing, harms nothing
    ReleaseDC(s, dc);
    // Sized later, its DCs draw on the real surface.
    HDC later = GetDC(s);
    SetWindowPos(s, HWND{}, 10, 10, 40, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(SetPixel(later, 3, 3, RGB(9, 8, 7)) != CLR_INVALID);
    EXPECT_EQ(t::surface_pixel(s, 3, 3), RGB(9, 8, 7));
    ReleaseDC(s, later);
}

TEST_F(StaticAndScreen, TheDesktopDcShowsThisProgramsWindowsOverTheDesktopColour) {
    const COLORREF desk = GetSysColor(COLOR_DESKTOP);
    EXPECT_EQ(screen_at(5, 5), desk);
    HWND low = plain(100, 100, 200, 100);
    EXPECT_EQ(screen_at(150, 150), RGB(200, 40, 10));
    EXPECT_EQ(screen_at(99, 150), desk);
    EXPECT_EQ(screen_at(300, 150), desk);  // right edge exclusive
    // A window region cuts the window; what is outside it shows what lies behind.
    SetWindowRgn(low, CreateRectRgn(0, 0, 50, 100), TRUE);
    t::pump();
    EXPECT_EQ(screen_at(120, 150), RGB(200, 40, 10));
    EXPECT_EQ(screen_at(170, 150), desk);
    // A translucent window over it blends with what is behind.
    HWND glass = plain(110, 140, 60, 40, WS_EX_LAYERED);
    SetLayeredWindowAttributes(glass, 0, 128, LWA_ALPHA);
    t::pump();
    const COLORREF c = screen_at(115, 145);
    EXPECT_EQ(GetRValue(c), (200 * 128 + 200 * 127 + 127) / 255);
    EXPECT_EQ(GetGValue(c), (40 * 128 + 40 * 127 + 127) / 255);
    const COLORREF over_desk = screen_at(165, 175);  // the glass over the cut-away part
    EXPECT_EQ(GetRValue(over_desk), (200 * 128 + GetRValue(desk) * 127 + 127) / 255);
    // Hidden and minimised windows are not on the screen, and a window moved off the
    // screen's edge is cut there.
    ShowWindow(glass, SW_HIDE);
    ShowWindow(low, SW_HIDE);
    EXPECT_EQ(screen_at(115, 145), desk);
    HWND edge = plain(-50, 1060, 100, 100);
    EXPECT_EQ(screen_at(0, 1079), RGB(200, 40, 10));
    EXPECT_EQ(screen_at(60, 1079), desk);
    DestroyWindow(edge);
    EXPECT_EQ(screen_at(0, 1079), desk);
}

}  // namespace
