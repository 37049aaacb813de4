#include "fintaro/recorrencias/ocorrencias_nas_telas.h"

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"

namespace fintaro {

namespace {

using recorrencias::Alcance;

std::optional<std::int32_t> chave(const std::optional<std::int32_t>& v) {
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

// The entry forms' name for the writes of their occurrences (the hook does not say which form).
constexpr const char* Objeto = "FLancamento";

ResultadoOcorrencia tratar(const CabecalhoLancamento* cab, const ParcelaLancamento* parcela, std::int32_t codfin) {
    std::optional<recorrencias::Ocorrencia> oc;
    std::optional<recorrencias::Recorrencia> serie;
    recorrencias::Dia armazenada = 0;
    // Every save and delete of an entry looks here first: a link already lost is asked about
    // here, as the save's own road would, instead of ending the program on this look.
    GravarComReconexao<Nada>(
        Objeto, cab ? "SalvarTbl" : "ExcluirTbl",
        [&] {
            serie.reset();
            oc = recorrencias::OcorrenciaDoLancamento(codfin);
            if (!oc) return Nada{};
            // A paid occurrence belongs to the books: it is an entry like any other, and so is
            // the one the person marks paid now.
            auto rs = Executar("Select C_CONCLUIDO, C_DATA From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
            if (rs->EOF_() || CampoInteiro(*rs, "C_CONCLUIDO") != 0 || (parcela && parcela->concluido)) return Nada{};
            armazenada = static_cast<recorrencias::Dia>(rs->Fields("C_DATA").Value().to_date().serial);
            serie = recorrencias::LerRecorrencia(oc->recorrencia);
            return Nada{};
        },
        cab ? Pendente::Digitado : Pendente::Acao)
        .exigir();
    if (!serie) return ResultadoOcorrencia::NaoE;

    const std::string acao = cab ? "alterar" : "excluir";
    const int resposta =
        MsgBoxEx("<b>Atenção</b>: Este lançamento é um dos vencimentos de um lançamento recorrente.<br><br>Clique em "
                 "<b>Sim</b> para " + acao + " <u>somente este</u> vencimento ou em <b>Não</b> para " + acao +
                     " <u>este e os seguintes</u>.",
                 vb::vbYesNoCancel);
    if (resposta != vb::vbYes && resposta != vb::vbNo) return ResultadoOcorrencia::Cancelado;
    const Alcance alcance = resposta == vb::vbYes ? Alcance::SoEsta : Alcance::EstaESeguintes;
    try {
        if (!cab) {
            recorrencias::ExcluirOcorrencia(codfin, alcance, Objeto);
            return ResultadoOcorrencia::Feito;
        }
        recorrencias::Recorrencia novos = *serie;
        novos.codigo = 0;
        novos.conta = cab->conta;
        novos.contato = chave(cab->contato);
        novos.categoria = chave(cab->categoria);
        novos.observacoes = cab->observacoes;
        novos.historico = parcela->historico;
        novos.documento = parcela->documento;
        novos.valor = parcela->valor;
        const auto data = DataDeTexto(parcela->data);
        const auto dia = data ? static_cast<recorrencias::Dia>(data->serial) : armazenada;
        if (alcance == Alcance::SoEsta) {
            novos.serie.inicio = dia;
        } else {
            novos.serie = vencimentos::parte_seguinte(serie->serie, oc->numero);
            // A due date moved to another day moves the following ones to that day too.
            if (dia != armazenada) {
                novos.serie.inicio = dia;
                novos.serie.dia_do_mes = 0;
            }
        }
        recorrencias::AlterarOcorrencia(codfin, novos, alcance, static_cast<recorrencias::Dia>(vb::Today().serial), Objeto);
    } catch (const vb::Error& e) {
        // The series' own refusals, in words the person can act on.
        if (e.number() != static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) throw;
        MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        return ResultadoOcorrencia::Cancelado;
    }
    return ResultadoOcorrencia::Feito;
}

}  // namespace

void InstalarRecorrencias() { TratarOcorrencia = tratar; }

}  // namespace fintaro
