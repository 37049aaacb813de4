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

// A digital bank names its card (and account) by a UUID: the account that holds that identifier,
// whatever its case and dashes; else none, whose answer is kept as for any account the books
// lack. Its digits are no card number: a UUID whose digits end as a card's does not pick it.
TEST_F(Conta, ACardNamedByAUuidIsTheAccountOfThatIdentifierElseTheQuestion) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO, C_INATIVO) VALUES "
        "(6, 'Cartão Roxo', 260, '', '5F1C2B9A-7D3E-4C21-9A8B-6E5D4C3B2A10', 0)");
    struct Caso {
        const char* nome;
        extrato::Extrato e;
        std::int32_t lembrada;
        std::int32_t conta;
        bool nomeada, outra;
    };
    const Caso casos[] = {
        {"the card of that identifier", extrato_de("", "", "5f1c2b9a-7d3e-4c21-9a8b-6e5d4c3b2a10", true), 0, 6, true,
         false},
        {"the same written without its dashes", extrato_de("", "", "{5F1C2B9A7D3E4C219A8B6E5D4C3B2A10}", true), 0, 6,
         true, false},
        {"an identifier the books lack, its digits ending as card 3's",
         extrato_de("", "", "9b2e7f10-aa3c-4d8e-b1f2-0e5d6c7a4321", true), 0, 0, false, true},
        {"the same, answered", extrato_de("", "", "9b2e7f10-aa3c-4d8e-b1f2-0e5d6c7a4321", true), 3, 3, false, true},
        {"an account statement of that identifier", extrato_de("0260", "0001", "5f1c2b9a-7d3e-4c21-9a8b-6e5d4c3b2a10"),
         0, 6, true, false},
        {"a card number still by its last four", extrato_de("", "", "5162 XXXX XXXX 4321", true), 0, 3, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_importacao_contas");
        const std::string layout = layout_de(c.e, "OFX");
        if (c.lembrada) lembrar_conta(*ConexaoDb, layout, c.lembrada);
        const ContaDoExtrato r = conta_do_extrato(*ConexaoDb, c.e, layout);
        EXPECT_EQ(r.conta, c.conta);
        EXPECT_EQ(r.nomeada, c.nomeada);
        EXPECT_EQ(r.outra, c.outra);
        EXPECT_EQ(r.descricao.find(c.e.conta) != std::string::npos, true) << r.descricao;
    }
    // An identifier is a number of the account's own: the books keep it whole.
    sql("UPDATE tbl_contas SET C_CONTA_CARTAO = '0e5d6c7a-aa3c-4d8e-b1f2-9b2e7f10aa3c-4321' WHERE C_CODCTA = 6");
    EXPECT_EQ(valor("SELECT C_CONTA_CARTAO FROM tbl_contas WHERE C_CODCTA = 6"),
              "0e5d6c7a-aa3c-4d8e-b1f2-9b2e7f10aa3c-4321");
}

}  // namespace
}  // namespace fintaro::importacao
