// System services against what they stand on: the file checksum (no peer: it hands the file
// to zlib's crc32 block by block), the CRC-32 of a text against zlib's crc32 over the same
// bytes, registry settings written and read back, and a database server started as a
// service against the same server started directly.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_registry.h"
#include "platform/data/local_server.h"
#include "platform/system/services.h"
#include "platform/system/system_testing.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t big_size = std::size_t{256} << 20;

// A file of 256 MiB of noise in a folder of its own, both gone when the program ends
// (normally): a run leaves nothing in the temporary folder.
class BigFile {
public:
    BigFile() {
        std::string pattern = (fs::temp_directory_path() / "pelisk_c32_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        dir_ = pattern;
        path_ = dir_ / "big.bin";
        std::ofstream out(path_, std::ios::binary);
        std::vector<char> block(std::size_t{1} << 20);
        std::uint32_t x = 12345;
        for (std::size_t done = 0; done < big_size; done += block.size()) {
            for (auto& c : block) {
                x = x * 1103515245u + 12345u;
                c = static_cast<char>(x >> 24);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    ~BigFile() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path dir_, path_;
};

const fs::path& big_file() {
    static BigFile file;
    return file.path();
}

void BM_QJ_ArquivoC32_256MiB(benchmark::State& state) {
    auto qj = com::make_ref<pelisk::QJ>();
    std::string path = big_file().string();
    qj->QJ_ArquivoC32(path);  // into the page cache
    for (auto _ : state) benchmark::DoNotOptimize(qj->QJ_ArquivoC32(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big_size));
}
BENCHMARK(BM_QJ_ArquivoC32_256MiB)->Unit(benchmark::kMillisecond);

// What is ours in the checksums of texts: the CRC-32 of a text's Windows-1252 bytes by the
// utility class (its own table, as the original computed it) against zlib's crc32 over the
// same bytes, as a program that links zlib computes it; 1 MiB of plain ASCII text, whose
// Windows-1252 bytes are its UTF-8 bytes. The file checksum above hands its blocks to zlib's
// crc32 itself, so against the same loop it would measure nothing of ours.
const std::string& texto_1MiB() {
    static const std::string texto = [] {
        std::string t;
        const char* frase = "Pagamento da parcela 3 de 12 ao fornecedor de materiais, conta corrente 1; ";
        while (t.size() < (std::size_t{1} << 20)) t += frase;
        t.resize(std::size_t{1} << 20);
        return t;
    }();
    return texto;
}

void BM_QJ_CRC32_Texto1MiB(benchmark::State& state) {
    auto qj = com::make_ref<pelisk::QJ>();
    const std::string& t = texto_1MiB();
    for (auto _ : state) benchmark::DoNotOptimize(qj->QJ_CRC32(t));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_QJ_CRC32_Texto1MiB)->Unit(benchmark::kMicrosecond);

void BM_ZlibCrc32_Texto1MiB(benchmark::State& state) {
    const std::string& t = texto_1MiB();
    for (auto _ : state) {
        char hex[16];
        const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(t.data()), static_cast<uInt>(t.size()));
        std::snprintf(hex, sizeof hex, "%lX", crc);
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ZlibCrc32_Texto1MiB)->Unit(benchmark::kMicrosecond);

// 10,000 settings written and read back through QJ_REGISTRY, each a new value.
void BM_Registry_10000_WriteStringReadString(benchmark::State& state) {
    win::testing::PrivateHome home;
    auto reg = com::make_ref<pelisk::QJ_REGISTRY>();
    const std::string key = "HKCU\\Software\\VB and VBA Program Settings\\Fintaro\\Principal";
    long round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            std::string name = "Valor " + std::to_string(i % 20);
            std::string value = std::to_string(round) + "/" + std::to_string(i);
            reg->WriteString(key, name, value);
            if (reg->ReadString(key, name) != value) state.SkipWithError("read back another value");
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Registry_10000_WriteStringReadString)->Unit(benchmark::kMillisecond)->Iterations(3);

// One private server for the two start benchmarks, in a home of its own; both go at exit.
win::testing::MariaDbService& database() {
    static win::testing::PrivateHome* home = nullptr;
    static win::testing::MariaDbService* db = nullptr;
    if (!db) {
        home = new win::testing::PrivateHome;
        db = new win::testing::MariaDbService("FintaroBench");
        std::atexit([] {
            delete db;
            delete home;
        });
    }
    return *db;
}

// From the start command to Running, polled every 10 ms as the program polls it.
void BM_ServiceStartToRunning(benchmark::State& state) {
    auto& db = database();
    win::SC_HANDLE m = win::OpenSCManager(nullptr, nullptr, win::SC_MANAGER_ALL_ACCESS);
    win::SC_HANDLE s = win::OpenService(m, db.name(), win::SERVICE_ALL_ACCESS);
    for (auto _ : state) {
        if (!win::StartService(s, 0, nullptr)) {
            state.SkipWithError(("the service did not start: error " + std::to_string(win::GetLastError())).c_str());
            break;
        }
        win::SERVICE_STATUS st;
        while (win::QueryServiceStatus(s, &st) && st.dwCurrentState != win::SERVICE_RUNNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.PauseTiming();
        win::StopServiceAndWait(db.name(), std::chrono::seconds(60));
        state.ResumeTiming();
    }
    win::CloseServiceHandle(s);
    win::CloseServiceHandle(m);
}
BENCHMARK(BM_ServiceStartToRunning)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same server started by the database module's own control, until it answers.
void BM_MariadbdDirect(benchmark::State& state) {
    auto& db = database();
    for (auto _ : state) {
        ado::LocalServer server(db.option_file());
        server.Start();
        if (!server.WaitUntilReady(std::chrono::seconds(60))) {
            state.SkipWithError("the server did not answer");
            break;
        }
        state.PauseTiming();
        server.Stop(std::chrono::seconds(60));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MariadbdDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
