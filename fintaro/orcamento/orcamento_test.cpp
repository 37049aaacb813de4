// The budget's figures against the program's database on the private MariaDB server: planned
// beside what the books hold for every category and month of a household's year (instalments
// in their own month, card purchases in the month bought, transfers and invoice payments never),
// carry-over across months and a year's end, the warnings at 80 % and 100 %, the month's
// forecast against a table made by hand, the three ways of filling the plan, and two computers
// typing the budget at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "fintaro/orcamento/avisos.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/orcamento/planejamento.h"
#include "fintaro/orcamento/previsao.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "platform/base/currency_text.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"

namespace fintaro::orcamento {
namespace {

using testing::reais;
using testing::CatFreelance;
using testing::CatLazer;
using testing::CatMercado;
using testing::CatTransporte;
using testing::ContaCartao;

std::string texto(vb::Currency c) { return vb::currency_decimal_text(c); }

class Orcamento : public testing::OrcamentoTest {};

TEST_F(Orcamento, PlannedAndSpentAreTheBooksSumsForEveryCategoryAndMonth) {
    casa();
    // What the books hold, summed here by the server apart from the budget's own statement:
    // every income and expense row by its entry's category and month, transfers left out.
    std::map<std::tuple<int, int, int>, std::string> somas;
    for (const auto& l : linhas("SELECT f.C_TIPO, IFNULL(f.C_CODCAT, 0), MONTH(d.C_DATA), CAST(SUM(d.C_VALOR) AS CHAR) "
                                "FROM tbl_financeiro f, tbl_financeiro_comp d WHERE d.C_CODFIN = f.C_CODFIN AND "
                                "YEAR(d.C_DATA) = 2027 AND f.C_TIPO <> 2 GROUP BY 1, 2, 3"))
        somas[{std::stoi(l[0]), std::stoi(l[1]), std::stoi(l[2])}] = l[3];
    const std::vector<Figuras> ano = FigurasDoAno(2027);
    ASSERT_EQ(ano.size(), 12u);
    std::size_t vistas = 0;
    for (const Figuras& f : ano)
        for (Tipo t : {Tipo::Receita, Tipo::Despesa}) {
            vb::Currency total;
            for (const Linha& l : f.linhas(t)) {
                auto s = somas.find({static_cast<int>(t), l.chave.categoria, f.mes.mes});
                const std::string esperado = s == somas.end() ? "0.00" : s->second;
                EXPECT_EQ(texto(l.realizado), texto(reais(esperado.c_str())))
                    << l.nome << " " << TextoDoMes(f.mes) << " tipo " << static_cast<int>(t);
                vistas += s != somas.end();
                total = Somar(total, l.realizado);
            }
            EXPECT_EQ(total, f.totais(t).realizado);
        }
    EXPECT_EQ(vistas, somas.size()) << "a sum of the books with no line of the budget";

    // The months by hand: the card's purchases in the month bought, its refund taken off, the
    // invoice's payment and the transfer to the savings nowhere.
    const Figuras& jan = ano[0];
    const Figuras& fev = ano[1];
    const Figuras& mar = ano[2];
    EXPECT_EQ(jan.linha(Tipo::Despesa, CatMercado)->realizado, reais("763.05"));
    EXPECT_EQ(fev.linha(Tipo::Despesa, CatMercado)->realizado, reais("620.00"));
    EXPECT_EQ(mar.linha(Tipo::Despesa, CatLazer)->realizado, reais("400.00"));
    EXPECT_EQ(fev.total_despesas.realizado, reais("2120.00"));
    EXPECT_EQ(mar.total_receitas.realizado, reais("5800.00"));
    // The fee without a category has a line of its own, with nothing planned.
    const Linha* sem = mar.linha(Tipo::Despesa, 0);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(sem->nome, NomeSemCategoria);
    EXPECT_EQ(sem->realizado, reais("25.90"));
    EXPECT_EQ(sem->nivel, Nivel::SemOrcamento);
    EXPECT_EQ(jan.linha(Tipo::Despesa, 0), nullptr);
    // Instalments each in their own month, the last one in January of the next year.
    EXPECT_EQ(ano[10].linha(Tipo::Despesa, CatTransporte)->realizado, reais("300.00"));
    EXPECT_EQ(ano[11].linha(Tipo::Despesa, CatTransporte)->realizado, reais("300.00"));
    EXPECT_EQ(FigurasDoMes(Mes{2028, 1}).linha(Tipo::Despesa, CatTransporte)->realizado, reais("300.00"));
    // Planned as typed, every category in both kinds.
    EXPECT_EQ(mar.linha(Tipo::Despesa, CatAluguel)->previsto, reais("1500.00"));
    EXPECT_EQ(mar.linha(Tipo::Receita, CatSalario)->previsto, reais("5000.00"));
    EXPECT_EQ(mar.linha(Tipo::Receita, CatMercado)->previsto, reais("0.00"));
    EXPECT_EQ(mar.despesas.size(), 7u);  // six categories and the one without
    EXPECT_EQ(mar.total_despesas.previsto, reais("2800.00"));
}

TEST_F(Orcamento, CategoriesComeInTheTreesOrderEachByItsPath) {
    casa();
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (900, 'Casa')");
    ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = 900 WHERE C_CODCAT = " + std::to_string(CatMercado));
    ConexaoDb->Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = " + std::to_string(CatMercado) +
                       " WHERE C_CODCAT = " + std::to_string(CatLazer));
    const Dados d = LerDados(Mes{2027, 1}, Mes{2027, 12});
    std::vector<std::string> nomes;
    for (const Categoria& c : d.categorias) nomes.push_back(c.nome);
    const auto casa = std::find(nomes.begin(), nomes.end(), "Casa");
    ASSERT_NE(casa, nomes.end());
    ASSERT_LT(casa + 2, nomes.end());
    EXPECT_EQ(*(casa + 1), "Casa: Mercado");
    EXPECT_EQ(*(casa + 2), "Casa: Mercado: Lazer");
    EXPECT_NE(std::find(nomes.begin(), nomes.end(), "Transporte"), nomes.end());
    // The month's lines name them the same way.
    const std::vector<Figuras> ano = FigurasDoAno(2027);
    int vistas = 0;
    for (const Linha& l : ano.at(0).linhas(Tipo::Despesa))
        if (l.chave.categoria == CatLazer) {
            EXPECT_EQ(l.nome, "Casa: Mercado: Lazer");
            ++vistas;
        }
    EXPECT_EQ(vistas, 1);
}

TEST_F(Orcamento, CarryOverRunsAcrossMonthsAndTheYearsEnd) {
    casa();
    struct Caso {
        Mes mes;
        std::int32_t categoria;
        const char *acumulado, *disponivel, *realizado, *restante;
        Nivel nivel;
    };
    // Mercado: December 2026 overspent by 100,00, which January's 800,00 loses; January
    // overspent again, February near its end, then what is left grows month by month and
    // December's rest reaches January 2028, whose months (no row yet) carry on as 2027's did.
    const Caso casos[] = {
        {{2026, 12}, CatMercado, "0.00", "600.00", "700.00", "-100.00", Nivel::Estourado},
        {{2027, 1}, CatMercado, "-100.00", "700.00", "763.05", "-63.05", Nivel::Estourado},
        {{2027, 2}, CatMercado, "-63.05", "736.95", "620.00", "116.95", Nivel::Atencao},
        {{2027, 3}, CatMercado, "116.95", "916.95", "570.10", "346.85", Nivel::Livre},
        {{2027, 4}, CatMercado, "346.85", "1146.85", "0.00", "1146.85", Nivel::Livre},
        {{2027, 12}, CatMercado, "6746.85", "7546.85", "0.00", "7546.85", Nivel::Livre},
        {{2028, 1}, CatMercado, "7546.85", "7546.85", "0.00", "7546.85", Nivel::Livre},
        {{2028, 2}, CatMercado, "7546.85", "7546.85", "0.00", "7546.85", Nivel::Livre},
        // Lazer: a refund on the card gives back to March what it took.
        {{2027, 1}, CatLazer, "0.00", "300.00", "200.00", "100.00", Nivel::Livre},
        {{2027, 2}, CatLazer, "100.00", "400.00", "0.00", "400.00", Nivel::Livre},
        {{2027, 3}, CatLazer, "400.00", "700.00", "400.00", "300.00", Nivel::Livre},
        // Transporte carries nothing: each month stands on its own.
        {{2027, 3}, CatTransporte, "0.00", "200.00", "150.00", "50.00", Nivel::Livre},
        {{2027, 4}, CatTransporte, "0.00", "200.00", "0.00", "200.00", Nivel::Livre},
        {{2027, 11}, CatTransporte, "0.00", "200.00", "300.00", "-100.00", Nivel::Estourado},
        {{2028, 1}, CatTransporte, "0.00", "0.00", "300.00", "-300.00", Nivel::SemOrcamento},
        // Exactly all of it spent is the warning, not past the budget.
        {{2027, 2}, CatAluguel, "0.00", "1500.00", "1500.00", "0.00", Nivel::Atencao},
    };
    for (const Caso& c : casos) {
        const Figuras f = FigurasDoMes(c.mes);
        const Linha* l = f.linha(Tipo::Despesa, c.categoria);
        ASSERT_NE(l, nullptr);
        const std::string onde = l->nome + " " + TextoDoMes(c.mes);
        EXPECT_EQ(l->acumulado, reais(c.acumulado)) << onde;
        EXPECT_EQ(l->disponivel, reais(c.disponivel)) << onde;
        EXPECT_EQ(l->realizado, reais(c.realizado)) << onde;
        EXPECT_EQ(l->restante, reais(c.restante)) << onde;
        EXPECT_EQ(l->nivel, c.nivel) << onde;
    }
    // The year read at once gives the same as month by month.
    const std::vector<Figuras> ano = FigurasDoAno(2027);
    for (int m = 1; m <= 12; ++m) {
        const Linha* a = ano[static_cast<std::size_t>(m - 1)].linha(Tipo::Despesa, CatMercado);
        EXPECT_EQ(a->disponivel, FigurasDoMes(Mes{2027, m}).linha(Tipo::Despesa, CatMercado)->disponivel) << m;
    }
    // A month that stops carrying breaks the chain there: April's rest stays in April.
    orcar(Tipo::Despesa, CatMercado, Mes{2027, 4}, "800.00", false);
    EXPECT_EQ(FigurasDoMes(Mes{2027, 5}).linha(Tipo::Despesa, CatMercado)->acumulado, reais("0.00"));
    EXPECT_EQ(FigurasDoMes(Mes{2027, 4}).linha(Tipo::Despesa, CatMercado)->acumulado, reais("346.85"));
}

// The figures of a month with a budget, read only when some row plans or carries into it, are
// those of the whole read; a month whose rows plan nothing (none, another month's, nothing
// above zero, a category deleted since, a chain whose rest is spent) has none, whatever its
// expenses.
TEST_F(Orcamento, AMonthsBudgetReadOnlyWhenARowPlansOrCarriesIntoItIsTheWholeReadsOne) {
    casa(false);
    // 2029: Transporte planned at nothing in May and below nothing in June; a category deleted
    // since planned in July; Lazer planned in August and carried into September (20,00 left),
    // which carries no further; Transporte carried from November, spent whole there; Freelance's
    // income planned in January 2030.
    ConexaoDb->Execute("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) VALUES "
                       "(1, " + std::to_string(CatTransporte) + ", 2029, 5, 0, 0), (1, " + std::to_string(CatTransporte) +
                       ", 2029, 6, -10, 0), (1, 999, 2029, 7, 100, 0), (1, " + std::to_string(CatLazer) +
                       ", 2029, 8, 50, 1), (1, " + std::to_string(CatLazer) + ", 2029, 9, 0, 0), (1, " +
                       std::to_string(CatTransporte) + ", 2029, 11, 40, 1), (0, " + std::to_string(CatFreelance) +
                       ", 2030, 1, 1000, 0)");
    lancar(1, ContaBanco, CatLazer, {{"2029-08-10", "30.00"}});
    lancar(1, ContaBanco, CatTransporte, {{"2029-11-10", "40.00"}, {"2029-12-10", "15.00"}});
    lancar(1, ContaBanco, CatMercado, {{"2029-05-10", "80.00"}, {"2029-07-10", "80.00"}, {"2029-10-10", "80.00"}});
    const struct {
        Mes mes;
        bool orcado;
    } casos[] = {
        {{2025, 1}, false},  {{2029, 5}, false}, {{2029, 6}, false},  {{2029, 7}, false}, {{2029, 8}, true},
        {{2029, 9}, true},   {{2029, 10}, false}, {{2029, 11}, true}, {{2029, 12}, false}, {{2030, 1}, true},
    };
    for (const auto& c : casos) {
        const std::string onde = TextoDoMes(c.mes);
        const Figuras inteiro = FigurasDoMes(c.mes);
        EXPECT_EQ(TemOrcamento(inteiro), c.orcado) << onde;
        const std::optional<Figuras> orcado = FigurasDoMesOrcado(c.mes);
        ASSERT_EQ(orcado.has_value(), c.orcado) << onde;
        if (!orcado) continue;
        for (Tipo t : {Tipo::Receita, Tipo::Despesa}) {
            ASSERT_EQ(orcado->linhas(t).size(), inteiro.linhas(t).size()) << onde;
            for (std::size_t i = 0; i < inteiro.linhas(t).size(); ++i) {
                const Linha &a = orcado->linhas(t)[i], &b = inteiro.linhas(t)[i];
                EXPECT_EQ(a.chave.categoria, b.chave.categoria) << onde;
                EXPECT_EQ(a.disponivel, b.disponivel) << onde << " " << b.nome;
                EXPECT_EQ(a.realizado, b.realizado) << onde << " " << b.nome;
                EXPECT_EQ(a.nivel, b.nivel) << onde << " " << b.nome;
            }
            EXPECT_EQ(orcado->totais(t).disponivel, inteiro.totais(t).disponivel) << onde;
            EXPECT_EQ(orcado->totais(t).realizado, inteiro.totais(t).realizado) << onde;
        }
    }
}

// The carry-over mark is the category's until a month says otherwise: a year not typed yet
// carries on, its plan shows the mark and keeps it on what is typed there; unticked there, that
// year stops carrying and the year before still carries into it.
TEST_F(Orcamento, TheCarryOverMarkHoldsIntoAYearNotTypedYet) {
    casa();
    const Dados d = LerDados(Mes{2028, 1}, Mes{2028, 12});
    Plano p = PlanoDoAno(d, Tipo::Despesa, 2028);
    EXPECT_TRUE(p.linha(CatMercado)->acumular);
    EXPECT_FALSE(p.linha(CatTransporte)->acumular);
    EXPECT_TRUE(Alteracoes(p, d).empty()) << "a year only looked at has nothing to save";
    p.linha(CatMercado)->meses[0] = reais("500.00");
    const std::vector<Celula> a = Alteracoes(p, d);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].novo, (Previsto{reais("500.00"), true}));
    EXPECT_TRUE(Gravar(a).empty());
    // December 2027's rest of 7.546,85 and January's 500,00, nothing spent since, reach March.
    EXPECT_EQ(FigurasDoMes(Mes{2028, 3}).linha(Tipo::Despesa, CatMercado)->acumulado, reais("8046.85"));
    EXPECT_TRUE(FigurasDoMes(Mes{2028, 2}).linha(Tipo::Despesa, CatMercado)->acumular);

    const Dados d2 = LerDados(Mes{2028, 1}, Mes{2028, 12});
    Plano q = PlanoDoAno(d2, Tipo::Despesa, 2028);
    q.linha(CatMercado)->acumular = false;
    EXPECT_EQ(Alteracoes(q, d2).size(), 12u);
    EXPECT_TRUE(Gravar(Alteracoes(q, d2)).empty());
    EXPECT_EQ(FigurasDoMes(Mes{2028, 1}).linha(Tipo::Despesa, CatMercado)->acumulado, reais("7546.85"));
    EXPECT_EQ(FigurasDoMes(Mes{2028, 3}).linha(Tipo::Despesa, CatMercado)->acumulado, reais("0.00"));
    EXPECT_FALSE(PlanoDoAno(LerDados(Mes{2029, 1}, Mes{2029, 12}), Tipo::Despesa, 2029).linha(CatMercado)->acumular);
}

// A month whose refunds outweigh what it spent used nothing of its budget: its share is 0 %,
// never below.
TEST(OrcamentoNiveis, ARefundMonthUsesNoShareBelowNothing) {
    Dados d;
    d.categorias = {{1, "Lazer"}};
    const Chave k{Tipo::Despesa, 1};
    const Mes m{2027, 6};
    d.desde = d.ate = m.indice();
    d.previstos[k][m.indice()] = {reais("100.00"), false};
    d.realizados[k][m.indice()] = reais("-30.00");
    const Figuras f = Calcular(d, m);
    const Linha& l = f.despesas.at(0);
    ASSERT_TRUE(l.uso.has_value());
    EXPECT_EQ(TextoDoUso(*l.uso), "0,0 %");
    EXPECT_EQ(l.restante, reais("130.00"));
    EXPECT_EQ(l.nivel, Nivel::Livre);
}

// The levels by hand, from figures made in memory: a budget of 100,00 and what was spent.
TEST(OrcamentoNiveis, WarningsAtEightyAndPastOneHundredPercent) {
    struct Caso {
        const char *previsto, *acumulado_anterior, *gasto;
        Nivel nivel;
    };
    const Caso casos[] = {
        {"100.00", nullptr, "79.99", Nivel::Livre},
        {"100.00", nullptr, "80.00", Nivel::Atencao},
        {"100.00", nullptr, "99.99", Nivel::Atencao},
        {"100.00", nullptr, "100.00", Nivel::Atencao},
        {"100.00", nullptr, "100.01", Nivel::Estourado},
        {"0.00", nullptr, "10.00", Nivel::SemOrcamento},
        // 60,00 planned, 50,00 left over from the month before: 80 % of 110,00 is 88,00.
        {"60.00", "50.00", "87.99", Nivel::Livre},
        {"60.00", "50.00", "88.00", Nivel::Atencao},
        // Overspent the month before by all this month plans: nothing is available, and that
        // is all of it used; by more than it plans: past the budget before anything is spent.
        {"60.00", "-60.00", "0.00", Nivel::Atencao},
        {"60.00", "-70.00", "0.00", Nivel::Estourado},
    };
    for (const Caso& c : casos) {
        Dados d;
        d.categorias = {{1, "Mercado"}};
        const Chave k{Tipo::Despesa, 1};
        const Mes m{2027, 6};
        d.desde = m.anterior().indice();
        d.ate = m.indice();
        if (c.acumulado_anterior) {
            // The month before planned nothing and spent what leaves that rest.
            d.previstos[k][m.anterior().indice()] = {vb::Currency{}, true};
            d.realizados[k][m.anterior().indice()] = vb::Currency::from_scaled(-reais(c.acumulado_anterior).scaled);
        }
        d.previstos[k][m.indice()] = {reais(c.previsto), false};
        d.realizados[k][m.indice()] = reais(c.gasto);
        const Figuras f = Calcular(d, m);
        const std::string onde = std::string(c.previsto) + " + " + (c.acumulado_anterior ? c.acumulado_anterior : "0") +
                                 " / " + c.gasto;
        EXPECT_EQ(f.despesas.at(0).nivel, c.nivel) << onde;
        EXPECT_EQ(Avisos(f).size(), c.nivel == Nivel::Atencao || c.nivel == Nivel::Estourado ? 1u : 0u) << onde;
        EXPECT_EQ(AvisoDaDespesa(f, 1).empty(), c.nivel != Nivel::Estourado) << onde;
    }
}

TEST_F(Orcamento, TheMainWindowsWarningsAndTheBalloonOfASavedExpense) {
    casa();
    // February: Aluguel spent whole (100 %), Mercado at 84,1 %; January: Mercado past it.
    EXPECT_EQ(TextoDosAvisos(FigurasDoMes(Mes{2027, 2})), "Orçamento de fevereiro: Aluguel 100,0 %, Mercado 84,1 %");
    EXPECT_EQ(TextoDosAvisos(FigurasDoMes(Mes{2027, 1})),
              "Orçamento de janeiro: Mercado 109,0 % (estourado), Aluguel 100,0 %");
    EXPECT_EQ(AvisoDaDespesa(CatMercado, Mes{2027, 1}),
              "Com esta despesa, Mercado passou do orçamento de janeiro/2027: gasto 763,05 de 700,00 disponível (63,05 "
              "acima).");
    EXPECT_EQ(AvisoDaDespesa(CatMercado, Mes{2027, 2}), "");
    EXPECT_EQ(AvisoDaDespesa(CatAluguel, Mes{2027, 2}), "") << "all of it spent is not past it";
    // Nothing planned: no warning, whatever is spent.
    EXPECT_EQ(AvisoDaDespesa(0, Mes{2027, 3}), "");
    EXPECT_EQ(TextoDosAvisos(FigurasDoMes(Mes{2030, 1})), "");
}

TEST_F(Orcamento, TheForecastOfTheMonthIsTheHandMadeTable) {
    casa();
    CartoesNaPrevisao().contas = [] { return std::vector<std::int32_t>{ContaCartao}; };
    CartoesNaPrevisao().faturas_do_mes = [](Mes m) { return m == Mes{2027, 3} ? reais("620.00") : vb::Currency{}; };
    // March 2027, by hand:
    //   receitas: Salário max(5.000,00 planned, 5.000,00 in) + Freelance max(0, 800,00 open) = 5.800,00
    //   pagas: Aluguel 1.500,00 + Mercado at the bank 380,10 + Transporte 150,00      = 2.030,10
    //          (the card's purchases are paid by its invoice)
    //   a gastar: Mercado 346,85 + Transporte 50,00 + Lazer 300,00 (Aluguel 0)        =   696,85
    //   em aberto: the bank's fee                                                    =    25,90
    //   faturas: February's invoice, due in March                                    =   620,00
    //   livre = 5.800,00 - 2.030,10 - 696,85 - 25,90 - 620,00                          = 2.427,15
    const Previsao p = PrevisaoDoMes(Mes{2027, 3});
    EXPECT_EQ(p.receitas, reais("5800.00"));
    EXPECT_EQ(p.despesas_pagas, reais("2030.10"));
    EXPECT_EQ(p.a_gastar, reais("696.85"));
    EXPECT_EQ(p.contas_em_aberto, reais("25.90"));
    EXPECT_EQ(p.faturas, reais("620.00"));
    EXPECT_EQ(p.livre, reais("2427.15"));
    EXPECT_EQ(TextoDaPrevisao(p), "Previsão de março: livre para gastar 2.427,15");
    EXPECT_EQ(DetalheDaPrevisao(p),
              "Receitas esperadas 5.800,00 - despesas pagas 2.030,10 - ainda a gastar do orçamento 696,85 - contas em "
              "aberto 25,90 - faturas de cartão do mês 620,00 = 2.427,15");
    // April: the salary planned and open, the rent not paid yet, everything else of the budget
    // still to spend (Mercado's rest carried in).
    const Previsao abril = PrevisaoDoMes(Mes{2027, 4});
    EXPECT_EQ(abril.receitas, reais("5000.00"));
    EXPECT_EQ(abril.despesas_pagas, reais("0.00"));
    EXPECT_EQ(abril.contas_em_aberto, reais("1500.00"));
    EXPECT_EQ(abril.a_gastar, reais("1946.85"));  // Mercado 1.146,85 + Transporte 200,00 + Lazer 300,00 + 300,00
    EXPECT_EQ(abril.livre, reais("1553.15"));
    // Without the cards' module every account is a checking one and no invoice is due.
    CartoesNaPrevisao() = {};
    const Previsao sem = PrevisaoDoMes(Mes{2027, 3});
    EXPECT_EQ(sem.despesas_pagas, reais("2620.10"));  // with the card's 190,00 + 450,00 - 50,00
    EXPECT_EQ(sem.faturas, reais("0.00"));
}

TEST_F(Orcamento, TheThreeWaysOfFillingAMonthOrAYear) {
    casa();
    const Dados d = LerDados(Mes{2027, 1}, Mes{2027, 12});
    Plano p = PlanoDoAno(d, Tipo::Despesa, 2027);
    ASSERT_EQ(p.linhas.size(), 6u);
    EXPECT_EQ(p.linhas[0].categoria.nome, "Aluguel");
    EXPECT_TRUE(p.linha(CatMercado)->acumular);
    EXPECT_FALSE(p.linha(CatTransporte)->acumular);

    // January takes December of the year before: only Mercado had one.
    EXPECT_EQ(CopiarDoMesAnterior(p, 1, d), 4);
    EXPECT_EQ(p.linha(CatMercado)->meses[0], reais("600.00"));
    EXPECT_EQ(p.linha(CatAluguel)->meses[0], reais("0.00"));
    // Another month takes the month before as typed.
    p.linha(CatLazer)->meses[4] = reais("123.45");
    EXPECT_EQ(CopiarDoMesAnterior(p, 6, d), 1);
    EXPECT_EQ(p.linha(CatLazer)->meses[5], reais("123.45"));

    // The same amount in every month: each category that has one in the month named.
    p.linha(CatTransporte)->meses[2] = reais("250.00");
    // Transporte's other eleven; Aluguel's and Mercado's January; Lazer's January, May and June.
    EXPECT_EQ(MesmoValorNoAno(p, 3), 11 + 1 + 1 + 3);
    for (std::size_t m = 0; m < 12; ++m) EXPECT_EQ(p.linha(CatTransporte)->meses[m], reais("250.00")) << m;
    EXPECT_EQ(p.linha(CatMercado)->meses[0], reais("800.00"));

    // The average of the three months before April: Mercado (763,05 + 620,00 + 570,10) / 3,
    // Lazer (200,00 + 0 + 400,00) / 3, Transporte 150,00 / 3; Aluguel the same as planned.
    const Dados tres = LerDados(Mes{2027, 1}, Mes{2027, 3});
    EXPECT_EQ(MediaDosUltimosTresMeses(p, 4, tres), 3);
    EXPECT_EQ(p.linha(CatMercado)->meses[3], reais("651.05"));
    EXPECT_EQ(p.linha(CatLazer)->meses[3], reais("200.00"));
    EXPECT_EQ(p.linha(CatTransporte)->meses[3], reais("50.00"));
    EXPECT_EQ(p.linha(CatAluguel)->meses[3], reais("1500.00"));
    // To the nearest cent: 100,01 / 3 is 33,34 and 100,00 / 3 is 33,33.
    lancar(1, ContaBanco, CatFreelance, {{"2028-01-10", "100.01"}});
    lancar(1, ContaBanco, CatFreelance, {{"2028-02-10", "0.00"}});
    lancar(1, ContaBanco, CatAluguel, {{"2028-03-10", "100.00"}});
    Plano p28 = PlanoDoAno(d, Tipo::Despesa, 2028);
    EXPECT_EQ(MediaDosUltimosTresMeses(p28, 4, LerDados(Mes{2028, 1}, Mes{2028, 3})), 3);
    EXPECT_EQ(p28.linha(CatFreelance)->meses[3], reais("33.34"));
    EXPECT_EQ(p28.linha(CatAluguel)->meses[3], reais("33.33"));
    EXPECT_EQ(p28.linha(CatTransporte)->meses[3], reais("100.00"));  // the repair's last instalment

    // What the three did is saved as cells, and read back the same.
    const std::vector<Celula> alteradas = Alteracoes(p, d);
    EXPECT_TRUE(Gravar(alteradas).empty());
    EXPECT_EQ(PlanoDoAno(LerDados(Mes{2027, 1}, Mes{2027, 12}), Tipo::Despesa, 2027).linhas.at(2).meses,
              p.linhas.at(2).meses);
    EXPECT_TRUE(Alteracoes(p, LerDados(Mes{2027, 1}, Mes{2027, 12})).empty());
}

// Each way of filling on one category or a few: the others stay as typed.
TEST_F(Orcamento, TheThreeWaysOfFillingOnlyTheCategoriesChosen) {
    casa();
    const Dados d = LerDados(Mes{2027, 1}, Mes{2027, 12});
    Plano p = PlanoDoAno(d, Tipo::Despesa, 2027);
    const Plano antes = p;
    auto iguais_fora_de = [&](const Categorias& escolhidas) {
        for (std::size_t i = 0; i < p.linhas.size(); ++i)
            if (!escolhidas.count(p.linhas[i].categoria.codigo))
                EXPECT_EQ(p.linhas[i].meses, antes.linhas[i].meses) << p.linhas[i].categoria.nome;
    };
    const Categorias mercado{CatMercado}, dois{CatLazer, CatTransporte};
    // January from December 2026: Mercado alone.
    EXPECT_EQ(CopiarDoMesAnterior(p, 1, d, &mercado), 1);
    EXPECT_EQ(p.linha(CatMercado)->meses[0], reais("600.00"));
    iguais_fora_de(mercado);
    // March's amount over the year: Lazer and Transporte (theirs already were: nothing changes),
    // then Transporte typed anew.
    p.linha(CatTransporte)->meses[2] = reais("250.00");
    EXPECT_EQ(MesmoValorNoAno(p, 3, &dois), 11);
    for (std::size_t m = 0; m < 12; ++m) EXPECT_EQ(p.linha(CatTransporte)->meses[m], reais("250.00")) << m;
    // April's average: Mercado only.
    EXPECT_EQ(MediaDosUltimosTresMeses(p, 4, LerDados(Mes{2027, 1}, Mes{2027, 3}), &mercado), 1);
    EXPECT_EQ(p.linha(CatMercado)->meses[3], reais("651.05"));
    EXPECT_EQ(p.linha(CatLazer)->meses[3], reais("300.00"));
    const Categorias nenhuma;
    EXPECT_EQ(MesmoValorNoAno(p, 4, &nenhuma), 0);
}

TEST_F(Orcamento, TheCarryOverMarkIsSavedForEveryMonthOfTheYear) {
    casa();
    const Dados d = LerDados(Mes{2027, 1}, Mes{2027, 12});
    Plano p = PlanoDoAno(d, Tipo::Despesa, 2027);
    p.linha(CatTransporte)->acumular = true;
    p.linha(CatLazer)->acumular = false;
    EXPECT_EQ(Alteracoes(p, d).size(), 24u);
    EXPECT_TRUE(Gravar(Alteracoes(p, d)).empty());
    EXPECT_EQ(linhas("SELECT C_CODCAT, SUM(C_ACUMULAR), COUNT(*) FROM tbl_orcamento WHERE C_ANO = 2027 AND C_TIPO = 1 "
                     "AND C_CODCAT IN (4, 5) GROUP BY C_CODCAT"),
              (std::vector<std::vector<std::string>>{{"4", "12", "12"}, {"5", "0", "12"}}));
    // Transporte now carries: 200,00 left in January and February and 50,00 in March reach April.
    EXPECT_EQ(FigurasDoMes(Mes{2027, 4}).linha(Tipo::Despesa, CatTransporte)->acumulado, reais("450.00"));
}

// Two computers on one server type the budget at once: each read it before the other saved.
TEST_F(Orcamento, TwoComputersTypingAtOnceEachKeepWhatTheyTyped) {
    casa();
    vb::Ref<ado::Connection> meu = ConexaoDb;
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(meu->ConnectionString);
    struct Volta {
        vb::Ref<ado::Connection> c;
        ~Volta() { ConexaoDb = c; }
    } volta{meu};

    const Dados lido_aqui = LerDados(Mes{2027, 1}, Mes{2027, 12});
    ConexaoDb = outro;
    const Dados lido_la = LerDados(Mes{2027, 1}, Mes{2027, 12});

    Plano la = PlanoDoAno(lido_la, Tipo::Despesa, 2027);
    la.linha(CatLazer)->meses[5] = reais("350.00");      // a cell that had a row
    la.linha(CatFreelance)->meses[0] = reais("10.00");   // a cell without one
    la.linha(CatTransporte)->meses[6] = reais("222.22"); // typed the same on both
    EXPECT_TRUE(Gravar(Alteracoes(la, lido_la)).empty());

    ConexaoDb = meu;
    Plano aqui = PlanoDoAno(lido_aqui, Tipo::Despesa, 2027);
    aqui.linha(CatMercado)->meses[5] = reais("900.00");   // another cell: both kept
    aqui.linha(CatLazer)->meses[5] = reais("360.00");     // the other one's cell, changed there first
    aqui.linha(CatFreelance)->meses[0] = reais("20.00");  // made there first
    aqui.linha(CatTransporte)->meses[6] = reais("222.22");
    const std::vector<Celula> recusadas = Gravar(Alteracoes(aqui, lido_aqui));
    ASSERT_EQ(recusadas.size(), 2u);
    EXPECT_EQ(recusadas[0].chave.categoria, CatLazer);
    EXPECT_EQ(recusadas[1].chave.categoria, CatFreelance);
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_MES, CAST(C_VALOR AS CHAR) FROM tbl_orcamento WHERE C_ANO = 2027 AND ((C_CODCAT "
                     "IN (3, 5) AND C_MES = 6) OR (C_CODCAT = 7 AND C_MES = 1) OR (C_CODCAT = 4 AND C_MES = 7)) ORDER BY "
                     "C_CODCAT"),
              (std::vector<std::vector<std::string>>{
                  {"3", "6", "900.00"}, {"4", "7", "222.22"}, {"5", "6", "350.00"}, {"7", "1", "10.00"}}));
    // One row per cell, whoever writes it: the key refuses a second one.
    EXPECT_THROW(sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 7, 2027, 1, 5)"),
                 vb::Error);
    // A category deleted on the other computer takes no budget.
    sql("DELETE FROM tbl_categorias WHERE C_CODCAT = 7");
    EXPECT_EQ(Gravar({Celula{Chave{Tipo::Despesa, 7}, Mes{2027, 2}, std::nullopt, Previsto{reais("1.00"), false}}}).size(),
              1u);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_orcamento WHERE C_CODCAT = 7")[0][0], "1");
    // Its old rows are no line of the budget.
    EXPECT_EQ(FigurasDoMes(Mes{2027, 1}).linha(Tipo::Despesa, 7), nullptr);
}

// The sums the triggers keep are the full sum of the rows after every kind of change a form, an
// import or a script makes: a row added, its amount, date or entry changed, an entry's category
// or kind changed (to a transfer and back), rows and entries deleted in either order, an entry
// whose rows went in before it. While they cannot be trusted (a trigger dropped) the figures add
// the rows themselves, and the next start makes them again.
TEST_F(Orcamento, TheKeptSumsFollowEveryChangeAsTheFullSumDoes) {
    casa();
    auto mantidas = [&] {
        return linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE "
                      "C_VALOR <> 0 ORDER BY 1, 2, 3, 4");
    };
    auto completas = [&] {
        return linhas("SELECT f.C_TIPO, IFNULL(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), CAST(SUM(d.C_VALOR) AS "
                      "CHAR) FROM tbl_financeiro f, tbl_financeiro_comp d WHERE d.C_CODFIN = f.C_CODFIN AND f.C_TIPO IN "
                      "(0, 1) AND d.C_DATA IS NOT NULL GROUP BY 1, 2, 3, 4 HAVING SUM(d.C_VALOR) <> 0 ORDER BY 1, 2, 3, 4");
    };
    ASSERT_FALSE(mantidas().empty());
    EXPECT_EQ(mantidas(), completas());
    const std::int32_t compra = lancar(1, ContaCartao, CatMercado, {{"2027-05-10", "99.99"}, {"2027-06-10", "0.01"}});
    const char* mudancas[] = {
        "UPDATE tbl_financeiro_comp SET C_VALOR = 150.50 WHERE C_DATA = '2027-05-10'",
        "UPDATE tbl_financeiro_comp SET C_DATA = '2027-07-31' WHERE C_DATA = '2027-05-10'",
        "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 0 WHERE C_DATA = '2027-07-31'",
        "UPDATE tbl_financeiro SET C_CODCAT = 5 WHERE C_CODCAT = 3 AND C_CODCTA = 5",
        "UPDATE tbl_financeiro SET C_CODCAT = NULL WHERE C_CODCAT = 7",
        "UPDATE tbl_financeiro SET C_TIPO = 2, C_CODCTA_DEST = 4 WHERE C_CODCAT = 4",
        "UPDATE tbl_financeiro SET C_TIPO = 1, C_CODCTA_DEST = NULL WHERE C_TIPO = 2 AND C_CODCAT = 4",
        "UPDATE tbl_financeiro SET C_TIPO = 0 WHERE C_CODCAT = 5",
        "UPDATE tbl_financeiro_comp SET C_DATA = NULL WHERE C_DATA = '2027-06-10'",
        "DELETE FROM tbl_financeiro_comp WHERE C_DATA = '2027-03-09'",
        "DELETE FROM tbl_financeiro WHERE C_CODCAT = 1 AND C_CODFIN IN (SELECT C_CODFIN FROM tbl_financeiro_comp WHERE "
        "C_DATA = '2027-04-10')",
        "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (9999, '2027-08-01', 42)",
        "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (9999, 1, 1, 3)",
        "UPDATE tbl_financeiro SET C_CODFIN = 10000 WHERE C_CODFIN = 9999",
    };
    for (const char* m : mudancas) {
        SCOPED_TRACE(m);
        sql(m);
        EXPECT_EQ(mantidas(), completas());
    }
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(compra));
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(compra));
    EXPECT_EQ(mantidas(), completas());

    // A trigger dropped: the figures add the rows themselves, and see what it missed.
    EXPECT_TRUE(SomasMantidas(*ConexaoDb));
    const Figuras antes = FigurasDoMes(Mes{2027, 3});
    sql("DROP TRIGGER trg_saldos_orcamento_parcela_inclusao");
    EXPECT_FALSE(SomasMantidas(*ConexaoDb));
    lancar(1, ContaBanco, CatMercado, {{"2027-03-25", "10.00"}});
    EXPECT_EQ(FigurasDoMes(Mes{2027, 3}).linha(Tipo::Despesa, CatMercado)->realizado,
              Somar(antes.linha(Tipo::Despesa, CatMercado)->realizado, reais("10.00")));
    // The start makes the trigger and the sums again.
    ManterSaldos(*ConexaoDb);
    EXPECT_TRUE(SomasMantidas(*ConexaoDb));
    EXPECT_EQ(mantidas(), completas());
}

}  // namespace
}  // namespace fintaro::orcamento
