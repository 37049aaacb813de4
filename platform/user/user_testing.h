#pragma once
// Test helpers for code that runs windows: a clean window manager on the headless display,
// input injected through the display's own queue, and the pixels of surfaces and frames.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/user.h"

namespace win::testing {

// Destroys every window, empties the queues and timers and starts a fresh headless display.
void reset_window_manager();

// Input, in screen coordinates, queued on the display; `pump` delivers it.
void move_mouse(int x, int y);
void press(int x, int y, display::Button button = display::Button::Left);
void release(int x, int y, display::Button button = display::Button::Left);
void click(int x, int y, display::Button button = display::Button::Left);
void wheel(int x, int y, int delta);
// Files dropped from the desktop at a screen point; `names` holds them separated by NULs.
void drop_files(int x, int y, const std::string& names);
void key_down(int vk);
void key_up(int vk);
void type_text(const std::string& utf8);
// The screen point of a client point of a window.
POINT screen_point(HWND hwnd, int x, int y);

// Handles everything pending (DoEvents) and composes the frames.
void pump();

// A pixel (COLORREF) of a window's surface, window coordinates; CLR_INVALID outside.
COLORREF surface_pixel(HWND hwnd, int x, int y);
// A pixel (COLORREF) of the frame the display was last given for a top-level window.
COLORREF frame_pixel(HWND top, int x, int y);
// The composed frame of a top-level window, rows top-down, 0x00RRGGBB.
std::vector<std::uint32_t> composed_frame(HWND top, int* width = nullptr, int* height = nullptr);

// Recomposes the whole frame of a top-level window and shows it (benchmarks compare this
// with the partial recomposition that painting one window causes).
void recompose_whole_frame(HWND top);

display::HeadlessBackend& headless_display();

// For the tests that run the sdl display on an X server of their own (xvfb-run).
// True when DISPLAY names an X server that answers.
bool x_server_reachable();
// True when a window manager runs on that X server (tests that run under one wait for it).
bool window_manager_running();
// Pumps messages in real time until `done` answers true or `ms` milliseconds have passed.
bool pump_until(const std::function<bool()>& done, int ms);
// Takes every event the X server made so far (the input of an xdotool that has ended) and
// handles it, with what it posts: a check after this sees what that input did.
void sync_input();
// Gives each character of `utf8` that no key of the X server's keyboard types a spare key of
// its own, for the rest of the server's life. xdotool types such a character by binding it to
// a spare key for that one stroke and taking the binding back at once; a program that reads
// the stroke after that (a busy one) finds the key typing nothing, and the character is lost.
// False when the server cannot be reached or has too few spare keys.
bool keys_for_text(const std::string& utf8);
// The X server's pixels of a screen rectangle, rows top-down, 0x00RRGGBB; empty on failure
// (also for a rectangle that leaves the screen).
std::vector<std::uint32_t> screen_pixels(int x, int y, int w, int h);
// The screen rectangle once it shows `expected` (a loaded machine may take a while to show
// the last frame: it looks again, pumping, until `ms` milliseconds have passed); `differing`
// gets how many pixels still differ (-1 when the screen could not be read).
std::vector<std::uint32_t> settled_screen_pixels(int x, int y, int w, int h, const std::vector<std::uint32_t>& expected,
                                                 int* differing, int ms = 15000);
// Pumps until the X server shows the top-level window `top` as the program composed it (it
// is mapped, on top where it stands and drawn; of a window larger than the screen, the part on
// it), at most `ms` milliseconds. Input sent to the window after this reaches it.
bool wait_shown(HWND top, int ms = 15000);

}  // namespace win::testing
