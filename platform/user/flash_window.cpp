/*
 * The look of a caption is the window's real active state turned over by its flashed flag, so a
 * call changes the flag alone and compares the look before and after.
 */
#include "platform/user/flash_window.h"

#include "platform/user/user_internal.h"

namespace win {

using namespace wm;

BOOL FlashWindow(HWND hwnd, BOOL invert) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    bool active = state().active == top_level_of(w)->id;
    bool looked_active = active != w->flashed;
    w->flashed = invert ? !w->flashed : false;
    bool looks_active = active != w->flashed;
    if (w->backend_window) display::current().set_urgent(w->id, w->flashed && !active);
    if (looks_active != looked_active) send(*w, WM_NCACTIVATE, looks_active ? TRUE : FALSE, 0);
    return looked_active ? TRUE : FALSE;
}

}  // namespace win
