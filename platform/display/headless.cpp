/*
 * Stands in for a display with plain memory: windows are records in `windows_`, their order a list
 * of ids in `stacking_` with the front one last. Presented frames are copied into the records,
 * where `window` lets a caller read them back. Input comes only from `post_event` and leaves
 * through `wait_event` in the same order. Time is a counter that moves when a wait finds the queue
 * empty, so timeouts pass without sleeping.
 */
#include "platform/display/headless.h"

#include <algorithm>

namespace display {

bool HeadlessBackend::create_window(std::uint32_t id, const WindowSetup& setup) {
    Window w;
    w.setup = setup;
    w.topmost = setup.topmost;
    windows_[id] = std::move(w);
    stacking_.push_back(id);
    return true;
}

void HeadlessBackend::destroy_window(std::uint32_t id) {
    windows_.erase(id);
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), id), stacking_.end());
}

void HeadlessBackend::show_window(std::uint32_t id, bool visible, bool activate) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.visible = visible;
    // Hiding leaves `minimized` as it was; only showing the window clears it.
    if (visible) it->second.minimized = false;
    if (visible && activate) raise_window(id);
}

void HeadlessBackend::minimize_window(std::uint32_t id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.visible = false;
    it->second.minimized = true;
}

void HeadlessBackend::move_window(std::uint32_t id, const Rect& rect) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.setup.rect = rect;
}

void HeadlessBackend::raise_window(std::uint32_t id) {
    auto it = std::find(stacking_.begin(), stacking_.end(), id);
    if (it == stacking_.end()) return;
    stacking_.erase(it);
    stacking_.push_back(id);
}

void HeadlessBackend::set_opacity(std::uint32_t id, std::uint8_t alpha) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.opacity = alpha;
}

// Only the flag is kept: `stacking_` is not reordered, and `raise_window` does not look at it.
void HeadlessBackend::set_topmost(std::uint32_t id, bool topmost) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.topmost = topmost;
}

void HeadlessBackend::set_title(std::uint32_t id, const std::string& title) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.setup.title = title;
}

void HeadlessBackend::present(std::uint32_t id, const FrameView& frame, const Rect& dirty) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    Window& w = it->second;
    if (w.frame_width != frame.width || w.frame_height != frame.height) {
        // The copy is packed, its rows `frame.width` apart, while the source rows are
        // `frame.stride` apart.
        w.frame_width = frame.width;
        w.frame_height = frame.height;
        w.frame.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
        // A new size means the whole frame is new.
        for (int y = 0; y < frame.height; ++y)
            std::copy_n(frame.pixels + static_cast<std::size_t>(y) * frame.stride, frame.width,
                        w.frame.begin() + static_cast<std::ptrdiff_t>(y) * frame.width);
    } else {
        // Clipped to the frame so that the copy stays inside both buffers. In a 4x3 frame, dirty
        // {1, 1, 3, 2} gives l=1, r=3, t=1, b=2: two pixels of row 1, stored at indexes 5 and 6.
        int l = std::max(0, dirty.left), t = std::max(0, dirty.top);
        int r = std::min(frame.width, dirty.right), b = std::min(frame.height, dirty.bottom);
        for (int y = t; y < b; ++y)
            std::copy_n(frame.pixels + static_cast<std::size_t>(y) * frame.stride + l, std::max(0, r - l),
                        w.frame.begin() + static_cast<std::ptrdiff_t>(y) * frame.width + l);
    }
    w.presents++;
    // Kept as the caller gave it, before clipping.
    w.last_dirty = dirty;
}

bool HeadlessBackend::wait_event(Event& out, int timeout_ms) {
    if (!queue_.empty()) {
        out = std::move(queue_.front());
        queue_.pop_front();
        if (out.kind == EventKind::MouseMove || out.kind == EventKind::ButtonDown ||
            out.kind == EventKind::ButtonUp || out.kind == EventKind::Wheel) {
            // The pointer moves when the event is taken, not when it is posted, so it matches the
            // event being handled.
            cursor_x_ = out.x;
            cursor_y_ = out.y;
        }
        return true;
    }
    // Nothing can arrive while we wait: the virtual clock jumps to the end of the wait.
    if (timeout_ms > 0) clock_ += static_cast<std::uint32_t>(timeout_ms);
    return false;
}

void HeadlessBackend::post_event(Event event) {
    // Zero counts as no time given; the stamp is the clock at posting, not at taking.
    if (event.time == 0) event.time = clock_;
    queue_.push_back(std::move(event));
}

void HeadlessBackend::set_shape(std::uint32_t id, const std::optional<std::vector<Rect>>& rects) {
    auto it = windows_.find(id);
    if (it != windows_.end()) it->second.shape = rects;
}

const HeadlessBackend::Window* HeadlessBackend::window(std::uint32_t id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

// Null when another backend is in use; the call itself makes a backend if there is none yet.
HeadlessBackend* headless() { return dynamic_cast<HeadlessBackend*>(&current()); }

std::unique_ptr<Backend> make_headless() { return std::make_unique<HeadlessBackend>(); }

}  // namespace display
