#pragma once
// What the controls that follow the pointer share: once they run, their window is subclassed
// so that WM_MOUSELEAVE (and whatever else they ask for) reaches their zWndProc after the
// window procedure; and the test whether the pointer is over their own window.

#include <initializer_list>

#include "pelisk2012/foundation/self_sub.h"

namespace pelisk {

class LeaveSubclass {
public:
    // Subclasses `hwnd` for `owner` with WM_MOUSELEAVE and the messages in `more`. A failure
    // leaves the control without them, as if it had never asked.
    void start(win::HWND hwnd, ISelfSubCallback* owner, std::initializer_list<win::UINT> more = {});
    // Ends the subclass; a control that never started (or already stopped) has nothing to end.
    void stop();
    bool active() const { return active_; }

private:
    com::Ref<cSelfSub> sub_;
    bool active_ = false;
};

// True when the window under the pointer is `hwnd` itself (not a window in front of it).
bool pointer_over(win::HWND hwnd);

}  // namespace pelisk
