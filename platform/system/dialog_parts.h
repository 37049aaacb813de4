#pragma once
// The pieces our own dialogs draw and share: push buttons, focus rectangles, their font and
// row height, their window classes, and a list child's vertical scrolling.

#include "platform/user/user.h"

namespace win::detail {

struct PushButtonLook {
    bool is_default = false;  // framed: Enter presses it
    bool pressed = false;     // held down with the mouse
    bool focused = false;     // the keyboard is on it: a dotted rectangle inside
    bool enabled = true;
};
void draw_push_button(HDC dc, const RECT& rect, const char* caption, const PushButtonLook& look);

// The dotted focus rectangle in the usual black and white; leaves the background mode
// transparent for the text drawn next.
void draw_focus_rect(HDC dc, RECT r);

// The font our dialogs draw their texts in (the caller deletes it), and a list row's height
// for it (at least `minimum`).
HFONT make_dialog_font();
int dialog_row_height(HFONT font, int minimum);

// Registers a window class of ours once (with the arrow cursor).
void register_dialog_class(const char* name, WNDPROC proc, UINT style = 0);

// A list child's answer to WM_VSCROLL and WM_MOUSEWHEEL: the new first row from `top`, for a
// page of `rows` rows (not yet clamped). False for a message or code that scrolls nothing.
bool scroll_rows(HWND list, UINT msg, WPARAM w, int count, int rows, int& top);

}  // namespace win::detail
