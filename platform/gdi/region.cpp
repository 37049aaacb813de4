/*
 * Builds, combines and queries sets of pixels held as sorted bands of half-open rectangles. Most
 * builders cut the plane into horizontal strips, work out the spans of each strip, and hand them
 * from top to bottom to push_band, which joins equal neighbours. Equal sets of pixels therefore
 * end up with equal rectangle lists, so comparison works straight on the list. The public calls
 * look up region objects by handle, do the work on the Region inside, and report failure as a null
 * handle, ERROR, FALSE or 0.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace win::detail {

namespace {

using Span = std::pair<int, int>;
using Spans = std::vector<Span>;

struct Band {
    int top, bottom;
    Spans spans;
};

// Relies on the banded order: rectangles of one band are adjacent and share top and bottom, so a
// new top is enough to start a new band.
std::vector<Band> to_bands(const std::vector<RECT>& rects) {
    std::vector<Band> bands;
    for (const RECT& r : rects) {
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back(Band{r.top, r.bottom, {}});
        bands.back().spans.emplace_back(r.left, r.right);
    }
    return bands;
}

// Appends a band, merging it with the previous one when they touch and match.
void push_band(std::vector<RECT>& out, int top, int bottom, const Spans& spans,
               std::size_t& last_band_start) {
    // An empty strip adds nothing, and the gap it leaves keeps the bands on either side from
    // merging, since their edges do not meet. last_band_start is the index in out of the last
    // band's first rectangle; the caller starts it at 0 and passes the same variable for the whole
    // build.
    if (spans.empty() || top >= bottom) return;
    if (!out.empty() && out.back().bottom == top) {
        const std::size_t n = out.size() - last_band_start;
        bool same = n == spans.size();
        for (std::size_t i = 0; same && i < n; ++i)
            same = out[last_band_start + i].left == spans[i].first &&
                   out[last_band_start + i].right == spans[i].second;
        if (same) {
            // Stretches the previous band instead of adding one: rows 0-1 and 1-2 with the single
            // span [0, 4) end up as one rectangle from 0 to 2.
            for (std::size_t i = last_band_start; i < out.size(); ++i) out[i].bottom = bottom;
            return;
        }
    }
    last_band_start = out.size();
    for (const Span& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
}

bool op_keeps(int mode, bool in_a, bool in_b) {
    switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    case RGN_DIFF: return in_a && !in_b;
    default: return in_a;
    }
}

// Cuts the x axis at each span edge of both inputs, so membership can't change inside a piece and
// testing its left end is enough. For a = [0, 4) and b = [2, 6) the pieces are [0, 2), [2, 4) and
// [4, 6); RGN_XOR keeps the first and last, while RGN_OR joins all three into [0, 6). A null
// pointer stands for no spans.
Spans combine_spans(const Spans* a, const Spans* b, int mode) {
    static const Spans none;
    const Spans& sa = a ? *a : none;
    const Spans& sb = b ? *b : none;
    std::vector<int> xs;
    xs.reserve((sa.size() + sb.size()) * 2);
    for (const Span& s : sa) { xs.push_back(s.first); xs.push_back(s.second); }
    for (const Span& s : sb) { xs.push_back(s.first); xs.push_back(s.second); }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x0 = xs[i], x1 = xs[i + 1];
        while (ia < sa.size() && sa[ia].second <= x0) ++ia;
        while (ib < sb.size() && sb[ib].second <= x0) ++ib;
        const bool in_a = ia < sa.size() && sa[ia].first <= x0;
        const bool in_b = ib < sb.size() && sb[ib].first <= x0;
        if (!op_keeps(mode, in_a, in_b)) continue;
        // Kept pieces that meet have to be joined, because spans of one band may not touch.
        if (!out.empty() && out.back().second == x0) out.back().second = x1;
        else out.emplace_back(x0, x1);
    }
    return out;
}

Spans merge_intervals(std::vector<Span>& v) {
    std::sort(v.begin(), v.end());
    Spans out;
    for (const Span& s : v) {
        if (s.first >= s.second) continue;
        // The <= also joins spans that only touch. The max matters for nested spans: after [0,
        // 10), the span [2, 5) must not shorten the result.
        if (!out.empty() && s.first <= out.back().second)
            out.back().second = std::max(out.back().second, s.second);
        else out.push_back(s);
    }
    return out;
}

}  // namespace

Region::Region(const RECT& rc) {
    // Corners in the wrong order count as empty here, so callers that accept them must swap first.
    if (rc.left < rc.right && rc.top < rc.bottom) rects_.push_back(rc);
}

RECT Region::box() const {
    if (rects_.empty()) return RECT{};
    // Band order gives top and bottom from the first and last rectangles; left and right need the
    // full scan, as the widest band can be anywhere.
    RECT b{INT_MAX, rects_.front().top, INT_MIN, rects_.back().bottom};
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

int Region::complexity() const {
    if (rects_.empty()) return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::contains(int x, int y) const {
    // Bands are sorted and do not overlap, so their bottoms only grow: the band of y
    // starts at the first rectangle whose bottom lies below y.
    auto it = std::partition_point(rects_.begin(), rects_.end(),
                                   [y](const RECT& r) { return r.bottom <= y; });
    for (; it != rects_.end() && it->top <= y; ++it)
        if (x >= it->left && x < it->right) return true;
    return false;
}

bool Region::intersects(const RECT& rc) const {
    bool hit = false;
    for_each_in(rc, [&](int, int, int, int) { hit = true; });
    return hit;
}

bool Region::offset(int dx, int dy) {
    if (rects_.empty()) return true;
    // If the outermost edges stay in range after the move, so do the others. The test runs in 64
    // bits before anything changes, so a refused move leaves the region as it was.
    const RECT b = box();
    auto fits = [](long long v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits((long long)b.left + dx) || !fits((long long)b.right + dx) ||
        !fits((long long)b.top + dy) || !fits((long long)b.bottom + dy))
        return false;
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return true;
}

// Sweeps the strips between successive band edges of both regions. No band starts or ends inside a
// strip, so a band that covers y0 covers the whole strip: bands 0-4 and 2-6 give strips 0-2, 2-4
// and 4-6. The result is a separate region, so the caller may assign it over a or b.
Region combine(const Region& a, const Region& b, int mode) {
    if (mode == RGN_COPY) return a;
    const std::vector<Band> ba = to_bands(a.rects_), bb = to_bands(b.rects_);
    std::vector<int> ys;
    for (const Band& x : ba) { ys.push_back(x.top); ys.push_back(x.bottom); }
    for (const Band& x : bb) { ys.push_back(x.top); ys.push_back(x.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    std::size_t last = 0, ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        while (ia < ba.size() && ba[ia].bottom <= y0) ++ia;
        while (ib < bb.size() && bb[ib].bottom <= y0) ++ib;
        const Spans* sa = ia < ba.size() && ba[ia].top <= y0 ? &ba[ia].spans : nullptr;
        const Spans* sb = ib < bb.size() && bb[ib].top <= y0 ? &bb[ib].spans : nullptr;
        if (!sa && !sb) continue;
        push_band(out.rects_, y0, y1, combine_spans(sa, sb, mode), last);
    }
    return out;
}

// Sweeps downwards with a list of the rectangles that cross the current strip. Sorting by top lets
// next move only forward, and rectangles whose bottom has been reached are dropped before the
// spans are taken.
Region Region::from_rects(const std::vector<RECT>& input) {
    std::vector<RECT> rects;
    rects.reserve(input.size());
    for (RECT r : input) {
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
    }
    std::sort(rects.begin(), rects.end(),
              [](const RECT& p, const RECT& q) { return p.top < q.top; });
    std::vector<int> ys;
    ys.reserve(rects.size() * 2);
    for (const RECT& r : rects) { ys.push_back(r.top); ys.push_back(r.bottom); }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    std::size_t last = 0, next = 0;
    // Holds pointers into rects, which must not grow or be reordered from here on.
    std::vector<const RECT*> active;
    std::vector<Span> work;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y0 = ys[i], y1 = ys[i + 1];
        while (next < rects.size() && rects[next].top <= y0) active.push_back(&rects[next++]);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](const RECT* r) { return r->bottom <= y0; }),
                     active.end());
        if (active.empty()) continue;
        work.clear();
        for (const RECT* r : active) work.emplace_back(r->left, r->right);
        push_band(out.rects_, y0, y1, merge_intervals(work), last);
    }
    return out;
}

Region Region::from_row_spans(int top, const std::vector<std::pair<int, int>>& spans) {
    Region out;
    std::size_t last = 0;
    Spans one(1);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // A skipped row leaves a gap. With top = 10 and spans [0, 4), [0, 4), [3, 3), [0, 4), the
        // result is one rectangle over rows 10 and 11 and another over row 13.
        if (spans[i].first >= spans[i].second) continue;
        one[0] = spans[i];
        const int y = top + static_cast<int>(i);
        push_band(out.rects_, y, y + 1, one, last);
    }
    return out;
}

std::optional<Region> Region::polygon(const POINT* pts, int count, int fill_mode,
                                      const RECT* clip) {
    Region out;
    // Too few points give an empty region, not a failure; nullopt is kept for too many rows.
    if (!pts || count < 3) return out;
    long long ymin = LLONG_MAX, ymax = LLONG_MIN;
    for (int i = 0; i < count; ++i) {
        ymin = std::min<long long>(ymin, pts[i].y);
        ymax = std::max<long long>(ymax, pts[i].y);
    }
    // The clip narrows the rows before the limit is tested, so a very tall polygon still works
    // through a short clip. If the two do not meet, ymax is not above ymin and the loop makes no
    // rows.
    if (clip) {
        ymin = std::max<long long>(ymin, clip->top);
        ymax = std::min<long long>(ymax, clip->bottom);
    }
    if (ymax - ymin > max_region_rows) return std::nullopt;
    std::size_t last = 0;
    struct Cross { double x; int dir; };
    std::vector<Cross> xs;
    std::vector<Span> spans;
    for (long long y = ymin; y < ymax; ++y) {
        // A pixel belongs to the polygon when its own point (pixels sit on the integer
        // grid) is inside; points on a right or bottom edge are left out.
        const double sy = double(y);
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& p = pts[i];
            const POINT& q = pts[(i + 1) % count];
            // A horizontal edge has no single crossing and would divide by zero below.
            if (p.y == q.y) continue;
            const double y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
            // An edge owns its end with the smaller y but not the other one. A vertex where the
            // outline carries on downwards is then counted once, not twice, and the crossings of a
            // row stay paired.
            if (sy < y0 || sy >= y1) continue;
            const double x = p.x + (sy - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
            xs.push_back(Cross{x, q.y > p.y ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
        spans.clear();
        auto add = [&](double xa, double xb) {
            // Rounding both ends up gives a half-open span of whole pixels: crossings at 9.1 and
            // 10.9 give [10, 11), which is just pixel 10. The clamp below keeps the casts to int
            // in range.
            double x0 = std::ceil(xa), x1 = std::ceil(xb);
            if (clip) {
                x0 = std::max<double>(x0, clip->left);
                x1 = std::min<double>(x1, clip->right);
            }
            x0 = std::clamp<double>(x0, INT32_MIN, INT32_MAX);
            x1 = std::clamp<double>(x1, INT32_MIN, INT32_MAX);
            if (x0 < x1) spans.emplace_back(int(x0), int(x1));
        };
        if (fill_mode == WINDING) {
            int wind = 0;
            for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
                // An edge adds 1 when it runs towards larger y and -1 when it runs back. The
                // stretch up to the next crossing is filled while the sum is not zero, and
                // merge_intervals later joins stretches that meet.
                wind += xs[i].dir;
                if (wind != 0) add(xs[i].x, xs[i + 1].x);
            }
        } else {
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) add(xs[i].x, xs[i + 1].x);
        }
        push_band(out.rects_, int(y), int(y + 1), merge_intervals(spans), last);
    }
    return out;
}

std::optional<Region> round_rect_region(int left, int top, int right, int bottom, int ew,
                                        int eh, const RECT* clip) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // The right column and bottom row of the rectangle are not part of the region.
    const long long nw = (long long)right - left - 1, nh = (long long)bottom - top - 1;
    // A side of one pixel has nothing left once the last column or row is taken off, so the result
    // is empty but not a failure.
    if (nw <= 0 || nh <= 0) return Region();
    long long ewl = std::llabs((long long)ew), ehl = std::llabs((long long)eh);
    ewl = std::min(ewl, nw);
    ehl = std::min(ehl, nh);
    // The corner ellipse is centred on pixel positions, (ew - 1) / 2 from the edge, with a
    // radius a little over that, so that a 3 x 3 corner cuts one pixel, a 5 x 5 corner two
    // and one, and an ellipse still touches the middle of every side of its box.
    const double ca = double(ewl - 1) / 2.0, cb = double(ehl - 1) / 2.0;
    const double ra = ca + 0.2, rb = cb + 0.2;
    const bool round = ewl > 1 && ehl > 1;
    auto inset_of = [&](long long j) {
        const long long jj = std::min(j, nh - 1 - j);  // distance from the nearer edge
        if (!round || double(jj) >= cb) return 0LL;
        const double dy = (cb - double(jj)) / rb;
        // For a 5 x 5 corner, ca = 2 and ra = 2.2. Row 0 has dy = 0.909 and hw = 0.917, so its
        // inset is ceil(1.083) = 2; row 1 gets ceil(0.040) = 1. The 1e-9 stops a rounding error
        // just above a whole number from cutting one more pixel.
        const double hw = ra * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        return std::max(0LL, (long long)std::ceil(ca - hw - 1e-9));
    };
    const long long corner = round ? std::min<long long>((long long)std::ceil(cb), (nh + 1) / 2) : 0;
    // Rows wanted, relative to top.
    long long want0 = 0, want1 = nh;
    if (clip) {
        want0 = std::max<long long>(want0, (long long)clip->top - top);
        want1 = std::min<long long>(want1, (long long)clip->bottom - top);
    }
    std::vector<RECT> rects;
    auto add_rows = [&](long long j0, long long j1) -> bool {
        j0 = std::max(j0, want0);
        j1 = std::min(j1, want1);
        // Only the curved rows are limited, each pair of corners by itself. The straight middle is
        // a single rectangle however tall it is.
        if (j1 - j0 > max_region_rows) return false;
        for (long long j = j0; j < j1; ++j) {
            const long long in = inset_of(j);
            rects.push_back(RECT{int(left + in), int(top + j), int(left + nw - in), int(top + j + 1)});
        }
        return true;
    };
    if (!add_rows(0, corner)) return std::nullopt;
    const long long m0 = std::max(corner, want0), m1 = std::min(nh - corner, want1);
    if (m0 < m1) rects.push_back(RECT{left, int(top + m0), int(left + nw), int(top + m1)});
    if (!add_rows(std::max(corner, nh - corner), nh)) return std::nullopt;
    return Region::from_rects(rects);
}

RegionObject* find_region(HRGN rgn) { return lookup<RegionObject>(rgn.id, OBJ_REGION); }

HRGN make_region(Region r) {
    return HRGN(register_object(std::make_unique<RegionObject>(std::move(r))));
}

// ---- public region calls --------------------------------------------------------------

}  // namespace win::detail

namespace win {

using detail::find_region;
using detail::make_region;
using detail::Region;

// Equal sides are not an error: the handle then names an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return make_region(Region(RECT{left, top, right, bottom}));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) return HRGN();
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ew, int eh) {
    auto r = detail::round_rect_region(left, top, right, bottom, ew, eh);
    return r ? make_region(std::move(*r)) : HRGN();
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    const long long w = std::llabs((long long)right - left), h = std::llabs((long long)bottom - top);
    // An ellipse is a rounded rectangle whose corners fill the box, and round_rect_region cuts the
    // sizes down to the pixels it covers. The distance between two ints can exceed an int, hence
    // the 64-bit difference and the cap before the cast.
    auto r = detail::round_rect_region(left, top, right, bottom, int(std::min<long long>(w, INT32_MAX)),
                                       int(std::min<long long>(h, INT32_MAX)));
    return r ? make_region(std::move(*r)) : HRGN();
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    if (!rc) return HRGN();
    return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode) {
    if (!points || count < 2 || (fill_mode != ALTERNATE && fill_mode != WINDING)) return HRGN();
    auto r = Region::polygon(points, count, fill_mode);
    return r ? make_region(std::move(*r)) : HRGN();
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
    // The size is tested before the header is read, so a block shorter than a header is refused
    // unread.
    if (!data || size < sizeof(RGNDATAHEADER)) return HRGN();
    const RGNDATAHEADER& h = data->rdh;
    if (h.dwSize < sizeof(RGNDATAHEADER) || h.iType != RDH_RECTANGLES) return HRGN();
    // The count must fit in the bytes given: a header that claims more rectangles than the
    // block holds is refused rather than read past its end.
    const unsigned long long need =
        (unsigned long long)h.dwSize + (unsigned long long)h.nCount * sizeof(RECT);
    if (need > size) return HRGN();
    if (xform && (xform->eM11 != 1 || xform->eM12 != 0 || xform->eM21 != 0 ||
                  xform->eM22 != 1))
        return HRGN();  // only translations are supported
    // The rectangles start dwSize bytes in, since a header may declare itself longer than the
    // struct. Copying them out also avoids reading them in place at an address that may not be
    // aligned for RECT.
    std::vector<RECT> rects(h.nCount);
    if (h.nCount)
        std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + h.dwSize,
                    std::size_t(h.nCount) * sizeof(RECT));
    Region r = Region::from_rects(rects);
    if (xform) {
        const double ox = xform->eDx, oy = xform->eDy;
        // The negated form refuses NaN as well, for which each comparison is false. It has to come
        // before lround, whose result must fit an int.
        if (!(std::fabs(ox) < 2e9 && std::fabs(oy) < 2e9)) return HRGN();
        if (!r.offset(int(std::lround(ox)), int(std::lround(oy)))) return HRGN();
    }
    return make_region(std::move(r));
}

// Each failure returns before dest is changed. combine finishes its result before the assignment,
// so dest may also be a or b. With RGN_COPY, b is not looked up and may be null.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    auto* d = find_region(dest);
    auto* ra = find_region(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (mode == RGN_COPY) {
        d->region = ra->region;
    } else {
        auto* rb = find_region(b);
        if (!rb) return ERROR;
        d->region = combine(ra->region, rb->region, mode);
    }
    return d->region.complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto* r = find_region(rgn);
    if (!r) return ERROR;
    if (!r->region.offset(dx, dy)) return ERROR;
    return r->region.complexity();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto* r = find_region(rgn);
    if (!r) return FALSE;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    r->region = Region(RECT{left, top, right, bottom});
    return TRUE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto* r = find_region(rgn);
    return r && r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    auto* r = find_region(rgn);
    if (!r || !rc) return FALSE;
    // Orders the corners on a copy, because the caller's rectangle is const and the walk expects
    // left < right and top < bottom.
    RECT n = *rc;
    if (n.left > n.right) std::swap(n.left, n.right);
    if (n.top > n.bottom) std::swap(n.top, n.bottom);
    return r->region.intersects(n) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto* ra = find_region(a);
    auto* rb = find_region(b);
    if (!ra || !rb) return ERROR;
    return ra->region == rb->region ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, RECT* box) {
    auto* r = find_region(rgn);
    if (!r || !box) return ERROR;
    *box = r->region.box();
    return r->region.complexity();
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data) {
    auto* r = find_region(rgn);
    if (!r) return 0;
    const auto& rects = r->region.rects();
    // With null data the call only reports this size: six rectangles need 32 + 6 * 16 = 128 bytes.
    // A block that is too small is left untouched and gives 0. Success returns the size passed in,
    // even when that is more than was written.
    const DWORD need = DWORD(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!data) return need;
    if (size < need) return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = DWORD(rects.size());
    data->rdh.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->region.box();
    if (!rects.empty())
        std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(),
                    rects.size() * sizeof(RECT));
    return size;
}

}  // namespace win
