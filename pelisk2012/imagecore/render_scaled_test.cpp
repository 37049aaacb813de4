// The scaled software render against a plain per-pixel resampler written the obvious way:
// every output byte must match, for enlarging, shrinking, odd sizes, single pixels, source
// rectangles, clipped and mirrored draws and both interpolations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/gdiplus/scaled_rows_testing.h"
#include "platform/gdiplus/simd.h"

namespace pelisk {
namespace {

using gdiplus::testing::Source;

// Bottom-up output of `w` x `h` pixels; column_offset skips columns clipped at the left.
std::vector<std::uint8_t> reference(const Source& s, bool bilinear, std::int32_t SrcX,
                                    std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                                    double xr, double yr, std::int64_t column_offset, std::int32_t w,
                                    std::int32_t h) {
    // The reference resampler wants the bottom row of the rectangle, so SrcY, counted from the
    // top, is turned round here.
    return gdiplus::testing::scaled_reference(s, bilinear, SrcX, s.rows - SrcY - SrcHeight, SrcWidth, SrcHeight,
                                              xr, yr, column_offset, w, h);
}

// Repeatable noise from a linear congruential generator. The top byte is used because the low bits
// of such a generator repeat after few steps. 40 of the 256 values become 0 and another 40 become
// 255.
void scramble(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t v = seed >> 24;
        // Plenty of the extremes, where rounding faults show.
        p[i] = static_cast<std::uint8_t>(v < 40 ? 0 : (v > 215 ? 255 : v));
    }
}

// A negative dw or dh stands for a mirrored draw, of which only the size matters here, and a
// negative dx or dy clips at the left or top.
struct Case {
    const char* what;
    std::int32_t iw, ih;                  // picture
    std::int32_t sx, sy, sw, sh;          // source rectangle (0 size: whole picture)
    std::int32_t dx, dy, dw, dh;          // destination
    bool from_block;                      // source pixels handed in as a block (mirrored draw)
    bool into_target;                     // written into another image of dw x dh
};

// The clipped rows check that the ratio comes from the unclipped size. In "mirrored both ways,
// clipped" 11 columns at -4 leave 7 with an offset of 4, and 25 lines at -2 leave 23.
const Case k_cases[] = {
    {"enlarge", 7, 5, 0, 0, 0, 0, 0, 0, 23, 17, false, false},
    {"enlarge a lot", 3, 2, 0, 0, 0, 0, 0, 0, 64, 41, false, false},
    {"shrink", 40, 30, 0, 0, 0, 0, 0, 0, 9, 7, false, false},
    {"shrink by odd ratio", 1024, 768, 0, 0, 0, 0, 0, 0, 320, 240, false, false},
    {"same size, odd", 13, 11, 0, 0, 0, 0, 0, 0, 13, 11, false, false},
    {"one more pixel", 13, 11, 0, 0, 0, 0, 0, 0, 14, 12, false, false},
    {"wide and flat", 257, 193, 0, 0, 0, 0, 0, 0, 1000, 3, false, false},
    {"one pixel source", 1, 1, 0, 0, 0, 0, 0, 0, 5, 4, false, false},
    {"to one pixel", 9, 6, 0, 0, 0, 0, 0, 0, 1, 1, false, false},
    {"one column", 1, 9, 0, 0, 0, 0, 0, 0, 3, 20, false, false},
    {"source rectangle", 20, 20, 3, 4, 9, 7, 0, 0, 31, 5, false, false},
    {"rectangle at the edge", 20, 20, 11, 13, 9, 7, 0, 0, 17, 19, false, false},
    {"clipped left and top", 16, 12, 0, 0, 0, 0, -5, -3, 37, 29, false, false},
    {"mirrored across", 15, 10, 0, 0, 15, 10, 0, 0, -33, 21, true, false},
    {"mirrored both ways, clipped", 15, 10, 0, 0, 15, 10, -4, -2, -11, -25, true, false},
    {"into an image", 30, 20, 2, 1, 25, 17, 0, 0, 47, 13, false, true},
};

class RenderScaledMatches : public ::testing::TestWithParam<Case> {};

// Each case runs four times, with both vector settings and both interpolations, on freshly made
// images and blocks.
TEST_P(RenderScaledMatches, ThePlainResampler) {
    const Case& c = GetParam();
    // Both vector forms where the processor has the wider one.
    for (const bool wide : {true, false})
    for (const bool bilinear : {false, true}) {
        SCOPED_TRACE(bilinear ? "bilinear" : "nearest");
        SCOPED_TRACE(wide ? "widest vectors" : "SSE2");
        gdiplus::allow_avx2(wide);
        // A failed ASSERT leaves the test body at once. The destructor still runs then, so the
        // narrow setting does not leak into later tests.
        struct Restore {
            ~Restore() { gdiplus::allow_avx2(true); }
        } restore;
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(c.iw, c.ih));
        // The seed depends on the picture size, so pictures of different sizes get different noise
        // while each case repeats exactly: 7 x 5 uses 7 + 217 + 5 = 229.
        scramble(image.BitsPointer(), static_cast<std::size_t>(c.iw) * c.ih * 4, 7u + c.iw * 31u + c.ih);
        image.HighQualityInterpolation(bilinear);

        WorkBlock input, output;
        Source source{image.BitsPointer(), c.ih, c.iw, c.iw * 4};
        if (c.from_block) {
            // A block with its own (different) pixels stands in for the mirrored copy.
            input.make_2d(c.iw * 4, c.ih);
            scramble(input.data.data(), input.data.size(), 99u + c.iw);
            source = Source{input.data.data(), c.ih, c.iw, c.iw * 4};
        }
        const std::int32_t sw = c.sw ? c.sw : c.iw, sh = c.sh ? c.sh : c.ih;

        std::int32_t w = 0, h = 0;
        std::int64_t column_offset = 0;
        c32bppDIB target;
        if (c.into_target) {
            ASSERT_TRUE(target.InitializeDIB(c.dw, c.dh));
            w = c.dw;
            h = c.dh;
        } else {
            // Only a negative position changes the size: 37 columns at -5 leave 32 and skip 5,
            // while a position of zero or more skips nothing.
            w = std::abs(c.dw) + std::min(c.dx, 0);
            h = std::abs(c.dh) + std::min(c.dy, 0);
            column_offset = -std::min(c.dx, 0);
        }
        // The divisor is the whole destination size, not the clipped w or h: 16 source columns
        // over 37, though 32 are written.
        const double xr = static_cast<double>(sw) / (c.into_target ? c.dw : std::abs(c.dw));
        const double yr = static_cast<double>(sh) / (c.into_target ? c.dh : std::abs(c.dh));
        // This must come before RenderScaled, which releases the input block that source may point
        // into.
        const std::vector<std::uint8_t> expected =
            reference(source, bilinear, c.sx, c.sy, sw, sh, xr, yr, column_offset, w, h);

        // RenderScaled writes the clipped size back through these, so they are copies of the
        // constant case. A light of zero keeps the brightness step out of the comparison.
        std::int32_t dw = c.dw, dh = c.dh;
        float light = 0;
        ASSERT_TRUE(image.RenderScaled(output, input, c.into_target ? &target : nullptr, c.sx, c.sy,
                                       c.sw, c.sh, c.dx, c.dy, dw, dh, light));
        EXPECT_EQ(dw, w);
        EXPECT_EQ(dh, h);
        EXPECT_TRUE(input.empty());
        const std::uint8_t* got = c.into_target ? target.BitsPointer() : output.data.data();
        // The lines are stepped by the stride of whichever buffer was written, while the reference
        // is packed at w * 4 bytes a line.
        const std::int32_t stride = c.into_target ? target.scanWidth() : output.row_bytes;
        if (!c.into_target) {
            ASSERT_EQ(output.rows, h);
            ASSERT_EQ(output.row_bytes, w * 4);
        }
        int wrong = 0;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w * 4; ++x) {
                const int want = expected[static_cast<std::size_t>(y) * w * 4 + x];
                const int have = got[static_cast<std::size_t>(y) * stride + x];
                // Only the first five differing bytes are printed, but all are counted, so a
                // wholly wrong picture does not flood the log.
                if (want != have && ++wrong <= 5)
                    ADD_FAILURE() << "byte " << x << " of line " << y << ": " << have << ", expected " << want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderScaledMatches, ::testing::ValuesIn(k_cases),
                         testing_util::case_name<Case>);

}  // namespace
}  // namespace pelisk
