// A split entry with tags (its own and a part's) saved while the shared server goes away in the
// middle (stopped, the link cut before its COMMIT, the COMMIT's answer lost, the server killed
// as the COMMIT was on its way): after the restart and the person's "Sim", the entry, its
// parts and its tags are there once and whole; never an entry without its parts or tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/partes.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/queda_testing.h"

namespace fintaro::testing {
namespace {

class QuedaNoDesdobrado : public LigacaoPerdidaTest<LancamentosTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        ligar("fintaro_entries");
    }
    void TearDown() override {
        GravarComOLancamento = nullptr;
        LigacaoPerdidaTest::TearDown();
    }
};

TEST_F(QuedaNoDesdobrado, TheEntryItsPartsAndItsTagsAreSavedOnceAndWhole) {
    for (Perda p : Perdas) {
        SCOPED_TRACE(nome(p));
        for (const char* t : {"tbl_financeiro_partes", "tbl_financeiro_comp", "tbl_financeiro", "tbl_etiquetas"})
            sql(std::string("DELETE FROM ") + t);
        CabecalhoLancamento cab;
        cab.tipo = TipoDespesa;
        cab.conta = ContaBanco;
        cab.contato = Fornecedor;
        cab.categoria = CatAluguel;
        ParcelaLancamento linha;
        linha.data = "05/03/2026";
        linha.historico = "Mercado";
        linha.valor = vb::Currency::from_scaled(25000 * 100);
        std::vector<ParcelaLancamento> ps{linha};
        const std::vector<std::vector<Parte>> partes{
            {{CatAluguel, vb::Currency::from_scaled(21000 * 100), "comida", {}},
             {CatSalario, vb::Currency::from_scaled(4000 * 100), "obra", {"reforma"}}}};
        GravarComOLancamento = [&](const CabecalhoLancamento& c, const std::vector<ParcelaLancamento>& gravadas) {
            etiquetas::GravarDoLancamento(*ConexaoDb, c.codigo, {"mercado-do-mes"});
            GravarPartesDoLancamento({gravadas.at(0).codigo}, partes, {}, false);
        };
        perder(p);
        LancamentoLido lido;
        ASSERT_EQ(GravarLancamentoRepetindo("FLanDespesasS", cab, ps, GravacaoParcelas::PrimeiraDoLancamento, lido),
                  ResultadoGravacao::Gravado);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(linhas("SELECT COUNT(*), MIN(C_CODFIN) FROM tbl_financeiro"),
                  (std::vector<std::vector<std::string>>{{"1", std::to_string(cab.codigo)}}));
        EXPECT_EQ(linhas("SELECT p.C_CODCAT, p.C_VALOR, p.C_OBSERVACAO FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp "
                         "d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP ORDER BY p.C_ORDEM"),
                  (std::vector<std::vector<std::string>>{{"1", "210", "comida"}, {"2", "40", "obra"}}));
        EXPECT_EQ(linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ"),
                  (std::vector<std::vector<std::string>>{{"mercado-do-mes"}}));
        EXPECT_EQ(linhas("SELECT t.C_NOME FROM tbl_financeiro_partes_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = "
                         "l.C_CODETQ"),
                  (std::vector<std::vector<std::string>>{{"reforma"}}));
        EXPECT_EQ(contar("tbl_etiquetas"), 2);
    }
}

}  // namespace
}  // namespace fintaro::testing
