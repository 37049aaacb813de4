#pragma once
// The mask colour's dialog of the image-list page: the platform's colour dialog with the
// swatch's colour selected first, opened in full, any colour allowed, and sixteen custom
// greys from RGB(15, 15, 15) to RGB(240, 240, 240), set afresh each time.

#include <cstdint>

#include "platform/user/user.h"

namespace pelisk {

// The chosen colour (RGB, red in the low byte), or -1 when the dialog is cancelled.
std::int32_t ShowMaskColourDialog(win::HWND owner, std::int32_t initial);

}  // namespace pelisk
