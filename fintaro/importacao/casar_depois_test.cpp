// A line a saved batch stored as a new entry, matched afterwards with the entry the person had
// typed, on the private MariaDB server: the entry the batch made goes, the typed one keeps its
// own contact, category and notes, is paid on the bank's day when it was open, and takes the
// line's key; balances and budget sums stay exact, the file read again adds nothing, and the
// batch's undo leaves the typed entry (open again only where the batch paid it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/importacao/casar_depois.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/livros_importacao_testing.h"
#include "platform/base/error.h"

namespace fintaro::importacao {
namespace {

using testing::data;
using testing::ler;
using testing::ofx;
using CasarDepois = testing::ImportacaoTest;
constexpr Acao N = Acao::Novo, J = Acao::JaImportado;

// December's statement of the Bradesco account: the rent, a bakery and a salary, none of them
// near enough to a typed row to be matched at the review.
const std::string Dezembro = ofx("0237", "98765-4",
                                 {{"20251211", "-2200.00", "AL1", "PAGTO ALUGUEL IMOBILIARIA"},
                                  {"20251211", "-35.90", "AL2", "PADARIA"},
                                  {"20251205", "5000.00", "AL3", "SALARIO EMPRESA"}});

class CasarDepoisTest : public CasarDepois {
protected:
    // The books' sums against their full recount.
    void somas_exatas() {
        EXPECT_EQ(testing::saldos(*ConexaoDb), testing::completos(*ConexaoDb));
        EXPECT_EQ(testing::orcamento(*ConexaoDb), testing::orcamento_completo(*ConexaoDb));
    }
    std::int32_t parcela_nova(std::int64_t lote, const std::string& historico) {
        for (const LinhaNova& l : linhas_novas(*ConexaoDb, lote))
            if (l.historico == historico) return l.parcela;
        ADD_FAILURE() << historico << " is no new line of the batch";
        return 0;
    }
};

// The rent typed paid (days before the bank took it) and typed open (a bill due later): either
// way one rent after the match, with the person's contact, category and notes.
TEST_F(CasarDepoisTest, TheTypedRentTakesTheLinesPlaceAndTheUndoLeavesIt) {
    struct Caso {
        const char* nome;
        int concluido;      // as the person typed it
        const char* data;   // its date
        const char* paga;   // its date and state after the match
        int acao;           // what the key says the batch did
    };
    const std::vector<Caso> casos = {
        {"typed paid", 1, "2025-12-01", "2025-12-01|1|", 5},
        {"typed open", 0, "2025-12-20", "2025-12-11|1|", 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sql("DELETE FROM tbl_importacao_chaves");
        sql("DELETE FROM tbl_importacao_lotes");
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_saldos_contas");
        sql("DELETE FROM tbl_orcamento_realizado");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES) VALUES "
            "(1, 1, 1, 2, 1, 'contrato de 2025')");
        sql(std::string("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, "
                        "C_CONCLUIDO) VALUES (7, 1, '") +
            caso.data + "', 'Aluguel dezembro', 2200, " + std::to_string(caso.concluido) + ")");
        const std::string antes = livros();
        const std::string digitada = linhas("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 7") +
                                     linhas("SELECT * FROM tbl_financeiro WHERE C_CODFIN = 1");
        const extrato::Extrato e = ler(Dezembro);
        std::vector<Acao> feitas;
        const std::int64_t lote = importar(1, e, &feitas);
        ASSERT_EQ(feitas, (std::vector<Acao>{N, N, N})) << "the review matched the rent already";
        ASSERT_EQ(contar("tbl_financeiro"), 4);

        // The rent's line offers the typed rent; the bakery's, nothing of its amount.
        const std::vector<LinhaNova> novas = linhas_novas(*ConexaoDb, lote);
        ASSERT_EQ(novas.size(), 3u);
        EXPECT_EQ(novas[0].historico, "SALARIO EMPRESA") << "by the bank's day";
        const LinhaNova& aluguel = novas[1].historico == "PADARIA" ? novas[2] : novas[1];
        const LinhaNova& padaria = novas[1].historico == "PADARIA" ? novas[1] : novas[2];
        EXPECT_EQ(aluguel.historico, "PAGTO ALUGUEL IMOBILIARIA");
        EXPECT_EQ(aluguel.valor.scaled, -22000000);
        EXPECT_EQ(aluguel.data.serial, data(2025, 12, 11).serial);
        EXPECT_TRUE(aluguel.paga);
        const std::vector<Candidata> oferta = candidatas_da_linha_nova(*ConexaoDb, lote, aluguel);
        ASSERT_EQ(oferta.size(), 1u);
        EXPECT_EQ(oferta[0].parcela, 7);
        EXPECT_EQ(oferta[0].paga, caso.concluido == 1);
        EXPECT_TRUE(candidatas_da_linha_nova(*ConexaoDb, lote, padaria).empty());

        casar_depois(*ConexaoDb, lote, aluguel.parcela, 7);
        // One rent: the typed one, its header untouched, on the bank's day only where it was open.
        EXPECT_EQ(contar("tbl_financeiro"), 3);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_VALOR = 2200"), "1");
        EXPECT_EQ(linhas("SELECT C_CODCON, C_CODCAT, C_OBSERVACOES FROM tbl_financeiro WHERE C_CODFIN = 1"),
                  "2|1|contrato de 2025|\n");
        EXPECT_EQ(linhas("SELECT CAST(C_DATA AS CHAR), C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 7"),
                  std::string(caso.paga) + "\n");
        EXPECT_EQ(linhas("SELECT C_ACAO, C_CODFIN, C_CRIADO FROM tbl_importacao_chaves WHERE C_CODFIN_COMP = 7"),
                  std::to_string(caso.acao) + "|1|0|\n");
        EXPECT_EQ(saldo(1), "2764.10");
        somas_exatas();
        // The rent's expense counts once in December's budget, in its own category.
        EXPECT_EQ(valor("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 1 "
                        "AND C_ANO = 2025 AND C_MES = 12"),
                  "2200.00");
        EXPECT_EQ(valor("SELECT CAST(IFNULL(SUM(C_VALOR), 0) AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1"),
                  "2235.90");
        // No line of the batch offers it again, and the file again adds nothing.
        EXPECT_EQ(linhas_novas(*ConexaoDb, lote).size(), 2u);
        const std::string casado = livros();
        EXPECT_EQ(importar(1, e, &feitas), 0);
        EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J, J, J}));
        EXPECT_EQ(livros(), casado);

        // Undone, the typed rent is as the person left it; the other lines go.
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(livros(), antes);
        EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 7") +
                      linhas("SELECT * FROM tbl_financeiro WHERE C_CODFIN = 1"),
                  digitada);
        somas_exatas();
    }
}

// A line of money in matched with the salary typed as received; the match with a line not yet
// due (stored open) pays nothing: the typed bill stays open, on its own day.
TEST_F(CasarDepoisTest, AnIncomeIsMatchedAndALineNotYetDuePaysNothing) {
    relogio(2026, 3, 10, 12, 0, 0);
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 0, 1, 2), (2, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(7, 1, '2026-02-26', 'Salário fevereiro', 5000, 1), (8, 2, '2026-03-30', 'Escola', 310.5, 0)");
    const extrato::Extrato e = ler(ofx("0237", "98765-4",
                                       {{"20260305", "5000.00", "S1", "SALARIO EMPRESA"},
                                        {"20260320", "-310.50", "S2", "DEBITO AUTOMATICO ESCOLA"}}));
    const std::string antes = livros();
    const std::int64_t lote = importar(1, e);
    const std::vector<LinhaNova> novas = linhas_novas(*ConexaoDb, lote);
    ASSERT_EQ(novas.size(), 2u);
    EXPECT_TRUE(novas[0].paga);
    EXPECT_FALSE(novas[1].paga) << "a line not yet due is stored open";
    ASSERT_EQ(candidatas_da_linha_nova(*ConexaoDb, lote, novas[0]).size(), 1u);
    casar_depois(*ConexaoDb, lote, novas[0].parcela, 7);
    casar_depois(*ConexaoDb, lote, novas[1].parcela, 8);
    EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, CAST(C_DATA AS CHAR), C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY 1"),
              "7|2026-02-26|1|\n8|2026-03-30|0|\n");
    EXPECT_EQ(saldo(1), "5000.00");
    somas_exatas();
    EXPECT_EQ(acoes(revisar(*ConexaoDb, 1, e)), (std::vector<Acao>{J, J}));
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(livros(), antes);
    somas_exatas();
}

// What the match refuses, the books left as they were: a typed row of another amount, another
// account or the other direction, one an imported line holds, the line's own entry, an entry
// of the batch the person split since, and a batch undone.
TEST_F(CasarDepoisTest, WhatCannotBeTheLineIsRefusedAndNothingChanges) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 2), (3, 0, 1), (4, 1, 1), "
        "(5, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2025-12-01', 'outro valor', 2200.01, 1), (2, 2, '2025-12-01', 'outra conta', 2200, 1), "
        "(3, 3, '2025-12-01', 'receita', 2200, 1), (4, 4, '2025-12-01', 'aluguel importado', 2200, 1), "
        "(5, 5, '2025-12-01', 'aluguel', 2200, 1)");
    // Row 4 was imported by an earlier statement.
    const std::int64_t anterior = importar(1, ler(ofx("0237", "98765-4", {{"20251201", "-2200.00", "Z9", "ALUGUEL"}})));
    ASSERT_EQ(valor("SELECT C_CODFIN_COMP FROM tbl_importacao_chaves WHERE C_CODLOTE = " + std::to_string(anterior)), "4");
    const std::int64_t lote = importar(1, ler(Dezembro));
    const std::int32_t aluguel = parcela_nova(lote, "PAGTO ALUGUEL IMOBILIARIA");
    const std::int32_t padaria = parcela_nova(lote, "PADARIA");
    const std::string antes = livros();
    struct Caso {
        const char* nome;
        std::int32_t importada, digitada;
    };
    for (const Caso& c : std::vector<Caso>{{"another amount", aluguel, 1},
                                           {"another account", aluguel, 2},
                                           {"the other direction", aluguel, 3},
                                           {"held by an imported line", aluguel, 4},
                                           {"the line's own entry", aluguel, aluguel},
                                           {"a row of no line of the batch", 5, aluguel},
                                           {"a typed row gone", aluguel, 999}}) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(casar_depois(*ConexaoDb, lote, c.importada, c.digitada), vb::Error);
        EXPECT_EQ(livros(), antes);
    }
    // The rent's entry split in two rows since: it is no longer the line alone.
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT C_CODFIN, "
        "'2025-12-12', 'parte', 1, 1 FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + std::to_string(aluguel));
    const std::string dividida = livros();
    EXPECT_THROW(casar_depois(*ConexaoDb, lote, aluguel, 5), vb::Error);
    EXPECT_EQ(livros(), dividida);
    // Undone, the batch matches nothing.
    sql("DELETE FROM tbl_financeiro_comp WHERE C_HISTORICO = 'parte'");
    desfazer(*ConexaoDb, lote);
    const std::string desfeito = livros();
    EXPECT_THROW(casar_depois(*ConexaoDb, lote, padaria, 5), vb::Error);
    EXPECT_EQ(livros(), desfeito);
    EXPECT_EQ(testing::saldos(*ConexaoDb), testing::completos(*ConexaoDb));
}

// Of the typed rows as near in date, the one whose description shares the line's words first;
// nearer rows before farther ones whatever their words.
TEST_F(CasarDepoisTest, TheCandidatesComeNearestFirstThenByTheLinesWords) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1), (3, 1, 1), (4, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, 1, '2025-12-03', 'Condomínio', 2200, 0), (2, 2, '2025-12-03', 'Aluguel imobiliária', 2200, 1), "
        "(3, 3, '2025-12-20', 'Aluguel', 2200, 0), (4, 4, '2025-12-07', 'Mercado', 2200, 1)");
    const std::int64_t lote = importar(1, ler(Dezembro));
    const std::vector<LinhaNova> novas = linhas_novas(*ConexaoDb, lote);
    ASSERT_FALSE(novas.empty());
    std::string ordem;
    const LinhaNova* aluguel = nullptr;
    for (const LinhaNova& l : novas)
        if (l.historico == "PAGTO ALUGUEL IMOBILIARIA") aluguel = &l;
    ASSERT_TRUE(aluguel);
    for (const Candidata& c : candidatas_da_linha_nova(*ConexaoDb, lote, *aluguel)) ordem += c.historico + ";";
    EXPECT_EQ(ordem, "Mercado;Aluguel imobiliária;Condomínio;Aluguel;");
}

}  // namespace
}  // namespace fintaro::importacao
