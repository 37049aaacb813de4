// The default window procedure, the move and size loops, system metrics, cursors and the
// clipboard.
#include <algorithm>
#include <cstring>

#include "platform/base/text.h"
#include "platform/user/nonclient_metrics.h"
#include "platform/user/edit.h"
#include "platform/user/user_internal.h"

namespace win {
namespace wm {
namespace {

// The eight edge and corner hit codes are consecutive and in the order of the WMSZ codes, so
// HTLEFT to HTBOTTOMRIGHT map to 1 to 8. Zero means the hit does not size anything. WM_SYSCOMMAND
// below turns the code back into a hit.
int size_code_for_hit(int hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? hit - HTLEFT + 1 : 0; }

display::Cursor cursor_shape_for_hit(int hit) {
    switch (hit) {
    case HTLEFT: case HTRIGHT: return display::Cursor::SizeWE;
    case HTTOP: case HTBOTTOM: return display::Cursor::SizeNS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return display::Cursor::SizeNWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return display::Cursor::SizeNESW;
    default: return display::Cursor::Arrow;
    }
}

// LoadCursor adds the IDC number to this base and set_backend_cursor subtracts it again, so a
// system cursor needs no object behind it. IDC_ARROW, 32512, becomes 0xFFFF7F00.
constexpr std::uint32_t system_cursor_base = 0xFFFF0000u;

}  // namespace

// Copies at most size - 1 bytes without cutting a character in two.
int copy_text(const std::string& text, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    // One byte is kept for the terminator. If the cut falls on a UTF-8 continuation byte it moves
    // back to the start of that character: "ação" with size 3 would keep 2 bytes and split the ç,
    // so only "a" is copied and 1 returned.
    std::size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}


// Works in coordinates relative to the window's corner, as w.client is. The order of the tests
// decides: client area first, then the caption, then the sizing frame, and whatever is left inside
// the window is plain border.
int nc_hit_test_default(Window& w, POINT screen) {
    POINT o = window_origin_screen(w);
    int x = screen.x - o.x, y = screen.y - o.y;
    if (x < 0 || y < 0 || x >= w.width() || y >= w.height()) return HTNOWHERE;
    const RECT& c = w.client;
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return HTCLIENT;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set. A simple
    // non-zero test would give every bordered window a caption.
    bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
    if (caption && y < c.top && y >= c.top - 18 && x >= c.left && x < c.right) {
        // The close box is the last 18 pixels of the caption strip, which is itself 18 high and
        // ends where the client area starts.
        if ((w.style & WS_SYSMENU) && x >= c.right - 18) return HTCLOSE;
        return HTCAPTION;
    }
    if (w.style & WS_THICKFRAME) {
        const int corner = 16;
        // With a caption c.top lies below the title bar, so the top edge is held to at most 4
        // pixels. Otherwise all the space above the client area would size the window.
        bool left = x < c.left, right = x >= c.right, top = y < std::min<LONG>(c.top, 4), bottom = y >= c.bottom;
        // Corners reach 16 pixels along both edges, to be easier to catch than the thin frame. In
        // a window 200 wide a hit at x = 190, y = 2 is on the top edge and past 184, so it is the
        // top right corner.
        bool near_left = x < corner, near_right = x >= w.width() - corner;
        bool near_top = y < corner, near_bottom = y >= w.height() - corner;
        if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
        if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    return HTBORDER;
}

void set_backend_cursor(HCURSOR cursor) {
    auto& s = state();
    s.cursor_handle = cursor;
    // No cursor, or ShowCursor's count below 0, takes the pointer off the screen.
    display::current().show_cursor(cursor && s.cursor_show_count >= 0);
    display::Cursor shape = display::Cursor::Arrow;
    // Handles below the base, and system ids without a case of their own, keep the arrow. The
    // shape is set even while the pointer is hidden, so it is right when the pointer returns.
    if (cursor.id >= system_cursor_base) {
        int idc = static_cast<int>(cursor.id - system_cursor_base);
        switch (idc) {
        case IDC_IBEAM: shape = display::Cursor::IBeam; break;
        case IDC_WAIT: shape = display::Cursor::Wait; break;
        case IDC_CROSS: shape = display::Cursor::Cross; break;
        case IDC_SIZENWSE: shape = display::Cursor::SizeNWSE; break;
        case IDC_SIZENESW: shape = display::Cursor::SizeNESW; break;
        case IDC_SIZEWE: shape = display::Cursor::SizeWE; break;
        case IDC_SIZENS: shape = display::Cursor::SizeNS; break;
        case IDC_SIZEALL: shape = display::Cursor::SizeAll; break;
        case IDC_NO: shape = display::Cursor::No; break;
        case IDC_HAND: shape = display::Cursor::Hand; break;
        case IDC_APPSTARTING: shape = display::Cursor::AppStarting; break;
        default: break;
        }
    }
    display::current().set_cursor(shape);
}

// Runs a whole drag as a nested event loop and returns when it is over. HTCAPTION moves the
// window, an edge or corner sizes it, and other hits do nothing. Once the loop is entered every
// way out is a break, so that the cleanup below it always runs.
void move_size_loop(Window& win, int hit) {
    // Handlers called from the loop may destroy the window. The shared pointer keeps the object
    // behind w valid, while find(h) tells whether it is still a window, and so is asked again
    // after messages are sent.
    WindowPtr keep = find_shared(HWND{win.id});
    if (!keep) return;
    Window& w = *keep;
    HWND h{w.id};
    auto& s = state();
    auto& b = display::current();
    const bool moving = hit == HTCAPTION;
    const int wmsz = size_code_for_hit(hit);
    if (!moving && !wmsz) return;
    // The loop follows the pointer only while the left button holds the window. A press
    // whose release was already taken (a quick click handled after the pump ran) must not
    // start one: nothing would ever end it.
    auto left_down = [&] {
        int now_down = b.buttons_now();
        // A negative answer means the display cannot tell, and then the tracked key state decides.
        // Otherwise bit 0 is the left button.
        if (now_down >= 0) return (now_down & 1) != 0;
        return (s.keys[VK_LBUTTON] & 0x80) != 0;
    };
    if (!(s.keys[VK_LBUTTON] & 0x80) || !left_down()) return;

    MINMAXINFO mmi;
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The window may change these limits in its handler. They bound sizing only, so a move does
    // not ask.
    if (!moving) send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (!find(h)) return;

    // Every step is worked out from this point and the original rectangle, not from the step
    // before. A pointer that overshoots a limit and comes back therefore meets the edge where it
    // left it.
    POINT start = s.cursor;
    RECT orig = w.rect;
    send(w, WM_ENTERSIZEMOVE, 0, 0);
    if (!find(h)) return;
    SetCapture(h);
    b.follow_pointer(w.id);
    s.modal_size_move++;
    std::vector<display::Event> kept;
    for (;;) {
        if (!find(h)) break;
        // While the loop runs it takes the events itself, so it also has to paint what became
        // dirty and flush the frames before it blocks for the next event.
        while (Window* p = next_paint_window()) {
            HWND ph{p->id};
            send(*p, WM_PAINT, 0, 0);
            // The window would be offered again forever if its update region were still there, so
            // the painting stops until the next event.
            if (find(ph) && !find(ph)->update.empty()) break;  // a window that will not paint
        }
        flush_frames();
        display::Event ev;
        if (!b.wait_event(ev, -1)) break;  // nothing more can come: the button is as good as up
        // The release ends the loop where it happened: a display may report the last
        // stretch of the way only with the release.
        const bool release = ev.kind == display::EventKind::ButtonUp && ev.button == display::Button::Left;
        // The loop consumes the release, so it has to clear the button in the key state itself.
        // Otherwise the button would still count as held afterwards.
        if (release) s.keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
        // Escape puts back position and size as they were at the start. The button may still be
        // down, but the drag is over.
        if (ev.kind == display::EventKind::KeyDown && ev.vk == static_cast<std::uint32_t>(VK_ESCAPE)) {
            SetWindowPos(h, HWND{}, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        // What the window uncovers as it goes (of the windows below, its owner among them) is
        // shown again at once: the screen keeps no picture of it.
        if (ev.kind == display::EventKind::Exposed) {
            process_backend_event(ev);
            continue;
        }
        // Other input has no meaning during the drag and is dropped. Close, quit and destroyed
        // events must not get lost, so they wait in kept until the loop has ended.
        if (ev.kind != display::EventKind::MouseMove && !release) {
            if (ev.kind == display::EventKind::Close || ev.kind == display::EventKind::Quit ||
                ev.kind == display::EventKind::Destroyed)
                kept.push_back(ev);
            continue;
        }
        // A release the loop never saw (taken by another program, or lost on the way) still
        // ends it: the device says the button is up. This last move still counts.
        const bool released = release || !left_down();
        if (released) s.keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
        s.cursor = POINT{ev.x, ev.y};
        int dx = ev.x - start.x, dy = ev.y - start.y;
        RECT r = orig;
        if (moving) {
            OffsetRect(&r, dx, dy);
            // The handler of WM_MOVING may change this rectangle. Only its left and top are used
            // after that, as a move keeps the size.
            RECT screen_r = r;
            send(w, WM_MOVING, 0, reinterpret_cast<LPARAM>(&screen_r));
            if (!find(h)) break;
            SetWindowPos(h, HWND{}, screen_r.left, screen_r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (released) break;
            continue;
        }
        // A corner moves two edges, so it shows up in one of the horizontal and one of the
        // vertical tests.
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom += dy;
        // The edge being dragged stops at the track limits; the opposite edge stays.
        auto clamp_w = [&](int width) { return std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x)); };
        // The upper bound is raised to the lower one where needed, because std::clamp requires
        // them in order and the window may have set a maximum below the minimum.
        auto clamp_h = [&](int height) { return std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y)); };
        int nw = clamp_w(r.right - r.left), nh = clamp_h(r.bottom - r.top);
        // If the left edge moved, the right one is the anchor, and the other way round. With 100
        // to 300, a minimum of 112 and the left edge dragged by 150, the width of 50 becomes 112
        // and left becomes 300 - 112 = 188.
        if (r.left != orig.left) r.left = r.right - nw; else r.right = r.left + nw;
        if (r.top != orig.top) r.top = r.bottom - nh; else r.bottom = r.top + nh;
        // The window has the last word: what it writes into r is used without being clamped again.
        send(w, WM_SIZING, static_cast<WPARAM>(wmsz), reinterpret_cast<LPARAM>(&r));
        if (!find(h)) break;
        SetWindowPos(h, HWND{}, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (released) break;
    }
    s.modal_size_move--;
    b.follow_pointer(0);
    // A handler may have given the capture to another window in the meantime, and that one keeps
    // it.
    if (GetCapture() == h) ReleaseCapture();
    if (find(h)) send(w, WM_EXITSIZEMOVE, 0, 0);
    // Posted only now, in the order they came, so that the normal event processing sees them after
    // the drag is finished.
    for (auto& ev : kept) b.post_event(ev);
}

}  // namespace wm

using namespace wm;

// Answers what a window procedure does not handle itself. Several cases send further messages
// whose handlers may destroy the window, so a shared pointer holds the object, and find is asked
// again before going on where that matters.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr keep = find_shared(hwnd);
    if (!keep) return 0;
    Window& w = *keep;
    auto& s = state();
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // A stand-alone window with the same styles and the proposed rectangle, so that the client
        // area can be computed without touching the real one.
        Window probe;
        probe.style = w.style;
        probe.ex_style = w.ex_style;
        probe.rect = *r;
        RECT c = default_client_rect(probe);
        int width = r->right - r->left, height = r->bottom - r->top;
        r->left += c.left;
        r->top += c.top;
        // The client rectangle is relative to the window, so width - c.right is the border on the
        // right: 200 - 196 takes 4 off. Scroll bars are taken from what remains, hence after the
        // frame.
        r->right -= width - c.right;
        r->bottom -= height - c.bottom;
        scrollbar_adjust_client(w.style, r);
        return 0;
    }
    case WM_NCHITTEST: {
        // The macros keep the sign, which matters for points left of or above the screen's origin.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Scroll bars lie outside the client area, and the general test would take them for frame
        // or border, so they are asked first.
        if (int bar = scrollbar_hit_test(w, p)) return bar;
        return nc_hit_test_default(w, p);
    }
    case WM_NCPAINT:
        paint_nonclient(w);
        scrollbar_paint(w);
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // The child that asks may answer for itself, as the form runtime's hosts let it.
        HWND child{static_cast<std::uint32_t>(lParam)};
        if (Window* c = find(child); c && c->is_child() && c->parent == w.id) {
            // Any non-zero answer is taken as the child's brush. Zero means it has no wish, and
            // the system colours below apply.
            if (LRESULT r = send(*c, OCM__BASE + msg, wParam, lParam)) return r;
            if (!find(hwnd)) return 0;
        }
        HDC dc{static_cast<std::uint32_t>(wParam)};
        int back = msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_3DFACE;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(back));
        return static_cast<LRESULT>(GetSysColorBrush(back).id);
    }
    case WM_COMMAND: {
        // A control's notification goes back to the control, which turns it into its events.
        HWND child{static_cast<std::uint32_t>(lParam)};
        // Only a direct child gets its notification back. Anything else, such as a handle that
        // names no window, ends here with 0.
        if (Window* c = find(child); c && c->is_child() && c->parent == w.id) return send(*c, OCM_COMMAND, wParam, lParam);
        return 0;
    }
    case WM_NCACTIVATE:
        // The title bar changes its look with activation, so the frame is marked for repainting
        // and not painted on the spot.
        if ((w.style & WS_CAPTION) == WS_CAPTION) w.nc_pending = true;
        return TRUE;
    case WM_ERASEBKGND: {
        // Zero tells the sender that the background was not erased.
        if (!w.cls->background) return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(HDC{static_cast<std::uint32_t>(wParam)}, &rc, w.cls->background);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Draws nothing, but the pair clears the update region. Without it the window would stay
        // due for painting.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const char* t = reinterpret_cast<const char*>(lParam);
        w.text = t ? t : "";
        if (!w.is_child() && w.backend_window) display::current().set_title(w.id, w.text);
        if ((w.style & WS_CAPTION) == WS_CAPTION) w.nc_pending = true;
        return TRUE;
    }
    case WM_GETTEXT:
        return copy_text(w.text, reinterpret_cast<char*>(lParam), static_cast<std::size_t>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETCURSOR: {
        if (w.is_child()) {
            // Parents are asked first, up to the top-level window, and a non-zero answer ends the
            // matter. If the window died on the way, TRUE keeps the sender from going on with it.
            if (send(HWND{w.parent}, WM_SETCURSOR, wParam, lParam)) return TRUE;
            if (!find(hwnd)) return TRUE;
        }
        // The hit code is a signed 16-bit value in the low word, and some codes are negative.
        int hit = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        if (hit == HTCLIENT) {
            // Asked on behalf of a child: the parent lets the child's own cursor show.
            if (wParam != static_cast<WPARAM>(w.id)) return FALSE;
            if (w.cls->cursor) {
                SetCursor(w.cls->cursor);
                return TRUE;
            }
            return FALSE;
        }
        // Goes straight to the display and leaves cursor_handle alone, so GetCursor still reports
        // the cursor the program set. Only the sizing shapes count as handled; elsewhere on the
        // frame the arrow is shown but FALSE returned.
        display::current().set_cursor(cursor_shape_for_hit(hit));
        return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? TRUE : FALSE;
    }
    case WM_MOUSEACTIVATE:
        if (w.is_child()) {
            // A parent's non-zero answer wins over the default activation.
            LRESULT r = send(HWND{w.parent}, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp) return 0;
        // WM_MOVE and WM_SIZE are derived here, so a window procedure that keeps
        // WM_WINDOWPOSCHANGED to itself does not get them from this place.
        if (!(wp->flags & SWP_NOMOVE)) {
            POINT co{w.rect.left + w.client.left, w.rect.top + w.client.top};
            send(w, WM_MOVE, 0, MAKELPARAM(co.x, co.y));
        }
        // The handler of WM_MOVE may have destroyed the window, so it is looked up again. A
        // minimized window is sent no size from here.
        if (!(wp->flags & SWP_NOSIZE) && find(hwnd) && !w.minimized)
            send(w, WM_SIZE, w.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(w.client.right - w.client.left, w.client.bottom - w.client.top));
        return 0;
    }
    case WM_GETMINMAXINFO:
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Tested before the double click, so that quick clicks on a scroll bar each count as a
        // press.
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            scrollbar_track(w, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        if (msg == WM_NCLBUTTONDBLCLK) {
            if (wParam == HTCAPTION && (w.style & WS_MAXIMIZEBOX))
                SendMessage(hwnd, WM_SYSCOMMAND, w.maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
            return 0;
        }
        // Moving and sizing go through WM_SYSCOMMAND, which gives the window a chance to refuse or
        // replace them. The low four bits carry the hit or the edge: the bottom right corner sends
        // SC_SIZE + 8.
        if (wParam == HTCAPTION) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (size_code_for_hit(static_cast<int>(wParam)))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + size_code_for_hit(static_cast<int>(wParam)), lParam);
        return 0;
    case WM_NCLBUTTONUP:
        // These act on release, not on press. nc_hit_test_default returns HTCLOSE but neither of
        // the other two buttons, so those concern windows that answer WM_NCHITTEST themselves.
        if (wParam == HTCLOSE) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTMINBUTTON) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        else if (wParam == HTMAXBUTTON) SendMessage(hwnd, WM_SYSCOMMAND, w.maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSCOMMAND: {
        // The low four bits are not part of the command. 0xF008 gives 0xF000, SC_SIZE, and the 8
        // is read again below as the edge.
        UINT cmd = static_cast<UINT>(wParam) & 0xFFF0;
        switch (cmd) {
        case SC_MOVE: move_size_loop(w, HTCAPTION); break;
        case SC_SIZE: {
            int code = static_cast<int>(wParam & 0x0F);
            // Code 8 becomes HTLEFT + 7, which is HTBOTTOMRIGHT. SC_SIZE without an edge starts no
            // drag.
            if (code >= 1 && code <= 8) move_size_loop(w, HTLEFT + code - 1);
            break;
        }
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        default: break;
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w.minimized) {
            // If the focus is already somewhere inside this window it stays there, so that
            // activation does not take it from a child control.
            Window* f = find(s.focus);
            if (!f || top_level_of(f) != &w) SetFocus(hwnd);
        }
        return 0;
    case WM_SETREDRAW:
        w.redraw_enabled = wParam != 0;
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && (s.keys[VK_MENU] & 0x80)) {
            // Alt+F4 closes the top-level window even when a child has the focus. It is posted, so
            // the key message is finished before the window goes away.
            if (Window* top = top_level_of(&w)) PostMessage(HWND{top->id}, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Each parent that does not handle the message passes it on through this same case, until
        // a top-level window ends the climb with 0.
        if (w.is_child()) return send(HWND{w.parent}, msg, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        if (s.capture == w.id) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    default:
        return 0;
    }
}

// ---- cursors ----------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE instance, int id) {
    // Only system cursors exist here, and those are asked for with a null instance. With another
    // instance, or an unknown id, the result is a null cursor, which hides the pointer if it is
    // set.
    if (instance) return HCURSOR{};
    switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW:
    case IDC_SIZENWSE: case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
    case IDC_NO: case IDC_HAND: case IDC_APPSTARTING:
        return HCURSOR{system_cursor_base + static_cast<std::uint32_t>(id)};
    default:
        return HCURSOR{};
    }
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = state().cursor_handle;
    set_backend_cursor(cursor);
    return old;
}

HCURSOR GetCursor() { return state().cursor_handle; }

// The calls are counted, so two hides need two shows. From 0 a hide gives -1 and the pointer
// disappears, and the next show brings it back at 0, provided a cursor is set.
int ShowCursor(BOOL show) {
    auto& s = state();
    s.cursor_show_count += show ? 1 : -1;
    display::current().show_cursor(s.cursor_handle && s.cursor_show_count >= 0);
    return s.cursor_show_count;
}

// ---- system -----------------------------------------------------------------------------

int GetSystemMetrics(int index) {
    auto& b = display::current();
    display::Rect screen = b.screen_rect();
    display::Rect work = b.work_area();
    switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return screen.width();
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return screen.height();
    case SM_CXFULLSCREEN: return work.width();
    // The work area less the height of one caption, the same 18 as SM_CYCAPTION and the strip in
    // nc_hit_test_default. These must change together.
    case SM_CYFULLSCREEN: return work.height() - 18;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    // This and the three other track metrics are the limits move_size_loop starts from before the
    // window is asked for its own.
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMAXTRACK: return screen.width() + 12;
    case SM_CYMAXTRACK: return screen.height() + 12;
    case SM_CXMAXIMIZED: return work.width() + 8;
    case SM_CYMAXIMIZED: return work.height() + 8;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return 1;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    default: return 0;
    }
}

// Answers queries only, and ignores the size and flags arguments. The action alone decides what
// type out is taken for, so the caller must pass a matching buffer. Unknown actions and a null
// buffer give FALSE.
BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
    if (!out) return FALSE;
    switch (action) {
    case SPI_GETWORKAREA: {
        display::Rect r = display::current().work_area();
        *static_cast<RECT*>(out) = RECT{r.left, r.top, r.right, r.bottom};
        return TRUE;
    }
    case SPI_GETMOUSEHOVERTIME: *static_cast<UINT*>(out) = 400; return TRUE;
    case SPI_GETMOUSEHOVERWIDTH: case SPI_GETMOUSEHOVERHEIGHT: *static_cast<UINT*>(out) = 4; return TRUE;
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(out) = 3; return TRUE;
    case SPI_GETNONCLIENTMETRICS: return wm::nonclient_metrics(static_cast<NONCLIENTMETRICS*>(out)) ? TRUE : FALSE;
    default: return FALSE;
    }
}

}  // namespace win
