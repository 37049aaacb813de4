// Waits until the window manager that xvfb_run.sh started on its X server shows windows.
// A manager that has only just started may lose a window asked to be shown in that moment;
// a program that then waits for its window to appear (SDL does, without a time limit) waits
// for good. So the tests start once a probe window of this program's has been shown, or after
// 30 s: a manager that never shows one leaves the tests to tell.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace {

bool manager_named(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       data && format == 32 && count == 1;
    if (data) XFree(data);
    return named;
}

bool probe_shown(Display* d) {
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

}  // namespace

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (manager_named(d) && probe_shown(d)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    return 0;
}
