// The software blend's fast forms against their plain twins: onto a 32-bpp DC the blend
// works in a 32-bpp section and must leave exactly what the 24-bpp section leaves (colours,
// and the fourth byte of every pixel of the rectangle cleared); into a host image the fast
// compositing line must give the plain rule's bytes. Over a table of sizes, opacities,
// offsets and the other ways into the blend (grey, light, scaled, mirrored).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/gdiplus/over_line.h"

namespace pelisk {
namespace {

using GS = ENUM_GRAY_SCALE_FORMULAS;

// The state advances modulo 2^32 and goes back through the reference, so successive calls continue
// one sequence and a given seed yields the same bytes on each run. The low eight bits are dropped
// because in such a generator they repeat after at most 256 steps.
std::uint32_t next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Premultiplied pixels in runs of clear, opaque and partial ones, and a few that are not
// premultiplied (a colour above its alpha).
void scramble(c32bppDIB& image, std::uint32_t seed) {
    std::uint8_t* p = image.BitsPointer();
    const int n = image.Width() * image.Height();
    for (int i = 0; i < n; ++i, p += 4) {
        // Twelve pixels make a cycle: 0 to 2 are clear, 3 to 5 opaque, and 6 to 11 draw their
        // alpha from the sequence.
        const int phase = (i / 3) % 4;
        unsigned a = phase == 0 ? 0 : phase == 1 ? 255 : next(seed) & 0xFF;
        // The remainder by a + 1 keeps a colour at or below its alpha, as premultiplied pixels
        // require; a clear pixel gets zeros and takes no number from the sequence.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(a ? next(seed) % (a + 1) : 0);
        // Pixels 5, 42, 79 and so on break that rule: 240 over alpha 90 can push a blended sum
        // past 255, so the treatment of overflow is compared too.
        if (i % 37 == 5) {
            a = 90;
            p[1] = 240;
        }
        p[3] = static_cast<std::uint8_t>(a);
    }
}

// Fills raw bytes, a pixel's fourth included, so that clearing that byte or leaving it alone shows
// up in the comparisons.
void noise(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(next(seed));
}

struct Case {
    const char* what;
    // A negative size mirrors the picture, which still covers dx up to dx + |dw|.
    int dx, dy, dw, dh;  // destination (0 size: the picture's)
    int sx, sy, sw, sh;  // source rectangle (0 size: the picture's)
    int opacity;
    GS grey;
    float light;
};

// The sizes below decide what is clipped: a 23 × 13 picture on a 29 × 21 canvas leaves 18 × 10
// pixels when drawn at (-5, -3) and 9 × 6 at (20, 15); the scaled entry ends exactly at the right
// edge, -2 + 31 = 29.
const Case k_cases[] = {
    {"whole", 2, 3, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_None, 0},
    {"faded", 3, 2, 0, 0, 0, 0, 0, 0, 50, GS::GrayScale_None, 0},
    {"one percent", 0, 0, 0, 0, 0, 0, 0, 0, 1, GS::GrayScale_None, 0},
    {"off the left and top", -5, -3, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_None, 0},
    {"off the right and bottom", 20, 15, 0, 0, 0, 0, 0, 0, 73, GS::GrayScale_None, 0},
    {"odd part", 1, 1, 7, 5, 3, 2, 7, 5, 100, GS::GrayScale_None, 0},
    {"one pixel", 4, 4, 1, 1, 5, 5, 1, 1, 100, GS::GrayScale_None, 0},
    {"grey", 1, 2, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_NTSCPAL, 0},
    {"grey faded", 1, 2, 0, 0, 0, 0, 0, 0, 40, GS::GrayScale_NTSCPAL, 0},
    {"light", 2, 1, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_None, 30},
    {"scaled", -2, 1, 31, 19, 0, 0, 0, 0, 100, GS::GrayScale_None, 0},
    {"mirrored", 3, 3, -23, 13, 0, 0, 0, 0, 90, GS::GrayScale_None, 0},
};

// With 29 pixels a 24-bpp line holds 87 bytes, which a DIB pads to 88, so lines of a canvas are
// reached through row() and not by multiplying out the pixel bytes.
constexpr int k_iw = 23, k_ih = 13, k_cw = 29, k_ch = 21;

class SoftwareBlend : public ::testing::TestWithParam<Case> {};

TEST_P(SoftwareBlend, ThirtyTwoBitsLeaveWhatTwentyFourLeave) {
    const Case& c = GetParam();
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(k_iw, k_ih));
    image.isAlphaBlendFriendly(false);
    scramble(image, 3);

    win::testing::Canvas c24(k_cw, k_ch, 24, false), c32(k_cw, k_ch, 32, false);
    for (int y = 0; y < k_ch; ++y) {
        noise(c32.row(y), static_cast<std::size_t>(k_cw) * 4, 100u + y);
        // Both canvases must start with the same colours, or the results could not be compared;
        // the 24-bpp one takes three of every four noise bytes.
        for (int x = 0; x < k_cw; ++x) std::memcpy(c24.row(y) + 3 * x, c32.row(y) + 4 * x, 3);
    }
    std::vector<std::uint8_t> before(static_cast<std::size_t>(k_cw) * k_ch * 4);
    for (int y = 0; y < k_ch; ++y) std::memcpy(&before[static_cast<std::size_t>(y) * k_cw * 4], c32.row(y), k_cw * 4);

    const auto draw = [&](win::HDC dc) {
        return image.Render(dc, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.opacity, true, true,
                            nullptr, c.grey, c.light);
    };
    ASSERT_TRUE(draw(c24.dc));
    ASSERT_TRUE(draw(c32.dc));

    // The rectangle drawn on, clipped to the canvas.
    const int w = std::abs(c.dw ? c.dw : k_iw), h = std::abs(c.dh ? c.dh : k_ih);
    // Clipping moves the near edges to 0 and cuts the far ones at the canvas: at (-5, -3) the
    // rectangle becomes x 0 to 17 and y 0 to 9.
    const int x0 = std::max(c.dx, 0), y0 = std::max(c.dy, 0);
    const int x1 = std::min(c.dx + w, k_cw), y1 = std::min(c.dy + h, k_ch);
    int changed = 0;
    for (int y = 0; y < k_ch; ++y)
        for (int x = 0; x < k_cw; ++x) {
            const std::uint8_t* p = c32.row(y) + 4 * x;
            const std::uint8_t* q = c24.row(y) + 3 * x;
            const std::uint8_t* b = &before[(static_cast<std::size_t>(y) * k_cw + x) * 4];
            // Vectors of int make a failure print the three colour values as numbers.
            ASSERT_EQ(std::vector<int>(p, p + 3), std::vector<int>(q, q + 3)) << "pixel " << x << ", " << y;
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            // Inside the rectangle the byte must be 0 even under a clear source pixel, where the
            // colours do not change; outside it the old noise must survive.
            ASSERT_EQ(p[3], inside ? 0 : b[3]) << "fourth byte of pixel " << x << ", " << y;
            if (std::memcmp(p, b, 3) != 0) ++changed;
        }
    // Two draws that did nothing would agree with each other, so at least one colour must have
    // changed.
    EXPECT_GT(changed, 0);
}

// Seven of the twelve cases get past the skip: an entry with a width of its own stays when the
// source width equals it, as the 7-pixel part does, while 31 against 23 is left out.
TEST_P(SoftwareBlend, HostImageTakesThePlainRule) {
    const Case& c = GetParam();
    // The plain rule stands for the unscaled, unmirrored blends of kept colours.
    if (c.grey != GS::GrayScale_None || c.light != 0 || c.dw < 0 || (c.dw && c.dw != (c.sw ? c.sw : k_iw)))
        GTEST_SKIP() << "not a plain blend";
    c32bppDIB image, host;
    ASSERT_TRUE(image.InitializeDIB(k_iw, k_ih));
    ASSERT_TRUE(host.InitializeDIB(k_cw, k_ch));
    image.isAlphaBlendFriendly(false);
    scramble(image, 4);
    noise(host.BitsPointer(), static_cast<std::size_t>(k_cw) * k_ch * 4, 8);
    // Taken before the draw, because the plain rule composes in place onto the same backdrop the
    // blend is about to change.
    std::vector<std::uint8_t> expected(host.BitsPointer(), host.BitsPointer() + k_cw * k_ch * 4);

    ASSERT_TRUE(image.Render({}, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.opacity, true, true, &host,
                             c.grey, c.light));

    const int sw = c.sw ? c.sw : k_iw, sh = c.sh ? c.sh : k_ih;
    for (int j = 0; j < sh; ++j) {
        // Lines are counted from the top here, in the picture and the host alike; those off the
        // canvas are passed over.
        const int line = c.dy + j, src_line = c.sy + j;
        if (line < 0 || line >= k_ch) continue;
        // The visible columns of the source: dx = -5 gives 5 to 22, dx = 20 gives 0 to 8.
        const int i0 = std::max(0, -c.dx), i1 = std::min(sw, k_cw - c.dx);
        if (i0 >= i1) continue;
        const std::uint8_t* s = image.BitsPointer() + (static_cast<std::size_t>(k_ih - 1 - src_line) * k_iw + c.sx + i0) * 4;
        std::uint8_t* d = &expected[(static_cast<std::size_t>(k_ch - 1 - line) * k_cw + c.dx + i0) * 4];
        // The opacity is cut to a whole alpha: 50 gives 127, 73 gives 186, 1 gives 2.
        gdiplus::over_line_plain(s, d, i1 - i0, static_cast<unsigned>(c.opacity * 255 / 100), gdiplus::Overflow::Keep);
    }
    // The whole host is compared, so a write outside the rectangle fails as well.
    EXPECT_EQ(std::vector<std::uint8_t>(host.BitsPointer(), host.BitsPointer() + k_cw * k_ch * 4), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftwareBlend, ::testing::ValuesIn(k_cases),
                         testing_util::case_name<Case>);


// A scaled software draw blends each scaled line as it is made; the two steps with a work
// block between them (RenderScaled, then BlendToDC) are its plain twin.
struct ScaledCase {
    // Unlike Case, the entries spell out both sizes, since the two-step twin hands them on without
    // putting the picture's size in place of a 0.
    const char* what;
    int dx, dy, dw, dh;
    int sx, sy, sw, sh;
    int opacity;
    GS grey;
    bool bilinear;
};

// Several entries are clipped as well as scaled: the part drawn 37 wide at -7 would end at 30, so
// it loses seven columns on the left and one on the right.
const ScaledCase k_scaled[] = {
    {"enlarged", 2, 1, 41, 29, 0, 0, 23, 13, 100, GS::GrayScale_None, false},
    {"enlarged bilinear", 2, 1, 41, 29, 0, 0, 23, 13, 100, GS::GrayScale_None, true},
    {"reduced faded", 0, 3, 9, 5, 0, 0, 23, 13, 60, GS::GrayScale_None, false},
    {"reduced bilinear", 1, 0, 11, 7, 0, 0, 23, 13, 100, GS::GrayScale_None, true},
    {"part, off the left and top", -7, -4, 37, 17, 3, 2, 15, 9, 100, GS::GrayScale_None, true},
    {"off the right and bottom", 20, 12, 30, 20, 0, 0, 23, 13, 45, GS::GrayScale_None, false},
    {"mirrored", 1, 1, -30, 19, 0, 0, 23, 13, 100, GS::GrayScale_None, true},
    {"flipped and grey", 0, 0, 25, -15, 0, 0, 23, 13, 80, GS::GrayScale_NTSCPAL, false},
    {"one column", 4, 2, 1, 17, 5, 0, 1, 13, 100, GS::GrayScale_None, true},
};

class ScaledBlend : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledBlend, LineByLineGivesTheWorkBlocksBytes) {
    const ScaledCase& c = GetParam();
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(k_iw, k_ih));
    image.isAlphaBlendFriendly(false);
    image.HighQualityInterpolation(c.bilinear);
    scramble(image, 11);
    const int alpha = c.opacity * 255 / 100;

    // The plain twin: the steps of the software way with the work block between them.
    const auto two_steps = [&](win::HDC dc, c32bppDIB* host) {
        // Local copies, because the same variables pass from step to step while the case stays
        // const.
        std::int32_t sx = c.sx, sy = c.sy, dw = c.dw, dh = c.dh;
        float light = 0;
        WorkBlock mirrored, block;
        if (dw < 0 || dh < 0) image.PrepareMirror(sx, sy, c.sw, c.sh, dw, dh, mirrored, nullptr, light);
        if (!image.RenderScaled(block, mirrored, nullptr, sx, sy, c.sw, c.sh, c.dx, c.dy, dw, dh, light))
            return false;
        // The block begins at the first visible pixel, so a negative destination is raised to 0
        // here; passing -7 again would shift the picture.
        return image.BlendToDC(dc, block, sx, sy, std::max(c.dx, 0), std::max(c.dy, 0), dw, dh, alpha, host,
                               c.grey, light);
    };
    const auto render = [&](win::HDC dc, c32bppDIB* host) {
        return image.Render(dc, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, c.opacity, true, true, host,
                            c.grey);
    };

    for (const int bpp : {24, 32}) {
        win::testing::Canvas a(k_cw, k_ch, bpp, false), b(k_cw, k_ch, bpp, false);
        for (int y = 0; y < k_ch; ++y) {
            // Noise covers the full stride, so the padding of the 24-bpp lines is compared along
            // with the pixels.
            noise(a.row(y), static_cast<std::size_t>(a.stride()), 50u + y);
            std::memcpy(b.row(y), a.row(y), static_cast<std::size_t>(a.stride()));
        }
        ASSERT_TRUE(render(a.dc, nullptr));
        ASSERT_TRUE(two_steps(b.dc, nullptr));
        for (int y = 0; y < k_ch; ++y)
            ASSERT_EQ(std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.stride())), 0)
                << bpp << " bpp, line " << y;
    }
    c32bppDIB ha, hb;
    ASSERT_TRUE(ha.InitializeDIB(k_cw, k_ch));
    ASSERT_TRUE(hb.InitializeDIB(k_cw, k_ch));
    noise(ha.BitsPointer(), static_cast<std::size_t>(k_cw) * k_ch * 4, 70);
    std::memcpy(hb.BitsPointer(), ha.BitsPointer(), static_cast<std::size_t>(k_cw) * k_ch * 4);
    // The same comparison without a DC: the host images start equal and must end equal, fourth
    // bytes included.
    ASSERT_TRUE(render({}, &ha));
    ASSERT_TRUE(two_steps({}, &hb));
    EXPECT_EQ(std::memcmp(ha.BitsPointer(), hb.BitsPointer(), static_cast<std::size_t>(k_cw) * k_ch * 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledBlend, ::testing::ValuesIn(k_scaled), testing_util::case_name<ScaledCase>);

}  // namespace
}  // namespace pelisk
