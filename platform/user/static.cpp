// The system's static control class ("STATIC"): a window without input of its own that
// paints its text at its left edge on the dialog face colour. Windows that only need a
// plain popup (the info tip) are made of it and draw over it.
#include "platform/user/user_internal.h"

namespace win {

namespace {

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        std::string text = GetWindowText(hwnd);
        if (!text.empty()) {
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            DrawText(dc, text, -1, &r, DT_LEFT | DT_WORDBREAK);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

namespace wm {
void register_static_class() {
    WNDCLASS wc;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = static_proc;
    wc.lpszClassName = "STATIC";
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClass(&wc);
    auto& s = state();
    if (auto it = s.classes.find("static"); it != s.classes.end()) it->second->system = true;
}
}  // namespace wm

}  // namespace win
