#pragma once
// The bridge between the codecs' plain raster and the image object: a decoded raster is
// copied into a c32bppDIB (InitializeDIB, BitsPointer, Alpha, SetImageType), an image is
// read for a writer in place, and a writer's bytes go to a file (replaced atomically) or
// to the caller's array.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

// Makes `host` hold the raster's image, type and alpha kind; false (host empty) when the
// image cannot be created.
bool raster_to_host(const Raster& raster, c32bppDIB& host);

// The host's pixels as they lie, for reading; empty without an image.
RasterView host_view(const c32bppDIB& host);

// The bytes [start, start + length) of `stream`, or nothing when that range does not lie
// inside it; a length of 0 or less runs to the end.
bool stream_window(std::span<const std::uint8_t> stream, std::int64_t start, std::int64_t length,
                   std::span<const std::uint8_t>& window);

// A writer's result: non-empty `file_name` replaces that file through a temporary file and a
// rename (a failure leaves the old file as it was); otherwise `out_bytes` receives the bytes.
// False for empty `bytes`, and when the file cannot be written.
bool deliver_bytes(const std::vector<std::uint8_t>& bytes, std::string_view file_name,
                   std::vector<std::uint8_t>& out_bytes);

}  // namespace pelisk
