// QIF files of another program's books into the program's database on the private MariaDB
// server: date and amount styles, accounts, the category tree, contacts, transfers written on
// both sides, splits as the entries' parts, the confirmation's list, re-imports and the batch's undo.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "fintaro/importacao/qif_livros.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/error.h"

namespace fintaro::importacao {
namespace {

using ImportacaoQif = importacao::testing::ImportacaoTest;
namespace q = extrato::qif;

q::Resultado lido(const std::string& texto, q::Ordem ordem = q::Ordem::nenhuma) {
    q::Resultado r = q::ler(texto, q::Opcoes{ordem});
    EXPECT_FALSE(r.erro) << (r.erro ? r.erro->motivo : "");
    return r;
}

// Two accounts of one household: the checking account pays rent (a category under another),
// buys at a shop, sends money to the savings account, and the savings account writes the
// same transfer from its side.
const std::string DuasContas =
    "!Account\nNCorrente Nova\nTBank\n^\nNPoupança Nova\nTBank\n^\n"
    "!Account\nNCorrente Nova\nTBank\n^\n!Type:Bank\n"
    "D05/03/2026\nT-1.500,00\nPImobiliária Sol\nLCasa:Aluguel\nMAluguel de março\nN1001\nC*\n^\n"
    "D06/03/2026\nT-45,90\nPMercado Bom\nLAlimentação\nCX\n^\n"
    "D07/03/2026\nT-300,00\nL[Poupança Nova]\nC*\n^\n"
    "D08/03/2026\nT-80,00\nPPadaria Trigo\nLCasa:Mercado\n^\n"
    "!Account\nNPoupança Nova\nTBank\n^\n!Type:Bank\n"
    "D07/03/2026\nT300,00\nL[Corrente Nova]\nC*\n^\n"
    "D31/03/2026\nT2,15\nPBanco\nLRendimentos\nC*\n^\n";

TEST_F(ImportacaoQif, DateAndAmountStylesOfThePeersAreStoredAsTheDayAndTheCentsTheyMean) {
    struct Caso {
        const char* data;
        const char* valor;
        const char* dia;       // stored
        const char* guardado;  // stored amount
        int tipo;              // 0 income, 1 expense
    };
    const Caso casos[] = {
        {"15/01/2026", "-1.234,56", "2026-01-15", "1234.56", 1},
        {"1/15'26", "-1,234.56", "2026-01-15", "1234.56", 1},
        {"01/15/2026", "1234.5", "2026-01-15", "1234.50", 0},
        {"2026-01-15", "1 234,56", "2026-01-15", "1234.56", 0},
        {"15.01.26", "-0,05", "2026-01-15", "0.05", 1},
        {"31/12/2025", "1.000.000,00", "2025-12-31", "1000000.00", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.data) + " " + c.valor);
        const std::string texto = std::string("!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\nD") + c.data + "\nT" +
                                  c.valor + "\nPLoja\n^\n";
        const std::int64_t lote = importar_qif(*ConexaoDb, lido(texto));
        ASSERT_GT(lote, 0);
        EXPECT_EQ(linhas("SELECT CAST(c.C_DATA AS CHAR), CAST(c.C_VALOR AS CHAR), f.C_TIPO, f.C_CODCTA FROM tbl_financeiro f JOIN tbl_financeiro_comp c "
                         "ON c.C_CODFIN = f.C_CODFIN"),
                  std::string(c.dia) + "|" + c.guardado + "|" + std::to_string(c.tipo) + "|1|\n");
        desfazer(*ConexaoDb, lote);
    }
}

TEST_F(ImportacaoQif, TheConfirmationListsWhatWouldBeMadeAndNothingIsWrittenBeforeIt) {
    const std::string antes = livros();
    const PlanoQif p = planejar_qif(*ConexaoDb, lido(DuasContas));
    EXPECT_EQ(livros(), antes);
    // "Alimentação" and the contact "Mercado Bom" are in the books already.
    const std::vector<std::string> esperado = {
        "Conta \"Corrente Nova\" (Bank)", "Conta \"Poupança Nova\" (Bank)", "Categoria \"Casa\"",
        "Categoria \"Casa:Aluguel\"",     "Categoria \"Casa:Mercado\"",     "Categoria \"Rendimentos\"",
        "Contato \"Imobiliária Sol\"",    "Contato \"Padaria Trigo\"",      "Contato \"Banco\""};
    EXPECT_EQ(p.a_criar(), esperado);
    EXPECT_EQ(p.transacoes, 6);
}

TEST_F(ImportacaoQif, TwoAccountsAreOneBatchTheTransferIsStoredOnceAReimportAddsNothingAndTheUndoTakesAll) {
    const std::string antes = livros();
    const std::string categorias_antes = linhas("SELECT * FROM tbl_categorias ORDER BY C_CODCAT");
    const std::string contas_antes = linhas("SELECT C_CODCTA, C_NOME FROM tbl_contas ORDER BY C_CODCTA");
    const std::int64_t lote = importar_qif(*ConexaoDb, lido(DuasContas), {.arquivo = "livros.qif", .pasta = "/tmp"});
    ASSERT_GT(lote, 0);

    const std::string corrente = valor("SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Corrente Nova'");
    const std::string poupanca = valor("SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Poupança Nova'");
    // One transfer from the checking account to the savings; the rest with their category,
    // contact, memo, number and cleared state.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, IFNULL(f.C_CODCTA_DEST, '-'), IFNULL(t.C_NOME, '-'), "
                     "IFNULL(CONCAT(IFNULL(CONCAT(p.C_DESCRICAO, ':'), ''), k.C_DESCRICAO), '-'), CAST(c.C_DATA AS "
                     "CHAR), CAST(c.C_VALOR AS CHAR), c.C_HISTORICO, c.C_NUMERO_DOCUMENTO, c.C_CONCLUIDO, IFNULL(f.C_OBSERVACOES, '-') FROM "
                     "tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_contatos t "
                     "ON t.C_CODCON = f.C_CODCON LEFT JOIN tbl_categorias k ON k.C_CODCAT = f.C_CODCAT LEFT JOIN "
                     "tbl_categorias p ON p.C_CODCAT = k.C_CODCAT_PAI ORDER BY c.C_DATA, f.C_CODCTA"),
              "1|" + corrente + "|-|Imobiliária Sol|Casa:Aluguel|2026-03-05|1500.00|Imobiliária Sol|1001|1|Aluguel de março|\n" +
                  "1|" + corrente + "|-|Mercado Bom|Alimentação|2026-03-06|45.90|Mercado Bom||1||\n" +
                  "2|" + corrente + "|" + poupanca +
                  "|-|-|2026-03-07|300.00|Transferência Poupança Nova||1||\n"
                  // Not marked cleared in an account that marks the others: open, as it stood.
                  "1|" + corrente + "|-|Padaria Trigo|Casa:Mercado|2026-03-08|80.00|Padaria Trigo||0||\n" +
                  "0|" + poupanca + "|-|Banco|Rendimentos|2026-03-31|2.15|Banco||1||\n");
    EXPECT_EQ(saldo(std::stoi(corrente)), "-1845.90");
    EXPECT_EQ(saldo(std::stoi(poupanca)), "302.15");
    EXPECT_EQ(saldo(std::stoi(corrente)), saldo_completo(std::stoi(corrente)));
    // Every line keeps its key under the one batch, which both accounts list.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves WHERE C_CODLOTE = " + std::to_string(lote)), "6");
    for (const std::string& conta : {corrente, poupanca}) {
        const auto ls = lotes(*ConexaoDb, std::stoi(conta));
        ASSERT_EQ(ls.size(), 1u);
        EXPECT_EQ(ls.front().codigo, lote);
        EXPECT_EQ(ls.front().arquivo, "livros.qif");
    }

    // The same file again, and the savings account's side alone, add nothing.
    const std::string depois = livros();
    EXPECT_EQ(importar_qif(*ConexaoDb, lido(DuasContas)), 0);
    EXPECT_EQ(planejar_qif(*ConexaoDb, lido(DuasContas)).a_criar(), std::vector<std::string>{});
    EXPECT_EQ(livros(), depois);

    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(linhas("SELECT * FROM tbl_categorias ORDER BY C_CODCAT"), categorias_antes);
    EXPECT_EQ(linhas("SELECT C_CODCTA, C_NOME FROM tbl_contas ORDER BY C_CODCTA"), contas_antes);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_criados"), "0");
}

TEST_F(ImportacaoQif, ATransferTheBooksHoldFromTheOtherAccountsFileIsMatchedNotMadeAgain) {
    const std::string so_corrente =
        "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\nD17/03/2026\nT-300,00\nL[Poupança Itaú]\n^\n";
    const std::string so_poupanca =
        "!Account\nNPoupança Itaú\nTBank\n^\n!Type:Bank\nD17/03/2026\nT300,00\nL[Corrente Bradesco]\n^\n";
    const std::int64_t l1 = importar_qif(*ConexaoDb, lido(so_corrente));
    ASSERT_GT(l1, 0);
    const std::int64_t l2 = importar_qif(*ConexaoDb, lido(so_poupanca));
    ASSERT_GT(l2, 0);
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, CAST(c.C_VALOR AS CHAR) FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN"),
              "2|1|2|300.00|\n");
    EXPECT_EQ(saldo(2), "300.00");
    EXPECT_EQ(importar_qif(*ConexaoDb, lido(so_poupanca)), 0);
    desfazer(*ConexaoDb, l2);
    desfazer(*ConexaoDb, l1);
    EXPECT_EQ(contar("tbl_financeiro"), 0);
}

// A market receipt of three categories (two of them new, under new parents) and a salary less
// two deductions, each split written in S/E/$ lines.
const std::string Desdobrados =
    "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\n"
    "D20/03/2026\nT-200,00\nPMercado Bom\nLAlimentação\n"
    "SAlimentação\nEComida da semana\n$-120,00\nSCasa:Limpeza\nEDetergente\n$-50,00\n"
    "SSaúde:Farmácia\n$-30,00\n^\n"
    "D31/03/2026\nT4.000,00\nPEmpresa Alfa\nMSalário de março\n"
    "SSalário\n$5.000,00\nSImpostos:INSS\nEContribuição\n$-550,00\nSImpostos:IRRF\n$-450,00\n^\n";

// Each split's lines are the entry's parts: their categories made in the tree, their amounts
// adding up to the entry, their memos the parts' notes; the budget counts each part in its
// category; the file again adds nothing, and the undo takes the parts with the entries.
TEST_F(ImportacaoQif, ASplitsLinesAreTheEntrysPartsAReimportAddsNothingAndTheUndoTakesThem) {
    const std::string antes = livros();
    const std::string categorias_antes = linhas("SELECT * FROM tbl_categorias ORDER BY C_CODCAT");
    const PlanoQif p = planejar_qif(*ConexaoDb, lido(Desdobrados));
    EXPECT_EQ(p.a_criar(), (std::vector<std::string>{
                               "Categoria \"Casa\"", "Categoria \"Casa:Limpeza\"", "Categoria \"Saúde\"",
                               "Categoria \"Saúde:Farmácia\"", "Categoria \"Salário\"", "Categoria \"Impostos\"",
                               "Categoria \"Impostos:INSS\"", "Categoria \"Impostos:IRRF\"", "Contato \"Empresa Alfa\""}));
    const std::int64_t lote = importar_qif(*ConexaoDb, lido(Desdobrados));
    ASSERT_GT(lote, 0);

    const std::string caminho_da = "CONCAT(IFNULL(CONCAT(pai.C_DESCRICAO, ':'), ''), k.C_DESCRICAO)";
    // One movement each, in the first part's category; the note no longer lists the lines.
    EXPECT_EQ(linhas("SELECT f.C_TIPO, " + caminho_da + ", CAST(c.C_VALOR AS CHAR), IFNULL(f.C_OBSERVACOES, '-') FROM "
                     "tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN JOIN tbl_categorias k ON "
                     "k.C_CODCAT = f.C_CODCAT LEFT JOIN tbl_categorias pai ON pai.C_CODCAT = k.C_CODCAT_PAI ORDER BY "
                     "c.C_DATA"),
              "1|Alimentação|200.00||\n0|Salário|4000.00|Salário de março|\n");
    const std::string partes = linhas(
        "SELECT CAST(c.C_VALOR AS CHAR), p.C_ORDEM, " + caminho_da + ", CAST(p.C_VALOR AS CHAR), p.C_OBSERVACAO FROM "
        "tbl_financeiro_partes p JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_categorias "
        "k ON k.C_CODCAT = p.C_CODCAT LEFT JOIN tbl_categorias pai ON pai.C_CODCAT = k.C_CODCAT_PAI ORDER BY c.C_DATA, "
        "p.C_ORDEM");
    EXPECT_EQ(partes,
              "200.00|1|Alimentação|120.00|Comida da semana|\n"
              "200.00|2|Casa:Limpeza|50.00|Detergente|\n"
              "200.00|3|Saúde:Farmácia|30.00||\n"
              "4000.00|1|Salário|5000.00||\n"
              "4000.00|2|Impostos:INSS|-550.00|Contribuição|\n"
              "4000.00|3|Impostos:IRRF|-450.00||\n");
    // The account sees the two movements; the budget sees each part in its own category.
    EXPECT_EQ(saldo(1), "3800.00");
    EXPECT_EQ(saldo(1), saldo_completo(1));
    const std::string por_parte =
        "SELECT f.C_TIPO, p.C_CODCAT, CAST(SUM(p.C_VALOR) AS CHAR) FROM tbl_financeiro_partes p JOIN "
        "tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN "
        "GROUP BY 1, 2 ORDER BY 1, 2";
    const std::string realizado =
        "SELECT C_TIPO, C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 AND C_ANO = 2026 "
        "AND C_MES = 3 ORDER BY 1, 2";
    EXPECT_EQ(linhas(realizado), linhas(por_parte));

    // The file again adds nothing, parts included.
    const std::string depois = livros() + partes;
    EXPECT_EQ(importar_qif(*ConexaoDb, lido(Desdobrados)), 0);
    EXPECT_EQ(livros() + linhas("SELECT CAST(c.C_VALOR AS CHAR), p.C_ORDEM, " + caminho_da +
                                ", CAST(p.C_VALOR AS CHAR), p.C_OBSERVACAO FROM tbl_financeiro_partes p JOIN "
                                "tbl_financeiro_comp c ON c.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_categorias k ON "
                                "k.C_CODCAT = p.C_CODCAT LEFT JOIN tbl_categorias pai ON pai.C_CODCAT = k.C_CODCAT_PAI "
                                "ORDER BY c.C_DATA, p.C_ORDEM"),
              depois);

    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(contar("tbl_financeiro_partes"), 0);
    EXPECT_EQ(linhas("SELECT * FROM tbl_categorias ORDER BY C_CODCAT"), categorias_antes);
    EXPECT_EQ(linhas(realizado), "");
}

// Lines that do not add up to their transaction, or a line of no category among them, cannot be
// parts: the first refuses the file naming the transaction's line before anything is written;
// the second (like a line that is a transfer) keeps the split as one entry with its lines in
// its note.
// The plan's lines, one a row: account, day, cents, description, category (a split's parts
// after "="), the transfer's other account, what the import does, and "aberto" when stored open.
std::string linhas_do_plano(const PlanoQif& p) {
    std::string s;
    for (const LinhaQif& l : p.linhas) {
        std::string cat = l.categoria;
        if (!l.partes.empty()) {
            cat += "=";
            for (const std::string& parte : l.partes) cat += parte + ";";
        }
        s += l.conta + "|" + std::to_string(static_cast<int>(l.data.serial)) + "|" + std::to_string(l.valor.scaled / 100) +
             "|" + l.descricao + "|" + cat + "|" + l.transferencia + "|" + std::to_string(static_cast<int>(l.acao)) +
             (l.a_compensar ? "|aberto" : "") + "\n";
    }
    return s;
}

std::string dia_de(int a, int m, int d) { return std::to_string(static_cast<int>(vb::DateSerial(a, m, d).serial)); }

// The review before the import lists every transaction with what the import will do with it,
// as the import then does it: new entries, one transfer of the two sides written, a split's
// parts, the transfer the books already hold from the other account's file, and the file read
// again already imported, line by line.
TEST_F(ImportacaoQif, TheReviewListsEachTransactionWithWhatTheImportWillDo) {
    const std::string novo = std::to_string(static_cast<int>(Acao::Novo)),
                      transf = std::to_string(static_cast<int>(Acao::Transferencia)),
                      ignorar = std::to_string(static_cast<int>(Acao::Ignorar)),
                      conciliar = std::to_string(static_cast<int>(Acao::Conciliar)),
                      ja = std::to_string(static_cast<int>(Acao::JaImportado));
    const std::string antes = livros();
    EXPECT_EQ(linhas_do_plano(planejar_qif(*ConexaoDb, lido(DuasContas))),
              "Corrente Nova|" + dia_de(2026, 3, 5) + "|-150000|Imobiliária Sol|Casa:Aluguel||" + novo + "\n" +
                  "Corrente Nova|" + dia_de(2026, 3, 6) + "|-4590|Mercado Bom|Alimentação||" + novo + "\n" +
                  "Corrente Nova|" + dia_de(2026, 3, 7) + "|-30000|Transferência Poupança Nova||Poupança Nova|" + transf + "\n" +
                  "Corrente Nova|" + dia_de(2026, 3, 8) + "|-8000|Padaria Trigo|Casa:Mercado||" + novo + "|aberto\n" +
                  "Poupança Nova|" + dia_de(2026, 3, 7) + "|30000|Transferência Corrente Nova||Corrente Nova|" + ignorar + "\n" +
                  "Poupança Nova|" + dia_de(2026, 3, 31) + "|215|Banco|Rendimentos||" + novo + "\n");
    EXPECT_EQ(linhas_do_plano(planejar_qif(*ConexaoDb, lido(Desdobrados))),
              "Corrente Bradesco|" + dia_de(2026, 3, 20) + "|-20000|Mercado Bom|Alimentação=Alimentação;Casa:Limpeza;Saúde:Farmácia;||" +
                  novo + "\n" + "Corrente Bradesco|" + dia_de(2026, 3, 31) +
                  "|400000|Empresa Alfa|Salário=Salário;Impostos:INSS;Impostos:IRRF;||" + novo + "\n");
    EXPECT_EQ(livros(), antes);

    // The checking account's file made the transfer: the savings' own file is that transfer.
    ASSERT_GT(importar_qif(*ConexaoDb, lido("!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\nD17/03/2026\nT-300,00\n"
                                            "L[Poupança Itaú]\n^\n")),
              0);
    const std::string poupanca = "!Account\nNPoupança Itaú\nTBank\n^\n!Type:Bank\nD17/03/2026\nT300,00\nL[Corrente Bradesco]\n^\n";
    EXPECT_EQ(linhas_do_plano(planejar_qif(*ConexaoDb, lido(poupanca))),
              "Poupança Itaú|" + dia_de(2026, 3, 17) + "|30000|Transferência Corrente Bradesco||Corrente Bradesco|" + conciliar + "\n");

    // Imported, the same file again is listed line by line as already imported.
    ASSERT_GT(importar_qif(*ConexaoDb, lido(DuasContas)), 0);
    const PlanoQif de_novo = planejar_qif(*ConexaoDb, lido(DuasContas));
    ASSERT_EQ(de_novo.linhas.size(), 6u);
    for (const LinhaQif& l : de_novo.linhas) EXPECT_EQ(l.acao, Acao::JaImportado) << l.linha;
}

TEST_F(ImportacaoQif, ASplitWhoseLinesDoNotAddUpIsRefusedNamingItsLineAndOneOfNoCategoryStaysInTheNote) {
    const std::string antes = livros();
    const std::string cabeca = "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\n";
    const std::string errado = cabeca + "D01/03/2026\nT-5,00\nPBanca\n^\n"
                                        "D20/03/2026\nT-200,00\nPMercado Bom\nSAlimentação\n$-120,00\nSCasa:Limpeza\n$-50,00\n^\n";
    for (const bool so_o_plano : {true, false}) {
        try {
            if (so_o_plano) planejar_qif(*ConexaoDb, lido(errado));
            else importar_qif(*ConexaoDb, lido(errado));
            ADD_FAILURE() << "accepted";
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find("Linha 10"), std::string::npos) << e.description();
            EXPECT_NE(e.description().find("faltam 30,00"), std::string::npos) << e.description();
        }
    }
    EXPECT_EQ(livros(), antes);
    EXPECT_EQ(contar("tbl_financeiro_partes"), 0);

    const std::string sem_categoria =
        cabeca + "D20/03/2026\nT-150,00\nPMercado Bom\nSAlimentação\nEComida\n$-100,00\nS\n$-50,00\n^\n";
    EXPECT_EQ(planejar_qif(*ConexaoDb, lido(sem_categoria)).a_criar(), std::vector<std::string>{});
    ASSERT_GT(importar_qif(*ConexaoDb, lido(sem_categoria)), 0);
    EXPECT_EQ(linhas("SELECT f.C_TIPO, IFNULL(f.C_CODCAT, '-'), f.C_CODCON, CAST(c.C_VALOR AS CHAR), f.C_OBSERVACOES FROM "
                     "tbl_financeiro f JOIN tbl_financeiro_comp c ON c.C_CODFIN = f.C_CODFIN"),
              "1|-|1|150.00|Divisão:\nAlimentação -100,00 - Comida\n(sem categoria) -50,00|\n");
    EXPECT_EQ(contar("tbl_financeiro_partes"), 0);
}

// A payment split between a bill and money put in the savings: the savings' own side of that
// part comes in as its own entry, so the money leaves the checking account once.
TEST_F(ImportacaoQif, TheOtherSideOfASplitsTransferPartComesInOnceNotAsASecondTransfer) {
    const std::string texto =
        "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\nD20/03/2026\nT-150,00\nPVários\n"
        "SAlimentação\n$-100,00\nS[Poupança Itaú]\n$-50,00\n^\n"
        "!Account\nNPoupança Itaú\nTBank\n^\n!Type:Bank\nD20/03/2026\nT50,00\nL[Corrente Bradesco]\n^\n";
    ASSERT_GT(importar_qif(*ConexaoDb, lido(texto)), 0);
    EXPECT_EQ(linhas("SELECT f.C_TIPO, f.C_CODCTA, CAST(c.C_VALOR AS CHAR) FROM tbl_financeiro f JOIN tbl_financeiro_comp c "
                     "ON c.C_CODFIN = f.C_CODFIN ORDER BY f.C_CODCTA"),
              "1|1|150.00|\n0|2|50.00|\n");
    EXPECT_EQ(saldo(1), "-150.00");
    EXPECT_EQ(saldo(2), "50.00");
}

TEST_F(ImportacaoQif, TwoEqualPurchasesOfADayStayTwoAndALongerFileAddsOnlyItsNewLines) {
    const std::string um = "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\n"
                           "D20/03/2026\nT-5,00\nPCafé\n^\nD20/03/2026\nT-5,00\nPCafé\n^\n";
    ASSERT_GT(importar_qif(*ConexaoDb, lido(um)), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 2);
    ASSERT_GT(importar_qif(*ConexaoDb, lido(um + "D21/03/2026\nT-5,00\nPCafé\n^\n")), 0);
    EXPECT_EQ(contar("tbl_financeiro"), 3);
}

TEST_F(ImportacaoQif, AnAmbiguousFileIsReadInTheOrderChosenAndAMalformedRecordIsRefusedNamingItsLine) {
    const std::string ambiguo = "!Account\nNCorrente Bradesco\nTBank\n^\n!Type:Bank\nD03/04/2026\nT-1,00\nPLoja\n^\n";
    const q::Resultado sem_ordem = q::ler(ambiguo);
    ASSERT_FALSE(sem_ordem.ambiguas.empty());
    EXPECT_THROW(importar_qif(*ConexaoDb, sem_ordem), vb::Error);
    ASSERT_GT(importar_qif(*ConexaoDb, lido(ambiguo, q::Ordem::mes_dia)), 0);
    EXPECT_EQ(valor("SELECT CAST(C_DATA AS CHAR) FROM tbl_financeiro_comp"), "2026-03-04");

    const std::string antes = livros();
    const q::Resultado ruim = q::ler("!Type:Bank\nD15/03/2026\nT-1,00\n^\nD16/03/2026\nT-2,x0\n^\n");
    ASSERT_TRUE(ruim.erro);
    try {
        importar_qif(*ConexaoDb, ruim, {.conta_sem_nome = 1});
        ADD_FAILURE() << "imported";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("Linha 6"), std::string::npos) << e.description();
    }
    EXPECT_EQ(livros(), antes);
}

TEST_F(ImportacaoQif, TransactionsOfNoNamedAccountGoToTheAccountChosenAndAreRefusedWithoutOne) {
    const std::string texto = "!Type:Cash\nD15/03/2026\nT-12,00\nPBanca\n^\n";
    EXPECT_THROW(planejar_qif(*ConexaoDb, lido(texto)), vb::Error);
    EXPECT_THROW(importar_qif(*ConexaoDb, lido(texto)), vb::Error);
    ASSERT_GT(importar_qif(*ConexaoDb, lido(texto), {.conta_sem_nome = 5}), 0);
    EXPECT_EQ(valor("SELECT f.C_CODCTA FROM tbl_financeiro f"), "5");
}

class ImportacaoQifCopia : public ImportacaoQif {
protected:
    void restaurar(const std::filesystem::path& arquivo) {
        bool restaurou = false;
        ManutencaoTest::restaurar(arquivo, restaurou);
        EXPECT_TRUE(restaurou) << (caixas_.empty() ? "" : caixas_.back().texto);
    }
    std::string tudo() {
        return livros() + linhas("SELECT * FROM tbl_categorias ORDER BY C_CODCAT") +
               linhas("SELECT C_CODCTA, C_NOME FROM tbl_contas ORDER BY C_CODCTA") +
               linhas("SELECT * FROM tbl_importacao_criados ORDER BY C_TIPO, C_CODIGO");
    }
};

TEST_F(ImportacaoQifCopia, ABatchOfSeveralAccountsComesBackWithTheRestoreAndItsUndoStillTakesAll) {
    const std::string antes = tudo();
    const std::int64_t lote = importar_qif(*ConexaoDb, lido(DuasContas));
    ASSERT_GT(lote, 0);
    const std::string depois = tudo();
    const std::filesystem::path ict = arquivo_de_backup("livros_qif");
    desfazer(*ConexaoDb, lote);
    restaurar(ict);
    EXPECT_EQ(tudo(), depois);
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(tudo(), antes);
}

// The undo puts the batch into the bin before it deletes the accounts, categories and contacts
// the batch made: restored from there they come back under their keys, the entries pointing
// at them, the balances and budget sums as before, and the batch's list of what it made, so
// that a second undo again takes everything.
TEST_F(ImportacaoQifCopia, ABatchUndoneComesBackFromTheBinWithWhatItMadeAndItsUndoStillTakesAll) {
    const auto completo = [&] {
        return tudo() + linhas("SELECT * FROM tbl_contas ORDER BY C_CODCTA") +
               linhas("SELECT * FROM tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY C_TIPO, C_CODCAT, C_ANO, C_MES");
    };
    const std::string antes = completo();
    const std::int64_t lote = importar_qif(*ConexaoDb, lido(DuasContas), {.arquivo = "livros.qif"});
    ASSERT_GT(lote, 0);
    const std::string depois = completo();
    ASSERT_NE(valor("SELECT COUNT(*) FROM tbl_importacao_criados"), "0");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(completo(), antes);
    const auto itens = lixeira::Listar();
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_TRUE(lixeira::Faltas(itens[0].codigo).empty());
    ASSERT_EQ(lixeira::Restaurar(itens[0].codigo), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(completo(), depois);
    const std::string corrente = valor("SELECT C_CODCTA FROM tbl_contas WHERE C_NOME = 'Corrente Nova'");
    EXPECT_EQ(saldo(std::stoi(corrente)), "-1845.90");
    EXPECT_EQ(saldo(std::stoi(corrente)), saldo_completo(std::stoi(corrente)));
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(completo(), antes);
}

}  // namespace
}  // namespace fintaro::importacao
