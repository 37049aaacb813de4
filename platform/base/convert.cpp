/*
 * Turns text into numbers and numbers into text. The locale-aware readers trim the text, let
 * number_body strip sign, parentheses and currency symbol, then walk the digits that remain:
 * parse_number makes a double of them, parse_decimal_digits keeps them as written. Val has its own
 * scanner, which stops at the first character it can't use instead of refusing the text, and
 * shares only parse_radix. An infinite result stands for a number too large, an empty optional for
 * no number, and callers must keep the two apart. Writing goes through number_to_text, which
 * rounds first and then picks a fixed or exponent form.
 */
#include "platform/base/convert.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"

namespace vb {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Each end is looped over because plain blanks and the two-byte no-break space can alternate. The
// result is a view into the caller's text, so it lives no longer than that text.
std::string_view trim_blanks(std::string_view s) {
    // U+00A0 (no-break space) is also taken as a blank: grouping in some settings uses it.
    for (;;) {
        if (!s.empty() && is_blank(s.front())) {
            s.remove_prefix(1);
        } else if (s.size() >= 2 && s.substr(0, 2) == "\xC2\xA0") {
            s.remove_prefix(2);
        } else {
            break;
        }
    }
    for (;;) {
        if (!s.empty() && is_blank(s.back())) {
            s.remove_suffix(1);
        } else if (s.size() >= 2 && s.substr(s.size() - 2) == "\xC2\xA0") {
            s.remove_suffix(2);
        } else {
            break;
        }
    }
    return s;
}

// An empty prefix never matches. Without that rule an empty group symbol would match in the digit
// loops and advance them by nothing, forever.
bool starts_with(std::string_view s, std::string_view p) {
    return !p.empty() && s.size() >= p.size() && s.substr(0, p.size()) == p;
}
bool ends_with(std::string_view s, std::string_view p) {
    return !p.empty() && s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Reads unsigned digits and gives infinity once the value needs more than 32 bits. As that is
// checked after each digit, the 64-bit `v` can't wrap: it is at most 0xFFFFFFFF before the next
// multiplication.
std::optional<double> parse_radix(std::string_view digits, int radix) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // The tests above take 0-9 and a-f whatever the radix; this one refuses an 8 or an A in
        // octal.
        if (d >= radix) return std::nullopt;
        v = v * radix + d;
        if (v > 0xFFFFFFFFull) return std::numeric_limits<double>::infinity();
    }
    // The runtime gives "&H" literals the smallest of Integer and Long that holds their
    // bits, so &HFFFF is -1 and &HFFFFFFFF is -1 too.
    if (v <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(v));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

// The plain body of a number: digits with group symbols, one decimal symbol, an exponent.
std::optional<double> parse_body(std::string_view s, const Locale& loc) {
    // The text is rewritten into the form from_chars reads: group symbols dropped, the decimal
    // symbol as ".", the exponent letter as "e". With "," as decimal and "." as group symbol,
    // "9.8765,43" becomes "98765.43".
    std::string clean;
    bool any_digit = false, seen_decimal = false, in_whole_digits = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            clean += c;
            any_digit = true;
            if (!seen_decimal) in_whole_digits = true;
            ++i;
        } else if (!seen_decimal && starts_with(s.substr(i), loc.decimal_symbol)) {
            clean += '.';
            // From here on neither symbol is accepted, so in "1,2,3" the loop stops at the second
            // comma and the leftover text makes the whole a non-number.
            seen_decimal = true;
            i += loc.decimal_symbol.size();
        } else if (!seen_decimal && in_whole_digits && starts_with(s.substr(i), loc.group_symbol)) {
            i += loc.group_symbol.size();
        } else {
            break;
        }
    }
    if (!any_digit) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        ++i;
        std::string exp = "e";
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp += s[i++];
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') exp += s[i++];
        // An exponent letter without digits spoils the whole text here, whereas Val ignores it.
        if (i == start) return std::nullopt;
        clean += exp;
    }
    if (i != s.size()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    // from_chars reports both ends of the range with the same code and leaves `v` as it was, so
    // the exponent's sign decides: "1E400" gives infinity, "1E-400" gives 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Tiny results underflow to 0; huge ones are an overflow for the caller.
        bool huge = clean.find("e-") == std::string::npos;
        return huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
    return v;
}

// The body of a number text between its sign, parentheses and currency symbol; `negative`
// receives the sign those gave.
std::string_view number_body(std::string_view s, const Locale& loc, bool& negative) {
    // The text must not be empty, as its first and last characters are read at once; both callers
    // check that. What is returned may be empty, as for "()", and is then refused for having no
    // digit.
    negative = false;
    if (s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trim_blanks(s.substr(1, s.size() - 2));
    }
    // Shared by both ends, so a text gets one sign and one currency symbol in total, in either
    // order: "R$-5" loses the symbol, then the sign. In "--1" the second minus stays in the body
    // and is refused there.
    bool sign_seen = false, currency_seen = false;
    auto take_prefix = [&]() {
        for (bool again = true; again;) {
            again = false;
            if (!sign_seen && !s.empty() && (s.front() == '-' || s.front() == '+')) {
                // Flips rather than sets, so a minus inside parentheses cancels them: "(-5)" reads
                // as 5.
                negative = negative != (s.front() == '-');
                sign_seen = true;
                s = trim_blanks(s.substr(1));
                again = true;
            } else if (!currency_seen && starts_with(s, loc.currency_symbol)) {
                currency_seen = true;
                s = trim_blanks(s.substr(loc.currency_symbol.size()));
                again = true;
            }
        }
    };
    auto take_suffix = [&]() {
        for (bool again = true; again;) {
            again = false;
            if (!sign_seen && !s.empty() && (s.back() == '-' || s.back() == '+')) {
                negative = negative != (s.back() == '-');
                sign_seen = true;
                s = trim_blanks(s.substr(0, s.size() - 1));
                again = true;
            } else if (!currency_seen && ends_with(s, loc.currency_symbol)) {
                currency_seen = true;
                s = trim_blanks(s.substr(0, s.size() - loc.currency_symbol.size()));
                again = true;
            }
        }
    };
    take_prefix();
    take_suffix();
    return s;
}

}  // namespace

std::optional<double> parse_number(std::string_view text, const Locale& loc) {
    std::string_view s = trim_blanks(text);
    if (s.empty()) return std::nullopt;
    // The radix forms are taken before any sign is looked for, so "-&HFF" is not a number: its
    // body would start with "&".
    if (s.size() >= 2 && s[0] == '&') {
        char k = s[1];
        if (k == 'h' || k == 'H') return parse_radix(s.substr(2), 16);
        if (k == 'o' || k == 'O') return parse_radix(s.substr(2), 8);
        // A bare "&" means octal as well: "&17" is 15.
        return parse_radix(s.substr(1), 8);
    }
    bool negative = false;
    // number_body fills `negative` while the argument is worked out, so it is set before the sign
    // is applied below. An infinity keeps its sign too.
    auto v = parse_body(number_body(s, loc, negative), loc);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

// Keeps the digits as text with a count of decimals, so that no digit is lost to a double's
// rounding. Radix and exponent forms give nothing.
std::optional<DecimalDigits> parse_decimal_digits(std::string_view text, const Locale& loc) {
    std::string_view s = trim_blanks(text);
    if (s.empty() || s[0] == '&') return std::nullopt;
    DecimalDigits out;
    s = number_body(s, loc, out.negative);
    // The same body as parse_body takes, without an exponent.
    bool any_digit = false, seen_decimal = false, in_whole_digits = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            // Leading zeros of the whole part are dropped, but zeros after the decimal symbol
            // stay, since `decimals` counts them: "007,50" gives "750" with 2 decimals, "0,05"
            // gives "05" with 2. A plain "0" leaves no digits and is still a number, thanks to
            // `any_digit`.
            if (!(c == '0' && !seen_decimal && out.digits.empty())) out.digits += c;
            if (seen_decimal) ++out.decimals;
            any_digit = true;
            if (!seen_decimal) in_whole_digits = true;
            ++i;
        } else if (!seen_decimal && starts_with(s.substr(i), loc.decimal_symbol)) {
            seen_decimal = true;
            i += loc.decimal_symbol.size();
        } else if (!seen_decimal && in_whole_digits && starts_with(s.substr(i), loc.group_symbol)) {
            i += loc.group_symbol.size();
        } else {
            return std::nullopt;
        }
    }
    if (!any_digit) return std::nullopt;
    return out;
}

double Val(std::string_view text) {
    // The runtime skips blanks, tabs and line feeds anywhere in the number.
    std::string s;
    // Removing them up front lets the scan below see " 1 2 3abc" as "123abc" and stop at the "a".
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == '&') {
        int radix = 8;
        std::size_t start = 1;
        if (s[1] == 'h' || s[1] == 'H') {
            radix = 16;
            start = 2;
        } else if (s[1] == 'o' || s[1] == 'O') {
            start = 2;
        }
        std::size_t end = start;
        // isxdigit also takes 8, 9 and the letters, so octal needs the narrower test beside it.
        // "&H1G" ends before the G and gives 1.
        while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end])) &&
               (radix == 16 || (s[end] >= '0' && s[end] <= '7')))
            ++end;
        if (end == start) return 0;
        auto v = parse_radix(std::string_view(s).substr(start, end - start), radix);
        if (!v) return 0;
        // Infinity is how parse_radix says "more than 32 bits"; here it becomes an error rather
        // than a result.
        if (std::isinf(*v)) raise(ErrorNumber::Overflow);
        return *v;
    }
    std::string clean;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) clean += s[i++];
    bool digits = false, dot = false;
    while (i < s.size()) {
        if (s[i] >= '0' && s[i] <= '9') {
            clean += s[i++];
            digits = true;
        } else if (s[i] == '.' && !dot) {
            clean += s[i++];
            dot = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    // The exponent is gathered aside and added only if it has digits, so "1e" reads as 1.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::string exp = "e";
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) exp += s[j++];
        std::size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') exp += s[j++];
        if (j > start) clean += exp;
    }
    // from_chars takes a leading minus but no plus.
    if (clean[0] == '+') clean.erase(0, 1);
    double v = 0;
    auto r = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        if (clean.find("e-") != std::string::npos) return 0;
        raise(ErrorNumber::Overflow);
    }
    return v;
}

std::string number_to_text(double v, int digits, const Locale& loc) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "1" + loc.decimal_symbol + "#INF" : "-1" + loc.decimal_symbol + "#INF";
    // Also catches negative zero, which would otherwise be written with a minus.
    if (v == 0) return "0";
    char buf[64];
    // One digit stands before the point, so `digits - 1` after it rounds to `digits` significant
    // ones. 0.1 + 0.2 gives 3.00000000000000e-01 at 15 digits, and dropping the trailing zeros
    // leaves "3".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    std::string_view sci(buf, r.ptr - buf);
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    std::string mant;
    for (char c : sci.substr(0, e))
        if (c != '.') mant += c;
    // Taken from the rounded text, not from `v`: 999999999999999.875 rounds up to 1 with exponent
    // 15 and so gets the exponent form.
    int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out = negative ? "-" : "";
    if (exp < -4 || exp >= digits) {
        out += mant[0];
        if (mant.size() > 1) out += loc.decimal_symbol + mant.substr(1);
        out += exp < 0 ? "E-" : "E+";
        int a = std::abs(exp);
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (exp < 0) {
        // 0.0001 has exponent -4, so three zeros go between the decimal symbol and the "1".
        out += "0" + loc.decimal_symbol + std::string(static_cast<std::size_t>(-exp - 1), '0') + mant;
    } else {
        // The number of digits before the decimal symbol. 1234.5 has "12345" and exponent 3, so it
        // splits after four; 1200 has only "12" left and gets its two zeros back.
        auto whole = static_cast<std::size_t>(exp + 1);
        if (mant.size() <= whole) {
            out += mant + std::string(whole - mant.size(), '0');
        } else {
            out += mant.substr(0, whole) + loc.decimal_symbol + mant.substr(whole);
        }
    }
    return out;
}

std::string currency_to_text(Currency c, const Locale& loc) { return units_text(c.scaled, loc); }

std::string date_to_text(Date d, const Locale& loc) {
    // The general date: the short date, the long time, or both.
    return format_date_picture(d, "c", loc);
}

double CDbl(const Variant& v) { return v.to_double(); }
Currency CCur(const Variant& v) { return v.to_currency(); }
Date CDate(const Variant& v) { return v.to_date(); }
std::string CStr(const Variant& v) { return v.to_string(); }
bool CBool(const Variant& v) { return v.to_bool(); }
std::int16_t CInt(const Variant& v) { return v.to_int16(); }
std::int32_t CLng(const Variant& v) { return v.to_int32(); }
std::uint8_t CByte(const Variant& v) { return v.to_byte(); }
float CSng(const Variant& v) { return v.to_single(); }

bool IsNumeric(const Variant& v) {
    switch (v.type()) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return true;
    case VarType::String: {
        // parse_number answers "1E400" with an infinity, not with nothing, so the finite test is
        // what makes such a text non-numeric.
        auto n = parse_number(*v.get_if<std::string>());
        return n && std::isfinite(*n);
    }
    default:
        return false;
    }
}

bool IsDate(const Variant& v) {
    if (v.is_date()) return true;
    if (const auto* s = v.get_if<std::string>()) return parse_date(*s).has_value();
    return false;
}

}  // namespace vb
