#pragma once
// Icons in the notification area (Shell_NotifyIcon) as StatusNotifierItems on the session
// bus, with balloons shown by the desktop's notification service. How the tray host's calls
// and the service's signals become callback messages is written down in docs/tray.md.
//
// The record keeps the shell's layout and sizes: its text fields count UTF-16 units, so a
// tooltip holds at most 127 characters, a balloon text 255 and a balloon title 63, as the
// callers expect.
//
// While a StatusNotifierWatcher owns its name on the bus, a hidden window of class
// "Shell_TrayWnd" stands for the taskbar; when the watcher's owner changes, that window is
// replaced by a new one (a new handle), so a caller that remembers the taskbar window sees
// the restart and adds its icon again.
//
// The bus is read by a window timer while any icon exists; notify_icon_process handles what
// has arrived at once (the message pump's callers and tests).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/user/user.h"

namespace win {

inline constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2, NIM_SETFOCUS = 3, NIM_SETVERSION = 4;
inline constexpr UINT NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4, NIF_STATE = 8, NIF_INFO = 16;
inline constexpr DWORD NIIF_NONE = 0, NIIF_INFO = 1, NIIF_WARNING = 2, NIIF_ERROR = 3, NIIF_NOSOUND = 16;
inline constexpr UINT NOTIFYICON_VERSION = 3;
inline constexpr UINT NIN_SELECT = 0x0400, NIN_KEYSELECT = 0x0401, NIN_BALLOONSHOW = 0x0402,
                      NIN_BALLOONHIDE = 0x0403, NIN_BALLOONTIMEOUT = 0x0404, NIN_BALLOONUSERCLICK = 0x0405;

struct NOTIFYICONDATA {
    DWORD cbSize = 0;
    HWND hWnd;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon;
    char16_t szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char16_t szInfo[256] = {};
    union {
        UINT uTimeout = 0;
        UINT uVersion;
    };
    char16_t szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};
static_assert(sizeof(NOTIFYICONDATA) == 936, "the record keeps the shell's version-2 size");

// NIM_ADD fails when the icon (hWnd, uID) exists already or no StatusNotifierWatcher is on
// the bus; NIM_MODIFY, NIM_DELETE and NIM_SETVERSION fail for an icon that does not exist.
// NIF_INFO with a text shows a balloon (a new one replaces the icon's last); with an empty
// szInfo it closes the icon's balloon. NIM_SETFOCUS is not offered (FALSE).
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

// Handles the tray host's calls and the notification service's signals that have arrived.
void notify_icon_process();

// UTF-8 and the record's UTF-16 units.
std::u16string to_utf16(std::string_view utf8);
std::string from_utf16(std::u16string_view units);

}  // namespace win
