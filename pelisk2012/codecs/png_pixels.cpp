#include "pelisk2012/codecs/png_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
inline __m128i load32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

inline void store32(std::uint8_t* p, __m128i v) {
    const std::int32_t x = _mm_cvtsi128_si32(v);
    std::memcpy(p, &x, 4);
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Sub, Average and Paeth of 3- and 4-byte pixels: each byte depends on the one a pixel to
// its left, so the left pixel is carried in a register from one pixel to the next and all
// its bytes are done at once. Pixels of 3 bytes are read and written 4 bytes at a time: the
// fourth is the next pixel's first, the predictors' fourth lane is kept 0, so it is written
// back as it was read; the last pixel goes in its own 3 bytes, so nothing outside the
// scanlines is touched. False leaves the scanline to the plain form.
template <unsigned Bpp>
bool unfilter_pixels(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
    if (n == 0 || n % Bpp != 0) return false;
    const std::size_t last = n - Bpp;
    const auto load = [last](const std::uint8_t* p, std::size_t i) {
        if (Bpp == 4 || i < last) return load32(p + i);
        return _mm_cvtsi32_si128(p[i] | p[i + 1] << 8 | p[i + 2] << 16);
    };
    const auto store = [last](std::uint8_t* p, std::size_t i, __m128i v) {
        if (Bpp == 4 || i < last) return store32(p + i, v);
        const auto x = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        p[i] = static_cast<std::uint8_t>(x);
        p[i + 1] = static_cast<std::uint8_t>(x >> 8);
        p[i + 2] = static_cast<std::uint8_t>(x >> 16);
    };
    // Each pixel of the line is read before the one left of it is written: a 3-byte pixel's
    // read would otherwise wait on the write that overlaps its first byte.
    __m128i ahead = load(cur, 0);
    const auto take = [&](std::size_t i) {
        const __m128i x = ahead;
        if (i + Bpp < n) ahead = load(cur, i + Bpp);
        return x;
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_cvtsi32_si128(Bpp == 3 ? 0x00FFFFFF : -1);
    __m128i a = zero;
    if (type == 1 || (type == 4 && !prev)) {
        for (std::size_t i = 0; i < n; i += Bpp) {
            a = _mm_add_epi8(take(i), _mm_and_si128(a, keep));
            store(cur, i, a);
        }
        return true;
    }
    if (type == 3) {
        // The average rounded down: the rounded-up one less the odd bit of the sum.
        const __m128i one = _mm_set1_epi8(1);
        for (std::size_t i = 0; i < n; i += Bpp) {
            const __m128i left = _mm_and_si128(a, keep);
            const __m128i b = prev ? _mm_and_si128(load(prev, i), keep) : zero;
            const __m128i average =
                _mm_sub_epi8(_mm_avg_epu8(left, b), _mm_and_si128(_mm_xor_si128(left, b), one));
            a = _mm_add_epi8(take(i), average);
            store(cur, i, a);
        }
        return true;
    }
    if (type == 4) {
        // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |(b - c) + (a - c)|; left wins
        // unless pa exceeds the smaller of pb and pc. Lane 4 of the left pixel (the next
        // pixel's first byte for 3-byte pixels) runs along unused; the stored value takes
        // that byte from the line as read.
        const __m128i low = _mm_set1_epi16(0xFF);
        const __m128i keep16 = _mm_unpacklo_epi8(keep, keep);
        __m128i c = zero;
        for (std::size_t i = 0; i < n; i += Bpp) {
            const __m128i b = _mm_unpacklo_epi8(load(prev, i), zero);
            const __m128i x = _mm_unpacklo_epi8(take(i), zero);
            const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
            const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(bc, ac));
            const __m128i not_a = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
            const __m128i predictor = select(not_a, select(_mm_cmpgt_epi16(pb, pc), c, b), a);
            a = _mm_and_si128(_mm_add_epi16(x, predictor), low);
            store(cur, i, _mm_packus_epi16(select(keep16, a, x), zero));
            c = b;
        }
        return true;
    }
    return false;
}
#endif

}  // namespace

void png_rgba_to_bgra_plain(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, src += 4, dst += 4) {
        const unsigned a = src[3];
        dst[0] = premultiply(src[2], a);
        dst[1] = premultiply(src[1], a);
        dst[2] = premultiply(src[0], a);
        dst[3] = static_cast<std::uint8_t>(a);
    }
}

void png_rgba_to_bgra(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four pixels in 16-bit lanes: red and blue swapped, every lane times the alpha (the
    // alpha lane times 255) and ÷ 255 exactly as (x · 0x8081) >> 23.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
    const auto half = [&](__m128i px) {
        px = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i factor = _mm_or_si128(_mm_andnot_si128(alpha_lanes, a), _mm_and_si128(alpha_lanes, full));
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(px, factor), magic), 7);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i),
                         _mm_packus_epi16(half(_mm_unpacklo_epi8(x, zero)), half(_mm_unpackhi_epi8(x, zero))));
    }
#endif
    png_rgba_to_bgra_plain(src + 4 * i, dst + 4 * i, n - i);
}

void png_unfilter_plain(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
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

void png_unfilter(unsigned type, std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                  unsigned bpp) {
#if defined(__SSE2__)
    if (type == 2 && prev) {
        // Up: no byte depends on another of its line, 16 at a time.
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
            const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cur + i), _mm_add_epi8(x, up));
        }
        for (; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
        return;
    }
    if (bpp == 3 && unfilter_pixels<3>(type, cur, prev, n)) return;
    if (bpp == 4 && unfilter_pixels<4>(type, cur, prev, n)) return;
#endif
    png_unfilter_plain(type, cur, prev, n, bpp);
}

namespace {

struct Converter {
    const PngHeader& h;
    std::span<const std::uint8_t> palette;
    const PngTransparency& trns;
    std::uint8_t* pixels;

    // Converts one scanline's pixels (after its filter-type byte) to picture row y.
    bool convert(const std::uint8_t* src, std::int64_t y, const PngPass& ps) const {
        std::uint8_t* row = pixels + static_cast<std::size_t>(h.height - 1 - y) * static_cast<std::size_t>(h.width) * 4;
        return convert_row(src, row, ps.first_column, ps.column_step);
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
                    // The image is cleared, so writing a clear pixel's zeros changes nothing.
                    png_rgba_to_bgra(src, row, static_cast<std::size_t>(w));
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
                    if (trns.present && src[0] == kr && src[1] == kg && src[2] == kb) continue;
                    const std::uint32_t v = std::uint32_t{src[2]} | std::uint32_t{src[1]} << 8 |
                                            std::uint32_t{src[0]} << 16 | 0xFF000000u;
                    std::memcpy(row + x * 4, &v, 4);
                }
                return true;
            }
            default: return convert_indexed(src, row, x0, dx);
        }
    }

    // Colour types 0 and 3 at 1, 2, 4 and 8 bits: samples from the high bits of a byte first,
    // each looked up in the table of its finished pixels.
    bool convert_indexed(const std::uint8_t* src, std::uint8_t* row, unsigned x0, unsigned dx) const {
        const unsigned depth = h.bit_depth;
        const std::int32_t w = h.width;
        if (depth == 8) {
            for (std::int32_t x = x0; x < w; x += dx, ++src) {
                if (*src >= samples) return false;
                std::memcpy(row + x * 4, &table[*src], 4);
            }
            return true;
        }
        const unsigned mask = (1u << depth) - 1;
        unsigned shift = 8 - depth;
        for (std::int32_t x = x0; x < w; x += dx) {
            const unsigned sample = (*src >> shift) & mask;
            if (shift == 0) {
                ++src;
                shift = 8 - depth;
            } else {
                shift -= depth;
            }
            if (sample >= samples) return false;
            std::memcpy(row + x * 4, &table[sample], 4);
        }
        return true;
    }

    // The pixel each sample of colour types 0 and 3 becomes (a clear one all 0, as the image
    // was made), and how many samples have one: a palette index beyond the palette has none.
    std::array<std::uint32_t, 256> table{};
    unsigned samples = 0;

    void make_table() {
        if (h.colour_type != 0 && h.colour_type != 3) return;
        const unsigned mask = h.bit_depth >= 8 ? 255u : (1u << h.bit_depth) - 1;
        const unsigned grey_key = trns.grey & mask;
        samples = h.colour_type == 3 ? static_cast<unsigned>(std::min<std::size_t>(palette.size() / 3, 256)) : 256;
        for (unsigned i = 0; i < samples; ++i) {
            std::uint8_t d[4] = {0, 0, 0, 0};
            if (h.colour_type == 3) {
                const std::uint8_t* c = palette.data() + 3 * i;
                put_pixel(d, c[0], c[1], c[2], trns.present ? trns.palette_alpha[i] : 255u);
            } else if (!(trns.present && i == grey_key) && 3 * i < palette.size()) {
                const std::uint8_t grey = palette[3 * i];
                put_pixel(d, grey, grey, grey, 255);
            }
            std::memcpy(&table[i], d, 4);
        }
    }
};

}  // namespace

std::size_t png_longest_scanline(const PngHeader& h) {
    return static_cast<std::size_t>(row_bytes(h, h.width)) + 1;
}

bool png_decode_lines(const PngHeader& h, std::span<const std::uint8_t> palette,
                      const PngTransparency& trns, PngLineSource& source, std::uint8_t* pixels) {
    if (!png_decodable(h)) return false;
    // Grey images take their ramp from the default palette; PLTE never applies to them.
    std::array<std::uint8_t, 768> ramp{};
    if (h.colour_type == 0) {
        ramp = png_default_palette(h);
        palette = ramp;
    }
    Converter conv{h, palette, trns, pixels};
    conv.make_table();
    const unsigned bpp = png_bytes_per_pixel(h);
    const bool interlaced = h.interlace != 0;
    // A pass without pixels has no scanlines; an image that is not interlaced is pass 8.
    for (unsigned p = interlaced ? 1 : 8; p <= (interlaced ? 7u : 8u); ++p) {
        const PngPass& ps = kPngPasses[p];
        const std::int64_t w = png_pass_extent(h.width, ps.first_column, ps.column_step);
        const std::int64_t rows = png_pass_extent(h.height, ps.first_row, ps.row_step);
        if (w == 0 || rows == 0) continue;
        const std::size_t line = static_cast<std::size_t>(row_bytes(h, w)) + 1;
        const std::uint8_t* previous = nullptr;
        for (std::int64_t s = 0; s < rows; ++s) {
            std::uint8_t* cur = source.next(line);
            if (!cur) return false;
            if (interlaced && cur[0] > 4) return false;
            png_unfilter(cur[0], cur + 1, previous ? previous + 1 : nullptr, line - 1, bpp);
            if (!conv.convert(cur + 1, ps.first_row + s * ps.row_step, ps)) return false;
            previous = cur;
        }
    }
    return true;
}

namespace {

// The scanlines straight from one buffer of all the inflated data.
class BufferLines final : public PngLineSource {
public:
    explicit BufferLines(std::span<std::uint8_t> data) : data_(data) {}
    std::uint8_t* next(std::size_t length) override {
        if (data_.size() - used_ < length) return nullptr;
        std::uint8_t* line = data_.data() + used_;
        used_ += length;
        return line;
    }

private:
    std::span<std::uint8_t> data_;
    std::size_t used_ = 0;
};

}  // namespace

bool png_decode_pixels(const PngHeader& h, std::span<const std::uint8_t> palette,
                       const PngTransparency& trns, std::span<std::uint8_t> inflated,
                       std::uint8_t* pixels) {
    std::int64_t expected = 0;
    if (!png_decodable(h) || !png_inflated_size(h, expected)) return false;
    if (static_cast<std::int64_t>(inflated.size()) < expected) return false;
    BufferLines lines(inflated);
    return png_decode_lines(h, palette, trns, lines, pixels);
}

}  // namespace pelisk
