// The statement import against the program's database on the private MariaDB server: files
// read by the statement readers, reviewed against the books and saved as batches; re-imports,
// overlapping files, identical lines, repeated FITIDs, transfers imported from both sides in
// either order, payments of open rows, undo (and its refusal after an edit), two computers
// saving the same file at once, rules, mappings, the reconciliation, and the new tables in
// the backup and the restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/aprendizado.h"
#include "fintaro/importacao/chaves.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/importacao/pareamento.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/identidade.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/vb/runtime.h"

namespace fintaro::importacao {
namespace {

namespace fs = std::filesystem;

using importacao::testing::data;
using importacao::testing::linha;
using importacao::testing::ler;
using importacao::testing::ofx;
using importacao::testing::Trn;
using Importacao = importacao::testing::ImportacaoTest;

constexpr Acao N = Acao::Novo, P = Acao::Pagamento, T = Acao::Transferencia, J = Acao::JaImportado;

// Cents as the messages show them and as the database prints a DECIMAL (the undo's digests
// are made of the latter), the extremes of a count of cents included.
TEST(ValoresDaImportacao, CentsAreWrittenAsTheMessagesAndAsTheDatabaseWriteThem) {
    struct Caso {
        std::int64_t centavos;
        const char* br;
        const char* sql;
    };
    for (const Caso& c : {Caso{0, "0,00", "0.00"}, Caso{5, "0,05", "0.05"}, Caso{-5, "-0,05", "-0.05"},
                          Caso{100, "1,00", "1.00"}, Caso{123456, "1.234,56", "1234.56"},
                          Caso{-123456789, "-1.234.567,89", "-1234567.89"},
                          Caso{INT64_MAX, "92.233.720.368.547.758,07", "92233720368547758.07"},
                          Caso{INT64_MIN, "-92.233.720.368.547.758,08", "-92233720368547758.08"}}) {
        SCOPED_TRACE(c.centavos);
        EXPECT_EQ(detalhe::valor_br(c.centavos), c.br);
        EXPECT_EQ(detalhe::valor_sql(c.centavos), c.sql);
    }
}

// Days as the statements and the undo's digests write them ("aaaa-mm-dd") and as the messages
// show them: each part at its width, and years of other widths as the C library prints them.
TEST(ValoresDaImportacao, DaysAreWrittenAsTheDatabaseAndTheMessagesTakeThem) {
    struct Caso {
        int ano, mes, dia;
        const char* sql;
        const char* br;
    };
    for (const Caso& c : {Caso{2024, 1, 1, "2024-01-01", "01/01/2024"}, Caso{2024, 2, 29, "2024-02-29", "29/02/2024"},
                          Caso{1899, 12, 30, "1899-12-30", "30/12/1899"}, Caso{1, 1, 1, "0001-01-01", "01/01/0001"},
                          Caso{999, 10, 9, "0999-10-09", "09/10/0999"}, Caso{9999, 12, 31, "9999-12-31", "31/12/9999"},
                          Caso{10000, 1, 1, "10000-01-01", "01/01/10000"}, Caso{0, 3, 1, "0000-03-01", "01/03/0000"},
                          Caso{-1, 12, 31, "-001-12-31", "31/12/-001"}}) {
        SCOPED_TRACE(c.sql);
        const std::int64_t serial = vb::days_from_civil(c.ano, c.mes, c.dia);
        EXPECT_EQ(detalhe::data_sql(serial), c.sql);
        EXPECT_EQ(detalhe::data_br(serial), c.br);
        std::string t = "x";
        detalhe::acrescentar_data_sql(t, serial);
        EXPECT_EQ(t, std::string("x") + c.sql);
    }
    std::string t = "(";
    detalhe::acrescentar_valor_sql(t, INT64_MIN);
    EXPECT_EQ(t, "(-92233720368547758.08");
}

// --- keys: re-import, overlap, identical lines, repeated FITID ---

TEST_F(Importacao, ReimportingAFileAddsNothingAndThreeMonthsThenNinetyDaysAddOnlyTheMissingLines) {
    const std::vector<Trn> jan = {{"20260105", "-12.34", "A1", "Padaria"}, {"20260110", "1500.00", "A2", "Salário"},
                                  {"20260120", "-80.5", "A3", "Farmácia"}};
    const std::vector<Trn> fev = {{"20260203", "-45,10", "B1", "Posto"}, {"20260215", "-9.99", "B2", "Streaming"}};
    const std::vector<Trn> mar = {{"20260301", "-300.00", "C1", "Aluguel"}, {"20260331", "+15", "C2", "Rendimento"}};
    for (const auto* mes : {&jan, &fev, &mar}) EXPECT_GT(importar(1, ler(ofx("0237", "98765-4", *mes))), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 7);

    // The month files again: each line is already there, nothing saved.
    Revisao de_novo = revisar(*ConexaoDb, 1, ler(ofx("0237", "98765-4", fev)));
    EXPECT_EQ(acoes(de_novo), (std::vector<Acao>{J, J}));
    EXPECT_EQ(de_novo.linhas[0].casado, "Posto");
    const std::string antes = livros();
    EXPECT_EQ(salvar(*ConexaoDb, de_novo), 0);
    EXPECT_EQ(livros(), antes);

    // 90 days over them with two lines the month files did not have.
    std::vector<Trn> trimestre = jan;
    trimestre.push_back({"20260128", "-7.00", "A4", "Estacionamento"});
    trimestre.insert(trimestre.end(), fev.begin(), fev.end());
    trimestre.insert(trimestre.end(), mar.begin(), mar.end());
    trimestre.push_back({"20260331", "-1234.56", "C3", "Seguro"});
    std::vector<Acao> vistas;
    EXPECT_GT(importar(1, ler(ofx("0237", "98765-4", trimestre)), &vistas), 0);
    EXPECT_EQ(vistas, (std::vector<Acao>{J, J, J, N, J, J, J, J, N}));
    EXPECT_EQ(contar("tbl_financeiro"), 9);
    EXPECT_EQ(valor("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Seguro'"), "1234.56");
    EXPECT_EQ(saldo(1), "-174.49");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    // And the 90 days once more: nothing.
    EXPECT_EQ(importar(1, ler(ofx("0237", "98765-4", trimestre))), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 9);
}

TEST_F(Importacao, GenuineIdenticalLinesStayTwoAndARepeatedFitidWithAnotherAmountIsTwoLines) {
    struct Caso {
        const char* nome;
        std::vector<Trn> linhas;
        int entradas;
    };
    const std::vector<Caso> casos = {
        {"two identical purchases, same FITID", {{"20260305", "-25.00", "X9", "Lanche"}, {"20260305", "-25.00", "X9", "Lanche"}}, 2},
        {"one FITID, three amounts",
         {{"20260306", "-10.00", "R1", "Tarifa"}, {"20260306", "-20.00", "R1", "Tarifa"}, {"20260306", "-30.00", "R1", "Tarifa"}},
         3},
        {"identical lines without FITID", {{"20260307", "-5.00", "", "Café"}, {"20260307", "-5.00", "", "Café"}}, 2},
    };
    std::int64_t total = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const extrato::Extrato e = ler(ofx("0237", "98765-4", c.linhas));
        EXPECT_GT(importar(1, e), 0);
        total += c.entradas;
        EXPECT_EQ(contar("tbl_financeiro"), total);
        // Read again: the same lines, nothing more.
        EXPECT_EQ(importar(1, e), 0);
        EXPECT_EQ(contar("tbl_financeiro"), total);
    }
    EXPECT_EQ(saldo(1), "-120.00");
    // The same key in another account is another line.
    EXPECT_GT(importar(2, ler(ofx("0341", "11223-3", casos[0].linhas))), 0);
    EXPECT_EQ(contar("tbl_financeiro"), total + 2);
}

TEST_F(Importacao, KeysDifferingOnlyInCaseOrTrailingBlanksAreTwoLinesAndALongKeyIsKept) {
    extrato::Extrato e;
    for (const std::string& k : {std::string("abc#1"), std::string("ABC#1"), std::string("abc #1"),
                                 std::string(4000, 'k') + "#1", std::string(4000, 'k') + "#2"}) {
        extrato::Lancamento l = linha(data(2026, 3, 9), -100, "Linha " + std::to_string(k.size()));
        l.definir_chave(k);
        e.lancamentos.push_back(l);
    }
    EXPECT_GT(importar(1, e), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 5);
    Revisao r = revisar(*ConexaoDb, 1, e);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{J, J, J, J, J}));
}

// The keys already imported are asked for by their bytes, written into the statement as hex: a
// key of any bytes (a quote, a backslash, a NUL, bytes past ASCII, a statement's own words) is
// found again, and one that differs in a single byte is not.
TEST_F(Importacao, KeysOfAnyBytesAreFoundAgainAndADifferentByteIsAnotherLine) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
    const std::vector<std::string> chaves = {"O'Brien",
                                             "a\\'b\\",
                                             std::string("nul\0meio", 8),
                                             "\xff\xfe\x80",
                                             "x' OR '1'='1",
                                             "?; DELETE FROM tbl_financeiro; --",
                                             "X'41'",
                                             todos};
    extrato::Extrato e;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        extrato::Lancamento l = linha(data(2026, 3, 9), -100 - static_cast<std::int64_t>(i), "Chave " + std::to_string(i));
        l.definir_chave(chaves[i]);
        e.lancamentos.push_back(l);
    }
    EXPECT_GT(importar(1, e), 0);
    EXPECT_EQ(contar("tbl_financeiro"), static_cast<std::int64_t>(chaves.size()));
    Revisao r = revisar(*ConexaoDb, 1, e);
    EXPECT_EQ(acoes(r), std::vector<Acao>(chaves.size(), J));
    EXPECT_EQ(r.linhas[2].casado, "Chave 2");
    // One byte changed (the last, or a NUL where a quote was): new lines.
    extrato::Extrato outra;
    for (const std::string& k : {std::string("O'Brieo"), std::string("O\0Brien", 7), todos.substr(0, 255) + "!"}) {
        extrato::Lancamento l = linha(data(2026, 3, 9), -100, "Outra");
        l.definir_chave(k);
        outra.lancamentos.push_back(l);
    }
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, outra)), (std::vector<Acao>{N, N, N}));

    // Keys of the longest kept, more than a statement's text holds: asked in several statements,
    // every one found again.
    extrato::Extrato longas;
    for (int i = 0; i < 400; ++i) {
        extrato::Lancamento l = linha(data(2026, 3, 10), -1000 - i, "Longa " + std::to_string(i));
        l.definir_chave(std::to_string(i) + std::string(2990, static_cast<char>('a' + i % 26)));
        longas.lancamentos.push_back(l);
    }
    EXPECT_GT(importar(1, longas), 0);
    int consultas = 0;
    detalhe::AoExecutarSql = [&](const std::string& texto, double) {
        consultas += texto.find("SELECT HEX(k.C_CHAVE)") != std::string::npos;
        EXPECT_LT(texto.size(), std::size_t(2) << 20);
    };
    const Revisao de_novo = revisar(*ConexaoDb, 1, longas);
    detalhe::AoExecutarSql = nullptr;
    EXPECT_EQ(acoes(de_novo), std::vector<Acao>(longas.lancamentos.size(), J));
    EXPECT_GE(consultas, 3);
}

// A long statement's keys asked of an account that holds few keys are read whole from the
// account's index; of one that holds many, looked up. Either way the lines the account holds
// (keys of any bytes among them, and lines in every statement's part of the lookup) are found
// and no other: not the lines another account holds, nor a line repeated in the file twice.
TEST_F(Importacao, ALongStatementsKeysAreFoundTheSameReadWholeFromTheAccountOrLookedUp) {
    constexpr int Linhas = 12000;
    extrato::Extrato todas;
    for (int i = 0; i < Linhas; ++i) {
        extrato::Lancamento l = linha(data(2026, 3, 1 + i % 28), -(100 + i), "Linha " + std::to_string(i));
        if (i % 97 == 0) l.definir_chave("k'\\" + std::string(1, '\0') + "\xff" + std::to_string(i));
        todas.lancamentos.push_back(l);
    }
    auto parte = [&](int de, int ate) {
        extrato::Extrato e;
        e.lancamentos.assign(todas.lancamentos.begin() + de, todas.lancamentos.begin() + ate);
        return e;
    };
    // Another account holds lines 0 to 999: nothing of account 1.
    ASSERT_GT(importar(2, parte(0, 1000)), 0);
    // Account 1 holds lines 1,000 to 1,499 (fewer than a quarter of the keys asked), then also
    // lines 5,000 to 9,999 (more: spread over two statements' worth of keys).
    for (const auto& [de, ate, inteira] : {std::tuple{1000, 1500, true}, std::tuple{5000, 10000, false}}) {
        SCOPED_TRACE(inteira ? "read whole" : "looked up");
        ASSERT_GT(importar(1, parte(de, ate)), 0);
        extrato::Extrato e = todas;
        e.lancamentos.push_back(todas.lancamentos[Linhas - 1]);  // the last line twice in the file
        bool lida = false, procurada = false;
        detalhe::AoExecutarSql = [&](const std::string& texto, double) {
            lida = lida || texto.find("FORCE INDEX (ux_importacao_chaves_conta_chave)") != std::string::npos;
            procurada = procurada || texto.find("WITH v (C_CHAVE)") != std::string::npos;
        };
        const Revisao r = revisar(*ConexaoDb, 1, e);
        detalhe::AoExecutarSql = nullptr;
        EXPECT_EQ(lida, inteira);
        EXPECT_EQ(procurada, !inteira);
        ASSERT_EQ(r.linhas.size(), static_cast<std::size_t>(Linhas + 1));
        for (int i = 0; i < Linhas; ++i) {
            const bool guardada = (i >= 1000 && i < 1500) || (!inteira && i >= 5000 && i < 10000);
            ASSERT_EQ(r.linhas[i].acao == J, guardada) << i;
            if (guardada) ASSERT_EQ(r.linhas[i].casado, "Linha " + std::to_string(i)) << i;
        }
        EXPECT_EQ(r.linhas[Linhas].acao, J);
    }
}

// The matching asks for the rows of the lines' amounts written into the statement; from a
// thousand amounts on the server reads such a list as a table of its own. Both ways find the
// rows of the first, a middle and the last amount of the list (the smallest and largest amounts
// a row holds among them), and nothing of amounts the lines do not have.
TEST_F(Importacao, TheMatchingFindsTheRowsOfAnyAmountOfStatementsBelowAndAboveAThousandAmounts) {
    for (const std::int64_t quantos : {std::int64_t{999}, std::int64_t{1200}}) {
        SCOPED_TRACE(quantos);
        sql("DELETE FROM tbl_importacao_chaves");
        sql("DELETE FROM tbl_importacao_lotes");
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        // Open expenses of 0,01, of a middle amount and of 99.999.999,99 (the largest a row holds).
        const std::int64_t meio = 1 + quantos / 2 * 7, maior = 9999999999;
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1), (3, 1, 1), (4, 1, 1)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, 1, '2026-03-09', 'menor', 0.01, 0), (2, 2, '2026-03-09', 'meio', " + detalhe::valor_sql(meio) +
            ", 0), (3, 3, '2026-03-09', 'maior', 99999999.99, 0), (4, 4, '2026-03-09', 'fora da lista', 0.02, 0)");
        extrato::Extrato e;
        // Distinct amounts 0,01, 0,08, 0,15 ... (steps of 7 cents: never 0,02), then the largest.
        for (std::int64_t i = 0; i + 1 < quantos; ++i)
            e.lancamentos.push_back(linha(data(2026, 3, 10), -(1 + i * 7), "Linha " + std::to_string(i)));
        e.lancamentos.push_back(linha(data(2026, 3, 10), -maior, "Maior"));
        const Revisao r = revisar(*ConexaoDb, 1, e);
        std::vector<std::pair<std::int64_t, std::int32_t>> pagas;
        for (const LinhaRevisao& l : r.linhas)
            if (l.acao == P) pagas.emplace_back(detalhe::centavos(l.lancamento.valor), l.parcela);
        std::sort(pagas.begin(), pagas.end());
        EXPECT_EQ(pagas, (std::vector<std::pair<std::int64_t, std::int32_t>>{{-maior, 3}, {-meio, 2}, {-1, 1}}));
    }
}

TEST_F(Importacao, ALineImportedUnderItsOlderKeyIsFoundOnItsDayOnlyAndTheSaveKeepsTheNewKey) {
    // Books imported when the keys kept a FITID's first bytes only: the two lines below began
    // alike and the older reading gave the first of them the key they now share.
    const std::string inicio = "F" + std::string(200, '7');
    const std::string anterior = inicio + "|-5000#1";
    extrato::Extrato antes;
    antes.lancamentos.push_back(linha(data(2026, 4, 2), -5000, "Mercado"));
    antes.lancamentos.back().definir_chave(anterior);
    ASSERT_GT(importar(1, antes), 0);

    struct Caso {
        const char* nome;
        vb::Date dia;
        std::string anterior;
        Acao acao;
    };
    const std::vector<Caso> casos = {
        {"the stored line, read again with its new key", data(2026, 4, 2), anterior, J},
        {"another line of that older key, on another day", data(2026, 4, 3), anterior, N},
        {"a line with no older key", data(2026, 4, 2), "", N},
    };
    extrato::Extrato agora;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        extrato::Lancamento l = linha(casos[i].dia, -5000, "Mercado");
        l.definir_chave(inicio + "~" + std::string(31, 'a') + std::to_string(i) + "|-5000#1");
        l.definir_chave_anterior(casos[i].anterior);
        agora.lancamentos.push_back(l);
    }
    Revisao r = revisar(*ConexaoDb, 1, agora);
    for (std::size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(r.linhas[i].acao, casos[i].acao) << casos[i].nome;
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 3);
    // The lines saved now keep their new keys: read again, each is found by it.
    EXPECT_EQ(linhas("SELECT CAST(C_CHAVE AS CHAR) FROM tbl_importacao_chaves ORDER BY C_CODCHAVE"),
              anterior + "|\n" + agora.lancamentos[1].chave() + "|\n" + agora.lancamentos[2].chave() + "|\n");
    for (extrato::Lancamento& l : agora.lancamentos) l.definir_chave_anterior("");
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, agora)), (std::vector<Acao>{N, J, J}));
    // The older key found again for the first: nothing is added twice.
    agora.lancamentos[0].definir_chave_anterior(anterior);
    Revisao de_novo = revisar(*ConexaoDb, 1, agora);
    EXPECT_EQ(acoes(de_novo), (std::vector<Acao>{J, J, J}));
    EXPECT_EQ(salvar(*ConexaoDb, de_novo), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 3);
}

// --- transfers ---

TEST_F(Importacao, ALineLeavingOneAccountAndTheLineEnteringAnotherBecomeOneTransferInEitherOrder) {
    // Each says so: a TED naming the other account's number; the next business day.
    const std::string saida = ofx("0237", "98765-4", {{"20260310", "-500.00", "T1", "TED enviada Itau ag 0500 cc 11223-3"}});
    const std::string entrada = ofx("0341", "11223-3", {{"20260311", "500.00", "T2", "TED recebida"}});
    struct Caso {
        const char* nome;
        int primeira_conta;
        std::string primeiro;
        int segunda_conta;
        std::string segundo;
    };
    for (const Caso& c : {Caso{"leaving first", 1, saida, 2, entrada}, Caso{"entering first", 2, entrada, 1, saida}}) {
        SCOPED_TRACE(c.nome);
        abrir_base("fintaro_importacao");
        SetUpTabelas();
        const std::int64_t l1 = importar(c.primeira_conta, ler(c.primeiro));
        ASSERT_GT(l1, 0);
        Revisao r = revisar(*ConexaoDb, c.segunda_conta, ler(c.segundo));
        ASSERT_EQ(acoes(r), (std::vector<Acao>{T}));
        EXPECT_EQ(r.linhas[0].conta_par, c.primeira_conta);
        const std::int64_t l2 = salvar(*ConexaoDb, r);
        ASSERT_GT(l2, 0);
        // One transfer from the account the money left, as the transfer form writes it.
        EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_MODO_FORMULARIO FROM "
                         "tbl_financeiro"),
                  "2|1|2|NULL|NULL|0|\n");
        EXPECT_EQ(contar("tbl_financeiro_comp"), 1);
        EXPECT_EQ(saldo(1), "-500.00");
        EXPECT_EQ(saldo(2), "500.00");
        EXPECT_EQ(saldo(1), saldo_completo(1));
        // Both files again: both lines already there.
        EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, ler(saida))), (std::vector<Acao>{J}));
        EXPECT_EQ(acoes(revisar(*ConexaoDb, 2, ler(entrada))), (std::vector<Acao>{J}));

        // The first batch cannot go while the second uses its row; the second can, and then
        // the first line is the entry it was.
        try {
            desfazer(*ConexaoDb, l1);
            ADD_FAILURE() << "undo of the first batch was not refused";
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find("TED"), std::string::npos) << e.description();
        }
        desfazer(*ConexaoDb, l2);
        EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST FROM tbl_financeiro"),
                  c.primeira_conta == 1 ? "1|1|NULL|\n" : "0|2|NULL|\n");
        desfazer(*ConexaoDb, l1);
        EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_comp") + contar("tbl_importacao_chaves"), 0);
        EXPECT_EQ(saldo(1), "0.00");
        EXPECT_EQ(saldo(2), "0.00");
    }
}

// With no user registered and no card printing the holder's name, the lines of a transfer between
// the person's accounts name only the person: the review finds the name that would pair them and
// asks once; answered as the person's, they pair; someone else's, they stay apart and the name
// is not asked again. Two people's PIX of one amount on one day never pair, nor ask.
TEST_F(Importacao, OwnTransfersPairWithNoUserOnceTheHolderIsAnsweredAndAThirdPersonsNeverDo) {
    // A user of one name only (the login's): no name a description could be found to name.
    sql("DELETE FROM tbl_usuarios");
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN) VALUES ('Ana', 'ana')");
    extrato::Extrato itau;
    itau.lancamentos.push_back(linha(data(2026, 3, 10), -50000, "Transferência enviada pelo Pix - JOSE CARLOS DA SILVA - 123"));
    itau.lancamentos.push_back(linha(data(2026, 3, 12), -7000, "Pix enviado - MARIA SOUZA"));
    ASSERT_GT(importar(1, itau), 0);
    extrato::Extrato nubank;
    nubank.lancamentos.push_back(linha(data(2026, 3, 10), 50000, "Transferência recebida pelo Pix - JOSE C SILVA"));
    nubank.lancamentos.push_back(linha(data(2026, 3, 12), 7000, "Pix recebido - PEDRO LIMA"));
    Revisao r = revisar(*ConexaoDb, 2, nubank);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{N, N}));
    EXPECT_EQ(r.titular_provavel, "JOSE C SILVA");
    EXPECT_EQ(r.linhas_do_titular, 1);

    // Someone else's: however written, not asked again.
    responder_titular(*ConexaoDb, "JOSE C SILVA", false);
    r = revisar(*ConexaoDb, 2, nubank);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{N, N}));
    EXPECT_EQ(r.titular_provavel, "");
    responder_titular(*ConexaoDb, "JOSE CARLOS DA SILVA", true);
    r = revisar(*ConexaoDb, 2, nubank);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{T, N}));
    EXPECT_EQ(r.linhas[0].conta_par, 1);
    EXPECT_EQ(r.titular_provavel, "") << "the holder known, nothing is asked";
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, IFNULL(C_CODCTA_DEST, 0) FROM tbl_financeiro ORDER BY C_CODFIN"),
              "2|1|2|\n1|1|0|\n0|2|0|\n");
}

TEST_F(Importacao, ATransferChosenInTheGridIsMadeAndTheOtherAccountsLineLaterPairsWithIt) {
    extrato::Extrato e;
    e.lancamentos.push_back(linha(data(2026, 3, 10), -20000, "Aplicação"));
    Revisao r = revisar(*ConexaoDb, 1, e);
    r.linhas[0].acao = Acao::Transferencia;
    r.linhas[0].conta_par = 2;
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCTA, C_CODCTA_DEST FROM tbl_financeiro"), "2|1|2|\n");
    extrato::Extrato poupanca;
    poupanca.lancamentos.push_back(linha(data(2026, 3, 11), 20000, "Aplicação recebida"));
    // The transfer is a row of the savings account already: its line is matched with it.
    Revisao r2 = revisar(*ConexaoDb, 2, poupanca);
    EXPECT_EQ(acoes(r2), (std::vector<Acao>{Acao::Conciliar}));
    ASSERT_GT(salvar(*ConexaoDb, r2), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 1);
    EXPECT_EQ(saldo(2), "200.00");
    // A transfer to the same account, or to none, is refused before anything is written.
    r.linhas[0].conta_par = 1;
    r.linhas[0].lancamento.definir_chave("outra#1");
    EXPECT_THROW(salvar(*ConexaoDb, r), vb::Error);
    EXPECT_EQ(contar("tbl_importacao_lotes"), 2);
}

// --- payments ---

TEST_F(Importacao, ALineOfAnOpenRowsAmountWithinTheToleranceDaysPaysItOnTheImportedDateAndUndoOpensItAgain) {
    guardar_tolerancia(*ConexaoDb, 4);
    // An expense in two instalments (8 March and 8 April), an open income, a paid expense.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(1, 1, 1, 1, 1, 1), (2, 0, 1, 2, NULL, 0), (3, 1, 1, NULL, NULL, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(10, 1, '2026-03-08', 'Escola 1/2', 150, 0), (11, 1, '2026-04-08', 'Escola 2/2', 150, 0), "
        "(12, 2, '2026-03-20', 'Consultoria', 200, 0), (13, 3, '2026-03-09', 'Luz', 99.9, 1)");
    const std::string antes = livros();
    struct Caso {
        extrato::Lancamento l;
        Acao acao;
        std::int32_t parcela;
    };
    const std::vector<Caso> casos = {
        {linha(data(2026, 3, 12), -15000, "Escola março"), P, 10},   // 4 days after its date
        {linha(data(2026, 4, 3), -15000, "Escola abril"), Acao::Novo, 0},  // 5 days before
        {linha(data(2026, 3, 16), 20000, "TED cliente"), P, 12},     // income, 4 days before
        {linha(data(2026, 3, 9), -9990, "Luz"), Acao::Conciliar, 13},  // typed paid: matched, not added
        {linha(data(2026, 3, 20), -20000, "Saque"), Acao::Novo, 0},  // the income's amount, out
    };
    extrato::Extrato e;
    for (const Caso& c : casos) e.lancamentos.push_back(c.l);
    Revisao r = revisar(*ConexaoDb, 1, e);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.linhas[i].acao, casos[i].acao);
        EXPECT_EQ(r.linhas[i].parcela, casos[i].parcela);
    }
    EXPECT_EQ(r.linhas[0].casado, "Escola 1/2");
    const std::int64_t lote = salvar(*ConexaoDb, r);
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, CAST(C_DATA AS CHAR), C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP IN "
                     "(10, 11, 12) ORDER BY 1"),
              "10|2026-03-12|1|\n11|2026-04-08|0|\n12|2026-03-16|1|\n");
    EXPECT_EQ(contar("tbl_financeiro"), 5);  // the two new lines only
    EXPECT_EQ(saldo(1), saldo_completo(1));
    EXPECT_EQ(saldo(1), "-399.90");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
}

// The import is a road of the entries' history: an open row the statement pays keeps its date
// and paid state changed under the person and computer of the link, and the batch's undo puts
// them back as changes of its own.
TEST_F(Importacao, TheRowsAnImportPaysAndItsUndoOpensAgainAreKeptInTheHistory) {
    guardar_tolerancia(*ConexaoDb, 4);
    IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(1, 1, 1, 1, 1, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(10, 1, '2026-03-08', 'Escola', 150, 0)");
    extrato::Extrato e;
    e.lancamentos.push_back(linha(data(2026, 3, 12), -15000, "Escola março"));
    Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(r.linhas[0].parcela, 10);
    const std::int64_t lote = salvar(*ConexaoDb, r);
    const std::string historico = "SELECT C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, C_COMPUTADOR FROM "
                                  "tbl_financeiro_historico ORDER BY C_CODHIS";
    EXPECT_EQ(linhas(historico), "10|C_DATA|2026-03-08|2026-03-12|Ana|PC-SALA|\n10|C_CONCLUIDO|0|1|Ana|PC-SALA|\n");
    sql("DELETE FROM tbl_financeiro_historico");
    desfazer(*ConexaoDb, lote);
    const std::string desfeito = linhas(historico);
    EXPECT_NE(desfeito.find("10|C_DATA|2026-03-12|2026-03-08|Ana|PC-SALA|"), std::string::npos) << desfeito;
    EXPECT_NE(desfeito.find("10|C_CONCLUIDO|1|0|Ana|PC-SALA|"), std::string::npos) << desfeito;
}

TEST_F(Importacao, TheGridOffersTheAccountsRowsOfTheLinesAmountAndDirectionOpenOrPaidNearestFirst) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 1, 1, NULL), "
        "(2, 1, 1, NULL), (3, 0, 1, NULL), (4, 2, 2, 1), (5, 2, 1, 2), (6, 1, 2, NULL), (7, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-03-20', 'longe', 80, 0), (2, 2, '2026-03-11', 'perto', 80, 0), (3, 3, '2026-03-10', "
        "'receita', 80, 0), (4, 4, '2026-03-10', 'entra', 80, 0), (5, 5, '2026-03-12', 'sai', 80, 0), "
        "(6, 6, '2026-03-10', 'outra conta', 80, 0), (7, 7, '2026-03-10', 'paga', 80, 1), "
        "(8, 1, '2026-06-10', 'depois de 60 dias', 80, 0)");
    auto historicos = [](const std::vector<Candidata>& v) {
        std::string s;
        for (const Candidata& a : v) s += a.historico + (a.paga ? "(paga)" : "") + ";";
        return s;
    };
    EXPECT_EQ(historicos(candidatas(*ConexaoDb, 1, linha(data(2026, 3, 10), -8000, "x"))), "paga(paga);perto;sai;longe;");
    EXPECT_EQ(historicos(candidatas(*ConexaoDb, 1, linha(data(2026, 3, 10), 8000, "x"))), "receita;entra;");
    EXPECT_EQ(candidatas(*ConexaoDb, 1, linha(data(2026, 3, 10), -8000, "x"), 1).size(), 1u);
    // An ignored line is kept as imported: it does not come back.
    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 3, 10), -123, "Ignorada")};
    Revisao r = revisar(*ConexaoDb, 1, e);
    r.linhas[0].acao = Acao::Ignorar;
    const std::string antes = linhas("SELECT * FROM tbl_financeiro_comp ORDER BY 1");
    const std::int64_t lote = salvar(*ConexaoDb, r);
    EXPECT_GT(lote, 0);
    EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_comp ORDER BY 1"), antes);
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J}));
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{N}));
}

TEST_F(Importacao, TwoLinesOfOneAmountPayTwoRowsNotOneTwice) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR) VALUES (1, 1, '2026-03-05', 50), "
        "(2, 2, '2026-03-07', 50)");
    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 3, 6), -5000, "a"), linha(data(2026, 3, 6), -5000, "b"),
                     linha(data(2026, 3, 6), -5000, "c")};
    Revisao r = revisar(*ConexaoDb, 1, e);
    EXPECT_EQ(acoes(r), (std::vector<Acao>{P, P, N}));
    EXPECT_NE(r.linhas[0].parcela, r.linhas[1].parcela);
    // The grid pointing two lines at one row is refused before anything is written.
    r.linhas[1].parcela = r.linhas[0].parcela;
    const std::string antes = livros();
    EXPECT_THROW(salvar(*ConexaoDb, r), vb::Error);
    EXPECT_EQ(livros(), antes);
}

TEST_F(Importacao, ARowPaidByAnotherUserSinceTheReviewRefusesTheWholeSave) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR) VALUES "
        "(1, 1, '2026-03-05', 'Condomínio', 700)");
    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 3, 2), -1000, "Padaria"), linha(data(2026, 3, 6), -70000, "Condomínio março")};
    Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(acoes(r), (std::vector<Acao>{N, P}));
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = 1");
    const std::string antes = livros();
    try {
        salvar(*ConexaoDb, r);
        ADD_FAILURE() << "saved";
    } catch (const vb::Error& erro) {
        EXPECT_NE(erro.description().find("Condomínio"), std::string::npos) << erro.description();
    }
    EXPECT_EQ(livros(), antes);
}

// --- undo ---

TEST_F(Importacao, UndoRemovesExactlyTheBatchAndIsRefusedNamingTheRowChangedSince) {
    const extrato::Extrato e = ler(ofx("0237", "98765-4",
                                       {{"20260302", "-10.00", "U1", "Padaria"}, {"20260303", "-20.00", "U2", "Mercado"},
                                        {"20260304", "30.00", "U3", "Pix recebido - Ana Lima"}}));
    const std::int64_t primeiro = importar(1, e);
    const std::string depois_do_primeiro = livros();
    const std::int64_t segundo =
        importar(1, ler(ofx("0237", "98765-4", {{"20260305", "-40.00", "U4", "Farmácia"}})));
    ASSERT_GT(segundo, 0);
    EXPECT_EQ(lotes(*ConexaoDb, 1).size(), 2u);
    EXPECT_EQ(lotes(*ConexaoDb, 1)[0].codigo, segundo);
    EXPECT_EQ(lotes(*ConexaoDb, 1)[1].linhas, 3);

    struct Mudanca {
        const char* nome;
        std::string faz, desfaz;
        const char* citado;
    };
    const std::vector<Mudanca> mudancas = {
        {"history", "UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Mercado X' WHERE C_HISTORICO = 'Mercado'",
         "UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Mercado' WHERE C_HISTORICO = 'Mercado X'", "Mercado X"},
        {"amount", "UPDATE tbl_financeiro_comp SET C_VALOR = 21 WHERE C_HISTORICO = 'Mercado'",
         "UPDATE tbl_financeiro_comp SET C_VALOR = 20 WHERE C_HISTORICO = 'Mercado'", "Mercado"},
        {"paid state", "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 0 WHERE C_HISTORICO = 'Padaria'",
         "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_HISTORICO = 'Padaria'", "Padaria"},
        {"category", "UPDATE tbl_financeiro SET C_CODCAT = 1 WHERE C_CODFIN = (SELECT C_CODFIN FROM "
                     "tbl_financeiro_comp WHERE C_HISTORICO = 'Padaria')",
         "UPDATE tbl_financeiro SET C_CODCAT = NULL WHERE C_CODFIN = (SELECT C_CODFIN FROM tbl_financeiro_comp "
         "WHERE C_HISTORICO = 'Padaria')",
         "Padaria"},
        {"a row added to the entry", "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_HISTORICO, C_VALOR) SELECT "
                                     "C_CODFIN, 'extra', 1 FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Mercado'",
         "DELETE FROM tbl_financeiro_comp WHERE C_HISTORICO = 'extra'", "Mercado"},
    };
    for (const Mudanca& m : mudancas) {
        SCOPED_TRACE(m.nome);
        sql(m.faz);
        const std::string mudado = livros();
        try {
            desfazer(*ConexaoDb, primeiro);
            ADD_FAILURE() << "undo was not refused";
        } catch (const vb::Error& erro) {
            EXPECT_NE(erro.description().find(m.citado), std::string::npos) << erro.description();
        }
        EXPECT_EQ(livros(), mudado);
        sql(m.desfaz);
    }
    // A row deleted since: refused too.
    const std::string cod = valor("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Padaria'");
    const std::string linha_apagada = linhas("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN = " + cod);
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + cod);
    EXPECT_THROW(desfazer(*ConexaoDb, primeiro), vb::Error);
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
        "C_CONCLUIDO) SELECT C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO "
        "FROM (SELECT " + std::string(linha_apagada.substr(0, linha_apagada.find('|'))) +
        " AS C_CODFIN_COMP, " + cod + " AS C_CODFIN, '2026-03-02' AS C_DATA, 'U1' AS C_NUMERO_DOCUMENTO, 'Padaria' AS "
        "C_HISTORICO, 10 AS C_VALOR, 1 AS C_CONCLUIDO) x");

    // Put back as it was: the second batch goes, then the first, and the books are as before each.
    desfazer(*ConexaoDb, segundo);
    EXPECT_EQ(livros(), depois_do_primeiro);
    desfazer(*ConexaoDb, primeiro);
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_importacao_chaves") + contar("tbl_importacao_lotes"), 0);
    EXPECT_EQ(saldo(1), "0.00");
    EXPECT_THROW(desfazer(*ConexaoDb, primeiro), vb::Error);
    // Undone, the file imports again whole.
    EXPECT_GT(importar(1, e), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 3);
}

// The digest each key row keeps for the undo: written with the key from the values the save
// sent for the rows it made, read from the row for those it paid or matched; either way what
// the server computes from the row as it stands, whatever the values.
TEST_F(Importacao, TheUndosDigestOfEveryRowOfABatchIsWhatTheServerComputesFromTheRow) {
    // An open row the statement pays and a paid one it is.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (900, 1, 1, 1), (901, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(900, '2026-03-10', 'B-7', 'Boleto água', 77.70, 0), (901, '2026-03-12', '', 'Aluguel digitado', 2200, 1)");
    const std::int64_t hoje = detalhe::dia(vb::Today());
    const std::string longa = [] {
        std::string t;
        for (int i = 0; i < 300; ++i) t += i % 3 ? "ã" : "x";
        return t;
    }();
    struct Caso {
        const char* nome;
        extrato::Lancamento l;
        std::int32_t contato = 0, categoria = 0;
        std::string documento;
    };
    auto l = [](std::int64_t d, std::int64_t centavos, const std::string& texto) {
        return linha(vb::Date{static_cast<double>(d)}, centavos, texto);
    };
    const std::int64_t mar = vb::days_from_civil(2026, 3, 1);
    std::vector<Caso> casos = {
        {"one cent", l(mar, -1, "Tarifa"), 0, 0, ""},
        {"cents under a real, contact and category", l(mar + 1, 50, "Estorno"), 2, 1, "DOC 1"},
        {"large amount", l(mar + 2, 123456789012LL, "Venda do imóvel"), 0, 2, ""},
        {"accents and a dash", l(mar + 3, -1230, "Padaria São João – café"), 1, 0, "Nº 12"},
        {"four-byte characters", l(mar + 4, -999, "Café ☕ 🍰 doce"), 0, 0, ""},
        {"quotes, pipes, backslashes", l(mar + 5, -4567, "a|b\\c'd\"e%_"), 0, 0, "x|y"},
        {"long text cut to its column", l(mar + 6, -100, longa), 0, 0, ""},
        {"an old date", l(vb::days_from_civil(1999, 12, 31), -2000, "Antigo"), 0, 0, ""},
        {"a leap day", l(vb::days_from_civil(2024, 2, 29), 3333, "Bissexto"), 0, 0, ""},
        {"a future line, stored open", l(hoje + 20, -4321, "Agendado"), 0, 1, ""},
        {"a new transfer", l(mar + 7, -15000, "Transferência para poupança"), 0, 0, ""},
        {"a contact the save makes", l(mar + 8, -2500, "Pix enviado - Zé Ninguém"), 0, 0, ""},
        {"an open row paid", l(mar + 11, -7770, "Pagamento boleto"), 0, 0, ""},
        {"a typed paid row matched", l(mar + 12, -220000, "Aluguel março"), 0, 0, ""},
    };
    extrato::Extrato e;
    for (auto& c : casos) {
        c.l.documento = c.documento;
        e.lancamentos.push_back(c.l);
    }
    Revisao r = revisar(*ConexaoDb, 1, e);
    ASSERT_EQ(r.linhas.size(), casos.size());
    for (std::size_t i = 0; i < casos.size(); ++i) {
        LinhaRevisao& lr = r.linhas[i];
        const std::string nome = casos[i].nome;
        if (nome == "an open row paid") {
            ASSERT_EQ(lr.acao, Acao::Pagamento);
        } else if (nome == "a typed paid row matched") {
            ASSERT_EQ(lr.acao, Acao::Conciliar);
            lr.data_do_extrato = true;
        } else if (nome == "a new transfer") {
            lr.acao = Acao::Transferencia;
            lr.conta_par = 2;
        } else if (nome == "a contact the save makes") {
            lr.contato = 0;
            lr.contato_novo = "Zé Ninguém";
            lr.criar_contato = true;
        } else {
            ASSERT_EQ(lr.acao, Acao::Novo) << nome;
            lr.contato = casos[i].contato;
            lr.categoria = casos[i].categoria;
        }
    }
    // Every digest made by the save itself, none read back from the rows (which the books would
    // give the same, so only the statements sent tell).
    std::vector<std::string> enviadas;
    detalhe::AoExecutarSql = [&](const std::string& texto, double) { enviadas.push_back(texto); };
    const std::int64_t lote = salvar(*ConexaoDb, r);
    detalhe::AoExecutarSql = nullptr;
    ASSERT_GT(lote, 0);
    for (const std::string& t : enviadas) EXPECT_EQ(t.find("SET k.C_ESTADO"), std::string::npos) << t;
    const std::string junta = " FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                              "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_CODLOTE = " +
                              std::to_string(lote);
    EXPECT_EQ(valor("SELECT COUNT(*)" + junta), std::to_string(casos.size()));
    EXPECT_EQ(linhas("SELECT LEFT(c.C_HISTORICO, 40), k.C_ESTADO, " + std::string(detalhe::Estado) + junta +
                     " AND k.C_ESTADO <> " + detalhe::Estado),
              "");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Agendado' AND C_CONCLUIDO = 0"), "1");
    EXPECT_EQ(valor("SELECT CHAR_LENGTH(C_HISTORICO) FROM tbl_financeiro_comp WHERE C_HISTORICO LIKE 'xãã%'"), "255");

    // A row the batch made, changed since and put back: the undo refuses, then goes through.
    sql("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Café' WHERE C_HISTORICO = 'Café ☕ 🍰 doce'");
    EXPECT_THROW(desfazer(*ConexaoDb, lote), vb::Error);
    sql("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Café ☕ 🍰 doce' WHERE C_HISTORICO = 'Café'");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(contar("tbl_importacao_chaves"), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro"), "2");
    EXPECT_EQ(linhas("SELECT CAST(C_DATA AS CHAR), C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_CODFIN"), "2026-03-10|0|\n2026-03-12|1|\n");
}

// A save's own statements are the same few whatever the statement's size, each one read by the
// server as text: none is prepared, which takes a trip of its own before it runs. That fixed
// cost weighs most on a month's statement, where the rows themselves are few.
TEST_F(Importacao, ASaveSendsTheSameFewStatementsAsTextWhateverTheStatementsSize) {
    // Open rows the lines pay.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (900, 1, 1), (901, 1, 1), (902, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(900, '2026-03-10', '', 'Boleto água', 77.70, 0), (901, '2026-03-11', '', 'Boleto luz', 120.15, 0), "
        "(902, '2026-03-12', '', 'Boleto gás', 45.01, 0)");
    salvar_regra(*ConexaoDb, Regra{0, "loja", false, 1, 1, 0, ""});
    auto preparadas = [&] {
        return std::stoll(valor("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
                                "'COM_STMT_PREPARE'"));
    };
    struct Caso {
        int novas;
        std::vector<std::tuple<int, std::int64_t>> pagas;  // day of March, cents
    };
    std::vector<std::size_t> enviadas;
    for (const Caso& c : {Caso{3, {{10, -7770}}}, Caso{1500, {{11, -12015}, {12, -4501}}}}) {
        SCOPED_TRACE(c.novas);
        extrato::Extrato e;
        for (const auto& [d, centavos] : c.pagas) e.lancamentos.push_back(linha(data(2026, 3, d), centavos, "Pagamento boleto"));
        for (int i = 0; i < c.novas; ++i)
            e.lancamentos.push_back(linha(data(2026, 3, 1 + i % 28), -(1001 + i),
                                           "Loja " + std::to_string(c.novas) + "-" + std::to_string(i)));
        const Revisao r = revisar(*ConexaoDb, 1, e);
        ASSERT_EQ(std::count_if(r.linhas.begin(), r.linhas.end(), [](const LinhaRevisao& l) { return l.acao == P; }),
                  static_cast<std::ptrdiff_t>(c.pagas.size()));
        std::size_t n = 0;
        detalhe::AoExecutarSql = [&](const std::string&, double) { ++n; };
        const std::int64_t antes = preparadas();
        const std::int64_t lote = salvar(*ConexaoDb, r);
        // The read of the counter counts itself as a statement, not as a prepared one.
        const std::int64_t depois = preparadas();
        detalhe::AoExecutarSql = nullptr;
        ASSERT_GT(lote, 0);
        EXPECT_EQ(depois - antes, 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_CODLOTE = " + std::to_string(lote)),
                  std::to_string(c.novas + c.pagas.size()));
        EXPECT_EQ(saldo(1), saldo_completo(1));
        enviadas.push_back(n);
    }
    EXPECT_EQ(enviadas[0], enviadas[1]);
    EXPECT_LE(enviadas[0], 17u);
}

// Books whose rows the server keeps apart from what the save sent - a table of another
// character set, a trigger of another program's that rewrites the rows' text: the digests the
// save makes from its values must still be the server's, or every undo would be refused.
// The undo's digest the save makes of a row already in the books, over the shapes such a row
// and its header take (observations none, empty or with a pipe; the form's mode; an entry of
// several rows; a transfer; a contact and a category), equals the server's of the same row.
TEST_F(Importacao, TheDigestOfARowOfTheBooksIsTheServersWhateverItsHeaderHolds) {
    struct Caso {
        const char* nome;
        const char* cabecalho;  // C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, C_MODO_FORMULARIO
        const char* parcela;    // C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO
        EntradaFeita e;
        int linhas = 1;
    };
    auto feita = [](int tipo, std::int32_t conta, std::int32_t destino, std::int32_t contato, std::int32_t categoria,
                    std::optional<std::string> obs, std::int64_t modo, std::string doc, std::string hist,
                    std::int64_t valor, bool pago) {
        return EntradaFeita{.tipo = tipo,
                            .conta = conta,
                            .destino = destino,
                            .contato = contato,
                            .categoria = categoria,
                            .data = vb::days_from_civil(2026, 3, 10),
                            .documento = std::move(doc),
                            .historico = std::move(hist),
                            .valor = valor,
                            .pago = pago,
                            .observacoes = std::move(obs),
                            .modo = modo};
    };
    const std::vector<Caso> casos = {
        {"observations none", "1, 1, NULL, NULL, NULL, NULL, 0", "'2026-03-10', '', 'Luz', 99.90, 1",
         feita(1, 1, 0, 0, 0, std::nullopt, 0, "", "Luz", 9990, true)},
        {"observations empty, the form's mode 1", "0, 1, NULL, 2, 1, '', 1", "'2026-03-10', 'NF 9', 'Venda', 0.01, 0",
         feita(0, 1, 0, 2, 1, std::string(), 1, "NF 9", "Venda", 1, false)},
        {"observations with a pipe and accents", "1, 2, NULL, 1, 2, 'a|b ção', 0",
         "'2026-03-10', 'x|y', 'Padaria – São João', 1234567.89, 1",
         feita(1, 2, 0, 1, 2, std::string("a|b ção"), 0, "x|y", "Padaria – São João", 123456789, true)},
        {"a transfer", "2, 1, 2, NULL, NULL, '', 0", "'2026-03-10', '', 'Poupança', 500, 1",
         feita(2, 1, 2, 0, 0, std::string(), 0, "", "Poupança", 50000, true)},
        {"an entry of three rows", "1, 1, NULL, NULL, 3, NULL, 1", "'2026-03-10', '', 'Escola 1/3', 150, 0",
         feita(1, 1, 0, 0, 3, std::nullopt, 1, "", "Escola 1/3", 15000, false), 3},
    };
    std::int32_t codfin = 700;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++codfin;
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, "
            "C_MODO_FORMULARIO) VALUES (" + std::to_string(codfin) + ", " + c.cabecalho + ")");
        for (int i = 0; i < c.linhas; ++i)
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
                "C_CONCLUIDO) VALUES (" + std::to_string(codfin) + ", " + c.parcela + ")");
        EntradaFeita e = c.e;
        e.codfin = codfin;
        e.linhas = c.linhas;
        EXPECT_EQ(estado_de(e), valor("SELECT " + std::string(detalhe::Estado) + " FROM tbl_financeiro_comp c JOIN "
                                      "tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE f.C_CODFIN = " +
                                      std::to_string(codfin) + " ORDER BY c.C_CODFIN_COMP LIMIT 1"));
    }
}

TEST_F(Importacao, ABatchInBooksThatKeepTheRowsApartFromWhatWasSentIsUndoneWhole) {
    const std::vector<std::pair<const char*, const char*>> livros_assim = {
        {"latin1 rows", "ALTER TABLE tbl_financeiro_comp CONVERT TO CHARACTER SET latin1 COLLATE latin1_swedish_ci"},
        {"a trigger rewriting the text", "CREATE TRIGGER trg_maiusculas BEFORE INSERT ON tbl_financeiro_comp FOR EACH ROW "
                                         "SET NEW.C_HISTORICO = UPPER(NEW.C_HISTORICO)"},
    };
    for (const auto& [nome, mudanca] : livros_assim) {
        SCOPED_TRACE(nome);
        sql(mudanca);
        const std::string antes = livros();
        const extrato::Extrato e = ler(ofx("0237", "98765-4",
                                           {{"20260302", "-10.00", "L1", "Tarifa"},
                                            {"20260303", "-20.50", "L2", "Padaria São João"},
                                            {"20260304", "30.00", "L3", "Pix recebido - Ana Lima"}}));
        const std::int64_t lote = importar(1, e);
        ASSERT_GT(lote, 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                        "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_ESTADO = " +
                        std::string(detalhe::Estado)),
                  "3");
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(livros(), antes);
    }
}

// --- two computers ---

TEST_F(Importacao, TwoComputersSavingTheSameFileAtOnceAddEachLineOnce) {
    std::vector<Trn> trn;
    for (int i = 0; i < 1200; ++i)
        trn.push_back({"202603" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28),
                       "-" + std::to_string(1 + i % 97) + ".25", "F" + std::to_string(i), "Compra " + std::to_string(i)});
    const extrato::Extrato e = ler(ofx("0237", "98765-4", trn));
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        abrir_base("fintaro_importacao");
        SetUpTabelas();
        auto a = outra_conexao(), b = outra_conexao();
        // Both reviewed before either saved: each sees every line new.
        Revisao ra = revisar(*a, 1, e), rb = revisar(*b, 1, e);
        // The second computer's file holds one line more.
        extrato::Lancamento extra = linha(data(2026, 3, 30), -100, "Só no segundo");
        rb.linhas.push_back(LinhaRevisao{extra});
        std::atomic<int> prontos{0};
        std::int64_t la = -1, lb = -1;
        std::string erro_a, erro_b;
        auto correr = [&](ado::Connection& c, Revisao& r, std::int64_t& l, std::string& erro) {
            ++prontos;
            while (prontos < 2) std::this_thread::yield();
            try {
                l = salvar(c, r);
            } catch (const vb::Error& x) {
                erro = x.description();
            }
        };
        std::thread ta(correr, std::ref(*a), std::ref(ra), std::ref(la), std::ref(erro_a));
        std::thread tb(correr, std::ref(*b), std::ref(rb), std::ref(lb), std::ref(erro_b));
        ta.join();
        tb.join();
        EXPECT_EQ(erro_a, "");
        EXPECT_EQ(erro_b, "");
        EXPECT_EQ(contar("tbl_financeiro"), 1201);
        EXPECT_EQ(contar("tbl_importacao_chaves"), 1201);
        EXPECT_EQ(valor("SELECT SUM(C_LINHAS) FROM tbl_importacao_lotes"), "1201");
        EXPECT_EQ(saldo(1), saldo_completo(1));
    }
}

// --- rules, PIX contacts ---

// The review with its new entries as proposed (rules, PIX payees), as the window shows them.
Revisao revisar_e_propor(ado::Connection& c, std::int32_t conta, const extrato::Extrato& e) {
    Revisao r = revisar(c, conta, e);
    std::vector<extrato::Lancamento> ls;
    for (const auto& l : r.linhas) ls.push_back(l.lancamento);
    const std::vector<Proposta> ps = propor(c, conta, ls);
    for (std::size_t i = 0; i < r.linhas.size(); ++i)
        if (r.linhas[i].acao == Acao::Novo) tomar_proposta(ps[i], r.linhas[i]);
    return r;
}

TEST_F(Importacao, RulesProposeContactAndCategoryAndPixLinesProposeTheirContact) {
    Regra posto{0, "POSTO", true, 0, 2};
    posto.codigo = salvar_regra(*ConexaoDb, posto);
    const std::int32_t mercado = salvar_regra(*ConexaoDb, Regra{0, "mercado bom", false, 1, 1});
    // A longer text wins over a shorter one that also fits.
    salvar_regra(*ConexaoDb, Regra{0, "mercado", false, 0, 2});
    EXPECT_THROW(salvar_regra(*ConexaoDb, Regra{0, "Mercado Bom", false, 2, 2}), vb::Error);
    EXPECT_THROW(salvar_regra(*ConexaoDb, Regra{0, "  ", false, 2, 2}), vb::Error);
    EXPECT_EQ(regras(*ConexaoDb).size(), 3u);

    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 3, 1), -10000, "Posto Ipiranga"),
                     linha(data(2026, 3, 2), -5000, "Compra MERCADO BOM LTDA"),
                     linha(data(2026, 3, 3), -3000, "Pix enviado - ANA LIMA"),
                     linha(data(2026, 3, 4), -2000, "Pix enviado - João Pereira - 123.456"),
                     linha(data(2026, 3, 5), -1000, "Pix recebido - João Pereira"),
                     linha(data(2026, 3, 6), -900, "Auto Posto Sul")};
    Revisao r = revisar_e_propor(*ConexaoDb, 1, e);
    EXPECT_EQ(r.linhas[0].categoria, 2);
    EXPECT_EQ(r.linhas[0].regra, posto.codigo);
    EXPECT_EQ(r.linhas[1].contato, 1);
    EXPECT_EQ(r.linhas[1].regra, mercado);
    EXPECT_EQ(r.linhas[2].contato, 2);  // an existing contact, whatever the letter case
    EXPECT_EQ(r.linhas[3].contato_novo, "João Pereira");
    EXPECT_EQ(r.linhas[5].regra, 0);  // "starts with": not in the middle of the shop
    // Consent for the first João line only: one contact made, used by both that asked.
    r.linhas[3].criar_contato = true;
    r.linhas[4].criar_contato = true;
    r.linhas[1].lembrar = true;
    r.linhas[1].texto_regra = "MERCADO BOM";
    r.linhas[1].categoria = 2;
    const std::int64_t lote = salvar(*ConexaoDb, r);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_contatos WHERE C_NOME = 'João Pereira'"), "1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro f JOIN tbl_contatos c ON c.C_CODCON = f.C_CODCON WHERE "
                    "c.C_NOME = 'João Pereira'"),
              "2");
    // "lembrar" changed the rule of that text.
    EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT FROM tbl_importacao_regras WHERE C_CODREGRA = " + std::to_string(mercado)),
              "1|2|\n");
    EXPECT_EQ(regras(*ConexaoDb).size(), 3u);
    // Undone: the contact it made goes, the rule stays.
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_contatos"), "2");
    EXPECT_EQ(regras(*ConexaoDb).size(), 3u);
    // A rule whose category was deleted since proposes none.
    sql("DELETE FROM tbl_categorias WHERE C_CODCAT = 2");
    EXPECT_EQ(revisar_e_propor(*ConexaoDb, 1, e).linhas[0].categoria, 0);
    excluir_regra(*ConexaoDb, mercado);
    EXPECT_EQ(regras(*ConexaoDb).size(), 2u);
    Regra mudada = posto;
    mudada.texto = "Posto BR";
    EXPECT_EQ(salvar_regra(*ConexaoDb, mudada), posto.codigo);
    EXPECT_EQ(valor("SELECT C_TEXTO FROM tbl_importacao_regras WHERE C_CODREGRA = " + std::to_string(posto.codigo)),
              "Posto BR");
}

// A rule may only tag: the entries made of the lines it fits get its tags, those of every rule
// that fits (each name once, a stored tag as stored); an undo takes the links with the entries
// and leaves the tags.
TEST_F(Importacao, RulesTagTheEntriesMadeOfTheLinesTheyFit) {
    etiquetas::Obter(*ConexaoDb, "transporte");
    const std::int32_t uber = salvar_regra(*ConexaoDb, Regra{0, "uber", false, 0, 0, 0, " transporte ,"});
    salvar_regra(*ConexaoDb, Regra{0, "trip", false, 0, 2, 0, "viagem-2027, Transporte"});
    EXPECT_EQ(valor("SELECT C_ETIQUETAS FROM tbl_importacao_regras WHERE C_CODREGRA = " + std::to_string(uber)), "transporte");
    for (const Regra& ruim : {Regra{0, "nada", false, 0, 0, 0, " , "}, Regra{0, "longa", false, 0, 0, 0, std::string(61, 'x')}})
        EXPECT_THROW(salvar_regra(*ConexaoDb, ruim), vb::Error) << ruim.texto;
    extrato::Extrato e;
    e.lancamentos = {linha(data(2026, 3, 1), -2590, "UBER *TRIP"), linha(data(2026, 3, 2), -4510, "Uber Eats"),
                     linha(data(2026, 3, 3), -700, "Padaria")};
    const std::int64_t lote = salvar(*ConexaoDb, revisar_e_propor(*ConexaoDb, 1, e));
    const std::string etiquetadas =
        "SELECT d.C_HISTORICO, GROUP_CONCAT(t.C_NOME ORDER BY t.C_NOME SEPARATOR ',') FROM tbl_financeiro_comp d JOIN "
        "tbl_financeiro_etiquetas l ON l.C_CODFIN = d.C_CODFIN JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ GROUP BY "
        "d.C_CODFIN, d.C_HISTORICO ORDER BY d.C_HISTORICO";
    EXPECT_EQ(linhas(etiquetadas), "UBER *TRIP|transporte,viagem-2027|\nUber Eats|transporte|\n");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(linhas(etiquetadas), "");
    EXPECT_EQ(valor("SELECT GROUP_CONCAT(C_NOME ORDER BY C_NOME) FROM tbl_etiquetas"), "transporte,viagem-2027");
}

// --- account proposal, reconciliation, mappings ---

TEST_F(Importacao, TheAccountIsProposedFromTheFilesBankAgencyAndAccountOrCardNumber) {
    struct Caso {
        const char* banco;
        const char* agencia;
        const char* conta;
        bool cartao;
        std::int32_t esperada;
    };
    const std::vector<Caso> casos = {
        {"0237", "1234", "98765-4", false, 1},     // as stored
        {"237", "", "987654", false, 1},           // digits only
        {"", "", "98765", false, 1},               // without its check digit
        {"0237", "", "123498765-4", false, 1},     // after its agency
        {"0341", "0500", "11223-3", false, 2},
        {"0001", "", "98765-4", false, 0},         // another bank
        {"0237", "9999", "98765-4", false, 0},     // another agency
        {"0237", "1234", "55555-5", false, 0},     // an inactive account
        {"", "", "************4321", true, 3},     // a card by its last digits
        {"", "", "4321", false, 0},                // not a card statement
        {"", "", "", false, 0},
        {"", "", "0f1e2d3c-aaaa-bbbb-cccc-000000000000", true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.banco) + "/" + c.agencia + "/" + c.conta);
        extrato::Extrato e;
        e.banco = c.banco;
        e.agencia = c.agencia;
        e.conta = c.conta;
        e.cartao = c.cartao;
        EXPECT_EQ(propor_conta(*ConexaoDb, e), c.esperada);
    }
    // Two accounts that fit alike: none is proposed.
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_CODBAN, C_CONTA_CARTAO) VALUES (9, 'Outra', 341, '11223-3')");
    extrato::Extrato e;
    e.conta = "11223-3";
    EXPECT_EQ(propor_conta(*ConexaoDb, e), 0);
}

TEST_F(Importacao, TheReconciliationSetsTheAccountAtTheBalanceDayBesideTheStatementsBalance) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
        "(2, 2, 2, 1), (3, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2026-01-02', 1000, 1), "
        "(2, '2026-01-03', 250.5, 1), (3, '2026-04-02', 99, 1)");
    const extrato::Extrato e = ler(ofx("0237", "98765-4", {{"20260310", "-100.00", "Q1", "Boleto"}}, "1150.00"));
    importar(1, e);
    Conciliacao c = conciliar(*ConexaoDb, 1, e);
    EXPECT_TRUE(c.tem_saldo_extrato);
    EXPECT_EQ(c.saldo_conta, vb::Currency::from_scaled(11505000));    // the April row is after the balance day
    EXPECT_EQ(c.saldo_extrato, vb::Currency::from_scaled(11500000));
    EXPECT_EQ(c.diferenca, vb::Currency::from_scaled(5000));
    extrato::Extrato sem_saldo = e;
    sem_saldo.saldo.reset();
    c = conciliar(*ConexaoDb, 1, sem_saldo);
    EXPECT_FALSE(c.tem_saldo_extrato);
    EXPECT_EQ(c.saldo_conta, vb::Currency::from_scaled(10515000));
}

// The difference parted at the file's first day: the account the day before it and at the
// balance's day, whatever rows lie around those days (each row counted in this account's
// direction, a transfer to itself, open rows, another account's rows and rows after the
// balance's day counting nothing), with and without rows before the file.
TEST_F(Importacao, TheReconciliationPartsTheAccountAtTheFilesFirstDayWhateverRowsLieAroundIt) {
    struct Linha {
        int tipo, conta, destino;  // destino 0: none
        const char* data;
        std::int64_t centavos;
        bool paga;
        std::int64_t nesta;  // what it counts in account 1 (cents, either sign)
    };
    const std::vector<Linha> antes_do_arquivo = {
        {0, 1, 0, "2026-03-09", 10000, true, 10000},    // income the day before the file
        {2, 2, 1, "2026-02-01", 5000, true, 5000},      // a transfer in
        {2, 1, 1, "2026-01-05", 99900, true, 0},        // a transfer to itself: no movement
        {0, 1, 0, "2026-01-05", 7700, false, 0},        // open
        {1, 2, 0, "2026-01-05", 4000, true, 0},         // another account's
    };
    const std::vector<Linha> no_arquivo = {
        {1, 1, 0, "2026-03-10", 3000, true, -3000},     // an expense on the file's first day
        {2, 1, 2, "2026-03-12", 2000, true, -2000},     // a transfer out
        {0, 1, 0, "2026-03-31", 1100, true, 1100},      // on the balance's day
        {0, 1, 0, "2026-04-01", 50000, true, 0},        // after it
    };
    const extrato::Extrato e = ler(ofx("0237", "98765-4", {{"20260310", "-100.00", "Q1", "Boleto"},
                                                           {"20260315", "50.00", "Q2", "Pix recebido"}}, "900.00"));
    for (const bool com_antes : {true, false}) {
        SCOPED_TRACE(com_antes ? "rows before the file" : "no row before the file");
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        std::vector<Linha> ls = no_arquivo;
        if (com_antes) ls.insert(ls.end(), antes_do_arquivo.begin(), antes_do_arquivo.end());
        std::int64_t antes = 0, ate = 0;
        for (std::size_t i = 0; i < ls.size(); ++i) {
            const Linha& l = ls[i];
            const std::string n = std::to_string(i + 1);
            sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (" + n + ", " +
                std::to_string(l.tipo) + ", " + std::to_string(l.conta) + ", " +
                (l.destino ? std::to_string(l.destino) : std::string("NULL")) + ")");
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (" + n + ", '" + l.data +
                "', " + std::to_string(l.centavos / 100) + "." + std::to_string(l.centavos % 100 / 10) +
                std::to_string(l.centavos % 10) + ", " + (l.paga ? "1" : "0") + ")");
            if (std::string(l.data) < "2026-03-10") antes += l.nesta;
            if (std::string(l.data) <= "2026-03-31") ate += l.nesta;
        }
        const Revisao r = revisar(*ConexaoDb, 1, e);
        ASSERT_EQ(acoes(r), (std::vector<Acao>{Acao::Novo, Acao::Novo}));
        const Conciliacao c = conciliar(*ConexaoDb, r);
        ASSERT_TRUE(c.partida);
        EXPECT_EQ(c.saldo_conta.scaled, (ate - 5000) * 100) << "the account at the balance's day, the new lines added";
        EXPECT_EQ(c.conta_antes.scaled, antes * 100) << "the account the day before the file";
        EXPECT_EQ(c.sem_lancamentos_antes, !com_antes);
        EXPECT_EQ(c.extrato_antes.scaled, (90000 + 5000) * 100);
        EXPECT_EQ(c.diferenca.scaled, (ate - 5000 - 90000) * 100);
        // The statement's own reconciliation (no review) agrees at the balance's day.
        EXPECT_EQ(conciliar(*ConexaoDb, 1, e).saldo_conta.scaled, ate * 100);
    }
}

TEST_F(Importacao, AnAdjustmentMadeTwiceOfOneStatementAddsOneEntryAndIsUndoneWithItsBatch) {
    // The account had 100,00 before the file; the bank, 1.000,00.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (1, '2026-01-02', 100, 1)");
    const extrato::Extrato e = ler(ofx("0237", "98765-4", {{"20260310", "-100.00", "Q1", "Boleto"},
                                                           {"20260315", "50.00", "Q2", "Pix recebido"}}, "950.00"));
    Revisao r = revisar(*ConexaoDb, 1, e);
    Conciliacao c = conciliar(*ConexaoDb, r);
    ASSERT_TRUE(c.partida);
    EXPECT_EQ(c.diferenca, vb::Currency::from_scaled(-9000000));
    EXPECT_EQ(c.conta_antes, vb::Currency::from_scaled(1000000));
    EXPECT_EQ(c.extrato_antes, vb::Currency::from_scaled(10000000));
    EXPECT_EQ(c.no_periodo.scaled, 0);
    EXPECT_FALSE(c.sem_lancamentos_antes);
    const std::optional<LinhaRevisao> a = ajuste_de_saldo(c);
    ASSERT_TRUE(a);
    EXPECT_TRUE(e_ajuste(*a));
    EXPECT_EQ(a->lancamento.valor, vb::Currency::from_scaled(9000000));
    EXPECT_EQ(a->lancamento.data.serial, data(2026, 3, 9).serial) << "the opening balance goes before the file";
    r.linhas.push_back(*a);
    EXPECT_EQ(conciliar(*ConexaoDb, r).diferenca.scaled, 0);
    EXPECT_EQ(explicar(conciliar(*ConexaoDb, r)), "Com o ajuste de saldo de 900,00, a conta fica igual ao extrato.");
    const std::int64_t lote = salvar(*ConexaoDb, r);
    ASSERT_GT(lote, 0);
    // Another computer saves the same adjustment of the same statement: nothing added.
    vb::Ref<ado::Connection> outra = outra_conexao();
    Revisao so_ajuste;
    so_ajuste.conta = 1;
    so_ajuste.extrato = e;
    so_ajuste.linhas = {*a};
    EXPECT_EQ(salvar(*outra, so_ajuste), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Ajuste de saldo'"), "1");
    EXPECT_EQ(saldo(1), "950.00");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    EXPECT_EQ(conciliar(*ConexaoDb, revisar(*ConexaoDb, 1, e), false).diferenca.scaled, 0);
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(saldo(1), "100.00");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Ajuste de saldo'"), "0");
}

TEST_F(Importacao, AnAccountsColumnMappingIsRememberedAndReplaced) {
    EXPECT_FALSE(mapeamento(*ConexaoDb, 1));
    extrato::Mapeamento m;
    m.coluna_data = 0;
    m.coluna_valor = 3;
    m.coluna_descricao = 1;
    m.formato_data = "aaaa-mm-dd";
    m.separador_decimal = '.';
    m.linhas_a_pular = 2;
    guardar_mapeamento(*ConexaoDb, 1, m);
    m.coluna_documento = 2;
    guardar_mapeamento(*ConexaoDb, 1, m);
    auto lido = mapeamento(*ConexaoDb, 1);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->para_texto(), m.para_texto());
    EXPECT_FALSE(mapeamento(*ConexaoDb, 2));
    EXPECT_EQ(contar("tbl_importacao_mapeamentos"), 1);
}

// Mappings made on a header line are remembered per account and layout: each of an account's
// layouts reads through its own, a file of a layout never mapped finds the account's mapping of
// files without a header (as earlier versions kept one per account) or nothing.
TEST_F(Importacao, ColumnMappingsAreRememberedPerLayoutAndAccount) {
    const std::string a = "Extrato\n\nData;Hist\xF3rico;Valor\n05/03/2026;Padaria;-1,00\n",
                      b = "Data;Descri\xE7\xE3o;Cr\xE9" "dito;D\xE9" "bito\n05/03/2026;Sal\xE1rio;10,00;\n",
                      c = "Quando;Onde;Quanto\n05/03/2026;Loja;-2,00\n";
    const auto proposto = [](const std::string& bytes) {
        const auto h = extrato::cabecalho_csv(bytes);
        EXPECT_TRUE(h);
        return h ? extrato::mapeamento_proposto(*h) : extrato::Mapeamento{};
    };
    const extrato::Mapeamento ma = proposto(a), mb = proposto(b);
    guardar_mapeamento(*ConexaoDb, 1, ma);
    guardar_mapeamento(*ConexaoDb, 1, mb);
    guardar_mapeamento(*ConexaoDb, 1, ma);  // saved again: replaced, not added
    EXPECT_EQ(contar("tbl_importacao_layouts"), 2);
    for (const auto& [bytes, m] : {std::pair{a, ma}, std::pair{b, mb}}) {
        const auto lido = mapeamento(*ConexaoDb, 1, bytes);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->para_texto(), m.para_texto());
        EXPECT_EQ(lido->cabecalho, m.cabecalho);
        EXPECT_FALSE(extrato::ler(bytes, &*lido).erro);
        EXPECT_FALSE(mapeamento(*ConexaoDb, 2, bytes)) << "another account";
    }
    EXPECT_FALSE(mapeamento(*ConexaoDb, 1, c));
    extrato::Mapeamento sem;
    sem.coluna_data = 0;
    sem.coluna_valor = 2;
    sem.linhas_a_pular = 1;
    guardar_mapeamento(*ConexaoDb, 1, sem);
    const auto antigo = mapeamento(*ConexaoDb, 1, c);
    ASSERT_TRUE(antigo);
    EXPECT_EQ(antigo->para_texto(), sem.para_texto());
    EXPECT_EQ(contar("tbl_importacao_mapeamentos"), 1);
}

// --- the structure, the backup and the restore ---

TEST_F(Importacao, ADatabaseOfAnEarlierVersionGetsTheTablesAtItsNextStart) {
    sql("DROP TABLE tbl_importacao_chaves, tbl_importacao_lotes, tbl_importacao_regras, tbl_importacao_mapeamentos, "
        "tbl_importacao_layouts, tbl_importacao_ajustes, tbl_importacao_contas, tbl_importacao_titulares, "
        "tbl_importacao_criados, tbl_importacao_regras_partes");
    ExecutarScript(*ConexaoDb, ScriptEstrutura());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME "
                    "LIKE 'tbl\\_importacao\\_%'"),
              "10");
    EXPECT_GT(importar(1, ler(ofx("0237", "98765-4", {{"20260310", "-1.00", "S1", "x"}}))), 0);
}

// Books of the round before: the batches without their folder, the rules without an account,
// no settings and no remembered accounts. The next start adds them, the rows kept.
TEST_F(Importacao, BooksOfTheRoundBeforeGetTheNewColumnsAndTablesAtTheNextStartKeepingTheirRows) {
    const std::int64_t antigo = importar(1, ler(ofx("0237", "98765-4", {{"20260301", "-3.00", "V1", "antigo"}})));
    salvar_regra(*ConexaoDb, Regra{0, "Mercado", false, 1, 0});
    sql("ALTER TABLE tbl_importacao_lotes DROP COLUMN C_PASTA");
    sql("ALTER TABLE tbl_importacao_regras DROP COLUMN C_CODCTA");
    sql("ALTER TABLE tbl_importacao_chaves DROP COLUMN C_VALOR_ANTES");
    sql("ALTER TABLE tbl_contas MODIFY COLUMN C_CONTA_CARTAO VARCHAR(30) NOT NULL DEFAULT ''");
    sql("ALTER TABLE tbl_importacao_lotes DROP COLUMN C_LAYOUT");
    sql("DROP TABLE tbl_importacao_ajustes, tbl_importacao_contas, tbl_importacao_titulares");
    CriarTabelasQueFaltam(*ConexaoDb);
    EXPECT_EQ(valor("SELECT CONCAT(C_ARQUIVO, '|', C_PASTA, '|', C_LINHAS) FROM tbl_importacao_lotes WHERE C_CODLOTE = " +
                    std::to_string(antigo)),
              "||1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_VALOR_ANTES IS NULL"), "1");
    // Room for a digital bank's identifier of its account or card.
    EXPECT_EQ(valor("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                    "AND TABLE_NAME = 'tbl_contas' AND COLUMN_NAME = 'C_CONTA_CARTAO'"),
              "64");
    EXPECT_EQ(valor("SELECT C_CONTA_CARTAO FROM tbl_contas WHERE C_CODCTA = 1"), "98765-4");
    EXPECT_EQ(regras(*ConexaoDb).size(), 1u);
    EXPECT_EQ(tolerancia_dias(*ConexaoDb), 3);
    guardar_tolerancia(*ConexaoDb, 5);
    EXPECT_EQ(tolerancia_dias(*ConexaoDb), 5);
    EXPECT_THROW(guardar_tolerancia(*ConexaoDb, 16), vb::Error);
    lembrar_conta(*ConexaoDb, "Nubank conta|A|||", 2);
    EXPECT_EQ(conta_lembrada(*ConexaoDb, "Nubank conta|A|||"), 2);
    Revisao r = revisar(*ConexaoDb, 1, ler(ofx("0237", "98765-4", {{"20260310", "-1.00", "S1", "x"}})));
    r.arquivo = "março.ofx";
    r.pasta = "/home/ana/Extratos";
    r.layout = "OFX|A|||";
    ASSERT_GT(salvar(*ConexaoDb, r), 0);
    EXPECT_EQ(lotes(*ConexaoDb, 1).front().pasta, "/home/ana/Extratos");
    EXPECT_EQ(conta_lembrada(*ConexaoDb, "OFX|A|||"), 1);
    responder_titular(*ConexaoDb, "Ana Lima", true);
    EXPECT_EQ(contar("tbl_importacao_titulares"), 1);
    // Run again, nothing changes.
    CriarTabelasQueFaltam(*ConexaoDb);
    EXPECT_EQ(lotes(*ConexaoDb, 1).size(), 2u);
}

class ImportacaoCopia : public Importacao {
protected:
    // The restore of `arquivo`, which must go through.
    void restaurar(const fs::path& arquivo) {
        bool restaurou = false;
        ManutencaoTest::restaurar(arquivo, restaurou);
        EXPECT_TRUE(restaurou) << (caixas_.empty() ? "" : caixas_.back().texto);
    }
    std::string tabelas_novas() {
        return linhas("SELECT * FROM tbl_importacao_lotes ORDER BY C_CODLOTE") +
               linhas("SELECT * FROM tbl_importacao_chaves ORDER BY C_CODCHAVE") +
               linhas("SELECT * FROM tbl_importacao_regras ORDER BY C_CODREGRA") +
               linhas("SELECT * FROM tbl_importacao_mapeamentos ORDER BY C_CODCTA") +
               linhas("SELECT * FROM tbl_importacao_layouts ORDER BY C_CODCTA, C_LAYOUT") +
               linhas("SELECT * FROM tbl_importacao_ajustes ORDER BY C_CODIGO") +
               linhas("SELECT C_CODCTA, HEX(C_LAYOUT) FROM tbl_importacao_contas ORDER BY C_LAYOUT");
    }
};

TEST_F(ImportacaoCopia, TheNewTablesRoundTripThroughTheBackupAndTheUndoWorksAfterTheRestore) {
    salvar_regra(*ConexaoDb, Regra{0, "Padaria", false, 1, 1});
    salvar_regra(*ConexaoDb, Regra{0, "APLICACAO", true, 0, 0, 2});
    guardar_mapeamento(*ConexaoDb, 1, extrato::Mapeamento{});
    extrato::Mapeamento com_cabecalho;
    com_cabecalho.cabecalho = "data;lancamento;credito (r$);debito (r$)";
    guardar_mapeamento(*ConexaoDb, 1, com_cabecalho);
    guardar_tolerancia(*ConexaoDb, 2);
    lembrar_conta(*ConexaoDb, "Nubank conta|A|||", 3);
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-03-05', 50, 0), (2, 2, '2026-03-08', 20, 1)");
    Revisao r = revisar(*ConexaoDb, 1, ler(ofx("0237", "98765-4",
                                               {{"20260302", "-10.00", "K1", "Padaria"}, {"20260306", "-50.00", "K2", "Boleto"},
                                                {"20260307", "-7.00", std::string(70, 'Z') + " 2026:03:07", "Tarifa"},
                                                {"20260309", "-20.00", "K4", "Luz"}})));
    ASSERT_EQ(acoes(r), (std::vector<Acao>{N, P, N, Acao::Conciliar}));
    r.linhas[3].data_do_extrato = true;
    r.arquivo = "março.ofx";
    r.pasta = "/home/ana/Extratos";
    const std::int64_t lote = salvar(*ConexaoDb, r);
    const std::string novas = tabelas_novas(), todos = livros();
    const fs::path ict = arquivo_de_backup("com_importacao");
    desfazer(*ConexaoDb, lote);
    excluir_regra(*ConexaoDb, regras(*ConexaoDb)[0].codigo);
    restaurar(ict);
    EXPECT_EQ(tabelas_novas(), novas);
    EXPECT_EQ(livros(), todos);
    // The restored batch still undoes: its keys and digests came back with the rows, the
    // typed row matched gets its own date back.
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, CAST(C_DATA AS CHAR), C_CONCLUIDO FROM tbl_financeiro_comp"),
              "1|2026-03-05|0|\n2|2026-03-08|1|\n");
}

// A batch undone is in the bin as blocks of its rows: a backup carries them as they are, and
// from the restored bin the batch comes back whole, its balance with it.
TEST_F(ImportacaoCopia, AnUndoneBatchGoesThroughTheBackupInTheBinAndComesBackFromIt) {
    std::vector<Trn> trns;
    char dia[16], quantia[32];
    for (int i = 0; i < 1100; ++i) {
        std::snprintf(dia, sizeof dia, "202603%02d", 1 + i % 28);
        std::snprintf(quantia, sizeof quantia, "-%d.%02d", 1 + i % 90, i % 100);
        trns.push_back({dia, quantia, "B" + std::to_string(i), "Compra " + std::to_string(i)});
    }
    const std::int64_t lote = importar(1, ler(ofx("0237", "98765-4", trns)));
    ASSERT_GT(lote, 0);
    const std::string importados = livros() + tabelas_novas();
    desfazer(*ConexaoDb, lote);
    const auto lixeira_inteira = [&] {
        return linhas("SELECT * FROM tbl_lixeira ORDER BY C_CODLIX") + linhas("SELECT * FROM tbl_lixeira_linhas ORDER BY C_CODLIN");
    };
    const std::string bin = lixeira_inteira();
    ASSERT_LT(contar("tbl_lixeira_linhas"), 20);
    const fs::path ict = arquivo_de_backup("lote_desfeito");
    lixeira::Esvaziar(ConexaoDb.get());
    restaurar(ict);
    EXPECT_EQ(lixeira_inteira(), bin);
    const auto itens = lixeira::Listar(ConexaoDb.get());
    ASSERT_EQ(itens.size(), 1u);
    ASSERT_EQ(lixeira::Restaurar(itens[0].codigo, {}, ConexaoDb.get()), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(livros() + tabelas_novas(), importados);
    EXPECT_EQ(saldo(1), saldo_completo(1));
}

// A backup of the round before (batches without their folder, rules without an account, none
// of the settings' and remembered accounts' tables) restores whole, the new columns at their
// defaults.
TEST_F(ImportacaoCopia, ABackupOfTheRoundBeforeRestoresItsBatchesAndRules) {
    const std::int64_t lote = importar(1, ler(ofx("0237", "98765-4", {{"20260301", "-3.00", "V1", "antigo"}})));
    salvar_regra(*ConexaoDb, Regra{0, "Mercado", false, 1, 0});
    sql("ALTER TABLE tbl_importacao_lotes DROP COLUMN C_PASTA");
    sql("ALTER TABLE tbl_importacao_regras DROP COLUMN C_CODCTA");
    sql("ALTER TABLE tbl_importacao_chaves DROP COLUMN C_VALOR_ANTES");
    sql("DROP TABLE tbl_importacao_ajustes, tbl_importacao_contas");
    const std::string antes = livros();
    const fs::path ict = arquivo_de_backup("rodada_anterior");
    CriarTabelasQueFaltam(*ConexaoDb);
    guardar_tolerancia(*ConexaoDb, 7);
    restaurar(ict);
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(lotes(*ConexaoDb, 1).front().pasta, "");
    ASSERT_EQ(regras(*ConexaoDb).size(), 1u);
    EXPECT_EQ(regras(*ConexaoDb)[0].conta, 0);
    EXPECT_EQ(tolerancia_dias(*ConexaoDb), 3);
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
}

TEST_F(ImportacaoCopia, ABackupOfAnEarlierVersionWithoutTheTablesRestoresWithThemEmpty) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2026-03-05', 50, 1)");
    sql("DROP TABLE tbl_importacao_chaves, tbl_importacao_lotes, tbl_importacao_regras, tbl_importacao_mapeamentos, "
        "tbl_importacao_layouts, tbl_importacao_ajustes, tbl_importacao_contas");
    const fs::path ict = arquivo_de_backup("sem_importacao");
    ExecutarScript(*ConexaoDb, ScriptEstrutura());
    importar(1, ler(ofx("0237", "98765-4", {{"20260310", "-1.00", "S1", "x"}})));
    salvar_regra(*ConexaoDb, Regra{0, "x", false, 1, 1});
    guardar_mapeamento(*ConexaoDb, 1, extrato::Mapeamento{});
    guardar_tolerancia(*ConexaoDb, 1);
    lembrar_conta(*ConexaoDb, "CSV|A|||", 1);
    restaurar(ict);
    EXPECT_EQ(tabelas_novas(), "");
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp"), "1|50.00|\n");
    // And the file imports into the restored books.
    EXPECT_GT(importar(1, ler(ofx("0237", "98765-4", {{"20260310", "-1.00", "S1", "x"}}))), 0);
}

}  // namespace
}  // namespace fintaro::importacao
