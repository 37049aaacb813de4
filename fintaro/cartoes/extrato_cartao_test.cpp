#include <gtest/gtest.h>

#include "fintaro/cartoes/extrato_cartao.h"

namespace fintaro::cartoes {
namespace {

TEST(ExtratoDoCartao, AnInstalmentIsReadFromTheWaysBanksWriteIt) {
    struct Caso {
        const char* descricao;
        bool parcela;
        const char* loja;
        int numero, quantidade;
    } casos[] = {
        {"Loja Azul - Parcela 3/10", true, "Loja Azul", 3, 10},
        {"LOJA AZUL PARCELA 03/10", true, "LOJA AZUL", 3, 10},
        {"Loja Azul 1/10", true, "Loja Azul", 1, 10},
        {"MAGAZINE PARC 02/12 ", true, "MAGAZINE", 2, 12},
        {"Farmácia (2/3)", true, "Farmácia", 2, 3},
        {"Posto 10/10", true, "Posto", 10, 10},
        {"Mercado", false, "", 0, 0},
        {"Padaria 05/03", false, "", 0, 0},    // a date, never instalment 5 of 3
        {"Loja 0/3", false, "", 0, 0},
        {"Loja 1/1", false, "", 0, 0},
        {"Cod AB12/3", false, "", 0, 0},
        {"Loja 123/200", false, "", 0, 0},
        {"/10", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Caso& c : casos) {
        const auto p = parcela_do_extrato(c.descricao);
        ASSERT_EQ(p.has_value(), c.parcela) << c.descricao;
        if (!p) continue;
        EXPECT_EQ(p->loja, c.loja) << c.descricao;
        EXPECT_EQ(p->numero, c.numero) << c.descricao;
        EXPECT_EQ(p->quantidade, c.quantidade) << c.descricao;
    }
}

TEST(ExtratoDoCartao, OneShopUnderTheNamesTheBankAndThePersonGiveIt) {
    EXPECT_TRUE(mesma_loja("LOJA AZUL", "Loja Azul"));
    EXPECT_TRUE(mesma_loja("Televisão", "MAGAZINE TELEVISAO CENTRO"));
    EXPECT_TRUE(mesma_loja("Farmácia São João", "FARMACIA SAO JOAO 123"));
    EXPECT_FALSE(mesma_loja("Mercado", "Posto"));
    EXPECT_FALSE(mesma_loja("", "Posto"));
}

}  // namespace
}  // namespace fintaro::cartoes
