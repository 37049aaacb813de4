// Reading a bank's statement: the program's reader against libofx's libofx_proc_file on the
// same OFX file in the same run, each as its users call it: ours reads the file from the disk
// and hands back the statement's lines (ler_arquivo); libofx parses the file with its
// transaction callback collecting each line (date, amount, FITID, name, memo). The file is a
// checking account's SGML export as the banks write it (no closing leaf tags, Windows-1252
// accents, dates with their zone), of 1,000, 10,000 and 100,000 lines. libofx's time grows
// faster than its file (its parser keeps the whole document): the ratio is printed at each size
// with each reader's growth per tenfold file, so the comparison is read where libofx is linear
// (a month's statement) and not only where it is not. A Nubank CSV of the same sizes shows the
// CSV reader's growth; the first read of a file that is not in the page cache (dropped with
// posix_fadvise after an fsync) is timed in real time, as a person's first import meets it.
//
// A person's first read is in a fresh process: nothing of the heap, the pages and the caches
// of the reads before it. `BM_Frio_Ferramenta` times `fintaro-extrato ler` started on the file
// (fork and exec, its listing to /dev/null, until it ends), `BM_Frio_Ler` and `BM_Frio_Libofx`
// a child forked for one read (ler_arquivo; libofx_proc_file as above) and ended, each in real
// time with the fork, so the two readers are compared like for like from a cold start; the
// figures are in bytes of the file a second.
//
// Another program's books: `BM_Qif_Ler` reads a QIF file of the same lines as the OFX (the same
// days, amounts, check numbers and Windows-1252 memos, as payees) as the import window does (the
// file read from the disk, then extrato::qif::ler); its time is printed as a ratio to
// `BM_Extrato_Ler`'s on the OFX at each size, to be within 2x.
#include <benchmark/benchmark.h>
#include <libofx/libofx.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/qif.h"

namespace {

const int k_linhas[] = {1000, 10000, 100000};
// The OFX file's lines that hold 100,000 entries (its head, 8 lines an entry, its tail): the
// size at which the QIF of the same transactions is compared with it.
constexpr int k_linhas_100000_transacoes = 38 + 8 * 100000 + 9;

// A private folder for the files, removed when the program ends.
const std::filesystem::path& pasta() {
    static const std::filesystem::path p = [] {
        std::string modelo = (std::filesystem::temp_directory_path() / "bench_extrato.XXXXXX").string();
        if (!::mkdtemp(modelo.data())) std::abort();
        return std::filesystem::path(modelo);
    }();
    return p;
}

struct Limpa {
    ~Limpa() {
        std::error_code ec;
        std::filesystem::remove_all(pasta(), ec);
    }
};

// "1.234,56" of cents not negative.
std::string valor_qif(long long centavos) {
    std::string inteiro = std::to_string(centavos / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(static_cast<std::size_t>(i), ".");
    char c[4];
    std::snprintf(c, sizeof c, ",%02lld", centavos % 100);
    return inteiro + c;
}

// The QIF file of the same lines as an OFX file, beside it.
std::string qif_de(const std::string& ofx) { return ofx.substr(0, ofx.size() - 4) + ".qif"; }

// The statement file of about `linhas` lines; its number of entries. The QIF of the same lines
// is written beside it (qif_de).
const std::string& arquivo(int linhas, int* lancamentos = nullptr) {
    static std::map<int, std::pair<std::string, int>> feitos;
    auto& f = feitos[linhas];
    if (f.first.empty()) {
        std::string t =
            "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
            "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n"
            "<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<DTSERVER>20260105120000[-3:BRT]\r\n<LANGUAGE>POR\r\n"
            "</SONRS>\r\n</SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n"
            "<SEVERITY>INFO\r\n</STATUS>\r\n<STMTRS>\r\n<CURDEF>BRL\r\n<BANKACCTFROM>\r\n<BANKID>001\r\n"
            "<BRANCHID>1234-5\r\n<ACCTID>12345-6\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n"
            "<DTSTART>20200101000000[-3:BRT]\r\n<DTEND>20261231000000[-3:BRT]\r\n";
        const char* const memos[] = {"Pix enviado - JOS\xC9 CONCEI\xC7\xC3O", "Pagamento de boleto - Energia El\xE9trica",
                                     "Compra cart\xE3o d\xE9" "bito - PADARIA S\xC3O JO\xC3O", "Tarifa pacote servi\xE7os",
                                     "Pix recebido - MARIA ANT\xD4NIA"};
        int n = 0, linha = 38;
        long long saldo = 0;
        char b[512];
        std::string qif = "!Account\nNConta corrente\nTBank\n^\n!Type:Bank\n";
        while (linha + 8 + 9 <= linhas) {
            const int dia = n % 28 + 1, mes = n / 28 % 12 + 1, ano = 2020 + n / 336 % 7;
            const long long centavos = (n % 7 == 0 ? 1 : -1) * (1000 + (n * 7919) % 250000);
            saldo += centavos;
            // The same line as the other programs write it: day first, a decimal comma and
            // thousands grouped by a point, as a Brazilian household's books are written.
            std::snprintf(b, sizeof b, "D%02d/%02d/%04d\nT%s%s\nN%06d\nP%s\nLCasa:Mercado\nC*\n^\n", dia, mes, ano,
                          centavos < 0 ? "-" : "", valor_qif(centavos < 0 ? -centavos : centavos).c_str(), n, memos[n % 5]);
            qif += b;
            std::snprintf(b, sizeof b,
                          "<STMTTRN>\r\n<TRNTYPE>%s\r\n<DTPOSTED>%04d%02d%02d120000[-3:BRT]\r\n<TRNAMT>%s%lld.%02lld\r\n"
                          "<FITID>%04d%02d%02d%06d\r\n<CHECKNUM>%06d\r\n<MEMO>%s\r\n</STMTTRN>\r\n",
                          centavos > 0 ? "CREDIT" : "DEBIT", ano, mes, dia, centavos < 0 ? "-" : "",
                          (centavos < 0 ? -centavos : centavos) / 100, (centavos < 0 ? -centavos : centavos) % 100, ano,
                          mes, dia, n, n, memos[n % 5]);
            t += b;
            linha += 8;
            ++n;
        }
        std::snprintf(b, sizeof b,
                      "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>%s%lld.%02lld\r\n<DTASOF>20261231\r\n</LEDGERBAL>\r\n"
                      "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n",
                      saldo < 0 ? "-" : "", (saldo < 0 ? -saldo : saldo) / 100, (saldo < 0 ? -saldo : saldo) % 100);
        t += b;
        f.first = (pasta() / ("extrato_" + std::to_string(linhas) + ".ofx")).string();
        f.second = n;
        std::ofstream(f.first, std::ios::binary) << t;
        std::ofstream(qif_de(f.first), std::ios::binary) << qif;
    }
    if (lancamentos) *lancamentos = f.second;
    return f.first;
}

// A Nubank account CSV of `linhas` lines.
const std::string& arquivo_csv(int linhas) {
    static std::map<int, std::string> feitos;
    auto& f = feitos[linhas];
    if (f.empty()) {
        std::string t = "Data,Valor,Identificador,Descri\xC3\xA7\xC3\xA3o\n";
        char b[256];
        for (int n = 0; n + 1 < linhas; ++n) {
            std::snprintf(b, sizeof b, "%02d/%02d/2025,-%d.%02d,%08x-4b1c-9d2e-a3f4-%012d,Compra no d\xC3\xA9" "bito - Mercado %d\n",
                          n % 28 + 1, n / 28 % 12 + 1, 1 + n % 900, n % 100, n, n, n % 89);
            t += b;
        }
        f = (pasta() / ("extrato_" + std::to_string(linhas) + ".csv")).string();
        std::ofstream(f, std::ios::binary) << t;
    }
    return f;
}

void ler(benchmark::State& state, const std::string& caminho, int esperados) {
    const auto r = fintaro::extrato::ler_arquivo(caminho);
    if (r.erro || r.extratos.size() != 1 || static_cast<int>(r.extratos[0].lancamentos.size()) != esperados)
        state.SkipWithError(r.erro ? r.erro->motivo.c_str() : "wrong number of lines");
    benchmark::DoNotOptimize(r.extratos.data());
}

void BM_Extrato_Ler(benchmark::State& state) {
    int esperados = 0;
    const std::string& caminho = arquivo(static_cast<int>(state.range(0)), &esperados);
    for (auto _ : state) ler(state, caminho, esperados);
    state.SetLabel(std::to_string(state.range(0)) + " lines");
    state.SetItemsProcessed(state.iterations() * esperados);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

void BM_Extrato_Csv(benchmark::State& state) {
    const std::string& caminho = arquivo_csv(static_cast<int>(state.range(0)));
    const int esperados = static_cast<int>(state.range(0)) - 1;
    for (auto _ : state) ler(state, caminho, esperados);
    state.SetLabel(std::to_string(state.range(0)) + " lines");
    state.SetItemsProcessed(state.iterations() * esperados);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

// The QIF of the OFX's lines, read as the import window reads it: the whole file from the disk,
// then the reader.
void BM_Qif_Ler(benchmark::State& state) {
    int esperados = 0;
    const std::string caminho = qif_de(arquivo(static_cast<int>(state.range(0)), &esperados));
    for (auto _ : state) {
        std::ifstream in(caminho, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto r = fintaro::extrato::qif::ler(bytes);
        if (r.erro || r.contas.size() != 1 || static_cast<int>(r.contas[0].transacoes.size()) != esperados)
            state.SkipWithError(r.erro ? r.erro->motivo.c_str() : "wrong number of transactions");
        benchmark::DoNotOptimize(r.contas.data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
    state.SetItemsProcessed(state.iterations() * esperados);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(caminho)));
}

// The first read of a file: a fresh copy, its pages dropped from the page cache, read once.
void BM_Extrato_Primeira(benchmark::State& state) {
    int esperados = 0;
    const std::string& modelo = arquivo(static_cast<int>(state.range(0)), &esperados);
    int copia = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string caminho = modelo + ".fria" + std::to_string(copia++);
        std::filesystem::copy_file(modelo, caminho, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(caminho.c_str(), O_RDONLY);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        state.ResumeTiming();
        ler(state, caminho, esperados);
        state.PauseTiming();
        std::filesystem::remove(caminho);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines, first read");
    state.SetItemsProcessed(state.iterations() * esperados);
}

struct Linha {
    time_t data;
    double valor;
    std::string fitid, nome, memo;
};

int coleta(const struct OfxTransactionData d, void* dados) {
    auto* linhas = static_cast<std::vector<Linha>*>(dados);
    linhas->push_back({d.date_posted_valid ? d.date_posted : 0, d.amount_valid ? d.amount : 0,
                       d.fi_id_valid ? d.fi_id : "", d.name_valid ? d.name : "", d.memo_valid ? d.memo : ""});
    return 0;
}

void sem_mensagens_do_libofx() {
    for (int* m : {&ofx_PARSER_msg, &ofx_DEBUG_msg, &ofx_DEBUG1_msg, &ofx_DEBUG2_msg, &ofx_DEBUG3_msg, &ofx_DEBUG4_msg,
                   &ofx_DEBUG5_msg, &ofx_STATUS_msg, &ofx_INFO_msg, &ofx_WARNING_msg, &ofx_ERROR_msg})
        *m = 0;
}

void BM_Extrato_Libofx(benchmark::State& state) {
    int esperados = 0;
    const std::string& caminho = arquivo(static_cast<int>(state.range(0)), &esperados);
    // Its console messages off: they only cost it time.
    sem_mensagens_do_libofx();
    for (auto _ : state) {
        std::vector<Linha> linhas;
        LibofxContextPtr ctx = libofx_get_new_context();
        ofx_set_transaction_cb(ctx, coleta, &linhas);
        libofx_proc_file(ctx, caminho.c_str(), OFX);
        libofx_free_context(ctx);
        if (static_cast<int>(linhas.size()) != esperados) state.SkipWithError("libofx: wrong number of lines");
        benchmark::DoNotOptimize(linhas.data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
    state.SetItemsProcessed(state.iterations() * esperados);
}

// What the children of a benchmark used: their processor time (user and system) and the
// largest resident size any of them reached.
struct UsoFilhos {
    double cpu_s = 0;
    long pico_kb = 0;
};

// A child process forked to run `trabalho` once, waited for: false when it failed. Its
// processor time and resident peak go into `uso`.
template <class Trabalho>
bool num_filho(Trabalho trabalho, UsoFilhos& uso) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) ::_exit(trabalho() ? 0 : 1);
    int estado = 0;
    rusage r{};
    while (::wait4(pid, &estado, 0, &r) < 0)
        if (errno != EINTR) return false;
    uso.cpu_s += static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
                 static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    uso.pico_kb = std::max(uso.pico_kb, r.ru_maxrss);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// The file's size, in bytes processed, for the figures in MB/s; and what the children used:
// their processor time a read ("cpu_filho_ms"), the file's MB (10^6 bytes) a second of it
// ("mb_s_cpu": on a machine shared with other work the real time also counts theirs), and the
// largest resident size a child reached against the file's size ("pico_x", only for a child
// that ran a program of its own: a forked one's peak also counts the pages of the benchmark
// it was forked from).
void por_bytes(benchmark::State& state, const std::string& caminho, const char* o_que, const UsoFilhos& uso,
               bool programa_proprio = false) {
    state.SetLabel(std::to_string(state.range(0)) + " lines, " + o_que);
    const auto tamanho = static_cast<std::int64_t>(std::filesystem::file_size(caminho));
    state.SetBytesProcessed(state.iterations() * tamanho);
    if (state.iterations() == 0) return;
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_filho_ms"] = uso.cpu_s * 1000 / n;
    if (uso.cpu_s > 0) state.counters["mb_s_cpu"] = static_cast<double>(tamanho) * n / uso.cpu_s / 1e6;
    if (programa_proprio) state.counters["pico_x"] = static_cast<double>(uso.pico_kb) * 1024 / static_cast<double>(tamanho);
}

const std::string& arquivo_frio(benchmark::State& state) {
    return state.range(1) ? arquivo_csv(static_cast<int>(state.range(0))) : arquivo(static_cast<int>(state.range(0)));
}

// fintaro-extrato ler on the file, as a person runs it: a fresh process to its end.
void BM_Frio_Ferramenta(benchmark::State& state) {
    const std::string& caminho = arquivo_frio(state);
    UsoFilhos uso;
    for (auto _ : state) {
        const bool ok = num_filho([&] {
            const int nulo = ::open("/dev/null", O_WRONLY);
            if (nulo < 0 || ::dup2(nulo, 1) < 0) return false;
            ::execl(FINTARO_EXTRATO_FERRAMENTA, "fintaro-extrato", "ler", caminho.c_str(), static_cast<char*>(nullptr));
            return false;
        }, uso);
        if (!ok) state.SkipWithError("fintaro-extrato failed");
    }
    por_bytes(state, caminho, state.range(1) ? "CSV, fintaro-extrato ler" : "OFX, fintaro-extrato ler", uso, true);
}

// One ler_arquivo in a child forked for it.
void BM_Frio_Ler(benchmark::State& state) {
    const std::string& caminho = arquivo_frio(state);
    UsoFilhos uso;
    for (auto _ : state) {
        const bool ok = num_filho([&] {
            const auto r = fintaro::extrato::ler_arquivo(caminho);
            return !r.erro && r.extratos.size() == 1;
        }, uso);
        if (!ok) state.SkipWithError("the reading failed");
    }
    por_bytes(state, caminho, state.range(1) ? "CSV, first read in a child" : "OFX, first read in a child", uso);
}

// One libofx_proc_file in a child forked for it.
void BM_Frio_Libofx(benchmark::State& state) {
    int esperados = 0;
    const std::string& caminho = arquivo(static_cast<int>(state.range(0)), &esperados);
    sem_mensagens_do_libofx();
    UsoFilhos uso;
    for (auto _ : state) {
        const bool ok = num_filho([&] {
            std::vector<Linha> linhas;
            LibofxContextPtr ctx = libofx_get_new_context();
            ofx_set_transaction_cb(ctx, coleta, &linhas);
            libofx_proc_file(ctx, caminho.c_str(), OFX);
            libofx_free_context(ctx);
            return static_cast<int>(linhas.size()) == esperados;
        }, uso);
        if (!ok) state.SkipWithError("libofx: wrong number of lines");
    }
    por_bytes(state, caminho, "OFX, libofx's first read in a child", uso);
}

// Each file's two readers one after the other, so that they meet the same load of the machine.
void registrar() {
    for (int n : k_linhas) {
        benchmark::RegisterBenchmark("BM_Extrato_Libofx", BM_Extrato_Libofx)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Extrato_Ler", BM_Extrato_Ler)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Qif_Ler", BM_Qif_Ler)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Extrato_Ler", BM_Extrato_Ler)->Arg(k_linhas_100000_transacoes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Qif_Ler", BM_Qif_Ler)->Arg(k_linhas_100000_transacoes)->Unit(benchmark::kMillisecond);
    for (int n : k_linhas)
        benchmark::RegisterBenchmark("BM_Extrato_Csv", BM_Extrato_Csv)->Arg(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Extrato_Primeira", BM_Extrato_Primeira)
        ->Arg(100000)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // From a cold start: the OFX through libofx and ours, then the CSV through ours (second
    // argument 1).
    for (int n : {10000, 100000}) {
        benchmark::RegisterBenchmark("BM_Frio_Libofx", BM_Frio_Libofx)->Args({n, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Frio_Ler", BM_Frio_Ler)->Args({n, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Frio_Ferramenta", BM_Frio_Ferramenta)->Args({n, 0})->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    for (int n : {10000, 100000}) {
        benchmark::RegisterBenchmark("BM_Frio_Ler", BM_Frio_Ler)->Args({n, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_Frio_Ferramenta", BM_Frio_Ferramenta)->Args({n, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
    }
}

class Razoes : public RatioReporter {
public:
    // The runs from a cold start are timed in real time (the work is in the child): kept apart.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && run.iterations > 0) reais[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        RatioReporter::ReportRuns(runs);
    }
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nfrom a cold start (real time; MB/s of the file):\n");
        for (int csv : {0, 1}) {
            for (int n : {10000, 100000}) {
                const std::string arg = "/" + std::to_string(n) + "/" + std::to_string(csv) + "/real_time";
                const double mb = static_cast<double>(std::filesystem::file_size(csv ? arquivo_csv(n) : arquivo(n))) / 1e6;
                std::printf("  %s %6d lines:", csv ? "CSV" : "OFX", n);
                for (const char* nome : {"BM_Frio_Ferramenta", "BM_Frio_Ler", "BM_Frio_Libofx"}) {
                    const auto t = reais.find(nome + arg);
                    if (t != reais.end() && t->second > 0) std::printf("  %s %.0f MB/s", nome + 8, mb / (t->second / 1e3));
                }
                const double r = ratio(reais, "BM_Frio_Ler" + arg, "BM_Frio_Libofx" + arg);
                if (r >= 0) std::printf("  (ours %.3fx of libofx's time)", r);
                std::printf("\n");
            }
        }
        std::printf("\nratio to libofx (lower is better):\n");
        for (int n : k_linhas) {
            const std::string arg = "/" + std::to_string(n);
            const double r = ratio(by_name, "BM_Extrato_Ler" + arg, "BM_Extrato_Libofx" + arg);
            if (r >= 0) std::printf("  %6d lines  %6.3fx  (%.0f times faster)\n", n, r, 1 / r);
        }
        std::printf("\nthe QIF of the same lines against the OFX (to be within 2x):\n");
        for (int n : {1000, 10000, 100000, k_linhas_100000_transacoes}) {
            const std::string arg = "/" + std::to_string(n);
            const double r = ratio(by_name, "BM_Qif_Ler" + arg, "BM_Extrato_Ler" + arg);
            if (r < 0) continue;
            if (n == k_linhas_100000_transacoes) std::printf("  100,000 transactions  %6.3fx", r);
            else std::printf("  %6d lines  %6.3fx", n, r);
            std::printf("%s\n", r <= 2 ? "" : "  (over 2x)");
        }
        // 10 is linear: a tenfold file taking ten times as long.
        std::printf("\ngrowth of the time per tenfold file (10 is linear, 100 quadratic):\n");
        for (const char* nome : {"BM_Extrato_Libofx", "BM_Extrato_Ler", "BM_Qif_Ler", "BM_Extrato_Csv"}) {
            std::printf("  %-18s", nome);
            for (std::size_t i = 1; i < std::size(k_linhas); ++i) {
                const double g = ratio(by_name, std::string(nome) + "/" + std::to_string(k_linhas[i]),
                                       std::string(nome) + "/" + std::to_string(k_linhas[i - 1]));
                if (g >= 0) std::printf("  %d->%d: %5.1f", k_linhas[i - 1], k_linhas[i], g);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> reais;
};

}  // namespace

int main(int argc, char** argv) {
    Limpa limpa;
    registrar();
    Razoes reporter;
    return run_benchmarks(argc, argv, reporter);
}
