/*
 * Keeps a scroll bar's value in step with its window and raises Change or Scroll as it moves. The
 * window works with positions counted from 0, while the control keeps values between Min and Max;
 * pos_of and value_of convert between them. Setters, arrow clicks and page clicks all end in
 * move_to, which clamps, stores, moves the thumb and raises Change. Dragging takes its own path:
 * Scroll is raised along the way and at most one Change at the end.
 */
#include "platform/vb/hscrollbar.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/user/scrollbar.h"

namespace vb {

namespace {

void check_range(std::int32_t v, const char* name) {
    // Values are held in 32 bits but kept within 16, so high() - low() cannot overflow and
    // write_properties can narrow them without loss.
    if (v < -32768 || v > 32767) invalid_property(name);
}

}  // namespace

void HScrollBar::create_window(win::HWND parent) {
    Control::create_window(parent);
    // Properties set before the window existed could not reach it; this hands them all over at
    // once.
    sync_bar();
}

void HScrollBar::sync_bar() {
    if (!hwnd_) return;
    win::SCROLLINFO si;
    // SIF_DISABLENOSCROLL greys the bar when there is nothing to scroll, where Windows would
    // otherwise hide it.
    si.fMask = win::SIF_RANGE | win::SIF_POS | win::SIF_PAGE | win::SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // A range of -100 to 100 becomes positions 0 to 200. With a page of 0 the thumb can reach the
    // last one.
    si.nMax = high() - low();
    si.nPage = 0;
    si.nPos = pos_of(value_);
    win::SetScrollInfo(hwnd_, win::SB_HORZ, &si, win::TRUE);
}

void HScrollBar::Min(std::int32_t v) {
    check_range(v, "Min");
    min_ = v;
    sync_bar();
    // A value left outside the new range is pulled to its nearest end, which raises Change: with
    // Max 100 and Value 5, setting Min to 10 moves Value to 10.
    move_to(std::clamp(value_, low(), high()));
}

void HScrollBar::Max(std::int32_t v) {
    check_range(v, "Max");
    max_ = v;
    sync_bar();
    move_to(std::clamp(value_, low(), high()));
}

void HScrollBar::SmallChange(std::int32_t v) {
    if (v < 1 || v > 32767) invalid_property("SmallChange");
    small_ = v;
}

void HScrollBar::LargeChange(std::int32_t v) {
    if (v < 1 || v > 32767) invalid_property("LargeChange");
    large_ = v;
}

void HScrollBar::Value(std::int32_t v) {
    // A value assigned from outside is refused when out of range, not clamped as a step of the bar
    // is.
    if (v < low() || v > high()) invalid_property("Value");
    move_to(v);
}

void HScrollBar::move_to(std::int32_t v) {
    v = std::clamp(v, low(), high());
    // No Change without a real change; this also ends the recursion when a Change handler assigns
    // the same value again.
    if (v == value_) return;
    value_ = v;
    if (hwnd_) win::SetScrollPos(hwnd_, win::SB_HORZ, pos_of(value_), win::TRUE);
    // Raised last, so a handler already sees the new value and thumb.
    Change.raise();
}

win::LRESULT HScrollBar::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (msg != win::WM_HSCROLL) return Control::window_proc(msg, w, l);
    // In design mode or when disabled, the message is swallowed and the value stays.
    if (!host() || !host()->host_user_mode() || !Control::Enabled()) return 0;
    const int code = static_cast<int>(w & 0xFFFF);
    // With Min 100 and Max 0, a click on the right arrow takes Value from 50 to 49.
    const int dir = min_ <= max_ ? 1 : -1;  // a backward bar moves Value the other way
    switch (code) {
    case win::SB_LINELEFT: move_to(value_ - dir * small_); break;
    case win::SB_LINERIGHT: move_to(value_ + dir * small_); break;
    case win::SB_PAGELEFT: move_to(value_ - dir * large_); break;
    // move_to clamps an overshoot: from 98 with LargeChange 5 and Max 100, the value stops at 100.
    case win::SB_PAGERIGHT: move_to(value_ + dir * large_); break;
    // Uses min_ rather than low(), because the left end stands for Min on a backward bar as well.
    case win::SB_LEFT: move_to(min_); break;
    case win::SB_RIGHT: move_to(max_); break;
    case win::SB_THUMBTRACK: {
        win::SCROLLINFO si;
        si.fMask = win::SIF_TRACKPOS;
        // The message carries only 16 bits of position; SIF_TRACKPOS gives the full number.
        win::GetScrollInfo(hwnd_, win::SB_HORZ, &si);
        if (!dragging_) {
            dragging_ = true;
            // The first tracking message remembers the value before the drag, for the comparison
            // when it ends.
            drag_start_ = value_;
        }
        const std::int32_t v = std::clamp(value_of(si.nTrackPos), low(), high());
        if (v != value_) {
            value_ = v;
            win::SetScrollPos(hwnd_, win::SB_HORZ, pos_of(value_), win::TRUE);
            Scroll.raise();
        }
        break;
    }
    case win::SB_THUMBPOSITION:
    case win::SB_ENDSCROLL:
        // Both codes can close one drag; clearing the flag before raising lets only the first
        // count. An end of scroll after an arrow click finds no drag and does nothing. A thumb
        // brought back to its start raises no Change.
        if (dragging_) {
            dragging_ = false;
            if (value_ != drag_start_) Change.raise();
        }
        break;
    default:
        break;
    }
    return 0;
}

void HScrollBar::read_properties(com::PropertyBag& bag) {
    auto read = [&](const char* name, std::int32_t def) {
        std::int32_t v = bag.read_integer(name, static_cast<std::int16_t>(def));
        return v;
    };
    // Both ends are stored before Value is checked, since low() and high() depend on them.
    min_ = read("Min", 0);
    max_ = read("Max", 32767);
    const std::int32_t s = read("SmallChange", 1), lc = read("LargeChange", 1), v = read("Value", 0);
    if (s < 1) invalid_property("SmallChange");
    if (lc < 1) invalid_property("LargeChange");
    small_ = s;
    large_ = lc;
    if (v < low() || v > high()) invalid_property("Value");
    value_ = v;  // a stored value raises no Change
    Control::Enabled(bag.read_bool("Enabled", true));
    sync_bar();
}

void HScrollBar::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Min", static_cast<std::int16_t>(min_), static_cast<std::int16_t>(0));
    bag.WriteProperty("Max", static_cast<std::int16_t>(max_), static_cast<std::int16_t>(32767));
    bag.WriteProperty("SmallChange", static_cast<std::int16_t>(small_), static_cast<std::int16_t>(1));
    bag.WriteProperty("LargeChange", static_cast<std::int16_t>(large_), static_cast<std::int16_t>(1));
    bag.WriteProperty("Value", static_cast<std::int16_t>(value_), static_cast<std::int16_t>(0));
    bag.WriteProperty("Enabled", Control::Enabled(), true);
}

const com::DispatchTable* HScrollBar::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("HScrollBar");
        add_extender_members(t);
        // Late-bound writes go through the public setters, so they meet the same range checks and
        // raise the same events.
        t.property<HScrollBar>("Value", 0, [](HScrollBar& c) -> vb::Variant { return c.Value(); },
                               [](HScrollBar& c, const vb::Variant& v) { c.Value(v.to_int32()); });
        t.property<HScrollBar>("Min", 0, [](HScrollBar& c) -> vb::Variant { return c.Min(); },
                               [](HScrollBar& c, const vb::Variant& v) { c.Min(v.to_int32()); });
        t.property<HScrollBar>("Max", 0, [](HScrollBar& c) -> vb::Variant { return c.Max(); },
                               [](HScrollBar& c, const vb::Variant& v) { c.Max(v.to_int32()); });
        return t;
    }();
    return &table;
}

void register_scroll_bars() {
    // The factory makes a new bar on each call and hands it over as a counted Control reference.
    register_control("HScrollBar", [] { return com::Ref<Control>(com::make_ref<HScrollBar>()); });
}

}  // namespace vb
