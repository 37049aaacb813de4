#pragma once
// JPEG decoding for the picture decoder stand-in (the system's picture loader reads JPEG
// streams; ours reads them through libjpeg).

#include <cstdint>
#include <span>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::jpeg {

// True when `data` is a JPEG stream that decoded into `out` (opaque, bottom-up).
bool decode_picture(std::span<const std::uint8_t> data, Raster& out);

}  // namespace pelisk::jpeg
