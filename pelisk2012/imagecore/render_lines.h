#pragma once
// The line-at-a-time pieces of the software render: the scaled renderer's rows and the
// blend's last steps. `RenderScaled` and `BlendToDC` are made of them; a scaled software
// draw joins them line by line, so that no picture-sized work block is made between the two
// (the bytes are those of the work block's way).

#include <cstdint>
#include <functional>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/gdiplus/scaled_rows.h"

namespace pelisk::render_lines {

// The scaled renderer's geometry and rows (shared with the GDI+ stand-in's scaled draws).
using ScaleGeometry = gdiplus::ScaleGeometry;
using ScaledRows = gdiplus::ScaledRows;

// RenderScaled's steps 1 to 4 and 6: false when nothing of the destination is visible.
// `input` (a prepared block) or the image's own pixels are the source, rows bottom-up, the
// rectangle anchored at its left column and bottom row; with a target the output is the
// target's size.
bool scale_geometry(const c32bppDIB& image, const WorkBlock& input, const c32bppDIB* target,
                    std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                    std::int32_t SrcHeight, std::int32_t destX, std::int32_t destY,
                    std::int32_t destWidth, std::int32_t destHeight, ScaleGeometry& g);

// BlendToDC's steps 2 to 6 for a source already clipped at the left and top: `height` lines
// of `width` pixels, line j (from the top) starting at line(j), asked for in order, composed
// onto the DC or into the host at (destX, destY).
using LineSource = std::function<const std::uint8_t*(std::int32_t)>;
bool blend_lines(win::HDC destinationDC, c32bppDIB* hostDIB, std::int32_t destX, std::int32_t destY,
                 std::int32_t width, std::int32_t height, std::int32_t alpha,
                 ENUM_GRAY_SCALE_FORMULAS grayScale, const LineSource& line);

}  // namespace pelisk::render_lines
