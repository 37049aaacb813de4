// Pixel rules of lines, shapes and fills: end pixels, exclusive edges, alpha left 0, pens,
// ROP2, the focus rectangle, origins and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/gdi/text.h"

using namespace win;
using win::testing::Canvas;

namespace {

constexpr std::uint32_t kInk = 0xFF0000;  // RGB(255, 0, 0) as a pixel

using Pic = std::vector<std::string>;

}  // namespace

TEST(GdiLines, EndPixelIsNotDrawn) {
    struct Case { POINT a, b; Pic expect; };
    const Case cases[] = {
        {{1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
        {{5, 2}, {1, 2}, {"......", "......", "..####", "......"}},
        {{0, 0}, {0, 3}, {"#.....", "#.....", "#.....", "......"}},
        {{0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
        {{2, 2}, {2, 2}, {"......", "......", "......", "......"}},  // nothing at all
    };
    for (const Case& k : cases) {
        Canvas c(6, 4);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(c.dc, pen);
        MoveToEx(c.dc, k.a.x, k.a.y, nullptr);
        ASSERT_TRUE(LineTo(c.dc, k.b.x, k.b.y));
        EXPECT_EQ(c.ascii(kInk), k.expect) << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y;
        POINT pos;
        GetCurrentPositionEx(c.dc, &pos);
        EXPECT_EQ(pos, k.b);
        SelectObject(c.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiLines, ClippedLinesKeepTheirPixelsAndFarLinesAreCheap) {
    // The part of a line inside a clip box is the same pixels as without the clip.
    const POINT a{-3, 1}, b{45, 17};
    for (DWORD style : {PS_SOLID, PS_DASHDOT}) {
        Canvas full(40, 20), part(40, 20);
        for (Canvas* c : {&full, &part}) {
            HPEN pen = CreatePen(int(style), 1, RGB(255, 0, 0));
            DeleteObject(SelectObject(c->dc, pen));
            SetBkMode(c->dc, TRANSPARENT);
        }
        IntersectClipRect(part.dc, 17, 0, 31, 20);
        for (Canvas* c : {&full, &part}) {
            MoveToEx(c->dc, a.x, a.y, nullptr);
            LineTo(c->dc, b.x, b.y);
        }
        const Pic pf = full.ascii(kInk), pp = part.ascii(kInk);
        for (int y = 0; y < 20; ++y) EXPECT_EQ(pp[y].substr(17, 14), pf[y].substr(17, 14)) << style << " row " << y;
        SelectObject(full.dc, GetStockObject(BLACK_PEN));
        SelectObject(part.dc, GetStockObject(BLACK_PEN));
    }
    // A line across the whole coordinate space draws its few visible pixels at once.
    Canvas c(6, 4);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, -2000000000, -2000000000, nullptr);
    LineTo(c.dc, 2000000000, 2000000000);
    int lit = 0;
    for (const std::string& row : c.ascii(kInk)) lit += int(std::count(row.begin(), row.end(), '#'));
    EXPECT_GE(lit, 1);
    MoveToEx(c.dc, -2000000000, 1, nullptr);
    LineTo(c.dc, 2000000000, 2);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiLines, APenOfWidthWCoversWPixelsAcrossTheLine) {
    // Counted across the middle of horizontal and vertical lines: odd widths are centred on
    // the path, an even width puts its extra pixel below or right of it (as wide outlines of
    // shapes do).
    struct Case { int width; bool vertical; int first, last; };
    const Case cases[] = {
        {2, false, 6, 7}, {3, false, 5, 7}, {4, false, 5, 8}, {5, false, 4, 8},
        {2, true, 6, 7},  {3, true, 5, 7},  {4, true, 5, 8},
    };
    for (const Case& k : cases) {
        Canvas c(14, 14);
        HPEN pen = CreatePen(PS_SOLID, k.width, RGB(255, 0, 0));
        SelectObject(c.dc, pen);
        if (k.vertical) {
            MoveToEx(c.dc, 6, 2, nullptr);
            LineTo(c.dc, 6, 11);
        } else {
            MoveToEx(c.dc, 2, 6, nullptr);
            LineTo(c.dc, 11, 6);
        }
        std::vector<int> lit;
        for (int i = 0; i < 14; ++i)
            if ((k.vertical ? c.px(i, 6) : c.px(6, i)) == kInk) lit.push_back(i);
        ASSERT_EQ(int(lit.size()), k.width) << "width " << k.width << (k.vertical ? " vertical" : " horizontal");
        EXPECT_EQ(lit.front(), k.first) << "width " << k.width;
        EXPECT_EQ(lit.back(), k.last) << "width " << k.width;
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    // A diagonal two-pixel line is two pixels thick in every column it crosses.
    Canvas c(12, 12);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, 2, 2, nullptr);
    LineTo(c.dc, 9, 9);
    for (int x = 3; x <= 8; ++x) {
        int n = 0;
        for (int y = 0; y < 12; ++y) n += c.px(x, y) == kInk;
        EXPECT_EQ(n, 2) << "column " << x;
    }
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiLines, WidePenAndDottedPens) {
    {
        Canvas c(12, 7);
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
        SelectObject(c.dc, pen);
        MoveToEx(c.dc, 3, 3, nullptr);
        LineTo(c.dc, 8, 3);
        // Three rows thick; the round ends reach past the end points.
        const Pic p = c.ascii(kInk);
        EXPECT_EQ(p[1], "............");
        EXPECT_EQ(p[3], "..########..");
        EXPECT_EQ(p[5], "............");
        EXPECT_EQ(p[2].substr(3, 6), "######");
        EXPECT_EQ(p[4].substr(3, 6), "######");
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    {
        // PS_DOT: three on, three off; the gaps take the background colour when opaque and
        // stay untouched when transparent.
        Canvas c(14, 2);
        c.fill(0x00123456);
        HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
        SelectObject(c.dc, pen);
        SetBkColor(c.dc, RGB(0, 0, 255));
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 14, 0);
        EXPECT_EQ(c.ascii(kInk)[0], "###...###...##");
        EXPECT_EQ(c.px(3, 0), 0x000000FFu);
        SetBkMode(c.dc, TRANSPARENT);
        MoveToEx(c.dc, 0, 1, nullptr);
        LineTo(c.dc, 14, 1);
        EXPECT_EQ(c.ascii(kInk)[1], "###...###...##");
        EXPECT_EQ(c.px(3, 1), 0x00123456u);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    {
        // The alternate pen: every other pixel.
        Canvas c(8, 1);
        LOGBRUSH lb{BS_SOLID, RGB(255, 0, 0), 0};
        HPEN pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
        ASSERT_TRUE(pen);
        SelectObject(c.dc, pen);
        SetBkMode(c.dc, TRANSPARENT);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 8, 0);
        EXPECT_EQ(c.ascii(kInk)[0], "#.#.#.#.");
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    // Styled pens wider than one pixel are solid, as on Windows.
    HPEN wide_dot = CreatePen(PS_DOT, 2, 0);
    LOGPEN lp;
    GetObject(wide_dot, sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnStyle, PS_SOLID);
    DeleteObject(wide_dot);
}

TEST(GdiShapes, RightAndBottomEdgesAreExclusive) {
    Canvas c(8, 6);
    RECT r{1, 1, 5, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(c.dc, &r, red);
    EXPECT_EQ(c.ascii(kInk), (Pic{"........", ".####...", ".####...", ".####...", "........",
                                  "........"}));
    c.fill(0);
    // Rectangle: the outline covers left..right-1, top..bottom-1.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.ascii(kInk), (Pic{"........", ".#####..", ".#...#..", ".#...#..", ".#####..",
                                  "........"}));
    // With the null pen the fill is one pixel short on the right and bottom.
    c.fill(0);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, red);
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.ascii(kInk), (Pic{"........", ".####...", ".####...", ".####...", "........",
                                  "........"}));
    // FrameRect: a one-pixel border inside the rectangle.
    c.fill(0);
    FrameRect(c.dc, &r, red);
    EXPECT_EQ(c.ascii(kInk), (Pic{"........", ".####...", ".#..#...", ".####...", "........",
                                  "........"}));
    // Empty and inverted rectangles draw nothing.
    c.fill(0);
    RECT empty{4, 4, 4, 6}, inverted{5, 5, 2, 2};
    FillRect(c.dc, &empty, red);
    FillRect(c.dc, &inverted, red);
    EXPECT_EQ(c.ascii(kInk), (Pic(6, "........")));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(red);
}

TEST(GdiShapes, EllipseRoundRectAndPolygon) {
    Canvas c(9, 9);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, red);
    SelectObject(c.dc, pen);
    Ellipse(c.dc, 0, 0, 9, 9);
    const Pic ellipse = c.ascii(kInk);
    // Symmetric, touching all four sides at their middles, corners left out.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ellipse[i], ellipse[8 - i]);
        EXPECT_EQ(ellipse[i], std::string(ellipse[i].rbegin(), ellipse[i].rend()));
    }
    EXPECT_EQ(ellipse[4], "#########");
    EXPECT_EQ(ellipse[0][4], '#');
    EXPECT_EQ(ellipse[0][0], '.');
    // The outline of an ellipse over a white fill is a closed ring.
    c.fill(0);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    Ellipse(c.dc, 0, 0, 9, 9);
    EXPECT_EQ(c.px(4, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(c.px(4, 0) & 0xFFFFFF, kInk);
    EXPECT_EQ(c.px(0, 4) & 0xFFFFFF, kInk);
    // RoundRect with a 5 x 5 corner: the same corners as the region of that shape.
    c.fill(0);
    SelectObject(c.dc, red);
    RoundRect(c.dc, 0, 0, 9, 9, 5, 5);
    EXPECT_EQ(c.ascii(kInk)[0], "..#####..");
    EXPECT_EQ(c.ascii(kInk)[1], ".#######.");
    EXPECT_EQ(c.ascii(kInk)[2], "#########");
    // Polygon: fill inside, outline through every vertex.
    c.fill(0);
    const POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}};
    Polygon(c.dc, tri, 3);
    const Pic p = c.ascii(kInk);
    EXPECT_EQ(p[0], "#########");
    EXPECT_EQ(p[4].substr(0, 5), "#####");
    EXPECT_EQ(p[8], "#........");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(red);
}

TEST(GdiShapes, WidePensAreCentredAndHugeShapesStayCheap) {
    Canvas c(9, 9);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 2, 2, 7, 8);
    // The three-pixel outline straddles the one-pixel outline (2..6, 2..7).
    EXPECT_EQ(c.ascii(kInk), (Pic{".........", ".#######.", ".#######.", ".#######.",
                                  ".###.###.", ".###.###.", ".#######.", ".#######.",
                                  ".#######."}));
    // An inside-frame pen keeps within the box.
    c.fill(0);
    HPEN inside = CreatePen(PS_INSIDEFRAME, 2, RGB(255, 0, 0));
    SelectObject(c.dc, inside);
    Rectangle(c.dc, 1, 1, 8, 7);
    EXPECT_EQ(c.ascii(kInk), (Pic{".........", ".#######.", ".#######.", ".##...##.",
                                  ".##...##.", ".#######.", ".#######.", ".........",
                                  "........."}));
    // Shapes far larger than the surface are drawn from the part that shows.
    c.fill(0);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    EXPECT_TRUE(Ellipse(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_TRUE(RoundRect(c.dc, -2000000000, -5, 2000000000, 2000000000, 2000000000, 7));
    EXPECT_TRUE(Rectangle(c.dc, -2000000000, -2000000000, 2000000000, 2000000000));
    const POINT far[3] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}};
    EXPECT_TRUE(Polygon(c.dc, far, 3));
    EXPECT_EQ(c.ascii(kInk), Pic(9, "#########"));
    // Regions that big are refused, except where their rows repeat.
    EXPECT_FALSE(CreateEllipticRgn(0, 0, 2000000000, 2000000000));
    EXPECT_FALSE(CreatePolygonRgn(far, 3, ALTERNATE));
    HRGN rr = CreateRoundRectRgn(0, 0, 2000000000, 2000000000, 5, 5);
    EXPECT_TRUE(rr);
    EXPECT_TRUE(PtInRegion(rr, 1000000000, 1000000000));
    DeleteObject(rr);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(inside);
    DeleteObject(red);
}

TEST(GdiAlpha, DrawingLeavesAlphaZeroWhileBitBltCopiesIt) {
    Canvas c(4, 4);
    c.fill(0xFF808080);
    RECT r{0, 0, 2, 2};
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(c.dc, &r, b);
    EXPECT_EQ(c.px(0, 0), 0x00010203u);
    EXPECT_EQ(c.px(2, 2), 0xFF808080u);
    SetPixel(c.dc, 3, 3, RGB(9, 9, 9));
    EXPECT_EQ(c.px(3, 3), 0x00090909u);
    MoveToEx(c.dc, 0, 3, nullptr);
    LineTo(c.dc, 2, 3);
    EXPECT_EQ(c.px(1, 3), 0x00000000u);
    Rectangle(c.dc, 2, 0, 4, 2);
    EXPECT_EQ(c.px(2, 0), 0x00000000u);
    // BitBlt carries all four bytes.
    Canvas d(4, 4);
    Canvas s(2, 1);
    s.px(0, 0) = 0x80402010;
    s.px(1, 0) = 0x00FFFFFF;
    ASSERT_TRUE(BitBlt(d.dc, 1, 1, 2, 1, s.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(d.px(1, 1), 0x80402010u);
    EXPECT_EQ(d.px(2, 1), 0x00FFFFFFu);
    EXPECT_EQ(d.px(0, 1), 0u);
    DeleteObject(b);
}

TEST(GdiFocusRect, DottedXorTwiceRestores) {
    Canvas c(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) c.px(x, y) = 0x11000000u * (x & 1) + 0x00010203u * (x + 8 * y);
    std::vector<std::uint32_t> before;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) before.push_back(c.px(x, y));
    SetTextColor(c.dc, RGB(0, 0, 0));
    RECT r{1, 1, 7, 5};
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    // Every other pixel of the one-pixel frame is inverted (colour bytes only); the inside
    // and the outside stay.
    std::string frame;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint32_t was = before[std::size_t(y) * 8 + x];
            const std::uint32_t now = c.px(x, y);
            const bool on_frame = x >= 1 && x <= 6 && y >= 1 && y <= 4 &&
                                  (x == 1 || x == 6 || y == 1 || y == 4);
            if (!on_frame) EXPECT_EQ(now, was) << x << "," << y;
            else if (now != was) {
                EXPECT_EQ(now, was ^ 0x00FFFFFFu);
                EXPECT_EQ((x + y) % 2, 0) << x << "," << y;
            } else {
                EXPECT_EQ((x + y) % 2, 1) << x << "," << y;
            }
        }
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(c.px(x, y), before[std::size_t(y) * 8 + x]);
}

TEST(GdiRop2, XorPenDrawsAndUndraws) {
    Canvas c(6, 1);
    c.fill(0x00336699);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0xFF));
    SelectObject(c.dc, pen);
    EXPECT_EQ(SetROP2(c.dc, R2_XORPEN), R2_COPYPEN);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 6, 0);
    EXPECT_EQ(c.px(2, 0), 0x00336699u ^ 0x00FF00FFu);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 6, 0);
    EXPECT_EQ(c.px(2, 0), 0x00336699u);
    // The truth table of every binary operation, on one bit pattern.
    const std::uint32_t P = 0x00F0F0F0 & 0x00FFFFFF, D = 0x00CCCCCC;
    const auto expect = [&](int r2) {
        std::uint32_t out = 0;
        for (int bit = 0; bit < 24; ++bit) {
            const int p = (P >> bit) & 1, d = (D >> bit) & 1;
            out |= std::uint32_t(((r2 - 1) >> (p * 2 + d)) & 1) << bit;
        }
        return out;
    };
    HPEN pp = CreatePen(PS_SOLID, 1, RGB(0xF0, 0xF0, 0xF0));
    SelectObject(c.dc, pp);
    for (int r2 = R2_BLACK; r2 <= R2_WHITE; ++r2) {
        c.px(0, 0) = D;
        SetROP2(c.dc, r2);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 1, 0);
        EXPECT_EQ(c.px(0, 0) & 0x00FFFFFF, expect(r2)) << "R2 " << r2;
    }
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteObject(pp);
}

TEST(GdiRop2, PolylineCornersAreDrawnOnceAndDcColours) {
    // Each segment leaves out its end, so with the XOR pen a corner is not cancelled out.
    Canvas c(5, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, pen);
    SetROP2(c.dc, R2_XORPEN);
    const POINT pts[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ASSERT_TRUE(Polyline(c.dc, pts, 4));
    EXPECT_EQ(c.ascii(kInk), (Pic{"#####", "....#", "....#", "....#", ".####"}));
    EXPECT_FALSE(Polyline(c.dc, pts, 1));
    SetROP2(c.dc, R2_COPYPEN);
    // The DC brush and pen take their colours from the DC.
    c.fill(0);
    SelectObject(c.dc, GetStockObject(DC_BRUSH));
    SelectObject(c.dc, GetStockObject(DC_PEN));
    SetDCBrushColor(c.dc, RGB(0, 0, 255));
    SetDCPenColor(c.dc, RGB(255, 0, 0));
    Rectangle(c.dc, 0, 0, 5, 5);
    EXPECT_EQ(c.px(0, 0), 0x00FF0000u);
    EXPECT_EQ(c.px(2, 2), 0x000000FFu);
    HRGN r = CreateRectRgn(1, 1, 2, 2);
    SetDCBrushColor(c.dc, RGB(0, 255, 0));
    ASSERT_TRUE(PaintRgn(c.dc, r));
    EXPECT_EQ(c.px(1, 1), 0x0000FF00u);
    DeleteObject(r);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiOrigins, ViewportAndBrushOrigin) {
    Canvas c(6, 6);
    POINT prev;
    SetViewportOrgEx(c.dc, 2, 1, &prev);
    EXPECT_EQ(prev, (POINT{0, 0}));
    OffsetViewportOrgEx(c.dc, 1, 1, &prev);
    EXPECT_EQ(prev, (POINT{2, 1}));
    SetPixel(c.dc, 0, 0, RGB(255, 0, 0));
    EXPECT_EQ(c.px(3, 2) & 0xFFFFFF, kInk);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 0, 0));
    RECT box;
    GetClipBox(c.dc, &box);
    EXPECT_EQ(box, (RECT{-3, -2, 3, 4}));  // logical coordinates
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // A 2 x 2 pattern brush follows the brush origin.
    Canvas pat(2, 2);
    pat.px(0, 0) = 0x00FF0000;
    HBRUSH brush = CreatePatternBrush(pat.bmp);
    ASSERT_TRUE(brush);
    RECT r{0, 0, 4, 1};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.ascii(kInk)[0], "#.#...");
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.ascii(kInk)[0], ".#.#..");
    DeleteObject(brush);
}

TEST(GdiClip, ClipCallsLimitDrawing) {
    Canvas c(8, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 8, 4};
    EXPECT_EQ(IntersectClipRect(c.dc, 1, 0, 7, 4), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc, 3, 1, 5, 3), COMPLEXREGION);
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.ascii(kInk), (Pic{".######.", ".##..##.", ".##..##.", ".######."}));
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{1, 0, 7, 4}));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc, got), 1);
    EXPECT_FALSE(PtInRegion(got, 3, 1));
    // Selecting no region removes the clip; selecting a region copies it.
    EXPECT_EQ(SelectClipRgn(c.dc, HRGN()), SIMPLEREGION);
    EXPECT_EQ(GetClipRgn(c.dc, got), 0);
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    SelectClipRgn(c.dc, rgn);
    DeleteObject(rgn);  // the DC has its own copy
    c.fill(0);
    FillRect(c.dc, &all, red);
    EXPECT_EQ(c.ascii(kInk), (Pic{"##......", "##......", "........", "........"}));
    EXPECT_EQ(SetPixel(c.dc, 5, 3, 0), CLR_INVALID);  // clipped away
    HRGN more = CreateRectRgn(6, 2, 8, 4);
    EXPECT_EQ(ExtSelectClipRgn(c.dc, more, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtVisible(c.dc, 7, 3));
    EXPECT_FALSE(PtVisible(c.dc, 4, 3));
    // SaveDC and RestoreDC bring the clip and the colours back.
    const int saved = SaveDC(c.dc);
    SelectClipRgn(c.dc, HRGN());
    SetTextColor(c.dc, RGB(1, 1, 1));
    EXPECT_TRUE(RestoreDC(c.dc, saved));
    EXPECT_FALSE(PtVisible(c.dc, 4, 3));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
    EXPECT_FALSE(RestoreDC(c.dc, saved));
    DeleteObject(more);
    DeleteObject(got);
    DeleteObject(red);
}

TEST(GdiFills, PatBltInvertAndSystemColourBrushes) {
    Canvas c(4, 2);
    c.fill(0x00102030);
    RECT r{0, 0, 2, 2};
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.px(0, 0), 0xFFEFDFCFu);  // the whole pixel is inverted, alpha too
    EXPECT_EQ(c.px(2, 0), 0x00102030u);
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.px(0, 0), 0x00102030u);
    PatBlt(c.dc, 0, 0, 4, 1, BLACKNESS);
    EXPECT_EQ(c.px(3, 0), 0u);
    PatBlt(c.dc, 0, 0, 4, 1, WHITENESS);
    EXPECT_EQ(c.px(3, 0), 0xFFFFFFFFu);
    SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
    PatBlt(c.dc, 0, 1, 4, 1, PATCOPY);
    EXPECT_EQ(c.px(0, 1), 0x00808080u);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));  // needs a source
    // A system colour index + 1 stands for that colour's brush.
    RECT one{3, 1, 4, 2};
    FillRect(c.dc, &one, HBRUSH(std::uint32_t(COLOR_BTNFACE + 1)));
    EXPECT_EQ(c.px(3, 1), 0x00F0F0F0u);
    FillRect(c.dc, &one, GetSysColorBrush(COLOR_HIGHLIGHT));
    EXPECT_EQ(c.px(3, 1), 0x003399FFu);
}

TEST(GdiDepths, DrawingOnIndexedAndMonoTargets) {
    std::vector<RGBQUAD> pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 255, 0}, RGBQUAD{255, 255, 255, 0}};
    Canvas c8(4, 2, 8, false, pal);
    RECT r{0, 0, 4, 1};
    HBRUSH nearly_red = CreateSolidBrush(RGB(250, 10, 0));
    FillRect(c8.dc, &r, nearly_red);
    EXPECT_EQ(c8.row(0)[0], 1);  // the nearest colour of the table
    EXPECT_EQ(GetPixel(c8.dc, 3, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(c8.dc, 3, 1), RGB(0, 0, 0));
    Canvas c24(3, 1, 24, false);
    SetPixel(c24.dc, 2, 0, RGB(1, 2, 3));
    EXPECT_EQ(c24.row(0)[6], 3);
    EXPECT_EQ(c24.row(0)[7], 2);
    EXPECT_EQ(c24.row(0)[8], 1);
    DeleteObject(nearly_red);
}

namespace {

// Fills a canvas of any depth with varied bytes (a grey ramp and noise), so that a drawing
// that leaves a pixel alone or mixes with it shows.
void scramble(const Canvas& c, std::uint32_t seed) {
    for (int y = 0; y < c.height; ++y)
        for (int i = 0; i < c.stride(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            c.row(y)[i] = static_cast<std::uint8_t>(seed >> 24);
        }
}

bool same_pixels(const Canvas& a, const Canvas& b) {
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width * a.bpp + 7) / 8) != 0) return false;
    return true;
}

std::vector<RGBQUAD> grey_palette() {
    std::vector<RGBQUAD> colors(256);
    for (int i = 0; i < 256; ++i) colors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    return colors;
}

}  // namespace

TEST(GdiLines, TheDcPenDrawsAsAPenMadeForEachLine) {
    // A run of lines each in its own colour: through the DC's pen with its colour set per
    // line, and through a pen made, selected and deleted for each line, on every depth.
    for (int bpp : {32, 24, 16, 8}) {
        SCOPED_TRACE(bpp);
        const std::vector<RGBQUAD> colors = bpp == 8 ? grey_palette() : std::vector<RGBQUAD>{};
        Canvas made(37, 23, bpp, true, colors), dc_pen(37, 23, bpp, true, colors);
        scramble(made, 5);
        scramble(dc_pen, 5);
        SelectObject(dc_pen.dc, GetStockObject(DC_PEN));
        std::uint32_t seed = 11;
        for (int i = 0; i < 60; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const COLORREF color = seed & 0xFFFFFF;
            const int x1 = int(seed >> 26) - 10, y1 = int((seed >> 8) % 29) - 3;
            // Rows as the button's gradient draws them, columns and slopes beside them.
            const int x2 = i % 3 == 1 ? x1 : int((seed >> 16) % 50) - 5;
            const int y2 = i % 3 == 0 ? y1 : int((seed >> 20) % 30) - 3;
            HPEN pen = CreatePen(PS_SOLID, 1, color);
            HGDIOBJ old = SelectObject(made.dc, pen);
            MoveToEx(made.dc, x1, y1, nullptr);
            LineTo(made.dc, x2, y2);
            SelectObject(made.dc, old);
            DeleteObject(pen);
            SetDCPenColor(dc_pen.dc, color);
            MoveToEx(dc_pen.dc, x1, y1, nullptr);
            LineTo(dc_pen.dc, x2, y2);
        }
        EXPECT_TRUE(same_pixels(made, dc_pen));
        SelectObject(dc_pen.dc, GetStockObject(BLACK_PEN));
    }
}

TEST(GdiFills, SolidFillsAndTextOn32BitsMatchTheOtherDepths) {
    // 32-bpp rows are filled and text blended where they lie, other depths through rows of
    // pixels: over a varied background both give the same colours (24 bpp keeps no alpha).
    Canvas wide(61, 29, 32), narrow(61, 29, 24);
    scramble(wide, 3);
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x) std::memcpy(narrow.row(y) + 3 * x, &wide.px(x, y), 3);
    HFONT font = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    for (Canvas* c : {&wide, &narrow}) {
        std::uint32_t seed = 21;
        for (int i = 0; i < 12; ++i) {
            seed = seed * 1664525u + 1013904223u;
            HBRUSH brush = CreateSolidBrush(seed & 0xFFFFFF);
            const RECT r{int(seed >> 27) - 3, int((seed >> 9) % 31) - 2, int((seed >> 14) % 66), int((seed >> 3) % 33)};
            FillRect(c->dc, &r, brush);
            DeleteObject(brush);
        }
        HGDIOBJ old = SelectObject(c->dc, font);
        SetBkMode(c->dc, TRANSPARENT);
        for (int i = 0; i < 4; ++i) {
            seed = seed * 1664525u + 1013904223u;
            SetTextColor(c->dc, seed & 0xFFFFFF);
            RECT r{i * 3 - 2, i * 7 - 3, 61, 29};
            DrawText(c->dc, "Botão &Salvar, 1.234,56 ção", -1, &r, DT_LEFT | DT_WORDBREAK);
        }
        SelectObject(c->dc, old);
    }
    DeleteObject(font);
    int differing = 0;
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x)
            if (std::memcmp(narrow.row(y) + 3 * x, &wide.px(x, y), 3) != 0) ++differing;
    EXPECT_EQ(differing, 0);
}
