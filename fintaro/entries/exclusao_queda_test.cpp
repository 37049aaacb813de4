// Deletes and paid marks whose link to the server is lost: the entry's delete, the instalment
// grid's remove and paid state, and the main window's "Baixar lançamentos". The person is
// asked, tries again, and the action is done once, whether the server was stopped before it,
// the link broke before its COMMIT reached the server (which still holds the transaction) or
// the commit went through and only its answer was lost; "Não" ends the program with nothing
// changed. The test program's server, reached through a relay that cuts the link at those
// points.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

class QuedaNaExclusao : public LigacaoPerdidaTest<LancamentosTest> {
protected:
    void ligar() { LigacaoPerdidaTest::ligar("fintaro_entries"); }
    // An expense of three open instalments, as its screen reads it.
    std::int32_t parcelada(LancamentoLido& lido, std::vector<ParcelaLancamento>& ps) { return aluguel_em_tres(lido, ps); }
    std::string um(const std::string& consulta) {
        auto l = linhas(consulta);
        return l.empty() || l[0].empty() ? "-" : l[0][0];
    }
};

// The entry's delete: header and rows gone once, told as deleted (not "já excluído"), asked
// once, whichever way the link was lost.
TEST_F(QuedaNaExclusao, OLancamentoEExcluidoUmaVez) {
    ligar();
    for (Queda q : Quedas) {
        SCOPED_TRACE(nome(q));
        LancamentoLido lido, lido_do_outro;
        std::vector<ParcelaLancamento> ps;
        const std::int32_t outro = parcelada(lido_do_outro, ps);
        const std::int32_t codigo = parcelada(lido, ps);
        armar(q);
        EXPECT_EQ(ExcluirLancamento(codigo, lido, "FLanDespesas"), ResultadoExclusao::Excluido);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN=" + std::to_string(codigo)), "0");
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CODFIN=" + std::to_string(codigo)), "0");
        // The entry beside it untouched.
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CODFIN=" + std::to_string(outro)), "3");
    }
}

// The instalment grid: one row removed and another marked paid; the screen's copy of the entry
// follows each as stored, so the next action on it is not refused as "changed by another
// user".
TEST_F(QuedaNaExclusao, AGradeDeParcelasRemoveEMarcaUmaVez) {
    ligar();
    for (Queda q : Quedas) {
        SCOPED_TRACE(nome(q));
        LancamentoLido lido;
        std::vector<ParcelaLancamento> ps;
        const std::int32_t codigo = parcelada(lido, ps);
        const std::string deste = " WHERE C_CODFIN=" + std::to_string(codigo);
        armar(q);
        EXPECT_TRUE(ExcluirParcela(ps[0].codigo, lido));
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp" + deste), "2");
        EXPECT_EQ(lido.parcelas.count(ps[0].codigo), 0u);

        armar(q);
        EXPECT_TRUE(MarcarParcela(ps[1].codigo, true, lido));
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CONCLUIDO ORDER BY C_DATA) FROM tbl_financeiro_comp" + deste), "1,0");
        // The screen holds both as stored: marking the other one and taking the first back
        // go through.
        EXPECT_TRUE(MarcarParcela(ps[2].codigo, true, lido));
        EXPECT_TRUE(MarcarParcela(ps[1].codigo, false, lido));
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CONCLUIDO ORDER BY C_DATA) FROM tbl_financeiro_comp" + deste), "0,1");
        EXPECT_EQ(finais_, 0);
    }
}

// "Baixar lançamentos": every checked instalment paid in one go, none reported as changed by
// another user (a repeat of a batch that was committed would find them paid already).
TEST_F(QuedaNaExclusao, BaixarMarcaOLoteUmaVezSemAcusarOutroUsuario) {
    ligar();
    const std::string consulta = "SELECT tbl_financeiro_comp.* FROM tbl_financeiro_comp WHERE C_CONCLUIDO=0";
    for (Queda q : Quedas) {
        SCOPED_TRACE(nome(q));
        LancamentoLido lido;
        std::vector<ParcelaLancamento> ps;
        const std::int32_t codigo = parcelada(lido, ps);
        std::vector<std::pair<std::int32_t, LinhaLida>> marcadas;
        auto rs = Executar(consulta + " AND C_CODFIN=? ORDER BY C_DATA", {vb::Variant(codigo)});
        for (; !rs->EOF_(); rs->MoveNext())
            marcadas.emplace_back(CampoInteiro(*rs, "C_CODFIN_COMP"), LinhaLida(*rs));
        ASSERT_EQ(marcadas.size(), 3u);
        marcadas.pop_back();  // the last one stays open
        armar(q);
        EXPECT_EQ(BaixarParcelas("TPrincipal", consulta, marcadas), 0u);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CONCLUIDO ORDER BY C_DATA) FROM tbl_financeiro_comp WHERE C_CODFIN=" +
                     std::to_string(codigo)),
                  "1,1,0");
        EXPECT_EQ(finais_, 0);
    }
}

// "Não" ends the program as a lost link always did, each action left undone: nothing deleted,
// nothing marked.
TEST_F(QuedaNaExclusao, NaoEncerraSemMudarNada) {
    ligar();
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps;
    const std::int32_t codigo = parcelada(lido, ps);
    const LancamentoLido antes = lido;
    const std::string listagem = "SELECT * FROM tbl_financeiro_comp WHERE C_CONCLUIDO=0";
    auto rs = Executar(listagem + " AND C_CODFIN_COMP=?", {vb::Variant(ps[2].codigo)});
    const LinhaLida listada(*rs);
    resposta_ = vb::vbNo;
    const std::vector<std::pair<const char*, std::function<void()>>> acoes = {
        {"excluir o lançamento", [&] { ExcluirLancamento(codigo, lido, "FLanDespesas"); }},
        {"remover a parcela", [&] { ExcluirParcela(ps[0].codigo, lido); }},
        {"marcar a parcela", [&] { MarcarParcela(ps[1].codigo, true, lido); }},
        {"baixar", [&] { BaixarParcelas("TPrincipal", listagem, {{ps[2].codigo, listada}}); }},
    };
    int esperados = 0;
    for (const auto& [acao, fazer] : acoes) {
        SCOPED_TRACE(acao);
        FinalizarSemPerguntar.clear();
        armar(Queda::ServidorParado);
        EXPECT_THROW(fazer(), vb::Error);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, ++esperados);
        EXPECT_TRUE(lido == antes);
        ASSERT_TRUE(ConectarDb(false));
        EXPECT_EQ(um("SELECT CONCAT(COUNT(*), ' ', SUM(C_CONCLUIDO)) FROM tbl_financeiro_comp WHERE C_CODFIN=" +
                     std::to_string(codigo)),
                  "3 0");
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN=" + std::to_string(codigo)), "1");
    }
}

}  // namespace
}  // namespace fintaro::testing
