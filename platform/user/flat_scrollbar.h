#pragma once
// Flat scroll bars of the common controls. This platform has none: InitializeFlatSB and
// FlatSB_ShowScrollBar fail, and flat_scroll_bars_available says so, so that callers take
// their fallback to the window's standard bars.

#include "platform/user/user.h"

namespace win {

bool flat_scroll_bars_available();
BOOL InitializeFlatSB(HWND hwnd);
BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show);

}  // namespace win
