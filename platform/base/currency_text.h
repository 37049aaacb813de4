#pragma once
// Currency as the plain decimal text a database writes and reads ("-1234.50"), so an amount
// passes between them without a double and keeps every digit.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/currency.h"

namespace vb {

// Nothing when the text has a non-zero fifth decimal, another form or lies beyond the range,
// so no amount is cut.
std::optional<Currency> currency_from_decimal_text(std::string_view text);
// With four decimals ("-1234.5000").
std::string currency_decimal_text(Currency c);

}  // namespace vb
