// Reading a rectangle of the picture out in the layout a caller (a codec, a control's pixel
// export) asks for.

#include <algorithm>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "platform/base/error.h"

namespace pelisk {

bool c32bppDIB::GetDIBbits(ByteBlock& bytes, bool asArray2D, bool asBGRformat, bool as32bit,
                           bool padded, bool asBottomUp, std::int32_t x, std::int32_t y,
                           std::int32_t width, std::int32_t height, bool asPreMultiplied) const {
    if (!dib_ || x < 0 || y < 0) return false;
    if (width == 0) width = width_;
    if (height == 0) height = height_;
    if (static_cast<std::int64_t>(x) + width > width_) width = width_ - x;
    if (static_cast<std::int64_t>(y) + height > height_) height = height_ - y;
    // An empty rectangle cannot size the array.
    if (width <= 0 || height <= 0) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);

    const int pixel_bytes = as32bit ? 4 : 3;
    const std::int32_t row_bytes = as32bit ? width * 4 : (padded ? ScanLineBytes(24, width) : width * 3);
    if (asArray2D) {
        bytes.make_2d(row_bytes, height);
    } else {
        bytes.make_1d(row_bytes * height);
    }
    std::uint8_t* out = bytes.data.data();

    if (as32bit && asBGRformat && asBottomUp && asPreMultiplied && x == 0 && y == 0 &&
        width == width_ && height == height_) {
        std::memcpy(out, bits_, static_cast<std::size_t>(width_) * height_ * 4);
        return true;
    }

    for (std::int32_t j = 0; j < height; ++j) {
        const std::int32_t memory_row = height_ - 1 - y - j;
        const std::int32_t out_row = asBottomUp ? height - 1 - j : j;
        const std::uint8_t* s = bits_ + static_cast<std::size_t>(memory_row) * width_ * 4 + 4 * static_cast<std::size_t>(x);
        std::uint8_t* d = out + static_cast<std::size_t>(out_row) * row_bytes;
        for (std::int32_t i = 0; i < width; ++i, s += 4, d += pixel_bytes) {
            const unsigned a = s[3];
            std::uint8_t b = s[0], g = s[1], r = s[2];
            if (!asPreMultiplied && a != 255) {
                if (a == 0) continue;  // stays all zero
                b = static_cast<std::uint8_t>(std::min(255u, b * 255u / a));
                g = static_cast<std::uint8_t>(std::min(255u, g * 255u / a));
                r = static_cast<std::uint8_t>(std::min(255u, r * 255u / a));
            }
            d[0] = asBGRformat ? b : r;
            d[1] = g;
            d[2] = asBGRformat ? r : b;
            if (as32bit) d[3] = static_cast<std::uint8_t>(a);
        }
    }
    return true;
}

}  // namespace pelisk
