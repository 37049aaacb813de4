// Which account a statement goes into, on the private MariaDB server: the one the file names
// when the books have it; for a file naming one they lack, or none, the answer the person gave
// for that layout (the export and the account it names), and nothing before the first answer.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/importacao/livros_importacao_testing.h"

namespace fintaro::importacao {
namespace {

using Conta = testing::ImportacaoTest;

extrato::Extrato extrato_de(const char* banco, const char* agencia, const char* conta, bool cartao = false) {
    extrato::Extrato e;
    e.banco = banco;
    e.agencia = agencia;
    e.conta = conta;
    e.cartao = cartao;
    return e;
}

TEST_F(Conta, TheFileNamesItsAccountOrTheAnswerGivenForItsLayoutOnceIsKept) {
    struct Caso {
        const char* nome;
        extrato::Extrato e;
        std::string formato;
        std::int32_t lembrada;  // answered for the layout before the look (0: nothing)
        std::int32_t conta;
        bool nomeada, outra;
        std::string descricao;
    };
    const Caso casos[] = {
        {"an OFX of an account of the books", extrato_de("0341", "0500", "11223-3"), "OFX", 0, 2, true, false,
         "banco 0341 (Itaú Unibanco), agência 0500, conta 11223-3"},
        {"the same, though answered otherwise once", extrato_de("0341", "0500", "11223-3"), "OFX", 5, 2, true, false,
         "banco 0341 (Itaú Unibanco), agência 0500, conta 11223-3"},
        {"an account the books lack", extrato_de("0341", "0500", "77777-7"), "OFX", 0, 0, false, true,
         "banco 0341 (Itaú Unibanco), agência 0500, conta 77777-7"},
        {"the same, answered", extrato_de("0341", "0500", "77777-7"), "OFX", 5, 5, false, true,
         "banco 0341 (Itaú Unibanco), agência 0500, conta 77777-7"},
        {"a Nubank CSV, first time", extrato_de("", "", ""), "Nubank conta", 0, 0, false, false, ""},
        {"a Nubank CSV, answered", extrato_de("", "", ""), "Nubank conta", 1, 1, false, false, ""},
        {"a card by its number", extrato_de("", "", "************4321", true), "OFX", 0, 3, true, false,
         "cartão ************4321"},
        {"answered with an account made inactive since", extrato_de("", "", ""), "Inter", 4, 0, false, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_importacao_contas");
        const std::string layout = layout_de(c.e, c.formato);
        if (c.lembrada) lembrar_conta(*ConexaoDb, layout, c.lembrada);
        const ContaDoExtrato r = conta_do_extrato(*ConexaoDb, c.e, layout);
        EXPECT_EQ(r.conta, c.conta);
        EXPECT_EQ(r.nomeada, c.nomeada);
        EXPECT_EQ(r.outra, c.outra);
        EXPECT_EQ(r.descricao, c.descricao);
    }
    // Layouts apart: the export, card or account, and the account the file names.
    EXPECT_NE(layout_de(extrato_de("", "", ""), "Nubank conta"), layout_de(extrato_de("", "", ""), "Inter"));
    EXPECT_NE(layout_de(extrato_de("", "", "1"), "OFX"), layout_de(extrato_de("", "", "2"), "OFX"));
    EXPECT_NE(layout_de(extrato_de("", "", "1", true), "OFX"), layout_de(extrato_de("", "", "1"), "OFX"));
    // A layout of a long mapping still fits its column, and two such stay apart.
    const std::string longo = layout_de(extrato_de("", "", ""), "CSV|" + std::string(400, 'm') + "a");
    EXPECT_LE(longo.size(), 255u);
    EXPECT_NE(longo, layout_de(extrato_de("", "", ""), "CSV|" + std::string(400, 'm') + "b"));
    lembrar_conta(*ConexaoDb, longo, 2);
    lembrar_conta(*ConexaoDb, longo, 5);
    EXPECT_EQ(conta_lembrada(*ConexaoDb, longo), 5) << "the last answer";
}

}  // namespace
}  // namespace fintaro::importacao
