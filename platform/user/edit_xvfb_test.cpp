// The edit control on a real X server through the sdl display (CTest runs this under
// xvfb-run with the other XvfbDisplay tests): typed into and scrolled with xdotool as a
// person would, it shows the very pixels the headless display gets for the same input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

constexpr int X = 80, Y = 90, W = 260, H = 170;
constexpr int EX = 10, EY = 10, EW = 220, EH = 130;

struct EditScene {
    HWND top, edit;
};

EditScene build() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "XvfbEditHost";
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        RegisterClass(&wc);
    }
    EditScene s;
    s.top = CreateWindowEx(0, "XvfbEditHost", "Fintaro", WS_POPUP, X, Y, W, H, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "Linha número " + std::to_string(i) + " do texto\r\n";
    s.edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE,
                            EX, EY, EW, EH, s.top, HMENU{1u}, HINSTANCE{}, nullptr);
    ShowWindow(s.top, SW_SHOW);
    SetFocus(s.edit);
    return s;
}

// Where the down arrow of the edit's scroll bar is, on the screen.
POINT down_arrow() { return POINT{X + EX + EW - 2 - 8, Y + EY + EH - 2 - 8}; }

// The text typed through the X server, the pointer resting on the form away from the edit.
bool x_type(const std::string& text) {
    return t::xdo("mousemove " + t::xdo_at({X + W - 5, Y + H - 5}) + " type --delay 30 '" + text + "'");
}

TEST(XvfbDisplay, EditTypedAndScrolledMatchesTheHeadlessFrame) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const std::string typed = "Ola mundo";

    t::reset_window_manager();
    std::vector<std::uint32_t> reference;
    {
        EditScene s = build();
        t::pump();
        t::type_text(typed);
        t::pump();
        POINT a = down_arrow();
        t::click(a.x, a.y);
        t::pump();
        ASSERT_EQ(GetScrollPos(s.edit, SB_VERT), 1);
        SetFocus(s.top);  // no caret in the picture: its blinking runs on the real clock
        t::pump();
        auto* w = t::headless_display().window(s.top.id);
        ASSERT_NE(w, nullptr);
        for (auto p : w->frame) reference.push_back(p & 0xFFFFFF);
        t::reset_window_manager();
    }

    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    EditScene s = build();
    t::settle(300);
    ASSERT_TRUE(x_type(typed));
    ASSERT_TRUE(t::pump_until([&] { return GetWindowText(s.edit).rfind(typed, 0) == 0; }, 10000))
        << "the typing never arrived: " << GetWindowText(s.edit).substr(0, 20);
    ASSERT_TRUE(t::x_click_at(down_arrow()));
    ASSERT_TRUE(t::pump_until([&] { return GetScrollPos(s.edit, SB_VERT) == 1 && GetCapture() == HWND{}; }, 10000))
        << "the click on the arrow never arrived";
    t::x_move_to({5, 5});
    SetFocus(s.top);

    int differing = -1;
    std::vector<std::uint32_t> shown = t::settled_screen_pixels(X, Y, W, H, reference, &differing);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(W * H)) << "cannot read the screen";
    EXPECT_EQ(differing, 0);
    // Not two equal blanks: the text's ink and the scroll bar are there.
    int ink = 0;
    for (int y = EY + 4; y < EY + 20; ++y)
        for (int x = EX + 4; x < EX + 100; ++x) ink += shown[static_cast<std::size_t>(y * W + x)] == 0;
    EXPECT_GT(ink, 10);
    t::reset_window_manager();
}

// xdotool types a letter the keyboard has no key for (the test server's keyboard is an
// American one) by binding it to a spare key for that stroke alone; a program that reads the
// stroke late - here the test's own, which handles nothing until xdotool has ended - found that
// key typing nothing, and "Alimentação" arrived as "Alimentao". Those letters get keys first.
TEST(XvfbDisplay, LettersTheKeyboardLacksArriveWhenTheStrokesAreReadLate) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    const std::string typed = "Alimentação Poupança ÇÃ ü";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    EditScene s = build();
    SetWindowText(s.edit, "");
    t::settle(300);
    ASSERT_TRUE(t::keys_for_text(typed));
    ASSERT_TRUE(x_type(typed));
    t::pump_until([&] { return GetWindowText(s.edit) == typed; }, 10000);
    EXPECT_EQ(GetWindowText(s.edit), typed);
    t::reset_window_manager();
}

}  // namespace
