// Every read on the lost link's road: a read whose link is lost (the main window refreshed, its
// list of another period, a register or the statement opened, the list of imports to undo; a
// report reads through the same connection) asks to try again and, tried again, reads what it was to read; the program ends only when
// the person says so, and what a form holds stays on it. A look in the background waits quietly.
// A frozen link is told once the remote limit has passed, with the same question.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fintaro/importacao/importacao.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/telas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

class LeiturasQueda : public LigacaoPerdidaTest<ProgramaTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        win::testing::reset_window_manager();
        RegistrarControles();
        InstalarPrincipal();
        hoje_ = vb::DateSerial(2026, 3, 5);
        vb::set_clock_for_testing(&hoje_);
        abrir_base("fintaro_leituras");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        ConexaoDb->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Fornecedor', 2)");
        // Three open expenses of this month, one due in four months (past the list's 30 days).
        for (const char* dia : {"2026-03-01", "2026-03-10", "2026-03-20", "2026-07-01"}) {
            ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCON) VALUES (1, 1, 2)");
            ConexaoDb->Execute(std::string("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_HISTORICO) "
                                           "VALUES (LAST_INSERT_ID(), '") + dia + "', 10, 'Conta')");
        }
        ligar("fintaro_leituras");
    }
    void TearDown() override {
        FecharTodos();
        vb::set_clock_for_testing(nullptr);
        telas() = TelasPrincipal{};
        LimiteRespostaRemota = 10;
        LigacaoPerdidaTest::TearDown();
        win::testing::reset_window_manager();
    }
    TPrincipal& abrir() {
        TPrincipal& p = TPrincipal::Obter();
        p.Show();
        win::testing::pump();
        return p;
    }
    static int linhas(TPrincipal& p) { return p.GridLancamentos()->ListCount(); }
    std::size_t perguntas_de_leitura() const {
        std::size_t n = 0;
        for (const auto& m : mensagens_)
            if (m.prompt.find("perdeu a conexão com o servidor de dados ao ler as informações") != std::string::npos) ++n;
        return n;
    }
    vb::Date hoje_;
};

TEST_F(LeiturasQueda, EachReadWhoseLinkIsLostAsksOnceAndReadsWhenTriedAgain) {
    TPrincipal& p = abrir();
    ASSERT_EQ(linhas(p), 3);
    struct Leitura {
        const char* nome;
        std::function<void()> fazer;
        std::function<bool()> leu;
    };
    std::size_t lotes = 99;
    const Leitura leituras[] = {
        {"a janela principal atualizada", [&] { p.InicializarFuncoes(); }, [&] { return linhas(p) == 3; }},
        {"Todo Período", [&] { p.USBtn_Click(4); }, [&] { return linhas(p) == 4; }},
        {"o cadastro de contas aberto numa conta", [&] { telas().CarregarConta(1, &p); },
         [] { return TelaCarregada("FCadContas"); }},
        {"o demonstrativo financeiro", [&] { p.Ribbon_ButtonClick(7, 0, 0); },
         [] { return TelaCarregada("FLanDemonstrativoFinanceiro"); }},
        {"a lista de importações a desfazer", [&] { lotes = importacao::lotes(*ConexaoDb, 1).size(); },
         [&] { return lotes == 0; }},
    };
    for (const Leitura& l : leituras) {
        SCOPED_TRACE(l.nome);
        mensagens_.clear();
        armar(Queda::RedeFora);
        l.fazer();
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(perguntas_de_leitura(), 1u);
        EXPECT_EQ(finais_, 0);
        EXPECT_TRUE(FinalizarSemPerguntar.empty());
        EXPECT_TRUE(l.leu());
        for (const char* tela : {"FCadContas", "FLanDemonstrativoFinanceiro"})
            if (telas().telas.count(tela) && TelaCarregada(tela)) {
                for (vb::Form* f : vb::Forms())
                    if (f->Name() == tela) {
                        f->Unload();
                        break;
                    }
            }
    }
    // "Não": the program ends, as it always did on a lost link, because the person said so.
    resposta_ = vb::vbNo;
    armar(Queda::RedeFora);
    p.USBtn_Click(4);
    EXPECT_EQ(finais_, 1);
    FinalizarSemPerguntar.clear();
}

// The road: an entry form holding 44,00, the server stopped, "Todo Período" clicked, the
// server started, Sim: the program goes on, the form still holds 44,00, and saving stores it once.
TEST_F(LeiturasQueda, WhatWasTypedStaysWhileAReadWaitsForTheServer) {
    TPrincipal& p = abrir();
    AbrirTela("FLanDespesasS", &p, false);
    vb::Form* form = nullptr;
    for (vb::Form* f : vb::Forms())
        if (f->Name() == "FLanDespesasS") form = f;
    ASSERT_NE(form, nullptr);
    auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(form->controls().Item("txtValor"));
    dynamic_cast<pelisk::USTextBoxEx&>(form->controls().Item("txtData")).Text("05/03/2026");
    valor.Text("44,00");
    armar(Queda::ServidorParado);
    p.USBtn_Click(4);
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(linhas(p), 4);
    ASSERT_TRUE(TelaCarregada("FLanDespesasS"));
    EXPECT_EQ(valor.Text(), "44,00");
}

// The main window's look in the background with the network down asks nothing and ends nothing;
// once the network is back, the next look finds the other computer's change.
TEST_F(LeiturasQueda, TheLookInTheBackgroundWaitsQuietly) {
    TPrincipal& p = abrir();
    armar(Queda::RedeFora);
    p.ConferirLivros();
    EXPECT_EQ(perguntas_, 0);
    EXPECT_EQ(finais_, 0);
    relay_.fora = false;
    ado::Connection outra;
    outra.Open(ado::testing::PrivateServer::shared().connection_string("fintaro_leituras"));
    outra.Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 77 WHERE C_DATA = '2026-03-10'");
    p.ConferirLivros();
    bool viu = false;
    for (int r = 0; r < linhas(p); ++r)
        for (int c = 0; c < p.GridLancamentos()->Cols(); ++c)
            viu = viu || p.GridLancamentos()->CellText(r, c) == "-77";
    EXPECT_TRUE(viu);
    EXPECT_EQ(perguntas_, 0);
}

// A frozen link (nothing comes back) is told once the remote limit has passed, with the same
// question; tried again, the read is made on a new link.
TEST_F(LeiturasQueda, AFrozenLinkIsToldWithTheQuestionOnceTheLimitHasPassed) {
    EXPECT_EQ(LimiteRespostaRemota, 10);
    EXPECT_EQ(ConexaoDb->CommandTimeout, 10);
    LimiteRespostaRemota = 2;
    ligar("fintaro_leituras");
    EXPECT_EQ(ConexaoDb->CommandTimeout, 2);
    TPrincipal& p = abrir();
    ao_perguntar_ = [this] { relay_.congelado = false; };
    relay_.congelado = true;
    p.USBtn_Click(4);
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(linhas(p), 4);
}

}  // namespace
}  // namespace fintaro::testing
