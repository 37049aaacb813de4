/*
 * Runs the standard scroll bars of a given window, where bar 0 is the horizontal one and 1 the
 * vertical one. Range, page and position live in the window's own scroll info and are read back
 * from there each time, while step sizes and the last reported positions are kept here. Create
 * attaches to the window and hooks its messages; WindowProc turns these into new positions through
 * Value, and ChangeCheck compares the result with last_ to decide whether to raise an event.
 * Detach removes the hooks, and runs before a new Create and on destruction.
 */
#include "pelisk2012/toolbartree/IAPP_ScrollBars.h"

#include "platform/user/flat_scrollbar.h"
#include "platform/user/scrollbar.h"

namespace pelisk {

namespace {

// Create and Detach both walk this list, so a message added here is hooked and unhooked alike.
constexpr win::UINT hooked[] = {win::WM_HSCROLL, win::WM_VSCROLL, win::WM_MOUSEWHEEL,
                                win::WM_NCLBUTTONDOWN, win::WM_NCMBUTTONDOWN, win::WM_NCRBUTTONDOWN};

// GetScrollInfo fills just the fields that mask asks for, so callers must read no others.
win::SCROLLINFO info_of(win::HWND hwnd, std::int32_t bar, win::UINT mask) {
    win::SCROLLINFO si;
    si.fMask = mask;
    win::GetScrollInfo(hwnd, bar, &si);
    return si;
}

}  // namespace

IAPP_ScrollBars::~IAPP_ScrollBars() { Detach(); }

void IAPP_ScrollBars::Create(win::HWND hwnd) {
    Detach();
    hwnd_ = hwnd;
    if (style_ != 0) {
        // Once set, this flag makes Style ignore nonzero values and sends Visible to the ordinary
        // ShowScrollBar.
        if (!win::flat_scroll_bars_available() || !win::InitializeFlatSB(hwnd_)) flat_unavailable_ = true;
        else Style(style_);
    } else {
        win::ShowScrollBar(hwnd_, win::SB_VERT, win::TRUE);
    }
    for (win::UINT m : hooked) HookWindowMessage(*this, hwnd_, m);
    std::int32_t lines = 0;
    win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The setting can be 0 (no wheel scrolling) or -1 when read as signed (a page at a time); both
    // become 3 lines.
    wheel_lines_ = lines < 1 ? 3 : lines;
    attached_ = true;
}

void IAPP_ScrollBars::Detach() {
    if (!hwnd_) return;
    for (win::UINT m : hooked) {
        // One hook that cannot be removed must not keep the others in place, and no exception may
        // leave here because the destructor calls this.
        try {
            UnhookWindowMessage(*this, hwnd_, m);
        } catch (...) {
        }
    }
    hwnd_ = win::HWND{};
    attached_ = false;
}

bool IAPP_ScrollBars::Enabled(std::int32_t bar) const { return valid(bar) && enabled_[bar]; }

void IAPP_ScrollBars::Enabled(std::int32_t bar, bool v) {
    if (!valid(bar)) return;
    enabled_[bar] = v;
    win::EnableScrollBar(hwnd_, static_cast<win::UINT>(bar), v ? win::ESB_ENABLE_BOTH : win::ESB_DISABLE_BOTH);
}

std::int32_t IAPP_ScrollBars::LargeChange(std::int32_t bar) const {
    return static_cast<std::int32_t>(info_of(hwnd_, bar, win::SIF_PAGE).nPage);
}

void IAPP_ScrollBars::LargeChange(std::int32_t bar, std::int32_t v) {
    win::SCROLLINFO si = info_of(hwnd_, bar, win::SIF_ALL);
    win::SCROLLINFO w;
    w.fMask = win::SIF_RANGE | win::SIF_PAGE;
    w.nMin = si.nMin;
    // The window's nMax includes the page, so it moves with the page to keep Max the same. With
    // nMax 110 and page 10, Max is 100; a new page of 20 gives nMax 120, and Max is still 100.
    w.nMax = si.nMax - static_cast<std::int32_t>(si.nPage) + v;
    w.nPage = static_cast<win::UINT>(v);
    win::SetScrollInfo(hwnd_, bar, &w, win::TRUE);
}

std::int32_t IAPP_ScrollBars::Max(std::int32_t bar) const {
    win::SCROLLINFO si = info_of(hwnd_, bar, win::SIF_RANGE | win::SIF_PAGE);
    return si.nMax - static_cast<std::int32_t>(si.nPage);
}

void IAPP_ScrollBars::Max(std::int32_t bar, std::int32_t v) {
    win::SCROLLINFO w;
    w.fMask = win::SIF_RANGE;
    // SIF_RANGE writes both ends at once, so the current minimum has to be passed along.
    w.nMin = Min(bar);
    w.nMax = v + LargeChange(bar);
    win::SetScrollInfo(hwnd_, bar, &w, win::TRUE);
    // A shorter range can make the window pull the position back, and that move is reported too.
    ChangeCheck(bar, false);
}

std::int32_t IAPP_ScrollBars::Min(std::int32_t bar) const { return info_of(hwnd_, bar, win::SIF_RANGE).nMin; }

void IAPP_ScrollBars::Min(std::int32_t bar, std::int32_t v) {
    win::SCROLLINFO w;
    w.fMask = win::SIF_RANGE;
    w.nMin = v;
    // Max has the page taken off, so adding it back gives the unchanged nMax: 10 + 100 = 110.
    w.nMax = LargeChange(bar) + Max(bar);
    win::SetScrollInfo(hwnd_, bar, &w, win::TRUE);
}

void IAPP_ScrollBars::Orientation(std::int32_t v) {
    orientation_ = v;
    // 0 shows the horizontal bar, 1 the vertical, 2 both; any other value hides both.
    win::ShowScrollBar(hwnd_, win::SB_HORZ, v == 0 || v == 2);
    win::ShowScrollBar(hwnd_, win::SB_VERT, v == 1 || v == 2);
}

std::int32_t IAPP_ScrollBars::SmallChange(std::int32_t bar) const { return valid(bar) ? small_[bar] : 0; }

void IAPP_ScrollBars::SmallChange(std::int32_t bar, std::int32_t v) {
    if (valid(bar)) small_[bar] = v;
}

void IAPP_ScrollBars::Style(std::int32_t v) {
    if (v != 0 && flat_unavailable_) return;
    win::ShowScrollBar(hwnd_, win::SB_VERT, win::TRUE);
    style_ = v;
}

std::int32_t IAPP_ScrollBars::Value(std::int32_t bar) const { return info_of(hwnd_, bar, win::SIF_POS).nPos; }

void IAPP_ScrollBars::Value(std::int32_t bar, std::int32_t v) {
    if (v == Value(bar)) return;
    win::SCROLLINFO w;
    w.fMask = win::SIF_POS;
    w.nPos = v;
    win::SetScrollInfo(hwnd_, bar, &w, win::TRUE);
    // SetScrollInfo may clamp v to the range, so ChangeCheck reads the position back instead of
    // using v.
    ChangeCheck(bar, false);
}

bool IAPP_ScrollBars::Visible(std::int32_t bar) const { return valid(bar) && visible_[bar]; }

void IAPP_ScrollBars::Visible(std::int32_t bar, bool v) {
    if (!valid(bar)) return;
    visible_[bar] = v;
    if (!flat_unavailable_ && win::flat_scroll_bars_available()) win::FlatSB_ShowScrollBar(hwnd_, bar, v);
    else win::ShowScrollBar(hwnd_, bar, v);
}

// bar indexes last_ directly and must be 0 or 1. last_ is updated after the event from a fresh
// read, so it also takes in a position that a handler has set meanwhile.
void IAPP_ScrollBars::ChangeCheck(std::int32_t bar, bool tracking) {
    std::int32_t v = Value(bar);
    if (v == last_[bar]) return;
    // The event gets a copy, so bar still names the same bar when last_ is written.
    std::int32_t b = bar;
    if (tracking) Scroll.raise(b);
    else Change.raise(b);
    last_[bar] = Value(bar);
}

win::LRESULT IAPP_ScrollBars::WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM) {
    if (msg == win::WM_HSCROLL || msg == win::WM_VSCROLL) {
        std::int32_t bar = msg == win::WM_HSCROLL ? 0 : 1;
        switch (static_cast<int>(wParam & 0xFFFF)) {
        case win::SB_LINEUP: {
            std::int32_t v = Value(bar) - SmallChange(bar);
            // With Min 0, position 3 and a step of 5, the result -2 becomes 0.
            if (v < Min(bar)) v = Min(bar);
            Value(bar, v);
            ChangeCheck(bar, false);
            break;
        }
        case win::SB_LINEDOWN:
            // The step is the bar's SmallChange, as on the way up.
            Value(bar, Value(bar) + SmallChange(bar));
            ChangeCheck(bar, false);
            break;
        case win::SB_PAGEUP:
            // The page moves have no clamp of their own; SetScrollInfo holds the position within
            // the range.
            Value(bar, Value(bar) - LargeChange(bar));
            ChangeCheck(bar, false);
            break;
        case win::SB_PAGEDOWN:
            Value(bar, Value(bar) + LargeChange(bar));
            ChangeCheck(bar, false);
            break;
        // Nothing is left to do on release, as SB_THUMBTRACK has already moved the position during
        // the drag.
        case win::SB_THUMBPOSITION: break;
        case win::SB_THUMBTRACK:
            // The message itself carries just 16 bits of the thumb position, so 70000 would arrive
            // as 4464; the scroll info has the full value.
            Value(bar, info_of(hwnd, bar, win::SIF_TRACKPOS).nTrackPos);
            ChangeCheck(bar, true);
            break;
        case win::SB_TOP:
            Value(bar, Min(bar));
            ChangeCheck(bar, false);
            break;
        case win::SB_BOTTOM:
            Value(bar, Max(bar));
            ChangeCheck(bar, false);
            break;
        case win::SB_ENDSCROLL: ChangeCheck(bar, false); break;
        default: break;
        }
        return 0;
    }
    if (msg == win::WM_MOUSEWHEEL) {
        // The high word is signed: without the cast, a turn of -120 would read as 65416.
        std::int32_t delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
        std::int32_t bar = 1;
        // Turning the wheel away from the user gives a positive delta and must lower the position,
        // hence the minus. With delta 120, a step of 5 and 3 lines, amount is -15. A delta smaller
        // than 120 divides to 0, which raises the event but moves nothing.
        std::int32_t amount = (-delta / 120) * SmallChange(1) * wheel_lines_;
        MouseWheel.raise(bar, amount);
        if (amount != 0) {
            Value(1, Value(1) + amount);
            return 1;
        }
        return 0;
    }
    if (msg == win::WM_NCLBUTTONDOWN || msg == win::WM_NCRBUTTONDOWN) {
        std::int32_t button = msg == win::WM_NCLBUTTONDOWN ? 1 : 2;
        std::int32_t bar;
        // For these messages wParam is the hit-test code; a click on a border or the caption
        // raises no event.
        if (wParam == static_cast<win::WPARAM>(win::HTHSCROLL)) bar = 0;
        else if (wParam == static_cast<win::WPARAM>(win::HTVSCROLL)) bar = 1;
        else return 0;
        ScrollClick.raise(bar, button);
    }
    return 0;
}

}  // namespace pelisk
