#pragma once
// The pieces of a CSV file that a spreadsheet in Brazil opens as written: ';' between the
// columns, amounts with a decimal comma and no grouping, UTF-8 behind a byte-order mark
// (without one the spreadsheet takes the accents as another encoding), lines ended by CR LF.
// Every CSV the program writes goes through these, so a cell is made safe one way everywhere.

#include <string>
#include <string_view>

#include "platform/base/currency.h"

namespace fintaro::planilha_csv {

inline constexpr std::string_view Bom = "\xEF\xBB\xBF";
inline constexpr std::string_view FimDeLinha = "\r\n";

// A spreadsheet runs a cell that starts with one of these as a formula.
bool ParecerFormula(std::string_view s);

// A text cell: one that would run as a formula (a name typed by anyone who shares the books)
// goes behind an apostrophe, which a reader takes off again; a cell holding ';', a quote or a
// line break goes in quotes, its quotes doubled.
std::string Campo(std::string_view s);

// The text of a cell as Campo wrote it, the apostrophe in front of a formula taken off.
std::string SemProtecao(std::string_view s);

// "1500,00", "-0,01": two decimals, no grouping, which every spreadsheet and the program's
// readers take alike.
std::string Valor(vb::Currency c);

}  // namespace fintaro::planilha_csv
