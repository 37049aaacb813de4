/*
 * Builds the question for the action, shows it with three captioned buttons and maps the answer to
 * a scope.
 */
#include "fintaro/formularios/alcance.h"

#include <string>

#include "fintaro/startup/mensagens.h"
#include "platform/vb/msgbox.h"

namespace fintaro {

std::optional<Alcance> PerguntarAlcance(AcaoNaOcorrencia acao) {
    const bool excluir = acao == AcaoNaOcorrencia::Excluir;
    const std::string verbo = excluir ? "excluir" : "alterar";
    // Without its tags this must read as PerguntaAlcanceAlterar or PerguntaAlcanceExcluir, so
    // change them together.
    std::string prompt = "<b>Atenção</b>: Este lançamento é um dos vencimentos de um lançamento recorrente. Você deseja " +
                         verbo + " <u>somente este</u> vencimento ou <u>este e os seguintes</u>?";
    if (excluir) prompt += " Esta operação não poderá ser desfeita.";
    // Captions follow the order Yes, No, Cancel; swapping the first two would return the wrong
    // scope.
    const int resposta = MsgBoxComBotoes(prompt, vb::vbYesNoCancel,
                                         {BotaoSomenteEste, BotaoEsteEOsSeguintes, BotaoCancelar});
    if (resposta == vb::vbYes) return Alcance::SomenteEste;
    if (resposta == vb::vbNo) return Alcance::EsteEOsSeguintes;
    return std::nullopt;
}

}  // namespace fintaro
