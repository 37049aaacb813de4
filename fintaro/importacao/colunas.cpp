#include "fintaro/importacao/colunas.h"

#include "fintaro/entries/pesquisa_grid.h"
#include "pelisk2012/grid/USFlexGrid.h"

namespace fintaro {

void ColunasDasLinhas(pelisk::USFlexGrid& grid) {
    if (grid.ListCount() == 0) {
        ColunasDentroDaGrade(&grid);
        return;
    }
    grid.ColumnsForceFit();
    CabecalhosETextosInteiros(grid);
}

}  // namespace fintaro
