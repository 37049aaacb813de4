// The visual-style calls: no style is ever active, so every caller draws its classic look.
#include "platform/gdi/gdi.h"

namespace win {

BOOL IsThemeActive() { return FALSE; }

BOOL IsAppThemed() { return FALSE; }

HTHEME OpenThemeData(HWND, const char*) { return HTHEME(); }

HRESULT CloseThemeData(HTHEME) { return E_HANDLE; }

HRESULT DrawThemeBackground(HTHEME, HDC, int, int, const RECT*, const RECT*) { return E_HANDLE; }

}  // namespace win
