// The kept balances (tbl_saldos_contas) after an import's batch, which adds its rows' sum once
// per block instead of through a trigger per row: every account equal to the full sum of its
// paid rows, with new entries, new transfers to other accounts and payments in one batch; the
// triggers counting again for the next statement on the same connection, also after a batch
// refused half-way; and books whose triggers another version of the program made (counting
// every row themselves) still counted once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/conexao.h"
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
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    std::string valor(const std::string& consulta) { return testing::valor(*ConexaoDb, consulta); }
    // Each account's kept balance beside the full sum of its paid rows.
    std::string saldos() { return testing::saldos(*ConexaoDb); }
    std::string completos() { return testing::completos(*ConexaoDb); }
    // 1,200 lines (more than two blocks): entries in and out, every tenth a transfer to account
    // 2 or 3 chosen in the grid, and the two open rows paid.
    Revisao lote_grande() {
        extrato::Extrato e;
        e.lancamentos.push_back(linha(data(2026, 2, 12), -32109, "Boleto"));
        e.lancamentos.push_back(linha(data(2026, 2, 12), 100000, "Resgate"));
        for (int i = 0; i < 1200; ++i)
            e.lancamentos.push_back(linha(data(2026, 3, 1 + i % 28), (i % 3 == 0 ? 1 : -1) * (1 + i * 7919LL % 50000),
                                          "Linha " + std::to_string(i)));
        Revisao r = revisar(*ConexaoDb, 1, e);
        EXPECT_EQ(r.linhas[0].acao, Acao::Pagamento);
        EXPECT_EQ(r.linhas[1].acao, Acao::Pagamento);
        for (std::size_t i = 2; i < r.linhas.size(); i += 10) {
            r.linhas[i].acao = Acao::Transferencia;
            r.linhas[i].conta_par = 2 + static_cast<std::int32_t>(i / 10 % 2);
        }
        return r;
    }
};

TEST_F(ImportacaoSaldos, EveryAccountIsTheFullSumOfItsPaidRowsAfterABatchAndAfterItsUndo) {
    const std::string antes = saldos();
    ASSERT_EQ(antes, completos());
    const std::int64_t lote = salvar(*ConexaoDb, lote_grande());
    ASSERT_GT(lote, 0);
    EXPECT_EQ(saldos(), completos());
    EXPECT_NE(saldos(), antes);
    // The next save on this connection, a row typed in the entry form, counts through its trigger.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (9000, 0, 4)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (9000, '2026-03-02', 12.34, 1)");
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 4"), "-987.66");
    desfazer(*ConexaoDb, lote);
    EXPECT_EQ(saldos(), completos());
    EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"), "0.00");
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
}

TEST_F(ImportacaoSaldos, BooksWhoseTriggerAnotherVersionMadeCountEachRowOnce) {
    sql("DROP TRIGGER trg_saldos_parcela_inclusao");
    sql(GatilhoAnterior);
    ASSERT_GT(salvar(*ConexaoDb, lote_grande()), 0);
    EXPECT_EQ(saldos(), completos());
    EXPECT_NE(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"), "0.00");
}

}  // namespace
}  // namespace fintaro::importacao
