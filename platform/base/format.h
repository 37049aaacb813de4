#pragma once
// Format: the runtime's formatting of numbers, dates and texts with named formats
// ("General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific", "Yes/No",
// "True/False", "On/Off", "General Date", "Long Date", "Medium Date", "Short Date",
// "Long Time", "Medium Time", "Short Time") and user-defined pictures:
//  - numbers: up to four sections separated by ";" (positive, negative, zero, Null), "0" and
//    "#" digits, "." decimal point and "," grouping (or scaling by 1000 right before the
//    point), "%", "E+"/"E-" exponents, literals, "\" escapes and quoted text; the value is
//    rounded half away from zero to the picture's decimals, as Format does (CLng and CInt
//    round half to even: Format(2.5, "0") is "3" while CLng(2.5) is 2);
//  - dates: d dd ddd dddd ddddd dddddd, w ww, m mm mmm mmmm, q, y yy yyyy, h hh, n nn, s ss,
//    ttttt, AM/PM am/pm A/P a/p AMPM, "/" and ":" as the locale's separators; "m" or "mm"
//    right after an "h"/"hh" (with only literals between) means minutes;
//  - texts: "@" (a character or a blank) and "&" (a character or nothing) filled from the
//    right unless the picture starts with "!", "<" lower case, ">" upper case.
// A text that reads as a number (or, failing that, as a date) is formatted as one; any
// other text is formatted by the text rules. All of it follows vb::Locale, never the
// process locale.

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/locale.h"
#include "platform/base/variant.h"

namespace vb {

std::string Format(const Variant& value, std::string_view picture = {},
                   int first_day_of_week = 1, int first_week_of_year = 1,
                   const Locale& locale = current_locale());

// FormatNumber-like helpers used by the named formats and by callers that already hold a
// double: `decimals` digits after the point, grouping when asked.
std::string format_fixed(double v, int decimals, bool grouping,
                         const Locale& locale = current_locale());

// A date formatted by a date picture (used for CStr of dates and the named date formats).
std::string format_date_picture(Date d, std::string_view picture,
                                const Locale& locale = current_locale(),
                                int first_day_of_week = 1, int first_week_of_year = 1);

// Format of texts under one picture read once: what `Format(Variant(text), picture, ...)`
// gives, for callers that format many texts (a grid column's cells) under the same picture.
// The picture's sections are split and parsed when made, not again for every text.
class TextFormat {
public:
    explicit TextFormat(std::string picture, int first_day_of_week = 1, int first_week_of_year = 1,
                        const Locale& locale = current_locale());
    TextFormat(const TextFormat&) = delete;
    TextFormat& operator=(const TextFormat&) = delete;
    ~TextFormat();
    std::string operator()(const std::string& text) const;
    // True when every text comes back as it is (an empty picture).
    bool identity() const { return picture_.empty(); }

private:
    struct Prepared;
    std::string picture_;
    int fdow_, fwoy_;
    Locale locale_;
    std::unique_ptr<Prepared> prepared_;
};

}  // namespace vb
