/*
 * Computes one packed colour for each row from y to y2 of a vertical gradient. The two end colours
 * are split into channels, a middle colour is rounded from them, and the percentage gives the row
 * where it belongs. Rows up to that point blend from the first colour to the middle, later rows
 * from the middle to the second.
 */
#include "pelisk2012/frame/form_gradient.h"

#include <cmath>

#include "platform/base/numeric.h"

namespace pelisk {

namespace {

struct Rgb {
    std::int32_t r, g, b;
};

Rgb ColorToRGB(std::uint32_t c) {
    // Division truncates toward zero where a shift would round down: 0x80000008 gives 8, 1, 1, not
    // 8, 0, 0.
    auto v = static_cast<std::int32_t>(c);
    // Integer division as the runtime does it: a negative (system) colour keeps its sign.
    return {v & 255, (v / 256) & 255, (v / 65536) & 255};
}

std::uint32_t RGBToColor(std::int32_t r, std::int32_t g, std::int32_t b) {
    return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
}

std::int32_t round_channel(double v) { return static_cast<std::int32_t>(vb::round_half_even(v)); }

}  // namespace

float ClampValue(float value, std::int32_t low, std::int32_t high) {
    if (value > static_cast<float>(high)) return static_cast<float>(high);
    if (value < static_cast<float>(low)) return static_cast<float>(low);
    return value;
}

GradientRows gradient_rows(std::uint32_t color1, std::uint32_t color2, float position_percent, std::int32_t y,
                           std::int32_t y2) {
    GradientRows out;
    Rgb c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
    Rgb mid{round_channel((c2.r - c1.r) * 0.5 + c1.r), round_channel((c2.g - c1.g) * 0.5 + c1.g),
            round_channel((c2.b - c1.b) * 0.5 + c1.b)};
    float position = position_percent * static_cast<float>(y2 - y - 1) / 100.0f + static_cast<float>(y);
    // Keeps `row / p` below from being 0 / 0 on row 0, as with y = 0 and 0 percent.
    if (position == 0.0f) position = 1.0f;
    out.position = position;
    if (y2 < y) return out;
    out.colors.reserve(static_cast<std::size_t>(y2 - y) + 1);
    const double p = position;
    for (std::int32_t row = y; row <= y2; ++row) {
        Rgb c{};
        if (row > p) {
            // The divisor is above zero, since p < row <= y2. On the last row t is 1, which gives
            // exactly color2.
            double t = (row - p) / (y2 - p);
            c = {round_channel(t * (c2.r - mid.r) + mid.r), round_channel(t * (c2.g - mid.g) + mid.g),
                 round_channel(t * (c2.b - mid.b) + mid.b)};
        } else {
            double t = row / p;
            c = {round_channel(t * (mid.r - c1.r) + c1.r), round_channel(t * (mid.g - c1.g) + c1.g),
                 round_channel(t * (mid.b - c1.b) + c1.b)};
        }
        out.colors.push_back(RGBToColor(c.r, c.g, c.b));
    }
    return out;
}

}  // namespace pelisk
