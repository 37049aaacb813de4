/*
 * Checks the reading of statement descriptions through tables of sample texts and the answers
 * expected of them: the instalment with its shop, the likeness of two shop names, and the issuer's
 * credits. The functions need only their arguments, so no fixture or database is set up, and a
 * failed check prints the description it was on.
 */
#include <gtest/gtest.h>

#include "fintaro/cartoes/extrato_cartao.h"

namespace fintaro::cartoes {
namespace {

TEST(ExtratoDoCartao, AnInstalmentIsReadFromTheWaysBanksWriteIt) {
    // Where parcela is false the other fields are not compared. The refused samples each break a
    // different rule: 0/3 starts below 1, 1/1 has fewer than two instalments, 123/200 has three
    // digits, "AB12/3" has a letter against the number, and "/10" has no number at all.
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
        // An assertion rather than an expectation: a wrong yes or no ends the test here, before an
        // instalment that was missed could be skipped by the next line.
        ASSERT_EQ(p.has_value(), c.parcela) << c.descricao;
        if (!p) continue;
        EXPECT_EQ(p->loja, c.loja) << c.descricao;
        EXPECT_EQ(p->numero, c.numero) << c.descricao;
        EXPECT_EQ(p->quantidade, c.quantidade) << c.descricao;
    }
}

TEST(ExtratoDoCartao, OneShopUnderTheNamesTheBankAndThePersonGiveIt) {
    EXPECT_TRUE(mesma_loja("LOJA AZUL", "Loja Azul"));
    // The single word on the left is the shorter name, and it is found second on the right once
    // case and accent are folded.
    EXPECT_TRUE(mesma_loja("Televisão", "MAGAZINE TELEVISAO CENTRO"));
    EXPECT_TRUE(mesma_loja("Farmácia São João", "FARMACIA SAO JOAO 123"));
    EXPECT_FALSE(mesma_loja("Mercado", "Posto"));
    EXPECT_FALSE(mesma_loja("", "Posto"));
}

// The same answer whichever name comes first, names of as many words included.
TEST(ExtratoDoCartao, TheShopsAreComparedAlikeInEitherOrder) {
    // "Posto Shell" and "Shell Select" have two words each, so both first words are tried: "posto"
    // is not in the second name, but "shell" is in the first. "Loja Azul" and "Loja Verde" count
    // as one shop because the shared first word is enough.
    const struct {
        const char *a, *b;
        bool mesma;
    } pares[] = {
        {"Posto Shell", "Shell Select", true},
        {"Padaria Pão Quente", "Quente Padaria Pão", true},
        {"Loja Azul", "Loja Verde", true},
        {"Mercado Bom", "Posto Shell", false},
        {"Shell", "Posto Shell Select", true},
        {"Posto", "Shell Select", false},
        {"Farmácia São João", "FARMACIA SAO JOAO 123", true},
        {"Televisão", "MAGAZINE TELEVISAO CENTRO", true},
        {"", "Posto", false},
        {"", "", false},
    };
    for (const auto& p : pares) {
        EXPECT_EQ(mesma_loja(p.a, p.b), p.mesma) << p.a << " / " << p.b;
        EXPECT_EQ(mesma_loja(p.b, p.a), p.mesma) << p.b << " / " << p.a;
    }
}

// The credits issuers write for their own plans, in the words and cuts seen in their files; an
// instalment of the split, a payment and a refund are none of them.
TEST(ExtratoDoCartao, TheIssuersCreditsForItsPlansAreToldApart) {
    using C = CreditoDoEmissor;
    // "Desconto Loja Azul" is Nenhum because a discount counts only beside an early payment, and
    // "Pagamento recebido" has none of the words looked for.
    const struct {
        const char* descricao;
        C credito;
    } casos[] = {
        {"Parcelamento de fatura", C::Parcelamento},
        {"CRED PARCELAMENTO FATURA", C::Parcelamento},
        {"Crédito de parcelamento da fatura", C::Parcelamento},
        {"Pagamento fatura parcelada", C::Parcelamento},
        {"Desconto antecipação - Televisão", C::Desconto},
        {"ANTECIPACAO DE PARCELAS DESCONTO", C::Desconto},
        {"Pagamento antecipado de parcelas", C::Desconto},
        {"DESC ANTECIP TELEVISAO", C::Desconto},
        {"Parcelamento de fatura - Parcela 2/6", C::Nenhum},
        {"Pagamento recebido", C::Nenhum},
        {"Estorno Loja Azul", C::Nenhum},
        {"Desconto Loja Azul", C::Nenhum},
        {"", C::Nenhum},
    };
    for (const auto& c : casos) EXPECT_EQ(credito_do_emissor(c.descricao), c.credito) << c.descricao;
}

}  // namespace
}  // namespace fintaro::cartoes
