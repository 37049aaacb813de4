#include "platform/user/user_testing.h"

#include "platform/user/user_internal.h"

namespace win::testing {

using namespace wm;

void reset_window_manager() {
    auto& s = state();
    for (int guard = 0; guard < 100 && !s.top_levels.empty(); ++guard) {
        std::vector<std::uint32_t> tops = s.top_levels;
        for (auto id : tops) DestroyWindow(HWND{id});
    }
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
    s.cursor = POINT{};
    s.lock_update = 0;
    s.cursor_show_count = 0;
    s.cursor_handle = LoadCursor(HINSTANCE{}, IDC_ARROW);
    display::replace(display::make_headless());
}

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

COLORREF frame_pixel(HWND top, int x, int y) {
    auto* h = display::headless();
    if (!h) return CLR_INVALID;
    auto* w = h->window(top.id);
    if (!w || x < 0 || y < 0 || x >= w->frame_width || y >= w->frame_height) return CLR_INVALID;
    return detail::to_colorref(w->frame[static_cast<std::size_t>(y) * w->frame_width + x]);
}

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

}  // namespace win::testing
