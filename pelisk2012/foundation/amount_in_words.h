#pragma once
// An amount of money written out in Brazilian Portuguese words, as on a cheque or receipt,
// with the caller's names for the whole unit and the hundredths (singular and plural).

#include <string>
#include <string_view>

namespace pelisk {

// Amounts up to 9,999,999,999.99 (either sign); beyond that the text "Valor não suportado.".
std::string AmountInWords(double amount, std::string_view unit_singular, std::string_view unit_plural,
                          std::string_view fraction_singular, std::string_view fraction_plural);

}  // namespace pelisk
