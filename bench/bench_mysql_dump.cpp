// Dump and restore of a 200,000-row table by QJ_MYSQL against the server's own tools
// (mariadb-dump and the mariadb client) on the same private server, in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace {

namespace fs = std::filesystem;
using ado::testing::PrivateServer;

constexpr int row_count = 200000;

// The dumps of a run (tens of megabytes), removed when the program ends.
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

PrivateServer& server() {
    static PrivateServer& s = [] () -> PrivateServer& {
        PrivateServer& srv = PrivateServer::shared();
        srv.fresh_database("bench_src");
        ado::Connection db;
        db.Open(srv.connection_string("bench_src"));
        db.Execute(
            "CREATE TABLE lancamentos (C_CODFIN INT AUTO_INCREMENT PRIMARY KEY, C_DATA DATE,"
            " C_HISTORICO VARCHAR(100), C_VALOR DOUBLE, C_CONCLUIDO TINYINT, C_OBS TEXT NULL)");
        db.Execute(
            "INSERT INTO lancamentos (C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO, C_OBS)"
            " SELECT DATE_ADD('2020-01-01', INTERVAL seq % 2000 DAY), CONCAT('Lançamento d''água nº ', seq),"
            " seq * 1.37, seq % 2, IF(seq % 3 = 0, NULL, CONCAT('linha1', CHAR(13, 10), 'linha2'))"
            " FROM seq_1_to_" + std::to_string(row_count));
        return srv;
    }();
    return s;
}

// Runs a program with an argument vector, its standard input and output from/to files.
int run(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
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
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> client_args(const char* program) {
    auto& s = server();
    return {program, "--no-defaults", "--protocol=TCP", "-h127.0.0.1",
            "-P" + std::to_string(s.port()), std::string("-u") + PrivateServer::user,
            std::string("-p") + PrivateServer::password};
}

void BM_QJ_MYSQL_Backup(benchmark::State& state) {
    auto& s = server();
    ado::Connection db;
    db.Open(s.connection_string("bench_src"));
    // The members pump the user interface's messages (DoEvents) while they work, as in the
    // program; that is part of what is measured.
    vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
    std::string file = (work_dir() / "qj.sql").string();
    for (auto _ : state)
        if (!qj->Backup(file, db)) state.SkipWithError(qj->ErrDescription().c_str());
    state.counters["rows/s"] = benchmark::Counter(row_count, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_mariadb_dump(benchmark::State& state) {
    server();
    std::string file = (work_dir() / "peer.sql").string();
    auto args = client_args("mariadb-dump");
    args.push_back("--routines");
    args.push_back("bench_src");
    for (auto _ : state)
        if (run(args, {}, file) != 0) state.SkipWithError("mariadb-dump failed");
    state.counters["rows/s"] = benchmark::Counter(row_count, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_QJ_MYSQL_Restore(benchmark::State& state) {
    auto& s = server();
    std::string file = (work_dir() / "qj-restore.sql").string();
    {
        ado::Connection db;
        db.Open(s.connection_string("bench_src"));
        vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
        if (!qj->Backup(file, db)) state.SkipWithError(qj->ErrDescription().c_str());
    }
    vb::Ref<pelisk::QJ_MYSQL> qj(new pelisk::QJ_MYSQL());
    for (auto _ : state) {
        state.PauseTiming();
        s.fresh_database("bench_dst");
        ado::Connection db;
        db.Open(s.connection_string("bench_dst"));
        state.ResumeTiming();
        if (!qj->Restore(file, db, {}, false)) state.SkipWithError(qj->ErrDescription().c_str());
    }
    state.counters["rows/s"] = benchmark::Counter(row_count, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_mariadb_restore(benchmark::State& state) {
    auto& s = server();
    std::string file = (work_dir() / "peer-restore.sql").string();
    auto dump = client_args("mariadb-dump");
    dump.push_back("--routines");
    dump.push_back("bench_src");
    if (run(dump, {}, file) != 0) state.SkipWithError("mariadb-dump failed");
    auto args = client_args("mariadb");
    args.push_back("bench_dst");
    for (auto _ : state) {
        state.PauseTiming();
        s.fresh_database("bench_dst");
        state.ResumeTiming();
        if (run(args, file, {}) != 0) state.SkipWithError("mariadb failed");
    }
    state.counters["rows/s"] = benchmark::Counter(row_count, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_QJ_MYSQL_Backup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mariadb_dump)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QJ_MYSQL_Restore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_mariadb_restore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
