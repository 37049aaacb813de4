#pragma once
// The grid's text routines that need no control: its tolerant reading of a cell text as a
// number (totals, numeric sorting, FormatCells), the line breaking of headings and wrapped
// cells, the colour helpers of its painting, and the search rules of FindItem and FilterOn.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelisk::grid {

// The cell text read as a number: upper-cased and trimmed; digits, ",", "-" and "." are
// kept, "$", "£", blanks and "/" skipped, "A"-"F" kept after "&H"; any other character ends
// the scan, and one beyond code 255 makes the result 0. The kept text is read with the
// regional settings (a 0 is read again with "." as ","); with nothing kept the whole text
// is read as a Boolean (-1 true). Never fails: what does not read gives 0.
double ParseNumber(std::string_view text);

// What ParseNumber reads, in exact ten-thousandths where the text is a plain decimal of up
// to four places or a whole number (amounts); nothing else is exact.
struct ParsedNumber {
    double value = 0;
    bool exact = false;
    __int128 units = 0;  // value x 10000, when exact
};
ParsedNumber ParseNumberExact(std::string_view text);
// Ten-thousandths as a text in the regional settings, without exponent or trailing zeros.
std::string UnitsText(__int128 units);

// A column's running total: the exact numbers add up in ten-thousandths, so amounts never
// drift; any other number is summed as a double beside them. A total starts unknown: it is
// worked out from the column's cells when first asked (start, then add each) and kept from
// then on; until then its column's changes cost nothing (a list's text columns are filled
// row by row and their totals mostly never asked).
class ColumnTotal {
public:
    bool kept() const { return kept_; }
    // A kept total of nothing, to which the column's cells are then added.
    void start() { *this = ColumnTotal{}, kept_ = true; }
    void add(std::string_view text) {
        if (kept_) change(ParseNumberExact(text), 1);
    }
    void add(const ParsedNumber& n) {
        if (kept_) change(n, 1);
    }
    void remove(std::string_view text) {
        if (kept_) change(ParseNumberExact(text), -1);
    }
    double value() const;
    // The total in exact ten-thousandths; nothing while a number of the column is not exact.
    std::optional<__int128> units() const;
    // The total as a text in the regional settings: every digit when all its numbers are exact.
    std::string text() const;

private:
    void change(const ParsedNumber& n, int sign);
    __int128 units_ = 0;
    double rest_ = 0;
    std::int64_t inexact_ = 0;
    bool kept_ = false;
};

// Breaks `text` into lines (joined by CR LF) no wider than `max_width` as `width_of`
// measures them, breaking after any character that is not an ASCII letter or "_".
// max_lines -1: no limit; otherwise the text is cut after that many lines and ends "...".
std::string WrapText(std::string_view text, int max_width, int max_lines,
                     const std::function<int(std::string_view)>& width_of);

// Each channel plus delta, clamped to 0..255 (system colours are not translated).
std::int32_t AdjustColor(std::int32_t rgb, std::int32_t delta);
// The shade of the layout Part: clamps only in the direction of delta.
std::int32_t ShadeColor(std::int32_t color, std::int32_t delta);
// A x L/255 + B x (255-L)/255 per channel, rounded half to even.
std::int32_t BlendColors(std::int32_t a, std::int32_t b, std::int32_t level);
// The RGB value of an OLE colour (system colours resolved), -1 when it cannot be translated.
std::int32_t TranslateGridColor(std::uint32_t ole, std::int32_t palette = 0);

// GRID_SEARCH_MODE values and the match rule they select; `match_case` False compares the
// upper-cased texts. Any other mode never matches.
inline constexpr std::int32_t SearchEqual = 0, SearchGreaterEqual = 1, SearchLike = 2, SearchNavigate = 4,
                              SearchBeginsWith = 5, SearchEndsWith = 6;
// The search text prepared once for many cells (upper-cased when the case is ignored).
struct SearchPattern {
    std::u16string text;
    std::int32_t mode = SearchEqual;
    bool match_case = false;
};
SearchPattern make_pattern(std::string_view search, std::int32_t mode, bool match_case);
bool search_matches(const SearchPattern& p, std::string_view cell);
// UTF-16 text, upper-cased with the locale's rules when `upper`.
std::u16string to_utf16(std::string_view s, bool upper);

// The locale's text comparison ignoring case: -1, 0 or 1.
int compare_text(std::string_view a, std::string_view b);

}  // namespace pelisk::grid
