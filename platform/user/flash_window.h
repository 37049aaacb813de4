#pragma once
// FlashWindow: turns a window's caption over between its active and inactive look, once
// per call, and while the window is not the active one asks the desktop for the user's
// attention (the task bar marks it).

#include "platform/user/user.h"

namespace win {

// With `invert` the caption shows the other state; without it, its real state again. The
// result tells whether the caption looked active before the call. The window hears of each
// change as WM_NCACTIVATE, so windows that draw their own frame flash too.
BOOL FlashWindow(HWND hwnd, BOOL invert);

}  // namespace win
