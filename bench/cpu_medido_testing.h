#pragma once
// Processor time of the benchmark program and of its database server over the timed stretches
// of a benchmark's loop, for the benchmarks whose work is partly the server's.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/private_server_testing.h"

namespace bench_cpu {

using ado::testing::PrivateServer;

// Processor time (user and system) of this process and of the database server over the timed
// stretches only: a benchmark that pauses its clock for untimed work (an undo, the server's
// clearing after it) keeps that work out of these counters too.
class CpuMedido {
public:
    void iniciar() {
        proprio_ = proprio();
        servidor_ = do_servidor();
    }
    void parar() {
        total_proprio_ += proprio() - proprio_;
        total_servidor_ += do_servidor() - servidor_;
    }
    void contar(benchmark::State& state) const {
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
        state.counters["cpu_ms"] = total_proprio_ * 1000 / n;
        state.counters["cpu_servidor_ms"] = total_servidor_ * 1000 / n;
    }
    // This program's and the server's processor time so far, in seconds.
    static double agora() { return proprio() + do_servidor(); }

private:
    static double segundos(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
    static double proprio() {
        rusage eu{};
        ::getrusage(RUSAGE_SELF, &eu);
        return segundos(eu.ru_utime) + segundos(eu.ru_stime);
    }
    // The server's threads' time on a processor, in nanoseconds (the clock ticks of its
    // /proc/<pid>/stat are 10 ms: a save of a thousand lines is a few of them), summed over
    // the threads it has; one that ended takes its time with it, and the server keeps its
    // threads.
    static double do_servidor() {
        const pid_t pid = PrivateServer::shared().server().pid();
        if (pid <= 0) return 0;
        std::error_code ec;
        unsigned long long ns = 0;
        for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
            std::ifstream f(t.path() / "schedstat");
            unsigned long long n = 0;
            if (f >> n) ns += n;
        }
        return static_cast<double>(ns) / 1e9;
    }
    double proprio_ = 0, servidor_ = 0, total_proprio_ = 0, total_servidor_ = 0;
};

}  // namespace bench_cpu
