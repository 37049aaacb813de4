#pragma once
// Warnings before the money runs out: the expense categories of a month that used 80 % of what
// their budget has available, and those that spent more than it (Calcular's levels), as the
// main window says them and as a save of an expense is told of them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/orcamento/orcamento.h"

namespace fintaro::orcamento {

// The lines of the month at Atencao or Estourado, those past the budget first, each group by
// the share used (the fullest first), then by name.
std::vector<const Linha*> Avisos(const Figuras& f);

// The main window's words for them: "Orçamento de março: Mercado 112 % (estourado), Lazer
// 85 %"; empty when there is none.
std::string TextoDosAvisos(const Figuras& f);

// The main window's line of the month's budget, with the label's mark-up: "<b>Orçamento de
// março:</b> livre para gastar 2.427,15 | Mercado 109,0 % (estourado), Aluguel 100,0 %", those
// past it in dark red, those near its end in dark orange; empty while the month has no budget.
// `p` is the month's forecast (PrevisaoDoMes).
// With `avisos` given, only the first that many categories are named and the others counted
// ("e mais 2"), for a line that has no room for all of them.
struct Previsao;
std::string TextoDoOrcamento(const Figuras& f, const Previsao& p, std::size_t avisos = SIZE_MAX);
// Whether any line of the month has a budget (the line says nothing otherwise).
bool TemOrcamento(const Figuras& f);

// The share used as the window writes it: "85,3 %" (one decimal, the regional comma).
std::string TextoDoUso(double uso);

// What the balloon says after an expense of category `categoria` dated in month `m` was saved:
// empty unless that category is past its budget in that month (the figures read again now).
std::string AvisoDaDespesa(std::int32_t categoria, Mes m);
// The same from the month's figures.
std::string AvisoDaDespesa(const Figuras& f, std::int32_t categoria);

}  // namespace fintaro::orcamento
