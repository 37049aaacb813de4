#include "fintaro/startup/valores.h"

#include <algorithm>
#include <cmath>

#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"

namespace fintaro {

std::optional<vb::Currency> ValorDaCaixa(pelisk::USTextBoxBase& caixa) {
    const pelisk::textinput::AmountReading lido = caixa.Amount();
    const bool grande = lido.refusal == pelisk::textinput::AmountRefusal::TooLarge ||
                        (lido.value && (*lido.value > ValorMaximo || lido.value->scaled < -ValorMaximo.scaled));
    if (grande) {
        BalaoAtencao(caixa, TextoValorMaximo, 3);
        return std::nullopt;
    }
    if (!lido.value) BalaoAtencao(caixa, lido.message, 3);
    return lido.value;
}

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

int SinalDoTotal(const pelisk::USFlexGrid& grade, std::int32_t coluna) {
    if (auto unidades = grade.TotalColumnsUnits(coluna)) return *unidades < 0 ? -1 : *unidades > 0 ? 1 : 0;
    // A column with numbers that are not exact: its sum's sign in cents, without the noise.
    const double centavos = std::nearbyint(grade.TotalColumns(coluna) * 100.0);
    return centavos < 0 ? -1 : centavos > 0 ? 1 : 0;
}

}  // namespace fintaro
