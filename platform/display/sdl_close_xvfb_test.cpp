// The program ends well after its last window was closed by the desktop: a main window and an
// owned form go through many minimise rounds (the desktop's and the program's), then the main
// window goes and a last window (the backup question shown on the way out) is closed by Alt+F4,
// which the window manager sends as a request to close it. The program destroys that window at
// once and ends its display, while another thread keeps waking its waits (as the watcher of
// the session's end does) and SDL wakes them itself for the events it reads. In a child process,
// as a program of its own: it must end with status 0 and no X error said on its standard error.
#include <gtest/gtest.h>
#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/display/program_testing.h"

namespace {

constexpr std::uint32_t main_id = 1, form_id = 2, question_id = 3;

bool xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

// Takes events until `done` says so or `ms` passed; a Close event destroys its window at once,
// as the program unloads the form the desktop closed.
template <class Done>
bool take_events(display::Backend& b, int ms, Done&& done, bool* closed = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        display::Event ev;
        if (b.wait_event(ev, 20) && ev.kind == display::EventKind::Close) {
            b.destroy_window(ev.window);
            if (closed) *closed = true;
        }
        if (done()) return true;
    }
    return done();
}

// The request to close a window that a window manager sends for Alt+F4, sent from a connection
// of its own as another client would.
void ask_to_close(unsigned long window) {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
}

// Another client destroys a window (a tool of the desktop that closes windows by force).
void destroy_from_outside(unsigned long window) {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XDestroyWindow(d, window);
    XSync(d, False);
    XCloseDisplay(d);
}

unsigned long x_id(display::Backend& b, std::uint32_t id) {
    const std::string s = b.external_window_id(id);
    return s.rfind("x11:", 0) == 0 ? std::stoul(s.substr(4), nullptr, 16) : 0;
}

// The program's life; its result: 0 when it went to its end, else the step that failed.
int program(bool managed) {
    auto b = display::make_sdl();
    if (!b) return 3;
    display::WindowSetup setup;
    setup.rect = {40, 40, 640, 440};
    if (!b->create_window(main_id, setup)) return 4;
    setup.rect = {200, 140, 500, 340};
    if (!b->create_window(form_id, setup)) return 4;
    b->set_owner(form_id, main_id, false);
    b->show_window(main_id, true, true);
    b->show_window(form_id, true, true);
    std::atomic<bool> stop{false};
    display::Backend* shown = b.get();
    std::thread waker([&] {
        while (!stop) {
            shown->wake();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto noop = [] { return false; };
    take_events(*b, 300, noop);
    for (int round = 0; round < 15; ++round) {
        // The program's own minimise, then the desktop's activation brings the window back.
        b->minimize_window(main_id);
        b->show_window(form_id, false, false);
        take_events(*b, 60, noop);
        if (managed) xdo("windowactivate " + std::to_string(x_id(*b, main_id)));
        b->show_window(main_id, true, true);
        b->show_window(form_id, true, false);
        b->raise_window(form_id);
        take_events(*b, 60, noop);
        // The desktop's own minimise and Alt+Tab back.
        if (managed) {
            xdo("windowminimize " + std::to_string(x_id(*b, main_id)));
            take_events(*b, 60, noop);
            xdo("key alt+Tab");
            take_events(*b, 60, noop);
            b->show_window(main_id, true, true);
        }
    }
    // The main window goes; the question shown on the way out gets the keyboard.
    b->destroy_window(form_id);
    b->destroy_window(main_id);
    setup.rect = {300, 200, 700, 400};
    if (!b->create_window(question_id, setup)) return 5;
    b->show_window(question_id, true, true);
    const unsigned long question = x_id(*b, question_id);
    take_events(*b, 500, noop);
    // Alt+F4: the window manager's request, or where none runs the same request sent as a
    // manager sends it.
    bool closed = false;
    for (int i = 0; i < 3 && !closed; ++i) {
        if (managed) xdo("windowactivate --sync " + std::to_string(question) + " key alt+F4");
        else ask_to_close(question);
        take_events(*b, 3000, [&] { return closed; }, &closed);
    }
    if (!closed) return 6;
    // Whatever the server still answers about the window comes in while the program ends.
    take_events(*b, 200, noop);
    stop = true;
    waker.join();
    display::replace(nullptr);
    b.reset();
    return 0;
}

TEST(XvfbSdl, TheLastWindowClosedByAltF4AfterMinimiseRoundsEndsTheProgramWell) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    const char* wm = std::getenv("PELISK_TEST_WM");
    const bool managed = wm && *wm;
    const display::testing::ProgramEnd end = display::testing::run_as_program([managed] { return program(managed); });
    EXPECT_TRUE(end.exited) << "the program did not end by itself\n" << end.said;
    EXPECT_EQ(end.status, 0) << "the program ended on an X error (1) or a step failed (3-6)\n" << end.said;
    EXPECT_EQ(end.said.find("X Error"), std::string::npos) << end.said;
}

}  // namespace

namespace {

// A window of the program destroyed by another client: what SDL and the program still ask of it
// (SDL gives up its grab as it sees the window unmapped; the program raises, moves, names, hides
// and destroys it) earns errors about a window that is gone, which end nothing.
TEST(XvfbSdl, AWindowDestroyedByAnotherClientEndsNothing) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) GTEST_SKIP() << "no X server";
    const display::testing::ProgramEnd end = display::testing::run_as_program([] {
        auto b = display::make_sdl();
        if (!b) return 3;
        display::WindowSetup setup;
        setup.rect = {40, 40, 340, 240};
        if (!b->create_window(main_id, setup) || !b->create_window(form_id, setup)) return 4;
        b->show_window(main_id, true, true);
        b->show_window(form_id, true, true);
        auto noop = [] { return false; };
        take_events(*b, 300, noop);
        destroy_from_outside(x_id(*b, form_id));
        take_events(*b, 300, noop);
        b->raise_window(form_id);
        b->move_window(form_id, {60, 60, 360, 260});
        b->set_title(form_id, "Fintaro");
        b->show_window(form_id, false, false);
        take_events(*b, 300, noop);
        b->destroy_window(form_id);
        take_events(*b, 300, noop);
        display::replace(nullptr);
        b.reset();
        return 0;
    });
    EXPECT_TRUE(end.exited) << "the program did not end by itself\n" << end.said;
    EXPECT_EQ(end.status, 0) << "the program ended on an X error (1) or could not set up (3, 4)\n" << end.said;
    EXPECT_EQ(end.said.find("X Error"), std::string::npos) << end.said;
}

}  // namespace
