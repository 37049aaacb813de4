/*
 * Subclasses a control's window so that mouse-leave and other chosen messages arrive after its
 * window procedure, and tests which window lies under the pointer.
 */
#include "pelisk2012/foundation/pointer_watch.h"

#include "pelisk2012/foundation/guarded.h"

namespace pelisk {

void LeaveSubclass::start(win::HWND hwnd, ISelfSubCallback* owner, std::initializer_list<win::UINT> more) {
    step([&] {
        sub_ = com::make_ref<cSelfSub>();
        sub_->sc_Subclass(hwnd, 0, 1, owner, false);
        sub_->sc_AddMsg(hwnd, static_cast<std::int32_t>(win::WM_MOUSELEAVE), eMsgWhen::MSG_AFTER);
        for (win::UINT m : more) sub_->sc_AddMsg(hwnd, static_cast<std::int32_t>(m), eMsgWhen::MSG_AFTER);
        // Set last, so a failure in a call above does not mark the subclass as running, and stop()
        // then skips sc_Terminate.
        active_ = true;
    });
}

void LeaveSubclass::stop() {
    if (active_ && sub_) step([&] { sub_->sc_Terminate(); });
    active_ = false;
    sub_ = nullptr;
}

bool pointer_over(win::HWND hwnd) {
    bool over = false;
    step([&] {
        win::POINT pt{};
        win::GetCursorPos(&pt);
        over = win::WindowFromPoint(pt) == hwnd;
    });
    return over;
}

}  // namespace pelisk
