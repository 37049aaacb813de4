#pragma once
// The objects behind the flat calls.

#include <cstdint>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

namespace gdiplus {

// A 32-bpp premultiplied bitmap, over a caller's memory or its own. The flips are the way
// it looks at the memory: seen pixel (x, y) is stored pixel (flip_x ? w-1-x : x,
// flip_y ? h-1-y : y).
class GpImage {
public:
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one stored row to the next
    std::uint8_t* scan0 = nullptr;
    std::vector<std::uint8_t> owned;
    bool flip_x = false;
    bool flip_y = false;

    const std::uint8_t* seen_row(int y) const {
        const int stored = flip_y ? height - 1 - y : y;
        return scan0 + static_cast<std::ptrdiff_t>(stored) * stride;
    }
};

class GpImageAttributes {
public:
    bool has_matrix = false;
    ColorMatrix matrix;
};

class GpGraphics {
public:
    win::HDC dc{};
    InterpolationMode mode = InterpolationModeDefault;
    // World transform, row-vector form: x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// True while at least one session is open.
bool session_open();

// JPEG through libjpeg: decode into a new image (top-down, opaque), encode a seen image.
// Decoding answers UnknownImageFormat for a damaged stream and OutOfMemory for a picture
// larger than the bound of jpeg_bounds.h.
Status decode_jpeg(const std::uint8_t* data, std::size_t size, GpImage** out);
bool encode_jpeg(const GpImage& image, int quality, std::vector<std::uint8_t>& out);

}  // namespace gdiplus
