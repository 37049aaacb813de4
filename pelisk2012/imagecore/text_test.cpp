// Text on images.

#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "platform/com/font.h"
#include "platform/gdi/text.h"

namespace pelisk {
namespace {

using namespace testing_util;

// One and two lines are drawn with the same font into objects that have no DIB, so each becomes
// its own text block and the heights can be compared.
TEST(TextOnImages, ANewImageIsTheTextBlockWithCoverageAlpha) {
    const auto font = com::make_ref<com::Font>("Arial", 14.0, true);
    c32bppDIB one, two;
    ASSERT_TRUE(one.DrawText_stdFont(font.get(), "Saldo", 0, 0, 0, 0, 0, 0x0000FF));
    ASSERT_TRUE(two.DrawText_stdFont(font.get(), "Saldo\r\nR$ 10", 0, 0, 0, 0, 0, 0x0000FF));
    EXPECT_EQ(two.Height(), 2 * one.Height());
    EXPECT_GT(one.Width(), 20);
    EXPECT_EQ(one.ImageType(), ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    // Both counts matter: full pixels show solid strokes, partial ones show that smoothed edges
    // survive as intermediate alpha.
    int full = 0, partial = 0;
    for (int y = 0; y < one.Height(); ++y)
        for (int x = 0; x < one.Width(); ++x) {
            const BGRA p = get(one, x, y);
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], p[3]);  // red text: premultiplied red equals the coverage
            if (p[3] == 255) ++full;
            else if (p[3] > 0) ++partial;
        }
    EXPECT_GT(full, 10);
    EXPECT_GT(partial, 0);

    c32bppDIB boxed;
    // The added last argument is a black background. The corner, which no glyph touches, must
    // therefore be solid black and not transparent.
    ASSERT_TRUE(boxed.DrawText_stdFont(font.get(), "Saldo", 0, 0, 0, 0, 0, 0x0000FF, 0));
    EXPECT_EQ(get(boxed, 0, 0), (BGRA{0, 0, 0, 255}));
    EXPECT_EQ(boxed.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
}

TEST(TextOnImages, DrawsOntoAnImageAndRefusesEmptyText) {
    win::LOGFONT lf{};
    std::strcpy(lf.lfFaceName, "Arial");
    lf.lfHeight = -16;
    lf.lfEscapement = 900;  // laid out horizontally all the same
    lf.lfOrientation = 900;
    const win::HFONT font = win::CreateFontIndirect(&lf);
    c32bppDIB image;
    image.InitializeDIB(120, 40);
    fill(image, {255, 255, 255, 255});
    // Both refusals come before any drawing, which the untouched white pixel confirms.
    EXPECT_FALSE(image.DrawText_hFont(font, "", 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(image.DrawText_hFont(win::HFONT{}, "x", 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(get(image, 5, 5), (BGRA{255, 255, 255, 255}));
    ASSERT_TRUE(image.DrawText_hFont(font, "Receitas", 0, 4, 4, 0, 0, 0));
    // Without a dark pixel, `bottom - top` would be -1 - 99 = -100 and pass the height check, so
    // the count of dark pixels has to be checked too.
    int dark = 0, top = 99, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (get(image, x, y)[0] < 128) {
                ++dark;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(dark, 30);
    EXPECT_LT(bottom - top, 20);  // horizontal: one line's height
    win::DeleteObject(font);
}

}  // namespace
}  // namespace pelisk
