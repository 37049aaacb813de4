#pragma once
// Driving a dialog of our own in a test on the headless display: the call that shows it runs
// while a timer hands the dialog's window to the test, which answers it with injected keys
// and clicks. A dialog the test left open is closed after a while, so a failing test ends.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/user/user_testing.h"

namespace win::testing {

template <class Call>
auto with_dialog_of_class(const char* window_class, Call call, const std::function<void(HWND)>& while_shown) {
    bool ran = false;
    SetTimer(HWND(), 0, 20, [&](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(HWND(), id);
        ran = true;
        const HWND h = FindWindow(window_class, nullptr);
        EXPECT_TRUE(h);
        if (h) while_shown(h);
        SetTimer(HWND(), 0, 60000, [window_class](HWND, UINT, UINT_PTR id2, DWORD) {
            KillTimer(HWND(), id2);
            if (HWND left = FindWindow(window_class, nullptr)) PostMessage(left, WM_CLOSE, 0, 0);
        });
    });
    auto result = call();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(FindWindow(window_class, nullptr)) << "the dialog is gone once answered";
    return result;
}

// A key (with `held` down round it), then everything pending handled.
inline void press_key(int vk, int held = 0) {
    if (held) key_down(held);
    key_down(vk);
    key_up(vk);
    if (held) key_up(held);
    pump();
}

inline void type_keys(const std::string& text) {
    type_text(text);
    pump();
}

// A click at a client point of a window.
inline void click_client(HWND h, int x, int y, bool twice = false) {
    const POINT p = screen_point(h, x, y);
    click(p.x, p.y);
    if (twice) click(p.x, p.y);
    pump();
}

inline void click_centre(HWND h, const RECT& r) { click_client(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace win::testing
