/*
 * Builds a row of custom greys, hands it with the starting colour to the platform's colour dialog,
 * and returns the pick or a cancel value no colour can equal.
 */
#include "pelisk2012/propertypages/ppgImageList_colour.h"

#include <array>

#include "platform/system/color_dialog.h"

namespace pelisk {

std::int32_t ShowMaskColourDialog(win::HWND owner, std::int32_t initial) {
    std::array<win::COLORREF, 16> custom{};
    for (std::size_t i = 0; i < custom.size(); ++i) {
        const auto g = static_cast<win::COLORREF>(15 * (i + 1));
        // The same value fills red, green and blue: i = 1 gives 30, so 0x1E1E1E.
        custom[i] = g | (g << 8) | (g << 16);
    }
    win::CHOOSECOLOR cc;
    cc.hwndOwner = owner;
    cc.rgbResult = static_cast<win::COLORREF>(initial);
    cc.lpCustColors = custom.data();
    cc.Flags = win::CC_RGBINIT | win::CC_FULLOPEN | win::CC_ANYCOLOR;
    if (!win::ChooseColor(&cc)) return -1;
    return static_cast<std::int32_t>(cc.rgbResult);
}

}  // namespace pelisk
