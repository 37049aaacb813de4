// The tooltip window class.
#include "platform/user/tooltip.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/user/user_internal.h"

namespace win {
namespace {

// How far below the pointer a tip that follows it begins: the height of the pointer's
// picture, so that neither covers the other.
constexpr int pointer_clearance = 20;

// Both timers are used as one-shots: the first runs out the delay before a tip shows, the second
// limits how long it stays. hide() stops both.
constexpr UINT_PTR timer_initial = 1;
constexpr UINT_PTR timer_autopop = 2;

// A tool is identified by the pair of hwnd and id, which same_tool() compares; the window it
// watches may be another one, see tool_window().
struct Tool {
    UINT flags = 0;
    HWND hwnd;
    UINT_PTR id = 0;
    RECT rect;
    std::string text;
    // Shared with the hook's closure, because the hook can stay in the window's procedure chain
    // after this Tool is erased and still has to pass messages on.
    std::shared_ptr<WNDPROC> previous;  // the tool window's procedure we chained in front of
    WNDPROC hook = nullptr;
};

// The state of one tooltip window. shown, pending and popped are indexes into tools, with -1 for
// none, so erasing a tool changes what they refer to.
struct Tip {
    std::vector<Tool> tools;
    std::string title;
    WPARAM icon = TTI_NONE;
    COLORREF text_color = 0, bk_color = 0;
    bool custom_text = false, custom_bk = false;
    UINT initial = 500, autopop = 5000, reshow = 100;
    int max_width = -1;
    bool active = true;
    int shown = -1;         // tool index on screen
    int pending = -1;       // tool waiting for the show delay
    int popped = -1;        // tool whose tip timed out; no new tip until the pointer leaves it
    bool tracking = false;
    POINT track_pos;
    // Where the pointer rested when the tools' window left the screen: the window coming back
    // under it is no hover, and no tip shows until the pointer moves.
    std::optional<POINT> resting;
};

// Keyed by window id. The map is never destroyed, so a window torn down during program exit can
// still look itself up, and a Tip keeps its address while other tips come and go.
std::map<std::uint32_t, Tip>& tips() {
    static auto* t = new std::map<std::uint32_t, Tip>();
    return *t;
}

// Null for a window that is no tooltip or whose WM_NCDESTROY has passed; callers check for this.
Tip* tip_of(HWND h) {
    auto it = tips().find(h.id);
    return it == tips().end() ? nullptr : &it->second;
}

bool same_tool(const Tool& t, const TOOLINFO& ti) { return t.hwnd == ti.hwnd && t.id == ti.uId; }

int find_tool(Tip& tip, const TOOLINFO& ti) {
    for (std::size_t i = 0; i < tip.tools.size(); ++i)
        if (same_tool(tip.tools[i], ti)) return static_cast<int>(i);
    return -1;
}

// The window a tool watches: the tool itself when its id is a window, else its window.
HWND tool_window(const Tool& t) { return (t.flags & TTF_IDISHWND) ? HWND{static_cast<std::uint32_t>(t.id)} : t.hwnd; }

// Ends a running show delay as well as a visible tip. shown is cleared before ShowWindow, so code
// that runs during that call already sees no tip. popped is left alone: callers that need the
// tool's index must read it first and set popped afterwards.
void hide(HWND h, Tip& tip) {
    KillTimer(h, timer_initial);
    KillTimer(h, timer_autopop);
    tip.pending = -1;
    if (tip.shown >= 0) {
        tip.shown = -1;
        ShowWindow(h, SW_HIDE);
    }
}

// Each weight is created on first use and kept for the life of the process, so callers must not
// delete the returned font. The negative height asks for a character height of 11 rather than a
// cell height.
HFONT tip_font(bool bold) {
    static HFONT normal, heavy;
    HFONT& f = bold ? heavy : normal;
    if (!f) {
        LOGFONT lf;
        lf.lfHeight = -11;
        lf.lfWeight = bold ? 700 : 400;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Tahoma");
        f = CreateFontIndirect(&lf);
    }
    return f;
}

// All rectangles are in the tip window's own coordinates.
struct Layout {
    int width = 0, height = 0;
    RECT title, text, icon, body;
    bool balloon = false;
    bool stem_up = true;
    int stem_x = 0;
};

// Both show() and paint() call this, so the window's size and what is drawn in it agree. A plain
// tip with text of 60 by 13 and no title becomes 66 by 19 (padding 3). As a balloon it becomes 76
// by 44: padding 8 on each side and 15 rows on top for the stem, with the body from row 15 to 44.
Layout measure(HWND h, Tip& tip, const std::string& text) {
    Layout L;
    L.balloon = (static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & TTS_BALLOON) != 0;
    const int pad = L.balloon ? 8 : 3;
    HDC dc = CreateCompatibleDC(HDC{});
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (tip.max_width > 0 ? DT_WORDBREAK : 0);
    // Without a maximum width the rectangle is wide enough that only line breaks in the text
    // itself start a new line. DT_CALCRECT then shrinks it to what the text needs.
    RECT tr{0, 0, tip.max_width > 0 ? tip.max_width : 10000, 0};
    HGDIOBJ old = SelectObject(dc, tip_font(false));
    DrawText(dc, text, -1, &tr, flags);
    int title_w = 0, title_h = 0;
    bool has_title = !tip.title.empty();
    if (has_title) {
        SelectObject(dc, tip_font(true));
        RECT r{0, 0, 10000, 0};
        DrawText(dc, tip.title, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // The icon takes 16 pixels and a gap of 4. It is counted only beside a title; without one,
        // neither the layout nor paint() makes use of it.
        title_w = r.right + (tip.icon ? 20 : 0);
        title_h = std::max<int>(r.bottom, tip.icon ? 16 : 0) + 4;
    }
    // The shared font must leave the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    int content_w = std::max<int>(tr.right, title_w);
    L.width = content_w + 2 * pad;
    int body_h = tr.bottom + title_h + 2 * pad;
    int stem = L.balloon ? 15 : 0;
    L.height = body_h + stem;
    int top = L.balloon ? stem : 0;
    L.body = RECT{0, top, L.width, top + body_h};
    L.icon = RECT{pad, top + pad, pad + 16, top + pad + 16};
    L.title = RECT{pad + (tip.icon && has_title ? 20 : 0), top + pad, L.width - pad, top + pad + title_h};
    L.text = RECT{pad, top + pad + title_h, L.width - pad, top + pad + title_h + tr.bottom};
    return L;
}

// The tool's window is on the screen: shown, and its window neither hidden nor minimised.
bool tool_on_screen(const Tool& tool) {
    wm::Window* w = wm::find(tool_window(tool));
    if (!w || !IsWindowVisible(tool_window(tool))) return false;
    wm::Window* top = wm::top_level_of(w);
    return top && top->on_screen();
}

// Sizes, places and shows the tip for a tool, with anchor in screen coordinates. It can decline
// without an error, so a caller that needs to know compares tip.shown with the index afterwards.
// Called for a tip already on screen, it lays it out again.
void show(HWND h, Tip& tip, int index, POINT anchor) {
    if (index < 0 || index >= static_cast<int>(tip.tools.size())) return;
    Tool& tool = tip.tools[static_cast<std::size_t>(index)];
    if (tool.text.empty() || !tip.active || !tool_on_screen(tool)) {
        // A tip whose text went empty shows nothing, not its old text.
        if (tip.shown == index) hide(h, tip);
        return;
    }
    Layout L = measure(h, tip, tool.text);
    display::Rect screen = display::current().screen_rect();
    int x, y;
    if (tool.flags & TTF_CENTERTIP) {
        // A centred tip ignores the caller's anchor and uses the middle of the tool window's
        // bottom edge.
        RECT r;
        GetWindowRect(tool_window(tool), &r);
        anchor = POINT{(r.left + r.right) / 2, r.bottom};
    }
    // A tip that follows the pointer stays clear of it: were it under the pointer, the
    // display would hand it the mouse and the tool would see the pointer leave.
    const bool at_pointer = !(tool.flags & TTF_CENTERTIP) && !tip.tracking;
    if (at_pointer) anchor.y += pointer_clearance;
    if (L.balloon) {
        // The stem points at the anchor; the body hangs below it.
        x = anchor.x - std::min(L.width / 4 + 8, L.width - 8);
        y = anchor.y;
    } else if (tool.flags & TTF_CENTERTIP) {
        x = anchor.x - L.width / 2;
        y = anchor.y;
    } else if (tip.tracking) {
        x = anchor.x;
        y = anchor.y;
    } else {
        x = anchor.x;
        y = anchor.y;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A tip wider than the screen therefore starts at the left edge.
    x = std::clamp(x, screen.left, std::max(screen.left, screen.right - L.width));
    // When the bottom edge pushes y above anchor.y, a tip at the pointer is moved over it. With a
    // screen bottom of 1080, the pointer at 1070 and a height of 19, anchor.y is 1090 and y
    // becomes 1061, then 1090 - 40 - 19 = 1031, so the tip ends 20 pixels above the pointer.
    y = std::clamp(y, screen.top, std::max(screen.top, screen.bottom - L.height));
    // Near the bottom of the screen it goes above the pointer instead.
    if (at_pointer && y < anchor.y) y = std::max<int>(screen.top, anchor.y - pointer_clearance * 2 - L.height);
    // Set before the window is shown, because paint() draws nothing while shown is -1.
    tip.shown = index;
    SetWindowPos(h, HWND_TOPMOST, x, y, L.width, L.height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (L.balloon) {
        HRGN body = CreateRoundRectRgn(L.body.left, L.body.top, L.body.right + 1, L.body.bottom + 1, 12, 12);
        // Clamping the tip to the screen may have moved it sideways, so the stem's point is worked
        // out again from the final x, at least 10 pixels from either side.
        int sx = std::clamp<int>(anchor.x - x, 10, L.width - 10);
        // The base reaches one row into the body so that the two shapes join. It normally slants
        // right, and left when it would come too near the right side: at width 76, sx 27 gives a
        // base from 29 to 43, while sx 66 gives one from 68 back to 52.
        POINT stem[3] = {{sx, 0}, {sx + 2, L.body.top + 1}, {sx + 16 > L.width - 4 ? sx - 14 : sx + 16, L.body.top + 1}};
        HRGN tri = CreatePolygonRgn(stem, 3, ALTERNATE);
        CombineRgn(body, body, tri, RGN_OR);
        DeleteObject(tri);
        // The window owns the region from here on, so unlike the triangle it is not deleted.
        SetWindowRgn(h, body, FALSE);
    } else {
        // An empty handle removes a region set earlier and makes the whole rectangle visible
        // again.
        SetWindowRgn(h, HRGN{}, FALSE);
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Draws a filled disc with a letter on it; any icon other than information or warning gets the red
// error look. The DC's text colour is restored at the end.
void draw_icon(HDC dc, const RECT& r, WPARAM icon) {
    COLORREF fill = icon == TTI_INFO ? RGB(0, 102, 204) : icon == TTI_WARNING ? RGB(240, 200, 0) : RGB(204, 0, 0);
    HBRUSH br = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, br);
    HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, op);
    // The brush must be out of the DC before it is deleted.
    SelectObject(dc, ob);
    DeleteObject(br);
    RECT g = r;
    SetBkMode(dc, TRANSPARENT);
    // The glyph's own colour; the title and text drawn after it keep the tip's.
    COLORREF text = SetTextColor(dc, icon == TTI_WARNING ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HGDIOBJ of = SelectObject(dc, tip_font(true));
    DrawText(dc, icon == TTI_INFO ? "i" : icon == TTI_WARNING ? "!" : "x", -1, &g, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, of);
    SetTextColor(dc, text);
}

// Draws from the tool's present text and measures it again. With no tool shown, the BeginPaint and
// EndPaint pair still runs, which marks the window as painted.
void paint(HWND h, Tip& tip) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    if (tip.shown >= 0 && tip.shown < static_cast<int>(tip.tools.size())) {
        const std::string& text = tip.tools[static_cast<std::size_t>(tip.shown)].text;
        Layout L = measure(h, tip, text);
        COLORREF bk = tip.custom_bk ? tip.bk_color : GetSysColor(COLOR_INFOBK);
        COLORREF fg = tip.custom_text ? tip.text_color : GetSysColor(COLOR_INFOTEXT);
        RECT all{0, 0, L.width, L.height};
        HBRUSH b = CreateSolidBrush(bk);
        FillRect(dc, &all, b);
        DeleteObject(b);
        HBRUSH frame = CreateSolidBrush(fg);
        // GetWindowRgn copies into an existing region, hence the empty one. ERROR means that the
        // window has no region, so the frame is a plain rectangle; a balloon's frame follows its
        // outline, stem included.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        if (GetWindowRgn(h, rgn) != ERROR) FrameRgn(dc, rgn, frame, 1, 1);
        else FrameRect(dc, &all, frame);
        DeleteObject(rgn);
        DeleteObject(frame);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, fg);
        if (!tip.title.empty()) {
            if (tip.icon) draw_icon(dc, L.icon, tip.icon);
            HGDIOBJ of = SelectObject(dc, tip_font(true));
            RECT tr = L.title;
            DrawText(dc, tip.title, -1, &tr, DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, of);
        }
        HGDIOBJ of = SelectObject(dc, tip_font(false));
        RECT tr = L.text;
        // The wrapping flags have to match those in measure(), or the lines would break elsewhere
        // than the height allows for.
        DrawText(dc, text, -1, &tr, DT_NOPREFIX | (tip.max_width > 0 ? DT_WORDBREAK : 0));
        SelectObject(dc, of);
    }
    EndPaint(h, &ps);
}

// What the tooltip sees of its tool windows' messages.
void relay(HWND tip_window, HWND from, UINT msg) {
    // A hook left in a window's chain can call with the id of a tooltip that is gone.
    Tip* tip = tip_of(tip_window);
    if (!tip) return;
    int index = -1;
    // When several tools watch the same window, the one added last wins. Tracked tools are left
    // out because TTM_TRACKACTIVATE shows and hides them.
    for (std::size_t i = 0; i < tip->tools.size(); ++i)
        if ((tip->tools[i].flags & TTF_SUBCLASS) && !(tip->tools[i].flags & TTF_TRACK) && tool_window(tip->tools[i]) == from)
            index = static_cast<int>(i);
    if (index < 0) return;
    switch (msg) {
    case WM_MOUSEMOVE: {
        if (tip->resting) {
            POINT p;
            GetCursorPos(&p);
            if (p.x == tip->resting->x && p.y == tip->resting->y) return;
            tip->resting.reset();
        }
        if (tip->popped == index) return;
        // Further moves within the same tool do not restart the delay, which runs from the first
        // move that started it.
        if (tip->shown == index || tip->pending == index) return;
        if (tip->shown >= 0) hide(tip_window, *tip);
        DWORD style = static_cast<DWORD>(GetWindowLong(tip_window, GWL_STYLE));
        // Without TTS_ALWAYSTIP a tip starts only in the active top-level window. Nothing is
        // recorded before returning, so a later move tries again once the window is active.
        if (!(style & TTS_ALWAYSTIP)) {
            HWND top = GetAncestor(from, GA_ROOT);
            if (GetActiveWindow() != top) return;
        }
        tip->pending = index;
        SetTimer(tip_window, timer_initial, tip->initial);
        // WM_MOUSELEAVE comes only on request and once per request, so each new hover asks for it
        // again. Without it the tip would not be hidden when the pointer leaves.
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = from;
        TrackMouseEvent(&tme);
        break;
    }
    case WM_MOUSELEAVE:
        hide(tip_window, *tip);
        // Gone elsewhere: the next time it comes, it comes as a hover. (The window leaving
        // the screen leaves the pointer where it rested.)
        if (tip->resting) {
            POINT p;
            GetCursorPos(&p);
            if (p.x != tip->resting->x || p.y != tip->resting->y) tip->resting.reset();
        }
        tip->popped = -1;
        break;
    // Input to the tool cancels both a visible tip and a running delay. Marking the tool as popped
    // keeps the next mouse move from bringing the tip straight back.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
        hide(tip_window, *tip);
        tip->popped = index;
        break;
    default:
        break;
    }
}

// Index must be valid. The order matters: hide while the indexes still hold, unhook while the Tool
// still exists, then erase it and shift the indexes.
void remove_tool(HWND h, Tip& tip, int index) {
    Tool& t = tip.tools[static_cast<std::size_t>(index)];
    if (tip.shown == index || tip.pending == index) hide(h, tip);
    if (t.hook) {
        HWND tw = tool_window(t);
        // The old procedure goes back only if ours is still the outermost. If two tooltips hook
        // one window, removing the first finds the second's hook in front, and writing the old
        // procedure back would cut that one off.
        if (IsWindow(tw) && reinterpret_cast<WNDPROC>(GetWindowLong(tw, GWL_WNDPROC)) == t.hook) {
            SetWindowLong(tw, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(*t.previous));
            FreeWindowProc(t.hook);
        }
        // Otherwise another procedure sits in front of ours: ours stays and only passes on.
    }
    tip.tools.erase(tip.tools.begin() + index);
    // The tools behind the erased one move down: with tool 3 shown, removing tool 1 makes it tool
    // 2.
    if (tip.shown > index) --tip.shown;
    if (tip.popped == index) tip.popped = -1;
    else if (tip.popped > index) --tip.popped;
}

// The text is copied, with null stored as empty, so the caller's string need not outlive the call.
void add_tool(HWND h, Tip& tip, const TOOLINFO& ti) {
    Tool t;
    t.flags = ti.uFlags;
    t.hwnd = ti.hwnd;
    t.id = ti.uId;
    t.rect = ti.rect;
    t.text = ti.lpszText ? ti.lpszText : "";
    HWND tw = tool_window(t);
    if ((t.flags & TTF_SUBCLASS) && IsWindow(tw)) {
        // Read before the hook is installed; afterwards the window would report the hook itself,
        // and passing on would call it without end.
        auto previous = std::make_shared<WNDPROC>(reinterpret_cast<WNDPROC>(GetWindowLong(tw, GWL_WNDPROC)));
        // The hook keeps the id and not a pointer to the Tip, because it can outlive the Tip;
        // relay() looks the id up each time.
        std::uint32_t tip_id = h.id;
        t.previous = previous;
        // The tooltip only watches. The message always goes on to the previous procedure, whose
        // result is returned, and keyboard or mouse handling in the tool is unchanged.
        t.hook = MakeWindowProc([tip_id, previous](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if ((m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL) || m == WM_MOUSELEAVE || m == WM_KEYDOWN)
                relay(HWND{tip_id}, w, m);
            return CallWindowProc(*previous, w, m, wp, lp);
        });
        SetWindowLong(tw, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(t.hook));
    }
    tip.tools.push_back(std::move(t));
}

// Window messages are handled first, then the TTM_ messages, which need the Tip that WM_NCCREATE
// makes and WM_NCDESTROY erases. Outside that span they go to DefWindowProc.
LRESULT CALLBACK_tooltip(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        tips()[h.id] = Tip{};
        DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
        // A tip is always a top-most popup with no frame of its own.
        wm::Window* w = wm::find(h);
        if (w) {
            w->style = (style & ~(WS_CHILD | WS_BORDER | WS_CAPTION | WS_THICKFRAME)) | WS_POPUP;
            w->ex_style |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
            // Made with the default size of an overlapped window, a tip would get a surface
            // of most of the screen, cleared, for nothing: it takes its size, and its
            // surface, from the text it shows.
            w->rect.right = w->rect.left;
            w->rect.bottom = w->rect.top;
            w->normal_rect = w->rect;
        }
        return TRUE;
    }
    case WM_NCDESTROY: {
        // Tools are removed from the last to the first while the Tip still exists, so that each
        // hooked window gets its own procedure back where possible.
        if (Tip* tip = tip_of(h)) {
            while (!tip->tools.empty()) remove_tool(h, *tip, static_cast<int>(tip->tools.size()) - 1);
        }
        tips().erase(h.id);
        return 0;
    }
    case WM_NCHITTEST:
        // Mouse input passes to what lies beneath, and a click on the tip does not activate it.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT:
        if (Tip* tip = tip_of(h)) paint(h, *tip);
        else DefWindowProc(h, msg, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since paint() fills it itself.
        return 1;
    case WM_TIMER: {
        Tip* tip = tip_of(h);
        if (!tip) return 0;
        if (wParam == timer_initial) {
            // Window timers repeat until stopped, and this one should fire once.
            KillTimer(h, timer_initial);
            int index = tip->pending;
            tip->pending = -1;
            if (index < 0 || index >= static_cast<int>(tip->tools.size())) return 0;
            POINT p;
            GetCursorPos(&p);
            HWND under = WindowFromPoint(p);
            HWND tw = tool_window(tip->tools[static_cast<std::size_t>(index)]);
            // The pointer may have moved to another window during the delay. A child of the tool's
            // window counts as the tool. As pending is already cleared, a later move over the tool
            // can start the delay again.
            if (under != tw && !IsChild(tw, under)) return 0;
            show(h, *tip, index, p);
            // The time limit starts only if show() really put the tip up.
            if (tip->shown == index) SetTimer(h, timer_autopop, tip->autopop);
        } else if (wParam == timer_autopop) {
            // Read before hide() resets shown. Storing it in popped keeps the timed-out tip away
            // until the pointer leaves the tool.
            int index = tip->shown;
            hide(h, *tip);
            tip->popped = index;
        }
        return 0;
    }
    default:
        break;
    }
    Tip* tip = tip_of(h);
    if (!tip || msg < WM_USER) return DefWindowProc(h, msg, wParam, lParam);
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (msg) {
    case TTM_ACTIVATE:
        tip->active = wParam != 0;
        if (!tip->active) hide(h, *tip);
        return 0;
    case TTM_ADDTOOL:
        if (!ti) return FALSE;
        add_tool(h, *tip, *ti);
        return TRUE;
    case TTM_DELTOOL: {
        if (!ti) return 0;
        int i = find_tool(*tip, *ti);
        if (i >= 0) remove_tool(h, *tip, i);
        return 0;
    }
    case TTM_NEWTOOLRECT: {
        if (!ti) return 0;
        int i = find_tool(*tip, *ti);
        if (i >= 0) tip->tools[static_cast<std::size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXT: {
        if (!ti) return 0;
        int i = find_tool(*tip, *ti);
        if (i < 0) return 0;
        tip->tools[static_cast<std::size_t>(i)].text = ti->lpszText ? ti->lpszText : "";
        // New text can change the size, so a visible tip is laid out and placed again, at the
        // tracked position or at the pointer. Empty text hides it.
        if (tip->shown == i) {
            POINT p;
            GetCursorPos(&p);
            show(h, *tip, i, tip->tracking ? tip->track_pos : p);
        }
        return 0;
    }
    case TTM_GETTEXT: {
        // wParam is the buffer size with room for the closing zero, so 0 leaves no room to write
        // anything.
        if (!ti || !ti->lpszText || wParam == 0) return 0;
        int i = find_tool(*tip, *ti);
        char* out = const_cast<char*>(ti->lpszText);
        // An unknown tool leaves an empty string in the buffer.
        out[0] = 0;
        if (i < 0) return 0;
        const std::string& s = tip->tools[static_cast<std::size_t>(i)].text;
        // The text is cut to fit and then backed up to the start of a UTF-8 character. For
        // "Rótulo" with wParam 3, n is 2, but byte 2 is the second half of "ó", so n drops to 1
        // and the result is "R".
        std::size_t n = std::min<std::size_t>(s.size(), wParam - 1);
        while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        std::copy_n(s.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLINFO: {
        if (!ti) return FALSE;
        int i = find_tool(*tip, *ti);
        if (i < 0) return FALSE;
        const Tool& t = tip->tools[static_cast<std::size_t>(i)];
        ti->uFlags = t.flags;
        ti->rect = t.rect;
        return TRUE;
    }
    case TTM_GETTITLE: {
        auto* gt = reinterpret_cast<TTGETTITLE*>(lParam);
        if (!gt) return 0;
        gt->uTitleBitmap = static_cast<UINT>(tip->icon);
        // A zero cch must be kept out, because cch - 1 would wrap round. Long titles are cut
        // between UTF-8 characters, as in TTM_GETTEXT.
        if (gt->pszTitle && gt->cch > 0) {
            std::size_t n = std::min<std::size_t>(tip->title.size(), gt->cch - 1);
            while (n > 0 && n < tip->title.size() && (static_cast<unsigned char>(tip->title[n]) & 0xC0) == 0x80) --n;
            std::copy_n(tip->title.data(), n, gt->pszTitle);
            gt->pszTitle[n] = 0;
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(tip->tools.size());
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, and a negative value restores the default. Values above
        // 32767 count as negative too: 40000 reads as -25536.
        int v = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        bool reset = v < 0;
        switch (wParam) {
        case TTDT_AUTOMATIC:
            // The other delays follow from the first: 200 gives 2000 for autopop and 40 for
            // reshow, and a reset gives 500, 5000 and 100.
            tip->initial = reset ? 500 : static_cast<UINT>(v);
            tip->autopop = tip->initial * 10;
            tip->reshow = tip->initial / 5;
            break;
        case TTDT_INITIAL: tip->initial = reset ? 500 : static_cast<UINT>(v); break;
        case TTDT_AUTOPOP: tip->autopop = reset ? 5000 : static_cast<UINT>(v); break;
        case TTDT_RESHOW: tip->reshow = reset ? 100 : static_cast<UINT>(v); break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // TTDT_AUTOMATIC and unknown values return the initial delay.
        return wParam == TTDT_INITIAL ? tip->initial : wParam == TTDT_AUTOPOP ? tip->autopop
               : wParam == TTDT_RESHOW ? tip->reshow : tip->initial;
    case TTM_SETTIPBKCOLOR:
        tip->bk_color = static_cast<COLORREF>(wParam);
        // The flag is needed because 0 is a real colour, black. Until it is set, the system colour
        // is looked up at each paint.
        tip->custom_bk = true;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        tip->text_color = static_cast<COLORREF>(wParam);
        tip->custom_text = true;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR:
        return tip->custom_bk ? tip->bk_color : GetSysColor(COLOR_INFOBK);
    case TTM_GETTIPTEXTCOLOR:
        return tip->custom_text ? tip->text_color : GetSysColor(COLOR_INFOTEXT);
    case TTM_SETMAXTIPWIDTH: {
        int old = tip->max_width;
        // Zero or less turns wrapping off. The new width counts from the next measurement, and the
        // previous value is returned.
        tip->max_width = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return tip->max_width;
    case TTM_SETTITLE: {
        const char* title = reinterpret_cast<const char*>(lParam);
        tip->title = title ? title : "";
        // Values past TTI_ERROR are stored as no icon.
        tip->icon = wParam <= TTI_ERROR ? wParam : TTI_NONE;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TTM_TRACKPOSITION:
        // Stored even when nothing is tracked, so a position sent before TTM_TRACKACTIVATE is
        // where the tip first appears. The coordinates are signed.
        tip->track_pos = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tip->tracking && tip->shown >= 0) show(h, *tip, tip->shown, tip->track_pos);
        return 0;
    case TTM_TRACKACTIVATE: {
        if (!ti) return 0;
        int i = find_tool(*tip, *ti);
        if (wParam && i >= 0) {
            // Set before show(), which reads it to place the tip exactly at track_pos without the
            // clearance. No time limit is started here.
            tip->tracking = true;
            show(h, *tip, i, tip->track_pos);
        } else {
            // Reached on deactivation and also when the tool is unknown.
            tip->tracking = false;
            hide(h, *tip);
        }
        return 0;
    }
    case TTM_POP:
        // popped stays as it was, so the next move over the tool can start a new delay.
        hide(h, *tip);
        return 0;
    case TTM_UPDATE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TTM_RELAYEVENT: {
        auto* m = reinterpret_cast<const MSG*>(lParam);
        if (m) relay(h, m->hwnd, m->message);
        return 0;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

}  // namespace

// Both are checked because the window can be hidden by a call that does not go through hide().
bool tooltip_showing(HWND tooltip) {
    Tip* tip = tip_of(tooltip);
    return tip && tip->shown >= 0 && IsWindowVisible(tooltip);
}

std::string tooltip_text(HWND tooltip) {
    Tip* tip = tip_of(tooltip);
    if (!tip || tip->shown < 0 || tip->shown >= static_cast<int>(tip->tools.size())) return {};
    return tip->tools[static_cast<std::size_t>(tip->shown)].text;
}

namespace wm {

// Hides the tips whose tools lie in this top-level window or in one it owns. Clearing popped
// allows a fresh hover later, while the stored pointer position makes relay() ignore mouse moves
// until the pointer has really moved.
void hide_tips_of(Window& top) {
    for (auto& [id, tip] : tips()) {
        const bool within = std::any_of(tip.tools.begin(), tip.tools.end(), [&](const Tool& tool) {
            Window* tw = find(tool_window(tool));
            Window* root = tw ? top_level_of(tw) : nullptr;
            return root && (root == &top || owned_by(*root, top));
        });
        if (!within) continue;
        hide(HWND{id}, tip);
        tip.popped = -1;
        POINT p;
        GetCursorPos(&p);
        tip.resting = p;
    }
}

void register_system_classes() {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = CALLBACK_tooltip;
    wc.lpszClassName = TOOLTIPS_CLASS;
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    RegisterClass(&wc);
    auto& s = state();
    // The mark is set on the stored class after registration, since WNDCLASS has no field for it.
    if (auto it = s.classes.find(TOOLTIPS_CLASS); it != s.classes.end()) it->second->system = true;
    s.cursor_handle = LoadCursor(HINSTANCE{}, IDC_ARROW);
    register_edit_class();
    register_static_class();
}

}  // namespace wm
}  // namespace win
