// Render of a 1024 x 768 premultiplied image onto a 24-bpp DC, through the software blend
// and through AlphaBlend, at opacity 100 and 50, against pixman's OVER composite of the same
// pixels onto a 24-bpp image. The ratios to pixman are printed after the runs.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pelisk2012/imaging/c32bppDIB.h"

namespace {

constexpr int k_width = 1024;
constexpr int k_height = 768;

// Premultiplied pixels with every kind of alpha: transparent, partial and opaque areas.
void fill_source(std::uint8_t* bits) {
    for (int y = 0; y < k_height; ++y) {
        for (int x = 0; x < k_width; ++x) {
            std::uint8_t* p = bits + (static_cast<std::size_t>(y) * k_width + x) * 4;
            int a = (x + y) % 384;
            a = a < 64 ? 0 : (a >= 320 ? 255 : a - 64);
            p[0] = static_cast<std::uint8_t>(x * a / k_width);
            p[1] = static_cast<std::uint8_t>(y * a / k_height);
            p[2] = static_cast<std::uint8_t>(a / 2);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
}

struct Surface {
    Surface() {
        dc = win::CreateCompatibleDC(win::HDC{});
        win::BITMAPINFO info{};
        info.bmiHeader.biWidth = k_width;
        info.bmiHeader.biHeight = k_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bitmap = win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = win::SelectObject(dc, bitmap);
        std::memset(bits, 0x60, static_cast<std::size_t>((k_width * 3 + 3) & ~3) * k_height);
    }
    ~Surface() {
        win::SelectObject(dc, previous);
        win::DeleteObject(bitmap);
        win::DeleteDC(dc);
    }
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ previous;
};

void render(benchmark::State& state, bool software) {
    const int opacity = static_cast<int>(state.range(0));
    pelisk::c32bppDIB image;
    if (!image.InitializeDIB(k_width, k_height)) {
        state.SkipWithError("no image");
        return;
    }
    fill_source(image.BitsPointer());
    image.Alpha(pelisk::ENUM_ALPHA_TYPE::Alpha_Complex);
    image.isAlphaBlendFriendly(!software);
    Surface surface;
    for (auto _ : state) {
        const bool ok = image.Render(surface.dc, 0, 0, 0, 0, 0, 0, 0, 0, opacity);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
}

void BM_RenderSoftwareBlend(benchmark::State& state) { render(state, true); }
void BM_RenderAlphaBlend(benchmark::State& state) { render(state, false); }

void BM_PixmanOver(benchmark::State& state) {
    const int opacity = static_cast<int>(state.range(0));
    std::vector<std::uint32_t> source(static_cast<std::size_t>(k_width) * k_height);
    fill_source(reinterpret_cast<std::uint8_t*>(source.data()));
    const int dest_stride = (k_width * 3 + 3) & ~3;
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(dest_stride) * k_height / 4, 0x60606060u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, k_width, k_height,
                                                   source.data(), k_width * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, k_width, k_height,
                                                   dest.data(), dest_stride);
    pixman_image_t* mask = nullptr;
    if (opacity < 100) {
        const auto a = static_cast<std::uint16_t>(opacity * 255 / 100 * 257);
        const pixman_color_t color{0, 0, 0, a};
        mask = pixman_image_create_solid_fill(&color);
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, k_width, k_height);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(dst);
    pixman_image_unref(src);
}

BENCHMARK(BM_RenderSoftwareBlend)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAlphaBlend)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* opacity : {"100", "50"}) {
        const std::string pixman = std::string("BM_PixmanOver/") + opacity;
        if (!reporter.times.count(pixman)) continue;
        for (const char* way : {"BM_RenderSoftwareBlend/", "BM_RenderAlphaBlend/"}) {
            const std::string name = way + std::string(opacity);
            if (!reporter.times.count(name)) continue;
            std::printf("ratio %s to pixman OVER: %.2f\n", name.c_str(),
                        reporter.times[name] / reporter.times[pixman]);
        }
    }
    benchmark::Shutdown();
    return 0;
}
