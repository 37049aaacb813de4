// An invoice's figures in words: a month of more refunds than purchases, a credit carried over
// and a payment over the total read as credits, never as negative spending; the usual month
// reads as its sum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/cartoes/texto_da_fatura.h"

namespace fintaro::cartoes {
namespace {

using testing::reais;

TEST(TextoDaFatura, CreditsAreSaidAsCreditsAndTheUsualMonthAsItsSum) {
    struct Caso {
        const char *anterior, *lancamentos, *pago, *texto;
    };
    const std::vector<Caso> casos = {
        {"0.00", "200.08", "0.00", "Saldo anterior 0,00 + lançamentos 200,08 = total 200,08; pago 0,00; restante 200,08"},
        {"0.00", "-300.00", "0.00",
         "Saldo anterior 0,00 - créditos do mês 300,00 = total: crédito de 300,00; pago 0,00; crédito de 300,00 para a "
         "próxima fatura"},
        {"500.00", "-400.00", "0.00",
         "Saldo anterior 500,00 - créditos do mês 400,00 = total 100,00; pago 0,00; restante 100,00"},
        {"-50.00", "1234.56", "0.00",
         "Crédito anterior 50,00; lançamentos 1.234,56; total 1.184,56; pago 0,00; restante 1.184,56"},
        {"0.00", "100.00", "150.00",
         "Saldo anterior 0,00 + lançamentos 100,00 = total 100,00; pago 150,00; crédito de 50,00 para a próxima fatura"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        Fatura f;
        f.saldo_anterior = reais(c.anterior);
        f.lancamentos = reais(c.lancamentos);
        f.total = moeda(centavos(f.saldo_anterior) + centavos(f.lancamentos));
        f.pago = reais(c.pago);
        f.restante = moeda(centavos(f.total) - centavos(f.pago));
        EXPECT_EQ(TextoDosTotais(f), c.texto);
    }
    EXPECT_EQ(TextoDoValor(reais("-0.01")), "crédito de 0,01");
    EXPECT_EQ(TextoDoValor(reais("0.00")), "0,00");
    EXPECT_EQ(TextoDoValor(reais("1999.99")), "1.999,99");
}

}  // namespace
}  // namespace fintaro::cartoes
