// The budget over the categories' tree, on the private MariaDB server: a three-level tree with
// split entries, budgets on parents and on children. Every line's spent equals the server's sum
// of the parts (and of the rest of each row in its entry's category) over the category and
// everything under it; the month's totals count each entry once and each budget once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "fintaro/orcamento/gastos_por_categoria.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/orcamento/planejamento.h"
#include "fintaro/orcamento/previsao.h"
#include "platform/base/currency_text.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"

namespace fintaro::orcamento {
namespace {

using testing::reais;

constexpr std::int32_t Casa = testing::ArvCasa, Contas = testing::ArvContas, Luz = testing::ArvLuz,
                       Cinema = testing::ArvCinema;

// Each category with the sum, in month `mes` of 2027, of its own lines and of those of every
// category under it, summed by the server: the parts in their categories, what a row holds
// beyond its parts in its entry's.
std::string consulta_da_arvore(int tipo, int mes) {
    const std::string m = std::to_string(mes), t = std::to_string(tipo);
    return "WITH RECURSIVE sob (raiz, cat) AS (SELECT C_CODCAT, C_CODCAT FROM tbl_categorias UNION ALL "
           "SELECT s.raiz, c.C_CODCAT FROM sob s JOIN tbl_categorias c ON c.C_CODCAT_PAI = s.cat), "
           "l (cat, v) AS (SELECT p.C_CODCAT, p.C_VALOR FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON "
           "d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + t +
           " AND YEAR(d.C_DATA) = 2027 AND MONTH(d.C_DATA) = " + m +
           " UNION ALL SELECT f.C_CODCAT, d.C_VALOR - IFNULL((SELECT SUM(p.C_VALOR) FROM tbl_financeiro_partes p "
           "WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP), 0) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
           "f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO = " + t + " AND YEAR(d.C_DATA) = 2027 AND MONTH(d.C_DATA) = " + m +
           ") SELECT s.raiz, CAST(SUM(l.v) AS CHAR) FROM sob s JOIN l ON l.cat = s.cat GROUP BY s.raiz";
}

class OrcamentoArvore : public testing::OrcamentoTest {
protected:
    void SetUp() override {
        testing::OrcamentoTest::SetUp();
        testing::CasaEmArvore();
    }
};

TEST_F(OrcamentoArvore, EachLineSpentIsTheServersSumOverItsSubtreeAndTotalsCountEachEntryOnce) {
    const std::vector<Figuras> ano = FigurasDoAno(2027);
    for (int mes : {2, 3})
        for (Tipo t : {Tipo::Receita, Tipo::Despesa}) {
            std::map<std::int32_t, std::string> somas;
            for (const auto& l : linhas(consulta_da_arvore(static_cast<int>(t), mes))) somas[std::stoi(l[0])] = l[1];
            const Figuras& f = ano[static_cast<std::size_t>(mes - 1)];
            for (const Linha& l : f.linhas(t)) {
                auto s = somas.find(l.chave.categoria);
                EXPECT_EQ(vb::currency_decimal_text(l.realizado),
                          vb::currency_decimal_text(reais(s == somas.end() ? "0.00" : s->second.c_str())))
                    << l.nome << " mês " << mes << " tipo " << static_cast<int>(t);
            }
            const auto total = linhas("SELECT CAST(IFNULL(SUM(d.C_VALOR), 0) AS CHAR) FROM tbl_financeiro_comp d JOIN "
                                      "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE YEAR(d.C_DATA) = 2027 AND "
                                      "MONTH(d.C_DATA) = " + std::to_string(mes) +
                                      " AND f.C_TIPO = " + std::to_string(static_cast<int>(t)));
            EXPECT_EQ(f.totais(t).realizado, reais(total[0][0].c_str())) << "mês " << mes;
        }

    const Figuras& mar = ano[2];
    // By hand: Casa 700 + 120 + 80 + 1500 + 50 + 210 - 15 = 2645.
    EXPECT_EQ(mar.linha(Tipo::Despesa, Casa)->realizado, reais("2645.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, Casa)->proprio, reais("700.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, Contas)->realizado, reais("395.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, Contas)->profundidade, 1);
    EXPECT_EQ(mar.linha(Tipo::Despesa, Luz)->profundidade, 2);
    EXPECT_EQ(mar.linha(Tipo::Despesa, Luz)->pai, Contas);
    // Contas carried 250 - 190 of February, its child's light bill.
    EXPECT_EQ(mar.linha(Tipo::Despesa, Contas)->acumulado, reais("60.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, Contas)->restante, reais("-35.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, Contas)->nivel, Nivel::Estourado);
    EXPECT_EQ(mar.linha(Tipo::Despesa, Luz)->nivel, Nivel::Atencao);

    // Each budget once: Contas and Luz are inside Casa's, Cinema under an unbudgeted Lazer is not.
    EXPECT_TRUE(mar.linha(Tipo::Despesa, Luz)->coberta);
    EXPECT_TRUE(mar.linha(Tipo::Despesa, Contas)->coberta);
    EXPECT_FALSE(mar.linha(Tipo::Despesa, Cinema)->coberta);
    EXPECT_FALSE(mar.linha(Tipo::Despesa, Casa)->coberta);
    const Totais& td = mar.total_despesas;
    EXPECT_EQ(td.disponivel, reais("3450.00"));
    EXPECT_EQ(td.realizado, reais("2955.00"));
    EXPECT_EQ(td.restante, reais("495.00"));

    // The forecast's left to spend: Casa's 355, Alimentação's 150; Cinema is past its budget;
    // Lazer has none and only Cinema's spending, which is Cinema's.
    EXPECT_EQ(CalcularPrevisao(mar, {}, {}).a_gastar, reais("505.00"));
}

TEST_F(OrcamentoArvore, AParentsAverageIsOfWhatItsBudgetCounts) {
    const Dados d = LerDados(Mes{2027, 1}, Mes{2027, 12});
    Plano p = PlanoDoAno(d, Tipo::Despesa, 2027);
    EXPECT_GT(MediaDosUltimosMeses(p, 4, 3, d), 0);
    auto mes4 = [&](std::int32_t c) {
        for (const LinhaDoPlano& l : p.linhas)
            if (l.categoria.codigo == c) return l.meses[3];
        return vb::Currency{};
    };
    // February and March over three months: Casa (1690 + 2645) / 3, Contas (190 + 395) / 3.
    EXPECT_EQ(mes4(Casa), reais("1445.00"));
    EXPECT_EQ(mes4(Contas), reais("195.00"));
}

// The period's spending by category, and its chart: each category's total is the server's sum
// over it and everything under it, parts in their categories; the chart's bars are those totals,
// the first level apart from those under it, and its footer counts each entry once.
TEST_F(OrcamentoArvore, SpendingByCategoryOverAPeriodIsTheServersSumOverEachSubtree) {
    for (int tipo : {0, 1}) {
        SCOPED_TRACE(tipo);
        std::map<std::int32_t, std::string> somas;
        for (const auto& l : linhas(consulta_da_arvore(tipo, 3))) somas[std::stoi(l[0])] = l[1];
        const auto gastos = GastosPorCategoria(vb::DateSerial(2027, 3, 1), vb::DateSerial(2027, 3, 31), tipo);
        std::size_t com_soma = 0;
        for (const auto& [c, v] : somas) com_soma += reais(v.c_str()).scaled != 0;
        EXPECT_EQ(gastos.size(), com_soma);
        for (const GastoPorCategoria& g : gastos) {
            auto s = somas.find(g.codigo);
            ASSERT_NE(s, somas.end()) << g.caminho;
            EXPECT_EQ(vb::currency_decimal_text(g.total), vb::currency_decimal_text(reais(s->second.c_str())))
                << g.caminho;
        }
        const chart::Chart c = GraficoPorCategoria(gastos, "março/2027");
        ASSERT_EQ(c.labels.size(), gastos.size());
        ASSERT_EQ(c.series.size(), 2u);
        for (std::size_t i = 0; i < gastos.size(); ++i) {
            const double altura = std::max(0.0, gastos[i].total.to_double());
            EXPECT_EQ(c.series[gastos[i].nivel == 0 ? 0 : 1].values[i], altura) << gastos[i].caminho;
            EXPECT_EQ(c.series[gastos[i].nivel == 0 ? 1 : 0].values[i], 0.0) << gastos[i].caminho;
        }
        const auto total = linhas("SELECT CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f "
                                  "ON f.C_CODFIN = d.C_CODFIN WHERE d.C_DATA BETWEEN '2027-03-01' AND '2027-03-31' AND "
                                  "f.C_TIPO = " + std::to_string(tipo))[0][0];
        EXPECT_EQ(c.footer, "março/2027: total " + vb::Format(vb::Variant(reais(total.c_str())), "#,##0.00"));
    }
    // By hand: Casa's light under Contas, 80 + 210 - 15; the market's cleaning under Casa.
    const auto gastos = GastosPorCategoria(vb::DateSerial(2027, 3, 1), vb::DateSerial(2027, 3, 31));
    auto de = [&](std::int32_t c) {
        for (const GastoPorCategoria& g : gastos)
            if (g.codigo == c) return g;
        return GastoPorCategoria{};
    };
    EXPECT_EQ(de(Luz).total, reais("275.00"));
    EXPECT_EQ(de(Luz).nivel, 2);
    EXPECT_EQ(de(Casa).total, reais("2645.00"));
    EXPECT_EQ(de(Casa).proprio, reais("700.00"));
    EXPECT_EQ(de(testing::ArvLazer).total, reais("60.00"));
    // February alone: the period's bounds hold.
    EXPECT_EQ(GastosPorCategoria(vb::DateSerial(2027, 2, 1), vb::DateSerial(2027, 2, 28)).size(), 4u);
}

}  // namespace
}  // namespace fintaro::orcamento
