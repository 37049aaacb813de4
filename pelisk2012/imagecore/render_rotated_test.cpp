// The software rotation (GDI+ off) and the same draws through the GDI+ stand-in.

#include <gtest/gtest.h>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using namespace testing_util;

struct Bounds {
    // The starting edges lie beyond any pixel on the wrong side, so the first pixel found sets all
    // four; with none found, count stays 0.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
// A pixel counts as drawn when its alpha is not 0, so this suits hosts that were transparent
// before the draw.
Bounds drawn(const c32bppDIB& host) {
    Bounds b;
    for (int y = 0; y < host.Height(); ++y)
        for (int x = 0; x < host.Width(); ++x)
            if (get(host, x, y)[3] != 0) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

// A 20 × 10 picture whose top line is red and the rest blue.
c32bppDIB& striped(c32bppDIB& image) {
    image.InitializeDIB(20, 10);
    fill(image, {255, 0, 0, 255});
    for (int x = 0; x < 20; ++x) put(image, x, 0, {0, 0, 255, 255});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    // Nearest sampling copies pixels whole, so the red line, one pixel thick, cannot mix with the
    // blue.
    image.HighQualityInterpolation(false);
    return image;
}

// A positive angle turns clockwise: the top edge goes to the right at 90 and to the left at -90.
// 450 must act as 90, a full turn being dropped.
TEST(RenderRotated, QuarterTurnsPutTheTopEdgeOnTheRightOrLeft) {
    struct Case {
        float angle;
        bool red_on_right;
    } cases[] = {{90.0f, true}, {-90.0f, false}, {450.0f, true}};
    for (const auto& c : cases) {
        c32bppDIB image;
        striped(image);
        c32bppDIB host;
        host.InitializeDIB(200, 200);
        // The source size 0 × 0 stands for the whole picture.
        ASSERT_TRUE(image.Render({}, 100, 100, 20, 10, 0, 0, 0, 0, 100, true, true, &host,
                                 ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, c.angle));
        const Bounds b = drawn(host);
        // 10 wide and 20 high, inside the 22-pixel square placed at (99, 94).
        EXPECT_EQ(b.count, 200) << c.angle;
        EXPECT_EQ(b.right - b.left + 1, 10) << c.angle;
        EXPECT_EQ(b.bottom - b.top + 1, 20) << c.angle;
        EXPECT_GE(b.left, 99);
        EXPECT_LE(b.right, 99 + 21);
        EXPECT_GE(b.top, 94);
        EXPECT_LE(b.bottom, 94 + 21);
        // The red line, once a row, is now the outermost column on one side, with blue on the
        // opposite one.
        const int red_column = c.red_on_right ? b.right : b.left;
        const int other_column = c.red_on_right ? b.left : b.right;
        EXPECT_EQ(get(host, red_column, b.top + 5), (BGRA{0, 0, 255, 255})) << c.angle;
        EXPECT_EQ(get(host, other_column, b.top + 5), (BGRA{255, 0, 0, 255})) << c.angle;
    }
}

// A half turn sends pixel (x, y) of the 6 × 4 picture to (5 - x, 3 - y), and with nearest sampling
// each pixel must arrive unchanged.
TEST(RenderRotated, HalfTurnIsUpsideDownAndMirrored) {
    c32bppDIB image;
    image.InitializeDIB(6, 4);
    fill_pattern(image);
    image.HighQualityInterpolation(false);
    c32bppDIB host;
    host.InitializeDIB(40, 40);
    ASSERT_TRUE(image.Render({}, 10, 10, 6, 4, 0, 0, 0, 0, 100, true, true, &host,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 180.0f));
    const Bounds b = drawn(host);
    // Has to stop the test when it fails: with a pixel missing or extra, the bounds would no
    // longer mark the picture's corner and the loop would compare the wrong pixels.
    ASSERT_EQ(b.count, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(get(host, b.left + x, b.top + y), get(image, 5 - x, 3 - y));
}

TEST(RenderRotated, FortyFiveDegreesLeaveTheSquaresCornersAlone) {
    c32bppDIB image;
    image.InitializeDIB(100, 100);
    fill(image, {10, 20, 30, 255});
    c32bppDIB host;
    host.InitializeDIB(300, 300);
    // An opaque host shows whether the transparent corners of the square leave it alone; drawn()
    // would count all of it, so single pixels are read instead.
    fill(host, {1, 2, 3, 255});
    ASSERT_TRUE(image.Render({}, 100, 100, 100, 100, 0, 0, 0, 0, 100, true, true, &host,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 45.0f));
    // D = 141, placed at (80, 80): its corners show the host, its centre the picture.
    EXPECT_EQ(get(host, 81, 81), (BGRA{1, 2, 3, 255}));
    EXPECT_EQ(get(host, 219, 219), (BGRA{1, 2, 3, 255}));
    EXPECT_EQ(get(host, 150, 150), (BGRA{10, 20, 30, 255}));
    EXPECT_EQ(get(host, 150, 82), (BGRA{10, 20, 30, 255}));  // a tip of the diamond
}

TEST(RenderRotated, OpacityLightAndMirrorApplyBeforeTheTurn) {
    c32bppDIB image;
    striped(image);
    c32bppDIB host;
    host.InitializeDIB(200, 200);
    // Half opacity over transparent: alpha 127.
    ASSERT_TRUE(image.Render({}, 100, 100, 20, 10, 0, 0, 0, 0, 50, true, true, &host,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 90.0f));
    // The red column is on the right after this turn, so b.left is a blue one. The bounds serve
    // the lightened draw below as well, which has the same size, place and angle.
    const Bounds b = drawn(host);
    // 50 · 255 / 100 is cut to 127, and an opaque pixel over a transparent one ends with just that
    // alpha.
    EXPECT_EQ(get(host, b.left, b.top + 5)[3], 127);

    // Lightened by 50: blue (255, 0, 0) becomes (255, 127, 127).
    c32bppDIB lit;
    lit.InitializeDIB(200, 200);
    ASSERT_TRUE(image.Render({}, 100, 100, 20, 10, 0, 0, 0, 0, 100, true, true, &lit,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 50.0f, 90.0f));
    EXPECT_EQ(get(lit, b.left, b.top + 5), (BGRA{255, 127, 127, 255}));

    // Mirrored by a negative width, then turned 180: the red top line comes out at the
    // bottom and the picture is not mirrored left to right any more.
    c32bppDIB marked;
    striped(marked);
    // A green mark on the left edge tells left from right, which the stripes alone cannot.
    put(marked, 0, 5, {0, 255, 0, 255});
    c32bppDIB host2;
    host2.InitializeDIB(200, 200);
    ASSERT_TRUE(marked.Render({}, 100, 100, -20, 10, 0, 0, 0, 0, 100, true, true, &host2,
                              ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 180.0f));
    const Bounds m = drawn(host2);
    EXPECT_EQ(get(host2, m.left + 5, m.bottom), (BGRA{0, 0, 255, 255}));
    EXPECT_EQ(get(host2, m.left, m.top + 4), (BGRA{0, 255, 0, 255}));
}

// The squares of the two sides are added in checked 32-bit arithmetic, and 50000 squared already
// passes 2,147,483,647. The throw comes before the blend, so the host must still be empty.
TEST(RenderRotated, HugeDestinationsOverflowAndNothingIsDrawn) {
    c32bppDIB image;
    striped(image);
    c32bppDIB host;
    host.InitializeDIB(10, 10);
    EXPECT_THROW(image.Render({}, 0, 0, 50000, 50000, 0, 0, 0, 0, 100, true, true, &host,
                              ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 30.0f),
                 vb::Error);
    EXPECT_EQ(drawn(host).count, 0);
}

class RotatedThroughGdiplus : public GdiplusOn {};

TEST_F(RotatedThroughGdiplus, MatchesTheSoftwareTurnWithinAPixelOfEdge) {
    for (const float angle : {30.0f, 90.0f, 135.0f, -60.0f}) {
        for (const bool hq : {false, true}) {
            c32bppDIB image;
            // Without GDI+ on, both draws would take the software way and the comparison would
            // prove nothing.
            ASSERT_TRUE(image.isGDIplusEnabled());
            image.InitializeDIB(40, 30);
            fill_pattern(image);
            image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
            image.HighQualityInterpolation(hq);
            c32bppDIB through_gdiplus, software;
            through_gdiplus.InitializeDIB(120, 120);
            software.InitializeDIB(120, 120);
            ASSERT_TRUE(image.Render({}, 60, 60, 40, 30, 0, 0, 0, 0, 100, true, true, &through_gdiplus,
                                     ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, angle, true));
            // The same image is drawn again with only the switch changed, so pixels, quality and
            // geometry are equal for both.
            image.isGDIplusEnabled(false);
            ASSERT_TRUE(image.Render({}, 60, 60, 40, 30, 0, 0, 0, 0, 100, true, true, &software,
                                     ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, angle, true));
            // Both turn the same picture about the same centre; they may part along the
            // outline (a pixel in or out) and, bilinear, by a little in colour.
            const Bounds g = drawn(through_gdiplus), s = drawn(software);
            // The picture covers about 1200 pixels, so the counts may differ by some 120.
            EXPECT_NEAR(g.count, s.count, s.count / 10) << angle << hq;
            EXPECT_NEAR(g.left, s.left, 2) << angle;
            EXPECT_NEAR(g.top, s.top, 2) << angle;
            // Of the same 1200 or so pixels, about 240 may differ beyond the tolerance of 16,
            // which leaves room for the outline but not for a wrong angle or centre.
            EXPECT_LE(differing(through_gdiplus, software, 16), s.count / 5) << angle << hq;
        }
    }
}

}  // namespace
}  // namespace pelisk
