// The memory a user's machine gives the program and its own database server together, over
// books of 5,000, 50,000 and 500,000 entries (bench/livros_testing.h). The benchmarks' server
// is started again with the memory settings the program writes into its own server's my.ini
// (EscreverMyIni at the set-up, PrepararMyIniPrivado at each start; their paths, port and
// socket left to the benchmarks' server) and the allocator's setting its service gives it in
// its environment (ComandoComAlocador), the books are made on it, the program grows its pool
// as it does at each start (AjustarBufferPool), and the main window is refreshed over them.
// Once as the books were made (the server's pool and caches hold what the load touched, as a
// server that has worked a while does) and once with the server started again after (second
// argument 1), as the program finds it at its next start.
//
// Counters: the resident memory (VmRSS) of the program ("programa_mb") and of its server
// ("servidor_mb") after the refreshes, their sum ("total_mb"), what the program's allocator
// holds free ("programa_livre_mb"), and each one's peak (VmHWM:
// "programa_pico_mb", "servidor_pico_mb", the server's over the making of the books too). The
// time is the main window's whole refresh, as in bench_fintaro_principal, but with the
// program's own server settings, after one refresh that is not timed; "paginas_lidas" are the
// pages a timed refresh had to read into the pool (none when the pool holds what it reads). The largest books are for runs by hand:
// `taskset -c 3 build/bench/bench_memoria --benchmark_filter=/500000`.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bench/livros_testing.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "platform/base/ini.h"
#include "platform/data/private_server_testing.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;

// A line "Name:   123 kB" of /proc/<pid>/status, in MB.
double status_mb(pid_t pid, const std::string& nome) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(nome + ":", 0) == 0) return std::strtod(linha.c_str() + nome.size() + 1, nullptr) / 1024.0;
    return 0;
}

// The [mysqld] settings the program writes for its own server, as option lines, but for those
// that place it (paths, port, socket, no TCP: the benchmarks' server keeps its own) and those
// taken only when a data folder is made.
std::string opcoes_do_programa() {
    const char* tmp = std::getenv("TMPDIR");
    std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-memoria-XXXXXX";
    if (!::mkdtemp(modelo.data())) return {};
    const fs::path pasta = modelo;
    fs::create_directories(pasta / "Servidor");
    fintaro::EscreverMyIni(pasta.string());
    fintaro::PrepararMyIniPrivado(pasta.string(), (pasta / "s.sock").string());
    const std::set<std::string> lugar = {"port",   "basedir",         "datadir",
                                         "socket", "tmpdir",          "skip-networking",
                                         "innodb_undo_tablespaces", "innodb_undo_log_truncate"};
    std::ifstream f(pasta / "Servidor" / "my.ini");
    std::string linha, secao, opcoes;
    while (std::getline(f, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.empty() || linha[0] == '#' || linha[0] == ';') continue;
        if (linha[0] == '[') {
            secao = linha;
            continue;
        }
        if (secao != "[mysqld]") continue;
        const std::string chave = linha.substr(0, linha.find('='));
        if (!lugar.count(chave)) opcoes += linha + "\n";
    }
    std::error_code ec;
    fs::remove_all(pasta, ec);
    return opcoes;
}

struct Livros {
    Livros() {
        bench_livros::preparar_janelas();
        fintaro::InstalarPrincipal();
        // The server's environment as the program's service gives it (ComandoComAlocador); the
        // server inherits this process's, and every later start of it here takes the same.
        ::setenv(fintaro::VariavelAlocador, fintaro::ValorAlocador, 1);
        PrivateServer::shared().restart(opcoes_do_programa());
    }
    void usar(int entradas) {
        if (feitos.insert(entradas).second)
            conexoes[entradas] = bench_livros::abrir("bench_memoria_" + std::to_string(entradas), entradas);
        fintaro::ConexaoDb = conexoes[entradas];
    }
    std::set<int> feitos;
    std::map<int, vb::Ref<ado::Connection>> conexoes;
};

Livros& livros() {
    static Livros l;
    return l;
}

void BM_MemoriaProgramaEServidor(benchmark::State& state) {
    const int entradas = static_cast<int>(state.range(0));
    livros().usar(entradas);
    if (state.range(1)) {
        // The server as the program finds it at its next start: started again, its pool grown
        // to the books again, nothing in it but what the refreshes read.
        PrivateServer::shared().restart("");
        livros().conexoes[entradas]->Close();
        livros().conexoes[entradas]->Open(PrivateServer::shared().connection_string("bench_memoria_" +
                                                                                     std::to_string(entradas)) +
                                          ";Socket=" + PrivateServer::shared().socket());
        fintaro::AjustarBufferPool(PrivateServer::shared().socket(), "bench_memoria_" + std::to_string(entradas));
    }
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    // The pages the server had to read into its pool (from the disk or the system's file cache).
    const auto lidas = [] {
        return std::stod(fintaro::ConexaoDb
                             ->Execute("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
                                       "VARIABLE_NAME = 'INNODB_BUFFER_POOL_READS'")
                             ->Fields(0)
                             .Value()
                             .to_string());
    };
    p.InicializarFuncoes();
    const double lidas_antes = lidas();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) p.InicializarFuncoes();
    cpu.contar(state);
    const auto vezes = std::max<benchmark::IterationCount>(state.iterations(), 1);
    state.counters["paginas_lidas"] = (lidas() - lidas_antes) / static_cast<double>(vezes);
    const pid_t eu = ::getpid(), servidor = PrivateServer::shared().server().pid();
    const double programa = status_mb(eu, "VmRSS"), do_servidor = status_mb(servidor, "VmRSS");
    state.counters["programa_mb"] = programa;
    state.counters["servidor_mb"] = do_servidor;
    state.counters["total_mb"] = programa + do_servidor;
    state.counters["servidor_anonima_mb"] = status_mb(servidor, "RssAnon");
    // What the server itself counts as allocated (its status Memory_used), beside its pool.
    state.counters["servidor_alocada_mb"] =
        std::stod(fintaro::ConexaoDb
                      ->Execute("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = "
                                "'MEMORY_USED'")
                      ->Fields(0)
                      .Value()
                      .to_string()) /
        (1 << 20);
    // What the program's allocator holds free (the rest of its memory is in use or mapped).
    state.counters["programa_livre_mb"] = static_cast<double>(::mallinfo2().fordblks) / (1 << 20);
    state.counters["programa_pico_mb"] = status_mb(eu, "VmHWM");
    state.counters["servidor_pico_mb"] = status_mb(servidor, "VmHWM");
    state.counters["pool_mb"] =
        std::stod(fintaro::ConexaoDb->Execute("SELECT @@innodb_buffer_pool_size")->Fields(0).Value().to_string()) /
        (1 << 20);
    bench_livros::contar_processadores(state);
}
// Second argument 1: the server started again after the books were made.
BENCHMARK(BM_MemoriaProgramaEServidor)
    ->ArgsProduct({{5000, 50000, 500000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
