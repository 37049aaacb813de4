// The entry screens: the financial statement's search over 50,000 detail rows against the
// mariadb command-line client running the same statement (connect, run, print every row
// to /dev/null: the client's whole job as a user would start it), and the save of a
// 120-row instalment entry through the form (confirmation answered, one transaction).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/consultas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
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
        std::string cs = PrivateServer::shared().fresh_database("bench_entries");
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
        c->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1), (2, 'Fornecedor', 2)");
        c->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
        // 5,000 entries of ten rows each, income and expenses, half of them paid.
        c->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) "
                   "SELECT seq, seq % 2, 1 + seq % 2, 1 + seq % 2, 1, 1 FROM seq_1_to_5000");
        c->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
                   "SELECT 1 + (seq - 1) DIV 10, DATE_ADD('2020-01-01', INTERVAL seq % 1500 DAY), CONCAT('DOC ', seq), "
                   "CONCAT('Parcela ', seq), (seq % 997) + 0.25, seq % 2 FROM seq_1_to_50000");
        fintaro::ConexaoDb = c;
        vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) {
            if (r.prompt.find("cadastrar um nova") != std::string::npos) return vb::vbNo;
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
};

Base& base() {
    static Base b;
    return b;
}

void BM_Demonstrativo_50000Linhas(benchmark::State& state) {
    base();
    auto& f = fintaro::FLanDemonstrativoFinanceiro::Obter();
    f.Show();
    dynamic_cast<pelisk::USOptionButton&>(f.controls().Item("Opcao", 0)).Value(true);
    auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridConsulta"));
    for (auto _ : state) {
        f.Pesquisar(true);
        benchmark::DoNotOptimize(g.ListCount());
    }
    state.counters["linhas"] = g.ListCount();
}
BENCHMARK(BM_Demonstrativo_50000Linhas)->Unit(benchmark::kMillisecond)->UseRealTime();


void BM_Demonstrativo_ClienteMariadb(benchmark::State& state) {
    base();
    fintaro::CriteriosLancamentos todos;
    std::string sql = fintaro::ConsultaDemonstrativo(todos, false).texto_com_valores();
    for (auto _ : state) {
        const int r = PrivateServer::shared().run_client("bench_entries", sql);
        if (r != 0) {
            state.SkipWithError(r < 0 ? "mariadb client not found" : "mariadb client failed");
            break;
        }
    }
}
BENCHMARK(BM_Demonstrativo_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalvarParcelado120Linhas(benchmark::State& state) {
    base();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh form for each new entry.
        if (auto* antigo = fintaro::FLanDespesas::Instancia()) antigo->Unload();
        auto& f = fintaro::FLanDespesas::Obter();
        f.Show();
        auto& g = *f.GridContas();
        for (int i = 0; i < 120; ++i) {
            char linha[96];
            std::snprintf(linha, sizeof linha, "%02d/%02d/2025 - Seg\tDOC %d\tParcela %d\t%d,50\t0", 1 + i % 28,
                          1 + i / 28 % 12, i, i, 100 + i);
            g.AddItem(linha);
        }
        state.ResumeTiming();
        f.USBtn_Click(1);
    }
}
BENCHMARK(BM_SalvarParcelado120Linhas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
