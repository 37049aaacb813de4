#pragma once
// What every dialog of our own shares: the owner disabled while it is up, its place (centred
// on the owner, inside the work area) and the loop that waits for its answer.

#include <functional>

#include "platform/user/user.h"

namespace win::detail {

// Disables the owner's top-level window while a dialog is up, and gives it back after.
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner);
    ~OwnerDisabled();
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND top_;
};

// The owner's top-level window, or null when there is no (live) owner.
HWND dialog_parent(HWND owner);

// The outer rectangle of a dialog window of `style` with a client area of `client_w` ×
// `client_h`, centred on the owner's top-level window (on the work area without one) and
// kept inside the work area.
RECT dialog_place(HWND owner, int client_w, int client_h, DWORD style);

// Pumps messages until `done` answers true or the dialog's window is gone. A WM_QUIT met on
// the way is posted again for the loop outside, and ends the wait.
void run_modal(HWND dialog, const std::function<bool()>& done);

}  // namespace win::detail
