#include "pelisk2012/buttons/button_paint.h"

#include <gtest/gtest.h>

namespace {

using namespace pelisk::button_paint;

constexpr std::int32_t rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

TEST(ButtonPaint, ColourHelpers) {
    EXPECT_EQ(LightenColor(rgb(0xCE, 0xE3, 0xFF), 50), rgb(0xD7, 0xE8, 0xFF));
    EXPECT_EQ(LightenColor(rgb(0xBE, 0xDA, 0xFF), 50), rgb(0xCA, 0xE1, 0xFF));
    EXPECT_EQ(LightenColor(rgb(0xE0, 0xE0, 0xE0), 50), rgb(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(LightenColor(rgb(0xC0, 0xC0, 0xC0), 50), rgb(0xCC, 0xCC, 0xCC));
    // Shading down clamps at 0, up at 255; 0.1 x 255 = 25.5 rounds to even.
    EXPECT_EQ(ShadeColor(rgb(255, 255, 255), -0.1f), rgb(230, 230, 230));
    EXPECT_EQ(ShadeColor(rgb(10, 100, 0), -0.1f), rgb(0, 74, 0));  // 74.5 rounds to even
    EXPECT_EQ(ShadeColor(rgb(250, 0, 0), 0.1f), rgb(255, 26, 26));
    EXPECT_EQ(BlendPixel(rgb(0, 0, 0), rgb(255, 255, 255), 0.2f), rgb(51, 51, 51));
    EXPECT_EQ(TranslateColor(0x80000011u), TranslateColor(0x80000011u));
    EXPECT_EQ(TranslateColor(0xFFFFFFFFu), 0);  // untranslatable: black
    Rgb s = SplitRGB(0xE2A981);
    EXPECT_EQ(s.red, 0x81);
    EXPECT_EQ(s.green, 0xA9);
    EXPECT_EQ(s.blue, 0xE2);
}

TEST(ButtonPaint, GradientRowsMeetTheMiddleColourAtTheSplitRow) {
    // The Windows 8 look at rest, 25 rows high, drawn from row 0 to row 25 (H).
    auto rows = gradient_rows(rgb(0xF7, 0xFB, 0xFF), rgb(0xE0, 0xEA, 0xF6), 50, 0, 25);
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0], rgb(0xF7, 0xFB, 0xFF));
    // Middle: 235.5, 242.5, 250.5 round to the even neighbour.
    EXPECT_EQ(rows[12], rgb(236, 242, 250));
    EXPECT_EQ(rows[25], rgb(0xE0, 0xEA, 0xF6));
    // Row 6 lies half way to the middle: 247 - 5.5 = 241.5 -> 242 and so on.
    EXPECT_EQ(rows[6], rgb(242, 246, 252));
    // A one-row band: the split falls at -0.5, above the row, so the row is the second colour.
    auto one = gradient_rows(rgb(10, 20, 30), rgb(50, 60, 70), 50, 0, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], rgb(50, 60, 70));
    // An inverted band draws its first row only; a ratio beyond 100 is taken as 100.
    EXPECT_EQ(gradient_rows(rgb(1, 2, 3), rgb(9, 9, 9), 50, 5, 2).size(), 1u);
    EXPECT_EQ(gradient_rows(rgb(0, 0, 0), rgb(200, 200, 200), 150, 0, 10),
              gradient_rows(rgb(0, 0, 0), rgb(200, 200, 200), 100, 0, 10));
}

TEST(ButtonPaint, AccessKeys) {
    struct Case {
        const char* caption;
        const char* key;
    } cases[] = {
        {"&File", "f"}, {"Sa&ve", "v"}, {"R&&D &Ops", "o"}, {"A&&B", ""}, {"Menu&", ""}, {"&", ""},
        {"", ""},       {"&&&X", "&"},  {"Ca&ncelar", "n"}, {"&Ção", "ç"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetAccessKey(c.caption), c.key) << c.caption;
}

TEST(ButtonPaint, LayoutOfCaptionAndPicture) {
    // A caption alone is centred both ways.
    Layout l = layout_content(100, 30, 40, 13, true, false, 16, 16, 4, 4);
    EXPECT_EQ(l.caption.left, 30);
    EXPECT_EQ(l.caption.top, 8);
    EXPECT_EQ(l.caption.right, 70);
    // Picture left of the caption: (100 - 58) \ 2 = 21, the caption at 39.
    l = layout_content(100, 30, 40, 13, true, true, 16, 16, 4, 4);
    EXPECT_EQ(l.picture.left, 21);
    EXPECT_EQ(l.picture.top, 7);
    EXPECT_EQ(l.caption.left, 39);
    // Top edge: the picture's top at the margin, the caption right under it, then moved down
    // by half the space left above the bottom margin.
    l = layout_content(60, 60, 30, 13, true, true, 16, 16, 7, 4);
    EXPECT_EQ(l.picture.top, 4);
    EXPECT_EQ(l.picture.left, 22);
    EXPECT_EQ(l.caption.top, 20 + (60 - 33 - 4) / 2);
    // Right edge without a caption: right at W - m, centred down.
    l = layout_content(80, 40, 0, 0, false, true, 24, 24, 5, 4);
    EXPECT_EQ(l.picture.right, 76);
    EXPECT_EQ(l.picture.top, 8);
    // Bottom of caption: caption on top, picture under it, both centred down together.
    l = layout_content(80, 60, 30, 13, true, true, 16, 16, 2, 4);
    EXPECT_EQ(l.picture.top - l.caption.bottom, 0);
    EXPECT_EQ(l.caption.top, (60 - 29) / 2);
}

}  // namespace
