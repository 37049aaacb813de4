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
    const auto para = PerguntarAdiamento(oc->recorrencia, s.data, dono);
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

std::optional<std::int32_t> PerguntarAdiamento(std::int32_t codrec, std::int32_t antes, vb::Form& dono) {
    const auto para = PerguntarData("Adiar vencimento", "Adiar o vencimento de " + dia_texto(antes) + " para:", antes + 1, &dono);
    if (!para) return std::nullopt;
    const auto r = recorrencias::LerRecorrencia(codrec);
    if (!r || r->serie.ajuste == vencimentos::Ajuste::Manter) return para;
    const vencimentos::Calendario cal = recorrencias::CalendarioAtual();
    const std::string porque = cal.sem_expediente(*para);
    if (porque.empty()) return para;
    // Brought back to the bill's own date or before, a postponement would be none: the next
    // business day then.
    Dia util = cal.ajustar(*para, r->serie.ajuste);
    if (util <= antes) util = cal.proximo_dia_util(*para);
    const char* regra = r->serie.ajuste == vencimentos::Ajuste::Proximo ? "adia para o próximo dia útil"
                                                                        : "antecipa para o dia útil anterior";
    const int resposta = MsgBoxEx("<b>Atenção</b>: " + dia_texto(*para) + " não tem expediente bancário (" + porque +
                                      "), e esta recorrência " + regra + ". Você deseja adiar o vencimento para " +
                                      dia_texto(util) + "? Não: fica em " + dia_texto(*para) + ".",
                                  vb::vbYesNoCancel + vb::vbQuestion);
    if (resposta == vb::vbCancel) return std::nullopt;
    return resposta == vb::vbYes ? util : *para;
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
