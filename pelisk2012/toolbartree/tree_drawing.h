#pragma once
// The tree's drawing helpers: the expand/collapse glyph (the themed one when a visual style
// offers it, else a drawn 9 x 9 box with a minus or plus), a box outline, one node caption
// and the two-colour selection gradient.

#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"

namespace pelisk {

// The RGB of an OLE colour (system colours allowed); black when it cannot be translated.
win::COLORREF ole_rgb(std::uint32_t ole);

// The glyph box is 12 x 12 at (G.left + 2, G.top + 2).
void DrawTreeGlyph(win::HWND hwnd, win::HDC dc, const win::RECT& G, bool collapsed);
// An outline from four lines, each line's end pixel left out as lines do.
void DrawBox(win::HDC dc, std::uint32_t colour, int x, int y, int w, int h);
// Text colour `colour` (grey text when not enabled), format 0 or right aligned.
void DrawTreeNodeText(win::HDC dc, const std::string& text, int left, int top, int right, int bottom, bool enabled,
                      std::uint32_t colour, std::int32_t unused, bool right_aligned);
// colour1 at the top (or left), colour2 at the bottom (or right); OLE colours.
void FillSelectionGradient(win::HDC dc, const win::RECT& r, std::uint32_t colour1, std::uint32_t colour2, bool vertical);

}  // namespace pelisk
