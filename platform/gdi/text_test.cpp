/*
 * Tests text drawing, measuring and font handling by rendering into an in-memory bitmap and
 * reading the pixels back. Canvas owns the DC, the bitmap and the font chosen with use_font(); a
 * test selects a font, draws, then looks at ink(), px() or snapshot(), and calls clear() between
 * drawings that must not mix. White counts as "not drawn", so tests that read ink must draw in
 * another colour. Many expected values come from metrics() and text_width() on the same DC, so
 * they hold for the font selected at that moment and must be taken again after a font change.
 */
#include "platform/gdi/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"

namespace win {
namespace {

constexpr std::uint32_t white = 0xFFFFFFFFu;  // white with alpha 255, so drawing shows in alpha

// A memory DC over a top-down DIB section, filled with opaque white.
class Canvas {
public:
    Canvas(int w, int h, int bpp = 32) : w_(w), h_(h), bpp_(bpp) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        // The negative height puts row 0 first in memory, so px() finds row y at y * stride()
        // without flipping.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        dc_ = CreateCompatibleDC(HDC{});
        void* bits = nullptr;
        bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint8_t*>(bits);
        old_ = SelectObject(dc_, bmp_);
        // Has to come last, since it writes through bits_; ink() means something only if the
        // canvas starts out white.
        clear();
    }
    ~Canvas() {
        // Bitmap and font are taken out of the DC before they are deleted. The font part is
        // skipped when use_font() never ran, because old_font_ holds nothing to put back then.
        SelectObject(dc_, old_);
        if (font_) {
            SelectObject(dc_, old_font_);
            DeleteObject(font_);
        }
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    // Bytes per row, rounded up to a multiple of four as DIB rows require. At 24 bpp a width of 50
    // needs 150 bytes: (1200 + 31) / 32 is 38, times 4 gives 152.
    int stride() const { return ((w_ * bpp_ + 31) / 32) * 4; }
    void clear() {
        // Rows of 32-bit pixels have no padding, so the canvas is one run of w_ * h_ pixels. At 24
        // bpp the fill goes by stride() to take in the padding as well. Writing to memory directly
        // also means that no clip region of the DC limits it.
        if (bpp_ == 32)
            for (int i = 0; i < w_ * h_; ++i) std::memcpy(bits_ + i * 4, &white, 4);
        else
            std::memset(bits_, 0xFF, static_cast<std::size_t>(stride()) * h_);
    }
    // 0xAARRGGBB of a 32-bpp canvas; 24-bpp canvases answer with alpha 0.
    std::uint32_t px(int x, int y) const {
        const std::uint8_t* p = bits_ + static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) * (bpp_ / 8);
        // Bytes lie in the order blue, green, red, so 00 00 FF in memory reads as 0xFF0000, which
        // is red.
        std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (bpp_ == 32) v |= static_cast<std::uint32_t>(p[3]) << 24;
        return v;
    }
    // Alpha is masked off, so a pixel drawn in white does not count as ink even if its alpha
    // changed.
    bool inked(int x, int y) const { return (px(x, y) & 0xFFFFFFu) != 0xFFFFFFu; }
    // Bounding box of every pixel that is not white; empty when nothing was drawn.
    RECT ink() const {
        // Starts inside out, so the first inked pixel sets all four edges. Right and bottom are
        // exclusive: a lone pixel at (3,4) gives (3,4,4,5). With no ink, left stays at w_ and
        // right at 0, which the check after the loop turns into an empty rectangle.
        RECT r{w_, h_, 0, 0};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (inked(x, y)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.left >= r.right) return RECT{};
        return r;
    }
    // Row by row from the top, so pixel (x, y) is at y * width + x; tests that compare two
    // snapshots index them that way.
    std::vector<std::uint32_t> snapshot() const {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) out.push_back(px(x, y));
        return out;
    }
    // Selects the new font before deleting the previous one, so the font being deleted is no
    // longer in use by the DC.
    void use_font(const char* face, int height, int weight = FW_NORMAL, bool underline = false, bool strike = false) {
        HFONT f = CreateFont(height, 0, 0, 0, weight, 0, underline, strike, ANSI_CHARSET, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc_, f);
        if (font_) {
            DeleteObject(font_);
        } else {
            // Only the first call gets back the font the DC began with, and the destructor needs
            // that one; later calls get this class's own fonts.
            old_font_ = old;
        }
        font_ = f;
    }
    TEXTMETRIC metrics() const {
        TEXTMETRIC tm;
        GetTextMetrics(dc_, &tm);
        return tm;
    }
    int text_width(std::string_view s) const {
        SIZE sz;
        GetTextExtentPoint32(dc_, s, &sz);
        return sz.cx;
    }

private:
    int w_, h_, bpp_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    HFONT font_;
    HGDIOBJ old_font_;
    // Points into the memory of bmp_, so it is good only as long as that bitmap exists.
    std::uint8_t* bits_ = nullptr;
};

// Shared edges count as inside. The empty (0,0,0,0) from ink() is not inside a rectangle that
// starts at (10,10), so a drawing that left no ink fails such a check.
bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// The rectangle that DT_CALCRECT gives is the one that drawing the same text fills: the ink
// lies inside it and reaches close to its right and bottom edges.
TEST(DrawText, CalcRectIsTheRectangleTheDrawingFills) {
    struct Case {
        const char* face;
        int height;
        const char* text;
        UINT format;
        int width;
        int lines;
    };
    const Case cases[] = {
        {"Arial", -16, "Hello world, this text is wrapped", DT_WORDBREAK, 90, 3},
        {"Arial", -16, "Single line", DT_SINGLELINE, 300, 1},
        {"Arial", -16, "Centred line", DT_SINGLELINE | DT_CENTER, 300, 1},
        {"Arial", -16, "A long caption that does not fit", DT_SINGLELINE | DT_END_ELLIPSIS, 90, 1},
        {"Arial", -16, "Long caption words that do not fit", DT_SINGLELINE | DT_WORD_ELLIPSIS, 100, 1},
        {"Arial", -16, "&File and &Edit", DT_SINGLELINE, 300, 1},
        {"Arial", -16, "Two\r\nlines here", 0, 300, 2},
        {"Arial", -16, "Wrapped && prefixed &text here", DT_WORDBREAK | DT_CENTER, 80, 3},
        {"Tahoma", -11, "Tahoma wraps at spaces too", DT_WORDBREAK, 60, 3},
        {"MS Sans Serif", -11, "Bitmap font &caption", DT_SINGLELINE, 300, 1},
        {"MS Sans Serif", -11, "Bitmap font wrapped text", DT_WORDBREAK, 50, 4},
        {"Times New Roman", -20, "Serif text", DT_SINGLELINE | DT_RIGHT, 200, 1},
        // Accented capitals and the cedilla stay inside the cell too.
        {"Arial", -16, "ÂNGULO Å ÇÃO ção_", DT_SINGLELINE, 300, 1},
        {"Arial", -11, "LANÇAMENTO ÉÚÓ", DT_SINGLELINE, 300, 1},
        {"Tahoma", -11, "Lançamento Único", DT_SINGLELINE, 300, 1},
        {"Verdana", -13, "Ações ÂÊÔ", DT_SINGLELINE, 300, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + ": " + c.text);
        Canvas cv(400, 160);
        cv.use_font(c.face, c.height);
        const TEXTMETRIC tm = cv.metrics();
        // Zero height on purpose: DT_CALCRECT has to supply the bottom. A width of 90 gives
        // (10,10,100,10) going in, and only the right and bottom edges may move.
        RECT r{10, 10, 10 + c.width, 10};
        const int h = DrawText(cv.dc(), c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(h, c.lines * tm.tmHeight);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 10);
        EXPECT_EQ(r.bottom - r.top, h);
        // Plain text may widen the rectangle, but text shortened with an ellipsis has to stay
        // within the width it was given.
        if (c.format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
            EXPECT_LE(r.right - r.left, c.width);
        }

        // DT_NOCLIP lets stray ink show. With clipping on, nothing could land outside the
        // rectangle and the containment check below would prove nothing.
        EXPECT_EQ(DrawText(cv.dc(), c.text, -1, &r, c.format | DT_NOCLIP), h);
        const RECT ink = cv.ink();
        EXPECT_TRUE(inside(ink, r)) << "ink " << str(ink) << " rect " << str(r);
        // The slack allows for blank space in the cell: the last letter's right-hand bearing here,
        // then the descent under text without descenders, then the room above the letters.
        EXPECT_LE(r.right - ink.right, 4) << "ink " << str(ink) << " rect " << str(r);
        EXPECT_LE(r.bottom - ink.bottom, tm.tmDescent + 1) << "ink " << str(ink) << " rect " << str(r);
        EXPECT_LE(ink.top - r.top, tm.tmInternalLeading + 4) << "ink " << str(ink) << " rect " << str(r);
    }
}

// The same promise over many made-up texts, fonts, widths and flag sets (a fixed seed, so
// every run checks the same cases). Only a letter's own overhang left of its pen (Tahoma's
// "Â" by a pixel, a "j" by more) may leave the rectangle, as it does on the platform: the
// texts here have no "j".
TEST(DrawText, CalcRectHoldsTheDrawingForManyTexts) {
    std::mt19937 rng(2012);
    const char* faces[] = {"Arial", "Tahoma", "MS Sans Serif", "Times New Roman", "Courier New", "Verdana"};
    // The mix aims at the special cases: prefix marks, a doubled ampersand, tabs, line breaks,
    // runs of spaces, multi-byte letters and a word too long for narrow rectangles.
    const char* words[] = {"ab", "Lançamento", "de", "&despesas", "R$", "1.234,56", "ÂÇÃO", "&&", "\t",
                           "\r\n", " ", "  ", "gpy_", "W", "x", "Supercalifragilistic"};
    const UINT flags[] = {DT_WORDBREAK, DT_SINGLELINE, DT_CENTER, DT_RIGHT, DT_END_ELLIPSIS,
                          DT_WORD_ELLIPSIS, DT_NOPREFIX, DT_EXPANDTABS, DT_PATH_ELLIPSIS, DT_EDITCONTROL};
    Canvas cv(420, 220);
    for (int i = 0; i < 300; ++i) {
        cv.use_font(faces[rng() % 6], -(8 + static_cast<int>(rng() % 14)), rng() % 2 ? FW_BOLD : FW_NORMAL);
        std::string text;
        // Zero to six pieces, so empty text comes up as well.
        for (int n = rng() % 7; n > 0; --n) {
            text += words[rng() % 16];
            if (rng() % 2) text += " ";
        }
        UINT format = 0;
        for (UINT f : flags)
            if (rng() % 3 == 0) format |= f;
        // Centre and right are rival alignments; when both come up, centre is kept.
        if (format & DT_CENTER) format &= ~DT_RIGHT;
        // Widths run from 20 to 219, so the right edge is at most 239. The canvas is 420 wide,
        // which leaves room for ink beyond the rectangle to be seen.
        RECT r{20, 10, 20 + 20 + static_cast<int>(rng() % 200), 10};
        const int h = DrawText(cv.dc(), text, -1, &r, format | DT_CALCRECT);
        cv.clear();
        ASSERT_EQ(DrawText(cv.dc(), text, -1, &r, format | DT_NOCLIP), h) << text << " " << format;
        const RECT ink = cv.ink();
        // Empty or blank text leaves no ink, and the (0,0,0,0) reported then would wrongly count
        // as outside a rectangle that starts at (20,10).
        if (ink.right > ink.left) {
            EXPECT_TRUE(inside(ink, RECT{r.left - 1, r.top, r.right, r.bottom}))
                << text << " " << format << " ink " << str(ink) << " rect " << str(r);
        }
    }
}

TEST(DrawText, WordBreakSplitsAtSpacesAndHandlesOverLongWords) {
    Canvas cv(300, 200);
    cv.use_font("Arial", -16);
    const TEXTMETRIC tm = cv.metrics();
    const int two_words = cv.text_width("alpha beta");
    // Room for "alpha beta" but not for the third word.
    RECT r{0, 0, two_words, 0};
    EXPECT_EQ(DrawText(cv.dc(), "alpha beta gamma", -1, &r, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
    // The space at the break is not part of the line's width, or the right edge would lie beyond
    // two_words.
    EXPECT_EQ(r.right, two_words);
    // One pixel less and "beta" moves down; "beta gamma" does not fit either, so each word takes a
    // line of its own.
    r = RECT{0, 0, two_words - 1, 0};
    EXPECT_EQ(DrawText(cv.dc(), "alpha beta gamma", -1, &r, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);

    // A word wider than the rectangle: measuring widens the rectangle to the word ...
    const int word = cv.text_width("Supercalifragilistic");
    r = RECT{0, 0, 40, 0};
    EXPECT_EQ(DrawText(cv.dc(), "Supercalifragilistic", -1, &r, DT_WORDBREAK | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(r.right, word);
    // ... drawing keeps it whole on one line, cut by the rectangle ...
    r = RECT{10, 10, 50, 190};
    EXPECT_EQ(DrawText(cv.dc(), "Supercalifragilistic", -1, &r, DT_WORDBREAK), tm.tmHeight);
    RECT ink = cv.ink();
    EXPECT_EQ(ink.right, 50);
    EXPECT_LE(ink.bottom - ink.top, tm.tmHeight);
    // ... and the edit-control style breaks it between letters, every piece inside.
    cv.clear();
    const int h = DrawText(cv.dc(), "Supercalifragilistic", -1, &r, DT_WORDBREAK | DT_EDITCONTROL | DT_NOCLIP);
    EXPECT_GE(h, 3 * tm.tmHeight);
    ink = cv.ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 50);
    EXPECT_GT(ink.bottom - ink.top, 2 * tm.tmHeight);
    // Measuring has to break the word at the same letters as drawing did, hence the same height.
    // Unlike plain DT_WORDBREAK above, it must not widen the rectangle to the whole word.
    RECT measured{10, 10, 50, 10};
    EXPECT_EQ(DrawText(cv.dc(), "Supercalifragilistic", -1, &measured, DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT), h);
    EXPECT_LE(measured.right, 50);
}

// Works out the expected cut from measured widths, then requires the ellipsis drawing to match,
// pixel for pixel, a plain drawing of the text cut that way.
TEST(DrawText, EllipsisShowsTheLongestStartThatFits) {
    Canvas cv(300, 40);
    cv.use_font("Arial", -16);
    const std::string text = "Lancamentos de despesas";
    const int width = 100;
    // The expected cut: the most characters that fit with "..." after them.
    std::string shown;
    // Goes from the longest start down, so the first that fits is the longest. The text is plain
    // ASCII because substr() cuts bytes, which could split a multi-byte letter.
    for (std::size_t k = text.size(); k > 0; --k) {
        if (cv.text_width(text.substr(0, k)) + cv.text_width("...") <= width) {
            shown = text.substr(0, k) + "...";
            break;
        }
    }
    ASSERT_FALSE(shown.empty());
    RECT r{0, 0, width, 30};
    DrawText(cv.dc(), text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    const auto with_ellipsis = cv.snapshot();
    EXPECT_LE(cv.ink().right, width);
    cv.clear();
    // Wide enough that the shortened text is not cut again; left and top are unchanged so that the
    // two snapshots line up.
    r = RECT{0, 0, 300, 30};
    DrawText(cv.dc(), shown, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(cv.snapshot(), with_ellipsis) << shown;
}

TEST(DrawText, PrefixUnderlinesTheMarkedLetter) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -16);
    const TEXTMETRIC tm = cv.metrics();
    RECT r{5, 5, 195, 35};
    DrawText(cv.dc(), "File", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    const auto plain = cv.snapshot();
    cv.clear();
    DrawText(cv.dc(), "F&ile", -1, &r, DT_SINGLELINE);
    const auto marked = cv.snapshot();
    // Every difference is the underline below the "i", under the baseline.
    const int i_left = 5 + cv.text_width("F"), i_right = 5 + cv.text_width("Fi");
    // Counted because the checks inside the loop would all pass if the two drawings were the same.
    int differences = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (plain[y * 200 + x] != marked[y * 200 + x]) {
                ++differences;
                EXPECT_GE(x, i_left);
                EXPECT_LT(x, i_right);
                EXPECT_GE(y, 5 + tm.tmAscent);
                EXPECT_LT(y, 5 + tm.tmHeight);
            }
    // At least one pixel for each column of the letter's advance, so the mark is no shorter than
    // one full row under the "i".
    EXPECT_GE(differences, i_right - i_left);

    // DT_PREFIXONLY draws the mark and nothing else.
    cv.clear();
    DrawText(cv.dc(), "F&ile", -1, &r, DT_SINGLELINE | DT_PREFIXONLY);
    const RECT only = cv.ink();
    // The mark spans the letter's whole advance, bearings included, so its edges match the
    // measured widths exactly.
    EXPECT_EQ(only.left, i_left);
    EXPECT_EQ(only.right, i_right);
    EXPECT_GE(only.top, 5 + tm.tmAscent);

    // "&&" is one ampersand; DT_HIDEPREFIX keeps the mark out of sight.
    cv.clear();
    DrawText(cv.dc(), "A&&B", -1, &r, DT_SINGLELINE);
    const auto doubled = cv.snapshot();
    cv.clear();
    DrawText(cv.dc(), "A&B", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(cv.snapshot(), doubled);
    cv.clear();
    // Must equal the drawing of "File": the ampersand is still removed from the text, though no
    // line appears.
    DrawText(cv.dc(), "F&ile", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(cv.snapshot(), plain);
}

TEST(TextOut, TextColourOnTransparentBackgroundLeavesAlphaZero) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -20);
    SetBkMode(cv.dc(), TRANSPARENT);
    SetTextColor(cv.dc(), RGB(255, 0, 0));
    ASSERT_TRUE(TextOut(cv.dc(), 5, 5, "Hello"));
    int full = 0, touched = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint32_t p = cv.px(x, y);
            // Compares alpha too, so a pixel that was written counts even if its colour came out
            // white: it would be 0x00FFFFFF, not 0xFFFFFFFF.
            if (p == white) continue;
            ++touched;
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            EXPECT_EQ(p >> 24, 0u);   // drawn pixels get alpha 0
            EXPECT_EQ(r, 255);        // red over white keeps its red ...
            EXPECT_EQ(g, b);          // ... and loses green and blue alike
            if (p == 0x00FF0000u) ++full;
        }
    // Without these minimums a call that drew nothing would pass. The second one asks for solid
    // red, not just blended edges.
    EXPECT_GT(touched, 50);
    EXPECT_GT(full, 10);
}

TEST(TextOut, OpaqueBackgroundFillsTheCell) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -16);
    SetBkMode(cv.dc(), OPAQUE);
    SetBkColor(cv.dc(), RGB(0, 0, 255));
    SetTextColor(cv.dc(), RGB(255, 255, 0));
    SIZE sz;
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc(), "Hi you", &sz));
    ASSERT_TRUE(TextOut(cv.dc(), 7, 3, "Hi you"));
    // The fill has to match the measured extent exactly, from (7,3) to the extent's far corner,
    // with no margin around it.
    EXPECT_EQ(cv.ink(), (RECT{7, 3, 7 + sz.cx, 3 + sz.cy}));
    // Blends of yellow and blue cannot give white: as red and green rise, blue falls. Any white
    // pixel here is therefore one the fill missed.
    for (int y = 3; y < 3 + sz.cy; ++y)
        for (int x = 7; x < 7 + sz.cx; ++x) EXPECT_NE(cv.px(x, y) & 0xFFFFFFu, 0xFFFFFFu);
    // One pixel in from the cell's corner, clear of the letters. RGB(0,0,255) is 0x00FF0000 as a
    // COLORREF, but px() puts red high and blue low, hence 0x000000FF.
    EXPECT_EQ(cv.px(8, 4), 0x000000FFu);  // background blue, alpha 0
}

TEST(TextOut, BitmapFontIsCrisp) {
    Canvas cv(200, 30);
    cv.use_font("MS Sans Serif", -11);
    const TEXTMETRIC tm = cv.metrics();
    // A height of -11 asks for 11 pixels without the internal leading; the 2 pixels of leading
    // bring the cell to 13, and an ascent of 11 leaves 2 for the descent.
    EXPECT_EQ(tm.tmHeight, 13);
    EXPECT_EQ(tm.tmAscent, 11);
    EXPECT_EQ(tm.tmInternalLeading, 2);
    EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    SetBkMode(cv.dc(), TRANSPARENT);
    SetTextColor(cv.dc(), RGB(0, 0, 0));
    TextOut(cv.dc(), 2, 2, "Salvar");
    int inked = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (cv.inked(x, y)) {
                ++inked;
                // Each inked pixel is pure black with alpha 0; a smoothed edge would show up as
                // grey.
                EXPECT_EQ(cv.px(x, y), 0u);
            }
    EXPECT_GT(inked, 20);
}

TEST(DrawText, ClipsToItsRectangleUnlessNoClip) {
    Canvas cv(300, 40);
    cv.use_font("Arial", -16);
    RECT r{10, 5, 40, 35};
    DrawText(cv.dc(), "A rather wide text", -1, &r, DT_SINGLELINE);
    RECT ink = cv.ink();
    EXPECT_TRUE(inside(ink, r)) << str(ink);
    // Ink close to the right edge shows that the rectangle cut the text, rather than the text
    // ending early.
    EXPECT_GT(ink.right, 35);
    cv.clear();
    DrawText(cv.dc(), "A rather wide text", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(cv.ink().right, 60);

    // The DC's clip region holds too.
    cv.clear();
    // The clip region stays on the DC for later calls, so this part comes last.
    IntersectClipRect(cv.dc(), 0, 0, 30, 40);
    TextOut(cv.dc(), 5, 5, "A rather wide text");
    ink = cv.ink();
    EXPECT_LE(ink.right, 30);
    EXPECT_GT(ink.right, 20);
}

TEST(TextOut, ExtTextOutOpaqueAndClipped) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -16);
    // The background mode is transparent, yet the rectangle must still be filled: ETO_OPAQUE
    // decides that by itself, using the background colour.
    SetBkMode(cv.dc(), TRANSPARENT);
    SetBkColor(cv.dc(), RGB(0, 255, 0));
    RECT r{20, 5, 50, 30};
    // The text starts at x = 10, ten pixels left of the rectangle, so without ETO_CLIPPED its
    // first letter would leave ink outside.
    ASSERT_TRUE(ExtTextOut(cv.dc(), 10, 8, ETO_OPAQUE | ETO_CLIPPED, &r, "Wide words", 10, nullptr));
    EXPECT_EQ(cv.ink(), r);  // the fill covers the rectangle and the text stays in it
    EXPECT_EQ(cv.px(49, 29), 0x0000FF00u);
    // Given advances place each character.
    cv.clear();
    const INT dx[] = {30, 30};
    // The first advance puts the second "l" at x = 30, far beyond its natural place; the second
    // advance has no letter after it to move.
    ExtTextOut(cv.dc(), 0, 0, 0, nullptr, "ll", 2, dx);
    RECT ink = cv.ink();
    EXPECT_GE(ink.right, 30);
    EXPECT_LT(ink.left, 10);
}

TEST(TextOut, AlignmentAndCurrentPosition) {
    Canvas cv(300, 80);
    cv.use_font("Arial", -16);
    const TEXTMETRIC tm = cv.metrics();
    EXPECT_EQ(GetTextAlign(cv.dc()), TA_LEFT | TA_TOP);
    EXPECT_EQ(SetTextAlign(cv.dc(), TA_RIGHT | TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(cv.dc()), TA_RIGHT | TA_BASELINE);
    // Capitals with upright stems and no descenders, so the ink ends near the reference point on
    // the right and stands on the baseline.
    TextOut(cv.dc(), 150, 40, "HIH");
    RECT ink = cv.ink();
    EXPECT_LE(ink.right, 150);
    EXPECT_GE(ink.right, 146);
    // The baseline is at y = 40 and the bottom edge is exclusive, so ink resting on it ends at 40,
    // give or take a pixel.
    EXPECT_LE(ink.bottom, 41);
    EXPECT_GE(ink.bottom, 39);

    cv.clear();
    SetTextAlign(cv.dc(), TA_CENTER | TA_BOTTOM);
    const int w = cv.text_width("HIH");
    TextOut(cv.dc(), 150, 60, "HIH");
    ink = cv.ink();
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 150, 2);
    // The cell's bottom is at 60, which puts the baseline tmDescent higher; capitals end there.
    EXPECT_LE(ink.bottom, 60 - tm.tmDescent + 1);

    // TA_UPDATECP: the text starts at the current position and moves it along.
    SetTextAlign(cv.dc(), TA_UPDATECP);
    // SetTextAlign() replaces the whole setting, and TA_LEFT and TA_TOP are zero, so passing
    // TA_UPDATECP alone also ends the centred, bottom-aligned mode.
    MoveToEx(cv.dc(), 10, 10, nullptr);
    // The coordinates given are ignored in this mode; 999 lies far off the canvas, so using it
    // would spoil the final position.
    TextOut(cv.dc(), 999, 999, "AB");
    TextOut(cv.dc(), 999, 999, "C");
    POINT cp;
    GetCurrentPositionEx(cv.dc(), &cp);
    EXPECT_EQ(cp.x, 10 + cv.text_width("AB") + cv.text_width("C"));
    EXPECT_EQ(cp.y, 10);
    EXPECT_GT(w, 0);
}

TEST(TextOut, ViewportOriginMovesText) {
    Canvas cv(200, 80);
    cv.use_font("Arial", -16);
    SetViewportOrgEx(cv.dc(), 40, 20, nullptr);
    TextOut(cv.dc(), 0, 0, "X");
    RECT ink = cv.ink();
    EXPECT_GE(ink.left, 40);
    EXPECT_GE(ink.top, 20);
    EXPECT_LT(ink.right, 60);
    cv.clear();
    RECT r{0, 0, 30, 30};
    // The rectangle is in logical coordinates while ink() reads bitmap pixels: (0,0,30,30) moved
    // by (40,20) becomes (40,20,70,50), and the clipping has to move with it.
    DrawText(cv.dc(), "Xylophone", -1, &r, DT_SINGLELINE);
    ink = cv.ink();
    EXPECT_TRUE(inside(ink, RECT{40, 20, 70, 50})) << str(ink);
}

TEST(TextMetrics, ExtentsAndWidths) {
    Canvas cv(10, 10);
    cv.use_font("Arial", -16);
    const TEXTMETRIC tm = cv.metrics();
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 3);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_TRUETYPE, TMPF_TRUETYPE);

    // Filled with 99 so that a call which succeeds without writing the size would be noticed.
    SIZE sz{99, 99};
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc(), "", 0, &sz));
    EXPECT_EQ(sz, (SIZE{0, tm.tmHeight}));
    INT widths[2];
    ASSERT_TRUE(GetCharWidth32(cv.dc(), 'a', 'b', widths));
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc(), "ab", &sz));
    EXPECT_EQ(sz.cx, widths[0] + widths[1]);
    // Counts are characters: "çã" is two of them in four bytes.
    ASSERT_TRUE(GetTextExtentPoint32(cv.dc(), "çãx", 2, &sz));
    SIZE two;
    GetTextExtentPoint32(cv.dc(), "çã", &two);
    EXPECT_EQ(sz.cx, two.cx);
    // A count of -1 is refused here, whereas DrawText() takes it to mean the whole text.
    EXPECT_FALSE(GetTextExtentPoint32(cv.dc(), "ab", -1, &sz));
    // Control characters the font has no glyph for take no room (and draw no box).
    EXPECT_EQ(cv.text_width("a\tb\r\n"), cv.text_width("ab"));

    char face[LF_FACESIZE];
    // The result leaves out the terminator when a buffer is filled, but a null buffer asks for the
    // size needed, terminator included: 5 against 6. A buffer of 3 holds "Ar" and its terminator,
    // so that call returns 2.
    EXPECT_EQ(GetTextFace(cv.dc(), LF_FACESIZE, face), 5);
    EXPECT_STREQ(face, "Arial");
    EXPECT_EQ(GetTextFace(cv.dc(), 0, nullptr), 6);
    EXPECT_EQ(GetTextFace(cv.dc(), 3, face), 2);
    EXPECT_STREQ(face, "Ar");

    // The average width is the one the screens' fonts state (lower-case letters weighted by
    // frequency), which sets the tab stops: Arial 8 and 12 points.
    cv.use_font("Arial", -11);
    EXPECT_EQ(cv.metrics().tmAveCharWidth, 5);
    cv.use_font("Arial", -16);
    EXPECT_EQ(cv.metrics().tmAveCharWidth, 7);

    // Bold is wider than regular.
    const int regular = cv.text_width("Bold text");
    cv.use_font("Arial", -16, FW_BOLD);
    EXPECT_GT(cv.text_width("Bold text"), regular);
    EXPECT_EQ(cv.metrics().tmWeight, FW_BOLD);
}

TEST(Fonts, LogicalFontRoundTripAndHeights) {
    LOGFONT lf;
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    lf.lfEscapement = 900;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT f = CreateFontIndirect(&lf);
    ASSERT_TRUE(f);
    EXPECT_EQ(GetObjectType(f), OBJ_FONT);
    LOGFONT back;
    ASSERT_EQ(GetObject(f, sizeof(LOGFONT), &back), static_cast<int>(sizeof(LOGFONT)));
    // Compares the entire structure, so the font must hand back the fields as they were given, not
    // values adjusted to the face that was found.
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof(LOGFONT)), 0);
    EXPECT_TRUE(DeleteObject(f));
    EXPECT_FALSE(DeleteObject(f));
    EXPECT_EQ(GetObject(f, sizeof(LOGFONT), &back), 0);

    // Positive heights are cell heights.
    Canvas cv(10, 10);
    cv.use_font("Arial", 20);
    EXPECT_NEAR(cv.metrics().tmHeight, 20, 1);
    cv.use_font("Times New Roman", -20);
    EXPECT_EQ(cv.metrics().tmHeight - cv.metrics().tmInternalLeading, 20);
}

TEST(Fonts, StockFontsAreTheDialogFont) {
    Canvas cv(10, 10);
    for (int stock : {DEFAULT_GUI_FONT, ANSI_VAR_FONT}) {
        HGDIOBJ f = GetStockObject(stock);
        ASSERT_TRUE(f) << stock;
        // Selected directly and not through use_font(), which would make Canvas the owner and have
        // it delete the stock font.
        SelectObject(cv.dc(), f);
        char face[LF_FACESIZE] = {};
        GetTextFace(cv.dc(), LF_FACESIZE, face);
        EXPECT_STREQ(face, "MS Sans Serif") << stock;
        EXPECT_EQ(cv.metrics().tmHeight, 13) << stock;
        EXPECT_TRUE(DeleteObject(f));  // stock objects stay
        EXPECT_EQ(GetObjectType(f), OBJ_FONT);
    }
}

TEST(Fonts, UnderlineAndStrikeOutLinesSpanTheText) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -16);
    const TEXTMETRIC tm = cv.metrics();
    const int w = cv.text_width("under");
    TextOut(cv.dc(), 10, 5, "under");
    const auto plain = cv.snapshot();
    // The first pass tests the underline alone, the second the strike-out alone.
    for (bool strike : {false, true}) {
        cv.clear();
        cv.use_font("Arial", -16, FW_NORMAL, !strike, strike);
        TextOut(cv.dc(), 10, 5, "under");
        const auto lined = cv.snapshot();
        // Some row gains a full run of ink across the text's width.
        bool found = false;
        for (int y = 0; y < 40 && !found; ++y) {
            // Counts pixels that are inked and differ from the plain drawing. Where a letter
            // already has the line's colour nothing changes, hence the slack of 6 below.
            int run = 0;
            for (int x = 10; x < 10 + w; ++x)
                if ((lined[y * 200 + x] & 0xFFFFFF) != 0xFFFFFF && lined[y * 200 + x] != plain[y * 200 + x]) ++run;
            if (run >= w - 6) {
                found = true;
                // The baseline tells the two apart: a strike-out runs above it, an underline
                // below.
                if (strike) {
                    EXPECT_LT(y, 5 + tm.tmAscent);
                } else {
                    EXPECT_GE(y, 5 + tm.tmAscent);
                }
            }
        }
        EXPECT_TRUE(found) << (strike ? "strike-out" : "underline");
    }
}

TEST(TextOut, DrawsOnTwentyFourBitTargets) {
    Canvas cv(100, 30, 24);
    cv.use_font("Arial", -16);
    SetBkMode(cv.dc(), TRANSPARENT);
    SetTextColor(cv.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(TextOut(cv.dc(), 2, 2, "Blue"));
    RECT ink = cv.ink();
    EXPECT_GT(ink.right - ink.left, 20);
    bool full = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) full |= cv.px(x, y) == 0x0000FFu;
    EXPECT_TRUE(full);
}

TEST(DrawText, LabelsDrawnAgainRenderNoGlyphs) {
    Canvas cv(200, 40);
    cv.use_font("Arial", -15);
    RECT r{0, 0, 200, 40};
    DrawText(cv.dc(), "Saldo das contas", -1, &r, DT_SINGLELINE | DT_VCENTER);
    // Taken after the first drawing, which may have to render every letter. Later drawings and
    // measurements must leave the counter where it is.
    const auto rendered = font_detail::glyphs_rendered();
    for (int i = 0; i < 3; ++i) {
        cv.clear();
        // DT_CALCRECT rewrites the rectangle, so each round starts from a new copy; otherwise the
        // next drawing would be centred in a smaller box.
        RECT again = r;
        DrawText(cv.dc(), "Saldo das contas", -1, &again, DT_SINGLELINE | DT_VCENTER);
        DrawText(cv.dc(), "Saldo das contas", -1, &again, DT_SINGLELINE | DT_CALCRECT);
    }
    EXPECT_EQ(font_detail::glyphs_rendered(), rendered);
}

TEST(DrawText, ResultsAndPlacement) {
    Canvas cv(200, 100);
    cv.use_font("Arial", -16);
    // With a line height of 18, for example, centring in 100 gives an offset of 41 and a result of
    // 59, while bottom alignment gives 100.
    const int lh = cv.metrics().tmHeight;
    RECT r{0, 0, 200, 100};
    // Vertical centring and bottom alignment on one line: the result is the offset of the
    // text's bottom from the top.
    EXPECT_EQ(DrawText(cv.dc(), "Mid", -1, &r, DT_SINGLELINE | DT_VCENTER), (100 - lh) / 2 + lh);
    EXPECT_EQ(DrawText(cv.dc(), "Low", -1, &r, DT_SINGLELINE | DT_BOTTOM), 100);
    // Without DT_SINGLELINE the vertical flags have no effect.
    cv.clear();
    // A result of just one line height means that the text stayed at the top.
    EXPECT_EQ(DrawText(cv.dc(), "Top", -1, &r, DT_VCENTER), lh);
    EXPECT_LT(cv.ink().bottom, lh + 1);
    // Empty text: nothing drawn, nothing measured.
    cv.clear();
    RECT e{5, 5, 50, 50};
    EXPECT_EQ(DrawText(cv.dc(), "", -1, &e, DT_CALCRECT), 0);
    EXPECT_EQ(e, (RECT{5, 5, 5, 5}));
    EXPECT_EQ(DrawText(cv.dc(), "", -1, &r, 0), 0);
    EXPECT_EQ(cv.ink(), RECT{});
    // A count cuts the text by characters.
    RECT a{0, 0, 200, 0}, b{0, 0, 200, 0};
    // "ação" is four characters but six bytes, so a count taken as bytes would stop in the middle
    // of the "ã".
    DrawText(cv.dc(), "ação final", 4, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(cv.dc(), "ação", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(a, b);
    // DT_EXTERNALLEADING adds the font's external leading to every line.
    cv.use_font("Times New Roman", -16);
    const TEXTMETRIC times = cv.metrics();
    // If the font had no external leading, the two heights below would be equal and the flag would
    // go untested.
    ASSERT_GT(times.tmExternalLeading, 0);
    RECT plain{0, 0, 200, 0}, led{0, 0, 200, 0};
    DrawText(cv.dc(), "one\ntwo\nthree", -1, &plain, DT_CALCRECT);
    DrawText(cv.dc(), "one\ntwo\nthree", -1, &led, DT_CALCRECT | DT_EXTERNALLEADING);
    EXPECT_EQ(plain.bottom, 3 * times.tmHeight);
    // Three leadings for three lines: the last line gets one too.
    EXPECT_EQ(led.bottom, 3 * (times.tmHeight + times.tmExternalLeading));
    cv.use_font("Arial", -16);
    // Expanded tabs reach the stops eight average characters apart.
    RECT t{0, 0, 400, 0};
    DrawText(cv.dc(), "a\tb", -1, &t, DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE);
    // The "a" ends before the first stop, so "b" starts right on it. With an average width of 7
    // that stop is at 56.
    EXPECT_EQ(t.right, 8 * cv.metrics().tmAveCharWidth + cv.text_width("b"));
}

TEST(DrawText, ExtremeInputsStayInBounds) {
    Canvas cv(50, 20);
    cv.use_font("Arial", -12);
    const std::string long_text(200000, 'W');
    RECT r{0, 0, 50, 20};
    EXPECT_GT(DrawText(cv.dc(), long_text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS), 0);
    // Only 10 pixels remain up to the largest coordinate, yet the long word widens the rectangle,
    // so the right edge has to stop at INT32_MAX and not wrap round.
    r = RECT{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX};
    EXPECT_GT(DrawText(cv.dc(), long_text, -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
    EXPECT_EQ(r.right, INT32_MAX);
    // This width is 4294967295, more than a 32-bit signed integer holds, so centring has to
    // calculate in a wider type.
    r = RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_GT(DrawText(cv.dc(), "a b c", -1, &r, DT_CENTER | DT_WORDBREAK), 0);
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "line\n";
    r = RECT{0, 0, 50, 20};
    EXPECT_GT(DrawText(cv.dc(), lines, -1, &r, DT_NOCLIP), 0);
    // A logical font of absurd size still measures and draws.
    cv.use_font("Arial", -2000000000);
    SIZE sz;
    EXPECT_TRUE(GetTextExtentPoint32(cv.dc(), "W", &sz));
    EXPECT_GT(sz.cy, 100);
    EXPECT_TRUE(TextOut(cv.dc(), -5, -5, "W"));
}

// Null, stale and wrong-kind handles fail the way the platform does and touch nothing.
TEST(TextHandles, BadHandlesFailWithoutHarm) {
    HDC stale = CreateCompatibleDC(HDC{});
    ASSERT_TRUE(stale);
    ASSERT_TRUE(DeleteDC(stale));
    HFONT font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // A live handle value of another kind: it carries the font's id in an HDC, so a mere check
    // that the id exists would not reject it.
    const HDC wrong_kind{font.id};
    for (HDC dc : {HDC{}, stale, wrong_kind}) {
        RECT r{0, 0, 100, 100};
        SIZE sz;
        TEXTMETRIC tm;
        char face[LF_FACESIZE];
        INT w[1];
        EXPECT_EQ(DrawText(dc, "text", -1, &r, 0), 0);
        EXPECT_EQ(DrawText(dc, "text", -1, &r, DT_CALCRECT), 0);
        // A failed DT_CALCRECT leaves the caller's rectangle as it was.
        EXPECT_EQ(r, (RECT{0, 0, 100, 100}));
        EXPECT_FALSE(TextOut(dc, 0, 0, "text"));
        EXPECT_FALSE(ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "text", 4, nullptr));
        EXPECT_FALSE(GetTextExtentPoint32(dc, "text", &sz));
        EXPECT_FALSE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(GetTextFace(dc, LF_FACESIZE, face), 0);
        EXPECT_FALSE(GetCharWidth32(dc, 'a', 'a', w));
        EXPECT_EQ(SetTextAlign(dc, TA_RIGHT), GDI_ERROR);
        EXPECT_EQ(GetTextAlign(dc), GDI_ERROR);
    }
    EXPECT_FALSE(CreateFontIndirect(nullptr));

    Canvas cv(50, 20);
    EXPECT_EQ(DrawText(cv.dc(), "text", -1, nullptr, 0), 0);
    EXPECT_FALSE(GetTextMetrics(cv.dc(), nullptr));
    // A deleted font cannot be selected; the DC keeps drawing with what it had.
    ASSERT_TRUE(DeleteObject(font));
    EXPECT_FALSE(SelectObject(cv.dc(), font));
    EXPECT_TRUE(TextOut(cv.dc(), 0, 0, "ok"));
    // A font deleted while selected lives until it is deselected.
    HFONT held = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ before = SelectObject(cv.dc(), held);
    DeleteObject(held);
    EXPECT_TRUE(TextOut(cv.dc(), 0, 0, "still"));
    SelectObject(cv.dc(), before);
    // Selecting the earlier font released the last use, so the deletion asked for above now takes
    // effect and the handle has no type any more.
    EXPECT_EQ(GetObjectType(held), 0u);
}

}  // namespace
}  // namespace win
