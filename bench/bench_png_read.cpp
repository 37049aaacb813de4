// PNG reading: the library's reader with zlib and with its own inflate, against libpng
// decoding the same files to RGBA in the same run. Three kinds of file: a photo-like
// 24-bit image, an 8-bit palette image and an RGBA sheet of icons.
#include <benchmark/benchmark.h>

#include <vector>

#include <zlib.h>

#include "pelisk2012/codecs/inflate.h"
#include "pelisk2012/codecs/png_reader.h"
#include "pelisk2012/codecs/png_reader_testing.h"
#include "pelisk2012/codecs/zlib_binding.h"

namespace {

using pelisk::png_testing::Content;
using pelisk::png_testing::PngShape;

enum FileKind { kPhoto24 = 0, kPalette8 = 1, kIconSheet = 2 };

const std::vector<std::uint8_t>& file_of(int kind) {
    static const std::vector<std::uint8_t> files[3] = {
        [] {
            PngShape s;
            s.width = 1024;
            s.height = 768;
            s.colour_type = 2;
            s.content = Content::Photo;
            return pelisk::png_testing::make_png(s);
        }(),
        [] {
            PngShape s;
            s.width = 1024;
            s.height = 768;
            s.colour_type = 3;
            s.bit_depth = 8;
            s.content = Content::Photo;
            return pelisk::png_testing::make_png(s);
        }(),
        [] {
            PngShape s;
            s.width = 32 * 32;
            s.height = 32 * 8;
            s.colour_type = 6;
            s.content = Content::Sheet;
            return pelisk::png_testing::make_png(s);
        }(),
    };
    return files[kind];
}

void label(benchmark::State& state, int kind) {
    static const char* names[] = {"photo 24-bit", "palette 8-bit", "RGBA icon sheet"};
    state.SetLabel(names[kind]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file_of(kind).size()));
}

void BM_PngRead_Zlib(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto& file = file_of(kind);
    for (auto _ : state) {
        pelisk::PngPixelBuffer image;
        pelisk::read_png(file, image);
        if (!image.has_image()) state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    label(state, kind);
}

void BM_PngRead_OwnInflate(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto& file = file_of(kind);
    pelisk::ScopedZlibSwitches off(pelisk::ZlibSwitches{.library_present = false});
    for (auto _ : state) {
        pelisk::PngPixelBuffer image;
        pelisk::read_png(file, image);
        if (!image.has_image()) state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    label(state, kind);
}

void BM_PngRead_Libpng(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const auto& file = file_of(kind);
    for (auto _ : state) {
        std::vector<std::uint8_t> rgba;
        if (!pelisk::png_testing::libpng_decode_rgba(file, rgba)) state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(rgba.data());
    }
    label(state, kind);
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
        const auto& file = file_of(kind);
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

// Inflating alone, zlib's uncompress against the library's own inflate.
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
BENCHMARK(BM_PngRead_Libpng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRead_Zlib)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngRead_OwnInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
