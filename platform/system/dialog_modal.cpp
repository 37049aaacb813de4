/*
 * Keeps a dialog modal. OwnerDisabled switches off the owner's top-level window while it lives,
 * dialog_place centres a frame over that window or the work area, and run_modal pumps messages
 * until the dialog is done or the loop must end.
 */
#include "platform/system/dialog_modal.h"

#include <algorithm>

#include "platform/user/session_end.h"

namespace win::detail {

OwnerDisabled::OwnerDisabled(HWND owner) {
    top_ = dialog_parent(owner);
    // A window already disabled is not remembered, so a nested dialog does not enable it while an
    // outer one still needs it off.
    if (top_ && IsWindowEnabled(top_))
        EnableWindow(top_, FALSE);
    else
        top_ = HWND();
}

OwnerDisabled::~OwnerDisabled() {
    if (top_ && IsWindow(top_)) {
        EnableWindow(top_, TRUE);
        SetActiveWindow(top_);
    }
}

HWND dialog_parent(HWND owner) { return owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : HWND(); }

RECT dialog_place(HWND owner, int client_w, int client_h, DWORD style) {
    RECT outer{0, 0, client_w, client_h};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    RECT area{0, 0, 0, 0};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    RECT centre_on = area;
    if (const HWND top = dialog_parent(owner)) GetWindowRect(top, &centre_on);
    int x = (centre_on.left + centre_on.right - ow) / 2, y = (centre_on.top + centre_on.bottom - oh) / 2;
    // For a frame wider than the work area, the inner max keeps the upper bound from falling below
    // the lower, and the left edge stays visible.
    x = std::clamp(x, int(area.left), std::max(int(area.left), int(area.right) - ow));
    y = std::clamp(y, int(area.top), std::max(int(area.top), int(area.bottom) - oh));
    return RECT{x, y, x + ow, y + oh};
}

void run_modal(HWND dialog, const std::function<bool()>& done) {
    // The session's end ends the loop as it ends every modal loop.
    while (!done() && !session_ending()) {
        MSG m;
        if (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                // Posted again so that the outer message loop also sees the quit.
                PostQuitMessage(int(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        DoEvents();  // shows the frames drawn so far
        // GetMessage blocks, so the end conditions are tested once more before waiting.
        if (done() || !IsWindow(dialog) || session_ending()) break;
        const BOOL got = GetMessage(&m, HWND{}, 0, 0);
        if (got == -1) break;  // nothing can ever arrive: nobody can answer
        if (got == 0) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

}  // namespace win::detail
