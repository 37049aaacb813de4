// Text on images: the text is rendered white on black into a work image, the coverage
// becomes premultiplied alpha in the text colour, and the block is adopted or drawn.

#include <cmath>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/com/font.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"

namespace pelisk {

namespace {

// Breaks only at CR LF pairs; a lone CR or LF stays inside its line. Text that ends with a pair
// gives a last empty line, so "a\r\n" counts as two lines in the block height. The views point
// into `text` and must not outlive it.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
}

}  // namespace

// Turns the COM font into a GDI font for the length of one DrawTextOnDIB call. The GDI font
// belongs to this method, which can delete it afterwards because DrawTextOnDIB selects it out of
// each DC it used.
bool c32bppDIB::DrawText_stdFont(const com::Font* font, std::string_view text, std::int32_t alignment,
                                 std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 std::int32_t textColor, std::int32_t backColor, std::int32_t opacity,
                                 ENUM_GRAY_SCALE_FORMULAS grayScale, float angle, bool centerOnXY) {
    if (!font) return false;
    win::LOGFONT lf{};
    const std::string& name = font->Name();
    // The structure starts zeroed and the last byte is left alone, so a face name that is too long
    // is cut but still ends with a zero.
    std::strncpy(lf.lfFaceName, name.c_str(), sizeof lf.lfFaceName - 1);
    lf.lfCharSet = static_cast<win::BYTE>(font->Charset());
    // The screen's resolution, through a DC compatible with it.
    const win::HDC screen = win::CreateCompatibleDC(win::HDC{});
    int dpi = screen ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 96;
    if (screen) win::DeleteDC(screen);
    if (dpi <= 0) dpi = 96;
    // An inch has 1440 twips, so 96 dpi gives 15 twips per pixel; a fraction is rounded to a whole
    // number.
    const auto twips_per_pixel = static_cast<std::int32_t>(std::nearbyint(1440.0 / dpi));
    // Points times 20 are twips. 14 points at 96 dpi are 280 twips, and 280 / 15 truncates to 18,
    // giving -18. The minus sign asks GDI for the character height instead of the cell height.
    lf.lfHeight = -static_cast<win::LONG>(std::nearbyint(font->Size() * 20.0)) / twips_per_pixel;
    lf.lfWeight = font->Weight();
    lf.lfItalic = font->Italic() ? 1 : 0;
    lf.lfUnderline = font->Underline() ? 1 : 0;
    lf.lfStrikeOut = font->Strikethrough() ? 1 : 0;
    lf.lfQuality = 6;
    const win::HFONT made = win::CreateFontIndirect(&lf);
    if (!made) return false;
    const bool result = DrawTextOnDIB(made, text, alignment, x, y, width, height, textColor, backColor, opacity,
                                      grayScale, angle, centerOnXY);
    win::DeleteObject(made);
    return result;
}

// The caller keeps ownership of `font`. Only a copy made here to remove a rotation is deleted.
bool c32bppDIB::DrawText_hFont(win::HFONT font, std::string_view text, std::int32_t alignment, std::int32_t x,
                               std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t textColor,
                               std::int32_t backColor, std::int32_t opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                               float angle, bool centerOnXY) {
    if (!font) return false;
    win::LOGFONT lf{};
    win::HFONT use = font;
    win::HFONT made{};
    // If the font can't be described, or the level copy can't be made, the caller's font is used
    // as it is.
    if (win::GetObject(font, sizeof lf, &lf) != 0 && (lf.lfEscapement != 0 || lf.lfOrientation != 0)) {
        // Laid out horizontally here; only the angle turns it.
        lf.lfEscapement = 0;
        lf.lfOrientation = 0;
        made = win::CreateFontIndirect(&lf);
        if (made) use = made;
    }
    const bool result = DrawTextOnDIB(use, text, alignment, x, y, width, height, textColor, backColor, opacity,
                                      grayScale, angle, centerOnXY);
    if (made) win::DeleteObject(made);
    return result;
}

// Measures the lines, draws them into a work image of just that size, then fixes up its alpha. An
// object without a DIB takes over the work image, and then x, y, width, height, opacity,
// grayScale, angle and centerOnXY play no part. Otherwise the block is rendered onto the existing
// image with them. A negative backColor leaves the block transparent around the letters.
bool c32bppDIB::DrawTextOnDIB(win::HFONT font, std::string_view text, std::int32_t alignment, std::int32_t x,
                              std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t textColor,
                              std::int32_t backColor, std::int32_t opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                              float angle, bool centerOnXY) {
    if (!font || text.empty()) return false;
    const auto lines = split_lines(text);

    // Measuring.
    bool deselect = false;
    win::HDC measure{};
    bool screen = false;
    if (dib_) {
        // A DIB the caller had already selected into its DC must stay selected, so the selection
        // is undone below only if it was made here.
        deselect = !displaced_;
        measure = LoadDIBinDC(true);
    } else {
        measure = win::CreateCompatibleDC(win::HDC{});
        screen = true;
    }
    const win::HGDIOBJ old_font = win::SelectObject(measure, font);
    std::int32_t widest = 0, tallest = 0;
    for (const auto line : lines) {
        win::SIZE size{};
        win::GetTextExtentPoint32(measure, line, &size);
        // The lines share one width and one height, the largest found, so that they sit at an even
        // pitch.
        widest = std::max<std::int32_t>(widest, size.cx);
        tallest = std::max<std::int32_t>(tallest, size.cy);
    }
    win::TEXTMETRIC metrics{};
    win::GetTextMetrics(measure, &metrics);
    win::SelectObject(measure, old_font);
    if (screen) win::DeleteDC(measure);
    else if (deselect) LoadDIBinDC(false);

    // The overhang is room GDI may need beyond the measured width for a synthesised bold or
    // italic. It is added once, to the right of the widest line.
    const std::int32_t block_w = widest + metrics.tmOverhang;
    const std::int32_t line_h = tallest;
    const std::int32_t block_h = static_cast<std::int32_t>(lines.size()) * line_h;
    auto work = vb::make_ref<c32bppDIB>();
    if (block_w <= 0 || block_h <= 0 || !work->InitializeDIB(block_w, block_h)) return false;

    const win::HDC dc = work->LoadDIBinDC(true);
    // Zero is black and counts as a background; only negative values mean none.
    const bool opaque = backColor >= 0;
    if (opaque) {
        win::SetTextColor(dc, static_cast<win::COLORREF>(textColor) & 0xFFFFFF);
        const win::HBRUSH brush = win::CreateSolidBrush(static_cast<win::COLORREF>(backColor) & 0xFFFFFF);
        // FillRect leaves out the right and bottom edges; the extra pixel each way goes past the
        // bitmap and is clipped.
        const win::RECT all{0, 0, block_w + 1, block_h + 1};
        win::FillRect(dc, &all, brush);
        win::DeleteObject(brush);
        work->SetImageType(ENUM_IMAGE_FORMAT::Image_Bitmap);
        work->Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    } else {
        // With white on black, a pixel's channel value is the share of it that the glyph covers.
        // The real text colour is put in by the loop below.
        win::SetTextColor(dc, 0xFFFFFF);
        win::SetBkColor(dc, 0);
        work->SetImageType(ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    }
    const win::HGDIOBJ previous = win::SelectObject(dc, font);
    win::SetBkMode(dc, 3);
    const win::UINT old_align = win::SetTextAlign(dc, static_cast<win::UINT>(alignment));
    std::int32_t line_x = 0;
    // Centre alignment (6) contains the bit of right alignment (2), so it must be tested first.
    // TextOut takes x as the reference point: for a widest line of 100, centred lines are placed
    // at 50 and right-aligned ones at 100.
    if ((alignment & 6) == 6) line_x = widest / 2;
    else if ((alignment & 2) == 2) line_x = widest;
    for (std::size_t i = 0; i < lines.size(); ++i)
        win::TextOut(dc, line_x, static_cast<int>(i) * line_h, lines[i]);
    // The font has to leave the DC before the callers delete it.
    win::SelectObject(dc, previous);
    win::SetTextAlign(dc, old_align);
    work->LoadDIBinDC(false);

    std::uint8_t* p = work->BitsPointer();
    const std::size_t n = static_cast<std::size_t>(block_w) * block_h;
    // A COLORREF holds red in its low byte, while the pixels store blue first. A textColor of
    // 0x0000FF gives tr = 255 and ends up in p[2].
    const int tr = textColor & 0xFF, tg = (textColor >> 8) & 0xFF, tb = (textColor >> 16) & 0xFF;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        if (opaque) {
            // GDI drawing doesn't maintain the alpha byte, so a block with a background is made
            // solid here and its colours are left as drawn.
            p[3] = 255;
            continue;
        }
        const int c = p[0];  // coverage, from the blue of white on black
        if (c == 255) {
            p[0] = static_cast<std::uint8_t>(tb);
            p[1] = static_cast<std::uint8_t>(tg);
            p[2] = static_cast<std::uint8_t>(tr);
            p[3] = 255;
        } else if (c == 0) {
            std::memset(p, 0, 4);
        } else {
            // Premultiplied colour may not exceed its alpha, and truncation keeps to that. A
            // channel of 100 at coverage 128 becomes 12800 / 255 = 50, with alpha 128.
            p[0] = static_cast<std::uint8_t>(tb * c / 255);
            p[1] = static_cast<std::uint8_t>(tg * c / 255);
            p[2] = static_cast<std::uint8_t>(tr * c / 255);
            p[3] = static_cast<std::uint8_t>(c);
        }
    }

    if (!dib_) {
        SwapDIBs(work.get());
        return true;
    }
    release_kept_bridge();
    // Read before LoadDIBinDC(true), which would hide whether the caller had the DIB selected; it
    // is deselected at the end only if it wasn't.
    const bool was_selected = static_cast<bool>(displaced_);
    const win::HDC own = LoadDIBinDC(true);
    const bool result = work->Render(own, x, y, width, height, 0, 0, 0, 0, opacity, true, true, nullptr, grayScale,
                                     0.0f, angle, centerOnXY);
    if (!was_selected) LoadDIBinDC(false);
    return result;
}

}  // namespace pelisk
