#pragma once
// The columns of a grid of the import's screens fitted to it once its rows are in.

namespace pelisk {
class USFlexGrid;
}

namespace fintaro {

// The column of row numbers widens with the first rows, and what fitted the empty grid would
// then run past its right edge; the dates and amounts are then made whole, and the other
// columns' headings and texts as far as the room goes.
void ColunasDasLinhas(pelisk::USFlexGrid& grid);

}  // namespace fintaro
