#pragma once
// The rows of the frame's gradient background: Color1 on the first row, the middle colour
// (each channel halfway, rounded) on the row at `position` percent of the height, Color2
// on the last row, blended linearly in between, in single precision as the frame keeps it.

#include <cstdint>
#include <vector>

namespace pelisk {

struct GradientRows {
    // The middle colour's row, as the painting computed it (written back to the caller).
    float position = 0;
    // Rows y to y2, plain RGB values (red in the low byte).
    std::vector<std::uint32_t> colors;
};

// Channels are taken from the values as they are (a system colour is not translated).
GradientRows gradient_rows(std::uint32_t color1, std::uint32_t color2, float position_percent, std::int32_t y,
                           std::int32_t y2);

// High when the value is above it, else Low when it is below, else the value.
float ClampValue(float value, std::int32_t low, std::int32_t high);

}  // namespace pelisk
