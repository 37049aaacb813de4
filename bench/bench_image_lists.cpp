// Image-list import: one record (a toolbar's list of 64 pictures of 24 x 24, its strip
// stored as PNG) imported with its DelayLoaded flag set and cleared. A delay-loaded list
// keeps its strip undecoded until first use; the third case pays that first use too (import
// and one drawn image), to set against the list that decodes on import.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_testing.h"

namespace {

using namespace pelisk;
using namespace pelisk::image_list_testing;

constexpr int kImages = 64;
constexpr int kSide = 24;

std::vector<std::uint8_t> make_record(bool delay_loaded) {
    auto lists = vb::make_ref<cImageLists>();
    auto list = lists->Add(kSide, kSide, "toolbar", 1);
    for (int n = 0; n < kImages; ++n) {
        // Icon-like pictures: a coloured square with a transparent margin and a soft edge.
        auto picture = solid(kSide, kSide, {0, 0, 0, 0});
        for (int y = 2; y < kSide - 2; ++y) {
            for (int x = 2; x < kSide - 2; ++x) {
                const bool edge = x == 2 || y == 2 || x == kSide - 3 || y == kSide - 3;
                const int a = edge ? 128 : 255;
                put(*picture, x, y, {(n * 37 + x * 5) % 256 * a / 255, (n * 11 + y * 7) % 256 * a / 255,
                                     (200 - n + x + y) % 256 * a / 255, a});
            }
        }
        picture->Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
        add(*list->Images(), *picture, "k" + std::to_string(n));
    }
    list->Images()->DelayLoaded(delay_loaded);
    std::vector<std::uint8_t> record;
    lists->ExportImageList(vb::Variant(1), record);
    lists->Clear();
    return record;
}

const std::vector<std::uint8_t>& record(bool delay_loaded) {
    static const std::vector<std::uint8_t> records[2] = {make_record(false), make_record(true)};
    return records[delay_loaded ? 1 : 0];
}

void BM_ImportImageList(benchmark::State& state) {
    const bool delay_loaded = state.range(0) != 0;
    const auto& bytes = record(delay_loaded);
    for (auto _ : state) {
        auto lists = vb::make_ref<cImageLists>();
        std::string key;
        auto list = lists->ImportImageList(bytes, key);
        benchmark::DoNotOptimize(list.get());
        lists->Clear();
    }
    state.SetLabel(delay_loaded ? "delay-loaded" : "decoded on import");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ImportImageList)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ImportAndDrawOnce(benchmark::State& state) {
    const bool delay_loaded = state.range(0) != 0;
    const auto& bytes = record(delay_loaded);
    Surface canvas(kSide, kSide, 32);
    for (auto _ : state) {
        auto lists = vb::make_ref<cImageLists>();
        std::string key;
        auto list = lists->ImportImageList(bytes, key);
        list->Images()->Render(vb::Variant(1), canvas.dc);
        lists->Clear();
    }
    state.SetLabel(delay_loaded ? "delay-loaded" : "decoded on import");
}
BENCHMARK(BM_ImportAndDrawOnce)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
