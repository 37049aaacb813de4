/*
 * Paints toolbar surfaces with GDI from one-pixel strokes. Both gradients walk the rows, ask
 * step_colour for the mix of that row and hand it to DrawLine, so each row costs one pen.
 * PaintGradientBox lays the frame over the finished gradient. Nothing is kept between calls: a pen
 * lives only within its function.
 */
#include "pelisk2012/toolbartree/toolbar_drawing.h"

#include "platform/base/numeric.h"

namespace pelisk {

namespace {

// Mixes each 8-bit channel on its own, so no channel carries into the next. With a = 0, b = 255, i
// = 1 and n = 2 a channel gives 127.5, rounded to the even 128. n must not be 0.
std::uint32_t step_colour(std::uint32_t a, std::uint32_t b, double i, double n) {
    auto ch = [&](int shift) {
        const double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        const double v = vb::round_half_even(ca + (cb - ca) * i / n);
        return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

}  // namespace

void DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour & 0xFFFFFF);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    // The old pen goes back first, because GDI does not delete a pen still selected into a DC.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void DrawFrame(win::HDC dc, int x, int y, int w, int h, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour & 0xFFFFFF);
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x, y, nullptr);
    win::LineTo(dc, x + w, y);
    win::LineTo(dc, x + w, y + h);
    win::LineTo(dc, x, y + h);
    win::LineTo(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void PaintBackgroundGradient(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int left, int top,
                             int right, int rows) {
    // With rows = 0 the single line takes top_colour, which avoids dividing by zero.
    for (int i = 0; i <= rows; ++i)
        DrawLine(dc, left, top + i, right, top + i, rows ? step_colour(top_colour, bottom_colour, i, rows) : top_colour);
}

void FillGradient(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int x, int y, int w, int h) {
    // h = 4 paints rows 1 to 3 at 1/4, 2/4 and 3/4 of the way; h below 2 paints nothing.
    for (int i = 1; i <= h - 1; ++i) DrawLine(dc, x, y + i, x + w, y + i, step_colour(top_colour, bottom_colour, i, h));
}

void PaintGradientBox(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int x, int y, int w, int h,
                      bool framed, std::uint32_t frame_colour) {
    FillGradient(dc, top_colour, bottom_colour, x, y, w, h);
    if (framed) DrawFrame(dc, x, y, w, h, frame_colour);
}

void FillPolygon(win::HDC dc, std::uint32_t colour, int stock_brush, const win::POINT* points, int count) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, colour & 0xFFFFFF);
    win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
    // The null brush makes Polygon draw the outline alone; the region below does the filling.
    win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
    win::Polygon(dc, points, count);
    win::SelectObject(dc, old_brush);
    win::SelectObject(dc, old_pen);
    win::DeleteObject(pen);
    if (win::HRGN rgn = win::CreatePolygonRgn(points, count, win::ALTERNATE)) {
        win::FillRgn(dc, rgn, win::HBRUSH{win::GetStockObject(stock_brush)});
        win::DeleteObject(rgn);
    }
}

}  // namespace pelisk
