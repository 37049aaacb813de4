// Pixel access, regions from alpha and the fitting arithmetic.

#include <gtest/gtest.h>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using namespace testing_util;

TEST(Pixels, GetPixelReadsFromTheTopAndUnpremultiplies) {
    c32bppDIB image;
    image.InitializeDIB(3, 2);
    put(image, 0, 0, {64, 64, 64, 128});
    std::int32_t alpha = -1;
    EXPECT_EQ(image.GetPixel(0, 0, alpha), 127 + 127 * 256 + 127 * 65536);
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(image.GetPixel(0, 0, alpha, true), 64 + 64 * 256 + 64 * 65536);
    // The top-left pixel lies in the last scan line of memory.
    EXPECT_EQ(image.BitsPointer()[image.scanWidth() * 1 + 3], 128);
    EXPECT_EQ(image.GetPixel(3, 0, alpha), -1);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(image.GetPixel(0, -1, alpha), -1);
}

TEST(Pixels, SetPixelPremultipliesAndMarksPartialAlpha) {
    c32bppDIB image;
    image.InitializeDIB(2, 2);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    EXPECT_NE(image.SetPixel(1, 1, 255, 255), 0);
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    EXPECT_NE(image.SetPixel(0, 0, 255, 128, false), 0);
    EXPECT_EQ(get(image, 0, 0), (BGRA{0, 0, 128, 128}));
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_Complex);
    EXPECT_NE(image.SetPixel(1, 0, 200, 100, true), 0);
    EXPECT_EQ(get(image, 1, 0)[2], 78);  // 200 × 100 ÷ 255
    EXPECT_EQ(image.SetPixel(0, 0, 0, 256), 0);
    EXPECT_EQ(image.SetPixel(2, 0, 0, 255), 0);
}

TEST(Pixels, RectangleLayoutsRoundTrip) {
    c32bppDIB image;
    image.InitializeDIB(5, 3);
    fill_pattern(image);
    ByteBlock padded, tight;
    ASSERT_TRUE(image.GetDIBbits(padded, true, false, false, true, false, 0, 0, 5, 3));
    EXPECT_EQ(padded.row_bytes, 16);
    ASSERT_TRUE(image.GetDIBbits(tight, true, false, false, false, false, 0, 0, 5, 3));
    EXPECT_EQ(tight.row_bytes, 15);
    EXPECT_EQ(tight(0, 0), 200);  // red first, top row first

    // Into a fresh image: 24-bit data makes it opaque.
    c32bppDIB copy;
    copy.InitializeDIB(5, 3);
    ASSERT_TRUE(copy.SetDIBbits(tight, false, false, false, false));
    EXPECT_EQ(copy.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    EXPECT_EQ(differing(copy, image, 0), 0);

    // An array shorter than a row times the image's height fails even for a short rectangle.
    ByteBlock small;
    small.make_1d(15 * 2);
    EXPECT_FALSE(copy.SetDIBbits(small, false, false, false, false, 0, 0, 5, 1));

    ByteBlock mask;
    ASSERT_TRUE(image.GetAlphaMask(mask, false, true, false, 0, 0, 5, 3));
    EXPECT_EQ(mask.row_bytes, 8 * 3);
    EXPECT_EQ(mask.data[0], 255);
    EXPECT_THROW(image.GetAlphaMask(mask, false, false, false, 5, 0), vb::Error);
}

TEST(Pixels, ScaleImageFitsTheBox) {
    struct Case {
        int w, h, box_w, box_h;
        ENUM_SCALE_OPTIONS option;
        int out_w, out_h;
    } cases[] = {
        {50, 20, 100, 100, ENUM_SCALE_OPTIONS::Scale_Down_As_Needed, 50, 20},
        {300, 150, 100, 100, ENUM_SCALE_OPTIONS::Scale_Down_As_Needed, 100, 50},
        {50, 20, 100, 100, ENUM_SCALE_OPTIONS::Scale_To_Size, 100, 40},
        {50, 20, 70, 90, ENUM_SCALE_OPTIONS::Scale_Stretched, 70, 90},
        {50, 20, 70, 90, static_cast<ENUM_SCALE_OPTIONS>(7), 50, 20},
    };
    for (const auto& c : cases) {
        c32bppDIB image;
        image.InitializeDIB(c.w, c.h);
        std::int32_t w = -1, h = -1;
        image.ScaleImage(c.box_w, c.box_h, w, h, c.option);
        EXPECT_EQ(w, c.out_w);
        EXPECT_EQ(h, c.out_h);
    }
}

// One line of alpha 0, 255, 255, 0, 255 in a 5 × 3 image (other lines transparent).
c32bppDIB& one_line(c32bppDIB& image) {
    image.InitializeDIB(5, 3);
    for (int x : {1, 2, 4}) put(image, x, 1, {0, 0, 0, 255});
    put(image, 2, 1, {0, 0, 0, 7});  // any alpha counts as shape
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    return image;
}

TEST(Regions, EachStyleFromOneLine) {
    c32bppDIB image;
    one_line(image);
    struct Case {
        ENUM_REGION_STYLES style;
        std::vector<win::RECT> rects;
    } cases[] = {
        {ENUM_REGION_STYLES::Region_Shaped, {{1, 1, 3, 2}, {4, 1, 5, 2}}},
        {ENUM_REGION_STYLES::Region_Enclosed, {{1, 1, 5, 2}}},
        {ENUM_REGION_STYLES::Region_Bounds, {{1, 1, 5, 2}}},
    };
    for (const auto& c : cases) {
        const win::HRGN region = image.CreateRegion(c.style, 10, 20);
        ASSERT_TRUE(region);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                bool inside = false;
                for (const auto& r : c.rects)
                    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) inside = true;
                EXPECT_EQ(win::PtInRegion(region, x + 10, y + 20) != 0, inside) << x << "," << y;
            }
        win::DeleteObject(region);
    }
    EXPECT_FALSE(image.CreateRegion(static_cast<ENUM_REGION_STYLES>(3)));
}

TEST(Regions, NoAlphaGivesTheWholeRectangleAndTransparentGivesNone) {
    c32bppDIB image;
    image.InitializeDIB(4, 3);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    const win::HRGN whole = image.CreateRegion(ENUM_REGION_STYLES::Region_Shaped);
    win::RECT box{};
    win::GetRgnBox(whole, &box);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 3);
    win::DeleteObject(whole);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Simple);
    for (auto style : {ENUM_REGION_STYLES::Region_Bounds, ENUM_REGION_STYLES::Region_Enclosed,
                       ENUM_REGION_STYLES::Region_Shaped})
        EXPECT_FALSE(image.CreateRegion(style));
}

TEST(Regions, ManyRectanglesMakeTheirUnion) {
    // A checker of single pixels: 2 × 2100 runs.
    c32bppDIB image;
    image.InitializeDIB(40, 210);
    for (int y = 0; y < 210; ++y)
        for (int x = y % 2; x < 40; x += 2) put(image, x, y, {1, 1, 1, 255});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Simple);
    const win::HRGN region = image.CreateRegion(ENUM_REGION_STYLES::Region_Shaped);
    ASSERT_TRUE(region);
    for (int y = 0; y < 210; y += 13)
        for (int x = 0; x < 40; ++x) EXPECT_EQ(win::PtInRegion(region, x, y) != 0, (x + y) % 2 == 0);
    win::DeleteObject(region);
}

}  // namespace
}  // namespace pelisk
