#include "pelisk2012/grid/grid_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/convert.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace pelisk::grid {

namespace {

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

char ascii_up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The next code point of UTF-8 text at i (advancing i); malformed bytes read as themselves.
char32_t next_cp(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (n <= 0 || i + static_cast<std::size_t>(n) >= s.size()) {
        ++i;
        return c;
    }
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

bool is_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// UCase(ascii) == UCase(word) for an ASCII text: the upper case keeps ASCII letters ASCII and
// every other character out of it, so only an ASCII word of the same length can match.
bool same_upper(std::string_view ascii, std::string_view word) {
    if (ascii.size() != word.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (static_cast<unsigned char>(word[i]) >= 0x80 || ascii_up(ascii[i]) != ascii_up(word[i])) return false;
    }
    return true;
}

}  // namespace

namespace {

// ParseNumber; `source` receives the kept text that gave the number, when one did.
double parse_number_text(std::string_view text, std::string* source) {
    try {
        std::string_view s = trim_spaces(text);
        if (s.empty()) return 0;
        std::string number;
        std::size_t i = 0;
        bool hex = false;
        if (s.size() >= 2 && s[0] == '&' && (ascii_up(s[1]) == 'H' || ascii_up(s[1]) == 'O')) {
            number = {'&', ascii_up(s[1])};
            hex = number[1] == 'H';
            i = 2;
        }
        while (i < s.size()) {
            char32_t c = next_cp(s, i);
            if (c > 255) return 0;  // the scan fails on a character outside the code page
            if (c < 0x80) {
                char a = ascii_up(static_cast<char>(c));
                if ((a >= '0' && a <= '9') || a == ',' || a == '-' || a == '.') {
                    number.push_back(a);
                    continue;
                }
                if (a == '$' || a == ' ' || a == '/') continue;
                if (hex && a >= 'A' && a <= 'F') {
                    number.push_back(a);
                    continue;
                }
                break;
            }
            if (c == 0xA3) continue;  // the pound sign
            break;
        }
        if (!number.empty()) {
            auto v = vb::parse_number(number);
            if (!v) return 0;
            if (*v != 0) {
                if (source && !hex) *source = number;
                return *v;
            }
            std::replace(number.begin(), number.end(), '.', ',');
            auto again = vb::parse_number(number);
            if (source && !hex && again) *source = number;
            return again ? *again : 0;
        }
        // No number was kept: only the words for true and false read (a currency amount
        // such as "R$ 5" is no Boolean); a sign in front still reads as a number.
        const vb::Locale& loc = vb::current_locale();
        if (is_ascii(s)) {
            // Every name and word of a grid's text columns comes here: compared without the
            // upper-cased copies, which the upper case of an ASCII text is equal to.
            if (same_upper(s, "TRUE") || same_upper(s, loc.true_text)) return -1;
            if (same_upper(s, "FALSE") || same_upper(s, loc.false_text)) return 0;
        } else {
            const std::string up = vb::UCase(s);
            if (up == "TRUE" || up == vb::UCase(loc.true_text)) return -1;
            if (up == "FALSE" || up == vb::UCase(loc.false_text)) return 0;
        }
        if (s[0] == '+') {
            auto v = vb::parse_number(vb::UCase(s));
            return v && *v != 0 ? -1.0 : 0.0;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

constexpr __int128 unit_scale = vb::units_per_one;

// The usual texts of a grid read straight into their value and ten-thousandths: an amount as
// the program writes it ("-1234,56", "1000") and any text whose scan keeps one (a date
// "05/01/2024 - Sex" keeps "05012024-"): a sign in front or behind, digits, the decimal
// symbol and up to four places. What the scan, the locale's reading and the decimal digits
// give those, without their copies. Nothing for any other text (and for 0, whose reading
// goes on to a second try): the long way reads it.
std::optional<ParsedNumber> plain_amount(std::string_view text) {
    const std::string& decimal = vb::current_locale().decimal_symbol;
    if (decimal.size() != 1 || (decimal[0] != ',' && decimal[0] != '.')) return std::nullopt;
    const std::string_view s = trim_spaces(text);
    if (!s.empty() && s[0] == '&') return std::nullopt;
    char kept[40];
    std::size_t k = 0;
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.') {
            if (k == sizeof kept) return std::nullopt;
            kept[k++] = c;
        } else if (c != '$' && c != ' ' && c != '/') {
            break;
        }
    }
    std::size_t i = 0;
    bool negative = k > 0 && kept[0] == '-';
    if (negative) ++i;
    char clean[24];
    std::size_t n = 0, whole = 0, places = 0;
    std::int64_t digits = 0;
    for (; i < k && kept[i] >= '0' && kept[i] <= '9'; ++i, ++whole) {
        if (whole == 14) return std::nullopt;
        clean[n++] = kept[i];
        digits = digits * 10 + (kept[i] - '0');
    }
    if (whole == 0) return std::nullopt;
    if (i < k && kept[i] == decimal[0]) {
        clean[n++] = '.';
        for (++i; i < k && kept[i] >= '0' && kept[i] <= '9'; ++i, ++places) {
            if (places == 4) return std::nullopt;
            clean[n++] = kept[i];
            digits = digits * 10 + (kept[i] - '0');
        }
        if (places == 0) return std::nullopt;
    }
    if (i + 1 == k && kept[i] == '-' && !negative) {
        negative = true;
        ++i;
    }
    if (i != k || digits == 0) return std::nullopt;
    ParsedNumber out;
    if (std::from_chars(clean, clean + n, out.value).ec != std::errc()) return std::nullopt;
    if (negative) out.value = -out.value;
    for (; places < 4; ++places) digits *= 10;
    out.exact = true;
    out.units = negative ? -static_cast<__int128>(digits) : static_cast<__int128>(digits);
    return out;
}

}  // namespace

double ParseNumber(std::string_view text) { return parse_number_text(text, nullptr); }

ParsedNumber ParseNumberExact(std::string_view text) {
    if (std::optional<ParsedNumber> amount = plain_amount(text)) return *amount;
    ParsedNumber n;
    std::string source;
    n.value = parse_number_text(text, &source);
    if (!source.empty()) {
        if (auto d = vb::parse_decimal_digits(source)) {
            if (auto u = vb::units_of_digits(*d)) {
                n.exact = true;
                n.units = *u;
                return n;
            }
        }
    }
    // Whole numbers (0 for what does not read, -1 for true) are exact as they are.
    if (n.value == std::trunc(n.value) && std::fabs(n.value) < 1e15) {
        n.exact = true;
        n.units = static_cast<__int128>(static_cast<std::int64_t>(n.value)) * unit_scale;
    }
    return n;
}

std::string UnitsText(__int128 units) { return vb::units_text(units); }

void ColumnTotal::change(const ParsedNumber& n, int sign) {
    if (n.exact) {
        units_ += sign > 0 ? n.units : -n.units;
        return;
    }
    rest_ += sign * n.value;
    inexact_ += sign;
    // With no inexact number left in it the total is exact again.
    if (inexact_ == 0) rest_ = 0;
}

std::optional<__int128> ColumnTotal::units() const {
    if (inexact_ != 0) return std::nullopt;
    return units_;
}

double ColumnTotal::value() const { return static_cast<double>(units_) / static_cast<double>(unit_scale) + rest_; }

std::string ColumnTotal::text() const {
    if (inexact_ == 0) return UnitsText(units_);
    return vb::CStr(vb::Variant(value()));
}

std::string WrapText(std::string_view text, int max_width, int max_lines,
                     const std::function<int(std::string_view)>& width_of) {
    std::string s = vb::Trim(text);
    for (std::size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, " ");
    std::string result, line;
    std::size_t brk = 0;
    int count = 0;
    auto append_line = [&result](std::string_view l) {
        if (!result.empty()) result += "\r\n";
        result += l;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        char32_t c = next_cp(s, i);
        line.append(s, start, i - start);
        bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!word) brk = line.size();
        if (brk != 0 && width_of(line) >= max_width) {
            append_line(vb::Trim(std::string_view(line).substr(0, brk)));
            line = brk < line.size() ? vb::Trim(std::string_view(line).substr(brk)) : std::string();
            brk = 0;
            if (max_lines != -1) ++count;
        }
        if (max_lines != -1 && count == max_lines) break;
    }
    if (max_lines == -1) {
        if (result.empty()) result = line;
        else if (!line.empty()) result += "\r\n" + line;
    } else if (count < max_lines) {
        append_line(vb::Trim(line));
    } else {
        if (!line.empty()) {
            std::u32string l = vb::utf8_to_u32(line);
            l.pop_back();
            result += " " + vb::u32_to_utf8(l);
        }
        std::u32string r = vb::utf8_to_u32(result);
        r.resize(r.size() >= 3 ? r.size() - 3 : 0);
        result = vb::Trim(vb::u32_to_utf8(r)) + "...";
    }
    return result;
}

std::int32_t AdjustColor(std::int32_t rgb, std::int32_t delta) {
    auto ch = [&](int shift) { return std::clamp(((rgb >> shift) & 0xFF) + delta, 0, 255); };
    return ch(0) | (ch(8) << 8) | (ch(16) << 16);
}

std::int32_t ShadeColor(std::int32_t color, std::int32_t delta) {
    std::int32_t r = color % 256, g = (color / 256) % 256, b = (color / 65536) % 256;
    r += delta, g += delta, b += delta;
    if (delta >= 1) r = std::min(r, 255), g = std::min(g, 255), b = std::min(b, 255);
    if (delta < 0) r = std::max(r, 0), g = std::max(g, 0), b = std::max(b, 0);
    return b * 65536 + g * 256 + r;
}

std::int32_t BlendColors(std::int32_t a, std::int32_t b, std::int32_t level) {
    auto ch = [&](int shift) {
        double v = ((a >> shift) & 0xFF) * level / 255.0 + ((b >> shift) & 0xFF) * (255 - level) / 255.0;
        return static_cast<std::int32_t>(std::nearbyint(v));
    };
    return ch(0) | (ch(8) << 8) | (ch(16) << 16);
}

std::int32_t TranslateGridColor(std::uint32_t ole, std::int32_t palette) {
    (void)palette;
    return TranslateColor(ole);
}

std::u16string to_utf16(std::string_view s, bool upper) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = next_cp(s, i);
        if (upper) c = vb::upper_char(c);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

SearchPattern make_pattern(std::string_view search, std::int32_t mode, bool match_case) {
    return SearchPattern{to_utf16(search, !match_case), mode, match_case};
}

bool search_matches(const SearchPattern& p, std::string_view cell) {
    std::u16string t = to_utf16(cell, !p.match_case);
    const std::u16string& s = p.text;
    switch (p.mode) {
        case SearchEqual: return t == s;
        case SearchGreaterEqual: return !(t < s);
        case SearchLike: {
            // Over the bytes of the UTF-16 texts: an occurrence may begin inside a character.
            if (s.empty()) return true;
            std::string_view tb(reinterpret_cast<const char*>(t.data()), t.size() * 2);
            std::string_view sb(reinterpret_cast<const char*>(s.data()), s.size() * 2);
            return tb.find(sb) != std::string_view::npos;
        }
        case SearchNavigate: return !t.empty() && !(t < s) && !s.empty() && t[0] == s[0];
        case SearchBeginsWith: return t.size() >= s.size() && t.compare(0, s.size(), s) == 0;
        case SearchEndsWith: return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
        default: return false;
    }
}

int compare_text(std::string_view a, std::string_view b) { return vb::StrComp(a, b, vb::CompareMethod::Text); }

}  // namespace pelisk::grid
