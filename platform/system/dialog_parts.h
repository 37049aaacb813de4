#pragma once
// The pieces our own dialogs draw and share: push buttons, focus rectangles, their font and
// row height, their window classes, the start of their windows' procedures and paints, and a
// list child's vertical scrolling.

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

// ---- the dialog-window base -----------------------------------------------------------------
// Each window of our dialogs (the dialog itself and its list children) keeps the state it
// draws in its user data, and treats a few messages the same way: before the state is
// attached (and after it is taken off for the teardown) everything goes to the default
// procedure; the background is never erased, since every paint covers the whole client area;
// a window that marks where the keyboard is repaints when the focus comes or goes.

template <class State>
State* window_state(HWND h) {
    return reinterpret_cast<State*>(GetWindowLong(h, GWL_USERDATA));
}
inline void attach_window_state(HWND h, void* state) {
    SetWindowLong(h, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
}

template <class State>
struct DialogWindow {
    void (*paint)(HWND, State&);
    // The window's focus mark follows the focus: WM_SETFOCUS and WM_KILLFOCUS repaint it.
    // Windows that do more on a focus change leave this off and handle both in `rest`.
    bool repaint_on_focus;
    LRESULT (*rest)(HWND, State&, UINT, WPARAM, LPARAM);

    LRESULT operator()(HWND h, UINT msg, WPARAM w, LPARAM l) const {
        State* s = window_state<State>(h);
        if (!s) return DefWindowProc(h, msg, w, l);
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint(h, *s);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (!repaint_on_focus) break;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        default:
            break;
        }
        return rest(h, *s, msg, w, l);
    }
};

// The start and end of a paint of one of these windows: the client area filled with the
// system colour `background`, the dialog's font selected and text drawn transparently (in the
// system colour `text`, unless it is -1: then every row sets its own); the font is put back
// and the paint ended when this goes.
class DialogPaint {
public:
    DialogPaint(HWND h, HFONT font, int background, int text);
    ~DialogPaint();
    DialogPaint(const DialogPaint&) = delete;
    DialogPaint& operator=(const DialogPaint&) = delete;

    HDC dc;
    RECT client{};

private:
    HWND h_;
    PAINTSTRUCT ps_{};
    HGDIOBJ old_font_;
};

// A list child's answer to WM_VSCROLL and WM_MOUSEWHEEL: the new first row from `top`, for a
// page of `rows` rows (not yet clamped). False for a message or code that scrolls nothing.
bool scroll_rows(HWND list, UINT msg, WPARAM w, int count, int rows, int& top);

}  // namespace win::detail
