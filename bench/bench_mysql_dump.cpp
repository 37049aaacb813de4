// Dump and restore by QJ_MYSQL against the server's own tools (mariadb-dump and the mariadb
// client) on the same private server, in the same run, at 2,000, 200,000 and 2,000,000 rows.
// Both sides dump in one consistent snapshot; both restore the same file (QJ_MYSQL's dump),
// the client reading it as its users feed it a dump. Like for like, each side's time starts
// before it connects: the tool's start and connection are in its time, so our connection's
// opening is in ours. The restore as the program makes it (restricted to the backup's tables)
// also makes the structure in its time, as the client does from the file's CREATE TABLE.
// Wall time, since half of each side's work is another process (the server, or the tool). The
// counter peak_MiB is the highest resident memory of the side's own process during the run:
// ours for QJ_MYSQL (reset before each benchmark), the tool's for the peer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;

// The dumps of a run (up to hundreds of megabytes), removed when the program ends.
class WorkDir {
public:
    WorkDir() : path_(fs::temp_directory_path() / ("bench-mysql-dump-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~WorkDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

fs::path work_dir() {
    static WorkDir dir;
    return dir.path();
}

std::string source(int rows) { return "bench_src_" + std::to_string(rows); }

// The table of the benchmarks, and the program's own structure of the restricted restore.
const char* const structure =
    "CREATE TABLE lancamentos (C_CODFIN INT AUTO_INCREMENT PRIMARY KEY, C_DATA DATE,"
    " C_HISTORICO VARCHAR(100), C_VALOR DOUBLE, C_CONCLUIDO TINYINT, C_OBS TEXT NULL)";

// The server, with a database of `rows` entries made the first time a benchmark asks.
PrivateServer& server(int rows) {
    static PrivateServer& srv = PrivateServer::shared();
    static std::set<int> made;
    if (made.insert(rows).second) {
        srv.fresh_database(source(rows));
        ado::Connection db;
        db.CommandTimeout = 0;  // millions of rows take longer than a statement's usual wait
        db.Open(srv.connection_string(source(rows)));
        db.Execute(structure);
        db.Execute(
            "INSERT INTO lancamentos (C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO, C_OBS)"
            " SELECT DATE_ADD('2020-01-01', INTERVAL seq % 2000 DAY), CONCAT('Lançamento d''água nº ', seq),"
            " seq * 1.37, seq % 2, IF(seq % 3 = 0, NULL, CONCAT('linha1', CHAR(13, 10), 'linha2'))"
            " FROM seq_1_to_" + std::to_string(rows));
    }
    return srv;
}

// The process's peak resident memory starts again from what it holds now.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peak_memory_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double load_average() {
    double one = 0;
    std::ifstream("/proc/loadavg") >> one;
    return one;
}

// Runs a program with an argument vector, its standard input and output from/to files; its
// peak resident memory goes to `peak_mib`.
int run(const std::vector<std::string>& args, const std::string& in, const std::string& out, double& peak_mib) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!in.empty()) {
            int fd = ::open(in.c_str(), O_RDONLY);
            ::dup2(fd, 0);
        }
        if (!out.empty()) {
            int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
        }
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    peak_mib = std::max(peak_mib, usage.ru_maxrss / 1024.0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tools as a user starts them against the same server and over the same transport as
// the program's connection string (TCP), with the connection's character set.
std::vector<std::string> client_args(const char* program, int rows) {
    auto& s = server(rows);
    return {program, "--no-defaults", "--protocol=TCP", "-h127.0.0.1",
            "-P" + std::to_string(s.port()), std::string("-u") + PrivateServer::user,
            std::string("-p") + PrivateServer::password, "--default-character-set=utf8mb4"};
}

void counters(benchmark::State& state, int rows, double peak) {
    state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = peak;
    state.counters["load1"] = load_average();
}

void BM_QJ_MYSQL_Backup(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto& s = server(rows);
    // The members pump the user interface's messages (DoEvents) while they work, as in the
    // program; that is part of what is measured.
    vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
    std::string file = (work_dir() / "qj.sql").string();
    reset_peak_memory();
    for (auto _ : state) {
        ado::Connection db;
        db.Open(s.connection_string(source(rows)));
        if (!qj->Backup(file, db)) state.SkipWithError(qj->ErrDescription().c_str());
    }
    counters(state, rows, peak_memory_mib());
}

void BM_mariadb_dump(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::string file = (work_dir() / "peer.sql").string();
    auto args = client_args("mariadb-dump", rows);
    args.push_back("--single-transaction");
    args.push_back("--routines");
    args.push_back(source(rows));
    double peak = 0;
    for (auto _ : state)
        if (run(args, {}, file, peak) != 0) state.SkipWithError("mariadb-dump failed");
    counters(state, rows, peak);
}

// The one file both sides restore: QJ_MYSQL's dump of the source, made once per size.
std::string restore_file(int rows) {
    static std::set<int> made;
    const std::string file = (work_dir() / ("restore-" + std::to_string(rows) + ".sql")).string();
    if (made.insert(rows).second) {
        auto& s = server(rows);
        ado::Connection db;
        db.Open(s.connection_string(source(rows)));
        vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
        if (!qj->Backup(file, db)) return {};
    }
    return file;
}

// `restricted`: as the program restores a backup: the structure its own, the file checked whole
// first, then its rows read by the program and inserted with bound values.
void restore(benchmark::State& state, bool restricted) {
    const int rows = static_cast<int>(state.range(0));
    auto& s = server(rows);
    const std::string file = restore_file(rows);
    if (file.empty()) state.SkipWithError("the dump to restore could not be made");
    vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
    if (restricted) qj->RestrictRestore({"lancamentos"});
    reset_peak_memory();
    for (auto _ : state) {
        state.PauseTiming();
        s.fresh_database("bench_dst");
        state.ResumeTiming();
        ado::Connection db;
        db.Open(s.connection_string("bench_dst"));
        if (restricted) db.Execute(structure);
        if (!qj->Restore(file, db, {}, false)) state.SkipWithError(qj->ErrDescription().c_str());
    }
    counters(state, rows, peak_memory_mib());
}

void BM_QJ_MYSQL_Restore(benchmark::State& state) { restore(state, false); }
void BM_QJ_MYSQL_Restore_Restricted(benchmark::State& state) { restore(state, true); }

void BM_mariadb_restore(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto& s = server(rows);
    const std::string file = restore_file(rows);
    if (file.empty()) state.SkipWithError("the dump to restore could not be made");
    auto args = client_args("mariadb", rows);
    args.push_back("bench_dst");
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.fresh_database("bench_dst");
        state.ResumeTiming();
        if (run(args, file, {}, peak) != 0) state.SkipWithError("mariadb failed");
    }
    counters(state, rows, peak);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2000)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

BENCHMARK(BM_QJ_MYSQL_Backup)->Apply(sizes);
BENCHMARK(BM_mariadb_dump)->Apply(sizes);
BENCHMARK(BM_QJ_MYSQL_Restore)->Apply(sizes);
BENCHMARK(BM_QJ_MYSQL_Restore_Restricted)->Apply(sizes);
BENCHMARK(BM_mariadb_restore)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
