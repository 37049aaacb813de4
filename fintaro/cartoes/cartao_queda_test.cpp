// An invoice's payment and a purchase in instalments whose link to the server is lost: the
// person is asked once, tries again, and the books end as if the write ran once (one transfer
// counted for the invoice chosen, one purchase with its plan), whether the server was stopped,
// the link broke before the COMMIT or only the COMMIT's answer was lost.

#include <gtest/gtest.h>

#include "fintaro/cartoes/cartoes_testing.h"
#include "fintaro/startup/queda_testing.h"

namespace fintaro::cartoes {
namespace {

using fintaro::testing::Queda;
using namespace testing;

class QuedaNoCartao : public fintaro::testing::LigacaoPerdidaTest<CartaoTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        ligar("fintaro_entries");
    }
    void limpar() {
        for (const char* t : {"tbl_cartoes_pagamentos", "tbl_cartoes_linhas", "tbl_cartoes_compras", "tbl_financeiro_comp",
                              "tbl_financeiro"})
            sql(std::string("DELETE FROM ") + t);
    }
    // The books of the card without their keys.
    std::vector<std::vector<std::string>> retrato() {
        auto r = linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), d.C_DATA, d.C_VALOR, d.C_CONCLUIDO, "
                        "IFNULL(p.C_PARCELAS, 0) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN "
                        "LEFT JOIN tbl_cartoes_compras p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP ORDER BY f.C_TIPO, d.C_DATA");
        for (const Fatura& f : Faturas(Cartao, dia(2027, 2, 20)))
            r.push_back({nome_da_fatura(f.mes), texto(f.total), texto(f.pago), nome_da_situacao(f.situacao)});
        return r;
    }
};

TEST_F(QuedaNoCartao, APaymentAndAPurchaseStoredOnceWhateverTheLinkLost) {
    std::vector<std::vector<std::string>> esperado;
    for (Queda q : {Queda::Nenhuma, Queda::ServidorParado, Queda::AntesDoCommit, Queda::DepoisDoCommit}) {
        SCOPED_TRACE(nome(q));
        limpar();
        comprar(dia(2027, 1, 15), "Televisão", "1000.00", CatEletronicos, 4);
        mensagens_.clear();
        armar(q);
        // February's invoice paid in part, late, and counted for it whatever its day.
        EXPECT_NO_THROW(Pagar(Cartao, {2027, 2}, ContaBanco, dia(2027, 3, 5), reais("100.00"), "Parte", dia(2027, 2, 20)));
        EXPECT_EQ(perguntas_, q == Queda::Nenhuma ? 0 : 1);
        armar(q);
        EXPECT_NO_THROW(comprar(dia(2027, 2, 10), "Sofá", "900.00", CatCasa, 3));
        EXPECT_EQ(perguntas_, q == Queda::Nenhuma ? 0 : 1);
        EXPECT_EQ(finais_, 0);
        if (q == Queda::Nenhuma) {
            esperado = retrato();
            continue;
        }
        EXPECT_EQ(retrato(), esperado);
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_cartoes_pagamentos WHERE C_ESCOLHIDA = 1")[0][0], "1");
}

}  // namespace
}  // namespace fintaro::cartoes
