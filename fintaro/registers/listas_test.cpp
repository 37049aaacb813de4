// The pick lists and the search lists against the private database.
#include <gtest/gtest.h>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/listas.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/modCombo.h"
#include "platform/base/vbstring.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

// Base of the list tests. A test puts the user's part into AoMostrarModal, which receives the form
// while the window is open, then calls Selecionar and Soltar in that order. The statements run are
// read from instrucoes_ and the messages shown from mensagens_.
class Listas : public CadastroTest {
protected:
    // The descriptions include characters that matter to Like and to quoting: %, _, backslash and
    // apostrophe. The pairs a_b and axb, and c\d and cd, show whether such a character was taken
    // as a pattern or as itself. Four backslashes in the C++ text are two in the SQL and one in
    // the stored row.
    void categorias() {
        sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Salário'), ('Aluguel'), ('100% lucro'), "
            "('a_b'), ('axb'), ('c\\\\d'), ('cd'), ('O''Brien'), ('Mercado')");
    }
};

// Opens the same list once for each way of leaving it and compares the keys shown and the key
// returned with a query of the test's own.
TEST_F(Listas, PickListListsEverythingAndHandsBackTheCurrentRow) {
    categorias();
    struct Caso {
        const char* nome;
        std::function<void(vb::Form&)> acao;
        bool devolve_linha;  // the key of row 2, else 0
    };
    // All four cases make row 2 current, so only the way of leaving can decide between that row's
    // key and 0. The last one just moves the row and returns, and the key stored by
    // SelectionChanged must still not come back.
    std::vector<Caso> casos = {
        {"enter after arrows", [](vb::Form& f) {
             auto& g = grid(f);
             g.Row(2);
             // 13 is the Enter key. It is raised through the grid's own event, so the handler
             // connected in Form_Load is what closes the list.
             std::int16_t k = 13, s = 0;
             g.KeyDown.raise(k, s);
         }, true},
        {"double click", [](vb::Form& f) { grid(f).Row(2); grid(f).DblClick.raise(); }, true},
        {"sair", [](vb::Form& f) { grid(f).Row(2); static_cast<FListaCategorias&>(f).USBtn_Click(1); }, false},
        {"close box", [](vb::Form& f) { grid(f).Row(2); }, false},
    };
    // Read straight from the table and not through CaminhosSql, so the list's order is checked
    // against an independent one.
    auto esperadas = chaves("SELECT C_CODCAT FROM tbl_categorias ORDER BY C_DESCRICAO");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared for each case, so the count of one statement below covers this opening alone.
        instrucoes_.clear();
        std::vector<std::int32_t> listadas;
        // The keys are copied while the window is open, because the form has been released by the
        // time they are compared.
        AoMostrarModal = [&](vb::Form& f) {
            listadas = chaves_grid(grid(f));
            // The search made at load leaves the first row current before the user does anything.
            EXPECT_EQ(grid(f).Row(), 0);
            c.acao(f);
        };
        // Also shows that the previous case's Soltar really released its instance.
        ASSERT_FALSE(FListaCategorias::Carregado());
        std::int32_t k = FListaCategorias::Selecionar();
        FListaCategorias::Soltar();
        EXPECT_EQ(listadas, esperadas);
        // Index 2 means the same row in the grid and in esperadas, provided the order compared
        // above holds.
        EXPECT_EQ(k, c.devolve_linha ? esperadas[2] : 0);
        // The one statement is the search at load; moving through the rows and choosing one run no
        // query.
        ASSERT_EQ(instrucoes_.size(), 1u);
        // The categories by their paths.
        EXPECT_EQ(instrucoes_[0].texto, std::string("Select * From ") + categorias::CaminhosSql +
                                            " tbl_categorias Where C_CODCAT>0 ORDER BY C_DESCRICAO;");
        EXPECT_TRUE(instrucoes_[0].valores.empty());
    }
}

// Shows how typed text acts in the filter: % and _ still work as wildcards, a backslash stands for
// itself, and the whole pattern travels as a single bound value.
TEST_F(Listas, PickListFilterBindsThePatternWhole) {
    categorias();
    struct Caso {
        const char* digitado;
        const char* onde;  // the independent query's condition
    };
    // "%" finds every row, and "a_b" finds axb too, because _ matches any one character. The
    // apostrophe needs no doubling by the user, since it is bound and never becomes part of the
    // statement's text. The blanks around "sal" are dropped, and the match ignores case.
    const Caso casos[] = {
        {"\\", "C_DESCRICAO = 'c\\\\d'"},
        {"%", "1=1"},
        {"a_b", "C_DESCRICAO IN ('a_b','axb')"},
        {"'", "C_DESCRICAO = 'O''Brien'"},
        {"  sal  ", "C_DESCRICAO = 'Salário'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        instrucoes_.clear();
        std::vector<std::int32_t> listadas;
        AoMostrarModal = [&](vb::Form& f) {
            caixa(f, "txtNome").Text(c.digitado);
            static_cast<FListaCategorias&>(f).USBtn_Click(0);
            listadas = chaves_grid(grid(f));
        };
        FListaCategorias::Selecionar();
        FListaCategorias::Soltar();
        EXPECT_EQ(listadas, chaves(std::string("SELECT C_CODCAT FROM tbl_categorias WHERE ") + c.onde +
                                   " ORDER BY C_DESCRICAO"));
        // The first statement is the unfiltered search at load and the second is the button's, so
        // index 1 is the one to look at. Setting the text runs none.
        ASSERT_EQ(instrucoes_.size(), 2u);
        EXPECT_EQ(instrucoes_[1].texto, std::string("Select * From ") + categorias::CaminhosSql +
                                            " tbl_categorias Where C_CODCAT>0 And C_DESCRICAO Like ? ORDER BY C_DESCRICAO;");
        ASSERT_EQ(instrucoes_[1].valores.size(), 1u);
    }
    // instrucoes_ still holds the last case of the table, "  sal  ", so a case added after it
    // would change what this line checks.
    EXPECT_EQ(instrucoes_[1].valores[0].to_string(), "%sal%");
}

// Typing and searching are separate steps: the Change handler moves the row among those already
// loaded, and only the button goes to the database.
TEST_F(Listas, PickListTypingOnlyMovesTheRowAndNotFoundKeepsTheRows) {
    categorias();
    AoMostrarModal = [&](vb::Form& f) {
        auto& g = grid(f);
        // Drops the search made at load, so the check below sees only what typing causes.
        instrucoes_.clear();
        caixa(f, "txtNome").Text("Merc");
        EXPECT_TRUE(instrucoes_.empty());
        // The beginning of the name is enough for FindItem to reach the row.
        EXPECT_EQ(g.CellText(g.Row(), 0), "Mercado");
        EXPECT_EQ(g.ListCount(), 9);
        // This text matches no row in the grid and none in the table, so the button brings the
        // message and the nine rows stay.
        caixa(f, "txtNome").Text("nada disso");
        static_cast<FListaCategorias&>(f).USBtn_Click(0);
        EXPECT_EQ(g.ListCount(), 9);
    };
    FListaCategorias::Selecionar();
    FListaCategorias::Soltar();
    ASSERT_FALSE(mensagens_.empty());
    // 48 is the value of vbExclamation.
    EXPECT_EQ(ultima().buttons, 48);
    // The message is compared as recorded: the <b> marks of nao_encontrado are gone and each <br>
    // has become a line break.
    EXPECT_EQ(ultima().prompt,
              "Atenção: Não foi possível localizar nenhuma categoria utilizando os critérios de busca atuais.\r\n\r\n"
              "Por favor experimente utilizar outros critérios de busca, ou deixe todos os campos em branco e clique "
              "no botão Pesquisar.");
}

// The list searches at load, so the message has already been given when the action below runs.
// Enter on the empty grid must then close it with 0, without reading a row.
TEST_F(Listas, EmptyTableGivesTheMessageAndNoKey) {
    sql("DELETE FROM tbl_bancos");
    AoMostrarModal = [&](vb::Form& f) {
        EXPECT_EQ(grid(f).ListCount(), 0);
        std::int16_t k = 13, s = 0;
        grid(f).KeyDown.raise(k, s);
    };
    EXPECT_EQ(FListaBancos::Selecionar(), 0);
    FListaBancos::Soltar();
    // Only the search at load reports; choosing on an empty grid adds no message of its own.
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("nenhum banco"), std::string::npos);
}

// Covers the flag that callers such as FFiltroContas::botao test before opening a list: true while
// the window is open, false once the instance has been released.
TEST_F(Listas, AListOpenAlreadyIsNotOpenedAgain) {
    AoMostrarModal = [&](vb::Form&) {
        EXPECT_TRUE(FListaBancos::Carregado());
        // A search running refuses the close box.
        EXPECT_FALSE(Slot<FListaBancos>::atual()->Pesquisando());
    };
    FListaBancos::Selecionar();
    FListaBancos::Soltar();
    EXPECT_FALSE(FListaBancos::Carregado());
    // There is no instance left at this point, and a second release must still return normally.
    FListaBancos::Soltar();
}

// ---- search lists -------------------------------------------------------------------------------

class Filtros : public Listas {
protected:
    // Four accounts of two types. They take the keys 1 to 4 in this order, and later checks count
    // on it. The agencies "0%1" and "x_y" hold wildcard characters as data, and the second account
    // has an empty agency.
    void contas() {
        sql("INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1,'Corrente'),(2,'Cartão')");
        sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_NOME_IMPRESSO_CARTAO) "
            "VALUES (1,'Conta Itaú',341,'0001','12345-6','JOSE'),(2,'Visa',1,'','4111','JOSE SILVA'),"
            "(1,'Poupança 100%',1,'0%1','777','MARIA'),(2,'Ágil\\\\x',237,'x_y','888','ANA')");
    }
};

// Tries each criterion alone and then all six at once. The statement's text and its number of
// values are checked, and the rows are compared with those of a condition written by hand.
TEST_F(Filtros, AccountCriteriaAloneAndTogether) {
    contas();
    struct Caso {
        const char* nome;
        std::function<void(vb::Form&)> preencher;
        const char* onde;
        const char* trecho;  // the statement's condition part
        std::size_t valores;
    };
    // The type combo lists its entries by name after a first one that chooses nothing:
    // ListIndex(1) is "Cartão", key 2, and ListIndex(2) is "Corrente", key 1. The agency "%"
    // matches every account, even the one whose agency is empty.
    std::vector<Caso> casos = {
        {"nothing", [](vb::Form&) {}, "1=1", "", 0},
        {"type", [](vb::Form& f) { combo(f, "txtTipo").ListIndex(1); }, "C_CODTCT=2", " And C_CODTCT = ?", 1},
        {"name", [](vb::Form& f) { caixa(f, "txtNome").Text("itaú"); }, "C_NOME='Conta Itaú'", " And C_NOME Like ?", 1},
        {"bank", [](vb::Form& f) { setItemIndexByData(combo(f, "txtBanco"), 1); }, "C_CODBAN=1", " And C_CODBAN = ?", 1},
        {"agency %", [](vb::Form& f) { caixa(f, "txtAgencia").Text("%"); }, "1=1", " And C_AGENCIA Like ?", 1},
        {"agency _", [](vb::Form& f) { caixa(f, "txtAgencia").Text("x_"); }, "C_AGENCIA='x_y'", " And C_AGENCIA Like ?", 1},
        {"card", [](vb::Form& f) { caixa(f, "txtContaCartao").Text("41"); }, "C_CONTA_CARTAO='4111'",
         " And C_CONTA_CARTAO Like ?", 1},
        {"printed", [](vb::Form& f) { caixa(f, "txtNomeImpressoCartao").Text("jose"); }, "C_NOME_IMPRESSO_CARTAO LIKE 'jose%'",
         " And C_NOME_IMPRESSO_CARTAO Like ?", 1},
        {"all", [](vb::Form& f) {
             // Every part fits account 1: type "Corrente", "conta" in its name, bank 341, "01" in
             // 0001, "-" in 12345-6 and "os" in JOSE.
             combo(f, "txtTipo").ListIndex(2);
             caixa(f, "txtNome").Text("conta");
             setItemIndexByData(combo(f, "txtBanco"), 341);
             caixa(f, "txtAgencia").Text("01");
             caixa(f, "txtContaCartao").Text("-");
             caixa(f, "txtNomeImpressoCartao").Text("os");
         }, "C_CODCTA=1",
         " And C_CODTCT = ? And C_NOME Like ? And C_CODBAN = ? And C_AGENCIA Like ? And C_CONTA_CARTAO Like ? And "
         "C_NOME_IMPRESSO_CARTAO Like ?", 6},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        instrucoes_.clear();
        std::vector<std::int32_t> listadas;
        std::vector<std::string> primeira;
        AoMostrarModal = [&](vb::Form& f) {
            EXPECT_EQ(grid(f).ListCount(), 0);  // nothing is searched before the button
            c.preencher(f);
            static_cast<FFiltroContas&>(f).USBtn_Click(0);
            listadas = chaves_grid(grid(f));
        };
        FFiltroContas::Selecionar();
        FFiltroContas::Soltar();
        EXPECT_EQ(listadas, chaves(std::string("SELECT C_CODCTA FROM tbl_contas WHERE ") + c.onde + " ORDER BY C_NOME"));
        ASSERT_FALSE(instrucoes_.empty());
        // The accounts query has to be the first statement recorded, so filling the combos must
        // not put one before it. The total is left open, and more may follow.
        const Instrucao& i = instrucoes_.front();
        EXPECT_EQ(i.texto, std::string("Select * From tbl_contas Where C_CODCTA>0") + c.trecho + " ORDER BY C_NOME;");
        EXPECT_EQ(i.valores.size(), c.valores);
    }
}

// Checks the three cells of a row, the empty type cell, and that the key returned belongs to the
// row and is not its position.
TEST_F(Filtros, AccountRowsShowTypeNameAndAgencyAndANullTypeAsEmpty) {
    contas();
    // The insert that follows needs the column to accept NULL.
    sql("ALTER TABLE tbl_contas MODIFY C_CODTCT INT NULL");
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_AGENCIA) VALUES (NULL, 'Sem tipo', '9')");
    AoMostrarModal = [&](vb::Form& f) {
        static_cast<FFiltroContas&>(f).USBtn_Click(0);
        auto& g = grid(f);
        ASSERT_EQ(g.ListCount(), 5);
        // Ordered by name as the collation orders it: Ágil, Conta Itaú, Poupança, Sem tipo, Visa.
        EXPECT_EQ(g.CellText(1, 0), "Corrente");
        EXPECT_EQ(g.CellText(1, 1), "Conta Itaú");
        EXPECT_EQ(g.CellText(1, 2), "0001");
        EXPECT_EQ(g.CellText(0, 0), "Cartão");
        EXPECT_EQ(g.CellText(3, 0), "");
        EXPECT_EQ(g.CellText(3, 1), "Sem tipo");
        // 4 is the alignment that Pesquisar gives all cells in one pass, checked here on the last
        // column.
        EXPECT_EQ(g.CellAlignment(3, 2), 4);
        // Row 3 is "Sem tipo", the fifth account inserted, so Enter must return key 5.
        g.Row(3);
        std::int16_t k = 13, s = 0;
        g.KeyDown.raise(k, s);
    };
    EXPECT_EQ(FFiltroContas::Selecionar(), 5);
    FFiltroContas::Soltar();
    EXPECT_EQ(finais_, 0);
}

// Runs each contact criterion alone with the group free, then opens the list once more with the
// group fixed by the caller.
TEST_F(Filtros, ContactCriteriaAndTheGroupHeldByTheCaller) {
    // Ana, Beta Ltda and Carlos take the keys 1 to 3. Two persons and one company, one client and
    // two suppliers, let each criterion tell them apart.
    sql("INSERT INTO tbl_contatos (C_TIPO_PESSOA, C_GRUPO, C_NOME, C_CPF_CNPJ, C_RG_IE, C_NASCIMENTO, C_SEXO, "
        "C_POTENCIAL, C_CEP, C_ENDERECO, C_COMPLEMENTO, C_BAIRRO, C_MUNICIPIO, C_UF, C_TELEFONE1, C_TELEFONE3, "
        "C_EMAIL1, C_EMAIL2) VALUES "
        "('PF',1,'Ana','12345678901','MG-1','1980-05-17',2,3,'30140071','Rua A','ap 1','Centro','Belo Horizonte','MG','3133334444','','ana@x.com',''),"
        "('PJ',2,'Beta Ltda','11222333000181','IE9',NULL,1,1,'01001000','Av B','','Sé','São Paulo','SP','','1155556666','','compras@beta.com'),"
        "('PF',2,'Carlos','98765432100','','1990-01-02',1,4,'','','','','','RJ','','','','')");
    struct Caso {
        const char* nome;
        std::function<void(vb::Form&)> preencher;
        const char* onde;
    };
    // The phone case matches Beta Ltda through C_TELEFONE3 and the e-mail case through C_EMAIL2,
    // so both show that the search looks past the first column of its group. 31021980 is the 31st
    // of February and must filter nothing. "COMPRAS" and "são" count on a comparison that ignores
    // case.
    std::vector<Caso> casos = {
        {"nothing", [](vb::Form&) {}, "1=1"},
        {"kind", [](vb::Form& f) { combo(f, "txtTipoPessoa").ListIndex(2); }, "C_TIPO_PESSOA='PJ'"},
        {"group", [](vb::Form& f) { combo(f, "txtGrupo").ListIndex(2); }, "C_GRUPO=2"},
        {"cpf digits", [](vb::Form& f) { caixa(f, "txtCPFCNPJ").Text("123"); }, "C_CPF_CNPJ LIKE '%123%'"},
        {"birth", [](vb::Form& f) { caixa(f, "txtNascimento").Text("17051980"); }, "C_NASCIMENTO='1980-05-17'"},
        {"invalid birth", [](vb::Form& f) { caixa(f, "txtNascimento").Text("31021980"); }, "1=1"},
        {"sex", [](vb::Form& f) { combo(f, "txtSexo").ListIndex(1); }, "C_SEXO=1"},
        {"potential", [](vb::Form& f) { combo(f, "txtPotencial").ListIndex(3); }, "C_POTENCIAL=3"},
        {"cep", [](vb::Form& f) { caixa(f, "txtCep").Text("01001"); }, "C_CEP LIKE '%01001%'"},
        {"complement", [](vb::Form& f) { caixa(f, "txtComplemento").Text("ap"); }, "C_COMPLEMENTO LIKE '%ap%'"},
        {"uf", [](vb::Form& f) { setItemIndexByText(combo(f, "txtUf"), "RJ"); }, "C_UF='RJ'"},
        {"phone", [](vb::Form& f) { caixa(f, "txtTelefone").Text("5555"); }, "C_TELEFONE3 LIKE '%5555%'"},
        {"email", [](vb::Form& f) { caixa(f, "txtEmail").Text("COMPRAS"); }, "C_EMAIL2 LIKE 'compras%'"},
        {"town accent", [](vb::Form& f) { caixa(f, "txtMunicipio").Text("são"); }, "C_MUNICIPIO='São Paulo'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::int32_t> listadas;
        AoMostrarModal = [&](vb::Form& f) {
            c.preencher(f);
            static_cast<FFiltroContatos&>(f).USBtn_Click(0);
            listadas = chaves_grid(grid(f));
        };
        // Emptied just before opening, so a failure prints a statement of this case and not of an
        // earlier one.
        instrucoes_.clear();
        FFiltroContatos::Selecionar(0);
        FFiltroContatos::Soltar();
        EXPECT_EQ(listadas, chaves(std::string("SELECT C_CODCON FROM tbl_contatos WHERE ") + c.onde + " ORDER BY C_NOME"))
            << (instrucoes_.empty() ? std::string() : instrucoes_[0].texto);
    }
    // The group asked for is chosen and locked.
    AoMostrarModal = [&](vb::Form& f) {
        EXPECT_EQ(combo(f, "txtGrupo").CurrentItemData(), 2);
        EXPECT_FALSE(combo(f, "txtGrupo").Enabled());
        static_cast<FFiltroContatos&>(f).USBtn_Click(0);
        auto& g = grid(f);
        // The search runs with the group combo disabled and must still be limited to the two
        // suppliers, Beta Ltda and Carlos.
        ASSERT_EQ(g.ListCount(), 2);
        EXPECT_EQ(g.CellText(0, 0), "Beta Ltda");
        EXPECT_EQ(g.CellText(0, 1), "Fornecedor");
        // Each document follows the kind of its own row: fourteen digits with a slash for the
        // company, eleven for the person.
        EXPECT_EQ(g.CellText(0, 2), "11.222.333/0001-81");
        EXPECT_EQ(g.CellText(1, 2), "987.654.321-00");
        g.DblClick.raise();
    };
    // The 2 passed in is the group; the 2 expected is the key of Beta Ltda, the first row and so
    // the current one at the double-click.
    EXPECT_EQ(FFiltroContatos::Selecionar(2), 2);
    FFiltroContatos::Soltar();
}

// Switches the kind to PJ, to none and to PF while the same eleven digits stay in the box.
TEST_F(Filtros, PersonAndCompanyLayoutKeepsTheDigits) {
    AoMostrarModal = [&](vb::Form& f) {
        auto& doc = caixa(f, "txtCPFCNPJ");
        doc.Text("12345678901");
        combo(f, "txtTipoPessoa").ListIndex(2);  // PJ
        EXPECT_EQ(doc.Mask(), "##.###.###/####-##");
        // Eleven digits leave three of the CNPJ mask's fourteen places unfilled; the trim keeps
        // blanks for those places out of the comparison.
        EXPECT_EQ(vb::Trim(doc.TextNoMask()), "12345678901");
        EXPECT_EQ(de<vb::Label>(f, "LabelEx", 0).Caption(), "Razão social:");
        EXPECT_EQ(de<vb::Label>(f, "LabelEx", 1).Caption(), "CNPJ:");
        EXPECT_EQ(de<vb::Label>(f, "LabelEx", 2).Caption(), "I.E.:");
        EXPECT_FALSE(f.controls().Item("txtNascimento").Visible());
        EXPECT_FALSE(f.controls().Item("txtSexo").Visible());
        EXPECT_FALSE(f.controls().Item("LabelEx", 4).Visible());
        auto r = f.controls().Item("txtRGIE").bounds();
        // The bounds are in pixels, so this is the 285 of AlterarLayoutPessoa before it is turned
        // into twips.
        EXPECT_EQ(r.right - r.left, 285);
        // The company's wider box still lies inside the window, clear of its frame.
        EXPECT_LE(r.right, cliente(f) - 16);
        combo(f, "txtTipoPessoa").ListIndex(0);  // "-": nothing changes
        EXPECT_EQ(doc.Mask(), "##.###.###/####-##");
        // The "-" step left the CNPJ mask in place, so this change really has a mask to replace.
        combo(f, "txtTipoPessoa").ListIndex(1);  // PF
        EXPECT_EQ(doc.Mask(), "###.###.###-##");
        EXPECT_EQ(vb::Trim(doc.TextNoMask()), "12345678901");
        EXPECT_EQ(de<vb::Label>(f, "LabelEx", 0).Caption(), "Nome:");
        EXPECT_TRUE(f.controls().Item("txtSexo").Visible());
        r = f.controls().Item("txtRGIE").bounds();
        EXPECT_EQ(r.right - r.left, 151);
    };
    FFiltroContatos::Selecionar(0);
    FFiltroContatos::Soltar();
}

// Each list first finds rows, then searches for a name that does not exist; the second search must
// give the list's own message and leave the grid as it was.
TEST_F(Filtros, NotFoundMessagesKeepThePreviousRows) {
    contas();
    sql("INSERT INTO tbl_contatos (C_NOME) VALUES ('Ana')");
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Ana','a')");
    struct Caso {
        std::function<void()> abrir;
        const char* palavra;
    };
    // One action serves the three lists, because the search button and txtNome are common to them;
    // the cast reaches the button handler of their base class.
    auto acao = [](vb::Form& f) {
        auto* l = dynamic_cast<ListaConsulta*>(&f);
        l->USBtn_Click(0);
        std::int32_t antes = grid(f).ListCount();
        // Without rows to begin with, the comparison after the second search would prove nothing.
        EXPECT_GT(antes, 0);
        caixa(f, "txtNome").Text("zzz nada");
        l->USBtn_Click(0);
        EXPECT_EQ(grid(f).ListCount(), antes);
    };
    const Caso casos[] = {
        {[] { FFiltroContas::Selecionar(); FFiltroContas::Soltar(); }, "nenhuma conta"},
        {[] { FFiltroContatos::Selecionar(0); FFiltroContatos::Soltar(); }, "nenhum contato"},
        {[] { FFiltroUsuarios::Selecionar(); FFiltroUsuarios::Soltar(); }, "nenhum usuário"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.palavra);
        mensagens_.clear();
        AoMostrarModal = acao;
        c.abrir();
        // Two searches but one message: the one that finds rows says nothing.
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_EQ(mensagens_[0].buttons, 48);
        EXPECT_EQ(mensagens_[0].prompt, std::string("Atenção: Não foi possível localizar ") + c.palavra +
                                            " utilizando os critérios de busca atuais.\r\n\r\nPor favor experimente "
                                            "utilizar outros critérios de busca, ou deixe todos os campos em branco e "
                                            "clique no botão Pesquisar.");
    }
}

// Covers empty text, both models filled exactly, text shorter than the model, and a kind that has
// no model.
TEST(Contatos, FormatarCPFCNPJAndDefineGrupo) {
    EXPECT_EQ(FormatarCPFCNPJ("", "PF"), "");
    EXPECT_EQ(FormatarCPFCNPJ("12345678901", "PF"), "123.456.789-01");
    EXPECT_EQ(FormatarCPFCNPJ("11222333000181", "PJ"), "11.222.333/0001-81");
    // Two digits stand after the dash and one before it; the other places become blanks while the
    // dots stay, so the text keeps the full width of a CPF.
    EXPECT_EQ(FormatarCPFCNPJ("123", "PF"), "   .   .  1-23");
    EXPECT_EQ(FormatarCPFCNPJ("123", ""), "123");
    EXPECT_EQ(DefineGrupo(1), "Cliente");
    EXPECT_EQ(DefineGrupo(2), "Fornecedor");
    EXPECT_EQ(DefineGrupo(0), "");
}

// The login "%" matches every user, so what is tested is the order: by name, and by login between
// the two called Ana.
TEST_F(Filtros, UsersByNameThenLogin) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Zé','z'),('Ana','b'),('Ana','a'),('Bia','100%')");
    AoMostrarModal = [&](vb::Form& f) {
        caixa(f, "txtLogin").Text("%");
        static_cast<FFiltroUsuarios&>(f).USBtn_Click(0);
        EXPECT_EQ(chaves_grid(grid(f)), chaves("SELECT C_CODUSU FROM tbl_usuarios ORDER BY C_NOME, C_LOGIN"));
        EXPECT_EQ(grid(f).CellText(0, 1), "a");
        // The order is Ana "a", Ana "b", Bia, Zé. Row 1 is therefore Ana "b", the second user
        // inserted, and key 2 is expected.
        grid(f).Row(1);
        grid(f).DblClick.raise();
    };
    EXPECT_EQ(FFiltroUsuarios::Selecionar(), 2);
    FFiltroUsuarios::Soltar();
    // The empty name box adds nothing, so the login's condition follows the one on the key
    // directly.
    EXPECT_EQ(instrucoes_.back().texto, "Select * From tbl_usuarios Where C_CODUSU>0 And C_LOGIN Like ? Order By C_NOME, C_LOGIN;");
}

}  // namespace
}  // namespace fintaro
