#pragma once
// The exact digits of a number text, for amounts that a double would cut to fifteen digits,
// and amounts in exact ten-thousandths (the Currency scale) wide enough for sums of any
// number of them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/currency.h"
#include "platform/base/locale.h"

namespace vb {

// What parse_number reads as a plain decimal (no exponent, no "&H"/"&O"): its sign, its
// digits without leading zeros in the whole part, and how many of them follow the decimal
// symbol. Nothing for any other text.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    std::size_t decimals = 0;
};
std::optional<DecimalDigits> parse_decimal_digits(std::string_view text, const Locale& locale = current_locale());

// Ten-thousandths, as Currency counts them, in 128 bits: a sum of any number of amounts
// fits.
using DecimalUnits = __int128;
inline constexpr DecimalUnits units_per_one = 10000;

// The digits in ten-thousandths. Nothing when a place beyond the fourth is not zero (the
// number would be cut) or the number has more than thirty digits.
std::optional<DecimalUnits> units_of_digits(const DecimalDigits& d);
// The units as Currency; nothing beyond its range.
std::optional<Currency> currency_of_units(DecimalUnits units);
// The units as the regional settings write a number: "-1234,5" (no grouping, no trailing
// zeros, every digit).
std::string units_text(DecimalUnits units, const Locale& locale = current_locale());

}  // namespace vb
