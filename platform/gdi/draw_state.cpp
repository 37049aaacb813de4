// DrawState: text and pictures as they are, as one-colour silhouettes, or embossed in the
// disabled look.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/part_drawing.h"

namespace win::detail {

namespace {

// Draws text or a picture in a DC as it is, in one flat colour, or embossed. Text goes through
// DrawText while the DC's text colour and background mode are changed for the duration. A picture
// in its normal look is drawn straight to the target; for the other looks it is first rendered
// into an off-screen Scratch, reduced to one coverage byte a pixel, and that mask is blended into
// the target in one or two colours. Zero extents are resolved to the natural size before any of
// this, because the scratch bitmap and the mask are both sized from them.
constexpr UINT type_mask = 0x000F;
// Pictures larger than this are refused rather than copied off-screen.
constexpr long long max_pixels = 1LL << 24;

// Reduces a brush to one flat colour. A null handle, or one that is not a brush, falls back to the
// DC's current text colour.
COLORREF brush_color(const DcObject& dc, HBRUSH brush) {
    if (!brush) return dc.text_color;
    // Small ids are "system colour + 1" brushes, as FillRect reads them.
    if (brush.id >= 1 && brush.id <= DWORD(COLOR_MENUBAR) + 1) return GetSysColor(int(brush.id) - 1);
    const auto* b = lookup<BrushObject>(brush.id, OBJ_BRUSH);
    if (!b) return dc.text_color;
    return b->dc_brush ? dc.dc_brush_color : b->color;
}

// A 32-bpp top-down picture in a memory DC, cleared to one colour.
struct Scratch {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    // Memory of the DIB section, so valid only while bmp lives; null means the set-up failed,
    // which is what ok() tests.
    std::uint32_t* bits = nullptr;
    int width, height;

    Scratch(HDC like, int w, int h, COLORREF background) : width(w), height(h) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        // The negative height makes the rows run top-down, so pixel (x, y) is at bits[y * w + x],
        // the order the coverage mask uses.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(like);
        void* p = nullptr;
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = bmp ? SelectObject(dc, bmp) : HGDIOBJ();
        if (bits) std::fill_n(bits, std::size_t(w) * std::size_t(h), to_pixel(background));
    }
    ~Scratch() {
        // The bitmap has to leave the DC before it is deleted, since GDI does not delete a bitmap
        // that is still selected.
        if (bmp) SelectObject(dc, old);
        if (bmp) DeleteObject(bmp);
        if (dc) DeleteDC(dc);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    bool ok() const { return bits != nullptr; }
    // The top byte is no part of the colour and drawing may change it; with it left in, the
    // comparisons with 0xFFFFFF could miss white.
    std::uint32_t at(std::size_t i) const { return bits[i] & 0xFFFFFFu; }
};

// Draws the picture (icon, bitmap or callback drawing) in a scratch DC; false when it
// cannot be drawn (bad handle, bitmap selected elsewhere).
bool render_picture(HDC like, UINT type, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata,
                    Scratch& s) {
    switch (type) {
    case DST_ICON:
        return DrawIconEx(s.dc, 0, 0, HICON(std::uint32_t(data)), s.width, s.height, 0, HBRUSH(),
                          DI_NORMAL) != FALSE;
    case DST_BITMAP: {
        HDC mem = CreateCompatibleDC(like);
        // A null result marks the failure and also means there is nothing to select back.
        const HGDIOBJ old = SelectObject(mem, HBITMAP(std::uint32_t(data)));
        const bool ok = old && BitBlt(s.dc, 0, 0, s.width, s.height, mem, 0, 0, SRCCOPY);
        if (old) SelectObject(mem, old);
        DeleteDC(mem);
        return ok;
    }
    case DST_COMPLEX:
        return proc && proc(s.dc, data, wdata, s.width, s.height) != FALSE;
    default:
        return false;
    }
}

// The picture's coverage, 0..255 a pixel: what does not show white on white, and for icons
// how opaque it is (drawn once on white and once on black, the difference is what shows
// through).
bool picture_coverage(HDC like, UINT type, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata,
                      int w, int h, std::vector<std::uint8_t>& cov) {
    Scratch on_white(like, w, h, RGB(255, 255, 255));
    if (!on_white.ok() || !render_picture(like, type, proc, data, wdata, on_white)) return false;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    cov.assign(n, 0);
    if (type == DST_ICON) {
        Scratch on_black(like, w, h, RGB(0, 0, 0));
        if (!on_black.ok() || !render_picture(like, type, proc, data, wdata, on_black)) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = on_white.at(i), b = on_black.at(i);
            // An opaque white icon pixel counts as clear here, although it looks the same on both
            // backgrounds and would otherwise get full coverage.
            if (a == 0xFFFFFFu) continue;
            int through = 0;
            for (int sh = 0; sh < 24; sh += 8)
                through = std::max(through, int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF));
            // A half-transparent black pixel shows about 128 on white and 0 on black: 128 shines
            // through, so its coverage is 127. Opaque red is the same on both, giving 0 and 255. A
            // pixel that inverts its background gives negative differences, which the starting 0
            // turns into full coverage.
            cov[i] = std::uint8_t(255 - std::clamp(through, 0, 255));
        }
    } else {
        // Without a second rendering there are no partial values: a pale grey pixel counts as
        // fully as a black one.
        for (std::size_t i = 0; i < n; ++i) cov[i] = on_white.at(i) == 0xFFFFFFu ? 0 : 255;
    }
    return true;
}

// Natural size of a bitmap or icon. A callback drawing has none, so DrawState fails for
// DST_COMPLEX when either extent is zero.
bool picture_size(UINT type, LPARAM data, int& w, int& h) {
    if (type == DST_BITMAP) {
        BITMAP bm;
        if (GetObject(HBITMAP(std::uint32_t(data)), sizeof bm, &bm) != int(sizeof bm)) return false;
        w = bm.bmWidth;
        h = bm.bmHeight;
        return true;
    }
    if (type == DST_ICON) {
        ICONINFO ii;
        if (!GetIconInfo(HICON(std::uint32_t(data)), &ii)) return false;
        BITMAP bm;
        const bool color = bool(ii.hbmColor);
        GetObject(color ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
        w = bm.bmWidth;
        // An icon without a colour bitmap keeps two masks stacked in one, so a 32x64 mask means a
        // 32x32 icon.
        h = color ? bm.bmHeight : bm.bmHeight / 2;
        // GetIconInfo hands out bitmaps that the caller owns, so both are released here.
        DeleteObject(ii.hbmMask);
        if (ii.hbmColor) DeleteObject(ii.hbmColor);
        return true;
    }
    return false;
}

BOOL draw_text_state(HDC h, DcObject& dc, HBRUSH brush, LPARAM data, WPARAM wdata, int x, int y,
                     int cx, int cy, UINT flags) {
    const char* text = reinterpret_cast<const char*>(data);
    if (!text) return FALSE;
    // With a length the text need not end in a NUL: read just its characters, each as
    // long as its lead byte says.
    std::size_t bytes = 0;
    // wdata counts characters, not bytes: with wdata 2, a two-byte letter followed by "a" gives 3
    // bytes.
    if (wdata) {
        for (WPARAM i = 0; i < wdata; ++i) {
            const auto b = static_cast<unsigned char>(text[bytes]);
            bytes += b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        }
    } else {
        bytes = std::strlen(text);
    }
    const std::string_view s(text, bytes);
    const int count = -1;
    UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE;
    if ((flags & type_mask) == DST_TEXT) format |= DT_NOPREFIX;
    if (flags & DSS_HIDEPREFIX) format |= DT_HIDEPREFIX;
    if (flags & DSS_PREFIXONLY) format |= DT_PREFIXONLY;
    // Only an extent given as zero is replaced by the measured one; the other keeps the caller's
    // value.
    if (cx == 0 || cy == 0) {
        RECT m{0, 0, 0, 0};
        DrawText(h, s, count, &m, format | DT_CALCRECT);
        if (cx == 0) cx = m.right;
        if (cy == 0) cy = m.bottom;
    }
    const COLORREF text_color = dc.text_color;
    const int bk_mode = dc.bk_mode;
    // With an opaque background the second pass of the disabled look would paint over the
    // highlight drawn by the first.
    dc.bk_mode = TRANSPARENT;
    auto draw = [&](int d, COLORREF c) {
        dc.text_color = c;
        RECT r{x + d, y + d, x + d + cx, y + d + cy};
        DrawText(h, s, count, &r, format);
    };
    // The highlight goes first, one pixel right and down, so that the shadow text covers it except
    // along the edges. DSS_DISABLED wins when DSS_MONO is set as well.
    if (flags & DSS_DISABLED) {
        draw(1, GetSysColor(COLOR_3DHIGHLIGHT));
        draw(0, GetSysColor(COLOR_3DSHADOW));
    } else if (flags & DSS_MONO) {
        // The colour is worked out before draw changes dc.text_color, so the fallback in
        // brush_color still sees the caller's colour.
        draw(0, brush_color(dc, brush));
    } else {
        draw(0, text_color);
    }
    dc.text_color = text_color;
    dc.bk_mode = bk_mode;
    return TRUE;
}

}  // namespace

}  // namespace win::detail

namespace win {

using namespace detail;

BOOL DrawState(HDC h, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x,
               int y, int cx, int cy, UINT flags) {
    DcObject* dc = find_dc(h);
    if (!dc || cx < 0 || cy < 0) return FALSE;
    const UINT type = flags & type_mask;
    if (type == DST_TEXT || type == DST_PREFIXTEXT)
        return draw_text_state(h, *dc, brush, data, wdata, x, y, cx, cy, flags);
    if (type != DST_ICON && type != DST_BITMAP && type != DST_COMPLEX) return FALSE;
    if (type == DST_COMPLEX && !proc) return FALSE;
    if (cx == 0 || cy == 0) {
        int w = 0, ht = 0;
        if (!picture_size(type, data, w, ht)) return FALSE;
        if (cx == 0) cx = w;
        if (cy == 0) cy = ht;
    }
    // A picture whose natural size is empty succeeds without drawing.
    if (cx == 0 || cy == 0) return TRUE;
    // The product is taken in 64 bits, as 65536 by 65536 would overflow an int.
    if (static_cast<long long>(cx) * cy > max_pixels) return FALSE;

    if (!(flags & (DSS_DISABLED | DSS_MONO))) {
        switch (type) {
        case DST_ICON:
            return DrawIconEx(h, x, y, HICON(std::uint32_t(data)), cx, cy, 0, HBRUSH(), DI_NORMAL);
        case DST_BITMAP: {
            HDC mem = CreateCompatibleDC(h);
            const HGDIOBJ old = SelectObject(mem, HBITMAP(std::uint32_t(data)));
            const BOOL ok = old ? BitBlt(h, x, y, cx, cy, mem, 0, 0, SRCCOPY) : FALSE;
            if (old) SelectObject(mem, old);
            DeleteDC(mem);
            return ok;
        }
        default: {
            POINT before;
            // The callback draws at (0, 0), so the origin is moved to put that at the target
            // point. The saved origin is set back as an absolute value, which also undoes any move
            // the callback made itself.
            OffsetViewportOrgEx(h, x, y, &before);
            const BOOL ok = proc(h, data, wdata, cx, cy);
            SetViewportOrgEx(h, before.x, before.y, nullptr);
            return ok;
        }
        }
    }

    std::vector<std::uint8_t> cov;
    if (!picture_coverage(h, type, proc, data, wdata, cx, cy, cov)) return FALSE;
    // blend_coverage works in device coordinates, unlike the drawing calls above, which take
    // logical ones.
    const POINT at = to_device(*dc, x, y);
    if (flags & DSS_DISABLED) {
        // For a picture at (10, 10) the highlight starts at (11, 11) and the shadow then goes over
        // it at (10, 10); the reverse order would hide the shadow under the highlight.
        blend_coverage(*dc, at.x + 1, at.y + 1, cov.data(), cx, cy, cx, GetSysColor(COLOR_3DHIGHLIGHT));
        blend_coverage(*dc, at.x, at.y, cov.data(), cx, cy, cx, GetSysColor(COLOR_3DSHADOW));
    } else {
        blend_coverage(*dc, at.x, at.y, cov.data(), cx, cy, cx, brush_color(*dc, brush));
    }
    return TRUE;
}

}  // namespace win
