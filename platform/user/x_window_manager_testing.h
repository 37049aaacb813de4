#pragma once
// Whether a window manager runs on an X server and shows windows yet, asked through a
// connection of the caller's: for the test helpers (x_screen_testing.cpp) and for the X
// server runs' wait for their manager (cmake/x_wait_wm.cpp). Xlib's headers come with it, so
// only files that keep them to themselves include it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace win::testing {

// The window a running window manager names as its own (0: none runs): a manager of today's
// desktops names a window of its own on the root window, and the same window names itself.
inline Window x_manager_window(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    auto named = [&](Window on) -> Window {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = 0;
        if (XGetWindowProperty(d, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            data && format == 32 && count == 1)
            w = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return w;
    };
    const Window w = named(DefaultRootWindow(d));
    if (!w) return 0;
    // Asking a window that is gone is an error Xlib reports by ending the program.
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool alive = named(w) == w;
    XSync(d, False);
    XSetErrorHandler(before);
    return alive ? w : 0;
}

// A manager that has only just started may still lose a window that asks to be shown: it
// runs once it has shown a probe window (within a second).
inline bool x_manager_shows_windows(Display* d) {
    if (!x_manager_window(d)) return false;
    XSetWindowAttributes a{};
    a.event_mask = StructureNotifyMask;
    const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &a);
    XMapWindow(d, probe);
    XFlush(d);
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        XEvent e;
        while (!shown && XCheckTypedWindowEvent(d, probe, MapNotify, &e)) shown = true;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return shown;
}

}  // namespace win::testing
