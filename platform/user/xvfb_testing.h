#pragma once
// Test helpers for the cases that drive the program through the sdl display on a real X server
// (the `_xvfb` entries): the server's own input through xdotool, its screen saved as a picture,
// the X id of a window, and the sdl display put in place of the headless one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win::testing {

// Puts the sdl display in place of the headless one, after a fresh window manager (every
// window of the case before is gone); false when SDL cannot open the X server.
bool use_sdl_display();
// The window manager the run started on the X server (PELISK_TEST_WM); empty where none runs.
std::string test_window_manager();
// Pumps until that window manager shows windows, at most `ms` milliseconds.
bool wait_for_window_manager(int ms = 60000);

// Runs `xdotool <args>` with its output silenced; true when it ended well.
bool xdo(const std::string& args);
// A screen point as xdotool's mousemove takes it ("x y").
std::string xdo_at(POINT p);
// The server's pointer moved to a screen point; true when xdotool ended well.
bool x_move_to(POINT p);
// The pointer moved to a screen point and the first button clicked there; true when xdotool
// ended well.
bool x_click_at(POINT p);
// A click at a client point of a window, once everything sent before has been handled.
void x_click(HWND hwnd, int cx, int cy);
// The same at a window point (its frame included: window coordinates).
void x_click_window(HWND hwnd, int wx, int wy);
// The keys named (xdotool's names, "Tab", "alt+n") pressed one after another, `delay_ms` apart,
// once everything sent before has been handled.
void x_keys(const std::string& names, int delay_ms = 60);
// Pumps messages in real time for `ms` milliseconds, whatever comes.
void settle(int ms);

// The X id of a top-level window shown through the sdl display, as xdotool takes it; 0 when
// the window is not on an X server.
unsigned long x_window_id(HWND top);

// The composed frame of a top-level window in the colours the X server shows (its alpha bytes,
// which the icons and blits leave, cleared), rows top-down.
std::vector<std::uint32_t> shown_frame(HWND top, int* width = nullptr, int* height = nullptr);
// How many pixels of the screen under a top-level window still differ from its composed frame
// once the server has had up to `ms` milliseconds to show it; -1 when the screen cannot be read.
int screen_differs_from_frame(HWND top, int ms = 15000);

// What the X server shows, saved as a picture (the file's ending names its kind).
void screenshot(const std::filesystem::path& file);
// The same saved as `name` in the folder the environment variable `folder_variable` names,
// where it names one: the steps of a case kept for a person to look at.
void screenshot_if_asked(const std::string& name, const char* folder_variable = "PELISK_SCREENSHOTS");

// A temporary folder of a case's screenshots, removed with the object unless
// PELISK_KEEP_SCREENSHOTS is set (then it stays for a person to look at, named on the output).
class ScreenshotFolder {
public:
    // `prefix` names the folder, with the process id after it.
    explicit ScreenshotFolder(const std::string& prefix);
    ~ScreenshotFolder();
    ScreenshotFolder(const ScreenshotFolder&) = delete;
    ScreenshotFolder& operator=(const ScreenshotFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The screen saved as `name` in the folder.
    void shot(const std::string& name) const { screenshot(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace win::testing
