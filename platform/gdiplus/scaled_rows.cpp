// The scaled rows of the software ways: nearest neighbour or bilinear resampling of a
// rectangle of premultiplied pixels, a row at a time. The image engine's scaled render and
// this stand-in's scaled draws both make their pixels here.

#include "platform/gdiplus/scaled_rows.h"

#include "platform/gdiplus/simd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gdiplus {

namespace {

// Pixels widened to one 32-bit lane per channel; plain vector arithmetic that GCC and clang
// turn into SIMD on any instruction set. Four pixels make a Quad.
typedef std::uint32_t Lanes __attribute__((vector_size(16)));
typedef std::int32_t SignedLanes __attribute__((vector_size(16)));
typedef std::uint8_t Bytes __attribute__((vector_size(4)));
typedef std::uint32_t Quad __attribute__((vector_size(64)));
typedef std::int32_t SignedQuad __attribute__((vector_size(64)));
typedef std::uint8_t QuadBytes __attribute__((vector_size(16)));

inline Lanes load_pixel(const std::uint8_t* p) {
    Bytes b;
    std::memcpy(&b, p, 4);
    return __builtin_convertvector(b, Lanes);
}

// floor((t·(65536 - f) + b·f) / 65536) for t, b below 2^24 and f below 65536, in 32-bit
// lanes: with b - t = h·65536 + l (h signed, l in 0 … 65535) the sum over 65536 is
// t + h·f + (l·f) / 65536, and every partial result fits; the lanes wrap, the true value
// (below 2^24) comes out.
// (By reference: wide vectors passed by value would depend on the instruction set's ABI.)
template <typename V, typename S>
inline void mix(V& t, const V& b, std::uint32_t f) {
    const V d = b - t;
    const V h = reinterpret_cast<V>(reinterpret_cast<S>(d) >> 16);
    t += h * f + (((d & 0xFFFFu) * f) >> 16);
}

// Four pixels of lanes holding 0 … 255 stored as 16 bytes. The generic narrowing goes byte by
// byte; two saturating packs do it at once (nothing saturates, every lane is a byte).
inline void store_quad(std::uint8_t* d, const Quad& v) {
#if defined(__SSE2__)
    __m128i part[4];
    std::memcpy(part, &v, sizeof part);
    const __m128i low = _mm_packs_epi32(part[0], part[1]);
    const __m128i high = _mm_packs_epi32(part[2], part[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(low, high));
#else
    const QuadBytes b = __builtin_convertvector(v, QuadBytes);
    std::memcpy(d, &b, sizeof b);
#endif
}

// The weight pair (f - 32768, -32768) of the 16-bit multiply-adds below, as one lane.
inline std::int32_t weight_pair(std::uint32_t f) {
    return static_cast<std::int32_t>(((f - 32768u) & 0xFFFFu) | 0x80000000u);
}

// Sixteen bytes, so that two columns load as one 256-bit register.
struct Column {
    std::int32_t left;   // byte offset of x0
    std::int32_t right;  // byte offset of x0 + 1, or x0 when it has no weight
    std::uint32_t fx;    // 0 … 65535
    std::int32_t w;      // weight_pair(fx)
};

#if defined(__SSE2__)
// One pixel's channels in the four 32-bit lanes.
inline __m128i widen(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
}

// Lanes whose low 16 bits are `low` and high 16 bits `high` (both within 16-bit range).
inline __m128i pair16(__m128i low, __m128i high) {
    return _mm_or_si128(_mm_and_si128(low, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(high, 16));
}

// The weight pair (f - 32768, -32768) in every lane.
inline __m128i weights16(std::uint32_t f) { return _mm_set1_epi32(weight_pair(f)); }

// a·65536 + (b - a)·f for bytes a and b, w = weights16(f).
inline __m128i blend_bytes(__m128i a, __m128i b, __m128i w) {
    return _mm_madd_epi16(pair16(_mm_sub_epi32(b, a), _mm_sub_epi32(_mm_setzero_si128(), _mm_add_epi32(a, b))), w);
}

// floor((l·(65536 - f) + r·f) / 65536) for l and r below 2^24, w = weights16(f).
inline __m128i blend_wide(__m128i l, __m128i r, std::uint32_t f, __m128i w) {
    const __m128i diff = _mm_sub_epi32(r, l);
    const __m128i high = _mm_srai_epi32(diff, 16);
    const __m128i high_f = _mm_madd_epi16(pair16(high, _mm_sub_epi32(_mm_setzero_si128(), high)), w);
    const __m128i low_f = _mm_mulhi_epu16(_mm_and_si128(diff, _mm_set1_epi32(0xFFFF)),
                                          _mm_set1_epi32(static_cast<std::int32_t>(f)));
    return _mm_add_epi32(_mm_add_epi32(l, high_f), low_f);
}

// A shrinking line with the 16-bit multiply-adds every x86-64 has, exactly as the plain
// integers below: a·65536 + (b - a)·f equals (b - a)·(f - 32768) + (a + b)·32768, one
// signed 16-bit multiply-add per lane with the weight pair (f - 32768, -32768) against
// (b - a, -(a + b)). The across mix splits the difference at bit 16: its high part times
// f the same way, its low part's product over 65536 by the unsigned high multiply.
inline void shrink_line_sse2(const std::uint8_t* s0, const std::uint8_t* s1, const Column* c,
                             std::size_t n, std::uint32_t fy, std::uint8_t* d) {
    const __m128i wy = weights16(fy);
    const auto pixel = [&](std::size_t x) {
        const Column col = c[x];
        const __m128i l = blend_bytes(widen(s0 + col.left), widen(s1 + col.left), wy);
        const __m128i r = blend_bytes(widen(s0 + col.right), widen(s1 + col.right), wy);
        return _mm_srli_epi32(blend_wide(l, r, col.fx, _mm_set1_epi32(col.w)), 16);
    };
    std::size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i p0 = pixel(x), p1 = pixel(x + 1), p2 = pixel(x + 2), p3 = pixel(x + 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x),
                         _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
    }
    for (; x < n; ++x) {
        const __m128i p = pixel(x);
        const std::int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), _mm_setzero_si128()));
        std::memcpy(d + 4 * x, &v, 4);
    }
}
#endif

#if defined(__x86_64__)
// The shrinking line two pixels at a time (one in each half of the 256-bit registers,
// every step the four-pixel form's) where the processor has AVX2; the pixels done, a
// multiple of four.
PELISK_AVX2_BEGIN
inline __m256i widen2(const std::uint8_t* p0, const std::uint8_t* p1) {
    std::int32_t a, b;
    std::memcpy(&a, p0, 4);
    std::memcpy(&b, p1, 4);
    return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)));
}

inline __m256i pair16(__m256i low, __m256i high) {
    return _mm256_or_si256(_mm256_and_si256(low, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(high, 16));
}

inline __m256i blend_bytes(__m256i a, __m256i b, __m256i w) {
    return _mm256_madd_epi16(pair16(_mm256_sub_epi32(b, a), _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_add_epi32(a, b))), w);
}

inline __m256i blend_wide(__m256i l, __m256i r, __m256i f, __m256i w) {
    const __m256i diff = _mm256_sub_epi32(r, l);
    const __m256i high = _mm256_srai_epi32(diff, 16);
    const __m256i high_f = _mm256_madd_epi16(pair16(high, _mm256_sub_epi32(_mm256_setzero_si256(), high)), w);
    const __m256i low_f = _mm256_mulhi_epu16(_mm256_and_si256(diff, _mm256_set1_epi32(0xFFFF)), f);
    return _mm256_add_epi32(_mm256_add_epi32(l, high_f), low_f);
}

// The weights of columns x and x + 1, each in its half: (w, f) of the first in the low
// lanes, of the second in the high ones.
inline void column_weights(const Column* c, __m256i& w, __m256i& f) {
    const __m256i both = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c));
    w = _mm256_shuffle_epi32(both, 0xFF);
    f = _mm256_shuffle_epi32(both, 0xAA);
}

// Eight pixels of lanes holding 0 … 255 (two to a register, in order) as 32 bytes: the packs
// work within each half, so the pixels come out as 0, 2, 4, 6, 1, 3, 5, 7 and are put back.
inline void store_eight(std::uint8_t* d, __m256i p01, __m256i p23, __m256i p45, __m256i p67) {
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(p01, p23), _mm256_packs_epi32(p45, p67));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

std::size_t shrink_line_avx2(const std::uint8_t* s0, const std::uint8_t* s1, const Column* c, std::size_t n,
                             std::uint32_t fy, std::uint8_t* d) {
    const __m256i wy = _mm256_set1_epi32(weight_pair(fy));
    const auto pixels = [&](std::size_t x) {
        const Column& a = c[x];
        const Column& b = c[x + 1];
        const __m256i l = blend_bytes(widen2(s0 + a.left, s0 + b.left), widen2(s1 + a.left, s1 + b.left), wy);
        const __m256i r = blend_bytes(widen2(s0 + a.right, s0 + b.right), widen2(s1 + a.right, s1 + b.right), wy);
        __m256i w, f;
        column_weights(c + x, w, f);
        return _mm256_srli_epi32(blend_wide(l, r, f, w), 16);
    };
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) store_eight(d + 4 * x, pixels(x), pixels(x + 2), pixels(x + 4), pixels(x + 6));
    return x;
}

// A source line mixed across (T of the rows below), two pixels at a time; the pixels done.
std::size_t mix_line_avx2(const std::uint8_t* s, const Column* c, std::size_t n, Lanes* t) {
    std::size_t x = 0;
    for (; x + 2 <= n; x += 2) {
        const Column& a = c[x];
        const Column& b = c[x + 1];
        __m256i w, f;
        column_weights(c + x, w, f);
        const __m256i v = blend_bytes(widen2(s + a.left, s + b.left), widen2(s + a.right, s + b.right), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + x), v);
    }
    return x;
}

// An output line from two mixed lines (fy > 0), or from the top one alone (fy = 0), eight
// pixels at a time; the pixels done.
std::size_t down_line_avx2(const Lanes* top, const Lanes* bottom, std::size_t n, std::uint32_t fy, std::uint8_t* d) {
    const __m256i w = _mm256_set1_epi32(weight_pair(fy));
    const __m256i f = _mm256_set1_epi32(static_cast<std::int32_t>(fy));
    const auto pixels = [&](std::size_t x) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x));
        if (!bottom) return _mm256_srli_epi32(t, 16);
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x));
        return _mm256_srli_epi32(blend_wide(t, b, f, w), 16);
    };
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) store_eight(d + 4 * x, pixels(x), pixels(x + 2), pixels(x + 4), pixels(x + 6));
    return x;
}
PELISK_AVX2_END
#endif

}  // namespace

// Weights in 16 fraction bits. Per pixel and channel the value is
//   floor(((p00·gx + p10·fx)·gy + (p01·gx + p11·fx)·fy) / 2^32).
// Each source line is first mixed across once (T = p00·65536 + (p10 - p00)·fx, the same as
// p00·gx + p10·fx, below 2^24) and kept while the next output lines need it. The down mix
// floor((T·gy + B·fy) / 2^32) is floor(floor((T·gy + B·fy) / 65536) / 65536), and the inner
// floor is `mix` of T and B: exactly the wide sum's result, with 32-bit products only. On
// x86-64 both steps use the 16-bit multiply-add forms above, which give the same bytes.
//
// Nearest neighbour: a column table of byte offsets, run-length coded, so that a source
// pixel that several output columns repeat (enlarging) is read once for its whole run; an
// output row whose source line is the last row's is a copy of it.
struct ScaledRows::State {
    ScaleGeometry g;
    bool bilinear = false;
    std::int32_t last_col = 0, top_row = 0;

    std::int32_t clamp_col(std::int64_t c) const {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, g.src_width - 1));
    }
    std::int32_t clamp_row(std::int64_t r) const {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 0, g.src_rows - 1));
    }

    // Nearest neighbour.
    struct Run {
        std::int32_t offset;  // byte offset of the source pixel
        std::int32_t count;   // output columns it fills
    };
    std::vector<Run> runs;
    std::int32_t made_row = -1;             // source line of the last row made
    const std::uint8_t* made = nullptr;     // and where it went

    // Bilinear: the column table and two mixed-across lines, tagged with their source line.
    std::vector<Column> columns;
    std::vector<Lanes> lines[2];
    std::int32_t tags[2] = {-1, -1};

    void prepare() {
        const auto n = static_cast<std::size_t>(g.width);
        last_col = std::clamp(g.src_x + g.src_width_used - 1, 0, g.src_width - 1);
        top_row = std::clamp(g.bottom + g.src_height_used - 1, 0, g.src_rows - 1);
        if (!bilinear) {
            for (std::int32_t x = 0; x < g.width; ++x) {
                const std::int32_t offset =
                    clamp_col(static_cast<std::int64_t>(std::floor((x + g.column_offset) * g.xr + g.src_x))) * 4;
                if (!runs.empty() && runs.back().offset == offset) ++runs.back().count;
                else runs.push_back(Run{offset, 1});
            }
            return;
        }
        constexpr double one = 65536.0;
        columns.resize(n);
        for (std::int32_t x = 0; x < g.width; ++x) {
            const double px = (x + g.column_offset) * g.xr + g.src_x;
            const double fl = std::floor(px);
            const std::int32_t x0 = clamp_col(static_cast<std::int64_t>(fl));
            auto fx = static_cast<std::uint32_t>(std::llround((px - fl) * one));
            if (x0 >= last_col || fx >= 65536) fx = 0;
            columns[static_cast<std::size_t>(x)] = Column{x0 * 4, fx != 0 ? x0 * 4 + 4 : x0 * 4, fx, weight_pair(fx)};
        }
        lines[0].resize(n);
        lines[1].resize(n);
    }

    void nearest_row(std::int32_t y, std::uint8_t* d) {
        const std::int32_t r = clamp_row(static_cast<std::int64_t>(std::floor(y * g.yr)) + g.bottom);
        // Enlarging repeats source lines: the line just made is copied whole.
        if (r == made_row) {
            if (d != made) std::memcpy(d, made, static_cast<std::size_t>(g.width) * 4);
            made = d;
            return;
        }
        const std::uint8_t* s = g.src + static_cast<std::ptrdiff_t>(r) * g.src_stride;
        std::uint8_t* out = d;
        if (runs.size() == static_cast<std::size_t>(g.width)) {
            // Nothing repeats (reducing): one pixel a column.
            for (const Run& run : runs) {
                std::memcpy(out, s + run.offset, 4);
                out += 4;
            }
            made_row = r;
            made = d;
            return;
        }
        for (const Run& run : runs) {
            std::uint32_t v;
            std::memcpy(&v, s + run.offset, 4);
            std::int32_t k = 0;
#if defined(__SSE2__)
            const __m128i four = _mm_set1_epi32(static_cast<int>(v));
            for (; k + 4 <= run.count; k += 4, out += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
#endif
            for (; k < run.count; ++k, out += 4) std::memcpy(out, &v, 4);
        }
        made_row = r;
        made = d;
    }

    const Lanes* mixed(std::int32_t row, std::int32_t keep) {
        for (int i = 0; i < 2; ++i)
            if (tags[i] == row) return lines[i].data();
        const int slot = tags[0] == keep ? 1 : 0;
        const std::uint8_t* s = g.src + static_cast<std::ptrdiff_t>(row) * g.src_stride;
        Lanes* t = lines[slot].data();
        const Column* c = columns.data();
        const auto n = static_cast<std::size_t>(g.width);
        std::size_t x = 0;
#if defined(__x86_64__)
        if (avx2_enabled()) x = mix_line_avx2(s, c, n, t);
#endif
        for (; x < n; ++x) {
#if defined(__SSE2__)
            const __m128i v = blend_bytes(widen(s + c[x].left), widen(s + c[x].right), _mm_set1_epi32(c[x].w));
            std::memcpy(&t[x], &v, sizeof v);
#else
            const Lanes l = load_pixel(s + c[x].left);
            t[x] = (l << 16) + (load_pixel(s + c[x].right) - l) * c[x].fx;
#endif
        }
        tags[slot] = row;
        return t;
    }

    void bilinear_row(std::int32_t y, std::uint8_t* d) {
        constexpr double one = 65536.0;
        const auto n = static_cast<std::size_t>(g.width);
        const bool shrinking = g.yr > 1.0;
        const double py = y * g.yr + g.bottom;
        const double fl = std::floor(py);
        const std::int32_t y0 = clamp_row(static_cast<std::int64_t>(fl));
        auto fy = static_cast<std::uint32_t>(std::llround((py - fl) * one));
        if (y0 >= top_row || fy >= 65536) fy = 0;
        if (shrinking && fy != 0) {
            // Lines are rarely shared when shrinking: each pixel is made from its four
            // sources in one go, down first (the sum is exact, so the order is free).
            const std::uint8_t* s0 = g.src + static_cast<std::ptrdiff_t>(y0) * g.src_stride;
            const std::uint8_t* s1 = s0 + g.src_stride;
            const Column* c = columns.data();
#if defined(__SSE2__)
            std::size_t done = 0;
#if defined(__x86_64__)
            if (avx2_enabled()) done = shrink_line_avx2(s0, s1, c, n, fy, d);
#endif
            shrink_line_sse2(s0, s1, c + done, n - done, fy, d + 4 * done);
#else
            // Plain integers: one product per channel and weight.
            for (std::size_t x = 0; x < n; ++x) {
                const Column col = c[x];
                const std::uint8_t* a0 = s0 + col.left;
                const std::uint8_t* b0 = s0 + col.right;
                const std::uint8_t* a1 = s1 + col.left;
                const std::uint8_t* b1 = s1 + col.right;
                for (int ch = 0; ch < 4; ++ch) {
                    const std::uint32_t l = (std::uint32_t{a0[ch]} << 16) + (std::uint32_t{a1[ch]} - a0[ch]) * fy;
                    const std::uint32_t r = (std::uint32_t{b0[ch]} << 16) + (std::uint32_t{b1[ch]} - b0[ch]) * fy;
                    const std::uint32_t diff = r - l;
                    const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(diff) >> 16);
                    d[4 * x + ch] = static_cast<std::uint8_t>((l + high * col.fx + (((diff & 0xFFFFu) * col.fx) >> 16)) >> 16);
                }
            }
#endif
            return;
        }
        const Lanes* top = mixed(y0, fy != 0 ? y0 + 1 : -1);
        if (fy == 0) {
            std::size_t x = 0;
#if defined(__x86_64__)
            if (avx2_enabled()) x = down_line_avx2(top, nullptr, n, 0, d);
#endif
            for (; x + 4 <= n; x += 4) {
                Quad t;
                std::memcpy(&t, top + x, sizeof t);
                store_quad(d + 4 * x, t >> 16);
            }
            for (; x < n; ++x) {
                const Bytes v = __builtin_convertvector(top[x] >> 16, Bytes);
                std::memcpy(d + 4 * x, &v, sizeof v);
            }
            return;
        }
        const Lanes* bottom_line = mixed(y0 + 1, y0);
        // Eight or four pixels at a time, then the rest one by one.
        std::size_t x = 0;
#if defined(__x86_64__)
        if (avx2_enabled()) x = down_line_avx2(top, bottom_line, n, fy, d);
#endif
#if defined(__SSE2__)
        const __m128i wy = weights16(fy);
        for (; x + 4 <= n; x += 4) {
            __m128i p[4];
            for (int i = 0; i < 4; ++i) {
                __m128i t, b;
                std::memcpy(&t, top + x + i, sizeof t);
                std::memcpy(&b, bottom_line + x + i, sizeof b);
                p[i] = _mm_srli_epi32(blend_wide(t, b, fy, wy), 16);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x),
                             _mm_packus_epi16(_mm_packs_epi32(p[0], p[1]), _mm_packs_epi32(p[2], p[3])));
        }
#endif
        for (; x + 4 <= n; x += 4) {
            Quad t, b;
            std::memcpy(&t, top + x, sizeof t);
            std::memcpy(&b, bottom_line + x, sizeof b);
            mix<Quad, SignedQuad>(t, b, fy);
            store_quad(d + 4 * x, t >> 16);
        }
        for (; x < n; ++x) {
            Lanes t = top[x];
            mix<Lanes, SignedLanes>(t, bottom_line[x], fy);
            const Bytes v = __builtin_convertvector(t >> 16, Bytes);
            std::memcpy(d + 4 * x, &v, sizeof v);
        }
    }
};

ScaledRows::ScaledRows(const ScaleGeometry& g, bool bilinear) : state_(std::make_unique<State>()) {
    state_->g = g;
    state_->bilinear = bilinear;
    state_->prepare();
}

ScaledRows::~ScaledRows() = default;

void ScaledRows::row(std::int32_t y, std::uint8_t* out) {
    if (state_->bilinear) state_->bilinear_row(y, out);
    else state_->nearest_row(y, out);
}

}  // namespace gdiplus
