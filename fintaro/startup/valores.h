#pragma once
// Amounts: the largest one the program takes, and amount columns of its grids shown whole.

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

// The largest amount (the columns hold fifteen digits, which every double on the way keeps,
// and the boxes and grids show them whole), and what a box says of a larger one.
inline constexpr double ValorMaximo = 999999999999.99;
inline constexpr const char* TextoValorMaximo = "O valor máximo é 999.999.999.999,99.";

// After the columns were fitted to the grid: a numeric column narrower than its widest text
// (its cells and its totals line) gets the width it needs, taken from the widest text column
// while that keeps a useful width, so every amount shows whole and never cut short.
void MostrarValoresInteiros(pelisk::USFlexGrid& grade);

}  // namespace fintaro
