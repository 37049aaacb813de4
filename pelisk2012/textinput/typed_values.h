#pragma once
// What a person pastes into an amount and types into a date, read as the person meant it:
// the one amount a pasted text holds (never the digits of several numbers joined together),
// and a typed date put into the shape of its pattern without becoming another date.

#include <string>
#include <string_view>

namespace pelisk::textinput {

enum class PastedAmount { One, None, Several };

struct AmountInPaste {
    PastedAmount kind = PastedAmount::None;
    // The number as written, its "." and "," kept, "-" in front when negative ("-1.234,56").
    std::string amount;
    bool negative = false;
    // The number has a "." or "," (it is no whole number).
    bool separators = false;
};

// The number of a pasted text: digits with single "." or "," between them make one number
// ("R$ -1.234,56 abc" holds -1.234,56); a "-" (or the typographic minus) is its sign when
// only blanks and the currency character stand between it and the digits. "Fatura 2025 total 1.234,56" holds two numbers
// (Several); "abc" none.
AmountInPaste amount_in_paste(std::string_view text, std::string_view currency_char);

// A typed date in the shape of `pattern` (one of the library's date patterns, such as
// "dd/mm/yyyy"): days and months padded to the pattern's width, a year written with one or
// two digits widened as the patterns widen it ("1/2/20" -> "01/02/2020"). The date never
// changes: a text whose numbers make no date in the pattern's own order ("01/13/2012"),
// whose year is written with three or more digits and stands below 100 ("0099", "0000"), or
// whose fields are not all numbers comes back as typed, for the form's check to refuse.
// A text that names its month in words goes through ReformatDate, as does any text for a
// pattern outside the library's list.
std::string rewrite_typed_date(std::string_view text, std::string_view pattern);

// The text is a date in `pattern`'s order as written: as many fields as the pattern, each
// only digits, and a year written with three or more digits not below 100. Patterns outside
// the library's list are not judged here (true).
bool date_written_plainly(std::string_view text, std::string_view pattern);

}  // namespace pelisk::textinput
