#pragma once
// SHAutoComplete: file-system completion for an edit box. While the user types at the end
// of the box's text, the last part of the path typed is completed with the first name (in
// name order) of that folder that begins with it; the added characters are selected, so
// the next character replaces them and Backspace takes them away. "\" is read as "/".
//
// The flags are the shell's: SHACF_FILESYSTEM, SHACF_FILESYS_ONLY and SHACF_DEFAULT turn it
// on, SHACF_FILESYS_DIRS offers folders only, SHACF_AUTOAPPEND_FORCE_OFF turns it off. The
// URL history and recently-used lists do not exist here: flags that ask only for them turn
// completion off, and there is no drop-down list of suggestions.

#include "platform/user/user.h"

namespace win {

inline constexpr DWORD SHACF_DEFAULT = 0x0, SHACF_FILESYSTEM = 0x1, SHACF_URLHISTORY = 0x2, SHACF_URLMRU = 0x4,
    SHACF_USETAB = 0x8, SHACF_URLALL = SHACF_URLHISTORY | SHACF_URLMRU, SHACF_FILESYS_ONLY = 0x10,
    SHACF_FILESYS_DIRS = 0x20, SHACF_AUTOSUGGEST_FORCE_ON = 0x10000000, SHACF_AUTOSUGGEST_FORCE_OFF = 0x20000000,
    SHACF_AUTOAPPEND_FORCE_ON = 0x40000000, SHACF_AUTOAPPEND_FORCE_OFF = 0x80000000;

// S_OK, or E_INVALIDARG for a window that does not exist. Calling it again replaces the
// flags; flags without completion take it off the window.
HRESULT SHAutoComplete(HWND edit, DWORD flags);

}  // namespace win
