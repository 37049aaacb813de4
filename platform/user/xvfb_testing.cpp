// The X server side of the test helpers that need no Xlib of their own: xdotool does the
// input, ImageMagick's import the screenshots.

#include "platform/user/xvfb_testing.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <system_error>

#include "platform/display/display.h"
#include "platform/user/user_testing.h"

namespace win::testing {

bool use_sdl_display() {
    // The reset comes first, so when SDL gives no display the windows are already gone but the
    // display is not replaced.
    reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) return false;
    display::replace(std::move(sdl));
    return true;
}

std::string test_window_manager() {
    const char* wm = std::getenv("PELISK_TEST_WM");
    // A std::string must not be built from null, so an unset variable becomes empty text.
    return wm ? wm : "";
}

bool wait_for_window_manager(int ms) {
    return pump_until([] { return window_manager_running(); }, ms);
}

// The text goes through the shell: blanks split it, so one call can chain several xdotool
// commands, and callers must quote whatever the shell treats specially.
bool xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

std::string xdo_at(POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

bool x_move_to(POINT p) { return xdo("mousemove " + xdo_at(p)); }

bool x_click_at(POINT p) { return xdo("mousemove " + xdo_at(p) + " click 1"); }

void x_click(HWND hwnd, int cx, int cy) {
    // Earlier input may still move the window, so it is handled before the client point is turned
    // into a screen point.
    sync_input();
    x_click_at(screen_point(hwnd, cx, cy));
}

void x_click_window(HWND hwnd, int wx, int wy) {
    sync_input();
    RECT r{};
    GetWindowRect(hwnd, &r);
    x_click_at(POINT{r.left + wx, r.top + wy});
}

void x_keys(const std::string& names, int delay_ms) {
    sync_input();
    xdo("key --delay " + std::to_string(delay_ms) + " " + names);
}

// The condition never holds, so the pumping ends only by the time limit.
void settle(int ms) { pump_until([] { return false; }, ms); }

unsigned long x_window_id(HWND top) {
    const std::string id = display::current().external_window_id(top.id);
    // The digits after the prefix are hexadecimal: "x11:1a" gives 26. An id without the prefix
    // gives 0.
    return id.rfind("x11:", 0) == 0 ? std::stoul(id.substr(4), nullptr, 16) : 0ul;
}

std::vector<std::uint32_t> shown_frame(HWND top, int* width, int* height) {
    std::vector<std::uint32_t> frame = composed_frame(top, width, height);
    // 0xFF28A046 becomes 0x28A046.
    for (std::uint32_t& p : frame) p &= 0xFFFFFFu;
    return frame;
}

int screen_differs_from_frame(HWND top, int ms) {
    RECT r{};
    GetWindowRect(top, &r);
    int w = 0, h = 0;
    const std::vector<std::uint32_t> frame = shown_frame(top, &w, &h);
    // Starting at -1 keeps a count that was never written from passing for 0, a full match.
    int differing = -1;
    settled_screen_pixels(r.left, r.top, w, h, frame, &differing, ms);
    return differing;
}

void screenshot(const std::filesystem::path& file) {
    // The quotes keep a path with blanks whole; the path must hold no single quote itself. A
    // failed picture is ignored.
    std::system(("import -window root '" + file.string() + "' 2>/dev/null").c_str());
}

void screenshot_if_asked(const std::string& name, const char* folder_variable) {
    if (const char* folder = std::getenv(folder_variable)) screenshot(std::filesystem::path(folder) / name);
}

// The process id keeps test processes running side by side apart; two objects with one prefix in
// the same process share a folder, and the first destroyed removes it for both.
ScreenshotFolder::ScreenshotFolder(const std::string& prefix)
    : path_(std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
}

ScreenshotFolder::~ScreenshotFolder() {
    // With an error code remove_all reports a failed removal instead of throwing, which in a
    // destructor would end the program.
    std::error_code ec;
    if (std::getenv("PELISK_KEEP_SCREENSHOTS")) std::cout << "screenshots in " << path_ << "\n";
    else std::filesystem::remove_all(path_, ec);
}

}  // namespace win::testing
