#pragma once
// The owner a top-level window has for the desktop's window manager only.

#include "platform/user/user.h"

namespace win {

// The window that the window manager is told owns `hwnd` while it has no owner of its own
// (null: none): the manager keeps it above that window and, while that window is disabled,
// takes it for the one that window waits on. GW_OWNER does not change.
void set_desktop_owner(HWND hwnd, HWND owner);

// The window a box or modal window about to show (`shown`, which is left out) is to stay above
// for the desktop: the active window when it is on the screen, else the program's front window
// on the screen (the program is not active: another program or a wait took the keyboard, or
// the active window was just hidden); null when no window of the program is on the screen.
HWND box_owner(HWND shown = HWND{});

}  // namespace win
