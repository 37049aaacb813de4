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

// Where the decoder takes the filtered scanlines from, one after another in the order the
// image data holds them. `next` answers the next scanline of `length` bytes (its filter-type
// byte first), or null when there is none; the decoder reverses the filter in place, and a
// scanline must stay as it left it until the one after the next has been asked for (it is
// the "up" line of the next).
class PngLineSource {
public:
    virtual ~PngLineSource() = default;
    virtual std::uint8_t* next(std::size_t length) = 0;
};

// Decodes the scanlines of `source` into `pixels`, a cleared image of width x height x 4
// bytes, bottom row first. `palette` holds RGB triples (for colour types 0 and 3 without
// PLTE, the default palette). False when the source runs dry, on a palette index beyond the
// palette, or on a filter type above 4 in an interlaced image (in an image that is not
// interlaced such a scanline is taken as stored).
bool png_decode_lines(const PngHeader& h, std::span<const std::uint8_t> palette,
                      const PngTransparency& trns, PngLineSource& source, std::uint8_t* pixels);

// The same over all the inflated data at once (exactly png_inflated_size bytes; unfiltered
// in place).
bool png_decode_pixels(const PngHeader& h, std::span<const std::uint8_t> palette,
                       const PngTransparency& trns, std::span<std::uint8_t> inflated,
                       std::uint8_t* pixels);

// The longest scanline of the image, filter-type byte included.
std::size_t png_longest_scanline(const PngHeader& h);

// Reverses one scanline's row filter in place: `type` is its filter-type byte, `cur` its
// `n` bytes after that byte, `prev` the same bytes of the scanline above, already
// unfiltered (null on a pass's first scanline), `bpp` the filter distance. Types above 4
// leave the bytes as they are. The fast form gives the plain form's bytes.
void png_unfilter(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                  unsigned bpp);
void png_unfilter_plain(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                        unsigned bpp);

// 8-bit RGBA samples to premultiplied B, G, R, A pixels, each colour c × a ÷ 255 truncated
// (a clear pixel comes out all 0). The fast form gives the plain form's bytes.
void png_rgba_to_bgra(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);
void png_rgba_to_bgra_plain(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

// The default palette for colour types 0 and 3 without PLTE (768 bytes).
std::array<std::uint8_t, 768> png_default_palette(const PngHeader& h);

}  // namespace pelisk
