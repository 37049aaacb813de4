// The software GDI's row paths on a 1024 x 768 surface: fills, copies, format conversion,
// AlphaBlend and halftone stretching.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

namespace {

constexpr int W = 1024, H = 768;

// A memory DC with its own DIB section selected for its whole life. The bitmap owns the pixels
// behind bits, so that pointer is valid only while the Surface lives.
struct Surface {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    void* bits = nullptr;
    Surface(int w, int h, int bpp) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biBitCount = WORD(bpp);
        dc = CreateCompatibleDC(HDC());
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The DC's initial bitmap is kept because the destructor must select it back: a bitmap
        // should not be deleted while still selected into a DC.
        old = SelectObject(dc, bmp);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
};

// A premultiplied picture with every alpha from 0 to 255.
void fill_premultiplied(Surface& s) {
    // Writes W * H packed 32-bit pixels, so it needs a surface of exactly that size and depth.
    auto* p = static_cast<std::uint32_t*>(s.bits);
    for (int i = 0; i < W * H; ++i) {
        // 7 is odd, so the product's low byte passes through all 256 values in every 256 pixels.
        const std::uint32_t a = std::uint32_t(i * 7) & 0xFF;
        // Premultiplied colour may not exceed its alpha, and 3/4 and 1/2 of it stay below. Pixel
        // 100 gives 700 & 0xFF = 188, c = 141 and green 94, stored as 0xBC8D5E8D.
        const std::uint32_t c = (a * 3) / 4;
        p[i] = (a << 24) | (c << 16) | ((a / 2) << 8) | c;
    }
}

void BM_FillRect(benchmark::State& state) {
    Surface s(W, H, int(state.range(0)));
    HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
    RECT r{0, 0, W, H};
    for (auto _ : state) FillRect(s.dc, &r, b);
    DeleteObject(b);
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_BitBltCopy(benchmark::State& state) {
    // The source stays at 32 bits, so a 24-bit destination adds format conversion to the copy.
    Surface src(W, H, 32), dst(W, H, int(state.range(0)));
    for (auto _ : state) BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCCOPY);
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_BitBltSrcAnd(benchmark::State& state) {
    Surface src(W, H, 32), dst(W, H, 32);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, W, H, src.dc, 0, 0, SRCAND);
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_AlphaBlend(benchmark::State& state) {
    Surface src(W, H, 32), dst(W, H, int(state.range(0)));
    fill_premultiplied(src);
    // The second argument is the constant alpha: 255 leaves the per-pixel alpha alone, 128 scales
    // the source by about half as well.
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(state.range(1)), AC_SRC_ALPHA};
    for (auto _ : state) AlphaBlend(dst.dc, 0, 0, W, H, src.dc, 0, 0, W, H, bf);
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_StretchHalftone(benchmark::State& state) {
    Surface src(W, H, 32), dst(W / 2, H / 2, 32);
    SetStretchBltMode(dst.dc, HALFTONE);
    for (auto _ : state) StretchBlt(dst.dc, 0, 0, W / 2, H / 2, src.dc, 0, 0, W, H, SRCCOPY);
    // Counts source pixels, four for each destination pixel, since both sides are halved.
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_GradientFill(benchmark::State& state) {
    Surface s(W, H, 32);
    // Vertex channels are 16 bits wide, so 0x1000 corresponds to 0x10 in an 8-bit channel.
    TRIVERTEX v[2] = {TRIVERTEX{0, 0, 0x1000, 0x2000, 0x3000, 0}, TRIVERTEX{W, H, 0xF000, 0xE000, 0xD000, 0}};
    GRADIENT_RECT r{0, 1};
    for (auto _ : state) GradientFill(s.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    state.SetItemsProcessed(state.iterations() * W * H);
}

}  // namespace

BENCHMARK(BM_FillRect)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltCopy)->Arg(32)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBltSrcAnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaBlend)->Args({24, 255})->Args({24, 128})->Args({32, 255})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchHalftone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientFill)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
