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
#include <functional>
#include <memory>

#include "platform/display/display.h"
#include "platform/display/x11_input.h"

namespace {

// Requests that each earn an error about a window that is not there (any more): an event sent
// to it, its place in the stack and on the screen, the keyboard, a property.
void ask_about_gone_window(::Display* d, ::Window gone, ::Window hidden) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    XSendEvent(d, gone, False, 0, &e);
    XRaiseWindow(d, gone);
    XMoveWindow(d, gone, 10, 10);
    XSetInputFocus(d, gone, RevertToParent, CurrentTime);
    const long state = 1;
    XChangeProperty(d, gone, XInternAtom(d, "WM_STATE", False), XInternAtom(d, "WM_STATE", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
    if (hidden) XSetInputFocus(d, hidden, RevertToParent, CurrentTime);
    XFlush(d);
}

// Runs `program` in a child process, as a program of its own: it lives to its end, whatever X
// errors it earns (its result: 0, or 3, 5 or 6 when it could not set up).
void expect_program_lives(const std::function<int()>& program) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(program());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program ended on an X error (1), or could not set up (3, 5, 6)";
}

// The sdl display with two windows, the first shown; null when it could not be set up.
std::unique_ptr<display::Backend> display_with_two_windows() {
    auto b = display::make_sdl();
    display::WindowSetup setup;
    setup.rect = {20, 20, 220, 120};
    if (!b || !b->create_window(1, setup) || !b->create_window(2, setup)) return nullptr;
    b->show_window(1, true, true);
    return b;
}

TEST(XvfbSdl, ErrorsAboutWindowsThatAreGoneEndNothing) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    expect_program_lives([] {
        auto b = display_with_two_windows();
        if (!b) return 3;
        const std::string hidden_id = b->external_window_id(2);
        display::replace(std::move(b));
        ::Display* library = XOpenDisplay(nullptr);
        if (!library) return 5;
        const ::Window gone = XCreateSimpleWindow(library, DefaultRootWindow(library), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(library, gone);
        XSync(library, False);
        ::Display* ours = nullptr;
        for (Uint32 id = 1; id < 64 && !ours; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) ours = static_cast<::Display*>(display::x_display_of(w));
        if (!ours) return 6;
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
        return 0;
    });
}

// The handling stays ours however the program goes on: another part of the process sets a
// handler of its own (as SDL and libraries do), the display waits for events again, and an
// error about the window just closed ends nothing.
TEST(XvfbSdl, ErrorsAboutWindowsThatAreGoneEndNothingWhateverSetAHandler) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    expect_program_lives([] {
        auto b = display_with_two_windows();
        if (!b) return 3;
        b->show_window(2, true, true);
        ::Display* ours = nullptr;
        for (Uint32 id = 1; id < 64 && !ours; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) ours = static_cast<::Display*>(display::x_display_of(w));
        if (!ours) return 6;
        const std::string closed_id = b->external_window_id(2);
        const ::Window closed = std::stoul(closed_id.substr(4), nullptr, 16);
        b->destroy_window(2);
        XSetErrorHandler(nullptr);  // Xlib's own, which ends the process
        display::Event ev;
        b->wait_event(ev, 0);
        ask_about_gone_window(ours, closed, 0);
        XSync(ours, False);
        return 0;
    });
}

}  // namespace
