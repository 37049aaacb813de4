#pragma once
// A region as a set of y-x banded rectangles: bands sorted top to bottom, each band a run
// of rectangles with the same top and bottom, sorted left to right, not touching; two
// neighbouring bands that touch vertically never have the same spans (they are merged).
// This is the form GetRegionData hands out and the form every clip walk reads.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/handles.h"

namespace win::detail {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rc);  // empty rectangles give an empty region

    static Region from_rects(const std::vector<RECT>& rects);  // union of any rectangles
    // Rows [top, top + spans.size()): span i is [left_i, right_i) of row top + i;
    // an empty span (left >= right) leaves the row out.
    static Region from_row_spans(int top, const std::vector<std::pair<int, int>>& spans);
    // The pixels whose own points lie inside the polygon; with `clip`, only those inside
    // it. Nullopt when the rows to make exceed max_region_rows.
    static std::optional<Region> polygon(const POINT* points, int count, int fill_mode,
                                         const RECT* clip = nullptr);

    bool empty() const { return rects_.empty(); }
    const std::vector<RECT>& rects() const { return rects_; }
    RECT box() const;
    int complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION

    bool contains(int x, int y) const;
    bool intersects(const RECT& rc) const;
    // Moves the region; false (and nothing moved) when a coordinate would leave the 32-bit
    // range.
    bool offset(int dx, int dy);

    friend Region combine(const Region& a, const Region& b, int mode);
    friend bool operator==(const Region& a, const Region& b) { return a.rects_ == b.rects_; }

    // Calls fn(y0, y1, x0, x1) for each rectangle of the region inside `clip`, clipped.
    template <class Fn>
    void for_each_in(const RECT& clip, Fn&& fn) const {
        auto it = std::partition_point(rects_.begin(), rects_.end(),
                                       [&](const RECT& r) { return r.bottom <= clip.top; });
        for (; it != rects_.end(); ++it) {
            const RECT& r = *it;
            if (r.top >= clip.bottom) break;
            const int x0 = r.left > clip.left ? r.left : clip.left;
            const int x1 = r.right < clip.right ? r.right : clip.right;
            if (x0 >= x1) continue;
            const int y0 = r.top > clip.top ? r.top : clip.top;
            const int y1 = r.bottom < clip.bottom ? r.bottom : clip.bottom;
            fn(y0, y1, x0, x1);
        }
    }

private:
    std::vector<RECT> rects_;
};

Region combine(const Region& a, const Region& b, int mode);

// A shape region has at most this many rows of its own (rows that differ from their
// neighbours): larger ones are refused rather than built.
inline constexpr long long max_region_rows = 1 << 20;

// Region spans of a rounded rectangle the way CreateRoundRectRgn makes them (the right
// column and bottom row of the given rectangle left out); with `clip`, only its rows.
// Nullopt when the shape has more than max_region_rows rows to make.
std::optional<Region> round_rect_region(int left, int top, int right, int bottom,
                                        int ellipse_width, int ellipse_height,
                                        const RECT* clip = nullptr);

class RegionObject : public GdiObject {
public:
    explicit RegionObject(Region r) : GdiObject(OBJ_REGION), region(std::move(r)) {}
    Region region;
};

RegionObject* find_region(HRGN rgn);
// Registers a region object; 0 when out of ids.
HRGN make_region(Region r);

}  // namespace win::detail
