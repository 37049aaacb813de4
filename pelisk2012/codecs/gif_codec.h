#pragma once
// GIF between bytes and the 32-bpp raster. The reader loads the first image of a GIF87a or
// GIF89a file with its transparency (LZW and interlacing decoded here); the writer makes a
// single-image GIF89a with an exact, octree or fixed palette and its own LZW coder.

#include <cstdint>
#include <span>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::gif {

enum class ReadResult {
    NotGif,   // not of this format (or no image in it): the loader tries the next reader
    Damaged,  // a GIF that could not be decoded: the loader stops here, without image
    Loaded,
};

ReadResult read(std::span<const std::uint8_t> data, Raster& out);

// The GIF bytes of the image. `reduce_palette` on entry allows the octree when the colours
// do not fit 256 entries; on return it says whether the palette was reduced (octree or
// fixed). Pixels whose alpha is 0 or below `alpha_threshold` become the transparent entry.
// Empty when the image is empty or wider or taller than 65535 pixels (GIF's sizes are
// 16-bit).
std::vector<std::uint8_t> write(const RasterView& image, bool& reduce_palette, std::uint8_t alpha_threshold);

// The LZW image data of GIF: `pixels` (indexes of `min_code_size` bits) into data
// sub-blocks ending with the terminator, and back. Exposed for their tests.
std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> indexes, int min_code_size);
// Decodes at most `count` indexes into `out` (which keeps what it had where the data ends
// early); false when the data is not valid LZW.
bool lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::uint8_t* out, std::size_t count);
// The most pixels `data_bytes` bytes of LZW data can stand for.
std::uint64_t lzw_pixel_bound(std::size_t data_bytes, int min_code_size);
// The picture row (from the top) of each row as the image data stores them: in order, or
// in the four passes of an interlaced image (every 8th row from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1).
std::vector<std::int32_t> row_order(std::int32_t height, bool interlaced);

}  // namespace pelisk::gif
