#pragma once
// The Button argument of the mouse events of controls and forms.

#include <cstdint>

#include "platform/user/user.h"

namespace vb {

// The button of a press, double click or release message: 1 left, 2 right, 4 middle.
std::int16_t mouse_button_of(win::UINT msg);
// The buttons a mouse message's WPARAM says are held, or-ed.
std::int16_t mouse_buttons_held(win::WPARAM w);

}  // namespace vb
