/*
 * Carries the account, contact and user registers over their shared base, moving one database row
 * into the boxes of a window and back. On the way in, carregar fills the lists and preencher then
 * selects items in them and sets the boxes, each box as a separate step. On the way out, conferir
 * refuses bad input with a balloon and gravar copies the boxes to the columns, giving false at the
 * first one refused. Accounts and contacts share the address, phone and e-mail part in both
 * directions. The key of the row in hand, codigo_, is 0 for an unsaved one and steers the checks,
 * the default-account update and the deletions.
 */
#include "fintaro/registers/cadastros.h"


#include "fintaro/registers/listas.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "fintaro/startup/senha.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/data/ado_error.h"

namespace fintaro {

namespace {

// A date column as the box shows it: empty for NULL, else day/month/year.
std::string data_da_coluna(const ado::Field& f) {
    if (f.is_null()) return {};
    // Only the first ten characters are read, so a time after the date is dropped: "2024-03-05
    // 10:20:00" is cut to "2024-03-05" and shown as "05/03/2024".
    return Qj().QJ_FormatarDataEx(f.raw()->substr(0, 10), "DD/MM/YYYY");
}

// The item of the stored text, or the text itself when no item has it.
void dar_texto(pelisk::USComboBox& combo, const std::string& texto) {
    // The comparison is exact and the first equal item wins. The early return matters: falling
    // through would go on to set the text as if no item had matched.
    for (std::int32_t i = 0; i < combo.ListCount(); ++i)
        if (combo.Item(i).to_string() == texto) {
            combo.ListIndex(i);
            return;
        }
    combo.Text(texto);
}

// The data of the chosen item; 0 ("-", none) when nothing is chosen.
std::int32_t dado(pelisk::USComboBox& combo) { return combo.CurrentItemData() < 0 ? 0 : combo.CurrentItemData(); }

// The cast is to a reference, so a name that belongs to another kind of control throws
// std::bad_cast instead of giving a null to test.
pelisk::USCheckBox& marca(vb::Form& f, const char* nome) {
    return dynamic_cast<pelisk::USCheckBox&>(f.controls().Item(nome));
}

// Address, phones and e-mails: the same boxes and columns on the account and contact screens.
// A text box of the form from its column, as one step of a load.
void texto_da_coluna(vb::Form& f, ado::Recordset& rs, PassosDeCarga& passo, const std::string& caixa,
                     const std::string& coluna) {
    // The step captures its arguments by reference, and callers pass temporary strings for the
    // names, so passo has to run it before returning; a step kept for later would read dead
    // strings.
    passo([&] { dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item(caixa)).Text(TextoCampo(rs.Fields(coluna))); });
}

// Expects the state list to be filled already, because its item is looked up here. Box and column
// names are fixed pairs that GravacaoContato repeats for the save, so a new field has to be added
// in both places.
void preencher_contato(vb::Form& f, ado::Recordset& rs, PassosDeCarga& passo) {
    texto_da_coluna(f, rs, passo, "txtCep", "C_CEP");
    texto_da_coluna(f, rs, passo, "txtEndereco", "C_ENDERECO");
    texto_da_coluna(f, rs, passo, "txtComplemento", "C_COMPLEMENTO");
    texto_da_coluna(f, rs, passo, "txtBairro", "C_BAIRRO");
    texto_da_coluna(f, rs, passo, "txtMunicipio", "C_MUNICIPIO");
    passo([&] {
        auto& uf = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtUf"));
        const std::string texto = TextoCampo(rs.Fields("C_UF"));
        // The save stores an empty text for "-", and this is the way back: an empty column selects
        // the first item, which has to remain "-" in the list.
        if (texto.empty()) uf.ListIndex(0);  // "-"
        else dar_texto(uf, texto);
    });
    // The number is the suffix of both names: with n = 2, "txtTelefone2" takes C_TELEFONE2,
    // "txtRamal2" takes C_RAMAL2 and "txtObsTelefone2" takes C_OBSTELEFONE2.
    for (int n = 1; n <= 4; ++n) {
        std::string s = std::to_string(n);
        texto_da_coluna(f, rs, passo, "txtTelefone" + s, "C_TELEFONE" + s);
        texto_da_coluna(f, rs, passo, "txtRamal" + s, "C_RAMAL" + s);
        texto_da_coluna(f, rs, passo, "txtObsTelefone" + s, "C_OBSTELEFONE" + s);
    }
    texto_da_coluna(f, rs, passo, "txtEmail1", "C_EMAIL1");
    texto_da_coluna(f, rs, passo, "txtObsEmail1", "C_OBS_EMAIL1");
    texto_da_coluna(f, rs, passo, "txtEmail2", "C_EMAIL2");
    texto_da_coluna(f, rs, passo, "txtObsEmail2", "C_OBS_EMAIL2");
    passo([&] { marca(f, "txtInativo").Value(static_cast<std::int16_t>(NumeroCampo(rs.Fields("C_INATIVO")))); });
}

}  // namespace

// A date box written to its column: the date as "yyyy-mm-dd" when it holds a valid one, else
// NULL.
static vb::Variant data_da_caixa(pelisk::USTextBoxEx& c) {
    // A blank box and an invalid date end the same way, as NULL, and no message is given here.
    if (c.IsValidDate()) return vb::Variant(c.TextDate());
    return vb::Variant::null();
}

bool CadastroRegistro::emails_validos() {
    // An empty address passes, since e-mails are optional. The loop stops at the first bad one, so
    // a single balloon is shown even when both are wrong.
    for (const char* n : {"txtEmail1", "txtEmail2"})
        if (caixa(n).TextLenEx() != 0 && !caixa(n).IsValidEmail()) {
            BalaoAtencao(caixa(n), "E-mail inválido.", 3);
            return false;
        }
    return true;
}

void CadastroRegistro::carregar_exibindo(std::int32_t n, bool exibir, vb::Form* dono) {
    exibindo_ = exibir;
    // The window is shown before the row is loaded, and exibindo_ is set before both so that it
    // already holds during the showing. With exibir false the load still runs, only without the
    // Show.
    if (exibir) {
        Rotina(Name(), rotulo_carregar(n), [&] {
            Show(0, dono);
        });
    }
    CarregarTbl(n);
}

// ---- the shared part of the account and contact saves --------------------------------------------

class GravacaoContato {
public:
    // Keeps references to the form and the record, so it must not outlive either; both registers
    // create it as a local of gravar. The writing itself is left to the function passed in, which
    // wraps the register's own texto_coluna and whose false ends the save.
    GravacaoContato(vb::Form& f, ado::Recordset& rs, std::function<bool(ado::Recordset&, const char*, const std::string&, vb::Control&)> texto)
        : f_(f), rs_(rs), texto_(std::move(texto)) {}
    pelisk::USTextBoxEx& cx(const std::string& n) { return dynamic_cast<pelisk::USTextBoxEx&>(f_.controls().Item(n)); }
    bool aparado(const char* coluna, const std::string& caixa) { return texto_(rs_, coluna, cx(caixa).TextTrim(), cx(caixa)); }
    // Differs from aparado only in the text sent: TextoNu's result instead of the trimmed text. It
    // serves the postal code, the phones and the CPF/CNPJ, and preencher puts those columns back
    // through the same boxes.
    bool nu(const char* coluna, const std::string& caixa) { return texto_(rs_, coluna, TextoNu(cx(caixa)), cx(caixa)); }
    // From C_CEP to C_OBS_EMAIL2, in the order of the save.
    bool endereco_e_contato() {
        // The chain stops at the first refused column, but the columns before it are already set
        // in the record. A false must therefore travel up through gravar, so that a half-filled
        // record is not sent.
        if (!nu("C_CEP", "txtCep") || !aparado("C_ENDERECO", "txtEndereco") ||
            !aparado("C_COMPLEMENTO", "txtComplemento") || !aparado("C_BAIRRO", "txtBairro") ||
            !aparado("C_MUNICIPIO", "txtMunicipio"))
            return false;
        // "-" (none chosen) stores no state.
        auto& uf = dynamic_cast<pelisk::USComboBox&>(f_.controls().Item("txtUf"));
        // The item's data decides and its text is stored: data 0 sends an empty string, any other
        // value sends the text shown in the list.
        if (!texto_(rs_, "C_UF", dado(uf) != 0 ? uf.Text() : std::string(), uf)) return false;
        for (int n = 1; n <= 4; ++n) {
            std::string s = std::to_string(n);
            if (!nu(("C_TELEFONE" + s).c_str(), "txtTelefone" + s) || !aparado(("C_RAMAL" + s).c_str(), "txtRamal" + s) ||
                !aparado(("C_OBSTELEFONE" + s).c_str(), "txtObsTelefone" + s))
                return false;
        }
        return aparado("C_EMAIL1", "txtEmail1") && aparado("C_OBS_EMAIL1", "txtObsEmail1") &&
               aparado("C_EMAIL2", "txtEmail2") && aparado("C_OBS_EMAIL2", "txtObsEmail2");
    }

private:
    vb::Form& f_;
    ado::Recordset& rs_;
    std::function<bool(ado::Recordset&, const char*, const std::string&, vb::Control&)> texto_;
};

// ---- accounts -----------------------------------------------------------------------------------

FCadContas::FCadContas() : CadastroRegistro("FCadContas", "tbl_contas", "C_CODCTA") { tem_exibindo_ = true; }

// A register already loaded is left untouched, and the owner passed is then ignored, so a row
// being edited is not disturbed.
void FCadContas::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadContas>::obter().Show(0, dono);
}

void FCadContas::CarregarTbl(std::int32_t n, bool Exibir, vb::Form* dono) { carregar_exibindo(n, Exibir, dono); }

// The lists come first because choosing a bank by its data needs the items in place.
void FCadContas::carregar() {
    setComboTiposContas(lista("txtTipo"), true);
    setComboBancos(lista("txtBanco"), true);
    setComboUf(lista("txtUf"), true);
    for (const char* n : {"txtNome", "txtEmail1", "txtEmail2"}) ligar_balao(caixa(n));
    if (preencher_com_) {
        // A bank of 0 or less means none was given and leaves the list as it was filled. The
        // agency and number are set either way, and the reset afterwards makes the values serve
        // one load only.
        if (preencher_com_->banco > 0) setItemIndexByData(lista("txtBanco"), preencher_com_->banco);
        caixa("txtAgencia").Text(preencher_com_->agencia);
        caixa("txtContaCartao").Text(preencher_com_->numero);
        preencher_com_.reset();
    }
}

// Type and bank are found by the key in the item's data, not by the text, so renaming a type or a
// bank does not break the accounts that use it.
void FCadContas::preencher(ado::Recordset& rs, PassosDeCarga& passo) {
    passo([&] { setItemIndexByData(lista("txtTipo"), NumeroCampo(rs.Fields("C_CODTCT"), -1)); });
    texto_da_coluna(*this, rs, passo, "txtNome", "C_NOME");
    passo([&] { setItemIndexByData(lista("txtBanco"), NumeroCampo(rs.Fields("C_CODBAN"), -1)); });
    texto_da_coluna(*this, rs, passo, "txtAgencia", "C_AGENCIA");
    texto_da_coluna(*this, rs, passo, "txtContaCartao", "C_CONTA_CARTAO");
    texto_da_coluna(*this, rs, passo, "txtNomeImpressoCartao", "C_NOME_IMPRESSO_CARTAO");
    passo([&] { caixa("txtLimite").Text(NuloParaVazio(rs.Fields("C_LIMITE").Value())); });
    passo([&] { caixa("txtVencimentoLimite").Text(data_da_coluna(rs.Fields("C_VENCIMENTO_LIMITE"))); });
    preencher_contato(*this, rs, passo);
    passo([&] { marca(*this, "txtContaPadrao").Value(static_cast<std::int16_t>(NumeroCampo(rs.Fields("C_CONTA_PADRAO")))); });
    // Only a stored 1 ticks the box; 0 or 2 leaves it clear. The save likewise reduces the box to
    // 1 or 0.
    passo([&] { marca(*this, "txtForaOrcamento").Value(static_cast<std::int16_t>(NumeroCampo(rs.Fields("C_FORA_ORCAMENTO")) == 1 ? 1 : 0)); });
}

// The checks run in a fixed order and the first failure ends them, so the user gets one problem at
// a time. Nothing is written to the record here.
bool FCadContas::conferir() {
    if (caixa("txtNome").TextLenEx() == 0) {
        BalaoAtencao(caixa("txtNome"), "Informe o nome da conta.", 2);
        return false;
    }
    if (!emails_validos()) return false;
    if (!ValorDaCaixa(caixa("txtLimite"))) return false;
    auto& padrao = marca(*this, "txtContaPadrao");
    // The two marks are combined bit by bit: 1 and 1 give 1 and are refused, while 1 and 0 give 0
    // and pass. This keeps an inactive account from being saved as the default, which
    // depois_de_gravar would make the only one.
    if ((marca(*this, "txtInativo").Value() & padrao.Value()) != 0) {
        BalaoAtencao(padrao, "Esta conta não pode ser definida como padrão porque está marcada como inativa.", 3);
        return false;
    }
    return true;
}

bool FCadContas::gravar(ado::Recordset& rs) {
    auto texto = [this](ado::Recordset& r, const char* c, const std::string& t, vb::Control& x) {
        return texto_coluna(r, c, t, x);
    };
    GravacaoContato g(*this, rs, texto);
    // With nothing chosen the column receives 0, not NULL; the same holds for the bank below.
    rs.Fields("C_CODTCT").Value(vb::Variant(dado(lista("txtTipo"))));
    if (!g.aparado("C_NOME", "txtNome")) return false;
    rs.Fields("C_CODBAN").Value(vb::Variant(dado(lista("txtBanco"))));
    if (!g.aparado("C_AGENCIA", "txtAgencia") || !g.aparado("C_CONTA_CARTAO", "txtContaCartao") ||
        !g.aparado("C_NOME_IMPRESSO_CARTAO", "txtNomeImpressoCartao"))
        return false;
    // A box without an amount is saved as a limit of zero, not as NULL, unlike the due date on the
    // next line, which becomes NULL when blank.
    rs.Fields("C_LIMITE").Value(vb::Variant(caixa("txtLimite").Amount().value.value_or(vb::Currency{})));
    rs.Fields("C_VENCIMENTO_LIMITE").Value(data_da_caixa(caixa("txtVencimentoLimite")));
    if (!g.endereco_e_contato()) return false;
    rs.Fields("C_INATIVO").Value(vb::Variant(static_cast<std::int32_t>(marca(*this, "txtInativo").Value())));
    rs.Fields("C_CONTA_PADRAO").Value(vb::Variant(static_cast<std::int32_t>(marca(*this, "txtContaPadrao").Value())));
    // The account's trigger takes its entries out of the budget's sums (or puts them back) in
    // this save's transaction.
    rs.Fields("C_FORA_ORCAMENTO").Value(vb::Variant(marca(*this, "txtForaOrcamento").Value() != 0 ? 1 : 0));
    return true;
}

void FCadContas::depois_de_gravar() {
    // One default account: the one just saved.
    if (marca(*this, "txtContaPadrao").Value() != 0)
        Executar({"Update tbl_contas SET C_CONTA_PADRAO=0 WHERE C_CODCTA<>?;", {codigo_}});
}

vb::Control& FCadContas::primeiro_campo() { return lista("txtTipo"); }
std::string FCadContas::pergunta_novo() const {
    return "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova conta?";
}
std::string FCadContas::pergunta_exclusao() const {
    return "<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão da conta selecionada?";
}
std::string FCadContas::recusa_exclusao() const {
    return "<b>Atenção</b>: A exclusão da conta selecionada não foi efetuada porque o aplicativo localizou registros "
           "associados na tabela financeira.";
}

// An account is in use as the source of any entry and as the destination of a transfer: a
// transfer whose destination went would take its amount out of every balance.
Instrucao FCadContas::consulta_uso() const {
    // The key is given twice because each of the two placeholders takes its own value.
    return {"Select * From tbl_financeiro Where C_CODCTA=? Or C_CODCTA_DEST=?", {codigo_, codigo_}};
}

std::int32_t FCadContas::pesquisar() {
    // The -1 says that no search took place because the filter window is already open. Otherwise
    // the result is kept in k before the window is let go.
    if (FFiltroContas::Carregado()) return -1;
    std::int32_t k = FFiltroContas::Selecionar();
    FFiltroContas::Soltar();
    return k;
}

void FCadContas::botao(int Index) {
    if (Index == 7) {
        // The last function refills the list after an inclusion and must pass the same true as
        // carregar, or the list would change its make-up after the first new type.
        IncluirNoCombo(FCadTiposConta::Carregado(), [] { return FCadTiposConta::Incluir(); },
                       [] { FCadTiposConta::Soltar(); }, lista("txtTipo"),
                       [](pelisk::USComboBox& c) { setComboTiposContas(c, true); });
    } else if (Index == 8) {
        if (FListaBancos::Carregado()) return;
        std::int32_t k = FListaBancos::Selecionar();
        FListaBancos::Soltar();
        // A result of 0 or less is no choice, and the bank selected before stays.
        if (k > 0) setItemIndexByData(lista("txtBanco"), k);
    }
}

void FCadContas::Form_Unload(int& Cancel) {
    // The main window's function is called only when something was changed, and only if it has
    // been set; the base's unloading follows in either case.
    if (alterado_ && InicializarFuncoesPrincipal) InicializarFuncoesPrincipal();
    CadastroRegistro::Form_Unload(Cancel);
}

// ---- contacts -----------------------------------------------------------------------------------

FCadContatos::FCadContatos() : CadastroRegistro("FCadContatos", "tbl_contatos", "C_CODCON") { tem_exibindo_ = true; }

std::int32_t FCadContatos::Incluir(std::int16_t Grupo) {
    auto& f = Slot<FCadContatos>::obter();
    // The group is set before incluir because carregar reads it to preselect the list; set
    // afterwards, it would come too late for the window's loading.
    f.grupo_ = Grupo;
    return f.incluir();
}

void FCadContatos::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadContatos>::obter().Show(0, dono);
}

void FCadContatos::CarregarTbl(std::int32_t n, bool Exibir, vb::Form* dono) { carregar_exibindo(n, Exibir, dono); }

void FCadContatos::carregar() {
    setComboTipoPessoa(lista("txtTipoPessoa"), false);
    setComboGrupoContato(lista("txtGrupo"), false);
    setComboSexo(lista("txtSexo"), false);
    setComboPotencial(lista("txtPotencial"), false);
    setComboUf(lista("txtUf"), true);
    if (grupo_ > 0) setItemIndexByData(lista("txtGrupo"), grupo_);
    for (const char* n : {"txtNome", "txtEmail1", "txtEmail2"}) ligar_balao(caixa(n));
    // Connected after the lists are filled and the group chosen, so the filling above does not set
    // off the layout change.
    conexoes_.emplace_back(lista("txtTipoPessoa").Change.connect([this] { AlterarmascaraCPFCNPJ(); }));
}

void FCadContatos::AlterarmascaraCPFCNPJ() {
    passo("AlterarmascaraCPFCNPJ", [&] { AlterarLayoutPessoa(*this); });
}

void FCadContatos::preencher(ado::Recordset& rs, PassosDeCarga& passo) {
    // Mask and captions first, so the number is laid into the right mask.
    passo([&] { dar_texto(lista("txtTipoPessoa"), TextoCampo(rs.Fields("C_TIPO_PESSOA"))); });
    // Called outright so that the layout does not depend on the line above raising the list's
    // Change. It has to stay ahead of the CPF/CNPJ box.
    passo([&] { AlterarmascaraCPFCNPJ(); });
    passo([&] { setItemIndexByData(lista("txtGrupo"), NumeroCampo(rs.Fields("C_GRUPO"), -1)); });
    texto_da_coluna(*this, rs, passo, "txtNome", "C_NOME");
    texto_da_coluna(*this, rs, passo, "txtCPFCNPJ", "C_CPF_CNPJ");
    texto_da_coluna(*this, rs, passo, "txtRGIE", "C_RG_IE");
    passo([&] { caixa("txtNascimento").Text(data_da_coluna(rs.Fields("C_NASCIMENTO"))); });
    passo([&] { setItemIndexByData(lista("txtSexo"), NumeroCampo(rs.Fields("C_SEXO"), -1)); });
    passo([&] { setItemIndexByData(lista("txtPotencial"), NumeroCampo(rs.Fields("C_POTENCIAL"), -1)); });
    preencher_contato(*this, rs, passo);
}

bool FCadContatos::conferir() {
    if (caixa("txtNome").TextLenEx() == 0) {
        BalaoAtencao(caixa("txtNome"), "Informe o nome do contato.", 2);
        return false;
    }
    return emails_validos();
}

bool FCadContatos::gravar(ado::Recordset& rs) {
    auto texto = [this](ado::Recordset& r, const char* c, const std::string& t, vb::Control& x) {
        return texto_coluna(r, c, t, x);
    };
    GravacaoContato g(*this, rs, texto);
    auto& tipo = lista("txtTipoPessoa");
    // The person type is stored as the item's text, while group, sex and potential are stored as
    // the item's data. That is why preencher looks it up with dar_texto, and why rewording an item
    // would leave old rows without a match.
    if (!texto_coluna(rs, "C_TIPO_PESSOA", tipo.Text(), tipo)) return false;
    rs.Fields("C_GRUPO").Value(vb::Variant(dado(lista("txtGrupo"))));
    if (!g.aparado("C_NOME", "txtNome") || !g.nu("C_CPF_CNPJ", "txtCPFCNPJ") || !g.aparado("C_RG_IE", "txtRGIE"))
        return false;
    // Sex and birth date are written for companies too, from the hidden boxes.
    rs.Fields("C_NASCIMENTO").Value(data_da_caixa(caixa("txtNascimento")));
    rs.Fields("C_SEXO").Value(vb::Variant(dado(lista("txtSexo"))));
    rs.Fields("C_POTENCIAL").Value(vb::Variant(dado(lista("txtPotencial"))));
    if (!g.endereco_e_contato()) return false;
    rs.Fields("C_INATIVO").Value(vb::Variant(static_cast<std::int32_t>(marca(*this, "txtInativo").Value())));
    return true;
}

vb::Control& FCadContatos::primeiro_campo() { return lista("txtTipoPessoa"); }
std::string FCadContatos::pergunta_novo() const {
    return "Alterações efetuadas com sucesso. Você deseja cadastrar um novo contato?";
}
std::string FCadContatos::pergunta_exclusao() const {
    return "<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão do contato selecionado?";
}
std::string FCadContatos::recusa_exclusao() const {
    return "<b>Atenção</b>: A exclusão do contato selecionado não foi efetuada porque o aplicativo localizou "
           "registros associados na tabela financeira.";
}

std::int32_t FCadContatos::pesquisar() {
    if (FFiltroContatos::Carregado()) return -1;
    std::int32_t k = FFiltroContatos::Selecionar(0);
    FFiltroContatos::Soltar();
    return k;
}

// ---- users --------------------------------------------------------------------------------------

namespace {
// Shared by conferir, which finds the login by a query, and enviar, which learns of it from the
// database, so the user reads the same message on both paths.
constexpr const char* LoginEmUso = "Já existe um usuário cadastrado com este login.";
}

FCadUsuarios::FCadUsuarios() : CadastroRegistro("FCadUsuarios", "tbl_usuarios", "C_CODUSU") {}

void FCadUsuarios::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadUsuarios>::obter().Show(0, dono);
}

void FCadUsuarios::carregar() {
    // While no user exists the box is locked; limpar_marcas keeps it ticked, which makes the first
    // user an administrator.
    marca(*this, "txtAdministradorSistema").Enabled(TotalUsuarios() >= 1);
    for (const char* n : {"txtNome", "txtLogin", "txtSenha"}) ligar_balao(caixa(n));
}

void FCadUsuarios::preencher(ado::Recordset& rs, PassosDeCarga& passo) {
    texto_da_coluna(*this, rs, passo, "txtNome", "C_NOME");
    texto_da_coluna(*this, rs, passo, "txtLogin", "C_LOGIN");
    // The stored password is a hash: the box stays blank, and blank keeps it.
    passo([&] { caixa("txtSenha").Text(""); });
    passo([&] {
        marca(*this, "txtAdministradorSistema")
            .Value(static_cast<std::int16_t>(NumeroCampo(rs.Fields("C_PERMITIR_CADASTRAR_USUARIOS"))));
    });
    // The first user cannot lose the right: key 1 gives false and locks the box, while key 2 gives
    // true as long as a user exists. This reads codigo_, which has to be that of the row being
    // loaded.
    passo([&] { marca(*this, "txtAdministradorSistema").Enabled(codigo_ != 1 && codigo_ >= 2 && TotalUsuarios() >= 1); });
    texto_da_coluna(*this, rs, passo, "txtDicaSenha", "C_DICA_SENHA");
}

bool FCadUsuarios::conferir() {
    if (caixa("txtNome").TextLenEx() == 0) {
        BalaoAtencao(caixa("txtNome"), "Informe o nome do usuário.", 2);
        return false;
    }
    auto& login = caixa("txtLogin");
    if (login.TextLenEx() == 0) {
        BalaoAtencao(login, "Informe o login.", 2);
        return false;
    }
    // The column compares without regard to case; "%" and "_" are letters of a login.
    auto rs = Executar({"Select * From tbl_usuarios Where C_LOGIN=? And C_CODUSU<>?;", {login.TextTrim(), codigo_}});
    // The row's own key is left out of the search, so saving user 4 with an unchanged login finds
    // nothing. A new user has codigo_ 0, which excludes no row, and any match counts.
    if (!rs->EOF_()) {
        BalaoAtencao(login, LoginEmUso, 2);
        return false;
    }
    // Asked only of a new user; for an existing one a blank box means that the stored password
    // stays.
    if (codigo_ == 0 && caixa("txtSenha").TextLenEx() == 0) {
        BalaoAtencao(caixa("txtSenha"), "Informe a senha.", 2);
        return false;
    }
    // A check that also changes the window: the tick is forced here so that gravar, which reads
    // the box, writes the right for the first user.
    if (codigo_ == 1) marca(*this, "txtAdministradorSistema").Value(1);
    return true;
}

bool FCadUsuarios::gravar(ado::Recordset& rs) {
    // While conferindo_ is set, the password is neither demanded nor hashed nor written; the other
    // columns are filled as usual.
    auto& senha = caixa("txtSenha");
    // A user saved as a new row (its old row gone) needs a password as any new one.
    if (!conferindo_ && rs.EditMode() == ado::adEditAdd && senha.TextLenEx() == 0) {
        BalaoAtencao(senha, "Informe a senha.", 2);
        return false;
    }
    if (!texto_coluna(rs, "C_NOME", caixa("txtNome").TextTrim(), caixa("txtNome")) ||
        !texto_coluna(rs, "C_LOGIN", caixa("txtLogin").TextTrim(), caixa("txtLogin")))
        return false;
    // A blank box leaves C_SENHA out of the record's changes, so the old hash survives. What gets
    // hashed is the trimmed text.
    if (!conferindo_ && senha.TextLenEx() != 0) rs.Fields("C_SENHA").Value(vb::Variant(HashSenha(senha.TextTrim())));
    rs.Fields("C_PERMITIR_CADASTRAR_USUARIOS")
        .Value(vb::Variant(static_cast<std::int32_t>(marca(*this, "txtAdministradorSistema").Value())));
    return texto_coluna(rs, "C_DICA_SENHA", caixa("txtDicaSenha").TextTrim(), caixa("txtDicaSenha"));
}

// Turns a single database error into an answer: 1062, MySQL's code for a duplicate entry, becomes
// a balloon and a false. Other errors go on to the caller, so they are not mistaken for a login in
// use.
bool FCadUsuarios::enviar(ado::Recordset& rs) {
    try {
        rs.Update();
        return true;
    } catch (const ado::DatabaseError& e) {
        // Another user took the login between the check and the save: the unique index says so.
        if (e.native_error() != 1062) throw;
        BalaoAtencao(caixa("txtLogin"), LoginEmUso, 2);
        return false;
    }
}

// Prepares the mark for a blank record: always ticked, but open to change only once a user exists.
// With none, the tick is locked and the first user is saved with the right.
void FCadUsuarios::limpar_marcas() {
    auto& adm = marca(*this, "txtAdministradorSistema");
    adm.Enabled(TotalUsuarios() >= 1);
    adm.Value(1);
}

vb::Control& FCadUsuarios::primeiro_campo() { return caixa("txtNome"); }
std::string FCadUsuarios::pergunta_novo() const {
    return "Alterações efetuadas com sucesso. Você deseja cadastrar um novo usuário?";
}
std::string FCadUsuarios::pergunta_exclusao() const {
    return "<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão do usuário selecionado?";
}

std::int32_t FCadUsuarios::pesquisar() {
    if (FFiltroUsuarios::Carregado()) return -1;
    std::int32_t k = FFiltroUsuarios::Selecionar();
    FFiltroUsuarios::Soltar();
    return k;
}

// The order of the tests picks the message: a first user who is also signed in is told about being
// the first. These refusals exist only here, so other callers of ExcluirTbl have to make them
// beforehand.
void FCadUsuarios::excluir_botao() {
    if (codigo_ == 0) {
        MsgBoxEx(MsgNaoSalvo, vb::vbExclamation);
    } else if (codigo_ == 1) {
        MsgBoxEx("<b>Atenção</b>: Você não pode excluir o primeiro usuário cadastrado.", vb::vbExclamation);
    } else if (codigo_ == CodigoUsuario) {
        MsgBoxEx("<b>Atenção</b>: O aplicativo foi iniciado com a conta de usuário que você está tentando excluir. "
                 "<u>Efetue o logoff</u> desta conta para que você possa excluir o usuário selecionado.",
                 vb::vbExclamation);
    } else if (MsgBoxEx(pergunta_exclusao(), vb::vbYesNo + vb::vbQuestion) == vb::vbYes) {
        ExcluirTbl();
    }
}

void FCadUsuarios::ExcluirTbl() {
    passo("ExcluirTbl", [&] {
        // A row reported as Alterada is not given up: the refusal is shown and the window keeps
        // its record. The other outcomes go on to choose what to show next.
        const Situacao situacao = excluir_linha(codigo_, lida_);
        if (situacao == Situacao::Alterada) {
            recusar_exclusao_alterada();
            return;
        }
        // The row had already gone, so the user is told, but the flow continues as after a
        // deletion of one's own, since the record on screen no longer exists either way.
        if (situacao == Situacao::Excluida) MsgBoxEx(MsgJaExcluido, vb::vbExclamation);
        // The last user gone: keys start at 1 again, so the next user is the first one. The
        // counter is set back instead of the table being emptied: a user another PC adds
        // meanwhile is kept (the counter then goes on after it), and the statement, which
        // commits by itself and so carries no mark, changes nothing more when a lost link
        // makes it run again.
        const bool vazia =
            GravarComReconexao<bool>(
                Name(), "ExcluirTbl",
                [&] {
                    // Counting and resetting sit in the same function so that a repeat after a
                    // reconnection counts again and does not act on an old total. The answer also
                    // tells the window below whether any row is left to show.
                    const bool sem_usuarios =
                        NumeroCampo(Executar({"Select Count(C_CODUSU) As Total From tbl_usuarios;", {}})->Fields(0)) == 0;
                    if (sem_usuarios) Executar({"ALTER TABLE tbl_usuarios AUTO_INCREMENT = 1", {}});
                    return sem_usuarios;
                },
                Pendente::Acao)
                .valor();
        // With no user left there is no neighbour to move to, so the window is cleared for a new
        // one.
        if (vazia) {
            LimparCampos();
            return;
        }
        mostrar_vizinho();
    });
}

void FCadUsuarios::Form_Unload(int& Cancel) {
    // Closing the register with no users left puts the program back under the default user, with
    // the right to register others. Key 1 agrees with the restarted counter, which gives 1 to the
    // next user. The three values are set before the calls that follow, so those run with the new
    // identity in place.
    if (TotalUsuarios() == 0) {
        NomeUsuario = NomeUsuarioPadrao;
        CodigoUsuario = 1;
        PermitirCadastrarUsuarios = true;
        IdentificarSessaoDoPrograma();
        if (InicializarFuncoesPrincipal) InicializarFuncoesPrincipal();
    }
    CadastroRegistro::Form_Unload(Cancel);
}

}  // namespace fintaro
