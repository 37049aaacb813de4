#pragma once
// The line layout of DrawText, apart from any device: how a text breaks into lines, where
// ellipses go, which letters carry the "&" underline, how wide each line is. It measures
// through a callback, so it is tested with made-up widths as well as with real fonts.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/gdi/text_flags.h"

namespace win::text_detail {

struct LayoutChar {
    char32_t ch = 0;
    bool prefixed = false;  // marked by "&": drawn underlined
};

struct LayoutLine {
    std::vector<LayoutChar> chars;
    std::vector<int> pen;  // pen x of each character from the line's start; one more entry: the width
    int extent = 0;        // the width, or further where the last letters' ink reaches past it
    int width() const { return pen.empty() ? 0 : pen.back(); }
};

struct LayoutOptions {
    unsigned format = 0;
    int width = 0;        // of the formatting rectangle
    int height = 0;       // of the formatting rectangle (only DT_EDITCONTROL looks at it)
    int line_height = 1;
    int tab_width = 64;   // DT_EXPANDTABS: distance between tab stops
    bool measuring = false;  // DT_CALCRECT: over-long words widen the rectangle, not break
    std::function<int(char32_t)> advance;
    // Where a character's ink ends, from its pen position (optional): a letter may reach a
    // pixel past its advance, and the rectangle a text fills must hold its ink.
    std::function<int(char32_t)> ink_right;
};

// Lays `text` (code points, already cut to the caller's count) out in lines.
std::vector<LayoutLine> layout_text(std::u32string_view text, const LayoutOptions& options);

// The text without its "&" marks, and which of its characters they marked.
std::vector<LayoutChar> strip_prefixes(std::u32string_view text);

}  // namespace win::text_detail
