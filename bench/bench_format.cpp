// Format is called for every cell the grid paints and every amount a text box shows; these
// measure it against the C library's own number formatting as a yardstick.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/base/convert.h"
#include "platform/base/format.h"

namespace {

void BM_FormatAmount(benchmark::State& state) {
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vb::Format(vb::Variant(v), "#,##0.00"));
        v += 0.01;
    }
}
BENCHMARK(BM_FormatAmount);

void BM_SnprintfAmount(benchmark::State& state) {
    double v = 1234567.891;
    char buf[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.2f", v));
        v += 0.01;
    }
}
BENCHMARK(BM_SnprintfAmount);

void BM_FormatDate(benchmark::State& state) {
    vb::Date d{45356.5};
    for (auto _ : state) {
        benchmark::DoNotOptimize(vb::Format(vb::Variant(d), "dd/mm/yyyy hh:mm:ss"));
        d.serial += 1;
    }
}
BENCHMARK(BM_FormatDate);

void BM_ReadAmountText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vb::parse_number("R$ 1.234.567,89"));
}
BENCHMARK(BM_ReadAmountText);

void BM_ReadDateText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vb::parse_date("05/03/2024 14:07:09"));
}
BENCHMARK(BM_ReadDateText);

}  // namespace

BENCHMARK_MAIN();
