// Icons and cursors, system colours and OLE colour translation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"

using namespace win;
using win::testing::Canvas;

namespace {

// A 2 x 2 icon: mask 0 (opaque) on the left column, 1 (transparent) on the right.
HICON make_icon(std::uint32_t left_color, std::uint32_t right_color) {
    const std::uint8_t mask_bits[4] = {0x40, 0, 0x40, 0};  // word-aligned rows: 0 1
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, mask_bits);
    Canvas color(2, 2);
    color.px(0, 0) = color.px(0, 1) = left_color;
    color.px(1, 0) = color.px(1, 1) = right_color;
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = color.bmp;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    return icon;
}

}  // namespace

TEST(GdiIcons, DrawIconExModes) {
    HICON icon = make_icon(0x000000FF, 0x00000000);
    ASSERT_TRUE(icon);
    Canvas c(2, 2);
    c.fill(0x0000FF00);
    ASSERT_TRUE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_NORMAL));
    EXPECT_EQ(c.px(0, 0), 0x000000FFu);  // opaque part: the image
    EXPECT_EQ(c.px(1, 0), 0x0000FF00u);  // transparent part: the background stays
    c.fill(0x0000FF00);
    DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_MASK);
    EXPECT_EQ(c.px(0, 0), 0u);
    EXPECT_EQ(c.px(1, 0), 0x00FFFFFFu);
    c.fill(0x0000FF00);
    DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_IMAGE);
    EXPECT_EQ(c.px(0, 0), 0x000000FFu);
    EXPECT_EQ(c.px(1, 0), 0u);
    // A flicker-free brush fills around the icon; a size stretches it.
    Canvas big(4, 4);
    HBRUSH gray = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 4, 4, 0, gray, DI_NORMAL));
    EXPECT_EQ(big.px(1, 3), 0x000000FFu);
    EXPECT_EQ(big.px(2, 0), 0x00808080u);
    EXPECT_EQ(big.px(3, 3), 0x00808080u);
    EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), 0));
    DeleteObject(gray);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_NORMAL));
}

TEST(GdiIcons, AlphaIconsBlendAndInfoHandsOutCopies) {
    HICON icon = make_icon(0x80FF0000, 0x00000000);  // half-transparent red, straight alpha
    Canvas c(2, 1);
    c.fill(0x000000FF);
    DrawIconEx(c.dc, 0, 0, icon, 2, 1, 0, HBRUSH(), DI_NORMAL);
    EXPECT_NEAR(int((c.px(0, 0) >> 16) & 0xFF), 128, 1);
    EXPECT_NEAR(int(c.px(0, 0) & 0xFF), 127, 1);
    EXPECT_EQ(c.px(1, 0), 0x000000FFu);
    ICONINFO a, b;
    ASSERT_TRUE(GetIconInfo(icon, &a));
    ASSERT_TRUE(GetIconInfo(icon, &b));
    EXPECT_NE(a.hbmColor, b.hbmColor);  // each call gives new bitmaps
    EXPECT_TRUE(a.fIcon);
    BITMAP bm;
    GetObject(a.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 2);
    GetObject(a.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Changing a copy changes neither the icon nor the other copy.
    HDC mem = CreateCompatibleDC(HDC());
    SelectObject(mem, a.hbmColor);
    SetPixel(mem, 0, 0, RGB(0, 255, 0));
    DeleteDC(mem);
    HDC mem2 = CreateCompatibleDC(HDC());
    SelectObject(mem2, b.hbmColor);
    EXPECT_EQ(GetPixel(mem2, 0, 0), RGB(255, 0, 0));
    DeleteDC(mem2);
    for (HBITMAP h : {a.hbmMask, a.hbmColor, b.hbmMask, b.hbmColor}) EXPECT_TRUE(DeleteObject(h));
    // The copies outlive the icon.
    HICON copy = CopyIcon(icon);
    DestroyIcon(icon);
    ICONINFO cinfo;
    EXPECT_TRUE(GetIconInfo(copy, &cinfo));
    DeleteObject(cinfo.hbmMask);
    DeleteObject(cinfo.hbmColor);
    EXPECT_TRUE(DestroyCursor(copy));
    ICONINFO none{};
    EXPECT_FALSE(CreateIconIndirect(&none));
    EXPECT_FALSE(CreateIconIndirect(nullptr));
}

TEST(GdiIcons, MonochromeIconWithDoubleHeightMask) {
    // Top half AND, bottom half XOR. Word-aligned rows from the top: AND 00, AND 11,
    // XOR 10, XOR 01.
    const std::uint8_t bits[8] = {0x00, 0, 0xC0, 0, 0x80, 0, 0x40, 0};
    HBITMAP mask = CreateBitmap(2, 4, 1, 1, bits);
    ICONINFO info;
    info.fIcon = FALSE;
    info.xHotspot = 1;
    info.yHotspot = 0;
    info.hbmMask = mask;
    HCURSOR cur = CreateIconIndirect(&info);
    ASSERT_TRUE(cur);
    DeleteObject(mask);
    Canvas c(2, 2);
    c.fill(0x00336699);
    DrawIconEx(c.dc, 0, 0, cur, 0, 0, 0, HBRUSH(), DI_NORMAL);
    EXPECT_EQ(c.px(0, 0), 0x00FFFFFFu);            // AND 0, XOR 1: white
    EXPECT_EQ(c.px(1, 0), 0x00000000u);            // AND 0, XOR 0: black
    EXPECT_EQ(c.px(0, 1), 0x00336699u);            // AND 1, XOR 0: unchanged
    EXPECT_EQ(c.px(1, 1), 0x00336699u ^ 0x00FFFFFFu);  // AND 1, XOR 1: inverted
    ICONINFO back;
    ASSERT_TRUE(GetIconInfo(cur, &back));
    EXPECT_FALSE(back.fIcon);
    EXPECT_EQ(back.xHotspot, 1u);
    EXPECT_FALSE(back.hbmColor);
    DeleteObject(back.hbmMask);
    DestroyCursor(cur);
}

TEST(GdiIcons, IconsFromResourceBytes) {
    // A 2 x 2 resource, 32 bpp, bottom-up: bottom row (opaque red, transparent), top row
    // (half-transparent white, opaque blue); AND mask 1 only where alpha is 0.
    std::vector<BYTE> res(40 + 16 + 8);
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 4;
    h.biBitCount = 32;
    std::memcpy(res.data(), &h, 40);
    const std::uint32_t px[4] = {0xFFFF0000, 0x00000000, 0x80FFFFFF, 0xFF0000FF};
    std::memcpy(res.data() + 40, px, 16);
    res[56] = 0x40;  // bottom mask row: right pixel transparent
    res[60] = 0x00;
    HICON icon = CreateIconFromResourceEx(res.data(), DWORD(res.size()), TRUE, 0x00030000, 0, 0, 0);
    ASSERT_TRUE(icon);
    Canvas c(2, 2);
    c.fill(0x00000000);
    DrawIconEx(c.dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_NORMAL);
    EXPECT_EQ(c.px(0, 1) & 0xFFFFFF, 0x00FF0000u);
    EXPECT_EQ(c.px(1, 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.px(1, 0) & 0xFFFFFF, 0x000000FFu);
    EXPECT_NEAR(int(c.px(0, 0) & 0xFF), 128, 1);
    // Asked for 4 x 4 it is scaled.
    HICON big = CreateIconFromResourceEx(res.data(), DWORD(res.size()), TRUE, 0x00030000, 4, 4, 0);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(big, &info));
    BITMAP bm;
    GetObject(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Truncated bytes, a bad version or odd heights are refused.
    EXPECT_FALSE(CreateIconFromResourceEx(res.data(), DWORD(res.size() - 1), TRUE, 0x00030000, 0, 0, 0));
    EXPECT_FALSE(CreateIconFromResourceEx(res.data(), DWORD(res.size()), TRUE, 0x00020000, 0, 0, 0));
    EXPECT_FALSE(CreateIconFromResourceEx(nullptr, 100, TRUE, 0x00030000, 0, 0, 0));
    // A cursor resource starts with its hotspot.
    std::vector<BYTE> cur(4 + res.size());
    cur[0] = 1;
    cur[2] = 1;
    std::memcpy(cur.data() + 4, res.data(), res.size());
    HCURSOR hc = CreateIconFromResourceEx(cur.data(), DWORD(cur.size()), FALSE, 0x00030000, 0, 0, 0);
    ASSERT_TRUE(GetIconInfo(hc, &info));
    EXPECT_EQ(info.xHotspot, 1u);
    EXPECT_EQ(info.yHotspot, 1u);
    EXPECT_FALSE(info.fIcon);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // 8 bpp with a colour table.
    std::vector<BYTE> r8(40 + 256 * 4 + 8 + 8);
    h.biBitCount = 8;
    h.biClrUsed = 0;
    std::memcpy(r8.data(), &h, 40);
    r8[40 + 4 * 3 + 1] = 255;  // entry 3: green
    r8[40 + 1024 + 0] = 3;     // bottom-left pixel
    HICON i8 = CreateIconFromResourceEx(r8.data(), DWORD(r8.size()), TRUE, 0x00030000, 0, 0, 0);
    ASSERT_TRUE(i8);
    c.fill(0x00FFFFFF);
    DrawIconEx(c.dc, 0, 0, i8, 0, 0, 0, HBRUSH(), DI_NORMAL);
    EXPECT_EQ(c.px(0, 1), 0x0000FF00u);
    for (HICON x : {icon, big, i8}) DestroyIcon(x);
    DestroyCursor(hc);
}

TEST(GdiColours, SystemColoursAndOleTranslation) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(51, 153, 255));
    EXPECT_EQ(GetSysColor(999), 0u);
    struct Case { DWORD ole; HRESULT hr; COLORREF result; };
    const Case cases[] = {
        {0x8000000F, S_OK, RGB(240, 240, 240)},  // vbButtonFace
        {0x80000005, S_OK, RGB(255, 255, 255)},  // vbWindowBackground
        {0x80000012, S_OK, RGB(0, 0, 0)},        // vbButtonText
        {0x80000018, S_OK, RGB(255, 255, 225)},  // vbInfoBackground
        {0x00123456, S_OK, 0x00123456},
        {0x02123456, S_OK, 0x00123456},
        {0x01000001, S_OK, RGB(128, 0, 0)},      // default palette entry 1
        {0x80000040, E_INVALIDARG, 0xDEAD},
        {0x01000100, E_INVALIDARG, 0xDEAD},
        {0x40000000, E_INVALIDARG, 0xDEAD},
        {0xFFFFFFFF, E_INVALIDARG, 0xDEAD},
    };
    for (const Case& k : cases) {
        COLORREF out = 0xDEAD;
        EXPECT_EQ(OleTranslateColor(k.ole, HPALETTE(), &out), k.hr) << std::hex << k.ole;
        EXPECT_EQ(out, k.result) << std::hex << k.ole;
    }
    // A palette of the caller's answers palette indexes.
    struct { LOGPALETTE lp; PALETTEENTRY more[1]; } pal{};
    pal.lp.palVersion = 0x300;
    pal.lp.palNumEntries = 2;
    pal.lp.palPalEntry[0] = PALETTEENTRY{1, 2, 3, 0};
    pal.more[0] = PALETTEENTRY{4, 5, 6, 0};
    HPALETTE hp = CreatePalette(&pal.lp);
    ASSERT_TRUE(hp);
    COLORREF out = 0;
    EXPECT_EQ(OleTranslateColor(0x01000001, hp, &out), S_OK);
    EXPECT_EQ(out, RGB(4, 5, 6));
    EXPECT_EQ(GetNearestPaletteIndex(hp, RGB(5, 5, 5)), 1u);
    DeleteObject(hp);
}
