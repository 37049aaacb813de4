#pragma once
// The tooltip window class ("tooltips_class32"): standard and balloon tips with a title and
// title icon, their own colours, show delay and visible time, tips that follow a tool window
// by watching its mouse messages (TTF_SUBCLASS) and tips placed by the caller (TTF_TRACK).
// Messages and records are the platform's; texts are UTF-8.

#include "platform/user/user.h"

namespace win {

inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";

inline constexpr DWORD TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02, TTS_NOANIMATE = 0x10,
    TTS_NOFADE = 0x20, TTS_BALLOON = 0x40, TTS_CLOSE = 0x80;
inline constexpr UINT TTF_IDISHWND = 0x0001, TTF_CENTERTIP = 0x0002, TTF_RTLREADING = 0x0004,
    TTF_SUBCLASS = 0x0010, TTF_TRACK = 0x0020, TTF_ABSOLUTE = 0x0080, TTF_TRANSPARENT = 0x0100,
    TTF_PARSELINKS = 0x1000;
inline constexpr WPARAM TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
inline constexpr WPARAM TTI_NONE = 0, TTI_INFO = 1, TTI_WARNING = 2, TTI_ERROR = 3;

inline constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3,
    TTM_ADDTOOL = WM_USER + 4, TTM_DELTOOL = WM_USER + 5, TTM_NEWTOOLRECT = WM_USER + 6,
    TTM_RELAYEVENT = WM_USER + 7, TTM_GETTEXT = WM_USER + 11, TTM_UPDATETIPTEXT = WM_USER + 12,
    TTM_GETTOOLCOUNT = WM_USER + 13, TTM_TRACKACTIVATE = WM_USER + 17,
    TTM_TRACKPOSITION = WM_USER + 18, TTM_SETTIPBKCOLOR = WM_USER + 19,
    TTM_SETTIPTEXTCOLOR = WM_USER + 20, TTM_GETDELAYTIME = WM_USER + 21,
    TTM_GETTIPBKCOLOR = WM_USER + 22, TTM_GETTIPTEXTCOLOR = WM_USER + 23,
    TTM_SETMAXTIPWIDTH = WM_USER + 24, TTM_GETMAXTIPWIDTH = WM_USER + 25,
    TTM_POP = WM_USER + 28, TTM_UPDATE = WM_USER + 29, TTM_SETTITLE = WM_USER + 32,
    TTM_GETTOOLINFO = WM_USER + 8, TTM_GETTITLE = WM_USER + 35;

// The tool record. With TTF_IDISHWND, uId holds the tool window's handle id.
struct TOOLINFO {
    UINT cbSize = 48;
    UINT uFlags = 0;
    HWND hwnd;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst;
    const char* lpszText = nullptr;  // TTM_GETTEXT: a buffer of wParam bytes
    LPARAM lParam = 0;
};

// TTM_GETTITLE's record: the icon and the title (UTF-8, cut to cch bytes with its NUL).
struct TTGETTITLE {
    DWORD dwSize = 16;
    UINT uTitleBitmap = 0;
    UINT cch = 0;
    char* pszTitle = nullptr;
};

// Whether the tip of a tooltip window is on screen now, and its text (tests, and the
// library's tip helpers that look for an open tip).
bool tooltip_showing(HWND tooltip);
std::string tooltip_text(HWND tooltip);

}  // namespace win
