#pragma once
// Second half of the PNG reader: reverses the row filters of the inflated data, takes
// interlaced images apart pass by pass and converts every colour type and bit depth into
// premultiplied BGRA pixels, bottom row first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelisk {

struct PngHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
};

// What tRNS said, kept at full precision: a 16-bit image's key is compared on all 16 bits.
struct PngTransparency {
    bool present = false;  // the transparent key of the reader is not -1
    std::uint16_t grey = 0;
    std::uint16_t red = 0, green = 0, blue = 0;
    std::array<std::uint8_t, 256> palette_alpha{};  // colour type 3; 255 past the given bytes
};

// Adam7 passes 1-7 and the whole image as pass 8: first row, first column, row step,
// column step.
struct PngPass {
    std::uint8_t first_row, first_column, row_step, column_step;
};
inline constexpr std::array<PngPass, 9> kPngPasses = {{
    {0, 0, 1, 1},  // unused index 0
    {0, 0, 8, 8},
    {0, 4, 8, 8},
    {4, 0, 8, 4},
    {0, 2, 4, 4},
    {2, 0, 4, 2},
    {0, 1, 2, 2},
    {1, 0, 2, 1},
    {0, 0, 1, 1},
}};

// Bits per pixel, and bytes per pixel (the filter distance; at least 1).
unsigned png_bits_per_pixel(const PngHeader& h);
unsigned png_bytes_per_pixel(const PngHeader& h);

// Pixels of a pass along one dimension.
std::int64_t png_pass_extent(std::int64_t size, unsigned first, unsigned step);

// The byte size of all filtered scanlines (each with its filter-type byte); false when it
// does not fit a signed 32-bit number.
bool png_inflated_size(const PngHeader& h, std::int64_t& size);

// Whether the colour type and bit depth can be decoded: the standard's combinations and a
// palette at 16 bits (which decodes to transparent pixels). Colour types 2, 4 and 6 below 8
// bits have no whole bytes per pixel and are refused.
bool png_decodable(const PngHeader& h);

// Decodes `inflated` (exactly png_inflated_size bytes; unfiltered in place) into `pixels`,
// a cleared image of width x height x 4 bytes, bottom row first. `palette` holds RGB
// triples (for colour types 0 and 3 without PLTE, the default palette). False on a palette
// index beyond the palette, or a filter type above 4 in an interlaced image.
bool png_decode_pixels(const PngHeader& h, std::span<const std::uint8_t> palette,
                       const PngTransparency& trns, std::span<std::uint8_t> inflated,
                       std::uint8_t* pixels);

// The default palette for colour types 0 and 3 without PLTE (768 bytes).
std::array<std::uint8_t, 768> png_default_palette(const PngHeader& h);

}  // namespace pelisk
