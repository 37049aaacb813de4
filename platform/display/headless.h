#pragma once
// The headless backend: a virtual 1920x1080 screen with no device behind it. It keeps the
// last frame shown for each window so tests can compare pixels, and runs on a virtual clock
// that a wait moves forward at once, so timers fire in tests without real waiting.

#include <map>
#include <vector>

#include "platform/display/display.h"

namespace display {

class HeadlessBackend : public Backend {
public:
    struct Window {
        WindowSetup setup;
        bool visible = false;
        std::uint8_t opacity = 255;
        bool topmost = false;
        bool urgent = false;
        std::vector<std::uint32_t> frame;  // width*height, rows top-down
        int frame_width = 0, frame_height = 0;
        int presents = 0;
        Rect last_dirty;
        std::optional<std::vector<Rect>> shape;
        std::uint32_t owner = 0;
        bool modal = false;
        bool minimized = false;  // minimised (not visible) until shown again
    };

    const char* name() const override { return "headless"; }
    Rect screen_rect() const override { return {0, 0, 1920, 1080}; }
    Rect work_area() const override { return {0, 0, 1920, 1040}; }

    bool create_window(std::uint32_t id, const WindowSetup& setup) override;
    void destroy_window(std::uint32_t id) override;
    void show_window(std::uint32_t id, bool visible, bool activate) override;
    void minimize_window(std::uint32_t id) override;
    void move_window(std::uint32_t id, const Rect& rect) override;
    void raise_window(std::uint32_t id) override;
    void restack_above(std::uint32_t id) override { raise_window(id); }
    void set_owner(std::uint32_t id, std::uint32_t owner, bool modal) override {
        if (auto it = windows_.find(id); it != windows_.end()) {
            it->second.owner = owner;
            it->second.modal = modal;
        }
    }
    void set_opacity(std::uint32_t id, std::uint8_t alpha) override;
    void set_topmost(std::uint32_t id, bool topmost) override;
    void set_title(std::uint32_t id, const std::string& title) override;
    void set_urgent(std::uint32_t id, bool urgent) override {
        if (auto it = windows_.find(id); it != windows_.end()) it->second.urgent = urgent;
    }
    void present(std::uint32_t id, const FrameView& frame, const Rect& dirty) override;
    void set_shape(std::uint32_t id, const std::optional<std::vector<Rect>>& rects) override;

    void set_capture(bool captured) override { captured_ = captured; }
    void set_cursor(Cursor cursor) override { cursor_ = cursor; }
    void show_cursor(bool visible) override { cursor_visible_ = visible; }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_x() const override { return cursor_x_; }
    int cursor_y() const override { return cursor_y_; }
    void warp_cursor(int x, int y) override { cursor_x_ = x; cursor_y_ = y; }

    std::optional<std::string> clipboard_text() override { return clipboard_; }
    bool set_clipboard_text(const std::string& text) override { clipboard_ = text; return true; }

    std::uint32_t now() const override { return clock_; }
    bool wait_event(Event& out, int timeout_ms) override;
    void post_event(Event event) override;

    // Test helpers.
    const Window* window(std::uint32_t id) const;
    const std::vector<std::uint32_t>& stacking() const { return stacking_; }  // bottom first
    bool captured() const { return captured_; }
    Cursor cursor() const { return cursor_; }
    void advance(std::uint32_t ms) { clock_ += ms; }
    std::size_t pending() const { return queue_.size(); }

private:
    std::map<std::uint32_t, Window> windows_;
    std::vector<std::uint32_t> stacking_;
    std::deque<Event> queue_;
    std::optional<std::string> clipboard_;
    std::uint32_t clock_ = 1000;
    int cursor_x_ = 0, cursor_y_ = 0;
    bool captured_ = false;
    Cursor cursor_ = Cursor::Arrow;
    bool cursor_visible_ = true;
};

// The headless backend in use, or null when another backend is in use.
HeadlessBackend* headless();

}  // namespace display
