/*
 * Converts between decimal digit strings, amounts counted in ten-thousandths and Currency,
 * refusing digits or amounts that would not fit exactly.
 */
#include "platform/base/decimal_digits.h"

#include <cstdint>

namespace vb {

std::optional<DecimalUnits> units_of_digits(const DecimalDigits& d) {
    std::string_view digits = d.digits;
    std::size_t decimals = d.decimals;
    // 1.50000 comes in as 150000 with 5 decimals and leaves as 15000 with 4; a non-zero digit past
    // the fourth decimal is refused, not rounded.
    while (decimals > 4) {
        if (digits.empty() || digits.back() != '0') return std::nullopt;
        digits.remove_suffix(1);
        --decimals;
    }
    // Thirty digits and up to four more zeros stay below 10^34, which a signed 128-bit integer
    // holds.
    if (digits.size() > 30) return std::nullopt;
    DecimalUnits u = 0;
    for (char c : digits) u = u * 10 + (c - '0');
    for (; decimals < 4; ++decimals) u *= 10;
    return d.negative ? -u : u;
}

std::optional<Currency> currency_of_units(DecimalUnits units) {
    if (units > INT64_MAX || units < INT64_MIN) return std::nullopt;
    return Currency::from_scaled(static_cast<std::int64_t>(units));
}

std::string units_text(DecimalUnits units, const Locale& locale) {
    const bool negative = units < 0;
    using U = unsigned __int128;
    // Adding one before negating keeps the lowest value from overflowing.
    const U mag = negative ? static_cast<U>(-(units + 1)) + 1 : static_cast<U>(units);
    auto digits_of = [](U v) {
        std::string s;
        do {
            s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
            v /= 10;
        } while (v != 0);
        return s;
    };
    std::string out = (negative ? "-" : "") + digits_of(mag / static_cast<U>(units_per_one));
    std::string frac = digits_of(mag % static_cast<U>(units_per_one));
    // 5 units leave the remainder 5, padded to 0005, so the text becomes 0.0005.
    frac.insert(0, 4 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += locale.decimal_symbol + frac;
    return out;
}

}  // namespace vb
