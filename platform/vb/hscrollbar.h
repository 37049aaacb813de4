#pragma once
// vb::HScrollBar: the runtime's horizontal scroll bar, a window of the "SCROLLBAR" class whose
// whole area is the platform's standard horizontal bar (the window scroll-bar code draws and
// tracks it). Value moves by SmallChange (arrows) and LargeChange (page); Change is raised on
// every real change of Value, by the user or by code; Scroll while the thumb is dragged
// (Value follows the thumb), then Change once it is let go where it moved the value.

#include <cstdint>
#include <string>

#include "platform/vb/intrinsics.h"

namespace vb {

class HScrollBar : public Control {
public:
    std::string class_name() const override { return "HScrollBar"; }

    std::int32_t Min() const { return min_; }
    void Min(std::int32_t v);
    std::int32_t Max() const { return max_; }
    void Max(std::int32_t v);
    // Between Min and Max (either may be the larger), else error 380.
    std::int32_t Value() const { return value_; }
    void Value(std::int32_t v);
    std::int32_t SmallChange() const { return small_; }
    void SmallChange(std::int32_t v);
    std::int32_t LargeChange() const { return large_; }
    void LargeChange(std::int32_t v);

    com::Event<> Change, Scroll, GotFocus, LostFocus;

    bool can_get_focus() const override { return true; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;
    void on_got_focus() override { GotFocus.raise(); }
    void on_lost_focus() override { LostFocus.raise(); }
    void on_resize() override { sync_bar(); }
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return "SCROLLBAR"; }
    win::DWORD window_style() const override { return Control::window_style() | win::WS_HSCROLL; }
    void create_window(win::HWND parent) override;

private:
    // The bar's position for a value and back (a bar whose Min is above Max runs backwards).
    int pos_of(std::int32_t v) const { return min_ <= max_ ? v - min_ : min_ - v; }
    std::int32_t value_of(int pos) const { return min_ <= max_ ? min_ + pos : min_ - pos; }
    std::int32_t low() const { return min_ <= max_ ? min_ : max_; }
    std::int32_t high() const { return min_ <= max_ ? max_ : min_; }
    // Moves Value (clamped), with Change when it moved.
    void move_to(std::int32_t v);
    void sync_bar();
    std::int32_t min_ = 0, max_ = 32767, value_ = 0, small_ = 1, large_ = 1;
    bool dragging_ = false;
    std::int32_t drag_start_ = 0;
};

void register_scroll_bars();

}  // namespace vb
