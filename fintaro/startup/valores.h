#pragma once
// Amounts: the largest one the program takes, and amount columns of its grids shown whole.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "platform/base/currency.h"

namespace pelisk {
class USFlexGrid;
class USTextBoxBase;
}  // namespace pelisk

namespace fintaro {

// The largest amount (what the DECIMAL(14,2) columns hold, and the boxes and grids show
// whole), and what a box says of a larger one.
inline constexpr vb::Currency ValorMaximo = vb::Currency::from_scaled(9'999'999'999'999'900);
inline constexpr const char* TextoValorMaximo = "O valor máximo é 999.999.999.999,99.";

// The amount an amount box holds, exactly as its text says it in the Brazilian form. A text
// that says no amount ("1,234.56", "12.5", "1,234"), or one above ValorMaximo either way,
// gives nothing and the balloon on the box says why: never another amount than the one
// typed.
std::optional<vb::Currency> ValorDaCaixa(pelisk::USTextBoxBase& caixa);

// After the columns were fitted to the grid: a column of amounts or dates narrower than its
// widest text (its cells and, for amounts, its totals line) gets the width it needs, taken
// from the widest text columns while they keep a useful width, so every amount and every
// date shows whole and never cut short.
// The columns in `inteiras` are shown whole too, whatever their type (a date with its weekday).
void MostrarValoresInteiros(pelisk::USFlexGrid& grade, std::initializer_list<std::int32_t> inteiras = {});

// The sign of a grid column's total (-1, 0 or 1), read exactly for amounts, so that the
// colour of a totals line agrees with the total it shows.
int SinalDoTotal(const pelisk::USFlexGrid& grade, std::int32_t coluna);

}  // namespace fintaro
