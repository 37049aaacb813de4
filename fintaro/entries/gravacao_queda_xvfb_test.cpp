// The lost link's question on a real X server: an entry's amount typed, Salvar clicked, the
// link ended by the server meanwhile; the program's own boxes come up and are answered with
// the keyboard ("Sim" to try again), and the amount typed is stored once. Without an X server
// it skips. PELISK_SCREENSHOTS names a folder for a screenshot of the question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/vb/intrinsics.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class LancamentosXvfbQueda : public LancamentosXvfbTest {};

TEST_F(LancamentosXvfbQueda, APerguntaDaLigacaoPerdidaNaTelaEOSimSalvaOValorDigitadoUmaVez) {
    despesas_vizinhas_parcelada_e_simples();
    auto& servidor = ado::testing::PrivateServer::shared();
    const std::string cs = servidor.connection_string("fintaro_entries");
    // The server ends the program's link halfway through the save (between the entry and its
    // row); trying again opens a new one.
    int tentativas = 0;
    AntesDasParcelas = [&] {
        if (++tentativas > 1) return;
        const std::string id = ConexaoDb->Execute("SELECT CONNECTION_ID()")->Fields(std::size_t{0}).Value().to_string();
        servidor.admin("KILL CONNECTION " + id);
    };
    religar_em(cs);
    // The program's own boxes, answered by the X server's keyboard.
    caixas_na_tela();
    std::vector<std::string>& caixas = caixas_;
    // Each box shown is answered a moment later by Enter (its first button has the keyboard:
    // "Sim", or "Ok"); the question is photographed first.
    const auto respondendo = responder_com_enter("queda_pergunta.png");

    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    auto& valor = ctl<pelisk::USTextBoxEx>(s, "txtValor");
    t::x_move_to(t::screen_point(valor.hWnd(), 8, 8));
    t::settle(60);
    t::xdo("click 1");
    t::settle(200);
    t::xdo("key ctrl+a");
    t::xdo("type --delay 30 '1.234,56'");
    t::settle(250);
    ASSERT_EQ(valor.Text(), "1.234,56");
    vb::Control& salvar = s.controls().Item("USBtn", 1);
    t::x_move_to(t::screen_point(salvar.hWnd(), 8, 8));
    t::settle(60);
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return caixas.size() >= 3; }, 30000)) << caixas.size();
    t::settle(300);
    // "Confirma as alterações?", the lost link's question, then the success.
    ASSERT_EQ(caixas.size(), 3u);
    EXPECT_NE(caixas[0].find("Confirma as alterações?"), std::string::npos) << caixas[0];
    EXPECT_NE(caixas[1].find("perdeu a conexão com o servidor de dados"), std::string::npos) << caixas[1];
    EXPECT_NE(caixas[2].find("Alterações efetuadas com sucesso."), std::string::npos) << caixas[2];
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(linhas("SELECT C_VALOR FROM tbl_financeiro_comp WHERE C_CODFIN=10"),
              (std::vector<std::vector<std::string>>{{"1234.56"}}));
    EXPECT_EQ(valor.Text(), "1.234,56");
    EXPECT_TRUE(s.loaded());
    s.Unload();
}

}  // namespace
}  // namespace fintaro::testing
