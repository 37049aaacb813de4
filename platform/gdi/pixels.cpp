/*
 * Moves runs of pixels between a bitmap's stored rows and 32-bit values laid out as 0x00RRGGBB.
 * load_row unpacks a run from 32, 24, 16, 8, 4 or 1 bits per pixel, and store_row packs one back,
 * choosing the nearest table colour for the indexed depths. When two views agree in depth and
 * colour table, which same_indexed_format decides, copy_indexes can move the raw indexes without
 * going through colours. Nothing here checks coordinates, so x, y and the run length must already
 * lie inside the bitmap.
 */
#include <cstring>

#include "platform/gdi/dc_internal.h"

namespace win::detail {

namespace {

std::uint32_t quad_pixel(const RGBQUAD& q) {
    return (static_cast<std::uint32_t>(q.rgbRed) << 16) |
           (static_cast<std::uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

std::uint32_t table_pixel(const PixelView& v, int index) {
    if (v.colors && index < v.color_count) return quad_pixel(v.colors[index]);
    // Without a table entry: black, as an out-of-range index shows on Windows.
    return 0;
}

}  // namespace

namespace {

// In the packed depths the leftmost pixel sits in the highest bits. At 4 bits, x = 5 reads the low
// half of row[2]; at 1 bit, x = 10 reads row[1] shifted right by 5.
int index_at(const std::uint8_t* row, int bpp, int x) {
    switch (bpp) {
    case 8: return row[x];
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    default: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// Rewrites just the bits of pixel x, since its neighbours in the same byte must survive. At 1 bit,
// x = 10 gives the mask 0x20 in row[1].
void set_index(std::uint8_t* row, int bpp, int x, int v) {
    switch (bpp) {
    case 8: row[x] = std::uint8_t(v); return;
    case 4: {
        std::uint8_t& b = row[x >> 1];
        b = (x & 1) ? std::uint8_t((b & 0xF0) | (v & 0xF)) : std::uint8_t((b & 0x0F) | ((v & 0xF) << 4));
        return;
    }
    default: {
        std::uint8_t& b = row[x >> 3];
        const std::uint8_t m = std::uint8_t(0x80 >> (x & 7));
        b = (v & 1) ? std::uint8_t(b | m) : std::uint8_t(b & ~m);
    }
    }
}

}  // namespace

void copy_indexes(const PixelView& from, int fx, int fy, const PixelView& to, int tx, int ty,
                  int n) {
    const std::uint8_t* s = from.row(fy);
    std::uint8_t* d = to.row(ty);
    // Only the source depth is tested, so both views must have the same depth. memmove allows the
    // two runs to overlap.
    if (from.bpp == 8) {
        std::memmove(d + tx, s + fx, std::size_t(n));
        return;
    }
    for (int i = 0; i < n; ++i) set_index(d, to.bpp, tx + i, index_at(s, from.bpp, fx + i));
}

bool same_indexed_format(const PixelView& a, const PixelView& b) {
    if (a.bpp != b.bpp || a.bpp > 8 || a.color_count != b.color_count) return false;
    if (a.mono_ddb != b.mono_ddb) return false;
    if (a.color_count == 0) return true;
    if (!a.colors || !b.colors) return false;
    // The comparison includes the reserved byte of each entry, so tables with equal colours but
    // different reserved bytes count as different.
    return std::memcmp(a.colors, b.colors, std::size_t(a.color_count) * sizeof(RGBQUAD)) == 0;
}

int nearest_index(const RGBQUAD* colors, int count, std::uint32_t px) {
    if (!colors || count <= 0) return 0;
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < count; ++i) {
        const int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g,
                  db = colors[i].rgbBlue - b;
        const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
        // The strict comparison keeps the lowest index on a tie. With a table of black and white,
        // 0x808080 is 3 * 128 * 128 = 49152 from black and 3 * 127 * 127 = 48387 from white, so
        // index 1 wins.
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
            if (d == 0) break;
        }
    }
    return best;
}

void load_row(const PixelView& v, int x, int y, int n, std::uint32_t* out) {
    const std::uint8_t* row = v.row(y);
    switch (v.bpp) {
    case 32:
        std::memcpy(out, row + std::size_t(x) * 4, std::size_t(n) * 4);
        return;
    case 24: {
        const std::uint8_t* p = row + std::size_t(x) * 3;
        int i = 0;
        // Four pixels from three words at a time.
        for (; i + 4 <= n; i += 4, p += 12) {
            std::uint32_t w0, w1, w2;
            std::memcpy(&w0, p, 4);
            std::memcpy(&w1, p + 4, 4);
            std::memcpy(&w2, p + 8, 4);
            // From the low byte up, w0 holds B0 G0 R0 B1, w1 holds G1 R1 B2 G2 and w2 holds R2 B3
            // G3 R3 (little-endian), so pixels 1 and 2 are each joined from two words.
            out[i] = w0 & 0xFFFFFFu;
            out[i + 1] = (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
            out[i + 2] = (w1 >> 16) | ((w2 & 0xFFu) << 16);
            out[i + 3] = w2 >> 8;
        }
        for (; i < n; ++i, p += 3)
            out[i] = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        return;
    }
    case 16: {
        const std::uint8_t* p = row + std::size_t(x) * 2;
        for (int i = 0; i < n; ++i, p += 2) {
            const unsigned w = p[0] | (p[1] << 8);
            const unsigned r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
            // Each 5-bit channel is widened by repeating its top three bits below it, so 31
            // becomes 255 and not 248, and 16 becomes 132. Bit 15 is ignored.
            out[i] = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                     ((b << 3) | (b >> 2));
        }
        return;
    }
    case 8:
        for (int i = 0; i < n; ++i) out[i] = table_pixel(v, row[x + i]);
        return;
    case 4:
        for (int i = 0; i < n; ++i) {
            const int xi = x + i;
            const int idx = (row[xi >> 1] >> ((xi & 1) ? 0 : 4)) & 0xF;
            out[i] = table_pixel(v, idx);
        }
        return;
    case 1:
        for (int i = 0; i < n; ++i) {
            const int xi = x + i;
            const int bit = (row[xi >> 3] >> (7 - (xi & 7))) & 1;
            out[i] = table_pixel(v, bit);
        }
        return;
    default:
        std::memset(out, 0, std::size_t(n) * 4);
    }
}

void store_row(const PixelView& v, int x, int y, int n, const std::uint32_t* in) {
    std::uint8_t* row = v.row(y);
    switch (v.bpp) {
    case 32:
        std::memcpy(row + std::size_t(x) * 4, in, std::size_t(n) * 4);
        return;
    case 24: {
        std::uint8_t* p = row + std::size_t(x) * 3;
        int i = 0;
        for (; i + 4 <= n; i += 4, p += 12) {
            // Three separate word stores: one 12-byte copy of a local array makes the
            // compiler reload it across two stores, which stalls.
            const std::uint32_t w0 = (in[i] & 0xFFFFFFu) | (in[i + 1] << 24);
            // The masks and shifts drop the top byte of each input pixel, which has no place in 24
            // bits.
            const std::uint32_t w1 = ((in[i + 1] >> 8) & 0xFFFFu) | (in[i + 2] << 16);
            const std::uint32_t w2 = ((in[i + 2] >> 16) & 0xFFu) | (in[i + 3] << 8);
            std::memcpy(p, &w0, 4);
            std::memcpy(p + 4, &w1, 4);
            std::memcpy(p + 8, &w2, 4);
        }
        for (; i < n; ++i, p += 3) {
            p[0] = std::uint8_t(in[i]);
            p[1] = std::uint8_t(in[i] >> 8);
            p[2] = std::uint8_t(in[i] >> 16);
        }
        return;
    }
    case 16: {
        std::uint8_t* p = row + std::size_t(x) * 2;
        for (int i = 0; i < n; ++i, p += 2) {
            // Keeping the top five bits of each channel exactly undoes the widening in load_row:
            // 132 >> 3 is 16 again.
            const unsigned r = (in[i] >> 19) & 31, g = (in[i] >> 11) & 31, b = (in[i] >> 3) & 31;
            const unsigned w = (r << 10) | (g << 5) | b;
            p[0] = std::uint8_t(w);
            p[1] = std::uint8_t(w >> 8);
        }
        return;
    }
    default:
        break;
    }
    // Indexed formats: nearest table colour, remembered for runs of the same pixel.
    std::uint32_t last_px = 0;
    // -1 means that nothing has been looked up yet. last_px can't show this, because its starting
    // value 0 is also the pixel value of black.
    int last_idx = -1;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t px = in[i] & 0x00FFFFFFu;
        if (last_idx < 0 || px != last_px) {
            last_idx = nearest_index(v.colors, v.color_count, px);
            last_px = px;
        }
        const int xi = x + i;
        if (v.bpp == 8) {
            row[xi] = std::uint8_t(last_idx);
        } else if (v.bpp == 4) {
            std::uint8_t& b = row[xi >> 1];
            if (xi & 1) b = std::uint8_t((b & 0xF0) | (last_idx & 0xF));
            else b = std::uint8_t((b & 0x0F) | ((last_idx & 0xF) << 4));
        } else if (v.bpp == 1) {
            std::uint8_t& b = row[xi >> 3];
            const std::uint8_t mask = std::uint8_t(0x80 >> (xi & 7));
            if (last_idx & 1) b |= mask;
            else b &= std::uint8_t(~mask);
        }
    }
}

}  // namespace win::detail
