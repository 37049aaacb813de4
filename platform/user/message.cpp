// Window procedures, messages and the queue, timers, and the input that the display feeds
// in: mouse and keyboard routing, capture, focus, activation and mouse-leave tracking.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/base/text.h"
#include "platform/user/menu_internal.h"
#include "platform/user/session_end.h"
#include "platform/user/user_internal.h"

namespace win {
namespace wm {
namespace {

// Bound procedures are told apart from plain functions by their value: they live far above
// any address user space can have, so a value read back from GWL_WNDPROC still says which.
constexpr std::uintptr_t thunk_base = 0xFFFF'F000'0000'0000ull;

using ProcFn = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Indexed by (value - thunk_base) / 16; a freed entry stays empty, so its value is never
// handed out again.
std::vector<std::shared_ptr<ProcFn>>& thunks() {
    // Never destroyed: windows may still be called on while the program ends.
    static auto* t = new std::vector<std::shared_ptr<ProcFn>>();
    return *t;
}

std::shared_ptr<ProcFn>* thunk_slot(std::uintptr_t value) {
    auto& t = thunks();
    if (value < thunk_base || (value - thunk_base) % 16 != 0) return nullptr;
    std::uintptr_t index = (value - thunk_base) / 16;
    return index < t.size() ? &t[index] : nullptr;
}

DWORD message_time() { return now(); }

}  // namespace

DWORD now() { return display::current().now(); }

}  // namespace wm

using namespace wm;

WNDPROC MakeWindowProc(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> fn) {
    auto& t = thunks();
    if (t.empty()) t.emplace_back();  // index 0 is never a procedure
    std::uintptr_t value = thunk_base + t.size() * 16;
    t.push_back(std::make_shared<ProcFn>(std::move(fn)));
    return reinterpret_cast<WNDPROC>(value);
}

void FreeWindowProc(WNDPROC proc) {
    if (auto* slot = thunk_slot(reinterpret_cast<std::uintptr_t>(proc))) slot->reset();
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    auto value = reinterpret_cast<std::uintptr_t>(proc);
    if (value >= thunk_base) {
        auto* slot = thunk_slot(value);
        if (!slot || !*slot) return 0;
        std::shared_ptr<ProcFn> keep = *slot;  // survives being freed while it runs
        return (*keep)(hwnd, msg, wParam, lParam);
    }
    return proc(hwnd, msg, wParam, lParam);
}

// ---- sending and posting ----------------------------------------------------------------

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::uint32_t> tops = state().top_levels;
        for (auto id : tops) send(HWND{id}, msg, wParam, lParam);
        return 0;
    }
    return send(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& s = state();
    if (hwnd && hwnd != HWND_BROADCAST && !find(hwnd)) return FALSE;
    if (hwnd == HWND_BROADCAST) {
        for (auto id : s.top_levels) PostMessage(HWND{id}, msg, wParam, lParam);
        return TRUE;
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = message_time();
    m.pt = s.cursor;
    s.posted.push_back(m);
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    auto& s = state();
    s.quit_posted = true;
    s.quit_code = exit_code;
}

BOOL InSendMessage() { return state().send_depth > 0 ? TRUE : FALSE; }

DWORD GetMessageTime() { return state().current.time; }
DWORD GetMessagePos() {
    const POINT& p = state().current.pt;
    return static_cast<DWORD>(p.x & 0xFFFF) | (static_cast<DWORD>(p.y & 0xFFFF) << 16);
}

// ---- timers -----------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC fn) {
    auto& s = state();
    if (hwnd && !find(hwnd)) return 0;
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    if (!hwnd) {
        // Without a window the id is ours to choose; an id given names a timer to replace.
        auto it = std::find_if(s.timers.begin(), s.timers.end(),
                               [&](const Timer& t) { return t.hwnd == 0 && t.id == id && id != 0; });
        if (it == s.timers.end()) {
            id = s.next_timer_id++;
            Timer t;
            t.id = id;
            s.timers.push_back(t);
            it = s.timers.end() - 1;
        }
        it->elapse = elapse;
        it->due = now() + elapse;
        it->fn = std::move(fn);
        it->serial = s.next_timer_serial++;
        return id;
    }
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd.id && t.id == id; });
    if (it == s.timers.end()) {
        Timer t;
        t.hwnd = hwnd.id;
        t.id = id;
        s.timers.push_back(t);
        it = s.timers.end() - 1;
    }
    it->elapse = elapse;
    it->due = now() + elapse;
    it->fn = std::move(fn);
    it->serial = s.next_timer_serial++;
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& s = state();
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd.id && t.id == id; });
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already waiting in the queue for it goes too.
    for (auto m = s.posted.begin(); m != s.posted.end();) {
        if (m->message == WM_TIMER && m->hwnd == hwnd && m->wParam == id) m = s.posted.erase(m);
        else ++m;
    }
    return TRUE;
}

namespace wm {
namespace {

// The earliest due timer that has no WM_TIMER waiting, or null.
Timer* due_timer(DWORD t) {
    Timer* best = nullptr;
    for (auto& tm : state().timers) {
        if (tm.message_pending) continue;
        if (static_cast<std::int32_t>(t - tm.due) >= 0 && (!best || static_cast<std::int32_t>(tm.due - best->due) < 0))
            best = &tm;
    }
    return best;
}

int next_wait() {
    auto& s = state();
    DWORD t = now();
    std::int64_t wait = -1;
    for (auto& tm : s.timers) {
        if (tm.message_pending) continue;
        std::int64_t d = static_cast<std::int32_t>(tm.due - t);
        if (d < 0) d = 0;
        if (wait < 0 || d < wait) wait = d;
    }
    if (s.track_window && (s.track_flags & TME_HOVER) && s.hover_due) {
        std::int64_t d = std::max<std::int64_t>(0, static_cast<std::int32_t>(s.hover_due - t));
        if (wait < 0 || d < wait) wait = d;
    }
    return static_cast<int>(wait);
}

void check_hover() {
    auto& s = state();
    if (!s.track_window || !(s.track_flags & TME_HOVER) || !s.hover_due) return;
    if (static_cast<std::int32_t>(now() - s.hover_due) < 0) return;
    Window* w = find(s.track_window);
    s.hover_due = 0;
    s.track_flags &= ~TME_HOVER;
    if (!w) return;
    POINT p = s.cursor;
    ScreenToClient(HWND{w->id}, &p);
    WPARAM keys = 0;
    if (s.keys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    PostMessage(HWND{w->id}, WM_MOUSEHOVER, keys, MAKELPARAM(p.x, p.y));
    if (!(s.track_flags & TME_LEAVE)) s.track_window = 0;
}

bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) {
        Window* target = find(m.hwnd);
        Window* filter = find(hwnd);
        if (!target || !filter || !is_descendant(filter, target)) return false;
    }
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

bool take(std::deque<MSG>& q, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!matches(*it, hwnd, lo, hi)) continue;
        *out = *it;
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

// One pass over every source in the platform's order: posted messages, quit, input, paint,
// timers. False when nothing is there.
bool find_message(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove) {
    auto& s = state();
    // A session-end signal is answered as the system sends its messages: inside the pump.
    if (session_end_pending()) deliver_session_end();
    check_hover();
    if (take(s.posted, out, hwnd, lo, hi, remove)) return true;
    if (s.quit_posted && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
        out->hwnd = HWND{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(s.quit_code);
        out->lParam = 0;
        out->time = now();
        out->pt = s.cursor;
        if (remove) s.quit_posted = false;
        return true;
    }
    // Input is taken from the display one event at a time, so that the key state and the
    // window under the pointer are those of the moment the message is handled, and so that a
    // modal loop started by one message (a caption drag) finds the input that follows it
    // still waiting on the display.
    auto& b = display::current();
    for (int i = 0; i < 4096; ++i) {
        if (take(s.input, out, hwnd, lo, hi, remove)) return true;
        display::Event ev;
        if (!b.wait_event(ev, 0)) break;
        process_backend_event(ev);
        if (take(s.posted, out, hwnd, lo, hi, remove)) return true;
    }
    // A signal that came after the look above may have had its wake taken with these events:
    // the caller's wait that follows would not hear of it, and would sleep through it.
    if (session_end_pending()) {
        deliver_session_end();
        if (take(s.posted, out, hwnd, lo, hi, remove)) return true;
    }
    if ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)) {
        if (Window* w = next_paint_window()) {
            MSG m;
            m.hwnd = HWND{w->id};
            m.message = WM_PAINT;
            m.time = now();
            m.pt = s.cursor;
            if (matches(m, hwnd, lo, hi)) {
                *out = m;
                return true;
            }
        }
    }
    flush_frames();
    if ((lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi)) {
        DWORD t = now();
        if (Timer* tm = due_timer(t)) {
            MSG m;
            m.hwnd = HWND{tm->hwnd};
            m.message = WM_TIMER;
            m.wParam = tm->id;
            m.lParam = tm->fn ? static_cast<LPARAM>(tm->serial) : 0;
            m.time = t;
            m.pt = s.cursor;
            if (matches(m, hwnd, lo, hi)) {
                tm->due = t + tm->elapse;
                if (!remove) {
                    // Looked at but left: it waits in the queue, and no second one is made
                    // for the same timer until it is taken.
                    tm->message_pending = true;
                    s.posted.push_back(m);
                }
                *out = m;
                return true;
            }
        }
    }
    return false;
}

}  // namespace
}  // namespace wm

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove) {
    MSG m;
    if (!find_message(&m, hwnd, filter_min, filter_max, (remove & PM_REMOVE) != 0)) return FALSE;
    if (remove & PM_REMOVE) {
        for (auto& t : state().timers)
            if (m.message == WM_TIMER && t.hwnd == m.hwnd.id && t.id == m.wParam) t.message_pending = false;
        state().current = m;
    }
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max) {
    for (;;) {
        MSG m;
        if (PeekMessage(&m, hwnd, filter_min, filter_max, PM_REMOVE)) {
            if (msg) *msg = m;
            return m.message == WM_QUIT ? FALSE : TRUE;
        }
        int wait = next_wait();
        auto& b = display::current();
        display::Event ev;
        if (b.wait_event(ev, wait)) {
            process_backend_event(ev);
        } else if (wait < 0) {
            return -1;  // nothing can ever arrive
        }
    }
}

BOOL WaitMessage() {
    MSG m;
    if (PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE)) return TRUE;
    display::Event ev;
    int wait = next_wait();
    // With no timer to wait for, a display that has input to give (a real one) still waits for
    // it; only one that has nothing and never will (headless) answers FALSE.
    const bool got = display::current().wait_event(ev, wait);
    if (got) process_backend_event(ev);
    return got || wait >= 0 ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    auto& s = state();
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // A timer with a callback: the callback runs instead of the window procedure.
        for (auto& t : s.timers) {
            if (t.hwnd == msg->hwnd.id && t.id == msg->wParam && static_cast<LPARAM>(t.serial) == msg->lParam) {
                TIMERPROC fn = t.fn;  // the callback may kill its own timer
                if (fn) fn(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
                return 0;
            }
        }
        return 0;
    }
    if (!msg->hwnd) return 0;
    Window* w = find(msg->hwnd);
    if (!w) return 0;
    if (msg->message == WM_TIMER) {
        bool live = false;
        for (auto& t : s.timers) live = live || (t.hwnd == msg->hwnd.id && t.id == msg->wParam);
        if (!live) return 0;
    }
    // A scroll bar being pressed takes its window's mouse messages.
    if (scrollbar_takes(*msg)) return 0;
    if (msg->message == WM_PAINT) {
        LRESULT r = send(*w, WM_PAINT, 0, 0);
        // A procedure that ignored WM_PAINT would get it for ever; the platform validates
        // only through BeginPaint too, but a window whose procedure is gone must not spin.
        return r;
    }
    return send(*w, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    auto& s = state();
    int vk = static_cast<int>(msg->wParam);
    bool ctrl = s.keys[VK_CONTROL] & 0x80;
    bool alt = s.keys[VK_MENU] & 0x80;
    int ch = 0;
    switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = ctrl ? 10 : 13; break;
    case VK_ESCAPE: ch = 27; break;
    default:
        if (ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
        break;
    }
    if (!ch) return FALSE;
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = static_cast<WPARAM>(ch);
    s.posted.push_back(m);
    return TRUE;
}

int DoEvents() {
    int handled = 0;
    MSG m;
    // Bounded, so a window that repaints itself for ever cannot hold the caller.
    for (int i = 0; i < 100000 && PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));  // left for the outer loop
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++handled;
    }
    flush_frames();
    return handled;
}

DWORD message_clock() { return now(); }

// ---- input ------------------------------------------------------------------------------

namespace wm {
namespace {

WPARAM mouse_keys() {
    auto& s = state();
    WPARAM k = 0;
    if (s.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

void queue_input(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD time) {
    auto& s = state();
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = time;
    m.pt = s.cursor;
    s.input.push_back(m);
}

void set_key(int vk, bool down) {
    auto& s = state();
    vk &= 0xFF;
    if (down) {
        if (!(s.keys[vk] & 0x80)) s.keys[vk] ^= 0x01;
        s.keys[vk] |= 0x80;
        s.pressed_since[vk] = 1;
    } else {
        s.keys[vk] &= static_cast<BYTE>(~0x80);
    }
}

// The pointer went from one window to another: mouse-leave tracking ends.
void pointer_now_over(std::uint32_t id, bool client) {
    auto& s = state();
    if (s.track_window && (s.track_window != id || ((s.track_flags & TME_NONCLIENT) ? client : !client))) {
        std::uint32_t tw = s.track_window;
        DWORD flags = s.track_flags;
        s.track_window = 0;
        s.track_flags = 0;
        s.hover_due = 0;
        if (flags & TME_LEAVE) PostMessage(HWND{tw}, (flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
    s.mouse_window = id;
}

void route_mouse(const display::Event& ev, UINT client_msg, WPARAM extra) {
    auto& s = state();
    POINT screen{ev.x, ev.y};
    s.cursor = screen;
    Window* target = nullptr;
    int hit = HTCLIENT;
    if (Window* c = find(s.capture)) {
        target = c;
        hit = HTCLIENT;
    } else {
        target = window_at(screen, &hit, true, ev.window);
    }
    if (!target) {
        pointer_now_over(0, false);
        return;
    }
    HWND hwnd{target->id};
    bool client = hit == HTCLIENT;
    if (client_msg == WM_MOUSEMOVE) pointer_now_over(target->id, client);
    if (hit == HTERROR) return;  // a disabled window eats the input
    // Hover tracking restarts when the pointer leaves the hover rectangle.
    if (client_msg == WM_MOUSEMOVE && s.track_window == target->id && (s.track_flags & TME_HOVER)) {
        if (std::abs(screen.x - s.hover_origin.x) > 2 || std::abs(screen.y - s.hover_origin.y) > 2) {
            s.hover_origin = screen;
            s.hover_due = ev.time + s.hover_time;
        }
    }
    if (!s.capture && (client_msg == WM_MOUSEMOVE || client_msg == WM_LBUTTONDOWN || client_msg == WM_RBUTTONDOWN || client_msg == WM_MBUTTONDOWN))
        send(*target, WM_SETCURSOR, static_cast<WPARAM>(target->id), MAKELPARAM(hit, client_msg));
    if (!find(hwnd)) return;

    bool is_down = client_msg == WM_LBUTTONDOWN || client_msg == WM_RBUTTONDOWN || client_msg == WM_MBUTTONDOWN;
    UINT msg = client_msg;
    if (is_down) {
        // Clicking an inactive top-level window activates it first.
        Window* top = top_level_of(target);
        if (top && s.active != top->id && !(top->ex_style & WS_EX_NOACTIVATE) && top->cls->name != "tooltips_class32") {
            LRESULT ma = send(*target, WM_MOUSEACTIVATE, static_cast<WPARAM>(top->id), MAKELPARAM(hit, client_msg));
            if (!find(hwnd)) return;
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) activate(top, WA_CLICKACTIVE);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
            if (!find(hwnd)) return;
        }
        // Double clicks: same button, same window, soon enough, close enough.
        UINT dbl = client_msg + 2;
        bool wants_dbl = (target->cls->style & CS_DBLCLKS) || !client;
        if (wants_dbl && s.last_click_msg == client_msg && s.last_click_window == target->id && !s.last_click_was_double &&
            ev.time - s.last_click_time <= GetDoubleClickTime() &&
            std::abs(screen.x - s.last_click_pos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(screen.y - s.last_click_pos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
            msg = dbl;
            s.last_click_was_double = true;
        } else {
            s.last_click_was_double = false;
        }
        s.last_click_msg = client_msg;
        s.last_click_window = target->id;
        s.last_click_time = ev.time;
        s.last_click_pos = screen;
    }
    if (client) {
        POINT p = screen;
        ScreenToClient(hwnd, &p);
        queue_input(hwnd, msg, mouse_keys() | extra, MAKELPARAM(p.x, p.y), ev.time);
    } else {
        UINT nc = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        queue_input(hwnd, nc, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), ev.time);
    }
}

}  // namespace

namespace {

// A window in front of `w` that it owns (or that waits in front of it as a modal window of no
// owner of its own does), shown and able to take the keyboard.
bool stands_in_front_for(const Window& o, const Window& w) {
    if (&o == &w || !o.on_screen() || (o.style & WS_DISABLED) || o.life != Life::Alive) return false;
    if ((o.ex_style & WS_EX_NOACTIVATE) || display_kind(o) != display::WindowKind::Normal) return false;
    if (owned_by(o, w)) return true;
    const Window* d = find(o.desktop_owner);
    return d && (d == &w || owned_by(*d, w));
}

}  // namespace

Window* activation_target(Window& w) {
    if (Window* p = find(std::exchange(w.last_active_popup, 0)); p && stands_in_front_for(*p, w)) return p;
    // The front one of the windows it owns: the form the user sees in front of it (top_levels
    // runs from the front).
    for (auto tid : state().top_levels)
        if (Window* o = find(tid); o && stands_in_front_for(*o, w)) return o;
    if (!(w.style & WS_DISABLED)) return &w;
    // A box or modal form that another window of the program waits on: the desktop gave
    // the keyboard to a window it does not own (and raised that one over it), and the
    // program would look hung with the box hidden under it.
    for (auto tid : state().top_levels) {
        Window* o = find(tid);
        if (!o || o == &w || !o->on_screen() || (o->style & WS_DISABLED) || o->life != Life::Alive ||
            display_kind(*o) != display::WindowKind::Normal)
            continue;
        const Window* waits_on = find(o->owner ? o->owner : o->desktop_owner);
        if (waits_on && (waits_on->style & WS_DISABLED)) return o;
    }
    return nullptr;
}

namespace {

// The desktop's window manager gave a window of ours the keyboard: it becomes the active
// window, as if clicked, and its focus comes back to the control that had it. Another window
// that takes the activation in its place is the one the desktop is told of.
void activated_by_display(std::uint32_t id) {
    auto& s = state();
    Window* w = find(id);
    if (!w || w->is_child() || !w->on_screen() || w->life != Life::Alive) return;
    if ((w->ex_style & WS_EX_NOACTIVATE) || display_kind(*w) != display::WindowKind::Normal) return;
    // Active already: the desktop only follows what the program did (a click on it activated
    // it, and the manager's focus came after).
    if (s.active == w->id && !(w->style & WS_DISABLED)) return;
    // A window that waits on a form in front of it (a modal one) passes the activation on to
    // that form. So does one the desktop brings forward while the program has no active window
    // (Alt+Tab or a task bar from another program, a restore from minimised): the form the user
    // left in front of it takes the keyboard again, whichever of the two the manager picked.
    // Picked while the program is active (Alt+Tab from the form to it, a click on it), the
    // window itself is meant, unless the program has just brought it back from minimised and
    // activated the form it owns, which the manager's activation follows.
    const bool own_choice = !(w->style & WS_DISABLED) && find(s.active) && !w->last_active_popup;
    Window* t = own_choice ? w : activation_target(*w);
    if (!t) return;
    if (s.active != t->id) activate(t, WA_ACTIVE, t == w);
    else if (t->backend_window) display::current().raise_window(t->id);  // the keyboard to the form waited on
}

// Another start of the program asked for it: the window that stands for the program (the one
// that owns the window asked) comes back from minimised and to the front with the keyboard,
// given to the window of it that had the keyboard when the program lost it (when that was the
// window itself, to the form it owns in front of it, as on the desktop's own roads back); while it
// is hidden (left in the tray, or for the login of a log-off) the program's front window comes
// instead.
void come_forward(std::uint32_t id) {
    auto& s = state();
    Window* w = find(id);
    while (w && find(w->owner)) w = find(w->owner);
    if (!w || w->is_child() || w->life != Life::Alive) return;
    const HWND h{w->id};
    if (w->minimized) ShowWindow(h, SW_RESTORE);
    if (!(w = find(h))) return;
    Window* t = find(s.left_active);
    if (!t || t == w || !t->on_screen() || (t->style & WS_DISABLED) || !owned_by(*t, *w))
        t = w->on_screen() ? activation_target(*w) : next_to_activate();
    if (!t) return;
    const HWND th{t->id};
    activate(t, WA_ACTIVE);
    if (!(t = find(th)) || !t->backend_window) return;
    display::current().bring_forward(t->id);
    raise_owned_on_display(*t);
}

}  // namespace

// The active window is active no more (its caption goes grey) and the focus leaves its
// control. An activation of one of our windows later makes it active again, the focus back on
// that control.
void deactivate_program() {
    auto& s = state();
    Window* old = find(s.active);
    if (!old) return;
    HWND old_h{old->id};
    s.active = 0;
    // A key held as the keyboard went to another program comes up there.
    s.key_text_window = 0;
    s.key_text_vk = 0;
    s.left_active = old->id;
    send(*old, WM_NCACTIVATE, FALSE, 0);
    if (find(old_h)) send(old_h, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    if (s.active) return;  // the window took the activation back meanwhile
    if (std::uint32_t f = s.focus; find(HWND{f})) {
        s.focus = 0;
        send(HWND{f}, WM_KILLFOCUS, 0, 0);
    }
}

namespace {

// The desktop minimised a window of ours, or brought one back.
void minimized_by_display(std::uint32_t id, bool minimized) {
    Window* w = find(id);
    if (!w || w->is_child() || !w->visible() || w->life != Life::Alive) return;
    if (minimized) minimize(*w, SW_MINIMIZE, true);
    else restore_from_display(*w);
}

// Keys that change what the others type and type nothing themselves.
bool modifier_key(int vk) {
    return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_LWIN ||
           vk == VK_RWIN || vk == VK_NUMLOCK || vk == VK_SCROLL || (vk >= VK_LSHIFT && vk <= VK_RMENU);
}

void route_key(const display::Event& ev, bool down) {
    auto& s = state();
    int vk = static_cast<int>(ev.vk & 0xFF);
    bool was_down = s.keys[vk] & 0x80;
    set_key(vk, down);
    Window* target = find(s.focus);
    if (!target) target = find(s.active);
    if (down && !modifier_key(vk)) {
        s.key_text_window = target ? target->id : 0;
        s.key_text_vk = vk;
    } else if (!down && vk == s.key_text_vk) {
        s.key_text_window = 0;
        s.key_text_vk = 0;
    }
    if (!target) return;
    bool alt = s.keys[VK_MENU] & 0x80;
    bool sys = (alt && !(s.keys[VK_CONTROL] & 0x80)) || vk == VK_MENU || vk == VK_F10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = 1;
    if (alt) l |= 1 << 29;
    if (down && (was_down || ev.repeat)) l |= 1 << 30;
    if (!down) l |= static_cast<LPARAM>(0xC0000000u);
    queue_input(HWND{target->id}, msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<std::int32_t>(l)), ev.time);
}

}  // namespace

void process_backend_event(const display::Event& ev) {
    auto& s = state();
    switch (ev.kind) {
    case display::EventKind::MouseMove:
        route_mouse(ev, WM_MOUSEMOVE, 0);
        break;
    case display::EventKind::ButtonDown:
    case display::EventKind::ButtonUp: {
        bool down = ev.kind == display::EventKind::ButtonDown;
        int vk = ev.button == display::Button::Left ? VK_LBUTTON : ev.button == display::Button::Right ? VK_RBUTTON : VK_MBUTTON;
        UINT base = ev.button == display::Button::Left ? WM_LBUTTONDOWN : ev.button == display::Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        set_key(vk, down);
        route_mouse(ev, down ? base : base + 1, 0);
        break;
    }
    case display::EventKind::Wheel: {
        s.cursor = POINT{ev.x, ev.y};
        // The wheel scrolls what is under the pointer (the window holding the capture while
        // one does), as users expect of today's desktops; over none of ours, the focus.
        int hit = HTCLIENT;
        Window* target = find(s.capture);
        if (!target) target = window_at(s.cursor, &hit, true, ev.window);
        if (target && hit == HTERROR) break;  // a disabled window takes no input
        if (!target) target = find(s.focus);
        if (!target) target = find(s.active);
        if (target)
            queue_input(HWND{target->id}, WM_MOUSEWHEEL,
                        MAKEWPARAM(static_cast<int>(mouse_keys()), ev.wheel_delta), MAKELPARAM(ev.x, ev.y), ev.time);
        break;
    }
    case display::EventKind::KeyDown:
        route_key(ev, true);
        break;
    case display::EventKind::KeyUp:
        route_key(ev, false);
        break;
    case display::EventKind::Text: {
        // The display sends the characters of a key after the key itself, and the key may have
        // closed its window meanwhile (the letter that answers a message box) or moved the
        // focus: they belong to the window the key went down in, as Windows posts a key's
        // character to the window of its WM_KEYDOWN, and go with it when it is gone. Typing
        // that follows no key (a desktop's input method) goes to the focus.
        Window* target = nullptr;
        if (s.key_text_vk != 0) {
            target = find(s.key_text_window);
        } else {
            target = find(s.focus);
            if (!target) target = find(s.active);
        }
        if (!target) break;
        if (!vb::is_valid_utf8(ev.text)) break;
        // The desktop sends the letter of Alt+letter as text too; it is a mnemonic, not typing,
        // so it goes as WM_SYSCHAR and no text box takes it. AltGr is not VK_MENU here (the
        // display reports it as its own key), so its characters stay typing.
        bool sys = (s.keys[VK_MENU] & 0x80) && !(s.keys[VK_CONTROL] & 0x80);
        for (char32_t c : vb::utf8_to_u32(ev.text)) {
            if (c < 0x20 || c == 0x7F) continue;  // control characters come from the keys
            queue_input(HWND{target->id}, sys ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), sys ? (1 | (1 << 29)) : 1,
                        ev.time);
        }
        break;
    }
    case display::EventKind::Close:
        if (Window* w = find(ev.window)) PostMessage(HWND{w->id}, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case display::EventKind::MouseLeft:
        if (!s.capture) {
            POINT p{ev.x, ev.y};
            // Only when the pointer is really over none of our windows.
            if (!window_at(p, nullptr, true)) pointer_now_over(0, false);
        }
        break;
    case display::EventKind::FocusLost:
        menu_focus_lost();
        break;
    case display::EventKind::Activated:
        activated_by_display(ev.window);
        break;
    case display::EventKind::Deactivated:
        deactivate_program();  // another program took the keyboard
        break;
    case display::EventKind::Minimized:
    case display::EventKind::Restored:
        minimized_by_display(ev.window, ev.kind == display::EventKind::Minimized);
        break;
    case display::EventKind::ComeForward:
        come_forward(ev.window);
        break;
    case display::EventKind::Destroyed:
        // The window cannot show again: it goes as a destroyed window goes, and whoever owns it
        // hears WM_DESTROY (a form is then no longer loaded, and is made anew when opened).
        if (Window* w = find(ev.window); w && !w->is_child()) DestroyWindow(HWND{w->id});
        break;
    case display::EventKind::Exposed:
        if (Window* w = find(ev.window); w && !w->is_child()) mark_frame_dirty_all(*w);
        break;
    case display::EventKind::Quit:
        PostQuitMessage(0);
        break;
    case display::EventKind::Wake:
        break;  // the pump looks at what woke it (session_end.cpp)
    case display::EventKind::DropFiles:
        deliver_dropped_files(ev);
        break;
    case display::EventKind::Moved:
        // The desktop moved the window: it is where the display says, and the window hears
        // of it as of any move, so that input finds it at its new place.
        if (Window* w = find(ev.window); w && !w->is_child() && w->backend_window && w->on_screen() &&
                                         (w->rect.left != ev.x || w->rect.top != ev.y)) {
            HWND h{w->id};
            s.placed_by_display = w->id;
            s.display_position = POINT{ev.x, ev.y};
            SetWindowPos(h, HWND{}, ev.x, ev.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            s.placed_by_display = 0;
        }
        break;
    }
}

void pull_events(int timeout_ms) {
    auto& b = display::current();
    display::Event ev;
    // Bounded: input arriving while we translate cannot keep us here.
    for (int i = 0; i < 4096 && b.wait_event(ev, i == 0 ? timeout_ms : 0); ++i) process_backend_event(ev);
}

void cancel_tracking_for(std::uint32_t id) {
    auto& s = state();
    if (s.track_window == id) {
        s.track_window = 0;
        s.track_flags = 0;
        s.hover_due = 0;
    }
}

void on_window_gone(Window& w) {
    auto& s = state();
    if (s.focus == w.id) s.focus = 0;
    if (s.capture == w.id) {
        s.capture = 0;
        display::current().set_capture(false);
    }
    if (s.active == w.id) s.active = 0;
    if (s.mouse_window == w.id) s.mouse_window = 0;
    if (s.last_click_window == w.id) s.last_click_window = 0;
    cancel_tracking_for(w.id);
    scrollbar_forget(w.id);
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == w.id; }),
                   s.timers.end());
}

void activate(Window* top, WPARAM how, bool by_display) {
    auto& s = state();
    if (!top || s.active == top->id) return;
    HWND new_h{top->id};
    HWND old_h{s.active};
    Window* old = find(s.active);
    s.active = top->id;
    if (old) {
        send(*old, WM_NCACTIVATE, FALSE, 0);
        send(old_h, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), static_cast<LPARAM>(new_h.id));
    }
    if (!find(new_h) || s.active != new_h.id) return;
    // The newly active window comes to the front, the windows it owns still above it.
    auto& list = s.top_levels;
    list.erase(std::remove(list.begin(), list.end(), top->id), list.end());
    list.insert(list.begin(), top->id);
    order_top_levels();
    if (top->backend_window && !by_display) {
        display::current().raise_window(top->id);
        raise_owned_on_display(*top);
    }
    send(*top, WM_NCACTIVATE, TRUE, 0);
    if (!find(new_h)) return;
    send(*top, WM_ACTIVATE, MAKEWPARAM(static_cast<int>(how), top->minimized ? 1 : 0),
         static_cast<LPARAM>(old ? old_h.id : 0));
}

}  // namespace wm

HWND SetCapture(HWND hwnd) {
    auto& s = state();
    Window* w = find(hwnd);
    HWND old{s.capture};
    if (!w) return find(old) ? old : HWND{};
    if (s.capture == hwnd.id) return old;
    s.capture = hwnd.id;
    display::current().set_capture(true);
    if (find(old)) send(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd.id));
    return find(old) ? old : HWND{};
}

BOOL ReleaseCapture() {
    auto& s = state();
    HWND old{s.capture};
    if (!s.capture) return TRUE;
    s.capture = 0;
    display::current().set_capture(false);
    if (find(old)) send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    auto& s = state();
    return find(s.capture) ? HWND{s.capture} : HWND{};
}

HWND SetFocus(HWND hwnd) {
    auto& s = state();
    HWND old{s.focus};
    if (!find(old)) old = HWND{};
    if (!hwnd) {
        if (!old) return HWND{};
        s.focus = 0;
        send(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = find(hwnd);
    if (!w || w->life != Life::Alive) return HWND{};
    if (s.focus == hwnd.id) return old;
    // Focus goes with activation: the window's top-level becomes active first.
    Window* top = top_level_of(w);
    if (top && s.active != top->id && !(top->ex_style & WS_EX_NOACTIVATE)) {
        activate(top, WA_ACTIVE);
        if (!find(hwnd)) return old;
        if (s.focus == hwnd.id) return old;  // the activation put it there already
    }
    old = HWND{s.focus};
    if (!find(old)) old = HWND{};
    s.focus = hwnd.id;
    if (old) send(old, WM_KILLFOCUS, static_cast<WPARAM>(hwnd.id), 0);
    if (find(hwnd) && s.focus == hwnd.id) send(hwnd, WM_SETFOCUS, static_cast<WPARAM>(old.id), 0);
    return old;
}

HWND GetFocus() {
    auto& s = state();
    return find(s.focus) ? HWND{s.focus} : HWND{};
}

HWND GetActiveWindow() {
    auto& s = state();
    return find(s.active) ? HWND{s.active} : HWND{};
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    Window* w = top_level_of(find(hwnd));
    if (!w) return HWND{};
    activate(w, WA_ACTIVE);
    return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == hwnd ? TRUE : FALSE; }

SHORT GetKeyState(int vk) {
    BYTE k = state().keys[vk & 0xFF];
    SHORT r = 0;
    if (k & 0x80) r = static_cast<SHORT>(0xFF80);
    if (k & 0x01) r |= 1;
    return r;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    auto& b = display::current();
    *pt = POINT{b.cursor_x(), b.cursor_y()};
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    display::current().warp_cursor(x, y);
    state().cursor = POINT{x, y};
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    if (!tme || tme->cbSize < 16) return FALSE;
    auto& s = state();
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = s.track_window ? s.track_flags : 0;
        tme->hwndTrack = HWND{s.track_window};
        tme->dwHoverTime = s.hover_time;
        return TRUE;
    }
    Window* w = find(tme->hwndTrack);
    if (!w) return FALSE;
    if (tme->dwFlags & TME_CANCEL) {
        if (s.track_window == w->id) {
            s.track_flags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
            if (!(s.track_flags & (TME_HOVER | TME_LEAVE))) s.track_window = 0;
        }
        return TRUE;
    }
    // Asking while the pointer is elsewhere gets the leave message at once.
    POINT p = s.cursor;
    int hit = HTNOWHERE;
    Window* under = window_at(p, &hit, true);
    bool nonclient = (tme->dwFlags & TME_NONCLIENT) != 0;
    bool over = under == w && (nonclient ? hit != HTCLIENT : hit == HTCLIENT);
    if (!over) {
        if (tme->dwFlags & TME_LEAVE)
            PostMessage(tme->hwndTrack, nonclient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    if (s.track_window != w->id) s.track_flags = 0;
    s.track_window = w->id;
    s.track_flags |= tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (tme->dwFlags & TME_HOVER) {
        s.hover_time = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
        s.hover_due = now() + s.hover_time;
        s.hover_origin = p;
    }
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

}  // namespace win
