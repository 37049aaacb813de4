/*
 * Creates logical fonts, and measures and draws text with the font selected in a DC. Calls that
 * need a font resolve it afresh through active_font, and text is decoded to code points first, so
 * pens and advances are indexed by character. TextOut and ExtTextOut meet in text_out, which
 * places a single run by the DC's alignment; DrawText gets its lines and pens from layout_text.
 * Both end in draw_run, which works in device coordinates and leaves the pixels to fill and
 * blend_glyph. Colours, background mode, alignment and current position live in the DC, so they
 * must be set before the drawing call.
 */
#include "platform/gdi/text.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/base/text.h"
#include "platform/gdi/dc_internal.h"
#include "platform/gdi/drawtext_layout.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/font_match.h"

namespace win {
namespace {

using detail::DcObject;
using font_detail::SizedFont;
using text_detail::LayoutChar;
using text_detail::LayoutLine;

// Texts longer than this many pixels stop growing rather than overflow.
constexpr int max_extent = 1 << 28;
// Coordinates beyond the platform's range (2^27) are drawn as if at its edge.
constexpr int max_coordinate = 1 << 27;

// Rectangle sums are taken in 64 bits and brought back here, so extreme edges stick at the 32-bit
// limits instead of wrapping round.
LONG saturate(long long v) {
    return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// What a DC without a usable font draws with: the dialog font, "MS Sans Serif" at 8 points.
LOGFONT fallback_logfont() {
    LOGFONT lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return lf;
}

// The length is bounded because a name may fill the whole field and leave no NUL to stop at.
std::string face_of(const LOGFONT& lf) {
    return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

// Loads the face that match_font picks for the name and style, and retries once as Arial when it
// cannot be loaded. The retry ends because the second call already bears that name; if Arial fails
// too, the result is null and callers must check it.
std::shared_ptr<SizedFont> sized_font(const LOGFONT& lf) {
    const auto& file = font_detail::match_font(face_of(lf), lf.lfWeight, lf.lfItalic != 0, lf.lfPitchAndFamily);
    font_detail::SizeRequest rq;
    rq.file = file;
    rq.height = lf.lfHeight;
    // A negative width counts by its magnitude. The far end is cut before negating, since
    // -2147483648 has no positive int: it becomes 268435456, while -7 simply becomes 7.
    rq.width = lf.lfWidth < 0 ? (lf.lfWidth < -max_extent ? max_extent : -lf.lfWidth) : lf.lfWidth;
    rq.embolden = file.embolden;
    rq.oblique = file.oblique;
    auto f = SizedFont::get(rq);
    if (!f && face_of(lf) != "Arial") {
        LOGFONT other = lf;
        std::strcpy(other.lfFaceName, "Arial");
        return sized_font(other);
    }
    return f;
}

// The DC's font as a logical font and its loaded face; face null when no font at all can be
// loaded on this machine.
struct ActiveFont {
    LOGFONT lf;
    std::shared_ptr<SizedFont> face;
};

// The logical font is copied and the face shared, so both stay valid for the whole call that asked
// for them. A font handle that finds no object gets the fallback font rather than an error.
ActiveFont active_font(const DcObject& dc) {
    ActiveFont a;
    auto* obj = static_cast<detail::FontObjectBase*>(detail::find_object(dc.font.id, OBJ_FONT));
    a.lf = obj ? obj->logfont : fallback_logfont();
    a.face = sized_font(a.lf);
    return a;
}

// Characters of a text, cut to a count (negative: all).
std::u32string chars_of(std::string_view text, long count) {
    std::u32string s = vb::utf8_to_u32(text);
    if (count >= 0 && static_cast<std::size_t>(count) < s.size()) s.resize(static_cast<std::size_t>(count));
    return s;
}

// Rectangles that do not meet come out with left >= right or top >= bottom; fill and blend_glyph
// test for that before touching pixels.
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

void fill(DcObject& dc, RECT r, const RECT* clip, COLORREF color) {
    if (clip) r = intersect(r, *clip);
    if (r.left >= r.right || r.top >= r.bottom) return;
    detail::fill_device_rect(dc, r, color & 0x00FFFFFFu, false);
}

void blend_glyph(DcObject& dc, const font_detail::Glyph& g, int x, int y, const RECT* clip, COLORREF color) {
    if (g.width <= 0 || g.rows <= 0) return;
    RECT r{x, y, x + g.width, y + g.rows};
    if (clip) r = intersect(r, *clip);
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Skips the coverage rows and columns the clip cut off. A glyph 10 wide at (5, 20), clipped to
    // start at (8, 22), begins at 2 * 10 + 3 = 23. The row stride passed below stays the full
    // glyph width, however narrow the visible part is.
    const std::uint8_t* src = g.coverage.data() + static_cast<std::ptrdiff_t>(r.top - y) * g.width + (r.left - x);
    detail::blend_coverage(dc, r.left, r.top, src, r.right - r.left, r.bottom - r.top, g.width, color & 0x00FFFFFFu);
}

struct RunStyle {
    bool glyphs = true;          // draw the letters
    bool prefix_lines = true;    // underline the letters marked with "&"
    bool skip_tabs = false;      // expanded tabs are room, not glyphs
    const RECT* clip = nullptr;  // device rectangle the run stays inside
};

// Draws one run of characters whose cell's top-left corner is device (x, top); `pen` holds
// each character's offset and, last, the run's width.
void draw_run(DcObject& dc, SizedFont& font, const LOGFONT& lf, const LayoutChar* chars, std::size_t n,
              const std::vector<int>& pen, int x, int top, const RunStyle& style) {
    // `pen` must hold n + 1 entries, which is why pen[n] and pen[i + 1] can be read for the last
    // character. The background goes down first, or it would cover the letters.
    const auto& m = font.metrics();
    const int baseline = top + m.ascent;
    const int width = pen[n] - pen[0];
    if (dc.bk_mode == OPAQUE) fill(dc, RECT{x, top, x + width, top + m.height}, style.clip, dc.bk_color);
    const COLORREF color = dc.text_color;
    if (style.glyphs) {
        for (std::size_t i = 0; i < n; ++i) {
            if (style.skip_tabs && chars[i].ch == U'\t') continue;
            const auto& g = font.glyph(chars[i].ch);
            blend_glyph(dc, g, x + pen[i] + g.left, baseline - g.top, style.clip, color);
        }
        if (lf.lfUnderline)
            fill(dc, RECT{x, baseline + m.underline_position, x + width, baseline + m.underline_position + m.underline_thickness},
                 style.clip, color);
        if (lf.lfStrikeOut)
            fill(dc, RECT{x, baseline - m.strikeout_position, x + width, baseline - m.strikeout_position + m.strikeout_thickness},
                 style.clip, color);
    }
    // Independent of the letters above, so that DrawText can draw the marks alone. Each line spans
    // its character's advance, from one pen position to the next, not the inked part of the glyph.
    if (style.prefix_lines) {
        for (std::size_t i = 0; i < n; ++i)
            if (chars[i].prefixed)
                fill(dc, RECT{x + pen[i], baseline + m.underline_position, x + pen[i + 1],
                              baseline + m.underline_position + m.underline_thickness},
                     style.clip, color);
    }
}

std::vector<LayoutChar> plain_chars(const std::u32string& s) {
    std::vector<LayoutChar> out;
    out.reserve(s.size());
    for (char32_t c : s) out.push_back({c, false});
    return out;
}

std::vector<int> pen_of(SizedFont& font, const std::u32string& s) {
    std::vector<int> pen(s.size() + 1, 0);
    int x = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        pen[i] = x;
        // Both terms stay small enough for an int because x never passes max_extent. Once the cap
        // is reached, the characters that follow share that one position.
        x = std::min(x + font.advance(s[i]), max_extent);
    }
    pen[s.size()] = x;
    return pen;
}

// Shared body of TextOut and ExtTextOut. A negative count fails here instead of meaning the whole
// text, and a count beyond the end takes the text as it is. Coordinates stay logical until the
// alignment is settled, and only then go to the device.
BOOL text_out(HDC hdc, int x, int y, UINT options, const RECT* rect, std::string_view text, long count,
              const INT* dx) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc) return FALSE;
    if (count < 0) return FALSE;
    ActiveFont af = active_font(*dc);
    std::u32string s = chars_of(text, count);
    RECT device_rect{};
    if (rect) device_rect = detail::to_device(*dc, *rect);
    // Done before the font is checked, so the rectangle is painted even for an empty text or when
    // no face could be loaded.
    if ((options & ETO_OPAQUE) && rect) fill(*dc, device_rect, nullptr, dc->bk_color);
    if (!af.face) return s.empty() ? TRUE : FALSE;
    SizedFont& font = *af.face;
    const auto& m = font.metrics();

    std::vector<int> pen;
    // The caller's advances replace the font's. One entry is read for each character left after
    // the cut, so the array must be at least that long. Entries may be negative, hence the clamp
    // on both sides and the sum in 64 bits.
    if (dx) {
        pen.assign(s.size() + 1, 0);
        for (std::size_t i = 0; i < s.size(); ++i)
            pen[i + 1] = static_cast<int>(std::clamp<long long>(static_cast<long long>(pen[i]) + dx[i], -max_extent, max_extent));
    } else {
        pen = pen_of(font, s);
    }
    const int width = pen.back();

    const UINT align = dc->text_align;
    POINT origin{x, y};
    if (align & TA_UPDATECP) origin = dc->current_position;
    // The platform's coordinate space ends at 2^27; keeping to it keeps every sum in range.
    origin.x = std::clamp<LONG>(origin.x, -max_coordinate, max_coordinate);
    origin.y = std::clamp<LONG>(origin.y, -max_coordinate, max_coordinate);
    // With the origin within 2^27 and the width within 2^28, the sums reach at most 402653184 in
    // size, well inside an int.
    int left = origin.x;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), so the whole pattern has to be compared first;
    // a plain bit test would take centred text for right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int top = origin.y;
    // The same holds for TA_BASELINE (24), which contains TA_BOTTOM (8).
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= m.ascent;
    else if (align & TA_BOTTOM)
        top -= m.height;
    // Moves the current position by the run's width, so that a following call continues where this
    // one ended: from 100 with a width of 30, to 130 for left-aligned and 70 for right-aligned
    // text. The vertical position is left alone.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_CENTER) {
            // The centre stays where it was.
        } else if (align & TA_RIGHT) {
            dc->current_position.x = origin.x - width;
        } else {
            dc->current_position.x = origin.x + width;
        }
    }

    const POINT dev = detail::to_device(*dc, left, top);
    const auto chars = plain_chars(s);
    RunStyle style;
    style.prefix_lines = false;
    // Points at a local rectangle, already in device coordinates, that outlives the draw_run call
    // below.
    if ((options & ETO_CLIPPED) && rect) style.clip = &device_rect;
    draw_run(*dc, font, af.lf, chars.data(), chars.size(), pen, dev.x, dev.y, style);
    return TRUE;
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* logfont) {
    if (!logfont) return HFONT{};
    LOGFONT lf = *logfont;
    // A face name that fills the whole field is taken as it is, cut at a character boundary.
    std::size_t len = strnlen(lf.lfFaceName, LF_FACESIZE);
    if (len == LF_FACESIZE) {
        // Makes room for the NUL without splitting a character: 32 ASCII letters in a 32-byte
        // field become 31. The view one byte short may end inside a multi-byte character; should
        // that piece be counted as one, the loop drops the character whole.
        std::string cut = vb::substr_chars(std::string_view(lf.lfFaceName, LF_FACESIZE), 0,
                                           vb::char_count(std::string_view(lf.lfFaceName, LF_FACESIZE - 1)));
        while (cut.size() >= LF_FACESIZE) cut = vb::substr_chars(cut, 0, vb::char_count(cut) - 1);
        // Clearing the field first supplies the NUL behind the shorter name.
        std::memset(lf.lfFaceName, 0, LF_FACESIZE);
        std::memcpy(lf.lfFaceName, cut.data(), cut.size());
    }
    // The registered object owns its own copy of the logical font, so the caller's structure may
    // go away afterwards.
    std::uint32_t id = detail::register_object(std::make_unique<detail::FontObjectBase>(lf));
    return HFONT{id};
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                 DWORD quality, DWORD pitch_and_family, const char* face) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strike_out ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(charset);
    lf.lfOutPrecision = static_cast<BYTE>(out_precision);
    lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
    if (face) {
        // Whole characters are dropped from the end until a byte is left for the NUL. Only the
        // name's own bytes are copied, so the terminator depends on the LOGFONT starting with a
        // zeroed face name.
        std::string name(face);
        while (name.size() >= LF_FACESIZE) name = vb::substr_chars(name, 0, vb::char_count(name) - 1);
        std::memcpy(lf.lfFaceName, name.data(), name.size());
    }
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc || !tm) return FALSE;
    ActiveFont af = active_font(*dc);
    if (!af.face) return FALSE;
    const auto& m = af.face->metrics();
    TEXTMETRIC t;
    t.tmHeight = m.height;
    t.tmAscent = m.ascent;
    t.tmDescent = m.descent;
    t.tmInternalLeading = m.internal_leading;
    t.tmExternalLeading = m.external_leading;
    t.tmAveCharWidth = m.ave_char_width;
    t.tmMaxCharWidth = m.max_char_width;
    // A weight of zero or less means no preference and is reported as 400.
    t.tmWeight = af.lf.lfWeight <= 0 ? FW_NORMAL : af.lf.lfWeight;
    t.tmOverhang = 0;
    t.tmDigitizedAspectX = 96;
    t.tmDigitizedAspectY = 96;
    t.tmFirstChar = U' ';
    t.tmLastChar = U'\uFFFC';
    t.tmDefaultChar = U'\u001F';
    t.tmBreakChar = U' ';
    t.tmItalic = af.lf.lfItalic ? 255 : 0;
    t.tmUnderlined = af.lf.lfUnderline ? 255 : 0;
    t.tmStruckOut = af.lf.lfStrikeOut ? 255 : 0;
    // The family comes from the request, the low bits from the loaded face. Asking for FF_SWISS
    // with VARIABLE_PITCH (0x22) and getting a scalable proportional face gives 0x20 | 1 | 2 | 4 =
    // 0x27.
    t.tmPitchAndFamily = static_cast<BYTE>((af.lf.lfPitchAndFamily & 0xF0) | (m.fixed_pitch ? 0 : TMPF_FIXED_PITCH) |
                                           (m.scalable ? TMPF_VECTOR | TMPF_TRUETYPE : 0));
    t.tmCharSet = af.lf.lfCharSet;
    *tm = t;
    return TRUE;
}

int GetTextFace(HDC hdc, int size, char* name) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc) return 0;
    ActiveFont af = active_font(*dc);
    // The name the program asked for, as the platform reports a font that it found; a
    // logical font without a name reports the family that answered.
    std::string face = face_of(af.lf);
    if (face.empty() && af.face) face = af.face->metrics().family;
    // Asked before `size` is looked at, so a caller may pass 0 with a null name to learn the room
    // it needs.
    if (!name) return static_cast<int>(face.size()) + 1;
    if (size <= 0) return 0;
    // Shortened by whole characters until name and NUL fit: "Arial" with a size of 4 becomes "Ari"
    // and returns 3. A size of 1 leaves just the NUL and returns 0.
    std::string cut = face;
    while (cut.size() + 1 > static_cast<std::size_t>(size)) cut = vb::substr_chars(cut, 0, vb::char_count(cut) - 1);
    std::memcpy(name, cut.data(), cut.size());
    name[cut.size()] = '\0';
    return static_cast<int>(cut.size());
}

BOOL GetTextExtentPoint32(HDC hdc, std::string_view text, int count, SIZE* size) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc || !size || count < 0) return FALSE;
    ActiveFont af = active_font(*dc);
    if (!af.face) return FALSE;
    std::u32string s = chars_of(text, count);
    int w = 0;
    // Adds up and caps the advances as pen_of does, so the measured width equals the drawn one
    // when no `dx` is given.
    for (char32_t c : s) w = std::min(w + af.face->advance(c), max_extent);
    size->cx = w;
    size->cy = af.face->metrics().height;
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, std::string_view text, SIZE* size) {
    return GetTextExtentPoint32(dc, text, static_cast<int>(std::min<std::size_t>(vb::char_count(text), 0x7FFFFFFF)), size);
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, INT* widths) {
    DcObject* dc = detail::find_dc(hdc);
    // The upper bound also lets the loop below end, as `c` can never wrap past the largest UINT.
    // `widths` needs last - first + 1 entries, 26 for 65 to 90.
    if (!dc || !widths || last < first || last > 0x10FFFF) return FALSE;
    ActiveFont af = active_font(*dc);
    if (!af.face) return FALSE;
    for (UINT c = first; c <= last; ++c) widths[c - first] = af.face->advance(static_cast<char32_t>(c));
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc) return GDI_ERROR;
    UINT old = dc->text_align;
    // Bits outside TA_MASK are dropped, so GetTextAlign may return less than was set.
    dc->text_align = align & TA_MASK;
    return old;
}

UINT GetTextAlign(HDC hdc) {
    DcObject* dc = detail::find_dc(hdc);
    return dc ? dc->text_align : GDI_ERROR;
}

BOOL TextOut(HDC dc, int x, int y, std::string_view text, int count) {
    return text_out(dc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL TextOut(HDC dc, int x, int y, std::string_view text) {
    return text_out(dc, x, y, 0, nullptr, text, static_cast<long>(vb::char_count(text)), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, std::string_view text, UINT count,
                const INT* dx) {
    // Capped because text_out refuses negative counts: where long has 32 bits, 0xFFFFFFFF would
    // arrive as -1 and fail instead of taking the whole text.
    return text_out(dc, x, y, options, rect, text, static_cast<long>(std::min<UINT>(count, 0x7FFFFFFF)), dx);
}

// Lays the text out once, then either reports its size or draws it line by line. Measuring returns
// before any drawing, and drawing never changes the caller's rectangle.
int DrawText(HDC hdc, std::string_view text, int count, RECT* rect, UINT format) {
    DcObject* dc = detail::find_dc(hdc);
    if (!dc || !rect) return 0;
    ActiveFont af = active_font(*dc);
    if (!af.face) return 0;
    SizedFont& font = *af.face;
    const auto& m = font.metrics();
    std::u32string s = chars_of(text, count < 0 ? -1 : count);

    const bool measuring = (format & DT_CALCRECT) != 0;
    const bool single = (format & DT_SINGLELINE) != 0;
    const int line_height = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);

    text_detail::LayoutOptions o;
    o.format = format;
    o.width = saturate(static_cast<long long>(rect->right) - rect->left);
    o.height = saturate(static_cast<long long>(rect->bottom) - rect->top);
    o.line_height = line_height;
    // Tab stops lie eight average characters apart; the floor of 1 keeps the distance above zero
    // for a font that reports no average width.
    o.tab_width = 8 * std::max(1, m.ave_char_width);
    o.measuring = measuring;
    o.advance = [&font](char32_t c) { return font.advance(c); };
    // How far a character's ink reaches to the right of its pen position, which can differ from
    // its advance; a glyph without pixels reaches 0.
    o.ink_right = [&font](char32_t c) {
        const auto& g = font.glyph(c);
        return g.width > 0 ? g.left + g.width : 0;
    };
    std::vector<LayoutLine> lines = text_detail::layout_text(s, o);

    const int text_height = static_cast<int>(std::min<long long>(static_cast<long long>(lines.size()) * line_height, max_extent));
    if (measuring) {
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, l.extent);
        rect->right = saturate(static_cast<long long>(rect->left) + widest);
        rect->bottom = saturate(static_cast<long long>(rect->top) + text_height);
        return text_height;
    }
    if (lines.empty()) return 0;

    // Drawing keeps to the platform's coordinate range (the results above do not).
    const RECT box{std::clamp<LONG>(rect->left, -max_coordinate, max_coordinate),
                   std::clamp<LONG>(rect->top, -max_coordinate, max_coordinate),
                   std::clamp<LONG>(rect->right, -max_coordinate, max_coordinate),
                   std::clamp<LONG>(rect->bottom, -max_coordinate, max_coordinate)};
    int y = box.top;
    // In a box 100 tall, a line of 16 starts 42 below the top. A line taller than the box starts
    // above it, and the clip removes what sticks out unless DT_NOCLIP is set.
    if (single && (format & DT_VCENTER))
        y = box.top + (box.bottom - box.top - line_height) / 2;
    else if (single && (format & DT_BOTTOM))
        y = box.bottom - line_height;

    const RECT clip = detail::to_device(*dc, box);
    RunStyle style;
    style.clip = (format & DT_NOCLIP) ? nullptr : &clip;
    style.glyphs = !(format & DT_PREFIXONLY);
    style.prefix_lines = !(format & DT_HIDEPREFIX) && !(format & DT_NOPREFIX);
    style.skip_tabs = (format & DT_EXPANDTABS) != 0;

    int line_y = y;
    // Lines run downwards, so the first one past the limit ends the loop. The 2^27 limit holds
    // without a clip too and keeps line_y from growing out of range.
    for (const auto& line : lines) {
        // Lines below the rectangle (or far past any surface) show nothing.
        if ((style.clip && line_y >= box.bottom) || line_y > max_coordinate) break;
        const int w = line.extent;
        int x = box.left;
        if (format & DT_CENTER)
            x = box.left + (box.right - box.left - w) / 2;
        else if (format & DT_RIGHT)
            x = box.right - w;
        const POINT dev = detail::to_device(*dc, x, line_y);
        // An empty line draws nothing but still takes up its height below.
        if (!line.chars.empty())
            draw_run(*dc, font, af.lf, line.chars.data(), line.chars.size(), line.pen, dev.x, dev.y, style);
        line_y += line_height;
    }
    if (single && (format & (DT_VCENTER | DT_BOTTOM))) {
        // Offset of the text's bottom from the rectangle's top, for the same box (100 - 16) / 2 +
        // 16 = 58. It uses the unclamped height, not the box that was drawn in.
        if (format & DT_VCENTER) return (o.height - line_height) / 2 + line_height;
        return o.height;
    }
    return text_height;
}

}  // namespace win
