/*
 * Asks which account a statement belongs to and returns its code, or 0 when the person cancels.
 * Perguntar stores the question, runs the window modally and reads escolhida_ once it closes. That
 * field is set either from the list or from an account registered on the spot, and each of these
 * paths then unloads the window.
 */
#include "fintaro/importacao/FContaExtrato.h"

#include "fintaro/registers/cadastros.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

FContaExtrato::FContaExtrato() : JanelaCadastro("FContaExtrato") {}

std::int32_t FContaExtrato::Perguntar(const Pergunta& pergunta) {
    com::Ref<FContaExtrato> f = com::make_ref<FContaExtrato>();
    f->Preparar(pergunta);
    MostrarModal(*f);
    return f->Escolhida();
}

void FContaExtrato::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    controle<vb::Label>("lblPergunta").Caption(pergunta_.texto);
    pelisk::USComboBox& contas = lista("txtConta");
    // The list must be filled before the selection is set, since filling it selects an account by
    // itself.
    setComboContas(contas, false, false);
    // The list shows the default account first; nothing is chosen unless the question says
    // which: Enter alone must not put a file in an account nobody picked.
    if (pergunta_.proposta > 0) setItemIndexByData(contas, pergunta_.proposta);
    else contas.ListIndex(-1);
    centralizar();
}

void FContaExtrato::USBtn_Click(int Index) {
    FecharBalao();
    pelisk::USComboBox& contas = lista("txtConta");
    switch (Index) {
    case 0:
        // Both tests are needed: no row may be selected, or the selected row may carry no positive
        // account code. The window stays open in either case.
        if (contas.ListIndex() < 0 || contas.CurrentItemData() <= 0) {
            BalaoAtencao(contas, "Escolha a conta em que o extrato será importado.", 2);
            return;
        }
        escolhida_ = contas.CurrentItemData();
        Unload();
        break;
    case 1: {
        // The file's account registered: the statement goes into it.
        const std::int32_t nova = IncluirNoCombo(
            FCadContas::Carregado(),
            [this] { return FCadContas::IncluirPreenchida(pergunta_.banco, pergunta_.agencia, pergunta_.numero); },
            [] { FCadContas::Soltar(); }, contas, [](pelisk::USComboBox& c) { setComboContas(c, false, false); });
        // Without a positive code no account was registered, so the question stays open for
        // another choice.
        if (nova > 0) {
            escolhida_ = nova;
            Unload();
        }
        break;
    }
    case 2:
        escolhida_ = 0;
        Unload();
        break;
    default: break;
    }
}

void FContaExtrato::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
}

}  // namespace fintaro
