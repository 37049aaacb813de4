/*
 * Checks image lists by drawing them onto a small memory canvas and reading single pixels back.
 * The cases cover cutting a strip, mask colours, the selection blends, the way out to an icon and
 * back in, and failing calls. The bitmap helper takes colours as 0x00RRGGBB, while Canvas::at
 * answers with a COLORREF, whose red and blue sit the other way round.
 */
#include "platform/user/imagelist.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/user_drawing.h"

namespace {

using namespace win;

// A w x h bitmap of 0x00RRGGBB pixels from a function of (x, y).
template <class F>
HBITMAP bitmap(int w, int h, F f) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    // Top-down rows, so that y 0 of the function is the upper edge.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP bm = CreateDIBSection(HDC{}, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = f(x, y);
    return bm;
}

// A 32 x 32 bitmap selected into its own memory context, white unless told otherwise, so that an
// untouched pixel reads 0xFFFFFF.
struct Canvas {
    explicit Canvas(std::uint32_t fill = 0x00FFFFFF) {
        bm = bitmap(32, 32, [&](int, int) { return fill; });
        dc = CreateCompatibleDC(HDC{});
        old = SelectObject(dc, bm);
    }
    ~Canvas() {
        // The bitmap must be out of the context before it can be deleted, hence the old object
        // goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bm);
    }
    std::uint32_t at(int x, int y) const { return GetPixel(dc, x, y); }  // COLORREF
    HBITMAP bm;
    HDC dc;
    HGDIOBJ old;
};

TEST(ImageList, AStripIsCutIntoImagesAndCounted) {
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 2, 2);
    // Three 8-pixel blocks of red, green and blue, so the colour drawn tells which image was
    // taken.
    HBITMAP strip = bitmap(24, 8, [](int x, int) { return x < 8 ? 0xFF0000u : x < 16 ? 0x00FF00u : 0x0000FFu; });
    EXPECT_EQ(ImageList_Add(list, strip, HBITMAP{}), 0);
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 8);
    Canvas c;
    // Image 1 at (4, 4) covers 4 to 11 both ways: (11, 11) is its last pixel and (12, 12) is
    // canvas again. Green reads the same in both byte orders.
    ASSERT_TRUE(ImageList_Draw(list, 1, c.dc, 4, 4, ILD_NORMAL));
    EXPECT_EQ(c.at(4, 4), 0x00FF00u);
    EXPECT_EQ(c.at(11, 11), 0x00FF00u);
    EXPECT_EQ(c.at(12, 12), 0xFFFFFFu);
    // With three images, 3 is the first index past the end.
    EXPECT_FALSE(ImageList_Draw(list, 3, c.dc, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(list, -1, c.dc, 0, 0, ILD_NORMAL));
    ASSERT_TRUE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_Draw(list, 0, c.dc, 0, 0, ILD_NORMAL));
    DeleteObject(strip);
}

TEST(ImageList, MaskColourDropsOutAndSelectionBlends) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
    // Magenta corner pixel left out.
    HBITMAP bm = bitmap(4, 4, [](int x, int y) { return x == 0 && y == 0 ? 0xFF00FFu : 0x000000u; });
    EXPECT_EQ(ImageList_AddMasked(list, bm, RGB(255, 0, 255)), 0);
    Canvas c;
    ImageList_Draw(list, 0, c.dc, 0, 0, ILD_TRANSPARENT);
    // The left-out corner lets the white canvas through, while its black neighbour is drawn
    // opaque.
    EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.at(1, 0), 0u);
    ImageList_Draw(list, 0, c.dc, 10, 0, ILD_SELECTED);
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    // The image is black, so a half blend leaves exactly half of the highlight's channel, rounded
    // down as in the integer division of the blend; the focus case below leaves a quarter.
    EXPECT_EQ(GetRValue(c.at(11, 1)), GetRValue(hl) / 2);
    ImageList_Draw(list, 0, c.dc, 20, 0, ILD_FOCUS);
    EXPECT_EQ(GetBValue(c.at(21, 1)), GetBValue(hl) / 4);
    DeleteObject(bm);
    ImageList_Destroy(list);
}

TEST(ImageList, IconsOfTheImagesKeepTheirShape) {
    HIMAGELIST list = ImageList_Create(6, 6, ILC_COLOR24 | ILC_MASK, 1, 1);
    // Columns 0 to 2 are the mask colour and drop out, columns 3 to 5 make up the shape.
    HBITMAP bm = bitmap(6, 6, [](int x, int) { return x < 3 ? 0xFF00FFu : 0x102030u; });
    ImageList_AddMasked(list, bm, RGB(255, 0, 255));
    HICON icon = ImageList_GetIcon(list, 0, 0);
    ASSERT_TRUE(icon);
    Canvas c;
    DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH{}, 0x0003);
    EXPECT_EQ(c.at(1, 1), 0xFFFFFFu);
    // The bitmap's 0x102030 comes back in COLORREF order, so RGB() builds the expected value.
    EXPECT_EQ(c.at(4, 1), RGB(0x10, 0x20, 0x30));
    // The one-colour state drawing paints the shape only.
    DrawState(c.dc, GetSysColorBrush(COLOR_BTNSHADOW), nullptr, static_cast<LPARAM>(icon.id), 0, 10, 10, 6, 6,
              DST_ICON | DSS_MONO);
    // The icon stands at (10, 10), so (11, 11) is its left-out pixel (1, 1) and (14, 11) its solid
    // pixel (4, 1).
    EXPECT_EQ(c.at(11, 11), 0xFFFFFFu);
    EXPECT_EQ(c.at(14, 11), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_FALSE(ImageList_GetIcon(list, 1, 0));
    DestroyIcon(icon);
    // An icon goes back in as an image with the same shape.
    HICON again = ImageList_GetIcon(list, 0, 0);
    // The new image goes behind image 0 and so gets index 1. Its shape travels in the icon's mask,
    // since GetIcon writes such colours with alpha 0.
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, again), 1);
    Canvas d;
    ImageList_Draw(list, 1, d.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(d.at(1, 1), 0xFFFFFFu);
    EXPECT_EQ(d.at(4, 1), RGB(0x10, 0x20, 0x30));
    DestroyIcon(again);
    DeleteObject(bm);
    ImageList_Destroy(list);
}

TEST(ImageList, BadSizesAndHandlesFail) {
    EXPECT_FALSE(ImageList_Create(0, 16, 0, 1, 1));
    EXPECT_FALSE(ImageList_Create(16, -1, 0, 1, 1));
    HIMAGELIST list = ImageList_Create(16, 16, 0, 1, 1);
    HBITMAP narrow = bitmap(8, 16, [](int, int) { return 0u; });
    // 8 / 16 gives no whole image, which counts as a failure and not as an empty success.
    EXPECT_EQ(ImageList_Add(list, narrow, HBITMAP{}), -1);  // narrower than one image
    EXPECT_EQ(ImageList_Add(list, HBITMAP{}, HBITMAP{}), -1);
    // The unknown handle fails before the bitmap is read.
    EXPECT_EQ(ImageList_Add(HIMAGELIST{12345}, narrow, HBITMAP{}), -1);
    DeleteObject(narrow);
    ImageList_Destroy(list);
}

}  // namespace
