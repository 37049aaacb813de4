// The bin's window over 10,000 items (entries of two rows each, deleted into it): opening it
// until its list is filled and shown (the whole of what a person waits for), against the list's
// statement alone read through the program's link (its floor). Wall time: the server's share
// is part of the point. The window must open within 200 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fintaro/lixeira/lixeira.h"
#include "fintaro/principal/FLixeira.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"

namespace {

using ado::testing::PrivateServer;

// The SQL below spells the same number in seq_1_to_10000; both must change together, or the checks
// on the list's length fail.
constexpr int Itens = 10000;

struct Base {
    std::filesystem::path pasta;
    Base() {
        pasta = std::filesystem::temp_directory_path() / ("bench_lixeira_" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta);
        ::setenv("FINTARO_HOME", pasta.c_str(), 1);
        // A forms folder given by the caller wins; otherwise it is derived from the source folder,
        // if that is known.
        if (!std::getenv("FINTARO_FORMS"))
            if (const char* src = std::getenv("PELISK_SOURCE_DIR"))
                ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
        std::string cs = PrivateServer::shared().fresh_database("bench_lixeira");
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        fintaro::ExecutarScript(*c, fintaro::ScriptEstrutura());
        // The calls that store and list the bin's items take no connection argument, so these
        // globals must be set before the first of them.
        fintaro::ConexaoDb = c;
        fintaro::NomeUsuario = "Ana";
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        // Categories run from 1 to 20: entry 19 gets 20 and entry 20 gets 1 again.
        c->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) SELECT seq, 1, 1, 1 + seq % 20 FROM "
                   "seq_1_to_10000");
        // Each entry gets one row from each half of the union. For seq 1234 the first has the
        // value 10 + 334 + 0.34 = 344.34, a date 534 days after the start, and 0 as its last
        // column.
        c->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT seq, "
                   "'2024-01-01' + INTERVAL seq % 700 DAY, CONCAT('Compra número ', seq), 10 + seq % 900 + seq % 100 / 100, "
                   "seq % 2 FROM seq_1_to_10000 UNION ALL SELECT seq, '2024-02-01' + INTERVAL seq % 700 DAY, CONCAT('Parcela ', "
                   "seq), 20, 0 FROM seq_1_to_10000");
        // Each entry deleted as the program deletes one: into the bin, then gone.
        c->BeginTrans();
        // One call for each entry makes one item of the bin each, which gives the 10,000 the
        // benchmarks check for.
        for (int i = 1; i <= Itens; ++i) fintaro::lixeira::Item(fintaro::lixeira::Tipo::Lancamento).guardar_lancamentos({i});
        // Every entry is in the bin by now, so both tables can be emptied whole instead of entry
        // by entry.
        c->Execute("DELETE FROM tbl_financeiro_comp");
        c->Execute("DELETE FROM tbl_financeiro");
        c->CommitTrans();
        // Refreshes the optimizer's statistics after the bulk load, so the list's plan is chosen
        // for the tables' present size.
        c->Execute("ANALYZE TABLE tbl_lixeira, tbl_lixeira_linhas");
        fintaro::RegistrarControles();
        // Any message box is answered at once; nobody is there to close it.
        vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbOK; });
    }
    ~Base() { std::filesystem::remove_all(pasta); }
};

// Built at the first call and shared by both benchmarks, which call it before their timed loops so
// that the set-up is not counted.
Base& base() {
    static Base b;
    return b;
}

void BM_AbrirLixeira(benchmark::State& state) {
    base();
    for (auto _ : state) {
        fintaro::FLixeira::Mostrar();
        auto* f = fintaro::FLixeira::Instancia();
        // A window with a partial list would look fast, so a wrong count marks the run as failed.
        if (!f || f->Itens() != Itens) state.SkipWithError("the list is not whole");
        // Closing is not part of the wait being measured, but it must happen so that the next pass
        // opens the window again.
        state.PauseTiming();
        f->Unload();
        state.ResumeTiming();
    }
    state.SetLabel("10000 items, window shown with its list");
}
BENCHMARK(BM_AbrirLixeira)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ListaDaLixeira(benchmark::State& state) {
    base();
    for (auto _ : state) {
        auto l = fintaro::lixeira::Listar();
        benchmark::DoNotOptimize(l);
        if (l.size() != Itens) state.SkipWithError("the list is not whole");
    }
    state.SetLabel("10000 items, the list's statement alone");
}
BENCHMARK(BM_ListaDaLixeira)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

// Written out instead of BENCHMARK_MAIN because the display and title must be set before any
// window is made. The display is only a default: one already in the environment is kept.
int main(int argc, char** argv) {
    ::setenv("PELISK_DISPLAY", "headless", 0);
    vb::App().Title = "Fintaro";
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lets go of the global connection while the program is still whole, not during the
    // destruction of static objects.
    fintaro::ConexaoDb = nullptr;
    return 0;
}
