// The X server's side of the test helpers (user_testing.h), through a connection of the test's
// own: kept apart from the window manager's code, whose names Xlib's headers would shadow.

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/text.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/x_window_manager_testing.h"

namespace win::testing {

namespace {

// Opened for one question and closed after it: the server may be another one by the next
// question, or gone.
struct XConnection {
    Display* d = XOpenDisplay(nullptr);
    ~XConnection() {
        if (d) XCloseDisplay(d);
    }
};

std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

bool x_server_reachable() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return false;
    return XConnection{}.d != nullptr;
}

bool window_manager_running() {
    XConnection c;
    return c.d && x_manager_shows_windows(c.d);
}

bool keys_for_text(const std::string& utf8) {
    XConnection c;
    if (!c.d) return false;
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(c.d, &low, &high);
    KeySym* map = XGetKeyboardMapping(c.d, static_cast<KeyCode>(low), high - low + 1, &per);
    if (!map) return false;
    std::vector<KeySym> keys(map, map + static_cast<std::size_t>(high - low + 1) * per);
    XFree(map);
    // A key types it when the character is its own or its Shift's (xdotool reaches no further).
    auto has = [&](KeySym k) {
        for (std::size_t i = 0; i < keys.size(); i += static_cast<std::size_t>(per))
            if (keys[i] == k || (per > 1 && keys[i + 1] == k)) return true;
        return false;
    };
    int spare = low;
    bool ok = true;
    for (char32_t ch : vb::utf8_to_u32(utf8)) {
        // Latin-1 keysyms are the characters' own codes; the others are Unicode keysyms.
        const KeySym k = ch < 0x100 ? static_cast<KeySym>(ch) : static_cast<KeySym>(0x01000000 | ch);
        if (ch < 0x20 || has(k)) continue;
        auto free_key = [&](int code) {
            for (int i = 0; i < per; ++i)
                if (keys[static_cast<std::size_t>(code - low) * per + i] != NoSymbol) return false;
            return true;
        };
        while (spare <= high && !free_key(spare)) ++spare;
        if (spare > high) {
            ok = false;
            break;
        }
        // The character with Shift too: its key types it whatever the modifiers.
        std::vector<KeySym> row(static_cast<std::size_t>(per), NoSymbol);
        row[0] = k;
        if (per > 1) row[1] = k;
        XChangeKeyboardMapping(c.d, spare, per, row.data(), 1);
        std::copy(row.begin(), row.end(), keys.begin() + static_cast<std::ptrdiff_t>(spare - low) * per);
    }
    XSync(c.d, False);
    return ok;
}

std::vector<std::uint32_t> screen_pixels(int x, int y, int w, int h) {
    XConnection c;
    if (!c.d || w <= 0 || h <= 0) return {};
    const int screen = DefaultScreen(c.d);
    // A rectangle past the screen's edge is an error that Xlib answers by ending the program.
    if (x < 0 || y < 0 || x + w > DisplayWidth(c.d, screen) || y + h > DisplayHeight(c.d, screen)) return {};
    XImage* image = XGetImage(c.d, RootWindow(c.d, screen), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const unsigned long v = XGetPixel(image, col, row);
            px[static_cast<std::size_t>(row) * w + col] =
                (channel(v, image->red_mask) << 16) | (channel(v, image->green_mask) << 8) | channel(v, image->blue_mask);
        }
    XDestroyImage(image);
    return px;
}

OtherXClient::OtherXClient(int x, int y, int width, int height, Kind kind) {
    Display* d = XOpenDisplay(nullptr);
    display_ = d;
    if (!d) return;
    const int screen = DefaultScreen(d);
    window_ = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, window_, "Outro programa");
    // Placed where it asks, also by a window manager.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(d, window_, &hints);
    if (kind == Kind::BottomPanel) {
        const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(d, window_, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        // left, right, top, bottom, then the start and end of each edge's part.
        long strut[12] = {};
        strut[3] = DisplayHeight(d, screen) - y;
        strut[10] = x;
        strut[11] = x + width - 1;
        XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 4);
    }
    XSelectInput(d, window_, StructureNotifyMask);
    XMapWindow(d, window_);
    XEvent e;
    do XNextEvent(d, &e);
    while (e.type != MapNotify);
    // Under a window manager the window's own MapNotify can come before the manager has mapped
    // the frame it put the window in: until then the window is not on the screen, and a click
    // meant for it lands on whatever lies beneath (a loaded machine widens that gap).
    for (int i = 0; i < 1000; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, window_, &a) && a.map_state == IsViewable) break;
        ::usleep(10000);
    }
}

OtherXClient::~OtherXClient() {
    if (auto* d = static_cast<Display*>(display_)) {
        if (window_) XDestroyWindow(d, window_);
        XCloseDisplay(d);
    }
}

bool park_keyboard_on_window_manager() {
    XConnection c;
    const Window w = c.d ? x_manager_window(c.d) : 0;
    if (w) {
        XSetInputFocus(c.d, w, RevertToPointerRoot, CurrentTime);
        XSync(c.d, False);
    }
    return w != 0;
}

void give_keyboard(unsigned long window) {
    XConnection c;
    if (!c.d) return;
    XSetInputFocus(c.d, window, RevertToPointerRoot, CurrentTime);
    XSync(c.d, False);
}

unsigned long keyboard_window() {
    XConnection c;
    if (!c.d) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(c.d, &focus, &revert);
    return focus;
}

void OtherXClient::take_keyboard(Fall fall) {
    if (auto* d = static_cast<Display*>(display_); d && window_) {
        const int revert = fall == Fall::ToRoot ? RevertToParent : fall == Fall::ToPointerRoot ? RevertToPointerRoot : RevertToNone;
        XSetInputFocus(d, window_, revert, CurrentTime);
        XSync(d, False);
    }
}

XWindowFacts x_window_facts(unsigned long window) {
    XWindowFacts f;
    XConnection c;
    if (!c.d || !window) return f;
    XWindowAttributes a{};
    f.viewable = XGetWindowAttributes(c.d, window, &a) && a.map_state == IsViewable;
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(c.d, window, DefaultRootWindow(c.d), 0, 0, &x, &y, &child)) {
        f.left = x, f.top = y;
        f.right = x + a.width, f.bottom = y + a.height;
    }
    auto atoms = [&](Window on, const char* name, Atom type) {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(c.d, on, XInternAtom(c.d, name, False), 0, 4096, False, type, &actual, &format, &count,
                               &after, &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data) XFree(data);
        return out;
    };
    const auto listed = atoms(DefaultRootWindow(c.d), "_NET_CLIENT_LIST", XA_WINDOW);
    f.listed = std::find(listed.begin(), listed.end(), window) != listed.end();
    for (unsigned long a : atoms(window, "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(c.d, a);
        if (name) f.states.emplace_back(name);
        if (name) XFree(name);
    }
    return f;
}

}  // namespace win::testing
