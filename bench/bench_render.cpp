// Render of a 1024 x 768 premultiplied image at 1:1 onto a DC, against pixman's OVER
// composite of the same pixels onto an image of the same format, in the same run.
//
// Ways measured, each onto a 24-bpp and a 32-bpp DIB section, at opacity 100 and 50:
// - default: as the library's controls draw (GDI+ present, the image holding the shared
//   session's token, high-quality interpolation as a new image has it): the GDI+ way;
// - software: GDI+ absent and AlphaBlend not usable, so the software blend runs;
// - alphablend: GDI+ present but no session held, the image AlphaBlend-friendly.
// The ratios to pixman are printed after the runs.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "bench/ratio_reporter.h"
#include "pelisk2012/imagecore/mod_parsers.h"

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

int stride_of(int bpp) { return (k_width * bpp / 8 + 3) & ~3; }

// A memory DC holding a DIB section of the given depth, filled with one grey.
struct Surface {
    explicit Surface(int bpp) {
        dc = win::CreateCompatibleDC(win::HDC{});
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = k_width;
        info.bmiHeader.biHeight = k_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<win::WORD>(bpp);
        void* bits = nullptr;
        bitmap = win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = win::SelectObject(dc, bitmap);
        std::memset(bits, 0x60, static_cast<std::size_t>(stride_of(bpp)) * k_height);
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

enum Way { Default = 0, Software = 1, AlphaBlend = 2 };
const char* const k_way_names[] = {"default", "software", "alphablend"};

// Arguments: way, bits per pixel, opacity.
void BM_Render(benchmark::State& state) {
    const auto way = static_cast<Way>(state.range(0));
    const int bpp = static_cast<int>(state.range(1));
    const int opacity = static_cast<int>(state.range(2));
    pelisk::set_library_present("gdiplus.dll", way != Software);
    {
        pelisk::c32bppDIB image;
        if (!image.InitializeDIB(k_width, k_height)) {
            state.SkipWithError("no image");
            return;
        }
        fill_source(image.BitsPointer());
        image.Alpha(pelisk::ENUM_ALPHA_TYPE::Alpha_Complex);
        pelisk::GdiToken token = 0;
        if (way == Default) {
            token = image.CreateGDIplusToken();
            image.gdiToken(token);
        } else if (way == Software) {
            image.isAlphaBlendFriendly(false);
        }
        Surface surface(bpp);
        for (auto _ : state) {
            const bool ok = image.Render(surface.dc, 0, 0, 0, 0, 0, 0, 0, 0, opacity);
            benchmark::DoNotOptimize(ok);
        }
        if (token) image.DestroyGDIplusToken(token);
    }
    pelisk::set_library_present("gdiplus.dll", true);
    state.SetItemsProcessed(state.iterations() * k_width * k_height);
}

void BM_PixmanOver(benchmark::State& state) {
    const int bpp = static_cast<int>(state.range(1));
    const int opacity = static_cast<int>(state.range(2));
    std::vector<std::uint32_t> source(static_cast<std::size_t>(k_width) * k_height);
    fill_source(reinterpret_cast<std::uint8_t*>(source.data()));
    const int dest_stride = stride_of(bpp);
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(dest_stride) * k_height / 4, 0x60606060u);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, k_width, k_height,
                                                   source.data(), k_width * 4);
    pixman_image_t* dst = pixman_image_create_bits(bpp == 24 ? PIXMAN_r8g8b8 : PIXMAN_x8r8g8b8,
                                                   k_width, k_height, dest.data(), dest_stride);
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

void ways(benchmark::internal::Benchmark* b) {
    for (int way : {Default, Software, AlphaBlend})
        for (int bpp : {24, 32})
            for (int opacity : {100, 50}) b->Args({way, bpp, opacity});
}

void peer(benchmark::internal::Benchmark* b) {
    for (int bpp : {24, 32})
        for (int opacity : {100, 50}) b->Args({0, bpp, opacity});
}

BENCHMARK(BM_Render)->Apply(ways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Apply(peer)->Unit(benchmark::kMillisecond);

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratio to pixman OVER at 1:1 (lower is better):\n");
        for (int bpp : {24, 32})
            for (int opacity : {100, 50}) {
                const std::string tail = "/" + std::to_string(bpp) + "/" + std::to_string(opacity);
                std::printf("  %2d bpp, opacity %3d:", bpp, opacity);
                for (int way : {Default, Software, AlphaBlend}) {
                    const double r = ratio(by_name, "BM_Render/" + std::to_string(way) + tail, "BM_PixmanOver/0" + tail);
                    if (r >= 0) std::printf("  %s %5.2fx", k_way_names[way], r);
                }
                std::printf("\n");
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
