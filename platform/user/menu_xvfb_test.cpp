// Popup menus on a real X server through the sdl display (CTest runs these under xvfb-run
// with the other XvfbDisplay tests): worked with xdotool as a person would, the menu shows
// above its form, the form keeps the activation and the keyboard, and the menu's pixels on
// the screen are those the headless display gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/menu.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

constexpr int X = 120, Y = 110, W = 420, H = 300;
constexpr int MX = 200, MY = 160;  // where the menu opens

int child_clicks = 0;

LRESULT counting_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) ++child_clicks;
    return DefWindowProc(h, msg, w, l);
}

HWND build() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "XvfbMenuHost";
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        RegisterClass(&wc);
        wc.lpfnWndProc = counting_proc;
        wc.lpszClassName = "XvfbMenuChild";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        RegisterClass(&wc);
    }
    HWND top = CreateWindowEx(0, "XvfbMenuHost", "Fintaro", WS_POPUP, X, Y, W, H, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    CreateWindowEx(0, "XvfbMenuChild", "", WS_CHILD | WS_VISIBLE, 300, 200, 100, 80, top, HMENU{1u}, HINSTANCE{}, nullptr);
    ShowWindow(top, SW_SHOW);
    t::settle(400);
    if (std::getenv("DISPLAY")) t::x_move_to({5, 5});
    return top;
}

void xdo(const std::string& args) { EXPECT_TRUE(t::xdo(args)) << args; }

TEST(XvfbDisplay, AMenuShowsAboveItsFormWhichKeepsTheActivation) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";

    // The headless picture of the menu with its second item highlighted.
    t::reset_window_manager();
    std::vector<std::uint32_t> reference;
    RECT shown_at{};
    {
        HWND top = build();
        t::pump();
        HMENU m = t::sample_menu();
        t::run_steps({[] {
                          t::key_down(VK_DOWN);
                          t::key_up(VK_DOWN);
                          t::key_down(VK_DOWN);
                          t::key_up(VK_DOWN);
                      },
                      [&] {
                          HWND level = t::menu_levels().at(0);
                          GetWindowRect(level, &shown_at);
                          const auto* w = t::headless_display().window(level.id);
                          ASSERT_NE(w, nullptr);
                          for (auto p : w->frame) reference.push_back(p & 0xFFFFFF);
                      },
                      [] {
                          t::key_down(VK_ESCAPE);
                          t::key_up(VK_ESCAPE);
                      }});
        EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, MX, MY, top, nullptr), 0);
        DestroyMenu(m);
        t::reset_window_manager();
    }
    ASSERT_FALSE(reference.empty());
    const int mw = shown_at.right - shown_at.left, mh = shown_at.bottom - shown_at.top;

    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    // With PELISK_KEEP_SCREENSHOTS set, pictures of the whole screen stay to look at by eye.
    const t::ScreenshotFolder shots("platform_menu_xvfb");
    HWND top = build();
    HMENU m = t::sample_menu();
    int differing = -1;
    bool active = false;
    std::size_t levels_after_hover = 0;
    t::run_steps_until(
        {[] {
             xdo("key Down Down");
             return true;
         },
         [&] {
             active = GetActiveWindow() == top;
             EXPECT_EQ(t::menu_hot_item(0), 1) << "the keys never reached the menu";
             // The frame may take a moment to reach the screen: look again for a while.
             for (int tries = 0; tries < 30; ++tries) {
                 auto shown = t::screen_pixels(shown_at.left, shown_at.top, mw, mh);
                 if (shown.size() == reference.size()) {
                     differing = 0;
                     for (std::size_t i = 0; i < shown.size(); ++i) differing += (shown[i] & 0xFFFFFF) != reference[i];
                     if (differing == 0) break;
                 }
                 usleep(100 * 1000);
             }
             shots.shot("menu_keys.png");
             return true;
         },
         [] {
             xdo("mousemove " + t::xdo_at(t::menu_item_centre(0, 4)));
             return true;
         },
         [&, looks = 0]() mutable {
             // The submenu opens after the menu's delay, which a busy machine can stretch:
             // look again for a few seconds before calling it missing.
             levels_after_hover = t::menu_levels().size();
             if (levels_after_hover < 2 && ++looks < 10) return false;
             shots.shot("menu_submenu.png");
             if (levels_after_hover == 2) xdo("mousemove " + t::xdo_at(t::menu_item_centre(1, 1)) + " click 1");
             else xdo("key Escape Escape");
             return true;
         }},
        800);
    BOOL chosen = TrackPopupMenuEx(m, TPM_RETURNCMD, MX, MY, top, nullptr);
    EXPECT_EQ(differing, 0) << "the menu on the screen differs from the headless frame";
    EXPECT_TRUE(active);
    EXPECT_EQ(levels_after_hover, 2u) << "resting on the submenu item did not open it";
    EXPECT_EQ(chosen, 22);

    // A click outside closes the menu and reaches nothing below it.
    child_clicks = 0;
    POINT outside{X + 350, Y + 240};
    t::run_steps({[&] { xdo("mousemove " + t::xdo_at(outside) + " click 1"); }, [] {}}, 600);
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, MX, MY, top, nullptr), 0);
    t::settle(300);
    EXPECT_EQ(child_clicks, 0);
    xdo("click 1");
    EXPECT_TRUE(t::pump_until([] { return child_clicks == 2; }, 5000)) << "the next click never reached the window";
    DestroyMenu(m);
    t::reset_window_manager();
}

// Quick hands: a click given at once with the pointer's jump onto an item, a double click on
// an item, and a menu opened by a press whose release comes in the menu without a move.
TEST(XvfbDisplay, QuickClicksAndAReleaseOfTheOpeningPressOnAMenu) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    HWND top = build();
    HMENU m = t::sample_menu();

    // The jump and the click in one go, as soon as the menu shows.
    t::run_steps({[] { xdo("mousemove " + t::xdo_at(t::menu_item_centre(0, 0)) + " click 1"); }}, 200);
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, MX, MY, top, nullptr), 11);

    // A double click: the first click chooses, the second finds no menu left.
    t::run_steps({[] { xdo("mousemove " + t::xdo_at(t::menu_item_centre(0, 1)) + " click --repeat 2 --delay 30 1"); }},
                 200);
    EXPECT_EQ(TrackPopupMenuEx(m, TPM_RETURNCMD, MX, MY, top, nullptr), 12);
    t::settle(300);
    EXPECT_TRUE(t::menu_levels().empty());

    // Opened by a press on the form (as a context menu is): the release where the menu now
    // is chooses nothing; a later click does.
    static HMENU pressed_menu;
    static BOOL from_press = -1;
    static HWND press_owner;
    pressed_menu = m;
    press_owner = top;
    from_press = -1;
    WNDCLASS wc;
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_LBUTTONDOWN) {
            POINT p{};
            GetCursorPos(&p);
            from_press = TrackPopupMenuEx(pressed_menu, TPM_RETURNCMD, p.x - 10, p.y - 10, press_owner, nullptr);
            return 0;
        }
        return DefWindowProc(h, msg, w, l);
    };
    wc.lpszClassName = "XvfbMenuOpener";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClass(&wc);
    HWND opener = CreateWindowEx(0, "XvfbMenuOpener", "", WS_CHILD | WS_VISIBLE, 20, 20, 120, 80, top, HMENU{2u},
                                 HINSTANCE{}, nullptr);
    ASSERT_TRUE(opener);
    t::settle(300);
    std::size_t levels_after_release = 0;
    t::run_steps({[&] { levels_after_release = t::menu_levels().size(); },
                  [] { xdo("mousemove " + t::xdo_at(t::menu_item_centre(0, 0)) + " click 1"); }},
                 500);
    xdo("mousemove " + t::xdo_at({X + 60, Y + 50}) + " click 1");
    EXPECT_TRUE(t::pump_until([] { return from_press != -1; }, 8000));
    EXPECT_EQ(levels_after_release, 1u) << "the release of the opening press closed the menu";
    EXPECT_EQ(from_press, 11);
    DestroyMenu(m);
    t::reset_window_manager();
}

}  // namespace
