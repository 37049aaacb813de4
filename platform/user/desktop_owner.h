#pragma once
// The owner a top-level window has for the desktop's window manager only.

#include "platform/user/user.h"

namespace win {

// The window that the window manager is told owns `hwnd` while it has no owner of its own
// (null: none): the manager keeps it above that window and, while that window is disabled,
// takes it for the one that window waits on. GW_OWNER does not change.
void set_desktop_owner(HWND hwnd, HWND owner);

}  // namespace win
