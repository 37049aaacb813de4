#pragma once
// Named window properties: small values a window carries under text names, so that code
// which hooks a window keeps its state on the window itself. Names compare without regard
// to letter case. A window's properties go with the window: once it is destroyed every call
// for it fails (0) and its entries are dropped.

#include <string>
#include <vector>

#include "platform/user/user.h"

namespace win {

// Stores `data` under `name` (replacing an earlier value); FALSE for a dead window or an
// empty name.
BOOL SetProp(HWND hwnd, const char* name, LONG_PTR data);
// The value under `name`; 0 when there is none.
LONG_PTR GetProp(HWND hwnd, const char* name);
// Removes the entry and gives its value; 0 when there was none.
LONG_PTR RemoveProp(HWND hwnd, const char* name);
// The names the window carries, in the order they were first set (tests and tools).
std::vector<std::string> window_prop_names(HWND hwnd);

}  // namespace win
