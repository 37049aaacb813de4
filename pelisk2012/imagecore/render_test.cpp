/*
 * Draws small pictures with known pixels and compares the result with values worked out by hand or
 * with a direct system call. The first tests go through Render, onto a 24-bit surface or into a
 * host image, covering clipping, mirroring, scaling, opacity, grey and light. The later ones call
 * the steps BlendToDC, AdjustPixels, PrepareMirror and RenderScaled directly, with a WorkBlock
 * carrying bottom-up pixels in or out. Colours are listed blue first and are premultiplied by
 * alpha. Several tests also compare the count of live GDI objects before and after, so objects
 * made on purpose must be allowed for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/base/error.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/gdi/handles.h"

namespace pelisk {
namespace {

using BGR = std::array<int, 3>;
using testing_util::BGRA;
using testing_util::fill;
using testing_util::get;
using testing_util::put;

// What a control's surface looks like to Render: 24 bits.
using win::testing::Surface;

// Opaque pixels whose blue is the column and green the line.
void fill_pattern(c32bppDIB& image) {
    // Each pixel carries its own position, so a drawn pixel tells which source pixel it came from.
    // This holds while width and height stay within 256.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) put(image, x, y, {x, y, 200, 255});
}

// An image that takes the software way on every draw.
struct SoftwareImage : c32bppDIB {
    // EXPECT is used because gtest's ASSERT macros do not compile in a constructor.
    SoftwareImage(int w, int h) {
        isAlphaBlendFriendly(false);
        EXPECT_TRUE(InitializeDIB(w, h));
    }
};

// A missing picture, a missing destination or a source outside the picture gives false. An opacity
// of zero or less is a successful draw that changes nothing, provided there is a picture.
TEST(Render, NothingToDrawOrNowhereToDraw) {
    Surface canvas(4, 4, 24, {1, 2, 3});
    const auto before = canvas.snapshot();
    c32bppDIB empty;
    EXPECT_FALSE(empty.Render(canvas.dc));
    EXPECT_FALSE(empty.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    SoftwareImage image(2, 2);
    fill(image, {255, 255, 255, 255});
    EXPECT_FALSE(image.Render(win::HDC{}));
    EXPECT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, -20));
    // A source rectangle that starts beyond the picture.
    EXPECT_FALSE(image.Render(canvas.dc, 0, 0, 0, 0, 2, 0));
    EXPECT_EQ(canvas.snapshot(), before);
}

// One source pixel blended over one destination pixel. The source is premultiplied, so its colours
// normally do not exceed its alpha.
struct BlendCase {
    const char* name;
    BGRA source;
    BGR below;
    int opacity;
    ENUM_GRAY_SCALE_FORMULAS grey;
    BGR expected;
};

// The result is the source plus the destination times (255 - alpha) / 255, rounded down: over 200
// with alpha 128 the destination keeps 99, so 64 becomes 163. Opacity counts modulo 100, with
// multiples of 100 meaning full, and becomes an alpha of percent * 255 / 100, so 50 gives 127 and
// 1 gives 2. In the last case 250 + 99 does not fit a byte and the destination's 200 stays.
TEST(Render, SoftwareBlendPixelRules) {
    using G = ENUM_GRAY_SCALE_FORMULAS;
    const BlendCase cases[] = {
        {"opaque copy", {10, 20, 30, 255}, {200, 200, 200}, 100, G::GrayScale_None, {10, 20, 30}},
        {"transparent leaves the DC", {0, 0, 0, 0}, {5, 6, 7}, 100, G::GrayScale_None, {5, 6, 7}},
        {"partial over grey", {64, 0, 128, 128}, {200, 200, 200}, 100, G::GrayScale_None, {163, 99, 227}},
        {"half opacity", {255, 255, 255, 255}, {0, 0, 0}, 50, G::GrayScale_None, {127, 127, 127}},
        {"150 is 50", {255, 255, 255, 255}, {0, 0, 0}, 150, G::GrayScale_None, {127, 127, 127}},
        {"200 is 100", {255, 255, 255, 255}, {0, 0, 0}, 200, G::GrayScale_None, {255, 255, 255}},
        {"1 percent is alpha 2", {255, 255, 255, 255}, {0, 0, 0}, 1, G::GrayScale_None, {2, 2, 2}},
        {"grey of pure red", {0, 0, 255, 255}, {9, 9, 9}, 100, G::GrayScale_NTSCPAL, {76, 76, 76}},
        {"grey of partial red", {0, 0, 128, 128}, {200, 200, 200}, 100, G::GrayScale_NTSCPAL, {137, 137, 137}},
        {"grey at half opacity", {0, 0, 255, 255}, {0, 0, 0}, 50, G::GrayScale_NTSCPAL, {37, 37, 37}},
        {"not premultiplied keeps the overflowing byte", {0, 0, 250, 128}, {0, 0, 200}, 100,
         G::GrayScale_None, {0, 0, 200}},
    };
    for (const BlendCase& c : cases) {
        // The picture lands on the middle one of three pixels, so a write that spills to either
        // side shows up below.
        Surface canvas(3, 1, 24, c.below);
        SoftwareImage image(1, 1);
        put(image, 0, 0, c.source);
        image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
        EXPECT_TRUE(image.Render(canvas.dc, 1, 0, 0, 0, 0, 0, 0, 0, c.opacity, true, true, nullptr, c.grey))
            << c.name;
        EXPECT_EQ(canvas.get(1, 0), c.expected) << c.name;
        EXPECT_EQ(canvas.get(0, 0), c.below) << c.name;
        EXPECT_EQ(canvas.get(2, 0), c.below) << c.name;
    }
}

TEST(Render, HostImageReceivesAlphaToo) {
    SoftwareImage image(1, 1);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(2, 1));
    fill(host, {200, 200, 200, 255});

    put(image, 0, 0, {64, 0, 128, 128});
    // Alpha is blended by the same rule as colour: 128 + 255 * 127 / 255 = 255, so an opaque host
    // stays opaque.
    ASSERT_TRUE(image.Render(win::HDC{}, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    EXPECT_EQ(get(host, 0, 0), (BGRA{163, 99, 227, 255}));
    EXPECT_EQ(get(host, 1, 0), (BGRA{200, 200, 200, 255}));

    put(image, 0, 0, {10, 20, 30, 255});
    ASSERT_TRUE(image.Render(win::HDC{}, 1, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    EXPECT_EQ(get(host, 1, 0), (BGRA{10, 20, 30, 255}));

    // Into an empty (transparent) host at half opacity: colour and alpha both scale.
    c32bppDIB clear;
    ASSERT_TRUE(clear.InitializeDIB(1, 1));
    put(image, 0, 0, {0, 0, 255, 255});
    // Pure red is 76 in this grey, and half opacity scales by 127 / 255: 76 becomes 37 and alpha
    // 255 becomes 127.
    ASSERT_TRUE(image.Render(win::HDC{}, 0, 0, 0, 0, 0, 0, 0, 0, 50, true, true, &clear,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_NTSCPAL));
    EXPECT_EQ(get(clear, 0, 0), (BGRA{37, 37, 37, 127}));
}

TEST(Render, HostImageClipsToItsOwnPixels) {
    SoftwareImage image(20, 20);
    fill(image, {1, 2, 3, 255});
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(100, 100));
    ASSERT_TRUE(image.Render(win::HDC{}, 90, 90, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    // The host starts with alpha 0 everywhere, so a non-zero alpha marks a pixel that was drawn.
    // Of the 20 x 20 picture placed at 90,90 only 10 x 10 fits, which makes 100.
    int changed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (get(host, x, y)[3] != 0) {
                ++changed;
                EXPECT_TRUE(x >= 90 && y >= 90) << x << "," << y;
            }
    EXPECT_EQ(changed, 100);

    // Partly above and left of the host.
    c32bppDIB small;
    ASSERT_TRUE(small.InitializeDIB(5, 5));
    // 20 - 18 = 2 columns and 20 - 17 = 3 lines remain, so (1, 2) is the last pixel covered and
    // its neighbours to the right and below stay clear.
    ASSERT_TRUE(image.Render(win::HDC{}, -18, -17, 0, 0, 0, 0, 0, 0, 100, true, true, &small));
    EXPECT_EQ(get(small, 1, 2)[3], 255);
    EXPECT_EQ(get(small, 2, 2)[3], 0);
    EXPECT_EQ(get(small, 1, 3)[3], 0);
}

TEST(Render, ClippingAtTheLeftAndTopEdges) {
    SoftwareImage image(20, 3);
    fill_pattern(image);
    Surface canvas(20, 3, 24, {0, 0, 0});
    // Five columns are lost at the left, so DC column x shows picture column x + 5 and column 15
    // is the first one left alone.
    ASSERT_TRUE(image.Render(canvas.dc, -5, 0));
    for (int x = 0; x < 15; ++x) EXPECT_EQ(canvas.get(x, 1)[0], x + 5) << x;
    EXPECT_EQ(canvas.get(15, 1), (BGR{0, 0, 0}));

    const auto before = canvas.snapshot();
    // Moved off by exactly its own width or height, the picture has nothing left to show, and that
    // counts as false rather than an empty success.
    EXPECT_FALSE(image.Render(canvas.dc, -20, 0));
    EXPECT_FALSE(image.Render(canvas.dc, 0, -3));
    EXPECT_EQ(canvas.snapshot(), before);

    ASSERT_TRUE(image.Render(canvas.dc, 0, -2));
    EXPECT_EQ(canvas.get(3, 0)[1], 2);  // picture line 2 at the top
}

// A zero size stands for what the picture has from the source position on, and a negative size
// mirrors, whether it is given for the destination or for the source.
TEST(Render, SourceRectangleDefaultsAndMirrors) {
    SoftwareImage image(40, 30);
    fill_pattern(image);
    {
        Surface canvas(50, 40, 24, {0, 0, 0});
        ASSERT_TRUE(image.Render(canvas.dc, 5, 6));  // 40 x 30, unscaled
        EXPECT_EQ(canvas.get(5, 6), (BGR{0, 0, 200}));
        // The last picture pixel (39, 29) lands at (5 + 39, 6 + 29); the next column and the next
        // line must keep the background.
        EXPECT_EQ(canvas.get(44, 35), (BGR{39, 29, 200}));
        EXPECT_EQ(canvas.get(45, 35), (BGR{0, 0, 0}));
        EXPECT_EQ(canvas.get(44, 36), (BGR{0, 0, 0}));
    }
    {
        Surface canvas(40, 30, 24, {0, 0, 0});
        // Source width 0 from column 10 means the remaining 40 - 10 = 30 columns, which matches
        // the destination width, so nothing is scaled.
        ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 30, 0, 10, 0, 0));  // columns 10 to 39
        EXPECT_EQ(canvas.get(0, 0)[0], 10);
        EXPECT_EQ(canvas.get(29, 0)[0], 39);
        EXPECT_EQ(canvas.get(30, 0), (BGR{0, 0, 0}));
    }
    {
        Surface canvas(40, 30, 24, {0, 0, 0});
        // The negative source width does the mirroring here, with the destination width positive:
        // columns 0 to 19 are shown in reverse.
        ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 20, 0, 0, 0, -20, 0));  // mirrored, width 20
        EXPECT_EQ(canvas.get(0, 4)[0], 19);
        EXPECT_EQ(canvas.get(19, 4)[0], 0);
        EXPECT_EQ(canvas.get(20, 4), (BGR{0, 0, 0}));
    }
    {
        Surface canvas(40, 30, 24, {0, 0, 0});
        ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 0, -30));  // upside down
        EXPECT_EQ(canvas.get(7, 0)[1], 29);
        EXPECT_EQ(canvas.get(7, 29)[1], 0);
    }
}

TEST(Render, CentredMirroredDraw) {
    SoftwareImage image(41, 1);
    fill_pattern(image);
    Surface canvas(200, 1, 24, {0, 0, 0});
    // The given position is the centre. Half of 41 is 20 in whole numbers, so the draw covers
    // columns 80 to 120, and the negative width puts picture column 40 first.
    ASSERT_TRUE(image.Render(canvas.dc, 100, 0, -41, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0, 0, true));
    EXPECT_EQ(canvas.get(79, 0), (BGR{0, 0, 0}));
    EXPECT_EQ(canvas.get(80, 0)[0], 40);
    EXPECT_EQ(canvas.get(120, 0)[0], 0);
    EXPECT_EQ(canvas.get(121, 0), (BGR{0, 0, 0}));
}

TEST(Render, WholeTurnsAreNoRotation) {
    SoftwareImage image(2, 1);
    fill_pattern(image);
    // Multiples of 360 in either direction must give the same unrotated draw as an angle of 0.
    for (float angle : {360.0f, -720.0f, 0.0f}) {
        Surface canvas(2, 1, 24, {0, 0, 0});
        EXPECT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                                 ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0, angle))
            << angle;
        EXPECT_EQ(canvas.get(1, 0)[0], 1) << angle;
    }
}

TEST(Render, LightAdjustment) {
    SoftwareImage image(1, 1);
    put(image, 0, 0, {10, 20, 30, 255});
    Surface canvas(1, 1, 24, {0, 0, 0});
    // 50 percent of 255 is 127 in whole numbers, added to each colour of the opaque pixel: 10, 20,
    // 30 become 137, 147, 157.
    ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 50));
    EXPECT_EQ(canvas.get(0, 0), (BGR{137, 147, 157}));
    // Beyond ±100 it counts as 0.
    ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 150));
    EXPECT_EQ(canvas.get(0, 0), (BGR{10, 20, 30}));
    // Applied once, also on a mirrored draw.
    ASSERT_TRUE(image.Render(canvas.dc, 0, 0, -1, 0, 0, 0, 0, 0, 100, true, true, nullptr,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 50));
    EXPECT_EQ(canvas.get(0, 0), (BGR{137, 147, 157}));
    // The image itself is not changed.
    EXPECT_EQ(get(image, 0, 0), (BGRA{10, 20, 30, 255}));
}

TEST(Render, ScaledSoftwareDraws) {
    SoftwareImage image(10, 1);
    fill_pattern(image);
    Surface canvas(20, 1, 24, {0, 0, 0});
    // Twice as wide, starting ten columns left of the DC: column 0 shows scaled column 10.
    ASSERT_TRUE(image.Render(canvas.dc, -10, 0, 20, 1));
    EXPECT_EQ(canvas.get(0, 0)[0], 5);
    EXPECT_EQ(canvas.get(1, 0)[0], 5);
    EXPECT_EQ(canvas.get(9, 0)[0], 9);
    EXPECT_EQ(canvas.get(10, 0), (BGR{0, 0, 0}));
    // Entirely left of the DC: nothing.
    EXPECT_FALSE(image.Render(canvas.dc, -20, 0, 20, 1));
}

TEST(Render, HighQualityScalingTakesTheSoftwareWay) {
    c32bppDIB image;  // AlphaBlend allowed
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    put(image, 0, 0, {0, 0, 0, 255});
    put(image, 1, 0, {200, 200, 200, 255});
    // Asking for the better interpolation is enough to leave the AlphaBlend way, even though the
    // image still allows it.
    image.HighQualityInterpolation(true);
    Surface canvas(4, 1, 24, {9, 9, 9});
    ASSERT_TRUE(image.Render(canvas.dc, 0, 0, 4, 1));
    // Bilinear: A, the average of A and B, B, B.
    EXPECT_EQ(canvas.get(0, 0), (BGR{0, 0, 0}));
    // Destination column 1 sits at source position 0.5, halfway between 0 and 200. Column 3 sits
    // at 1.5, beyond the last source column, which is therefore repeated.
    EXPECT_EQ(canvas.get(1, 0), (BGR{100, 100, 100}));
    EXPECT_EQ(canvas.get(2, 0), (BGR{200, 200, 200}));
    EXPECT_EQ(canvas.get(3, 0), (BGR{200, 200, 200}));
}

// The same picture is drawn once through Render and once by calling AlphaBlend directly. Both
// surfaces must agree in full, including the one-pixel border that the 3 x 2 picture leaves on a 5
// x 4 surface.
TEST(Render, AlphaBlendWayMatchesTheSystemCall) {
    // The way is chosen for plain draws; its constant alpha follows the opacity rules.
    for (int opacity : {100, 50, 150, 1}) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(3, 2));
        fill(image, {100, 50, 200, 255});
        put(image, 1, 1, {10, 20, 30, 128});
        image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
        Surface drawn(5, 4, 24, {40, 80, 120});
        Surface direct(5, 4, 24, {40, 80, 120});
        // The count is compared before the direct half below asks the image for a DC of its own.
        const std::size_t objects = win::detail::live_object_count();
        ASSERT_TRUE(image.Render(drawn.dc, 1, 1, 0, 0, 0, 0, 0, 0, opacity));
        EXPECT_EQ(win::detail::live_object_count(), objects);  // no DC left behind

        // The opacity rule spelled out: 100 stays 100, 150 becomes 50 and 1 stays 1, which gives
        // constant alphas of 255, 127 and 2.
        const int percent = opacity % 100 == 0 ? 100 : opacity % 100;
        const win::HDC src = image.LoadDIBinDC(true);
        win::BLENDFUNCTION bf;
        bf.SourceConstantAlpha = static_cast<win::BYTE>(percent * 255 / 100);
        bf.AlphaFormat = win::AC_SRC_ALPHA;
        ASSERT_TRUE(win::AlphaBlend(direct.dc, 1, 1, 3, 2, src, 0, 0, 3, 2, bf));
        // Ends the LoadDIBinDC(true) above; src must not be used after this.
        image.LoadDIBinDC(false);
        EXPECT_EQ(drawn.snapshot(), direct.snapshot()) << opacity;
    }
}

TEST(Render, NoGdiObjectsLeftBehind) {
    SoftwareImage image(8, 8);
    fill_pattern(image);
    Surface canvas(8, 8, 24, {0, 0, 0});
    // The picture and the surface already exist here, so only objects made by the draws, and by
    // images created later, can raise the count.
    const std::size_t objects = win::detail::live_object_count();
    ASSERT_TRUE(image.Render(canvas.dc, 1, 1, 6, 6));
    ASSERT_TRUE(image.Render(canvas.dc, 1, 1, 0, 0, 0, 0, 0, 0, 50,  true, true, nullptr,
                             ENUM_GRAY_SCALE_FORMULAS::GrayScale_CCIR709, -20));
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(4, 4));
    c32bppDIB friendly;
    ASSERT_TRUE(friendly.InitializeDIB(2, 2));
    // Without a DC the draw goes into the host, this time from an image that allows AlphaBlend, so
    // that this combination is checked for leftovers too.
    ASSERT_TRUE(friendly.Render(win::HDC{}, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    EXPECT_EQ(win::detail::live_object_count(), objects + 2);  // the two images
}

TEST(Render, CoordinateSumsThatOverflowRaiseErrorSix) {
    SoftwareImage image(4, 4);
    Surface canvas(4, 4, 24, {0, 0, 0});
    // Stays 0 if nothing is thrown, so a sum that wraps round silently fails the check at the end.
    int error = 0;
    try {
        // Source column 2 plus a width of INT32_MAX does not fit in 32 bits and must be raised as
        // an error before any pixel is touched.
        image.Render(canvas.dc, 0, 0, 0, 0, 2, 0, INT32_MAX);
    } catch (const vb::Error& e) {
        error = e.number();
    }
    EXPECT_EQ(error, 6);
}

TEST(Render, StaleDeviceContexts) {
    // The handle was valid once and has been deleted, which is a different case from the null
    // handle used in the first test.
    const win::HDC stale = win::CreateCompatibleDC(win::HDC{});
    ASSERT_TRUE(win::DeleteDC(stale));
    c32bppDIB friendly;
    ASSERT_TRUE(friendly.InitializeDIB(4, 4));
    fill(friendly, {1, 2, 3, 255});
    // AlphaBlend refuses the handle, and the failure is the result.
    EXPECT_FALSE(friendly.Render(stale));
    // The software way does not check its read-back and write-back; nothing is touched.
    SoftwareImage software(4, 4);
    fill(software, {1, 2, 3, 255});
    const std::size_t objects = win::detail::live_object_count();
    // The same handle that makes the AlphaBlend way return false gives true here, so the result of
    // a software draw does not show whether the DC was usable.
    EXPECT_TRUE(software.Render(stale));
    EXPECT_EQ(win::detail::live_object_count(), objects);
}

// Odd rectangles, sizes and hosts never reach outside the pixels (run under a memory checker
// to see it) and never leave GDI objects behind.
TEST(Render, ArbitraryArgumentsStayInsideThePixels) {
    // The fixed seed makes the run repeatable for a given build. C++ does not fix the order in
    // which the arguments of one call are evaluated, so another compiler may hand the same numbers
    // to different parameters.
    std::uint32_t seed = 12345;
    const auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        // Both ends are included, hence the + 1. The lowest 8 bits are dropped because they repeat
        // after few steps in this kind of generator.
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    SoftwareImage image(13, 9);
    fill_pattern(image);
    // One partly transparent pixel, so that blending as well as plain copying is exercised.
    put(image, 3, 3, {10, 10, 10, 40});
    Surface canvas(16, 12, 24, {1, 2, 3});
    const std::size_t objects = win::detail::live_object_count();
    for (int round = 0; round < 3000; ++round) {
        c32bppDIB host;
        const bool use_host = next(0, 2) == 0;
        if (use_host) {
            const int w = next(1, 12);
            const int h = next(1, 12);
            ASSERT_TRUE(host.InitializeDIB(w, h));
        }
        // About one round in four allows the AlphaBlend way; the others must take the software
        // way.
        image.isAlphaBlendFriendly(next(0, 3) == 0);
        image.HighQualityInterpolation(next(0, 1) == 1);
        const auto grey = static_cast<ENUM_GRAY_SCALE_FORMULAS>(next(-1, 7));
        // Gives -120 to 120 in steps of 40, so the range beyond 100, which counts as 0, is reached
        // as well.
        const float light = static_cast<float>(next(-3, 3) * 40);
        // The result is not checked, since many of these arguments leave nothing to draw and false
        // is then correct.
        image.Render(use_host ? win::HDC{} : canvas.dc, next(-30, 30), next(-30, 30),
                     next(-40, 40), next(-40, 40), next(-5, 15), next(-5, 12), next(-20, 20),
                     next(-15, 15), next(-10, 210), true, next(0, 1) == 1,
                     use_host ? &host : nullptr, grey, light, 0, next(0, 1) == 1);
    }
    // Each round's host is gone by the end of its round, so the count must be back at its starting
    // value.
    EXPECT_EQ(win::detail::live_object_count(), objects);
}

// --- the engine steps ------------------------------------------------------------------------

TEST(BlendToDC, WorkBlocksZeroOpacityAndEmptyRectangles) {
    // This image only lends its methods. The blocks passed in are larger than its single pixel and
    // supply what is drawn.
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(1, 1));
    // A 20 x 10 block whose green is the line from the top.
    WorkBlock block;
    block.make_2d(80, 10);
    for (int line = 0; line < 10; ++line)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = &block(4 * x, 9 - line);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(line);
            p[3] = 255;
        }
    Surface canvas(20, 10, 24, {0, 0, 99});
    ASSERT_TRUE(image.BlendToDC(canvas.dc, block, 0, 0, 0, -3, 20, 10, 255, nullptr,
                                ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0));
    EXPECT_TRUE(block.empty());  // consumed
    EXPECT_EQ(canvas.get(4, 0)[1], 3);
    EXPECT_EQ(canvas.get(4, 6)[1], 9);
    EXPECT_EQ(canvas.get(4, 7), (BGR{0, 0, 99}));

    // Three pixels a row: section rows of 12 bytes, 9 of them pixels.
    WorkBlock three;
    three.make_2d(12, 2);
    for (int i = 0; i < 6; ++i) {
        // Blue numbers the pixels from the bottom row up: 10 to 12 in row 0, 13 to 15 in row 1.
        three.data[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(10 + i);
        three.data[static_cast<std::size_t>(4 * i + 3)] = 255;
    }
    ASSERT_TRUE(image.BlendToDC(canvas.dc, three, 0, 0, 5, 5, 3, 2, 255, nullptr,
                                ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0));
    EXPECT_EQ(canvas.get(5, 5)[0], 13);  // top line is the block's last row
    EXPECT_EQ(canvas.get(7, 5)[0], 15);
    EXPECT_EQ(canvas.get(5, 6)[0], 10);
    EXPECT_EQ(canvas.get(7, 6)[0], 12);
    EXPECT_EQ(canvas.get(8, 6), (BGR{8, 9, 0}));  // from the first draw, not spilled over

    // Opacity 0 visits every pixel and changes none.
    const auto before = canvas.snapshot();
    WorkBlock opaque;
    opaque.make_2d(80, 10);
    // With all bytes at 255, even a slight effect of this block would change the surface.
    std::fill(opaque.data.begin(), opaque.data.end(), std::uint8_t{255});
    ASSERT_TRUE(image.BlendToDC(canvas.dc, opaque, 0, 0, 0, 0, 20, 10, 0, nullptr,
                                ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0));
    EXPECT_EQ(canvas.snapshot(), before);

    // Nothing left after clipping: False, the block kept, no GDI object made.
    const std::size_t objects = win::detail::live_object_count();
    WorkBlock kept;
    kept.make_2d(8, 2);
    // Two columns placed at -2 end exactly at the left edge, and the next call has no width at
    // all. The block is consumed only by a draw that succeeds, so the caller still owns its pixels
    // here.
    EXPECT_FALSE(image.BlendToDC(canvas.dc, kept, 0, 0, -2, 0, 2, 2, 255, nullptr,
                                 ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0));
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(image.BlendToDC(canvas.dc, kept, 0, 0, 0, 0, 0, 2, 255, nullptr,
                                 ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0));
    EXPECT_EQ(win::detail::live_object_count(), objects);
    EXPECT_EQ(canvas.snapshot(), before);
}


// The shift is the given percentage of the pixel's own alpha, and each colour is then held between
// 0 and alpha, as premultiplied pixels need. At alpha 128 a light of 50 adds 64, so 100 stops at
// 128 and 0 becomes 64. At alpha 255 a light of -50 takes 127, so 200 becomes 73 and 10 stops at
// 0. Alpha itself does not change, and a fully transparent pixel stays zero.
TEST(AdjustPixels, LightensAndDarkensPremultipliedPixels) {
    struct Case {
        float light;
        BGRA in, out;
    };
    const Case cases[] = {
        {50, {10, 20, 30, 255}, {137, 147, 157, 255}},
        {50, {100, 0, 0, 128}, {128, 64, 64, 128}},
        {-50, {10, 200, 130, 255}, {0, 73, 3, 255}},
        {100, {1, 2, 3, 90}, {90, 90, 90, 90}},
        {-100, {1, 2, 3, 90}, {0, 0, 0, 90}},
        {50, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    c32bppDIB image;
    for (const Case& c : cases) {
        WorkBlock block;
        block.make_2d(4, 1);
        for (int i = 0; i < 4; ++i) block(i, 0) = static_cast<std::uint8_t>(c.in[static_cast<std::size_t>(i)]);
        std::int32_t x = 0, y = 0, w = 1, h = 1;
        // With no source image the block is adjusted in place.
        image.AdjustPixels(nullptr, c.light, block, x, y, w, h);
        const BGRA got{block(0, 0), block(1, 0), block(2, 0), block(3, 0)};
        EXPECT_EQ(got, c.out) << c.light;
    }
}

TEST(AdjustPixels, FromTheImageIntoANewBlock) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 3));
    fill(image, {10, 20, 30, 255});
    put(image, 2, 1, {0, 0, 0, 0});
    WorkBlock block;
    std::int32_t x = 1, y = 1, w = 2, h = 2;
    // With a source image the rectangle is copied into a new block of its own size, here 2 x 2,
    // and adjusted there.
    image.AdjustPixels(&image, 50, block, x, y, w, h);
    // The position is reset because it now refers to the new block, which starts at the
    // rectangle's corner, and no longer to the picture.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(block.row_bytes, 8);
    ASSERT_EQ(block.rows, 2);
    // Top row of the block (row 1) is picture line 1: (1,1) adjusted, (2,1) transparent.
    EXPECT_EQ(block(0, 1), 137);
    EXPECT_EQ(block(4, 1), 0);
    EXPECT_EQ(block(7, 1), 0);
    EXPECT_EQ(block(0, 0), 137);
    // The image is not changed.
    EXPECT_EQ(get(image, 1, 1), (BGRA{10, 20, 30, 255}));

    WorkBlock untouched;
    // A light of zero makes no block at all, so the caller has to go on reading from the image.
    image.AdjustPixels(&image, 0, untouched, x, y, w, h);
    EXPECT_TRUE(untouched.empty());
}

TEST(PrepareMirror, CopiesWithoutScaling) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 1));
    put(image, 0, 0, {1, 0, 0, 255});  // P
    put(image, 1, 0, {2, 0, 0, 255});  // Q
    put(image, 2, 0, {3, 0, 0, 255});  // R
    float light = 0;
    std::int32_t sx = 0, sy = 0, dw = -3, dh = 1;
    WorkBlock block;
    // The negative width asks for the mirror. The pixels come back in reverse order and the width
    // turned positive, so that a later step does not mirror them again.
    ASSERT_TRUE(image.PrepareMirror(sx, sy, 3, 1, dw, dh, block, nullptr, light));
    EXPECT_EQ(dw, 3);
    ASSERT_EQ(block.row_bytes, 12);
    EXPECT_EQ(block(0, 0), 3);
    EXPECT_EQ(block(4, 0), 2);
    EXPECT_EQ(block(8, 0), 1);

    std::int32_t w5 = 5, h5 = 5;
    WorkBlock none;
    // With neither size negative there is nothing to mirror: the result is false and no block is
    // made, although 3 x 1 and 5 x 5 would also differ in scale.
    EXPECT_FALSE(image.PrepareMirror(sx, sy, 3, 1, w5, h5, none, nullptr, light));
    EXPECT_TRUE(none.empty());
}

TEST(PrepareMirror, VerticalMirrorReadsThePictureMirroredAsAWhole) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(1, 10));
    for (int y = 0; y < 10; ++y) put(image, 0, y, {0, y, 0, 255});
    float light = 0;
    std::int32_t sx = 0, sy = 2, dw = 1, dh = -3;
    WorkBlock block;
    ASSERT_TRUE(image.PrepareMirror(sx, sy, 1, 3, dw, dh, block, nullptr, light));
    // The block holds just the wanted lines, so the source position starts again at 0.
    EXPECT_EQ(sy, 0);
    EXPECT_EQ(dh, 3);
    // Lines 7, 6, 5 from the top of the block.
    EXPECT_EQ(block(1, 2), 7);
    EXPECT_EQ(block(1, 1), 6);
    EXPECT_EQ(block(1, 0), 5);
}

TEST(PrepareMirror, IntoATarget) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) put(image, x, y, {x, y, 0, 255});
    c32bppDIB target;
    ASSERT_TRUE(target.InitializeDIB(3, 2));
    float light = 0;
    std::int32_t sx = 0, sy = 0, dw = -3, dh = 2;
    WorkBlock unused;
    // With a target the mirrored pixels go straight into it and the block stays empty. Column x
    // then holds picture column 2 - x, with the lines in their usual order.
    ASSERT_TRUE(image.PrepareMirror(sx, sy, 3, 2, dw, dh, unused, &target, light));
    EXPECT_TRUE(unused.empty());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(get(target, x, y), (BGRA{2 - x, y, 0, 255}));

    c32bppDIB blank;
    ASSERT_TRUE(blank.InitializeDIB(2, 2));
    std::int32_t one = -1, h = 1;
    sx = sy = 0;
    // An empty source rectangle copies nothing but still succeeds, and the size is turned positive
    // all the same.
    EXPECT_TRUE(image.PrepareMirror(sx, sy, 0, 0, one, h, unused, &blank, light));
    EXPECT_EQ(one, 1);
    EXPECT_EQ(get(blank, 0, 0), (BGRA{0, 0, 0, 0}));
}

TEST(RenderScaled, NearestNeighbour) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) put(image, x, y, {x, y, 0, 255});
    float light = 0;
    WorkBlock out, in;
    std::int32_t dw = 2, dh = 2;
    ASSERT_TRUE(image.RenderScaled(out, in, nullptr, 0, 0, 4, 3, 0, 0, dw, dh, light));
    ASSERT_EQ(out.pixel_width(), 2);
    ASSERT_EQ(out.rows, 2);
    // Columns P, R; bottom line B, top line M.
    EXPECT_EQ(out(0, 0), 0);
    EXPECT_EQ(out(4, 0), 2);
    EXPECT_EQ(out(1, 0), 2);  // bottom row: picture line 2
    EXPECT_EQ(out(1, 1), 1);  // top row: picture line 1

    dw = 10;
    dh = 10;
    WorkBlock clipped;
    // The sizes come back clipped: 10 - 3 = 7 columns and 10 - 4 = 6 lines. That is why dw has to
    // be set again before the next call.
    ASSERT_TRUE(image.RenderScaled(clipped, in, nullptr, 0, 0, 4, 3, -3, -4, dw, dh, light));
    EXPECT_EQ(dw, 7);
    EXPECT_EQ(dh, 6);

    dw = 10;
    WorkBlock none;
    WorkBlock input;
    input.make_2d(16, 3);
    // Ten columns placed at -10 leave none, so the call stops before it makes an output or touches
    // its input.
    EXPECT_FALSE(image.RenderScaled(none, input, nullptr, 0, 0, 4, 3, -10, 0, dw, dh, light));
    EXPECT_FALSE(input.empty());  // not released when nothing is made
    EXPECT_EQ(dw, 10);
}

TEST(RenderScaled, BilinearKeepsToTheSourceRectangle) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(40, 1));
    for (int x = 0; x < 40; ++x) put(image, x, 0, {x * 4, 0, 0, 255});
    image.HighQualityInterpolation(true);
    float light = 0;
    WorkBlock out, in;
    std::int32_t dw = 40, dh = 1;
    // The ratio is 10 / 40 = 0.25, so column 39 sits at 9.75 within the rectangle, past its last
    // column, 14. Reading on into column 15 would give 59 there instead of 56.
    ASSERT_TRUE(image.RenderScaled(out, in, nullptr, 5, 0, 10, 1, 0, 0, dw, dh, light));
    // The last columns hold column 14 (blue 56), never blended with column 15 (blue 60).
    EXPECT_EQ(out(4 * 39, 0), 56);
    EXPECT_EQ(out(4 * 38, 0), 56);
    // fx = 0.25 between columns 5 and 6 (blue 20 and 24): 21.
    EXPECT_EQ(out(4 * 1, 0), 21);
}

}  // namespace
}  // namespace pelisk
