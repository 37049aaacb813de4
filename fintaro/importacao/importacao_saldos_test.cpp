// The kept sums (the balances of tbl_saldos_contas, the budget's tbl_orcamento_realizado) and
// the change counter after an import's batch, which adds its rows' sums once instead of through
// a trigger per row: every account equal to the full sum of its paid rows and every category's
// month to the recount of its rows, with new entries of several categories and months, lines
// stored open, new transfers to other accounts and payments in one batch, and after the batch
// is undone or its entries edited and deleted; the triggers counting again for the next
// statement on the same connection, also after a batch refused half-way, and on another
// computer's link throughout; and books whose triggers another version of the program made
// (counting every row themselves, or leaving them on the setting's earlier name) still
// counted once, by this version's batch and by an earlier version's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/lixeira_antiga.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {
namespace {

using testing::data;
using testing::linha;

// The insert trigger of the rows as a version before the batches wrote it: it counts each row.
constexpr const char* GatilhoAnterior =
    "CREATE TRIGGER trg_saldos_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW "
    "INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) SELECT m.C_CODCTA, SUM(m.C_VALOR) FROM ("
    "SELECT f.C_CODCTA AS C_CODCTA, IF(f.C_TIPO = 0, NEW.C_VALOR, -NEW.C_VALOR) AS C_VALOR FROM tbl_financeiro f "
    "WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1, 2) UNION ALL SELECT f.C_CODCTA_DEST, NEW.C_VALOR FROM "
    "tbl_financeiro f WHERE f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO = 2 AND f.C_CODCTA_DEST IS NOT NULL) m "
    "WHERE NEW.C_CONCLUIDO = 1 GROUP BY m.C_CODCTA ORDER BY m.C_CODCTA "
    "ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)";

// The budget's insert trigger of the rows as a version before the batches wrote it.
constexpr const char* GatilhoOrcamentoAnterior =
    "CREATE TRIGGER trg_saldos_orcamento_parcela_inclusao AFTER INSERT ON tbl_financeiro_comp FOR EACH ROW "
    "INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) SELECT f.C_TIPO, "
    "COALESCE(f.C_CODCAT, 0), YEAR(NEW.C_DATA), MONTH(NEW.C_DATA), NEW.C_VALOR FROM tbl_financeiro f WHERE "
    "f.C_CODFIN = NEW.C_CODFIN AND f.C_TIPO IN (0, 1) AND NEW.C_DATA IS NOT NULL "
    "ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)";

class ImportacaoSaldos : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        abrir_base("fintaro_importacao_saldos");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Corrente'), (2, 'Poupança'), (3, 'Cartão'), "
            "(4, 'Investimento')");
        // Open rows of account 1 that lines of the batch pay: an expense and a transfer into it.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 1, 1, NULL), "
            "(2, 2, 4, 1), (3, 0, 2, NULL)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, 1, '2026-02-10', 321.09, 0), (2, 2, '2026-02-11', 1000, 0), (3, 3, '2026-01-05', 77.70, 1)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Mercado'), (2, 'Salário'), (3, 'Casa')");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    std::string valor(const std::string& consulta) { return testing::valor(*ConexaoDb, consulta); }
    // Each account's kept balance beside the full sum of its paid rows.
    std::string saldos() { return testing::saldos(*ConexaoDb); }
    std::string completos() { return testing::completos(*ConexaoDb); }
    std::string orcamento() { return testing::orcamento(*ConexaoDb); }
    std::string orcamento_completo() { return testing::orcamento_completo(*ConexaoDb); }
    std::string alteracoes() { return valor("SELECT IFNULL(SUM(C_CONTADOR), 0) FROM tbl_alteracoes"); }
    // Trigger `g` made again as a version before the setting `variavel` wrote it: its statement
    // for each row whatever the setting (this version's next start makes it again).
    void como_antes(const char* g, const std::string& variavel) {
        for (std::string texto : DividirScript(ScriptEstrutura())) {
            if (texto.find(std::string("CREATE TRIGGER IF NOT EXISTS ") + g + " ") != 0) continue;
            const std::string se = "IF " + variavel + " IS NULL THEN\n";
            ASSERT_NE(texto.find(se), std::string::npos) << g;
            texto.erase(texto.find(se), se.size());
            texto = texto.substr(0, std::min(texto.find("\nELSE\n"), texto.rfind("\nEND IF")));
            while (texto.back() == ';' || texto.back() == '\n') texto.pop_back();
            sql(std::string("DROP TRIGGER ") + g);
            sql(texto);
        }
    }
    // The budget's sums recounted from every row and every part: each part of a row moves its
    // amount, in the row's month, from its entry's category to its own.
    std::string orcamento_com_partes() {
        const char* das_linhas = " FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN";
        const char* do_orcamento = " WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                   "tbl_contas c WHERE c.C_CODCTA = f.C_CODCTA AND c.C_FORA_ORCAMENTO = 1)";
        return valor(std::string("SELECT IFNULL(GROUP_CONCAT(CONCAT_WS('/', t, cat, a, m), '=', v ORDER BY t, cat, a, m "
                                 "SEPARATOR ';'), '') FROM (SELECT t, cat, a, m, SUM(v) AS v FROM (SELECT f.C_TIPO AS t, "
                                 "IFNULL(f.C_CODCAT, 0) AS cat, YEAR(d.C_DATA) AS a, MONTH(d.C_DATA) AS m, d.C_VALOR AS v") +
                     das_linhas + do_orcamento + " UNION ALL SELECT f.C_TIPO, p.C_CODCAT, YEAR(d.C_DATA), MONTH(d.C_DATA), "
                     "p.C_VALOR" + das_linhas + " JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP" +
                     do_orcamento + " UNION ALL SELECT f.C_TIPO, IFNULL(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                     "-p.C_VALOR" + das_linhas + " JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = d.C_CODFIN_COMP" +
                     do_orcamento + ") u GROUP BY 1, 2, 3, 4 HAVING v <> 0) x");
    }
    // 1,200 lines (more than two blocks) over three months: entries in and out, every tenth a
    // transfer to account 2 or 3 chosen in the grid, the others of no category or of one of
    // three, every seventh stored open, and the two open rows paid.
    Revisao lote_grande() {
        extrato::Extrato e;
        e.lancamentos.push_back(linha(data(2026, 2, 12), -32109, "Boleto"));
        e.lancamentos.push_back(linha(data(2026, 2, 12), 100000, "Resgate"));
        for (int i = 0; i < 1200; ++i)
            e.lancamentos.push_back(linha(data(2026, 3 + i / 5 % 3, 1 + i % 28), (i % 3 == 0 ? 1 : -1) * (1 + i * 7919LL % 50000),
                                          "Linha " + std::to_string(i)));
        Revisao r = revisar(*ConexaoDb, 1, e);
        EXPECT_EQ(r.linhas[0].acao, Acao::Pagamento);
        EXPECT_EQ(r.linhas[1].acao, Acao::Pagamento);
        for (std::size_t i = 2; i < r.linhas.size(); ++i) {
            if (i % 10 == 2) {
                r.linhas[i].acao = Acao::Transferencia;
                r.linhas[i].conta_par = 2 + static_cast<std::int32_t>(i / 10 % 2);
            } else {
                r.linhas[i].categoria = static_cast<std::int32_t>(i % 4);
            }
            r.linhas[i].a_compensar = i % 7 == 0;
        }
        return r;
    }
    // An entry typed on this link: an expense of category 3 in a month the batch touched.
    void digitar() {
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (9001, 1, 4, 3)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (9001, '2026-04-02', 5.55, 0)");
    }
};

TEST_F(ImportacaoSaldos, EveryAccountIsTheFullSumOfItsPaidRowsAfterABatchAndAfterItsUndo) {
    const std::string antes = saldos(), orcamento_antes = orcamento(), alteracoes_antes = alteracoes();
    ASSERT_EQ(antes, completos());
    ASSERT_EQ(orcamento_antes, orcamento_completo());
    const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
    ASSERT_GT(lote, 0);
    EXPECT_EQ(saldos(), completos());
    EXPECT_NE(saldos(), antes);
    // Both types, the four categories and the three months of the lines, open and paid.
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_orcamento_realizado WHERE C_ANO = 2026 AND C_MES BETWEEN 3 AND 5 AND "
                    "C_VALOR <> 0"),
              "24");
    // The other computers learn of the batch.
    EXPECT_NE(alteracoes(), alteracoes_antes);
    EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_soma, @fintaro_lote_saldos, @fintaro_lote_orcamento)"), "");
    digitar();
    EXPECT_EQ(orcamento(), orcamento_completo());
    // The next save on this connection, a row typed in the entry form, counts through its trigger.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (9000, 0, 4)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (9000, '2026-03-02', 12.34, 1)");
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 4"), "-987.66");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"), "0.00");
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_orcamento_realizado WHERE C_ANO = 2026 AND C_MES = 5 AND C_VALOR <> 0"),
              "0");
}

// The batch undone is in the bin as blocks, a few rows of it for 1,200 lines, and comes back from
// it whole: its entries, rows, parts and tags, the rows it paid, its keys and its own row, the
// balances and the budget's sums as before the undo; a receipt of one of its entries stays while
// it is in the bin. A batch an earlier version kept a row of the bin for each of its rows comes
// back the same.
TEST_F(ImportacaoSaldos, ABatchUndoneComesBackFromTheBinWholeAsThisVersionOrAnEarlierOneKeptIt) {
    sql("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (1, 'Viagem')");
    const auto tabelas = [&] {
        std::string out;
        for (const char* q : {"SELECT * FROM tbl_financeiro ORDER BY C_CODFIN",
                              "SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP",
                              "SELECT * FROM tbl_financeiro_partes ORDER BY C_CODPAR",
                              "SELECT * FROM tbl_financeiro_etiquetas ORDER BY C_CODFIN, C_CODETQ",
                              "SELECT * FROM tbl_importacao_chaves ORDER BY C_CODCHAVE",
                              "SELECT * FROM tbl_importacao_lotes ORDER BY C_CODLOTE",
                              "SELECT C_CODCOMP, C_CODFIN, C_NOME FROM tbl_comprovantes ORDER BY C_CODCOMP"})
            for (auto rs = ConexaoDb->Execute(q); !rs->EOF_(); rs->MoveNext()) {
                for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
                    const vb::Variant v = rs->Fields(i).Value();
                    out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
                }
                out += "\n";
            }
        return out;
    };
    for (const bool anterior : {false, true}) {
        SCOPED_TRACE(anterior ? "a row of the bin each" : "blocks");
        Revisao r = lote_grande();
        // The fourth line (79.20 out) told in parts: the budget counts them by their categories
        // (which the recount of whole rows does not).
        r.linhas[3].partes = {Parte{3, vb::Currency::from_scaled(600000), "Casa"},
                              Parte{1, vb::Currency::from_scaled(192000), ""}};
        const std::int64_t lote = salvar(*ConexaoDb, r);
        ASSERT_GT(lote, 0);
        const std::string l = std::to_string(lote);
        sql("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) SELECT C_CODFIN, 1 FROM tbl_importacao_chaves WHERE "
            "C_CODLOTE = " + l + " AND C_CRIADO = 1 ORDER BY C_CODFIN LIMIT 3");
        sql("INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) SELECT MAX(C_CODFIN), "
            "'nota.pdf', 3, 5, '%PDF-', NOW() FROM tbl_importacao_chaves WHERE C_CODLOTE = " + l + " AND C_CRIADO = 1");
        ASSERT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes"), "2");
        const std::string antes = tabelas(), saldos_antes = saldos(), orcamento_antes = orcamento();
        desfazer(*ConexaoDb, lote);
        EXPECT_NE(tabelas(), antes);
        EXPECT_LT(std::stoi(valor("SELECT COUNT(*) FROM tbl_lixeira_linhas")), 30) << "a row of the bin for each row";
        if (anterior) {
            sql("INSERT INTO tbl_lixeira_linhas (C_CODLIX, C_TABELA, C_VOLTA, C_VALORES) SELECT g.C_CODLIX, g.C_TABELA, "
                "g.C_VOLTA, j.o FROM tbl_lixeira_linhas g, JSON_TABLE(g.C_VALORES, '$[*]' COLUMNS (n FOR ORDINALITY, o JSON "
                "PATH '$')) j WHERE JSON_TYPE(g.C_VALORES) = 'ARRAY' ORDER BY g.C_CODLIN, j.n");
            sql("DELETE FROM tbl_lixeira_linhas WHERE JSON_TYPE(C_VALORES) = 'ARRAY'");
            ASSERT_GT(std::stoi(valor("SELECT COUNT(*) FROM tbl_lixeira_linhas")), 2400);
        }
        // A start clears nothing of it.
        DescartarLixeiraAntiga(*ConexaoDb, DiasNaLixeiraPadrao);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_comprovantes"), "1");
        const auto itens = lixeira::Listar(ConexaoDb.get());
        ASSERT_EQ(itens.size(), 1u);
        EXPECT_TRUE(lixeira::Faltas(itens[0].codigo, ConexaoDb.get()).empty());
        ASSERT_EQ(lixeira::Restaurar(itens[0].codigo, {}, ConexaoDb.get()), lixeira::ResultadoRestauracao::Restaurado);
        EXPECT_EQ(tabelas(), antes);
        EXPECT_EQ(saldos(), saldos_antes);
        EXPECT_EQ(orcamento(), orcamento_antes);
        EXPECT_EQ(saldos(), completos());
        // Undone again and the bin emptied, for the next form: the receipt goes with it for good.
        desfazer(*ConexaoDb, lote);
        lixeira::Esvaziar(ConexaoDb.get());
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_comprovantes"), "0");
    }
}

// A statement of an account left out of the budget: the batch adds none of its lines to the
// budget's sums, and its undo takes none out, as the triggers would have.
TEST_F(ImportacaoSaldos, ABatchOnAnAccountOutOfTheBudgetLeavesTheBudgetAlone) {
    sql("UPDATE tbl_contas SET C_FORA_ORCAMENTO = 1 WHERE C_CODCTA = 1");
    const std::string orcamento_antes = orcamento();
    ASSERT_EQ(orcamento_antes, orcamento_completo());
    const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
    ASSERT_GT(lote, 0);
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(orcamento(), orcamento_antes);
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(orcamento(), orcamento_antes);
}

// The batch's entries changed afterwards in the entry form's ways, on this link and on another
// computer's: amounts, dates, payment, category and type, rows and whole entries deleted, new
// ones typed there; the kept sums follow each as the full sums do.
TEST_F(ImportacaoSaldos, TheKeptSumsFollowEditsAndDeletesOfTheBatchOnEveryLink) {
    ASSERT_GT(salvar(*ConexaoDb, lote_grande()), 0);
    const std::string cs = ConexaoDb->ConnectionString;
    vb::Ref<ado::Connection> outra(new ado::Connection());
    outra->CursorLocation = ado::adUseClient;
    outra->Open(cs);
    const std::string primeiro = valor("SELECT MIN(C_CODFIN) FROM tbl_importacao_chaves WHERE C_CRIADO = 1");
    auto em = [&](ado::Connection& c, const std::string& s) { c.Execute(s); };
    for (ado::Connection* c : {ConexaoDb.get(), outra.get()}) {
        SCOPED_TRACE(c == outra.get() ? "outra" : "esta");
        const std::string k = std::to_string(std::stoi(primeiro) + (c == outra.get() ? 100 : 0));
        em(*c, "UPDATE tbl_financeiro_comp SET C_VALOR = C_VALOR + 1.01 WHERE C_CODFIN = " + k);
        em(*c, "UPDATE tbl_financeiro_comp SET C_DATA = C_DATA + INTERVAL 1 MONTH, C_CONCLUIDO = 1 - C_CONCLUIDO WHERE "
               "C_CODFIN = " + k + " + 1");
        em(*c, "UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = " + k + " + 2");
        em(*c, "UPDATE tbl_financeiro SET C_TIPO = IF(C_TIPO = 0, 1, 0) WHERE C_TIPO IN (0, 1) AND C_CODFIN IN (" + k +
                   " + 3, " + k + " + 6)");
        em(*c, "DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + k + " + 4");
        em(*c, "DELETE FROM tbl_financeiro WHERE C_CODFIN = " + k + " + 5");
        em(*c, "INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCAT) VALUES (0, 2, 1)");
        em(*c, "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (LAST_INSERT_ID(), "
               "'2026-03-09', 40.04, 1)");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_completo());
    }
}

TEST_F(ImportacaoSaldos, ABatchRefusedHalfWayLeavesTheBalancesAndTheTriggersAsTheyWere) {
    Revisao r = lote_grande();
    // A line beyond what an amount column holds, in the third block: the server refuses it
    // after two blocks went in.
    r.linhas[1100].lancamento.valor = vb::Currency::from_scaled(10'000'000'000'000LL * 10000);
    const std::string antes = saldos();
    EXPECT_THROW(salvar(*ConexaoDb, r), vb::Error);
    EXPECT_EQ(saldos(), antes);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro"), "3");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (3, '2026-03-02', 2.30, 1)");
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 2"), "80.00");
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_soma, @fintaro_lote_saldos, @fintaro_lote_orcamento)"), "");
}

// The trigger as the version before this one wrote it: it left the rows to a batch under the
// setting's earlier name and said nothing of it.
std::string ao_nome_anterior(std::string gatilho) {
    const std::string linha = "FOR EACH ROW ";
    gatilho.insert(gatilho.find(linha) + linha.size(), "IF @fintaro_saldos_do_lote IS NULL THEN ");
    return gatilho + "; END IF";
}

TEST_F(ImportacaoSaldos, BooksWhoseTriggersAnotherVersionMadeCountEachRowOnce) {
    struct Caso {
        const char* nome;
        bool saldos, orcamento, nome_anterior;
    };
    for (const Caso& caso : {Caso{"saldos", true, false, false}, Caso{"orcamento", false, true, false},
                             Caso{"ambos", true, true, false}, Caso{"saldos pelo nome anterior", true, false, true},
                             Caso{"ambos pelo nome anterior", true, true, true}}) {
        SCOPED_TRACE(caso.nome);
        if (caso.saldos) {
            sql("DROP TRIGGER trg_saldos_parcela_inclusao");
            sql(caso.nome_anterior ? ao_nome_anterior(GatilhoAnterior) : std::string(GatilhoAnterior));
        }
        if (caso.orcamento) {
            sql("DROP TRIGGER trg_saldos_orcamento_parcela_inclusao");
            sql(caso.nome_anterior ? ao_nome_anterior(GatilhoOrcamentoAnterior) : std::string(GatilhoOrcamentoAnterior));
        }
        const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
        ASSERT_GT(lote, 0);
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_completo());
        EXPECT_NE(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"), "0.00");
        desfazer(*ConexaoDb, lote);
        // The next start puts this version's triggers back and makes the sums again.
        ManterSaldos(*ConexaoDb);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                        "EVENT_OBJECT_TABLE = 'tbl_financeiro_comp' AND EVENT_MANIPULATION = 'INSERT' AND "
                        "ACTION_STATEMENT LIKE '%@fintaro\\_lote\\_soma IS NULL%'"),
                  "3");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_completo());
    }
}

// A delete trigger of the structure script as the versions before this one wrote it: it takes
// each entry's or row's sums out itself, whatever the batch's setting.
std::string contando_cada_exclusao(const std::string& nome) {
    for (std::string sql : DividirScript(ScriptEstrutura())) {
        if (sql.find("CREATE TRIGGER IF NOT EXISTS " + nome + " ") != 0) continue;
        const std::string se = "IF @fintaro_lote_soma IS NULL THEN\n";
        const std::size_t i = sql.find(se);
        if (i == std::string::npos) return {};
        sql.erase(i, se.size());
        sql = sql.substr(0, std::min(sql.find("\nELSE\n"), sql.find("\nEND IF")));
        while (!sql.empty() && (sql.back() == ';' || sql.back() == '\n')) sql.pop_back();
        sql.erase(sql.find("IF NOT EXISTS "), std::string("IF NOT EXISTS ").size());
        return sql;
    }
    return {};
}

// The undo of a batch of entries in and out, open and paid, transfers to two accounts, of three
// categories over three months and two rows it paid: every account equal to the full sum of
// its paid rows and every category's month to the recount of its rows afterwards, under this
// version's delete triggers (which leave the batch's entries to the undo, and the change
// counter moved once for them, not once for each entry and row) and under an earlier
// version's, of the entries, of the rows or of both (which count each themselves: every
// entry still taken out once).
TEST_F(ImportacaoSaldos, AnUndoTakesItsEntriesOutOfTheKeptSumsOnceUnderEitherVersionsDeleteTriggers) {
    const std::vector<std::string> das_entradas{"trg_saldos_lancamento_exclusao", "trg_saldos_orcamento_lancamento_exclusao",
                                                "trg_alteracao_financeiro_exclusao"};
    const std::vector<std::string> das_linhas{"trg_saldos_parcela_exclusao", "trg_saldos_orcamento_parcela_exclusao",
                                              "trg_alteracao_financeiro_comp_exclusao"};
    struct Caso {
        const char* nome;
        bool entradas, linhas;
    };
    for (const Caso& caso : {Caso{"these", false, false}, Caso{"earlier entries'", true, false},
                             Caso{"earlier rows'", false, true}, Caso{"earlier both", true, true}}) {
        SCOPED_TRACE(caso.nome);
        std::vector<std::string> anteriores;
        if (caso.entradas) anteriores.insert(anteriores.end(), das_entradas.begin(), das_entradas.end());
        if (caso.linhas) anteriores.insert(anteriores.end(), das_linhas.begin(), das_linhas.end());
        for (const std::string& g : anteriores) {
            const std::string texto = contando_cada_exclusao(g);
            ASSERT_FALSE(texto.empty()) << g;
            sql("DROP TRIGGER " + g);
            sql(texto);
        }
        const std::string antes = saldos(), orcamento_antes = orcamento();
        ASSERT_EQ(antes, completos());
        ASSERT_EQ(orcamento_antes, orcamento_completo());
        const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
        ASSERT_GT(lote, 0);
        ASSERT_NE(saldos(), antes);
        const std::int64_t contador = std::stoll(alteracoes());
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(saldos(), antes);
        EXPECT_EQ(orcamento(), orcamento_completo());
        EXPECT_EQ(orcamento(), orcamento_antes);
        EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_soma, @fintaro_lote_saldos, @fintaro_lote_orcamento)"), "");
        const std::int64_t movido = std::stoll(alteracoes()) - contador;
        EXPECT_GT(movido, 0) << "the other computers learn of the undo";
        // The two rows paid opened again count through their own triggers.
        if (!caso.entradas && !caso.linhas) EXPECT_LE(movido, 5);
        // The next entry typed on this link counts through its triggers again.
        digitar();
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 9001");
        sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = 9001");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_completo());
        // The next start puts this version's triggers back.
        ManterSaldos(*ConexaoDb);
    }
}

// The version before this one, saving a batch on books with this version's triggers: it set
// the setting's earlier name and added its rows' sums only where it found its own triggers in
// place by their text. It finds none, and these triggers count each of its rows.
TEST_F(ImportacaoSaldos, AnEarlierVersionsBatchIsCountedByTheseTriggers) {
    sql("SET @fintaro_saldos_do_lote = 1");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                    "TRIGGER_NAME IN ('trg_saldos_parcela_inclusao', 'trg_saldos_orcamento_parcela_inclusao') AND "
                    "EVENT_OBJECT_TABLE = 'tbl_financeiro_comp' AND ACTION_STATEMENT LIKE "
                    "'%@fintaro\\_saldos\\_do\\_lote IS NULL%'"),
              "0");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (9002, 0, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (9002, '2026-03-05', 7.77, 1), "
        "(9002, '2026-04-05', 1.11, 0)");
    sql("SET @fintaro_saldos_do_lote = NULL");
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(orcamento(), orcamento_completo());
    EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_saldos, @fintaro_lote_orcamento)"), "");
}

// The cards' marks and the parts' moves of a batch, which the rows' triggers leave to it: a
// card of the batch's account, or of a transfer's other account, is told the batch's rows (the
// few rows listed, a card of more than fifty placed whole), on the save and on the undo alike;
// a line told in parts moves its parts in the budget (and so does a part left behind on the
// key a new row takes), and the undo takes them out with the rows. Under triggers that mark and move each row themselves (an earlier version's) the
// figures end the same.
TEST_F(ImportacaoSaldos, ABatchTellsItsCardsItsRowsAndTakesItsPartsOutOfTheBudgetOnItsUndo) {
    sql("INSERT INTO tbl_cartoes (C_CODCTA, C_PENDENTE) VALUES (1, 0), (3, 0)");
    struct Caso {
        const char* nome;
        int linhas;  // of the statement, into account 1
        bool transferencias;  // every tenth line a transfer to account 3 (the other card)
        bool anteriores;  // the rows' and entries' triggers as an earlier version wrote them
        const char* conta_1;  // what account 1's card is told: its rows listed ("linhas") or '*'
        const char* conta_3;
    };
    for (const Caso& caso : {Caso{"few lines", 3, false, false, "linhas", "NULL"},
                             Caso{"many lines, transfers", 1200, true, false, "*", "*"},
                             Caso{"few lines, a transfer", 12, true, false, "linhas", "linhas"},
                             Caso{"few lines, earlier triggers", 3, false, true, "linhas", "NULL"}}) {
        SCOPED_TRACE(caso.nome);
        const char* anteriores[] = {"trg_saldos_orcamento_partes_parcela_inclusao",
                                    "trg_saldos_orcamento_partes_lancamento_inclusao",
                                    "trg_saldos_orcamento_partes_lancamento_exclusao", "trg_cartoes_parcela_inclusao",
                                    "trg_cartoes_parcela_exclusao", "trg_cartoes_lancamento_exclusao"};
        if (caso.anteriores)
            for (const char* g : anteriores) como_antes(g, "@fintaro_lote_linhas");
        extrato::Extrato e;
        for (int i = 0; i < caso.linhas; ++i)
            e.lancamentos.push_back(linha(data(2026, 3 + i % 3, 1 + i % 28), -(1001 + i * 7LL), "Compra " + std::to_string(i)));
        Revisao r = revisar(*ConexaoDb, 1, e);
        for (std::size_t i = 0; i < r.linhas.size(); ++i) {
            r.linhas[i].categoria = 1;
            if (caso.transferencias && i % 10 == 1) {
                r.linhas[i].acao = Acao::Transferencia;
                r.linhas[i].conta_par = 3;
            }
        }
        // The first line (10.01) told in parts: most of it to the house, the rest to the market.
        r.linhas[0].partes = {Parte{3, vb::Currency::from_scaled(80000), "Casa"}, Parte{1, vb::Currency::from_scaled(20100), "Mercado"}};
        // A part left behind by a row deleted without it, on the key the third line's row takes:
        // it counts once that row is there, as the row's insert trigger counts it.
        const std::string proxima = valor("SELECT AUTO_INCREMENT + 2 FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                          "DATABASE() AND TABLE_NAME = 'tbl_financeiro_comp'");
        const std::string orcamento_antes = orcamento();
        sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (" + proxima +
            ", 1, 2, 1.00)");
        sql("UPDATE tbl_cartoes SET C_ALTERADAS = NULL");
        const std::int64_t lote = salvar(*ConexaoDb, r);
        ASSERT_GT(lote, 0);
        EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_linhas, @fintaro_lote_partes, @fintaro_lote_cartoes)"), "");
        EXPECT_EQ(valor("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 3 AND "
                        "C_ANO = 2026 AND C_MES = 3"),
                  "8.00");
        EXPECT_EQ(valor("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_TIPO = 1 AND C_CODCAT = 2 AND "
                        "C_ANO = 2026 AND C_MES = 5"),
                  "1.00");
        EXPECT_EQ(saldos(), completos());
        // The rows each card's account holds from the batch, listed in key order.
        auto do_lote = [&](int conta) {
            return valor("SELECT IFNULL(GROUP_CONCAT(d.C_CODFIN_COMP ORDER BY d.C_CODFIN_COMP), 'NULL') FROM "
                         "tbl_importacao_chaves k JOIN tbl_financeiro f ON f.C_CODFIN = k.C_CODFIN JOIN tbl_financeiro_comp d "
                         "ON d.C_CODFIN = f.C_CODFIN WHERE k.C_CODLOTE = " + std::to_string(lote) +
                         " AND k.C_CRIADO = 1 AND " + std::to_string(conta) + " IN (f.C_CODCTA, f.C_CODCTA_DEST)");
        };
        // A mark as a set of rows, in key order, or "*".
        auto marca = [&](int conta) {
            const std::string m = valor("SELECT C_ALTERADAS FROM tbl_cartoes WHERE C_CODCTA = " + std::to_string(conta));
            if (m == "*" || m == "NULL") return m;
            std::set<int> rows;
            for (std::size_t i = 0; i < m.size();) {
                const std::size_t fim = std::min(m.find(',', i), m.size());
                rows.insert(std::stoi(m.substr(i, fim - i)));
                i = fim + 1;
            }
            std::string out;
            for (int x : rows) out += (out.empty() ? "" : ",") + std::to_string(x);
            return out;
        };
        auto esperado = [&](const char* o, int conta) { return std::string(o) == "linhas" ? do_lote(conta) : std::string(o); };
        const std::string conta_1 = esperado(caso.conta_1, 1), conta_3 = esperado(caso.conta_3, 3);
        EXPECT_EQ(marca(1), conta_1);
        EXPECT_EQ(marca(3), conta_3);
        sql("UPDATE tbl_cartoes SET C_ALTERADAS = NULL");
        desfazer(*ConexaoDb, lote);
        EXPECT_EQ(marca(1), conta_1);
        EXPECT_EQ(marca(3), conta_3);
        EXPECT_EQ(orcamento(), orcamento_antes);
        EXPECT_EQ(orcamento(), orcamento_completo());
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes"), "0");
        ManterSaldos(*ConexaoDb);
    }
}

// The undo deletes its entries' tags and its rows' parts itself, one statement each, where the
// delete triggers of this version leave them to it: none left behind, nobody else's taken, and
// the kept sums equal to the full sums, whether the undo sums what it deletes from its check of
// every row or reads it again (a key of an added entry that names no row; an added entry with a
// row of no key), under this version's triggers or an earlier version's, which delete each
// row's parts and each entry's tags themselves. Another link writes while the undo runs (a new
// entry with a tag, a tag on an entry of the books): its writes and their sums stay. After the
// undo a delete on the same link takes its tags and parts again.
TEST_F(ImportacaoSaldos, AnUndoTakesItsTagsAndPartsAloneAndTheSumsStayWholeWhileAnotherLinkWrites) {
    sql("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (1, 'Viagem'), (2, 'Casa')");
    // An entry of the books with a tag and a row in parts, each part tagged.
    sql("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (3, 2)");
    sql("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (1, 3, 1, 2, 70.00), "
        "(2, 3, 2, 3, 7.70)");
    sql("INSERT INTO tbl_financeiro_partes_etiquetas (C_CODPAR, C_CODETQ) VALUES (1, 1), (2, 2)");
    const std::string cs = ConexaoDb->ConnectionString;
    vb::Ref<ado::Connection> outra(new ado::Connection());
    outra->CursorLocation = ado::adUseClient;
    outra->Open(cs);
    enum class Leitura { DaConferencia, ChaveSemLinha, LinhaSemChave };
    struct Caso {
        const char* nome;
        bool anteriores;
        Leitura leitura;
    };
    for (const Caso& caso : {Caso{"this version", false, Leitura::DaConferencia},
                             Caso{"a key of no row", false, Leitura::ChaveSemLinha},
                             Caso{"a row of no key", false, Leitura::LinhaSemChave},
                             Caso{"earlier triggers", true, Leitura::DaConferencia},
                             Caso{"earlier triggers, a row of no key", true, Leitura::LinhaSemChave}}) {
        SCOPED_TRACE(caso.nome);
        if (caso.anteriores)
            for (const char* g : {"trg_saldos_orcamento_partes_parcela_exclusao", "trg_etiquetas_lancamento_exclusao"})
                como_antes(g, "@fintaro_lote_apagar");
        const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
        ASSERT_GT(lote, 0);
        const std::string l = std::to_string(lote);
        const int primeiro = std::stoi(
            valor("SELECT MIN(C_CODFIN) FROM tbl_importacao_chaves WHERE C_CRIADO = 1 AND C_CODLOTE = " + l));
        const auto e = [&](int i) { return std::to_string(primeiro + i); };
        // Tags on two of its entries; the row of a third in parts, a part tagged.
        sql("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (" + e(0) + ", 1), (" + e(0) + ", 2), (" +
            e(1) + ", 2)");
        const std::string linha3 = valor("SELECT MIN(C_CODFIN_COMP) FROM tbl_financeiro_comp WHERE C_CODFIN = " + e(3));
        sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT C_CODFIN_COMP, 1, 3, 0.01 "
            "FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + linha3 + " UNION ALL SELECT C_CODFIN_COMP, 2, 2, C_VALOR - "
            "0.01 FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " + linha3);
        sql("INSERT INTO tbl_financeiro_partes_etiquetas (C_CODPAR, C_CODETQ) SELECT C_CODPAR, 1 FROM tbl_financeiro_partes "
            "WHERE C_CODFIN_COMP = " + linha3);
        if (caso.leitura == Leitura::ChaveSemLinha)
            sql("UPDATE tbl_importacao_chaves SET C_CODFIN_COMP = NULL WHERE C_CODLOTE = " + l + " AND C_CODFIN = " + e(5));
        if (caso.leitura == Leitura::LinhaSemChave) {
            // A second row of an added entry, paid, in another month, its key's digest made anew
            // as the save would have made it for an entry of two rows.
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (" + e(6) +
                ", '2026-06-15', 123.45, 1)");
            sql(std::string("UPDATE tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                            "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET k.C_ESTADO = ") +
                detalhe::Estado + " WHERE k.C_CODLOTE = " + l + " AND k.C_CODFIN = " + e(6));
        }
        ASSERT_EQ(saldos(), completos());
        ASSERT_EQ(orcamento(), orcamento_com_partes());
        // The other link's writes begin once the undo has deleted its entries, and wait for
        // whatever the undo holds.
        std::string nova;
        std::string erro;
        std::thread escrita;
        detalhe::AoExecutarSql = [&](const std::string& texto, double) {
            if (escrita.joinable() || texto.rfind("DELETE f FROM tbl_financeiro f", 0) != 0) return;
            escrita = std::thread([&] {
                try {
                    outra->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 4, 3)");
                    nova = testing::valor(*outra, "SELECT LAST_INSERT_ID()");
                    outra->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (" +
                                   nova + ", '2026-04-03', 9.99, 1)");
                    outra->Execute("INSERT INTO tbl_financeiro_etiquetas (C_CODFIN, C_CODETQ) VALUES (" + nova +
                                   ", 2), (3, 1)");
                } catch (const vb::Error& x) {
                    erro = x.what();
                }
            });
        };
        desfazer(*ConexaoDb, lote);
        detalhe::AoExecutarSql = nullptr;
        ASSERT_TRUE(escrita.joinable());
        escrita.join();
        ASSERT_EQ(erro, "");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN BETWEEN " + e(0) + " AND " + e(6)), "0");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_com_partes());
        EXPECT_EQ(valor("SELECT CONCAT_WS(',', @fintaro_lote_apagar, @fintaro_lote_soma, @fintaro_lote_linhas)"), "");
        // Nothing left on what is gone; the books' own and the other link's kept.
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_etiquetas e WHERE NOT EXISTS (SELECT 1 FROM tbl_financeiro f "
                        "WHERE f.C_CODFIN = e.C_CODFIN)"),
                  "0");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes p WHERE NOT EXISTS (SELECT 1 FROM tbl_financeiro_comp "
                        "d WHERE d.C_CODFIN_COMP = p.C_CODFIN_COMP)"),
                  "0");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes_etiquetas t WHERE NOT EXISTS (SELECT 1 FROM "
                        "tbl_financeiro_partes p WHERE p.C_CODPAR = t.C_CODPAR)"),
                  "0");
        EXPECT_EQ(valor("SELECT GROUP_CONCAT(C_CODETQ ORDER BY C_CODETQ) FROM tbl_financeiro_etiquetas WHERE C_CODFIN = 3"),
                  "1,2");
        EXPECT_EQ(valor("SELECT GROUP_CONCAT(C_CODETQ) FROM tbl_financeiro_etiquetas WHERE C_CODFIN = " + nova), "2");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes_etiquetas"), "2");
        // The same link's next deletes take their tags and parts through the triggers again.
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + nova);
        sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + nova);
        sql("DELETE FROM tbl_financeiro_etiquetas WHERE C_CODFIN = 3 AND C_CODETQ = 1");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_etiquetas WHERE C_CODFIN = " + nova), "0");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(orcamento(), orcamento_com_partes());
        ManterSaldos(*ConexaoDb);
    }
    // A row of the books deleted takes its parts (and they their tags) with it.
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 3");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes"), "0");
    EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_partes_etiquetas"), "0");
    EXPECT_EQ(orcamento(), orcamento_com_partes());
}

}  // namespace
}  // namespace fintaro::importacao
