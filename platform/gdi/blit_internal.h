#pragma once
// The raster engine shared by the blits, the fills and the DIB transfers.

#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/dc_internal.h"

namespace win::detail {

// Applies ternary raster operation `code` (the index byte of a ROP3) over n pixels:
// d[i] = f(p[i] or p_solid, s[i], d[i]). p may be null (then p_solid is used); s may be
// null for operations that do not read the source.
void apply_rop3(std::uint8_t code, const std::uint32_t* p, std::uint32_t p_solid,
                const std::uint32_t* s, std::uint32_t* d, int n);
// Binary raster operation of pens (R2_*) with a solid pen pixel.
void apply_rop2(int rop2, std::uint32_t pen, std::uint32_t* d, int n);
// d[0..n) = v. The compiler leaves a plain fill loop a pixel a time at this build's level;
// brushes, pens and clears fill a row sixteen bytes at a time.
inline void fill_pixels(std::uint32_t* d, int n, std::uint32_t v) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(v));
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), four);
#endif
    for (; i < n; ++i) d[i] = v;
}

bool rop_uses_source(DWORD rop);
bool rop_uses_pattern(DWORD rop);

// A brush as pixels for one DC: solid (one value) or a pattern anchored at the brush origin.
struct Pattern {
    bool none = false;  // null brush: nothing is painted
    bool solid = true;
    std::uint32_t color = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // already mapped through the DC's colours
    POINT origin;
    // Fills out[0..n) with the pattern of device row y from device column x.
    void row(int x, int y, int n, std::uint32_t* out) const;
};
Pattern make_pattern(const DcObject& dc, HBRUSH brush);

// The pixel a COLORREF becomes on this DC's surface (the nearest table colour on indexed
// surfaces, so that read-modify-write operations see what is stored).
std::uint32_t surface_pixel(const DcObject& dc, COLORREF c);

// The source of a blit: a view and, for colour conversions, its DC's background colour.
struct BlitSource {
    PixelView view;
    COLORREF bk_color = RGB(255, 255, 255);  // colour -> mono: this colour becomes white
};

// The source side of a blit from a DC: its pixels from its own device origin, limited to
// its own area.
BlitSource source_of(const DcObject& s);

// Copies with stretching from src rectangle (sx, sy, sw, sh) of the view to the device
// rectangle (dx, dy, dw, dh) of dc, with raster operation rop and stretch mode `mode`;
// negative sizes mirror. Source pixels outside the view leave the destination as it was.
bool raster_blit(DcObject& dc, int dx, int dy, int dw, int dh, const BlitSource* src, int sx,
                 int sy, int sw, int sh, DWORD rop, int mode);

// Runs rop over a device rectangle with the DC's brush (PatBlt).
void pattern_fill(DcObject& dc, const RECT& device_rect, const Pattern& pat, DWORD rop);

}  // namespace win::detail
