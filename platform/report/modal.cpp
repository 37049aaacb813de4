#include "platform/report/modal.h"

#include "platform/user/session_end.h"

namespace report {

using namespace win;

void run_modal(const bool& done, HWND window) {
    // The session's end ends the loop as it ends every modal loop.
    while (!done && IsWindow(window) && !session_ending()) {
        MSG m;
        if (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
            continue;
        }
        DoEvents();  // shows the frames drawn so far
        if (done || !IsWindow(window) || session_ending()) break;
        const BOOL got = GetMessage(&m, HWND{}, 0, 0);
        if (got == -1) break;  // nothing can ever arrive
        if (got == 0) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

}  // namespace report
