/*
 * Holds the single tables of replaceable functions through which registers, pick lists and reports
 * are opened, beside the recurrence actions and the occurrences object. Each accessor builds its
 * object on first use and returns a reference to that same one, so a member replaced through it is
 * seen by later callers. The default register and list entries pass through one guard on the
 * form's loaded state.
 */
#include "fintaro/entries/servicos.h"

#include "fintaro/entries/recorrencia_no_lancamento.h"
#include "fintaro/entries/ocorrencias.h"

#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/listas.h"
#include "fintaro/registers/registros.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"

namespace fintaro {

namespace {

// A register or list called the way its callers must: nothing while it is open, its
// instance released after the call.
template <class T, class Chamada>
std::int32_t chamar(Chamada chamada) {
    // A form already open gives 0, and its instance is neither called nor released.
    if (T::Carregado()) return 0;
    std::int32_t k = chamada();
    T::Soltar();
    return k;
}

ServicosLancamentos padrao() {
    ServicosLancamentos s;
    s.IncluirConta = [] { return chamar<FCadContas>([] { return FCadContas::Incluir(); }); };
    s.IncluirContato = [](int grupo) {
        return chamar<FCadContatos>([grupo] { return FCadContatos::Incluir(static_cast<std::int16_t>(grupo)); });
    };
    s.SelecionarConta = [] { return chamar<FFiltroContas>([] { return FFiltroContas::Selecionar(); }); };
    s.SelecionarContato = [](int grupo) {
        return chamar<FFiltroContatos>([grupo] { return FFiltroContatos::Selecionar(static_cast<std::int16_t>(grupo)); });
    };
    s.IncluirCategoria = [] { return chamar<FCadCategorias>([] { return FCadCategorias::Incluir(); }); };
    s.SelecionarCategoria = [] { return chamar<FListaCategorias>([] { return FListaCategorias::Selecionar(); }); };
    // The hook is tested at each call, so one set after the table was built still runs.
    s.InicializarFuncoes = [] {
        if (InicializarFuncoesPrincipal) InicializarFuncoesPrincipal();
    };
    s.ListarContas = [] {};
    s.ReportConfig = [](const std::string& titulo, const std::string& sql, bool pdf, const std::string& arquivo) {
        return fintaro::ReportConfig(titulo, sql, pdf, arquivo);
    };
    return s;
}

}  // namespace

ServicosLancamentos& servicos() {
    static ServicosLancamentos s = padrao();
    return s;
}

// Its functions start empty, and calling an empty std::function throws, so test before calling.
AcoesDeRecorrencia& acoes_de_recorrencia() {
    static AcoesDeRecorrencia a;
    return a;
}

// Assigns into the existing table, so references already held stay valid; the recurrence actions
// keep their values.
void RestaurarServicosPadrao() {
    servicos() = padrao();
    EsquecerBalao();
}

OcorrenciasDosLancamentos& Ocorrencias() {
    static OcorrenciasDosLancamentos o;
    return o;
}

}  // namespace fintaro
