// The sdl display on a real X server (CTest runs this under xvfb-run): a top-level window
// with child windows is shown, painted and clicked through the X server, and what the
// server shows equals the frame the headless display gets for the same window.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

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
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    ASSERT_STREQ(display::current().name(), "sdl");
    Scene on_screen;
    build(on_screen);
    ASSERT_TRUE(IsWindowVisible(on_screen.top));
    t::settle(300);  // the server maps the window

    ASSERT_TRUE(t::x_click_at({cx, cy}));
    ASSERT_TRUE(t::pump_until([&] { return on_screen.clicks == 1; }, 10000)) << "the click never arrived";
    t::x_move_to({5, 5});  // keep the pointer out of the picture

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
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    Scene s;
    build(s);
    t::settle(300);
    // Moved the way a window manager moves it: by the X server, behind the program's back.
    ASSERT_TRUE(t::xdo("windowmove " + std::to_string(t::x_window_id(s.top)) + " 400 300"));
    ASSERT_TRUE(t::pump_until(
        [&] {
            RECT r;
            GetWindowRect(s.top, &r);
            return r.left == 400 && r.top == 300;
        },
        5000))
        << "the move was never seen";
    ASSERT_TRUE(t::x_click_at({400 + 20 + 30, 300 + 20 + 20}));
    EXPECT_TRUE(t::pump_until([&] { return s.clicks == 1; }, 5000)) << "the click landed elsewhere";
    t::x_move_to({5, 5});
    t::settle(300);
    auto shown = t::screen_pixels(400 + 25, 300 + 25, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], 0xFFDC00u);  // the red child, turned yellow by the click
    t::reset_window_manager();
    g_scene = nullptr;
}

}  // namespace

namespace {

// The steps of the pointer still to take while the move loop runs: each is sent once the
// loop has taken the one before (the window hears WM_MOVING before it moves, so the next step
// happens while the window is still where it was), then the release.
int g_drag_steps = 0;
const char* g_drag_step = "mousemove_relative 5 3";

void drag_on() {
    t::xdo(g_drag_steps > 0 ? g_drag_step : "mouseup 1");
    --g_drag_steps;
}

// A window that starts the move loop from its client area, after letting the input that
// came meanwhile through, as the program's own title bars do.
LRESULT CALLBACK_drag(HWND h, UINT m, WPARAM w, LPARAM l) {
    if ((m == WM_ENTERSIZEMOVE || m == WM_MOVING) && g_drag_steps >= 0) drag_on();
    if (m == WM_LBUTTONDOWN) {
        DoEvents();
        ReleaseCapture();
        SendMessage(h, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Lets the button go when a drag stalls (a step the loop never heard of would leave it
// waiting for ever), so that the test ends and reports how far the window went.
class ReleaseWhenStalled {
public:
    ReleaseWhenStalled()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; }))
                  t::xdo("mouseup 1");
          }) {}
    ~ReleaseWhenStalled() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// Presses the button at the screen point (px, py) and lets the drag run (the window dragged
// sends its steps) until the window stands (dx, dy) from `before`, or stalls; false when the
// press could not be made.
bool drag(HWND h, int px, int py, const RECT& before, int dx, int dy) {
    ReleaseWhenStalled watchdog;
    if (!t::xdo("mousemove " + t::xdo_at({px, py}) + " mousedown 1")) return false;
    t::pump_until(
        [&] {
            t::sync_input();
            RECT after{};
            GetWindowRect(h, &after);
            return g_drag_steps < 0 && after.left == before.left + dx && after.top == before.top + dy;
        },
        20000);
    return true;
}

// The sdl display in use, on a fresh window manager, and the desktop's window manager up when
// the run started one (PELISK_TEST_WM).
::testing::AssertionResult sdl_display_up() {
    if (!t::use_sdl_display()) return ::testing::AssertionFailure() << "SDL cannot open the display";
    const std::string wm = t::test_window_manager();
    if (!wm.empty() && !t::wait_for_window_manager()) return ::testing::AssertionFailure() << wm << " never came up";
    return ::testing::AssertionSuccess();
}

// A drag by the caption moves the window as far as the pointer went, step by step as the
// X server reports it, with and without a window manager (PELISK_TEST_WM).
TEST(XvfbDrag, TheWindowFollowsThePointerExactly) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    ASSERT_TRUE(sdl_display_up());
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_drag;
    wc.lpszClassName = "XvfbDrag";
    wc.hbrBackground = CreateSolidBrush(RGB(40, 160, 70));
    RegisterClass(&wc);
    for (const char* how : {"caption", "client"}) {
        SCOPED_TRACE(how);
        const bool caption = std::string(how) == "caption";
        HWND h = CreateWindowEx(0, "XvfbDrag", "Arrastar",
                                caption ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_POPUP | WS_VISIBLE, 100, 100, 300, 200,
                                HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        ASSERT_TRUE(t::wait_shown(h, 30000));
        RECT before{};
        GetWindowRect(h, &before);
        const int px = before.left + 150, py = before.top + (caption ? 12 : 60);
        // Four steps of (5, 3) with the button held, then the release.
        g_drag_steps = 4;
        ASSERT_TRUE(drag(h, px, py, before, 20, 12)) << "xdotool failed";
        RECT after{};
        t::settle(300);  // nothing more moves it
        GetWindowRect(h, &after);
        EXPECT_EQ(after.left - before.left, 20);
        EXPECT_EQ(after.top - before.top, 12);
        // The server shows it there.
        EXPECT_TRUE(t::wait_shown(h, 20000));
        DestroyWindow(h);
    }
    t::x_move_to({5, 5});
    t::reset_window_manager();
}

// A window that shows one colour through and through: what the X server shows of it is known
// without asking it.
// Dragged, it lets the button go only once the X server has it at its last place, as a hand
// does: the server's reports that the window moved come before the release.
bool g_release_after_move = false;
LRESULT CALLBACK_plain(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_LBUTTONDOWN && GetWindow(h, GW_OWNER)) return CALLBACK_drag(h, m, w, l);
    if ((m == WM_ENTERSIZEMOVE || m == WM_MOVING) && g_drag_steps > 0) drag_on();
    else if (m == WM_MOVING && g_drag_steps == 0) g_release_after_move = true;
    if (m == WM_WINDOWPOSCHANGED && g_release_after_move) {
        g_release_after_move = false;
        display::current().sync();
        drag_on();
    }
    return DefWindowProc(h, m, w, l);
}

// A form dragged across the window below it (its owner, disabled while the form is up, as a
// modal form leaves it) by the form's client area: every part of the window the form uncovers
// shows the window again as the drag goes, with and without a window manager - none keeps
// the form's picture where the form was.
TEST(XvfbDrag, TheWindowBelowShowsAgainWhereTheFormLeft) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    ASSERT_TRUE(sdl_display_up());
    constexpr COLORREF below_colour = RGB(40, 160, 70), form_colour = RGB(30, 60, 220);
    g_release_after_move = false;
    WNDCLASS below_class;
    below_class.lpfnWndProc = CALLBACK_plain;
    below_class.lpszClassName = "XvfbBelow";
    below_class.hbrBackground = CreateSolidBrush(below_colour);
    RegisterClass(&below_class);
    WNDCLASS form_class = below_class;
    form_class.lpszClassName = "XvfbForm";
    form_class.hbrBackground = CreateSolidBrush(form_colour);
    RegisterClass(&form_class);
    HWND below = CreateWindowEx(0, "XvfbBelow", "Principal", WS_POPUP | WS_VISIBLE, 40, 40, 700, 500, HWND{}, HMENU{},
                                HINSTANCE{}, nullptr);
    ASSERT_TRUE(t::wait_shown(below, 30000));
    HWND form = CreateWindowEx(0, "XvfbForm", "Lançamento", WS_POPUP | WS_VISIBLE, 100, 100, 240, 180, below, HMENU{},
                               HINSTANCE{}, nullptr);
    EnableWindow(below, FALSE);
    ASSERT_TRUE(t::wait_shown(form, 30000));
    RECT before{};
    GetWindowRect(form, &before);
    // Four steps of (60, 50) with the button held, then the release: the form ends clear of
    // where it started, over the window still.
    g_drag_step = "mousemove_relative 60 50";
    g_drag_steps = 4;
    ASSERT_TRUE(drag(form, before.left + 30, before.top + 30, before, 240, 200)) << "xdotool failed";
    RECT after{};
    g_drag_step = "mousemove_relative 5 3";
    GetWindowRect(form, &after);
    ASSERT_EQ(after.left - before.left, 240);
    ASSERT_EQ(after.top - before.top, 200);
    t::x_move_to({5, 5});
    // Where the form stood at first, all of it now uncovered, shows the window below again.
    const int w = before.right - before.left, h = before.bottom - before.top;
    const std::vector<std::uint32_t> expected(static_cast<std::size_t>(w) * h, 0x28A046u);
    int differing = -1;
    t::settled_screen_pixels(before.left, before.top, w, h, expected, &differing, 5000);
    EXPECT_EQ(differing, 0) << "the window below still shows the form where it stood";
    EXPECT_TRUE(t::wait_shown(form, 20000));
    EXPECT_TRUE(IsWindow(form));
    DestroyWindow(form);
    DestroyWindow(below);
    t::reset_window_manager();
}

}  // namespace
