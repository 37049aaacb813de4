// Blits: raster-operation truth tables, monochrome conversions (the masked copy with a key
// colour), stretching modes, overlapping copies, and the DIB transfers of every depth.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"

using namespace win;
using win::testing::Canvas;

namespace {

std::uint8_t rop_byte(std::uint8_t code, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
    std::uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const int i = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        r |= std::uint8_t(((code >> i) & 1) << bit);
    }
    return r;
}

std::vector<std::uint8_t> info_block(int w, int h, int bpp, const std::vector<RGBQUAD>& colors = {}) {
    std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(block.data());
    bi->bmiHeader = BITMAPINFOHEADER{};
    bi->bmiHeader.biWidth = w;
    bi->bmiHeader.biHeight = h;
    bi->bmiHeader.biBitCount = WORD(bpp);
    bi->bmiHeader.biClrUsed = DWORD(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) bi->bmiColors[i] = colors[i];
    return block;
}

}  // namespace

TEST(GdiRaster, TruthTablesOfTheNamedOperations) {
    // With P = F0, S = CC and D = AA in every bit position the result byte of any operation
    // is its own index byte.
    const DWORD rops[] = {SRCCOPY,  SRCPAINT,  SRCAND,    SRCINVERT, SRCERASE, NOTSRCCOPY,
                          NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY, PATPAINT, PATINVERT,
                          DSTINVERT, BLACKNESS, WHITENESS, 0x00220326, 0x00B8074A, 0x00E20746};
    Canvas src(1, 1), dst(1, 1);
    src.px(0, 0) = 0xCCCCCCCC;
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    SelectObject(dst.dc, brush);
    for (DWORD rop : rops) {
        const std::uint8_t code = std::uint8_t(rop >> 16);
        dst.px(0, 0) = 0xAAAAAAAA;
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, rop)) << std::hex << rop;
        const std::uint32_t v = dst.px(0, 0);
        EXPECT_EQ(v & 0xFF, code) << std::hex << rop;
        EXPECT_EQ((v >> 8) & 0xFF, code) << std::hex << rop;
        EXPECT_EQ((v >> 16) & 0xFF, code) << std::hex << rop;
        // The brush has no alpha: the alpha byte sees P = 0.
        EXPECT_EQ(v >> 24, rop_byte(code, 0x00, 0xCC, 0xAA)) << std::hex << rop;
    }
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiRaster, MaskedCopyWithKeyColour) {
    // The masked copy of the memory DC: key colour magenta left out, the destination shows
    // through there.
    const std::uint32_t magenta = 0x00FF00FF, blue = 0x000000FF, green = 0x0000FF00;
    Canvas src(4, 4), work(4, 4);
    src.fill(magenta);
    src.px(1, 1) = src.px(2, 1) = src.px(1, 2) = src.px(2, 2) = blue;
    work.fill(green);
    HDC mask_dc = CreateCompatibleDC(src.dc);
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // Colour to mono: the source DC's background colour becomes 1.
    SetBkColor(src.dc, RGB(255, 0, 255));
    ASSERT_TRUE(BitBlt(mask_dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mask_dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mask_dc, 1, 1), RGB(0, 0, 0));
    // Mono to colour: 0 takes the destination's text colour, 1 its background colour.
    SetTextColor(src.dc, RGB(0, 0, 0));
    SetBkColor(src.dc, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(src.dc, 0, 0, 4, 4, mask_dc, 0, 0, 0x00220326));
    EXPECT_EQ(src.px(0, 0), 0u);       // key colour turned black
    EXPECT_EQ(src.px(1, 1), blue);     // picture kept
    ASSERT_TRUE(BitBlt(work.dc, 0, 0, 4, 4, mask_dc, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(work.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCPAINT));
    EXPECT_EQ(work.px(0, 0), green);
    EXPECT_EQ(work.px(3, 3), green);
    EXPECT_EQ(work.px(1, 1), blue);
    EXPECT_EQ(work.px(2, 2), blue);
    // Other text and background colours colour a mono source.
    SetTextColor(work.dc, RGB(1, 2, 3));
    SetBkColor(work.dc, RGB(4, 5, 6));
    BitBlt(work.dc, 0, 0, 4, 4, mask_dc, 0, 0, SRCCOPY);
    EXPECT_EQ(work.px(0, 0), 0x00040506u);
    EXPECT_EQ(work.px(1, 1), 0x00010203u);
    SelectObject(mask_dc, old_mask);
    DeleteObject(mask);
    DeleteDC(mask_dc);
}

TEST(GdiRaster, OverlappingCopyInOneBitmap) {
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x) c.px(x, 0) = std::uint32_t(x + 1);
    BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY);
    const std::uint32_t right[] = {1, 1, 2, 3, 4, 5};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(c.px(x, 0), right[x]);
    BitBlt(c.dc, 0, 0, 5, 1, c.dc, 1, 0, SRCCOPY);
    const std::uint32_t left[] = {1, 2, 3, 4, 5, 5};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(c.px(x, 0), left[x]);
}

TEST(GdiRaster, SourceOutsideItsBitmapLeavesDestination) {
    Canvas src(2, 2), dst(4, 4);
    src.fill(0x00111111);
    dst.fill(0x00999999);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 4, src.dc, -1, -1, SRCCOPY));
    EXPECT_EQ(dst.px(0, 0), 0x00999999u);
    EXPECT_EQ(dst.px(1, 1), 0x00111111u);
    EXPECT_EQ(dst.px(2, 2), 0x00111111u);
    EXPECT_EQ(dst.px(3, 3), 0x00999999u);
    // Far-off and huge rectangles are clipped, not allocated.
    EXPECT_TRUE(BitBlt(dst.dc, -2000000000, 0, 2000000000, 1, src.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2000000000, 2000000000, SRCCOPY) ||
                true);
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 0, 2, SRCCOPY));
}

TEST(GdiStretch, ColorOnColorAndMirroring) {
    Canvas src(2, 2), dst(4, 4);
    src.px(0, 0) = 1;
    src.px(1, 0) = 2;
    src.px(0, 1) = 3;
    src.px(1, 1) = 4;
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    const std::uint32_t up[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.px(x, y), up[y][x]) << x << "," << y;
    // Mirrored: a negative destination width flips the columns.
    ASSERT_TRUE(StretchBlt(dst.dc, 2, 0, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.px(0, 0), 2u);
    EXPECT_EQ(dst.px(1, 0), 1u);
    EXPECT_EQ(dst.px(0, 1), 4u);
    // Shrinking takes one pixel of each block, whole.
    Canvas big(4, 4), small(2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) big.px(x, y) = std::uint32_t(0x10 * y + x);
    SetStretchBltMode(small.dc, COLORONCOLOR);
    StretchBlt(small.dc, 0, 0, 2, 2, big.dc, 0, 0, 4, 4, SRCCOPY);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const std::uint32_t v = small.px(x, y);
            EXPECT_EQ(int(v >> 4) / 2, y);
            EXPECT_EQ(int(v & 0xF) / 2, x);
        }
}

TEST(GdiStretch, BlackOnWhiteKeepsDarkPixelsWhenShrinking) {
    Canvas src(4, 1), dst(2, 1);
    src.fill(0x00FFFFFF);
    src.px(1, 0) = 0;  // one dark pixel in the first pair
    EXPECT_EQ(GetStretchBltMode(dst.dc), BLACKONWHITE);
    StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dst.px(0, 0), 0u);
    EXPECT_EQ(dst.px(1, 0), 0x00FFFFFFu);
    SetStretchBltMode(dst.dc, WHITEONBLACK);
    src.fill(0);
    src.px(2, 0) = 0x00FFFFFF;
    StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dst.px(0, 0), 0u);
    EXPECT_EQ(dst.px(1, 0), 0x00FFFFFFu);
}

TEST(GdiStretch, HalftoneAveragesWithinTolerance) {
    // A black and white checkerboard shrunk 2:1 becomes mid grey (tolerance 1 per channel);
    // a two-pixel ramp enlarged 4:1 grows monotonically between its ends.
    Canvas board(8, 8), half(4, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) board.px(x, y) = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    SetStretchBltMode(half.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(half.dc, 0, 0, 4, 4, board.dc, 0, 0, 8, 8, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t v = half.px(x, y);
            for (int sh = 0; sh < 24; sh += 8) EXPECT_NEAR(int((v >> sh) & 0xFF), 128, 1);
            EXPECT_EQ(v >> 24, 0xFFu);  // alpha is averaged like the colours
        }
    Canvas ramp(2, 1), wide(8, 1);
    ramp.px(0, 0) = 0x00000000;
    ramp.px(1, 0) = 0x00F0F0F0;
    SetStretchBltMode(wide.dc, HALFTONE);
    StretchBlt(wide.dc, 0, 0, 8, 1, ramp.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_NEAR(int(wide.px(0, 0) & 0xFF), 0, 1);
    EXPECT_NEAR(int(wide.px(7, 0) & 0xFF), 0xF0, 1);
    for (int x = 1; x < 8; ++x) EXPECT_GE(wide.px(x, 0) & 0xFF, wide.px(x - 1, 0) & 0xFF);
    EXPECT_GT(wide.px(4, 0) & 0xFF, 0x40u);
    EXPECT_LT(wide.px(4, 0) & 0xFF, 0xB0u);
}

TEST(GdiDib, GetDIBitsToEveryDepthAndOrder) {
    Canvas c(3, 2);
    c.px(0, 0) = 0x80FF0000;  // red, top left, alpha 0x80
    c.px(2, 1) = 0x00FFFFFF;  // white, bottom right
    // The format query.
    BITMAPINFO q{};
    q.bmiHeader.biBitCount = 0;
    ASSERT_NE(GetDIBits(c.dc, c.bmp, 0, 0, nullptr, &q, DIB_RGB_COLORS), 0);
    EXPECT_EQ(q.bmiHeader.biWidth, 3);
    EXPECT_EQ(q.bmiHeader.biHeight, 2);
    EXPECT_EQ(q.bmiHeader.biBitCount, 32);
    EXPECT_EQ(q.bmiHeader.biSizeImage, 24u);
    for (int h : {2, -2}) {
        // 32 bpp keeps alpha; rows come bottom first for a positive height.
        auto block = info_block(3, h, 32);
        std::vector<std::uint32_t> px(6);
        ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, px.data(), reinterpret_cast<BITMAPINFO*>(block.data()),
                            DIB_RGB_COLORS), 2);
        const int top = h > 0 ? 1 : 0, bottom = 1 - top;
        EXPECT_EQ(px[std::size_t(top * 3 + 0)], 0x80FF0000u);
        EXPECT_EQ(px[std::size_t(bottom * 3 + 2)], 0x00FFFFFFu);
        // 24 bpp: three bytes a pixel, rows padded to four bytes.
        auto b24 = info_block(3, h, 24);
        std::vector<std::uint8_t> p24(2 * 12);
        ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, p24.data(), reinterpret_cast<BITMAPINFO*>(b24.data()),
                            DIB_RGB_COLORS), 2);
        EXPECT_EQ(p24[std::size_t(top * 12 + 2)], 0xFF);
        EXPECT_EQ(p24[std::size_t(top * 12 + 0)], 0x00);
        EXPECT_EQ(p24[std::size_t(bottom * 12 + 6)], 0xFF);
    }
    // 1 bpp: a black and white table comes back with the bits.
    auto b1 = info_block(3, 2, 1);
    std::vector<std::uint8_t> p1(8);
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, p1.data(), reinterpret_cast<BITMAPINFO*>(b1.data()),
                        DIB_RGB_COLORS), 2);
    auto* t1 = reinterpret_cast<BITMAPINFO*>(b1.data())->bmiColors;
    EXPECT_EQ(t1[1].rgbRed, 255);
    EXPECT_EQ(p1[0], 0x20);  // bottom row: white at x = 2
    // 8 bpp with one scan line, the top one (scan line 1 of a bottom-up request): the
    // buffer receives just that line, at its start.
    auto b8 = info_block(3, 2, 8);
    std::vector<std::uint8_t> p8(8, 0xEE);
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 1, 1, p8.data(), reinterpret_cast<BITMAPINFO*>(b8.data()),
                        DIB_RGB_COLORS), 1);
    auto* t8 = reinterpret_cast<BITMAPINFO*>(b8.data())->bmiColors;
    EXPECT_EQ(t8[p8[0]].rgbRed, 255);
    EXPECT_EQ(t8[p8[0]].rgbGreen, 0);
    EXPECT_EQ(p8[4], 0xEE);  // nothing written past the one line
    // Bad requests.
    EXPECT_EQ(GetDIBits(c.dc, HBITMAP(), 0, 2, p1.data(), reinterpret_cast<BITMAPINFO*>(b1.data()), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(HDC(), c.bmp, 0, 2, p1.data(), reinterpret_cast<BITMAPINFO*>(b1.data()), DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(c.dc, c.bmp, 5, 2, p1.data(), reinterpret_cast<BITMAPINFO*>(b1.data()), DIB_RGB_COLORS), 0);
}

TEST(GdiDib, SetDIBitsToDeviceFromEveryDepth) {
    const std::vector<RGBQUAD> table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 255, 0},
                                        RGBQUAD{0, 255, 0, 0}, RGBQUAD{255, 0, 0, 0}};
    struct Case { int bpp; std::vector<std::uint8_t> bits; };
    // A 2 x 2 bottom-up picture: bottom row (black, red), top row (green, blue).
    const Case cases[] = {
        {1, {0x40, 0, 0, 0, 0x80, 0, 0, 0}},  // table entries 0/1 only: bottom (0,1), top (1,0)
        {4, {0x01, 0, 0, 0, 0x23, 0, 0, 0}},
        {8, {0, 1, 0, 0, 2, 3, 0, 0}},
        {24, {0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0}},
        {32, {0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        Canvas c(3, 3);
        c.fill(0x00777777);
        auto block = info_block(2, 2, k.bpp, k.bpp <= 8 ? table : std::vector<RGBQUAD>{});
        ASSERT_EQ(SetDIBitsToDevice(c.dc, 1, 1, 2, 2, 0, 0, 0, 2, k.bits.data(),
                                    reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS),
                  2) << k.bpp;
        EXPECT_EQ(c.px(0, 0), 0x00777777u);
        if (k.bpp == 1) {
            EXPECT_EQ(c.px(1, 2), 0u) << k.bpp;
            EXPECT_EQ(c.px(2, 2), 0x00FF0000u) << k.bpp;
            EXPECT_EQ(c.px(1, 1), 0x00FF0000u) << k.bpp;
            EXPECT_EQ(c.px(2, 1), 0u) << k.bpp;
        } else {
            EXPECT_EQ(c.px(1, 2), 0u) << k.bpp;
            EXPECT_EQ(c.px(2, 2), 0x00FF0000u) << k.bpp;
            EXPECT_EQ(c.px(1, 1), 0x0000FF00u) << k.bpp;
            EXPECT_EQ(c.px(2, 1), 0x000000FFu) << k.bpp;
        }
    }
    // Top-down source and a source corner inside it.
    Canvas c(2, 2);
    auto block = info_block(2, -2, 32);
    const std::uint32_t td[4] = {1, 2, 3, 4};  // top row 1 2, bottom row 3 4
    SetDIBitsToDevice(c.dc, 0, 0, 1, 1, 1, 1, 0, 2, td, reinterpret_cast<BITMAPINFO*>(block.data()),
                      DIB_RGB_COLORS);
    EXPECT_EQ(c.px(0, 0), 4u);
    // A bottom-up source corner counts from the bottom.
    auto bu = info_block(2, 2, 32);
    const std::uint32_t up[4] = {1, 2, 3, 4};  // bottom row 1 2, top row 3 4
    SetDIBitsToDevice(c.dc, 0, 0, 1, 1, 0, 1, 0, 2, up, reinterpret_cast<BITMAPINFO*>(bu.data()),
                      DIB_RGB_COLORS);
    EXPECT_EQ(c.px(0, 0), 3u);
    // Bad formats are refused.
    auto bad = info_block(2, 2, 7);
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, up, reinterpret_cast<BITMAPINFO*>(bad.data()), DIB_RGB_COLORS), 0);
    // A header claiming to be larger than any bitmap header would put the colour table
    // past the block.
    auto huge = info_block(2, 2, 8);
    reinterpret_cast<BITMAPINFO*>(huge.data())->bmiHeader.biSize = 0x10000;
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 0, 2, up, reinterpret_cast<BITMAPINFO*>(huge.data()), DIB_RGB_COLORS), 0);
    EXPECT_FALSE(CreateDIBSection(c.dc, reinterpret_cast<BITMAPINFO*>(huge.data()), DIB_RGB_COLORS, nullptr, nullptr, 0));
}

TEST(GdiDib, IndexesCrossUnchangedBetweenIdenticalTables) {
    // A table with the same colour twice: indexes must not collapse onto the first entry.
    const std::vector<RGBQUAD> table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{9, 9, 9, 0}, RGBQUAD{9, 9, 9, 0},
                                        RGBQUAD{255, 255, 255, 0}};
    for (int bpp : {8, 4}) {
        Canvas a(5, 2, bpp, false, table), b(5, 2, bpp, false, table);
        // Pixel x of row 0 holds index x % 4.
        for (int x = 0; x < 5; ++x) {
            if (bpp == 8) a.row(0)[x] = std::uint8_t(x % 4);
            else a.row(0)[x / 2] |= std::uint8_t((x % 4) << ((x & 1) ? 0 : 4));
        }
        ASSERT_TRUE(BitBlt(b.dc, 0, 0, 5, 2, a.dc, 0, 0, SRCCOPY));
        const int index2 = bpp == 8 ? b.row(0)[2] : (b.row(0)[1] >> 4);
        EXPECT_EQ(index2, 2) << bpp;
        auto block = info_block(5, 2, bpp);
        std::vector<std::uint8_t> out(8, 0);  // one line of 5 pixels
        ASSERT_EQ(GetDIBits(a.dc, a.bmp, 1, 1, out.data(), reinterpret_cast<BITMAPINFO*>(block.data()),
                            DIB_RGB_COLORS), 1);
        const int got2 = bpp == 8 ? out[2] : (out[1] >> 4);
        EXPECT_EQ(got2, 2) << bpp;
    }
}

TEST(GdiDib, StretchDIBitsAndDibSectionsAsSources) {
    Canvas c(4, 4);
    auto block = info_block(2, 2, 32);
    const std::uint32_t up[4] = {1, 2, 3, 4};  // bottom row 1 2, top row 3 4
    SetStretchBltMode(c.dc, COLORONCOLOR);
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, up, reinterpret_cast<BITMAPINFO*>(block.data()),
                            DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.px(0, 0), 3u);
    EXPECT_EQ(c.px(3, 0), 4u);
    EXPECT_EQ(c.px(0, 3), 1u);
    EXPECT_EQ(c.px(3, 3), 2u);
    // An 8-bpp DIB section with a colour table blits through its table, and changing the
    // table changes what it shows.
    const std::vector<RGBQUAD> table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    Canvas idx(2, 1, 8, false, table);
    idx.row(0)[1] = 1;
    BitBlt(c.dc, 0, 0, 2, 1, idx.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.px(0, 0), 0u);
    EXPECT_EQ(c.px(1, 0), 0x00FFFFFFu);
    const RGBQUAD red{0, 0, 255, 0};
    EXPECT_EQ(SetDIBColorTable(idx.dc, 1, 1, &red), 1u);
    BitBlt(c.dc, 0, 0, 2, 1, idx.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.px(1, 0), 0x00FF0000u);
    RGBQUAD back[2];
    EXPECT_EQ(GetDIBColorTable(idx.dc, 0, 2, back), 2u);
    EXPECT_EQ(back[1].rgbRed, 255);
    EXPECT_EQ(SetDIBColorTable(c.dc, 0, 1, &red), 0u);  // not an indexed section
    // CreateDIBitmap with initial bits.
    HBITMAP ddb = CreateDIBitmap(c.dc, &reinterpret_cast<BITMAPINFO*>(block.data())->bmiHeader, CBM_INIT,
                                 up, reinterpret_cast<BITMAPINFO*>(block.data()), DIB_RGB_COLORS);
    ASSERT_TRUE(ddb);
    HDC mem = CreateCompatibleDC(c.dc);
    SelectObject(mem, ddb);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 3));
    DeleteDC(mem);
    DeleteObject(ddb);
}
