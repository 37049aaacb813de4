#pragma once
// What was spent (or received) in each category over a period, parents with what is under them:
// the chart of spending by category, drawn by the program's chart control. Each part of a split
// entry counts in its own category; transfers never count.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/currency.h"
#include "platform/base/datetime.h"
#include "platform/chart/chart.h"

namespace fintaro {

struct GastoPorCategoria {
    std::int32_t codigo = 0;  // 0: the entries without a category
    std::string caminho;      // "Casa: Contas: Luz"
    std::int32_t nivel = 0;   // 0 for the first level
    vb::Currency proprio;     // of this category alone
    vb::Currency total;       // of it and every category under it, at any depth
};

// The statement of the period's sums by category (C_CODCAT, 0 for none; C_VALOR): markers for
// the first day, the day after the last and the kind, twice over.
const std::string& SomasPorCategoriaSql();

// The categories in the tree's order, those with nothing in the period left out, then the
// entries without a category when there are any; of kind `tipo` (0 income, 1 expenses), dated
// from `de` to `ate`, both days included. One statement on ConexaoDb.
std::vector<GastoPorCategoria> GastosPorCategoria(vb::Date de, vb::Date ate, int tipo = 1);

// A bar for each category (its total): those of the first level in one colour, those under
// them in another; `periodo` goes in the footer with the period's total (of the first level's,
// so `gastos` may leave out what is under a folded parent).
chart::Chart GraficoPorCategoria(const std::vector<GastoPorCategoria>& gastos, const std::string& periodo);

inline constexpr win::COLORREF CorCategoria = 0x9C321F, CorSubcategoria = 0x3C8CD2;

}  // namespace fintaro
