// The categories and account-types registers and the protocol they share with the others.
#include <gtest/gtest.h>

#include <functional>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/modCombo.h"
#include "platform/user/user_testing.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

// Drives the list registers by button index: 0 starts a new record, 1 saves, 2 deletes the checked
// rows and 3 leaves.
class CadastrosLista : public CadastroTest {
protected:
    FCadCategorias& abrir() {
        FCadCategorias::Mostrar();
        auto* f = FCadCategorias::Instancia();
        EXPECT_TRUE(f);
        return *f;
    }
    // Short access to the grid; column 0 holds the name and the row data the record's key.
    pelisk::USFlexGrid& g(FCadCategorias& f) { return f.Grid(); }
};

// Follows one register from an empty table through a refused save, a new row and an edit, checking
// the messages, the statements and the grid at each stage.
TEST_F(CadastrosLista, NewSaveEditAndTheGridReloaded) {
    auto& f = abrir();
    EXPECT_TRUE(FCadCategorias::Carregado());
    EXPECT_EQ(g(f).ListCount(), 0);
    // An empty grid has no current row, which reads as -1.
    EXPECT_EQ(g(f).Row(), -1);

    // A blank name: the warning balloon, nothing asked.
    caixa(f, "txtNome").Text("   ");
    f.USBtn_Click(1);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(UltimoBalao().mensagem, "Informe o nome da categoria.");
    EXPECT_EQ(UltimoBalao().controle, "txtNome");
    EXPECT_EQ(UltimoBalao().titulo, "Atenção!");
    EXPECT_EQ(UltimoBalao().icone, 2);
    EXPECT_EQ(UltimoBalao().cor_fundo, 0xE1FFFFu);
    EXPECT_TRUE(mensagens_.empty());
    // Typing removes it.
    caixa(f, "txtNome").Text("  Aluguel  ");
    EXPECT_FALSE(UltimoBalao().visivel);

    // Yes confirms the save; No declines the offer of another new category, so the saved key stays
    // in the form for the check on Codigo.
    responder({vb::vbYes, vb::vbNo});
    // Emptied so that index 0 below is the first statement of this save.
    instrucoes_.clear();
    f.USBtn_Click(1);
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[0].prompt, "Confirma as alterações?");
    // 36 is vbYesNo (4) plus vbQuestion (32).
    EXPECT_EQ(mensagens_[0].buttons, 36);
    EXPECT_EQ(mensagens_[1].prompt, "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova categoria?");
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias"), "Aluguel");
    EXPECT_EQ(f.Codigo(), 1);
    EXPECT_EQ(g(f).ListCount(), 1);
    Instrucao salvar = instrucoes_[0];
    EXPECT_EQ(salvar.texto, "Select * From tbl_categorias Where C_CODCAT=?");
    ASSERT_EQ(salvar.valores.size(), 1u);
    // A new record has key 0, which matches no row, so the save adds one; the row then gets key 1
    // and Codigo takes it.
    EXPECT_EQ(salvar.valores[0].to_int32(), 0);

    // Double-click edits that row; saving changes it, no new row.
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Bónus'), ('Casa')");
    f.CarregarGrid();
    g(f).Row(2);
    g(f).DblClick.raise();
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Casa");
    EXPECT_EQ(f.Codigo(), 3);
    // The quotes and the backslash would break or alter a statement with the text joined in; as a
    // bound value they come back unchanged, and so does the emoji.
    caixa(f, "txtNome").Text("Casa & cia 'nova' \\ 😀");
    mensagens_.clear();
    f.USBtn_Click(1);
    // An edit ends with the plain message: the offer of another new category belongs to new
    // records.
    EXPECT_EQ(ultima().prompt, "Alterações efetuadas com sucesso.");
    EXPECT_EQ(ultima().buttons, 64);
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=3"), "Casa & cia 'nova' \\ 😀");
    // Still three rows, so the save rewrote Casa and did not add a fourth.
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 3);
    EXPECT_EQ(g(f).Row(), 2);  // back at the same index
}

// On a new record the typed text looks up a similar name in the grid; once a record is being
// edited, the grid must stay on its row.
TEST_F(CadastrosLista, TypingANewNameMovesTheGridOnlyOnANewRecord) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Mercado'), ('Mesada'), ('Salário')");
    auto& f = abrir();
    // "Mes" passes over Mercado and stops at Mesada.
    caixa(f, "txtNome").Text("Mes");
    EXPECT_EQ(g(f).CellText(g(f).Row(), 0), "Mesada");
    // Lower-case "sal" finds Salário, so the lookup ignores case.
    caixa(f, "txtNome").Text("sal");
    EXPECT_EQ(g(f).CellText(g(f).Row(), 0), "Salário");
    g(f).Row(0);
    g(f).DblClick.raise();
    // Mercado would match at index 1, but the form now holds the key of row 0, so the grid does
    // not move.
    caixa(f, "txtNome").Text("Mer");
    EXPECT_EQ(g(f).Row(), 0);
}

TEST_F(CadastrosLista, ADoubleClickedRowIsTheOneEditedWhenAnEarlierRowContainsItsName) {
    // "Casa" is found inside "Aluguel casa": putting the name into the box must not move the
    // grid to that earlier row, nor make it the row that the save rewrites.
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel casa'), ('Casa')");
    auto& f = abrir();
    g(f).Row(1);
    g(f).DblClick.raise();
    EXPECT_EQ(caixa(f, "txtNome").Text(), "Casa");
    EXPECT_EQ(f.Codigo(), 2);
    EXPECT_EQ(g(f).Row(), 1);
    caixa(f, "txtNome").Text("Casa de praia");
    // The save goes by the key held, 2. Both rows are read back to show that key 1 was left alone.
    f.USBtn_Click(1);
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=1"), "Aluguel casa");
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=2"), "Casa de praia");
}

// Runs the same steps on both list registers through their common base: opening a row from the
// grid must fill the name and move the focus to it.
TEST_F(CadastrosLista, EnterOnARowOpensItAndTheNameTakesTheKeys) {
    struct Lista {
        const char* tabela;
        std::function<CadastroLista*()> abrir;
    } listas[] = {
        {"tbl_categorias", [] { FCadCategorias::Mostrar(); return static_cast<CadastroLista*>(FCadCategorias::Instancia()); }},
        {"tbl_tipos_contas", [] { FCadTiposConta::Mostrar(); return static_cast<CadastroLista*>(FCadTiposConta::Instancia()); }},
    };
    for (const Lista& l : listas) {
        SCOPED_TRACE(l.tabela);
        sql(std::string("INSERT INTO ") + l.tabela + " (C_DESCRICAO) VALUES ('Aluguel'), ('Mercado')");
        CadastroLista* f = l.abrir();
        ASSERT_TRUE(f);
        auto& grade = f->Grid();
        auto& nome = caixa(*f, "txtNome");
        // The grid needs the focus first, as the key goes to whichever control has it; the row is
        // set afterwards so that Enter acts on index 1.
        grade.SetFocus();
        grade.Row(1);
        win::testing::key_down(win::VK_RETURN);
        win::testing::key_up(win::VK_RETURN);
        win::testing::pump();
        // Compared with the row's own key rather than a fixed number, so the check does not depend
        // on how the grid is ordered.
        EXPECT_EQ(f->Codigo(), grade.RowData(1));
        EXPECT_EQ(nome.Text(), "Mercado");
        EXPECT_EQ(f->ActiveControl(), &nome);
        // A double-click too leaves the keys with the name.
        grade.SetFocus();
        grade.Row(0);
        grade.DblClick.raise();
        EXPECT_EQ(nome.Text(), "Aluguel");
        EXPECT_EQ(f->ActiveControl(), &nome);
        f->Unload();
    }
}

// One deletion over three checked rows, of which the middle one is in use: its refusal must not
// stop the row after it.
TEST_F(CadastrosLista, MultiDeleteRefusesReferencedRowsAndDeletesTheOthers) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('A'), ('B'), ('C'), ('D')");
    // Makes B, key 2, the category of one entry.
    sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 1, 1, 2)");
    auto& f = abrir();
    // Nothing checked.
    f.USBtn_Click(2);
    EXPECT_EQ(ultima().prompt, "Por favor selecione as categorias que você deseja excluir.");
    EXPECT_EQ(ultima().buttons, 48);
    mensagens_.clear();
    g(f).RowChecked(0, true);
    g(f).RowChecked(1, true);
    g(f).RowChecked(2, true);
    // The deletion confirmed; B's entries are not moved to another category (the offer's No).
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(2);
    // The three messages are the confirmation, the offer to move B's entry and, after No, the
    // refusal.
    ASSERT_EQ(mensagens_.size(), 3u);
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: A categoria B é usada por 1 lançamento e só pode ser excluída depois que o que é dela passar "
              "para outra categoria.\r\n\r\nDeseja escolher a categoria que o recebe?");
    EXPECT_EQ(mensagens_[2].prompt,
              "Atenção: A exclusão da categoria B não foi efetuada porque o aplicativo localizou registros associados "
              "na tabela financeira.");
    // A and C are gone, B was refused and D was never checked.
    EXPECT_EQ(chaves("SELECT C_CODCAT FROM tbl_categorias ORDER BY C_CODCAT"), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(g(f).ListCount(), 2);
    // The check on B does not survive the deletion, though its row does.
    EXPECT_EQ(g(f).CheckedCount(), 0);
    EXPECT_TRUE(f.Alterado());
    // Taken from the end because the number of earlier statements varies with the rows: the last
    // delete is followed by one more statement.
    const Instrucao& apagar = instrucoes_[instrucoes_.size() - 2];
    EXPECT_EQ(apagar.texto, "Delete From tbl_categorias Where C_CODCAT=?");
}

// A category with a budget is deleted only once the user agrees to lose its budget, which then
// goes with it in the same transaction; No keeps the category and its budget as they were. None
// of the budget is ever left without its category.
TEST_F(CadastrosLista, ACategoryWithABudgetAsksAndTakesItsBudgetWithItOrKeepsBoth) {
    // The keys are given outright so that the budget rows below can name them.
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Lazer'), (2, 'Mercado'), (3, 'Viagem')");
    // Lazer gets two months of one type and Mercado one month of each type, so removing Mercado's
    // budget has to cover both values of C_TIPO.
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES (1, 1, 2027, 1, 300, 1), "
        "(1, 1, 2027, 2, 300, 1), (1, 2, 2027, 1, 800, 0), (0, 2, 2027, 3, 50, 0)");
    auto& f = abrir();
    for (int r = 0; r < 3; ++r) g(f).RowChecked(r, true);
    // Yes to the deletion; No for Lazer's budget, Yes for Mercado's; Viagem has none to ask of.
    responder({vb::vbYes, vb::vbNo, vb::vbYes});
    f.USBtn_Click(2);
    // One confirmation and two budget questions; a question for Viagem would make four.
    ASSERT_EQ(mensagens_.size(), 3u);
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: A categoria Lazer tem valores no orçamento, que serão excluídos com ela. Confirma a exclusão da "
              "categoria e do seu orçamento?");
    // The second button, No, is the default, so a bare Enter keeps the budget.
    EXPECT_EQ(mensagens_[1].buttons, vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2);
    EXPECT_NE(mensagens_[2].prompt.find("A categoria Mercado tem valores no orçamento"), std::string::npos);
    EXPECT_EQ(chaves("SELECT C_CODCAT FROM tbl_categorias ORDER BY C_CODCAT"), (std::vector<std::int32_t>{1}));
    // The two keys left are Lazer's two months; both of Mercado's rows went with it.
    EXPECT_EQ(chaves("SELECT C_CODCAT FROM tbl_orcamento ORDER BY C_CODCAT, C_MES"), (std::vector<std::int32_t>{1, 1}));
    // Counts budget rows whose category no longer exists: the join leaves NULL on the category's
    // side for them.
    EXPECT_EQ(contar("SELECT o.C_CODCAT FROM tbl_orcamento o LEFT JOIN tbl_categorias c ON c.C_CODCAT = o.C_CODCAT "
                     "WHERE c.C_CODCAT IS NULL"),
              0);
    EXPECT_EQ(g(f).ListCount(), 1);
}

// Type 1 has an account and type 2 has none, so the same deletion refuses the first and carries
// out the second.
TEST_F(CadastrosLista, AccountTypesAreRefusedWhileAccountsUseThem) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente'), ('Poupança')");
    sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1, 'X')");
    FCadTiposConta::Mostrar();
    auto& f = *FCadTiposConta::Instancia();
    f.Grid().RowChecked(0, true);
    f.Grid().RowChecked(1, true);
    f.USBtn_Click(2);
    EXPECT_EQ(mensagens_[0].prompt,
              "Atenção: Esta operação não poderá ser desfeita. Confirma a exclusão dos tipos de conta selecionados?");
    // The refusal follows the confirmation directly; there is no offer to move the accounts, as
    // there is for categories.
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: A exclusão do tipo de conta Corrente não foi efetuada porque o aplicativo localizou registros "
              "associados na tabela de contas.");
    EXPECT_EQ(chaves("SELECT C_CODTCT FROM tbl_tipos_contas"), (std::vector<std::int32_t>{1}));
}

// Each case acts as the user inside the modal form and gives the number Incluir must hand back to
// its caller.
TEST_F(CadastrosLista, IncluirReturnsTheSavedKeyMinusOneOrTheHeldKey) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Bônus')");
    struct Caso {
        const char* nome;
        std::function<void(vb::Form&)> acao;
        std::int32_t esperado;
    };
    // The cases share one table, so their order counts: the save adds key 3 to the two rows
    // present, the double-click needs key 2 still at index 1, and the delete comes last because it
    // removes the first row.
    std::vector<Caso> casos = {
        {"save", [](vb::Form& f) {
             caixa(f, "txtNome").Text("Nova");
             static_cast<FCadCategorias&>(f).USBtn_Click(1);
         }, 3},
        {"plain close", [](vb::Form& f) { static_cast<FCadCategorias&>(f).USBtn_Click(3); }, 0},
        {"close after double-click", [](vb::Form& f) {
             auto& g = static_cast<FCadCategorias&>(f).Grid();
             g.Row(1);
             g.DblClick.raise();
         }, 2},
        {"delete", [](vb::Form& f) {
             auto& g = static_cast<FCadCategorias&>(f).Grid();
             g.RowChecked(0, true);
             static_cast<FCadCategorias&>(f).USBtn_Click(2);
         }, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        // Set before Incluir, since the hook runs while that call is still showing the form.
        AoMostrarModal = c.acao;
        ASSERT_FALSE(FCadCategorias::Carregado());
        // The result is a plain number, so it can be compared after the instance is released.
        std::int32_t k = FCadCategorias::Incluir();
        EXPECT_TRUE(FCadCategorias::Carregado());  // the instance waits for its caller
        FCadCategorias::Soltar();
        EXPECT_FALSE(FCadCategorias::Carregado());
        // Slot::carregado goes through obter, so asking after a release creates a fresh instance;
        // the second release drops that one and the next case starts from an empty slot.
        FCadCategorias::Soltar();
        EXPECT_EQ(k, c.esperado);
    }
    // The saved one closed without a message after "Confirma as alterações?".
}

// Adds a type from inside another form's list: the list must be filled again with the new key
// chosen, and nothing may happen when the register is already open.
TEST_F(CadastrosLista, TheCallersComboIsRefilledWithTheNewKeyChosen) {
    sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
    FCadTiposConta::Mostrar();  // any form will hold the combo: use the account search list's
    FCadTiposConta::Instancia()->Unload();
    // A bare form is enough to hold the combo.
    auto combo_form = com::make_ref<vb::Form>();
    combo_form->Show();
    auto& combo = static_cast<pelisk::USComboBox&>(combo_form->controls().Add("USComboBox", "txtTipo"));
    setComboTiposContas(combo, true);
    AoMostrarModal = [](vb::Form& f) {
        caixa(f, "txtNome").Text("Investimento");
        static_cast<FCadTiposConta&>(f).USBtn_Click(1);
    };
    // Takes the open flag, the call that shows the register, the release, the combo and the way to
    // refill it; the result is the new key.
    std::int32_t k = IncluirNoCombo(FCadTiposConta::Carregado(), [] { return FCadTiposConta::Incluir(); },
                                    [] { FCadTiposConta::Soltar(); }, combo,
                                    [](pelisk::USComboBox& c) { setComboTiposContas(c, true); });
    EXPECT_EQ(k, 2);
    EXPECT_EQ(combo.CurrentItemData(), 2);
    EXPECT_EQ(combo.Text(), "Investimento");
    // Two types make three entries: the list filled with `true` holds one besides the types.
    EXPECT_EQ(combo.ListCount(), 3);
    // Open already (modeless from the main window): nothing happens.
    FCadTiposConta::Mostrar();
    // Fails the test if a modal form is shown at all, so the 0 below can only come from a call
    // that left the open register alone.
    AoMostrarModal = [](vb::Form&) { ADD_FAILURE() << "shown again"; };
    EXPECT_EQ(IncluirNoCombo(FCadTiposConta::Carregado(), [] { return FCadTiposConta::Incluir(); },
                             [] { FCadTiposConta::Soltar(); }, combo,
                             [](pelisk::USComboBox& c) { setComboTiposContas(c, true); }),
              0);
    combo_form->Unload();
}

// Another user deletes the row while the form still holds its key; the save must notice and ask
// before it adds a row.
TEST_F(CadastrosLista, ARowThatVanishedIsOfferedAsANewRecord) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel')");
    auto& f = abrir();
    g(f).Row(0);
    g(f).DblClick.raise();
    sql("DELETE FROM tbl_categorias");
    caixa(f, "txtNome").Text("Aluguel novo");
    // Declined: nothing saved, no success message.
    responder({vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_NE(mensagens_[1].prompt.find("não foi localizado"), std::string::npos);
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 0);
    // Accepted: saved as a new row, then the new-record question.
    mensagens_.clear();
    // The third answer, No, declines a further new category; the saved record now counts as new,
    // so that question is asked.
    responder({vb::vbYes, vb::vbYes, vb::vbNo});
    f.USBtn_Click(1);
    ASSERT_EQ(mensagens_.size(), 3u);
    EXPECT_EQ(mensagens_[2].prompt, "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova categoria?");
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias"), "Aluguel novo");
    // Key 1 belonged to the deleted row and is not given out again, so the form must take over key
    // 2.
    EXPECT_EQ(f.Codigo(), 2);
    // The edit's closing message must not appear beside the one for a new record.
    for (const auto& m : mensagens_) EXPECT_NE(m.prompt, "Alterações efetuadas com sucesso.");
}

TEST_F(CadastrosLista, ATextLongerThanTheColumnIsRefusedWithABalloon) {
    auto& f = abrir();
    // Raises the box's own limit so that 101 characters get in and the check made by the save is
    // the one tested.
    caixa(f, "txtNome").MaxLength(300);
    caixa(f, "txtNome").Text(std::string(101, 'x'));
    f.USBtn_Click(1);
    EXPECT_TRUE(UltimoBalao().visivel);
    // Icon 3 here, where the blank name gives icon 2.
    EXPECT_EQ(UltimoBalao().icone, 3);
    EXPECT_EQ(contar("SELECT * FROM tbl_categorias"), 0);
    EXPECT_EQ(finais_, 0);
    // Exactly 100 characters still fit, so the limit itself is accepted.
    caixa(f, "txtNome").Text(std::string(100, 'y'));
    f.USBtn_Click(1);
    EXPECT_EQ(um("SELECT CHAR_LENGTH(C_DESCRICAO) FROM tbl_categorias"), "100");
}

// Declining keeps the record being edited; agreeing empties the form for a new one.
TEST_F(CadastrosLista, NewAsksFirstAndClearsTheName) {
    sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel')");
    auto& f = abrir();
    g(f).Row(0);
    g(f).DblClick.raise();
    responder({vb::vbNo});
    f.USBtn_Click(0);
    EXPECT_EQ(mensagens_[0].prompt, "Você deseja incluir um novo registro?");
    // 292 is vbYesNo (4), vbQuestion (32) and vbDefaultButton2 (256), so No is the default.
    EXPECT_EQ(mensagens_[0].buttons, 292);
    EXPECT_EQ(f.Codigo(), 1);
    f.USBtn_Click(0);
    // Key 0 marks a new record: the next save would add a row and not rewrite Aluguel.
    EXPECT_EQ(f.Codigo(), 0);
    EXPECT_EQ(caixa(f, "txtNome").Text(), "");
    // The cleared form has nothing typed in it, so leaving closes it at once.
    f.USBtn_Click(3);
    EXPECT_FALSE(FCadCategorias::Carregado());
}

}  // namespace
}  // namespace fintaro
