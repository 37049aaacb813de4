/*
 * Draws push buttons and focus rectangles, brackets the paint of a dialog window, registers window
 * classes and turns scroll messages into row numbers. A paint procedure keeps a DialogPaint on its
 * stack: the constructor begins the paint and selects the font, and the destructor undoes both.
 * The drawing helpers change the device context's text colour, so text drawn after them must set
 * its own.
 */
#include "platform/system/dialog_parts.h"

#include <algorithm>

#include "platform/gdi/user_drawing.h"
#include "platform/user/scrollbar.h"

namespace win::detail {

void draw_push_button(HDC dc, const RECT& rect, const char* caption, const PushButtonLook& look) {
    RECT r = rect;
    if (look.is_default) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // A pressed button gets a flat one-pixel frame, and its caption moves one pixel right and
    // down.
    int shift = 0;
    if (look.pressed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
        InflateRect(&r, -1, -1);
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        shift = 1;
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    SetTextColor(dc, GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT t{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
    DrawText(dc, caption, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (look.focused) {
        InflateRect(&r, -3, -3);
        draw_focus_rect(dc, r);
    }
}

void draw_focus_rect(HDC dc, RECT r) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &r);
    SetBkMode(dc, TRANSPARENT);
}

HFONT make_dialog_font() { return CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Segoe UI"); }

int dialog_row_height(HFONT font, int minimum) {
    HDC dc = CreateCompatibleDC(HDC());
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // With a minimum of 18, a font 15 pixels high gives 19, while one of 12 would give 16 and so
    // stays at 18.
    return std::max(minimum, int(tm.tmHeight) + 4);
}

void register_dialog_class(const char* name, WNDPROC proc, UINT style) {
    WNDCLASS wc;
    // A name already registered keeps its first procedure and style, so dialogs can call this on
    // each opening.
    if (GetClassInfo(HINSTANCE(), name, &wc)) return;
    wc = WNDCLASS{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    RegisterClass(&wc);
}

DialogPaint::DialogPaint(HWND h, HFONT font, int background, int text) : h_(h) {
    dc = BeginPaint(h, &ps_);
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(background));
    old_font_ = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    if (text >= 0) SetTextColor(dc, GetSysColor(text));
}

DialogPaint::~DialogPaint() {
    SelectObject(dc, old_font_);
    EndPaint(h_, &ps_);
}

bool scroll_rows(HWND list, UINT msg, WPARAM w, int count, int rows, int& top) {
    if (msg == WM_MOUSEWHEEL) {
        // One notch up is 120 and moves the first row back by 3, so 10 becomes 7. The result may
        // be negative or past the end until the caller clamps it.
        top -= GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA * 3;
        return true;
    }
    if (msg != WM_VSCROLL) return false;
    switch (LOWORD(w)) {
    case SB_LINEUP: top -= 1; return true;
    case SB_LINEDOWN: top += 1; return true;
    case SB_PAGEUP: top -= rows; return true;
    case SB_PAGEDOWN: top += rows; return true;
    case SB_TOP: top = 0; return true;
    case SB_BOTTOM: top = count; return true;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(list, SB_VERT, &si);
        top = si.nTrackPos;
        return true;
    }
    default: return false;
    }
}

}  // namespace win::detail
