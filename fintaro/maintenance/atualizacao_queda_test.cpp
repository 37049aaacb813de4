// An update script whose server dies (SIGKILL) after a statement that changed rows where no
// trigger sees it and before the kept balances were made again: the next start makes them the
// full sum of the rows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "fintaro/maintenance/FAplicarAtualizacoes.h"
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
using ScriptQuedaServidor = fintaro::testing::ProgramaTest;

constexpr const char* Base = "fintaro_queda_script";

TEST_F(ScriptQuedaServidor, AServerKilledAfterATruncateOfTheScriptLeavesTheBalancesToTheNextStart) {
    ado::testing::PrivateServer servidor;  // of the test's own: it is killed
    auto conectar = [&] {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(servidor.connection_string(Base));
        ConexaoDb = c;
    };
    auto saldos = [] {
        auto rs = ConexaoDb->Execute("SELECT GROUP_CONCAT(C_CODCTA, ':', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS");
        return rs->Fields(0).Value().to_string();
    };
    servidor.fresh_database(Base);
    conectar();
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1), (2, 1, 2)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10.5, 1), (2, 3.25, 1)");
    ASSERT_EQ(saldos(), "1:10.50,2:-3.25");
    const std::filesystem::path script = pasta_ / "atualizacao.sql";
    std::ofstream(script) << "TRUNCATE TABLE tbl_financeiro_comp;\r\n"
                             "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1.5, 1);\r\n";
    // Killed once the TRUNCATE is in: the script stops at the next statement.
    EXPECT_THROW(fintaro::AplicarScriptAtualizacao(script.string(), *ConexaoDb, {},
                                                   [&](std::int32_t) { servidor.server().Kill(); }),
                 vb::Error);
    servidor.server().Start();
    ASSERT_TRUE(servidor.server().WaitUntilReady(std::chrono::seconds(120)));
    conectar();
    fintaro::VerificarVersaoDb();
    EXPECT_EQ(saldos(), "1:0.00,2:0.00");
    // The script run again takes up where it stopped, and the triggers keep what it adds.
    auto r = fintaro::AplicarScriptAtualizacao(script.string(), *ConexaoDb);
    EXPECT_EQ(r.aplicados, 1);
    EXPECT_EQ(saldos(), "1:1.50,2:0.00");
}

}  // namespace
