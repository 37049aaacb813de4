#include "fintaro/startup/valores.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

void MostrarValoresInteiros(pelisk::USFlexGrid& grade, std::initializer_list<std::int32_t> inteiras) {
    constexpr std::int32_t TipoTexto = 0, TipoNumerico = 1, TipoData = 2;
    // The widths below are set with the grid's painting held and drawn once at the end: each
    // width set while it paints is a whole pass over the rows in sight and the program's
    // messages, for a picture that the next width replaces.
    struct Pintura {
        pelisk::USFlexGrid& grade;
        const bool antes = grade.Redraw();
        explicit Pintura(pelisk::USFlexGrid& g) : grade(g) {
            if (antes) grade.Redraw(false);
        }
        ~Pintura() {
            if (antes) grade.Redraw(true);
        }
    } pintura(grade);
    // A text column keeps at least this much (twips) for its names.
    constexpr float MenorColunaTexto = 900;
    float falta = 0;
    std::vector<std::int32_t> textos;
    for (std::int32_t c = 0; c < grade.Cols(); ++c) {
        if (!grade.ColVisible(c)) continue;
        const std::int32_t tipo = grade.ColType(c);
        const bool inteira = std::find(inteiras.begin(), inteiras.end(), c) != inteiras.end();
        if (tipo == TipoTexto && !inteira) textos.push_back(c);
        if (tipo != TipoNumerico && tipo != TipoData && !inteira) continue;
        const float antes = grade.ColWidth(c);
        grade.SetColumnWidthAutoSize(c);
        const float depois = grade.ColWidth(c);
        if (depois < antes) grade.ColWidth(c, antes);
        else falta += depois - antes;
    }
    // The room comes from the widest text columns first, each down to its useful width.
    std::sort(textos.begin(), textos.end(),
              [&](std::int32_t a, std::int32_t b) { return grade.ColWidth(a) > grade.ColWidth(b); });
    for (std::int32_t c : textos) {
        if (falta <= 0) break;
        const float largura = grade.ColWidth(c);
        const float menor = std::min(largura, MenorColunaTexto);
        const float tirar = std::min(falta, largura - menor);
        if (tirar <= 0) continue;
        grade.ColWidth(c, largura - tirar);
        falta -= tirar;
    }
}

int SinalDoTotal(const pelisk::USFlexGrid& grade, std::int32_t coluna) {
    if (auto unidades = grade.TotalColumnsUnits(coluna)) return *unidades < 0 ? -1 : *unidades > 0 ? 1 : 0;
    // A column with numbers that are not exact: its sum's sign in cents, without the noise.
    const double centavos = std::nearbyint(grade.TotalColumns(coluna) * 100.0);
    return centavos < 0 ? -1 : centavos > 0 ? 1 : 0;
}

}  // namespace fintaro
