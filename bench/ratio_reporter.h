#pragma once
// The console reporter of the benchmarks that compare us with a peer: it keeps each run's
// CPU time per iteration (the median when the runs are repeated; CPU time, because the
// machines that run these are shared), by run name ("BM_x/1/2") and by family and label
// ("BM_x label"), for the ratios each program prints at the end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((!median && !single) || run.iterations <= 0) continue;
            const double t = run.GetAdjustedCPUTime();
            by_name[run.run_name.str()] = t;
            by_label[run.run_name.function_name + " " + run.report_label] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The ratio of two runs' times, or a negative number when either is missing.
    static double ratio(const std::map<std::string, double>& times, const std::string& ours,
                        const std::string& peer) {
        const auto a = times.find(ours), b = times.find(peer);
        if (a == times.end() || b == times.end() || b->second <= 0) return -1;
        return a->second / b->second;
    }
    std::map<std::string, double> by_name, by_label;
};

// The body of main: runs what the command line selects through `reporter`.
inline int run_benchmarks(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
