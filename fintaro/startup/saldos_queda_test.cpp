// The kept balances when the database server dies (SIGKILL, as a crash or a power cut of its
// process would) in the middle of a save or of the start's rebuild: after it is started again
// and the program starts, every kept balance is the full sum of the rows left, the triggers are
// all there and no half-saved entry remains.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace {

using fintaro::ConexaoDb;

constexpr const char* Base = "fintaro_queda";

class SaldosQuedaServidor : public fintaro::testing::ProgramaTest {
protected:
    // A server of the test's own: it is killed.
    ado::testing::PrivateServer servidor_;

    void conectar() {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(servidor_.connection_string(Base));
        ConexaoDb = c;
    }
    void abrir() {
        servidor_.fresh_database(Base);
        conectar();
        fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 100), (2, 'Caixa', 0), "
            "(3, 'Poupança', 0)");
        // An income of three paid instalments and one open, and a paid transfer of two rows.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
            "(2, 2, 1, 2)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 100, 1), (1, 50.25, 1), "
            "(1, 10, 1), (1, 7, 0), (2, 20, 1), (2, 5.5, 1)");
    }
    // The server killed, started again on its data, and the program's start on it.
    void matar_e_reiniciar(bool matar = true) {
        if (matar) servidor_.server().Kill();
        servidor_.server().Start();
        ASSERT_TRUE(servidor_.server().WaitUntilReady(std::chrono::seconds(120)));
        conectar();
        fintaro::VerificarVersaoDb();
    }
    void sql(const std::string& texto) { ConexaoDb->Execute(texto); }
    std::string um(const std::string& consulta) {
        auto rs = ConexaoDb->Execute(consulta);
        if (rs->EOF_()) return "<none>";
        auto v = rs->Fields(0).Value();
        return v.is_null() ? "<null>" : v.to_string();
    }
    // What the main window shows, the kept table itself and the full sum of the paid rows:
    // all three the same; the budget's kept sums those of every row; and the triggers there
    // (those of the balances, of the budget's sums and of the split entries' parts).
    void conferir(const std::string& esperado) {
        EXPECT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS"), esperado);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(c.C_CODCTA, ':', COALESCE(s.C_SALDO, 0) ORDER BY c.C_CODCTA) FROM tbl_contas c "
                     "LEFT JOIN tbl_saldos_contas s ON s.C_CODCTA = c.C_CODCTA"),
                  esperado);
        EXPECT_EQ(um("SELECT GROUP_CONCAT(c.C_CODCTA, ':', COALESCE(p.C_SALDO, 0) ORDER BY c.C_CODCTA) FROM tbl_contas c "
                     "LEFT JOIN SALDOCONTAS_PAGOS p ON p.C_CODCTA = c.C_CODCTA"),
                  esperado);
        const std::string somas_do_orcamento =
            um("SELECT GROUP_CONCAT(k, ':', v ORDER BY k) FROM (SELECT CONCAT(C_TIPO, '/', C_CODCAT, '/', C_ANO, '/', "
               "C_MES) AS k, C_VALOR AS v FROM tbl_orcamento_realizado WHERE C_VALOR <> 0) x");
        EXPECT_EQ(somas_do_orcamento,
                  um("SELECT GROUP_CONCAT(k, ':', v ORDER BY k) FROM (SELECT CONCAT(f.C_TIPO, '/', COALESCE(f.C_CODCAT, 0), "
                     "'/', YEAR(d.C_DATA), '/', MONTH(d.C_DATA)) AS k, SUM(d.C_VALOR) AS v FROM tbl_financeiro f JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL "
                     "GROUP BY 1 HAVING SUM(d.C_VALOR) <> 0) x"));
        EXPECT_EQ(um("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                     "TRIGGER_NAME LIKE 'trg\\_saldos\\_%'"),
                  "23");
        // Nothing left for the start after this one to make again.
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_saldos_contas s LEFT JOIN tbl_contas c ON c.C_CODCTA = s.C_CODCTA "
                     "WHERE c.C_CODCTA IS NULL"),
                  "0");
    }
};

// A save of many instalments, a transfer moved to other accounts and a delete, each killed
// with its transaction open after the triggers had moved the balances: the server takes the
// whole save back, the balances with it.
TEST_F(SaldosQuedaServidor, AServerKilledInTheMiddleOfASaveLeavesNoHalfOfItInTheRowsNorInTheBalances) {
    abrir();
    const std::string antes = "1:134.75,2:25.50,3:0.00";
    conferir(antes);
    const struct {
        const char* oque;
        std::vector<std::string> comandos;
    } casos[] = {
        {"a save of many instalments",
         {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (3, 1, 3)",
          "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) SELECT 3, 1.25, 1 FROM "
          "information_schema.COLUMNS LIMIT 200"}},
        {"a transfer moved to other accounts",
         {"UPDATE tbl_financeiro SET C_CODCTA = 3, C_CODCTA_DEST = 1 WHERE C_CODFIN = 2",
          "UPDATE tbl_financeiro_comp SET C_VALOR = 99 WHERE C_CODFIN = 2"}},
        {"a delete", {"DELETE FROM tbl_financeiro WHERE C_CODFIN = 1", "DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        ConexaoDb->BeginTrans();
        for (const std::string& comando : c.comandos) sql(comando);
        // Within the save the balances have moved.
        ASSERT_NE(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS"), antes);
        matar_e_reiniciar();
        conferir(antes);
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro"), "2");
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), "6");
    }
    // Kept again by the triggers after it.
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (2, 1, 1)");
    conferir("1:133.75,2:26.50,3:0.00");
    EXPECT_TRUE(mensagens_.empty());
}

// The start found a trigger missing (saves went uncounted meanwhile), made it again and was
// making the table again from the full sum when the server died: the next start must not
// trust the table, though every trigger is there by then.
TEST_F(SaldosQuedaServidor, AServerKilledWhileTheStartMadeTheBalancesAgainLeavesThemToBeMadeAgain) {
    abrir();
    sql("DROP TRIGGER trg_saldos_parcela_inclusao");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1000, 1)");
    ASSERT_EQ(um("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS"),
              "1:134.75,2:25.50,3:0.00");
    // Another program holds a kept balance: the rebuild waits on it, its triggers made.
    ado::Connection outro;
    outro.Open(servidor_.connection_string(Base));
    outro.BeginTrans();
    outro.Execute("SELECT * FROM tbl_saldos_contas WHERE C_CODCTA = 1 FOR UPDATE");
    std::thread inicio([] { fintaro::VerificarVersaoDb(); });
    bool esperando = false;
    for (int i = 0; i < 6000 && !esperando; ++i) {
        esperando = !outro.Execute("SELECT 1 FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                   "'DELETE FROM tbl_saldos_contas%'")
                         ->EOF_();
        if (!esperando) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(esperando);
    servidor_.server().Kill();
    inicio.join();
    matar_e_reiniciar(false);
    conferir("1:1134.75,2:25.50,3:0.00");
    EXPECT_TRUE(mensagens_.empty());
}

}  // namespace
