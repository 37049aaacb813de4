// Every drawing call given extreme coordinates and sizes: it may draw or refuse, but it
// must neither crash, hang, overflow nor allocate without bound.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"

using namespace win;
using win::testing::Canvas;

// The 343 combinations of a, b and w run under three stretch modes. Return values are ignored
// because a call may refuse; the test passes by reaching its last line without a crash or hang.
TEST(GdiHostile, ExtremeCoordinatesNeverBreakAnything) {
    const int values[] = {INT_MIN, -1000000000, -3, 0, 2, 1000000000, INT_MAX};
    Canvas c(8, 8), src(4, 4);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(4, 5, 6));
    SelectObject(c.dc, brush);
    const std::uint32_t dib[16] = {};
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 4;
    bi.bmiHeader.biBitCount = 32;
    // Combines a constant alpha of 200 with per-pixel alpha, so both factors enter the blend.
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};
    for (int mode : {COLORONCOLOR, HALFTONE, BLACKONWHITE}) {
        SetStretchBltMode(c.dc, mode);
        for (int a : values)
            for (int b : values)
                for (int w : values) {
                    // Negating INT_MIN would overflow in the test itself, hence the fixed 5.
                    // Otherwise h takes the opposite sign to w: -3 gives 1, 2 gives 0, and
                    // 1000000000 gives -333333333.
                    const int h = w == INT_MIN ? 5 : -w / 3;
                    RECT r{a, b, w, h};
                    FillRect(c.dc, &r, brush);
                    FrameRect(c.dc, &r, brush);
                    InvertRect(c.dc, &r);
                    DrawFocusRect(c.dc, &r);
                    PatBlt(c.dc, a, b, w, h, PATINVERT);
                    BitBlt(c.dc, a, b, w, h, src.dc, w, a, SRCCOPY);
                    // Source and destination are the same DC here, so the two areas may overlap.
                    BitBlt(c.dc, a, b, w, h, c.dc, h, a, SRCINVERT);
                    StretchBlt(c.dc, 0, 0, 8, 8, src.dc, a, b, w, h, SRCCOPY);
                    StretchBlt(c.dc, a, b, w, h, src.dc, 0, 0, 4, 4, SRCAND);
                    AlphaBlend(c.dc, a, b, w, h, src.dc, 0, 0, 4, 4, bf);
                    AlphaBlend(c.dc, 0, 0, 8, 8, src.dc, a, b, w, h, bf);
                    // The casts turn negative sizes into huge unsigned ones: -3 becomes
                    // 4294967293.
                    SetDIBitsToDevice(c.dc, a, b, DWORD(w), DWORD(h), w, a, 0, 4, dib, &bi, DIB_RGB_COLORS);
                    StretchDIBits(c.dc, a, b, w, h, b, a, h, w, dib, &bi, DIB_RGB_COLORS, SRCCOPY);
                    TRIVERTEX v[3] = {TRIVERTEX{a, b, 0xFF00, 0, 0, 0}, TRIVERTEX{w, h, 0, 0xFF00, 0, 0},
                                      TRIVERTEX{h, a, 0, 0, 0xFF00, 0}};
                    GRADIENT_RECT gr{0, 1};
                    GRADIENT_TRIANGLE gt{0, 1, 2};
                    GradientFill(c.dc, v, 3, &gr, 1, GRADIENT_FILL_RECT_H);
                    GradientFill(c.dc, v, 3, &gt, 1, GRADIENT_FILL_TRIANGLE);
                    // Only -3 and INT_MAX are odd, so these two select the wide pen.
                    SelectObject(c.dc, (a & 1) ? wide : HPEN(GetStockObject(BLACK_PEN)));
                    MoveToEx(c.dc, a, b, nullptr);
                    LineTo(c.dc, w, h);
                    Rectangle(c.dc, a, b, w, h);
                    Ellipse(c.dc, a, b, w, h);
                    RoundRect(c.dc, a, b, w, h, w, a);
                    const POINT pts[3] = {{a, b}, {w, h}, {h, a}};
                    Polygon(c.dc, pts, 3);
                    SetPixel(c.dc, a, b, 0);
                    GetPixel(c.dc, w, h);
                    // Shifting keeps the origin within int, yet adding it to a coordinate can pass
                    // the range: INT_MAX >> 2 is 536870911, on top of INT_MAX.
                    SetViewportOrgEx(c.dc, (a >> 2), (h >> 2), nullptr);
                    IntersectClipRect(c.dc, a, b, w, h);
                    ExcludeClipRect(c.dc, w, h, a, b);
                    // A null region removes the clip. Otherwise the intersections would pile up
                    // and later rounds would draw nothing.
                    SelectClipRgn(c.dc, HRGN());
                    SetViewportOrgEx(c.dc, 0, 0, nullptr);
                    HRGN rgn = CreateRoundRectRgn(a, b, w, h, 5, 5);
                    // Creation may be refused for such bounds.
                    if (rgn) {
                        OffsetRgn(rgn, a, w);
                        FillRgn(c.dc, rgn, brush);
                        FrameRgn(c.dc, rgn, brush, 2, 2);
                        DeleteObject(rgn);
                    }
                }
    }
    // The last round has a = INT_MAX, which leaves the wide pen selected. Pen and brush are
    // swapped for stock objects so that the deletes below take effect at once.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(brush);
    SUCCEED();
}
