// The entries' own roads leave their changes in the history, each in its own transaction: the
// forms' save (header and rows), the instalment grid's instant paid mark and the main window's
// "Baixar lançamentos"; a new entry is no change, and a save another user's change refused
// leaves none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "platform/data/connection.h"

namespace fintaro::testing {
namespace {

class HistoricoCaminhos : public LancamentosTest {
protected:
    void SetUp() override {
        LancamentosTest::SetUp();
        IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
    }
    // The history as stored, oldest first: row (or "-"), column, before, after, who@where.
    std::vector<std::string> guardado() {
        std::vector<std::string> out;
        for (const auto& l : linhas("SELECT IF(C_CODFIN_COMP IS NULL, '-', 'p'), C_CAMPO, IFNULL(C_ANTES, 'NULL'), "
                                    "IFNULL(C_DEPOIS, 'NULL'), CONCAT(C_USUARIO, '@', C_COMPUTADOR) FROM "
                                    "tbl_financeiro_historico ORDER BY C_CODHIS"))
            out.push_back(l[0] + "|" + l[1] + "|" + l[2] + "|" + l[3] + "|" + l[4]);
        return out;
    }
    std::int32_t parcelada(LancamentoLido& lido, std::vector<ParcelaLancamento>& ps, CabecalhoLancamento& cab) {
        cab.tipo = TipoDespesa;
        cab.conta = ContaBanco;
        cab.contato = Fornecedor;
        cab.categoria = CatAluguel;
        ps.clear();
        for (const char* data : {"05/03/2026", "05/04/2026"}) {
            ParcelaLancamento p;
            p.data = data;
            p.historico = "Aluguel";
            p.valor = vb::Currency::from_scaled(1234'5600);
            ps.push_back(p);
        }
        EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Gravado);
        return cab.codigo;
    }
};

TEST_F(HistoricoCaminhos, EachRoadOfTheEntriesKeepsItsChanges) {
    LancamentoLido lido;
    std::vector<ParcelaLancamento> ps;
    CabecalhoLancamento cab;
    const std::int32_t codigo = parcelada(lido, ps, cab);
    EXPECT_TRUE(guardado().empty()) << "a new entry is no change";

    // The form's save: the category, the contact taken out, one row's amount and description.
    cab.categoria = CatSalario;
    cab.contato.reset();
    ps[1].valor = vb::Currency::from_scaled(1300'0000);
    ps[1].historico = "Aluguel reajustado";
    ASSERT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Gravado);
    EXPECT_EQ(guardado(), (std::vector<std::string>{
                              "-|C_CODCON|" + std::to_string(Fornecedor) + "|NULL|Ana@PC-SALA",
                              "-|C_CODCAT|" + std::to_string(CatAluguel) + "|" + std::to_string(CatSalario) + "|Ana@PC-SALA",
                              "p|C_VALOR|1234.56|1300.00|Ana@PC-SALA",
                              "p|C_HISTORICO|Aluguel|Aluguel reajustado|Ana@PC-SALA",
                          }));

    // The instalment grid's button: the first row paid at once.
    sql("DELETE FROM tbl_financeiro_historico");
    ASSERT_TRUE(MarcarParcela(ps[0].codigo, true, lido));
    EXPECT_EQ(guardado(), std::vector<std::string>{"p|C_CONCLUIDO|0|1|Ana@PC-SALA"});

    // "Baixar lançamentos": the second row paid from the main window's list.
    sql("DELETE FROM tbl_financeiro_historico");
    const std::string consulta = "SELECT tbl_financeiro_comp.* FROM tbl_financeiro_comp WHERE C_CONCLUIDO=0";
    std::vector<std::pair<std::int32_t, LinhaLida>> marcadas{{ps[1].codigo, lido.parcelas.at(ps[1].codigo)}};
    EXPECT_EQ(BaixarParcelas("TPrincipal", consulta, marcadas), 0u);
    EXPECT_EQ(guardado(), std::vector<std::string>{"p|C_CONCLUIDO|0|1|Ana@PC-SALA"});

    // A save refused because another user changed the entry since it was read writes nothing
    // of its own: only the other user's change is kept.
    sql("DELETE FROM tbl_financeiro_historico");
    sql("UPDATE tbl_financeiro SET C_CODCTA = " + std::to_string(ContaCaixa) + " WHERE C_CODFIN = " + std::to_string(codigo));
    cab.categoria = CatAluguel;
    EXPECT_EQ(GravarLancamento(cab, ps, GravacaoParcelas::PorChave, lido), ResultadoGravacao::Alterado);
    EXPECT_EQ(guardado(), std::vector<std::string>{"-|C_CODCTA|" + std::to_string(ContaBanco) + "|" +
                                                   std::to_string(ContaCaixa) + "|Ana@PC-SALA"});
}

}  // namespace
}  // namespace fintaro::testing
