// The export of a user's books (bench/livros_testing.h) of 5,000 and 50,000 entries (12,500 and
// 125,000 rows, 2022 to 2027), every row of the twenty busy accounts and six years:
//
// - BM_LerLivro: the rows read from the server into the plain book every format writes from
//   (categories' paths, contacts, accounts' names);
// - BM_Escrever/<entries>/<format>: the same book written as CSV (0), .xlsx (1), QIF (2) and
//   OFX (3), the file's bytes made in memory as the window makes them before writing them
//   whole; "bytes" says how large each file is.
//
// The formats compare like for like: the same book, read once, written by each.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/exportacao/formatos.h"
#include "fintaro/startup/conexao.h"

namespace {

namespace ex = fintaro::exportacao;

std::vector<std::int32_t> contas_movimentadas() {
    std::vector<std::int32_t> c;
    for (std::int32_t i = 1; i <= 20; ++i) c.push_back(i);
    return c;
}

ex::Livro ler() {
    return ex::Ler(vb::DateSerial(2022, 1, 1), vb::DateSerial(2027, 12, 31), contas_movimentadas());
}

// The books of each size, filled once and kept open for every benchmark of that size.
void usar(int entradas) {
    static std::map<int, vb::Ref<ado::Connection>> conexoes;
    auto& c = conexoes[entradas];
    if (!c) c = bench_livros::abrir("fintaro_bench_exportacao_" + std::to_string(entradas), entradas);
    fintaro::ConexaoDb = c;
}

const ex::Livro& livro(int entradas) {
    static std::map<int, std::unique_ptr<ex::Livro>> livros;
    auto& l = livros[entradas];
    if (!l) {
        usar(entradas);
        l = std::make_unique<ex::Livro>(ler());
    }
    return *l;
}

void BM_LerLivro(benchmark::State& state) {
    usar(static_cast<int>(state.range(0)));
    bench_livros::TempoCpu cpu;
    std::size_t linhas = 0;
    for (auto _ : state) {
        const ex::Livro l = ler();
        linhas = l.linhas.size();
        benchmark::DoNotOptimize(linhas);
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
    state.counters["linhas"] = static_cast<double>(linhas);
}
BENCHMARK(BM_LerLivro)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Escrever(benchmark::State& state) {
    const ex::Livro& l = livro(static_cast<int>(state.range(0)));
    const auto formato = static_cast<ex::Formato>(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s;
        switch (formato) {
        case ex::Formato::Csv: s = ex::EmCsv(l); break;
        case ex::Formato::Xlsx: s = ex::EmXlsx(l).value_or(std::string()); break;
        case ex::Formato::Qif: s = ex::EmQif(l); break;
        case ex::Formato::Ofx: s = ex::EmOfx(l, vb::DateSerial(bench_livros::Ano, bench_livros::Mes, bench_livros::Dia)); break;
        }
        if (s.empty()) state.SkipWithError("nothing written");
        bytes = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["linhas"] = static_cast<double>(l.linhas.size());
}
BENCHMARK(BM_Escrever)->ArgsProduct({{5000, 50000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
