// GetAsyncKeyState: a key's or mouse button's state at the moment of the call, and whether
// it went down since the last call asked about it.
#include "platform/user/user_internal.h"

namespace win {

using namespace wm;

SHORT GetAsyncKeyState(int vk) {
    auto& s = state();
    vk &= 0xFF;
    SHORT r = 0;
    // The buttons as the device has them now: a loop that waits for a release without
    // taking messages still sees it.
    int b = vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON ? display::current().buttons_now() : -1;
    if (b >= 0) {
        int bit = vk == VK_LBUTTON ? 1 : vk == VK_RBUTTON ? 2 : 4;
        if (b & bit) r = static_cast<SHORT>(0x8000);
    } else if (s.keys[vk] & 0x80) {
        r = static_cast<SHORT>(0x8000);
    }
    // Pressed since the last call: reported once.
    if (s.pressed_since[vk]) {
        r |= 1;
        s.pressed_since[vk] = 0;
    }
    return r;
}

}  // namespace win
