#include "fintaro/recorrencias/acoes_nas_telas.h"

#include "fintaro/entries/recorrencia_no_lancamento.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/FLanRecorrente.h"
#include "fintaro/recorrencias/FPerguntaCampo.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/mensagens.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro {

namespace {

using recorrencias::Dia;

std::string dia_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }
std::string reais(vb::Currency v) { return "R$ " + vb::Format(vb::Variant(v), "#,##0.00"); }

// The series' refusals in words the person can act on; false then.
bool tentar(const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const vb::Error& e) {
        if (e.number() != static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return false;
    }
}

RecorrenciaDoLancamento situacao(std::int32_t codfin) {
    const auto oc = recorrencias::OcorrenciaDoLancamento(codfin);
    if (!oc) return RecorrenciaDoLancamento::Repetivel;
    const auto s = recorrencias::LerOcorrencia(oc->recorrencia, oc->numero);
    return s.codfin == codfin && !s.paga ? RecorrenciaDoLancamento::Ocorrencia : RecorrenciaDoLancamento::Nenhuma;
}

bool pular(std::int32_t codfin, vb::Form& dono) {
    const auto oc = recorrencias::OcorrenciaDoLancamento(codfin);
    if (!oc) return false;
    const auto s = recorrencias::LerOcorrencia(oc->recorrencia, oc->numero);
    if (MsgBoxEx("<b>Atenção</b>: Pular o vencimento de " + dia_texto(s.data) + "? Ele não será lançado.",
                 vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return false;
    return tentar([&] { recorrencias::PularOcorrencia(oc->recorrencia, oc->numero, dono.Name()); });
}

bool adiar(std::int32_t codfin, vb::Form& dono) {
    const auto oc = recorrencias::OcorrenciaDoLancamento(codfin);
    if (!oc) return false;
    const auto s = recorrencias::LerOcorrencia(oc->recorrencia, oc->numero);
    const auto para = PerguntarData("Adiar vencimento", "Adiar o vencimento de " + dia_texto(s.data) + " para:", s.data + 1, &dono);
    if (!para) return false;
    return tentar([&] { recorrencias::AdiarOcorrencia(oc->recorrencia, oc->numero, s.data, *para, dono.Name()); });
}

void repetir(std::int32_t codfin, std::int32_t tipo, vb::Form& dono) {
    FLanRecorrente& f = FormularioRecorrente(tipo, &dono);
    // What the person typed in that form is theirs: it is not replaced by the entry.
    if (f.TemAlteracoes()) {
        MsgBoxEx("<b>Atenção</b>: Salve ou feche o lançamento recorrente que está aberto antes de repetir este "
                 "lançamento.",
                 vb::vbExclamation);
        return;
    }
    if (!f.RepetirLancamento(codfin)) f.Unload();
}

}  // namespace

void InstalarAcoesDeRecorrencia() {
    AcoesDeRecorrencia& a = acoes_de_recorrencia();
    a.Situacao = situacao;
    a.Pular = pular;
    a.Adiar = adiar;
    a.Repetir = repetir;
}

std::optional<std::map<std::int32_t, vb::Currency>> PerguntarValoresPagos(const std::vector<std::int32_t>& chaves,
                                                                         vb::Form* dono) {
    std::map<std::int32_t, vb::Currency> valores;
    for (const auto& e : recorrencias::EstimativasEntre(chaves)) {
        const auto v = PerguntarValor("Valor pago", "O valor de \"" + e.historico + "\" (vencimento " + dia_texto(e.data) +
                                                        ") é uma estimativa: " + reais(e.valor) + ". Valor pago:",
                                      e.valor, dono);
        if (!v) return std::nullopt;
        valores[e.codfin_comp] = *v;
    }
    return valores;
}

}  // namespace fintaro
