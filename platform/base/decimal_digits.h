#pragma once
// The exact digits of a number text, for amounts that a double would cut to fifteen digits.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace vb
