#include "pelisk2012/codecs/png_pixels.h"

#include <cstdlib>
#include <limits>

namespace pelisk {

unsigned png_bits_per_pixel(const PngHeader& h) {
    switch (h.colour_type) {
        case 0:
        case 3: return h.bit_depth;
        case 2: return 3u * h.bit_depth;
        case 4: return 2u * h.bit_depth;
        case 6: return 4u * h.bit_depth;
        default: return 0;
    }
}

unsigned png_bytes_per_pixel(const PngHeader& h) {
    if (h.colour_type == 3) return 1;
    unsigned bytes = png_bits_per_pixel(h) / 8;
    return bytes ? bytes : 1;
}

std::int64_t png_pass_extent(std::int64_t size, unsigned first, unsigned step) {
    return size / step + (size % step > first ? 1 : 0);
}

namespace {

std::int64_t row_bytes(const PngHeader& h, std::int64_t pixels) {
    return (pixels * png_bits_per_pixel(h) + 7) / 8;
}

}  // namespace

bool png_inflated_size(const PngHeader& h, std::int64_t& size) {
    size = 0;
    if (h.width <= 0 || h.height <= 0) return false;
    if (h.interlace == 0) {
        size = static_cast<std::int64_t>(h.height) * (row_bytes(h, h.width) + 1);
    } else {
        // A pass without pixels has no scanlines at all, not even filter-type bytes.
        for (unsigned p = 1; p <= 7; ++p) {
            const PngPass& ps = kPngPasses[p];
            std::int64_t w = png_pass_extent(h.width, ps.first_column, ps.column_step);
            std::int64_t r = png_pass_extent(h.height, ps.first_row, ps.row_step);
            if (w == 0 || r == 0) continue;
            size += (row_bytes(h, w) + 1) * r;
        }
    }
    return size <= std::numeric_limits<std::int32_t>::max();
}

bool png_decodable(const PngHeader& h) {
    switch (h.colour_type) {
        case 0:
        case 3: return true;
        case 2:
        case 4:
        case 6: return h.bit_depth == 8 || h.bit_depth == 16;
        default: return false;
    }
}

std::array<std::uint8_t, 768> png_default_palette(const PngHeader& h) {
    std::array<std::uint8_t, 768> palette{};
    if (h.colour_type == 3) {
        if (h.bit_depth == 1) palette[3] = palette[4] = palette[5] = 0xFF;
    } else if (h.colour_type == 0 && h.bit_depth <= 8) {
        const unsigned top = (1u << h.bit_depth) - 1;
        const unsigned step = 255 / top;
        for (unsigned i = 1; i <= top; ++i) {
            palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] =
                static_cast<std::uint8_t>(i * step);
        }
    }
    return palette;
}

namespace {

// c × a / 255, truncated, exactly, for c and a in 0..255.
inline std::uint8_t premultiply(unsigned c, unsigned a) {
    return static_cast<std::uint8_t>(((c * a) * 257u + 257u) >> 16);
}

inline void put_pixel(std::uint8_t* d, unsigned r, unsigned g, unsigned b, unsigned a) {
    if (a == 0) return;  // the image was made cleared
    if (a == 255) {
        d[0] = static_cast<std::uint8_t>(b);
        d[1] = static_cast<std::uint8_t>(g);
        d[2] = static_cast<std::uint8_t>(r);
        d[3] = 255;
        return;
    }
    d[0] = premultiply(b, a);
    d[1] = premultiply(g, a);
    d[2] = premultiply(r, a);
    d[3] = static_cast<std::uint8_t>(a);
}

inline std::uint8_t paeth(int a, int b, int c) {
    int pa = std::abs(b - c);
    int pb = std::abs(a - c);
    int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

template <unsigned Bpp>
void unfilter_fixed(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    switch (type) {
        case 1:
            for (std::size_t i = Bpp; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - Bpp]);
            break;
        case 2:
            if (prev) {
                for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
            }
            break;
        case 3:
            if (prev) {
                for (std::size_t i = 0; i < Bpp && i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(cur[i] + (prev[i] >> 1));
                }
                for (std::size_t i = Bpp; i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - Bpp] + prev[i]) >> 1));
                }
            } else {
                for (std::size_t i = Bpp; i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(cur[i] + (cur[i - Bpp] >> 1));
                }
            }
            break;
        case 4:
            if (prev) {
                for (std::size_t i = 0; i < Bpp && i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
                }
                for (std::size_t i = Bpp; i < n; ++i) {
                    cur[i] = static_cast<std::uint8_t>(cur[i] + paeth(cur[i - Bpp], prev[i], prev[i - Bpp]));
                }
            } else {
                for (std::size_t i = Bpp; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - Bpp]);
            }
            break;
        default: break;
    }
}

// Reverses one scanline's filter in place; `prev` is the scanline before it in the same
// buffer, null on the first.
void unfilter(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
              unsigned bpp) {
    switch (bpp) {
        case 1: unfilter_fixed<1>(type, cur, prev, n); break;
        case 2: unfilter_fixed<2>(type, cur, prev, n); break;
        case 3: unfilter_fixed<3>(type, cur, prev, n); break;
        case 4: unfilter_fixed<4>(type, cur, prev, n); break;
        case 6: unfilter_fixed<6>(type, cur, prev, n); break;
        case 8: unfilter_fixed<8>(type, cur, prev, n); break;
        default: break;
    }
}

struct Converter {
    const PngHeader& h;
    std::span<const std::uint8_t> palette;
    const PngTransparency& trns;
    std::uint8_t* pixels;

    // Converts `rows` scanlines of `line` bytes (filter byte first) of pass `p`.
    bool convert(const std::uint8_t* buf, unsigned p, std::int64_t rows, std::size_t line) const {
        const PngPass& ps = kPngPasses[p];
        const std::size_t stride = static_cast<std::size_t>(h.width) * 4;
        for (std::int64_t s = 0; s < rows; ++s) {
            const std::int64_t y = ps.first_row + s * ps.row_step;
            std::uint8_t* row = pixels + static_cast<std::size_t>(h.height - 1 - y) * stride;
            const std::uint8_t* src = buf + static_cast<std::size_t>(s) * line + 1;
            if (!convert_row(src, row, ps.first_column, ps.column_step)) return false;
        }
        return true;
    }

    bool convert_row(const std::uint8_t* src, std::uint8_t* row, unsigned x0, unsigned dx) const {
        const std::int32_t w = h.width;
        if (h.bit_depth == 16) {
            switch (h.colour_type) {
                case 6:
                    for (std::int32_t x = x0; x < w; x += dx, src += 8) {
                        put_pixel(row + x * 4, src[0], src[2], src[4], src[6]);
                    }
                    return true;
                case 4:
                    for (std::int32_t x = x0; x < w; x += dx, src += 4) {
                        put_pixel(row + x * 4, src[0], src[0], src[0], src[2]);
                    }
                    return true;
                case 2:
                    for (std::int32_t x = x0; x < w; x += dx, src += 6) {
                        bool keyed = trns.present && ((src[0] << 8) | src[1]) == trns.red &&
                                     ((src[2] << 8) | src[3]) == trns.green &&
                                     ((src[4] << 8) | src[5]) == trns.blue;
                        if (!keyed) put_pixel(row + x * 4, src[0], src[2], src[4], 255);
                    }
                    return true;
                case 0:
                    for (std::int32_t x = x0; x < w; x += dx, src += 2) {
                        bool keyed = trns.present && ((src[0] << 8) | src[1]) == trns.grey;
                        if (!keyed) put_pixel(row + x * 4, src[0], src[0], src[0], 255);
                    }
                    return true;
                default:
                    // A palette at 16 bits is outside the standard: its pixels stay clear.
                    return true;
            }
        }
        switch (h.colour_type) {
            case 6:
                if (dx == 1) {
                    for (std::int32_t x = 0; x < w; ++x, src += 4) {
                        put_pixel(row + x * 4, src[0], src[1], src[2], src[3]);
                    }
                } else {
                    for (std::int32_t x = x0; x < w; x += dx, src += 4) {
                        put_pixel(row + x * 4, src[0], src[1], src[2], src[3]);
                    }
                }
                return true;
            case 4:
                for (std::int32_t x = x0; x < w; x += dx, src += 2) {
                    put_pixel(row + x * 4, src[0], src[0], src[0], src[1]);
                }
                return true;
            case 2: {
                const unsigned kr = trns.red & 0xFF, kg = trns.green & 0xFF, kb = trns.blue & 0xFF;
                for (std::int32_t x = x0; x < w; x += dx, src += 3) {
                    std::uint8_t* d = row + x * 4;
                    if (trns.present && src[0] == kr && src[1] == kg && src[2] == kb) continue;
                    d[0] = src[2];
                    d[1] = src[1];
                    d[2] = src[0];
                    d[3] = 255;
                }
                return true;
            }
            default: return convert_indexed(src, row, x0, dx);
        }
    }

    // Colour types 0 and 3 at 1, 2, 4 and 8 bits: samples from the high bits of a byte first.
    bool convert_indexed(const std::uint8_t* src, std::uint8_t* row, unsigned x0, unsigned dx) const {
        const unsigned depth = h.bit_depth;
        const unsigned mask = (1u << depth) - 1;
        const std::size_t entries = palette.size() / 3;
        const unsigned grey_key = trns.grey & mask;
        const std::int32_t w = h.width;
        unsigned shift = 8 - depth;
        for (std::int32_t x = x0; x < w; x += dx) {
            unsigned sample = (*src >> shift) & mask;
            if (shift == 0) {
                ++src;
                shift = 8 - depth;
            } else {
                shift -= depth;
            }
            std::uint8_t* d = row + x * 4;
            if (h.colour_type == 3) {
                if (sample >= entries) return false;
                const std::uint8_t* c = palette.data() + 3 * sample;
                put_pixel(d, c[0], c[1], c[2], trns.present ? trns.palette_alpha[sample] : 255u);
            } else {
                if (trns.present && sample == grey_key) continue;
                const std::uint8_t grey = palette[3 * sample];
                put_pixel(d, grey, grey, grey, 255);
            }
        }
        return true;
    }
};

}  // namespace

bool png_decode_pixels(const PngHeader& h, std::span<const std::uint8_t> palette,
                       const PngTransparency& trns, std::span<std::uint8_t> inflated,
                       std::uint8_t* pixels) {
    std::int64_t expected = 0;
    if (!png_decodable(h) || !png_inflated_size(h, expected)) return false;
    if (static_cast<std::int64_t>(inflated.size()) < expected) return false;
    // Grey images take their ramp from the default palette; PLTE never applies to them.
    std::array<std::uint8_t, 768> ramp{};
    if (h.colour_type == 0) {
        ramp = png_default_palette(h);
        palette = ramp;
    }
    const Converter conv{h, palette, trns, pixels};
    const unsigned bpp = png_bytes_per_pixel(h);
    std::uint8_t* data = inflated.data();

    if (h.interlace == 0) {
        const std::size_t line = static_cast<std::size_t>(row_bytes(h, h.width)) + 1;
        for (std::int32_t y = 0; y < h.height; ++y) {
            std::uint8_t* cur = data + static_cast<std::size_t>(y) * line;
            // A filter type above 4 leaves the scanline as stored.
            unfilter(cur[0], cur + 1, y ? cur + 1 - line : nullptr, line - 1, bpp);
        }
        return conv.convert(data, 8, h.height, line);
    }

    std::size_t offset = 0;
    for (unsigned p = 1; p <= 7; ++p) {
        const PngPass& ps = kPngPasses[p];
        const std::int64_t w = png_pass_extent(h.width, ps.first_column, ps.column_step);
        const std::int64_t rows = png_pass_extent(h.height, ps.first_row, ps.row_step);
        if (w == 0 || rows == 0) continue;
        const std::size_t line = static_cast<std::size_t>(row_bytes(h, w)) + 1;
        std::uint8_t* pass = data + offset;
        for (std::int64_t s = 0; s < rows; ++s) {
            std::uint8_t* cur = pass + static_cast<std::size_t>(s) * line;
            if (cur[0] > 4) return false;
            unfilter(cur[0], cur + 1, s ? cur + 1 - line : nullptr, line - 1, bpp);
        }
        if (!conv.convert(pass, p, rows, line)) return false;
        offset += line * static_cast<std::size_t>(rows);
    }
    return true;
}

}  // namespace pelisk
