// Colour, transparency, shadow and geometry effects (software ways).

#include <gtest/gtest.h>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"

namespace pelisk {
namespace {

using namespace testing_util;

// Checks the effects on small images whose results can be worked out by hand, comparing single
// pixels as blue, green, red, alpha. The colour tests cover filling, grey, inversion, keying,
// light, blending and shadows; the geometry tests cover trimming, mirroring, resizing and tiling.
// Many steps reuse an image changed by the step before, so the order of calls within a test
// matters. Positions count from the top left corner.
TEST(ColourEffects, CheckerBoardGreyInverse) {
    c32bppDIB image;
    image.InitializeDIB(30, 30);
    ASSERT_TRUE(image.CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0));
    EXPECT_EQ(get(image, 0, 0), (BGRA{255, 255, 255, 255}));
    EXPECT_EQ(get(image, 12, 0), (BGRA{192, 192, 192, 255}));
    EXPECT_EQ(get(image, 0, 12), (BGRA{192, 192, 192, 255}));
    EXPECT_EQ(get(image, 24, 24), (BGRA{255, 255, 255, 255}));  // the 6-pixel last squares
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Checker_Board);
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);

    // Starting the image again clears it, so the third pixel stays wholly zero and shows that grey
    // and inverse skip transparent pixels.
    image.InitializeDIB(3, 1);
    put(image, 0, 0, {0, 0, 255, 255});
    put(image, 1, 0, {128, 128, 128, 128});
    EXPECT_FALSE(image.MakeGrayScale(ENUM_GRAY_SCALE_FORMULAS::GrayScale_None));
    ASSERT_TRUE(image.MakeGrayScale(ENUM_GRAY_SCALE_FORMULAS::GrayScale_NTSCPAL));
    // Pure red at 255 times the usual red weight of 0.299 is 76.2, rounded to 76.
    EXPECT_EQ(get(image, 0, 0), (BGRA{76, 76, 76, 255}));
    ASSERT_TRUE(image.MakeImageInverse());
    // 255 - 76 = 179 for the opaque pixel; the half-transparent one below gives 128 - 128 = 0.
    EXPECT_EQ(get(image, 0, 0), (BGRA{179, 179, 179, 255}));
    EXPECT_EQ(get(image, 1, 0), (BGRA{0, 0, 0, 128}));
    EXPECT_EQ(get(image, 2, 0), (BGRA{0, 0, 0, 0}));
}

TEST(ColourEffects, KeyedTransparencyAndItsRestore) {
    c32bppDIB image;
    image.InitializeDIB(3, 1);
    image.SetImageType(ENUM_IMAGE_FORMAT::Image_Bitmap);
    put(image, 0, 0, {0, 255, 0, 255});   // the key (RGB 0x00FF00)
    put(image, 1, 0, {0, 254, 0, 254});   // same colour, alpha 254: no match
    put(image, 2, 0, {0, 0, 0, 0});
    // Sets a different alpha kind beforehand, so the Alpha_Simple expected below can only come
    // from the keying.
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    ASSERT_TRUE(image.MakeTransparent(0x00FF00));
    EXPECT_EQ(get(image, 0, 0), (BGRA{0, 0, 0, 0}));
    EXPECT_EQ(get(image, 1, 0), (BGRA{0, 254, 0, 254}));
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    ASSERT_TRUE(image.MakeTransparent(0x00FF00, true));
    EXPECT_EQ(get(image, 0, 0), (BGRA{0, 255, 0, 255}));
    EXPECT_EQ(get(image, 2, 0), (BGRA{0, 255, 0, 255}));  // was transparent already
}

TEST(ColourEffects, LighterDarkerAndBlendToColour) {
    c32bppDIB image;
    image.InitializeDIB(2, 1);
    put(image, 0, 0, {10, 20, 30, 255});
    put(image, 1, 0, {100, 0, 0, 128});
    EXPECT_FALSE(image.MakeLighterDarker(0));
    // 150 is out of range and is treated as 0, hence false.
    EXPECT_FALSE(image.MakeLighterDarker(150));
    ASSERT_TRUE(image.MakeLighterDarker(50));
    // Lightening by 50 percent adds 127 to each channel of the opaque pixel: 10, 20 and 30 become
    // 137, 147 and 157.
    EXPECT_EQ(get(image, 0, 0), (BGRA{137, 147, 157, 255}));
    // At alpha 128 the step is 64. The two zero channels become 64, while 100 + 64 is held to the
    // alpha, 128.
    EXPECT_EQ(get(image, 1, 0), (BGRA{128, 64, 64, 128}));

    // Unlike MakeLighterDarker, a blend of 0 percent reports success while leaving the pixels as
    // they are.
    EXPECT_TRUE(image.BlendToColor(0x0000FF, 0));
    EXPECT_EQ(get(image, 0, 0), (BGRA{137, 147, 157, 255}));
    ASSERT_TRUE(image.BlendToColor(0x0000FF, 100));
    EXPECT_EQ(get(image, 0, 0), (BGRA{0, 0, 255, 255}));
    // A full blend gives the target premultiplied: red is 255 * 100 * 128 / 25500 = 128.
    EXPECT_EQ(get(image, 1, 0), (BGRA{0, 0, 128, 128}));
}

TEST(ColourEffects, DropShadow) {
    c32bppDIB image;
    image.InitializeDIB(10, 10);
    fill(image, {1, 2, 3, 255});
    const vb::Ref<c32bppDIB> shadow = image.CreateDropShadow(3, 0x0000FF);
    ASSERT_TRUE(shadow);
    // Depth 3 adds 2 * 3 pixels to each dimension, so 10 becomes 16.
    EXPECT_EQ(shadow->Width(), 16);
    EXPECT_EQ(shadow->Height(), 16);
    // The window for this pixel covers columns and rows 2 to 8, all inside the opaque square, so
    // the shadow is solid.
    EXPECT_EQ(get(*shadow, 8, 8), (BGRA{0, 0, 255, 255}));
    // Only one of the 49 pixels in the corner window is opaque: 255 / 49 = 5, and red
    // premultiplied by alpha 5 is also 5.
    EXPECT_EQ(get(*shadow, 0, 0), (BGRA{0, 0, 5, 5}));
    EXPECT_EQ(get(*shadow, 15, 15), (BGRA{0, 0, 5, 5}));
    EXPECT_EQ(shadow->ImageType(), ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    EXPECT_EQ(image.CreateDropShadow(25, 0)->Width(), 30);  // held to 10
    // With depth 0 there is no blur, so the shadow is a solid green copy of the square's shape.
    const vb::Ref<c32bppDIB> flat = image.CreateDropShadow(0, 0x00FF00);
    EXPECT_EQ(get(*flat, 4, 4), (BGRA{0, 255, 0, 255}));

    c32bppDIB host;
    host.InitializeDIB(20, 20);
    // Draws into the host image with no DC. The shadow starts at 2, 2, so host pixel 10, 10 is
    // shadow pixel 8, 8, the solid one checked above.
    EXPECT_TRUE(image.RenderDropShadow_JIT({}, 2, 2, 3, 0x0000FF, 100, 0.0f, &host));
    EXPECT_EQ(get(host, 10, 10), (BGRA{0, 0, 255, 255}));
    c32bppDIB empty;
    EXPECT_FALSE(empty.CreateDropShadow(3, 0));
}

TEST(GeometryEffects, TrimFindsTheVisibleRectangle) {
    c32bppDIB image;
    image.InitializeDIB(10, 10);
    put(image, 9, 0, {1, 1, 1, 255});
    // The starting values of -1 show that the call writes all four results.
    std::int32_t x = -1, y = -1, w = -1, h = -1;
    ASSERT_TRUE(image.TrimImage(false, 0, x, y, w, h));
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{9, 0, 1, 1}));
    EXPECT_EQ(image.Width(), 10);
    ASSERT_TRUE(image.TrimImage(false, 1, x, y, w, h));  // left only
    // Trimming only the left side leaves all ten rows, although nine of them are empty.
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{9, 0, 1, 10}));
    ASSERT_TRUE(image.TrimImage(true, 0, x, y, w, h));
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(get(image, 0, 0), (BGRA{1, 1, 1, 255}));

    c32bppDIB clear;
    clear.InitializeDIB(4, 4);
    // Nothing is visible, so even with update set the call fails and zeroes the rectangle.
    EXPECT_FALSE(clear.TrimImage(true, 0, x, y, w, h));
    EXPECT_EQ((std::array<int, 4>{x, y, w, h}), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(GeometryEffects, MirrorAndResize) {
    c32bppDIB image;
    image.InitializeDIB(4, 3);
    fill_pattern(image);
    c32bppDIB original;
    // Keeps a copy because MirrorImage works on the image itself.
    image.CopyImageTo(original);
    EXPECT_FALSE(image.MirrorImage(false, false));
    ASSERT_TRUE(image.MirrorImage(true, true));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(get(image, x, y), get(original, 3 - x, 2 - y));

    // Zero in both directions keeps the present size and returns true at once.
    ASSERT_TRUE(original.Resize(0, 0));
    EXPECT_EQ(original.Width(), 4);
    // Turning high quality off keeps the resizes below away from the GDI+ route.
    original.HighQualityInterpolation(false);
    original.Tag(vb::Variant(7));
    ASSERT_TRUE(original.Resize(8, 6));
    EXPECT_EQ(original.Width(), 8);
    EXPECT_EQ(original.Height(), 6);
    EXPECT_EQ(original.Tag().to_int32(), 7);
    // Doubling 4 by 3 to 8 by 6 makes pixel 7, 5 come from 3, 2 of the original, which the half
    // turn moved to 0, 0.
    EXPECT_EQ(get(original, 7, 5), get(image, 0, 0));  // image is the half turn
    // The size stays 8 by 6, but the negative width still leads to a mirrored redraw, so the
    // bottom right corner moves to the bottom left.
    ASSERT_TRUE(original.Resize(-8, 6));  // mirrored in place
    EXPECT_EQ(get(original, 0, 5), get(image, 0, 0));
}

TEST(GeometryEffects, TilesAcrossAndDown) {
    c32bppDIB tile;
    tile.InitializeDIB(30, 20);
    fill_pattern(tile);
    tile.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    c32bppDIB host;
    host.InitializeDIB(100, 40);
    const win::HDC dc = host.LoadDIBinDC(true);
    ASSERT_TRUE(tile.TileImage(dc, 0, 0, 100, 40));
    host.LoadDIBinDC(false);
    // Four tiles across (the last cut at 10 columns), two rows.
    for (int y : {0, 7, 19, 20, 39})
        for (int x : {0, 13, 29, 30, 61, 90, 99}) EXPECT_EQ(get(host, x, y), get(tile, x % 30, y % 20)) << x << "," << y;
}

TEST(GeometryEffects, MirroredAndStaggeredTilesFillTheArea) {
    c32bppDIB tile;
    tile.InitializeDIB(8, 6);
    fill_pattern(tile);
    tile.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    for (const bool stagger : {false, true}) {
        c32bppDIB host;
        host.InitializeDIB(50, 30);
        const win::HDC dc = host.LoadDIBinDC(true);
        // Tile size and spacing are 0, so the tile keeps its own 8 by 6 size without gaps; only
        // left-to-right mirroring is asked for.
        ASSERT_TRUE(tile.TileImage(dc, 0, 0, 50, 30, 0, 0, 0, 0, stagger, true, false));
        host.LoadDIBinDC(false);
        // The second tile across is the first mirrored left to right.
        EXPECT_EQ(get(host, 8, 0), get(tile, 7, 0)) << stagger;
        EXPECT_EQ(get(host, 0, 0), get(tile, 0, 0)) << stagger;
        int empty = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 50; ++x)
                if (get(host, x, y)[3] == 0) ++empty;
        // Pixels with alpha 0 count as gaps, and full coverage is required for the layout without
        // staggering.
        if (!stagger) EXPECT_EQ(empty, 0);
    }
    c32bppDIB host;
    host.InitializeDIB(4, 4);
    const win::HDC dc = host.LoadDIBinDC(true);
    EXPECT_TRUE(tile.TileImage(dc, 0, 0, 4, 4));  // a tile larger both ways: drawn once, scaled
    host.LoadDIBinDC(false);
    // A null destination is refused before any tile is drawn.
    EXPECT_FALSE(tile.TileImage(win::HDC{}, 0, 0, 4, 4));
}

}  // namespace
}  // namespace pelisk
