// The sdl display on a real X server (CTest runs these under xvfb-run; without an X server
// they skip).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display/display.h"

// Last: the X headers' macros must reach nothing above.
#include <X11/Xlib.h>

namespace {

// The answer to a request that names a window comes after the request; by then the window
// may be gone (one of ours that just ended, or another client's that an event named). The
// process goes on: Xlib's default handling would have ended it.
TEST(XvfbSdl, AnErrorAboutAWindowThatIsGoneEndsNothing) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) GTEST_SKIP() << "no X server";
    auto b = display::make_sdl();
    if (!b) GTEST_SKIP() << "SDL cannot open the display";
    display::WindowSetup setup;
    setup.rect = {40, 40, 240, 140};
    ASSERT_TRUE(b->create_window(1, setup));
    b->show_window(1, true, true);
    const std::string ext = b->external_window_id(1);
    ASSERT_EQ(ext.rfind("x11:", 0), 0u) << ext;
    const unsigned long gone = std::strtoul(ext.c_str() + 4, nullptr, 16);
    b->destroy_window(1);
    // Another connection of this process, as the pointer's own: the error handler is the
    // process's.
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XMapWindow(x, gone);
    XRaiseWindow(x, gone);
    XSync(x, False);
    XCloseDisplay(x);
    // The display still works.
    ASSERT_TRUE(b->create_window(2, setup));
    b->show_window(2, true, true);
    EXPECT_FALSE(b->external_window_id(2).empty());
    b->destroy_window(2);
}

}  // namespace
