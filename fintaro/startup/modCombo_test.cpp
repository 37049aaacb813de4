/*
 * Checks that the fixed lists and the database lists put the right texts and keys into a combo
 * box, in the right order, and leave the right item selected. Each test adds controls to a form
 * made by the fixture, calls a filling function and mostly compares the box as "text:key" strings.
 * Tests that need rows open a database first and reach it through the shared ConexaoDb. In the
 * long database test the steps build on each other: accounts inserted or made inactive early
 * decide what later refills show.
 */
#include "fintaro/startup/modCombo.h"

#include <gtest/gtest.h>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/data/connection.h"
#include "platform/vb/form.h"

namespace {

using fintaro::ConexaoDb;

// The form holds the boxes, so a reference from combo() is for use inside the one test, before
// TearDown unloads the form.
class Combos : public fintaro::testing::ProgramaTest {
protected:
    // The control class is registered before any box is added, because combo() creates its boxes
    // by class name.
    void SetUp() override {
        ProgramaTest::SetUp();
        pelisk::USComboBox::register_class();
        form_ = com::make_ref<vb::Form>();
        form_->Load();
    }
    void TearDown() override {
        form_->Unload();
        form_ = nullptr;
        ProgramaTest::TearDown();
    }
    // The cast is unchecked: it holds only because the class name passed to Add is the combo's. A
    // test with several boxes gives each its own name.
    pelisk::USComboBox& combo(const std::string& nome = "txtCombo") {
        return static_cast<pelisk::USComboBox&>(form_->controls().Add("Pelisk2012.USComboBox", nome));
    }
    // One comparison of the result covers texts, keys and order: an item "M" with key 1 becomes
    // "M:1".
    static std::vector<std::string> itens(pelisk::USComboBox& c) {
        std::vector<std::string> out;
        for (int i = 0; i < c.ListCount(); ++i) out.push_back(c.Item(i).to_string() + ":" + std::to_string(c.ItemData(i)));
        return out;
    }
    com::Ref<vb::Form> form_;
};

TEST_F(Combos, FixedListsAppendAndSelectTheFirstItem) {
    auto& c = combo();
    fintaro::setComboSexo(c, true);
    EXPECT_EQ(itens(c), (std::vector<std::string>{"-:0", "M:1", "F:2"}));
    EXPECT_EQ(c.ListIndex(), 0);
    fintaro::setComboSexo(c, false);  // not emptied first: twice the items
    // The first call added 3 items, "-" among them, and the second added 2 without it, which makes
    // 5.
    EXPECT_EQ(c.ListCount(), 5);
    auto& uf = combo("txtUf");
    fintaro::setComboUf(uf, false);
    EXPECT_EQ(uf.ListCount(), 27);
    EXPECT_EQ(uf.Item(25).to_string(), "SP");
    EXPECT_EQ(uf.ItemData(25), 26);
    auto& p = combo("txtPotencial");
    fintaro::setComboPotencial(p, false);
    EXPECT_EQ(itens(p), (std::vector<std::string>{"Bom:1", "Regular:2", "Ótimo:3", "Ruim:4"}));

    // Selectors: a text or key that no item has leaves the selection.
    fintaro::setItemIndexByText(p, "Ruim");
    EXPECT_EQ(p.ListIndex(), 3);
    fintaro::setItemIndexByText(p, "ruim");
    EXPECT_EQ(p.ListIndex(), 3);
    // Key 2 sits at index 1: the search goes by ItemData, not by position.
    fintaro::setItemIndexByData(p, 2);
    EXPECT_EQ(p.ListIndex(), 1);
    fintaro::setItemIndexByData(p, 9);
    EXPECT_EQ(p.ListIndex(), 1);
}

TEST_F(Combos, DatabaseListsWithoutAConnectionLeaveTheComboAlone) {
    auto& c = combo();
    // An item put in beforehand shows that the box is neither emptied nor given a "-" when there
    // is no connection.
    c.AddItem(vb::Variant("x"), 7);
    fintaro::setComboContas(c, true, true);
    fintaro::setComboLogin(c);
    EXPECT_EQ(itens(c), (std::vector<std::string>{"x:7"}));
    EXPECT_EQ(fintaro::DefineTipoConta(1), "");
}

TEST_F(Combos, DatabaseListsFillRestoreAndPreferTheDefaultAccount) {
    abrir_base("fintaro_combos");
    ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('b', 'beto'), ('a', 'Ana')");
    auto& login = combo("txtLogin");
    fintaro::setComboLogin(login);
    // beto was inserted first and has key 1, yet ANA leads: the texts are upper-cased and sorted,
    // while the keys stay those of the rows.
    EXPECT_EQ(itens(login), (std::vector<std::string>{"ANA:2", "BETO:1"}));
    EXPECT_EQ(login.ListIndex(), 0);

    ConexaoDb->Execute("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Poupança')");
    EXPECT_EQ(fintaro::DefineTipoConta(1), "Poupança");
    EXPECT_EQ(fintaro::DefineTipoConta(9), "");

    auto& contas = combo("txtConta");
    fintaro::setComboContas(contas, true, false);
    EXPECT_EQ(itens(contas), (std::vector<std::string>{"-:0"}));  // empty table: only "-", selected
    EXPECT_EQ(contas.ListIndex(), 0);
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODTCT, C_NOME, C_CONTA_PADRAO, C_INATIVO) VALUES "
                       "(1, 'Caixa & Banco', 0, 0), (1, 'Poupança', 1, 0), (1, 'Antiga', 0, 1), (1, 'Cartão', 0, 0)");
    fintaro::setComboContas(contas, false, false);
    // Antiga (key 3) is inactive and left out, the others come by name rather than by key, and the
    // "&" of a name is doubled in the item. The "-" of the earlier fill is gone, so this list
    // replaces the items where setComboSexo appends.
    EXPECT_EQ(itens(contas), (std::vector<std::string>{"Caixa && Banco:1", "Cartão:4", "Poupança:2"}));
    EXPECT_EQ(contas.ListIndex(), 0);
    fintaro::setItemIndexByData(contas, 4);
    fintaro::setComboContas(contas, false, false);  // the choice survives a refill
    EXPECT_EQ(contas.CurrentItemData(), 4);
    fintaro::setComboContas(contas, false, true);  // the default account wins
    EXPECT_EQ(contas.CurrentItemData(), 2);
    // The default account made inactive: the account chosen before stays.
    fintaro::setItemIndexByData(contas, 4);
    ConexaoDb->Execute("UPDATE tbl_contas SET C_INATIVO=1 WHERE C_CODCTA=2");
    fintaro::setComboContas(contas, false, true);
    EXPECT_EQ(contas.CurrentItemData(), 4);
    // The chosen account made inactive: the first item.
    ConexaoDb->Execute("UPDATE tbl_contas SET C_INATIVO=1 WHERE C_CODCTA=4");
    fintaro::setComboContas(contas, false, false);
    // Accounts 2, 3 and 4 are inactive by now, so key 1 is the only one left.
    EXPECT_EQ(contas.CurrentItemData(), 1);

    auto& bancos = combo("txtBanco");
    fintaro::setComboBancos(bancos, true);
    EXPECT_EQ(bancos.ListCount(), 28);
    EXPECT_EQ(bancos.Item(0).to_string(), "-");
    EXPECT_EQ(bancos.ListIndex(), 0);

    ConexaoDb->Execute("INSERT INTO tbl_contatos (C_NOME, C_GRUPO) VALUES ('Cliente A', 1), ('Fornecedor B', 2)");
    auto& clientes = combo("txtCliente");
    fintaro::setComboClientes(clientes, true);
    // Only the contact with C_GRUPO 1 is listed here; the one with 2 goes to the suppliers below.
    EXPECT_EQ(itens(clientes), (std::vector<std::string>{"-:0", "Cliente A:1"}));
    auto& fornecedores = combo("txtFornecedor");
    fintaro::setComboFornecedores(fornecedores, false);
    EXPECT_EQ(itens(fornecedores), (std::vector<std::string>{"Fornecedor B:2"}));
    // No fill above reported an error: a failing statement would have counted an ending, as the
    // next test shows.
    EXPECT_EQ(finais_, 0);
}

TEST_F(Combos, AFailingStatementReachesTheHandlerWithTheComboName) {
    abrir_base("fintaro_combos_fail");
    // Without its table the query of the categories must fail.
    ConexaoDb->Execute("DROP TABLE tbl_categorias");
    auto& c = combo("txtCategoria");
    fintaro::setComboCategorias(c, false);
    EXPECT_EQ(finais_, 1);
    // An error of no special class leaves its whole report in this variable, so the procedure and
    // the box it was filling can be read from it.
    EXPECT_NE(fintaro::FinalizarSemPerguntar.find("Função: setComboCategorias(txtCategoria)"), std::string::npos);
}

}  // namespace
