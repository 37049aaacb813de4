#include "platform/gdi/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace win::font_detail {
namespace {

// Sizes past this are refused the glyph memory they would take; a caller asking for them
// gets the largest one instead.
constexpr int max_pixel_size = 1000;
// A logical font of height 0 gets the platform's default cell height.
constexpr int default_cell_height = 16;

std::uint64_t rendered_count = 0;

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// The average character width in font units as the fonts the screens were made with
// state it: lower-case letters and the space weighted by their frequency in English text.
// The stand-in fonts state the plain average of all their glyphs instead, which would make
// tab stops and average widths wider than the screens expect.
long weighted_average_width(FT_Face face) {
    static const int weights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                    56, 56, 17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2};
    long sum = 0;
    FT_Fixed adv = 0;
    for (int i = 0; i < 27; ++i) {
        const FT_UInt index = FT_Get_Char_Index(face, i < 26 ? 'a' + i : ' ');
        if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &adv) != 0) return 0;
        sum += static_cast<long>(adv) * (i < 26 ? weights[i] : 166);
    }
    return sum / 1000;
}

int scale_round(long units, int ppem, int upem) {
    if (upem <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(units) * ppem / upem));
}

}  // namespace

struct SizedFont::Impl {
    FT_Face face = nullptr;
    bool embolden = false;
    bool oblique = false;
    bool strikes = false;  // the outline face carries hand-made bitmaps at this size
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

SizedFont::~SizedFont() = default;

bool SizedFont::load(const SizeRequest& rq) {
    FT_Library lib = library();
    if (!lib || rq.file.path.empty()) return false;
    impl_ = std::make_unique<Impl>();
    if (FT_New_Face(lib, rq.file.path.c_str(), rq.file.index, &impl_->face) != 0) {
        impl_->face = nullptr;
        return false;
    }
    FT_Face face = impl_->face;
    impl_->embolden = rq.embolden;
    impl_->oblique = rq.oblique && FT_IS_SCALABLE(face);
    FaceMetrics& m = metrics_;
    m.family = face->family_name ? face->family_name : "";
    m.fixed_pitch = FT_IS_FIXED_WIDTH(face);
    m.scalable = FT_IS_SCALABLE(face);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int em = 0;  // the character height: the cell less the internal leading

    if (FT_IS_SCALABLE(face)) {
        const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
        long win_ascent = face->ascender, win_descent = -face->descender;
        if (os2 && os2->version != 0xFFFFu && (os2->usWinAscent || os2->usWinDescent)) {
            win_ascent = os2->usWinAscent;
            win_descent = os2->usWinDescent;
        }
        const long cell_units = std::max(1L, win_ascent + win_descent);
        int ppem;
        const int h = rq.height == 0 ? default_cell_height : rq.height;
        if (h < 0)
            ppem = h < -max_pixel_size ? max_pixel_size : -h;
        else
            ppem = static_cast<int>(std::lround(static_cast<double>(std::min(h, max_pixel_size)) * upem / cell_units));
        ppem = std::clamp(ppem, 1, max_pixel_size);
        long avg = weighted_average_width(face);
        if (avg <= 0) avg = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0;
        int fixed_x = 0;
        if (rq.width > 0) {
            if (avg <= 0) avg = upem / 2;
            fixed_x = static_cast<int>(std::lround(static_cast<double>(std::min(rq.width, max_pixel_size)) * upem / avg));
            fixed_x = std::clamp(fixed_x, 1, max_pixel_size);
        }

        auto size_to = [&](int y_ppem) {
            const int ppem_x = fixed_x > 0 ? fixed_x : y_ppem;
            if (FT_Set_Pixel_Sizes(face, ppem_x, y_ppem) != 0) return false;
            // Tahoma carries bitmaps drawn by hand for its small sizes, and its bold
            // outlines are poor there: at a size it has a bitmap for, the bitmap is what is
            // shown (as the platform shows it, without smoothing). Slanted text needs the
            // outlines.
            impl_->strikes = false;
            if (ppem_x == y_ppem && !impl_->oblique)
                for (int i = 0; i < face->num_fixed_sizes; ++i)
                    if ((face->available_sizes[i].y_ppem + 32) >> 6 == y_ppem) impl_->strikes = true;
            m.ascent = scale_round(win_ascent, y_ppem, upem);
            m.descent = scale_round(win_descent, y_ppem, upem);
            grow_to_ink();
            m.height = m.ascent + m.descent;
            em = y_ppem;
            const long hhea_cell = face->ascender - face->descender;
            m.external_leading = std::max(0, scale_round(face->height - hhea_cell - (cell_units - hhea_cell), y_ppem, upem));
            m.ave_char_width = avg > 0 ? scale_round(avg, ppem_x, upem) : 0;
            m.max_char_width = scale_round(face->max_advance_width, ppem_x, upem);
            const int thick = std::max(1, scale_round(face->underline_thickness, y_ppem, upem));
            m.underline_thickness = thick;
            m.underline_position = static_cast<int>(
                std::lround(-static_cast<double>(face->underline_position) * y_ppem / upem - thick / 2.0));
            if (os2 && os2->version != 0xFFFFu && os2->yStrikeoutSize > 0) {
                m.strikeout_thickness = std::max(1, scale_round(os2->yStrikeoutSize, y_ppem, upem));
                m.strikeout_position = scale_round(os2->yStrikeoutPosition, y_ppem, upem);
            } else {
                m.strikeout_thickness = thick;
                m.strikeout_position = std::max(1, m.ascent * 3 / 10 + thick);
            }
            return true;
        };
        if (!size_to(ppem)) return false;
        // A cell height asked for is the most the cell may be: a smaller size when the
        // characters make the cell taller.
        while (h > 0 && m.height > h && ppem > 1)
            if (!size_to(--ppem)) return false;
    } else {
        if (face->num_fixed_sizes <= 0) return false;
        // A bitmap font has a few sizes only. As for the platform's raster fonts: the largest
        // size not above the height asked for, or the smallest when all are above it.
        // Character height (negative request) is the strike's ascent; cell height (positive)
        // is the strike's height.
        int best = -1, best_value = 0, smallest = 0, smallest_value = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
            if (FT_Select_Size(face, i) != 0) continue;
            int asc = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
            int cell = face->available_sizes[i].height;
            int value = rq.height < 0 ? asc : cell;
            int wanted = rq.height < 0 ? -rq.height : rq.height;
            if (i == 0 || value < smallest_value) {
                smallest = i;
                smallest_value = value;
            }
            if (rq.height != 0 && value <= wanted && (best < 0 || value > best_value)) {
                best = i;
                best_value = value;
            }
        }
        if (best < 0) best = smallest;
        if (FT_Select_Size(face, best) != 0) return false;
        m.ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        m.descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
        if (m.ascent + m.descent < face->available_sizes[best].height)
            m.descent = face->available_sizes[best].height - m.ascent;
        em = m.ascent;
        grow_to_ink();
        m.height = m.ascent + m.descent;
        m.external_leading = 0;
        // A bitmap strike states no useful maximum; the widest character of the ANSI range is.
        m.max_char_width = 0;
        for (char32_t c = 0x20; c < 0x100; ++c) m.max_char_width = std::max(m.max_char_width, advance(c));
        m.underline_position = 1;
        m.underline_thickness = 1;
        m.strikeout_position = std::max(1, m.ascent * 3 / 10 + 1);
        m.strikeout_thickness = 1;
    }
    m.internal_leading = std::max(0, m.height - em);
    if (m.ave_char_width <= 0) m.ave_char_width = std::max(1, advance(U'x'));
    if (m.max_char_width <= 0) m.max_char_width = m.ave_char_width;
    // The underline stays inside the cell, as the platform keeps it.
    m.underline_position = std::max(1, m.underline_position);
    if (m.underline_position + m.underline_thickness > m.descent)
        m.underline_position = std::max(0, m.descent - m.underline_thickness);
    return true;
}

// Like the vertical metrics table of the screens' fonts: the cell holds every character of
// the ANSI set as it is drawn at this size (accented capitals and the cedilla reach a pixel
// past the scaled ascent and descent at many sizes). Only outlines are measured here, no
// glyph is rendered.
void SizedFont::grow_to_ink() {
    FT_Face face = impl_->face;
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (FT_IS_SCALABLE(face)) flags |= (impl_->strikes ? 0 : FT_LOAD_NO_BITMAP) | FT_LOAD_TARGET_NORMAL;
    auto measure = [&](char32_t c) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0 || FT_Load_Glyph(face, index, flags) != 0) return;
        FT_GlyphSlot slot = face->glyph;
        if (impl_->oblique) FT_GlyphSlot_Oblique(slot);
        if (impl_->embolden) FT_GlyphSlot_Embolden(slot);
        int top = 0, bottom = 0;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (slot->outline.n_points == 0) return;
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            top = static_cast<int>((box.yMax + 63) >> 6);
            bottom = static_cast<int>((-box.yMin + 63) >> 6);
        } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
            if (slot->bitmap.rows == 0) return;
            top = slot->bitmap_top;
            bottom = static_cast<int>(slot->bitmap.rows) - slot->bitmap_top;
        }
        metrics_.ascent = std::max(metrics_.ascent, top);
        metrics_.descent = std::max(metrics_.descent, bottom);
    };
    for (char32_t c = 0x21; c < 0x100; ++c)
        if (c < 0x7F || c >= 0xA1) measure(c);
    for (char32_t c : {U'\u20AC', U'\u2026', U'\u2014', U'\u201C', U'\u2122', U'\u0160', U'\u0178'}) measure(c);
}

std::shared_ptr<SizedFont> SizedFont::get(const SizeRequest& rq) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<SizedFont>> cache;
    std::string key = rq.file.path + '\n' + std::to_string(rq.file.index) + '\n' + std::to_string(rq.height) +
                      '\n' + std::to_string(rq.width) + '\n' + (rq.embolden ? 'b' : '-') + (rq.oblique ? 'i' : '-');
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Sizes nobody holds any more are let go once many have gathered.
    if (cache.size() >= 64) {
        for (auto c = cache.begin(); c != cache.end();)
            c = c->second.use_count() == 1 ? cache.erase(c) : std::next(c);
    }
    std::shared_ptr<SizedFont> font(new SizedFont);
    if (!font->load(rq)) return nullptr;
    cache.emplace(key, font);
    return font;
}

const Glyph& SizedFont::glyph(char32_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[ch];
    FT_Face face = impl_ ? impl_->face : nullptr;
    if (!face) return g;
    ++rendered_count;
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (FT_IS_SCALABLE(face)) flags |= (impl_->strikes ? 0 : FT_LOAD_NO_BITMAP) | FT_LOAD_TARGET_NORMAL;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // Control characters the font has no glyph for (a tab, a line break) take no room and
    // show nothing, rather than the font's empty box.
    if (index == 0 && ch < 0x20) return g;
    if (FT_Load_Glyph(face, index, flags) != 0 && (index == 0 || FT_Load_Glyph(face, 0, flags) != 0)) return g;
    FT_GlyphSlot slot = face->glyph;
    if (impl_->oblique) FT_GlyphSlot_Oblique(slot);
    if (impl_->embolden) FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        return g;
    }
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const FT_Bitmap& src = slot->bitmap;
    g.width = static_cast<int>(src.width);
    g.rows = static_cast<int>(src.rows);
    if (g.width <= 0 || g.rows <= 0) {
        g.width = g.rows = 0;
        return g;
    }
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
    if (src.pixel_mode == FT_PIXEL_MODE_GRAY && src.num_grays == 256) {
        for (int y = 0; y < g.rows; ++y) {
            const unsigned char* row = src.buffer + (src.pitch >= 0 ? y * src.pitch : (g.rows - 1 - y) * -src.pitch);
            std::copy(row, row + g.width, g.coverage.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
        }
    } else {
        FT_Bitmap conv;
        FT_Bitmap_Init(&conv);
        if (FT_Bitmap_Convert(library(), &src, &conv, 1) == 0) {
            int grays = conv.num_grays > 1 ? conv.num_grays - 1 : 1;
            // A one-bit strike converts to 0/1 values.
            if (src.pixel_mode == FT_PIXEL_MODE_MONO) grays = 1;
            for (int y = 0; y < g.rows && y < static_cast<int>(conv.rows); ++y)
                for (int x = 0; x < g.width && x < static_cast<int>(conv.width); ++x) {
                    int v = conv.buffer[y * conv.pitch + x];
                    g.coverage[static_cast<std::size_t>(y) * g.width + x] =
                        static_cast<std::uint8_t>(std::min(255, v * 255 / grays));
                }
        }
        FT_Bitmap_Done(library(), &conv);
    }
    return g;
}

std::uint64_t glyphs_rendered() { return rendered_count; }

}  // namespace win::font_detail
