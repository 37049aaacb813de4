// PNG reading: the library's reader against libpng decoding the same files to RGBA in the
// same run, each into a new image as a program loading a picture does. The reader runs as
// users run it (zlib present: CRCs checked, the own inflate first), with zlib inflating
// first (the other order, same images), and without zlib. Three kinds of file, each at
// 64 x 64, 512 x 512, 1024 x 768 and 4096 x 4096: a photo-like 24-bit image, an 8-bit palette
// image and an RGBA sheet of icons. The ratios to libpng are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "bench/ratio_reporter.h"
#include "pelisk2012/codecs/inflate.h"
#include "pelisk2012/codecs/png_reader.h"
#include "pelisk2012/codecs/png_reader_testing.h"
#include "pelisk2012/foundation/zlib_binding.h"

namespace {

using pelisk::png_testing::Content;
using pelisk::png_testing::PngShape;

enum FileKind { kPhoto24 = 0, kPalette8 = 1, kIconSheet = 2 };
const char* const k_kind_names[] = {"photo 24-bit", "palette 8-bit", "RGBA icon sheet"};
const std::pair<int, int> k_sizes[] = {{64, 64}, {512, 512}, {1024, 768}, {4096, 4096}};

const std::vector<std::uint8_t>& file_of(int kind, int size) {
    static std::map<std::pair<int, int>, std::vector<std::uint8_t>> files;
    auto& file = files[{kind, size}];
    if (file.empty()) {
        PngShape s;
        s.width = k_sizes[size].first;
        s.height = k_sizes[size].second;
        s.colour_type = kind == kPhoto24 ? 2 : kind == kPalette8 ? 3 : 6;
        s.content = kind == kIconSheet ? Content::Sheet : Content::Photo;
        file = pelisk::png_testing::make_png(s);
    }
    return file;
}

std::string label_of(int kind, int size) {
    return std::string(k_kind_names[kind]) + " " + std::to_string(k_sizes[size].first) + "x" +
           std::to_string(k_sizes[size].second);
}

void finish(benchmark::State& state, int kind, int size) {
    state.SetLabel(label_of(kind, size));
    state.SetItemsProcessed(state.iterations() * k_sizes[size].first * k_sizes[size].second);
}

void read_ours(benchmark::State& state, const pelisk::PngReadOptions& options = {}) {
    const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    const auto& file = file_of(kind, size);
    for (auto _ : state) {
        pelisk::PngPixelBuffer image;
        pelisk::read_png(file, image, options);
        if (!image.has_image()) state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    finish(state, kind, size);
}

void BM_PngRead_Default(benchmark::State& state) { read_ours(state); }

void BM_PngRead_ZlibFirst(benchmark::State& state) {
    pelisk::PngReadOptions options;
    options.zlib_inflates_first = true;
    read_ours(state, options);
}

void BM_PngRead_WithoutZlib(benchmark::State& state) {
    pelisk::ScopedZlibSwitches off(pelisk::ZlibSwitches{.library_present = false});
    read_ours(state);
}

void BM_PngRead_Libpng(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    const auto& file = file_of(kind, size);
    for (auto _ : state) {
        std::vector<std::uint8_t> rgba;
        if (!pelisk::png_testing::libpng_decode_rgba(file, rgba)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(rgba.data());
    }
    finish(state, kind, size);
}

// The image data of a file, all IDAT chunks joined, and its inflated size.
struct ImageData {
    std::vector<std::uint8_t> idat;
    std::size_t inflated = 0;
};

const ImageData& image_data_of(int kind) {
    static ImageData data[3];
    ImageData& d = data[kind];
    if (d.idat.empty()) {
        const auto& file = file_of(kind, 2);
        for (const auto& c : pelisk::png_testing::chunks_of(file)) {
            if (c.type == "IDAT") {
                d.idat.insert(d.idat.end(), file.begin() + c.offset + 8, file.begin() + c.offset + 8 + c.length);
            }
        }
        std::vector<std::uint8_t> out(64u << 20);
        uLongf n = static_cast<uLongf>(out.size());
        uncompress(out.data(), &n, d.idat.data(), static_cast<uLong>(d.idat.size()));
        d.inflated = n;
    }
    return d;
}

// Inflating alone (1024 x 768), zlib's uncompress against the library's own inflate.
void BM_Inflate_Zlib(benchmark::State& state) {
    const ImageData& d = image_data_of(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(d.inflated);
    for (auto _ : state) {
        uLongf n = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &n, d.idat.data(), static_cast<uLong>(d.idat.size())) != Z_OK) {
            state.SkipWithError("zlib failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.inflated));
}

void BM_Inflate_Own(benchmark::State& state) {
    const ImageData& d = image_data_of(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(d.inflated);
    for (auto _ : state) {
        if (!pelisk::inflate_zlib(d.idat, out).ok) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.inflated));
}

BENCHMARK(BM_Inflate_Zlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Own)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Each file's readers one after another, so that they meet the same load of the machine.
void register_reads() {
    for (int kind = 0; kind < 3; ++kind)
        for (int size = 0; size < 4; ++size) {
            benchmark::RegisterBenchmark("BM_PngRead_Libpng", BM_PngRead_Libpng)->Args({kind, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_PngRead_Default", BM_PngRead_Default)->Args({kind, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_PngRead_ZlibFirst", BM_PngRead_ZlibFirst)->Args({kind, size})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_PngRead_WithoutZlib", BM_PngRead_WithoutZlib)->Args({kind, size})->Unit(benchmark::kMillisecond);
        }
}

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratio to libpng (lower is better):\n");
        for (int kind = 0; kind < 3; ++kind)
            for (int size = 0; size < 4; ++size) {
                const std::string args = "/" + std::to_string(kind) + "/" + std::to_string(size);
                std::printf("  %-28s", label_of(kind, size).c_str());
                for (const char* way : {"Default", "ZlibFirst", "WithoutZlib"}) {
                    const double r = ratio(by_name, std::string("BM_PngRead_") + way + args, "BM_PngRead_Libpng" + args);
                    if (r >= 0) std::printf("  %s %5.2fx", way, r);
                }
                std::printf("\n");
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    register_reads();
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
