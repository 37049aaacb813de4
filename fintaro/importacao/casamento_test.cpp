// Matching a statement's lines with what the account holds already, on the private MariaDB
// server: an entry typed paid is the line (stored once: it keeps its row and takes the line's
// key, and the bank's date only where the person chose it); every row of the account, open or
// paid, within the tolerance counts, the description telling rows of one distance apart; a row
// an imported line holds is no candidate; lines dated after today are stored open and today's
// balances never count them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/pix/pix_testing.h"
#include "platform/base/error.h"

namespace fintaro::importacao {
namespace {

using testing::data;
using testing::ler;
using testing::linha;
using testing::ofx;
using Casar = testing::ImportacaoTest;
constexpr Acao N = Acao::Novo, P = Acao::Pagamento, C = Acao::Conciliar, J = Acao::JaImportado;

TEST_F(Casar, ARentTypedPaidIsMatchedStoredOnceAndTakesTheBanksDateOnlyWhereChosen) {
    // The rent typed as paid on 10/12 as people type as they spend.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 1, 1, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(7, 1, '2025-12-10', 'Aluguel dezembro', 2200, 1)");
    const std::string antes = livros();
    const std::string saldo_antes = saldo(1);
    const extrato::Extrato e = ler(ofx("0237", "98765-4",
                                       {{"20251211", "-2200.00", "AL1", "PAGTO ALUGUEL IMOBILIARIA"},
                                        {"20251211", "-35.90", "AL2", "PADARIA"}}));
    Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(acoes(r), (std::vector<Acao>{C, N}));
    EXPECT_EQ(r.linhas[0].parcela, 7);
    EXPECT_EQ(r.linhas[0].casado, "Aluguel dezembro");
    EXPECT_EQ(r.linhas[0].data_casada.serial, data(2025, 12, 10).serial);
    EXPECT_EQ(r.linhas[0].valor_casado.scaled, -22000000);

    const std::int64_t lote = salvar(*ConexaoDb, r);
    ASSERT_GT(lote, 0);
    // One rent: the typed row as it was, its contact and category kept, the line's key on it.
    EXPECT_EQ(contar("tbl_financeiro"), 2);
    EXPECT_EQ(linhas("SELECT CAST(C_DATA AS CHAR), C_HISTORICO, C_CONCLUIDO FROM tbl_financeiro_comp WHERE "
                     "C_CODFIN_COMP = 7"),
              "2025-12-10|Aluguel dezembro|1|\n");
    EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT FROM tbl_financeiro WHERE C_CODFIN = 1"), "2|1|\n");
    EXPECT_EQ(valor("SELECT C_ACAO FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = 7"), "5");
    EXPECT_EQ(saldo(1), "-2235.90");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    // The statement again: both lines are in the books.
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J, J}));
    EXPECT_EQ(revisar(*ConexaoDb, 1, e).linhas[0].casado, "Aluguel dezembro");

    // Undone: the typed row stays, only the padaria goes.
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(saldo(1), saldo_antes);

    // The bank's date where the person chose it; the undo gives the row its own back.
    r = revisar(*ConexaoDb, 1, e);
    r.linhas[0].data_do_extrato = true;
    const std::int64_t outro = salvar(*ConexaoDb, r);
    EXPECT_EQ(valor("SELECT CAST(C_DATA AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 7"), "2025-12-11");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    desfazer(*ConexaoDb, outro);
    EXPECT_EQ(livros(), antes);
}

// A statement of thousands of amounts is matched in few statements: the rows of the first
// amount, the last, and those on either side of where one statement of amounts ends and the
// next begins are all found; a row of another account or outside the tolerance never is.
TEST_F(Casar, AStatementOfThousandsOfAmountsFindsTheRowsOfEveryAmount) {
    constexpr int Linhas = 10400;
    const std::int64_t d0 = vb::days_from_civil(2025, 1, 1);
    auto centavos_de = [](int i) { return 100 + static_cast<std::int64_t>(i) * 7; };  // every one different
    extrato::Extrato e;
    for (int i = 0; i < Linhas; ++i)
        e.lancamentos.push_back(linha(vb::Date{static_cast<double>(d0 + i % 300)}, -centavos_de(i), "Compra " + std::to_string(i)));
    // Open rows of the account for the amounts in sorted position (the amounts grow with i);
    // one of another account and one 30 days off, of amounts of the statement too.
    const std::vector<int> pagas = {0, 1, 4999, 5000, 5001, 9999, 10000, Linhas - 1};
    std::string fin, comp;
    int cod = 1;
    auto incluir = [&](int conta, int i, std::int64_t dia) {
        int a = 0, m = 0, d = 0;
        vb::civil_from_days(dia, a, m, d);
        char data[16];
        std::snprintf(data, sizeof data, "%04d-%02d-%02d", a, m, d);
        fin += std::string(fin.empty() ? "" : ", ") + "(" + std::to_string(cod) + ", 1, " + std::to_string(conta) + ")";
        comp += std::string(comp.empty() ? "" : ", ") + "(" + std::to_string(cod) + ", '" + data + "', 'Conta " +
                std::to_string(i) + "', " + std::to_string(centavos_de(i) / 100) + "." +
                (centavos_de(i) % 100 < 10 ? "0" : "") + std::to_string(centavos_de(i) % 100) + ", 0)";
        ++cod;
    };
    for (int i : pagas) incluir(1, i, d0 + i % 300);
    incluir(2, 7, d0 + 7);
    incluir(1, 8, d0 + 8 + 30);
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES " + fin);
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES " + comp);
    const Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(r.linhas.size(), static_cast<std::size_t>(Linhas));
    std::vector<int> achadas;
    for (int i = 0; i < Linhas; ++i)
        if (r.linhas[i].acao == P) {
            achadas.push_back(i);
            EXPECT_EQ(r.linhas[i].casado, "Conta " + std::to_string(i));
        }
    EXPECT_EQ(achadas, pagas);

    // Saved, the rows paid on the lines' days; undone, open again on their own (their keys,
    // written a block at a time, keep the day before only in the blocks that pay a row).
    const std::string antes = livros();
    const std::int64_t lote = salvar(*ConexaoDb, r);
    ASSERT_GT(lote, 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1 AND C_HISTORICO LIKE 'Conta %'"),
              std::to_string(pagas.size()));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_DATA_ANTES IS NOT NULL"), std::to_string(pagas.size()));
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
}

// A long statement into an account of few entries reads the account's rows from its entries;
// into one of many, each amount's rows are looked up. Both find the same rows: those at the
// tolerance's very edge before the first line and after the last, a transfer in from another
// account and one out, an income, an instalment of an entry of several, and none of a transfer
// to itself, of another account, held by an imported line or a day past the tolerance.
TEST_F(Casar, ALongStatementFindsTheSameRowsReadFromTheAccountsEntriesOrLookedUpByAmount) {
    guardar_tolerancia(*ConexaoDb, 3);
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 1, 1, NULL), "
        "(2, 1, 1, NULL), (3, 1, 1, NULL), (4, 2, 2, 1), (5, 2, 1, 2), (6, 2, 1, 1), (7, 1, 2, NULL), "
        "(8, 1, 1, NULL), (9, 0, 1, NULL), (10, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(21, 1, '2026-02-26', 'Tres dias antes', 11.11, 0), (22, 2, '2026-02-25', 'Quatro dias antes', 22.22, 0), "
        "(23, 3, '2026-04-03', 'Tres dias depois', 33.33, 0), (24, 4, '2026-03-10', 'Da poupanca', 44.44, 1), "
        "(25, 5, '2026-03-11', 'Para a poupanca', 55.55, 1), (26, 6, '2026-03-12', 'Para si mesma', 66.66, 1), "
        "(27, 7, '2026-03-13', 'Da outra conta', 77.77, 0), (28, 8, '2026-03-14', 'Ja importada', 88.88, 1), "
        "(29, 9, '2026-03-15', 'Salario', 99.99, 0), (30, 10, '2026-03-05', 'Parcela 1', 12.34, 0), "
        "(31, 10, '2026-04-05', 'Parcela 2', 12.34, 0)");
    sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_ACAO, C_DATA, C_CODFIN, C_CODFIN_COMP) VALUES "
        "(1, 'outra linha', 5, '2026-03-14', 8, 28)");
    struct Caso {
        extrato::Lancamento l;
        Acao acao;
        std::int32_t parcela;
    };
    const std::vector<Caso> casos = {
        {linha(data(2026, 3, 1), -1111, "TRES DIAS ANTES"), P, 21},
        {linha(data(2026, 3, 1), -2222, "QUATRO DIAS ANTES"), N, 0},
        {linha(data(2026, 3, 31), -3333, "TRES DIAS DEPOIS"), P, 23},
        {linha(data(2026, 3, 10), 4444, "DA POUPANCA"), C, 24},
        {linha(data(2026, 3, 11), -5555, "PARA A POUPANCA"), C, 25},
        {linha(data(2026, 3, 12), -6666, "PARA SI MESMA"), N, 0},
        {linha(data(2026, 3, 13), -7777, "DA OUTRA CONTA"), N, 0},
        {linha(data(2026, 3, 14), -8888, "JA IMPORTADA"), N, 0},
        {linha(data(2026, 3, 15), 9999, "SALARIO"), P, 29},
        {linha(data(2026, 3, 5), -1234, "PARCELA"), P, 30},
    };
    // Enough amounts of their own (none a row's) for the account's rows to be read whole.
    extrato::Extrato e;
    for (const Caso& c : casos) e.lancamentos.push_back(c.l);
    for (int i = 0; i < 2400; ++i)
        e.lancamentos.push_back(linha(data(2026, 3, 1 + i % 31), -(500000 + i * 7), "Compra " + std::to_string(i)));
    for (const bool muitas : {false, true}) {
        SCOPED_TRACE(muitas ? "looked up by amount" : "read from the account's entries");
        // Entries of the account without rows: many of them make its rows be looked up by amount.
        if (muitas)
            sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) SELECT 1000 + seq, 1, 1 FROM seq_1_to_1000");
        std::string consultas;
        detalhe::AoExecutarSql = [&](const std::string& texto, double) {
            if (texto.find("FORCE INDEX (ix_financeiro_conta)") != std::string::npos) consultas += "entradas ";
            if (texto.find("FORCE INDEX (ix_financeiro_comp_valor_data)") != std::string::npos) consultas += "valores ";
        };
        const Revisao r = revisar(*ConexaoDb, 1, e);
        detalhe::AoExecutarSql = nullptr;
        EXPECT_EQ(consultas, muitas ? "valores " : "entradas ");
        for (std::size_t i = 0; i < casos.size(); ++i) {
            SCOPED_TRACE(casos[i].l.descricao);
            EXPECT_EQ(r.linhas[i].acao, casos[i].acao);
            EXPECT_EQ(r.linhas[i].parcela, casos[i].parcela);
        }
        for (std::size_t i = casos.size(); i < r.linhas.size(); ++i) ASSERT_EQ(r.linhas[i].acao, N) << i;
    }
}

TEST_F(Casar, EveryRowOfTheAccountWithinTheToleranceIsACandidateAndTheDescriptionBreaksTies) {
    // Account 1: two paid rows of 100 on the 5th, an open one on the 9th, a paid 77 on the 5th;
    // account 2: a paid 50 on the 6th.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1), (3, 1, 1), (4, 1, 2), "
        "(5, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(11, 1, '2026-03-05', 'Farmácia', 100, 1), (12, 2, '2026-03-05', 'Mercado Bom', 100, 1), "
        "(13, 3, '2026-03-09', 'Escola', 100, 0), (14, 4, '2026-03-06', 'Outra conta', 50, 1), "
        "(15, 5, '2026-03-05', 'Cinema', 77, 1)");
    // A coffee imported on the 6th: its row holds the line, and a second coffee is a second one.
    ASSERT_GT(importar(1, ler(ofx("0237", "98765-4", {{"20260306", "-30.00", "CF1", "CAFE"}}))), 0);
    struct Caso {
        extrato::Lancamento l;
        Acao acao;
        std::int32_t parcela;
    };
    const std::vector<Caso> casos = {
        {linha(data(2026, 3, 6), -10000, "COMPRA MERCADO BOM"), C, 12},  // as near as the pharmacy: its words
        {linha(data(2026, 3, 6), -10000, "DROGARIA"), C, 11},            // the other one left
        {linha(data(2026, 3, 9), -10000, "MENSALIDADE"), P, 13},         // open: paid
        {linha(data(2026, 3, 7), -10000, "OUTRA"), N, 0},                // all three taken
        {linha(data(2026, 3, 6), -5000, "DE OUTRA CONTA"), N, 0},        // another account's row
        {linha(data(2026, 3, 6), 10000, "ESTORNO"), N, 0},               // money in
        {linha(data(2026, 3, 9), -7700, "CINEMA"), N, 0},                // four days: past the tolerance
        {linha(data(2026, 3, 6), -3000, "CAFE"), N, 0},                  // a row an imported line holds
    };
    extrato::Extrato e;
    for (const Caso& c : casos) e.lancamentos.push_back(c.l);
    Revisao r = revisar(*ConexaoDb, 1, e);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].l.descricao);
        EXPECT_EQ(r.linhas[i].acao, casos[i].acao);
        EXPECT_EQ(r.linhas[i].parcela, casos[i].parcela);
    }
    // Four days apart is the same movement once the setting says so.
    guardar_tolerancia(*ConexaoDb, 4);
    r = revisar(*ConexaoDb, 1, e);
    EXPECT_EQ(r.linhas[6].acao, C);
    EXPECT_EQ(r.linhas[6].parcela, 15);
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(saldo(1), saldo_completo(1));
    // Each row once: the matched and paid ones and the new lines, nothing twice.
    EXPECT_EQ(contar("tbl_financeiro_comp"), 5 + 1 + 4);
    // A row matched by another line since the review is refused whole.
    extrato::Extrato outra;
    outra.lancamentos = {linha(data(2026, 3, 5), -10000, "FARMACIA DE NOVO")};
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (900, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(900, 900, '2026-03-05', 'Farmácia 2', 100, 1)");
    Revisao primeira = revisar(*ConexaoDb, 1, outra);
    ASSERT_EQ(primeira.linhas[0].parcela, 900);
    extrato::Extrato segunda;
    segunda.lancamentos = {linha(data(2026, 3, 5), -10000, "FARMACIA OUTRA VEZ")};
    ASSERT_GT(salvar(*ConexaoDb, revisar(*ConexaoDb, 1, segunda)), 0);
    const std::string mudado = livros();
    EXPECT_THROW(salvar(*ConexaoDb, primeira), vb::Error);
    EXPECT_EQ(livros(), mudado);
}

// A Pix typed from its code (the code and the contact kept with the entry) is the bank's PIX line
// that names its receiver: two of one amount on one day go each to its own line, and a Pix
// dated a day off is taken before a nearer row of the amount that is not it. Saved, each
// movement counts once and the statement again adds nothing.
TEST_F(Casar, APixTypedFromItsCodeIsTheBanksPixLineNamingItsReceiver) {
    auto codigo = [](const std::string& chave, const std::string& nome) {
        return fintaro::testing::PixEstatico(chave, nome, "50.00");
    };
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (60, 'Maria Aparecida dos Santos'), (61, 'João Pereira')");
    // Maria's Pix typed first (its code's name cut at 25 characters), João's after; a market
    // of the same amount the day before; all paid on the account.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (1, 1, 1, 60), (2, 1, 1, 61), "
        "(3, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO, C_PIX, "
        "C_PIX_TXID) VALUES (21, 1, '2026-03-06', 'Pix', 50, 1, '" + codigo("maria@example.com", "MARIA APARECIDA DOS SANT") +
        "', '***'), (22, 2, '2026-03-06', 'Pix', 50, 1, '" + codigo("12345678909", "JOAO PEREIRA") + "', '***'), "
        "(23, 3, '2026-03-05', 'Mercado', 50, 1, NULL, NULL)");
    const extrato::Extrato e = ler(ofx("0341", "12345-6",
                                       {{"20260305", "-50.00", "P1", "PIX TRANSF JOAO PE05/03"},
                                        {"20260305", "-50.00", "P2", "PIX TRANSF MARIA A05/03"},
                                        {"20260305", "-50.00", "P3", "SUPERMERCADO"}}));
    Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(acoes(r), (std::vector<Acao>{C, C, C}));
    EXPECT_EQ(r.linhas[0].parcela, 22);
    EXPECT_EQ(r.linhas[1].parcela, 21);
    EXPECT_EQ(r.linhas[2].parcela, 23);
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(contar("tbl_financeiro_comp"), 3);
    EXPECT_EQ(saldo(1), "-150.00");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J, J, J}));
}

TEST_F(Casar, LinesDatedAfterTodayAreStoredOpenAndTodaysBalancesNeverCountThem) {
    relogio(2026, 3, 10, 12, 0, 0);
    // The condominium typed open for the 16th.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(3, 1, '2026-03-16', 'Condomínio', 900, 0)");
    const extrato::Extrato e = ler(ofx("0237", "98765-4",
                                       {{"20260309", "-10.00", "F1", "PADARIA"},
                                        {"20260310", "-20.00", "F2", "FARMACIA"},
                                        {"20260315", "-500.00", "F3", "BOLETO AGENDADO"},
                                        {"20260317", "-900.00", "F4", "CONDOMINIO"},
                                        {"20260320", "1000.00", "F5", "SALARIO"}}));
    Revisao r = revisar(*ConexaoDb, 1, e);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{N, N, N, C, N}));
    std::vector<bool> compensar;
    for (const auto& l : r.linhas) compensar.push_back(l.a_compensar);
    EXPECT_EQ(compensar, (std::vector<bool>{false, false, true, true, true}));
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(linhas("SELECT C_HISTORICO, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_DATA"),
              "PADARIA|1|\nFARMACIA|1|\nBOLETO AGENDADO|0|\nCondomínio|0|\nSALARIO|0|\n");
    // Today's balance: what moved up to today only.
    EXPECT_EQ(saldo(1), "-30.00");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    // Read again later: nothing twice.
    relogio(2026, 3, 25, 12, 0, 0);
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J, J, J, J, J}));
}

}  // namespace
}  // namespace fintaro::importacao
