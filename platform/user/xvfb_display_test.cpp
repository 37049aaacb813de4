// The sdl display on a real X server (CTest runs this under xvfb-run): a top-level window
// with child windows is shown, painted and clicked through the X server, and what the
// server shows equals the frame the headless display gets for the same window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

struct Scene {
    HWND top, red, blue, inner;
    int clicks = 0;
};
Scene* g_scene = nullptr;

LRESULT CALLBACK_scene(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONUP && g_scene && h == g_scene->red) {
        ++g_scene->clicks;
        InvalidateRect(h, nullptr, TRUE);  // the click turns it yellow
        return 0;
    }
    if (m == WM_PAINT && g_scene) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        COLORREF c = h == g_scene->red ? (g_scene->clicks ? RGB(255, 220, 0) : RGB(220, 30, 30))
                     : h == g_scene->blue ? RGB(30, 60, 220)
                     : h == g_scene->inner ? RGB(250, 250, 250)
                                           : RGB(40, 160, 70);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &rc, b);
        DeleteObject(b);
        // A frame line across the top window so that misplaced pixels show.
        if (h == g_scene->top) {
            MoveToEx(dc, 0, 0, nullptr);
            LineTo(dc, rc.right - 1, rc.bottom - 1);
        }
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

constexpr int X = 60, Y = 70, W = 220, H = 160;

void build(Scene& s) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASS wc;
        wc.lpfnWndProc = CALLBACK_scene;
        wc.lpszClassName = "XvfbScene";
        RegisterClass(&wc);
    }
    g_scene = &s;
    s.top = CreateWindowEx(0, "XvfbScene", "Fintaro", WS_POPUP, X, Y, W, H, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    s.red = CreateWindowEx(0, "XvfbScene", "", WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, s.top, HMENU{1u}, HINSTANCE{}, nullptr);
    s.blue = CreateWindowEx(0, "XvfbScene", "", WS_CHILD | WS_VISIBLE, 110, 70, 90, 70, s.top, HMENU{2u}, HINSTANCE{}, nullptr);
    s.inner = CreateWindowEx(0, "XvfbScene", "", WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, s.blue, HMENU{3u}, HINSTANCE{}, nullptr);
    ShowWindow(s.top, SW_SHOW);
}

TEST(XvfbDisplay, WindowShownPaintedAndClickedMatchesTheHeadlessFrame) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    int cx = X + 20 + 30, cy = Y + 20 + 20;

    // The window on the headless display, clicked through injected input: the reference.
    t::reset_window_manager();
    std::vector<std::uint32_t> reference;
    {
        Scene headless;
        build(headless);
        t::pump();
        t::click(cx, cy);
        t::pump();
        ASSERT_EQ(headless.clicks, 1);
        auto* w = t::headless_display().window(headless.top.id);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->frame_width, W);
        ASSERT_EQ(w->frame_height, H);
        for (auto p : w->frame) reference.push_back(p & 0xFFFFFF);
        t::reset_window_manager();
    }

    // The same window on the X server through SDL.
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    ASSERT_STREQ(display::current().name(), "sdl");
    Scene on_screen;
    build(on_screen);
    ASSERT_TRUE(IsWindowVisible(on_screen.top));
    t::pump_until([] { return false; }, 300);  // the server maps the window

    std::string click = "xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(t::pump_until([&] { return on_screen.clicks == 1; }, 10000)) << "the click never arrived";
    std::system("xdotool mousemove 5 5");  // keep the pointer out of the picture

    // A loaded machine may take a while to show the last frame; look again until it does.
    int differing = -1;
    std::vector<std::uint32_t> shown = t::settled_screen_pixels(X, Y, W, H, reference, &differing);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(W * H)) << "cannot read the screen";
    EXPECT_EQ(differing, 0);
    // Spot checks that the picture is the scene and not two equal blanks.
    EXPECT_EQ(shown[static_cast<std::size_t>(25 * W + 25)], 0xFFDC00u);   // red child, now yellow
    EXPECT_EQ(shown[static_cast<std::size_t>(75 * W + 115)], 0x1E3CDCu);  // blue child
    EXPECT_EQ(shown[static_cast<std::size_t>(85 * W + 125)], 0xFAFAFAu);  // its own child
    EXPECT_EQ(shown[static_cast<std::size_t>(150 * W + 10)], 0x28A046u);  // the top window
    t::reset_window_manager();
    g_scene = nullptr;
}

TEST(XvfbDisplay, AWindowMovedByTheDesktopTakesClicksAtItsNewPlace) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    t::reset_window_manager();
    display::replace(std::move(sdl));
    Scene s;
    build(s);
    t::pump_until([] { return false; }, 300);
    // Moved the way a window manager moves it: by the X server, behind the program's back.
    std::string id = "xdotool search --name '^Fintaro$' | head -1";
    std::string cmd = "xdotool windowmove $(" + id + ") 400 300";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(t::pump_until(
        [&] {
            RECT r;
            GetWindowRect(s.top, &r);
            return r.left == 400 && r.top == 300;
        },
        5000))
        << "the move was never seen";
    std::string click = "xdotool mousemove " + std::to_string(400 + 20 + 30) + " " + std::to_string(300 + 20 + 20) +
                        " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_TRUE(t::pump_until([&] { return s.clicks == 1; }, 5000)) << "the click landed elsewhere";
    std::system("xdotool mousemove 5 5");
    t::pump_until([] { return false; }, 300);
    auto shown = t::screen_pixels(400 + 25, 300 + 25, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], 0xFFDC00u);  // the red child, turned yellow by the click
    t::reset_window_manager();
    g_scene = nullptr;
}

}  // namespace
