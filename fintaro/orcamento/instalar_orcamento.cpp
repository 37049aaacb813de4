#include "fintaro/orcamento/instalar_orcamento.h"

#include <set>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/orcamento/avisos.h"
#include "platform/base/error.h"

namespace fintaro {

std::string AvisoDoLancamento(const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas) {
    if (cab.tipo != TipoDespesa || !cab.categoria) return {};
    std::set<int> meses;
    for (const ParcelaLancamento& p : parcelas)
        if (auto d = DataDeTexto(p.data)) meses.insert(orcamento::MesDoDia(*d).indice());
    for (int m : meses)
        if (std::string aviso = orcamento::AvisoDaDespesa(*cab.categoria, orcamento::Mes::de_indice(m)); !aviso.empty())
            return aviso;
    return {};
}

void InstalarOrcamento() {
    AvisoAoGravarLancamento = [](const CabecalhoLancamento& cab, const std::vector<ParcelaLancamento>& parcelas) {
        try {
            return AvisoDoLancamento(cab, parcelas);
        } catch (const vb::Error&) {
            // The entry is saved; a word about its budget that cannot be read now is left to
            // the main window's line, which reads it again.
            return std::string();
        }
    };
}

}  // namespace fintaro
