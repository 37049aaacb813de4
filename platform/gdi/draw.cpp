// Pixels, lines and shapes with pens and brushes; rectangle fills, frames, inversion and
// the focus rectangle; region painting; and the coverage blend the text drawing uses.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "platform/gdi/blit_internal.h"

namespace win::detail {

namespace {

// The ROP3 that applies binary operation rop2 with the brush as pen.
DWORD rop3_of_rop2(int rop2) {
    const unsigned idx = unsigned(rop2 - 1) & 15;
    unsigned code = 0;
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 2; ++s)
            for (int d = 0; d < 2; ++d)
                if (idx & (1u << (p * 2 + d))) code |= 1u << (p * 4 + s * 2 + d);
    return DWORD(code) << 16;
}

struct PenInfo {
    bool none = true;
    int width = 1;
    std::uint32_t pixel = 0;
    COLORREF color = 0;
    int dash = PS_SOLID;
    bool inside_frame = false;
    DWORD endcap = PS_ENDCAP_ROUND;
};

PenInfo pen_of(const DcObject& dc) {
    PenInfo info;
    auto* p = static_cast<PenObject*>(find_object(dc.pen.id));
    if (!p || (p->kind() != OBJ_PEN && p->kind() != OBJ_EXTPEN)) return info;
    if (p->dash_style() == int(PS_NULL)) return info;
    info.none = false;
    info.width = std::max(1, p->width);
    info.color = p->dc_pen ? dc.dc_pen_color : p->color;
    info.pixel = surface_pixel(dc, info.color);
    info.dash = p->dash_style();
    if (info.dash == int(PS_INSIDEFRAME)) {
        info.dash = PS_SOLID;
        info.inside_frame = true;
    }
    info.endcap = p->kind() == OBJ_EXTPEN ? (p->style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
    return info;
}

// Sets one device pixel through the DC's ROP2, clipped.
void plot(DcObject& dc, int x, int y, std::uint32_t px, int rop2) {
    if (!dc.clip_region.contains(x, y) || !dc.view.valid()) return;
    const int vx = x + dc.surface_origin.x, vy = y + dc.surface_origin.y;
    std::uint32_t v;
    load_row(dc.view, vx, vy, 1, &v);
    apply_rop2(rop2, px, &v, 1);
    store_row(dc.view, vx, vy, 1, &v);
}

// Dash patterns of the cosmetic styles, in pixels: on, off, on, off ... (steps of three
// pixels: dash 6/2, dot 1/1, dash-dot 3/1/1/1, dash-dot-dot 3/1/1/1/1/1).
const std::vector<int>& dash_pattern(int style) {
    static const std::vector<int> solid{}, dash{18, 6}, dot{3, 3}, dashdot{9, 3, 3, 3},
        dashdotdot{9, 3, 3, 3, 3, 3}, alternate{1, 1};
    switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    case PS_ALTERNATE: return alternate;
    default: return solid;
    }
}

// A one-pixel line from a to b (device), b excluded.
void thin_line(DcObject& dc, POINT a, POINT b, const PenInfo& pen) {
    const int rop2 = dc.rop2;
    const std::vector<int>& pattern = dash_pattern(pen.dash);
    const long long dx = (long long)b.x - a.x, dy = (long long)b.y - a.y;
    const long long steps = std::max(std::llabs(dx), std::llabs(dy));
    if (steps == 0) return;
    if (pattern.empty() && (dx == 0 || dy == 0)) {
        // Straight runs go through the span fill.
        auto c = [](long long v) { return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
        RECT r = dy == 0 ? RECT{c(std::min<long long>(a.x, b.x + 1LL)), a.y,
                                c(std::max<long long>(a.x + 1LL, b.x)), c(a.y + 1LL)}
                         : RECT{a.x, c(std::min<long long>(a.y, b.y + 1LL)), c(a.x + 1LL),
                                c(std::max<long long>(a.y + 1LL, b.y))};
        fill_device_rect(dc, r, pen.color, true);
        return;
    }
    // Only the steps whose major coordinate lies inside the clip box are walked: a line
    // from far away costs no more than one across the box.
    const RECT box = dc.clip_region.box();
    const std::uint32_t gap = surface_pixel(dc, dc.bk_color);
    const bool opaque_gaps = dc.bk_mode == OPAQUE;
    const long long adx = std::llabs(dx), ady = std::llabs(dy);
    const bool x_major = adx >= ady;
    const long long major = x_major ? adx : ady, minor = x_major ? ady : adx;
    const int s_major = int(x_major ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1));
    const int s_minor = int(x_major ? (dy > 0 ? 1 : (dy < 0 ? -1 : 0)) : (dx > 0 ? 1 : (dx < 0 ? -1 : 0)));
    const long long m0 = x_major ? a.x : a.y;
    const long long lo = x_major ? box.left : box.top, hi = x_major ? box.right : box.bottom;
    // Step i is at major coordinate m0 + s_major * i.
    long long first = 0, last = steps;  // [first, last)
    if (s_major > 0) {
        first = std::max(first, lo - m0);
        last = std::min(last, hi - m0);
    } else {
        first = std::max(first, m0 - (hi - 1));
        last = std::min(last, m0 - lo + 1);
    }
    if (first >= last) return;
    // The error term after `first` steps: the least number of minor steps k that keeps it
    // non-negative.
    const long long e0 = major / 2;
    const long long need = first * minor - e0;
    const long long k = need > 0 ? (need + major - 1) / major : 0;
    long long err = e0 - first * minor + k * major;
    long long mj = m0 + s_major * first;
    long long mn = (x_major ? a.y : a.x) + s_minor * k;
    std::size_t seg = 0;
    long long left = 0;
    if (!pattern.empty()) {
        long long total = 0;
        for (int v : pattern) total += v;
        long long phase = first % total;
        while (phase >= pattern[seg]) phase -= pattern[seg++];
        left = pattern[seg] - phase;
    }
    for (long long i = first; i < last; ++i) {
        bool on = true;
        if (!pattern.empty()) {
            on = (seg % 2) == 0;
            if (--left == 0) {
                seg = (seg + 1) % pattern.size();
                left = pattern[seg];
            }
        }
        const long long x = x_major ? mj : mn, y = x_major ? mn : mj;
        if (y >= box.top && y < box.bottom && x >= box.left && x < box.right) {
            if (on) plot(dc, int(x), int(y), pen.pixel, rop2);
            else if (opaque_gaps) plot(dc, int(x), int(y), gap, rop2);
        }
        mj += s_major;
        err -= minor;
        if (err < 0) {
            mn += s_minor;
            err += major;
        }
    }
}

// A line of a pen wider than one pixel: every pixel whose centre lies within half the
// width of the segment (round caps), or within the segment's length (flat caps). A pen of
// width w covers w pixels across the line; an even width has its centre line half a pixel
// below (or right of) the path, so its extra pixel falls on the same side as a wide pen's
// outline of a shape (pen_box).
void wide_line(DcObject& dc, POINT a, POINT b, const PenInfo& pen) {
    const double r = pen.width / 2.0;
    const bool x_major = std::llabs((long long)b.x - a.x) >= std::llabs((long long)b.y - a.y);
    const double half = pen.width % 2 == 0 ? 0.5 : 0.0;
    const double ax = a.x + (x_major ? 0.0 : half), ay = a.y + (x_major ? half : 0.0);
    const double bx = b.x + (x_major ? 0.0 : half), by = b.y + (x_major ? half : 0.0);
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    const int x0 = int(std::floor(std::min(ax, bx) - r)), x1 = int(std::ceil(std::max(ax, bx) + r));
    const int y0 = int(std::floor(std::min(ay, by) - r)), y1 = int(std::ceil(std::max(ay, by) + r));
    const RECT box = dc.clip_region.box();
    const double ext = pen.endcap == PS_ENDCAP_SQUARE && len2 > 0 ? r / std::sqrt(len2) : 0.0;
    for (int y = std::max(y0, int(box.top)); y <= std::min(y1, int(box.bottom) - 1); ++y) {
        int run_start = 0;
        bool in_run = false;
        for (int x = std::max(x0, int(box.left)); x <= std::min(x1, int(box.right) - 1) + 1; ++x) {
            bool inside = false;
            if (x <= std::min(x1, int(box.right) - 1)) {
                double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0.0;
                if (pen.endcap == PS_ENDCAP_ROUND) {
                    t = std::clamp(t, 0.0, 1.0);
                } else if (t < -ext || t > 1.0 + ext) {
                    t = -1e9;
                }
                if (t > -1e8) {
                    const double px = ax + t * vx - x, py = ay + t * vy - y;
                    inside = px * px + py * py <= r * r + 1e-9;
                }
            }
            if (inside && !in_run) { run_start = x; in_run = true; }
            if (!inside && in_run) {
                fill_device_rect(dc, RECT{run_start, y, x, y + 1}, pen.color, true);
                in_run = false;
            }
        }
    }
}

void draw_line(DcObject& dc, POINT a, POINT b, const PenInfo& pen) {
    if (pen.none || dc.rop2 == R2_NOP) return;
    if (pen.width <= 1) thin_line(dc, a, b, pen);
    else wide_line(dc, a, b, pen);
}

// Per-row spans of a region whose rows each hold one span (the convex shapes).
struct RowSpans {
    int top = 0;
    std::vector<std::pair<int, int>> spans;
};

RowSpans row_spans(const Region& r) {
    RowSpans out;
    if (r.empty()) return out;
    const RECT box = r.box();
    out.top = box.top;
    out.spans.assign(std::size_t(box.bottom - box.top), {0, 0});
    for (const RECT& rc : r.rects())
        for (int y = rc.top; y < rc.bottom; ++y) {
            auto& s = out.spans[std::size_t(y - box.top)];
            if (s.first >= s.second) s = {rc.left, rc.right};
            else s = {std::min(s.first, int(rc.left)), std::max(s.second, int(rc.right))};
        }
    return out;
}

// The pixels of a convex shape that have all four neighbours inside it.
Region erode(const Region& r) {
    const RowSpans rs = row_spans(r);
    const std::size_t n = rs.spans.size();
    std::vector<std::pair<int, int>> inner(n, {0, 0});
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const auto& a = rs.spans[i - 1];
        const auto& m = rs.spans[i];
        const auto& b = rs.spans[i + 1];
        if (a.first >= a.second || m.first >= m.second || b.first >= b.second) continue;
        inner[i] = {std::max({m.first + 1, a.first, b.first}),
                    std::min({m.second - 1, a.second, b.second})};
    }
    return Region::from_row_spans(rs.top, inner);
}

void fill_region_rop(DcObject& dc, const Region& r, const Pattern& pat, DWORD rop) {
    for (const RECT& rc : r.rects()) pattern_fill(dc, rc, pat, rop);
}

// A shape: its area filled with the brush and its outline drawn with a solid pen, both
// through ROP2. `outer` is the full shape including the outline.
void draw_shape(DcObject& dc, const Region& outer, const Region& null_pen_fill) {
    const PenInfo pen = pen_of(dc);
    const Pattern pat = make_pattern(dc, dc.brush);
    const DWORD rop = rop3_of_rop2(dc.rop2);
    if (pen.none) {
        if (!pat.none) fill_region_rop(dc, null_pen_fill, pat, rop);
        return;
    }
    Region inner = outer;
    for (int i = 0; i < pen.width && !inner.empty(); ++i) inner = erode(inner);
    if (!pat.none) fill_region_rop(dc, inner, pat, rop);
    Pattern pen_pat;
    pen_pat.color = pen.pixel;
    fill_region_rop(dc, combine(outer, inner, RGN_DIFF), pen_pat, rop);
}

// Pens wider than a pixel are centred on a shape's outline; inside-frame pens stay within
// the box.
RECT pen_box(const RECT& r, const PenInfo& pen) {
    if (pen.none || pen.width <= 1 || pen.inside_frame) return r;
    const int lt = (pen.width - 1) / 2, rb = pen.width / 2;
    auto c = [](long long v) { return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    return RECT{c((long long)r.left - lt), c((long long)r.top - lt), c((long long)r.right + rb),
                c((long long)r.bottom + rb)};
}

// The rows a shape needs to be made of to draw inside the clip: the clip box and a margin
// for the outline's erosion.
RECT shape_rows(const DcObject& dc, const PenInfo& pen) {
    RECT b = dc.clip_region.box();
    const long long m = pen.width + 2;
    auto c = [](long long v) { return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    return RECT{c(b.left - m), c(b.top - m), c(b.right + m), c(b.bottom + m)};
}

Region offset_region(Region r, POINT by) {
    // A region pushed past the coordinate range shows nowhere.
    if (!r.offset(by.x, by.y)) return Region();
    return r;
}

}  // namespace

void blend_coverage(DcObject& dc, int x, int y, const std::uint8_t* coverage, int width,
                    int height, std::ptrdiff_t coverage_stride, COLORREF color) {
    if (!coverage || width <= 0 || height <= 0 || !dc.view.valid()) return;
    const std::uint32_t ink = to_pixel(color);
    const int ir = (ink >> 16) & 0xFF, ig = (ink >> 8) & 0xFF, ib = ink & 0xFF;
    const POINT so = dc.surface_origin;
    const auto blend = [&](const std::uint8_t* cov, std::uint32_t* px, int n) {
        bool touched = false;
        for (int i = 0; i < n; ++i) {
            const int a = cov[i];
            if (!a) continue;
            touched = true;
            const std::uint32_t p = px[i];
            auto mix = [a](int d, int s) { return (d * (255 - a) + s * a + 127) / 255; };
            px[i] = (std::uint32_t(mix(int((p >> 16) & 0xFF), ir)) << 16) |
                    (std::uint32_t(mix(int((p >> 8) & 0xFF), ig)) << 8) | std::uint32_t(mix(int(p & 0xFF), ib));
        }
        return touched;
    };
    // 32-bpp rows are blended where they lie (a glyph of a caption is mostly clear pixels);
    // other depths go through a row of pixels.
    std::vector<std::uint32_t> buf;
    dc.clip_region.for_each_in(RECT{x, y, x + width, y + height}, [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        for (int yy = y0; yy < y1; ++yy) {
            const std::uint8_t* cov = coverage + (yy - y) * coverage_stride + (x0 - x);
            if (dc.view.bpp == 32) {
                blend(cov, reinterpret_cast<std::uint32_t*>(dc.view.row(yy + so.y)) + x0 + so.x, n);
                continue;
            }
            buf.resize(std::size_t(n));
            load_row(dc.view, x0 + so.x, yy + so.y, n, buf.data());
            if (blend(cov, buf.data(), n)) store_row(dc.view, x0 + so.x, yy + so.y, n, buf.data());
        }
    });
}

}  // namespace win::detail

namespace win {

using namespace detail;

// A brush given as a system colour index + 1, as window classes and FillRect accept.
static Pattern brush_pattern(const DcObject& dc, HBRUSH brush, bool& valid) {
    valid = true;
    if (brush.id >= 1 && brush.id <= COLOR_MENUBAR + 1) {
        Pattern p;
        p.color = surface_pixel(dc, GetSysColor(int(brush.id) - 1));
        return p;
    }
    if (!lookup<BrushObject>(brush.id, OBJ_BRUSH)) {
        valid = false;
        return Pattern{};
    }
    return make_pattern(dc, brush);
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF color) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    const POINT p = to_device(*dc, x, y);
    if (!dc->clip_region.contains(p.x, p.y) || !dc->view.valid()) return CLR_INVALID;
    const std::uint32_t px = surface_pixel(*dc, color);
    store_row(dc->view, p.x + dc->surface_origin.x, p.y + dc->surface_origin.y, 1, &px);
    return to_colorref(px);
}

BOOL SetPixelV(HDC h, int x, int y, COLORREF color) {
    return SetPixel(h, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC h, int x, int y) {
    DcObject* dc = find_dc(h);
    if (!dc || !dc->view.valid()) return CLR_INVALID;
    const POINT p = to_device(*dc, x, y);
    if (!dc->clip_region.contains(p.x, p.y)) return CLR_INVALID;
    std::uint32_t px;
    load_row(dc->view, p.x + dc->surface_origin.x, p.y + dc->surface_origin.y, 1, &px);
    return to_colorref(px);
}

COLORREF GetNearestColor(HDC h, COLORREF color) {
    DcObject* dc = find_dc(h);
    if (!dc) return CLR_INVALID;
    return to_colorref(surface_pixel(*dc, color));
}

BOOL LineTo(HDC h, int x, int y) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    const POINT a = to_device(*dc, dc->current_position.x, dc->current_position.y);
    const POINT b = to_device(*dc, x, y);
    draw_line(*dc, a, b, pen_of(*dc));
    dc->current_position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC h, const POINT* points, int count) {
    DcObject* dc = find_dc(h);
    if (!dc || !points || count < 2) return FALSE;
    const PenInfo pen = pen_of(*dc);
    for (int i = 0; i + 1 < count; ++i)
        draw_line(*dc, to_device(*dc, points[i].x, points[i].y),
                  to_device(*dc, points[i + 1].x, points[i + 1].y), pen);
    return TRUE;
}

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const RECT r = to_device(*dc, RECT{left, top, right, bottom});
    const PenInfo pen = pen_of(*dc);
    if (pen.none || pen.width > 1 || pen.dash == int(PS_SOLID)) {
        // Null pen: the fill alone, one pixel short at the right and bottom. Only the part
        // inside the clip is made, so a huge rectangle costs no more than the surface.
        const RECT rows = shape_rows(*dc, pen);
        RECT outer = pen_box(r, pen),
             fill{r.left, r.top, add_saturated(r.right, -1), add_saturated(r.bottom, -1)};
        IntersectRect(&outer, &outer, &rows);
        IntersectRect(&fill, &fill, &rows);
        draw_shape(*dc, Region(outer), Region(fill));
        return TRUE;
    }
    // Styled outline: the fill inside, then the dotted frame.
    const Pattern pat = make_pattern(*dc, dc->brush);
    if (!pat.none)
        pattern_fill(*dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, pat,
                     rop3_of_rop2(dc->rop2));
    const POINT pts[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                          {r.left, r.bottom - 1}, {r.left, r.top}};
    for (int i = 0; i < 4; ++i) draw_line(*dc, pts[i], pts[i + 1], pen);
    return TRUE;
}

namespace {

BOOL round_shape(HDC h, int left, int top, int right, int bottom, int ew, int eh, bool ellipse) {
    DcObject* dc = find_dc(h);
    if (!dc) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const RECT r = to_device(*dc, RECT{left, top, right, bottom});
    const PenInfo pen = pen_of(*dc);
    const RECT box = pen_box(r, pen);
    const RECT rows = shape_rows(*dc, pen);
    auto span = [](long long a, long long b) { return int(std::min<long long>(b - a, INT32_MAX)); };
    if (ellipse) {
        ew = span(box.left, box.right);
        eh = span(box.top, box.bottom);
    }
    const int fw = ellipse ? span(r.left, r.right) : ew, fh = ellipse ? span(r.top, r.bottom) : eh;
    auto outer = round_rect_region(box.left, box.top, int(std::min<long long>(box.right + 1LL, INT32_MAX)),
                                   int(std::min<long long>(box.bottom + 1LL, INT32_MAX)), ew, eh, &rows);
    auto fill = round_rect_region(r.left, r.top, r.right, r.bottom, fw, fh, &rows);
    if (!outer || !fill) return FALSE;
    draw_shape(*dc, *outer, *fill);
    return TRUE;
}

}  // namespace

BOOL RoundRect(HDC h, int left, int top, int right, int bottom, int ew, int eh) {
    return round_shape(h, left, top, right, bottom, ew, eh, false);
}

BOOL Ellipse(HDC h, int left, int top, int right, int bottom) {
    return round_shape(h, left, top, right, bottom, 0, 0, true);
}

BOOL Polygon(HDC h, const POINT* points, int count) {
    DcObject* dc = find_dc(h);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> dev(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) dev[std::size_t(i)] = to_device(*dc, points[i].x, points[i].y);
    const Pattern pat = make_pattern(*dc, dc->brush);
    if (!pat.none) {
        const RECT clip = dc->clip_region.box();
        auto rgn = Region::polygon(dev.data(), count, dc->poly_fill_mode, &clip);
        if (rgn) fill_region_rop(*dc, *rgn, pat, rop3_of_rop2(dc->rop2));
    }
    const PenInfo pen = pen_of(*dc);
    for (int i = 0; i < count; ++i) draw_line(*dc, dev[std::size_t(i)], dev[std::size_t((i + 1) % count)], pen);
    return TRUE;
}

int FillRect(HDC h, const RECT* rc, HBRUSH brush) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return 0;
    bool valid;
    const Pattern pat = brush_pattern(*dc, brush, valid);
    if (!valid) return 0;
    pattern_fill(*dc, to_device(*dc, *rc), pat, PATCOPY);
    return 1;
}

int FrameRect(HDC h, const RECT* rc, HBRUSH brush) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return 0;
    bool valid;
    const Pattern pat = brush_pattern(*dc, brush, valid);
    if (!valid) return 0;
    const RECT r = to_device(*dc, *rc);
    if (r.left >= r.right || r.top >= r.bottom) return 1;
    Region frame = combine(Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                           RGN_DIFF);
    fill_region_rop(*dc, frame, pat, PATCOPY);
    return 1;
}

BOOL InvertRect(HDC h, const RECT* rc) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return FALSE;
    pattern_fill(*dc, to_device(*dc, *rc), Pattern{}, DSTINVERT);
    return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rc) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return FALSE;
    const RECT r = to_device(*dc, *rc);
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    // A one-pixel frame XORed with a checkerboard of the DC's colours: bits of the board
    // take the background colour, the others the text colour. With black text on white
    // every other pixel is inverted, and a second call puts every pixel back.
    Pattern pat;
    pat.solid = false;
    pat.width = pat.height = 2;
    pat.origin = dc->brush_origin;
    const std::uint32_t on = surface_pixel(*dc, dc->bk_color);
    const std::uint32_t off = surface_pixel(*dc, dc->text_color);
    pat.pixels = {on, off, off, on};
    Region frame = combine(Region(r), Region(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}),
                           RGN_DIFF);
    fill_region_rop(*dc, frame, pat, PATINVERT);
    return TRUE;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
    DcObject* dc = find_dc(h);
    RegionObject* r = find_region(rgn);
    if (!dc || !r) return FALSE;
    bool valid;
    const Pattern pat = brush_pattern(*dc, brush, valid);
    if (!valid) return FALSE;
    fill_region_rop(*dc, offset_region(r->region, dc->viewport_origin), pat, PATCOPY);
    return TRUE;
}

BOOL PaintRgn(HDC h, HRGN rgn) {
    DcObject* dc = find_dc(h);
    RegionObject* r = find_region(rgn);
    if (!dc || !r) return FALSE;
    const Pattern pat = make_pattern(*dc, dc->brush);
    fill_region_rop(*dc, offset_region(r->region, dc->viewport_origin), pat, rop3_of_rop2(dc->rop2));
    return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int width, int height) {
    DcObject* dc = find_dc(h);
    RegionObject* r = find_region(rgn);
    if (!dc || !r || width < 0 || height < 0) return FALSE;
    bool valid;
    const Pattern pat = brush_pattern(*dc, brush, valid);
    if (!valid) return FALSE;
    const Region& base = r->region;
    // The frame is what the region loses when it shrinks by the frame's width and height.
    Region inner = base;
    for (POINT by : {POINT{width, 0}, POINT{-width, 0}, POINT{0, height}, POINT{0, -height}})
        inner = combine(inner, offset_region(base, by), RGN_AND);
    fill_region_rop(*dc, offset_region(combine(base, inner, RGN_DIFF), dc->viewport_origin), pat,
                    PATCOPY);
    return TRUE;
}

BOOL InvertRgn(HDC h, HRGN rgn) {
    DcObject* dc = find_dc(h);
    RegionObject* r = find_region(rgn);
    if (!dc || !r) return FALSE;
    fill_region_rop(*dc, offset_region(r->region, dc->viewport_origin), Pattern{}, DSTINVERT);
    return TRUE;
}

}  // namespace win
