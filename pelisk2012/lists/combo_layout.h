#pragma once
// The combo box's arithmetic that needs no window: the colour lightening of its gradients,
// where its drop-down list goes on the screen, and how much of a text fits beside the arrow.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/user/user.h"

namespace pelisk::combo {

// Each channel moved toward 255 by `amount` / 255 of its distance (a negative amount darkens
// and raises contrast): amount + channel × (255 − amount) \ 255, kept within 0..255 before
// the channels are put together again.
std::uint32_t LightenColor(std::uint32_t rgb, std::int32_t amount);

// Where the drop-down goes, in screen pixels.
struct ListPlacement {
    int left = 0, top = 0, width = 0, height = 0;
    // The rows it shows (fewer than asked when neither side has room for all of them).
    int rows = 0;
    bool above = false;
};

// The list below the control (its top one pixel under the control's bottom edge) when its
// bottom edge stays within the work area, else above the control (its bottom edge one pixel
// over the control's top edge) when it fits there. When it fits on neither side it opens on
// the side with more room, shortened to the whole rows that fit there (one row at least).
// `height` is the list's whole height: `rows` rows of `row_height` and whatever the list adds
// for its border. The list is never moved sideways.
ListPlacement place_list(const win::RECT& control, int width, int height, int rows, int row_height,
                         const win::RECT& work_area);

// The text drawn in a width: the whole text when it fits; otherwise the longest head of it
// that fits with "..." after it, and "..." appended exactly then. `width_of` measures a text
// in pixels. Nothing when not even "..." fits.
std::string fit_text(const std::string& text, int width, const std::function<int(const std::string&)>& width_of);

}  // namespace pelisk::combo
