// The standard scroll bars: their values per window, their place in the non-client area,
// their drawing in the system look, and the mouse tracking on them. Tracking does not run a
// loop of its own: while a bar holds the capture, the dispatcher hands it the window's mouse
// messages, and a timer repeats the arrows and the page parts; so the program's own message
// loop (and a test's pump) keeps running while a button is held on a bar.
#include "platform/user/scrollbar.h"

#include <algorithm>
#include <unordered_map>

#include "platform/gdi/user_drawing.h"
#include "platform/user/user_internal.h"

namespace win {
namespace wm {
namespace {

// One id serves both the first delay and the later repeats, so a single KillTimer stops whichever
// is running.
constexpr UINT_PTR track_timer = 0xED5B;
constexpr UINT first_repeat_ms = 200;
constexpr UINT repeat_ms = 50;
// A floor for a thumb sized from the page; a bar with page 0 takes its thumb length from the
// system metrics instead.
constexpr int min_thumb = 8;

// The range includes both ends: 0 to 100 is 101 positions. A page of 0 means that none was given,
// and the thumb then has a fixed size.
struct Bar {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    UINT disabled = 0;        // ESB_ flags set by EnableScrollBar
    bool unneeded = false;    // disabled because the page covers the range (SIF_DISABLENOSCROLL)
    bool touched = false;     // values were given
};

// Any value other than SB_VERT yields the horizontal bar, so SB_BOTH and SB_CTL must be sorted out
// before calling of().
struct Bars {
    Bar horz, vert;
    Bar& of(int bar) { return bar == SB_VERT ? vert : horz; }
};

// Keyed by window id. The map is never deleted, so it stays usable while static objects are
// destroyed at exit. A Bar reference into it lasts until scrollbar_forget erases the window's
// entry, which can happen inside any message sent to the window.
std::unordered_map<std::uint32_t, Bars>& table() {
    static auto* t = new std::unordered_map<std::uint32_t, Bars>();
    return *t;
}

enum Part { None = 0, Arrow1 = 1, Page1 = 2, Thumb = 3, Page2 = 4, Arrow2 = 5 };

// There is one track for the whole program, as there is one capture. grab and track_pos matter for
// a thumb drag; pt and over serve the arrows and page parts.
struct Track {
    bool active = false;
    std::uint32_t hwnd = 0;
    int bar = SB_VERT;
    Part part = None;
    POINT pt{};          // the pointer, window coordinates
    int grab = 0;        // pointer's distance from the thumb's start when it was taken
    int track_pos = 0;
    bool over = true;    // the pointer is over the pressed part
} track;

DWORD style_bit(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// unneeded overrides the EnableScrollBar flags without overwriting them, so they apply again once
// the range needs the bar.
UINT effective_disabled(const Bar& b) { return b.unneeded ? ESB_DISABLE_BOTH : b.disabled; }

// The last position still shows a full page: range 0 to 100 with page 10 ends at 100 - 9 = 91.
// Pages 0 and 1 both leave max itself reachable.
int max_pos(const Bar& b) { return b.max - std::max<int>(static_cast<int>(b.page) - 1, 0); }

// With range 0 to 9, page 9 needs a bar (9 <= 9) and page 10 does not (10 <= 9 fails). The 64-bit
// difference keeps a range from a large negative to a large positive value from overflowing.
bool needed(const Bar& b) { return b.max > b.min && static_cast<long long>(b.page) <= static_cast<long long>(b.max) - b.min; }

// Cuts the page first, since the highest position depends on it: range 0 to 9 with page 50 becomes
// page 10, which leaves 0 as the only position.
void clamp(Bar& b) {
    if (b.max >= b.min) {
        long long span = static_cast<long long>(b.max) - b.min + 1;
        if (static_cast<long long>(b.page) > span) b.page = static_cast<UINT>(span);
    }
    // std::clamp requires its lower bound not to exceed the upper one; the inner max guarantees
    // that.
    b.pos = std::clamp(b.pos, b.min, std::max(b.min, max_pos(b)));
}

// The bar's rectangle, window coordinates.
RECT bar_rect(const Window& w, int bar) {
    // The client rectangle is in window coordinates and already excludes the bars, so a bar starts
    // at its edge and is cut off where the window ends.
    const RECT& c = w.client;
    if (bar == SB_VERT) {
        int right = std::min<int>(c.right + GetSystemMetrics(SM_CXVSCROLL), w.width());
        return RECT{c.right, c.top, right, c.bottom};
    }
    int bottom = std::min<int>(c.bottom + GetSystemMetrics(SM_CYHSCROLL), w.height());
    return RECT{c.left, c.bottom, c.right, bottom};
}

// Without has_thumb the arrows and the shaft are still valid, but thumb is an empty rectangle that
// must not be used for hit tests or drawing.
struct Layout {
    RECT arrow1{}, arrow2{}, track{}, thumb{};
    bool has_thumb = false;
    int track_len = 0, thumb_len = 0;
};

// Coordinates along the bar: y for a vertical bar, x for a horizontal one.
int along(const RECT& r, bool vert, bool start) { return vert ? (start ? r.top : r.bottom) : (start ? r.left : r.right); }

// Takes a and b along the bar and keeps the extent of r across it, so the layout code need not
// treat the two directions separately.
RECT span_rect(const RECT& r, bool vert, int a, int b) {
    return vert ? RECT{r.left, a, r.right, b} : RECT{a, r.top, b, r.bottom};
}

Layout layout(const Window& w, int bar, const Bar& b, int pos) {
    Layout l;
    bool vert = bar == SB_VERT;
    RECT r = bar_rect(w, bar);
    int s = along(r, vert, true), e = along(r, vert, false);
    int len = std::max(0, e - s);
    int arrow = vert ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    // Arrows share a bar too short for both: a length of 25 gives 12 each and leaves a shaft of 1.
    if (len < 2 * arrow) arrow = len / 2;
    l.arrow1 = span_rect(r, vert, s, s + arrow);
    l.arrow2 = span_rect(r, vert, e - arrow, e);
    l.track = span_rect(r, vert, s + arrow, e - arrow);
    l.track_len = std::max(0, e - s - 2 * arrow);
    // Returns after the arrows and the shaft are placed, so a disabled bar can still be drawn,
    // without a thumb.
    if (effective_disabled(b) == ESB_DISABLE_BOTH || b.max <= b.min) return l;
    long long range = static_cast<long long>(b.max) - b.min + 1;
    // The thumb takes the page's share of the shaft: a shaft of 200 with range 0 to 99 and page 10
    // gives 200 * 10 / 100 = 20. Page 1 would give 2 and is raised to min_thumb.
    int thumb = b.page ? static_cast<int>(std::max<long long>(l.track_len * static_cast<long long>(b.page) / range, min_thumb))
                       : (vert ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB));
    // With no room for a thumb there are no page parts either: part_at answers None for the shaft,
    // and only the arrows work.
    if (thumb > l.track_len) return l;
    l.thumb_len = thumb;
    int mp = max_pos(b);
    int off = 0;
    // Spreads the positions over the free part of the shaft. With shaft 200, thumb 20 and highest
    // position 90, position 45 lies at 180 * 45 / 90 = 90. The test also avoids dividing by zero
    // when there is a single position.
    if (mp > b.min)
        off = static_cast<int>(static_cast<long long>(l.track_len - thumb) * (std::clamp(pos, b.min, mp) - b.min) / (mp - b.min));
    int ts = s + arrow + off;
    l.thumb = span_rect(r, vert, ts, ts + thumb);
    l.has_thumb = true;
    return l;
}

// The right and bottom edges are outside, so parts that touch never both claim a pixel.
bool in(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

Part part_at(const Layout& l, int bar, POINT p) {
    bool vert = bar == SB_VERT;
    if (in(l.arrow1, p)) return Arrow1;
    if (in(l.arrow2, p)) return Arrow2;
    if (!in(l.track, p)) return None;
    if (!l.has_thumb) return None;
    int v = vert ? p.y : p.x;
    if (v < along(l.thumb, vert, true)) return Page1;
    if (v >= along(l.thumb, vert, false)) return Page2;
    return Thumb;
}

// ---- drawing ----------------------------------------------------------------------------

void fill(Window& w, RECT r, COLORREF c) {
    // The rows are written straight into the window's pixels, so the rectangle must first be cut
    // to the surface.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w.surface_width);
    r.bottom = std::min<LONG>(r.bottom, w.surface_height);
    std::uint32_t px = detail::to_pixel(c);
    w.surface_drawn = true;
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(w.pixels.data() + static_cast<std::size_t>(y) * w.surface_width + r.left, std::max<LONG>(0, r.right - r.left), px);
}

// The shaft's halftone of two colours.
void fill_checker(Window& w, RECT r, COLORREF a, COLORREF b) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w.surface_width);
    r.bottom = std::min<LONG>(r.bottom, w.surface_height);
    std::uint32_t pa = detail::to_pixel(a), pb = detail::to_pixel(b);
    w.surface_drawn = true;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = w.pixels.data() + static_cast<std::size_t>(y) * w.surface_width;
        // The parity comes from window coordinates, not from the rectangle's corner, so a pressed
        // page part keeps the same grid as the shaft around it.
        for (int x = r.left; x < r.right; ++x) row[x] = ((x + y) & 1) ? pb : pa;
    }
}

// Draws in layers: the shaft goes directly into the pixels, then the pressed page part over it,
// then the arrows and the thumb through a window DC. A bar whose style bit is off, or a window
// without a surface, is left alone.
void paint_bar(Window& w, int bar) {
    if (!(w.style & style_bit(bar)) || w.pixels.empty()) return;
    RECT r = bar_rect(w, bar);
    if (r.right <= r.left || r.bottom <= r.top) return;
    Bars& bs = table()[w.id];
    Bar& b = bs.of(bar);
    bool vert = bar == SB_VERT;
    bool tracking = track.active && track.hwnd == w.id && track.bar == bar;
    // During a drag the thumb follows the pointer, although b.pos changes only when the program
    // sets it.
    int pos = tracking && track.part == Thumb ? track.track_pos : b.pos;
    Layout l = layout(w, bar, b, pos);
    UINT dis = effective_disabled(b);
    auto arrow_state = [&](Part p, UINT glyph, UINT dis_bit) {
        UINT st = glyph;
        if (dis & dis_bit) st |= DFCS_INACTIVE;
        // A pressed arrow looks pushed only while the pointer is over it, so sliding off shows it
        // released though tracking goes on.
        if (tracking && track.part == p && track.over) st |= DFCS_PUSHED | DFCS_FLAT;
        return st;
    };
    fill_checker(w, l.track, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DHIGHLIGHT));
    // The pressed page part is the stretch between the thumb and the arrow on that side.
    if (l.has_thumb && tracking && track.over && (track.part == Page1 || track.part == Page2)) {
        RECT page = track.part == Page1 ? span_rect(l.track, vert, along(l.track, vert, true), along(l.thumb, vert, true))
                                        : span_rect(l.track, vert, along(l.thumb, vert, false), along(l.track, vert, false));
        fill_checker(w, page, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DSHADOW));
    }
    HDC dc = GetWindowDC(HWND{w.id});
    if (dc) {
        DrawFrameControl(dc, &l.arrow1, DFC_SCROLL, arrow_state(Arrow1, vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, ESB_DISABLE_LTUP));
        DrawFrameControl(dc, &l.arrow2, DFC_SCROLL, arrow_state(Arrow2, vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, ESB_DISABLE_RTDN));
        if (l.has_thumb) DrawEdge(dc, &l.thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        ReleaseDC(HWND{w.id}, dc);
    }
    mark_frame_dirty(w, r);
}

// With both bars shown, the square right of the horizontal bar and below the vertical one belongs
// to neither rectangle and would otherwise stay unpainted.
void paint_corner(Window& w) {
    if ((w.style & (WS_VSCROLL | WS_HSCROLL)) != (WS_VSCROLL | WS_HSCROLL)) return;
    RECT v = bar_rect(w, SB_VERT), h = bar_rect(w, SB_HORZ);
    RECT corner{v.left, h.top, v.right, h.bottom};
    fill(w, corner, GetSysColor(COLOR_3DFACE));
    mark_frame_dirty(w, corner);
}

// Only the low 16 bits of the position fit in the message: 70000 arrives as 4464. During
// SB_THUMBTRACK a handler can read the full value through GetScrollInfo with SIF_TRACKPOS.
void send_scroll(HWND hwnd, int bar, int code, int pos) {
    SendMessage(hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos & 0xFFFF), 0);
}

// The vertical names serve both directions, since the LEFT and RIGHT codes have the same values.
int code_of(Part p) {
    switch (p) {
    case Arrow1: return SB_LINEUP;
    case Arrow2: return SB_LINEDOWN;
    case Page1: return SB_PAGEUP;
    case Page2: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// Shows or hides the bars; the client area changes, so the window hears of its new size.
void frame_changed(HWND hwnd, DWORD old_style) {
    Window* w = find(hwnd);
    if (!w) return;
    RECT before = w->client;
    if (w->style == old_style) return;
    // Moves and resizes nothing; SWP_FRAMECHANGED has the client area worked out again for the new
    // style. The window is looked up afresh afterwards because its handlers may have destroyed it.
    SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    w = find(hwnd);
    if (!w) return;
    mark_frame_dirty_all(*w);
    if (before == w->client) return;
    InvalidateRect(hwnd, nullptr, TRUE);
    int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
    // WM_SIZE goes out only if the client's width or height really changed.
    if (cw != before.right - before.left || ch != before.bottom - before.top)
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
}

void set_visible(HWND hwnd, int bar, bool show) {
    Window* w = find(hwnd);
    if (!w) return;
    DWORD old = w->style;
    DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : style_bit(bar);
    w->style = show ? (w->style | bits) : (w->style & ~bits);
    frame_changed(hwnd, old);
}

// Ends the tracking, if there is one. With notify, a thumb drag reports SB_THUMBPOSITION before
// SB_ENDSCROLL; other parts send just the latter.
void end_track(bool notify) {
    if (!track.active) return;
    Track t = track;
    // Cleared before the capture is released and messages go out, so that calls arriving from
    // inside them find no tracking and cannot end it twice. The copy t supplies the values from
    // here on.
    track.active = false;
    HWND h{t.hwnd};
    KillTimer(h, track_timer);
    if (GetCapture() == h) ReleaseCapture();
    if (notify && find(h)) {
        if (t.part == Thumb) send_scroll(h, t.bar, SB_THUMBPOSITION, t.track_pos);
        if (find(h)) send_scroll(h, t.bar, SB_ENDSCROLL, 0);
    }
    // Repaints from b.pos: the pressed look goes, and a thumb whose new position the program did
    // not accept returns to its old place.
    if (Window* w = find(h)) paint_bar(*w, t.bar);
}

void repeat_tick(HWND h) {
    Window* w = find(h);
    // A tick can come after the tracking ended, moved to another window or lost the capture. The
    // timer is then stopped, and tracking still recorded for this window is closed.
    if (!track.active || track.hwnd != h.id || !w || GetCapture() != h) {
        KillTimer(h, track_timer);
        if (track.active && track.hwnd == h.id) end_track(w != nullptr);
        return;
    }
    Bar& b = table()[w->id].of(track.bar);
    // Worked out from the current position, so paging stops by itself once the thumb has reached
    // the pointer. Away from the pressed part no message is sent, but the timer keeps going and
    // scrolling resumes when the pointer returns.
    Part now = part_at(layout(*w, track.bar, b, b.pos), track.bar, track.pt);
    if (now == track.part) send_scroll(h, track.bar, code_of(track.part), 0);
    // The handler may have ended the tracking or destroyed the window, so the state is tested
    // again before the timer is set, now with the shorter interval.
    if (track.active && track.hwnd == h.id)
        SetTimer(h, track_timer, repeat_ms, [h](HWND, UINT, UINT_PTR, DWORD) { repeat_tick(h); });
}

// A thumb dragged to `v` (the pointer along the bar, window coordinates).
int track_position(const Window& w, const Bar& b, int v) {
    Layout l = layout(w, track.bar, b, b.pos);
    bool vert = track.bar == SB_VERT;
    int room = l.track_len - l.thumb_len;
    int mp = max_pos(b);
    // No free shaft or a single position leaves nothing to choose, and the division below needs a
    // room above zero.
    if (room <= 0 || mp <= b.min) return b.min;
    // Subtracting grab gives where the thumb's start should be, not the pointer, so the thumb does
    // not jump when taken.
    int off = std::clamp(v - track.grab - along(l.track, vert, true), 0, room);
    long long span = static_cast<long long>(mp) - b.min;
    // Adding half of room rounds to the nearest position: with room 180 and positions 0 to 90,
    // offset 91 gives (91 * 90 + 90) / 180 = 46.
    return b.min + static_cast<int>((off * span + room / 2) / room);
}

}  // namespace

// Takes away the same widths that bar_rect later adds back beside the client. In a window too
// small for them the client becomes empty rather than inverted.
void scrollbar_adjust_client(DWORD style, RECT* r) {
    if (style & WS_VSCROLL) r->right = std::max<LONG>(r->left, r->right - GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL) r->bottom = std::max<LONG>(r->top, r->bottom - GetSystemMetrics(SM_CYHSCROLL));
}

// The corner between two bars is in neither rectangle and gives HTNOWHERE.
int scrollbar_hit_test(Window& w, POINT screen) {
    POINT o = window_origin_screen(w);
    POINT p{screen.x - o.x, screen.y - o.y};
    if ((w.style & WS_VSCROLL) && in(bar_rect(w, SB_VERT), p)) return HTVSCROLL;
    if ((w.style & WS_HSCROLL) && in(bar_rect(w, SB_HORZ), p)) return HTHSCROLL;
    return HTNOWHERE;
}

void scrollbar_paint(Window& w) {
    if (!(w.style & (WS_VSCROLL | WS_HSCROLL))) return;
    paint_bar(w, SB_VERT);
    paint_bar(w, SB_HORZ);
    paint_corner(w);
}

void scrollbar_track(Window& w, int hit, POINT screen) {
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    if (!(w.style & style_bit(bar))) return;
    // A track still open is closed with its messages first, since there is only one.
    end_track(true);
    Bar& b = table()[w.id].of(bar);
    UINT dis = effective_disabled(b);
    if (dis == ESB_DISABLE_BOTH) return;
    POINT o = window_origin_screen(w);
    POINT p{screen.x - o.x, screen.y - o.y};
    Layout l = layout(w, bar, b, b.pos);
    Part part = part_at(l, bar, p);
    if (part == None || (part == Arrow1 && (dis & ESB_DISABLE_LTUP)) || (part == Arrow2 && (dis & ESB_DISABLE_RTDN))) return;
    HWND h{w.id};
    track = Track{};
    track.active = true;
    track.hwnd = w.id;
    track.bar = bar;
    track.part = part;
    track.pt = p;
    // Starts at the current position, so a thumb pressed and released without moving reports that
    // position.
    track.track_pos = b.pos;
    bool vert = bar == SB_VERT;
    // For a thumb starting at 106 and pressed at 110, grab is 4.
    if (part == Thumb) track.grab = (vert ? p.y : p.x) - along(l.thumb, vert, true);
    SetCapture(h);
    paint_bar(w, bar);
    if (part != Thumb) {
        // The first step goes out at once; the timer only adds repeats after the longer first
        // delay, provided the handler left this tracking in place.
        send_scroll(h, bar, code_of(part), 0);
        if (track.active && track.hwnd == h.id)
            SetTimer(h, track_timer, first_repeat_ms, [h](HWND, UINT, UINT_PTR, DWORD) { repeat_tick(h); });
    }
}

// True means the message was used up by the bar and must not reach the window. The mouse wheel
// lies beyond the tested range and passes through.
bool scrollbar_takes(const MSG& m) {
    if (!track.active || m.hwnd.id != track.hwnd) return false;
    if (m.message < WM_MOUSEMOVE || m.message > WM_MBUTTONDBLCLK) return false;
    Window* w = find(m.hwnd);
    // If something else took the capture, the tracking ends here and the message goes on to the
    // window.
    if (!w || GetCapture() != m.hwnd) {
        end_track(w != nullptr);
        return false;
    }
    // Captured mouse messages come in client coordinates.
    POINT p{GET_X_LPARAM(m.lParam) + w->client.left, GET_Y_LPARAM(m.lParam) + w->client.top};
    track.pt = p;
    Bar& b = table()[w->id].of(track.bar);
    if (m.message == WM_MOUSEMOVE) {
        if (track.part == Thumb) {
            int v = track_position(*w, b, track.bar == SB_VERT ? p.y : p.x);
            if (v != track.track_pos) {
                // Stored before the message goes, so a handler asking for SIF_TRACKPOS gets the
                // new value.
                track.track_pos = v;
                send_scroll(m.hwnd, track.bar, SB_THUMBTRACK, v);
                if (Window* again = find(m.hwnd)) paint_bar(*again, track.bar);
            }
        } else {
            bool over = part_at(layout(*w, track.bar, b, b.pos), track.bar, p) == track.part;
            if (over != track.over) {
                track.over = over;
                paint_bar(*w, track.bar);
            }
        }
        return true;
    }
    // Only the left button's release ends the tracking; other buttons are swallowed meanwhile.
    if (m.message == WM_LBUTTONUP) end_track(true);
    return true;
}

// Drops the track without the usual closing messages and invalidates every Bar reference held for
// this window.
void scrollbar_forget(std::uint32_t id) {
    if (track.active && track.hwnd == id) track.active = false;
    table().erase(id);
}

}  // namespace wm

using namespace wm;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    Window* w = find(hwnd);
    if (!w || !info || (bar != SB_VERT && bar != SB_HORZ)) return 0;
    Bar& b = table()[w->id].of(bar);
    b.touched = true;
    if (info->fMask & SIF_PAGE) b.page = info->nPage;
    if (info->fMask & SIF_RANGE) {
        b.min = info->nMin;
        // A maximum below the minimum collapses to a single position, so the range is never
        // inverted.
        b.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    // Runs after all given fields are stored, so a new position is judged by the new range and
    // page, and an old one is pulled into them.
    clamp(b);
    // Showing or hiding the bar resizes the client, and the window's WM_SIZE may run anything,
    // down to destroying the window, which forgets its bars: `b` is not read after that.
    int pos = b.pos;
    bool shown = (w->style & style_bit(bar)) != 0;
    // A position alone never shows, hides or disables the bar.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        if (needed(b)) {
            b.unneeded = false;
            if (!shown) set_visible(hwnd, bar, true);
        } else if (info->fMask & SIF_DISABLENOSCROLL) {
            b.unneeded = true;
        } else if (shown) {
            b.unneeded = false;
            set_visible(hwnd, bar, false);
        }
    }
    Window* again = find(hwnd);
    if (!again) return pos;
    // A WM_SIZE handler may have set the position itself, so the latest value is returned.
    if (auto it = table().find(again->id); it != table().end()) pos = it->second.of(bar).pos;
    if (redraw) paint_bar(*again, bar);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    Window* w = find(hwnd);
    if (!w || !info || (bar != SB_VERT && bar != SB_HORZ)) return FALSE;
    auto it = table().find(w->id);
    // A hidden bar still answers if values were once given to it.
    bool has = (w->style & style_bit(bar)) || (it != table().end() && it->second.of(bar).touched);
    if (!has) return FALSE;
    Bar b = it != table().end() ? it->second.of(bar) : Bar{};
    if (info->fMask & SIF_RANGE) {
        info->nMin = b.min;
        info->nMax = b.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    // Outside a thumb drag on this very bar, the track position is simply the position.
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = (track.active && track.hwnd == w->id && track.bar == bar && track.part == Thumb) ? track.track_pos : b.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    if (!GetScrollInfo(hwnd, bar, &si)) {
        // An existing window whose bar has no values yet counts as having been at 0, and the new
        // position is still stored.
        if (!find(hwnd)) return 0;
        si.nPos = 0;
    }
    int old = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    if (!find(hwnd)) return FALSE;
    SCROLLINFO si;
    // The page and position keep their values unless the new range forces them down or up, and the
    // bar may appear or vanish with it.
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(hwnd, bar, &si)) {
        if (min) *min = 0;
        if (max) *max = 0;
        return FALSE;
    }
    if (min) *min = si.nMin;
    if (max) *max = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (!find(hwnd) || bar < SB_HORZ || bar > SB_BOTH || bar == SB_CTL) return FALSE;
    set_visible(hwnd, bar, show != FALSE);
    // Looked up again because the change of the client area sends messages that may destroy the
    // window.
    if (Window* w = find(hwnd)) scrollbar_paint(*w);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    Window* w = find(hwnd);
    if (!w || bar > SB_BOTH || bar == SB_CTL) return FALSE;
    bool changed = false;
    for (int which : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && static_cast<int>(bar) != which) continue;
        Bar& b = table()[w->id].of(which);
        // A set bit disables an arrow, so 0 enables both again. The flags are stored even for a
        // hidden bar, which paint_bar then skips.
        UINT v = arrows & ESB_DISABLE_BOTH;
        if (b.disabled != v) changed = true;
        b.disabled = v;
        paint_bar(*w, which);
    }
    return changed ? TRUE : FALSE;
}

}  // namespace win
