/*
 * Turns numbers, dates and text into strings under a format picture, which is either a known name
 * or a pattern of placeholders. Format() chooses a path by the value's type; text is first tried
 * as a date or number where the picture allows it. A number becomes a Decimal, section_of() picks
 * the section, parse_number_picture() reads it and render_number() writes it, while dates go
 * through render_date(), which calls itself for the locale's own pictures. TextFormat keeps the
 * parsed picture for many texts, and its branches must stay in step with the String case of
 * Format().
 */
#include "platform/base/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/convert.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace vb {

namespace {

// ---------------------------------------------------------------------------------------
// Decimal digits of a double, as the formatter sees it: first rounded to 15 significant
// digits (so 1.005 is 1.005, not 1.00499…), then rounded again half away from zero to the
// picture's decimals.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    // 1200 is digits 12 with point 4, and 0.05 is digits 5 with point -1. Zero has no digits and
    // must keep point 0, because whole_digits() fills up to a positive point with zeros.
    int point = 0;       // value = 0.digits × 10^point, i.e. digits[0..point) is the whole part
};

Decimal decimal_of(double v) {
    Decimal d;
    // Zero, NaN and the infinities all give the empty, unsigned Decimal that the rest of the code
    // takes for zero.
    if (v == 0 || !std::isfinite(v)) return d;
    d.negative = v < 0;
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant ones. The longest result
    // has 21 characters, so the buffer is never too short.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    std::string_view s(buf, r.ptr - buf);
    std::size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    // The exponent counts from after the first digit, while point counts from before it, hence the
    // one added: 1234.5 prints as 1.23450000000000e+03 and becomes digits 12345 with point 4.
    d.point = std::atoi(std::string(s.substr(e + 1)).c_str()) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

bool is_zero(const Decimal& d) { return d.digits.empty(); }

// Exact digits, for amounts that a double would cut to fifteen.
Decimal decimal_of(const DecimalDigits& x) {
    Decimal d;
    d.negative = x.negative;
    d.digits = x.digits;
    d.point = static_cast<int>(x.digits.size()) - static_cast<int>(x.decimals);
    std::size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) return Decimal{};
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

Decimal decimal_of(Currency c) {
    DecimalDigits x;
    x.negative = c.scaled < 0;
    // Adding one before negating keeps the lowest 64-bit value, which has no positive counterpart,
    // from overflowing.
    std::uint64_t mag = x.negative ? static_cast<std::uint64_t>(-(c.scaled + 1)) + 1 : static_cast<std::uint64_t>(c.scaled);
    x.digits = std::to_string(mag);
    if (x.digits.size() < 5) x.digits.insert(0, 5 - x.digits.size(), '0');
    x.decimals = 4;
    return decimal_of(x);
}

// Rounds to `decimals` places, half away from zero.
void round_decimal(Decimal& d, int decimals) {
    if (is_zero(d)) return;
    int keep = d.point + decimals;  // digits to keep
    // The value is below a tenth of the last place kept, so it cannot round up. With keep at
    // exactly 0 it still can: 0.006 to two decimals keeps no digit, but the 6 rounds up to 0.01.
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    if (keep >= static_cast<int>(d.digits.size())) return;
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[static_cast<std::size_t>(i)] == '9') {
                d.digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++d.digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // The carry ran past the first digit, or no digit was kept. 9.99 to one decimal turns 99
        // into 00, gets a 1 in front and has its point moved from 1 to 2, which makes 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // When no digit was kept and nothing rounded up, the digits are empty now; resetting point
    // makes this the same zero as elsewhere.
    std::size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        d.point = 0;
    } else if (lead > 0) {
        d.digits.erase(0, lead);
        d.point -= static_cast<int>(lead);
    }
}

// Empty for a value below one, so that render_number() can decide from the placeholder whether a 0
// is shown. Digits 12 with point 4 are filled up to 1200.
std::string whole_digits(const Decimal& d) {
    if (d.point <= 0) return "";
    std::string w = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), static_cast<std::size_t>(d.point)));
    if (static_cast<int>(w.size()) < d.point) w.append(static_cast<std::size_t>(d.point) - w.size(), '0');
    return w;
}

// Places before the first digit or after the last one read as 0: 0.05 has digits 5 and point -1,
// so the first two places are 0 and 5.
std::string fraction_digits(const Decimal& d, int count) {
    std::string f;
    for (int i = 0; i < count; ++i) {
        int idx = d.point + i;
        f += (idx >= 0 && idx < static_cast<int>(d.digits.size())) ? d.digits[static_cast<std::size_t>(idx)] : '0';
    }
    return f;
}

// Splits a picture into sections at ";" outside quotes and escapes.
std::vector<std::string> split_sections(std::string_view p) {
    // Starting with one section means that sections[0] exists even for an empty picture.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            out.back() += c;
            out.back() += p[++i];
        } else if (c == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) end = p.size() - 1;
            out.back().append(p.substr(i, end - i + 1));
            i = end;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Number pictures.

struct NumItem {
    enum Kind { Zero, Hash, Point, Literal, Percent, Exponent } kind;
    std::string text;       // Literal
    bool exp_plus = false;  // Exponent: "E+" shows the sign of positive exponents too
    bool exp_upper = true;
};

// One section of a picture taken apart. Literals stay among the placeholders in their written
// order, so that render_number() can put them between digits.
struct NumPicture {
    std::vector<NumItem> whole, fraction, exponent_digits;
    std::vector<NumItem> prefix_after_exponent;  // literals after the exponent digits
    bool has_point = false;
    bool grouping = false;
    int scale_thousands = 0;
    bool percent = false;
    bool has_exponent = false;
    NumItem exponent_item{NumItem::Exponent};
    // Until a digit placeholder has been read, E+ or E- is plain text; a section without one shows
    // no digits of the number at all.
    bool has_digits = false;
};

// Escaped and quoted characters do not count, so a 0 inside a quoted word does not make a picture
// numeric. After an unclosed quote the rest is text.
bool has_number_placeholder(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == '0' || c == '#') {
            return true;
        }
    }
    return false;
}

NumPicture parse_number_picture(std::string_view p) {
    NumPicture pic;
    // The region only moves forward, from whole part to decimals to exponent. A second point
    // therefore finds no branch of its own and is kept as a literal.
    enum Region { Whole, Fraction, ExponentDigits } region = Whole;
    // Commas are resolved after the whole part is known: between placeholders they ask for
    // grouping, right before the point (or the end of the placeholders) they scale by 1000.
    std::vector<std::size_t> comma_positions;  // number of whole placeholders seen before
    std::size_t whole_placeholders = 0;
    auto add_literal = [&](std::string text) {
        NumItem it{NumItem::Literal, std::move(text)};
        if (region == Whole)
            pic.whole.push_back(it);
        else if (region == Fraction)
            pic.fraction.push_back(it);
        else
            pic.prefix_after_exponent.push_back(it);
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\') {
            if (i + 1 < p.size()) {
                std::size_t len = byte_offset(p.substr(i + 1), 1);
                add_literal(std::string(p.substr(i + 1, len)));
                i += len;
            }
        } else if (c == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) end = p.size();
            add_literal(std::string(p.substr(i + 1, end - i - 1)));
            i = end;
        } else if (c == '0' || c == '#') {
            NumItem it{c == '0' ? NumItem::Zero : NumItem::Hash};
            pic.has_digits = true;
            if (region == Whole) {
                pic.whole.push_back(it);
                ++whole_placeholders;
            } else if (region == Fraction) {
                pic.fraction.push_back(it);
            } else {
                pic.exponent_digits.push_back(it);
            }
        } else if (c == '.' && region == Whole) {
            pic.has_point = true;
            region = Fraction;
        } else if (c == ',' && region == Whole) {
            comma_positions.push_back(whole_placeholders);
        } else if (c == ',' && region == Fraction) {
            // A comma among the decimals has no meaning; it is dropped.
        } else if (c == '%') {
            // The sign does two things: it stays visible where it stands, and it makes
            // render_number() multiply by 100, once however many there are.
            pic.percent = true;
            add_literal("%");
        } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-') &&
                   region != ExponentDigits && pic.has_digits) {
            // An E opens the exponent when a + or - follows, a digit placeholder came before and
            // no exponent is open yet; in other places it is copied as a letter.
            pic.has_exponent = true;
            pic.exponent_item.exp_plus = p[i + 1] == '+';
            pic.exponent_item.exp_upper = c == 'E';
            region = ExponentDigits;
            ++i;
        } else {
            std::size_t len = byte_offset(p.substr(i), 1);
            add_literal(std::string(p.substr(i, len)));
            i += len - 1;
        }
    }
    // In #,##0 the comma has 1 of 4 placeholders before it, which asks for grouping. In 0, it has
    // all of them before it and scales, so 12345 shows as 12; each further comma there divides by
    // 1000 again. A comma ahead of the first placeholder does nothing.
    for (std::size_t pos : comma_positions) {
        if (pos > 0 && pos < whole_placeholders)
            pic.grouping = true;
        else if (pos == whole_placeholders && pos > 0)
            ++pic.scale_thousands;
    }
    return pic;
}

// Shifts the point for percent and thousands, rounds to the picture's decimals, then fills the
// placeholders. The rounding has to come after the shifts: 0.256 under 0% becomes 25.6 first and
// then 26%.
std::string render_number(const NumPicture& pic, Decimal d, bool auto_sign, const Locale& loc) {
    bool negative = d.negative;
    d.negative = false;
    // Zero is left out because its point must stay 0; with point 2, whole_digits() would return
    // 00.
    if (!is_zero(d)) {
        if (pic.percent) d.point += 2;
        d.point -= 3 * pic.scale_thousands;
    }
    int decimals = 0;
    // Both 0 and # count, so rounding goes by the longest form; optional zeros are dropped later.
    for (const auto& it : pic.fraction)
        if (it.kind == NumItem::Zero || it.kind == NumItem::Hash) ++decimals;
    int whole_count = 0;
    for (const auto& it : pic.whole)
        if (it.kind == NumItem::Zero || it.kind == NumItem::Hash) ++whole_count;

    int exponent = 0;
    if (pic.has_exponent && !is_zero(d)) {
        // The mantissa gets as many whole digits as the picture has whole placeholders: 1234 under
        // 0.00E+00 gives exponent 3 and 1.23E+03, while 00.0E+0 gives 12.3E+2.
        int lead = std::max(whole_count, 1);
        // Without whole placeholders the mantissa is a fraction below one, so 1234 under .00E+00
        // shows as .12E+04.
        if (whole_count == 0) lead = 0;
        exponent = d.point - lead;
        d.point = lead;
        round_decimal(d, decimals);
        if (d.point > lead) {  // 9.99 rounded up to 10.0
            exponent += d.point - lead;
            d.point = lead;
        }
    } else {
        round_decimal(d, decimals);
    }

    std::string whole = whole_digits(d);
    std::string frac = fraction_digits(d, decimals);

    // Whole part, right to left.
    std::string out_whole;
    {
        int first_placeholder = -1;
        // The leftmost placeholder takes all digits that the others leave, so a number too long
        // for its picture is not cut: 1234567 under 00-00 gives 12345-67.
        for (std::size_t i = 0; i < pic.whole.size(); ++i)
            if (pic.whole[i].kind == NumItem::Zero || pic.whole[i].kind == NumItem::Hash) {
                first_placeholder = static_cast<int>(i);
                break;
            }
        // Built right to left, each piece's bytes reversed, then turned round whole.
        std::string reversed;
        auto push_piece = [&](std::string_view piece) { reversed.append(piece.rbegin(), piece.rend()); };
        std::size_t remaining = whole.size();
        int emitted = 0;
        auto emit_digit = [&](char c) {
            // The separator is written ahead of the digit that opens a new group, so none is left
            // dangling at the left end. Filling zeros count as digits and literals do not: with
            // groups of three, 5 under 0,000 gives 0,005. group_size must not be zero here, as it
            // divides.
            if (pic.grouping && emitted > 0 && emitted % loc.group_size == 0) push_piece(loc.group_symbol);
            reversed += c;
            ++emitted;
        };
        for (int i = static_cast<int>(pic.whole.size()) - 1; i >= 0; --i) {
            const NumItem& it = pic.whole[static_cast<std::size_t>(i)];
            if (it.kind == NumItem::Literal) {
                push_piece(it.text);
                continue;
            }
            if (i == first_placeholder) {
                // A 0 shows a digit even when the value has no whole part and a # shows none, so
                // 0.5 is 0.5 under 0.0 but .5 under #.0.
                if (remaining == 0 && it.kind == NumItem::Zero) emit_digit('0');
                while (remaining > 0) emit_digit(whole[--remaining]);
            } else if (remaining > 0) {
                emit_digit(whole[--remaining]);
            } else if (it.kind == NumItem::Zero) {
                emit_digit('0');
            }
        }
        out_whole.assign(reversed.rbegin(), reversed.rend());
        // Decimals without whole placeholders (".00") still show the whole digits, before the
        // point; a section without any digit placeholder (a quoted word per sign) is only its
        // text.
        if (first_placeholder < 0 && pic.has_digits) out_whole += whole;
    }

    std::string out = out_whole;
    if (pic.has_point) {
        // Written even when all optional decimals drop out: 2 under 0.## keeps the bare symbol
        // after the 2.
        out += loc.decimal_symbol;
        // Optional decimals ("#") drop their trailing zeros.
        int last_needed = -1, k = 0;
        for (const auto& it : pic.fraction) {
            if (it.kind == NumItem::Zero || it.kind == NumItem::Hash) {
                // A 0 is needed whatever its digit, a # when its digit is not zero. 1.5 under
                // 0.0## has the decimals 500 and only the first is needed, which leaves 1.5.
                if (it.kind == NumItem::Zero || frac[static_cast<std::size_t>(k)] != '0') last_needed = k;
                ++k;
            }
        }
        // A "#" before a needed digit still shows its digit.
        k = 0;
        for (const auto& it : pic.fraction) {
            if (it.kind == NumItem::Literal) {
                out += it.text;
            } else {
                if (k <= last_needed) out += frac[static_cast<std::size_t>(k)];
                ++k;
            }
        }
    } else {
        for (const auto& it : pic.fraction)
            if (it.kind == NumItem::Literal) out += it.text;
    }
    if (pic.has_exponent) {
        out += pic.exponent_item.exp_upper ? "E" : "e";
        if (exponent < 0)
            out += "-";
        else if (pic.exponent_item.exp_plus)
            out += "+";
        std::string e = std::to_string(std::abs(exponent));
        int zeros = 0;
        // The 0 placeholders set a least width, not a limit: exponent 3 shows as 03 under E+00 and
        // as 3 under E+#. An exponent of zero with # alone shows no digit.
        for (const auto& it : pic.exponent_digits)
            if (it.kind == NumItem::Zero) ++zeros;
        if (static_cast<int>(e.size()) < zeros) e = std::string(static_cast<std::size_t>(zeros) - e.size(), '0') + e;
        if (exponent == 0 && zeros == 0) e = "";
        out += e;
        for (const auto& it : pic.prefix_after_exponent) out += it.text;
    }
    // Judged on the digits as shown, so -0.004 under 0.00 gives 0.00 without a minus sign.
    bool all_zero = whole.find_first_not_of('0') == std::string::npos &&
                    frac.find_first_not_of('0') == std::string::npos;
    // The sign goes before everything, literals included: -5 under $0 gives -$5.
    if (auto_sign && negative && !all_zero) out = "-" + out;
    return out;
}

// The section a number takes: the second for a negative one (which then shows no sign of its
// own), the third for zero, when the picture has them; the first otherwise.
std::size_t section_of(Decimal& d, const std::vector<std::string>& sections, bool& auto_sign) {
    auto_sign = true;
    // An empty second section, as in "0;", does not count: the first is used and the minus sign
    // stays. The choice is made on the value before it is rounded.
    if (d.negative && !is_zero(d) && sections.size() >= 2 && !sections[1].empty()) {
        auto_sign = false;
        d.negative = false;
        return 1;
    }
    if (is_zero(d) && sections.size() >= 3 && !sections[2].empty()) return 2;
    return 0;
}

std::string format_number_picture(Decimal d, std::string_view picture, const Locale& loc) {
    std::vector<std::string> sections = split_sections(picture);
    bool auto_sign = true;
    const std::size_t k = section_of(d, sections, auto_sign);
    // The index is within range because section_of() answers 1 or 2 only after checking that this
    // many sections exist.
    NumPicture pic = parse_number_picture(sections[k]);
    return render_number(pic, std::move(d), auto_sign, loc);
}

std::string format_number_picture(double v, std::string_view picture, const Locale& loc) {
    return format_number_picture(decimal_of(v), picture, loc);
}

// ---------------------------------------------------------------------------------------
// Date pictures.

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ci(std::string_view s, std::string_view p) {
    if (s.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (lower(s[i]) != lower(p[i])) return false;
    return true;
}

std::string two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// When a picture holds both digit placeholders and date tokens, the callers decide by the value: a
// number goes by its digits, a date by its tokens. The separators / and : are enough to make a
// date picture.
bool has_date_token(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = lower(p[i]);
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' ||
                   c == 'w' || c == 'q' || c == 't' || c == 'c' || c == '/' || c == ':') {
            return true;
        }
    }
    return false;
}

bool has_text_placeholder(std::string_view p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (p[i] == '@' || p[i] == '&') {
            return true;
        }
    }
    return false;
}

// Declared ahead because general_date() and render_date() call each other.
std::string render_date(Date dt, std::string_view p, const Locale& loc, int fdow, int fwoy, int depth);

std::string general_date(Date dt, const Locale& loc, int depth) {
    double whole = std::trunc(dt.serial);
    DateParts parts = date_parts(dt);
    bool has_time = parts.hour || parts.minute || parts.second;
    // A serial whose whole part is zero counts as a time without a date, so it shows the time even
    // at midnight. On other days midnight means that there is no time to show.
    if (whole == 0) return render_date(dt, loc.long_time, loc, 1, 1, depth + 1);  // a time alone
    if (!has_time) return render_date(dt, loc.short_date, loc, 1, 1, depth + 1);
    return render_date(dt, loc.short_date, loc, 1, 1, depth + 1) + " " +
           render_date(dt, loc.long_time, loc, 1, 1, depth + 1);
}

std::string render_date(Date dt, std::string_view p, const Locale& loc, int fdow, int fwoy, int depth) {
    // c, ddddd, dddddd and ttttt expand to pictures from the locale, which could hold such tokens
    // themselves. Each expansion goes one deeper, and past the third the result is empty, so a
    // locale that refers to itself still ends.
    if (depth > 3) return {};
    DateParts dp = date_parts(dt);
    // 12-hour clock when the picture holds an AM/PM marker.
    bool twelve = false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (starts_with_ci(p.substr(i), "am/pm") || starts_with_ci(p.substr(i), "a/p") ||
            starts_with_ci(p.substr(i), "ampm"))
            twelve = true;
    // The marker is searched for before this because it usually stands after the hour it changes.
    // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
    int hour = dp.hour;
    if (twelve) {
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    std::string out;
    bool after_hour = false;  // last token was h/hh (literals between keep it)
    for (std::size_t i = 0; i < p.size();) {
        std::string_view rest = p.substr(i);
        char c = lower(p[i]);
        // Counts how often the letter repeats from here on, upper and lower case alike.
        auto run = [&](char ch) {
            std::size_t n = 0;
            while (i + n < p.size() && lower(p[i + n]) == ch) ++n;
            return n;
        };
        if (p[i] == '\\') {
            if (i + 1 < p.size()) {
                std::size_t len = byte_offset(p.substr(i + 1), 1);
                out.append(p.substr(i + 1, len));
                i += 1 + len;
            } else {
                ++i;
            }
            continue;
        }
        if (p[i] == '"') {
            std::size_t end = p.find('"', i + 1);
            if (end == std::string_view::npos) end = p.size();
            out.append(p.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // These markers must be tested before the switch, where the m of am/pm would be read as a
        // month. The case of the first letter decides the case of the output; ampm takes the
        // locale's words instead.
        if (starts_with_ci(rest, "am/pm")) {
            bool upper = p[i] == 'A';
            out += dp.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
            i += 5;
            continue;
        }
        if (starts_with_ci(rest, "a/p")) {
            bool upper = p[i] == 'A';
            out += dp.hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
            i += 3;
            continue;
        }
        if (starts_with_ci(rest, "ampm")) {
            out += dp.hour < 12 ? loc.am_symbol : loc.pm_symbol;
            i += 4;
            continue;
        }
        switch (c) {
        case 'c': {
            out += general_date(dt, loc, depth);
            ++i;
            after_hour = false;
            continue;
        }
        case 'd': {
            std::size_t n = run('d');
            // Counted from a fixed first day, not from fdow, because the result indexes the
            // locale's lists of day names, whose order does not change.
            int wd = Weekday(dt, 1);
            if (n == 1) out += std::to_string(dp.day);
            else if (n == 2) out += two(dp.day);
            else if (n == 3) out += loc.day_abbrevs[static_cast<std::size_t>(wd - 1)];
            else if (n == 4) out += loc.day_names[static_cast<std::size_t>(wd - 1)];
            else if (n == 5) out += render_date(dt, loc.short_date, loc, fdow, fwoy, depth + 1);
            else out += render_date(dt, loc.long_date, loc, fdow, fwoy, depth + 1);
            i += n;
            after_hour = false;
            continue;
        }
        case 'w': {
            std::size_t n = run('w');
            if (n == 1) out += std::to_string(Weekday(dt, fdow));
            else out += std::to_string(DatePart("ww", dt, fdow, fwoy));
            // Taken at most two at a time: www gives the week number and then the weekday number.
            i += std::min<std::size_t>(n, 2);
            after_hour = false;
            continue;
        }
        case 'm': {
            std::size_t n = run('m');
            // Right after an hour, m and mm mean minutes, so the mm in h:mm is the minute and the
            // one in dd/mm the month. mmm and longer stay month names even there.
            if (after_hour && n <= 2) {
                out += n == 1 ? std::to_string(dp.minute) : two(dp.minute);
            } else if (n == 1) {
                out += std::to_string(dp.month);
            } else if (n == 2) {
                out += two(dp.month);
            } else if (n == 3) {
                out += loc.month_abbrevs[static_cast<std::size_t>(dp.month - 1)];
            } else {
                out += loc.month_names[static_cast<std::size_t>(dp.month - 1)];
            }
            i += n;
            after_hour = false;
            continue;
        }
        case 'q':
            // May is month 5, and (5 - 1) / 3 + 1 makes it quarter 2.
            out += std::to_string((dp.month - 1) / 3 + 1);
            ++i;
            after_hour = false;
            continue;
        case 'y': {
            std::size_t n = run('y');
            // Runs split greedily: yyyy, yy, y (day of year); "yyy" is "yy" then "y".
            std::size_t done = 0;
            while (done < n) {
                std::size_t left = n - done;
                // Five letters give the four-digit year followed by the day of the year. Years
                // below 1000 are filled with zeros to four digits.
                if (left >= 4) {
                    std::string y = std::to_string(dp.year);
                    if (y.size() < 4) y = std::string(4 - y.size(), '0') + y;
                    out += y;
                    done += 4;
                } else if (left >= 2) {
                    out += two(dp.year % 100);
                    done += 2;
                } else {
                    out += std::to_string(DatePart("y", dt));
                    done += 1;
                }
            }
            i += n;
            after_hour = false;
            continue;
        }
        case 'h': {
            std::size_t n = run('h');
            out += n == 1 ? std::to_string(hour) : two(hour);
            i += n;
            after_hour = true;
            continue;
        }
        case 'n': {
            std::size_t n = run('n');
            out += n == 1 ? std::to_string(dp.minute) : two(dp.minute);
            i += n;
            after_hour = false;
            continue;
        }
        case 's': {
            std::size_t n = run('s');
            out += n == 1 ? std::to_string(dp.second) : two(dp.second);
            i += n;
            after_hour = false;
            continue;
        }
        case 't':
            // Five of them stand for the locale's long time; a shorter run is no token and is
            // copied letter by letter.
            if (starts_with_ci(rest, "ttttt")) {
                out += render_date(dt, loc.long_time, loc, fdow, fwoy, depth + 1);
                i += 5;
                after_hour = false;
                continue;
            }
            break;
        default:
            break;
        }
        // Neither separator clears after_hour, which is what lets the minutes of h:mm be
        // recognised.
        if (p[i] == '/') {
            out += loc.date_separator;
            ++i;
            continue;
        }
        if (p[i] == ':') {
            out += loc.time_separator;
            ++i;
            continue;
        }
        std::size_t len = byte_offset(rest, 1);
        out.append(rest.substr(0, len));
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Text pictures.

std::string render_text(std::string_view value, std::string_view p) {
    std::vector<std::string> sections = split_sections(p);
    std::string_view section = sections[0];
    // The second section is for empty text: under "@;none" an empty value shows as none.
    if (value.empty() && sections.size() >= 2) section = sections[1];
    bool left_to_right = false;
    int case_mode = 0;
    struct Item {
        bool placeholder;
        // True for @, which leaves a blank where no character is left; & leaves nothing.
        bool blank_if_missing;
        std::string text;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (c == '@' || c == '&') {
            items.push_back({true, c == '@', {}});
        } else if (c == '!') {
            left_to_right = true;
        } else if (c == '<') {
            // The last of < and > in the section wins, and it changes the value alone, not the
            // picture's literals.
            case_mode = 1;
        } else if (c == '>') {
            case_mode = 2;
        } else if (c == '\\') {
            if (i + 1 < section.size()) {
                std::size_t len = byte_offset(section.substr(i + 1), 1);
                items.push_back({false, false, std::string(section.substr(i + 1, len))});
                i += len;
            }
        } else if (c == '"') {
            std::size_t end = section.find('"', i + 1);
            if (end == std::string_view::npos) end = section.size();
            items.push_back({false, false, std::string(section.substr(i + 1, end - i - 1))});
            i = end;
        } else {
            std::size_t len = byte_offset(section.substr(i), 1);
            items.push_back({false, false, std::string(section.substr(i, len))});
            i += len - 1;
        }
    }
    std::string v = case_mode == 1 ? LCase(value) : case_mode == 2 ? UCase(value) : std::string(value);
    // Split into code points, so that a place takes a whole character and not one byte of it.
    std::u32string chars = utf8_to_u32(v);
    std::size_t placeholders = 0;
    for (auto& it : items)
        if (it.placeholder) ++placeholders;
    // Without a place to put it, the value comes first and the section's literals follow.
    if (placeholders == 0) {
        std::string out = v;
        for (auto& it : items) out += it.text;
        return out;
    }
    std::vector<std::string> filled(items.size());
    // Filling from the right aligns short text to the right: 7 under @@@ is two blanks and a 7,
    // while under !@@@ it is the 7 and two blanks.
    if (!left_to_right) {
        std::size_t remaining = chars.size();
        std::size_t seen = 0;
        for (std::size_t k = items.size(); k-- > 0;) {
            if (!items[k].placeholder) {
                filled[k] = items[k].text;
                continue;
            }
            ++seen;
            // The last place reached is the leftmost here. It takes the whole remainder, so text
            // longer than the picture is never cut: 1234 under @@ stays 1234.
            if (seen == placeholders) {
                // The first placeholder takes every character still left.
                std::u32string rest = chars.substr(0, remaining);
                if (rest.empty() && items[k].blank_if_missing) filled[k] = " ";
                else filled[k] = u32_to_utf8(rest);
                remaining = 0;
            } else if (remaining > 0) {
                filled[k] = u32_to_utf8(chars.substr(--remaining, 1));
            } else if (items[k].blank_if_missing) {
                filled[k] = " ";
            }
        }
    } else {
        std::size_t next = 0, seen = 0;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!items[k].placeholder) {
                filled[k] = items[k].text;
                continue;
            }
            ++seen;
            // Going from the left it is the rightmost place that takes the remainder: abcd under
            // !@@ puts a in the first and bcd in the second.
            if (seen == placeholders) {
                std::u32string rest = next < chars.size() ? chars.substr(next) : std::u32string();
                if (rest.empty() && items[k].blank_if_missing) filled[k] = " ";
                else filled[k] = u32_to_utf8(rest);
                next = chars.size();
            } else if (next < chars.size()) {
                filled[k] = u32_to_utf8(chars.substr(next++, 1));
            } else if (items[k].blank_if_missing) {
                filled[k] = " ";
            }
        }
    }
    std::string out;
    for (auto& f : filled) out += f;
    return out;
}

// matched tells a name that was not found from one whose result is empty; callers must look at it
// before using the text.
std::string named_number(double v, std::string_view name, const Locale& loc, bool& matched) {
    matched = true;
    if (text_equal(name, "General Number")) return number_to_text(v, 15, loc);
    if (text_equal(name, "Fixed")) return format_fixed(v, 2, false, loc);
    if (text_equal(name, "Standard")) return format_fixed(v, 2, true, loc);
    // Multiplied before rounding, so 0.256 gives 25.60% with its two decimals intact.
    if (text_equal(name, "Percent")) return format_fixed(v * 100, 2, false, loc) + "%";
    if (text_equal(name, "Scientific")) return format_number_picture(v, "0.00E+00", loc);
    if (text_equal(name, "Currency")) {
        // Formatted without its sign, because the minus or the parentheses must enclose the symbol
        // as well as the number.
        std::string n = format_fixed(std::fabs(v), loc.currency_digits, true, loc);
        std::string sym = loc.currency_symbol;
        std::string body = loc.currency_symbol_first ? sym + (loc.currency_space ? " " : "") + n
                                                     : n + (loc.currency_space ? " " : "") + sym;
        // True when only zeros and separators are left after rounding; -0.001 with two currency
        // digits then shows neither a minus nor parentheses.
        bool zero = n.find_first_not_of("0" + loc.decimal_symbol + loc.group_symbol) == std::string::npos;
        if (v < 0 && !zero) return loc.currency_negative_parens ? "(" + body + ")" : "-" + body;
        return body;
    }
    if (text_equal(name, "Yes/No")) return v != 0 ? loc.yes_text : loc.no_text;
    if (text_equal(name, "True/False")) return v != 0 ? loc.true_text : loc.false_text;
    if (text_equal(name, "On/Off")) return v != 0 ? loc.on_text : loc.off_text;
    matched = false;
    return {};
}

// Reports through matched like named_number(). The callers also use it with a dummy date just to
// learn whether the picture is a date name.
std::string named_date(Date d, std::string_view name, const Locale& loc, bool& matched) {
    matched = true;
    if (text_equal(name, "General Date")) return general_date(d, loc, 0);
    if (text_equal(name, "Long Date")) return render_date(d, loc.long_date, loc, 1, 1, 0);
    if (text_equal(name, "Medium Date")) return render_date(d, "dd-mmm-yy", loc, 1, 1, 0);
    if (text_equal(name, "Short Date")) return render_date(d, loc.short_date, loc, 1, 1, 0);
    if (text_equal(name, "Long Time")) return render_date(d, loc.long_time, loc, 1, 1, 0);
    if (text_equal(name, "Medium Time")) return render_date(d, loc.medium_time, loc, 1, 1, 0);
    if (text_equal(name, "Short Time")) return render_date(d, loc.short_time, loc, 1, 1, 0);
    matched = false;
    return {};
}

std::string format_double(double v, std::string_view picture, int fdow, int fwoy, const Locale& loc) {
    if (picture.empty()) return number_to_text(v, 15, loc);
    bool matched = false;
    // Names must be tried before the picture is searched for tokens: Fixed and Standard contain a
    // d and would otherwise be read as date pictures.
    std::string r = named_number(v, picture, loc, matched);
    if (matched) return r;
    if (has_text_placeholder(picture)) return render_text(number_to_text(v, 15, loc), picture);
    if (!has_number_placeholder(picture)) {
        r = named_date(Date{v}, picture, loc, matched);
        if (matched) return r;
        // The range test is written as a negation so that NaN, for which both comparisons are
        // false, raises Overflow too.
        if (has_date_token(picture)) {
            // A number read as a date must be one.
            if (!(v >= min_date_serial && v < date_serial_end)) raise(ErrorNumber::Overflow);
            return render_date(Date{v}, picture, loc, fdow, fwoy, 0);
        }
    }
    return format_number_picture(v, picture, loc);
}

// An exact amount under a picture: a digit picture shows every digit; named and date pictures
// take the double as before.
std::string format_exact(const Decimal& d, double v, std::string_view picture, int fdow, int fwoy, const Locale& loc) {
    bool matched = false;
    // Called for matched alone. The test that follows mirrors the order in format_double(), so
    // exact digits are used just where that function would reach its digit picture.
    // 12345678901234.5678 under 0.0000 then keeps its last decimals, where the double's fifteen
    // digits would show .6000.
    named_number(v, picture, loc, matched);
    if (matched || has_text_placeholder(picture) || !has_number_placeholder(picture))
        return format_double(v, picture, fdow, fwoy, loc);
    return format_number_picture(d, picture, loc);
}

std::string format_date(Date d, std::string_view picture, int fdow, int fwoy, const Locale& loc) {
    if (picture.empty()) return general_date(d, loc, 0);
    bool matched = false;
    std::string r = named_date(d, picture, loc, matched);
    if (matched) return r;
    r = named_number(d.serial, picture, loc, matched);  // "Fixed", "Percent" … show the serial
    if (matched) return r;
    if (has_text_placeholder(picture)) return render_text(general_date(d, loc, 0), picture);
    // A digit picture shows the date's serial number, but a single date token outside quotes is
    // enough to have it read as a date picture.
    if (has_number_placeholder(picture) && !has_date_token(picture)) return format_double(d.serial, picture, fdow, fwoy, loc);
    return render_date(d, picture, loc, fdow, fwoy, 0);
}

}  // namespace

// Builds a picture and formats with it, so two decimals with grouping become #,##0.00 and share
// the rounding and sign rules of written pictures. Zero or fewer decimals leave out the point.
std::string format_fixed(double v, int decimals, bool grouping, const Locale& loc) {
    std::string pic = grouping ? "#,##0" : "0";
    if (decimals > 0) pic += "." + std::string(static_cast<std::size_t>(decimals), '0');
    return format_number_picture(v, pic, loc);
}

// Reads the picture as tokens straight away: names such as Long Date are not looked up here, and
// their letters would be taken one by one.
std::string format_date_picture(Date d, std::string_view picture, const Locale& loc, int fdow, int fwoy) {
    return render_date(d, picture, loc, fdow, fwoy, 0);
}

// What a picture decides for every text alike, worked out once.
struct TextFormat::Prepared {
    bool text_placeholder = false;
    bool date_picture = false;
    // A number's exact digits go through the sections below (format_exact's digit picture).
    bool digit_picture = false;
    std::vector<std::string> sections;
    // One entry for each of sections, under the same index; filled when digit_picture is true and
    // empty otherwise.
    std::vector<NumPicture> parsed;
};

TextFormat::TextFormat(std::string picture, int fdow, int fwoy, const Locale& loc)
    : picture_(std::move(picture)), fdow_(fdow), fwoy_(fwoy), locale_(loc), prepared_(std::make_unique<Prepared>()) {
    // The defaults of Prepared are enough here, as operator() returns the text unchanged for an
    // empty picture before it looks at them.
    if (picture_.empty()) return;
    Prepared& p = *prepared_;
    p.text_placeholder = has_text_placeholder(picture_);
    bool matched = false;
    named_date(Date{}, picture_, locale_, matched);
    // Has to be worked out before the next call, which overwrites matched with its own answer.
    p.date_picture = matched || (has_date_token(picture_) && !has_number_placeholder(picture_));
    named_number(0, picture_, locale_, matched);
    if (matched || p.text_placeholder || !has_number_placeholder(picture_)) return;
    try {
        p.sections = split_sections(picture_);
        for (const std::string& section : p.sections) p.parsed.push_back(parse_number_picture(section));
        // Set last, once all sections are parsed, so that operator() cannot index a list that is
        // only half filled.
        p.digit_picture = true;
    } catch (...) {
        // Left to the whole way, which fails, or not, as it does for each number.
        p.sections.clear();
        p.parsed.clear();
    }
}

// Defaulted here, below the definition of Prepared, because destroying a unique_ptr's object needs
// its complete type.
TextFormat::~TextFormat() = default;

// The text branch of Format below, step for step, with the picture's reading kept.
std::string TextFormat::operator()(const std::string& s) const {
    if (picture_.empty()) return s;
    const Prepared& p = *prepared_;
    const Locale& loc = locale_;
    if (p.text_placeholder) return render_text(s, picture_);
    // A text that is no date falls through and is tried as a number next.
    if (p.date_picture) {
        if (auto d = parse_date(s, loc)) return format_date(*d, picture_, fdow_, fwoy_, loc);
    }
    if (auto n = parse_number(s, loc); n && std::isfinite(*n)) {
        // The exact digits are preferred; when the text does not yield them, the double is
        // formatted instead.
        if (auto x = parse_decimal_digits(s, loc)) {
            if (!p.digit_picture) return format_exact(decimal_of(*x), *n, picture_, fdow_, fwoy_, loc);
            Decimal d = decimal_of(*x);
            bool auto_sign = true;
            // What format_number_picture() does, but with the sections parsed by the constructor.
            // section_of() may clear the sign in d, so it must run before d is handed on.
            const std::size_t k = section_of(d, p.sections, auto_sign);
            return render_number(p.parsed[k], std::move(d), auto_sign, loc);
        }
        return format_double(*n, picture_, fdow_, fwoy_, loc);
    }
    if (auto d = parse_date(s, loc)) return format_date(*d, picture_, fdow_, fwoy_, loc);
    return s;
}

std::string Format(const Variant& value, std::string_view picture, int fdow, int fwoy,
                   const Locale& loc) {
    if (value.is_null()) {
        // Null shows nothing unless the picture has a fourth section, which is then formatted as
        // for zero: "0;0;0;none" gives none.
        std::vector<std::string> sections = split_sections(picture);
        if (sections.size() >= 4) return format_number_picture(0, sections[3], loc);
        return {};
    }
    // An Empty value gives an empty string under any picture; it is not treated as zero.
    if (value.is_empty()) return {};
    switch (value.type()) {
    case VarType::Date:
        return format_date(value.to_date(), picture, fdow, fwoy, loc);
    case VarType::String: {
        const std::string& s = *value.get_if<std::string>();
        if (picture.empty()) return s;
        if (has_text_placeholder(picture)) return render_text(s, picture);
        // Under a date picture a text is read as a date first ("5.3" is 5 March there, not 53).
        bool matched = false;
        named_date(Date{}, picture, loc, matched);
        bool date_picture = matched || (has_date_token(picture) && !has_number_placeholder(picture));
        if (date_picture) {
            if (auto d = parse_date(s, loc)) return format_date(*d, picture, fdow, fwoy, loc);
        }
        // A text that reads as an infinity or NaN is not formatted as a number, since decimal_of()
        // would turn it into zero.
        if (auto n = parse_number(s, loc); n && std::isfinite(*n)) {
            if (auto x = parse_decimal_digits(s, loc)) return format_exact(decimal_of(*x), *n, picture, fdow, fwoy, loc);
            return format_double(*n, picture, fdow, fwoy, loc);
        }
        if (auto d = parse_date(s, loc)) return format_date(*d, picture, fdow, fwoy, loc);
        return s;  // any other text comes back unchanged
    }
    case VarType::Boolean:
        if (picture.empty()) return value.to_string();
        return format_double(value.to_double(), picture, fdow, fwoy, loc);
    case VarType::Single:
        // Seven digits are what a Single carries; at fifteen, 0.1 would show as 0.100000001490116.
        if (picture.empty()) return number_to_text(value.to_double(), 7, loc);
        return format_double(value.to_double(), picture, fdow, fwoy, loc);
    case VarType::Currency:
        if (picture.empty()) return currency_to_text(value.to_currency(), loc);
        // Both forms are passed: the exact digits for digit pictures, the double for named, text
        // and date ones.
        return format_exact(decimal_of(value.to_currency()), value.to_double(), picture, fdow, fwoy, loc);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
        return format_double(value.to_double(), picture, fdow, fwoy, loc);
    default:
        // Types without a case above cannot be formatted; Null and Empty never get this far.
        raise(ErrorNumber::TypeMismatch);
    }
}

}  // namespace vb
