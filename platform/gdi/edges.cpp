// DrawEdge: the 3-D lines of the classic look, and the painter the frame parts share.
#include <algorithm>

#include "platform/gdi/part_drawing.h"

namespace win::detail {

namespace {

struct LineColors {
    int top_left = -1;  // system colour indexes; -1: this layer is not drawn
    int bottom_right = -1;
};

// The raised bit wins when a caller sets both bits of one layer.
LineColors layer_colors(UINT bits, bool outer, UINT flags) {
    // A layer with no bits keeps both colours at -1, so draw_edge skips it and it takes no room.
    if (!bits) return {};
    // BF_MONO is tested before BF_FLAT and wins when both are set; either one makes raised and
    // sunken look alike.
    if (flags & BF_MONO) return outer ? LineColors{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME}
                                      : LineColors{COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT) return outer ? LineColors{COLOR_3DSHADOW, COLOR_3DSHADOW}
                                      : LineColors{COLOR_3DFACE, COLOR_3DFACE};
    // The caller has masked `bits` down to one layer, so testing both raised bits here still looks
    // at that layer alone.
    const bool raised = (bits & (BDR_RAISEDOUTER | BDR_RAISEDINNER)) != 0;
    // A soft edge (push buttons) puts the lighter colour outside on the lit sides.
    const bool soft = (flags & BF_SOFT) != 0;
    if (outer) {
        return raised ? LineColors{soft ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW}
                      : LineColors{soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHIGHLIGHT};
    }
    return raised ? LineColors{soft ? COLOR_3DLIGHT : COLOR_3DHIGHLIGHT, COLOR_3DSHADOW}
                  : LineColors{soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

}  // namespace

void PartPainter::fill(const RECT& r, COLORREF color) const {
    RECT c;
    // An empty rectangle, or one wholly outside `limit`, has no intersection and paints nothing.
    if (!IntersectRect(&c, &r, &limit)) return;
    fill_device_rect(dc, c, color, false);
}

void PartPainter::glyph(std::span<const std::string_view> rows, std::string_view ink,
                        int x, int y, int k, COLORREF color) const {
    int row = 0;
    for (std::string_view line : rows) {
        for (int col = 0; col < int(line.size()); ++col)
            if (ink.find(line[std::size_t(col)]) != std::string_view::npos)
                fill(RECT{x + col * k, y + row * k, x + (col + 1) * k, y + (row + 1) * k}, color);
        ++row;
    }
}

// Shrinks `r` in place as it draws, leaving the interior for the caller. Diagonals are refused
// before anything is painted.
bool draw_edge(DcObject& dc, RECT& r, UINT edge, UINT flags) {
    if (flags & BF_DIAGONAL) return false;
    const PartPainter paint{dc, r};
    // Outer comes first: its lines move `r` inwards, which puts the inner layer just inside them.
    const LineColors layers[2] = {layer_colors(edge & BDR_OUTER, true, flags),
                                  layer_colors(edge & BDR_INNER, false, flags)};
    for (const LineColors& c : layers) {
        if (c.top_left < 0) continue;
        // On a rectangle one pixel wide the outer layer can use up all the room, leaving none for
        // the inner.
        if (r.left >= r.right || r.top >= r.bottom) break;
        if (flags & BF_TOP) paint.fill_sys(RECT{r.left, r.top, r.right, r.top + 1}, c.top_left);
        if (flags & BF_LEFT) paint.fill_sys(RECT{r.left, r.top, r.left + 1, r.bottom}, c.top_left);
        // Bottom and right are painted after top and left, so they own the corners they share with
        // them.
        if (flags & BF_BOTTOM)
            paint.fill_sys(RECT{r.left, r.bottom - 1, r.right, r.bottom}, c.bottom_right);
        if (flags & BF_RIGHT)
            paint.fill_sys(RECT{r.right - 1, r.top, r.right, r.bottom}, c.bottom_right);
        // Only sides that were asked for move: 0,0,10,10 with all four sides and two layers ends
        // as 2,2,8,8.
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_BOTTOM) --r.bottom;
        if (flags & BF_RIGHT) --r.right;
    }
    if ((flags & BF_MIDDLE) && r.left < r.right && r.top < r.bottom)
        paint.fill_sys(r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
    return true;
}

}  // namespace win::detail

namespace win {

BOOL DrawEdge(HDC h, RECT* rc, UINT edge, UINT flags) {
    detail::DcObject* dc = detail::find_dc(h);
    if (!dc || !rc) return FALSE;
    const RECT before = detail::to_device(*dc, *rc);
    RECT r = before;
    if (!detail::draw_edge(*dc, r, edge, flags)) return FALSE;
    // `rc` stays in the caller's coordinates and only takes over how far each side moved.
    if (flags & BF_ADJUST) {
        rc->left += r.left - before.left;
        rc->top += r.top - before.top;
        rc->right += r.right - before.right;
        rc->bottom += r.bottom - before.bottom;
    }
    return TRUE;
}

}  // namespace win
