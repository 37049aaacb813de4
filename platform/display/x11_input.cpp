// What SDL does not offer for X11 windows, kept apart so that the X headers' macros reach
// nothing else.
#include "platform/display/x11_input.h"

#include <SDL_syswm.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#endif

namespace display {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The X windows of ours that are alive now.
std::set<unsigned long>& live_windows() {
    static auto* s = new std::set<unsigned long>();
    return *s;
}

XErrorHandler previous_handler = nullptr;
XErrorHandler xlib_handler = nullptr;  // Xlib's own, which ends the process

// Xlib reports errors late: a request made for a window (ours, or another client's that an
// event named) can be answered after the window is gone, and the keyboard asked for a window
// that was hidden meanwhile is refused. Such an error ends nothing; every other error goes
// where it went before. A window of ours that is still alive for us is gone all the same when
// the server says so: another client destroyed it (a tool that closes windows by force), and
// SDL asked something of it (its touch grab given up as it saw the window unmapped) before the
// news of its end was read.
int on_x_error(::Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
    if (e->error_code == BadMatch && e->request_code == X_SetInputFocus) return 0;
    // SDL started again after an end of its video keeps ours as the handler it hands on to: a
    // chain that comes back here ends where Xlib's own would.
    static bool inside = false;
    if (inside || !previous_handler) return xlib_handler ? xlib_handler(d, e) : 0;
    inside = true;
    const int r = previous_handler(d, e);
    inside = false;
    return r;
}

XIOErrorHandler previous_io_handler = nullptr;
bool connection_lost = false;

// The X server went away (it ended, or the session did): Xlib ends the process once this
// returns; what ends with it must not ask that server anything more.
int on_x_io_error(::Display* d) {
    connection_lost = true;
    return previous_io_handler ? previous_io_handler(d) : 0;
}

bool x_window(SDL_Window* window, ::Display*& d, ::Window& w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    d = info.info.x11.display;
    w = info.info.x11.window;
    return true;
}

unsigned long x_window_of(SDL_Window* window) {
    ::Display* d = nullptr;
    ::Window w = 0;
    return x_window(window, d, w) ? static_cast<unsigned long>(w) : 0;
}

// The window's X display and id handed to `act`, and the requests it made sent on their way;
// false, with nothing done, when the window is no X window.
template <class Act>
bool with_x_window(SDL_Window* window, Act&& act) {
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!x_window(window, d, w)) return false;
    act(d, w);
    XFlush(d);
    return true;
}

}  // namespace
#endif

void show_until_mapped(SDL_Window* window, void (*show)(SDL_Window*)) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!x_window(window, d, w)) {
        show(window);
        return;
    }
    const std::string server = DisplayString(d);
    std::mutex m;
    std::condition_variable shown;
    bool done = false;
    std::thread guard([&] {
        ::Display* own = nullptr;
        std::unique_lock<std::mutex> lock(m);
        // A manager that takes the request in time has mapped the window well within this.
        auto wait = std::chrono::milliseconds(1000);
        while (!shown.wait_for(lock, wait, [&] { return done; })) {
            lock.unlock();
            if (!own) own = XOpenDisplay(server.c_str());
            XWindowAttributes a{};
            // A window destroyed meanwhile is no error of anyone's (on_x_error drops it).
            if (own && XGetWindowAttributes(own, w, &a) && a.map_state == IsUnmapped) {
                XMapRaised(own, w);
                XFlush(own);
            }
            wait = std::chrono::milliseconds(500);
            lock.lock();
        }
        lock.unlock();
        if (own) XCloseDisplay(own);
    });
    show(window);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    shown.notify_all();
    guard.join();
#else
    show(window);
#endif
}

void drop_errors_about_gone_windows() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_handler) {
        // Null stands for Xlib's own handler: asked for it, Xlib answers with that one.
        XErrorHandler current = XSetErrorHandler(nullptr);
        xlib_handler = XSetErrorHandler(current);
    }
    XErrorHandler before = XSetErrorHandler(on_x_error);
    if (before != on_x_error) previous_handler = before;
    XIOErrorHandler io_before = XSetIOErrorHandler(on_x_io_error);
    if (io_before != on_x_io_error) previous_io_handler = io_before;
#endif
}

void* x_display_of(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    return x_window(window, d, w) ? d : nullptr;
#else
    (void)window;
    return nullptr;
#endif
}

void take_in_x_errors(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (display) XSync(static_cast<::Display*>(display), False);
#else
    (void)display;
#endif
}

bool x_connection_lost() {
#if defined(SDL_VIDEO_DRIVER_X11)
    return connection_lost;
#else
    return false;
#endif
}

void note_live_window(SDL_Window* window, bool alive) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (unsigned long id = x_window_of(window)) {
        if (alive) live_windows().insert(id);
        else live_windows().erase(id);
    }
#else
    (void)window, (void)alive;
#endif
}

void take_no_pointer_input(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window w) {
        int event_base = 0, error_base = 0;
        if (!XShapeQueryExtension(d, &event_base, &error_base)) return;
        // An empty input shape: the pointer's events go to whatever lies under the window.
        XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    });
#else
    (void)window;
#endif
}

bool sync_with_server(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return with_x_window(window, [](::Display* d, ::Window) { XSync(d, False); });
#else
    (void)window;
    return false;
#endif
}

std::string x11_window_id(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const unsigned long id = x_window_of(window);
    if (!id) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", id);
    return text;
#else
    (void)window;
    return {};
#endif
}

void set_bounding_shape(SDL_Window* window, const std::optional<std::vector<Rect>>& rects) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [&](::Display* d, ::Window w) {
        int event_base = 0, error_base = 0;
        if (!XShapeQueryExtension(d, &event_base, &error_base)) return;
        if (!rects) {
            XShapeCombineMask(d, w, ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        std::vector<XRectangle> xr;
        xr.reserve(rects->size());
        for (const Rect& r : *rects) {
            if (r.empty()) continue;
            xr.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                    static_cast<unsigned short>(r.width()), static_cast<unsigned short>(r.height())});
        }
        XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), ShapeSet, Unsorted);
    });
#else
    (void)window, (void)rects;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// The X server's keyboard focus, and the window's own X id and display; false when the
// window is not an X window.
bool keyboard_focus(SDL_Window* window, ::Display*& d, ::Window& self, ::Window& focus) {
    if (!x_window(window, d, self)) return false;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return true;
}
}  // namespace
#endif

bool has_input_focus(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window self = 0, focus = 0;
    return keyboard_focus(window, d, self, focus) && focus == self;
#else
    (void)window;
    return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// The window a window manager names on the root window as its own (0: none named).
::Window named_check_window(::Display* d, ::Window on) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(d, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        named = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return named;
}

// The window of the window manager that runs on the server (0: none runs). A manager that
// ended may leave its name on the root window: the window named must name itself too.
::Window manager_window(::Display* d) {
    const ::Window named = named_check_window(d, DefaultRootWindow(d));
    return named && named_check_window(d, named) == named ? named : 0;
}

// Another client's window has the keyboard (not one of ours, nor no window at all).
bool focus_with_another_client(::Display* d, ::Window focus) {
    return focus != None && focus != PointerRoot && focus != DefaultRootWindow(d) && !live_windows().count(focus);
}
}  // namespace
#endif

KeyboardHolder keyboard_holder(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window self = 0, focus = 0;
    if (!keyboard_focus(window, d, self, focus) || live_windows().count(focus)) return KeyboardHolder::Ours;
    if (!focus_with_another_client(d, focus)) return KeyboardHolder::Nobody;
    return focus == manager_window(d) ? KeyboardHolder::WindowManager : KeyboardHolder::AnotherClient;
#else
    (void)window;
    return KeyboardHolder::Ours;
#endif
}

void watch_keyboard_falls(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window) {
        // Added to what the connection already asks of the root window, never in its place.
        const ::Window root = DefaultRootWindow(d);
        XWindowAttributes a;
        if (XGetWindowAttributes(d, root, &a) && !(a.your_event_mask & FocusChangeMask))
            XSelectInput(d, root, a.your_event_mask | FocusChangeMask);
    });
#else
    (void)window;
#endif
}

bool keyboard_fell(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg->msg.x11.event;
    // The root window hears of the keyboard coming to it or to None or PointerRoot; a grab's
    // beginning or end (a key the desktop binds) moves nothing.
    return e.type == FocusIn && e.xfocus.window == DefaultRootWindow(e.xfocus.display) &&
           e.xfocus.mode != NotifyGrab && e.xfocus.mode != NotifyUngrab &&
           (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointerRoot ||
            e.xfocus.detail == NotifyDetailNone);
#else
    (void)msg;
    return false;
#endif
}

bool take_keyboard_on_press(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window self = 0, focus = 0;
    if (!keyboard_focus(window, d, self, focus) || !focus_with_another_client(d, focus) || manager_window(d))
        return false;
    XSetInputFocus(d, self, RevertToParent, CurrentTime);
    XFlush(d);
    return true;
#else
    (void)window;
    return false;
#endif
}

void raise_without_focus(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window w) { XRaiseWindow(d, w); });
#else
    (void)window;
#endif
}

bool x_window_gone(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!x_window(window, d, w)) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, w, &attributes) == 0;
#else
    (void)window;
    return false;
#endif
}

void let_gone_window_go(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!x_window_gone(window) || !x_window(window, d, w)) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = d;
    unmapped.xunmap.event = w;
    unmapped.xunmap.window = w;
    XPutBackEvent(d, &unmapped);
#else
    (void)window;
#endif
}

void watch_covering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window w) {
        // Added to what the connection already asks of each window, never in its place.
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && !(a.your_event_mask & VisibilityChangeMask))
            XSelectInput(d, w, a.your_event_mask | VisibilityChangeMask);
        const ::Window root = DefaultRootWindow(d);
        if (XGetWindowAttributes(d, root, &a) && !(a.your_event_mask & SubstructureNotifyMask))
            XSelectInput(d, root, a.your_event_mask | SubstructureNotifyMask);
    });
#else
    (void)window;
#endif
}

unsigned long window_covered(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    return e.type == VisibilityNotify && e.xvisibility.state != VisibilityUnobscured ? e.xvisibility.window : 0;
#else
    (void)msg;
    return 0;
#endif
}

unsigned long window_mapped(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    if (e.type != MapNotify || e.xmap.event != DefaultRootWindow(e.xmap.display) || e.xmap.override_redirect) return 0;
    return live_windows().count(e.xmap.window) ? 0 : e.xmap.window;
#else
    (void)msg;
    return 0;
#endif
}

unsigned long window_destroyed(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    if (e.type != DestroyNotify) return 0;
    return live_windows().count(e.xdestroywindow.window) ? e.xdestroywindow.window : 0;
#else
    (void)msg;
    return 0;
#endif
}

unsigned long keyboard_left(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    // A grab's beginning or end (a key the desktop binds) moves nothing, nor does the keyboard
    // going to a window inside it.
    if (e.type != FocusOut || e.xfocus.mode != NotifyNormal || e.xfocus.detail == NotifyInferior) return 0;
    return live_windows().count(e.xfocus.window) ? e.xfocus.window : 0;
#else
    (void)msg;
    return 0;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// Whether the window says it is kept above the others (_NET_WM_STATE_ABOVE).
bool kept_above(::Display* d, ::Window w) {
    const Atom state = XInternAtom(d, "_NET_WM_STATE", True), above = XInternAtom(d, "_NET_WM_STATE_ABOVE", True);
    if (state == None || above == None) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool is = false;
    if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count && !is; ++i) is = reinterpret_cast<Atom*>(data)[i] == above;
    if (data) XFree(data);
    return is;
}

// The child of the root that holds `w` (itself when it is one; 0: none, or `w` is the root).
::Window top_level_holding(::Display* d, ::Window w) {
    const ::Window root_window = DefaultRootWindow(d);
    for (int depth = 0; w && w != root_window && depth < 64; ++depth) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root_window) return w;
        w = parent;
    }
    return 0;
}
}  // namespace
#endif

bool under_another_program(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window self = 0;
    if (!x_window(window, d, self)) return false;
    XWindowAttributes mine;
    if (!XGetWindowAttributes(d, self, &mine) || mine.map_state != IsViewable) return false;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
    bool under = false, above_self = false;
    // Bottom to top: the windows after ours lie over it.
    for (unsigned int i = 0; i < count && !under; ++i) {
        const ::Window w = children[i];
        if (w == self) {
            above_self = true;
            continue;
        }
        XWindowAttributes a;
        if (!above_self || live_windows().count(w) || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable ||
            a.override_redirect || a.c_class != InputOutput)
            continue;
        const bool overlaps = a.x < mine.x + mine.width && mine.x < a.x + a.width + 2 * a.border_width &&
                              a.y < mine.y + mine.height && mine.y < a.y + a.height + 2 * a.border_width;
        under = overlaps && !kept_above(d, w);
    }
    if (children) XFree(children);
    return under;
#else
    (void)window;
    return false;
#endif
}

unsigned long keyboard_top_level(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window self = 0, focus = 0;
    if (!keyboard_focus(window, d, self, focus) || focus == None || focus == PointerRoot) return 0;
    return top_level_holding(d, focus);
#else
    (void)window;
    return 0;
#endif
}

bool window_manager_runs(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    return x_window(window, d, w) && manager_window(d) != 0;
#else
    (void)window;
    return false;
#endif
}

void iconify(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window w) { XIconifyWindow(d, w, DefaultScreen(d)); });
#else
    (void)window;
#endif
}

void without_manager_frame(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL writes this hint only when the server already knows the hint's name, which a manager
    // that has run teaches it: a window made before the desktop's manager started (the program
    // started with the session) had none, and the manager framed it, a second caption above
    // the program's own. The name is made here if it is new.
    with_x_window(window, [](::Display* d, ::Window w) {
        const Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        // Flags (the decorations field is given), functions, decorations (none), input mode, status.
        long value[5] = {2, 0, 0, 0, 0};
        XChangeProperty(d, w, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 5);
    });
#else
    (void)window;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// Asks the window manager to activate `w` (which brings an iconic window back), as a task bar
// does when the user picks the window there (source 2: the user's own request).
void ask_activation(::Display* d, ::Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}
}  // namespace
#endif

void deiconify(SDL_Window* window, bool activate) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [&](::Display* d, ::Window w) {
        // Mapped again, an iconic window is normal again; the activation brings it back also
        // when the manager had not made it iconic yet (it still had the request before this one).
        XMapWindow(d, w);
        if (activate) ask_activation(d, w);
    });
#else
    (void)window, (void)activate;
#endif
}

bool iconic_now(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    ::Display* d = nullptr;
    ::Window w = 0;
    if (!x_window(window, d, w)) return false;
    const Atom wm_state = XInternAtom(d, "WM_STATE", True);
    if (wm_state == None) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
        iconic = reinterpret_cast<long*>(data)[0] == IconicState;
    if (data) XFree(data);
    return iconic;
#else
    (void)window;
    return false;
#endif
}

unsigned long wm_state_changed(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    if (e.type != PropertyNotify) return 0;
    const Atom wm_state = XInternAtom(e.xproperty.display, "WM_STATE", True);
    return wm_state != None && e.xproperty.atom == wm_state ? e.xproperty.window : 0;
#else
    (void)msg;
    return 0;
#endif
}

void set_transient_owner(SDL_Window* window, SDL_Window* owner, bool modal) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [&](::Display* d, ::Window w) {
        ::Display* owner_display = nullptr;
        ::Window o = 0;
        if (owner && !x_window(owner, owner_display, o)) o = 0;
        if (o) XSetTransientForHint(d, w, o);
        else XDeleteProperty(d, w, XA_WM_TRANSIENT_FOR);
        const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
        const Atom modal_atom = XInternAtom(d, "_NET_WM_STATE_MODAL", False);
        const bool is_modal = modal && o;
        XWindowAttributes a;
        const bool mapped = XGetWindowAttributes(d, w, &a) && a.map_state != IsUnmapped;
        if (mapped) {
            // A mapped window's state belongs to the window manager: it is asked to change it.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = state;
            e.xclient.format = 32;
            e.xclient.data.l[0] = is_modal ? 1 : 0;  // add, remove
            e.xclient.data.l[1] = static_cast<long>(modal_atom);
            e.xclient.data.l[3] = 1;  // asked by the application
            XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            return;
        }
        // Before it is mapped the property is the program's own: the manager reads it then.
        std::vector<Atom> atoms;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                if (reinterpret_cast<Atom*>(data)[i] != modal_atom) atoms.push_back(reinterpret_cast<Atom*>(data)[i]);
        if (data) XFree(data);
        if (is_modal) atoms.push_back(modal_atom);
        XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    });
#else
    (void)window, (void)owner, (void)modal;
#endif
}

unsigned long x_window_number(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    return x_window_of(window);
#else
    (void)window;
    return 0;
#endif
}

void bring_forward(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [](::Display* d, ::Window w) {
        if (manager_window(d)) {
            ask_activation(d, w);
            return;
        }
        XRaiseWindow(d, w);
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) XSetInputFocus(d, w, RevertToParent, CurrentTime);
    });
#else
    (void)window;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
constexpr const char* instance_property = "_PELISK_INSTANCE";
constexpr const char* come_forward_message = "_PELISK_COME_FORWARD";

// The instance name a window carries (empty: none).
std::string instance_of(::Display* d, ::Window w, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        name.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return name;
}

// The process a window belongs to as its program says (_NET_WM_PID; 0: not said).
unsigned long process_of(::Display* d, ::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return pid;
}

// A window below `under` (the root: the programs' windows, and under a window manager its
// frames, which hold them) that carries `name`, of another process than this one.
::Window find_instance(::Display* d, ::Window under, Atom property, const std::string& name, int depth) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (instance_of(d, children[i], property) == name &&
            process_of(d, children[i]) != static_cast<unsigned long>(::getpid()))
            found = children[i];
    for (unsigned int i = 0; i < count && !found && depth > 1; ++i)
        found = find_instance(d, children[i], property, name, depth - 1);
    if (children) XFree(children);
    return found;
}
}  // namespace
#endif

void name_instance(SDL_Window* window, const std::string& name) {
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [&](::Display* d, ::Window w) {
        const Atom property = XInternAtom(d, instance_property, False);
        if (name.empty()) XDeleteProperty(d, w, property);
        else
            XChangeProperty(d, w, property, XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()));
    });
#else
    (void)window, (void)name;
#endif
}

void complete_startup(SDL_Window* window) {
    const char* id = std::getenv("DESKTOP_STARTUP_ID");
    if (!id || !*id) return;
    // The protocol's values: one in quotes, with its quotes and backslashes escaped.
    std::string message = "remove: ID=\"";
    for (const char* c = id; *c; ++c) {
        if (*c == '"' || *c == '\\') message += '\\';
        message += *c;
    }
    message += '"';
    ::unsetenv("DESKTOP_STARTUP_ID");
#if defined(SDL_VIDEO_DRIVER_X11)
    with_x_window(window, [&](::Display* d, ::Window w) {
        // The message, its terminating NUL included, in pieces of 20 bytes: the first of type
        // _NET_STARTUP_INFO_BEGIN, the others _NET_STARTUP_INFO, sent to the root window for
        // the clients that watch its property changes (the launcher).
        const Atom begin = XInternAtom(d, "_NET_STARTUP_INFO_BEGIN", False);
        const Atom more = XInternAtom(d, "_NET_STARTUP_INFO", False);
        const ::Window root = DefaultRootWindow(d);
        const std::size_t size = message.size() + 1;
        for (std::size_t at = 0; at < size; at += 20) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = at == 0 ? begin : more;
            e.xclient.format = 8;
            for (std::size_t k = 0; k < 20 && at + k < size; ++k) e.xclient.data.b[k] = message.c_str()[at + k];
            XSendEvent(d, root, False, PropertyChangeMask, &e);
        }
    });
#else
    (void)window;
#endif
}

bool call_instance_forward(const std::string& name) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (name.empty()) return false;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const ::Window w = find_instance(d, DefaultRootWindow(d), XInternAtom(d, instance_property, False), name, 3);
    if (w) {
        // Sent with no event mask: the client that made the window gets it, whatever it asked for.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, come_forward_message, False);
        e.xclient.format = 32;
        XSendEvent(d, w, False, 0, &e);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return w != 0;
#else
    (void)name;
    return false;
#endif
}

unsigned long come_forward_request(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& e = msg->msg.x11.event;
    if (e.type != ClientMessage) return 0;
    const Atom wanted = XInternAtom(e.xclient.display, come_forward_message, True);
    return wanted != None && e.xclient.message_type == wanted ? e.xclient.window : 0;
#else
    (void)msg;
    return 0;
#endif
}

bool pointer_event_root_position(const SDL_SysWMmsg* msg, int& kind, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!msg || msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& e = msg->msg.x11.event;
    switch (e.type) {
    case MotionNotify: kind = 1; x = e.xmotion.x_root; y = e.xmotion.y_root; return true;
    case EnterNotify:
    case LeaveNotify: kind = 1; x = e.xcrossing.x_root; y = e.xcrossing.y_root; return true;
    case ButtonPress: kind = 2; x = e.xbutton.x_root; y = e.xbutton.y_root; return true;
    case ButtonRelease: kind = 3; x = e.xbutton.x_root; y = e.xbutton.y_root; return true;
    default: return false;
    }
#else
    (void)msg, (void)kind, (void)x, (void)y;
    return false;
#endif
}

X11Pointer::X11Pointer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    display_ = XOpenDisplay(nullptr);
#endif
}

X11Pointer::~X11Pointer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // With the server gone this runs inside the end Xlib gave the process: a close would ask the
    // dead server once more and end the ending again (its word said twice, exit run inside exit).
    if (display_ && !connection_lost) XCloseDisplay(static_cast<::Display*>(display_));
#endif
}

bool X11Pointer::query(int& x, int& y, int& buttons) const {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* d = static_cast<::Display*>(display_);
    if (!d) return false;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask)) return false;
    buttons = ((mask & Button1Mask) ? 1 : 0) | ((mask & Button3Mask) ? 2 : 0) | ((mask & Button2Mask) ? 4 : 0);
    return true;
#else
    (void)x, (void)y, (void)buttons;
    return false;
#endif
}

}  // namespace display
