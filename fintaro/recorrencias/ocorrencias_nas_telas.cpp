#include "fintaro/recorrencias/ocorrencias_nas_telas.h"

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/ocorrencias.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/gravacao.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace fintaro {

namespace {

std::optional<std::int32_t> chave(const std::optional<std::int32_t>& v) {
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

// The entry forms' name for the writes of their due dates (the road does not say which form).
constexpr const char* Objeto = "FLancamento";

recorrencias::Alcance da_pergunta(Alcance a) {
    return a == Alcance::SomenteEste ? recorrencias::Alcance::SoEsta : recorrencias::Alcance::EstaESeguintes;
}

bool em_aberto(std::int32_t codfin, AcaoNaOcorrencia acao, bool paga_agora) {
    bool aberta = false;
    const bool excluir = acao == AcaoNaOcorrencia::Excluir;
    // Every save and delete of an entry looks here first: a link already lost is asked about
    // here, as the save's own road would, instead of ending the program on this look.
    GravarComReconexao<Nada>(
        Objeto, excluir ? "ExcluirTbl" : "SalvarTbl",
        [&] {
            aberta = false;
            if (paga_agora || !recorrencias::OcorrenciaDoLancamento(codfin)) return Nada{};
            // A paid due date belongs to the books: it is an entry like any other.
            auto rs = Executar("Select C_CONCLUIDO From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
            aberta = !rs->EOF_() && CampoInteiro(*rs, "C_CONCLUIDO") == 0;
            return Nada{};
        },
        excluir ? Pendente::Acao : Pendente::Digitado)
        .exigir();
    return aberta;
}

std::int32_t alterar(std::int32_t codfin, const CabecalhoLancamento& cab, const ParcelaLancamento& parcela,
                     const std::vector<Parte>& partes, Alcance a, const std::optional<std::vector<std::string>>& etiquetas) {
    std::optional<recorrencias::Ocorrencia> oc;
    std::optional<recorrencias::Recorrencia> serie;
    recorrencias::Dia armazenada = 0;
    GravarComReconexao<Nada>(Objeto, "SalvarTbl", [&] {
        serie.reset();
        oc = recorrencias::OcorrenciaDoLancamento(codfin);
        if (!oc) return Nada{};
        auto rs = Executar("Select C_DATA From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
        if (rs->EOF_()) return Nada{};
        armazenada = static_cast<recorrencias::Dia>(rs->Fields("C_DATA").Value().to_date().serial);
        serie = recorrencias::LerRecorrencia(oc->recorrencia);
        return Nada{};
    }).exigir();
    if (!oc || !serie) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "Este lançamento foi excluído por outro usuário.", Objeto);
    const recorrencias::Alcance alcance = da_pergunta(a);
    recorrencias::Recorrencia novos = *serie;
    novos.codigo = 0;
    novos.conta = cab.conta;
    novos.contato = chave(cab.contato);
    novos.categoria = chave(cab.categoria);
    novos.observacoes = cab.observacoes;
    novos.historico = parcela.historico;
    novos.documento = parcela.documento;
    novos.valor = parcela.valor;
    // "Este e os seguintes": the new series repeats the split on each of its bills.
    novos.partes = novos.tipo == 2 ? std::vector<Parte>{} : partes;
    const auto data = DataDeTexto(parcela.data);
    const auto dia = data ? static_cast<recorrencias::Dia>(data->serial) : armazenada;
    if (alcance == recorrencias::Alcance::SoEsta) {
        novos.serie.inicio = dia;
    } else {
        novos.serie = vencimentos::parte_seguinte(serie->serie, oc->numero);
        // A due date moved to another day moves the following ones to that day too.
        if (dia != armazenada) {
            novos.serie.inicio = dia;
            novos.serie.dia_do_mes = 0;
        }
    }
    std::optional<recorrencias::BoletoDigitado> boleto;
    if (parcela.codigo_barras) boleto = recorrencias::BoletoDigitado{*parcela.codigo_barras, parcela.boleto_vez};
    return recorrencias::AlterarOcorrencia(codfin, novos, alcance, static_cast<recorrencias::Dia>(vb::Today().serial),
                                           Objeto, boleto, etiquetas);
}

void excluir(std::int32_t codfin, Alcance a) { recorrencias::ExcluirOcorrencia(codfin, da_pergunta(a), Objeto); }

}  // namespace

void InstalarRecorrencias() {
    OcorrenciasDosLancamentos& o = Ocorrencias();
    o.EmAberto = em_aberto;
    o.Alterar = alterar;
    o.Excluir = excluir;
}

}  // namespace fintaro
