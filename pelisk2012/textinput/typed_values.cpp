#include "pelisk2012/textinput/typed_values.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/textinput/text_helpers.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/vbstring.h"

namespace pelisk::textinput {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// What may stand between a "-" and the digits it signs: blanks and a currency symbol.
bool only_sign_filler(std::string between, std::string_view currency_char) {
    auto drop = [&](std::string_view s) {
        if (s.empty()) return;
        for (std::size_t at; (at = between.find(s)) != std::string::npos;) between.erase(at, s.size());
    };
    drop(currency_char);
    drop("R$");
    drop("$");
    return std::all_of(between.begin(), between.end(), [](char c) { return c == ' ' || c == '\t'; });
}

struct DateField {
    char role;  // 'd', 'm' or 'y'
    int width;  // of the pattern's field
    int value;
    std::size_t digits;  // as written
};

// The pattern's fields and separator, when it is one of the library's patterns.
std::optional<std::pair<std::vector<DateField>, std::string>> pattern_fields(std::string_view pattern) {
    const std::string p = vb::LCase(vb::Trim(pattern));
    const auto list = date_patterns();
    if (std::find(list.begin(), list.end(), std::string_view(p)) == list.end()) return std::nullopt;
    const std::string sep = DateSeparator(p);
    std::vector<DateField> fields;
    for (const std::string& part : TextSplit(p, sep))
        fields.push_back(DateField{part.empty() ? ' ' : part[0], static_cast<int>(part.size()), 0, 0});
    return std::make_pair(std::move(fields), sep);
}

// The text's numbers in the pattern's fields, when they make that date as written.
std::optional<std::vector<DateField>> read_date(std::string_view text, std::vector<DateField> fields) {
    const std::string t = vb::Trim(text);
    const std::vector<std::string> parts = TextSplit(t, DateSeparator(t));
    if (parts.size() != fields.size()) return std::nullopt;
    int day = 0, month = 0, year = 2000;  // a leap year when the pattern has none
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string s = vb::Trim(parts[i]);
        if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), digit)) return std::nullopt;
        DateField& f = fields[i];
        f.value = std::stoi(s);
        f.digits = s.size();
        switch (f.role) {
        case 'd': day = f.value; break;
        case 'm': month = f.value; break;
        case 'y':
            // A short year is widened as the patterns widen it; a long one means itself.
            if (f.digits <= 2) year = static_cast<int>(vb::Val(ExpandYear(s, 4)));
            else if (f.value < 100) return std::nullopt;
            else year = f.value;
            break;
        default: return std::nullopt;
        }
    }
    const bool has_month = std::any_of(fields.begin(), fields.end(), [](const DateField& f) { return f.role == 'm'; });
    const bool has_day = std::any_of(fields.begin(), fields.end(), [](const DateField& f) { return f.role == 'd'; });
    if (has_month && (month < 1 || month > 12)) return std::nullopt;
    if (has_day && (day < 1 || day > (has_month ? vb::days_in_month(year, month) : 31))) return std::nullopt;
    if (year > 9999) return std::nullopt;
    return fields;
}

bool has_words(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return !digit(c) && c != ' ' && c != '\t' && c != '/' && c != '-' && c != '.';
    });
}

}  // namespace

AmountInPaste amount_in_paste(std::string_view text, std::string_view currency_char) {
    AmountInPaste r;
    int runs = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (!digit(text[i])) {
            ++i;
            continue;
        }
        // One number: digits, with a single "." or "," between digits. A "," or "." right
        // before the first digit belongs to it (",05"): read without it, it would be 5.
        const std::size_t start = i > 0 && (text[i - 1] == ',' || text[i - 1] == '.') ? i - 1 : i;
        bool separators = start < i;
        while (i < text.size()) {
            if (digit(text[i])) {
                ++i;
            } else if ((text[i] == '.' || text[i] == ',') && i + 1 < text.size() && digit(text[i + 1])) {
                separators = true;
                ++i;
            } else {
                break;
            }
        }
        if (++runs > 1) {
            r.kind = PastedAmount::Several;
            return r;
        }
        // The nearest sign before the digits: "-" or the typographic minus (U+2212).
        const std::string_view before = text.substr(0, start);
        const std::size_t hyphen = before.rfind('-'), minus = before.rfind("\u2212");
        std::size_t after_sign = std::string_view::npos;
        if (hyphen != std::string_view::npos) after_sign = hyphen + 1;
        if (minus != std::string_view::npos && (after_sign == std::string_view::npos || minus + 3 > after_sign))
            after_sign = minus + 3;
        r.negative = after_sign != std::string_view::npos &&
                     only_sign_filler(std::string(before.substr(after_sign)), currency_char);
        r.separators = separators;
        r.amount = (r.negative ? "-" : "") + std::string(text.substr(start, i - start));
    }
    r.kind = runs == 1 ? PastedAmount::One : PastedAmount::None;
    return r;
}

std::string rewrite_typed_date(std::string_view text, std::string_view pattern) {
    auto pat = pattern_fields(pattern);
    if (!pat || has_words(text)) return ReformatDate(text, pattern);
    auto fields = read_date(text, pat->first);
    if (!fields) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const DateField& f = (*fields)[i];
        if (i) out += pat->second;
        const std::string n = std::to_string(f.value);
        const auto width = static_cast<std::int16_t>(f.width);
        // Two digits as typed keep their zeros for ExpandYear ("05" is 2005, not 5).
        if (f.role == 'y' && f.digits <= 2) out += ExpandYear(ZeroPad(n, static_cast<std::int16_t>(f.digits)), width);
        else out += ZeroPad(n, width);
    }
    return out;
}

bool date_written_plainly(std::string_view text, std::string_view pattern) {
    auto pat = pattern_fields(pattern);
    return !pat || read_date(text, pat->first).has_value();
}

}  // namespace pelisk::textinput
