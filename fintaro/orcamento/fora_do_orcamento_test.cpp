// An account left out of the budget (a savings account's interest and fees): its entries leave
// the budget's kept sums when it is marked and come back when it is unmarked, every later save,
// change and delete of its entries counts as the mark says, and the kept sums always equal the
// full sum of the books made again from the rows (checked in SQL); the figures, the warnings'
// months and the forecast follow. And the budget rows an earlier version left behind a deleted
// category go at the next start, the window opening over them meanwhile.
#include <gtest/gtest.h>

#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/orcamento/previsao.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/data/connection.h"
#include "platform/user/user_testing.h"

namespace fintaro::orcamento {
namespace {

using testing::CatFreelance;
using testing::CatLazer;
using testing::CatMercado;
using testing::reais;
using Linhas = std::vector<std::vector<std::string>>;

constexpr std::int32_t Banco = 1, Poupanca = 4;

class ForaDoOrcamento : public testing::OrcamentoTest {
protected:
    // The kept sums, and the full sum of the books as the rebuild makes it: income and expense
    // rows of the accounts in the budget, by kind, category and month.
    Linhas mantidas() {
        return linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE "
                      "C_VALOR <> 0 ORDER BY 1, 2, 3, 4");
    }
    Linhas das_linhas() {
        return linhas("SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), CAST(SUM(d.C_VALOR) AS "
                      "CHAR) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN JOIN tbl_contas c "
                      "ON c.C_CODCTA = f.C_CODCTA WHERE f.C_TIPO IN (0, 1) AND c.C_FORA_ORCAMENTO = 0 AND d.C_DATA IS NOT "
                      "NULL GROUP BY 1, 2, 3, 4 HAVING SUM(d.C_VALOR) <> 0 ORDER BY 1, 2, 3, 4");
    }
    void conferir(const char* quando) {
        EXPECT_EQ(mantidas(), das_linhas()) << quando;
        EXPECT_TRUE(SomasMantidas(*ConexaoDb)) << quando;
    }
    void marcar(std::int32_t conta, bool fora) {
        Executar("UPDATE tbl_contas SET C_FORA_ORCAMENTO = ? WHERE C_CODCTA = ?",
                 {vb::Variant(fora ? 1 : 0), vb::Variant(conta)});
    }
};

TEST_F(ForaDoOrcamento, AnAccountMarkedOutLeavesTheBudgetsSumsAndEveryLaterChangeCountsAsTheMarkSays) {
    casa();
    // The savings: March's interest as Freelance income, a fee for Lazer, a transfer from the
    // bank (never counted anyway).
    const std::int32_t juros = lancar(0, Poupanca, CatFreelance, {{"2027-03-31", "12.34"}});
    lancar(1, Poupanca, CatLazer, {{"2027-03-15", "7.50"}});
    conferir("before");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Receita, CatFreelance)->realizado, reais("812.34"));
    const vb::Currency pagas_antes = LerDespesasDoMes(Mes{2027, 3}, {}).pagas;

    marcar(Poupanca, true);
    conferir("marked out");
    Figuras mar = FigurasDoMes(Mes{2027, 3});
    EXPECT_EQ(mar.linha(Tipo::Receita, CatFreelance)->realizado, reais("800.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, CatLazer)->realizado, reais("400.00"));
    EXPECT_EQ(LerDespesasDoMes(Mes{2027, 3}, {}).pagas, Subtrair(pagas_antes, reais("7.50")));

    // Saves on the account while it is out: nothing of theirs reaches the budget.
    const std::int32_t outra = lancar(1, Poupanca, CatMercado, {{"2027-04-02", "99.99"}, {"2027-05-02", "0.01"}});
    conferir("new entry out");
    Executar("UPDATE tbl_financeiro_comp SET C_VALOR = 100, C_DATA = '2027-06-02' WHERE C_CODFIN = ? AND C_DATA = "
             "'2027-04-02'",
             {vb::Variant(outra)});
    conferir("row changed out");
    // Moved to the bank: in; back to the savings: out again.
    Executar("UPDATE tbl_financeiro SET C_CODCTA = ? WHERE C_CODFIN = ?", {vb::Variant(Banco), vb::Variant(outra)});
    conferir("moved in");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 6}).linha(Tipo::Despesa, CatMercado)->realizado, reais("100.00"));
    Executar("UPDATE tbl_financeiro SET C_CODCTA = ? WHERE C_CODFIN = ?", {vb::Variant(Poupanca), vb::Variant(outra)});
    conferir("moved out");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 6}).linha(Tipo::Despesa, CatMercado)->realizado, reais("0.00"));
    Executar("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = ?", {vb::Variant(juros)});
    Executar("DELETE FROM tbl_financeiro WHERE C_CODFIN = ?", {vb::Variant(juros)});
    conferir("deleted out");

    // Back in: every entry of it counts again, to the cent.
    marcar(Poupanca, false);
    conferir("marked back in");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 6}).linha(Tipo::Despesa, CatMercado)->realizado, reais("100.00"));
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Despesa, CatLazer)->realizado, reais("407.50"));
    // A change of the account that leaves the mark moves nothing; the rebuild agrees.
    const Linhas antes = mantidas();
    Executar("UPDATE tbl_contas SET C_NOME = 'Poupança da casa' WHERE C_CODCTA = ?", {vb::Variant(Poupanca)});
    EXPECT_EQ(mantidas(), antes);
    marcar(Poupanca, true);
    ReconstruirSaldos(*ConexaoDb);
    conferir("rebuilt");
    // Without the kept sums (triggers dropped) the budget sums the rows alike.
    const Figuras mantida = FigurasDoMes(Mes{2027, 3});
    RemoverGatilhos(*ConexaoDb);
    EXPECT_FALSE(SomasMantidas(*ConexaoDb));
    const Figuras somada = FigurasDoMes(Mes{2027, 3});
    EXPECT_EQ(somada.total_despesas.realizado, mantida.total_despesas.realizado);
    EXPECT_EQ(somada.total_receitas.realizado, mantida.total_receitas.realizado);
    ManterSaldos(*ConexaoDb, true);
}

// Books of an earlier version (no mark, its triggers): the next start adds the column, every
// account in the budget, and makes this version's triggers and sums; a mark then set counts.
TEST_F(ForaDoOrcamento, BooksOfAnEarlierVersionGetTheMarkAtTheirNextStart) {
    casa();
    lancar(1, Poupanca, CatLazer, {{"2027-03-15", "7.50"}});
    RemoverGatilhos(*ConexaoDb);
    Executar("ALTER TABLE tbl_contas DROP COLUMN C_FORA_ORCAMENTO");
    Executar("ALTER TABLE tbl_alteracoes COMMENT = ''");
    VerificarVersaoDb();
    EXPECT_EQ(linhas("SELECT COUNT(*), SUM(C_FORA_ORCAMENTO) FROM tbl_contas"),
              linhas("SELECT COUNT(*), 0 FROM tbl_contas"));
    conferir("after the start");
    marcar(Poupanca, true);
    conferir("marked after the start");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Despesa, CatLazer)->realizado, reais("400.00"));
}

TEST_F(ForaDoOrcamento, OrphanedBudgetRowsGoAtTheNextStartAndTheWindowOpensOverThem) {
    casa();
    // An earlier version's delete of category 42, and of 43 of income: their rows stayed.
    Executar("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES (1, 42, 2027, 3, "
             "250, 1), (1, 42, 2027, 4, 250, 1), (0, 43, 2026, 12, 10, 0)");
    const Linhas dos_outros = linhas("SELECT COUNT(*) FROM tbl_orcamento WHERE C_CODCAT NOT IN (42, 43)");
    RestaurarServicosPadrao();
    servicos().InicializarFuncoes = [] {};
    vb::Date hoje = vb::DateSerial(2027, 3, 20);
    vb::set_clock_for_testing(&hoje);
    FOrcamento::Mostrar();
    win::testing::pump();
    FOrcamento* f = FOrcamento::Instancia();
    ASSERT_TRUE(f && f->loaded());
    EXPECT_EQ(f->FigurasAtuais().total_despesas.previsto, FigurasDoMes(Mes{2027, 3}).total_despesas.previsto);
    for (const LinhaDoPlano& l : f->PlanoAtual().linhas) EXPECT_NE(l.categoria.codigo, 42);
    f->Unload();
    vb::set_clock_for_testing(nullptr);

    VerificarVersaoDb();
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_orcamento WHERE C_CODCAT IN (42, 43)"), (Linhas{{"0"}}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_orcamento WHERE C_CODCAT NOT IN (42, 43)"), dos_outros);
    // A category made later under that key starts with no budget.
    Executar("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (42, 'Pets')");
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Despesa, 42)->previsto, reais("0.00"));
}

}  // namespace
}  // namespace fintaro::orcamento
