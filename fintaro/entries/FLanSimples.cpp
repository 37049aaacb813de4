#include "fintaro/entries/FLanSimples.h"

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"

namespace fintaro {

void FLanSimples::Form_Load() {
    FLancamento::Form_Load();
    if (auto* linha = achar<pelisk::USTextBoxEx>("txtLinhaDigitavel"); linha && txtValor && txtData)
        linha_.ligar(*linha, *txtValor, *txtData, conexoes_);
}

void FLanSimples::carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                                      PassosDeCarga& passo) {
    // The line typed belonged to what the form showed before.
    passo([&] { linha_.limpar(); });
    bool em_parcelas = false;
    passo([&] { em_parcelas = CampoNumero(cab, "C_MODO_FORMULARIO") == 1; });
    if (em_parcelas) {
        // Saved in instalment mode: this form clears itself and the instalment form shows it.
        passo([&] { LimparCampos(); });
        entregue_ = true;
        passo([&] { parcelado().CarregarTbl(Codigo, true, this); });
        return;
    }
    FLancamento::carregar_lancamento(cab, parcelas, Codigo, passo);
    passo([&] {
        if (extensao_) extensao_->carregado(Codigo);
    });
}

bool FLanSimples::verificar_proprios() {
    if (!linha_.aceita() || !data_e_valor_validos()) return false;
    auto data = DataDeTexto(txtData->TextTrim());
    if (data && data->serial == vb::Today().serial && txtConcluido && txtConcluido->Value() == 0) {
        if (MsgBoxEx(pergunta_hoje(), vb::vbYesNo + vb::vbQuestion) == vb::vbYes) txtConcluido->Value(1);
    }
    return !extensao_ || extensao_->verificar();
}

std::vector<ParcelaLancamento> FLanSimples::montar_parcelas() {
    std::vector<ParcelaLancamento> v{parcela_dos_campos()};
    if (extensao_) extensao_->ao_gravar(montar_cabecalho(), v);
    return v;
}

void FLanSimples::limpar_extra() {
    if (extensao_) extensao_->limpo();
}

namespace {
const FLancamento::Perfil PerfilDespesasS{"FLanDespesasS", TipoDespesa, "despesa", 2,
                                          "Clique no botão ao lado para incluir um fornecedor.", 12};
const FLancamento::Perfil PerfilReceitasS{"FLanReceitasS", TipoReceita, "receita", 1,
                                          "Clique no botão ao lado para incluir um cliente.", 12};
}  // namespace

FLanDespesasS::FLanDespesasS() : FLanSimples(PerfilDespesasS) { form_file(ArquivoFormulario("FLanDespesasS")); }
FLanDespesasS& FLanDespesasS::Obter() { return InstanciaPadrao<FLanDespesasS>::obter(); }
FLanDespesasS* FLanDespesasS::Instancia() { return InstanciaPadrao<FLanDespesasS>::atual().get(); }
FLancamento& FLanDespesasS::parcelado() { return FLanDespesas::Obter(); }
const char* FLanDespesasS::pergunta_hoje() const {
    return "<b>Atenção</b>: A data desta despesa é igual à data atual. Você deseja <u>marcar esta despesa como "
           "concluída</u>?";
}
void FLanDespesasS::soltar_instancia() { InstanciaPadrao<FLanDespesasS>::soltar(this); }

FLanReceitasS::FLanReceitasS() : FLanSimples(PerfilReceitasS) { form_file(ArquivoFormulario("FLanReceitasS")); }
FLanReceitasS& FLanReceitasS::Obter() { return InstanciaPadrao<FLanReceitasS>::obter(); }
FLanReceitasS* FLanReceitasS::Instancia() { return InstanciaPadrao<FLanReceitasS>::atual().get(); }
FLancamento& FLanReceitasS::parcelado() { return FLanReceitas::Obter(); }
const char* FLanReceitasS::pergunta_hoje() const {
    return "<b>Atenção</b>: A data desta receita é igual à data atual. Você deseja <u>marcar esta receita como "
           "concluída</u>?";
}
void FLanReceitasS::soltar_instancia() { InstanciaPadrao<FLanReceitasS>::soltar(this); }

}  // namespace fintaro
