#include "fintaro/importacao/colunas.h"

#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/grid/USFlexGrid.h"

namespace fintaro {

void ColunasDasLinhas(pelisk::USFlexGrid& grid) {
    if (grid.ListCount() == 0) {
        ColunasDentroDaGrade(&grid);
        return;
    }
    grid.ColumnsForceFit();
    // The dates and amounts whole first: a file of 10,000 lines widens the row numbers' column,
    // and the fit would cut them ("03/03/20...").
    MostrarValoresInteiros(grid);
    CabecalhosETextosInteiros(grid);
}

}  // namespace fintaro
