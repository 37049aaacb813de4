// Two programs on one server: the registers save and delete a row only while it is as they
// read it. The other program is a second connection of its own to the same database.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/registros.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/modGlobal.h"

namespace fintaro {
namespace {

using testing::CadastroTest;

class OutroUsuario : public CadastroTest {
protected:
    void SetUp() override {
        CadastroTest::SetUp();
        outro_ = vb::Ref<ado::Connection>(new ado::Connection());
        outro_->CursorLocation = ado::adUseClient;
        outro_->Open(ConexaoDb->ConnectionString);
        sql("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Aluguel'), ('Lazer')");
        sql("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Cartão'), ('Corrente')");
        sql("INSERT INTO tbl_contas (C_CODTCT, C_NOME) VALUES (1, 'Banco'), (1, 'Caixa')");
        sql("INSERT INTO tbl_contatos (C_NOME) VALUES ('Ana'), ('Maria')");
        sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ana', 'x'), ('Maria', 'maria', 'x')");
        CodigoUsuario = 1;
    }
    void TearDown() override {
        outro_->Close();
        CadastroTest::TearDown();
    }
    // What the other program does.
    void outro(const std::string& s) { outro_->Execute(s); }
    // The prompts shown since the last call.
    std::vector<std::string> avisos() {
        std::vector<std::string> out;
        for (const auto& m : mensagens_) out.push_back(m.prompt);
        mensagens_.clear();
        return out;
    }

    vb::Ref<ado::Connection> outro_;
};

// Each register with the row it edits (key 2): how it opens the row, saves and deletes it.
struct Tela {
    const char* nome;
    const char* tabela;
    const char* chave;
    const char* coluna;  // the name, in txtNome
    std::function<vb::Form&()> abrir;
    std::function<void(vb::Form&)> carregar;  // the row of key 2 into the form
    std::function<void(vb::Form&)> salvar, excluir;
    bool lista;
};

template <class T>
T& mostrar() {
    T::Mostrar();
    return *T::Instancia();
}

void duplo_clique(vb::Form& f) {
    auto& l = dynamic_cast<CadastroLista&>(f);
    auto& g = l.Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i)
        if (g.RowData(i) == 2) {
            g.Row(i);
            l.Grid_DblClick();
            return;
        }
    FAIL() << "no row of key 2";
}

void excluir_da_lista(vb::Form& f) {
    auto& l = dynamic_cast<CadastroLista&>(f);
    auto& g = l.Grid();
    for (std::int32_t i = 0; i < g.ListCount(); ++i) g.RowChecked(i, g.RowData(i) == 2);
    l.USBtn_Click(2);
}

const Tela telas[] = {
    {"categorias", "tbl_categorias", "C_CODCAT", "C_DESCRICAO", [] () -> vb::Form& { return mostrar<FCadCategorias>(); },
     duplo_clique, [](vb::Form& f) { dynamic_cast<CadastroLista&>(f).USBtn_Click(1); }, excluir_da_lista, true},
    {"tipos de conta", "tbl_tipos_contas", "C_CODTCT", "C_DESCRICAO",
     [] () -> vb::Form& { return mostrar<FCadTiposConta>(); }, duplo_clique,
     [](vb::Form& f) { dynamic_cast<CadastroLista&>(f).USBtn_Click(1); }, excluir_da_lista, true},
    {"contas", "tbl_contas", "C_CODCTA", "C_NOME", [] () -> vb::Form& { return mostrar<FCadContas>(); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).CarregarTbl(2); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(1); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(3); }, false},
    {"contatos", "tbl_contatos", "C_CODCON", "C_NOME", [] () -> vb::Form& { return mostrar<FCadContatos>(); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).CarregarTbl(2); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(1); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(3); }, false},
    {"usuários", "tbl_usuarios", "C_CODUSU", "C_NOME", [] () -> vb::Form& { return mostrar<FCadUsuarios>(); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).CarregarTbl(2); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(1); },
     [](vb::Form& f) { dynamic_cast<CadastroRegistro&>(f).USBtn_Click(3); }, false},
};

const std::string Alterado = TextoSemMarcacao(MsgRegistroAlterado);
const std::string ExclusaoRecusada = TextoSemMarcacao(MsgExclusaoRegistroAlterado);

// A saves 111, B then saves 222 from the form it opened before: B is told, nothing of B is
// written, and B's form shows A's row; B's next save, from the row as it is now, goes in.
TEST_F(OutroUsuario, SalvarDeUmaLinhaAlteradaDesdeALeituraERecusado) {
    for (const Tela& t : telas) {
        SCOPED_TRACE(t.nome);
        const std::string nome_de = std::string("SELECT ") + t.coluna + " FROM " + t.tabela + " WHERE " + t.chave + "=";
        vb::Form& f = t.abrir();
        t.carregar(f);
        outro(std::string("UPDATE ") + t.tabela + " SET " + t.coluna + "='Nome 111' WHERE " + t.chave + "=2");
        // Another row changed elsewhere is no reason to refuse.
        outro(std::string("UPDATE ") + t.tabela + " SET " + t.coluna + "='Outro' WHERE " + t.chave + "=1");
        caixa(f, "txtNome").Text("Nome 222");
        avisos();
        t.salvar(f);
        EXPECT_EQ(avisos(), (std::vector<std::string>{"Confirma as alterações?", Alterado}));
        EXPECT_EQ(um(nome_de + "2"), "Nome 111");
        EXPECT_EQ(caixa(f, "txtNome").Text(), "Nome 111");
        EXPECT_EQ(dynamic_cast<JanelaCadastro&>(f).Codigo(), 2);
        if (t.lista) {
            auto& g = dynamic_cast<CadastroLista&>(f).Grid();
            EXPECT_EQ(g.CellText(g.Row(), 0), "Nome 111");
        }

        caixa(f, "txtNome").Text("Nome 222");
        t.salvar(f);
        EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
        EXPECT_EQ(um(nome_de + "2"), "Nome 222");
        // Saved again, unchanged by anyone else since: the row the form keeps is the one saved.
        t.salvar(f);
        EXPECT_EQ(avisos().back(), "Alterações efetuadas com sucesso.");
        EXPECT_EQ(finais_, 0);
        f.Unload();
    }
}

TEST_F(OutroUsuario, ExclusaoDeUmaLinhaAlteradaDesdeALeituraERecusada) {
    for (const Tela& t : telas) {
        SCOPED_TRACE(t.nome);
        const std::string linha = std::string("SELECT * FROM ") + t.tabela + " WHERE " + t.chave + "=2";
        vb::Form& f = t.abrir();
        t.carregar(f);
        outro(std::string("UPDATE ") + t.tabela + " SET " + t.coluna + "='Renomeado' WHERE " + t.chave + "=2");
        avisos();
        t.excluir(f);
        auto ditos = avisos();
        ASSERT_FALSE(ditos.empty());
        if (t.lista) {
            // The row named as the user checked it.
            EXPECT_NE(ditos.back().find(" não foi efetuada porque o registro foi modificado por outro usuário depois "
                                        "que a lista foi exibida."),
                      std::string::npos)
                << ditos.back();
            EXPECT_TRUE(ditos.back().find("Lazer") != std::string::npos ||
                        ditos.back().find("Corrente") != std::string::npos)
                << ditos.back();
        } else {
            EXPECT_EQ(ditos.back(), ExclusaoRecusada);
            EXPECT_EQ(caixa(f, "txtNome").Text(), "Renomeado");
        }
        EXPECT_EQ(contar(linha), 1);
        // From the row as it is now, the deletion goes through.
        t.excluir(f);
        EXPECT_EQ(contar(linha), 0);
        EXPECT_EQ(finais_, 0);
        f.Unload();
    }
}

}  // namespace
}  // namespace fintaro
