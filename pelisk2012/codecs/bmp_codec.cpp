/*
 * Turns BMP bytes into a bottom-up raster of 4-byte B, G, R, alpha pixels, and such pixels back
 * into BMP bytes. read() first tries to copy a complete 32-bit uncompressed bitmap as it stands
 * and then settles its alpha; other input goes to decode_picture(), which also takes JPEG streams
 * and gives an opaque result. There parse_header() has to run first, because both row decoders
 * rely on the palette, channel fields and pixel offset it puts in Header. The readers clear the
 * output on entry and leave it empty when they return false. write() shares no state with them and
 * emits its 54 header bytes itself.
 */
#include "pelisk2012/codecs/bmp_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pelisk2012/codecs/jpeg_picture.h"

namespace pelisk::bmp {
namespace {

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// One channel of a bit-field pixel, widened to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // The lowest set bit gives the shift and the mask moved down gives the largest value: 0x7C00
    // has shift 10 and max 31. A zero mask must leave before the loop, which would never meet a
    // set bit; its max of 0 makes get() return 0.
    explicit Field(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    std::uint8_t get(std::uint32_t px) const {
        if (!max) return 0;
        // Held in 64 bits because a wide field times 255 does not fit in 32. A full field gives
        // exactly 255 and the rest round down: 16 of 31 gives 4080 / 31 = 131.
        const std::uint64_t v = (px & mask) >> shift;
        return std::uint8_t(v * 255 / max);
    }
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // absolute
    bool top_down = false;
    int bpp = 0;
    std::uint32_t compression = BI_RGB;
    // Holds 2^bpp entries for depths up to 8, which put_index() relies on, and stays empty for
    // deeper images.
    std::vector<std::array<std::uint8_t, 3>> palette;  // B, G, R
    Field red, green, blue;
    std::size_t bits_offset = 0;
};

// Offsets count from the start of the file, so the 14 bytes before the info header are included.
// Once this returns true, width and height are at least 1, and the depth and compression are a
// pair the decoders handle.
bool parse_header(const ByteWindow& w, Header& h) {
    if (w.u16(0) != 0x4D42) return false;
    const std::uint32_t info_size = w.u32(14);
    std::size_t palette_at = 0;
    int entry_bytes = 4;
    std::uint32_t colours_used = 0;
    // The 12-byte core header has unsigned 16-bit sizes, so it cannot be top-down, and its palette
    // entries are 3 bytes instead of 4.
    if (info_size == 12) {
        h.width = w.u16(18);
        h.height = w.u16(20);
        h.bpp = w.u16(24);
        palette_at = 26;
        entry_bytes = 3;
    } else if (info_size >= 16 && info_size <= 1024) {
        h.width = w.i32(18);
        const std::int32_t raw_height = w.i32(22);
        h.top_down = raw_height < 0;
        // Widened before the sign changes, since INT32_MIN has no positive counterpart in 32 bits.
        h.height = raw_height < 0 ? -std::int64_t(raw_height) : raw_height;
        h.bpp = w.u16(28);
        // Fields are read only when the header is long enough to own them: compression ends at 30
        // + 4 = 14 + 20, colours used at 46 + 4 = 14 + 36. Otherwise the defaults of 0 stay.
        if (info_size >= 20) h.compression = w.u32(30);
        if (info_size >= 36) colours_used = w.u32(46);
        palette_at = 14 + std::size_t(info_size);
        if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
            std::size_t masks_at = 54;
            // Headers of 52 bytes or more contain the masks. With a shorter one they follow it and
            // push the palette back by three or four 32-bit values: a 40-byte header has masks at
            // 54 and its palette at 66 or 70. The alpha mask is stepped over, not used.
            if (info_size < 52) {
                masks_at = palette_at;
                palette_at += h.compression == BI_ALPHABITFIELDS ? 16 : 12;
            }
            h.red = Field(w.u32(masks_at));
            h.green = Field(w.u32(masks_at + 4));
            h.blue = Field(w.u32(masks_at + 8));
        }
    } else {
        return false;
    }
    if (h.width < 1 || h.height < 1) return false;
    switch (h.bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    switch (h.compression) {
        case BI_RGB: break;
        case BI_RLE8: if (h.bpp != 8) return false; break;
        case BI_RLE4: if (h.bpp != 4) return false; break;
        case BI_BITFIELDS:
        case BI_ALPHABITFIELDS: if (h.bpp != 16 && h.bpp != 32) return false; break;
        default: return false;
    }
    // Without masks in the file, 16-bit pixels are read as 5 bits per channel, with red highest.
    if (h.compression == BI_RGB && h.bpp == 16) {
        h.red = Field(0x7C00);
        h.green = Field(0x03E0);
        h.blue = Field(0x001F);
    }
    if (h.bpp <= 8) {
        std::size_t count = std::size_t(1) << h.bpp;
        if (colours_used > 0 && colours_used < count) count = colours_used;
        // The table is filled out to 2^bpp with black even if the file names fewer colours. A
        // 4-bit image with 10 colours used gets 10 read entries and 6 black ones, and palette_at
        // moves on by only the 10.
        h.palette.assign(std::size_t(1) << h.bpp, {0, 0, 0});
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = palette_at + i * std::size_t(entry_bytes);
            if (!w.has(at, 3)) break;  // a short table: the missing colours are black
            h.palette[i] = {w.u8(at), w.u8(at + 1), w.u8(at + 2)};
        }
        palette_at += count * std::size_t(entry_bytes);
    }
    const std::uint32_t off_bits = w.u32(10);
    // A stored offset is used only if it lies past the smallest header (14 + 12 = 26) and inside
    // the data; otherwise the pixels are taken to start right after the masks and palette.
    h.bits_offset = (off_bits >= 26 && off_bits < w.size()) ? off_bits : palette_at;
    return true;
}

void put_index(std::uint8_t* px, const Header& h, unsigned index) {
    // The size is a power of two, so the mask keeps the index inside the table.
    const auto& c = h.palette[index & (h.palette.size() - 1)];
    px[0] = c[0];
    px[1] = c[1];
    px[2] = c[2];
    px[3] = 255;
}

bool decode_uncompressed(const ByteWindow& w, const Header& h, Raster& out) {
    const std::int32_t stride = scan_line_bytes(h.bpp, std::int32_t(h.width));
    if (stride < 0) return false;
    // A file cut short inside its last row still loads, the missing bytes read as 0, as the
    // system's loader does; anything shorter is refused.
    const std::uint64_t need = std::uint64_t(stride) * std::uint64_t(h.height - 1);
    // Checked before allocating, so a header that claims far more rows than the bytes hold costs
    // no memory. Both factors stay below 2^31, so their product fits in 64 bits.
    if (!w.has(h.bits_offset, need)) return false;
    if (!out.allocate(h.width, h.height)) return false;
    std::vector<std::uint8_t> last_row(std::size_t(stride), 0);
    const std::uint8_t* base = w.span().data() + h.bits_offset;
    for (std::int64_t r = 0; r < h.height; ++r) {
        const std::uint8_t* src = base + std::size_t(r) * std::size_t(stride);
        if (r == h.height - 1) {
            // The final row goes through a zero-filled buffer so that the loop below can read a
            // full stride. A stride of 8 with 7 bytes left copies 7 and leaves the last one 0.
            const std::size_t have = std::min<std::size_t>(std::size_t(stride), w.size() - (h.bits_offset + std::size_t(need)));
            std::memcpy(last_row.data(), src, have);
            src = last_row.data();
        }
        // Raster row 0 is the bottom of the picture, so stored row 0 of a top-down file goes to
        // row height - 1.
        std::uint8_t* dst = out.row(std::int32_t(h.top_down ? h.height - 1 - r : r));
        for (std::int64_t x = 0; x < h.width; ++x, dst += 4) {
            switch (h.bpp) {
                // The leftmost pixel sits in the highest bits: x = 0 takes bit 7 here, and the
                // high half of the byte at 4 bits.
                case 1: put_index(dst, h, (src[x >> 3] >> (7 - (x & 7))) & 1); break;
                case 4: put_index(dst, h, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
                case 8: put_index(dst, h, src[x]); break;
                case 16: {
                    const std::uint32_t v = std::uint32_t(src[2 * x]) | (std::uint32_t(src[2 * x + 1]) << 8);
                    dst[0] = h.blue.get(v);
                    dst[1] = h.green.get(v);
                    dst[2] = h.red.get(v);
                    dst[3] = 255;
                    break;
                }
                case 24:
                    dst[0] = src[3 * x];
                    dst[1] = src[3 * x + 1];
                    dst[2] = src[3 * x + 2];
                    dst[3] = 255;
                    break;
                case 32: {
                    const std::uint8_t* s = src + 4 * x;
                    // The fourth byte is ignored here; alpha survives only through the direct copy
                    // in read().
                    if (h.compression == BI_RGB) {
                        dst[0] = s[0];
                        dst[1] = s[1];
                        dst[2] = s[2];
                    } else {
                        const std::uint32_t v = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) |
                                                (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
                        dst[0] = h.blue.get(v);
                        dst[1] = h.green.get(v);
                        dst[2] = h.red.get(v);
                    }
                    dst[3] = 255;
                    break;
                }
            }
        }
    }
    return true;
}

// RLE4 and RLE8. Pixels the data never reaches keep colour 0 of the palette; data that ends
// before its end-of-bitmap code leaves the rest of the image that way too.
bool decode_rle(const ByteWindow& w, const Header& h, Raster& out) {
    if (!out.allocate(h.width, h.height)) return false;
    const bool four = h.compression == BI_RLE4;
    for (std::int32_t y = 0; y < out.height; ++y) {
        std::uint8_t* p = out.row(y);
        for (std::int32_t x = 0; x < out.width; ++x) put_index(p + 4 * x, h, 0);
    }
    std::int64_t x = 0, y = 0;  // y counts stored rows, from the bottom unless top-down
    // Pixels outside the image are dropped, but x still advances, so a position moved past the
    // edge by a delta or a long run stays there until the next end of line.
    auto plot = [&](unsigned index) {
        if (x < h.width && y < h.height) {
            const std::int32_t row = std::int32_t(h.top_down ? h.height - 1 - y : y);
            put_index(out.row(row) + 4 * x, h, index);
        }
        ++x;
    };
    std::size_t pos = h.bits_offset;
    const std::size_t end = w.size();
    while (pos + 1 < end && y < h.height) {
        const unsigned n = w.u8(pos), v = w.u8(pos + 1);
        pos += 2;
        if (n > 0) {
            // In RLE4 the two halves of v alternate, high half first: 6, 0x12 gives 1 2 1 2 1 2.
            // The run stops at the right edge and does not wrap to the next row.
            for (unsigned i = 0; i < n && x < h.width; ++i) plot(four ? ((i & 1) ? v & 15 : v >> 4) : v);
            continue;
        }
        if (v == 0) {  // end of line
            x = 0;
            ++y;
        } else if (v == 1) {  // end of bitmap
            break;
        } else if (v == 2) {  // delta
            if (pos + 1 >= end) break;
            // Both steps are unsigned, so a delta moves right and onward through the stored rows,
            // never back. The pixels it skips keep colour 0.
            x += w.u8(pos);
            y += w.u8(pos + 1);
            pos += 2;
        } else {  // absolute run of v pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (v + 1) / 2 : v;
            if (!w.has(pos, bytes)) break;
            for (unsigned i = 0; i < v; ++i) {
                const unsigned b = w.u8(pos + (four ? i / 2 : i));
                plot(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            // The padding byte is not counted in v: 3 pixels of RLE8 take 3 bytes and pos moves by
            // 4, while 3 pixels of RLE4 take 2 and need no padding.
            pos += (bytes + 1) & ~std::size_t(1);
        }
    }
    return true;
}

}  // namespace

bool decode_picture(std::span<const std::uint8_t> data, Raster& out) {
    out.clear();
    try {
        ByteWindow w(data);
        // The signature decides the path: bytes that start as a BMP but fail to parse are refused,
        // not tried as JPEG.
        if (w.size() >= 2 && w.u16(0) == 0x4D42) {
            Header h;
            if (!parse_header(w, h)) return false;
            const bool ok = (h.compression == BI_RLE4 || h.compression == BI_RLE8) ? decode_rle(w, h, out)
                                                                                   : decode_uncompressed(w, h, out);
            if (!ok) {
                out.clear();
                return false;
            }
            out.alpha = AlphaKind::None;
            out.format = image_format::Bitmap;
            return true;
        }
        if (jpeg::decode_picture(data, out)) {
            out.alpha = AlphaKind::None;
            out.format = image_format::Bitmap;
            return true;
        }
    } catch (const TruncatedInput&) {
    }
    // Also reached after TruncatedInput, when the raster may already be partly filled.
    out.clear();
    return false;
}

bool read(std::span<const std::uint8_t> data, Raster& out) {
    out.clear();
    ByteWindow w(data);
    std::int32_t bit_count = 0;
    if (w.has(0, 2) && w.u16(0) == 0x4D42) {
        // A header too short to hold these fields is no bitmap we can read.
        if (!w.has(0, 34)) return false;
        bit_count = w.u16(28);
        const std::int32_t width = w.i32(18);
        const std::int32_t height = w.i32(22);
        // These sizes end the read here, without a second try in decode_picture().
        if (width < 1 || height == 0) return false;
        const std::int64_t abs_height = height < 0 ? -std::int64_t(height) : height;
        const std::int64_t stride = std::int64_t(width) * 4;
        // Sizes beyond 32 bits cannot be in the data: no direct copy (the products are kept
        // within 64 bits by testing the factors first).
        const bool too_big = abs_height > INT32_MAX / stride;
        // The sum covers the rows and whatever precedes them. A width of 2038004089 has a stride
        // above INT32_MAX, so the quotient above is 0 and every height counts as too big.
        const std::int64_t need = too_big ? INT64_MAX : std::int64_t(w.u32(10)) + stride * abs_height;
        const std::int64_t spare = need > INT32_MAX ? -1 : std::int64_t(data.size()) - need;
        if (spare >= 0 && bit_count == 32 && w.u32(30) == BI_RGB && out.allocate(width, abs_height)) {
            const std::uint8_t* src = data.data() + w.u32(10);
            if (height > 0) {
                // Stored bottom-up with 4 bytes a pixel and no row padding, the data has the
                // raster's own layout; the top-down branch has to reverse the rows.
                std::memcpy(out.bits.data(), src, out.bits.size());
            } else {
                for (std::int64_t y = 0; y < abs_height; ++y)
                    std::memcpy(out.row(std::int32_t(y)), src + stride * (abs_height - 1 - y), std::size_t(stride));
            }
            // The copied bytes may hold straight, premultiplied or unused alpha. This step has to
            // follow the copy, as it judges the pixels and brings them to the premultiplied form.
            const AlphaAnalysis a = analyze_alpha(out, true);
            out.alpha = a.kind;
            out.format = a.format;
            return true;
        }
    }
    return decode_picture(data, out);
}

std::vector<std::uint8_t> write(const RasterView& image, bool keep_alpha, std::uint32_t back_color) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    // Judged from the pixels, so an image whose alpha bytes are all 0 counts as having none and is
    // written in 24 bits.
    AlphaKind kind = scan_alpha_kind(image);
    const bool flatten = kind != AlphaKind::None && !keep_alpha;
    if (flatten) kind = AlphaKind::None;
    const int bpp = kind == AlphaKind::None ? 24 : 32;
    const std::int32_t stride = scan_line_bytes(bpp, image.width);
    if (stride < 0) return out;
    const std::int64_t image_size = std::int64_t(stride) * image.height;
    // The whole file, header included, has to fit in a signed 32-bit size; beyond that the result
    // is empty.
    if (image_size + 54 > INT32_MAX) return out;
    out.reserve(std::size_t(image_size + 54));
    put16(out, 0x4D42);
    put32(out, std::uint32_t(54 + image_size));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, std::uint32_t(image.width));
    // A positive height marks the rows as bottom-up, which lets the loop below write raster rows
    // in their own order.
    put32(out, std::uint32_t(image.height));
    put16(out, 1);
    put16(out, std::uint32_t(bpp));
    put32(out, 0);
    put32(out, std::uint32_t(image_size));
    for (int i = 0; i < 4; ++i) put32(out, 0);
    const unsigned bg_r = back_color & 0xFF, bg_g = (back_color >> 8) & 0xFF, bg_b = (back_color >> 16) & 0xFF;
    // The zero fill supplies the row padding: two 24-bit pixels use 6 bytes of an 8-byte stride
    // and the other 2 stay 0.
    out.resize(std::size_t(54 + image_size), 0);
    std::uint8_t* dst = out.data() + 54;
    for (std::int32_t y = 0; y < image.height; ++y, dst += stride) {
        const std::uint8_t* src = image.row(y);
        if (bpp == 32) {
            std::memcpy(dst, src, std::size_t(image.width) * 4);
            continue;
        }
        std::uint8_t* d = dst;
        for (std::int32_t x = 0; x < image.width; ++x, src += 4, d += 3) {
            const unsigned a = src[3];
            if (!flatten || a == 255) {
                d[0] = src[0];
                d[1] = src[1];
                d[2] = src[2];
            } else if (a == 0) {
                d[0] = std::uint8_t(bg_b);
                d[1] = std::uint8_t(bg_g);
                d[2] = std::uint8_t(bg_r);
            } else {
                // The source is already multiplied by its alpha, so only the background is scaled:
                // blue 64 at alpha 128 over 255 gives 64 + 127 = 191. The limit matters when a
                // colour exceeds its alpha, as 200 at alpha 128 would give 327.
                d[0] = std::uint8_t(std::min(255u, src[0] + bg_b * (255 - a) / 255));
                d[1] = std::uint8_t(std::min(255u, src[1] + bg_g * (255 - a) / 255));
                d[2] = std::uint8_t(std::min(255u, src[2] + bg_r * (255 - a) / 255));
            }
        }
    }
    return out;
}

}  // namespace pelisk::bmp
