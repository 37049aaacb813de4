#pragma once
// Fixtures for the PNG reader's tests and benchmarks: PNG files written by libpng from
// generated samples, libpng's own decode of a file in the reader's pixel layout, and
// helpers to take files apart and build hostile ones. Users link libpng themselves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelisk::png_testing {

enum class Content {
    Noise,     // pseudo-random samples
    Photo,     // smooth gradients with a little noise (photo-like)
    Sheet,     // blocks of flat colour with transparent margins (a sheet of icons)
};

struct PngShape {
    int width = 1;
    int height = 1;
    int bit_depth = 8;
    int colour_type = 6;
    bool interlace = false;
    int filter = -1;            // -1: libpng's adaptive choice; 0-4: that filter on every row
    int level = 6;              // zlib compression level
    Content content = Content::Noise;
    unsigned seed = 1;
    int palette_entries = 0;    // colour type 3: 0 means 2^bit depth
    // tRNS: grey key (colour type 0), key colour (2), alphas (3). The keys default to the
    // first pixel's value so that some pixels match.
    bool trns = false;
    std::optional<std::uint16_t> key_grey;
    std::optional<std::uint16_t> key_red, key_green, key_blue;
    std::vector<std::uint8_t> palette_alpha;  // colour type 3; empty: a mix of 0, 128, 255
};

// The PNG file libpng writes for the shape.
std::vector<std::uint8_t> make_png(const PngShape& shape);

// The raw samples make_png writes, one packed PNG row after another (no filter bytes).
std::vector<std::uint8_t> make_rows(const PngShape& shape);

// libpng's decode of `png` to 8-bit RGBA (tRNS expanded, 16-bit samples cut to their high
// byte), turned into premultiplied BGRA with the bottom row first. False when libpng
// refuses the file.
bool libpng_decode(const std::vector<std::uint8_t>& png, int& width, int& height,
                   std::vector<std::uint8_t>& bgra);

// libpng's decode to 8-bit RGBA rows, top row first, as a program using libpng would
// (benchmarks).
bool libpng_decode_rgba(const std::vector<std::uint8_t>& png, std::vector<std::uint8_t>& rgba);

// One chunk's bytes: length, type, data and its CRC.
std::vector<std::uint8_t> chunk(const std::string& type, const std::vector<std::uint8_t>& data);
// The PNG signature.
std::vector<std::uint8_t> signature();
// IHDR data of 13 bytes.
std::vector<std::uint8_t> ihdr(std::uint32_t width, std::uint32_t height, int bit_depth,
                               int colour_type, int interlace = 0, int compression = 0,
                               int filter = 0);
// zlib's deflate of the data at `level` with `strategy` (zlib's numbers, 0 its default), as
// compress2 writes it, or as raw blocks without the zlib wrapper.
std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& data, int level = 6,
                                        int strategy = 0, bool raw = false);
// A complete file of the given chunks (signature first).
std::vector<std::uint8_t> png_of(const std::vector<std::vector<std::uint8_t>>& chunks);

struct ChunkInfo {
    std::size_t offset;   // of the length field
    std::uint32_t length;
    std::string type;
};
std::vector<ChunkInfo> chunks_of(const std::vector<std::uint8_t>& png);
// Flips a bit of the first chunk of the type's stored CRC.
void break_crc(std::vector<std::uint8_t>& png, const std::string& type);

}  // namespace pelisk::png_testing
