/*
 * Makes Currency values from doubles and from plain decimal text, and writes them back as text,
 * always in whole ten-thousandths. The double path rounds, while the text path stays in integers
 * and gives nothing when a digit would be lost or the range exceeded.
 */
#include "platform/base/currency.h"

#include <cmath>

#include "platform/base/currency_text.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace vb {

Currency Currency::from_double(double v) {
    // Must come first: NaN compares false with both limits below and would slip through to the
    // cast.
    if (!std::isfinite(v)) raise(ErrorNumber::Overflow);
    double s = round_half_even(v * scale);
    // Doubles at the edge of the range are not exact; 2^63 itself is out.
    if (s >= 9223372036854775808.0 || s < -9223372036854775808.0) raise(ErrorNumber::Overflow);
    return Currency{static_cast<std::int64_t>(s)};
}

std::optional<Currency> currency_from_decimal_text(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Magnitudes up to 2^63 are gathered as unsigned, so the most negative value reads too.
    std::uint64_t mag = 0;
    const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
    bool digits = false, point = false;
    int decimals = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        // Further digits are accepted only as zeros: "1.23450" reads, "1.23456" does not.
        if (point && decimals == 4) {
            if (c != '0') return std::nullopt;
            continue;
        }
        if (point) ++decimals;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so that `mag * 10 + d` can't pass the limit or wrap.
        if (mag > (limit - d) / 10) return std::nullopt;
        mag = mag * 10 + d;
    }
    if (!digits) return std::nullopt;
    // Scales up short fractions: "1.5" is gathered as 15 with one decimal and becomes 15000.
    for (; decimals < 4; ++decimals) {
        if (mag > limit / 10) return std::nullopt;
        mag *= 10;
    }
    // 2^63 has no positive int64_t to negate, so it is mapped to INT64_MIN directly.
    if (negative) return Currency{mag == 9223372036854775808ull ? INT64_MIN : -static_cast<std::int64_t>(mag)};
    return Currency{static_cast<std::int64_t>(mag)};
}

std::string currency_decimal_text(Currency c) {
    const bool negative = c.scaled < 0;
    const std::uint64_t mag =
        negative ? static_cast<std::uint64_t>(-(c.scaled + 1)) + 1 : static_cast<std::uint64_t>(c.scaled);
    std::string frac = std::to_string(mag % 10000);
    // Restores the leading zeros: 10005 is written "1.0005", not "1.5".
    frac.insert(0, 4 - frac.size(), '0');
    return (negative ? "-" : "") + std::to_string(mag / 10000) + "." + frac;
}

}  // namespace vb
