#pragma once
// Fonts and text of the software GDI. Text is UTF-8; counts are in characters (code
// points), never in bytes. Glyphs come from FreeType with grey anti-aliasing and are
// blended into the colour bytes of the target (the alpha byte of 32-bpp pixels becomes 0,
// as the platform's text output leaves it).
//
// Fonts are found by Windows family names through fonts/fonts.conf (see font_match.h).
// Sizes are pixels at 96 DPI: a negative LOGFONT height is the character height (the em),
// a positive one the cell height.

#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/gdi/text_flags.h"

namespace win {

HFONT CreateFontIndirect(const LOGFONT* logfont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                 DWORD out_precision, DWORD clip_precision, DWORD quality,
                 DWORD pitch_and_family, const char* face);

// Metrics of the font selected in the DC.
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// The face name of the selected font as the font itself names it, NUL-terminated in `name`
// (at most `size` bytes, cut at a character boundary); the result is the bytes copied
// without the NUL. With `name` null: the size needed including the NUL.
int GetTextFace(HDC dc, int size, char* name);

// Width and cell height of the first `count` characters. An empty text is 0 wide and one
// line tall. A negative count fails.
BOOL GetTextExtentPoint32(HDC dc, std::string_view text, int count, SIZE* size);
BOOL GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size);
// Advance widths of the characters first..last (code points).
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, INT* widths);

UINT SetTextAlign(HDC dc, UINT align);  // GDI_ERROR on a bad DC
UINT GetTextAlign(HDC dc);              // GDI_ERROR on a bad DC

// Draws the first `count` characters at (x, y) as the DC's text alignment places them, in
// the DC's text colour; an OPAQUE background mode fills the text's cell first.
BOOL TextOut(HDC dc, int x, int y, std::string_view text, int count);
BOOL TextOut(HDC dc, int x, int y, std::string_view text);
// TextOut with options: ETO_OPAQUE fills `rect` with the background colour first;
// ETO_CLIPPED keeps the text inside `rect`; `dx` (optional) gives each character's advance.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, std::string_view text,
                UINT count, const INT* dx);

// Draws (or with DT_CALCRECT measures) formatted text in a rectangle. `count` is in
// characters, -1 for the whole text. The result is the height of the text, or with
// DT_VCENTER/DT_BOTTOM on a single line the offset from the rectangle's top to the text's
// bottom; 0 on failure. DT_CALCRECT moves only the rectangle's right and bottom edges.
int DrawText(HDC dc, std::string_view text, int count, RECT* rect, UINT format);

}  // namespace win
