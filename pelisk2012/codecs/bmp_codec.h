#pragma once
// BMP between bytes and the 32-bpp raster. The reader copies a complete 32-bpp BI_RGB
// bitmap straight in and keeps its alpha; every other bitmap (1, 4, 8, 16, 24, 32 bits,
// RLE4, RLE8, bit fields, core and V4/V5 headers) and a JPEG stream go through the
// picture decoder, which gives an opaque image as the system's picture loader does.

#include <cstdint>
#include <span>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::bmp {

// True when `out` now holds the image; `out` is cleared otherwise.
bool read(std::span<const std::uint8_t> data, Raster& out);

// The picture decoder stand-in: any BMP or JPEG into an opaque raster of type Bitmap (1).
bool decode_picture(std::span<const std::uint8_t> data, Raster& out);

// An uncompressed BMP of the image: 24 bits per pixel when the image has no alpha, or when
// `keep_alpha` is false (the pixels are then flattened onto `back_color`, an RGB value with
// red in the low byte); otherwise 32 bits of the premultiplied pixels as they are.
// Empty when the image is empty or too large for the format.
std::vector<std::uint8_t> write(const RasterView& image, bool keep_alpha, std::uint32_t back_color);

}  // namespace pelisk::bmp
