/*
 * Rewrites a date text in a wanted pattern and checks whether a text is a date in a numbered
 * format. Both rest on the pattern list, where a pattern's index is its format number and roles_of
 * gives the order of day, month and year for it. ReformatDate lets Format interpret the text, then
 * splits the result and pads each part to the pattern's width. IsDateInFormat splits the text
 * itself and checks the numbers against the calendar. Failures end as an empty text or false, not
 * as an exception from a conversion.
 */
#include "pelisk2012/foundation/date_text.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/vbstring.h"

namespace pelisk {

namespace {

// The order is fixed: roles_of tests ranges of these indexes and IsDateInFormat takes one as its
// format, so a pattern put in the middle would shift the meaning of all after it.
constexpr std::array<std::string_view, 78> kPatterns = {
    "yyyy/mm/dd", "dd/mm/yyyy", "mm/dd/yyyy", "dd/mm/yy",   "dd-mm-yyyy", "dd.mm.yyyy",
    "dd-mm-yy",   "dd.mm.yy",   "d/m/yyyy",   "d-m-yyyy",   "d.m.yyyy",   "d/m/yy",
    "d-m-yy",     "d.m.yy",     "mm-dd-yyyy", "mm.dd.yyyy", "mm/dd/yy",   "mm-dd-yy",
    "mm.dd.yy",   "m/d/yyyy",   "m-d-yyyy",   "m.d.yyyy",   "m/d/yy",     "m-d-yy",
    "m.d.yy",     "yyyy-mm-dd", "yyyy.mm.dd", "yy/mm/dd",   "yy-mm-dd",   "yy.mm.dd",
    "yyyy/m/d",   "yyyy-m-d",   "yyyy.m.d",   "yy/m/d",     "yy-m-d",     "yy.m.d",
    "dd/mm",      "dd-mm",      "dd.mm",      "d/mm",       "d-mm",       "d.mm",
    "d/m",        "d.m",        "d-m",        "mm/dd",      "mm-dd",      "mm.dd",
    "m/dd",       "m-dd",       "m.dd",       "m/d",        "m.d",        "m-d",
    "mm/yyyy",    "mm-yyyy",    "mm.yyyy",    "m/yyyy",     "m-yyyy",     "m.yyyy",
    "mm/yy",      "mm-yy",      "mm.yy",      "m/yy",       "m-yy",       "m.yy",
    "yyyy/mm",    "yyyy-mm",    "yyyy.mm",    "yyyy/m",     "yyyy-m",     "yyyy.m",
    "yy/mm",      "yy-mm",      "yy.mm",      "yy/m",       "yy-m",       "yy.m",
};

enum class Role { Day, Month, Year };

// The roles of the parts of a pattern by its value, in the pattern's order.
std::vector<Role> roles_of(int value) {
    // Indexes 0, 1 and 2 stand apart from the rest of their groups, hence a single value beside a
    // range in the first three tests.
    if (value == 0 || (value >= 25 && value <= 35)) return {Role::Year, Role::Month, Role::Day};
    if (value == 1 || (value >= 3 && value <= 13)) return {Role::Day, Role::Month, Role::Year};
    if (value == 2 || (value >= 14 && value <= 24)) return {Role::Month, Role::Day, Role::Year};
    if (value >= 36 && value <= 44) return {Role::Day, Role::Month};
    if (value >= 45 && value <= 53) return {Role::Month, Role::Day};
    if (value >= 54 && value <= 65) return {Role::Month, Role::Year};
    if (value >= 66 && value <= 77) return {Role::Year, Role::Month};
    return {};
}

// Gives at least one part and keeps empty ones: "1//2" split at "/" is "1", "" and "2".
std::vector<std::string> split(std::string_view text, std::string_view sep) {
    std::vector<std::string> parts;
    // An empty separator would be found at the same place again and again, and the loop would
    // never end.
    if (sep.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

// The number that a part's leading digits make (none gives 0), as Val reads it.
long long leading_number(std::string_view part) {
    double v = vb::Val(part);
    // Keeps the cast below within the range of long long; larger values count as 0.
    if (v > 1e15 || v < -1e15) return 0;
    return static_cast<long long>(v);
}

// Unlike leading_number, this reports a part that does not convert, so that IsDateInFormat can
// refuse it.
std::optional<int> to_int16(std::string_view part) {
    try {
        return vb::Variant(std::string(part)).to_int16();
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

}  // namespace

// The index of an entry in this list is the format number that IsDateInFormat takes.
std::span<const std::string_view> date_patterns() { return kPatterns; }

// Pads but never cuts: "7" to length 2 is "07", while "123" stays "123".
std::string ZeroPad(std::string_view text, std::int16_t length) {
    std::string s = vb::Trim(text);
    while (static_cast<long long>(vb::Len(s)) < length) s = "0" + s;
    return s;
}

std::string ExpandYear(std::string_view year, std::int16_t length) {
    std::string s = vb::Trim(year);
    std::size_t n = vb::Len(s);
    // A year already wide enough is kept whole, so "2024" is not shortened for a two-digit
    // pattern.
    if (static_cast<long long>(n) >= length) return s;
    if (n == 2) {
        double v = vb::Val(s);
        // The century turns at 50: "50" becomes "1950" and "49" becomes "2049".
        return (v >= 50 ? "19" : "20") + s;
    }
    // A one-digit year reads like a two-digit one ("5" is 2005); a three-digit year is a
    // year as written, padded with zeros.
    if (n == 1 && s[0] >= '0' && s[0] <= '9') return length >= 4 ? "200" + s : s;
    return ZeroPad(s, length);
}

// The slash goes before the hyphen and the hyphen before the dot, wherever they stand in the text.
// An empty result makes split return the text as one part.
std::string DateSeparator(std::string_view text) {
    if (text.find('/') != std::string_view::npos) return "/";
    if (text.find('-') != std::string_view::npos) return "-";
    if (text.find('.') != std::string_view::npos) return ".";
    return "";
}

std::string SafeFormat(const vb::Variant& value, const vb::Variant& format, std::int32_t first_day_of_week,
                       std::int32_t first_week_of_year) {
    try {
        // An absent format becomes an empty picture instead of being converted.
        std::string picture = format.is_empty() || format.is_missing() ? std::string() : format.to_string();
        return vb::Format(value, picture, first_day_of_week, first_week_of_year);
    } catch (const vb::Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// A text already written as the pattern "dd/mm/yyyy" asks for (two-digit day and month, a
// four-digit year from 1000, a day of the calendar) comes back as it is: the way through
// Format, the split and the padding gives the same text, at a cost the main window's list
// paid on every row it listed.
bool already_day_month_year(std::string_view text, std::string_view pattern) {
    if (pattern.size() != 10 || text.size() != 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        const char want = "dd/mm/yyyy"[i];
        // Setting bit 0x20 lowers an ASCII letter, so "DD/MM/YYYY" matches as well.
        const char p = static_cast<char>(pattern[i] | (pattern[i] == '/' ? 0 : 0x20));
        if (p != want) return false;
        if (want == '/' ? text[i] != '/' : (text[i] < '0' || text[i] > '9')) return false;
    }
    // The loop above has proved these positions to be digits, so plain subtraction is enough.
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    // The month is checked before days_in_month is asked about it.
    return year >= 1000 && month >= 1 && month <= 12 && day >= 1 && day <= vb::days_in_month(year, month);
}

}  // namespace

// Takes the parts of Format's result in order and rebuilds them: "05.03.2024" for "dd.mm.yyyy" is
// read as 5, 3 and 2024, padded back to "05", "03" and "2024", and joined with the pattern's
// separator.
std::string ReformatDate(std::string_view text, std::string_view pattern) {
    if (already_day_month_year(text, pattern)) return std::string(text);
    try {
        std::string formatted = SafeFormat(std::string(text), std::string(pattern), 1, 1);
        // Split at the separator found in the result, which need not be the pattern's.
        std::vector<std::string> values = split(formatted, DateSeparator(formatted));
        std::string pat = vb::Trim(pattern);
        std::string pat_sep = DateSeparator(pat);
        std::vector<std::string> pattern_parts = split(pat, pat_sep);
        std::string lower = vb::LCase(pat);
        int value = -1;
        for (std::size_t i = 0; i < kPatterns.size(); ++i)
            if (kPatterns[i] == lower) value = static_cast<int>(i);
        // A picture outside the list has no known roles, so Format's text is returned as it is.
        if (value < 0) return formatted;
        std::vector<Role> roles = roles_of(value);
        // Protects the indexing below; an empty text from a failed Format has one part and ends
        // here.
        if (values.size() < roles.size() || pattern_parts.size() < roles.size()) return {};
        std::string out;
        for (std::size_t i = 0; i < roles.size(); ++i) {
            if (i) out += pat_sep;
            // Going through a number drops leading zeros, which the padding then restores to the
            // width of the pattern's part.
            std::string number = std::to_string(leading_number(values[i]));
            auto width = static_cast<std::int16_t>(vb::Len(pattern_parts[i]));
            out += roles[i] == Role::Year ? ExpandYear(number, width) : ZeroPad(number, width);
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

// Only the order of the parts counts, so formats 0 and 25 are read alike. A format number outside
// the list gives false.
bool IsDateInFormat(std::string_view text, std::int32_t format) {
    std::vector<Role> roles = roles_of(format);
    if (roles.empty()) return false;
    std::string t = vb::Trim(text);
    std::vector<std::string> parts = split(t, DateSeparator(t));
    if (parts.size() < roles.size()) return false;
    // The day starts at 1 so that formats of month and year pass the range check. Year 0 counts as
    // a leap year below, so a day-and-month text such as "29/02" is accepted.
    int day = 1, month = 0, year = 0;
    // Formats with the month before the day and no year are checked against the current year, so
    // "02/29" holds only in a leap year.
    if (format >= 45 && format <= 53) year = vb::Year(vb::Today());
    for (std::size_t i = 0; i < roles.size(); ++i) {
        auto v = to_int16(parts[i]);
        if (!v) return false;
        switch (roles[i]) {
        case Role::Day: day = *v; break;
        case Role::Month: month = *v; break;
        case Role::Year: year = *v; break;
        }
    }
    // Rules out days above 31 for every month, so the switch only has to treat the shorter ones.
    if (day < 1 || day > 31 || month < 1 || month > 12) return false;
    // By this rule 2000 is a leap year and 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    switch (month) {
    case 4: case 6: case 9: case 11: return day <= 30;
    case 2: return day <= (leap ? 29 : 28);
    default: return true;
    }
}

}  // namespace pelisk
