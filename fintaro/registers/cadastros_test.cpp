// The account, contact and user registers against the private database.
#include <gtest/gtest.h>

#include <algorithm>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/listas.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/senha.h"
#include "platform/base/vbstring.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

// Fixture shared by the tests here. preencher_contato and conferir_contato are a pair: the first
// types the contact data, the second expects the same literals in the columns, so a value changed
// in one must be changed in the other.
class Registros : public CadastroTest {
protected:
    void cada_janela(const std::function<void(vb::Form&)>& conferir);
    static pelisk::USCheckBox& marca(vb::Form& f, const char* n) { return de<pelisk::USCheckBox>(f, n); }
    // The order of the rows matters: in an empty table Corrente gets key 1 and Cartão key 2, and
    // the round trip of the account picks its type by key 2.
    void tipos_e_contas() {
        sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente'), ('Cartão')");
    }
    // The address, phone and e-mail boxes of the account and contact screens.
    static void preencher_contato(vb::Form& f) {
        caixa(f, "txtCep").Text("30140071");
        // The blanks around the address must be trimmed on saving, while the quotes and the
        // backslash inside it must survive. The literals below add single quotes, accents, an
        // emoji and the SQL wildcards % and _, so a value altered on its way to the column shows
        // up in conferir_contato.
        caixa(f, "txtEndereco").Text("  Rua \"A\", 10 \\ fundos  ");
        caixa(f, "txtComplemento").Text("ap 'B'");
        caixa(f, "txtBairro").Text("São José");
        caixa(f, "txtMunicipio").Text("Belo Horizonte 😀");
        setItemIndexByText(combo(f, "txtUf"), "MG");
        caixa(f, "txtTelefone1").Text("3133334444");
        caixa(f, "txtTelefone4").Text("31999998888");
        caixa(f, "txtRamal1").Text("12");
        caixa(f, "txtObsTelefone1").Text("100% casa_1");
        caixa(f, "txtEmail1").Text("a.b@exemplo.com.br");
        caixa(f, "txtObsEmail1").Text("pessoal");
        caixa(f, "txtEmail2").Text("");
    }
    // `chave` is the name of the key column and `k` its value: with "tbl_contas", "C_CODCTA" and
    // 1, the query for C_UF is SELECT C_UF FROM tbl_contas WHERE C_CODCTA=1. The names are joined
    // into the SQL as they come, so pass only literal names.
    void conferir_contato(const std::string& tabela, const std::string& chave, int k) {
        auto c = [&](const char* col) {
            return um("SELECT " + std::string(col) + " FROM " + tabela + " WHERE " + chave + "=" + std::to_string(k));
        };
        EXPECT_EQ(c("C_CEP"), "30140071");
        EXPECT_EQ(c("C_ENDERECO"), "Rua \"A\", 10 \\ fundos");
        EXPECT_EQ(c("C_COMPLEMENTO"), "ap 'B'");
        EXPECT_EQ(c("C_BAIRRO"), "São José");
        EXPECT_EQ(c("C_MUNICIPIO"), "Belo Horizonte 😀");
        EXPECT_EQ(c("C_UF"), "MG");
        EXPECT_EQ(c("C_TELEFONE1"), "3133334444");
        // This box is never typed in. It must be stored as an empty string and not as null, which
        // would read back as "<null>", as the due date does in AccountChecksAndTheDefaultRule.
        EXPECT_EQ(c("C_TELEFONE2"), "");
        EXPECT_EQ(c("C_TELEFONE4"), "31999998888");
        EXPECT_EQ(c("C_RAMAL1"), "12");
        EXPECT_EQ(c("C_OBSTELEFONE1"), "100% casa_1");
        EXPECT_EQ(c("C_EMAIL1"), "a.b@exemplo.com.br");
        EXPECT_EQ(c("C_OBS_EMAIL1"), "pessoal");
        EXPECT_EQ(c("C_EMAIL2"), "");
    }
};

// Runs `conferir` on every register and list window, each opened as its users open it.
void Registros::cada_janela(const std::function<void(vb::Form&)>& conferir) {
    FCadCategorias::Mostrar();
    conferir(*FCadCategorias::Instancia());
    FCadCategorias::Instancia()->Unload();
    FCadTiposConta::Mostrar();
    conferir(*FCadTiposConta::Instancia());
    FCadTiposConta::Instancia()->Unload();
    // All three registers are fetched while the list is built, before the loop body first runs.
    // Each one is unloaded right after its own check.
    for (vb::Form* f : std::initializer_list<vb::Form*>{&contas(), &contatos(), &usuarios()}) {
        conferir(*f);
        f->Unload();
    }
    // The selection lists are modal, so they can only be checked while Selecionar is still
    // running. The hook receives the window at that moment, and Soltar then releases each list
    // before the next is opened.
    AoMostrarModal = conferir;
    FFiltroContas::Selecionar();
    FFiltroContas::Soltar();
    FFiltroContatos::Selecionar(0);
    FFiltroContatos::Soltar();
    FFiltroUsuarios::Selecionar();
    FFiltroUsuarios::Soltar();
    FListaBancos::Selecionar();
    FListaBancos::Soltar();
    FListaCategorias::Selecionar();
    FListaCategorias::Soltar();
    // Cleared so that a modal window opened after the walk does not run this check again.
    AoMostrarModal = nullptr;
}

TEST_F(Registros, EveryWindowShowsItsButtonsSideBySideInsideIt) {
    // Each button can be seen and clicked: none lies on another or past the window's edge.
    cada_janela([&](vb::Form& f) {
        SCOPED_TRACE(f.Name());
        std::vector<vb::Control*> botoes;
        for (auto& c : f.controls().items())
            if (c->Name() == "USBtn" && c->Visible()) botoes.push_back(c.get());
        // Without this floor a window whose buttons were not found, by name or because they are
        // hidden, would pass with nothing compared.
        EXPECT_GE(botoes.size(), 2u);
        for (std::size_t i = 0; i < botoes.size(); ++i) {
            win::RECT a = botoes[i]->bounds();
            EXPECT_LE(a.right, cliente(f)) << botoes[i]->Index();
            // Starting at i + 1 compares each pair once and no button with itself.
            for (std::size_t j = i + 1; j < botoes.size(); ++j) {
                win::RECT b = botoes[j]->bounds();
                // Two rectangles cross when each begins before the other ends, on both axes. The
                // comparisons are strict, so buttons that merely touch pass: with one from 0 to 80
                // and the next from 80 to 160, 80 < 80 is false.
                bool cruzam = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
                EXPECT_FALSE(cruzam) << botoes[i]->Index() << " and " << botoes[j]->Index();
            }
        }
    });
}

TEST_F(Registros, EveryLabelShowsItsWholeCaptionOnOneLine) {
    // A caption wider than its label wraps, and its second line falls below the label's
    // height: the user reads half of it.
    cada_janela([&](vb::Form& f) {
        SCOPED_TRACE(f.Name());
        for (auto& c : f.controls().items()) {
            auto* l = dynamic_cast<vb::Label*>(c.get());
            if (!l || l->Caption().empty()) continue;
            // The designed width has to be read before the two settings below, which let the label
            // take the width its caption needs on one line. That natural width is then compared
            // with this one.
            const int largura = l->bounds().right - l->bounds().left;
            // Wrapping goes off before AutoSize goes on: a label that wraps grows downwards and
            // keeps its width, which would make the comparison pass for a caption that is too
            // long.
            l->WordWrap(false);
            l->AutoSize(true);
            EXPECT_LE(l->bounds().right - l->bounds().left, largura) << l->Caption();
        }
    });
}

TEST_F(Registros, ThePhoneNotesOfAccountsAndContactsExplainTheirPhone) {
    const char* exemplos[] = {"Telefone residêncial", "Telefone comercial", "Telefone celular", "Telefone NEXTEL"};
    for (vb::Form* f : std::initializer_list<vb::Form*>{&contas(), &contatos()}) {
        SCOPED_TRACE(f->Name());
        // The boxes count from 1 and the array from 0, so txtObsTelefone3 is checked against
        // exemplos[2], the mobile phone.
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(caixa(*f, ("txtObsTelefone" + std::to_string(n)).c_str()).ToolTipDescription(),
                      std::string("Descreva o telefone informado. Exemplo: ") + exemplos[n - 1]);
        f->Unload();
    }
}

// Goes from controls to columns and back: types an account, saves it, reads the row, loads it into
// a fresh form and saves it again untouched. The second save shows that loading and writing alone
// change neither the date, the amount nor the contact data.
TEST_F(Registros, AccountEveryColumnFromItsControlAndBack) {
    tipos_e_contas();
    auto& f = contas();
    setItemIndexByData(combo(f, "txtTipo"), 2);
    caixa(f, "txtNome").Text("  Conta d'Ouro  ");
    setItemIndexByData(combo(f, "txtBanco"), 341);
    caixa(f, "txtAgencia").Text(" 0001-x ");
    caixa(f, "txtContaCartao").Text("12345-6");
    caixa(f, "txtNomeImpressoCartao").Text("JOSÉ DA SILVA");
    // Brazilian notation, with the point for thousands and the comma for cents: 1.234,56 must
    // reach the column as 1234.56.
    caixa(f, "txtLimite").Text("1.234,56");
    // Digits typed as day, month and year: 31012027 is stored as 2027-01-31 and shown after
    // loading as 31/01/2027.
    caixa(f, "txtVencimentoLimite").Text("31012027");
    preencher_contato(f);
    marca(f, "txtContaPadrao").Value(1);
    // The answers must be queued before the click that asks for them. Yes confirms the changes and
    // No declines another new account, which leaves the saved record on the form, so its key can
    // be read below.
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    ASSERT_EQ(f.Codigo(), 1);
    EXPECT_EQ(mensagens_.back().prompt, "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova conta?");
    auto c = [&](const char* col) { return um(std::string("SELECT ") + col + " FROM tbl_contas WHERE C_CODCTA=1"); };
    EXPECT_EQ(c("C_CODTCT"), "2");
    EXPECT_EQ(c("C_NOME"), "Conta d'Ouro");
    EXPECT_EQ(c("C_CODBAN"), "341");
    EXPECT_EQ(c("C_AGENCIA"), "0001-x");
    EXPECT_EQ(c("C_NOME_IMPRESSO_CARTAO"), "JOSÉ DA SILVA");
    EXPECT_EQ(c("CAST(C_LIMITE AS CHAR)"), "1234.56");
    EXPECT_EQ(c("DATE_FORMAT(C_VENCIMENTO_LIMITE,'%Y-%m-%d')"), "2027-01-31");
    EXPECT_EQ(c("C_CONTA_PADRAO"), "1");
    EXPECT_EQ(c("C_INATIVO"), "0");
    conferir_contato("tbl_contas", "C_CODCTA", 1);

    // Loaded back into a fresh form.
    f.Unload();
    auto& g = contas();
    g.CarregarTbl(1);
    EXPECT_EQ(g.Codigo(), 1);
    EXPECT_EQ(combo(g, "txtTipo").CurrentItemData(), 2);
    EXPECT_EQ(caixa(g, "txtNome").Text(), "Conta d'Ouro");
    EXPECT_EQ(combo(g, "txtBanco").CurrentItemData(), 341);
    EXPECT_EQ(caixa(g, "txtVencimentoLimite").Text(), "31/01/2027");
    EXPECT_DOUBLE_EQ(caixa(g, "txtLimite").TextCdbl(), 1234.56);
    EXPECT_EQ(combo(g, "txtUf").Text(), "MG");
    EXPECT_EQ(caixa(g, "txtTelefone4").Text(), "31999998888");
    EXPECT_EQ(TextoNu(caixa(g, "txtCep")), "30140071");
    EXPECT_EQ(marca(g, "txtContaPadrao").Value(), 1);

    // Saved unchanged: "Alterações efetuadas com sucesso.", the same row.
    mensagens_.clear();
    // An existing record ends its save with a plain notice, 64 being vbInformation with the OK
    // button alone, where a new one ends with the question about another account.
    g.USBtn_Click(1);
    EXPECT_EQ(mensagens_.back().prompt, "Alterações efetuadas com sucesso.");
    EXPECT_EQ(mensagens_.back().buttons, 64);
    EXPECT_EQ(c("DATE_FORMAT(C_VENCIMENTO_LIMITE,'%Y-%m-%d')"), "2027-01-31");
    EXPECT_EQ(c("CAST(C_LIMITE AS CHAR)"), "1234.56");
    conferir_contato("tbl_contas", "C_CODCTA", 1);
    // One row still, so the second save updated the account and did not insert a copy.
    EXPECT_EQ(contar("SELECT * FROM tbl_contas"), 1);
}

TEST_F(Registros, AccountChecksAndTheDefaultRule) {
    tipos_e_contas();
    // Account A has key 1 and is the default, B has key 2. The account saved at the end of the
    // cases gets key 3 and must take the default over from A.
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_CONTA_PADRAO) VALUES (1,'A',1),(1,'B',0)");
    auto& f = contas();
    struct Caso {
        std::function<void()> preparar;
        const char* controle;
        const char* mensagem;
        int icone;
    };
    // The cases share one form and build on each other: the second fills in the name the first
    // left blank, the third empties the bad e-mail, the last puts the limit right. Each wrong
    // value is thus the only one on the form at its turn, so keep the order when adding a case.
    const Caso casos[] = {
        {[&] { caixa(f, "txtNome").Text("   "); }, "txtNome", "Informe o nome da conta.", 2},
        {[&] {
             caixa(f, "txtNome").Text("C");
             caixa(f, "txtEmail2").Text("sem-arroba");
         }, "txtEmail2", "E-mail inválido.", 3},
        // A limit typed the English way is no limit, and none beyond the largest amount.
        {[&] {
             caixa(f, "txtEmail2").Text("");
             caixa(f, "txtLimite").text_n().Text("1,234.56");
         }, "txtLimite",
         "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56).", 3},
        {[&] { caixa(f, "txtLimite").text_n().Text("1.000.000.000.000"); }, "txtLimite",
         "O valor máximo é 999.999.999.999,99.", 3},
        // A limit takes no sign: a negative one would lower the balances the main window adds.
        {[&] { caixa(f, "txtLimite").text_n().Text("-50,00"); }, "txtLimite",
         "Este campo não aceita valores negativos.", 3},
        {[&] {
             caixa(f, "txtLimite").text_n().Text("1.234,56");
             marca(f, "txtInativo").Value(1);
             marca(f, "txtContaPadrao").Value(1);
         }, "txtContaPadrao", "Esta conta não pode ser definida como padrão porque está marcada como inativa.", 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        c.preparar();
        f.USBtn_Click(1);
        // No question was asked: the fields are checked before the confirmation, so these clicks
        // need no queued answer.
        EXPECT_TRUE(mensagens_.empty());
        EXPECT_EQ(UltimoBalao().controle, c.controle);
        EXPECT_EQ(UltimoBalao().mensagem, c.mensagem);
        EXPECT_EQ(UltimoBalao().icone, c.icone);
    }
    // Default ticked: the only default afterwards. "-" as type and bank store 0; a due date
    // that is no date stores NULL.
    marca(f, "txtInativo").Value(0);
    combo(f, "txtTipo").ListIndex(0);
    // 31022027 would be 31 February 2027. The save is not refused for it; the column simply stays
    // null.
    caixa(f, "txtVencimentoLimite").Text("31022027");
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    EXPECT_EQ(chaves("SELECT C_CODCTA FROM tbl_contas WHERE C_CONTA_PADRAO=1"), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(um("SELECT C_CODTCT FROM tbl_contas WHERE C_CODCTA=3"), "0");
    EXPECT_EQ(um("SELECT C_CODBAN FROM tbl_contas WHERE C_CODCTA=3"), "0");
    EXPECT_EQ(um("SELECT C_VENCIMENTO_LIMITE FROM tbl_contas WHERE C_CODCTA=3"), "<null>");
    EXPECT_EQ(um("SELECT CAST(C_LIMITE AS CHAR) FROM tbl_contas WHERE C_CODCTA=3"), "1234.56");
    // Searched from the newest instruction backwards. Its parameter has to be 3, the key of the
    // account just inserted, so the other defaults can be cleared only once the new row has its
    // key.
    auto padrao = std::find_if(instrucoes_.rbegin(), instrucoes_.rend(), [](const Instrucao& i) {
        return i.texto == "Update tbl_contas SET C_CONTA_PADRAO=0 WHERE C_CODCTA<>?;";
    });
    ASSERT_NE(padrao, instrucoes_.rend());
    EXPECT_EQ(padrao->valores.at(0).to_int32(), 3);
    // Unticked: no other account changes.
    f.CarregarTbl(2);
    // Cleared after the load, so the log holds nothing but what this save runs.
    instrucoes_.clear();
    f.USBtn_Click(1);
    // rfind from position 0 can match only at the start of the text, which makes this a "does not
    // begin with" test. It is case-sensitive and relies on the default rule's statement being
    // spelled Update.
    for (const auto& i : instrucoes_) EXPECT_NE(i.texto.rfind("Update", 0), 0u) << i.texto;
    EXPECT_EQ(chaves("SELECT C_CODCTA FROM tbl_contas WHERE C_CONTA_PADRAO=1"), (std::vector<std::int32_t>{3}));
}

// A limit stored negative (the box once took a sign) is shown as stored, and the save stops at
// the box until the person corrects it: nothing of the record is written meanwhile, neither
// the limit made positive nor the other fields.
TEST_F(Registros, AStoredNegativeLimitShowsItsSignAndHoldsTheSaveUntilCorrected) {
    tipos_e_contas();
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_LIMITE) VALUES (1, 'Cartão', -50.00)");
    auto& f = contas();
    f.CarregarTbl(1);
    auto& limite = caixa(f, "txtLimite");
    EXPECT_EQ(limite.Text(), "-50,00");
    caixa(f, "txtNome").Text("Cartão novo");
    mensagens_.clear();
    // Cleared after loading and typing. What the refused save logs from here on must all begin
    // with Select, which shows that it read but wrote nothing.
    instrucoes_.clear();
    f.USBtn_Click(1);
    EXPECT_TRUE(mensagens_.empty()) << "no question before the limit is corrected";
    EXPECT_EQ(UltimoBalao().controle, "txtLimite");
    EXPECT_EQ(UltimoBalao().mensagem, "Este campo não aceita valores negativos.");
    EXPECT_EQ(UltimoBalao().icone, 3);
    // The refused save also moves the focus into the box. That switches it to its editing form,
    // which is why the text is -50 below and was -50,00 after the load.
    EXPECT_EQ(f.ActiveControl(), &limite);
    EXPECT_EQ(limite.Text(), "-50") << "edited plain, the sign still there";
    for (const auto& i : instrucoes_) EXPECT_EQ(i.texto.rfind("Select", 0), 0u) << i.texto;
    EXPECT_EQ(um("SELECT CONCAT(C_NOME, '|', C_LIMITE) FROM tbl_contas WHERE C_CODCTA=1"), "Cartão|-50.00");
    // Corrected, the save goes.
    limite.Text("50,00");
    f.USBtn_Click(1);
    EXPECT_EQ(mensagens_.back().prompt, "Alterações efetuadas com sucesso.");
    EXPECT_EQ(um("SELECT CONCAT(C_NOME, '|', C_LIMITE) FROM tbl_contas WHERE C_CODCTA=1"), "Cartão novo|50.00");
}

TEST_F(Registros, PreviousAndNextAtBothEndsForEveryRecordRegister) {
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1,'A'),(1,'B'),(1,'C')");
    sql("INSERT INTO tbl_contatos (C_NOME) VALUES ('A'),('B'),('C')");
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('A','a'),('B','b'),('C','c')");
    struct Caso {
        const char* nome;
        std::function<CadastroRegistro&()> abrir;
    };
    // The explicit return type is needed: without it each lambda would deduce a plain form object,
    // not a reference, and would have to copy the form. The registers are opened inside the loop,
    // one per pass.
    std::vector<Caso> casos = {
        {"contas", [&]() -> CadastroRegistro& { return contas(); }},
        {"contatos", [&]() -> CadastroRegistro& { return contatos(); }},
        {"usuarios", [&]() -> CadastroRegistro& { return usuarios(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto& f = c.abrir();
        f.USBtn_Click(5);  // previous on a new record: 0 loads nothing
        EXPECT_EQ(f.Codigo(), 0);
        // A new record has key 0, so the next key above it is the first one in the table, 1.
        f.USBtn_Click(6);
        EXPECT_EQ(f.Codigo(), 1);
        EXPECT_EQ(caixa(f, "txtNome").Text(), "A");
        // There is no key below 1, so the register stays on the record it shows.
        f.USBtn_Click(5);
        EXPECT_EQ(f.Codigo(), 1);
        // Three steps from key 1 ask for one more record than exists: 2, then 3, and the last
        // click leaves 3 in place.
        f.USBtn_Click(6);
        f.USBtn_Click(6);
        f.USBtn_Click(6);
        EXPECT_EQ(f.Codigo(), 3);
        EXPECT_EQ(caixa(f, "txtNome").Text(), "C");
        f.USBtn_Click(4);
        EXPECT_FALSE(f.loaded());
    }
}

TEST_F(Registros, DeleteRefusedWhileReferencedThenNeighboursThenEmpty) {
    sql("INSERT INTO tbl_contatos (C_NOME) VALUES ('A'),('B'),('C')");
    // Only C_CODCON ties this entry to a contact, number 2. Contacts 1 and 3 stay free to be
    // deleted.
    sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (0, 1, 2, 1)");
    auto& f = contatos();
    f.USBtn_Click(3);
    EXPECT_EQ(ultima().prompt, "Atenção: O registro ainda não foi salvo. Exclusão não permitida.");
    f.CarregarTbl(2);
    mensagens_.clear();
    f.USBtn_Click(3);
    // Two messages, in this order: the user confirms first, and the search for associated entries
    // can refuse the deletion only after that.
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[0].prompt,
              "Atenção: Esta operação não poderá ser desfeita. Confirma a exclusão do contato selecionado?");
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: A exclusão do contato selecionado não foi efetuada porque o aplicativo localizou registros "
              "associados na tabela financeira.");
    EXPECT_EQ(contar("SELECT * FROM tbl_contatos"), 3);
    // The highest key goes: the next lower one is shown.
    f.CarregarTbl(3);
    f.USBtn_Click(3);
    EXPECT_EQ(f.Codigo(), 2);
    // With the entry gone, the same click that was refused for contact 2 now deletes it.
    sql("DELETE FROM tbl_financeiro");
    f.USBtn_Click(3);  // 2 goes: 1 is shown
    EXPECT_EQ(f.Codigo(), 1);
    f.USBtn_Click(3);  // the only one: an empty new record
    EXPECT_EQ(f.Codigo(), 0);
    EXPECT_EQ(caixa(f, "txtNome").Text(), "");
    EXPECT_EQ(contar("SELECT * FROM tbl_contatos"), 0);
    // The empty record left after the last deletion already counts as changed, although nothing
    // was typed in it.
    EXPECT_TRUE(f.Alterado());
}

TEST_F(Registros, AccountOpenedToShowClosesAfterItsFirstSaveUnlessTheUserMoved) {
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1,'A'),(1,'B')");
    int refrescos = 0;
    InicializarFuncoesPrincipal = [&] { ++refrescos; };
    // Exibir acts only while the slot holds no account register, so none may be left open before
    // this call.
    FCadContas::Exibir(1, nullptr);
    auto& f = *FCadContas::Instancia();
    EXPECT_TRUE(f.loaded());
    EXPECT_TRUE(f.Exibindo());
    EXPECT_EQ(caixa(f, "txtNome").Text(), "A");
    mensagens_.clear();
    f.USBtn_Click(1);
    EXPECT_EQ(mensagens_.size(), 1u);  // only "Confirma as alterações?"
    // The save closed the form and the slot no longer holds it. The reference f must not be used
    // from here on, which is why g is fetched anew.
    EXPECT_FALSE(FCadContas::Carregado());
    EXPECT_EQ(refrescos, 1);

    auto& g = Slot<FCadContas>::obter();
    g.CarregarTbl(1, true, nullptr);
    // Stepping to another record ends the show-and-close mode. The save that follows gives its
    // usual notice and leaves the form open until Unload.
    g.USBtn_Click(6);
    EXPECT_FALSE(g.Exibindo());
    g.USBtn_Click(1);
    EXPECT_EQ(ultima().prompt, "Alterações efetuadas com sucesso.");
    EXPECT_TRUE(g.loaded());
    g.Unload();
    // The whole second round, save and unload together, adds a single refresh to the one counted
    // for the first form.
    EXPECT_EQ(refrescos, 2);
    // The hook refers to the local counter, so it has to be cleared before the test returns.
    InicializarFuncoesPrincipal = nullptr;
}

TEST_F(Registros, AccountButtonsSevenAndEightFillTheLists) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
    auto& f = contas();
    // Plays the user of the window that button 7 opens. The cast is unchecked and holds because
    // that window is the account type register; another window opened while this hook is set would
    // break it.
    AoMostrarModal = [](vb::Form& t) {
        caixa(t, "txtNome").Text("Poupança");
        static_cast<FCadTiposConta&>(t).USBtn_Click(1);
    };
    f.USBtn_Click(7);
    // The type just saved got key 2, after Corrente with 1, and the list has both taken it in and
    // selected it.
    EXPECT_EQ(combo(f, "txtTipo").Text(), "Poupança");
    EXPECT_EQ(combo(f, "txtTipo").CurrentItemData(), 2);
    // Closed without saving: the list stays as it was.
    AoMostrarModal = [](vb::Form&) {};
    f.USBtn_Click(7);
    EXPECT_EQ(combo(f, "txtTipo").CurrentItemData(), 2);
    AoMostrarModal = [](vb::Form& b) {
        auto& g = grid(b);
        std::int32_t i = g.FindItem("Itaú", 0, 2);
        // A failure here leaves only this lambda, not the test, so the check of txtBanco after the
        // click still runs.
        ASSERT_GE(i, 0);
        // The row must be made current before the event is raised, because DblClick carries no row
        // of its own.
        g.Row(i);
        g.DblClick.raise();
    };
    f.USBtn_Click(8);
    EXPECT_EQ(combo(f, "txtBanco").CurrentItemData(), 341);
}

TEST_F(Registros, ContactLayoutFollowsTheLoadedKindAndTheGroupOfIncluir) {
    sql("INSERT INTO tbl_contatos (C_TIPO_PESSOA, C_GRUPO, C_NOME, C_CPF_CNPJ, C_SEXO, C_POTENCIAL) "
        "VALUES ('PJ', 2, 'Beta', '11222333000181', 2, 3)");
    auto& f = contatos();
    EXPECT_EQ(combo(f, "txtGrupo").Text(), "Cliente");
    f.CarregarTbl(1);
    EXPECT_EQ(caixa(f, "txtCPFCNPJ").Mask(), "##.###.###/####-##");
    // The column holds the 14 bare digits; the points, slash and dash come from the mask that the
    // PJ kind sets.
    EXPECT_EQ(caixa(f, "txtCPFCNPJ").Text(), "11.222.333/0001-81");
    EXPECT_EQ(de<vb::Label>(f, "LabelEx", 0).Caption(), "Razão social:");
    EXPECT_FALSE(f.controls().Item("txtNascimento").Visible());
    auto r = f.controls().Item("txtRGIE").bounds();
    EXPECT_EQ(r.right - r.left, 285);
    EXPECT_LE(r.right, cliente(f) - 16);  // inside the window
    EXPECT_EQ(combo(f, "txtPotencial").Text(), "Ótimo");
    // New: the kind and the lists stay, the boxes empty.
    f.USBtn_Click(0);
    EXPECT_EQ(combo(f, "txtTipoPessoa").Text(), "PJ");
    EXPECT_EQ(vb::Trim(caixa(f, "txtCPFCNPJ").TextNoMask()), "");
    EXPECT_EQ(caixa(f, "txtCPFCNPJ").Mask(), "##.###.###/####-##");
    f.Unload();

    AoMostrarModal = [&](vb::Form& t) {
        EXPECT_EQ(combo(t, "txtGrupo").Text(), "Fornecedor");
        caixa(t, "txtNome").Text("Gama");
        caixa(t, "txtCPFCNPJ").Text("123");
        caixa(t, "txtNascimento").Text("01012000");
        // The kind changes after the number and the date were typed, so the switch of layout must
        // keep both. The row read below has 123 as typed and the date as 2000-01-01.
        combo(t, "txtTipoPessoa").ListIndex(1);  // PJ: birth date and sex still written
        static_cast<FCadContatos&>(t).USBtn_Click(1);
    };
    // Beta already has key 1, so the contact saved inside the hook is returned as 2.
    std::int32_t k = FCadContatos::Incluir(2);
    FCadContatos::Soltar();
    EXPECT_EQ(k, 2);
    // CONCAT gives null as soon as one part is null, so this match also proves that the birth date
    // and the sex were written.
    EXPECT_EQ(um("SELECT CONCAT(C_TIPO_PESSOA,'|',C_GRUPO,'|',C_CPF_CNPJ,'|',C_NASCIMENTO,'|',C_SEXO) FROM tbl_contatos "
                 "WHERE C_CODCON=2"),
              "PJ|2|123|2000-01-01|1");
}

TEST_F(Registros, ContactEveryColumnRoundTrip) {
    auto& f = contatos();
    // List positions start at 0 and the stored codes of these lists at 1: group item 1 is stored
    // as 2, sex item 1 as 2 and potential item 3 as 4.
    combo(f, "txtGrupo").ListIndex(1);
    caixa(f, "txtNome").Text("Ana Maria");
    caixa(f, "txtCPFCNPJ").Text("12345678901");
    caixa(f, "txtRGIE").Text("MG-12.345");
    // Only the slashes and blanks of an unfilled date mask: this counts as no date and stores
    // null.
    caixa(f, "txtNascimento").Text("  /  /    ");
    combo(f, "txtSexo").ListIndex(1);
    combo(f, "txtPotencial").ListIndex(3);
    preencher_contato(f);
    marca(f, "txtInativo").Value(1);
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    ASSERT_EQ(f.Codigo(), 1);
    // CONCAT_WS skips nulls, which would shift the fields after them, so the missing birth date is
    // turned into an N that keeps its place.
    EXPECT_EQ(um("SELECT CONCAT_WS('|',C_TIPO_PESSOA,C_GRUPO,C_NOME,C_CPF_CNPJ,C_RG_IE,IFNULL(C_NASCIMENTO,'N'),C_SEXO,"
                 "C_POTENCIAL,C_INATIVO) FROM tbl_contatos"),
              "PF|2|Ana Maria|12345678901|MG-12.345|N|2|4|1");
    conferir_contato("tbl_contatos", "C_CODCON", 1);
}

// ---- users --------------------------------------------------------------------------------------

TEST_F(Registros, TheFirstUserGetsKeyOneAndThePermission) {
    auto& f = usuarios();
    auto& adm = marca(f, "txtAdministradorSistema");
    // While the table has no user the permission is ticked and locked, so the first user cannot be
    // saved without it.
    EXPECT_FALSE(adm.Enabled());
    EXPECT_EQ(adm.Value(), 1);
    caixa(f, "txtNome").Text("Administrador");
    caixa(f, "txtLogin").Text("admin");
    // The password is required for a new user only: further down, user 1 is loaded and saved with
    // this box blank.
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().mensagem, "Informe a senha.");
    caixa(f, "txtSenha").Text("SEGREDO");
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    ASSERT_EQ(f.Codigo(), 1);
    std::string h = um("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=1");
    EXPECT_TRUE(EhHashSenha(h));
    EXPECT_EQ(ConferirSenha(h, "SEGREDO"), ConferenciaSenha::Certa);
    EXPECT_EQ(um("SELECT C_PERMITIR_CADASTRAR_USUARIOS FROM tbl_usuarios"), "1");

    // User 1 keeps the permission even if stored 0; its box stays disabled. A blank password
    // keeps the hash; a typed one replaces it.
    sql("UPDATE tbl_usuarios SET C_PERMITIR_CADASTRAR_USUARIOS=0");
    f.CarregarTbl(1);
    EXPECT_EQ(caixa(f, "txtSenha").Text(), "");
    EXPECT_FALSE(adm.Enabled());
    f.USBtn_Click(1);
    EXPECT_EQ(um("SELECT C_PERMITIR_CADASTRAR_USUARIOS FROM tbl_usuarios"), "1");
    EXPECT_EQ(um("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=1"), h);
    caixa(f, "txtSenha").Text("nova");
    // The box turns the letters into capitals, so the new hash is made from NOVA and must be
    // checked against NOVA.
    EXPECT_EQ(caixa(f, "txtSenha").Text(), "NOVA");
    f.USBtn_Click(1);
    EXPECT_EQ(ConferirSenha(um("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=1"), "NOVA"), ConferenciaSenha::Certa);
}

TEST_F(Registros, ALoginIsUniqueWithoutRegardToCaseAndWildcardsAreLetters) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('A','admin','x'),('B','a_b','x')");
    auto& f = usuarios();
    struct Caso {
        const char* login;
        bool recusado;
    };
    // Used as a LIKE pattern, a% would match the stored admin, and the stored a_b would match axb;
    // both logins must be accepted. ADMIN and A_B differ from stored logins only in case and are
    // refused.
    const Caso casos[] = {{"ADMIN", true}, {"a%", false}, {"axb", false}, {"A_B", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.login);
        // Each case needs a new record: after an accepted login, another save without this click
        // would change that user, not add one.
        f.USBtn_Click(0);
        caixa(f, "txtNome").Text("Novo");
        caixa(f, "txtLogin").Text(c.login);
        caixa(f, "txtSenha").Text("S");
        mensagens_.clear();
        responder({vb::vbYes, vb::vbNo});
        f.USBtn_Click(1);
        // The text counts only while the balloon is visible, so a message left from an earlier
        // case is not taken for a refusal.
        EXPECT_EQ(UltimoBalao().visivel && UltimoBalao().mensagem ==
                                                      "Já existe um usuário cadastrado com este login.",
                  c.recusado);
        EXPECT_EQ(mensagens_.empty(), c.recusado);
    }
    // The index refuses what the check did not see: another user takes the login between
    // the check and the save.
    f.USBtn_Click(0);
    caixa(f, "txtNome").Text("Corrida");
    caixa(f, "txtLogin").Text("corrida");
    caixa(f, "txtSenha").Text("S");
    // The select by key runs between the login check and the insert, so the rival row appears just
    // in that gap. The text is compared exactly: if the register's statement changes, the rival is
    // never inserted and the test must follow.
    AoExecutarInstrucao = [&](const Instrucao& i) {
        if (i.texto == "Select * From tbl_usuarios Where C_CODUSU=?")
            sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('X','CORRIDA','x')");
    };
    mensagens_.clear();
    responder({vb::vbYes});
    f.USBtn_Click(1);
    AoExecutarInstrucao = nullptr;
    EXPECT_EQ(UltimoBalao().mensagem, "Já existe um usuário cadastrado com este login.");
    EXPECT_EQ(UltimoBalao().controle, "txtLogin");
    // Only the confirmation was asked. The insert then failed, so neither the success notice nor
    // the offer of another user came up.
    EXPECT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(f.Codigo(), 0);
    EXPECT_EQ(contar("SELECT * FROM tbl_usuarios WHERE C_NOME='Corrida'"), 0);
    // The duplicate ends as a balloon at the login box and does not reach the general error
    // handler.
    EXPECT_EQ(finais_, 0);
}

TEST_F(Registros, DeleteRefusalsTruncateAndTheSessionFallBack) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('A','a','x'),('B','b','x'),('C','c','x')");
    CodigoUsuario = 2;
    int refrescos = 0;
    InicializarFuncoesPrincipal = [&] { ++refrescos; };
    auto& f = usuarios();
    f.CarregarTbl(1);
    f.USBtn_Click(3);
    EXPECT_EQ(ultima().prompt, "Atenção: Você não pode excluir o primeiro usuário cadastrado.");
    f.CarregarTbl(2);
    mensagens_.clear();
    f.USBtn_Click(3);
    // One message only: the refusal comes without the confirmation question before it.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("Efetue o logoff"), std::string::npos);
    f.CarregarTbl(3);
    f.USBtn_Click(3);
    EXPECT_EQ(f.Codigo(), 2);  // the next lower one
    EXPECT_EQ(contar("SELECT * FROM tbl_usuarios"), 2);
    // Only one left (the others deleted elsewhere): the table is emptied, keys start again.
    sql("DELETE FROM tbl_usuarios WHERE C_CODUSU=1");
    // User 2 was the one logged on and would still be refused, so the session is moved off that
    // key first.
    CodigoUsuario = 0;
    f.USBtn_Click(3);
    // Restarting the count makes the next user key 1 again, the key that carries the permission;
    // the save at the end of the test checks it.
    EXPECT_EQ(instrucoes_.back().texto, "ALTER TABLE tbl_usuarios AUTO_INCREMENT = 1");
    EXPECT_EQ(contar("SELECT * FROM tbl_usuarios"), 0);
    EXPECT_EQ(f.Codigo(), 0);
    // Closing the register with no user left sets the session back to user 1, the system
    // administrator, with the permission to register users, and refreshes the main window once.
    f.USBtn_Click(4);
    EXPECT_EQ(CodigoUsuario, 1);
    EXPECT_EQ(NomeUsuario, "ADMINISTRADOR DO SISTEMA");
    EXPECT_TRUE(PermitirCadastrarUsuarios);
    EXPECT_EQ(refrescos, 1);
    auto& g = usuarios();
    caixa(g, "txtNome").Text("Novo");
    caixa(g, "txtLogin").Text("novo");
    caixa(g, "txtSenha").Text("S");
    responder({vb::vbYes, vb::vbNo});
    g.USBtn_Click(1);
    EXPECT_EQ(g.Codigo(), 1);
    InicializarFuncoesPrincipal = nullptr;
}

TEST_F(Registros, IncluirOfAccountsAndContactsReturnsTheSavedKeyMinusOneOrTheHeldKey) {
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1,'A')");
    sql("INSERT INTO tbl_contatos (C_NOME) VALUES ('A')");
    struct Caso {
        const char* nome;
        std::function<void(vb::Form&)> acao;
        std::int32_t esperado;
    };
    auto clique = [](vb::Form& f, int i) { static_cast<CadastroRegistro&>(f).USBtn_Click(i); };
    // The cases depend on each other. The save adds key 2 beside the seeded key 1; the third case
    // steps once and returns 1; the last steps twice to reach 2 and deletes it, giving -1 and not
    // the key of a neighbour. One row per table is left at the end.
    std::vector<Caso> casos = {
        {"save", [&](vb::Form& f) { caixa(f, "txtNome").Text("Nova"); clique(f, 1); }, 2},
        {"plain close on a new record", [&](vb::Form& f) { clique(f, 4); }, 0},
        {"close after loading", [&](vb::Form& f) { clique(f, 6); }, 1},
        {"delete", [&](vb::Form& f) { clique(f, 6); clique(f, 6); clique(f, 3); }, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AoMostrarModal = c.acao;
        // Incluir leaves the instance in its slot, so the caller releases it with Soltar, and the
        // next case starts from a new form.
        std::int32_t k = FCadContas::Incluir();
        FCadContas::Soltar();
        EXPECT_EQ(k, c.esperado);
        k = FCadContatos::Incluir(1);
        FCadContatos::Soltar();
        EXPECT_EQ(k, c.esperado);
    }
    EXPECT_EQ(contar("SELECT * FROM tbl_contas"), 1);
    EXPECT_EQ(contar("SELECT * FROM tbl_contatos"), 1);
}

TEST_F(Registros, BadInputIsStoredExactlyOrRefusedWithABalloon) {
    auto& f = contas();
    struct Caso {
        const char* caixa;
        std::string texto;
        const char* coluna;
        bool recusado;
    };
    const Caso casos[] = {
        {"txtNome", "Conta \"quote\" 'apóstrofo' \\ % _ 😀", "C_NOME", false},
        {"txtAgencia", std::string(21, '9'), "C_AGENCIA", true},  // the box takes 64, the column 20
        {"txtAgencia", std::string(20, '9'), "C_AGENCIA", false},
        {"txtObsTelefone2", "linha 1 linha 2", "C_OBSTELEFONE2", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The name is required. If it were empty, its balloon would come up in place of the result
        // of the box under test.
        if (caixa(f, "txtNome").TextLenEx() == 0) caixa(f, "txtNome").Text("Conta");
        caixa(f, c.caixa).Text(c.texto);
        mensagens_.clear();
        // A refused save can leave queued answers unused; they are dropped so that they do not
        // answer the questions of the next case.
        respostas_.clear();
        responder({vb::vbYes, vb::vbNo});
        f.USBtn_Click(1);
        EXPECT_EQ(finais_, 0);
        if (c.recusado) {
            EXPECT_TRUE(UltimoBalao().visivel);
            EXPECT_EQ(UltimoBalao().controle, c.caixa);
            EXPECT_EQ(UltimoBalao().icone, 3);
            // The text is joined into the SQL unescaped, which works because the one refused text
            // is all digits. A refused case containing a quote would need another query.
            EXPECT_EQ(contar(std::string("SELECT * FROM tbl_contas WHERE ") + c.coluna + "='" + c.texto + "'"), 0);
        } else {
            ASSERT_GT(f.Codigo(), 0);
            EXPECT_EQ(um(std::string("SELECT ") + c.coluna + " FROM tbl_contas WHERE C_CODCTA=" + std::to_string(f.Codigo())),
                      vb::Trim(c.texto));
        }
    }
}

// ---- loading ------------------------------------------------------------------------------------

// A column the load cannot read (dropped here) fails its own field only: the fields after it
// are loaded all the same, and the load then reports its failure under its label.
TEST_F(Registros, ALoadGoesOnFieldByFieldAndReportsAtTheEnd) {
    // The columns are really dropped, so the test works in a database of its own. The connection
    // string is kept to open it again after a failed load.
    const std::string cs = abrir_base("fintaro_carga");
    tipos_e_contas();
    sql("INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME, C_AGENCIA, C_CONTA_CARTAO, C_EMAIL1, C_INATIVO) "
        "VALUES (5, 1, 'Conta', '0001', '777', 'c@x.com', 1)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_TIPO_PESSOA, C_GRUPO, C_NOME, C_RG_IE, C_BAIRRO, C_EMAIL2) "
        "VALUES (6, 'PF', 1, 'Contato', 'MG-1', 'Centro', 'k@x.com')");
    sql("INSERT INTO tbl_usuarios (C_CODUSU, C_NOME, C_LOGIN, C_SENHA, C_DICA_SENHA) VALUES (7, 'Ana', 'ana', 'x', 'gato')");
    struct Caso {
        const char* nome;
        std::function<CadastroRegistro&()> abrir;
        std::int32_t chave;
        std::vector<std::string> sem;  // the columns taken away
        std::vector<std::pair<const char*, const char*>> depois;  // boxes after them, as loaded
        const char* rotulo;
    };
    // The account loses two columns and still expects a single report, with boxes filled after
    // both gaps. The label carries the key, hence the distinct keys 5, 6 and 7; the users'
    // register has no Exibir argument, so its label shows the key alone.
    const Caso casos[] = {
        {"contas", [&]() -> CadastroRegistro& { return contas(); }, 5, {"tbl_contas.C_NOME", "tbl_contas.C_CEP"},
         {{"txtAgencia", "0001"}, {"txtContaCartao", "777"}, {"txtEmail1", "c@x.com"}}, "CarregarTbl(5,False)"},
        {"contatos", [&]() -> CadastroRegistro& { return contatos(); }, 6, {"tbl_contatos.C_NOME"},
         {{"txtRGIE", "MG-1"}, {"txtBairro", "Centro"}, {"txtEmail2", "k@x.com"}}, "CarregarTbl(6,False)"},
        {"usuarios", [&]() -> CadastroRegistro& { return usuarios(); }, 7, {"tbl_usuarios.C_LOGIN"},
         {{"txtNome", "Ana"}, {"txtDicaSenha", "gato"}}, "CarregarTbl(7)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!ConexaoDb) {  // the handler of the case before closed it
            ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
            ConexaoDb->CursorLocation = ado::adUseClient;
            ConexaoDb->Open(cs);
        }
        // Each entry is table.column, split at the point: "tbl_contas.C_CEP" gives ALTER TABLE
        // tbl_contas DROP COLUMN C_CEP.
        for (const auto& coluna : c.sem) {
            auto ponto = coluna.find('.');
            sql("ALTER TABLE " + coluna.substr(0, ponto) + " DROP COLUMN " + coluna.substr(ponto + 1));
        }
        CadastroRegistro& f = c.abrir();
        // The handler closes every form: what the form held is read when it is called.
        std::vector<std::string> lidos;
        std::int32_t codigo = 0;
        // The handler calls this while the form is still open, the last moment at which its key
        // and boxes can be read.
        manutencao().CapturarTela = [&] {
            codigo = f.Codigo();
            for (const auto& [nome_caixa, texto] : c.depois) lidos.push_back(caixa(f, nome_caixa).Text());
            return std::string();
        };
        mensagens_.clear();
        finais_ = 0;
        f.CarregarTbl(c.chave);
        // Cleared at once, because the lambda refers to variables that end with this pass of the
        // loop.
        manutencao().CapturarTela = nullptr;
        EXPECT_EQ(finais_, 1);
        EXPECT_EQ(codigo, c.chave);
        // If the hook had not run, lidos would be empty and the loop below would pass without
        // comparing anything. The equal size also keeps its indexes within depois.
        ASSERT_EQ(lidos.size(), c.depois.size());
        for (std::size_t i = 0; i < lidos.size(); ++i) EXPECT_EQ(lidos[i], c.depois[i].second) << c.depois[i].first;
        // The report may be in this global text or in a message box, so both are joined before the
        // label is looked for.
        std::string dito = FinalizarSemPerguntar;
        for (const auto& m : mensagens_) dito += m.prompt;
        EXPECT_NE(dito.find(c.rotulo), std::string::npos) << dito;
        FinalizarSemPerguntar.clear();
    }
}

// ---- balloons -----------------------------------------------------------------------------------

TEST_F(Registros, ABalloonSurvivesItsOwnFocusMoveAndGoesOnLeavingTypingOrAClick) {
    auto& f = contas();
    f.USBtn_Click(1);  // blank name
    ASSERT_TRUE(UltimoBalao().visivel);
    // The refused save itself moves the focus to the name box, and the balloon must still be
    // there, attached to that box.
    EXPECT_EQ(QjBalao().ToolhWnd(), static_cast<std::int32_t>(caixa(f, "txtNome").hWnd().id));
    // Leaving the box removes it.
    caixa(f, "txtAgencia").SetFocus();
    EXPECT_FALSE(UltimoBalao().visivel);
    // A mouse press in the box removes it.
    f.USBtn_Click(1);
    ASSERT_TRUE(UltimoBalao().visivel);
    // The left button without shift keys, in the types of Visual Basic's MouseDown: Integer for
    // button and shift, Single for the coordinates.
    std::int16_t b = 1, s = 0;
    float x = 1, y = 1;
    caixa(f, "txtNome").MouseDown.raise(b, s, x, y);
    EXPECT_FALSE(UltimoBalao().visivel);
    // A balloon on one box goes when another box gets the focus.
    caixa(f, "txtNome").Text("X");
    // The name was filled in just before, so the e-mail is now the only wrong field and gets the
    // balloon.
    caixa(f, "txtEmail1").Text("errado");
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtEmail1");
    caixa(f, "txtEmail2").SetFocus();
    EXPECT_FALSE(UltimoBalao().visivel);
}

}  // namespace
}  // namespace fintaro
