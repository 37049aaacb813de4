#pragma once
// The standard scroll bars of a window (WS_VSCROLL, WS_HSCROLL): they live in the window's
// non-client area, right of and below the client area, and the default window procedure
// draws them, answers their hit tests and tracks the mouse on them. A press on an arrow or
// on the page part sends WM_VSCROLL/WM_HSCROLL at once and again on a timer while the button
// stays down; dragging the thumb sends SB_THUMBTRACK with the track position (SIF_TRACKPOS),
// the release SB_THUMBPOSITION and SB_ENDSCROLL. The window moves the position itself
// (SetScrollInfo/SetScrollPos), as on the platform. The scroll bar control (SB_CTL) is not
// here: the library's skinned bar is a control of its own.

#include "platform/user/user.h"

namespace win {

inline constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;

inline constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1,
    SB_PAGEUP = 2, SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001, SIF_PAGE = 0x0002, SIF_POS = 0x0004,
    SIF_DISABLENOSCROLL = 0x0008, SIF_TRACKPOS = 0x0010,
    SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr UINT ESB_ENABLE_BOTH = 0x0000, ESB_DISABLE_BOTH = 0x0003,
    ESB_DISABLE_LEFT = 0x0001, ESB_DISABLE_RIGHT = 0x0002, ESB_DISABLE_UP = 0x0001,
    ESB_DISABLE_DOWN = 0x0002, ESB_DISABLE_LTUP = 0x0001, ESB_DISABLE_RTDN = 0x0002;

struct SCROLLINFO {
    UINT cbSize = 28;
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// The bar's new position. A bar whose range the page covers is hidden, or with
// SIF_DISABLENOSCROLL shown disabled; a range that needs it shows it again.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// FALSE when the window has no such bar.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// The previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
// Shows or hides SB_HORZ, SB_VERT or SB_BOTH; the client area changes with it (WM_SIZE).
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// ESB_ flags: which arrows are disabled. FALSE when nothing changed.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

}  // namespace win
