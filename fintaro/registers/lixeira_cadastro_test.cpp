// A register's row deleted in its window goes to the bin with its name and comes back whole:
// an account, a contact and a category of the tree's list.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/lixeira/lixeira.h"
#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

// Adds to the shared register fixture one reader that turns a query's result into plain text, so a
// row can be compared before its deletion and after its restore without naming its columns.
class LixeiraCadastro : public testing::CadastroTest {
protected:
    // Each value is followed by "|" and rows run on without a break: Cinema's key, name and parent
    // read "3|Cinema|2|". No rows gives an empty string.
    std::string linha(const std::string& sql) {
        std::string out;
        auto rs = ConexaoDb->Execute(sql);
        for (; !rs->EOF_(); rs->MoveNext())
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
                const vb::Variant v = rs->Fields(i).Value();
                // A null is spelled out, so a column that was NULL and comes back as empty text
                // makes the comparison fail.
                out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
            }
        return out;
    }
};

TEST_F(LixeiraCadastro, ARowDeletedInItsWindowComesBackWhole) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_AGENCIA, C_LIMITE) VALUES (1, 'Banco', '', 0), (2, 'Caixa "
        "\"forte\"', '0123-4', 1500.25)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1), (2, 'Padaria São João', 2)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO, C_CODCAT_PAI) VALUES (1, 'Casa', NULL), (2, 'Lazer', NULL), "
        "(3, 'Cinema', 2)");
    // Its budget goes with a category (after a question), and its children move up a level.
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 2, 2024, 3, 250.5)");
    struct Caso {
        const char* nome;
        // Read before the deletion, after it and after the restore. The category's query also
        // takes in its child's parent and its budget, so bringing back the category's row alone
        // would not be enough.
        const char* linha;
        const char* descricao;
        std::function<void()> excluir;
    } casos[] = {
        {"conta", "SELECT * FROM tbl_contas WHERE C_CODCTA=2", "Conta: Caixa \"forte\"",
         [] {
             auto& f = contas();
             // The record is loaded first because the delete button acts on the one the window
             // shows.
             f.CarregarTbl(2);
             f.USBtn_Click(3);
         }},
        {"contato", "SELECT * FROM tbl_contatos WHERE C_CODCON=2", "Contato: Padaria São João",
         [] {
             auto& f = contatos();
             f.CarregarTbl(2);
             f.USBtn_Click(3);
         }},
        {"categoria",
         "SELECT * FROM tbl_categorias WHERE C_CODCAT=2 UNION ALL SELECT C_CODCAT, C_DESCRICAO, C_CODCAT_PAI FROM "
         "tbl_categorias WHERE C_CODCAT=3 UNION ALL SELECT C_TIPO, C_VALOR, C_MES FROM tbl_orcamento WHERE C_CODCAT=2",
         "Categoria: Lazer",
         [] {
             FCadCategorias::Mostrar();
             auto& f = *FCadCategorias::Instancia();
             // This window deletes the rows checked in its list, so the row is found by its key,
             // 2, wherever it is listed, and the others are left unchecked.
             for (std::int32_t i = 0; i < f.Grid().ListCount(); ++i) f.Grid().RowChecked(i, f.Grid().RowData(i) == 2);
             f.USBtn_Click(2);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string antes = linha(c.linha);
        // An empty reading here would let the later comparisons pass without proving anything.
        ASSERT_FALSE(antes.empty());
        c.excluir();
        testing::FecharTodos();
        // The names are searched for, rather than an empty result expected, because Cinema's row
        // still answers the category's query after Lazer is gone.
        EXPECT_EQ(linha(c.linha).find("Lazer"), std::string::npos);
        EXPECT_EQ(linha(c.linha).find("Padaria"), std::string::npos);
        EXPECT_EQ(linha(c.linha).find("forte"), std::string::npos);
        const auto itens = lixeira::Listar();
        // Each pass ends with the bin empty, so the single item is this case's own.
        ASSERT_EQ(itens.size(), 1u);
        EXPECT_EQ(itens[0].tipo, lixeira::Tipo::Cadastro);
        EXPECT_EQ(itens[0].descricao, c.descricao);
        ASSERT_EQ(lixeira::Restaurar(itens[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(linha(c.linha), antes);
        EXPECT_TRUE(lixeira::Listar().empty());
    }
}

// The last user deleted starts the keys again: a user made since takes the deleted one's key,
// and the deleted one comes back under a new key, the new user untouched.
TEST_F(LixeiraCadastro, ARegisterRowWhoseKeyWasTakenComesBackUnderANewOne) {
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (7, 'Oficina', 2)");
    auto& f = contatos();
    f.CarregarTbl(7);
    f.USBtn_Click(3);
    testing::FecharTodos();
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (7, 'Farmácia', 2)");
    const auto itens = lixeira::Listar();
    ASSERT_EQ(itens.size(), 1u);
    ASSERT_EQ(lixeira::Restaurar(itens[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(linha("SELECT C_NOME FROM tbl_contatos WHERE C_CODCON = 7"), "Farmácia|");
    // The new key is only required to be above 7. Equality with one name also proves that a single
    // row came back.
    EXPECT_EQ(linha("SELECT C_NOME FROM tbl_contatos WHERE C_CODCON > 7"), "Oficina|");
}

}  // namespace
}  // namespace fintaro
