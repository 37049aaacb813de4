#pragma once
// One font at one size, loaded through FreeType, with the metrics that text layout asks
// for and a cache of rendered glyphs: a label drawn again does not render its letters again.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/font_match.h"

namespace win::font_detail {

// A rendered glyph: grey coverage (0 none .. 255 full), one byte a pixel, rows top-down.
struct Glyph {
    int advance = 0;  // pixels the pen moves after the glyph
    int left = 0;     // from the pen position to the bitmap's left column
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

// What the font reports about itself, in pixels, in the sense of the platform's text
// metrics: the cell is ascent + descent; internal leading is the part of the cell above the
// character height (the em).
struct FaceMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internal_leading = 0;
    int external_leading = 0;
    int ave_char_width = 0;
    int max_char_width = 0;
    int underline_position = 0;  // pixels below the baseline of the underline's top row
    int underline_thickness = 1;
    int strikeout_position = 0;  // pixels above the baseline of the strike-out's top row
    int strikeout_thickness = 1;
    bool fixed_pitch = false;
    bool scalable = true;
    std::string family;
};

// How a font is asked for at a size: the file, the character height in pixels (the em), an
// optional average character width and the synthetic styles.
struct SizeRequest {
    FontFile file;
    int height = 0;       // as the logical font gives it: < 0 em height, > 0 cell height, 0 default
    int width = 0;        // 0: the face's own proportions
    bool embolden = false;
    bool oblique = false;
};

class SizedFont {
public:
    ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    // The shared sized font for a request; null when the file cannot be loaded.
    static std::shared_ptr<SizedFont> get(const SizeRequest& request);

    const FaceMetrics& metrics() const { return metrics_; }
    // The rendered glyph for a character (rendered once, then kept).
    const Glyph& glyph(char32_t ch);
    int advance(char32_t ch) { return glyph(ch).advance; }

private:
    SizedFont() = default;
    bool load(const SizeRequest& request);
    void grow_to_ink();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    FaceMetrics metrics_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// Counts of glyph renderings since the start, for checking that the cache is used.
std::uint64_t glyphs_rendered();

}  // namespace win::font_detail
