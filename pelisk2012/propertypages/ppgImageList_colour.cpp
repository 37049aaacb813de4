#include "pelisk2012/propertypages/ppgImageList_colour.h"

#include <array>

// colour dialog pending

namespace pelisk {

std::int32_t ShowMaskColourDialog(win::HWND owner, std::int32_t initial) {
    (void)owner, (void)initial;
    return -1;
}

}  // namespace pelisk
