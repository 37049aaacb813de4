// Waits until the window manager that xvfb_run.sh started on its X server shows windows.
// A manager that has only just started may lose a window asked to be shown in that moment;
// a program that then waits for its window to appear (SDL does, without a time limit) waits
// for good. So the tests start once a probe window of this program's has been shown, or after
// 30 s: a manager that never shows one leaves the tests to tell.
#include <chrono>
#include <thread>

#include "platform/user/x_window_manager_testing.h"

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until && !win::testing::x_manager_shows_windows(d))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(d);
    return 0;
}
