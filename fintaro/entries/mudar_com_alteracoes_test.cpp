// An entry form holding input not saved asks "Deseja salvar as alterações?" before it shows
// another entry over it, by every road: the previous and next buttons, Localizar, and a list
// (the main window's, the statement's) opening an entry into the form already open. Sim saves
// then moves, Não drops the typing then moves, Cancelar (or the box closed) stays with the
// typing. Unchanged forms move at once. Headless.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class MudarComAlteracoes : public AlteracoesNaoSalvasTest {
protected:
    void SetUp() override {
        AlteracoesNaoSalvasTest::SetUp();
        // Three expenses of one amount side by side, 21 in the middle; 30 an income between
        // them that the expense form's roads never reach.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(20, 1, 1, 2, 1, 0), (21, 1, 1, 2, 1, 0), (22, 1, 1, 2, 1, 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_HISTORICO) VALUES "
            "(20, '2024-03-01', 20, 'Vinte'), (21, '2024-03-02', 21, 'Vinte e um'), (22, '2024-03-03', 22, 'Vinte e dois')");
    }
    void TearDown() override {
        SelecionarLancamentoHook = nullptr;
        AlteracoesNaoSalvasTest::TearDown();
    }
    std::string historico(int codigo) {
        auto l = linhas("SELECT C_HISTORICO FROM tbl_financeiro_comp WHERE C_CODFIN=" + std::to_string(codigo));
        return l.empty() ? "<none>" : l[0][0];
    }
};

pelisk::USTextBoxEx& caixa(vb::Form& f, const char* nome) { return ctl<pelisk::USTextBoxEx>(f, nome); }

// The roads from entry 21 to another one, and the entry each reaches.
struct Caminho {
    const char* nome;
    std::int32_t destino;
    std::function<void(FLancamento&)> mudar;
};

const Caminho Caminhos[] = {
    {"anterior", 20, [](FLancamento& f) { f.USBtn_Click(5); }},
    {"próximo", 22, [](FLancamento& f) { f.USBtn_Click(6); }},
    {"Localizar", 20, [](FLancamento& f) {
         SelecionarLancamentoHook = [](std::int32_t) { return 20; };
         f.USBtn_Click(2);
     }},
    {"lista da janela principal", 22, [](FLancamento&) { AbrirLancamento(22, 1, 0, nullptr); }},
};

struct Resposta {
    const char* nome;
    bool digita;           // a history typed over entry 21's
    int resposta;          // the answer to the question (0: the box closed otherwise)
    bool muda;             // the form shows the other entry
    const char* gravado;   // entry 21's history afterwards
};

const Resposta Respostas[] = {
    {"sem alterações", false, 0, true, "Vinte e um"},
    {"Sim", true, vb::vbYes, true, "Conta de luz"},
    {"Não", true, vb::vbNo, true, "Vinte e um"},
    {"Cancelar", true, vb::vbCancel, false, "Vinte e um"},
    {"caixa fechada sem resposta", true, 0, false, "Vinte e um"},
};

TEST_F(MudarComAlteracoes, CadaCaminhoParaOutroLancamentoPerguntaAntes) {
    for (const Caminho& c : Caminhos)
        for (const Resposta& r : Respostas) {
            SCOPED_TRACE(std::string(c.nome) + " / " + r.nome);
            sql("UPDATE tbl_financeiro_comp SET C_HISTORICO='Vinte e um' WHERE C_CODFIN=21");
            FLanDespesasS& f = FLanDespesasS::Obter();
            f.CarregarTbl(21, true, nullptr);
            t::pump();
            ASSERT_EQ(f.CodigoAtual(), 21);
            if (r.digita) caixa(f, "txtHistorico").Text("Conta de luz");
            respostas_[PerguntaSalvarAlteracoes] = r.resposta;
            avisos();
            c.mudar(f);
            t::pump();
            EXPECT_EQ(perguntas(), r.digita ? 1 : 0);
            ASSERT_TRUE(f.loaded());
            EXPECT_EQ(f.CodigoAtual(), r.muda ? c.destino : 21);
            EXPECT_EQ(historico(21), r.gravado);
            if (r.muda) {
                EXPECT_EQ(caixa(f, "txtHistorico").Text(), historico(c.destino));
                EXPECT_FALSE(f.TemAlteracoes());
            } else {
                EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Conta de luz");
                EXPECT_TRUE(f.TemAlteracoes());
            }
            respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
            f.USBtn_Click(4);
            EXPECT_FALSE(f.loaded());
            SelecionarLancamentoHook = nullptr;
        }
    // Nothing else was stored on the way: the three entries and their amounts as they were.
    EXPECT_EQ(linhas("SELECT C_CODFIN, C_VALOR FROM tbl_financeiro_comp ORDER BY C_CODFIN"),
              (std::vector<std::vector<std::string>>{{"20", "20"}, {"21", "21"}, {"22", "22"}}));
}

// A save refused on Sim (no amount) keeps the form where it is, the balloon saying why; the
// entry the form shows opened again from a list over its typing asks nothing and keeps it.
TEST_F(MudarComAlteracoes, UmaGravacaoRecusadaOuOMesmoLancamentoMantemADigitacao) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.CarregarTbl(21, true, nullptr);
    t::pump();
    caixa(f, "txtHistorico").Text("Conta de luz");
    caixa(f, "txtValor").Text("0,00");
    respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
    avisos();
    f.USBtn_Click(6);
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(f.CodigoAtual(), 21);
    EXPECT_TRUE(UltimoBalao().visivel);
    EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Conta de luz");
    EXPECT_EQ(historico(21), "Vinte e um");

    const std::string valor = caixa(f, "txtValor").Text();
    AbrirLancamento(21, 1, 0, nullptr);
    t::pump();
    EXPECT_EQ(perguntas(), 0);
    EXPECT_EQ(f.CodigoAtual(), 21);
    EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Conta de luz");
    EXPECT_EQ(caixa(f, "txtValor").Text(), valor);

    // At the last entry of its type there is no next one: the typing stays, nothing asked.
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    f.USBtn_Click(6);
    ASSERT_EQ(f.CodigoAtual(), 22);
    EXPECT_EQ(perguntas(), 1);
    caixa(f, "txtHistorico").Text("Outra");
    avisos();
    f.USBtn_Click(6);
    EXPECT_EQ(perguntas(), 0);
    EXPECT_EQ(f.CodigoAtual(), 22);
    EXPECT_EQ(caixa(f, "txtHistorico").Text(), "Outra");
    f.USBtn_Click(4);
    EXPECT_FALSE(f.loaded());
}

// The simple form moving onto an entry saved in instalments hands it to the instalment form:
// that form, open with typing of its own, asks about it before it shows the entry.
TEST_F(MudarComAlteracoes, OFormularioDeParcelasAbertoComAlteracoesPerguntaAoReceberOLancamento) {
    despesas_vizinhas_parcelada_e_simples();
    FLanDespesas& p = FLanDespesas::Obter();
    p.Show();
    t::pump();
    caixa(p, "txtHistorico").Text("Parcelas digitadas");
    ASSERT_TRUE(p.TemAlteracoes());
    FLanDespesasS& s = FLanDespesasS::Obter();
    s.CarregarTbl(10, false, nullptr);
    s.Show();
    t::pump();
    respostas_[PerguntaSalvarAlteracoes] = vb::vbCancel;
    avisos();
    s.USBtn_Click(5);
    t::pump();
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(p.CodigoAtual(), 0);
    EXPECT_EQ(caixa(p, "txtHistorico").Text(), "Parcelas digitadas");
    // The simple form handed the entry on and cleared itself: it is shown again from there.
    s.CarregarTbl(10, false, nullptr);
    respostas_[PerguntaSalvarAlteracoes] = vb::vbNo;
    s.USBtn_Click(5);
    t::pump();
    EXPECT_EQ(perguntas(), 1);
    EXPECT_EQ(p.CodigoAtual(), 9);
    EXPECT_FALSE(p.TemAlteracoes());
    p.Unload();
    if (s.loaded()) s.Unload();
}

}  // namespace
}  // namespace fintaro::testing
