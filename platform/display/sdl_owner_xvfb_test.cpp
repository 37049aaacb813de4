// Owned windows under a window manager: a message box that the main window shows while a form
// it owns is open stays in front of that form once its modal loop starts. The loop disables the
// main window and then the form, and on the way the form is for a moment the window the main
// window waits on; openbox raises a window whose modality changes, and so raised the form over
// the box, which was left active behind it with the keyboard, out of sight: keys reached nothing
// the user could see. The backend is driven as the program drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"

// Last: the X headers' macros must reach nothing above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr std::uint32_t main_id = 1, form_id = 2, box_id = 3;

unsigned long x_id(display::Backend& b, std::uint32_t id) {
    const std::string s = b.external_window_id(id);
    return s.rfind("x11:", 0) == 0 ? std::stoul(s.substr(4), nullptr, 16) : 0;
}

// The managed windows from the bottom to the top, as the window manager stacks them.
std::vector<unsigned long> stacking() {
    std::vector<unsigned long> out;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 1024,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    XCloseDisplay(d);
    return out;
}

// Whether `upper` is stacked above `lower` (both managed).
bool above(unsigned long upper, unsigned long lower) {
    const std::vector<unsigned long> s = stacking();
    const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
    return u != s.end() && l != s.end() && u > l;
}

template <class Done>
bool take_events(display::Backend& b, int ms, Done&& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        display::Event ev;
        b.wait_event(ev, 20);
        if (done()) return true;
    }
    return done();
}

TEST(XvfbSdl, AMessageBoxOfTheMainWindowStaysInFrontOfItsOwnedFormAsItsModalLoopStarts) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    const char* wm = std::getenv("PELISK_TEST_WM");
    if (!wm || !*wm) GTEST_SKIP() << "the stacking of owned windows belongs to a window manager";
    auto b = display::make_sdl();
    ASSERT_TRUE(b) << "SDL cannot open the display";
    auto noop = [] { return false; };
    display::WindowSetup setup;
    setup.rect = {0, 0, 800, 560};
    ASSERT_TRUE(b->create_window(main_id, setup));
    setup.rect = {150, 50, 650, 500};
    ASSERT_TRUE(b->create_window(form_id, setup));
    b->set_owner(form_id, main_id, false);
    b->show_window(main_id, true, true);
    b->show_window(form_id, true, true);
    const unsigned long main_x = x_id(*b, main_id), form_x = x_id(*b, form_id);
    ASSERT_TRUE(take_events(*b, 10000, [&] { return above(form_x, main_x); })) << "the form never came up";

    // The box, owned by the main window, shown and activated; then its modal loop disables the
    // main window and the form in turn, each change told as it comes.
    setup.rect = {170, 200, 630, 320};
    ASSERT_TRUE(b->create_window(box_id, setup));
    b->set_owner(box_id, main_id, false);
    b->show_window(box_id, true, true);
    b->raise_window(box_id);
    const unsigned long box_x = x_id(*b, box_id);
    b->set_owner(main_id, 0, false);
    b->set_owner(box_id, main_id, true);
    b->set_owner(form_id, main_id, true);
    b->set_owner(form_id, main_id, false);

    EXPECT_TRUE(take_events(*b, 10000, [&] { return above(box_x, form_x); })) << "the box never came in front";
    // And it stays there once the manager has done what it was told.
    take_events(*b, 1000, noop);
    EXPECT_TRUE(above(box_x, form_x)) << "the form went over the box";
    EXPECT_TRUE(above(form_x, main_x));
    b->destroy_window(box_id);
    b->destroy_window(form_id);
    b->destroy_window(main_id);
}

}  // namespace
