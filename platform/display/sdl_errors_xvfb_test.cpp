// X errors about windows that are gone end nothing: the program, in a child process, sends to
// a window that another client made and destroyed and asks the keyboard for a hidden window
// of its own, on the display's connection and on one a library of the program opened, while
// the display runs, as it ends (the errors of requests still on their way then) and after.
#include <gtest/gtest.h>
#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/display/display.h"
#include "platform/display/x11_input.h"

namespace {

// Requests that each earn an error about a window that is not there (any more).
void ask_about_gone_window(::Display* d, ::Window gone, ::Window hidden) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    XSendEvent(d, gone, False, 0, &e);
    XRaiseWindow(d, gone);
    if (hidden) XSetInputFocus(d, hidden, RevertToParent, CurrentTime);
    XFlush(d);
}

TEST(XvfbSdl, ErrorsAboutWindowsThatAreGoneEndNothing) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    const pid_t program = ::fork();
    if (program == 0) {
        auto b = display::make_sdl();
        if (!b) ::_exit(3);
        display::WindowSetup setup;
        setup.rect = {20, 20, 220, 120};
        if (!b->create_window(1, setup) || !b->create_window(2, setup)) ::_exit(4);
        b->show_window(1, true, true);
        const std::string hidden_id = b->external_window_id(2);
        display::replace(std::move(b));
        ::Display* library = XOpenDisplay(nullptr);
        if (!library) ::_exit(5);
        const ::Window gone = XCreateSimpleWindow(library, DefaultRootWindow(library), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(library, gone);
        XSync(library, False);
        ::Display* ours = nullptr;
        for (Uint32 id = 1; id < 64 && !ours; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) ours = static_cast<::Display*>(display::x_display_of(w));
        if (!ours) ::_exit(6);
        const ::Window hidden = std::stoul(hidden_id.substr(4), nullptr, 16);
        // While the display runs.
        ask_about_gone_window(ours, gone, hidden);
        XSync(ours, False);
        ask_about_gone_window(library, gone, 0);
        XSync(library, False);
        // As it ends, its windows gone before (the program's windows go before it): the errors
        // come in while it closes its connection.
        display::current().destroy_window(1);
        display::current().destroy_window(2);
        ask_about_gone_window(ours, gone, hidden);
        display::replace(nullptr);
        // After its end, on the connection that stays.
        ask_about_gone_window(library, gone, 0);
        XSync(library, False);
        XCloseDisplay(library);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program ended on an X error (1), or could not set up (3-6)";
}

}  // namespace
