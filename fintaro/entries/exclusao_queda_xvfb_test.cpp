// The lost link's question for a delete, on a real X server: an entry shown, the server
// stopped, "Excluir" clicked, the server started again while the question is read; the program's own boxes come up and are answered
// with the keyboard ("Sim" to the delete, "Sim" to try again), and the entry is deleted once,
// the form going on to its neighbour. Without an X server it skips. PELISK_SCREENSHOTS names a
// folder for a screenshot of the question.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/queda_testing.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class LancamentosXvfbExclusaoQueda : public LancamentosXvfbTest {};

TEST_F(LancamentosXvfbExclusaoQueda, APerguntaDaExclusaoSemLigacaoNaTelaEOSimExcluiUmaVez) {
    despesas_vizinhas_parcelada_e_simples();
    auto& servidor = ado::testing::PrivateServer::shared();
    const std::string cs = servidor.connection_string("fintaro_entries");
    religar_em(cs);
    caixas_na_tela();
    std::vector<std::string>& caixas = caixas_;
    const auto respondendo = responder_com_enter("queda_exclusao_pergunta.png", [&] {
        // The server back while the person reads the question.
        servidor.server().Start();
        return servidor.server().WaitUntilReady(std::chrono::seconds(60));
    });

    FLanDespesasS& s = FLanDespesasS::Obter();
    s.Show();
    s.CarregarTbl(10, false, nullptr);
    ASSERT_TRUE(t::wait_shown(s.hWnd()));
    // The server stops while the entry is on the screen.
    servidor.server().Stop();
    clicar(s.controls().Item("USBtn", 3));
    const bool respondido = t::pump_until([&] { return caixas.size() >= 2 && respondidas_ >= 2; }, 60000);
    ASSERT_NO_FATAL_FAILURE(ReligarServidor());
    ASSERT_TRUE(respondido) << caixas.size();
    t::settle(500);
    // The delete's own question, then the lost link's, in words of an action.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_NE(caixas[0].find("Confirma a exclusão"), std::string::npos) << caixas[0];
    EXPECT_NE(caixas[1].find("perdeu a conexão com o servidor de dados e a operação solicitada"), std::string::npos)
        << caixas[1];
    EXPECT_EQ(religacoes_, 1);
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(contar("tbl_financeiro WHERE C_CODFIN=10"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp WHERE C_CODFIN=10"), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp WHERE C_CODFIN=9"), 2);
    EXPECT_TRUE(s.loaded());
    s.Unload();
}

}  // namespace
}  // namespace fintaro::testing
