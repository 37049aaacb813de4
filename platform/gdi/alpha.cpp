// AlphaBlend (premultiplied source over destination) and GradientFill (rectangles and
// triangles with 16-bit colour channels).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/blit_internal.h"
#include "platform/gdi/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace win::detail {

namespace {

// x / 255, rounded to nearest, for 0 <= x <= 255 * 255 * 2.
inline std::uint32_t div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Every channel of px times f / 255, rounded (two channels per multiply).
inline std::uint32_t scale_pixel(std::uint32_t px, std::uint32_t f) {
    // Each channel sits in a 16-bit lane with a free byte above it. With f up to 255 a lane holds
    // at most 255 * 255 + 128 = 65153, so nothing carries into its neighbour. Example: channel 200
    // with f = 127 gives 25528, plus 99 is 25627, and the high byte is 100.
    std::uint32_t rb = (px & 0x00FF00FFu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((px >> 8) & 0x00FF00FFu) * f + 0x00800080u;
    // Alpha and green were shifted down for the multiply, and their results are wanted one byte
    // higher again, so the final shift by 8 is left out and the mask keeps the high bytes.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Premultiplied source over destination: d = s + d * (255 - sa) / 255 per channel. A
// source channel above its alpha (not really premultiplied) saturates at 255.
inline std::uint32_t over_pixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    if (a == 255) return s;
    // Only a pixel with all four bytes zero may leave early. One with alpha 0 but some colour
    // still adds that colour to the destination.
    if (s == 0) return d;
    const std::uint32_t t = scale_pixel(d, 255 - a);
    // t is at most 255 - a in each channel, so when no colour channel of s exceeds a, the sums
    // stay within 255 and one 32-bit addition cannot carry between bytes. Example: 0x80404040 over
    // 0xFFC8C8C8 gives t = 0x7F646464 and the result 0xFFA4A4A4.
    if ((s & 0xFF) <= a && ((s >> 8) & 0xFF) <= a && ((s >> 16) & 0xFF) <= a) return s + t;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= std::min<std::uint32_t>(((s >> sh) & 0xFF) + ((t >> sh) & 0xFF), 255) << sh;
    return out;
}

// One pixel of the blend. s and d are 0xAARRGGBB.
inline std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d, std::uint32_t sca,
                                 bool per_pixel) {
    if (!per_pixel) {
        // Constant alpha alone mixes every byte, the alpha byte included.
        std::uint32_t out = 0;
        // The two weights add up to 255, so the sum stays at or below 255 * 255, inside the range
        // of div255. Example: 0x00FF0000 over 0x000000FF with sca 128 gives 0x0080007F.
        const std::uint32_t inv = 255 - sca;
        for (int sh = 0; sh < 32; sh += 8)
            out |= div255(((s >> sh) & 0xFF) * sca + ((d >> sh) & 0xFF) * inv) << sh;
        return out;
    }
    // The alpha byte is scaled together with the colours, so the source stays premultiplied and
    // over_pixel weighs the destination by the reduced alpha. Example: 0x80404040 with sca 128
    // becomes 0x40202020, which leaves the destination a weight of 191.
    if (sca != 255) s = scale_pixel(s, sca);
    return over_pixel(s, d);
}

#if defined(__SSE2__)
// Each 16-bit lane x * f / 255, rounded the same way as div255.
inline __m128i mul_div255(__m128i x, __m128i f) {
    // For inputs up to 255 the low 16 bits hold the whole product, at most 65025, and the rounding
    // terms still fit. The lanes must be read as unsigned, hence the logical shifts below.
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i alpha_lanes(__m128i px16) {
    // The register holds two pixels of four 16-bit lanes each, with alpha in the highest lane. The
    // two shuffles copy that lane over its own pixel's four lanes, so one multiply weighs a whole
    // pixel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

// Four pixels at a time; the pixels done (a multiple of four). A group of clear source
// pixels (all bytes 0) leaves the destination as it is, and without a constant alpha a
// group of opaque ones is copied: the one-pixel rule gives exactly that, without the work.
int blend_groups_sse2(const std::uint32_t* s, std::uint32_t* d, int n, std::uint32_t sca) {
    // Stays 0 in a build without SSE2, and blend_row then does the whole row with the one-pixel
    // rule.
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i alpha_byte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i k = _mm_set1_epi16(short(sca));
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // This shortcut holds for any constant alpha, since zero scaled is still zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF) continue;
        auto* dp = reinterpret_cast<__m128i*>(d + i);
        // Only valid at sca 255: with a smaller constant alpha an opaque pixel becomes translucent
        // and the destination shows through.
        if (sca == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, alpha_byte), alpha_byte)) == 0xFFFF) {
            _mm_storeu_si128(dp, sv);
            continue;
        }
        __m128i s_lo = _mm_unpacklo_epi8(sv, zero), s_hi = _mm_unpackhi_epi8(sv, zero);
        if (sca != 255) {
            s_lo = mul_div255(s_lo, k);
            s_hi = mul_div255(s_hi, k);
            // sv is added to the destination at the end, so it must be rebuilt from the scaled
            // lanes. The values are at most 255, so packing loses nothing.
            sv = _mm_packus_epi16(s_lo, s_hi);
        }
        const __m128i dv = _mm_loadu_si128(dp);
        // Taken from s_lo and s_hi after the scaling, so the constant alpha also counts in the
        // destination's weight.
        const __m128i inv_lo = _mm_sub_epi16(full, alpha_lanes(s_lo));
        const __m128i inv_hi = _mm_sub_epi16(full, alpha_lanes(s_hi));
        const __m128i t_lo = mul_div255(_mm_unpacklo_epi8(dv, zero), inv_lo);
        const __m128i t_hi = mul_div255(_mm_unpackhi_epi8(dv, zero), inv_hi);
        // Saturating: a source channel above its alpha stops at 255.
        _mm_storeu_si128(dp, _mm_adds_epu8(sv, _mm_packus_epi16(t_lo, t_hi)));
    }
#endif
    return i;
}

}  // namespace

#if defined(__x86_64__)
// The same eight pixels at a time where the processor has AVX2.
PELISK_AVX2_BEGIN
namespace {

inline __m256i mul_div255(__m256i x, __m256i f) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

inline __m256i alpha_lanes(__m256i px16) {
    // These shuffles work within each 128-bit half, so the pattern of the four-pixel form serves
    // unchanged for four pixels.
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

int blend_groups_avx2(const std::uint32_t* s, std::uint32_t* d, int n, std::uint32_t sca) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i alpha_byte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i k = _mm256_set1_epi16(short(sca));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // testz gives 1 when sv AND sv has no bit set, which means that all eight pixels are zero.
        if (_mm256_testz_si256(sv, sv)) continue;
        auto* dp = reinterpret_cast<__m256i*>(d + i);
        // The mask has one bit for each of the 32 bytes; with all of them set it reads as -1 in an
        // int.
        if (sca == 255 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(sv, alpha_byte), alpha_byte)) == -1) {
            _mm256_storeu_si256(dp, sv);
            continue;
        }
        // Unpacking works within each 128-bit half: s_lo gets pixels 0, 1, 4, 5 and s_hi gets 2,
        // 3, 6, 7. packus works by halves too and puts them back in order, so no permute is
        // needed, but the two must stay paired.
        __m256i s_lo = _mm256_unpacklo_epi8(sv, zero), s_hi = _mm256_unpackhi_epi8(sv, zero);
        if (sca != 255) {
            s_lo = mul_div255(s_lo, k);
            s_hi = mul_div255(s_hi, k);
            sv = _mm256_packus_epi16(s_lo, s_hi);
        }
        const __m256i dv = _mm256_loadu_si256(dp);
        const __m256i t_lo = mul_div255(_mm256_unpacklo_epi8(dv, zero), _mm256_sub_epi16(full, alpha_lanes(s_lo)));
        const __m256i t_hi = mul_div255(_mm256_unpackhi_epi8(dv, zero), _mm256_sub_epi16(full, alpha_lanes(s_hi)));
        _mm256_storeu_si256(dp, _mm256_adds_epu8(sv, _mm256_packus_epi16(t_lo, t_hi)));
    }
    return i;
}

}  // namespace
PELISK_AVX2_END
#endif

namespace {

// A row of premultiplied pixels over a row of destination pixels, with the constant alpha
// sca applied to the source first: eight, then four pixels at a time, the rest one by one.
void blend_row(const std::uint32_t* s, std::uint32_t* d, int n, std::uint32_t sca) {
    // i counts the pixels done, and each stage starts where the one before stopped. With AVX2 a
    // row of 23 splits into 16, then 4, then 3 single pixels. The stages must round alike, or a
    // pixel's colour would depend on its place in the row.
    int i = 0;
#if defined(__x86_64__)
    if (avx2_enabled()) i = blend_groups_avx2(s, d, n, sca);
#endif
    i += blend_groups_sse2(s + i, d + i, n - i, sca);
    for (; i < n; ++i) d[i] = blend_pixel(s[i], d[i], sca, true);
}

}  // namespace

}  // namespace win::detail

namespace win {

using namespace detail;

// The target is cut to the clip box, source pixels are made available as 32-bit rows for just that
// part, and each piece of the clip region is then blended row by row. Invalid arguments give
// FALSE; a call that has nothing to draw gives TRUE.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
                int src_width, int src_height, BLENDFUNCTION blend) {
    DcObject* d = find_dc(dest);
    DcObject* s = find_dc(src);
    if (!d || !s) return FALSE;
    if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
        (blend.AlphaFormat & ~AC_SRC_ALPHA) != 0)
        return FALSE;
    // Negative sizes are refused, so there is no mirroring here, and the divisions by width and
    // height further down see positive values only.
    if (width < 0 || height < 0 || src_width < 0 || src_height < 0) return FALSE;
    const POINT sp = to_device(*s, x_src, y_src);
    // The source rectangle must lie inside the source, as Windows insists.
    if (sp.x < s->area.left || sp.y < s->area.top ||
        (long long)sp.x + src_width > s->area.right ||
        (long long)sp.y + src_height > s->area.bottom)
        return FALSE;
    // Comes after the bounds check, so an empty blend whose source position lies outside the
    // source still fails.
    if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return TRUE;
    if (!s->view.valid() || !d->view.valid()) return TRUE;
    const std::uint32_t sca = blend.SourceConstantAlpha;
    const bool per_pixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // With a constant alpha of 0 both rules give back the destination unchanged, so the work can
    // be skipped.
    if (sca == 0) return TRUE;

    const POINT dp = to_device(*d, x, y);
    const RECT box = d->clip_region.box();
    // The far edges are summed in 64 bits, because position plus size may exceed an int before the
    // clip box limits it.
    const RECT vis{int(std::max<long long>(dp.x, box.left)), int(std::max<long long>(dp.y, box.top)),
                   int(std::min<long long>((long long)dp.x + width, box.right)),
                   int(std::min<long long>((long long)dp.y + height, box.bottom))};
    if (vis.left >= vis.right || vis.top >= vis.bottom) return TRUE;
    const int vw = vis.right - vis.left, vh = vis.bottom - vis.top;
    const bool stretch = width != src_width || height != src_height;

    // The source pixels of the visible rectangle: read in place for a plain 32-bpp copy,
    // otherwise prepared in a block (stretched, converted, or copied away from shared
    // memory).
    const PixelView sv = s->view;
    const POINT so = s->surface_origin;
    // Source and destination views that start at the same address share their pixels. Reading in
    // place could then pick up pixels this call has already blended, so such a source is copied
    // into the block first.
    const bool same = sv.top == d->view.top;
    const bool in_place = !stretch && !same && sv.bpp == 32;
    std::vector<std::uint32_t> block;
    if (!in_place) {
        block.assign(std::size_t(vw) * std::size_t(vh), 0);
        if (stretch && d->stretch_mode == HALFTONE) {
            // Smooth scaling first, as the DC's stretch mode asks; premultiplied pixels
            // stay premultiplied when averaged.
            DcObject tmp(DcKind::Memory);
            tmp.view.top = reinterpret_cast<std::uint8_t*>(block.data());
            // Rows lie end to end without padding, which is the layout source_row counts on when
            // it indexes the block.
            tmp.view.pitch = std::ptrdiff_t(vw) * 4;
            tmp.view.width = vw;
            tmp.view.height = vh;
            tmp.view.bpp = 32;
            tmp.area = RECT{0, 0, vw, vh};
            tmp.update_clip();
            BlitSource bs;
            bs.view = sv;
            // The surface origin is folded into the start of the view, so sp can be passed on
            // below without adding it again.
            bs.view.top = sv.top + sv.pitch * so.y + std::ptrdiff_t(so.x) * (sv.bpp / 8);
            bs.view.width = s->area.right;
            bs.view.height = s->area.bottom;
            bs.bk_color = s->bk_color;
            // The full target rectangle is passed, placed relative to the visible part, so
            // clipping does not change the scale. With dp.x = 10 and vis.left = 30 it starts at
            // -20, and the block receives only the visible columns.
            raster_blit(tmp, dp.x - vis.left, dp.y - vis.top, width, height, &bs, sp.x, sp.y,
                        src_width, src_height, SRCCOPY, HALFTONE);
        } else {
            std::vector<int> map_x(static_cast<std::size_t>(vw));
            for (int i = 0; i < vw; ++i) {
                const long long k = vis.left - dp.x + i;
                // Takes the source pixel under the centre of the target pixel. Stretching 2 pixels
                // to 4 gives 0, 0, 1, 1 for k = 0 to 3. As k stays below width, the index stays
                // below src_width. The product is formed in 64 bits.
                map_x[std::size_t(i)] = stretch ? int((2 * k + 1) * src_width / (2LL * width)) : int(k);
            }
            std::vector<std::uint32_t> srow(static_cast<std::size_t>(src_width));
            int loaded = -1;
            for (int j = 0; j < vh; ++j) {
                const long long k = vis.top - dp.y + j;
                const int sr = stretch ? int((2 * k + 1) * src_height / (2LL * height)) : int(k);
                // When enlarging, neighbouring target rows often share a source row, which is then
                // loaded once. The start value -1 matches no row, so the first pass does load.
                if (sr != loaded) {
                    load_row(sv, sp.x + so.x, sp.y + so.y + sr, src_width, srow.data());
                    loaded = sr;
                }
                std::uint32_t* out = block.data() + std::size_t(j) * vw;
                for (int i = 0; i < vw; ++i) out[i] = srow[std::size_t(map_x[std::size_t(i)])];
            }
        }
        // Source pixels without an alpha byte count as opaque.
        if (sv.bpp != 32)
            for (auto& px : block) px |= 0xFF000000u;
    }
    // Returns a pointer shifted so that adding a device x gives the source pixel for that column.
    // The caller adds x0 straight away; the pointer by itself need not point at a pixel of the
    // row.
    auto source_row = [&](int yy) -> const std::uint32_t* {
        if (!in_place) return block.data() + std::size_t(yy - vis.top) * vw - vis.left;
        return reinterpret_cast<const std::uint32_t*>(sv.row(sp.y + so.y + (yy - dp.y))) +
               (sp.x + so.x - dp.x);
    };

    std::vector<std::uint32_t> dbuf;
    const POINT dso = d->surface_origin;
    // The region hands over bands: rows y0 up to y1 and columns x0 up to x1, both ends exclusive.
    // Pixels outside the clip region are therefore not touched, even inside its box.
    d->clip_region.for_each_in(vis, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        dbuf.resize(std::size_t(n));
        for (int yy = y0; yy < y1; ++yy) {
            const std::uint32_t* sr = source_row(yy) + x0;
            // A 32-bpp destination is blended directly in its own memory. Other depths go through
            // dbuf: loaded as 32-bit pixels, blended and stored back.
            if (d->view.bpp == 32) {
                auto* out = reinterpret_cast<std::uint32_t*>(d->view.row(yy + dso.y)) + x0 + dso.x;
                if (per_pixel) blend_row(sr, out, n, sca);
                else
                    for (int i = 0; i < n; ++i) out[i] = blend_pixel(sr[i], out[i], sca, false);
                continue;
            }
            load_row(d->view, x0 + dso.x, yy + dso.y, n, dbuf.data());
            if (per_pixel) blend_row(sr, dbuf.data(), n, sca);
            else
                for (int i = 0; i < n; ++i)
                    dbuf[std::size_t(i)] = blend_pixel(sr[i], dbuf[std::size_t(i)], sca, false);
            store_row(d->view, x0 + dso.x, yy + dso.y, n, dbuf.data());
        }
    });
    return TRUE;
}

namespace {

struct Color16 {
    double r, g, b, a;
};

// Channels come in on the 16-bit scale and keep their high byte, so 0xFF00 becomes 0xFF and 0x80FF
// becomes 0x80. The clamp catches values that interpolation pushed out of range.
std::uint32_t pixel_of(double r, double g, double b, double a) {
    auto ch = [](double v) {
        const long c = long(v) >> 8;
        return std::uint32_t(std::clamp<long>(c, 0, 255));
    };
    return (ch(a) << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// px[0] belongs to column x0. The clip region may cut the span into several pieces, and each reads
// from px at its own distance from x0, so the colours stay in their columns.
void write_span(DcObject& dc, int y, int x0, const std::uint32_t* px, int n) {
    const POINT so = dc.surface_origin;
    dc.clip_region.for_each_in(RECT{x0, y, x0 + n, y + 1}, [&](int, int, int a, int b) {
        store_row(dc.view, a + so.x, y + so.y, b - a, px + (a - x0));
    });
}

}  // namespace

// Both rectangle modes build a row of colours and write it through the clip region; the triangle
// mode tests each pixel of the clipped bounding box. Vertices are converted to device coordinates
// first, so the interpolation runs over device pixels.
BOOL GradientFill(HDC h, const TRIVERTEX* v, ULONG nv, const void* mesh, ULONG nmesh,
                  ULONG mode) {
    DcObject* dc = find_dc(h);
    if (!dc || !v || !mesh || nv == 0 || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
    if (!dc->view.valid()) return TRUE;
    const RECT box = dc->clip_region.box();
    std::vector<std::uint32_t> line;
    if (mode != GRADIENT_FILL_TRIANGLE) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        // The whole mesh is checked before anything is drawn, so a bad index in a later rectangle
        // does not leave earlier ones painted.
        for (ULONG m = 0; m < nmesh; ++m) {
            if (rects[m].UpperLeft >= nv || rects[m].LowerRight >= nv) return FALSE;
        }
        for (ULONG m = 0; m < nmesh; ++m) {
            // These are copies: the swap below exchanges the colours for this rectangle and leaves
            // the caller's vertices alone.
            TRIVERTEX a = v[rects[m].UpperLeft], b = v[rects[m].LowerRight];
            const POINT pa = to_device(*dc, a.x, a.y), pb = to_device(*dc, b.x, b.y);
            // The colour runs from the vertex with the smaller coordinate to the other.
            const bool horizontal = mode == GRADIENT_FILL_RECT_H;
            const bool swap = horizontal ? pa.x > pb.x : pa.y > pb.y;
            if (swap) std::swap(a, b);
            const RECT r{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x),
                         std::max(pa.y, pb.y)};
            RECT vis;
            // An empty rectangle has no intersection and is skipped here, which also keeps len,
            // the divisor below, above zero.
            if (!IntersectRect(&vis, &r, &box)) continue;
            const long long len = horizontal ? (long long)r.right - r.left : (long long)r.bottom - r.top;
            auto color_at = [&](long long i) {
                auto lerp = [&](COLOR16 c0, COLOR16 c1) {
                    // Multiplies before dividing, in 64 bits, to keep the precision. From 0 to
                    // 0xFF00 over 8 columns, column 7 gets 57120, which is stored as 0xDF; the end
                    // colour itself would fall on the excluded edge.
                    return double(c0 + (static_cast<long long>(c1) - c0) * i / len);
                };
                return pixel_of(lerp(a.Red, b.Red), lerp(a.Green, b.Green), lerp(a.Blue, b.Blue),
                                lerp(a.Alpha, b.Alpha));
            };
            const int n = vis.right - vis.left;
            line.resize(std::size_t(n));
            if (horizontal) {
                // Counted from the unclipped left edge, so a partly hidden rectangle shows the
                // same colours in the columns that remain.
                for (int i = 0; i < n; ++i) line[std::size_t(i)] = color_at((long long)vis.left + i - r.left);
                for (int yy = vis.top; yy < vis.bottom; ++yy) write_span(*dc, yy, vis.left, line.data(), n);
            } else {
                for (int yy = vis.top; yy < vis.bottom; ++yy) {
                    std::fill(line.begin(), line.end(), color_at((long long)yy - r.top));
                    write_span(*dc, yy, vis.left, line.data(), n);
                }
            }
        }
        return TRUE;
    }
    const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG m = 0; m < nmesh; ++m)
        if (tris[m].Vertex1 >= nv || tris[m].Vertex2 >= nv || tris[m].Vertex3 >= nv) return FALSE;
    for (ULONG m = 0; m < nmesh; ++m) {
        const TRIVERTEX* t[3] = {&v[tris[m].Vertex1], &v[tris[m].Vertex2], &v[tris[m].Vertex3]};
        POINT p[3];
        for (int k = 0; k < 3; ++k) p[k] = to_device(*dc, t[k]->x, t[k]->y);
        // Twice the signed area, as a cross product in doubles because integer coordinates could
        // overflow. Its sign tells the winding, and its size later turns edge values into weights.
        const double area = (double(p[1].x) - p[0].x) * (double(p[2].y) - p[0].y) -
                            (double(p[2].x) - p[0].x) * (double(p[1].y) - p[0].y);
        // Corners on one line enclose no pixels, and their area of 0 would be a divisor below.
        if (area == 0) continue;
        // Orient counter-clockwise in y-down space so the edge tests share one sign.
        int o[3] = {0, 1, 2};
        if (area < 0) std::swap(o[1], o[2]);
        // Positions and vertices are reordered by the same permutation, so each corner keeps its
        // own colour.
        const POINT q[3] = {p[o[0]], p[o[1]], p[o[2]]};
        const TRIVERTEX* tv[3] = {t[o[0]], t[o[1]], t[o[2]]};
        const double A = std::fabs(area);
        RECT r{std::min({q[0].x, q[1].x, q[2].x}), std::min({q[0].y, q[1].y, q[2].y}),
               add_saturated(std::max({q[0].x, q[1].x, q[2].x}), 1),
               add_saturated(std::max({q[0].y, q[1].y, q[2].y}), 1)};
        RECT vis;
        if (!IntersectRect(&vis, &r, &box)) continue;
        // Edge k runs from vertex k to k+1; a pixel centre exactly on an edge belongs to the
        // triangle only for top and left edges, so neighbouring triangles never overlap.
        auto edge = [&](int k, double px, double py) {
            const POINT& a = q[k];
            const POINT& b = q[(k + 1) % 3];
            // Positive on the inner side of the edge, zero on it, and equal to twice the area of
            // the triangle the point forms with the edge.
            return (double(b.x) - a.x) * (py - a.y) - (double(b.y) - a.y) * (px - a.x);
        };
        auto top_left = [&](int k) {
            const POINT& a = q[k];
            const POINT& b = q[(k + 1) % 3];
            const long dy = long(b.y) - a.y, dx = long(b.x) - a.x;
            // With this winding a top edge runs to the right and a left edge runs upwards, towards
            // smaller y. The same edge seen from a neighbouring triangle runs the other way, so
            // just one of the two claims the pixels on it.
            return (dy == 0 && dx > 0) || dy < 0;
        };
        line.resize(std::size_t(vis.right - vis.left));
        for (int yy = vis.top; yy < vis.bottom; ++yy) {
            int run = -1;
            // Goes one step past the last visible column, where inside stays false, so a run that
            // reaches the right border is still written.
            for (int xx = vis.left; xx <= vis.right; ++xx) {
                bool inside = false;
                double w[3] = {0, 0, 0};
                if (xx < vis.right) {
                    inside = true;
                    for (int k = 0; k < 3; ++k) {
                        const double e = edge(k, xx, yy);
                        if (e < 0 || (e == 0 && !top_left(k))) { inside = false; break; }
                        // Edge k joins vertices k and k + 1, so its value belongs to vertex k + 2.
                        // For corners (0,0), (8,0), (0,8) the area value is 64; at (2,2) the edges
                        // give 16, 32 and 16, so the weights are 1/2, 1/4 and 1/4.
                        w[(k + 2) % 3] = e / A;  // weight of the vertex opposite edge k
                    }
                }
                if (inside) {
                    if (run < 0) run = xx;
                    double c[4] = {0, 0, 0, 0};
                    for (int k = 0; k < 3; ++k) {
                        c[0] += w[k] * tv[k]->Red;
                        c[1] += w[k] * tv[k]->Green;
                        c[2] += w[k] * tv[k]->Blue;
                        c[3] += w[k] * tv[k]->Alpha;
                    }
                    // The small addition makes up for rounding in the weighted sum: a result just
                    // under 0xFF00 would otherwise be cut down to 0xFE. Pixels are stored from the
                    // start of the run, as write_span expects.
                    line[std::size_t(xx - run)] = pixel_of(c[0] + 1e-6, c[1] + 1e-6, c[2] + 1e-6, c[3] + 1e-6);
                } else if (run >= 0) {
                    // xx is the first column outside the run, so the length is xx - run, and
                    // resetting run lets the next inside pixel begin a new one.
                    write_span(*dc, yy, run, line.data(), xx - run);
                    run = -1;
                }
            }
        }
    }
    return TRUE;
}

}  // namespace win
