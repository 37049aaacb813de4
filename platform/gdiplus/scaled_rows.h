#pragma once
// Nearest-neighbour and bilinear resampling of a rectangle of premultiplied pixels (B, G,
// R, A), a row at a time: the scaled rows of the software ways (the image engine's scaled
// render and this stand-in's scaled draws).
//
// Positions: output column x samples source column (x + column_offset) · xr + src_x, output
// row y source row y · yr + bottom, rows counted along the source's stride (bottom-up for
// the engine's pictures; a negative stride counts them the other way). Nearest neighbour
// takes the pixel at the floor of the position; bilinear weighs the four around it with 16
// fraction bits, the right neighbour weightless in the rectangle's last column and the next
// row's in its last row; each channel's sum is rounded down.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gdiplus {

struct ScaleGeometry {
    const std::uint8_t* src = nullptr;  // source row 0
    std::ptrdiff_t src_stride = 0;      // bytes from a source row to the next
    std::int32_t src_rows = 0, src_width = 0;
    std::int32_t width = 0, height = 0;  // output size
    std::int64_t column_offset = 0;
    double xr = 0, yr = 0;
    std::int32_t src_x = 0, bottom = 0;  // the source rectangle's first column and row
    std::int32_t src_width_used = 0, src_height_used = 0;  // the source rectangle's size
};

class ScaledRows {
public:
    ScaledRows(const ScaleGeometry& g, bool bilinear);
    ~ScaledRows();
    ScaledRows(const ScaledRows&) = delete;
    ScaledRows& operator=(const ScaledRows&) = delete;

    // Output row y (0 to height − 1) into `out` (width pixels). Rows are best asked for in
    // order; a row whose source row is the last row's is copied from where that went.
    void row(std::int32_t y, std::uint8_t* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace gdiplus
