/*
 * Runs the entry form for an expense or an income with a single date and amount, filling in the
 * steps that FLancamento's load and save sequences leave open. A load fills the fields from the
 * header and its first row, or passes the entry on to parcelado() when it was stored in instalment
 * mode. A save runs verificar_proprios, then montar_parcelas, then parcelas_gravadas, and linha_
 * and pix_ take part in all three. The recurrence buttons depend on codigo_atual_, so they are
 * worked out again after a load, a save or a clear.
 */
#include "fintaro/entries/FLanSimples.h"

#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/entries/recorrencia_no_lancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"

namespace fintaro {

namespace {
// The position is the number botao_de_recorrencia takes, so the order must match its branches: 1
// is "btnPular", run and reported as "btnPular_Click".
const char* const BotoesDeRecorrencia[] = {"btnRepetir", "btnPular", "btnAdiar"};
}  // namespace

void FLanSimples::Form_Load() {
    // The base load goes first: it finds txtValor and txtData, which linha_ is bound to below, and
    // it binds pix_.
    FLancamento::Form_Load();
    if (auto* linha = achar<pelisk::USTextBoxEx>("txtLinhaDigitavel"); linha && txtValor && txtData)
        linha_.ligar(*linha, *txtValor, *txtData, conexoes_);
    for (int i = 0; i < 3; ++i)
        if (auto* b = achar<pelisk::USButton>(BotoesDeRecorrencia[i]))
            conexoes_.emplace_back(b->Click.connect([this, i] { botao_de_recorrencia(i); }));
    mostrar_botoes_de_recorrencia();
}

// With no stored entry, no Situacao installed or a failed query, r stays Nenhuma and all three
// buttons are hidden. Repetivel shows button 0 alone, Ocorrencia shows 1 and 2.
void FLanSimples::mostrar_botoes_de_recorrencia() {
    auto& acoes = acoes_de_recorrencia();
    RecorrenciaDoLancamento r = RecorrenciaDoLancamento::Nenhuma;
    if (codigo_atual_ > 0 && acoes.Situacao)
        Rotina(perfil_.nome, "mostrar_botoes_de_recorrencia", [&] { r = acoes.Situacao(codigo_atual_); });
    for (int i = 0; i < 3; ++i)
        if (auto* b = achar<pelisk::USButton>(BotoesDeRecorrencia[i]))
            b->Visible(i == 0 ? r == RecorrenciaDoLancamento::Repetivel : r == RecorrenciaDoLancamento::Ocorrencia);
}

void FLanSimples::botao_de_recorrencia(int qual) {
    Rotina(perfil_.nome, std::string(BotoesDeRecorrencia[qual]) + "_Click", [&] {
        FecharBalao();
        auto& acoes = acoes_de_recorrencia();
        if (codigo_atual_ <= 0) return;
        // What is typed in the form would be lost under the act: it is saved or undone first.
        if (TemAlteracoes()) {
            MsgBoxEx("<b>Atenção</b>: Salve as alterações deste lançamento antes de " +
                         std::string(qual == 0 ? "repeti-lo." : qual == 1 ? "pular este vencimento." : "adiar este vencimento."),
                     vb::vbExclamation);
            return;
        }
        if (qual == 0) {
            // Repeating leaves alterado_ and the fields as they are; the act receives the form
            // itself.
            if (acoes.Repetir) acoes.Repetir(codigo_atual_, perfil_.tipo, *this);
            return;
        }
        // An act that is not installed counts as not done, just as one that returns false, and the
        // form stays as it was.
        const bool feito = qual == 1 ? acoes.Pular && acoes.Pular(codigo_atual_, *this)
                                     : acoes.Adiar && acoes.Adiar(codigo_atual_, *this);
        if (!feito) return;
        // Set before any Unload below, since Form_Unload refreshes the statement and the main
        // window only when it is true.
        alterado_ = true;
        if (qual == 2) {
            // The same entry on its new date.
            mostrar_atual();
            mostrar_botoes_de_recorrencia();
            return;
        }
        // Skipped: the entry is gone, as after a delete.
        if (exibir_formulario_) {
            Unload();
            return;
        }
        // A form that was not opened to show one entry stays open, as a blank new entry with
        // codigo_atual_ at 0.
        LimparCampos();
    });
}

void FLanSimples::carregar_lancamento(ado::Recordset& cab, ado::Recordset* parcelas, std::int32_t Codigo,
                                      PassosDeCarga& passo) {
    // The line typed belonged to what the form showed before.
    passo([&] { linha_.limpar(); });
    passo([&] { pix_.limpar(); });
    bool em_parcelas = false;
    // If this read fails the flag stays false and the entry is loaded here as a single amount.
    passo([&] { em_parcelas = CampoNumero(cab, "C_MODO_FORMULARIO") == 1; });
    if (em_parcelas) {
        // Saved in instalment mode: this form clears itself and the instalment form shows it.
        passo([&] { LimparCampos(); });
        // Tells ler_lancamento not to take the focus back from the instalment form, nor to
        // remember this cleared form as the entry's state.
        entregue_ = true;
        passo([&] { parcelado().CarregarTbl(Codigo, true, this); });
        return;
    }
    // The base call sets codigo_atual_, which the buttons further down are worked out from.
    FLancamento::carregar_lancamento(cab, parcelas, Codigo, passo);
    // The boleto the entry was typed from, shown as its line.
    if (parcelas && linha_.ligada())
        passo([&] {
            // Both flags set means no rows, where MoveFirst would raise an error.
            if (parcelas->EOF_() && parcelas->BOF()) return;
            parcelas->MoveFirst();
            linha_.mostrar(CampoTexto(*parcelas, "C_CODIGO_BARRAS"), CampoInteiro(*parcelas, "C_BOLETO_VEZ"),
                           CampoInteiro(*parcelas, "C_CODFIN_COMP"));
        });
    // The Pix code it was typed from.
    if (parcelas && pix_.ligada())
        passo([&] {
            if (parcelas->EOF_() && parcelas->BOF()) return;
            parcelas->MoveFirst();
            pix_.mostrar(CampoTexto(*parcelas, "C_PIX"), CampoInteiro(*parcelas, "C_PIX_VEZ"),
                         CampoInteiro(*parcelas, "C_CODFIN_COMP"));
        });
    passo([&] { mostrar_botoes_de_recorrencia(); });
    // Last, so the extension finds the fields already filled.
    passo([&] {
        if (extensao_) extensao_->carregado(Codigo);
    });
}

// Stops at the first refusal. The today question comes up only for an entry not yet ticked as
// done; "No" does not block the save, it just leaves the entry open. It has to be asked here,
// before montar_parcelas reads the tick into the row.
bool FLanSimples::verificar_proprios() {
    if (!linha_.aceita() || !pix_.aceita() || !data_e_valor_validos()) return false;
    auto data = DataDeTexto(txtData->TextTrim());
    if (data && data->serial == vb::Today().serial && txtConcluido && txtConcluido->Value() == 0) {
        if (MsgBoxEx(pergunta_hoje(), vb::vbYesNo + vb::vbQuestion) == vb::vbYes) txtConcluido->Value(1);
    }
    return !extensao_ || extensao_->verificar();
}

// Called more than once for one save (SalvarTbl looks at the row first, gravar builds it again)
// and also when the split window opens, so a call does not mean that a write follows.
std::vector<ParcelaLancamento> FLanSimples::montar_parcelas() {
    ParcelaLancamento p = parcela_dos_campos();
    if (linha_.ligada()) {
        p.codigo_barras = linha_.codigo_de_barras();
        p.boleto_vez = linha_.vez();
    }
    if (pix_.ligada()) {
        p.pix = pix_.codigo();
        p.pix_txid = pix_.txid();
        p.pix_vez = pix_.vez();
    }
    std::vector<ParcelaLancamento> v{p};
    if (extensao_) extensao_->ao_gravar(montar_cabecalho(), v);
    return v;
}

// gravar calls this once codigo_atual_ holds the stored key, so a new entry can get its "Repetir"
// button at once. A due date saved through its series does not pass here: it is read again by
// mostrar_atual instead.
void FLanSimples::parcelas_gravadas(const std::vector<ParcelaLancamento>& parcelas) {
    if (!parcelas.empty()) {
        linha_.gravada(parcelas.front().codigo);
        pix_.gravada(parcelas.front().codigo);
    }
    mostrar_botoes_de_recorrencia();
}

// LimparCampos calls this after emptying the boxes and dating the entry today, so lembrar_padroes
// takes those values as the defaults. codigo_atual_ is already 0, which hides the recurrence
// buttons.
void FLanSimples::limpar_extra() {
    if (extensao_) extensao_->limpo();
    // A new entry: the boxes as the form cleared them are no one's typing.
    linha_.limpar();
    linha_.lembrar_padroes();
    pix_.limpar();
    pix_.lembrar_padroes();
    mostrar_botoes_de_recorrencia();
}

namespace {
// Contact group 2 fills the contact list with suppliers, any other value with clients. The closing
// 12 is the highest USBtn index that Form_Load connects and USBtn_Click accepts.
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
// Form_Unload calls this as its last step, after the connections are cleared.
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
