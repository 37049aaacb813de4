// RenderScaled: software resampling of a source rectangle, nearest neighbour or bilinear,
// anchored at the rectangle's left column and bottom line.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/render_lines.h"
#include "platform/base/error.h"

namespace pelisk {

namespace render_lines {

// Ratios come from the full destination size, and only then is the part left of or above zero cut
// away, so a clipped draw keeps the scale of a whole one. A source 4 wide drawn 10 wide at destX
// -3 gives xr 0.4, width 7 and column_offset 3. False means nothing to draw or no source pixels,
// and g is then left as it was.
bool scale_geometry(const c32bppDIB& image, const WorkBlock& input, const c32bppDIB* target,
                    std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                    std::int32_t SrcHeight, std::int32_t destX, std::int32_t destY,
                    std::int32_t destWidth, std::int32_t destHeight, ScaleGeometry& g) {
    // A zero size means the picture's own size, even when the pixels come from the input block.
    if (SrcWidth == 0) SrcWidth = image.Width();
    if (SrcHeight == 0) SrcHeight = image.Height();

    std::int64_t W = 0;
    std::int64_t H = 0;
    std::int64_t column_offset = 0;
    double xr = 0.0;
    double yr = 0.0;
    if (target) {
        W = target->Width();
        H = target->Height();
        xr = W > 0 ? static_cast<double>(SrcWidth) / static_cast<double>(W) : 0.0;
        yr = H > 0 ? static_cast<double>(SrcHeight) / static_cast<double>(H) : 0.0;
    } else {
        W = std::llabs(static_cast<long long>(destWidth));
        H = std::llabs(static_cast<long long>(destHeight));
        xr = W > 0 ? static_cast<double>(SrcWidth) / static_cast<double>(W) : 0.0;
        yr = H > 0 ? static_cast<double>(SrcHeight) / static_cast<double>(H) : 0.0;
        if (destX < 0) {
            W += destX;
            column_offset = -static_cast<std::int64_t>(destX);
        }
        // Rows are counted from the bottom, so losing lines at the top only shortens the height
        // and needs no row offset.
        if (destY < 0) H += destY;
    }
    if (W < 1 || H < 1) return false;

    // The source: the caller's block (a mirrored copy) or the image's own pixels.
    if (!input.empty()) {
        g.src = input.data.data();
        g.src_rows = input.rows;
        g.src_width = input.pixel_width();
        g.src_stride = input.row_bytes;
    } else {
        g.src = image.BitsPointer();
        g.src_rows = image.Height();
        g.src_width = image.Width();
        g.src_stride = image.Width() * 4;
    }
    if (!g.src || g.src_rows <= 0 || g.src_width <= 0) return false;
    g.width = static_cast<std::int32_t>(W);
    g.height = static_cast<std::int32_t>(H);
    g.column_offset = column_offset;
    g.xr = xr;
    g.yr = yr;
    g.src_x = SrcX;
    // SrcY counts from the top, while row 0 is the bottom line. With 20 rows, SrcY 4 and height 7
    // start at row 20 - 4 - 7 = 9.
    g.bottom = g.src_rows - SrcY - SrcHeight;
    g.src_width_used = SrcWidth;
    g.src_height_used = SrcHeight;
    return true;
}

}  // namespace render_lines

// On success destWidth and destHeight come back as the clipped size and input is emptied. On false
// they, input and output are left as they were.
bool c32bppDIB::RenderScaled(WorkBlock& output, WorkBlock& input, c32bppDIB* target,
                             std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                             std::int32_t SrcHeight, std::int32_t destX, std::int32_t destY,
                             std::int32_t& destWidth, std::int32_t& destHeight,
                             float& LightAdjustment) const {
    render_lines::ScaleGeometry g;
    if (!render_lines::scale_geometry(*this, input, target, SrcX, SrcY, SrcWidth, SrcHeight, destX, destY,
                                      destWidth, destHeight, g))
        return false;

    std::uint8_t* out = nullptr;
    std::int32_t out_stride = 0;
    if (target) {
        out = target->BitsPointer();
        out_stride = target->scanWidth();
        if (!out) return false;
    } else {
        // A row beyond 32 bits of bytes is memory that cannot be had.
        if (g.width > std::numeric_limits<std::int32_t>::max() / 4) vb::raise(vb::ErrorNumber::OutOfMemory);
        output.make_2d(g.width * 4, g.height);
        out = output.data.data();
        out_stride = output.row_bytes;
    }
    render_lines::ScaledRows rows(g, high_quality_);
    // The offset is taken in size_t because row times stride can pass 32 bits.
    for (std::int32_t y = g.height - 1; y >= 0; --y) rows.row(y, out + static_cast<std::size_t>(y) * out_stride);

    destWidth = g.width;
    destHeight = g.height;
    // g.src may point into input, so it is released only after the last row is made.
    input.release();
    // AdjustPixels takes its rectangle by reference and may change it, so it gets copies. The
    // light is zeroed once applied, so that a later step does not add it again; with a target it
    // stays set for the caller.
    if (LightAdjustment != 0.0f && !target) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t w = g.width;
        std::int32_t h = g.height;
        AdjustPixels(nullptr, LightAdjustment, output, x, y, w, h);
        LightAdjustment = 0.0f;
    }
    return true;
}

}  // namespace pelisk
