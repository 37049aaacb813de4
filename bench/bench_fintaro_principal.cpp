// The main window: its whole refresh (InicializarFuncoes: status line, balances of 500
// accounts, 20,000 open instalments listed for every date, the year chart's 24 monthly
// sums) against the mariadb command-line client running the same statements (connect, run,
// print every row to /dev/null), and opening a 20-item popup menu until it shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/modMenu.h"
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
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) SELECT seq, CONCAT('Conta ', seq), seq % 3 * 100 "
                   "FROM seq_1_to_500");
        c->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1), (2, 'Fornecedor', 2)");
        c->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
        // 2,000 entries of ten instalments over the 500 accounts: 20,000 open, 20,000 paid.
        c->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) "
                   "SELECT seq, seq % 2, 1 + seq % 500, 1 + seq % 2, 1, 1 FROM seq_1_to_4000");
        c->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) "
                   "SELECT 1 + (seq - 1) DIV 10, DATE_ADD('2025-01-01', INTERVAL seq % 700 DAY), (seq % 997) + 0.25, "
                   "seq % 2 FROM seq_1_to_40000");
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

// The statements one refresh runs.
std::vector<std::string> consultas() {
    std::vector<std::string> q{"SELECT * FROM SALDOCONTAS;", fintaro::TPrincipal::ConsultaLancamentos(99999, vb::Now())};
    q.push_back(fintaro::ConsultaGrafico(2025));
    return q;
}

void BM_InicializarFuncoes_500Contas_20000Parcelas(benchmark::State& state) {
    base();
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    p.ListarLancamentos(99999);
    for (auto _ : state) p.InicializarFuncoes();
    state.counters["parcelas"] = p.GridLancamentos()->ListCount();
    state.counters["contas"] = p.GridContas()->ListCount();
}
BENCHMARK(BM_InicializarFuncoes_500Contas_20000Parcelas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InicializarFuncoes_ClienteMariadb(benchmark::State& state) {
    base();
    std::string sql;
    for (const std::string& q : consultas()) sql += q + (q.back() == ';' ? "\n" : ";\n");
    for (auto _ : state) {
        const int r = PrivateServer::shared().run_client("bench_principal", sql);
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
