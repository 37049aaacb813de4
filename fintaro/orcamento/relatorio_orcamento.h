#pragma once
// The budget's reports, "Orçamento do mês" and "Orçamento do ano" (templates in Relatórios/,
// format docs/reports.md), shown or exported to PDF through the program's report driver like
// every other report. Their rows are the figures (Calcular), put into a temporary table of the
// program's connection, which the report's query reads: the same figures the window shows.

#include <string>
#include <vector>

#include "fintaro/orcamento/orcamento.h"

namespace fintaro::orcamento {

inline constexpr const char* TituloRelatorioMes = "Orçamento do mês";
inline constexpr const char* TituloRelatorioAno = "Orçamento do ano";

// The rows of the month's report (the lines of both kinds that have a budget or something in
// the books): the query that reads them back; empty when there is none.
std::string PrepararRelatorioDoMes(const Figuras& f);
// The rows of the year's report (each month of the categories that have a budget or something
// in the books that year): the query; empty when there is none.
std::string PrepararRelatorioDoAno(const std::vector<Figuras>& ano);

// The situation of a line as the reports and the window write it: "estourado", "atenção" or "".
std::string TextoDaSituacao(const Linha& l);

}  // namespace fintaro::orcamento
