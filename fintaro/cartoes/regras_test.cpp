// The invoice cycle and the placing of lines, without a database.

#include <gtest/gtest.h>

#include "fintaro/cartoes/ciclo.h"
#include "fintaro/cartoes/colocacao.h"

namespace fintaro::cartoes {
namespace {

using vencimentos::dia_de;

Dia d(int ano, int mes, int dia) { return dia_de(ano, mes, dia); }

TEST(CicloDoCartao, EachMonthsDatesComeFromTheCardsDays) {
    struct Caso {
        int fechamento, vencimento, ano, mes;
        Dia fecha, vence;
    } casos[] = {
        {3, 10, 2027, 3, d(2027, 3, 3), d(2027, 3, 10)},
        // Closing on or after the due day closes in the month before.
        {28, 5, 2027, 3, d(2027, 2, 28), d(2027, 3, 5)},
        {31, 10, 2027, 3, d(2027, 2, 28), d(2027, 3, 10)},    // February has no 31st
        {31, 10, 2024, 3, d(2024, 2, 29), d(2024, 3, 10)},    // a leap year's has the 29th
        {30, 31, 2027, 2, d(2027, 2, 27), d(2027, 2, 28)},    // both on the 28th: it closes the day before
        {25, 1, 2027, 1, d(2026, 12, 25), d(2027, 1, 1)},     // across the year
        {10, 17, 2026, 12, d(2026, 12, 10), d(2026, 12, 17)},
    };
    for (const Caso& c : casos) {
        const DatasDaFatura f = datas_padrao({c.fechamento, c.vencimento}, Mes{c.ano, c.mes});
        EXPECT_EQ(f.fechamento, c.fecha) << c.fechamento << "/" << c.vencimento << " " << c.mes;
        EXPECT_EQ(f.vencimento, c.vence) << c.fechamento << "/" << c.vencimento << " " << c.mes;
    }
    std::string motivo;
    EXPECT_FALSE(dias_validos({10, 10}, &motivo));
    EXPECT_EQ(motivo, "A fatura não fecha no dia em que vence.");
    EXPECT_FALSE(dias_validos({0, 10}));
    EXPECT_FALSE(dias_validos({3, 32}));
    EXPECT_TRUE(dias_validos({31, 1}));
}

TEST(CicloDoCartao, APurchaseOnTheClosingDayGoesToTheNextInvoiceAndMovedDatesHold) {
    // The issuer moved March's closing from the 3rd to the 6th.
    const Ciclo ciclo({3, 10}, {{Mes{2027, 3}.indice(), {d(2027, 3, 6), d(2027, 3, 13)}}});
    struct Caso {
        Dia compra;
        Mes fatura;
    } casos[] = {
        {d(2027, 2, 2), {2027, 2}},  {d(2027, 2, 3), {2027, 3}},  {d(2027, 3, 3), {2027, 3}},
        {d(2027, 3, 5), {2027, 3}},  {d(2027, 3, 6), {2027, 4}},  {d(2027, 4, 2), {2027, 4}},
        {d(2026, 12, 31), {2027, 1}}, {d(2027, 1, 3), {2027, 2}},
    };
    for (const Caso& c : casos) EXPECT_EQ(ciclo.fatura_de(c.compra), c.fatura) << c.compra;
    EXPECT_EQ(ciclo.fechada_em(d(2027, 3, 12)), (Mes{2027, 3}));
    EXPECT_EQ(ciclo.fechada_em(d(2027, 3, 5)), (Mes{2027, 2}));
    // A closing day after the due one: March's invoice holds February's purchases.
    const Ciclo tardio({28, 5});
    EXPECT_EQ(tardio.fatura_de(d(2027, 2, 27)), (Mes{2027, 3}));
    EXPECT_EQ(tardio.fatura_de(d(2027, 2, 28)), (Mes{2027, 4}));
    EXPECT_EQ(tardio.fatura_de(d(2026, 12, 28)), (Mes{2027, 2}));
}

TEST(CicloDoCartao, DatesThatWouldBreakTheOrderOfClosingsAreRefusedWithTheReason) {
    const Ciclo ciclo({3, 10});
    std::string motivo;
    EXPECT_TRUE(ciclo.datas_aceitas({2027, 3}, {d(2027, 3, 6), d(2027, 3, 13)}, &motivo)) << motivo;
    EXPECT_FALSE(ciclo.datas_aceitas({2027, 3}, {d(2027, 3, 10), d(2027, 3, 10)}, &motivo));
    EXPECT_EQ(motivo, "A fatura fecha antes de vencer.");
    EXPECT_FALSE(ciclo.datas_aceitas({2027, 3}, {d(2027, 2, 3), d(2027, 3, 10)}, &motivo));
    EXPECT_EQ(motivo, "A fatura de fevereiro/2027 fecha em 03/02/2027: esta fecha depois.");
    EXPECT_FALSE(ciclo.datas_aceitas({2027, 3}, {d(2027, 4, 3), d(2027, 4, 10)}, &motivo));
    EXPECT_EQ(motivo, "A fatura de abril/2027 fecha em 03/04/2027: esta fecha antes.");
    EXPECT_FALSE(ciclo.datas_aceitas({2027, 3}, {d(2027, 2, 4), d(2027, 3, 20)}, &motivo));
    EXPECT_EQ(motivo, "A fatura vence no máximo 40 dias depois de fechar.");
}

TEST(Parcelas, AnAmountDividesToTheCentWithTheRestWhereThePersonSets) {
    struct Caso {
        std::int64_t total;
        int n, resto_em;
        std::vector<std::int64_t> parcelas;
    } casos[] = {
        {100000, 3, 1, {33334, 33333, 33333}},
        {100000, 3, 3, {33333, 33333, 33334}},
        {100000, 3, 0, {33334, 33333, 33333}},  // outside: the first
        {120000, 12, 1, std::vector<std::int64_t>(12, 10000)},
        {1, 2, 2, {0, 1}},
        {-10000, 3, 1, {-3334, -3333, -3333}},  // a credit mirrors
        {4999, 1, 1, {4999}},
    };
    for (const Caso& c : casos) {
        const auto v = dividir(c.total, c.n, c.resto_em);
        EXPECT_EQ(v, c.parcelas) << c.total << "/" << c.n;
        std::int64_t soma = 0;
        for (auto x : v) soma += x;
        EXPECT_EQ(soma, c.total);
    }
}

TEST(Parcelas, TheIofIsToTheCentHalfACentUp) {
    struct Caso {
        std::int64_t centavos, taxa, iof;
    } casos[] = {
        {100000, 33800, 3380},     // 1.000,00 at 3,38 %
        {12345, 63800, 788},       // 123,45 at 6,38 %: 7,8761
        {100, 35000, 4},           // 1,00 at 3,5 %: 0,035
        {10, 50000, 1},            // 0,10 at 5 %: half a cent, up
        {99999999999999, 35000, 3500000000000},  // the widest amount: 3.499.999.999.999,965 without overflow
        {0, 35000, 0},
    };
    for (const Caso& c : casos) EXPECT_EQ(iof(c.centavos, c.taxa), c.iof) << c.centavos;
}

LinhaDoCartao compra(std::int32_t codigo, Dia data, std::int64_t centavos, int parcelas = 1, int resto_em = 1) {
    return {.codigo = codigo, .data = data, .centavos = centavos, .parcelas = parcelas, .resto_em = resto_em};
}

LinhaDoCartao estorno(std::int32_t codigo, Dia data, std::int64_t centavos, std::int32_t origem, bool cancelar) {
    LinhaDoCartao l = compra(codigo, data, -centavos);
    l.tipo = TipoLinha::Estorno;
    l.origem = origem;
    l.cancelar = cancelar;
    return l;
}

TEST(Colocacao, InstalmentsGoOneToEachOfTheNextInvoicesAcrossTheYear) {
    const Ciclo ciclo({3, 10});
    const Colocacao c = colocar(ciclo, {compra(7, d(2026, 11, 20), 100000, 4)}, {});
    ASSERT_EQ(c.linhas.size(), 4u);
    const Mes meses[] = {{2026, 12}, {2027, 1}, {2027, 2}, {2027, 3}};
    const std::int64_t valores[] = {25000, 25000, 25000, 25000};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.linhas[k].mes, meses[k]);
        EXPECT_EQ(c.linhas[k].numero, k + 1);
        EXPECT_EQ(c.linhas[k].quantidade, 4);
        EXPECT_EQ(c.linhas[k].centavos, valores[k]);
    }
    EXPECT_EQ(c.primeira, (Mes{2026, 12}));
    EXPECT_EQ(c.ultima, (Mes{2027, 3}));
}

TEST(Colocacao, ARefundCancelsTheInstalmentsStillToComeOrCreditsAsThePersonChose) {
    const Ciclo ciclo({3, 10});
    // 1.000,00 in 10 from the February invoice; refunded whole in the May invoice (11/04).
    const LinhaDoCartao c10 = compra(1, d(2027, 1, 15), 100000, 10);
    {
        const Colocacao c = colocar(ciclo, {c10, estorno(2, d(2027, 4, 11), 100000, 1, true)}, {});
        // Instalments 1 to 3 (Feb, Mar, Apr) billed; 4 to 10 cancelled; the 300,00 billed credited.
        std::int64_t soma = 0;
        for (const auto& l : c.linhas) soma += l.centavos;
        EXPECT_EQ(soma, 0);
        ASSERT_EQ(c.linhas.size(), 4u);
        EXPECT_EQ(c.linhas[2].numero, 3);
        EXPECT_EQ(c.linhas[2].mes, (Mes{2027, 4}));
        EXPECT_EQ(c.linhas[3], (LinhaColocada{2, 1, 1, Mes{2027, 5}, -30000}));
        EXPECT_EQ(c.ultima, (Mes{2027, 5}));
    }
    {
        // Credited: the whole refund in May, the instalments go on to November.
        const Colocacao c = colocar(ciclo, {c10, estorno(2, d(2027, 4, 11), 100000, 1, false)}, {});
        ASSERT_EQ(c.linhas.size(), 11u);
        EXPECT_EQ(c.linhas[10], (LinhaColocada{2, 1, 1, Mes{2027, 5}, -100000}));
        EXPECT_EQ(c.ultima, (Mes{2027, 11}));
    }
    {
        // Half refunded, cancelling: the last five instalments go, nothing more is credited.
        const Colocacao c = colocar(ciclo, {c10, estorno(2, d(2027, 4, 11), 50000, 1, true)}, {});
        ASSERT_EQ(c.linhas.size(), 5u);
        EXPECT_EQ(c.linhas.back().numero, 5);
        EXPECT_EQ(c.ultima, (Mes{2027, 6}));
    }
}

TEST(Colocacao, APaymentCountsForTheInvoiceChosenElseTheLastClosedOnItsDay) {
    const Ciclo ciclo({3, 10});
    const std::vector<LinhaDoCartao> linhas{compra(1, d(2027, 2, 15), 50000)};  // March
    const Colocacao c = colocar(ciclo, linhas,
                                {{10, d(2027, 3, 9), 50000, std::nullopt},             // March's, on time
                                 {11, d(2027, 4, 5), 100, std::nullopt},               // after April closed
                                 {12, d(2027, 4, 1), 100, Mes{2027, 3}},                // chosen
                                 {13, d(2027, 1, 20), 100, std::nullopt}});             // before the first invoice
    ASSERT_EQ(c.pagamentos.size(), 4u);
    EXPECT_EQ(c.pagamentos[0], (PagamentoColocado{10, Mes{2027, 3}, false}));
    EXPECT_EQ(c.pagamentos[1], (PagamentoColocado{11, Mes{2027, 4}, false}));
    EXPECT_EQ(c.pagamentos[2], (PagamentoColocado{12, Mes{2027, 3}, true}));
    EXPECT_EQ(c.pagamentos[3], (PagamentoColocado{13, Mes{2027, 2}, false}));
    EXPECT_EQ(c.primeira, (Mes{2027, 2}));
}


// Instalments brought forward: the last ones, only those after the invoice of the day, however
// many are asked beyond the count; a purchase in one payment keeps its line.
TEST(Colocacao, InstalmentsBroughtForwardAreTheLastOnesIntoTheInvoiceOfTheDay) {
    const Ciclo ciclo({3, 10});
    struct Caso {
        int parcelas, antecipadas;
        Dia em;
        std::vector<int> meses;  // each instalment's month of 2027
    } casos[] = {
        {5, 2, d(2027, 3, 20), {2, 3, 4, 4, 4}},
        {5, 0, d(2027, 3, 20), {2, 3, 4, 5, 6}},
        {5, 9, d(2027, 3, 20), {2, 3, 4, 4, 4}},   // the ones billed already stay
        {5, 2, d(2027, 5, 20), {2, 3, 4, 5, 6}},   // the last two are already in June's or before
        {1, 1, d(2027, 1, 20), {2}},
    };
    for (const Caso& c : casos) {
        LinhaDoCartao l{.codigo = 1, .data = d(2027, 1, 15), .centavos = 50000, .parcelas = c.parcelas};
        l.antecipadas = c.antecipadas;
        l.antecipadas_em = c.em;
        std::vector<int> meses;
        for (const LinhaColocada& p : colocar(ciclo, {l}, {}).linhas) meses.push_back(p.mes.mes);
        EXPECT_EQ(meses, c.meses) << c.parcelas << " " << c.antecipadas;
    }
}

// An invoice split by the issuer: its credit in it (line 0), the instalments of what it left
// plus the interest after it, the division's cents on the first; the lines add to the row.
TEST(Colocacao, AnInvoiceSplitIsCreditedAndItsInstalmentsFollowIt) {
    LinhaDoCartao l{.codigo = 7, .data = d(2027, 2, 12), .centavos = 8301, .tipo = TipoLinha::Juros, .parcelas = 6};
    l.financiado = 100000;
    l.parcelada = {2027, 2};
    const Colocacao c = colocar(Ciclo({3, 10}), {l}, {});
    std::vector<LinhaColocada> esperado{{7, 0, 6, {2027, 2}, -100000}, {7, 1, 6, {2027, 3}, 18051},
                                        {7, 2, 6, {2027, 4}, 18050},   {7, 3, 6, {2027, 5}, 18050},
                                        {7, 4, 6, {2027, 6}, 18050},   {7, 5, 6, {2027, 7}, 18050},
                                        {7, 6, 6, {2027, 8}, 18050}};
    EXPECT_EQ(c.linhas, esperado);
    std::int64_t soma = 0;
    for (const LinhaColocada& p : c.linhas) soma += p.centavos;
    EXPECT_EQ(soma, 8301);
}

}  // namespace
}  // namespace fintaro::cartoes
