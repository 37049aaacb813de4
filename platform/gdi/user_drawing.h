#pragma once
// The drawing helpers that Windows keeps in USER but that only paint: 3-D edges, the
// standard frame-control parts (check boxes, radio buttons, scroll arrows, caption
// buttons, menu glyphs), state drawing (embossed disabled text and pictures, one-colour
// silhouettes) and the visual-style calls. Everything draws in the classic look from the
// system colours (GetSysColor); docs/gdi.md shows what each part looks like.
//
// Visual styles are never active here: OpenThemeData answers no theme, so callers take the
// classic drawing that they keep as their fallback.

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace win {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HWND = TypedHandle<HWND_tag>;

// ---- DrawEdge -------------------------------------------------------------------------

inline constexpr UINT BDR_RAISEDOUTER = 0x0001, BDR_SUNKENOUTER = 0x0002,
                      BDR_RAISEDINNER = 0x0004, BDR_SUNKENINNER = 0x0008,
                      BDR_OUTER = BDR_RAISEDOUTER | BDR_SUNKENOUTER,
                      BDR_INNER = BDR_RAISEDINNER | BDR_SUNKENINNER,
                      BDR_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
                      BDR_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
                      EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
                      EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
                      EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr UINT BF_LEFT = 0x0001, BF_TOP = 0x0002, BF_RIGHT = 0x0004, BF_BOTTOM = 0x0008,
                      BF_TOPLEFT = BF_TOP | BF_LEFT, BF_TOPRIGHT = BF_TOP | BF_RIGHT,
                      BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
                      BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
                      BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM, BF_DIAGONAL = 0x0010,
                      BF_MIDDLE = 0x0800, BF_SOFT = 0x1000, BF_ADJUST = 0x2000,
                      BF_FLAT = 0x4000, BF_MONO = 0x8000;

// Draws the outer and inner lines of `edge` on the sides of *rc that `flags` names, the
// top and left lines first, so the bottom and right colours own the two far corners.
// BF_MIDDLE fills the inside; BF_ADJUST shrinks *rc by the lines drawn. Diagonal edges are
// not drawn (FALSE).
BOOL DrawEdge(HDC dc, RECT* rc, UINT edge, UINT flags);

// ---- DrawFrameControl -----------------------------------------------------------------

inline constexpr UINT DFC_CAPTION = 1, DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4;
inline constexpr UINT DFCS_CAPTIONCLOSE = 0x0000, DFCS_CAPTIONMIN = 0x0001,
                      DFCS_CAPTIONMAX = 0x0002, DFCS_CAPTIONRESTORE = 0x0003,
                      DFCS_CAPTIONHELP = 0x0004;
inline constexpr UINT DFCS_MENUARROW = 0x0000, DFCS_MENUCHECK = 0x0001;
inline constexpr UINT DFCS_SCROLLUP = 0x0000, DFCS_SCROLLDOWN = 0x0001,
                      DFCS_SCROLLLEFT = 0x0002, DFCS_SCROLLRIGHT = 0x0003;
inline constexpr UINT DFCS_BUTTONCHECK = 0x0000, DFCS_BUTTONRADIO = 0x0004,
                      DFCS_BUTTONPUSH = 0x0010;
inline constexpr UINT DFCS_INACTIVE = 0x0100, DFCS_PUSHED = 0x0200, DFCS_CHECKED = 0x0400,
                      DFCS_FLAT = 0x4000;

// Draws one standard part in *rc: DFC_BUTTON check boxes, radio buttons and push-button
// faces; DFC_SCROLL arrow buttons; DFC_CAPTION caption buttons; DFC_MENU glyphs (black on
// white, to be used as a monochrome mask). DFCS_INACTIVE, DFCS_PUSHED, DFCS_CHECKED and
// DFCS_FLAT change the look where the part has one. FALSE for a part not built here.
BOOL DrawFrameControl(HDC dc, RECT* rc, UINT type, UINT state);

// ---- DrawState ------------------------------------------------------------------------

inline constexpr UINT DST_COMPLEX = 0x0000, DST_TEXT = 0x0001, DST_PREFIXTEXT = 0x0002,
                      DST_ICON = 0x0003, DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000, DSS_DISABLED = 0x0020, DSS_MONO = 0x0080,
                      DSS_HIDEPREFIX = 0x0200, DSS_PREFIXONLY = 0x0400;

// DST_COMPLEX: the callback draws the picture at (0, 0) on the DC it is given, cx x cy.
using DRAWSTATEPROC = BOOL (*)(HDC dc, LPARAM data, WPARAM wdata, int cx, int cy);

// Draws a text (data: a pointer to UTF-8 text, wdata: its length in characters, 0 for a
// NUL-terminated one), an icon or a bitmap (data: the handle's id) at (x, y), cx x cy (0:
// the picture's own size). DSS_NORMAL draws it as it is; DSS_MONO draws its shape in the
// brush's colour (the DC's text colour without a brush); DSS_DISABLED embosses the shape:
// button highlight one pixel down and right, button shadow over it. The shape of a picture
// is every pixel that does not show white on white (white pixels drop out, as in a
// monochrome copy; the partly transparent edge of an alpha icon gives part coverage); the
// shape of a text is its anti-aliased glyphs. Text is drawn on one line, transparently.
BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wdata, int x,
               int y, int cx, int cy, UINT flags);

// ---- visual styles --------------------------------------------------------------------

struct HTHEME_tag;
using HTHEME = TypedHandle<HTHEME_tag>;
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);

// No visual style is ever active: OpenThemeData answers null for every class, the queries
// answer FALSE and the drawing and closing calls fail with E_HANDLE.
BOOL IsThemeActive();
BOOL IsAppThemed();
HTHEME OpenThemeData(HWND hwnd, const char* class_list);
HRESULT CloseThemeData(HTHEME theme);
HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rc,
                            const RECT* clip);

}  // namespace win
