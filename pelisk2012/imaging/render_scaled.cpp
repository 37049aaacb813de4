// RenderScaled: software resampling of a source rectangle, nearest neighbour or bilinear,
// anchored at the rectangle's left column and bottom line.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pelisk2012/imaging/c32bppDIB.h"

namespace pelisk {

// Stretches or shrinks a source rectangle into the target's pixels or, without a target, into the
// output block. The destination size and the scale are settled first, then the source is chosen:
// the input block if it holds anything, else this image's own pixels. One of two loops then fills
// the result row by row, depending on high_quality_. On success the final size is written back,
// the input block is released and a pending light adjustment is applied to the output block. On a
// false return the size arguments are unchanged.
bool c32bppDIB::RenderScaled(WorkBlock& output, WorkBlock& input, c32bppDIB* target,
                             std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                             std::int32_t SrcHeight, std::int32_t destX, std::int32_t destY,
                             std::int32_t& destWidth, std::int32_t& destHeight,
                             float& LightAdjustment) const {
    // Zero stands for the full side of this image, even when the pixels come from the input block.
    if (SrcWidth == 0) SrcWidth = width_;
    if (SrcHeight == 0) SrcHeight = height_;

    std::int64_t W = 0;
    std::int64_t H = 0;
    std::int64_t column_offset = 0;
    double xr = 0.0;
    double yr = 0.0;
    // A target is always filled completely, so its own size sets the scale and the four
    // destination arguments are not read.
    if (target) {
        W = target->Width();
        H = target->Height();
        xr = W > 0 ? static_cast<double>(SrcWidth) / static_cast<double>(W) : 0.0;
        yr = H > 0 ? static_cast<double>(SrcHeight) / static_cast<double>(H) : 0.0;
    } else {
        // A negative size counts by its magnitude here. Widening before taking it keeps the
        // smallest 32-bit value from overflowing.
        W = std::llabs(static_cast<long long>(destWidth));
        H = std::llabs(static_cast<long long>(destHeight));
        // Source pixels per destination pixel, taken before the trimming below so that cutting off
        // a part does not change the scale.
        xr = W > 0 ? static_cast<double>(SrcWidth) / static_cast<double>(W) : 0.0;
        yr = H > 0 ? static_cast<double>(SrcHeight) / static_cast<double>(H) : 0.0;
        // Columns left of the destination are dropped and skipped in the source. With SrcWidth
        // 100, destWidth 200 and destX -50 the ratio is 0.5, W becomes 150, and the first column
        // reads source column (0 + 50) * 0.5 = 25.
        if (destX < 0) {
            W += destX;
            column_offset = -static_cast<std::int64_t>(destX);
        }
        // Rows are stored bottom line first, so those cut off at the top are the highest ones.
        // Lowering H is enough and no row offset is needed.
        if (destY < 0) H += destY;
    }
    // Covers a zero size as well as a destination lying wholly beyond the left or top edge;
    // nothing has been allocated yet.
    if (W < 1 || H < 1) return false;

    // The source: the caller's block (a mirrored copy) or this image's own pixels.
    const std::uint8_t* src = nullptr;
    std::int32_t src_rows = 0;
    std::int32_t src_width = 0;
    std::int32_t src_stride = 0;
    if (!input.empty()) {
        src = input.data.data();
        src_rows = input.rows;
        src_width = input.pixel_width();
        src_stride = input.row_bytes;
    } else {
        src = bits_;
        src_rows = height_;
        src_width = width_;
        src_stride = width_ * 4;
    }
    if (!src || src_rows <= 0 || src_width <= 0) return false;

    std::uint8_t* out = nullptr;
    std::int32_t out_stride = 0;
    if (target) {
        out = target->BitsPointer();
        out_stride = target->scanWidth();
        if (!out) return false;
    } else {
        output.make_2d(static_cast<std::int32_t>(W) * 4, static_cast<std::int32_t>(H));
        out = output.data.data();
        out_stride = output.row_bytes;
    }

    // First stored row of the rectangle: SrcY counts from the top, storage from the bottom. With
    // 100 rows, SrcY 10 and SrcHeight 30 this is 60, and the rectangle covers stored rows 60 to
    // 89.
    const std::int32_t R = src_rows - SrcY - SrcHeight;
    // Last column and highest stored row of the rectangle, limited to the source. The bilinear
    // loop takes no neighbour beyond them, so pixels outside the rectangle do not bleed into its
    // edge.
    const std::int32_t last_col = std::clamp(SrcX + SrcWidth - 1, 0, src_width - 1);
    const std::int32_t top_row = std::clamp(R + SrcHeight - 1, 0, src_rows - 1);
    // A rectangle reaching past the source repeats its edge pixels instead of reading outside the
    // buffer.
    const auto clamp_col = [&](std::int64_t c) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, src_width - 1));
    };
    const auto clamp_row = [&](std::int64_t r) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 0, src_rows - 1));
    };
    const auto wi = static_cast<std::int32_t>(W);
    const auto hi = static_cast<std::int32_t>(H);

    if (!high_quality_) {
        // Byte offsets worked out once per column and reused for each row. At a ratio of 0.5 the
        // first four columns read source pixels 0, 0, 1, 1.
        std::vector<std::int32_t> columns(static_cast<std::size_t>(wi));
        for (std::int32_t x = 0; x < wi; ++x)
            columns[static_cast<std::size_t>(x)] =
                clamp_col(static_cast<std::int64_t>(std::floor((x + column_offset) * xr + SrcX))) * 4;
        for (std::int32_t y = hi - 1; y >= 0; --y) {
            const std::int32_t r = clamp_row(static_cast<std::int64_t>(std::floor(y * yr)) + R);
            const std::uint8_t* s = src + static_cast<std::size_t>(r) * src_stride;
            std::uint8_t* d = out + static_cast<std::size_t>(y) * out_stride;
            for (std::int32_t x = 0; x < wi; ++x) std::memcpy(d + 4 * x, s + columns[static_cast<std::size_t>(x)], 4);
        }
    } else {
        // Weights in 16 fraction bits, products summed in 64 bits and rounded down: the
        // per-pixel work stays in integers.
        struct Column {
            std::int32_t offset;  // byte offset of x0
            std::uint32_t fx;     // 0 … 65536
        };
        constexpr double one = 65536.0;
        std::vector<Column> columns(static_cast<std::size_t>(wi));
        for (std::int32_t x = 0; x < wi; ++x) {
            const double px = (x + column_offset) * xr + SrcX;
            const double fl = std::floor(px);
            const std::int32_t x0 = clamp_col(static_cast<std::int64_t>(fl));
            // The fraction becomes the right neighbour's weight: 2.25 gives x0 = 2, fx = 16384 and
            // a left weight of 49152. On the last column it is dropped, as there is no neighbour
            // to blend with.
            auto fx = static_cast<std::uint32_t>(std::llround((px - fl) * one));
            if (x0 >= last_col || fx >= 65536) fx = 0;
            columns[static_cast<std::size_t>(x)] = Column{x0 * 4, fx};
        }
        for (std::int32_t y = hi - 1; y >= 0; --y) {
            const double py = y * yr + R;
            const double fl = std::floor(py);
            const std::int32_t y0 = clamp_row(static_cast<std::int64_t>(fl));
            auto fy = static_cast<std::uint64_t>(std::llround((py - fl) * one));
            if (y0 >= top_row || fy >= 65536) fy = 0;
            const std::uint8_t* s0 = src + static_cast<std::size_t>(y0) * src_stride;
            // Without a vertical weight the second row is the first again, so no pointer goes past
            // the last row.
            const std::uint8_t* s1 = fy != 0 ? s0 + src_stride : s0;
            std::uint8_t* d = out + static_cast<std::size_t>(y) * out_stride;
            const std::uint64_t gy = 65536 - fy;
            // (p00·gx + p10·fx)·gy + (p01·gx + p11·fx)·fy is the four-weight sum regrouped:
            // the same value, with half the wide multiplications.
            for (std::int32_t x = 0; x < wi; ++x, d += 4) {
                const Column c = columns[static_cast<std::size_t>(x)];
                const std::uint32_t fx = c.fx, gx = 65536 - fx;
                const std::uint8_t* p00 = s0 + c.offset;
                const std::uint8_t* p01 = s1 + c.offset;
                // Does the same sideways: with fx = 0 both columns are one pixel, and the last one
                // has nothing read beyond it.
                const int step = fx != 0 ? 4 : 0;
                const std::uint8_t* p10 = p00 + step;
                const std::uint8_t* p11 = p01 + step;
                // Exactly on a row, one shift by 16 gives the same value as the full sum, whose
                // vertical weight would be 65536.
                if (fy == 0) {
                    for (int ch = 0; ch < 4; ++ch)
                        d[ch] = static_cast<std::uint8_t>((p00[ch] * gx + p10[ch] * fx) >> 16);
                    continue;
                }
                for (int ch = 0; ch < 4; ++ch) {
                    // The two weights add up to 65536, so each sum is at most 255 * 65536 and fits
                    // in 32 bits; only the vertical products need 64.
                    const std::uint64_t top = p00[ch] * gx + p10[ch] * fx;
                    const std::uint64_t bottom = p01[ch] * gx + p11[ch] * fx;
                    // Both weights carry 16 fraction bits, hence the shift by 32. With all weights
                    // at one half, the values 0 and 100 over 100 and 200 give 100.
                    d[ch] = static_cast<std::uint8_t>((top * gy + bottom * fy) >> 32);
                }
            }
        }
    }

    destWidth = wi;
    destHeight = hi;
    // Must come after the loops, because src may point into this block.
    input.release();
    // Only the output block is adjusted here. Resetting the value tells the caller that it has
    // been applied; with a target it stays as passed, still to be dealt with.
    if (LightAdjustment != 0.0f && !target) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t w = wi;
        std::int32_t h = hi;
        AdjustPixels(nullptr, LightAdjustment, output, x, y, w, h);
        LightAdjustment = 0.0f;
    }
    return true;
}

}  // namespace pelisk
