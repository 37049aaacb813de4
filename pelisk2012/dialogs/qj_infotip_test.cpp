// The info tip: geometry, placement, fonts, the shadow, the time-out and its Hide event.
#include "pelisk2012/dialogs/qj_infotip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/gdi/text.h"
#include "platform/user/nonclient_metrics.h"
#include "platform/user/user_testing.h"

using pelisk::QJ_INFOTIP;

namespace {

// Starts and ends each test with a fresh window manager, so no window or timer carries over. The
// pointer at 400, 300 is the base of the expected positions.
class InfoTip : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        win::SetCursorPos(400, 300);
    }
    void TearDown() override { win::testing::reset_window_manager(); }

    // The text's extent in a font as the tip builds it.
    static win::SIZE extent(const std::string& text, const char* face, int height, int weight) {
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::LOGFONT lf;
        lf.lfHeight = -height;
        lf.lfWeight = weight;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
        win::HFONT f = win::CreateFontIndirect(&lf);
        win::HGDIOBJ old = win::SelectObject(dc, f);
        win::RECT r{0, 0, 0, 0};
        // DT_CALCRECT only widens the rectangle to fit the text and draws nothing.
        win::DrawText(dc, text, -1, &r, win::DT_CALCRECT | win::DT_EXPANDTABS);
        win::SIZE title{};
        win::GetTextExtentPoint32(dc, text, &title);
        win::SelectObject(dc, old);
        win::DeleteObject(f);
        win::DeleteDC(dc);
        return {r.right, r.bottom};
    }
    // In screen coordinates and with the shadow's margins, unlike body_width and body_height.
    static win::RECT rect_of(QJ_INFOTIP& tip) {
        win::RECT r{};
        win::GetWindowRect(win::HWND{static_cast<std::uint32_t>(tip.hWnd())}, &r);
        return r;
    }
};

// Computes the expected body from separately measured text and checks it against the tip's own
// figures and against the real window.
TEST_F(InfoTip, BodyAndWindowFollowPaddingFontAndTitle) {
    win::NONCLIENTMETRICS m;
    win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    struct Case {
        int padding;
        bool system_font;
        int size;
        bool bold;
        bool title;
        bool shadow;
    };
    // The cases cover both font sources, both weights, a title with and without the shadow, and no
    // padding at all. The size 0 in the first is ignored because the system font brings its own.
    const Case cases[] = {
        {5, true, 0, false, false, true},
        {3, false, 12, true, true, true},
        {7, false, 8, false, true, false},
        {0, false, 16, false, false, true},
    };
    const std::string message = "Saldo disponível: R$ 1.234,56";
    const std::string title = "Conta corrente";
    for (const Case& c : cases) {
        SCOPED_TRACE("padding " + std::to_string(c.padding));
        auto tip = com::make_ref<QJ_INFOTIP>();
        tip->Padding = c.padding;
        tip->UseSystemFont = c.system_font;
        tip->FontSize = c.size;
        tip->FontBold = c.bold;
        tip->ShowTitle = c.title;
        tip->DropShadow = c.shadow;
        tip->UseTimeOut = false;
        tip->Show(message, title);
        // FontSize goes in directly as the pixel height, since the tip's conversions to points and
        // back cancel out.
        win::SIZE text = c.system_font ? extent(message, m.lfStatusFont.lfFaceName, -m.lfStatusFont.lfHeight,
                                                m.lfStatusFont.lfWeight)
                                       : extent(message, "Arial", c.size, c.bold ? 900 : 300);
        // The title's height is measured in the message's font.
        win::SIZE title_in_message = c.system_font ? extent(title, m.lfStatusFont.lfFaceName,
                                                            -m.lfStatusFont.lfHeight, m.lfStatusFont.lfWeight)
                                                   : extent(title, "Arial", c.size, c.bold ? 900 : 300);
        // For instance a padding of 3 adds 6 to the width, and 3 to the height, or 6 and the
        // title's height when there is a title.
        const int W = text.cx + 2 * c.padding;
        const int H = text.cy + c.padding + (c.title ? title_in_message.cy + c.padding : 0);
        EXPECT_EQ(tip->body_width(), W);
        EXPECT_EQ(tip->body_height(), H);
        win::RECT r = rect_of(*tip);
        EXPECT_EQ(r.right - r.left, W + (c.shadow ? 4 : 0));
        EXPECT_EQ(r.bottom - r.top, H + (c.shadow ? 4 : 0));
        // The tip stands level with the pointer at 400 and 22 pixels below its 300.
        EXPECT_EQ(r.left, 400);
        EXPECT_EQ(r.top, 322);
    }
}

// Compares widths only: two texts that end up as the same characters must give the same body
// width.
TEST_F(InfoTip, TabsBecomeSpacesInTheMessageAndGoFromTheTitle) {
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->UseTimeOut = false;
    tip->UseSystemFont = false;
    tip->FontSize = 12;
    tip->Show("a\tb");
    int with_tab = tip->body_width();
    // Eight spaces stand for the tab, because TabSize is 8 by default.
    tip->Show("a        b");
    EXPECT_EQ(tip->body_width(), with_tab);
    // With a TabSize of 0 the tab disappears, so the text is as wide as "ab".
    tip->TabSize = 0;
    tip->Show("a\tb");
    int no_tab = tip->body_width();
    tip->Show("ab");
    EXPECT_EQ(tip->body_width(), no_tab);
    // The properties stand in for empty arguments; given ones win.
    tip->Text = "ab";
    // No arguments, so the message comes from the Text property set above.
    tip->Show();
    EXPECT_EQ(tip->body_width(), no_tab);
    // "&" is a prefix character to the text drawing, when measuring as when drawing.
    tip->Show("a&b");
    // A single ampersand marks the next letter and takes no room itself; a doubled one, as below,
    // is drawn as one ampersand and makes the text wider.
    EXPECT_EQ(tip->body_width(), no_tab);
    tip->Show("a&&b");
    EXPECT_GT(tip->body_width(), no_tab);
}

// The size is taken from a first Show and holds for the others, since text and font stay the same
// and only the pointer moves.
TEST_F(InfoTip, PlacementMovesInsideTheScreenAtBothEdges) {
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->UseTimeOut = false;
    tip->Show("Uma dica");
    const int W = tip->body_width(), H = tip->body_height(), P = tip->Padding;
    struct Case {
        int cx, cy;
        int x, y;
    };
    // The tip moves only when it would pass an edge, not when it touches it. In the third case x +
    // W equals sw and y is sh - 22 - H + 22 = sh - H, so both stay. In the last both move: x to sw
    // - W - P, and y to P + H above the pointer.
    const Case cases[] = {
        {sw - 10, 100, sw - W - P, 122},          // past the right edge
        {100, sh - 10, 100, sh - 10 - P - H},     // past the bottom: above the pointer
        {sw - W, sh - 22 - H, sw - W, sh - H},    // exactly at both edges: stays
        {sw - 1, sh - 1, sw - W - P, sh - 1 - P - H},
    };
    for (const Case& c : cases) {
        win::SetCursorPos(c.cx, c.cy);
        tip->Show("Uma dica");
        win::RECT r = rect_of(*tip);
        EXPECT_EQ(r.left, c.x) << c.cx << "," << c.cy;
        EXPECT_EQ(r.top, c.y) << c.cx << "," << c.cy;
    }
}

// Error 5 is the invalid procedure call. The handle still being 0 shows that the check comes
// before the window is made.
TEST_F(InfoTip, ANegativeTabSizeFailsBeforeAnyWindow) {
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->TabSize = -1;
    try {
        tip->Show("x");
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
    EXPECT_EQ(tip->hWnd(), 0);
}

// Counts the event in three situations: Hide with nothing shown, Hide of a visible tip, and the
// destruction of an object whose tip is still up.
TEST_F(InfoTip, HideRaisesItsEventEveryTimeAndAtTheEnd) {
    int hides = 0;
    {
        auto tip = com::make_ref<QJ_INFOTIP>();
        auto link = tip->HideEvent.connect([&] { ++hides; });
        tip->Hide();
        EXPECT_EQ(hides, 1);
        tip->UseTimeOut = false;
        tip->Show("x");
        // The handle is copied because hWnd returns 0 after Hide, while the test still has to ask
        // whether the window itself is gone.
        win::HWND w{static_cast<std::uint32_t>(tip->hWnd())};
        EXPECT_TRUE(win::IsWindowVisible(w));
        tip->Hide();
        EXPECT_EQ(hides, 2);
        EXPECT_EQ(tip->hWnd(), 0);
        EXPECT_FALSE(win::IsWindow(w));
        // Left showing on purpose, so that the end of the scope has a window to take down. The
        // link is destroyed before the tip, yet the third event is still expected, so the
        // connection does not depend on that value.
        tip->Show("y");
    }
    EXPECT_EQ(hides, 3);  // the end of the object
}

// Two tips share the same timer id on different windows; the end of one must not hide the other.
TEST_F(InfoTip, EachTipTimesOutOnItsOwnTimer) {
    auto a = com::make_ref<QJ_INFOTIP>();
    auto b = com::make_ref<QJ_INFOTIP>();
    int a_hid = 0, b_hid = 0;
    a->HideEvent.connect([&] { ++a_hid; });
    b->HideEvent.connect([&] { ++b_hid; });
    a->TimeOut = 30;
    b->TimeOut = 60000;
    a->Show("primeira");
    b->Show("segunda");
    // The clock is simulated: advance moves it and pump delivers the timers that have come due. At
    // 29 ms the 30 ms tip must still stand, and at 31 ms it must be gone.
    win::testing::headless_display().advance(29);
    win::testing::pump();
    EXPECT_NE(a->hWnd(), 0);
    win::testing::headless_display().advance(2);
    win::testing::pump();
    EXPECT_EQ(a->hWnd(), 0);
    EXPECT_EQ(a_hid, 1);
    EXPECT_NE(b->hWnd(), 0);
    EXPECT_EQ(b_hid, 0);
}

// The second Show comes 80 ms into a wait of 100. At 160 ms in all the first wait would long be
// over, but only 80 ms of the new one have passed, so the tip stands; another 25 make 105 and it
// goes.
TEST_F(InfoTip, ASecondShowStartsTheTimeOutAgainInTheSameWindow) {
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->TimeOut = 100;
    int hides = 0;
    tip->HideEvent.connect([&] { ++hides; });
    tip->Show("primeira");
    const std::int32_t first = tip->hWnd();
    win::testing::headless_display().advance(80);
    win::testing::pump();
    // Moved so that the left edge at 600 proves the reused window was placed anew.
    win::SetCursorPos(600, 500);
    tip->Show("segunda, mais longa que a primeira");
    EXPECT_EQ(tip->hWnd(), first);  // the window is reused, moved and sized again
    EXPECT_EQ(rect_of(*tip).left, 600);
    win::testing::headless_display().advance(80);
    win::testing::pump();
    EXPECT_EQ(tip->hWnd(), first);
    EXPECT_EQ(hides, 0);
    win::testing::headless_display().advance(25);
    win::testing::pump();
    EXPECT_EQ(tip->hWnd(), 0);
    EXPECT_EQ(hides, 1);
    // Without a time-out the tip stays until Hide.
    tip->UseTimeOut = false;
    // The time-out above destroyed the window and its timer, so this Show makes a new window with
    // no timer at all, and a minute passes without effect.
    tip->Show("fica");
    win::testing::headless_display().advance(60000);
    win::testing::pump();
    EXPECT_NE(tip->hWnd(), 0);
}

// With one flat colour under the margins, each expected pixel is simply that colour darkened by
// the amount for its place.
TEST_F(InfoTip, TheShadowDarkensWhatTheScreenShowedUnderTheMargins) {
    // A window of a known colour under the tip.
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &win::DefWindowProc;
    wc.lpszClassName = "InfoTipBack";
    wc.hbrBackground = win::CreateSolidBrush(0x3060A0);
    win::RegisterClass(&wc);
    // Spans 300 to 900 across and 250 to 650 down, so that it lies under the tip shown from the
    // pointer at 400, 300.
    win::HWND back = win::CreateWindowEx(0, "InfoTipBack", "", win::WS_POPUP | win::WS_VISIBLE, 300, 250, 600, 400, {},
                                         {}, {}, nullptr);
    // Lets the window paint itself before the tip reads the screen.
    win::testing::pump();
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->UseTimeOut = false;
    tip->Show("Sombra sobre a janela", "Título");
    int w = 0, h = 0;
    auto px = tip->buffer_pixels(&w, &h);
    ASSERT_EQ(w, tip->body_width() + 4);
    ASSERT_EQ(h, tip->body_height() + 4);
    const std::uint32_t under = 0x3060A0;  // COLORREF
    // Turns a buffer pixel back into COLORREF order, with red in the low byte, so that it compares
    // with DarkenColor's result.
    auto at = [&](int x, int y) {
        std::uint32_t p = px[std::size_t(y) * w + x];  // 0x00RRGGBB
        return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    };
    struct Case {
        int x, y, amount;
    };
    // Samples the ramps, the full strips and the corners. Column w - 1 is the first from the
    // outside, so row 4 gives 3 x 1 x 1 = 3; column w - 4 is the fourth, so row h - 1 gives 3 x 4
    // x 1 = 12. At 5, h - 2 the bottom band gives 3 x 2 x 2 = 12.
    const Case cases[] = {
        {w - 1, 2, 0},  {w - 1, 4, 3},   {w - 1, 7, 12},  {w - 1, 8, 15},  {w - 4, 8, 60}, {w - 2, h / 2, 30},
        {w - 1, h - 4, 12}, {w - 4, h - 1, 12}, {w - 1, h - 1, 3}, {2, h - 1, 0}, {5, h - 2, 12}, {8, h - 4, 60},
        {w - 5, h - 1, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), pelisk::DarkenColor(c.amount, under)) << c.x << "," << c.y;
    // Shown again a little further on, over itself: the shadow still darkens the window
    // under it, not the tip shown before.
    win::SetCursorPos(403, 302);
    // Three pixels right and two down, the new margins overlap the earlier tip's window, so
    // reading the screen without hiding it first would pick up the wrong colours.
    tip->Show("Sombra sobre a janela", "Título");
    px = tip->buffer_pixels(&w, &h);
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), pelisk::DarkenColor(c.amount, under)) << "again " << c.x << "," << c.y;
    // Drawn on the window too, and drawn again from the buffer when the window is exposed.
    win::HWND t{static_cast<std::uint32_t>(tip->hWnd())};
    // Marks the whole window as exposed, and pump delivers the WM_PAINT that must restore it from
    // the buffer.
    win::InvalidateRect(t, nullptr, win::TRUE);
    win::testing::pump();
    EXPECT_EQ(win::testing::surface_pixel(t, w - 4, 8), pelisk::DarkenColor(60, under));
    EXPECT_EQ(win::testing::surface_pixel(t, 0, 0), at(0, 0));
    win::DestroyWindow(back);
}

// A padding of tens of thousands (a damaged or hostile value) shows a tip no larger than the
// screen, reading only the shadow's margins of it, quickly and in little memory; in a child
// process with its memory capped and a time limit, so a tip that copied the screen under the
// whole of itself fails instead of hanging the run.
TEST_F(InfoTip, AHugePaddingShowsATipNoLargerThanTheScreen) {
    // At both values the padding alone exceeds an ordinary screen in each direction, so width and
    // height are both cut to the screen's.
    for (int padding : {20000, 50000}) {
        const auto outcome = vb::testing::run_capped([padding] {
            auto tip = com::make_ref<QJ_INFOTIP>();
            tip->UseTimeOut = false;
            tip->ShowTitle = true;
            tip->Padding = padding;
            tip->Show("Mensagem", "Título");
            win::RECT r{};
            win::GetWindowRect(win::HWND{static_cast<std::uint32_t>(tip->hWnd())}, &r);
            const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
            // The body is limited to the screen and the four shadow pixels come on top. The code 3
            // tells a wrong size apart from a child that crashed or ran out of time.
            if (r.right - r.left != sw + 4 || r.bottom - r.top != sh + 4) return 3;
            tip->Hide();
            return 0;
        });
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << "padding " << padding << ": " << outcome.describe();
    }
}

// The shadow is off, so the buffer is exactly the body and its first and last pixels are corners
// of the border.
TEST_F(InfoTip, BordersAndColours) {
    auto tip = com::make_ref<QJ_INFOTIP>();
    tip->UseTimeOut = false;
    tip->DropShadow = false;
    tip->BorderStyle = pelisk::EInfoTipBorderStyle::eitbs_Line;
    tip->BorderColor = 0x0000FF;
    tip->BackColor = 0x80000005;  // the window colour, translated
    tip->Show("Linha");
    int w = 0, h = 0;
    auto px = tip->buffer_pixels(&w, &h);
    EXPECT_EQ(w, tip->body_width());
    // The border colour 0x0000FF is red as a COLORREF and reads as 0xFF0000 in the buffer's order.
    EXPECT_EQ(px[0], 0xFF0000u);
    EXPECT_EQ(px[std::size_t(h - 1) * w + w - 1], 0xFF0000u);
    win::COLORREF window = win::GetSysColor(5);
    std::uint32_t window_px = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    // One pixel in from the corner lies inside the border and outside the text area, so it shows
    // the background.
    EXPECT_EQ(px[std::size_t(1) * w + 1], window_px);
    // A value that matches neither drawn style leaves the background visible right up to the
    // corner.
    tip->BorderStyle = static_cast<pelisk::EInfoTipBorderStyle>(7);  // none
    tip->Show("Linha");
    px = tip->buffer_pixels(&w, &h);
    EXPECT_EQ(px[0], window_px);
}

// Amount 0 must leave a colour as it is and 255 must make it black; the two between check the
// rounding down.
TEST_F(InfoTip, DarkenColorAndTheSmallMembers) {
    EXPECT_EQ(pelisk::DarkenColor(0, 0x123456), 0x123456u);
    EXPECT_EQ(pelisk::DarkenColor(60, 0xFFFFFF), 0xC3C3C3u);  // 255 - floor(255 * 60 / 255)
    EXPECT_EQ(pelisk::DarkenColor(15, 0x0A0B0C), 0x0A0B0Cu);   // floor(12 * 15 / 255) = 0
    EXPECT_EQ(pelisk::DarkenColor(255, 0x808080), 0u);
    auto tip = com::make_ref<QJ_INFOTIP>();
    EXPECT_EQ(tip->Version(), "5.0.36");
    // These calls go by name through the dispatch table, so they also check that the members are
    // published and bound to the object's own fields.
    EXPECT_EQ(com::call(*tip, "GetAddress", {std::int32_t{1234}}).to_int32(), 1234);
    com::let_property(*tip, "Padding", std::int32_t{9});
    EXPECT_EQ(tip->Padding, 9);
    EXPECT_EQ(com::call(*tip, "hWnd").to_int32(), 0);
}

}  // namespace
