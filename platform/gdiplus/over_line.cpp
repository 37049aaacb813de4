/*
 * Composes premultiplied pixels over a line in tiers that must agree byte for byte. over_line
 * clamps the opacity, lets the AVX2 form take groups of eight where the processor has it, and
 * passes the rest to the SSE2 form, which takes groups of four and leaves the tail to the plain
 * loop. The vector forms also fall back to the plain loop for groups whose sums might not fit 16
 * bits. 24-bpp lines are widened into a small buffer, sent through over_line and narrowed again. A
 * change to the arithmetic in over_pixel therefore has to be made in each vector form too.
 */
#include "platform/gdiplus/over_line.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/simd.h"

namespace gdiplus {

namespace {

// Under Keep a value above 255 writes nothing, so d still holds the byte it had before the pixel
// was composed.
inline void store(std::uint8_t& d, unsigned v, Overflow rule) {
    if (v <= 255) d = static_cast<std::uint8_t>(v);
    else if (rule == Overflow::Saturate) d = 255;
}

// The source has four bytes a pixel whatever Channels is; with 3 the alpha still weighs the
// colours but is not written.
template <int Channels>
inline void over_pixel(const std::uint8_t* s, std::uint8_t* d, unsigned alpha, Overflow rule) {
    const unsigned a = s[3];
    if (a == 0) return;
    // Opacities above 255 count as 255. With a = 128, a source byte of 64 over 200 gives k = 127,
    // 127 · 200 ÷ 255 = 99, and 99 + 64 = 163.
    if (alpha >= 255) {
        if (a == 255) {
            std::memcpy(d, s, Channels);
            return;
        }
        const unsigned k = 255 - a;
        for (int c = 0; c < Channels; ++c) store(d[c], k * d[c] / 255 + s[c], rule);
        return;
    }
    // The opacity scales the alpha first and the colour inside the one division: an opaque 255
    // over 0 at opacity 127 gives k = 128 and (0 + 255 · 127) ÷ 255 = 127.
    const unsigned k = 255 - a * alpha / 255;
    for (int c = 0; c < Channels; ++c) store(d[c], (k * d[c] + s[c] * alpha) / 255, rule);
}

#if defined(__SSE2__)
// x ÷ 255 truncated, exact for every 16-bit x: (x · 0x8081) >> 23.
inline __m128i div255(__m128i x) {
    // The high half of the product is already a shift by 16, and 7 more make 23. For x = 254 the
    // product 8355838 is below 2^23 and gives 0; for 255 it is 8388735 and gives 1.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Each pixel's alpha in its four 16-bit lanes.
inline __m128i alpha_lanes(__m128i px) {
    // Lane 3 of each pixel holds its alpha; one shuffle spreads it over the lower pixel, the other
    // over the upper.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels in 16-bit lanes, opacity 255: k·d ÷ 255 + s with k = 255 − a (at most 510, so
// nothing wraps); a result above 255 is kept back for the Keep rule and saturates in the
// final pack otherwise.
inline __m128i over_opaque(__m128i s, __m128i d, Overflow rule) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i k = _mm_sub_epi16(full, alpha_lanes(s));
    const __m128i v = _mm_add_epi16(div255(_mm_mullo_epi16(k, d)), s);
    if (rule == Overflow::Saturate) return v;
    // The comparison is signed, which is sound here because v never passes 510.
    const __m128i over = _mm_cmpgt_epi16(v, full);
    return _mm_or_si128(_mm_and_si128(over, d), _mm_andnot_si128(over, v));
}

// Two pixels in 16-bit lanes, opacity below 255, no colour byte above its alpha:
// k·d + s·α ≤ (255 − q)·255 + a·α = 65025 + (a·α − 255·q) < 65280 with q = a·α ÷ 255, so
// the sum fits 16 bits unsigned and nothing exceeds 255.
inline __m128i over_faded(__m128i s, __m128i d, __m128i opacity) {
    // The products may pass 32767 and look negative as signed lanes, but the low 16 bits are exact
    // and div255 reads them as unsigned.
    const __m128i k = _mm_sub_epi16(_mm_set1_epi16(255), div255(_mm_mullo_epi16(alpha_lanes(s), opacity)));
    return div255(_mm_add_epi16(_mm_mullo_epi16(k, d), _mm_mullo_epi16(s, opacity)));
}
#endif

}  // namespace

// The reference for the fast forms, and their way out for tails and for groups they cannot take. A
// count of zero or less does nothing.
void over_line_plain(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule) {
    for (int i = 0; i < n; ++i, s += 4, d += 4) over_pixel<4>(s, d, alpha, rule);
}

void over_line_24_plain(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha,
                        Overflow rule) {
    for (int i = 0; i < n; ++i, s += 4, d += 3) over_pixel<3>(s, d, alpha, rule);
}

namespace {

void over_line_sse2(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule) {
    alpha = std::min(alpha, 255u);
    if (alpha == 0) return;  // k = 255 everywhere: every byte stays
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // On a little-endian processor the fourth byte of a pixel, its alpha, is the top byte of the
    // 32-bit lane.
    const __m128i alpha_byte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i opacity = _mm_set1_epi16(static_cast<short>(alpha));
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        const __m128i sa = _mm_and_si128(sv, alpha_byte);
        const __m128i clear = _mm_cmpeq_epi32(sa, zero);
        // A group that is wholly transparent is skipped before the destination is even read.
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        __m128i* dp = reinterpret_cast<__m128i*>(d + 4 * i);
        // Copying is right only at full opacity; at a lower one opaque pixels still have to be
        // mixed.
        if (alpha == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha_byte)) == 0xFFFF) {
            _mm_storeu_si128(dp, sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(dp);
        const __m128i s_lo = _mm_unpacklo_epi8(sv, zero), s_hi = _mm_unpackhi_epi8(sv, zero);
        const __m128i d_lo = _mm_unpacklo_epi8(dv, zero), d_hi = _mm_unpackhi_epi8(dv, zero);
        __m128i out;
        if (alpha == 255) {
            // The pack turns lanes above 255 into 255, which completes the Saturate rule; under
            // Keep none are left by now.
            out = _mm_packus_epi16(over_opaque(s_lo, d_lo, rule), over_opaque(s_hi, d_hi, rule));
        } else {
            // A colour byte above its alpha could overflow 16 bits: such groups go the plain way.
            const __m128i above = _mm_or_si128(_mm_cmpgt_epi16(s_lo, alpha_lanes(s_lo)),
                                               _mm_cmpgt_epi16(s_hi, alpha_lanes(s_hi)));
            if (_mm_movemask_epi8(above) != 0) {
                over_line_plain(s + 4 * i, d + 4 * i, 4, alpha, rule);
                continue;
            }
            out = _mm_packus_epi16(over_faded(s_lo, d_lo, opacity), over_faded(s_hi, d_hi, opacity));
        }
        // Transparent source pixels leave the destination alone.
        _mm_storeu_si128(dp, _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out)));
    }
#endif
    // With SSE2 at most three pixels remain: for n = 7, i is 4 and three go this way. Without
    // SSE2, i is still 0 and the whole line does.
    over_line_plain(s + 4 * i, d + 4 * i, n - i, alpha, rule);
}

}  // namespace

#if defined(__x86_64__)
// The same eight pixels at a time where the processor has AVX2.
PELISK_AVX2_BEGIN
namespace {

inline __m256i div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// The shuffles work within each 128-bit half, two pixels apiece. The unpacks and packs in
// over_groups_avx2 keep to the same halves, so pixels come out in their original order.
inline __m256i alpha_lanes(__m256i px) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m256i over_opaque(__m256i s, __m256i d, Overflow rule) {
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i v = _mm256_add_epi16(div255(_mm256_mullo_epi16(_mm256_sub_epi16(full, alpha_lanes(s)), d)), s);
    if (rule == Overflow::Saturate) return v;
    // Each 16-bit lane of the mask is all ones or all zeros, so a blend by bytes never splits a
    // lane.
    return _mm256_blendv_epi8(v, d, _mm256_cmpgt_epi16(v, full));
}

inline __m256i over_faded(__m256i s, __m256i d, __m256i opacity) {
    const __m256i k = _mm256_sub_epi16(_mm256_set1_epi16(255), div255(_mm256_mullo_epi16(alpha_lanes(s), opacity)));
    return div255(_mm256_add_epi16(_mm256_mullo_epi16(k, d), _mm256_mullo_epi16(s, opacity)));
}

// The pixels done: a multiple of eight.
int over_groups_avx2(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_byte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i opacity = _mm256_set1_epi16(static_cast<short>(alpha));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        const __m256i sa = _mm256_and_si256(sv, alpha_byte);
        const __m256i clear = _mm256_cmpeq_epi32(sa, zero);
        // The mask has 32 bits, one for each byte, so all set reads as -1 in an int.
        if (_mm256_movemask_epi8(clear) == -1) continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * i);
        if (alpha == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha_byte)) == -1) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(dp);
        const __m256i s_lo = _mm256_unpacklo_epi8(sv, zero), s_hi = _mm256_unpackhi_epi8(sv, zero);
        const __m256i d_lo = _mm256_unpacklo_epi8(dv, zero), d_hi = _mm256_unpackhi_epi8(dv, zero);
        __m256i out;
        if (alpha == 255) {
            out = _mm256_packus_epi16(over_opaque(s_lo, d_lo, rule), over_opaque(s_hi, d_hi, rule));
        } else {
            const __m256i above = _mm256_or_si256(_mm256_cmpgt_epi16(s_lo, alpha_lanes(s_lo)),
                                                  _mm256_cmpgt_epi16(s_hi, alpha_lanes(s_hi)));
            if (_mm256_movemask_epi8(above) != 0) {
                over_line_plain(s + 4 * i, d + 4 * i, 8, alpha, rule);
                continue;
            }
            out = _mm256_packus_epi16(over_faded(s_lo, d_lo, opacity), over_faded(s_hi, d_hi, opacity));
        }
        _mm256_storeu_si256(dp, _mm256_blendv_epi8(out, dv, clear));
    }
    // over_line starts the next form at this pixel, so it must count the skipped and plainly
    // composed groups as well.
    return i;
}

}  // namespace
PELISK_AVX2_END
#endif

void over_line(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule) {
    alpha = std::min(alpha, 255u);
    if (alpha == 0) return;  // k = 255 everywhere: every byte stays
    int done = 0;
#if defined(__x86_64__)
    if (avx2_enabled()) done = over_groups_avx2(s, d, n, alpha, rule);
#endif
    // With AVX2 a line of 15 pixels splits into 8 there, 4 in the SSE2 groups and 3 in the plain
    // loop.
    over_line_sse2(s + 4 * done, d + 4 * done, n - done, alpha, rule);
}

void over_line_24(const std::uint8_t* s, std::uint8_t* d, int n, unsigned alpha, Overflow rule) {
    // Through a few 32-bpp pixels at a time: widened, composed, narrowed again.
    constexpr int chunk = 64;
    // A fixed buffer on the stack spares an allocation: 130 pixels pass through it as 64, 64 and
    // 2.
    std::uint32_t wide[chunk];
    win::detail::PixelView line;
    line.bpp = 24;
    line.height = 1;
    while (n > 0) {
        const int m = std::min(n, chunk);
        line.top = d;
        line.width = m;
        win::detail::load_row(line, 0, 0, m, wide);
        // Each byte is composed independently of its neighbours, so whatever the widened fourth
        // byte holds cannot affect the three that are stored.
        over_line(s, reinterpret_cast<std::uint8_t*>(wide), m, alpha, rule);
        win::detail::store_row(line, 0, 0, m, wide);
        s += 4 * m;
        d += 3 * m;
        n -= m;
    }
}

}  // namespace gdiplus
