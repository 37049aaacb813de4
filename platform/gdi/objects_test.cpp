// Handles, objects and DCs: creation, selection, deletion, GetObject, and what stale, null
// and wrong-kind handles get.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_testing.h"

using namespace win;
using win::testing::Canvas;

// Runs both row orders, since the record and the memory layout differ between them while drawing
// coordinates do not.
TEST(GdiObjects, DibSectionRecordAndBits) {
    for (bool top_down : {true, false}) {
        Canvas c(7, 3, 32, top_down);
        ASSERT_TRUE(c.bmp);
        ASSERT_NE(c.bits, nullptr);
        DIBSECTION ds;
        ASSERT_EQ(GetObject(c.bmp, sizeof(ds), &ds), int(sizeof(DIBSECTION)));
        EXPECT_EQ(ds.dsBm.bmWidth, 7);
        EXPECT_EQ(ds.dsBm.bmHeight, 3);
        // 7 pixels of 4 bytes each, already a multiple of 4, so no padding is added.
        EXPECT_EQ(ds.dsBm.bmWidthBytes, 28);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(ds.dsBm.bmBits, c.bits);
        EXPECT_EQ(ds.dsBmih.biHeight, top_down ? -3 : 3);
        BITMAP bm;
        // The same section with a buffer of BITMAP size must give the short record instead of
        // failing.
        ASSERT_EQ(GetObject(c.bmp, sizeof(bm), &bm), int(sizeof(BITMAP)));
        EXPECT_EQ(bm.bmHeight, 3);
        EXPECT_EQ(GetObject(c.bmp, 4, &bm), 0);  // too small
        // Pixel (2, 0) is where the DIB's row order puts it.
        EXPECT_EQ(SetPixel(c.dc, 2, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
        const auto* mem = static_cast<const std::uint32_t*>(c.bits);
        // In the bottom-up case the top row is stored as the last of three, so the pixel is word 2
        // * 7 + 2 = 16; top-down it is word 2. The colour also changes layout: RGB(1, 2, 3) has
        // red in the low byte, the stored word has blue there.
        EXPECT_EQ(mem[(top_down ? 0 : 2) * 7 + 2], 0x00010203u);
    }
}

TEST(GdiObjects, BitmapRowsOfEveryDepth) {
    struct Case { int bpp, width, stride; };
    // The widths are chosen so that most rows need padding: 9 bits become 4 bytes, 5 bytes become
    // 8, 15 become 16, and 20 stay 20.
    for (Case k : {Case{1, 9, 4}, Case{8, 5, 8}, Case{24, 5, 16}, Case{32, 5, 20}}) {
        std::vector<RGBQUAD> colors;
        // Two entries are enough even for 8 bpp: index 0 is the black of untouched pixels and
        // index 1 the white drawn below.
        if (k.bpp <= 8) colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        Canvas c(k.width, 2, k.bpp, false, colors);
        ASSERT_TRUE(c.bmp) << k.bpp;
        BITMAP bm;
        GetObject(c.bmp, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidthBytes, k.stride) << k.bpp;
        // The last column is where a wrong stride or bit position would show. At 1 bpp it is the
        // ninth pixel, the first bit of the second byte.
        SetPixel(c.dc, k.width - 1, 1, RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(c.dc, k.width - 1, 1), RGB(255, 255, 255)) << k.bpp;
        EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(0, 0, 0)) << k.bpp;
    }
}

TEST(GdiObjects, AbsurdSizesFailCleanly) {
    BITMAPINFO bi{};
    bi.bmiHeader.biBitCount = 32;
    struct Case { LONG w, h; };
    // Covers zero and negative widths and sizes over the byte limit. 65536 x 65536 at 32 bpp is
    // 2^34 bytes, which would wrap to 0 in 32 bits, and INT32_MIN has no positive counterpart in
    // 32 bits, so flipping the sign of a top-down height needs care.
    for (Case k : {Case{0, 10}, Case{10, 0}, Case{-5, 10}, Case{100000, 100000},
                   Case{0x7FFFFFFF, 1}, Case{1, 0x7FFFFFFF}, Case{65536, -65536},
                   Case{1, INT32_MIN}}) {
        bi.bmiHeader.biWidth = k.w;
        bi.bmiHeader.biHeight = k.h;
        // Starts as a non-null marker, so that the null check below proves the failing call wrote
        // to it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_FALSE(CreateDIBSection(HDC(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0))
            << k.w << "x" << k.h;
        EXPECT_EQ(bits, nullptr);
    }
    HDC dc = CreateCompatibleDC(HDC());
    EXPECT_FALSE(CreateCompatibleBitmap(dc, 100000, 100000));
    EXPECT_FALSE(CreateCompatibleBitmap(dc, -1, 10));
    EXPECT_FALSE(CreateBitmap(0x40000000, 0x40000000, 1, 32, nullptr));
    // The size is now fine, which leaves the depth of 7 as the reason for the refusal.
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 4;
    bi.bmiHeader.biBitCount = 7;
    EXPECT_FALSE(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0));
    DeleteDC(dc);
}

TEST(GdiObjects, SelectReturnsPreviousAndDeleteRules) {
    Canvas c(4, 4);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ prev = SelectObject(c.dc, red);
    // A new DC holds the stock black pen, and stock handles are the same on every request, so they
    // can be compared.
    EXPECT_EQ(prev, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), HGDIOBJ(red));
    // A selected bitmap cannot be deleted; a second DC cannot take it.
    EXPECT_FALSE(DeleteObject(c.bmp));
    // This DC is valid and could hold a bitmap; the selection fails because c.dc already has this
    // one.
    HDC other = CreateCompatibleDC(c.dc);
    EXPECT_FALSE(SelectObject(other, c.bmp));
    DeleteDC(other);
    // A selected pen is deleted once the DC lets it go; the DC keeps drawing with it.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(MoveToEx(c.dc, 0, 0, nullptr));
    EXPECT_TRUE(LineTo(c.dc, 3, 0));
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(255, 0, 0));
    // Putting another pen in its place releases the red one, and its pending deletion is carried
    // out at that moment.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetObjectType(red), 0u);
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(GdiObjects, StaleNullAndWrongHandlesFail) {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HRGN rgn = CreateRectRgn(0, 0, 4, 4);
    Canvas c(4, 4);
    ASSERT_TRUE(DeleteObject(brush));
    // The copy is taken after the deletion and still carries the old id, just as a forgotten
    // handle would.
    const HGDIOBJ stale = brush;
    RECT r{0, 0, 2, 2};
    // Stale handle.
    EXPECT_FALSE(DeleteObject(stale));
    // For a live brush this query would return the size of LOGBRUSH, so 0 shows that the handle
    // itself was refused.
    EXPECT_EQ(GetObject(stale, 0, nullptr), 0);
    EXPECT_FALSE(SelectObject(c.dc, stale));
    EXPECT_EQ(FillRect(c.dc, &r, brush), 0);
    EXPECT_EQ(GetObjectType(stale), 0u);
    // Null handles.
    EXPECT_FALSE(DeleteObject(HGDIOBJ()));
    EXPECT_FALSE(SelectObject(HDC(), GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetPixel(HDC(), 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(HDC(), 0, 0, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(HDC(), 0, 0, 1, 1, c.dc, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, HDC(), 0, 0, SRCCOPY));
    EXPECT_FALSE(LineTo(HDC(), 1, 1));
    EXPECT_EQ(GetClipBox(HDC(), &r), ERROR);
    EXPECT_EQ(SetBkColor(HDC(), 0), CLR_INVALID);
    EXPECT_FALSE(DeleteDC(HDC()));
    EXPECT_EQ(CombineRgn(HRGN(), rgn, rgn, RGN_OR), ERROR);
    // Wrong kinds: a region id used as a DC, a DC id used as a bitmap, a brush as a pen.
    EXPECT_FALSE(DeleteDC(HDC(rgn.id)));
    // DCs share the handle table with the other objects but go through DeleteDC; the canvas must
    // keep its DC here.
    EXPECT_FALSE(DeleteObject(HGDIOBJ(c.dc.id)));
    EXPECT_EQ(GetPixel(HDC(rgn.id), 0, 0), CLR_INVALID);
    EXPECT_EQ(FillRect(c.dc, &r, HBRUSH(rgn.id)), 0);
    EXPECT_EQ(CombineRgn(HRGN(c.dc.id), rgn, rgn, RGN_OR), ERROR);
    EXPECT_FALSE(GetIconInfo(HICON(rgn.id), nullptr));
    EXPECT_FALSE(DestroyIcon(HICON(c.bmp.id)));
    EXPECT_FALSE(CreateCompatibleDC(HDC(rgn.id)));
    // A deleted DC is gone for good, and its id is not handed out again.
    HDC dc2 = CreateCompatibleDC(HDC());
    ASSERT_TRUE(DeleteDC(dc2));
    EXPECT_FALSE(DeleteDC(dc2));
    EXPECT_EQ(GetBkMode(dc2), 0);
    HDC dc3 = CreateCompatibleDC(HDC());
    // If ids were reused, the stale dc2 would silently reach the new DC.
    EXPECT_NE(dc3.id, dc2.id);
    DeleteDC(dc3);
    DeleteObject(rgn);
}

// Compares the number of live objects before and after several rounds in which deletions are left
// pending in different ways. Each canvas releases its DC and bitmap at the end of its round, so
// the final count is taken with none alive.
TEST(GdiObjects, NothingLeaksAfterDcAndBitmapLifecycles) {
    const auto before = detail::live_object_count();
    for (int i = 0; i < 3; ++i) {
        Canvas c(8, 8);
        HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
        HGDIOBJ old = SelectObject(c.dc, b);
        DeleteObject(b);  // pending while selected
        // Putting the old brush back releases b and completes its deletion.
        SelectObject(c.dc, old);
        HPEN p = CreatePen(PS_DOT, 1, 0);
        SelectObject(c.dc, p);
        DeleteObject(p);  // still selected when the DC goes
        // A state saved with a pending pen keeps it until the DC goes.
        HPEN q = CreatePen(PS_SOLID, 2, 0);
        // Selecting q takes p out of the DC, which lets the pending deletion of p go through.
        SelectObject(c.dc, q);
        // The saved state now holds q as well, so replacing the current pen on the next line does
        // not release it.
        SaveDC(c.dc);
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(q);
        // The handle still answers because the saved state keeps the pen alive. There is no
        // RestoreDC, so it is the end of the DC that has to free it.
        EXPECT_EQ(GetObjectType(q), OBJ_PEN);
    }
    EXPECT_EQ(detail::live_object_count(), before);
}

TEST(GdiObjects, ScreenDcAndCaps) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
    RECT box;
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 1920, 1080}));
    // Compatible with the screen means its depth, 32 bpp, and a device bitmap rather than a
    // section, hence the null bits pointer below.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 10, 10);
    BITMAP bm;
    GetObject(bmp, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr);  // a device bitmap
    // A memory DC starts with a 1 x 1 monochrome bitmap, so its compatible bitmaps are
    // monochrome, as on Windows.
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP mono = CreateCompatibleBitmap(mem, 10, 10);
    GetObject(mono, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_FALSE(SelectObject(screen, bmp));  // not into a display DC
    // A DC holding a DIB section makes sections of its format.
    {
        // The canvas lives in its own block, so its DC and section are gone before the remaining
        // handles are cleaned up.
        Canvas c24(2, 2, 24, false);
        HBITMAP like = CreateCompatibleBitmap(c24.dc, 3, 3);
        DIBSECTION ds;
        // The returned size tells the kinds apart: a device bitmap given this large buffer would
        // return the size of BITMAP.
        ASSERT_EQ(GetObject(like, sizeof(ds), &ds), int(sizeof(DIBSECTION)));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
        EXPECT_NE(ds.dsBm.bmBits, nullptr);
        DeleteObject(like);
    }
    EXPECT_FALSE(CreateDC("PRINTER", nullptr, nullptr, nullptr));
    DeleteObject(mono);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteDC(screen);
}

TEST(GdiObjects, SurfaceDcDrawsInsideItsWindow) {
    // The test owns this 20 x 10 buffer of 32-bit pixels and the DC draws straight into it, so it
    // can be inspected without any GDI call.
    std::vector<std::uint32_t> mem(20 * 10, 0);
    detail::PixelView v;
    v.top = reinterpret_cast<std::uint8_t*>(mem.data());
    v.pitch = 20 * 4;
    v.width = 20;
    v.height = 10;
    // A 6 x 4 window at (5, 3) of which only (0,0)-(3,4) is visible.
    HDC dc = detail::create_surface_dc(v, POINT{5, 3}, 6, 4, detail::Region(RECT{0, 0, 3, 4}));
    ASSERT_TRUE(dc);
    // Larger than the window and the buffer on every side, so only clipping keeps the fill inside.
    RECT all{-10, -10, 100, 100};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    int painted = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (mem[std::size_t(y) * 20 + x]) {
                ++painted;
                EXPECT_TRUE(x >= 5 && x < 8 && y >= 3 && y < 7) << x << "," << y;
            }
    // 3 columns by 4 rows; together with the position check above, this shows that the visible
    // part is filled completely and nothing else is touched.
    EXPECT_EQ(painted, 12);
    // DC coordinates start at the window's corner, so this reads the buffer pixel at (5, 3).
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // A memory DC is a valid DC but not one made for a surface, so it cannot be pointed at one.
    EXPECT_FALSE(detail::set_surface_dc(CreateCompatibleDC(HDC()), v, POINT{}, 1, 1));
    DeleteDC(dc);
}

TEST(GdiObjects, EveryCallRefusesBadHandles) {
    // Ids that are no DC: null, stale (a deleted DC), and live objects of other kinds.
    HDC gone = CreateCompatibleDC(HDC());
    DeleteDC(gone);
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    HBRUSH brush = CreateSolidBrush(0);
    Canvas good(2, 2);
    // The arguments prepared here are meant to be usable, so that a refusal in the loop comes from
    // the handle and not from something else.
    RECT r{0, 0, 1, 1};
    POINT pt;
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
    TRIVERTEX v[2] = {};
    GRADIENT_RECT gr{0, 1};
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biBitCount = 32;
    std::uint32_t px = 0;
    // Besides null, stale and wrong-kind ids there are two plain numbers. 5 is special for
    // FillRect, which reads brush values 1 to 31 as a system colour index plus one; that is why
    // the brush check further down expects 1 for it and 0 for the others.
    for (std::uint32_t id : {0u, gone.id, rgn.id, brush.id, good.bmp.id, 5u, 0xFFFFFFF0u}) {
        const HDC bad(id);
        SCOPED_TRACE(id);
        EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), HGDIOBJ());
        // The region, brush and bitmap ids name live objects that later passes still use, so a
        // refused DeleteDC must also leave them untouched.
        EXPECT_FALSE(DeleteDC(bad));
        EXPECT_EQ(GetDeviceCaps(bad, LOGPIXELSX), 0);
        EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
        EXPECT_EQ(SetROP2(bad, R2_COPYPEN), 0);
        EXPECT_EQ(SetStretchBltMode(bad, HALFTONE), 0);
        EXPECT_FALSE(SetViewportOrgEx(bad, 0, 0, nullptr));
        EXPECT_FALSE(SetBrushOrgEx(bad, 0, 0, nullptr));
        EXPECT_FALSE(MoveToEx(bad, 0, 0, nullptr));
        EXPECT_FALSE(GetCurrentPositionEx(bad, &pt));
        EXPECT_FALSE(LineTo(bad, 1, 1));
        EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
        EXPECT_FALSE(Ellipse(bad, 0, 0, 1, 1));
        EXPECT_FALSE(RoundRect(bad, 0, 0, 1, 1, 2, 2));
        EXPECT_EQ(FillRect(bad, &r, brush), 0);
        EXPECT_EQ(FrameRect(bad, &r, brush), 0);
        EXPECT_FALSE(InvertRect(bad, &r));
        EXPECT_FALSE(DrawFocusRect(bad, &r));
        EXPECT_FALSE(PatBlt(bad, 0, 0, 1, 1, PATCOPY));
        // Calls with two DCs are tried with the bad one on each side, because source and
        // destination are looked up separately.
        EXPECT_FALSE(BitBlt(bad, 0, 0, 1, 1, good.dc, 0, 0, SRCCOPY));
        EXPECT_FALSE(BitBlt(good.dc, 0, 0, 1, 1, bad, 0, 0, SRCCOPY));
        EXPECT_FALSE(StretchBlt(good.dc, 0, 0, 1, 1, bad, 0, 0, 1, 1, SRCCOPY));
        EXPECT_FALSE(AlphaBlend(bad, 0, 0, 1, 1, good.dc, 0, 0, 1, 1, bf));
        EXPECT_FALSE(AlphaBlend(good.dc, 0, 0, 1, 1, bad, 0, 0, 1, 1, bf));
        EXPECT_FALSE(GradientFill(bad, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
        // The bitmap is good, so the DC handle alone has to make the call fail.
        EXPECT_EQ(GetDIBits(bad, good.bmp, 0, 1, &px, &bi, DIB_RGB_COLORS), 0);
        EXPECT_EQ(SetDIBitsToDevice(bad, 0, 0, 1, 1, 0, 0, 0, 1, &px, &bi, DIB_RGB_COLORS), 0);
        EXPECT_EQ(StretchDIBits(bad, 0, 0, 1, 1, 0, 0, 1, 1, &px, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(SelectClipRgn(bad, rgn), ERROR);
        EXPECT_EQ(GetClipBox(bad, &r), ERROR);
        EXPECT_EQ(IntersectClipRect(bad, 0, 0, 1, 1), ERROR);
        EXPECT_FALSE(FillRgn(bad, rgn, brush));
        EXPECT_FALSE(CreateCompatibleBitmap(bad, 1, 1));
        EXPECT_EQ(SaveDC(bad), 0);
        EXPECT_FALSE(RestoreDC(bad, -1));
        EXPECT_FALSE(DrawIconEx(bad, 0, 0, HICON(), 0, 0, 0, HBRUSH(), DI_NORMAL));
        // The same ids as other kinds of handle.
        if (id != brush.id) EXPECT_EQ(FillRect(good.dc, &r, HBRUSH(id)), id >= 1 && id <= 31 ? 1 : 0);
        // The region's own id is left out, since these calls would rightly succeed with it; the
        // bitmap check below does the same.
        if (id != rgn.id) {
            EXPECT_EQ(CombineRgn(HRGN(id), rgn, rgn, RGN_OR), ERROR);
            EXPECT_EQ(GetRgnBox(HRGN(id), &r), ERROR);
            EXPECT_FALSE(PtInRegion(HRGN(id), 0, 0));
        }
        if (id != good.bmp.id) {
            EXPECT_EQ(GetDIBits(good.dc, HBITMAP(id), 0, 1, &px, &bi, DIB_RGB_COLORS), 0);
            EXPECT_FALSE(CreatePatternBrush(HBITMAP(id)));
        }
        // No id in the list is an icon or a palette, so the remaining checks need no exception.
        EXPECT_FALSE(DestroyIcon(HICON(id)));
        EXPECT_FALSE(CopyIcon(HICON(id)));
        ICONINFO info;
        EXPECT_FALSE(GetIconInfo(HICON(id), &info));
        EXPECT_EQ(GetNearestPaletteIndex(HPALETTE(id), 0), CLR_INVALID);
    }
    DeleteObject(rgn);
    DeleteObject(brush);
}
