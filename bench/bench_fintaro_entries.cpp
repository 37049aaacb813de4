// The entry screens: opening the financial statement's screen (no peer: an absolute aim);
// its search over the 50,000 and the 500,000 instalment rows of a user's books against the
// mariadb command-line client running the same statement (connect, run,
// print every row to /dev/null: the client's whole job as a user would start it, through the
// same server socket the program uses), with the memory the large one takes at its peak and
// keeps after its screen closes; a year of the statement written as PDF by the program's
// report (query, layout, cairo) against the client running its query; and the save of a
// 120-row instalment entry through the form (confirmation answered, one transaction). The
// saves go to a database of their own, emptied at the start of each repetition, so the
// statements always read the same rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/consultas.h"
#include "fintaro/reports/relatorios.h"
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

// A database with the program's structure and, when `entradas` is not 0, books of that many
// entries shaped like a real user's (bench/livros_testing.h): 20,000 entries make 50,000
// instalment rows, 200,000 make 500,000.
vb::Ref<ado::Connection> base_com(const char* nome, int entradas) {
    vb::Ref<ado::Connection> c = bench_livros::abrir(nome, entradas);
    if (entradas == 0) {
        c->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
        c->Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1), (2, 'Fornecedor', 2)");
        c->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
    }
    return c;
}

void processadores(benchmark::State& state) { bench_livros::contar_processadores(state); }

struct Base {
    vb::Ref<ado::Connection> consulta, grande, gravacao;
    // The program folder: the report templates of the source tree, and the PDF written.
    std::filesystem::path pasta;
    Base() {
        const char* src = std::getenv("PELISK_SOURCE_DIR");
        if (!std::getenv("FINTARO_FORMS") && src)
            ::setenv("FINTARO_FORMS", (std::string(src) + "/fintaro/forms").c_str(), 1);
        const char* tmp = std::getenv("TMPDIR");
        std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-entries-XXXXXX";
        if (::mkdtemp(modelo.data())) {
            pasta = modelo;
            if (src) std::filesystem::create_directory_symlink(std::filesystem::path(src) / "fintaro/Relatórios",
                                                               pasta / "Relatórios");
            ::setenv("FINTARO_HOME", modelo.c_str(), 1);
        }
        win::testing::reset_window_manager();
        consulta = base_com("bench_entries", 20000);
        gravacao = base_com("bench_entries_gravacao", 0);
        vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) {
            if (r.prompt.find(fintaro::PerguntaCadastrarNova) != std::string::npos) return vb::vbNo;
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    // The large database is made when a benchmark first needs it: it takes a while, and most
    // runs pick other benchmarks.
    const vb::Ref<ado::Connection>& banco_grande() {
        if (!grande) grande = base_com("bench_entries_grande", 200000);
        return grande;
    }
    ~Base() {
        std::error_code ec;
        if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
    }
};

Base& base() {
    static Base b;
    return b;
}

double megabytes_of(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::char_traits<char>::length(field)) / 1024.0;
    return 0;
}

// The peer: the mariadb client running `sql` on `banco` at each iteration.
void pelo_cliente(benchmark::State& state, const char* banco, const std::string& sql) {
    base();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        const int r = PrivateServer::shared().run_client(banco, sql);
        if (r != 0) {
            state.SkipWithError(r < 0 ? "mariadb client not found" : "mariadb client failed");
            break;
        }
    }
    cpu.contar(state);
    processadores(state);
}

// The statement screen with every row listed (paid and open).
fintaro::FLanDemonstrativoFinanceiro& demonstrativo() {
    auto& f = fintaro::FLanDemonstrativoFinanceiro::Obter();
    f.Show();
    dynamic_cast<pelisk::USOptionButton&>(f.controls().Item("Opcao", 0)).Value(true);
    return f;
}

void BM_Demonstrativo_50000Linhas(benchmark::State& state) {
    fintaro::ConexaoDb = base().consulta;
    auto& f = demonstrativo();
    auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridConsulta"));
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        f.Pesquisar(true);
        benchmark::DoNotOptimize(g.ListCount());
    }
    cpu.contar(state);
    state.counters["linhas"] = g.ListCount();
    processadores(state);
    f.Unload();
}
BENCHMARK(BM_Demonstrativo_50000Linhas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Demonstrativo_ClienteMariadb(benchmark::State& state) {
    pelo_cliente(state, "bench_entries", fintaro::ConsultaDemonstrativo({}, false).texto_com_valores());
}
BENCHMARK(BM_Demonstrativo_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak is the process's high-water mark of resident memory, reset before the search;
// "depois_MB" is what stays resident once the screen has closed, against "antes_MB" before it
// opened.
void BM_Demonstrativo_500000Linhas(benchmark::State& state) {
    fintaro::ConexaoDb = base().banco_grande();
    const double antes = megabytes_of("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    std::int32_t linhas = 0;
    {
        auto& f = demonstrativo();
        auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridConsulta"));
        const bench_livros::TempoCpu cpu;
        for (auto _ : state) {
            f.Pesquisar(true);
            benchmark::DoNotOptimize(linhas = g.ListCount());
        }
        cpu.contar(state);
        state.counters["pico_MB"] = megabytes_of("VmHWM:");
        f.Unload();
    }
    state.counters["linhas"] = linhas;
    state.counters["antes_MB"] = antes;
    state.counters["depois_MB"] = megabytes_of("VmRSS:");
    processadores(state);
}
BENCHMARK(BM_Demonstrativo_500000Linhas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Demonstrativo500000_ClienteMariadb(benchmark::State& state) {
    base().banco_grande();
    pelo_cliente(state, "bench_entries_grande", fintaro::ConsultaDemonstrativo({}, false).texto_com_valores());
}
BENCHMARK(BM_Demonstrativo500000_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the statement screen as the main window's menu opens it, up to its first paint
// (the form loaded, its account and category lists filled, shown and painted), before any
// search; closing it again is not timed.
void BM_AbrirDemonstrativo(benchmark::State& state) {
    fintaro::ConexaoDb = base().consulta;
    for (auto _ : state) {
        fintaro::FLanDemonstrativoFinanceiro::Obter().Show(0, nullptr);
        win::testing::pump();
        state.PauseTiming();
        if (auto* f = fintaro::FLanDemonstrativoFinanceiro::Instancia()) f->Unload();
        win::testing::pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AbrirDemonstrativo)->Unit(benchmark::kMillisecond);

// A year of the statement (paid and open, about 8,800 rows) as the screen's "Exportar PDF"
// writes it, without the dialog: ReportConfig runs the query, lays the report out and writes
// the file through cairo.
fintaro::CriteriosLancamentos um_ano() {
    fintaro::CriteriosLancamentos c;
    c.data_ini = "01/01/2023";
    c.data_fim = "31/12/2023";
    return c;
}

void um_ano_em_pdf(benchmark::State& state, const vb::Ref<ado::Connection>& banco) {
    fintaro::ConexaoDb = banco;
    const std::string sql = fintaro::ConsultaDemonstrativo(um_ano(), false).texto_com_valores();
    const std::string arquivo = (base().pasta / "demonstrativo.pdf").string();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state)
        if (!fintaro::ReportConfig("Demonstrativo de receitas e despesas", sql, true, arquivo)) {
            state.SkipWithError("the report was not written");
            break;
        }
    cpu.contar(state);
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(arquivo, ec));
    processadores(state);
}

void BM_DemonstrativoDeUmAnoEmPdf(benchmark::State& state) { um_ano_em_pdf(state, base().consulta); }
BENCHMARK(BM_DemonstrativoDeUmAnoEmPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemonstrativoDeUmAno_ClienteMariadb(benchmark::State& state) {
    pelo_cliente(state, "bench_entries", fintaro::ConsultaDemonstrativo(um_ano(), false).texto_com_valores());
}
BENCHMARK(BM_DemonstrativoDeUmAno_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same year of the books of 500,000 rows (about ten times the rows).
void BM_DemonstrativoDeUmAnoEmPdf500000(benchmark::State& state) { um_ano_em_pdf(state, base().banco_grande()); }
BENCHMARK(BM_DemonstrativoDeUmAnoEmPdf500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemonstrativoDeUmAno500000_ClienteMariadb(benchmark::State& state) {
    base().banco_grande();
    pelo_cliente(state, "bench_entries_grande", fintaro::ConsultaDemonstrativo(um_ano(), false).texto_com_valores());
}
BENCHMARK(BM_DemonstrativoDeUmAno500000_ClienteMariadb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalvarParcelado120Linhas(benchmark::State& state) {
    fintaro::ConexaoDb = base().gravacao;
    // Each repetition starts from the same empty tables.
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp");
    fintaro::ConexaoDb->Execute("DELETE FROM tbl_financeiro");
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
    if (auto* antigo = fintaro::FLanDespesas::Instancia()) antigo->Unload();
}
BENCHMARK(BM_SalvarParcelado120Linhas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
