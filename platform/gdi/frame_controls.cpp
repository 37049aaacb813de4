// DrawFrameControl: the standard parts in the classic look. Glyphs are drawn at their
// classic size, centred in the part, and grow by whole multiples in large parts.
#include <algorithm>
#include <span>

#include "platform/gdi/part_drawing.h"

namespace win::detail {

namespace {

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// The largest square of the rectangle, centred in it.
RECT centred_square(const RECT& r) {
    const int side = std::min(width_of(r), height_of(r));
    const int x = r.left + (width_of(r) - side) / 2, y = r.top + (height_of(r) - side) / 2;
    return RECT{x, y, x + side, y + side};
}

// A glyph of w x h pixels at scale k, centred in r.
POINT centred(const RECT& r, int w, int h) {
    return POINT{r.left + (width_of(r) - w) / 2, r.top + (height_of(r) - h) / 2};
}

// The check mark of check boxes and menus.
constexpr std::string_view check_mark[] = {
    "......#",
    ".....##",
    "#...###",
    "##.###.",
    "#####..",
    ".###...",
    "..#....",
};

// Radio button: o outer ring, i inner ring, w inside, d the dot (inside when unchecked).
constexpr std::string_view radio_button[] = {
    "....oooo....",
    "..ooiiiioo..",
    ".oiiwwwwiio.",
    ".oiwwwwwwio.",
    "oiwwwddwwwio",
    "oiwwddddwwio",
    "oiwwddddwwio",
    "oiwwwddwwwio",
    ".oiwwwwwwio.",
    ".oiiwwwwiio.",
    "..ooiiiioo..",
    "....oooo....",
};

constexpr std::string_view close_glyph[] = {"##....##", ".##..##.", "..####..", "...##...",
                                            "..####..", ".##..##.", "##....##"};
constexpr std::string_view min_glyph[] = {"......", "......", "......", "......",
                                          "......", "......", "######", "######"};
constexpr std::string_view max_glyph[] = {"#########", "#########", "#.......#",
                                          "#.......#", "#.......#", "#.......#",
                                          "#.......#", "#.......#", "#########"};
constexpr std::string_view restore_glyph[] = {"...######", "...######", "...#....#",
                                              "######..#", "######..#", "#....####",
                                              "#....#...", "#....#...", "######..."};
constexpr std::string_view help_glyph[] = {".####.", "##..##", "....##", "...##.", "..##..",
                                           "..##..", "......", "..##..", "..##.."};
// By DFCS_CAPTIONCLOSE .. DFCS_CAPTIONHELP.
constexpr std::span<const std::string_view> caption_glyphs[] = {close_glyph, min_glyph, max_glyph,
                                                                restore_glyph, help_glyph};
constexpr std::string_view submenu_arrow[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};

void draw_check_box(const PartPainter& p, const RECT& rc, UINT state) {
    const RECT box = centred_square(rc);
    const int side = width_of(box);
    if (side <= 0) return;
    // A flat box (the grid's) has a one-pixel shadow frame; the normal one a sunken edge.
    RECT inside = box;
    if (state & DFCS_FLAT) draw_edge(p.dc, inside, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else draw_edge(p.dc, inside, EDGE_SUNKEN, BF_RECT);
    const PartPainter in{p.dc, inside};
    const bool dim = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    in.fill_sys(inside, dim ? COLOR_3DFACE : COLOR_WINDOW);
    if (!(state & DFCS_CHECKED)) return;
    const int k = std::max(1, side / 13);
    const POINT at = centred(box, 7 * k, 7 * k);
    in.glyph(check_mark, "#", at.x, at.y, k,
             GetSysColor((state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
}

void draw_radio(const PartPainter& p, const RECT& rc, UINT state) {
    const RECT box = centred_square(rc);
    const int side = width_of(box);
    if (side <= 0) return;
    const int k = std::max(1, side / 12);
    const POINT at = centred(box, 12 * k, 12 * k);
    const PartPainter in_box{p.dc, box};
    const bool dim = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    const COLORREF inside = GetSysColor(dim ? COLOR_3DFACE : COLOR_WINDOW);
    const COLORREF dot = (state & DFCS_CHECKED)
                             ? GetSysColor((state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT)
                             : inside;
    const bool flat = (state & DFCS_FLAT) != 0;
    int y = 0;
    for (std::string_view row : radio_button) {
        for (int x = 0; x < int(row.size()); ++x) {
            const char c = row[std::size_t(x)];
            if (c == '.') continue;
            // The lit half is above the diagonal from the top-right to the bottom-left.
            const bool lit = x + y < 11;
            COLORREF color = inside;
            if (c == 'o') color = GetSysColor(flat ? COLOR_3DSHADOW : (lit ? COLOR_3DSHADOW : COLOR_3DHIGHLIGHT));
            else if (c == 'i') color = flat ? inside : GetSysColor(lit ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
            else if (c == 'd') color = dot;
            in_box.fill(RECT{at.x + x * k, at.y + y * k, at.x + (x + 1) * k, at.y + (y + 1) * k}, color);
        }
        ++y;
    }
}

// The face of a push button or caption button; returns the inside and whether the glyph
// moves down and right (pushed).
RECT draw_button_face(const PartPainter& p, const RECT& rc, UINT state, bool soft) {
    RECT r = rc;
    const UINT extra = soft ? BF_SOFT : 0;
    if (state & DFCS_FLAT) draw_edge(p.dc, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else if (state & DFCS_PUSHED) draw_edge(p.dc, r, EDGE_SUNKEN, BF_RECT | extra);
    else draw_edge(p.dc, r, EDGE_RAISED, BF_RECT | extra);
    p.fill_sys(r, COLOR_3DFACE);
    return r;
}

// A glyph in the button-text colour, or embossed when inactive.
template <class Draw>
void draw_glyph_in_state(UINT state, Draw&& draw) {
    const int shift = (state & DFCS_PUSHED) ? 1 : 0;
    if (state & DFCS_INACTIVE) {
        draw(shift + 1, GetSysColor(COLOR_3DHIGHLIGHT));
        draw(shift, GetSysColor(COLOR_3DSHADOW));
    } else {
        draw(shift, GetSysColor(COLOR_BTNTEXT));
    }
}

// A filled triangle pointing `dir` (0 up, 1 down, 2 left, 3 right) with its base `base`
// pixels long (odd) and its height (base + 1) / 2, top-left at (x, y).
void triangle(const PartPainter& p, int dir, int x, int y, int base, COLORREF color) {
    const int h = (base + 1) / 2;
    for (int j = 0; j < h; ++j) {
        const int len = 2 * j + 1, off = h - 1 - j;  // row j counted from the apex
        switch (dir) {
        case 0: p.fill(RECT{x + off, y + j, x + off + len, y + j + 1}, color); break;
        case 1: p.fill(RECT{x + off, y + h - 1 - j, x + off + len, y + h - j}, color); break;
        case 2: p.fill(RECT{x + j, y + off, x + j + 1, y + off + len}, color); break;
        default: p.fill(RECT{x + h - 1 - j, y + off, x + h - j, y + off + len}, color); break;
        }
    }
}

bool draw_scroll_arrow(const PartPainter& p, const RECT& rc, UINT state) {
    const UINT dir = state & 0xFF;
    if (dir > DFCS_SCROLLRIGHT) return false;
    // Scroll arrows are plain raised tiles; pushed they go flat with the arrow moved.
    RECT r = rc;
    if (state & (DFCS_PUSHED | DFCS_FLAT)) draw_edge(p.dc, r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else draw_edge(p.dc, r, EDGE_RAISED, BF_RECT);
    p.fill_sys(r, COLOR_3DFACE);
    const int side = std::min(width_of(rc), height_of(rc));
    const int h = std::max(1, (side + 1) / 4), base = 2 * h - 1;
    const bool vertical = dir <= DFCS_SCROLLDOWN;
    const POINT at = centred(rc, vertical ? base : h, vertical ? h : base);
    draw_glyph_in_state(state, [&](int d, COLORREF c) {
        triangle(p, int(dir), at.x + d, at.y + d, base, c);
    });
    return true;
}

bool draw_caption_button(const PartPainter& p, const RECT& rc, UINT state) {
    const UINT kind = state & 0xFF;
    if (kind > DFCS_CAPTIONHELP) return false;
    draw_button_face(p, rc, state, true);
    const std::span<const std::string_view> g = caption_glyphs[kind];
    const int gw = int(g[0].size()), gh = int(g.size());
    const int k = std::max(1, std::min(width_of(rc), height_of(rc)) / 14);
    const POINT at = centred(rc, gw * k, gh * k);
    draw_glyph_in_state(state, [&](int d, COLORREF c) { p.glyph(g, "#", at.x + d, at.y + d, k, c); });
    return true;
}

bool draw_menu_glyph(const PartPainter& p, const RECT& rc, UINT state) {
    const UINT kind = state & 0xFF;
    if (kind != DFCS_MENUARROW && kind != DFCS_MENUCHECK) return false;
    // A mask: black glyph on white, whatever the DC's colours; menus blit it in theirs.
    p.fill(rc, RGB(255, 255, 255));
    const int k = std::max(1, std::min(width_of(rc), height_of(rc)) / 16);
    if (kind == DFCS_MENUCHECK) {
        const POINT at = centred(rc, 7 * k, 7 * k);
        p.glyph(check_mark, "#", at.x, at.y, k, RGB(0, 0, 0));
    } else {
        const POINT at = centred(rc, 4 * k, 7 * k);
        p.glyph(submenu_arrow, "#", at.x, at.y, k, RGB(0, 0, 0));
    }
    return true;
}

}  // namespace

}  // namespace win::detail

namespace win {

using namespace detail;

BOOL DrawFrameControl(HDC h, RECT* rc, UINT type, UINT state) {
    DcObject* dc = find_dc(h);
    if (!dc || !rc) return FALSE;
    const RECT r = to_device(*dc, *rc);
    const PartPainter p{*dc, r};
    switch (type) {
    case DFC_BUTTON: {
        const UINT kind = state & 0xFF;
        if (kind == DFCS_BUTTONCHECK) draw_check_box(p, r, state);
        else if (kind == DFCS_BUTTONRADIO) draw_radio(p, r, state);
        else if (kind == DFCS_BUTTONPUSH) draw_button_face(p, r, state, true);
        else return FALSE;
        return TRUE;
    }
    case DFC_SCROLL: return draw_scroll_arrow(p, r, state) ? TRUE : FALSE;
    case DFC_CAPTION: return draw_caption_button(p, r, state) ? TRUE : FALSE;
    case DFC_MENU: return draw_menu_glyph(p, r, state) ? TRUE : FALSE;
    default: return FALSE;
    }
}

}  // namespace win
