// The entry's history on a real X server through the sdl display at 1024x600, without a window
// manager and under openbox, by the keyboard alone: Alt+H on the single expense form opens it,
// newest first, naming the other computer that changed the amount; Alt+D undoes that change
// after the question, the undo itself shown as the newest change, and the form reads the entry
// again. PELISK_SCREENSHOTS names a folder for screenshots of each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/historico/FHistoricoLancamento.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class HistoricoXvfb : public LancamentosXvfbTest {
protected:
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
};

TEST_F(HistoricoXvfb, ByTheKeyboardTheOtherComputersChangeIsShownAndUndone) {
    despesas_vizinhas_parcelada_e_simples();
    IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
    // The amount of entry 10 changed on the other computer.
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_entries"));
    IdentificarSessao(*outro, "Bruno", "NOTEBOOK-QUARTO");
    const std::string antes = linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN = 10")[0][0];
    outro->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 777.77 WHERE C_CODFIN = 10");

    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    t::settle(300);
    na_tela(s);
    auto& botao = s.controls().Item("btnHistorico");
    win::RECT r{}, f{};
    win::GetWindowRect(botao.hWnd(), &r);
    win::GetWindowRect(s.hWnd(), &f);
    EXPECT_LE(r.right, f.right);
    EXPECT_LE(r.bottom, f.bottom);
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(s, "txtValor").Text(), "777,77");
    foto("historico_0_lancamento.png");

    // The history runs its own loop: what the person does in it comes from a timer, step by step.
    int passo = 0;
    std::vector<std::string> primeira, depois;
    bool pintada = false;
    const win::UINT_PTR vigia = win::SetTimer(win::HWND(), 0, 150, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        auto* h = static_cast<FHistoricoLancamento*>(FormularioAberto("FHistoricoLancamento"));
        if (passo == 0) {
            if (!h || win::GetActiveWindow() != h->hWnd()) return;
            auto& g = static_cast<pelisk::USFlexGrid&>(h->controls().Item("GridHistorico"));
            if (g.ListCount() == 0) return;
            passo = 1;
            t::settle(200);
            na_tela(*h);
            for (int c = 0; c < 6; ++c) primeira.push_back(g.CellText(0, c));
            pintada = g.Redraw();
            foto("historico_1_alteracoes.png");
            t::x_keys("alt+d");
        } else if (passo == 1) {
            if (!h || !h->Desfez()) return;
            passo = 2;
            auto& g = static_cast<pelisk::USFlexGrid&>(h->controls().Item("GridHistorico"));
            for (int c = 0; c < 6; ++c) depois.push_back(g.CellText(0, c));
            t::settle(200);
            foto("historico_2_desfeita.png");
            t::x_keys("alt+i");
        }
    });
    struct Parar {
        win::UINT_PTR id;
        ~Parar() { win::KillTimer(win::HWND{}, id); }
    } parar{vigia};
    t::x_keys("alt+h");
    ASSERT_TRUE(t::pump_until([&] { return passo == 2 && !FormularioAberto("FHistoricoLancamento"); }, 30000))
        << "stopped at step " << passo;
    ASSERT_EQ(primeira.size(), 6u);
    EXPECT_TRUE(pintada) << "the list holds the changes but is not painted: the person sees an empty window";
    EXPECT_EQ(primeira[1], "Valor");
    EXPECT_EQ(primeira[3], "777,77");
    EXPECT_EQ(primeira[4], "Bruno");
    EXPECT_EQ(primeira[5], "NOTEBOOK-QUARTO");
    // The question asked (and answered Sim) before the undo.
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_.back().prompt.find("Deseja desfazer esta alteração?"), std::string::npos)
        << mensagens_.back().prompt;
    // The undo is the newest change, made here.
    ASSERT_EQ(depois.size(), 6u);
    EXPECT_EQ(depois[2], "777,77");
    EXPECT_EQ(depois[4] + "@" + depois[5], "Ana@PC-SALA");
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN = 10")[0][0], antes);
    // The form reads the entry again: its amount is the old one, and a save goes through as
    // nothing changed since.
    t::settle(300);
    std::string texto = antes;
    texto[texto.find('.')] = ',';
    EXPECT_EQ(ctl<pelisk::USTextBoxEx>(s, "txtValor").Text(), texto);
    foto("historico_3_relido.png");
}

}  // namespace
}  // namespace fintaro::testing
