/*
 * Drives the window manager from tests: it clears the shared state, queues made-up input on the
 * current display and reads pixels back from surfaces, frames and the screen. An injected event
 * only enters the display's queue, so nothing happens until pump or another helper that runs
 * DoEvents handles it. The pixel helpers read different stages: the window's own surface, the
 * frame the headless display holds, or a frame composed on the spot. The waiting helpers alternate
 * DoEvents with short sleeps until a condition holds or a steady-clock deadline passes.
 */
#include "platform/user/user_testing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/user/session_end.h"
#include "platform/user/user_internal.h"

namespace win::testing {

using namespace wm;

void reset_window_manager() {
    auto& s = state();
    // Destroying runs window procedures, which may create further windows, so passes repeat until
    // the list is empty; 100 passes end it even if a procedure keeps making new ones. Each pass
    // walks a copy because DestroyWindow edits top_levels.
    for (int guard = 0; guard < 100 && !s.top_levels.empty(); ++guard) {
        std::vector<std::uint32_t> tops = s.top_levels;
        for (auto id : tops) DestroyWindow(HWND{id});
    }
    // Cleared after the windows are gone, because the messages of their destruction may have
    // posted more.
    s.posted.clear();
    s.input.clear();
    s.timers.clear();
    s.quit_posted = false;
    s.capture = s.focus = s.active = 0;
    s.track_window = 0;
    s.track_flags = 0;
    s.hover_due = 0;
    s.last_click_msg = 0;
    s.last_click_window = 0;
    std::fill(std::begin(s.keys), std::end(s.keys), 0);
    s.key_text_window = 0;
    s.key_text_vk = 0;
    s.cursor = POINT{};
    s.lock_update = 0;
    s.cursor_show_count = 0;
    s.cursor_handle = LoadCursor(HINSTANCE{}, IDC_ARROW);
    reset_session_end();
    // Replaced last, so the windows destroyed above are still taken off the display that showed
    // them.
    display::replace(display::make_headless());
}

// If the current display is of another kind, a headless one takes its place, so calling this in a
// test on a real display switches that test away from it.
display::HeadlessBackend& headless_display() {
    auto* h = display::headless();
    if (!h) {
        display::replace(display::make_headless());
        h = display::headless();
    }
    return *h;
}

namespace {
void post(display::Event ev) { display::current().post_event(std::move(ev)); }
}  // namespace

void move_mouse(int x, int y) {
    display::Event ev;
    ev.kind = display::EventKind::MouseMove;
    ev.x = x;
    ev.y = y;
    post(ev);
}

void press(int x, int y, display::Button button) {
    display::Event ev;
    ev.kind = display::EventKind::ButtonDown;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    post(ev);
}

void release(int x, int y, display::Button button) {
    display::Event ev;
    ev.kind = display::EventKind::ButtonUp;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    post(ev);
}

void click(int x, int y, display::Button button) {
    move_mouse(x, y);
    press(x, y, button);
    release(x, y, button);
}

void wheel(int x, int y, int delta) {
    display::Event ev;
    ev.kind = display::EventKind::Wheel;
    ev.x = x;
    ev.y = y;
    ev.wheel_delta = delta;
    post(ev);
}

void drop_files(int x, int y, const std::string& names) {
    display::Event ev;
    ev.kind = display::EventKind::DropFiles;
    ev.x = x;
    ev.y = y;
    ev.text = names;
    post(ev);
}

void key_down(int vk) {
    display::Event ev;
    ev.kind = display::EventKind::KeyDown;
    ev.vk = static_cast<std::uint32_t>(vk);
    post(ev);
}

void key_up(int vk) {
    display::Event ev;
    ev.kind = display::EventKind::KeyUp;
    ev.vk = static_cast<std::uint32_t>(vk);
    post(ev);
}

void type_text(const std::string& utf8) {
    display::Event ev;
    ev.kind = display::EventKind::Text;
    ev.text = utf8;
    post(ev);
}

POINT screen_point(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

void pump() { DoEvents(); }

COLORREF surface_pixel(HWND hwnd, int x, int y) {
    Window* w = find(hwnd);
    if (!w || x < 0 || y < 0 || x >= w->surface_width || y >= w->surface_height) return CLR_INVALID;
    return detail::to_colorref(w->pixels[static_cast<std::size_t>(y) * w->surface_width + x]);
}

// Reads what the display was last given and composes nothing, so drawing that is still pending
// shows only after a pump.
COLORREF frame_pixel(HWND top, int x, int y) {
    auto* h = display::headless();
    if (!h) return CLR_INVALID;
    auto* w = h->window(top.id);
    if (!w || x < 0 || y < 0 || x >= w->frame_width || y >= w->frame_height) return CLR_INVALID;
    return detail::to_colorref(w->frame[static_cast<std::size_t>(y) * w->frame_width + x]);
}

// Pending dirty parts of every window are flushed first; then the whole of this frame is marked
// dirty, so compose rebuilds all of it rather than the changed parts.
std::vector<std::uint32_t> composed_frame(HWND top, int* width, int* height) {
    Window* w = find(top);
    if (!w) return {};
    flush_frames();
    mark_frame_dirty_all(*w);
    compose(*w);
    if (width) *width = w->frame_width;
    if (height) *height = w->frame_height;
    return w->frame;
}

void recompose_whole_frame(HWND top) {
    Window* w = find(top);
    if (!w) return;
    mark_frame_dirty_all(*w);
    compose(*w);
}

namespace {

// Compares colours only: 0xFF102030 equals 0x00102030, as the top byte is masked off. Different
// sizes give -1, which is how a failed, empty screen read shows up.
bool frames_equal(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int* differing) {
    int diff = -1;
    if (a.size() == b.size()) {
        diff = 0;
        for (std::size_t i = 0; i < a.size(); ++i) diff += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    }
    if (differing) *differing = diff;
    return diff == 0;
}

}  // namespace

// The condition is tried once more after the deadline, so even with ms at 0 it gets one pump and
// one check.
bool pump_until(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        DoEvents();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DoEvents();
    return done();
}

void sync_input() {
    display::current().sync();
    DoEvents();
}

std::vector<std::uint32_t> settled_screen_pixels(int x, int y, int w, int h, const std::vector<std::uint32_t>& expected,
                                                 int* differing, int ms) {
    std::vector<std::uint32_t> shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        DoEvents();
        shown = screen_pixels(x, y, w, h);
        if (frames_equal(shown, expected, differing) || std::chrono::steady_clock::now() >= end) return shown;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool wait_shown(HWND top, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        DoEvents();
        RECT r{};
        int w = 0, h = 0;
        if (GetWindowRect(top, &r)) {
            std::vector<std::uint32_t> frame = composed_frame(top, &w, &h);
            // A window larger than the screen is compared where the screen shows it.
            const int x0 = std::max<int>(0, -r.left), y0 = std::max<int>(0, -r.top);
            // The visible size ends at the screen edge. With left -4, width 808 and a screen 800
            // wide, x0 is 4 and vw is min(808, 804) - 4 = 800.
            const int vw = std::min(w, GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(r.left)) - x0;
            const int vh = std::min(h, GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(r.top)) - y0;
            if (!frame.empty() && vw > 0 && vh > 0 && (vw != w || vh != h)) {
                std::vector<std::uint32_t> part;
                part.reserve(static_cast<std::size_t>(vw) * vh);
                // Cuts the visible rows and columns out of the frame, so that both sides of the
                // comparison have the same size.
                for (int y = y0; y < y0 + vh; ++y)
                    part.insert(part.end(), frame.begin() + static_cast<std::ptrdiff_t>(y) * w + x0,
                                frame.begin() + static_cast<std::ptrdiff_t>(y) * w + x0 + vw);
                frame = std::move(part);
            }
            if (!frame.empty() && vw > 0 && vh > 0 &&
                frames_equal(screen_pixels(r.left + x0, r.top + y0, vw, vh), frame, nullptr))
                return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace win::testing
