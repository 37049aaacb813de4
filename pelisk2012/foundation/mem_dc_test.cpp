/*
 * Exercises pcMemDC on real memory contexts and reads single pixels back. Canvas supplies a
 * destination or a source picture of one colour, and the tests look at pixels at the edges of a
 * copied area, where an offset or size wrong by one would show.
 */
#include "pelisk2012/foundation/mem_dc.h"

#include <gtest/gtest.h>

using namespace win;
using pelisk::pcMemDC;

namespace {

// A 32-bpp memory DC filled with one colour.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Canvas(int w, int h, COLORREF fill) {
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);  // colour, like the display
        DeleteDC(screen);
        // The context's first object is kept so that the destructor can put it back before it
        // deletes the bitmap.
        old = SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

void fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

TEST(MemDC, OnlyGrows) {
    pcMemDC m;
    EXPECT_EQ(m.Width(), 0);
    EXPECT_FALSE(m.hDc());
    // No height is set yet, but the width must already be kept for the later Height call to build
    // on.
    m.Width(100);
    EXPECT_EQ(m.Width(), 100);
    m.Width(50);
    EXPECT_EQ(m.Width(), 100);
    m.Height(20);
    EXPECT_EQ(m.Height(), 20);
    EXPECT_TRUE(m.hDc());
    m.Height(10);
    EXPECT_EQ(m.Height(), 20);
}

TEST(MemDC, PictureGoesToTheCornerAndDrawCopiesAll) {
    pcMemDC m;
    m.Width(40);
    m.Height(30);
    fill(m.hDc(), RECT{0, 0, 40, 30}, RGB(1, 1, 1));
    Canvas pic(10, 5, RGB(200, 10, 10));
    SelectObject(pic.dc, pic.old);  // the picture's bitmap must be free to select elsewhere
    m.CreateFromPicture(pic.bmp);
    pic.old = SelectObject(pic.dc, pic.bmp);
    EXPECT_EQ(m.Width(), 40);  // a smaller picture keeps the size
    EXPECT_EQ(m.Height(), 30);
    EXPECT_EQ(GetPixel(m.hDc(), 0, 0), RGB(200, 10, 10));
    EXPECT_EQ(GetPixel(m.hDc(), 9, 4), RGB(200, 10, 10));
    Canvas dest(60, 50, RGB(0, 0, 255));
    m.Draw(dest.dc, 0, 0, 0, 0, 5, 5, false);  // 0 means the whole surface
    EXPECT_EQ(GetPixel(dest.dc, 5, 5), RGB(200, 10, 10));
    // The 40 by 30 surface lands at (5, 5), so its last pixel (39, 29) falls on (44, 34), and (45,
    // 35) must still be blue.
    EXPECT_EQ(GetPixel(dest.dc, 44, 34), GetPixel(m.hDc(), 39, 29));
    EXPECT_EQ(GetPixel(dest.dc, 45, 35), RGB(0, 0, 255));
    m.StretchDraw(dest.dc, 0, 0, 20, 10, 0, 0, 10, 5);  // the red corner doubled
    EXPECT_EQ(GetPixel(dest.dc, 19, 9), RGB(200, 10, 10));
}

TEST(MemDC, FromAPictureObject) {
    std::uint32_t px[6 * 4];
    // The picture's pixels hold red in the high byte: 0x10, 0xE0, 0x20 are 16, 224, 32. A COLORREF
    // holds red in the low byte, so this also checks the conversion.
    for (auto& p : px) p = 0x0010E020;  // RGB(16, 224, 32)
    auto pic = com::Picture::from_pixels(6, 4, px);
    pcMemDC m;
    m.CreateFromPicture(pic);
    EXPECT_EQ(m.Width(), 6);
    EXPECT_EQ(m.Height(), 4);
    EXPECT_EQ(GetPixel(m.hDc(), 5, 3), RGB(16, 224, 32));
    pcMemDC empty;
    empty.CreateFromPicture(com::make_ref<com::Picture>());  // nothing to copy
    EXPECT_EQ(empty.Width(), 0);
}

TEST(MemDC, TransparentDrawLeavesTheKeyColourOut) {
    pcMemDC m;
    m.Width(8);
    m.Height(8);
    fill(m.hDc(), RECT{0, 0, 8, 8}, pcMemDC::key_colour);
    // FillRect leaves out the right and bottom edges, so green covers 2 to 5 on both axes and the
    // key colour remains as a border.
    fill(m.hDc(), RECT{2, 2, 6, 6}, RGB(0, 128, 0));
    Canvas dest(8, 8, RGB(50, 60, 70));
    m.Draw(dest.dc, 0, 0, 0, 0, 0, 0, true);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(dest.dc, 7, 7), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(dest.dc, 2, 2), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dest.dc, 5, 5), RGB(0, 128, 0));
}

}  // namespace
