// The X server's side of the test helpers (user_testing.h), through a connection of the test's
// own: kept apart from the window manager's code, whose names Xlib's headers would shadow.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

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

}  // namespace win::testing
