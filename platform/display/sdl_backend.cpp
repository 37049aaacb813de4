// The SDL backend: each top-level window is one borderless SDL window that shows the frame
// the window manager composed; popups and tips are SDL popup windows.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/display/display.h"
#include "platform/display/x11_clipboard.h"
#include "platform/display/x11_input.h"

namespace display {
namespace {

std::uint32_t virtual_key(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + (k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 0x61 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return 0x60;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    case SDLK_APPLICATION: return 0x5D;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
    }
}

class SdlBackend : public Backend {
public:
    SdlBackend() = default;
    ~SdlBackend() override {
        // Ending because the X server is gone: SDL would wait for its answers for ever.
        if (x_connection_lost()) return;
        for (auto& [id, w] : windows_) {
            note_live_window(w, false);
            SDL_DestroyWindow(w);
        }
        for (auto& [k, c] : cursors_) SDL_FreeCursor(c);
        // Errors still on their way are dropped while our handling holds (see take_in_x_errors).
        take_in_x_errors(x_display_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (x_display_) drop_errors_about_gone_windows();
    }

    bool start() {
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Frames are composed here and copied as they are: the server's own image path
        // does that without a graphics library, and SDL then never recreates a window
        // behind our back (which would drop what was set on the first one, a tip's
        // input shape among it).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Ours before SDL's video starts: SDL keeps the handler it finds then and puts that one
        // back as its video ends, so Xlib's own (which ends the process) is never in place,
        // from before the first window to after the last connection closed.
        drop_errors_about_gone_windows();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        // Only a real display server will do; SDL's off-screen and console drivers would
        // show nothing to anyone.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (name != "x11" && name != "wayland") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        SDL_StartTextInput();
        if (name == "x11") drop_errors_about_gone_windows();
        wake_type_ = SDL_RegisterEvents(1);
        if (name == "x11") x11_pointer_ = std::make_unique<X11Pointer>();
        // The X server's own events come along, for where on the screen the pointer was.
        if (name == "x11") SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        return true;
    }

    const char* name() const override { return "sdl"; }

    Rect screen_rect() const override {
        SDL_Rect r{0, 0, 1920, 1080};
        SDL_GetDisplayBounds(0, &r);
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    }
    Rect work_area() const override {
        SDL_Rect r{0, 0, 1920, 1080};
        if (SDL_GetDisplayUsableBounds(0, &r) != 0) return screen_rect();
        return {r.x, r.y, r.x + r.w, r.y + r.h};
    }

    bool create_window(std::uint32_t id, const WindowSetup& setup) override {
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        if (setup.kind == WindowKind::Popup) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        if (setup.kind == WindowKind::Tip) flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
        if (setup.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        int w = std::max(1, setup.rect.width()), h = std::max(1, setup.rect.height());
        SDL_Window* win = SDL_CreateWindow(setup.title.c_str(), setup.rect.left, setup.rect.top, w, h, flags);
        if (!win) return false;
        without_manager_frame(win);
        // A tip shows over the tool it explains; the pointer must still reach the tool, or
        // the tool would see it leave and take the tip away.
        if (setup.kind == WindowKind::Tip) take_no_pointer_input(win);
        if (setup.kind == WindowKind::Normal) {
            normal_.insert(id);
            if (!instance_name().empty()) name_instance(win, instance_name());
            if (setup.topmost) keep_above(id, win, true);
        }
        windows_[id] = win;
        ids_[SDL_GetWindowID(win)] = id;
        if (!x_display_) x_display_ = x_display_of(win);
        note_live_window(win, true);
        watch_keyboard_falls(win);
        return true;
    }

    void destroy_window(std::uint32_t id) override {
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        iconic_.erase(id);
        normal_.erase(id);
        owner_told_.erase(id);
        owner_pending_.erase(id);
        keep_above(id, it->second, false);
        if (keyboard_window_ == id) keyboard_window_ = 0;
        ids_.erase(SDL_GetWindowID(it->second));
        note_live_window(it->second, false);
        let_gone_window_go(it->second);
        SDL_DestroyWindow(it->second);
        windows_.erase(it);
    }

    void show_window(std::uint32_t id, bool visible, bool activate) override {
        tell_owners();
        if (auto* w = find(id)) {
            if (x_window_gone(w)) return;
            if (visible && iconic_.erase(id)) {
                deiconify(w, activate);
            } else if (visible) {
                SDL_Window* focused = activate ? nullptr : focused_window();
                show_until_mapped(w, SDL_ShowWindow);
                // The program's first window: the desktop's start-up feedback may end.
                if (!started_ && normal_.count(id)) {
                    started_ = true;
                    complete_startup(w);
                }
                if (activate) SDL_RaiseWindow(w);
                // Without a window manager SDL gives the keyboard to every window it maps; a
                // window shown without activation (a menu, a tip) hands it back at once.
                else if (focused && focused != w && has_input_focus(w)) SDL_SetWindowInputFocus(focused);
            } else {
                iconic_.erase(id);
                SDL_HideWindow(w);
            }
        }
    }

    bool call_instance_forward(const std::string& name) override { return display::call_instance_forward(name); }
    void bring_forward(std::uint32_t id) override {
        tell_owners();
        if (auto* w = find(id)) display::bring_forward(w);
    }
    void instance_named() override {
        for (std::uint32_t id : normal_)
            if (auto* w = find(id)) name_instance(w, instance_name());
    }

    void minimize_window(std::uint32_t id) override {
        tell_owners();
        SDL_Window* w = find(id);
        if (!w || x_window_gone(w)) return;
        if (!window_manager_runs(w)) {
            SDL_HideWindow(w);
            return;
        }
        // Only a window the manager has can be made iconic: one never shown yet is mapped first.
        if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) && !iconic_.count(id)) show_until_mapped(w, SDL_ShowWindow);
        iconify(w);
        iconic_.insert(id);
    }

    void move_window(std::uint32_t id, const Rect& rect) override {
        if (auto* w = find(id)) {
            SDL_SetWindowPosition(w, rect.left, rect.top);
            SDL_SetWindowSize(w, std::max(1, rect.width()), std::max(1, rect.height()));
        }
    }

    void raise_window(std::uint32_t id) override {
        tell_owners();
        if (auto* w = find(id)) {
            if (normal_.count(id)) keyboard_window_ = id;
            SDL_RaiseWindow(w);
            // A window activated while nobody holds the keyboard (the dialog that had it was
            // destroyed and no window manager passed it on) takes it, as the owner of a closed
            // message box does on Windows; so does one activated while another window of ours
            // holds it where no window manager passes it on: the keyboard follows the active
            // window, and a late report that the other one has it is seen as late.
            if (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) {
                const KeyboardHolder holder = keyboard_holder(w);
                if (holder == KeyboardHolder::Nobody ||
                    (holder == KeyboardHolder::Ours && !has_input_focus(w) && !window_manager_runs(w)))
                    SDL_SetWindowInputFocus(w);
            }
        }
    }
    void restack_above(std::uint32_t id) override {
        tell_owners();
        if (auto* w = find(id); w && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN)) raise_without_focus(w);
    }
    // A window manager restacks a window whose modality changes (openbox raises it above the
    // other windows of its owner). A modal loop that starts disables its owner's windows one by
    // one, and each step changes which owned window the owner waits on: a form owned by the
    // main window is its modal one for a moment, until the form is disabled in turn. Told each
    // step, the manager raised that form over the message box that had just come up, which was
    // left active behind it, out of sight, with the keyboard. A shown window's owner is
    // therefore told once things settle (before the next wait, a show or a raise), and only
    // when it differs from what the manager was last told.
    void set_owner(std::uint32_t id, std::uint32_t owner, bool modal) override {
        auto* w = find(id);
        if (!w) return;
        if ((SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) || iconic_.count(id)) {
            owner_pending_[id] = {owner, modal};
            return;
        }
        owner_pending_.erase(id);
        tell_owner(id, {owner, modal});
    }
    void set_opacity(std::uint32_t id, std::uint8_t alpha) override {
        // Without a compositor the X server cannot blend; the window then stays opaque.
        if (auto* w = find(id)) SDL_SetWindowOpacity(w, alpha / 255.0f);
    }
    void set_topmost(std::uint32_t id, bool topmost) override {
        if (auto* w = find(id)) {
            SDL_SetWindowAlwaysOnTop(w, topmost ? SDL_TRUE : SDL_FALSE);
            if (normal_.count(id)) keep_above(id, w, topmost);
        }
    }
    void set_title(std::uint32_t id, const std::string& title) override {
        if (auto* w = find(id)) SDL_SetWindowTitle(w, title.c_str());
    }
    void set_urgent(std::uint32_t id, bool urgent) override {
        if (auto* w = find(id)) SDL_FlashWindow(w, urgent ? SDL_FLASH_UNTIL_FOCUSED : SDL_FLASH_CANCEL);
    }

    void set_shape(std::uint32_t id, const std::optional<std::vector<Rect>>& rects) override {
        if (auto* w = find(id)) set_bounding_shape(w, rects);
    }

    std::string external_window_id(std::uint32_t id) const override {
        const auto it = windows_.find(id);
        return it == windows_.end() ? std::string() : x11_window_id(it->second);
    }

    void present(std::uint32_t id, const FrameView& frame, const Rect& dirty) override {
        SDL_Window* w = find(id);
        if (!w || !frame.pixels) return;
        SDL_Surface* s = SDL_GetWindowSurface(w);
        if (!s) return;
        int l = std::max(0, dirty.left), t = std::max(0, dirty.top);
        int r = std::min({frame.width, dirty.right, s->w}), b = std::min({frame.height, dirty.bottom, s->h});
        if (r <= l || b <= t) return;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        SDL_ConvertPixels(r - l, b - t, SDL_PIXELFORMAT_RGB888,
                          frame.pixels + static_cast<std::size_t>(t) * frame.stride + l, frame.stride * 4,
                          s->format->format,
                          static_cast<std::uint8_t*>(s->pixels) + t * s->pitch + l * s->format->BytesPerPixel,
                          s->pitch);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_Rect rect{l, t, r - l, b - t};
        SDL_UpdateWindowSurfaceRects(w, &rect, 1);
    }

    void set_capture(bool captured) override { SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE); }
    void set_cursor(Cursor cursor) override {
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (cursor) {
        case Cursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case Cursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case Cursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case Cursor::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case Cursor::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case Cursor::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case Cursor::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
        case Cursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case Cursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
        case Cursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
        case Cursor::AppStarting: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
        default: break;
        }
        auto& c = cursors_[id];
        if (!c) c = SDL_CreateSystemCursor(id);
        if (c) SDL_SetCursor(c);
    }
    void show_cursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    int cursor_x() const override { int x = 0, y = 0; pointer(x, y); return x; }
    int cursor_y() const override { int x = 0, y = 0; pointer(x, y); return y; }
    void warp_cursor(int x, int y) override { SDL_WarpMouseGlobal(x, y); }
    int buttons_now() const override {
        int x = 0, y = 0;
        return pointer(x, y);
    }
    // SDL counts a move from the window's position and drops one that leaves the pointer
    // where it was in the window: the X server's own report of each move stands in for it.
    void follow_pointer(std::uint32_t id) override { following_ = x11_pointer_ ? id : 0; }

    std::optional<std::string> clipboard_text() override {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* t = SDL_GetClipboardText();
        if (!t) return std::nullopt;
        std::string s(t);
        SDL_free(t);
        return s;
    }
    bool set_clipboard_text(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
    ClipboardImage clipboard_image(std::size_t max_bytes, int timeout_ms) override {
        if (!x11_pointer_) return {};
        // Text this program copied is owned by SDL's own window, which answers only while its
        // events are read: they are read (and kept for the queue) during the wait.
        return read_x11_clipboard_image(nullptr, max_bytes, timeout_ms, [] { SDL_PumpEvents(); });
    }

    std::uint32_t now() const override { return SDL_GetTicks(); }

    bool wait_event(Event& out, int timeout_ms) override {
        tell_owners();
        std::uint32_t start = SDL_GetTicks();
        // Whatever set a handler of its own meanwhile (SDL, a library of the program), the
        // errors of what the wait takes in still find ours first.
        if (x_display_) drop_errors_about_gone_windows();
        for (;;) {
            if (queue_.empty() && park_due()) settle_park();
            if (!queue_.empty()) {
                out = std::move(queue_.front());
                queue_.pop_front();
                return true;
            }
            SDL_Event e;
            int left = timeout_ms < 0 ? -1 : std::max<int>(0, timeout_ms - static_cast<int>(SDL_GetTicks() - start));
            // A park of the keyboard is looked at again when its time is up, also while
            // nothing else happens.
            if (parked_) {
                const int until = std::max<int>(0, static_cast<int>(park_ends_ - SDL_GetTicks()));
                left = left < 0 ? until : std::min(left, until);
            }
            int got = left < 0 ? SDL_WaitEvent(&e) : (left == 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, left));
            if (got) {
                translate(e);
                continue;
            }
            if (parked_ && (park_due() || timeout_ms < 0 || static_cast<int>(SDL_GetTicks() - start) < timeout_ms))
                continue;
            return false;
        }
    }

    void wake() override {
        if (wake_type_ == static_cast<Uint32>(-1)) return;
        SDL_Event e{};
        e.type = wake_type_;
        SDL_PushEvent(&e);  // SDL's queue takes events from any thread
    }

    void sync() override {
        tell_owners();
        for (const auto& [id, w] : windows_)
            if (sync_with_server(w)) break;
        SDL_PumpEvents();
    }

    void post_event(Event event) override {
        if (event.time == 0) event.time = SDL_GetTicks();
        queue_.push_back(std::move(event));
    }

private:
    struct Owner {
        std::uint32_t owner = 0;
        bool modal = false;
        bool operator==(const Owner&) const = default;
    };
    void tell_owner(std::uint32_t id, Owner o) {
        if (auto* w = find(id)) set_transient_owner(w, o.owner ? find(o.owner) : nullptr, o.modal);
        owner_told_[id] = o;
    }
    void tell_owners() {
        if (owner_pending_.empty()) return;
        auto pending = std::move(owner_pending_);
        owner_pending_.clear();
        for (const auto& [id, o] : pending) {
            const auto told = owner_told_.find(id);
            if (told == owner_told_.end() || !(told->second == o)) tell_owner(id, o);
        }
    }

    // Where the pointer is and which buttons are down, as the server has it now.
    int pointer(int& x, int& y) const {
        int buttons = 0;
        if (x11_pointer_ && x11_pointer_->query(x, y, buttons)) return buttons;
        Uint32 b = SDL_GetGlobalMouseState(&x, &y);
        return ((b & SDL_BUTTON_LMASK) ? 1 : 0) | ((b & SDL_BUTTON_RMASK) ? 2 : 0) | ((b & SDL_BUTTON_MMASK) ? 4 : 0);
    }

    // The screen position the X server gave the pointer event that SDL reports next, when
    // the event is of `kind` (see pointer_event_root_position).
    bool root_position(int kind, int& x, int& y) {
        const bool have = root_kind_ == kind;
        if (have) x = root_x_, y = root_y_;
        root_kind_ = 0;
        return have;
    }

    // Whether the window is kept above the other programs' windows (a topmost window of no
    // owner: a box of a program that has no window on the screen).
    void keep_above(std::uint32_t id, SDL_Window* w, bool above) {
        if (!above) {
            above_.erase(id);
            lost_at_.erase(id);
            return;
        }
        above_.insert(id);
        watch_covering(w);
    }

    // A window manager keeps those windows above the others itself. Without one, such a window
    // comes back over a window another program maps or raises over it. And the keyboard that
    // a window another program just mapped takes from it (a program's new window takes it
    // there as it maps where no window manager runs; openbox gives it to a new window, and its
    // program asks for it again as it shows it) comes back to it while that window is new: the
    // person may turn to that window afterwards.
    // True when the event was one of those words of the server, which nothing else needs.
    bool keep_above_others(const SDL_SysWMmsg* msg) {
        if (above_.empty()) return false;
        if (const unsigned long mapped = window_mapped(msg)) {
            const Uint32 now = SDL_GetTicks();
            std::erase_if(newcomers_, [now](const auto& n) { return now - n.second >= newcomer_ms; });
            newcomers_[mapped] = now;
            for (std::uint32_t id : above_) {
                SDL_Window* w = find(id);
                if (!w) continue;
                if (!window_manager_runs(w) && under_another_program(w)) raise_without_focus(w);
                // The window may have taken the keyboard before its mapping is read here (a
                // program that shows two windows at once): it was lost to one not known then.
                if (const auto lost = lost_at_.find(id); lost != lost_at_.end() && now - lost->second < newcomer_ms)
                    take_back_from_newcomer(w);
            }
            return true;
        }
        if (const unsigned long covered = window_covered(msg)) {
            for (std::uint32_t id : above_)
                if (SDL_Window* w = find(id); w && x_window_number(w) == covered && !window_manager_runs(w) &&
                                              under_another_program(w))
                    raise_without_focus(w);
            return true;
        }
        if (const unsigned long left = keyboard_left(msg)) {
            for (std::uint32_t id : above_) {
                SDL_Window* w = find(id);
                if (!w || x_window_number(w) != left) continue;
                lost_at_[id] = SDL_GetTicks();
                take_back_from_newcomer(w);
            }
        }
        return false;
    }

    // The keyboard went from `w` to a window another program mapped lately: it comes back.
    void take_back_from_newcomer(SDL_Window* w) {
        if (keyboard_holder(w) != KeyboardHolder::AnotherClient) return;
        const auto it = newcomers_.find(keyboard_top_level(w));
        if (it != newcomers_.end() && SDL_GetTicks() - it->second < newcomer_ms) display::bring_forward(w);
    }

    bool park_due() const { return parked_ && SDL_TICKS_PASSED(SDL_GetTicks(), park_ends_); }

    // The keyboard was left on the window manager's own window when it left ours. Every event
    // the server made until now is taken in first: a window of ours that got the keyboard
    // meanwhile ends the park. Still there, the desktop has it as another program would.
    void settle_park() {
        sync();
        SDL_Event events[64];
        for (int n; parked_ && (n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0;)
            for (int i = 0; i < n; ++i) translate(events[i]);
        if (!park_due()) return;
        parked_ = false;
        if (windows_.empty() || focused_window()) return;
        const KeyboardHolder holder = keyboard_holder(windows_.begin()->second);
        if (holder != KeyboardHolder::WindowManager && holder != KeyboardHolder::AnotherClient) return;
        Event ev;
        ev.time = SDL_GetTicks();
        ev.kind = EventKind::Deactivated;
        queue_.push_back(ev);
    }

    // Where no window manager passes the keyboard on, another program's window that took it
    // closed (or let it go) and left it with nobody: the window of ours that is to have it
    // takes it back, as a manager would give it back, and the control that had the focus
    // there has it again. Never while a window has it, nor to a window hidden or minimised.
    void take_back_fallen_keyboard(SDL_Window* w) {
        if (!w || !(SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) || (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED)) return;
        if (window_manager_runs(w) || keyboard_holder(w) != KeyboardHolder::Nobody) return;
        SDL_SetWindowInputFocus(w);
    }

    // Our window that has the keyboard on the X server now, if any.
    SDL_Window* focused_window() {
        for (auto& [id, w] : windows_)
            if (has_input_focus(w)) return w;
        return nullptr;
    }

    SDL_Window* find(std::uint32_t id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second;
    }

    std::uint32_t our_id(Uint32 sdl_id) {
        auto it = ids_.find(sdl_id);
        return it == ids_.end() ? 0 : it->second;
    }

    void to_screen(Uint32 sdl_id, int& x, int& y) {
        if (auto* w = SDL_GetWindowFromID(sdl_id)) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(w, &wx, &wy);
            x += wx;
            y += wy;
        }
    }

    void translate(const SDL_Event& e) {
        Event ev;
        ev.time = SDL_GetTicks();
        switch (e.type) {
        case SDL_MOUSEMOTION:
            if (following_) return;
            ev.kind = EventKind::MouseMove;
            ev.window = our_id(e.motion.windowID);
            ev.x = e.motion.x;
            ev.y = e.motion.y;
            if (!root_position(1, ev.x, ev.y)) to_screen(e.motion.windowID, ev.x, ev.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown : EventKind::ButtonUp;
            ev.window = our_id(e.button.windowID);
            ev.x = e.button.x;
            ev.y = e.button.y;
            if (!root_position(e.type == SDL_MOUSEBUTTONDOWN ? 2 : 3, ev.x, ev.y)) to_screen(e.button.windowID, ev.x, ev.y);
            if (e.button.button == SDL_BUTTON_LEFT) ev.button = Button::Left;
            else if (e.button.button == SDL_BUTTON_RIGHT) ev.button = Button::Right;
            else if (e.button.button == SDL_BUTTON_MIDDLE) ev.button = Button::Middle;
            else return;
            if (e.type == SDL_MOUSEBUTTONDOWN) take_keyboard_on_press(SDL_GetWindowFromID(e.button.windowID));
            break;
        case SDL_MOUSEWHEEL: {
            ev.kind = EventKind::Wheel;
            ev.window = our_id(e.wheel.windowID);
            int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            ev.wheel_delta = y * 120;
            if (!root_position(2, ev.x, ev.y)) pointer(ev.x, ev.y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
            ev.window = our_id(e.key.windowID);
            ev.vk = virtual_key(e.key.keysym.sym);
            ev.repeat = e.key.repeat != 0;
            if (!ev.vk) return;
            break;
        case SDL_TEXTINPUT:
            ev.kind = EventKind::Text;
            ev.window = our_id(e.text.windowID);
            ev.text = e.text.text;
            break;
        case SDL_WINDOWEVENT:
            ev.window = our_id(e.window.windowID);
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) ev.kind = EventKind::Close;
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                // Where the pointer went: into another of our windows (a tip over the
                // window) is no leaving at all.
                ev.kind = EventKind::MouseLeft;
                pointer(ev.x, ev.y);
            }
            // Focus that went to another window of ours (or came back already) was not lost.
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (focused_window()) return;
                ev.kind = EventKind::FocusLost;
                SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                const KeyboardHolder holder = w ? keyboard_holder(w) : KeyboardHolder::Ours;
                // Taken by another program: the program is no longer active.
                if (holder == KeyboardHolder::AnotherClient) {
                    parked_ = false;
                    taken_by_other_ = true;
                    queue_.push_back(ev);
                    ev.kind = EventKind::Deactivated;
                }
                // On the window manager's own window: openbox parks it there for a moment when
                // a window of ours that had it closes, before it gives it to the next one of
                // ours, and leaves it there when the empty desktop is clicked. Which of the
                // two it was is known once that moment is over.
                else if (holder == KeyboardHolder::WindowManager) {
                    parked_ = true;
                    park_ends_ = SDL_GetTicks() + park_ms;
                }
                // Already with nobody when this report is read (the other program that took
                // it has closed meanwhile): the same as a fall seen as it happens.
                else if (holder == KeyboardHolder::Nobody && normal_.count(ev.window))
                    take_back_fallen_keyboard(w);
            }
            // Only while the window still has the keyboard: a report that came late, after
            // the program gave the keyboard to another window of its own, must not take
            // it back.
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                if (!w || !ev.window || !has_input_focus(w)) return;
                parked_ = false;
                taken_by_other_ = false;
                if (normal_.count(ev.window)) keyboard_window_ = ev.window;
                ev.kind = EventKind::Activated;
            }
            // Where the window is now, after every move the server has reported so far: a
            // report that an older move arrived late must not put it back.
            else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                ev.kind = EventKind::Moved;
                SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                if (!w || !ev.window) return;
                SDL_GetWindowPosition(w, &ev.x, &ev.y);
            }
            // The manager made the window iconic, or brought it back: told only while it still
            // is so (a report that came after the program had asked otherwise is old news).
            else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
                SDL_Window* w = SDL_GetWindowFromID(e.window.windowID);
                if (!w || !ev.window) return;
                const bool minimized = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
                if (iconic_now(w) != minimized) return;
                if (minimized) iconic_.insert(ev.window);
                else iconic_.erase(ev.window);
                ev.kind = minimized ? EventKind::Minimized : EventKind::Restored;
            }
            // A new size gives the window a new surface: the whole frame goes out again.
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                     e.window.event == SDL_WINDOWEVENT_SHOWN)
                ev.kind = EventKind::Exposed;
            else return;
            break;
        // A drop of several files comes as one event per file between a beginning and an
        // end; the program sees them as one drop.
        case SDL_DROPBEGIN:
            drop_names_.clear();
            return;
        case SDL_DROPFILE:
            if (e.drop.file) {
                drop_names_ += e.drop.file;
                drop_names_.push_back('\0');
                SDL_free(e.drop.file);
            }
            return;
        case SDL_DROPTEXT:
            SDL_free(e.drop.file);
            return;
        case SDL_DROPCOMPLETE:
            if (drop_names_.empty()) return;
            ev.kind = EventKind::DropFiles;
            ev.window = our_id(e.drop.windowID);
            ev.text = std::move(drop_names_);
            drop_names_.clear();
            pointer(ev.x, ev.y);
            break;
        case SDL_SYSWMEVENT:
            if (const unsigned long gone = window_destroyed(e.syswm.msg)) {
                for (const auto& [id, w] : windows_)
                    if (x_window_number(w) == gone) ev.window = id;
                if (!ev.window) return;
                ev.kind = EventKind::Destroyed;
                break;
            }
            if (const unsigned long asked = come_forward_request(e.syswm.msg)) {
                for (const auto& [id, w] : windows_)
                    if (x_window_number(w) == asked) ev.window = id;
                if (!ev.window) return;
                ev.kind = EventKind::ComeForward;
                break;
            }
            // The manager's own word of a window iconic or normal, which comes after it made it
            // so: the report of the map or unmap that SDL gives may have been read while that
            // word still said the opposite, and was then taken for old news.
            if (const unsigned long changed = wm_state_changed(e.syswm.msg)) {
                for (const auto& [id, w] : windows_)
                    if (normal_.count(id) && x_window_number(w) == changed) ev.window = id;
                SDL_Window* w = find(ev.window);
                if (!w) return;
                const bool minimized = iconic_now(w);
                if (minimized == (iconic_.count(ev.window) != 0)) return;
                if (minimized) iconic_.insert(ev.window);
                else iconic_.erase(ev.window);
                ev.kind = minimized ? EventKind::Minimized : EventKind::Restored;
                break;
            }
            if (keep_above_others(e.syswm.msg)) return;
            if (keyboard_fell(e.syswm.msg) && taken_by_other_) take_back_fallen_keyboard(find(keyboard_window_));
            root_kind_ = 0;
            pointer_event_root_position(e.syswm.msg, root_kind_, root_x_, root_y_);
            if (!following_ || root_kind_ != 1) return;
            ev.kind = EventKind::MouseMove;
            ev.window = following_;
            ev.x = root_x_;
            ev.y = root_y_;
            break;
        default:
            if (e.type != wake_type_ || wake_type_ == static_cast<Uint32>(-1)) return;
            ev.kind = EventKind::Wake;
            break;
        }
        queue_.push_back(std::move(ev));
    }

    std::map<std::uint32_t, SDL_Window*> windows_;
    std::set<std::uint32_t> normal_;  // the windows that are neither popups nor tips
    std::set<std::uint32_t> iconic_;  // the windows the window manager has (or was asked to make) iconic
    std::map<std::uint32_t, Owner> owner_told_;     // each window's owner as the window manager last heard it
    std::map<std::uint32_t, Owner> owner_pending_;  // shown windows' owners not told yet
    std::set<std::uint32_t> above_;   // the windows kept above the other programs' windows
    // Other programs' top-level windows mapped lately (their X ids), with when. A program that
    // shows a window takes the keyboard for it at once, as it maps, and maybe again as it
    // activates it; a person who turns to it does so later.
    std::map<unsigned long, Uint32> newcomers_;
    static constexpr Uint32 newcomer_ms = 2000;
    std::map<std::uint32_t, Uint32> lost_at_;  // when each window kept above last lost the keyboard
    std::map<Uint32, std::uint32_t> ids_;
    std::map<int, SDL_Cursor*> cursors_;
    std::deque<Event> queue_;
    std::string drop_names_;  // the files of the drop under way
    Uint32 wake_type_ = static_cast<Uint32>(-1);
    std::unique_ptr<X11Pointer> x11_pointer_;
    bool started_ = false;  // a window of the program's own has shown
    int root_kind_ = 0, root_x_ = 0, root_y_ = 0;  // the last pointer event of the X server
    std::uint32_t following_ = 0;  // the window that follows the pointer
    void* x_display_ = nullptr;    // the X connection of the windows (null: not on X)
    // The keyboard is parked on the window manager's window (see translate) until park_ends_.
    // The parks seen between two of our windows lasted a few milliseconds; a busy machine may
    // stretch them, and a desktop click shows our caption inactive this much later.
    static constexpr Uint32 park_ms = 250;
    bool parked_ = false;
    Uint32 park_ends_ = 0;
    // The window of ours that is to have the keyboard (the last one the desktop gave it to or
    // the program activated), and whether another program's window took it from there.
    std::uint32_t keyboard_window_ = 0;
    bool taken_by_other_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sdl() {
    auto b = std::make_unique<SdlBackend>();
    if (!b->start()) return nullptr;
    return b;
}

}  // namespace display
