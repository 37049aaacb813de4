#pragma once
// Date text helpers: rewriting a typed or stored date into the exact shape of one of the 78
// date patterns (ReformatDate), testing a text against a pattern (IsDateInFormat), and the
// library's error-free formatter (SafeFormat). None of them raises.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/variant.h"

namespace pelisk {

// The 78 patterns in ENUM_DATE_FORMAT order (the value is the index).
std::span<const std::string_view> date_patterns();

std::string ZeroPad(std::string_view text, std::int16_t length);
std::string ExpandYear(std::string_view year, std::int16_t length);
std::string DateSeparator(std::string_view text);
std::string SafeFormat(const vb::Variant& value, const vb::Variant& format,
                       std::int32_t first_day_of_week = 1, std::int32_t first_week_of_year = 1);
std::string ReformatDate(std::string_view text, std::string_view pattern);
bool IsDateInFormat(std::string_view text, std::int32_t format);

}  // namespace pelisk
