// The image controls' paths, each against its peer in the same run:
// - a 100-frame 320 x 240 GIF decoded as the animated image loads it (block walk, strip,
//   every frame's indexes) against giflib's DGifSlurp of the same bytes;
// - playing it: composing and painting one frame at 1:1 and stretched 2x (HALFTONE), as the
//   frame timer's paint does, cycling through the frames;
// - the frame timer's step at rest (timer set again, frame composed and painted, event raised)
//   over animations of many frames;
// - a 256 x 256 alpha image painted by the control at opacity 50 against the engine's Render
//   of the same image with the same settings onto the same canvas.
// The ratios are printed after the runs.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/imagecontrols/gif_animation.h"
#include "pelisk2012/imagecontrols/gif_builder_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

using pelisk::gifanim::GifAnimation;

const std::vector<std::uint8_t>& animation_bytes() {
    static const std::vector<std::uint8_t> bytes = pelisk::gifanim::testing::moving_gif(100, 320, 240);
    return bytes;
}

// What the control's load does with the bytes at run time (every frame decoded at once).
bool decode_like_the_control(GifAnimation& a, const std::vector<std::uint8_t>& bytes) {
    a.GifBytes = bytes;
    a.FillPow2();
    const std::int32_t n = a.ParseGif();
    if (n <= 0) return false;
    const pelisk::gifanim::FrameSurvey s = a.survey();
    if (n > 1 && !s.allDispose2 && !a.CreateFrameDib(s.needMask)) return false;
    if (!a.MakeStrip(s.strip_width, s.strip_height)) return false;
    a.Palettes.CurrentTable = -1;
    a.DecodeFrame(1);
    a.LoadBlueRamp();
    for (std::int32_t i = 2; i <= n; ++i) a.DecodeFrame(i);
    a.Palettes.CurrentTable = -1;
    return true;
}

void BM_GifDecode_Ours(benchmark::State& state) {
    const auto& bytes = animation_bytes();
    for (auto _ : state) {
        GifAnimation a;
        if (!decode_like_the_control(a, bytes)) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(a.FrameStrip.StripBits);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};
int read_memory(GifFileType* g, GifByteType* out, int n) {
    auto* r = static_cast<Reader*>(g->UserData);
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), r->bytes->size() - r->pos);
    std::memcpy(out, r->bytes->data() + r->pos, k);
    r->pos += k;
    return static_cast<int>(k);
}

void BM_GifDecode_Giflib(benchmark::State& state) {
    const auto& bytes = animation_bytes();
    for (auto _ : state) {
        Reader r{&bytes};
        int error = 0;
        GifFileType* g = DGifOpen(&r, read_memory, &error);
        if (!g || DGifSlurp(g) != GIF_OK || g->ImageCount != 100) state.SkipWithError("giflib failed");
        if (g) {
            benchmark::DoNotOptimize(g->SavedImages[99].RasterBits);
            DGifCloseFile(g, &error);
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// Playing: one frame composed and painted per iteration onto a canvas of the shown size.
void BM_GifPlayFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    GifAnimation a;
    if (!decode_like_the_control(a, animation_bytes())) {
        state.SkipWithError("not decoded");
        return;
    }
    a.GifInfo.ScaleX = a.GifInfo.ScaleY = static_cast<float>(scale);
    const int w = 320 * scale, h = 240 * scale;
    void* bits = nullptr;
    win::HBITMAP bmp = vb::make_dib(w, h, &bits);
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    pelisk::gifanim::PaintSettings settings;
    settings.client_width = w;
    settings.client_height = h;
    std::int32_t frame = 0;
    for (auto _ : state) {
        frame = frame % 100 + 1;
        a.PaintFrame(frame, dc, settings);
    }
    benchmark::DoNotOptimize(bits);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bmp);
    state.SetLabel(scale == 1 ? "1:1" : "stretched 2x");
    state.SetItemsProcessed(state.iterations());
}

// A fresh window manager and a form of `side` x `side` pixels shown on it.
com::Ref<vb::Form> shown_form(int side) {
    win::testing::reset_window_manager();
    auto form = com::make_ref<vb::Form>();
    form->ScaleMode(vb::ScaleMode::Pixels);
    form->client_size(side, side);
    form->Show();
    return form;
}

// ---- the frame timer -----------------------------------------------------------------------------

// A control on a form, loaded with an animation of `frames` frames of `side` x `side` pixels
// (built once per size), played through its frame timer.
struct TimerScene {
    com::Ref<vb::Form> form;
    pelisk::USAnimatedImage* control = nullptr;
    win::HWND timer_window;

    static const std::vector<std::uint8_t>& bytes(int frames, int side) {
        static std::map<std::pair<int, int>, std::vector<std::uint8_t>> made;
        auto& b = made[{frames, side}];
        if (b.empty()) b = pelisk::gifanim::testing::moving_gif(frames, side, side);
        return b;
    }
    TimerScene(int frames, int side, int stretch) {
        pelisk::USAnimatedImage::register_class();
        form = shown_form(200);
        com::PropertyBag bag;
        bag.put("Width", vb::Variant(100.0f));
        bag.put("Height", vb::Variant(100.0f));
        bag.put("DelayLoad", vb::Variant(std::int32_t(0)));
        bag.put("Stretch", vb::Variant(std::int32_t(stretch)));
        control = &static_cast<pelisk::USAnimatedImage&>(form->controls().load("USAnimatedImage", "anim", -1, nullptr, bag));
        loaded = control->load_bytes(bytes(frames, side));
        ok = loaded > 1 && control->play_state() == 1;
        timer_window = control->ContainerHwnd() ? control->ContainerHwnd() : control->vb::UserControl::hWnd();
    }
    ~TimerScene() {
        form->Unload();
        form = nullptr;
        win::testing::reset_window_manager();
    }
    // One tick of the frame timer: the timer killed and set again, the next frame composed
    // and painted, FrameChanged raised.
    void tick() {
        control->FrameTimerProc(timer_window, win::WM_TIMER, pelisk::USAnimatedImage::timer_id_of(control->own_id()), 0);
    }
    bool ok = false;
    std::int32_t loaded = 0;
};

// A step of the frame timer at rest (no other work between the ticks), over the two
// animations the timer was seen to slow down on: 65535 frames of 1 x 1 (of which the control
// keeps the 32767 an animation may have) and 16000 of 64 x 64.
void BM_GifTimerStep(benchmark::State& state) {
    TimerScene s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    if (!s.ok) {
        state.SkipWithError(("not loaded: " + std::to_string(s.loaded) + " frames, playing " +
                             std::to_string(s.control->play_state())).c_str());
        return;
    }
    for (auto _ : state) s.tick();
    state.SetLabel(std::to_string(s.loaded) + " frames of " + std::to_string(state.range(1)) + " px, " +
                   (state.range(2) == 0 ? "at 1:1" : "stretched to the control"));
    state.SetItemsProcessed(state.iterations());
}

// ---- the alpha image ---------------------------------------------------------------------------

struct AlphaScene {
    com::Ref<vb::Form> form;
    pelisk::USAlphaImage* control = nullptr;
    win::HDC dc;
    win::HBITMAP bmp;
    win::HGDIOBJ old;
    void* bits = nullptr;

    AlphaScene() {
        pelisk::USAlphaImage::register_class();
        form = shown_form(300);
        com::PropertyBag bag;
        bag.put("Width", vb::Variant(256.0f));
        bag.put("Height", vb::Variant(256.0f));
        control = &static_cast<pelisk::USAlphaImage&>(form->controls().load("USAlphaImage", "img", -1, nullptr, bag));
        // A round, soft-edged picture: every kind of alpha.
        auto dib = vb::make_ref<pelisk::c32bppDIB>();
        dib->InitializeDIB(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int d = (x - 128) * (x - 128) + (y - 128) * (y - 128);
                const int a = d < 100 * 100 ? 255 : d < 128 * 128 ? 255 - (d - 10000) * 255 / 6384 : 0;
                dib->SetPixel(x, y, win::RGB(x, y, 255 - x), a);
            }
        vb::ByteArray png;
        SaveToStream_PNG(*dib, png);
        control->LoadImage_FromArray(png);
        control->Opacity(50);
        bmp = vb::make_dib(256, 256, &bits);
        dc = win::CreateCompatibleDC(win::HDC{});
        old = win::SelectObject(dc, bmp);
    }
    ~AlphaScene() {
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bmp);
        form->Unload();
        form = nullptr;
        win::testing::reset_window_manager();
    }
    void clear() { std::memset(bits, 0xFF, 256u * 256u * 4u); }
};

void BM_AlphaPaint_Control(benchmark::State& state) {
    AlphaScene s;
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        s.control->paint_to(s.dc);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AlphaPaint_EngineRender(benchmark::State& state) {
    AlphaScene s;
    pelisk::c32bppDIB& dib = *s.control->dibClass();
    for (auto _ : state) {
        state.PauseTiming();
        s.clear();
        state.ResumeTiming();
        dib.Render(s.dc, 0, 0, 256, 256, 0, 0, 256, 256, 50, true, true, nullptr,
                   pelisk::ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_GifDecode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecode_Giflib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifPlayFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GifTimerStep)
    ->Args({65535, 1, 0})
    ->Args({16000, 64, 0})
    ->Args({65535, 1, 1})
    ->Args({16000, 64, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaPaint_Control)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaPaint_EngineRender)->Unit(benchmark::kMicrosecond);

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratios (lower is better):\n");
        const double d = ratio(by_name, "BM_GifDecode_Ours", "BM_GifDecode_Giflib");
        if (d >= 0) std::printf("  GIF decode, ours to giflib DGifSlurp: %5.2fx (aim 2x)\n", d);
        const double p = ratio(by_name, "BM_AlphaPaint_Control", "BM_AlphaPaint_EngineRender");
        if (p >= 0) std::printf("  alpha image paint at opacity 50, control to engine Render: %5.2fx (aim 1.2x)\n", p);
        for (const char* n : {"BM_GifTimerStep/65535/1/0", "BM_GifTimerStep/16000/64/0", "BM_GifTimerStep/65535/1/1",
                              "BM_GifTimerStep/16000/64/1"}) {
            const auto it = by_name.find(n);
            if (it != by_name.end()) std::printf("  %s: %.2f us a step\n", n, it->second);
        }
        for (const char* n : {"BM_GifPlayFrame/1", "BM_GifPlayFrame/2"}) {
            const auto it = by_name.find(n);
            if (it != by_name.end()) std::printf("  %s: %.3f ms a frame\n", n, it->second / 1000.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
