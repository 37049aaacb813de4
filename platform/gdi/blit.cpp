// Raster operations, brushes as pixels, and the blit engine behind BitBlt, StretchBlt,
// PatBlt and the DIB transfers. Work goes row by row over raw memory; only the indexed
// formats take the slower per-pixel colour matching.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/blit_internal.h"

namespace win::detail {

namespace {

// Combines source, brush and destination pixels by raster operation and draws the result through a
// device context's clip region. BitBlt, StretchBlt and PatBlt map their corners to device
// coordinates and call raster_blit, which settles the geometry and then takes one of three ways:
// pattern_fill without a source, a plain copy at equal size, or a stretch driven by two Axis
// tables. Pixels travel between the steps as 32-bit values with red in bits 16 to 23. Source
// pixels are converted between monochrome and colour before the raster operation, and brush and
// text colours first become ones the surface can hold.
inline std::uint32_t rop3_generic(std::uint8_t code, std::uint32_t p, std::uint32_t s,
                                  std::uint32_t d) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        // The code is a truth table: bit i is the result where pattern, source and destination
        // have the bits of i (4, 2, 1). For 0x88, bits 3 and 7 are set; both need source and
        // destination, with the pattern 0 in one and 1 in the other, which adds up to s & d.
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

}  // namespace

// Compares the truth table's entries for source 0 with those for source 1; if they agree, the
// source has no influence. For 0xCC the two sides are 0x33 and 0x00, so it is used; for 0xF0 both
// are 0x30, so it is not.
bool rop_uses_source(DWORD rop) {
    const unsigned c = (rop >> 16) & 0xFF;
    return ((c >> 2) & 0x33) != (c & 0x33);
}

// The upper half of the truth table is for pattern 1, the lower for pattern 0. 0x5A has halves 5
// and A and so needs the brush; 0xCC has equal halves and does not.
bool rop_uses_pattern(DWORD rop) {
    const unsigned c = (rop >> 16) & 0xFF;
    return ((c >> 4) & 0x0F) != (c & 0x0F);
}

// Works in place on d. A null p means that the solid colour ps stands for the whole pattern row. s
// may be null just for codes that do not depend on the source, because the loops for the source
// codes read it unchecked.
void apply_rop3(std::uint8_t code, const std::uint32_t* p, std::uint32_t ps,
                const std::uint32_t* s, std::uint32_t* d, int n) {
    switch (code) {
    // memcpy needs s and d to be separate memory. raster_blit sees to that by passing its own row
    // buffer as the source.
    case 0xCC: std::memcpy(d, s, std::size_t(n) * 4); return;             // SRCCOPY
    case 0x88: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;          // SRCAND
    case 0xEE: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;          // SRCPAINT
    case 0x66: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;          // SRCINVERT
    case 0x44: for (int i = 0; i < n; ++i) d[i] = s[i] & ~d[i]; return;   // SRCERASE
    case 0x33: for (int i = 0; i < n; ++i) d[i] = ~s[i]; return;          // NOTSRCCOPY
    case 0x22: for (int i = 0; i < n; ++i) d[i] &= ~s[i]; return;         // 0x220326
    case 0x11: for (int i = 0; i < n; ++i) d[i] = ~(s[i] | d[i]); return; // NOTSRCERASE
    case 0x55: for (int i = 0; i < n; ++i) d[i] = ~d[i]; return;          // DSTINVERT
    case 0x00: fill_pixels(d, n, 0u); return;                             // BLACKNESS
    case 0xFF: fill_pixels(d, n, 0xFFFFFFFFu); return;                    // WHITENESS
    case 0xAA: return;                                                    // D
    case 0xF0:                                                            // PATCOPY
        if (p) std::memcpy(d, p, std::size_t(n) * 4);
        else fill_pixels(d, n, ps);
        return;
    case 0x5A:                                                            // PATINVERT
        if (p) for (int i = 0; i < n; ++i) d[i] ^= p[i];
        else for (int i = 0; i < n; ++i) d[i] ^= ps;
        return;
    default: break;
    }
    // Codes without a loop of their own are evaluated bit by bit. A missing source counts as 0,
    // which cannot change the result of a code that ignores it.
    for (int i = 0; i < n; ++i) d[i] = rop3_generic(code, p ? p[i] : ps, s ? s[i] : 0, d[i]);
}

void apply_rop2(int rop2, std::uint32_t pen, std::uint32_t* d, int n) {
    switch (rop2) {
    case R2_COPYPEN: fill_pixels(d, n, pen); return;
    case R2_XORPEN: for (int i = 0; i < n; ++i) d[i] ^= pen; return;
    case R2_NOP: return;
    default: break;
    }
    // ROP2 codes start at 1, so one less gives a four-entry truth table with the pen as bit 1 and
    // the destination as bit 0 of the entry number. R2_MASKPEN is 9, which gives 8: only entry 3
    // is set, so the result is pen & destination. The mask keeps any other value within 16 codes.
    const unsigned idx = unsigned(rop2 - 1) & 15;
    for (int i = 0; i < n; ++i) {
        std::uint32_t r = 0;
        const std::uint32_t dd = d[i];
        for (int k = 0; k < 4; ++k)
            if (idx & (1u << k)) r |= ((k & 2) ? pen : ~pen) & ((k & 1) ? dd : ~dd);
        d[i] = r;
    }
}

// Gives the colour that the surface can really show. On an indexed surface this is the nearest
// table entry, so that raster operations combine with a colour that exists there and not with one
// that is rounded afterwards.
std::uint32_t surface_pixel(const DcObject& dc, COLORREF c) {
    const std::uint32_t px = to_pixel(c);
    if (dc.view.bpp > 8 || !dc.view.colors) return px;
    const int idx = nearest_index(dc.view.colors, dc.view.color_count, px);
    const RGBQUAD& q = dc.view.colors[idx];
    return (std::uint32_t(q.rgbRed) << 16) | (std::uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

void Pattern::row(int x, int y, int n, std::uint32_t* out) const {
    if (solid) {
        std::fill(out, out + n, color);
        return;
    }
    // The pattern is anchored at the brush origin, so neighbouring fills join without a seam. In
    // C++ the remainder keeps the sign: with a height of 8, an offset of -3 gives -3, and adding 8
    // gives row 5.
    int py = (y - origin.y) % height;
    if (py < 0) py += height;
    const std::uint32_t* src = pixels.data() + std::size_t(py) * width;
    int px = (x - origin.x) % width;
    if (px < 0) px += width;
    for (int i = 0; i < n; ++i) {
        out[i] = src[px];
        if (++px == width) px = 0;
    }
}

Pattern make_pattern(const DcObject& dc, HBRUSH brush) {
    Pattern pat;
    auto* b = lookup<BrushObject>(brush.id, OBJ_BRUSH);
    // An unknown brush handle is treated like the null brush: nothing is drawn for operations that
    // need a pattern.
    if (!b || b->style == BS_NULL) {
        pat.none = true;
        return pat;
    }
    pat.origin = dc.brush_origin;
    if (b->style == BS_PATTERN && b->pattern_width > 0 && b->pattern_height > 0) {
        pat.solid = false;
        pat.width = b->pattern_width;
        pat.height = b->pattern_height;
        pat.pixels.resize(b->pattern.size());
        // A monochrome pattern takes the DC's text colour for 0 bits and its background
        // colour for 1 bits.
        const std::uint32_t fg = surface_pixel(dc, dc.text_color);
        const std::uint32_t bg = surface_pixel(dc, dc.bk_color);
        // The stored pattern is resolved against this DC now, so a Pattern holds for the DC's
        // present colours and surface and should be rebuilt once they change.
        for (std::size_t i = 0; i < b->pattern.size(); ++i)
            pat.pixels[i] = b->mono ? (b->pattern[i] ? bg : fg)
                                    : surface_pixel(dc, to_colorref(b->pattern[i]));
        return pat;
    }
    // A DC brush has no colour of its own that counts; the colour is read from the DC at each use.
    // A pattern brush with an empty size also ends up here and paints as a solid colour.
    pat.color = surface_pixel(dc, b->dc_brush ? dc.dc_brush_color : b->color);
    return pat;
}

void pattern_fill(DcObject& dc, const RECT& r, const Pattern& pat, DWORD rop) {
    // A null brush stops just the operations that need it. BLACKNESS or DSTINVERT still draw.
    if (pat.none && rop_uses_pattern(rop)) return;
    if (!dc.view.valid()) return;
    const std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
    // Clip runs are in device coordinates. Adding the surface origin turns them into positions in
    // the view's memory, and each access below needs it.
    const POINT so = dc.surface_origin;
    std::vector<std::uint32_t> dbuf, pbuf;
    const bool fast32 = dc.view.bpp == 32;
    dc.clip_region.for_each_in(r, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        // A solid brush on 32 bpp fills the rows where they lie: no rows of pixels.
        if (std::size_t(n) > dbuf.size() && !(fast32 && pat.solid)) {
            // The buffers grow together and do not shrink, so the size of dbuf speaks for both
            // over the whole region.
            dbuf.resize(std::size_t(n));
            pbuf.resize(std::size_t(n));
        }
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* p = nullptr;
            if (!pat.solid) {
                pat.row(x0, y, n, pbuf.data());
                p = pbuf.data();
            }
            if (fast32) {
                auto* row = reinterpret_cast<std::uint32_t*>(dc.view.row(y + so.y)) + x0 + so.x;
                // The pixels are changed directly in the surface. The source is passed as null, so
                // this function must not be called with an operation that reads one.
                if (code == 0xF0 && pat.solid) fill_pixels(row, n, pat.color);
                else apply_rop3(code, p, pat.color, nullptr, row, n);
                continue;
            }
            if (code == 0xF0) {
                // A plain pattern copy never needs the old pixels.
                if (p) std::copy_n(p, n, dbuf.data());
                else fill_pixels(dbuf.data(), n, pat.color);
            } else {
                // Other operations may depend on what is already there, so the old pixels are read
                // before they are combined and written back.
                load_row(dc.view, x0 + so.x, y + so.y, n, dbuf.data());
                apply_rop3(code, p, pat.color, nullptr, dbuf.data(), n);
            }
            store_row(dc.view, x0 + so.x, y + so.y, n, dbuf.data());
        }
    });
}

void fill_device_rect(DcObject& dc, const RECT& r, COLORREF color, bool use_rop2) {
    if (!dc.view.valid()) return;
    const std::uint32_t px = surface_pixel(dc, color);
    // Without use_rop2 the fill ignores the DC's drawing mode and simply overwrites.
    const int rop2 = use_rop2 ? dc.rop2 : R2_COPYPEN;
    if (rop2 == R2_NOP) return;
    const POINT so = dc.surface_origin;
    // 32-bpp rows are changed where they lie; other depths go through a row of pixels.
    std::vector<std::uint32_t> buf;
    dc.clip_region.for_each_in(r, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        if (dc.view.bpp == 32) {
            for (int y = y0; y < y1; ++y)
                apply_rop2(rop2, px, reinterpret_cast<std::uint32_t*>(dc.view.row(y + so.y)) + x0 + so.x, n);
            return;
        }
        if (buf.size() < std::size_t(n)) buf.resize(std::size_t(n));
        for (int y = y0; y < y1; ++y) {
            load_row(dc.view, x0 + so.x, y + so.y, n, buf.data());
            apply_rop2(rop2, px, buf.data(), n);
            store_row(dc.view, x0 + so.x, y + so.y, n, buf.data());
        }
    });
}

namespace {

using i64 = long long;

// One axis of a stretch over the destination indexes [from, to) that can show: where each
// one's source comes from.
struct Axis {
    // Destination index held in slot 0 of the tables. Indexes count from the left or top edge of
    // the destination rectangle, so slot = index - from.
    i64 from = 0;
    std::vector<int> nearest;                // source index, or -1 outside the source
    std::vector<std::pair<int, int>> range;  // [a, b) source range (AND/OR shrinking)
    struct Tap { int index; float weight; };
    std::vector<std::vector<Tap>> taps;      // HALFTONE
    // Half-open, and all indexes in between have a source too, since the source position runs
    // steadily one way along the axis. Callers must stay within it: outside, nearest holds -1.
    i64 lo = 0, hi = 0;                      // destination indexes with a valid source
    int near(i64 i) const { return nearest[std::size_t(i - from)]; }
};

// Expects lengths already made positive, with mirroring told by the flag, and dlen above 0, since
// it is a divisor. s0 may be negative and s0 + slen may pass `limit`; destination indexes whose
// source falls outside get no entry.
Axis make_axis(i64 s0, i64 slen, i64 dlen, bool mirror, int limit, int mode, i64 from, i64 to) {
    Axis a;
    a.from = from;
    const std::size_t n = std::size_t(to - from);
    a.nearest.assign(n, -1);
    const bool shrink = slen > dlen;
    // Ranges are built just for an axis that shrinks, and taps for one that changes size at all.
    // The two axes can therefore differ, and raster_blit has to cope with one of them having an
    // empty table.
    const bool ranges = shrink && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    const bool half = mode == HALFTONE && slen != dlen;
    if (ranges) a.range.resize(n);
    if (half) a.taps.resize(n);
    const i64 vlo = std::max<i64>(0, s0), vhi = std::min<i64>(limit, s0 + slen);
    // Starts inside out, so that the first valid index sets both ends. If none turns up, the test
    // at the end makes the interval empty.
    a.lo = to;
    a.hi = from;
    if (vlo >= vhi) { a.lo = a.hi = from; return a; }
    const double scale = double(slen) / double(dlen);
    for (i64 i = from; i < to; ++i) {
        const std::size_t slot = std::size_t(i - from);
        const i64 k = mirror ? dlen - 1 - i : i;
        // Destination pixel centres sample the source. Products stay far inside 64 bits:
        // both factors are below 2^32.
        const i64 src = s0 + (static_cast<__int128>(2 * k + 1) * slen) / (2 * dlen);
        // src takes the middle of the destination pixel: 10 source pixels onto 4 give 1, 3, 6 and
        // 8. Where it falls outside the bitmap the slot keeps its -1.
        if (src < vlo || src >= vhi) continue;
        a.nearest[slot] = int(src);
        a.lo = std::min(a.lo, i);
        a.hi = std::max(a.hi, i + 1);
        if (ranges) {
            // The source run covered by this pixel. For 10 onto 4, k = 1 gives 10 / 4 = 2 and 20 /
            // 4 = 5, so [2, 5). The clamps below keep it inside the bitmap and at least one pixel
            // long.
            i64 r0 = s0 + i64((static_cast<__int128>(k) * slen) / dlen);
            i64 r1 = s0 + i64((static_cast<__int128>(k + 1) * slen) / dlen);
            r0 = std::clamp(r0, vlo, vhi - 1);
            r1 = std::clamp(std::max(r1, r0 + 1), r0 + 1, vhi);
            // A shrink of absurd proportions reads a bounded stretch of source per pixel.
            r1 = std::min(r1, r0 + 4096);
            a.range[slot] = {int(r0), int(r1)};
        }
        if (half) {
            auto& t = a.taps[slot];
            if (shrink) {
                // Shrinking weighs source pixels by the share of the destination pixel they cover.
                // For 10 onto 4, k = 1 spans 2.5 to 5: pixels 2, 3 and 4 overlap by 0.5, 1 and 1,
                // and dividing by the scale 2.5 gives 0.2, 0.4 and 0.4.
                const double f0 = double(k) * scale, f1 = double(k + 1) * scale;
                const i64 j0 = i64(std::floor(f0)), j1 = std::min(i64(std::ceil(f1)), j0 + 4096);
                for (i64 j = j0; j < j1; ++j) {
                    const double w = std::min<double>(double(j + 1), f1) - std::max<double>(double(j), f0);
                    if (w <= 0) continue;
                    // Pixels beyond the edge are replaced by the nearest one inside and not
                    // dropped. Their weight is kept, so edges do not darken.
                    t.push_back({int(std::clamp(s0 + j, vlo, vhi - 1)), float(w / scale)});
                }
            } else {
                // Enlarging blends the two source pixels around the centre. For 2 onto 4, k = 1
                // gives c = 0.25, so pixel 0 counts 0.75 and pixel 1 counts 0.25. For k = 0, c is
                // -0.25 and both taps clamp to the first pixel.
                const double c = (double(k) + 0.5) * scale - 0.5;
                const i64 j = i64(std::floor(c));
                const double f = c - double(j);
                t.push_back({int(std::clamp(s0 + j, vlo, vhi - 1)), float(1 - f)});
                t.push_back({int(std::clamp(s0 + j + 1, vlo, vhi - 1)), float(f)});
            }
        }
    }
    if (a.lo > a.hi) a.lo = a.hi = from;
    return a;
}

// A private copy of a source rectangle, for blits whose source and destination share
// memory.
struct Snapshot {
    std::vector<std::uint32_t> pixels;
    // Points into `pixels`, so both must stay alive together.
    PixelView view;
};

// Saturates instead of wrapping, so a far-off edge stays on its own side of the clip box when cast
// to int.
int clamp_int(i64 v) { return int(std::clamp<i64>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

bool raster_blit(DcObject& dc, int dx_, int dy_, int dw_, int dh_, const BlitSource* src,
                 int sx_, int sy_, int sw_, int sh_, DWORD rop, int mode) {
    const std::uint8_t code = std::uint8_t((rop >> 16) & 0xFF);
    const bool use_s = rop_uses_source(rop);
    const bool use_p = rop_uses_pattern(rop);
    // A missing source and, further down, a source of zero size are the failures. A destination
    // that is empty, clipped away or without a valid view counts as success, as does a null brush.
    if (use_s && (!src || !src->view.valid())) return false;
    if (!dc.view.valid()) return true;
    // Geometry in 64 bits: callers may pass anything, and far-off rectangles are simply
    // clipped.
    i64 dx = dx_, dy = dy_, dw = dw_, dh = dh_, sx = sx_, sy = sy_, sw = sw_, sh = sh_;
    bool mirror_x = false, mirror_y = false;
    // A negative size runs leftwards from the start: x 100 with width -20 becomes x 80, width 20,
    // mirrored.
    if (dw < 0) { dx += dw; dw = -dw; mirror_x = !mirror_x; }
    if (dh < 0) { dy += dh; dh = -dh; mirror_y = !mirror_y; }
    if (use_s) {
        // Each negative size toggles the flag, so a source and a destination that are both
        // negative cancel out and the copy is not mirrored.
        if (sw < 0) { sx += sw; sw = -sw; mirror_x = !mirror_x; }
        if (sh < 0) { sy += sh; sh = -sh; mirror_y = !mirror_y; }
        if (sw == 0 || sh == 0) return false;
    }
    if (dw == 0 || dh == 0) return true;
    const RECT box = dc.clip_region.box();
    // The destination is cut to the clip box while still in 64 bits. The tables and loops below
    // are sized by this visible part, not by the size the caller asked for.
    const RECT vis{clamp_int(std::max<i64>(dx, box.left)), clamp_int(std::max<i64>(dy, box.top)),
                   clamp_int(std::min<i64>(dx + dw, box.right)),
                   clamp_int(std::min<i64>(dy + dh, box.bottom))};
    if (vis.left >= vis.right || vis.top >= vis.bottom) return true;

    Pattern pat;
    if (use_p) {
        pat = make_pattern(dc, dc.brush);
        if (pat.none) return true;
    }
    if (!use_s) {
        // Without a source there is nothing to scale, and the visible rectangle is filled
        // directly.
        pattern_fill(dc, vis, pat, rop);
        return true;
    }

    const POINT so = dc.surface_origin;
    std::vector<std::uint32_t> dbuf, sbuf, pbuf, tbuf;
    PixelView sv = src->view;
    const bool identity = sw == dw && sh == dh && !mirror_x && !mirror_y;

    // The source rows and columns that can show.
    i64 need_x0 = 0, need_x1 = sv.width, need_y0 = 0, need_y1 = sv.height;
    if (identity) {
        // At equal size, source and destination differ by a fixed shift. With sx 5, dx -10 and the
        // first visible column 0, the first source column needed is 15. Stretches keep the full
        // source range set above.
        need_x0 = std::max<i64>(0, sx + (vis.left - dx));
        need_x1 = std::min<i64>(sv.width, sx + (vis.right - dx));
        need_y0 = std::max<i64>(0, sy + (vis.top - dy));
        need_y1 = std::min<i64>(sv.height, sy + (vis.bottom - dy));
        if (need_x0 >= need_x1 || need_y0 >= need_y1) return true;
    }
    Snapshot snap;
    if (sv.top == dc.view.top) {
        // Same memory: read from a copy so that overlapping rectangles copy correctly.
        const int x0 = int(need_x0), x1 = int(need_x1), y0 = int(need_y0), y1 = int(need_y1);
        // Rows keep the full source width, though just the needed columns are loaded, so that
        // column numbers stay the same in the copy.
        snap.pixels.resize(std::size_t(sv.width) * std::size_t(y1 - y0));
        for (int y = y0; y < y1; ++y)
            load_row(sv, x0, y, x1 - x0, snap.pixels.data() + std::size_t(y - y0) * sv.width + x0);
        const bool mono = sv.mono_ddb;
        snap.view = sv;
        snap.view.bpp = 32;
        // Only rows from y0 on are stored, so the top pointer is set back by y0 rows: row y0 then
        // lands on the first stored pixel, and the code below can go on using the original row
        // numbers. Rows before y0 must not be read through this view.
        snap.view.top = reinterpret_cast<std::uint8_t*>(snap.pixels.data()) -
                        std::ptrdiff_t(y0) * sv.width * 4;
        snap.view.pitch = std::ptrdiff_t(sv.width) * 4;
        snap.view.colors = nullptr;
        snap.view.color_count = 0;
        sv = snap.view;
        sv.mono_ddb = mono;
    }

    // Colour conversions between monochrome device bitmaps and colour surfaces.
    const bool mono_to_color = sv.mono_ddb && !dc.view.mono_ddb;
    // At most one of the two conversions applies. Between two surfaces of the same kind, pixels
    // pass unchanged.
    const bool color_to_mono = !sv.mono_ddb && dc.view.mono_ddb;
    const std::uint32_t fg = surface_pixel(dc, dc.text_color);
    const std::uint32_t bg = surface_pixel(dc, dc.bk_color);
    const std::uint32_t src_bk = to_pixel(src->bk_color);
    auto convert = [&](std::uint32_t* s, int n) {
        // A set bit in a monochrome bitmap takes the destination's background colour and a clear
        // bit its text colour.
        if (mono_to_color)
            for (int i = 0; i < n; ++i) s[i] = (s[i] & 0xFFFFFF) ? bg : fg;
        else if (color_to_mono)
            for (int i = 0; i < n; ++i)
                s[i] = ((s[i] & 0xFFFFFF) == src_bk) ? 0x00FFFFFFu : 0u;
    };
    // The common last step for a row: it expects n converted source pixels in sbuf, fetches the
    // pattern row if the brush is not solid, and applies the operation. x0 and y are device
    // coordinates.
    auto finish_row = [&](int x0, int y, int n) {
        const std::uint32_t* p = nullptr;
        if (use_p && !pat.solid) {
            pat.row(x0, y, n, pbuf.data());
            p = pbuf.data();
        }
        if (dc.view.bpp == 32) {
            auto* row = reinterpret_cast<std::uint32_t*>(dc.view.row(y + so.y)) + x0 + so.x;
            apply_rop3(code, p, pat.color, sbuf.data(), row, n);
        } else if (code == 0xCC) {
            store_row(dc.view, x0 + so.x, y + so.y, n, sbuf.data());
        } else {
            load_row(dc.view, x0 + so.x, y + so.y, n, dbuf.data());
            apply_rop3(code, p, pat.color, sbuf.data(), dbuf.data(), n);
            store_row(dc.view, x0 + so.x, y + so.y, n, dbuf.data());
        }
    };
    // The four buffers share one size, judged by dbuf. Call it before a run is filled, because
    // resizing can move the data and invalidate pointers into it.
    auto grow = [&](int n) {
        if (dbuf.size() < std::size_t(n)) {
            dbuf.resize(std::size_t(n));
            sbuf.resize(std::size_t(n));
            pbuf.resize(std::size_t(n));
            tbuf.resize(std::size_t(n));
        }
    };

    if (identity) {
        // Plain copy: the destination where the source exists.
        const RECT d2{int(dx + (need_x0 - sx)), int(dy + (need_y0 - sy)), int(dx + (need_x1 - sx)),
                      int(dy + (need_y1 - sy))};
        // Whole-byte formats of equal depth can be moved as raw bytes if no conversion is due. A
        // snapshot is 32 bpp, so a 24-bpp surface copied onto itself goes through load_row and
        // store_row instead.
        const bool fast = code == 0xCC && sv.bpp == dc.view.bpp && !mono_to_color &&
                          !color_to_mono && (dc.view.bpp == 32 || dc.view.bpp == 24);
        // Indexed pixels between identical tables go across as indexes.
        const bool raw_indexes = code == 0xCC && same_indexed_format(sv, dc.view);
        const int bytes_pp = dc.view.bpp / 8;
        dc.clip_region.for_each_in(d2, [&](int y0, int y1, int x0, int x1) {
            const int n = x1 - x0;
            grow(n);
            for (int y = y0; y < y1; ++y) {
                // Undoes the shift from source to destination. Both values lie inside the source,
                // because d2 was derived from the clipped source range.
                const int syy = int(sy + (y - dy)), sxx = int(sx + (x0 - dx));
                if (fast) {
                    std::memmove(dc.view.row(y + so.y) + std::size_t(x0 + so.x) * bytes_pp,
                                 sv.row(syy) + std::size_t(sxx) * bytes_pp,
                                 std::size_t(n) * bytes_pp);
                    continue;
                }
                if (raw_indexes) {
                    copy_indexes(sv, sxx, syy, dc.view, x0 + so.x, y + so.y, n);
                    continue;
                }
                load_row(sv, sxx, syy, n, sbuf.data());
                convert(sbuf.data(), n);
                finish_row(x0, y, n);
            }
        });
        return true;
    }

    // Stretching: per-axis tables over the visible part of the destination only.
    const int eff_mode = mode == STRETCH_HALFTONE ? HALFTONE : mode;
    // Tables are built for the visible indexes alone, counted from dx and dy. A huge destination
    // thus costs no more than the part on show.
    const Axis ax = make_axis(sx, sw, dw, mirror_x, sv.width, eff_mode, vis.left - dx, vis.right - dx);
    const Axis ay = make_axis(sy, sh, dh, mirror_y, sv.height, eff_mode, vis.top - dy, vis.bottom - dy);
    if (ax.lo >= ax.hi || ay.lo >= ay.hi) return true;
    // Destination pixels without a source pixel are left out here, so the loops below can use the
    // tables without checking for -1.
    const RECT d2{int(dx + ax.lo), int(dy + ay.lo), int(dx + ax.hi), int(dy + ay.hi)};

    // Source rows as 32-bit pixels, converted once each.
    std::vector<std::uint32_t> srow(static_cast<std::size_t>(sv.width));
    int cached_row = -1;
    // Remembers one converted row. Enlarging reads the same source row for several destination
    // rows in turn, and those are served without loading again. The pointer's contents change on
    // the next call for another row, so use it before asking for one. The full width is loaded,
    // which lets the tables hold plain source columns.
    auto source_row = [&](int r) -> const std::uint32_t* {
        if (r != cached_row) {
            load_row(sv, 0, r, sv.width, srow.data());
            convert(srow.data(), sv.width);
            cached_row = r;
        }
        return srow.data();
    };
    std::vector<float> acc;
    // One axis with taps is enough. A purely mirrored HALFTONE blit has equal lengths, so neither
    // axis has any, and it takes the nearest-pixel branch.
    const bool halftone = eff_mode == HALFTONE && (!ay.taps.empty() || !ax.taps.empty());
    const bool and_or = !ay.range.empty() || !ax.range.empty();

    dc.clip_region.for_each_in(d2, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        grow(n);
        for (int y = y0; y < y1; ++y) {
            const i64 j = y - dy;
            const std::size_t jslot = std::size_t(j - ay.from);
            if (halftone) {
                // Four running sums per pixel, one for each byte, cleared for each destination
                // row.
                acc.assign(std::size_t(n) * 4, 0.f);
                // Stands in for the vertical taps when the height does not change: one source row
                // at full weight.
                const Axis::Tap single{ay.near(j), 1.f};
                const Axis::Tap* rows_begin = ay.taps.empty() ? &single : ay.taps[jslot].data();
                const Axis::Tap* rows_end =
                    ay.taps.empty() ? &single + 1 : rows_begin + ay.taps[jslot].size();
                for (const Axis::Tap* it = rows_begin; it != rows_end; ++it) {
                    const Axis::Tap& tr = *it;
                    const std::uint32_t* s = source_row(tr.index);
                    for (int i = 0; i < n; ++i) {
                        const i64 xi = x0 - dx + i;
                        float* a = &acc[std::size_t(i) * 4];
                        auto add = [&](int idx, float w) {
                            const std::uint32_t px = s[idx];
                            a[0] += w * float(px & 0xFF);
                            a[1] += w * float((px >> 8) & 0xFF);
                            a[2] += w * float((px >> 16) & 0xFF);
                            a[3] += w * float(px >> 24);
                        };
                        if (!ax.taps.empty())
                            for (const auto& tx : ax.taps[std::size_t(xi - ax.from)]) add(tx.index, tr.weight * tx.weight);
                        else add(ax.near(xi), tr.weight);
                    }
                }
                for (int i = 0; i < n; ++i) {
                    const float* a = &acc[std::size_t(i) * 4];
                    auto ch = [](float v) {
                        // Rounding is to the nearest value, and the clamp catches float sums that
                        // end up slightly outside 0 to 255, which would spill into the
                        // neighbouring channel.
                        return std::uint32_t(std::clamp(int(std::lround(v)), 0, 255));
                    };
                    sbuf[std::size_t(i)] = ch(a[0]) | (ch(a[1]) << 8) | (ch(a[2]) << 16) | (ch(a[3]) << 24);
                }
            } else if (and_or) {
                // BLACKONWHITE keeps dark pixels (AND), WHITEONBLACK light ones (OR).
                const bool and_mode = eff_mode == BLACKONWHITE;
                // An axis that does not shrink has no ranges, and its single nearest pixel is
                // treated as a run of one.
                const int r0 = ay.range.empty() ? ay.near(j) : ay.range[jslot].first;
                const int r1 = ay.range.empty() ? r0 + 1 : ay.range[jslot].second;
                // The start value must not affect the result: all ones for AND, all zeros for OR.
                for (int i = 0; i < n; ++i) tbuf[std::size_t(i)] = and_mode ? 0xFFFFFFFFu : 0u;
                for (int r = r0; r < r1; ++r) {
                    const std::uint32_t* s = source_row(r);
                    for (int i = 0; i < n; ++i) {
                        const i64 xi = x0 - dx + i;
                        const std::size_t xslot = std::size_t(xi - ax.from);
                        const int c0 = ax.range.empty() ? ax.near(xi) : ax.range[xslot].first;
                        const int c1 = ax.range.empty() ? c0 + 1 : ax.range[xslot].second;
                        std::uint32_t v = tbuf[std::size_t(i)];
                        // The operation works on the bits of the packed pixel, not on brightness:
                        // dark and light survive exactly for black and white, while other colours
                        // mix bit by bit.
                        for (int c = c0; c < c1; ++c) v = and_mode ? (v & s[c]) : (v | s[c]);
                        tbuf[std::size_t(i)] = v;
                    }
                }
                std::copy_n(tbuf.begin(), n, sbuf.begin());
            } else {
                // The remaining modes, and any axis pair without taps or ranges, take the one
                // nearest source pixel.
                const std::uint32_t* s = source_row(ay.near(j));
                for (int i = 0; i < n; ++i) sbuf[std::size_t(i)] = s[ax.near(x0 - dx + i)];
            }
            finish_row(x0, y, n);
        }
    });
    return true;
}

}  // namespace win::detail

namespace win {

using namespace detail;

// Makes the source DC's own corner (0, 0) the view's first pixel by moving the top pointer by the
// surface origin. The size comes from the DC's area, so raster_blit's source limits follow that
// and not the whole surface. The DC's background colour goes along for conversion to monochrome.
BlitSource detail::source_of(const DcObject& s) {
    BlitSource bs;
    bs.view = s.view;
    if (s.view.valid())
        bs.view.top = s.view.top + s.view.pitch * s.surface_origin.y +
                      std::ptrdiff_t(s.surface_origin.x) * (s.view.bpp / 8);
    bs.view.width = s.area.right;
    bs.view.height = s.area.bottom;
    bs.bk_color = s.bk_color;
    return bs;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
            DWORD rop) {
    DcObject* d = find_dc(dest);
    if (!d) return FALSE;
    // These flags are modifiers outside the operation code in bits 16 to 23, so they are dropped
    // before the code is judged.
    rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
    const POINT dp = to_device(*d, x, y);
    // Without a source in the operation, `src` is not even looked up, so it may be null for calls
    // such as BLACKNESS.
    if (!rop_uses_source(rop))
        return raster_blit(*d, dp.x, dp.y, width, height, nullptr, 0, 0, 0, 0, rop, COLORONCOLOR)
                   ? TRUE : FALSE;
    DcObject* s = find_dc(src);
    if (!s) return FALSE;
    const POINT sp = to_device(*s, x_src, y_src);
    const BlitSource bs = source_of(*s);
    // The same width and height go in twice, so BitBlt does not stretch or mirror: negative sizes
    // flip both sides and cancel out.
    return raster_blit(*d, dp.x, dp.y, width, height, &bs, sp.x, sp.y, width, height, rop,
                       COLORONCOLOR) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src, int y_src,
                int src_width, int src_height, DWORD rop) {
    DcObject* d = find_dc(dest);
    if (!d) return FALSE;
    rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
    const POINT dp = to_device(*d, x, y);
    if (!rop_uses_source(rop))
        return raster_blit(*d, dp.x, dp.y, width, height, nullptr, 0, 0, 0, 0, rop,
                           d->stretch_mode) ? TRUE : FALSE;
    DcObject* s = find_dc(src);
    if (!s) return FALSE;
    const POINT sp = to_device(*s, x_src, y_src);
    const BlitSource bs = source_of(*s);
    // Only the corners were mapped by to_device; the sizes pass as given, and their signs carry
    // the mirroring. A width of 50 with a src_width of -50 flips the picture left to right.
    return raster_blit(*d, dp.x, dp.y, width, height, &bs, sp.x, sp.y, src_width, src_height,
                       rop, d->stretch_mode) ? TRUE : FALSE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    DcObject* d = find_dc(dc);
    if (!d) return FALSE;
    // raster_blit gets a null source below, so an operation that needs one is refused here.
    if (rop_uses_source(rop)) return FALSE;
    const POINT dp = to_device(*d, x, y);
    return raster_blit(*d, dp.x, dp.y, width, height, nullptr, 0, 0, 0, 0, rop, COLORONCOLOR)
               ? TRUE : FALSE;
}

}  // namespace win
