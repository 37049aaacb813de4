#pragma once
// The plain 32-bpp raster that every codec of ours decodes into and encodes from: the
// pixel layout of the image object (a bottom-up DIB of premultiplied B, G, R, A bytes,
// rows of width x 4 bytes with no padding). The coders work on this so that they can be
// tested and fuzzed without a window system; the cXXXparser classes copy it in and out of
// the image object.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelisk {

// ENUM_ALPHA_TYPE
enum class AlphaKind : std::int32_t { None = 0, Simple = 1, Complex = 2 };

// The members of ENUM_IMAGE_FORMAT that the codecs report.
namespace image_format {
inline constexpr std::int32_t Error = -1;
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Bitmap = 1;
inline constexpr std::int32_t WMF = 2;
inline constexpr std::int32_t Icon = 3;
inline constexpr std::int32_t EMF = 4;
inline constexpr std::int32_t Cursor = 5;
inline constexpr std::int32_t BitmapARGB = 6;
inline constexpr std::int32_t BitmapPARGB = 7;
inline constexpr std::int32_t IconARGB = 8;
inline constexpr std::int32_t GIF = 9;
inline constexpr std::int32_t PNG = 10;
inline constexpr std::int32_t PNGIcon = 11;
inline constexpr std::int32_t CursorARGB = 12;
inline constexpr std::int32_t TGA = 128;
}  // namespace image_format

// An image being decoded, or a copy of one to encode.
struct Raster {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bits;  // height rows of width * 4 bytes, bottom row first
    AlphaKind alpha = AlphaKind::None;
    std::int32_t format = image_format::Error;

    // Makes a zeroed image, as InitializeDIB does; false (and nothing held) when
    // width x height x 4 does not fit a signed 32-bit count or a side is not positive.
    bool allocate(std::int64_t w, std::int64_t h);
    void clear();
    bool empty() const { return bits.empty(); }
    std::int32_t stride() const { return width * 4; }
    std::uint8_t* row(std::int32_t y) { return bits.data() + std::size_t(y) * std::size_t(width) * 4; }
    const std::uint8_t* row(std::int32_t y) const {
        return bits.data() + std::size_t(y) * std::size_t(width) * 4;
    }
};

// A read-only look at pixels owned by someone else (the image object's memory, or a
// Raster). Rows bottom-up, `stride` bytes apart.
struct RasterView {
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* bits = nullptr;
    std::int32_t stride = 0;
    AlphaKind alpha = AlphaKind::None;  // what the image object says of its pixels

    bool empty() const { return bits == nullptr || width <= 0 || height <= 0; }
    const std::uint8_t* row(std::int32_t y) const { return bits + std::ptrdiff_t(y) * stride; }
};

RasterView view_of(const Raster& r);

// Images of more pixels than this are not made (0, the default: only the 32-bit size
// limit). The fuzz targets keep their memory small with it.
void set_raster_pixel_limit(std::int64_t pixels);
std::int64_t raster_pixel_limit();

// The alpha analysis every reader and writer leans on: kind None when every alpha byte is
// 0 or every one is 255, Simple when only 0 and 255 occur, Complex otherwise. `format`
// receives 1 (no alpha), 6 (straight alpha) or 7 (premultiplied). With `apply`, pixels
// without alpha become opaque and straight pixels are premultiplied in place (fully
// transparent ones cleared).
struct AlphaAnalysis {
    AlphaKind kind = AlphaKind::None;
    std::int32_t format = image_format::Bitmap;
};
AlphaAnalysis analyze_alpha(std::uint8_t* bits, std::int32_t width, std::int32_t height,
                            std::int32_t stride, bool apply);
AlphaAnalysis analyze_alpha(Raster& r, bool apply);
AlphaKind scan_alpha_kind(const RasterView& v);
// Every alpha byte becomes 255 ("forced opaque").
void make_opaque(Raster& r);

// ((bit_count x width + 31) with the low 5 bits cleared) / 8; -1 when that overflows 32 bits.
std::int32_t scan_line_bytes(std::int32_t bit_count, std::int32_t width);

// Replaces `path` with `bytes` through a temporary file in the same folder and a rename, so
// that a failed save leaves the file that was there untouched. False on any failure (the
// temporary file is then removed).
bool save_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Little-endian readers over a byte window that throw TruncatedInput instead of reading
// outside it; decoders catch it at their top and fail cleanly.
struct TruncatedInput {};

class ByteWindow {
public:
    ByteWindow() = default;
    explicit ByteWindow(std::span<const std::uint8_t> d) : data_(d) {}
    std::size_t size() const { return data_.size(); }
    std::span<const std::uint8_t> span() const { return data_; }
    bool has(std::size_t off, std::size_t n) const { return off <= data_.size() && n <= data_.size() - off; }
    void need(std::size_t off, std::size_t n) const {
        if (!has(off, n)) throw TruncatedInput{};
    }
    std::uint8_t u8(std::size_t off) const {
        need(off, 1);
        return data_[off];
    }
    std::uint16_t u16(std::size_t off) const {
        need(off, 2);
        return std::uint16_t(data_[off] | (data_[off + 1] << 8));
    }
    std::uint32_t u32(std::size_t off) const {
        need(off, 4);
        return std::uint32_t(data_[off]) | (std::uint32_t(data_[off + 1]) << 8) |
               (std::uint32_t(data_[off + 2]) << 16) | (std::uint32_t(data_[off + 3]) << 24);
    }
    std::int32_t i32(std::size_t off) const { return std::int32_t(u32(off)); }
    std::uint32_t u32be(std::size_t off) const {
        need(off, 4);
        return (std::uint32_t(data_[off]) << 24) | (std::uint32_t(data_[off + 1]) << 16) |
               (std::uint32_t(data_[off + 2]) << 8) | std::uint32_t(data_[off + 3]);
    }
    const std::uint8_t* at(std::size_t off, std::size_t n) const {
        need(off, n);
        return data_.data() + off;
    }

private:
    std::span<const std::uint8_t> data_;
};

// Little-endian appenders for the writers.
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace pelisk
