#pragma once
// The budget's chart, drawn by the program's chart control: the month's categories as pairs of
// bars (what was available to spend and what was spent), and one category's year (what was
// available as bars, what was spent as a line). Made from the figures (Calcular), as the grids
// and the reports are.

#include <cstdint>
#include <vector>

#include "fintaro/orcamento/orcamento.h"
#include "platform/chart/chart.h"

namespace fintaro::orcamento {

// The colours of the program's figures: planned in its blue, spent in its dark red.
inline constexpr win::COLORREF CorPrevisto = 0x9C321F, CorRealizado = 0x000080;

// The lines of kind `t` of the month that have a budget or something spent, each a group.
chart::Chart GraficoDoMes(const Figuras& f, Tipo t);
// Category `categoria` of kind `t` over the twelve months of `ano` (Figuras of January to
// December).
chart::Chart GraficoDoAno(const std::vector<Figuras>& ano, Tipo t, std::int32_t categoria);

}  // namespace fintaro::orcamento
