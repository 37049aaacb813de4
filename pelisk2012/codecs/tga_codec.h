#pragma once
// TGA between bytes and the 32-bpp raster: image types 1, 2, 3 and their run-length forms
// 9, 10, 11, version 1 files and TGA 2.0 files with extension area and footer.

#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::tga {

// TGA data has no signature: the header test is the only recognition, so anything that is
// not plainly a TGA image gives false. True when `out` holds the image (format TGA).
bool read(std::span<const std::uint8_t> data, Raster& out);

struct WriteOptions {
    bool allow_premultiplied = false;  // keep premultiplied pixels and say so in an extension area
    bool compress = false;             // run-length encode when that is smaller
    bool reduce_bit_depth = false;     // 8-bit grey or colour-mapped when at most 256 colours
    std::time_t now = 0;               // the extension area's date; 0 = the current time
};

// The TGA bytes of the image; empty when the image is empty or wider or taller than 65535
// pixels (TGA's sizes are 16-bit).
std::vector<std::uint8_t> write(const RasterView& image, const WriteOptions& options);

// The packets of one row of `count` pixels of `bpp` bytes each (exposed for its tests).
void encode_rle_row(const std::uint8_t* pixels, std::int32_t count, int bpp, std::vector<std::uint8_t>& out);

}  // namespace pelisk::tga
