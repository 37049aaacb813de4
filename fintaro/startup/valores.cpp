#include "fintaro/startup/valores.h"

#include <algorithm>

#include "pelisk2012/grid/USFlexGrid.h"

namespace fintaro {

void MostrarValoresInteiros(pelisk::USFlexGrid& grade) {
    constexpr std::int32_t TipoNumerico = 1;
    // A text column keeps at least this much (twips) for its names.
    constexpr float MenorColunaTexto = 900;
    float falta = 0;
    std::int32_t texto = -1;
    for (std::int32_t c = 0; c < grade.Cols(); ++c) {
        if (!grade.ColVisible(c)) continue;
        if (grade.ColType(c) != TipoNumerico) {
            if (texto < 0 || grade.ColWidth(c) > grade.ColWidth(texto)) texto = c;
            continue;
        }
        const float antes = grade.ColWidth(c);
        grade.SetColumnWidthAutoSize(c);
        const float depois = grade.ColWidth(c);
        if (depois < antes) grade.ColWidth(c, antes);
        else falta += depois - antes;
    }
    if (falta > 0 && texto >= 0)
        grade.ColWidth(texto, std::max(grade.ColWidth(texto) - falta, std::min(grade.ColWidth(texto), MenorColunaTexto)));
}

}  // namespace fintaro
