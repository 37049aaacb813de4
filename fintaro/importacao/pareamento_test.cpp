// Pairing lines of two of the person's accounts into one transfer only with evidence: what the
// lines say (without a database) and which days are near (the business days' calendar), and
// then the review on the private MariaDB server: a cash withdrawal and a PIX from a third person
// of the same amount two days apart stay an expense and an income; a transfer the lines speak
// of becomes one, naming both accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/importacao/pareamento.h"

namespace fintaro::importacao {
namespace {

using testing::data;
using testing::ler;
using testing::ofx;

TEST(Evidencias, TheLinesSayTheyAreATransferOnlyNamingTheHolderOrTheOtherAccountOrByARule) {
    Regra aplicacao;
    aplicacao.texto = "APLICACAO AUTOMATICA";
    aplicacao.comeca_com = true;
    aplicacao.conta = 2;
    const Evidencias ev({"JOSÉ DA SILVA SANTOS", "ADMINISTRADOR"},
                        {{1, "98765-4"}, {2, "11223-3"}, {3, "5162 9999 8888 4321"}}, {aplicacao});
    struct Caso {
        const char* a;
        std::int32_t conta_a;
        const char* b;
        std::int32_t conta_b;
        bool transferencia;
    };
    const Caso casos[] = {
        {"SAQUE ATM 24H", 1, "Transferência recebida pelo Pix - JOSÉ DA SILVA SANTOS", 2, false},
        {"Transferência recebida pelo Pix - MARIA OLIVEIRA - •••.123.456-•• - CAIXA ECONOMICA FEDERAL (0104)", 2,
         "TED ENVIADA AG 0500 CC 11223-3", 1, false},
        {"Pix enviado - Maria Oliveira", 1, "PIX RECEBIDO JOSE SANTOS", 2, false},
        {"PIX ENVIADO", 1, "PIX RECEBIDO", 2, false},
        {"TED ENVIADA AG 0500 CC 11223-3", 1, "CREDITO", 2, true},
        {"TED ENVIADA AG 0500 CC 11223", 1, "CREDITO", 2, true},
        {"COMPRA 11223-3", 1, "DEPOSITO", 2, false},
        {"PIX TRANSF JOSE SANTOS 03/12", 1, "CREDITO EM CONTA", 2, true},
        {"Pix enviado - José da Silva Santos", 1, "Pix recebido - José da Silva Santos", 2, true},
        {"Transferência enviada pelo Pix - JOSE DA SILVA SANTOS - •••.123.456-•• - ITAÚ UNIBANCO (0341)", 3, "PIX", 2, true},
        {"TRANSF JOSEFA SANTANA", 1, "CREDITO", 2, false},
        {"APLICACAO AUTOMATICA", 1, "RESGATE", 2, true},
        {"APLICACAO AUTOMATICA", 1, "RESGATE", 3, false},
        {"DOC 112233 PARA POUPANCA", 1, "DOC RECEBIDO", 2, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(ev.transferencia(c.a, c.conta_a, c.b, c.conta_b), c.transferencia);
        EXPECT_EQ(ev.transferencia(c.b, c.conta_b, c.a, c.conta_a), c.transferencia) << "either way round";
    }
}

TEST(Evidencias, DaysAreNearWhenTheSameOrOneBusinessDayApart) {
    const vencimentos::Calendario calendario({{2026, 3, 19, "São José (do usuário)"}});
    auto d = [](int a, int m, int di) { return vencimentos::dia_de(a, m, di); };
    struct Caso {
        vencimentos::Dia a, b;
        bool perto;
    };
    const Caso casos[] = {
        {d(2026, 3, 4), d(2026, 3, 4), true},     // the same day
        {d(2026, 3, 4), d(2026, 3, 5), true},     // Wednesday, Thursday
        {d(2026, 3, 4), d(2026, 3, 6), false},    // two business days
        {d(2026, 3, 6), d(2026, 3, 9), true},     // Friday, Monday
        {d(2026, 3, 7), d(2026, 3, 9), true},     // Saturday, Monday
        {d(2026, 3, 5), d(2026, 3, 9), false},    // Thursday, Monday
        {d(2026, 2, 13), d(2026, 2, 18), true},   // Friday before Carnaval, Ash Wednesday
        {d(2026, 2, 13), d(2026, 2, 19), false},
        {d(2026, 3, 18), d(2026, 3, 20), true},   // the user's holiday between
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(dias_vizinhos(c.a, c.b, calendario), c.perto);
        EXPECT_EQ(dias_vizinhos(c.b, c.a, calendario), c.perto);
    }
}

using Parear = testing::ImportacaoTest;

TEST_F(Parear, AWithdrawalAndAThirdPersonsPixOfOneAmountStayTwoMovementsAndATransferSaidSoIsOne) {
    sql("UPDATE tbl_contas SET C_NOME_IMPRESSO_CARTAO = 'JOSE DA SILVA SANTOS' WHERE C_CODCTA = 3");
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_AGENCIA, C_CONTA_CARTAO) VALUES "
        "(6, 'Caixa Corrente', 104, '0001', '22334-5'), (7, 'Nubank Conta', 260, '0001', '8765432-1')");
    // Caixa: a withdrawal on 1 December, and a PIX sent to the Nubank account on the 4th.
    ASSERT_GT(importar(6, ler(ofx("0104", "22334-5",
                                  {{"20251201", "-100.00", "C1", "SAQUE ATM 24H"},
                                   {"20251204", "-250.00", "C2", "PIX ENVIADO JOSE DA SILVA SANTOS"}}))),
              0);
    // Nubank: a PIX of 100 from a third person on the 3rd; the 250 on the 5th.
    extrato::Extrato nubank;
    nubank.lancamentos = {
        testing::linha(data(2025, 12, 3), 10000,
                       "Transferência recebida pelo Pix - MARIA OLIVEIRA - •••.123.456-•• - BCO DO BRASIL (0001)"),
        testing::linha(data(2025, 12, 5), 25000,
                       "Transferência recebida pelo Pix - JOSE DA SILVA SANTOS - •••.789.012-•• - CAIXA (0104)")};
    Revisao r = revisar(*ConexaoDb, 7, nubank);
    ASSERT_EQ(acoes(r), (std::vector<Acao>{Acao::Novo, Acao::Transferencia}));
    EXPECT_EQ(r.linhas[1].conta_par, 6);
    EXPECT_EQ(r.linhas[1].casado, "PIX ENVIADO JOSE DA SILVA SANTOS");
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    // The withdrawal an expense, the PIX an income, the 250 one transfer Caixa -> Nubank.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, 0), CAST(c.C_VALOR AS CHAR) FROM "
                     "tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN ORDER BY c.C_DATA"),
              "1|6|0|100.00|\n0|7|0|100.00|\n2|6|7|250.00|\n");
    EXPECT_EQ(saldo(6), "-350.00");
    EXPECT_EQ(saldo(7), "350.00");
    EXPECT_EQ(saldo(6), saldo_completo(6));
    EXPECT_EQ(saldo(7), saldo_completo(7));
}

}  // namespace
}  // namespace fintaro::importacao
