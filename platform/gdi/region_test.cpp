// Regions: shapes, every combine mode, banding of GetRegionData, ExtCreateRegion and the
// corner pixels of rounded rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

namespace {

// Makes the usual two calls, one for the size and one for the data, so each use also checks that
// they agree.
std::vector<RECT> rects_of(HRGN rgn) {
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> block(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    EXPECT_EQ(GetRegionData(rgn, size, data), size);
    const auto* r = reinterpret_cast<const RECT*>(block.data() + sizeof(RGNDATAHEADER));
    return std::vector<RECT>(r, r + data->rdh.nCount);
}

// The region as text over a w x h grid.
std::vector<std::string> ascii(HRGN rgn, int w, int h) {
    // Asks PtInRegion about each pixel instead of reading the rectangle list, so a picture tests
    // the point lookup as well as the shape.
    std::vector<std::string> out;
    for (int y = 0; y < h; ++y) {
        std::string s;
        for (int x = 0; x < w; ++x) s += PtInRegion(rgn, x, y) ? '#' : '.';
        out.push_back(s);
    }
    return out;
}

// Comparing neighbours is enough for a sorted list. Equal bands left unmerged would pass, so a
// test for merging has to compare exact rectangles.
void expect_banded(const std::vector<RECT>& rects) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_LT(rects[i].left, rects[i].right);
        EXPECT_LT(rects[i].top, rects[i].bottom);
        if (i == 0) continue;
        const RECT& a = rects[i - 1];
        const RECT& b = rects[i];
        if (a.top == b.top) {
            EXPECT_EQ(a.bottom, b.bottom);
            EXPECT_LT(a.right, b.left);  // touching rectangles of a band are merged
        } else {
            // Bands may touch or leave a gap, but not overlap.
            EXPECT_GE(b.top, a.bottom);
        }
    }
}

}  // namespace

TEST(GdiRegions, RoundRectCornersAsWindowsGivesThem) {
    // (0, 0, W + 1, H + 1) covers W x H pixels; a 3 x 3 corner cuts one pixel per corner,
    // a 5 x 5 corner two in the first row and one in the second.
    HRGN r3 = CreateRoundRectRgn(0, 0, 9, 7, 3, 3);
    EXPECT_EQ(ascii(r3, 9, 7), (std::vector<std::string>{
                                   ".######..", "########.", "########.", "########.",
                                   "########.", ".######..", ".........",
                               }));
    HRGN r5 = CreateRoundRectRgn(0, 0, 11, 8, 5, 5);
    EXPECT_EQ(ascii(r5, 11, 8), (std::vector<std::string>{
                                    "..######...", ".########..", "##########.",
                                    "##########.", "##########.", ".########..",
                                    "..######...", "...........",
                                }));
    RECT box;
    EXPECT_EQ(GetRgnBox(r5, &box), COMPLEXREGION);
    // Columns 0-9 and rows 0-6: the last column and row of the 11 x 8 rectangle are left out.
    EXPECT_EQ(box, (RECT{0, 0, 10, 7 + 0}));
    expect_banded(rects_of(r5));
    DeleteObject(r3);
    DeleteObject(r5);
}

TEST(GdiRegions, EllipseAndPolygon) {
    HRGN e = CreateEllipticRgn(0, 0, 11, 11);
    const auto pic = ascii(e, 10, 10);
    // The picture must mirror in both directions: each row gets its inset from the distance to the
    // nearer edge and uses it at both ends. Row 0 has an inset of ceil(3.14) = 4, which leaves
    // columns 4 and 5.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(pic[std::size_t(i)], pic[std::size_t(9 - i)]);
        EXPECT_EQ(pic[std::size_t(i)], std::string(pic[std::size_t(i)].rbegin(), pic[std::size_t(i)].rend()));
    }
    EXPECT_EQ(pic[4], "##########");
    EXPECT_EQ(pic[0][0], '.');
    EXPECT_FALSE(PtInRegion(e, 10, 5));
    expect_banded(rects_of(e));
    const POINT tri[3] = {{0, 0}, {6, 0}, {0, 6}};
    HRGN t = CreatePolygonRgn(tri, 3, ALTERNATE);
    // Row y meets the slanted edge at x = 6 - y, and that point is left out, so row 1 holds
    // columns 0-4.
    EXPECT_EQ(ascii(t, 6, 6), (std::vector<std::string>{"######", "#####.", "####..", "###...",
                                                        "##....", "#....."}));
    // A self-crossing star: the middle is a hole with ALTERNATE and filled with WINDING.
    const POINT star[5] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN wind = CreatePolygonRgn(star, 5, WINDING);
    // Row 10 crosses the star at about 3.7, 7, 13 and 16.3. ALTERNATE fills the first and last
    // stretches and leaves 7 to 13 open; with WINDING the sum in that middle stretch is -2, so it
    // is filled.
    EXPECT_FALSE(PtInRegion(alt, 10, 10));
    EXPECT_TRUE(PtInRegion(wind, 10, 10));
    // Row 3 is crossed at 9.1 and 10.9, so column 10 is the only pixel of the spike there.
    EXPECT_TRUE(PtInRegion(alt, 10, 3));
    EXPECT_FALSE(CreatePolygonRgn(tri, 3, 7));
    for (HRGN r : {e, t, alt, wind}) DeleteObject(r);
}

TEST(GdiRegions, CombineEveryMode) {
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    HRGN b = CreateRectRgn(2, 2, 6, 6);
    // Reused as the destination of each case, so pixels left over from the case before would show
    // up in the picture.
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    struct Case { int mode, kind; std::vector<std::string> pic; };
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {"......", "......", "..##..", "..##..", "......", "......"}},
        {RGN_OR, COMPLEXREGION, {"####..", "####..", "######", "######", "..####", "..####"}},
        {RGN_XOR, COMPLEXREGION, {"####..", "####..", "##..##", "##..##", "..####", "..####"}},
        {RGN_DIFF, COMPLEXREGION, {"####..", "####..", "##....", "##....", "......", "......"}},
        {RGN_COPY, SIMPLEREGION, {"####..", "####..", "####..", "####..", "......", "......"}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.kind) << k.mode;
        EXPECT_EQ(ascii(d, 6, 6), k.pic) << k.mode;
        expect_banded(rects_of(d));
    }
    // Disjoint AND is empty; the destination may be one of the sources.
    HRGN far = CreateRectRgn(10, 10, 12, 12);
    EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
    // From here on a holds the joined shape, which is why copying it below reports COMPLEXREGION
    // and not SIMPLEREGION.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(a, 5, 5));
    EXPECT_EQ(CombineRgn(d, a, b, 0), ERROR);
    // RGN_OR needs a valid second source, while RGN_COPY does not look at it.
    EXPECT_EQ(CombineRgn(d, a, HRGN(), RGN_OR), ERROR);
    EXPECT_EQ(CombineRgn(d, a, HRGN(), RGN_COPY), COMPLEXREGION);
    for (HRGN r : {a, b, d, far}) DeleteObject(r);
}

TEST(GdiRegions, RegionDataIsYXBandedAndRoundTrips) {
    // Three overlapping rectangles in no particular order.
    HRGN r = CreateRectRgn(5, 5, 8, 9);
    HRGN s = CreateRectRgn(0, 0, 3, 6);
    HRGN t = CreateRectRgn(2, 3, 6, 4);
    CombineRgn(r, r, s, RGN_OR);
    CombineRgn(r, r, t, RGN_OR);
    const auto rects = rects_of(r);
    expect_banded(rects);
    // Bands 4-5 and 5-6 differ, so they stay apart; equal neighbours would merge.
    EXPECT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0], (RECT{0, 0, 3, 3}));
    // In row 3 the spans [0, 3) and [2, 6) overlap and become one.
    EXPECT_EQ(rects[1], (RECT{0, 3, 6, 4}));
    EXPECT_EQ(rects[2], (RECT{0, 4, 3, 5}));
    EXPECT_EQ(rects[3], (RECT{0, 5, 3, 6}));
    EXPECT_EQ(rects[4], (RECT{5, 5, 8, 6}));
    EXPECT_EQ(rects[5], (RECT{5, 6, 8, 9}));
    // Header fields and the size rules.
    const DWORD size = GetRegionData(r, 0, nullptr);
    EXPECT_EQ(size, DWORD(32 + 16 * 6));
    std::vector<char> block(size);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    // A block one byte short is refused as a whole, with no partial copy.
    EXPECT_EQ(GetRegionData(r, size - 1, data), 0u);
    GetRegionData(r, size, data);
    EXPECT_EQ(data->rdh.dwSize, 32u);
    EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 8, 9}));
    // ExtCreateRegion of the data gives the same region.
    HRGN back = ExtCreateRegion(nullptr, size, data);
    ASSERT_TRUE(back);
    EXPECT_TRUE(EqualRgn(back, r));
    // Unordered, overlapping input rectangles make the same banded region.
    struct Block { RGNDATAHEADER h; RECT r[3]; } raw{};
    // Only the count and the rectangles are set here, so the header's initial dwSize and iType
    // must already pass the checks in ExtCreateRegion.
    raw.h.nCount = 3;
    raw.r[0] = RECT{2, 3, 6, 4};
    raw.r[1] = RECT{5, 5, 8, 9};
    raw.r[2] = RECT{0, 0, 3, 6};
    HRGN messy = ExtCreateRegion(nullptr, sizeof(raw), reinterpret_cast<RGNDATA*>(&raw));
    EXPECT_TRUE(EqualRgn(messy, r));
    // A header that claims more rectangles than the block holds is refused.
    raw.h.nCount = 1000;
    // 1000 rectangles would need 32 + 16000 bytes, against the 80 given.
    EXPECT_FALSE(ExtCreateRegion(nullptr, sizeof(raw), reinterpret_cast<RGNDATA*>(&raw)));
    raw.h.nCount = 3;
    raw.h.iType = 2;
    EXPECT_FALSE(ExtCreateRegion(nullptr, sizeof(raw), reinterpret_cast<RGNDATA*>(&raw)));
    // Eight bytes can't hold the header, so this fails before the type is even looked at.
    EXPECT_FALSE(ExtCreateRegion(nullptr, 8, reinterpret_cast<RGNDATA*>(&raw)));
    EXPECT_EQ(GetRegionData(HRGN(), 0, nullptr), 0u);
    for (HRGN x : {r, s, t, back, messy}) DeleteObject(x);
}

TEST(GdiRegions, OffsetPointsAndBoxes) {
    HRGN r = CreateRectRgn(4, 4, 0, 0);  // corners in any order
    RECT box;
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    EXPECT_FALSE(PtInRegion(r, 4, 0));  // right edge exclusive
    EXPECT_FALSE(PtInRegion(r, 0, 4));
    EXPECT_EQ(OffsetRgn(r, 10, -2), SIMPLEREGION);
    GetRgnBox(r, &box);
    EXPECT_EQ(box, (RECT{10, -2, 14, 2}));
    // The region now covers columns 10-13 and rows -2 to 1, so this probe shares just the pixel
    // (13, 1).
    RECT probe{13, 1, 20, 20};
    EXPECT_TRUE(RectInRegion(r, &probe));
    // Starting at the exclusive right edge, 14, the probe shares nothing.
    probe = RECT{14, 1, 20, 20};
    EXPECT_FALSE(RectInRegion(r, &probe));
    EXPECT_TRUE(SetRectRgn(r, 0, 0, 0, 0));
    EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    // Both hold no rectangles, so the place the first one used to cover plays no part.
    EXPECT_TRUE(EqualRgn(r, empty));
    DeleteObject(r);
    DeleteObject(empty);
    EXPECT_EQ(OffsetRgn(r, 1, 1), ERROR);  // deleted
    EXPECT_FALSE(PtInRegion(r, 0, 0));
}

TEST(GdiRegions, FillAndFrameRegions) {
    std::vector<RGBQUAD> none;
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 6;
    // A negative height stores the top row first, so px can index the bits as y * 6 + x; at 32
    // bits per pixel the rows need no padding.
    bi.bmiHeader.biHeight = -6;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bmp);
    HRGN r = CreateRectRgn(1, 1, 5, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The one-pixel frame lies inside the region's edge: (1, 1) and (4, 4) are its corners, and
    // (2, 2) stays untouched until FillRgn.
    FrameRgn(dc, r, red, 1, 1);
    auto px = [&](int x, int y) { return static_cast<std::uint32_t*>(bits)[y * 6 + x]; };
    EXPECT_EQ(px(1, 1), 0x00FF0000u);
    EXPECT_EQ(px(4, 4), 0x00FF0000u);
    EXPECT_EQ(px(2, 2), 0u);
    FillRgn(dc, r, red);
    EXPECT_EQ(px(2, 2), 0x00FF0000u);
    EXPECT_EQ(px(5, 5), 0u);
    InvertRgn(dc, r);
    // Inverting flips all 32 bits, including the top byte that the fill left at 0, so 0x00FF0000
    // becomes 0xFF00FFFF.
    EXPECT_EQ(px(2, 2), 0xFF00FFFFu);
    DeleteObject(red);
    DeleteObject(r);
    // The bitmap is still selected into dc, so dc has to go first. The memory behind bits belongs
    // to the bitmap, so px must not be used once the bitmap is deleted.
    DeleteDC(dc);
    DeleteObject(bmp);
}
