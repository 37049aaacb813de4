#pragma once
// The inside of the USER-style drawing helpers (DrawEdge, DrawFrameControl, DrawState):
// small pieces that work in device coordinates on a DC's pixels.

#include <span>
#include <string_view>

#include "platform/gdi/dc_internal.h"

namespace win::detail {

// DrawEdge on a device rectangle; r shrinks by the lines drawn. False for diagonal edges.
bool draw_edge(DcObject& dc, RECT& r, UINT edge, UINT flags);

// Painting limited to one device rectangle (a part never draws outside the rectangle it
// was given).
struct PartPainter {
    DcObject& dc;
    RECT limit;

    void fill(const RECT& r, COLORREF color) const;
    void fill_sys(const RECT& r, int sys_color) const { fill(r, GetSysColor(sys_color)); }
    // A picture given as rows of characters: every character of `ink` is one pixel (k x k
    // pixels at scale k) of `color` at (x, y); other characters leave the pixel.
    void glyph(std::span<const std::string_view> rows, std::string_view ink, int x,
               int y, int k, COLORREF color) const;
};

}  // namespace win::detail
