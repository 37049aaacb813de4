#include "platform/report/modal.h"

namespace report {

using namespace win;

void run_modal(const bool& done, HWND window) {
    while (!done && IsWindow(window)) {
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
        if (done || !IsWindow(window)) break;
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
