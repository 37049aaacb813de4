/*
 * Draws the parts of a tree row with GDI: glyph, caption, box and selection gradient. Colours
 * given by callers arrive as OLE values and pass through ole_rgb before they reach GDI. The glyph
 * tries the visual style first and falls back to lines drawn by hand.
 */
#include "pelisk2012/toolbartree/tree_drawing.h"

#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/gdi/user_drawing.h"

namespace pelisk {

win::COLORREF ole_rgb(std::uint32_t ole) {
    // A negative result must not reach the cast, which would turn it into a large value with stray
    // high bits.
    std::int32_t c = TranslateColor(ole);
    return c < 0 ? 0 : static_cast<win::COLORREF>(c);
}

namespace {

void line(win::HDC dc, int x1, int y1, int x2, int y2) {
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
}

}  // namespace

void DrawBox(win::HDC dc, std::uint32_t colour, int x, int y, int w, int h) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, ole_rgb(colour));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    // The path ends on its starting pixel. Each segment omits its last pixel and the next one
    // begins there, so the outline has no gaps; w = 9 covers x to x + 8.
    win::MoveToEx(dc, x, y + h - 1, nullptr);
    win::LineTo(dc, x, y);
    win::LineTo(dc, x + w - 1, y);
    win::LineTo(dc, x + w - 1, y + h - 1);
    win::LineTo(dc, x, y + h - 1);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void DrawTreeGlyph(win::HWND hwnd, win::HDC dc, const win::RECT& G, bool collapsed) {
    win::RECT K{G.left + 2, G.top + 2, G.left + 14, G.top + 14};
    if (IsWindowsNT()) {
        if (win::HTHEME theme = win::OpenThemeData(hwnd, "TREEVIEW")) {
            // State 1 is the collapsed look, 2 the expanded one.
            win::DrawThemeBackground(theme, dc, 2, collapsed ? 1 : 2, &K, &K);
            win::CloseThemeData(theme);
            return;
        }
    }
    DrawBox(dc, 0, K.left + 1, K.top + 1, 9, 9);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, ole_rgb(0x80000008u));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    // The box spans K.left + 1 to K.left + 9, so its centre is K.left + 5. The stroke covers
    // offsets 3 to 7, the end pixel being left out; the upright does the same and makes the plus.
    line(dc, K.left + 3, K.top + 5, K.left + 8, K.top + 5);
    if (collapsed) line(dc, K.left + 5, K.top + 3, K.left + 5, K.top + 8);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void DrawTreeNodeText(win::HDC dc, const std::string& text, int left, int top, int right, int bottom, bool enabled,
                      std::uint32_t colour, std::int32_t, bool right_aligned) {
    win::SetTextColor(dc, enabled ? ole_rgb(colour) : win::GetSysColor(win::COLOR_GRAYTEXT));
    win::RECT r{left, top, right, bottom};
    DrawTextAuto(dc, text, -1, r, right_aligned ? 2u : 0u);
    // Only the grey is undone; an enabled caption leaves its colour set in the DC.
    if (!enabled) win::SetTextColor(dc, win::GetSysColor(win::COLOR_WINDOWTEXT));
}

void FillSelectionGradient(win::HDC dc, const win::RECT& r, std::uint32_t colour1, std::uint32_t colour2, bool vertical) {
    win::COLORREF c1 = ole_rgb(colour1), c2 = ole_rgb(colour2);
    // GradientFill takes 16-bit channels: 255 becomes 65280, which still fits COLOR16.
    auto ch = [](win::COLORREF c, int shift) { return static_cast<win::COLOR16>(((c >> shift) & 255) * 256); };
    win::TRIVERTEX v[2];
    v[0].x = r.left;
    v[0].y = r.top;
    v[0].Red = ch(c1, 0);
    v[0].Green = ch(c1, 8);
    v[0].Blue = ch(c1, 16);
    v[1].x = r.right;
    v[1].y = r.bottom;
    v[1].Red = ch(c2, 0);
    v[1].Green = ch(c2, 8);
    v[1].Blue = ch(c2, 16);
    win::GRADIENT_RECT g{0, 1};
    win::GradientFill(dc, v, 2, &g, 1, vertical ? win::GRADIENT_FILL_RECT_V : win::GRADIENT_FILL_RECT_H);
}

}  // namespace pelisk
