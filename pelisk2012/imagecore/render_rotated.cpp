// RenderRotated: a draw turned by any angle. GDI+ first; otherwise the source rectangle,
// scaled to the destination size and turned about its centre, is sampled into a transparent
// square as wide as the destination's diagonal, which the software blend then lays centred
// on the destination.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace pelisk {

namespace {

// Source positions are held as 64-bit integers scaled by this, so a shift right by 32 yields the
// pixel index and the low half the fraction.
constexpr double kOne = 4294967296.0;  // 32 fraction bits

// Columns i (from 0) of a work row for which start + i·step stays in [lo, hi), widened by
// one on each side; the exact test is made per pixel.
void inside_range(double start, double step, double lo, double hi, std::int64_t& first,
                  std::int64_t& last) {
    // Without a step all columns share one source coordinate, as in a quarter turn, so the row is
    // either kept as it is or emptied. The empty range 1 to 0 stays empty through a second call,
    // which can only raise first and lower last.
    if (step == 0.0) {
        if (start < lo || start >= hi) {
            first = 1;
            last = 0;
        }
        return;
    }
    double a = (lo - start) / step;
    double b = (hi - start) / step;
    // A negative step meets hi before lo: from 21 with step -1, the range 0 to 20 gives 21 and 1,
    // swapped to 1 and 21.
    if (a > b) std::swap(a, b);
    first = std::max<std::int64_t>(first, static_cast<std::int64_t>(std::floor(a)) - 1);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(std::ceil(b)) + 1);
}

}  // namespace

// Works backwards: for each pixel of the square it finds the source position that lands there, so
// the turned picture has no holes. Light goes into the source pixels beforehand, opacity and grey
// into the final blend. Returns false when there is nothing to draw or the blend fails; sizes too
// large for the checked arithmetic throw.
bool c32bppDIB::RenderRotated(win::HDC destinationDC, float Angle, std::int32_t destX,
                              std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                              std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                              std::int32_t SrcHeight, std::int32_t opacity,
                              c32bppDIB* destHostDIB, ENUM_GRAY_SCALE_FORMULAS grayScale,
                              float LightAdjustment) {
    if (isGDIplusEnabled()) {
        // A bridge for this call only, whatever KeepGDIplusActive says.
        vb::Ref<cGDIPlus> gdip = kept_bridge_ ? kept_bridge_ : vb::make_ref<cGDIPlus>();
        // A failed GDI+ draw is not the end: control falls through to the software way.
        if (gdip->RenderDIB(*this, destinationDC, Angle, opacity, destX, destY, destWidth, destHeight,
                            SrcX, SrcY, SrcWidth, SrcHeight, high_quality_, grayScale, gdi_token_,
                            LightAdjustment))
            return true;
    }
    if (!dib_ || SrcWidth <= 0 || SrcHeight <= 0) return false;

    // The source: a mirrored or lightened copy of the rectangle, else the pixels in place.
    WorkBlock copy;
    // Has to run before the scale factors are worked out, as a negative destination size stands
    // for mirroring.
    PrepareMirror(SrcX, SrcY, SrcWidth, SrcHeight, destWidth, destHeight, copy, nullptr, LightAdjustment);
    // PrepareMirror was given the light too, so this runs only when it left no copy. The sizes go
    // in as locals, which keeps SrcWidth and SrcHeight as they are for the geometry below.
    if (copy.empty() && LightAdjustment != 0.0f) {
        std::int32_t w = SrcWidth, h = SrcHeight;
        AdjustPixels(this, LightAdjustment, copy, SrcX, SrcY, w, h);
    }
    // Pointer, row count and stride must come from the same source; src may point into copy, which
    // therefore has to live until the sampling ends.
    const std::uint8_t* src = copy.empty() ? bits_ : copy.data.data();
    const std::int32_t src_rows = copy.empty() ? height_ : copy.rows;
    const std::int32_t src_stride = copy.empty() ? width_ * 4 : copy.row_bytes;
    // A zero size would make a scale factor 0 and the divisions by it below meaningless.
    if (destWidth == 0 || destHeight == 0) return false;

    const double xs = static_cast<double>(destWidth) / SrcWidth;
    const double ys = static_cast<double>(destHeight) / SrcHeight;
    // Whole degrees within one turn: 450 becomes 90, and -60 stays -60.
    const std::int32_t degrees = vb::to_int32(static_cast<double>(Angle)) % 360;
    const double theta = -std::numbers::pi * degrees / 180.0;
    double cos_t = std::cos(theta), sin_t = std::sin(theta);
    // The cosine of 90 degrees comes out near 6e-17; set to 0, it makes the step exactly zero and
    // quarter turns exact.
    if (std::fabs(cos_t) < 1e-12) cos_t = 0;
    if (std::fabs(sin_t) < 1e-12) sin_t = 0;
    // The inverse of turn and scale, in source pixels per output pixel: at 0 degrees and double
    // width, c is 0.5.
    const double a = cos_t / ys, b = sin_t / ys, c = cos_t / xs, d = sin_t / xs;

    // 50000 × 50000 is 2,500,000,000, above the 32-bit limit, so such a size throws here, before
    // any square is made.
    const std::int32_t sum = vb::checked_add(vb::checked_mul(destWidth, destWidth),
                                             vb::checked_mul(destHeight, destHeight));
    // A 20 × 10 destination gives √500 ≈ 22.4 and a square of 22.
    const std::int32_t D = vb::to_int32(std::sqrt(static_cast<double>(sum)));
    if (D < 1) return false;
    WorkBlock square;
    square.make_2d(vb::checked_mul(D, 4), D);
    if (square.empty()) return false;

    // SrcY counts from the top but rows are stored bottom-up: with 10 rows, SrcY 2 and height 5,
    // the rectangle starts at row 3.
    const std::int32_t R = src_rows - SrcY - SrcHeight;
    const std::int32_t xEnd = SrcX + SrcWidth;
    const std::int32_t yEnd = R + SrcHeight;
    const std::int32_t cx = SrcWidth / 2 + SrcX;
    const std::int32_t cy = SrcHeight / 2 + R;
    // These offsets put the source centre at the middle of the square: for 20 × 10 and D = 22, ox
    // is 1 and cx 10, so column 11 maps to the centre.
    const std::int32_t ox = (D - SrcWidth) / 2 - SrcX;
    const std::int32_t oy = (D - SrcHeight) / 2 - R;

    const std::int64_t lo_x = static_cast<std::int64_t>(SrcX) << 32, hi_x = static_cast<std::int64_t>(xEnd) << 32;
    const std::int64_t lo_y = static_cast<std::int64_t>(R) << 32, hi_y = static_cast<std::int64_t>(yEnd) << 32;
    const std::int64_t step_x = std::llround(c * kOne);
    const std::int64_t step_y = std::llround(-b * kOne);
    const bool bilinear = high_quality_;

    for (std::int32_t j = 0; j < D; ++j) {
        const double u0 = static_cast<double>(0 - ox - cx);
        const double v = static_cast<double>(j - oy - cy);
        // The row's start is computed afresh, so the rounding of the steps cannot build up from
        // row to row.
        const double sx0 = cx + u0 * c + v * d;
        const double sy0 = cy + v * a - u0 * b;
        std::int64_t first = 0, last = D - 1;
        inside_range(sx0, c, SrcX, xEnd, first, last);
        inside_range(sy0, -b, R, yEnd, first, last);
        if (first > last) continue;
        std::int64_t X = std::llround(sx0 * kOne) + first * step_x;
        std::int64_t Y = std::llround(sy0 * kOne) + first * step_y;
        std::uint8_t* out = square.row(j) + 4 * first;
        for (std::int64_t i = first; i <= last; ++i, X += step_x, Y += step_y, out += 4) {
            // The range above is a pixel too wide on purpose; this test is what keeps the reads
            // inside the source rectangle. Skipping still advances X, Y and out.
            if (X < lo_x || X >= hi_x || Y < lo_y || Y >= hi_y) continue;
            const auto x0 = static_cast<std::int32_t>(X >> 32);
            const auto y0 = static_cast<std::int32_t>(Y >> 32);
            const std::uint8_t* p00 = src + static_cast<std::size_t>(y0) * src_stride + 4 * static_cast<std::size_t>(x0);
            if (!bilinear) {
                std::memcpy(out, p00, 4);
                continue;
            }
            // Weights in 16 fraction bits; the sum of the products is rounded down.
            std::uint64_t fx = (static_cast<std::uint64_t>(X) & 0xFFFFFFFFu) >> 16;
            std::uint64_t fy = (static_cast<std::uint64_t>(Y) & 0xFFFFFFFFu) >> 16;
            // The last column and row have no neighbour within the rectangle; a zero fraction
            // makes the pointers below stay on the pixel itself.
            if (x0 == xEnd - 1) fx = 0;
            if (y0 == yEnd - 1) fy = 0;
            const std::uint8_t* p10 = fx ? p00 + 4 : p00;
            const std::uint8_t* p01 = fy ? p00 + src_stride : p00;
            const std::uint8_t* p11 = fx ? p01 + 4 : p01;
            // The four weights add up to 2^32, hence the shift by 32: with both fractions at one
            // half, values 0, 0, 0 and 255 give 63.
            const std::uint64_t w00 = (65536 - fx) * (65536 - fy), w10 = fx * (65536 - fy),
                                w01 = (65536 - fx) * fy, w11 = fx * fy;
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = static_cast<std::uint8_t>((w00 * p00[ch] + w10 * p10[ch] + w01 * p01[ch] + w11 * p11[ch]) >> 32);
        }
    }
    copy.release();

    // Centre is laid on centre: destination 100 with width 20 and D = 22 gives 100 + 10 - 11 = 99.
    const std::int32_t placeX = vb::checked_sub(vb::checked_add(destX, destWidth / 2), D / 2);
    const std::int32_t placeY = vb::checked_sub(vb::checked_add(destY, destHeight / 2), D / 2);
    // The light is passed as 0 because the source pixels already carry it.
    return BlendToDC(destinationDC, square, 0, 0, placeX, placeY, D, D, opacity * 255 / 100, destHostDIB,
                     grayScale, 0.0f);
}

}  // namespace pelisk
