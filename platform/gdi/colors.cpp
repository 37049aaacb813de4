// System colours and OLE colour translation. The colours are Windows 7's defaults, fixed:
// the program was made for that look, and tests must not depend on a desktop theme.
#include "platform/gdi/dc_internal.h"

namespace win {

namespace {

constexpr COLORREF sys_colors[COLOR_MENUBAR + 1] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
    RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(51, 153, 255),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(67, 78, 84),     // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(0, 0, 0),        // 25: no colour
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
    RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),   // COLOR_MENUHILIGHT
    RGB(240, 240, 240),  // COLOR_MENUBAR
};

}  // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index > COLOR_MENUBAR) return 0;
    return sys_colors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > COLOR_MENUBAR) return HBRUSH();
    static std::uint32_t ids[COLOR_MENUBAR + 1] = {};
    if (!ids[index] || !detail::find_object(ids[index])) {
        auto b = std::make_unique<detail::BrushObject>();
        b->color = sys_colors[index];
        b->stock = true;
        ids[index] = detail::register_object(std::move(b));
    }
    return HBRUSH(ids[index]);
}

HRESULT OleTranslateColor(DWORD ole_color, HPALETTE palette, COLORREF* result) {
    const DWORD kind = ole_color >> 24;
    COLORREF c = 0;
    switch (kind) {
    case 0x80: {
        const DWORD index = ole_color & 0x00FFFFFFu;
        if (index > DWORD(COLOR_MENUBAR)) return E_INVALIDARG;
        c = sys_colors[index];
        break;
    }
    case 0x00:
    case 0x02:
        c = ole_color & 0x00FFFFFFu;
        break;
    case 0x01: {
        HPALETTE pal = palette ? palette : HPALETTE(GetStockObject(DEFAULT_PALETTE));
        auto* p = detail::lookup<detail::PaletteObject>(pal.id, OBJ_PAL);
        const DWORD index = ole_color & 0xFFFFu;
        if (!p || (ole_color & 0x00FF0000u) || index >= p->entries.size()) return E_INVALIDARG;
        const PALETTEENTRY& e = p->entries[index];
        c = RGB(e.peRed, e.peGreen, e.peBlue);
        break;
    }
    default:
        return E_INVALIDARG;
    }
    if (result) *result = c;
    return S_OK;
}

}  // namespace win
