/*
 * Runs the form that creates or edits a recurring expense, income or transfer, one class for the
 * three kinds told apart by tipo_. Form_Load adapts the shared form file to the kind and connects
 * the helpers for the series rule, the boleto line and the Pix code. Saving goes through montar,
 * which checks the fields and builds a Recorrencia, and gravar, which alters the series in
 * editada_ or, when that is 0, creates one. EditarRecorrencia and RepetirLancamento fill the form
 * from a stored series or entry. Both clear it first and call lembrar last, so that what they
 * loaded does not count as typing.
 */
#include "fintaro/recorrencias/FLanRecorrente.h"

#include <algorithm>

#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/busca_no_combo.h"
#include "fintaro/entries/campo_etiquetas.h"
#include "fintaro/entries/codigo_de_imagem.h"
#include "fintaro/entries/FLancamento.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

using recorrencias::Recorrencia;
using vencimentos::Dia;

// The day alone, without the time, as the series' dates are counted.
Dia hoje() { return static_cast<Dia>(vb::DateValueOf(vb::Now()).serial); }

// All three words are feminine, so they fit "uma nova ... recorrente" in SalvarTbl.
const char* palavra(std::int32_t tipo) { return tipo == 1 ? "despesa" : tipo == 0 ? "receita" : "transferência"; }

// A label that is not in the form file is passed over.
void legenda(vb::Form& f, const char* nome, const std::string& texto) {
    if (auto* l = dynamic_cast<vb::Label*>(f.controls().find(nome))) l->Caption(texto);
}

}  // namespace

// The three kinds load the same form file; only the name and tipo_ differ here.
FLanRecorrente::FLanRecorrente(const char* nome, std::int32_t tipo) : tipo_(tipo) {
    RegistrarControlesLancamentos();
    Name(nome);
    form_file(ArquivoFormulario("FLanRecorrente"));
}

FLanRecorrente::~FLanRecorrente() = default;

// The order matters: the controls are found first, then captions and visibility follow the kind,
// the lists are filled, the helpers are connected, and only then are the values remembered as the
// starting point.
void FLanRecorrente::Form_Load() {
    carregado_ = true;
    altura_.lembrar(*this);
    // Leaves the pointer null when the control is missing or of another type, which is why some
    // fields are tested before use.
    auto achar = [this]<class T>(T*& p, const char* nome) { p = dynamic_cast<T*>(controls().find(nome)); };
    achar(txtConta, "txtConta");
    achar(txtContato, "txtContato");
    achar(txtCategoria, "txtCategoria");
    achar(txtHistorico, "txtHistorico");
    achar(txtDocumento, "txtDocumento");
    achar(txtValor, "txtValor");
    achar(txtLinhaDigitavel, "txtLinhaDigitavel");
    achar(txtEtiquetas, "txtEtiquetas");
    // Needed only to connect the boleto line, so it is not kept as a member.
    pelisk::USTextBoxEx* inicio = nullptr;
    achar(inicio, "txtInicio");

    const bool despesa = tipo_ == 1, transferencia = tipo_ == 2;
    // The form file, shared by the three, names the form after itself: the main window finds
    // the open one by its own name to bring it to the front.
    Name(despesa ? "FLanDespesasR" : transferencia ? "FLanTransferenciasR" : "FLanReceitasR");
    const std::string titulo =
        std::string(despesa ? "Despesas" : transferencia ? "Transferências" : "Receitas") + " - Lançamento recorrente";
    Caption(titulo);
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->Caption(titulo);
    legenda(*this, "lblConta", despesa ? "Conta de débito:" : transferencia ? "Conta de origem:" : "Conta de crédito:");
    legenda(*this, "lblContato", despesa ? "Pagar para:" : transferencia ? "Conta de destino:" : "Receber de:");
    if (!despesa) {
        // Only an expense has a boleto to read.
        for (const char* n : {"lblLinhaDigitavel", "txtLinhaDigitavel", "lblPix", "txtPix", "btnImagemCodigo"})
            if (auto* c = controls().find(n)) c->Visible(false);
        // Null here makes the code below and LimparCampos pass over the field for the other kinds.
        txtLinhaDigitavel = nullptr;
    }
    // A transfer moves money between the person's accounts: no contact, no category.
    for (const char* n : {"lblCategoria", "txtCategoria", "btnDesdobrar"})
        if (auto* c = controls().find(n)) c->Visible(!transferencia);

    setComboContas(*txtConta, false, true);
    // One combo serves three lists: suppliers, the person's own accounts, or clients. That is why
    // montar reads it as the destination account for a transfer and as the contact otherwise.
    if (despesa) setComboFornecedores(*txtContato, true);
    else if (transferencia) setComboContas(*txtContato, false, false);
    else setComboClientes(*txtContato, true);
    setComboCategorias(*txtCategoria, false);

    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    for (pelisk::USTextBoxEx* c : {txtValor, txtHistorico}) LigarBalao(*c, conexoes_);
    if (txtCategoria) LigarBuscaPorInicio(*txtCategoria, conexoes_);
    if (txtEtiquetas) LigarCampoEtiquetas(*txtEtiquetas, conexoes_);
    // Wrapped in Rotina because this click does not pass through USBtn_Click, which has its own.
    if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnDesdobrar")))
        conexoes_.emplace_back(b->Click.connect([this] { Rotina(Name(), "btnDesdobrar_Click", [&] { abrir_desdobramento(); }); }));
    campos_.ligar(*this, conexoes_);
    ForaDoRegistro(CamposDaSerie::GradeDaPrevia);
    // Sets the series fields to their starting values before the boleto line and the Pix code are
    // connected to the form.
    campos_.limpar();
    if (txtLinhaDigitavel) linha_.ligar(*txtLinhaDigitavel, *txtValor, *inicio, conexoes_);
    if (auto* pix = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtPix")); pix && despesa) {
        pix_.ligar(*pix, *txtValor, *txtContato, 2, conexoes_);
        // A bill's QR code or bar code read from a picture, as in the single expense form.
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnImagemCodigo")))
            LigarLeituraDeImagem(*this, Name(), *b, txtLinhaDigitavel, *pix, conexoes_);
    }
    // On a work area shorter than the form (1024x600 under a desktop's panel) the bands between
    // the rows of fields give height, the preview beside them shrinking with them, and the
    // buttons stay on the screen; where it fits nothing moves.
    altura_.caber_pelos_vaos(*this, 4, {controls().find(CamposDaSerie::GradeDaPrevia)});
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    // Comes last, so that the values set while loading are not taken for changes made by the
    // person.
    lembrar();
}

// The base form has the first say: it zeroes the keys it uses, and only a key still left can move
// the focus as Enter does.
void FLanRecorrente::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

void FLanRecorrente::Form_Unload(int& Cancel) {
    (void)Cancel;
    // The main window lists the occurrences just made.
    if (alterado_ && servicos().InicializarFuncoes) servicos().InicializarFuncoes();
    // The handlers capture this and must go before soltar_instancia lets go of the instance.
    conexoes_.clear();
    FecharBalao();
    carregado_ = false;
    // Each kind has its own default instance, so the derived class does the releasing.
    soltar_instancia();
}

// Checks the fields in a fixed order and stops at the first one that is wrong. An empty result
// means that nothing may be stored; the checks written out here have by then shown a balloon on
// the field.
std::optional<Recorrencia> FLanRecorrente::montar() {
    Recorrencia r;
    r.tipo = tipo_;
    // Zero or less covers both no choice and a list item that stands for no account.
    if (txtConta->CurrentItemData() <= 0) {
        BalaoAtencao(*txtConta, "Selecione a conta do lançamento.", 3);
        return std::nullopt;
    }
    r.conta = txtConta->CurrentItemData();
    if (tipo_ == 2) {
        // The two accounts must differ: with account 3 as the origin, choosing 3 again as the
        // destination is refused just as an empty choice is.
        if (txtContato->CurrentItemData() <= 0 || txtContato->CurrentItemData() == r.conta) {
            BalaoAtencao(*txtContato, "Selecione a conta de destino, outra que a de origem.", 3);
            return std::nullopt;
        }
        r.conta_destino = txtContato->CurrentItemData();
    } else {
        // The contact is optional: without one the field stays unset and no message is given.
        if (txtContato->CurrentItemData() > 0) r.contato = txtContato->CurrentItemData();
        if (txtCategoria->CurrentItemData() <= 0) {
            BalaoAtencao(*txtCategoria, "Selecione a categoria do lançamento.", 3);
            return std::nullopt;
        }
        r.categoria = txtCategoria->CurrentItemData();
    }
    r.historico = txtHistorico->TextTrim();
    r.documento = txtDocumento->TextTrim();
    // Either code can hold the save back, and this is settled before the amount is read.
    if (!linha_.aceita() || !pix_.aceita()) return std::nullopt;
    const std::optional<vb::Currency> valor = ValorDaCaixa(*txtValor);
    if (!valor) return std::nullopt;
    // Tested on the scaled integer, so no rounding is involved; zero and negative amounts are both
    // refused.
    if (valor->scaled <= 0) {
        BalaoAtencao(*txtValor, "Informe o valor.", 2);
        return std::nullopt;
    }
    r.valor = *valor;
    if (tipo_ != 2 && !partes_.empty()) {
        // The split is of the amount each bill is made of: an amount changed since asks for it again.
        if (const std::string erro = ConferirPartes(partes_, r.valor); !erro.empty()) {
            // The balloon falls back to the amount field when the form has no split button.
            vb::Control* perto = controls().find("btnDesdobrar");
            BalaoAtencao(perto ? *perto : static_cast<vb::Control&>(*txtValor), "Desdobramento: " + erro, 2);
            return std::nullopt;
        }
        r.partes = partes_;
    }
    if (txtEtiquetas) {
        // Reading the tags gives either an error text or the names, so the error is looked at
        // first.
        const etiquetas::Lista nomes = etiquetas::Ler(txtEtiquetas->Text());
        if (!nomes.erro.empty()) {
            BalaoAtencao(*txtEtiquetas, nomes.erro, 2);
            return std::nullopt;
        }
        r.etiquetas = nomes.nomes;
    }
    // The rule of the series is filled in last; passadas_ goes along here and is handed on by
    // gravar when a series is created.
    if (!campos_.montar(r, passadas_)) return std::nullopt;
    return r;
}

// The split is held in partes_ and not in a field, so the base class cannot remember it and a copy
// is kept beside the fields.
void FLanRecorrente::lembrar() {
    partes_lembradas_ = partes_;
    Lembrar();
}

// Without the second test, a form in which only the split was changed would count as unchanged.
bool FLanRecorrente::TemAlteracoes() const {
    return ComAlteracoes<vb::Form>::TemAlteracoes() || partes_ != partes_lembradas_;
}

void FLanRecorrente::mostrar_desdobramento() {
    auto* b = dynamic_cast<pelisk::USButton*>(controls().find("btnDesdobrar"));
    if (!b) return;
    // The count shows that a split exists without opening it: three parts give "D&esdobrado (3)".
    b->Caption(partes_.empty() ? "D&esdobrar..." : "D&esdobrado (" + std::to_string(partes_.size()) + ")");
}

// A split divides an amount, so a valid one above zero is asked for before the window opens.
// Transfers have no split.
void FLanRecorrente::abrir_desdobramento() {
    FecharBalao();
    if (tipo_ == 2) return;
    const std::optional<vb::Currency> valor = ValorDaCaixa(*txtValor);
    if (!valor) return;
    if (valor->scaled <= 0) {
        BalaoAtencao(*txtValor, "Informe o valor antes de desdobrar o lançamento.", 2);
        return;
    }
    // A new split starts from the series' own category.
    const std::optional<std::vector<Parte>> r = AbrirDesdobramento(
        *valor, partes_, txtCategoria->ListIndex() >= 0 ? txtCategoria->CurrentItemData() : 0, "Esta recorrência");
    // Leaving the window without a result keeps the split as it was.
    if (!r) return;
    partes_ = *r;
    mostrar_desdobramento();
}

// Stores r and tells whether that worked. On failure it has already shown the message, and the
// remembered state is left alone, so the typing still counts as unsaved.
bool FLanRecorrente::gravar(const Recorrencia& r) {
    try {
        // A lost link is asked about inside, the form and its typing kept until the series is stored.
        if (editada_) {
            // An edit passes only the series itself; the codes read from a boleto or Pix go along
            // only when one is created.
            ultima_ = recorrencias::AlterarRecorrencia(editada_, r, hoje(), Name());
        } else {
            recorrencias::OpcoesDaCriacao opcoes;
            opcoes.passadas = passadas_;
            // Ties the new series to the entry it was made from; it is left unset when the form
            // was filled by hand.
            if (repetido_) opcoes.lancamento = repetido_;
            opcoes.codigo_de_barras = linha_.codigo_de_barras();
            opcoes.boleto_vez = linha_.vez();
            opcoes.pix = pix_.codigo();
            opcoes.pix_txid = pix_.txid();
            opcoes.pix_vez = pix_.vez();
            ultima_ = recorrencias::CriarRecorrencia(r, hoje(), Name(), opcoes);
        }
    } catch (const vb::Error& e) {
        // The series' own rules speak in words the person can act on.
        if (e.number() == static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall))
            MsgBoxEx("<b>Atenção</b>: " + e.description(), vb::vbExclamation);
        else
            TratarErro(Name(), "SalvarTbl", e.number(), e.description(), 0);
        return false;
    }
    // Form_Unload reads this to refresh the main window, so several saves in one session cost a
    // single refresh on closing.
    alterado_ = true;
    lembrar();
    return true;
}

// The fields are checked before the confirmation is asked, so the person never confirms something
// that montar would refuse.
void FLanRecorrente::SalvarTbl() {
    FecharBalao();
    std::optional<Recorrencia> r = montar();
    if (!r) return;
    if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    // Holds a reference to the form while gravar runs, since it can show messages and the form
    // could be closed meanwhile; loaded() then tells whether there is still a form to go on with.
    com::Ref<vb::Form> manter(this);
    if (!gravar(*r) || !loaded()) return;
    // A series changed, or one made from an entry, was the one thing the form was opened for.
    if (editada_ || repetido_) {
        MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
        Unload();
        return;
    }
    if (MsgBoxSimples("Alterações efetuadas com sucesso. Você deseja cadastrar uma nova " + std::string(palavra(tipo_)) +
                          " recorrente?",
                      vb::vbYesNo + vb::vbQuestion) == vb::vbYes)
        LimparCampos();
    else
        Unload();
}

// Saves without the confirmation or the closing messages of SalvarTbl, and leaves the form open;
// the caller learns from the result whether the series was stored.
bool FLanRecorrente::SalvarAlteracoes() {
    FecharBalao();
    std::optional<Recorrencia> r = montar();
    return r && gravar(*r);
}

// Returns the form to creating: with both keys at 0, the next save makes a new series. Callers
// that load something must therefore set their key after this call.
void FLanRecorrente::LimparCampos() {
    editada_ = repetido_ = 0;
    // The boleto field is null outside expenses and the tags field may be missing from the form,
    // hence the test.
    for (pelisk::USTextBoxEx* c : {txtHistorico, txtDocumento, txtLinhaDigitavel, txtEtiquetas})
        if (c) c->Text("");
    txtValor->Text("0,00");
    partes_.clear();
    mostrar_desdobramento();
    campos_.limpar();
    linha_.limpar();
    linha_.lembrar_padroes();
    pix_.limpar();
    pix_.lembrar_padroes();
    lembrar();
    DefinirFoco(*txtConta);
}

namespace {

// The key's item of a list (added marked as not in it when the list lacks it: a contact
// made inactive since still belongs to the series).
void escolher(pelisk::USComboBox& c, std::optional<std::int32_t> chave) {
    // No key picks the first item when that item stands for none (data of 0 or less); otherwise
    // nothing stays selected.
    if (!chave) {
        c.ListIndex(c.ListCount() > 0 && c.ItemData(0) <= 0 ? 0 : -1);
        return;
    }
    for (int i = 0; i < c.ListCount(); ++i)
        if (c.ItemData(i) == *chave) {
            c.ListIndex(i);
            return;
        }
    // The added item carries the real key, so saving without touching the field keeps the same
    // contact, account or category.
    c.AddItem(vb::Variant(std::string("(inativo)")), *chave);
    c.ListIndex(c.ListCount() - 1);
}

}  // namespace

// Fills only what a series and a single entry have in common; the rule and its dates are left to
// the callers.
void FLanRecorrente::mostrar_base(const Recorrencia& r) {
    escolher(*txtConta, r.conta);
    escolher(*txtContato, r.tipo == 2 ? r.conta_destino : r.contato);
    if (r.tipo != 2) escolher(*txtCategoria, r.categoria);
    txtHistorico->Text(r.historico);
    txtDocumento->Text(r.documento);
    txtValor->Text(TextoDeValor(r.valor));
    // partes_ must be set before the button is redrawn, as its caption counts the parts.
    partes_ = r.tipo == 2 ? std::vector<Parte>{} : r.partes;
    mostrar_desdobramento();
    if (txtEtiquetas) txtEtiquetas->Text(etiquetas::Juntar(r.etiquetas));
}

// Loads series codrec for editing. False means that the form was not filled, and the caller
// decides whether to close it.
bool FLanRecorrente::EditarRecorrencia(std::int32_t codrec) {
    std::optional<Recorrencia> r;
    Rotina(Name(), "EditarRecorrencia", [&] { r = recorrencias::LerRecorrencia(codrec); });
    // A series of another kind is refused too, since the fields and lists of this form belong to
    // tipo_.
    if (!r || r->tipo != tipo_) {
        MsgBoxEx("<b>Atenção</b>: Esta recorrência foi excluída por outro usuário.", vb::vbExclamation);
        return false;
    }
    LimparCampos();
    mostrar_base(*r);
    // The new rule applies from the next due date the person has not decided on: the form
    // starts there.
    int n = 0;
    Rotina(Name(), "EditarRecorrencia", [&] { n = recorrencias::PrimeiraAAlterar(codrec, hoje()); });
    // The empty calendar and the nominal date give the day the rule itself sets, before any move
    // off a holiday; starting from a moved day would shift the whole series. When there is no such
    // occurrence (n is 0 or less) the form starts today.
    campos_.mostrar(*r, n > 0 ? vencimentos::ocorrencia(r->serie, vencimentos::Calendario{}, n).nominal : hoje());
    // Set after LimparCampos, which zeroes it; from here on gravar alters this series and does not
    // create one.
    editada_ = codrec;
    linha_.lembrar_padroes();
    pix_.lembrar_padroes();
    lembrar();
    return true;
}

// Prepares a new series from entry codfin. Nothing is cleared until the entry has passed the
// checks, so a refusal leaves the form as it was.
bool FLanRecorrente::RepetirLancamento(std::int32_t codfin) {
    std::optional<CabecalhoLancamento> cab;
    std::vector<ParcelaLancamento> parcelas;
    std::optional<recorrencias::Ocorrencia> ja;
    Rotina(Name(), "RepetirLancamento", [&] {
        cab = LerCabecalho(codfin);
        if (cab) parcelas = LerParcelas(codfin);
        ja = recorrencias::OcorrenciaDoLancamento(codfin);
    });
    // The entry must exist, be of this form's kind and have exactly one installment: one paid in
    // three, for example, is refused.
    if (!cab || parcelas.size() != 1 || cab->tipo != tipo_) {
        MsgBoxEx("<b>Atenção</b>: Só um lançamento simples pode ser repetido.", vb::vbExclamation);
        return false;
    }
    // An entry belongs to one series at most, so one that already has an occurrence cannot start
    // another.
    if (ja) {
        MsgBoxEx("<b>Atenção</b>: Este lançamento já faz parte de uma recorrência.", vb::vbExclamation);
        return false;
    }
    LimparCampos();
    Recorrencia r;
    r.tipo = cab->tipo;
    r.conta = cab->conta;
    r.conta_destino = cab->conta_destino;
    r.contato = cab->contato;
    r.categoria = cab->categoria;
    // The description, document, amount and date come from the only installment, the accounts and
    // category from the entry's header.
    r.historico = parcelas[0].historico;
    r.documento = parcelas[0].documento;
    r.valor = parcelas[0].valor;
    // A split entry repeats its split.
    if (r.tipo != 2) Rotina(Name(), "RepetirLancamento", [&] { r.partes = JuntarPartes(LerPartesDoLancamento(codfin)); });
    // And its tags, which every bill of the series then carries.
    Rotina(Name(), "RepetirLancamento", [&] { r.etiquetas = etiquetas::DoLancamento(*ConexaoDb, codfin); });
    mostrar_base(r);
    // The series starts on the entry's own date. It is written after LimparCampos, which resets
    // the series fields, and atualizar then brings them in line with it.
    if (auto* inicio = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtInicio"))) inicio->Text(parcelas[0].data);
    campos_.atualizar();
    // Makes gravar pass the entry on to the creation and SalvarTbl close the form once it is
    // stored.
    repetido_ = codfin;
    linha_.lembrar_padroes();
    pix_.lembrar_padroes();
    lembrar();
    return true;
}

// Button 0 saves and button 1 closes. Unload may end the form, so nothing is done after it.
void FLanRecorrente::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 0) SalvarTbl();
        if (Index == 1) Unload();
    });
}

// Each kind has its own default instance, so one form of each can be open at the same time, but
// not two of one kind.
FLanDespesasR::FLanDespesasR() : FLanRecorrente("FLanDespesasR", 1) {}
FLanDespesasR& FLanDespesasR::Obter() { return InstanciaPadrao<FLanDespesasR>::obter(); }
// Gives null when no form of this kind exists, where Obter makes one.
FLanDespesasR* FLanDespesasR::Instancia() { return InstanciaPadrao<FLanDespesasR>::atual().get(); }
void FLanDespesasR::soltar_instancia() { InstanciaPadrao<FLanDespesasR>::soltar(this); }

FLanTransferenciasR::FLanTransferenciasR() : FLanRecorrente("FLanTransferenciasR", 2) {}
FLanTransferenciasR& FLanTransferenciasR::Obter() { return InstanciaPadrao<FLanTransferenciasR>::obter(); }
FLanTransferenciasR* FLanTransferenciasR::Instancia() { return InstanciaPadrao<FLanTransferenciasR>::atual().get(); }
void FLanTransferenciasR::soltar_instancia() { InstanciaPadrao<FLanTransferenciasR>::soltar(this); }

// Shows the form of the kind and returns it for the caller to fill. A form of that kind already
// open is the one returned, typing included, so callers check TemAlteracoes before loading another
// series. Any kind other than 1 or 2 gives the income form.
FLanRecorrente& FormularioRecorrente(std::int32_t tipo, vb::Form* dono) {
    FLanRecorrente& f = tipo == 1 ? static_cast<FLanRecorrente&>(FLanDespesasR::Obter())
                        : tipo == 2 ? static_cast<FLanRecorrente&>(FLanTransferenciasR::Obter())
                                    : static_cast<FLanRecorrente&>(FLanReceitasR::Obter());
    // Shown before it is returned, because EditarRecorrencia and RepetirLancamento use the control
    // pointers that Form_Load sets.
    f.Show(0, dono);
    return f;
}

FLanReceitasR::FLanReceitasR() : FLanRecorrente("FLanReceitasR", 0) {}
FLanReceitasR& FLanReceitasR::Obter() { return InstanciaPadrao<FLanReceitasR>::obter(); }
FLanReceitasR* FLanReceitasR::Instancia() { return InstanciaPadrao<FLanReceitasR>::atual().get(); }
void FLanReceitasR::soltar_instancia() { InstanciaPadrao<FLanReceitasR>::soltar(this); }

}  // namespace fintaro
