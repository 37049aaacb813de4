#pragma once
// JPEG decoding for the picture decoder stand-in (the system's picture loader reads JPEG
// streams; ours reads them through libjpeg).

#include <cstdint>
#include <span>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::jpeg {

// True when `data` is a JPEG stream that decoded into `out` (opaque, bottom-up). A picture
// larger than a picture may be (gdiplus::jpeg_bounds::kMaxPixels) is refused before its
// pixels are allocated, and `too_large` (when given) tells so.
bool decode_picture(std::span<const std::uint8_t> data, Raster& out, bool* too_large = nullptr);

}  // namespace pelisk::jpeg
