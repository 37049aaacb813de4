/*
 * Each call is a constant answer; arguments are ignored and nothing is stored.
 */
#include "platform/user/flat_scrollbar.h"

namespace win {

bool flat_scroll_bars_available() { return false; }
BOOL InitializeFlatSB(HWND) { return FALSE; }
BOOL FlatSB_ShowScrollBar(HWND, int, BOOL) { return FALSE; }

}  // namespace win
