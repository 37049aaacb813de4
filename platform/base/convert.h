#pragma once
// Conversions between text and numbers or dates as the runtime makes them: CDbl, CCur,
// IsNumeric and CDate/IsDate read text with the regional settings; Val reads it the
// locale-independent way; CStr writes numbers and dates with the regional settings.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/base/locale.h"
#include "platform/base/variant.h"

namespace vb {

// Reads a number the way CDbl and IsNumeric do: blanks around it, a sign in front or behind,
// parentheses for a negative, the currency symbol, group symbols anywhere after the first
// digit of the whole part ("9.8765,43" is 98765.43 under Brazilian settings), one decimal
// symbol, an exponent ("1,5E3"), and "&H"/"&O" whole numbers. Nothing when the text is not
// a number; an infinite result when it is one beyond double's range.
std::optional<double> parse_number(std::string_view text, const Locale& locale = current_locale());

// Reads a date and/or time in the regional order (see CDate). Nothing when it is no date.
std::optional<Date> parse_date(std::string_view text, const Locale& locale = current_locale());

double CDbl(const Variant& v);
Currency CCur(const Variant& v);
Date CDate(const Variant& v);
std::string CStr(const Variant& v);
bool CBool(const Variant& v);
std::int16_t CInt(const Variant& v);
std::int32_t CLng(const Variant& v);
std::uint8_t CByte(const Variant& v);
float CSng(const Variant& v);

// IsNumeric: numbers, Booleans and Empty are; texts when parse_number reads them; dates,
// Null and objects are not.
bool IsNumeric(const Variant& v);
// IsDate: dates are; texts when parse_date reads them.
bool IsDate(const Variant& v);

// Val: the number at the start of a text, read with "." as the decimal point whatever the
// settings; blanks, tabs and line feeds inside are skipped; "&H" and "&O" prefixes read hex
// and octal whole numbers (16-bit when they fit, as the runtime does). 0 when no number.
double Val(std::string_view text);

// CStr of a number: up to `digits` significant digits (15 for Double, 7 for Single), the
// locale's decimal symbol, an exponent form outside 1E-5 to 1E+15 ("1E+15", "1,5E-07").
std::string number_to_text(double v, int digits = 15, const Locale& locale = current_locale());
std::string currency_to_text(Currency c, const Locale& locale = current_locale());
// CStr of a date: the short date, the long time, or both, by which parts are non-zero.
std::string date_to_text(Date d, const Locale& locale = current_locale());

}  // namespace vb
