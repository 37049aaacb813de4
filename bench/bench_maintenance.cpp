// The maintenance paths against the tools people use for the same work, on the same input
// in the same run: packing a 200 MB dump into the backup archive against `gzip -9`, and a
// 200 MB download from a local server by the downloader against `curl`.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fintaro/maintenance/DownloadCls.h"
#include "platform/archive/zip_archive.h"
#include "platform/net/tls_server_testing.h"

namespace {

namespace fs = std::filesystem;
// 209,715,200 bytes. It is a multiple of 4, which the filling of the server's body relies on.
constexpr std::size_t tamanho = 200u * 1024u * 1024u;

// A scratch folder for one process, named by its pid so that runs side by side do not meet. The
// destructor takes an error code, so a failed removal throws nothing at exit.
class Pasta {
public:
    Pasta() : p_(fs::temp_directory_path() / ("bench-maintenance-" + std::to_string(::getpid()))) {
        fs::create_directories(p_);
    }
    ~Pasta() {
        std::error_code ec;
        fs::remove_all(p_, ec);
    }
    const fs::path& operator()() const { return p_; }

private:
    fs::path p_;
};

Pasta& pasta() {
    static Pasta p;
    return p;
}

// A dump as the backup writes one: INSERT lines of a few columns, 200 MB.
const fs::path& dump() {
    // The lambda runs once, at the first call, and the benchmarks make that call before their
    // loops, so writing the dump is not timed. The stream closes as the lambda returns, so the
    // file is complete when its size is read.
    static fs::path p = [] {
        fs::path f = pasta()() / "dump.sql";
        std::ofstream o(f, std::ios::binary);
        std::mt19937 g(3);
        std::string linha;
        std::size_t escrito = 0;
        // The size decides when to stop, not a row count: the line that reaches the limit is
        // written whole, so the file may exceed it by part of a line.
        for (long id = 1; escrito < tamanho; ++id) {
            linha = "INSERT INTO `tbl_financeiro_comp` VALUES ('" + std::to_string(id) + "', '" +
                    std::to_string(g() % 5000) + "', '2026-" + std::to_string(1 + g() % 12) + "-" +
                    std::to_string(1 + g() % 28) + "', '" + std::to_string(g() % 100000) + "." +
                    std::to_string(g() % 100) + "', '" + std::to_string(g() % 2) + "', 'Parcela " +
                    std::to_string(g() % 24) + " de compra em loja ção');\r\n";
            o << linha;
            escrito += linha.size();
        }
        return f;
    }();
    return p;
}

// Runs a program without a shell, so paths need no quoting. An empty `saida` leaves standard
// output as it is. Returns the exit code, 127 when the program could not be started, or -1 when it
// did not end by itself, as after a signal.
int executar(const std::vector<std::string>& argv, const fs::path& saida) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!saida.empty()) {
            int fd = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
        }
        std::vector<char*> a;
        // execvp wants pointers to non-const characters but does not write through them; the list
        // must end with a null pointer.
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execvp(a[0], a.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void BM_compactar_backup(benchmark::State& state) {
    const fs::path& origem = dump();
    fs::path destino = pasta()() / "b.ict";
    for (auto _ : state) {
        // The archive of the pass before is removed so that each pass creates a new one.
        fs::remove(destino);
        if (archive::compactar(origem, destino, "dump.sql") != archive::Ok) state.SkipWithError("falhou");
    }
    // The rate counts the bytes read from the dump, not those of the archive, so it compares with
    // gzip's even where the two compress differently.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(origem)));
}

void BM_gzip_9(benchmark::State& state) {
    const fs::path& origem = dump();
    // gzip writes to standard output, which executar sends to this file and truncates at each
    // pass. Starting the process is part of its time.
    fs::path destino = pasta()() / "d.gz";
    for (auto _ : state)
        if (executar({"gzip", "-9", "-c", origem.string()}, destino) != 0) state.SkipWithError("gzip falhou");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(origem)));
}

// A local server that sends the same 200 MB to every request.
net::testing::RawServer& servidor() {
    // Random bytes, made once before the server. The handler reads this static without capturing
    // it, so it must be declared first: statics are destroyed in reverse order, and the body then
    // outlives the server.
    static std::string corpo = [] {
        std::string s(tamanho, '\0');
        std::mt19937 g(5);
        // Filled 4 bytes at a time; a size that is not a multiple of 4 would make the last copy
        // run past the end.
        for (std::size_t i = 0; i < s.size(); i += 4) {
            std::uint32_t v = g();
            std::memcpy(&s[i], &v, 4);
        }
        return s;
    }();
    static net::testing::RawServer s([](net::testing::Connection& c) {
        if (!net::testing::read_http_request(c)) return;
        c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n");
        // Sent in pieces of 1 MiB, 200 in all, stopping at the first failed write, as when the
        // client has gone.
        for (std::size_t i = 0; i < corpo.size(); i += 1 << 20)
            if (!c.write(std::string_view(corpo).substr(i, 1 << 20))) return;
    });
    return s;
}

void BM_DownloadCls(benchmark::State& state) {
    auto& s = servidor();
    fs::path destino = pasta()() / "baixado.zip";
    // One object serves all the passes, so making it is not timed.
    auto d = com::make_ref<fintaro::DownloadCls>();
    for (auto _ : state) {
        fs::remove(destino);
        if (!d->DownloadFile(s.url("/pacote.zip"), destino.string())) state.SkipWithError("download falhou");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tamanho));
}

// Fetches the same address as BM_DownloadCls from the same server. curl writes the file itself
// through -o, so executar gets no output path.
void BM_curl(benchmark::State& state) {
    auto& s = servidor();
    fs::path destino = pasta()() / "curl.zip";
    for (auto _ : state)
        if (executar({"curl", "-s", "-o", destino.string(), s.url("/pacote.zip")}, {}) != 0)
            state.SkipWithError("curl falhou");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tamanho));
}

// Wall time is needed because gzip and curl work in child processes, whose processor time would
// not show in this one's. The few fixed passes keep runs over 200 MB short.
BENCHMARK(BM_compactar_backup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_gzip_9)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DownloadCls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_curl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
