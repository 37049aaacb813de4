#pragma once
// The toolbar's drawing primitives: one-pixel lines and frames, the line-by-line gradients
// of its strips and boxes, and filled polygons. Colours are plain 0x00BBGGRR values.

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace pelisk {

// The end point is not drawn.
void DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour);
// Columns x..x+w and rows y..y+h.
void DrawFrame(win::HDC dc, int x, int y, int w, int h, std::uint32_t colour);
// Rows top..top+rows (both drawn), from `top_colour` to `bottom_colour`.
void PaintBackgroundGradient(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int left, int top,
                             int right, int rows);
// Rows y+1..y+h-1 of the box, columns x..x+w-1.
void FillGradient(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int x, int y, int w, int h);
void PaintGradientBox(win::HDC dc, std::uint32_t top_colour, std::uint32_t bottom_colour, int x, int y, int w, int h,
                      bool framed, std::uint32_t frame_colour);
// Outlined in `colour`, filled with stock brush `stock_brush` (0 white, 4 black).
void FillPolygon(win::HDC dc, std::uint32_t colour, int stock_brush, const win::POINT* points, int count);

}  // namespace pelisk
