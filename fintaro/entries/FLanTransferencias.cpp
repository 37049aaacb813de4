/*
 * Runs the form that moves an amount between two accounts, replacing FLancamento's account,
 * contact and category lists with an origin and a destination list. The base drives the sequence:
 * Form_Load fills the lists, a load selects the stored accounts, and a save checks both before the
 * header and its single row are built.
 */
#include "fintaro/entries/FLanTransferencias.h"

#include "fintaro/entries/servicos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"

namespace fintaro {

namespace {
// Contact group 0 and the empty text go unused, as the methods that read them are overridden here.
// Buttons end at 10.
const FLancamento::Perfil PerfilTransferencias{"FLanTransferencias", TipoTransferencia, "transferência", 0, "", 10};
}

FLanTransferencias::FLanTransferencias() : FLancamento(PerfilTransferencias) {
    form_file(ArquivoFormulario("FLanTransferencias"));
}
FLanTransferencias& FLanTransferencias::Obter() { return InstanciaPadrao<FLanTransferencias>::obter(); }
FLanTransferencias* FLanTransferencias::Instancia() { return InstanciaPadrao<FLanTransferencias>::atual().get(); }
void FLanTransferencias::soltar_instancia() { InstanciaPadrao<FLanTransferencias>::soltar(this); }

void FLanTransferencias::Form_Load() {
    // Both lists must be found before the base load, which calls preencher_combos; that returns
    // without filling anything while either is null.
    txtContaOri = achar<pelisk::USComboBox>("txtContaOri");
    txtContaDes = achar<pelisk::USComboBox>("txtContaDes");
    FLancamento::Form_Load();
}

void FLanTransferencias::preencher_combos() {
    if (!txtContaOri || !txtContaDes) return;
    setComboContas(*txtContaOri, false, false);
    setComboContas(*txtContaDes, false, false);
    // Runs when the form loads, not in LimparCampos, which resets text and check boxes but no
    // list.
    txtContaOri->ListIndex(0);
    txtContaDes->ListIndex(1);
}

// A null column leaves its list as it was. An account no longer listed is added by
// selecionar_chave, so a save keeps its key.
void FLanTransferencias::carregar_combos(ado::Recordset& cab, PassosDeCarga& passo) {
    carregar_chave(txtContaOri, cab, "C_CODCTA", "tbl_contas", passo);
    carregar_chave(txtContaDes, cab, "C_CODCTA_DEST", "tbl_contas", passo);
}

// A missing account is told before the comparison, so two empty lists are not reported as the same
// account. montar_cabecalho relies on this check having passed, as it uses both pointers without
// testing them.
bool FLanTransferencias::verificar_combos() {
    if (!txtContaOri || txtContaOri->CurrentItemData() < 0) {
        BalaoAtencao(botao(7), "Clique no botão ao lado para incluir uma conta.", 3);
        return false;
    }
    if (!txtContaDes || txtContaDes->CurrentItemData() < 0) {
        BalaoAtencao(botao(9), "Clique no botão ao lado para incluir uma conta.", 3);
        return false;
    }
    if (txtContaOri->CurrentItemData() == txtContaDes->CurrentItemData()) {
        BalaoAtencao(botao(10),
                     "As contas de origem e destino são as mesmas.\r\nClique neste botão para selecionar outra conta "
                     "de destino.",
                     3);
        return false;
    }
    return true;
}

bool FLanTransferencias::verificar_proprios() {
    if (!data_e_valor_validos()) return false;
    return true;
}

CabecalhoLancamento FLanTransferencias::montar_cabecalho() {
    CabecalhoLancamento c;
    c.codigo = codigo_atual_;
    c.tipo = TipoTransferencia;
    c.conta = txtContaOri->CurrentItemData();
    c.conta_destino = txtContaDes->CurrentItemData();
    c.observacoes = txtObservacoes ? txtObservacoes->TextTrim() : std::string();
    return c;
}

// The amount is positive, as data_e_valor_validos demands; the direction comes from the two
// accounts in the header.
std::vector<ParcelaLancamento> FLanTransferencias::montar_parcelas() { return {parcela_dos_campos()}; }

void FLanTransferencias::botao_proprio(int Index) {
    auto& s = servicos();
    // Only 7 to 10 arrive here, as USBtn_Click handles 0 to 6 itself: 7 and 8 act on the origin, 9
    // and 10 on the destination.
    pelisk::USComboBox* combo = Index <= 8 ? txtContaOri : txtContaDes;
    if (!combo) return;
    std::int32_t k = 0;
    if (Index == 7 || Index == 9) {
        k = s.IncluirConta();
        if (k != 0) {
            // The list was filled before the new account existed, so it is filled again before k
            // can be selected.
            setComboContas(*combo, false, false);
            setItemIndexByData(*combo, k);
        }
    } else if (Index == 8 || Index == 10) {
        k = s.SelecionarConta();
        if (k > 0) setItemIndexByData(*combo, k);
    }
}

// Called by Form_Unload after a change; it replaces the base's InicializarFuncoes refresh with the
// accounts list.
void FLanTransferencias::atualizar_principal() {
    if (servicos().ListarContas) servicos().ListarContas();
}

}  // namespace fintaro
