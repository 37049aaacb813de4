#pragma once
// The message loop of the report's modal windows (preview, print dialog): runs until `done`
// is set or the window is gone, showing each frame as it is drawn; a WM_QUIT is passed on.

#include "platform/user/user.h"

namespace report {

void run_modal(const bool& done, win::HWND window);

}  // namespace report
