#pragma once
// The mark-up of USLabel captions: plain text with a few HTML-like tags ("<b>", "<strong>",
// "<i>", "<u>", "<s>", their closing forms, "<c=…>" and "</c>" for colours, "<br>" for line
// breaks), turned into runs of equally formatted text, wrapped to a width when the label
// wraps. Tags are compared in lower case and must match exactly; anything else between "<"
// and ">" is text. Character references are not read.
//
// The label measures text for the wrapping through MarkupMeasure (its font, in its units).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelisk::markup {

// One stretch of text drawn in one style.
struct CaptionRun {
    std::string Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    // The run begins a new line (the first run always does).
    bool NewLine = false;
    // An RGB value, or a system colour when the high bit is set.
    std::int32_t Color = 0;

    bool operator==(const CaptionRun&) const = default;
};

enum class TagKind : std::int32_t {
    None = 1,
    Bold = 2,
    Italic = 3,
    Underline = 4,
    Strikethrough = 5,
    Color = 6,
    LineBreak = 7,
};

// A tag found in a run's text. Start and End are the positions (from 1, in bytes of the
// UTF-8 text; tags are ASCII) of its "<" and ">".
struct MarkupTag {
    TagKind Kind = TagKind::None;
    // "True" or "False" for the style tags; the colour text for colour tags (for "</c>" the
    // decimal text of `fore_color`); empty for line breaks.
    std::string Value;
    std::int32_t Start = 0;
    std::int32_t End = 0;
};

// The next tag of `text`; Kind None when there is none. `fore_color` is the label's
// ForeColor, which "</c>" goes back to.
MarkupTag find_tag(std::string_view text, std::uint32_t fore_color);

// A colour text: its comma-separated parts read by the leading-number rule, part k counting
// 256^k; a part whose addition leaves 32 bits is skipped. -1 stands for the label's colour.
std::int32_t color_from_text(std::string_view text);

// Where a split leaves the rest of a run.
enum class WrapMarker : std::uint8_t {
    // The text was split at a space that fits.
    None = 0,
    // No prefix fits: the text (or its first word) belongs on a line of its own.
    NextLine = 1,
};

class MarkupMeasure {
public:
    virtual ~MarkupMeasure() = default;
    // The width of a text in the label's font with these flags, in the label's units.
    virtual float text_width(std::string_view text, bool bold, bool italic) = 0;
};

struct TextSplit {
    std::string first;
    std::string rest;
    WrapMarker marker = WrapMarker::None;
};

// Splits a run's text at the last space before which it fits into `width` (only U+0020
// breaks): the part that fits without its trailing spaces, the rest without leading ones.
TextSplit split_text(std::string_view text, float width, bool bold, bool italic, MarkupMeasure& measure);

// What the runs start from: the caption and the label's own style.
struct RunStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    // The label's ForeColor as set (a system colour stays one) and resolved to RGB.
    std::uint32_t fore_color = 0;
    std::int32_t default_color = 0;
};

// The runs of a caption, unwrapped.
std::vector<CaptionRun> build_runs(std::string_view caption, const RunStyle& style);

// Wraps the runs in place to `width`: runs that do not fit are split at spaces, or moved to
// a line of their own; a word wider than the width stays whole on its own line.
void wrap_runs(std::vector<CaptionRun>& runs, float width, MarkupMeasure& measure);

// True for an empty text or one of spaces only.
bool is_blank(std::string_view text);

}  // namespace pelisk::markup
