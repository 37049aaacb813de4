#pragma once
// Number and currency texts of the text boxes: the number pattern of a count of decimals,
// digit grouping, the normalising of a value given to a number or currency field, the
// re-formatting of an amount as it is typed (digits entering from the right), the keys a
// number or amount admits, and the editing and display forms of an amount.
//
// Texts are built with "," as the decimal separator in the fixed places the fields use and
// read and written by the regional settings (vb::Locale) through SafeFormat.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelisk2012/textinput/edit_target.h"
#include "platform/base/currency.h"

namespace pelisk::textinput {

// `count` times `c`; error 5 for a negative count.
std::string repeat_char(char c, int count);

// "#," & d "#" & "0." & d "0": "#,##0.00" for 2.
std::string NumberFormatMask(int decimals);

// Digits grouped by three with "." from the right ("9876543" -> "9.876.543"); blanks drop
// out; a sign stays in front.
std::string GroupDigits(std::string_view s);

struct AmountOptions {
    int decimals = 2;
    std::string decimal_symbol = ",";
    std::string currency_char = "R$";
    bool allow_negative = true;
};

// An amount as a person writes it in Brazil, read exactly: an optional "-", the currency
// character (or "R$"), digits whose thousands may be grouped by "." ("1.234" or "1234",
// never "1.5" or "12.34"), and a "," before the decimals ("1.234,56", ",5", "7,"). A text
// that says anything else is refused, with why, rather than read as some other amount.
// An empty text is zero.
enum class AmountRefusal {
    None,
    NotAValue,     // no number at all, or letters beside it
    Written,       // dots and commas used other than the Brazilian way ("1,234.56", "12.5")
    Decimals,      // a decimal that is not zero beyond the field's decimals
    Negative,      // a "-" where the field takes none
    TooLarge,      // beyond the Currency range
};
struct AmountReading {
    std::optional<vb::Currency> value;  // set when the text was read
    AmountRefusal refusal = AmountRefusal::None;
    std::string message;  // why it was refused, as the field tells the person
};
AmountReading read_amount(std::string_view text, const AmountOptions& o);
// Whether a field of these options holds amounts read that way: "," decimals, at most the
// four places of Currency. Other fields keep the older, looser reading of their text.
bool reads_amounts(const AmountOptions& o);

// The amount as a field of "," decimals shows it ('-R$ 1.234,50'), every digit kept.
std::string amount_text(vb::Currency amount, const AmountOptions& o);

// A value given to a currency field, as the field shows it ("1234,5" -> "R$ 1.234,50"), its
// sign kept even where the field takes none ("-50" -> "-R$ 50,00"): a stored figure is shown
// as it is, and the field's reading (read_amount) refuses the sign when it is saved.
// Without a "," a text whose dots group thousands ("1.000", "R$ 12.345.678") keeps them as
// grouping; otherwise the last "," or "." is the decimal separator.
std::string currency_text(std::string_view value, const AmountOptions& o);

// A value given to a number field: an optional "-" and the digits of its whole part ("0"
// for none).
std::string number_text(std::string_view value, bool allow_negative);

// The zero amount a currency field starts with ('R$ 0,00').
std::string zero_amount(const AmountOptions& o);

// Re-formats the amount typed into the box with `decimals` decimals, the digits entering
// from the right ("0,009" -> "0,09"), keeping the caret's distance from the end.
void FormatNumberAsTyped(EditTarget& box, int decimals);

// The keys a number or amount admits: digits and Backspace; "," when `allow_decimal`
// ("." becomes ","); "-" only in a currency field that holds neither a "-" nor the zero
// amount. Refused keys end at 0.
void FilterNumericKey(std::int16_t& key_ascii, bool allow_decimal, std::int32_t format_type,
                      std::string_view field_text, int decimals);

// The amount as it is edited: without currency character and grouping, without trailing
// zeros ('R$ 1.234,50' -> '1234,5'); a text that is no number keeps its filtered form.
std::string amount_editing_form(std::string_view text, std::string_view currency_char, bool auto_format);

// The amount as it is shown after editing ('-1234,5' -> '-R$ 1.234,50').
std::string amount_display_form(std::string_view text, const AmountOptions& o, bool auto_format);

}  // namespace pelisk::textinput
