// A register holding input not saved asks "Deseja salvar as alterações?" before it shows another
// record over it: the previous and next buttons, Localizar, and a row of the list registers
// opened (the main window opens no account into the register while it is open). Sim saves then moves,
// Não drops the typing then moves, Cancelar (or the box closed) stays with the typing. Unchanged
// registers move at once. Headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/registers/cadastro_testing.h"
#include "fintaro/registers/cadastros.h"
#include "fintaro/registers/listas.h"
#include "fintaro/registers/registros.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class MudarRegistro : public CadastroTest {
protected:
    void SetUp() override {
        CadastroTest::SetUp();
        sql("INSERT INTO tbl_tipos_contas (C_CODTCT, C_DESCRICAO) VALUES (1, 'Corrente')");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_CODTCT, C_NOME) VALUES (1, 1, 'Caixa'), (2, 1, 'Banco'), (3, 1, 'Cartão')");
    }
    int perguntas() {
        int n = 0;
        for (const auto& m : mensagens_) n += m.prompt == PerguntaSalvarAlteracoes;
        mensagens_.clear();
        return n;
    }
};

// The roads from account 2 to another one, and the account each reaches.
struct Caminho {
    const char* nome;
    std::int32_t destino;
    std::function<void(FCadContas&)> mudar;
};

const Caminho Caminhos[] = {
    {"anterior", 1, [](FCadContas& f) { f.USBtn_Click(5); }},
    {"próximo", 3, [](FCadContas& f) { f.USBtn_Click(6); }},
    {"Localizar", 1, [](FCadContas& f) {
         AoMostrarModal = [](vb::Form& lista) {
             auto& busca = static_cast<FFiltroContas&>(lista);
             busca.Pesquisar();
             auto& g = busca.GridConsulta();
             for (std::int32_t i = 0; i < g.ListCount(); ++i)
                 if (g.RowData(i) == 1) g.Row(i);
             g.DblClick.raise();
         };
         f.USBtn_Click(2);
         AoMostrarModal = nullptr;
     }},
};

struct Resposta {
    const char* nome;
    bool digita;          // a name typed over account 2's
    int resposta;         // the answer to the question (0: the box closed otherwise)
    bool muda;            // the register shows the other account
    const char* gravado;  // account 2's name afterwards
};

const Resposta Respostas[] = {
    {"sem alterações", false, 0, true, "Banco"},
    {"Sim", true, vb::vbYes, true, "Banco Novo"},
    {"Não", true, vb::vbNo, true, "Banco"},
    {"Cancelar", true, vb::vbCancel, false, "Banco"},
    {"caixa fechada sem resposta", true, 0, false, "Banco"},
};

TEST_F(MudarRegistro, CadaCaminhoParaOutroRegistroPerguntaAntes) {
    for (const Caminho& c : Caminhos)
        for (const Resposta& r : Respostas) {
            SCOPED_TRACE(std::string(c.nome) + " / " + r.nome);
            sql("UPDATE tbl_contas SET C_NOME='Banco' WHERE C_CODCTA=2");
            FCadContas::Mostrar();
            FCadContas* f = FCadContas::Instancia();
            ASSERT_TRUE(f && f->loaded());
            com::Ref<vb::Form> manter(f);
            f->CarregarTbl(2, false, nullptr);
            ASSERT_EQ(f->Codigo(), 2);
            if (r.digita) caixa(*f, "txtNome").Text("Banco Novo");
            mensagens_.clear();
            respostas_.clear();
            if (r.digita) responder({r.resposta});
            c.mudar(*f);
            t::pump();
            EXPECT_EQ(perguntas(), r.digita ? 1 : 0);
            ASSERT_TRUE(f->loaded());
            EXPECT_EQ(f->Codigo(), r.muda ? c.destino : 2);
            EXPECT_EQ(um("SELECT C_NOME FROM tbl_contas WHERE C_CODCTA=2"), r.gravado);
            if (r.muda) {
                EXPECT_EQ(caixa(*f, "txtNome").Text(),
                          um("SELECT C_NOME FROM tbl_contas WHERE C_CODCTA=" + std::to_string(c.destino)));
                EXPECT_FALSE(f->TemAlteracoes());
            } else {
                EXPECT_EQ(caixa(*f, "txtNome").Text(), "Banco Novo");
                EXPECT_TRUE(f->TemAlteracoes());
            }
            respostas_.clear();
            responder({vb::vbNo});
            f->USBtn_Click(4);
            EXPECT_FALSE(f->loaded());
            respostas_.clear();
            FCadContas::Soltar();
        }
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_contas"), "3");
}

// A row of the categories list opened over a name typed: the same question, and the list shows
// a name saved on the way as it now stands.
TEST_F(MudarRegistro, UmaLinhaDaListaAbertaSobreUmNomeDigitadoPerguntaAntes) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Luz')");
    struct Caso {
        const char* nome;
        int resposta;
        bool muda;
        const char* gravado;
    };
    const Caso casos[] = {
        {"Cancelar", vb::vbCancel, false, "Aluguel"},
        {"Não", vb::vbNo, true, "Aluguel"},
        {"Sim", vb::vbYes, true, "Aluguel novo"},
    };
    auto abrir = [](FCadCategorias& f, std::int32_t chave) {
        auto& g = f.Grid();
        for (std::int32_t i = 0; i < g.ListCount(); ++i)
            if (g.RowData(i) == chave) g.Row(i);
        f.Grid_DblClick();
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        sql("UPDATE tbl_categorias SET C_DESCRICAO='Aluguel' WHERE C_CODCAT=1");
        FCadCategorias::Mostrar();
        FCadCategorias* f = FCadCategorias::Instancia();
        ASSERT_TRUE(f);
        com::Ref<vb::Form> manter(f);
        abrir(*f, 1);
        ASSERT_EQ(f->Codigo(), 1);
        caixa(*f, "txtNome").Text("Aluguel novo");
        mensagens_.clear();
        responder({k.resposta});
        abrir(*f, 2);
        EXPECT_EQ(perguntas(), 1);
        EXPECT_EQ(f->Codigo(), k.muda ? 2 : 1);
        EXPECT_EQ(caixa(*f, "txtNome").Text(), k.muda ? "Luz" : "Aluguel novo");
        EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=1"), k.gravado);
        auto& g = f->Grid();
        bool listado = false;
        for (std::int32_t i = 0; i < g.ListCount(); ++i) listado |= g.CellText(i, 0) == k.gravado;
        EXPECT_TRUE(listado) << k.gravado;
        if (k.muda) EXPECT_EQ(g.RowData(g.Row()), 2);
        respostas_.clear();
        responder({vb::vbNo});
        f->USBtn_Click(3);
        EXPECT_FALSE(f->loaded());
        respostas_.clear();
        FCadCategorias::Soltar();
    }
}

// The list itself is no input of the record: rows marked for deletion, or the list read again
// with another user's rows, neither ask on the way to another row nor on the way out.
TEST_F(MudarRegistro, AsLinhasMarcadasOuRelidasDaListaNaoSaoAlteracoes) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Luz')");
    FCadCategorias::Mostrar();
    FCadCategorias* f = FCadCategorias::Instancia();
    ASSERT_TRUE(f);
    com::Ref<vb::Form> manter(f);
    auto& g = f->Grid();
    g.Row(0);
    f->Grid_DblClick();
    g.RowChecked(1, true);
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado')");
    f->CarregarGrid();
    EXPECT_FALSE(f->TemAlteracoes());
    mensagens_.clear();
    g.Row(1);
    f->Grid_DblClick();
    EXPECT_EQ(f->Codigo(), 2);
    g.RowChecked(0, true);
    f->USBtn_Click(3);
    EXPECT_FALSE(f->loaded());
    EXPECT_EQ(perguntas(), 0);
}

// The question on the program's own box (no answering hook): its three buttons are there to be
// pressed, and its letters answer it (a box without buttons could only be closed).
TEST_F(MudarRegistro, APerguntaNaCaixaDoProgramaTemSimNaoECancelar) {
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Luz')");
    FCadCategorias::Mostrar();
    FCadCategorias* f = FCadCategorias::Instancia();
    ASSERT_TRUE(f);
    com::Ref<vb::Form> manter(f);
    auto& g = f->Grid();
    g.Row(0);
    f->Grid_DblClick();
    caixa(*f, "txtNome").Text("Aluguel novo");
    vb::set_msgbox_hook({});
    std::vector<std::string> botoes;
    std::int16_t tecla = 0;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        botoes.clear();
        for (int i = 0; i < 3; ++i)
            if (caixa.button(i).Visible()) botoes.push_back(caixa.button(i).Caption());
        std::int16_t k = tecla;
        caixa.Form_KeyDown(k, 0);
    });
    struct Soltar {
        ~Soltar() { pelisk::frmMsg::set_shown_hook({}); }
    } soltar;
    tecla = 'C';
    f->Grid().Row(1);
    f->Grid_DblClick();
    EXPECT_EQ(botoes, (std::vector<std::string>{"&Sim", "&Não", "&Cancelar"}));
    EXPECT_EQ(f->Codigo(), 1);
    EXPECT_EQ(caixa(*f, "txtNome").Text(), "Aluguel novo");
    tecla = 'N';
    f->USBtn_Click(3);
    EXPECT_EQ(botoes.size(), 3u);
    EXPECT_FALSE(f->loaded());
    EXPECT_EQ(um("SELECT C_DESCRICAO FROM tbl_categorias WHERE C_CODCAT=1"), "Aluguel");
}

}  // namespace
}  // namespace fintaro::testing
