// The main window over a user's years of data: 500 accounts and 50,000 entries of ten
// instalments (500,000 rows) from 2016 to the middle of 2026, every twentieth entry a
// transfer, paid up to "today" (15 June 2025) but one row in fifty. Its whole refresh
// (InicializarFuncoes: status line, the 500 balances, the open instalments due up to 30 days
// from today, the year chart's 24 sums) against the best SQL for the same figures run by the
// mariadb command-line client (connect, run, print every row to /dev/null, through the same
// socket the program uses); and opening a 20-item popup menu until it shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/modMenu.h"
#include "fintaro/reports/grafico.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/menu.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace {

using ado::testing::PrivateServer;

struct Base {
    Base() {
        if (!std::getenv("FINTARO_FORMS"))
            if (const char* src = std::getenv("PELISK_SOURCE_DIR"))
                ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
        win::testing::reset_window_manager();
        fintaro::RegistrarControles();
        fintaro::InstalarPrincipal();
        std::string cs = PrivateServer::shared().fresh_database("bench_principal");
        // Through the server's socket, as the program reaches its own server and as the
        // client below connects.
        cs += ";Socket=" + PrivateServer::shared().socket();
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        // Filling 500,000 rows on a busy machine takes longer than a statement of the program.
        c->CommandTimeout = 600;
        c->Open(cs);
        fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) SELECT seq, CONCAT('Conta ', seq), seq % 3 * 100 "
                   "FROM seq_1_to_500");
        c->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1), (2, 'Fornecedor', 2)");
        c->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
        c->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, "
                   "C_MODO_FORMULARIO) SELECT seq, IF(seq % 20 = 0, 2, seq % 2), 1 + seq % 500, "
                   "IF(seq % 20 = 0, 1 + (seq + 7) % 500, NULL), IF(seq % 20 = 0, NULL, 1 + seq % 2), "
                   "IF(seq % 20 = 0, NULL, 1), 1 FROM seq_1_to_50000");
        c->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) SELECT 1 + (seq - 1) DIV 10, "
                   "DATE_ADD('2016-01-01', INTERVAL (seq * 7919) % 3834 DAY), (seq % 997) + 0.25, "
                   "DATE_ADD('2016-01-01', INTERVAL (seq * 7919) % 3834 DAY) < '2025-06-15' AND seq % 50 <> 0 "
                   "FROM seq_1_to_500000");
        // The statistics a server keeps of tables that have grown, made now rather than at a
        // moment of the server's choosing in the middle of a measurement.
        c->Execute("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp");
        fintaro::ConexaoDb = c;
        static vb::Date hoje = vb::DateSerial(2025, 6, 15);
        vb::set_clock_for_testing(&hoje);
        vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbOK; });
    }
};

Base& base() {
    static Base b;
    return b;
}

// The best statements found for the refresh's figures: the balances as the view reads them
// (a GROUP BY of every paid row by account, with the transfers in joined in, measured slower:
// 0.16 s against 0.14 s), the open rows due by the limit from the index of open rows by date,
// and the year's 24 sums in one GROUP BY over the paid rows of the year.
const char* const MelhorSql =
    "SELECT * FROM SALDOCONTAS;\n"
    "SELECT f.C_CODFIN, f.C_TIPO, f.C_MODO_FORMULARIO, d.C_CODFIN_COMP, d.C_DATA, c.C_NOME AS C_CONTA, "
    "t.C_NOME AS C_CONTATO, g.C_DESCRICAO AS C_CATEGORIA, CASE WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE -d.C_VALOR END "
    "AS C_VALOR FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN tbl_contas c ON "
    "c.C_CODCTA = f.C_CODCTA LEFT JOIN tbl_contatos t ON t.C_CODCON = f.C_CODCON LEFT JOIN tbl_categorias g ON "
    "g.C_CODCAT = f.C_CODCAT WHERE d.C_CONCLUIDO = 0 AND d.C_DATA < '2025-07-16' AND f.C_TIPO < 2 "
    "ORDER BY d.C_DATA DESC;\n"
    "SELECT f.C_TIPO, MONTH(d.C_DATA), SUM(d.C_VALOR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
    "f.C_CODFIN = d.C_CODFIN WHERE d.C_CONCLUIDO = 1 AND f.C_TIPO IN (0, 1) AND d.C_DATA BETWEEN '2025-01-01' AND "
    "'2025-12-31' GROUP BY f.C_TIPO, MONTH(d.C_DATA);\n";

void BM_InicializarFuncoes_500000Parcelas(benchmark::State& state) {
    base();
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    for (auto _ : state) p.InicializarFuncoes();
    state.counters["parcelas"] = p.GridLancamentos()->ListCount();
    state.counters["contas"] = p.GridContas()->ListCount();
}
BENCHMARK(BM_InicializarFuncoes_500000Parcelas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InicializarFuncoes_ClienteMariadb(benchmark::State& state) {
    base();
    for (auto _ : state) {
        const int r = PrivateServer::shared().run_client("bench_principal", MelhorSql);
        if (r != 0) {
            state.SkipWithError(r < 0 ? "mariadb client not found" : "mariadb client failed");
            break;
        }
    }
}
BENCHMARK(BM_InicializarFuncoes_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Menu20Itens_AteAparecer(benchmark::State& state) {
    base();
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    std::vector<std::string> itens = fintaro::TPrincipal::MenuDoBotao(11);
    for (auto _ : state) {
        // The menu is dismissed from the loop as soon as it has shown.
        win::testing::run_steps({[] { win::EndMenu(); }}, 1);
        benchmark::DoNotOptimize(fintaro::CriarMenuEx(p.hWnd(), 100, 100, itens));
    }
}
BENCHMARK(BM_Menu20Itens_AteAparecer)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
