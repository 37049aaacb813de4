// The bin on a shared server that goes away in the middle: a delete into the bin and a restore
// from it whose link is lost (the server stopped, the link cut before its COMMIT, the COMMIT's
// answer lost, the server killed as the COMMIT was on its way). The person is asked, tries
// again, and the entry is either in the books or in the bin, whole, never both nor neither,
// and the action is done once. The test program's server, reached through a relay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

class QuedaNaLixeira : public LigacaoPerdidaTest<LancamentosTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        NomeUsuario = "Ana";
        LigacaoPerdidaTest::ligar("fintaro_entries");
    }
    void TearDown() override {
        lixeira::AposTravarItem = nullptr;
        NomeUsuario.clear();
        LigacaoPerdidaTest::TearDown();
    }
    // The entry's rows in the books and in the bin, and the bin's items, as text.
    struct Onde {
        Linhas livros, lixeira;
        std::vector<std::string> itens;
    };
    Onde onde(std::int32_t codfin) {
        const std::string c = std::to_string(codfin);
        Onde o;
        o.livros = linhas("SELECT 'f', C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT FROM tbl_financeiro WHERE C_CODFIN = " + c +
                          " UNION ALL SELECT 'd', C_CODFIN_COMP, C_DATA, C_HISTORICO, CAST(C_VALOR AS CHAR), C_CONCLUIDO FROM "
                          "tbl_financeiro_comp WHERE C_CODFIN = " + c);
        o.lixeira = linhas(
            "SELECT IF(l.C_TABELA = 'tbl_financeiro', 'f', 'd'), JSON_VALUE(l.C_VALORES, IF(l.C_TABELA = 'tbl_financeiro', "
            "'$.C_CODFIN', '$.C_CODFIN_COMP')), JSON_VALUE(l.C_VALORES, IF(l.C_TABELA = 'tbl_financeiro', '$.C_TIPO', "
            "'$.C_DATA')), JSON_VALUE(l.C_VALORES, IF(l.C_TABELA = 'tbl_financeiro', '$.C_CODCTA', '$.C_HISTORICO')), "
            "JSON_VALUE(l.C_VALORES, IF(l.C_TABELA = 'tbl_financeiro', '$.C_CODCON', '$.C_VALOR')), JSON_VALUE(l.C_VALORES, "
            "IF(l.C_TABELA = 'tbl_financeiro', '$.C_CODCAT', '$.C_CONCLUIDO')) FROM tbl_lixeira_linhas l WHERE l.C_TABELA IN "
            "('tbl_financeiro', 'tbl_financeiro_comp') AND JSON_VALUE(l.C_VALORES, '$.C_CODFIN') = " + c +
            " ORDER BY l.C_CODLIN");
        for (const auto& l : linhas("SELECT C_CODLIX FROM tbl_lixeira ORDER BY C_CODLIX")) o.itens.push_back(l[0]);
        return o;
    }
};

// Deleted into the bin and restored from it, each with its link lost one way: asked once, then
// the entry wholly in the bin as one item (nothing left in the books), then wholly back in the
// books with the bin empty; never in both, never in neither.
TEST_F(QuedaNaLixeira, TheEntryIsEitherInTheBooksOrInTheBinWhole) {
    for (Perda p : Perdas) {
        SCOPED_TRACE(nome(p));
        sql("DELETE FROM tbl_lixeira_linhas");
        sql("DELETE FROM tbl_lixeira");
        LancamentoLido lido;
        std::vector<ParcelaLancamento> ps;
        const std::int32_t codigo = aluguel_em_tres(lido, ps);
        const Onde antes = onde(codigo);
        ASSERT_EQ(antes.livros.size(), 4u);
        ASSERT_TRUE(antes.lixeira.empty());

        perder(p);
        EXPECT_EQ(ExcluirLancamento(codigo, lido, "FLanDespesas"), ResultadoExclusao::Excluido);
        EXPECT_EQ(perguntas_, 1);
        const Onde excluido = onde(codigo);
        EXPECT_TRUE(excluido.livros.empty());
        EXPECT_EQ(excluido.lixeira, antes.livros) << "the rows kept whole, once";
        ASSERT_EQ(excluido.itens.size(), 1u);

        perder(p);
        EXPECT_EQ(lixeira::RestaurarComReconexao(lixeira::Listar().at(0)),
                  lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(perguntas_, 1);
        const Onde restaurado = onde(codigo);
        EXPECT_EQ(restaurado.livros, antes.livros);
        EXPECT_TRUE(restaurado.lixeira.empty());
        EXPECT_TRUE(restaurado.itens.empty());
        EXPECT_EQ(finais_, 0);
    }
}

// The server killed in the middle of a restore, before its COMMIT: after its start nothing of
// the restore is there; the item is whole in the bin and restores then.
TEST_F(QuedaNaLixeira, ARestoreCutByTheServersDeathLeavesTheItemWhole) {
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps;
    const std::int32_t codigo = aluguel_em_tres(lido, ps);
    const Onde antes = onde(codigo);
    ASSERT_EQ(ExcluirLancamento(codigo, lido, "FLanDespesas"), ResultadoExclusao::Excluido);
    const Onde excluido = onde(codigo);
    ASSERT_EQ(excluido.itens.size(), 1u);
    resposta_ = vb::vbYes;
    lixeira::AposTravarItem = [] { ado::testing::PrivateServer::shared().server().Kill(); };
    ao_perguntar_ = [] {
        lixeira::AposTravarItem = nullptr;
        ReligarServidor();
    };
    EXPECT_EQ(lixeira::RestaurarComReconexao(lixeira::Listar().at(0)), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(perguntas_, 1);
    const Onde restaurado = onde(codigo);
    EXPECT_EQ(restaurado.livros, antes.livros);
    EXPECT_TRUE(restaurado.lixeira.empty());
    EXPECT_TRUE(restaurado.itens.empty());
}

}  // namespace
}  // namespace fintaro::testing
