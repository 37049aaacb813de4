// The image-list editor page on a list of 2,000 images of 16 x 16 (the aims: opening under
// 100 ms, one thumbnail scroll step under 1 ms), on the headless display.
//
// Opening is the designer's road: the page made and loaded in its site, then the control
// selected (the list switch takes the list's backup copy and draws the strip, the sample and
// the information line). Set against it: the same page opened on a control without lists
// (the page's own controls), and the data work alone (the backup copy of the 2,000 images
// and the nine thumbnails drawn straight from the list).
//
// A scroll step is one move of the strip's scroll bar by one image, the page's Change
// handler doing the rest; set against drawing the same nine thumbnails directly into the
// strip (cleared, then RenderRange), which is what a step would cost without the block copy.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/ratio_reporter.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/frame/image_list_holder_testing.h"
#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/propertypages/ppgImageList.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace il = pelisk::image_list_testing;
constexpr int kImages = 2000;

struct Holder {
    com::Ref<vb::Form> form;
    com::Ref<vb::Control> full, empty;
    Holder() {
        win::testing::reset_window_manager();
        pelisk::register_property_pages();
        form = image_list_holder_testing::load_holder_form("USImageList Vazia");
        full = com::Ref<vb::Control>(&form->controls().Item("Imagens"));
        empty = com::Ref<vb::Control>(&form->controls().Item("Vazia"));
        auto list = static_cast<pelisk::USImageList&>(*full).ImageLists()->Add(16, 16, "Muitas", kImages);
        for (int i = 0; i < kImages; ++i) {
            auto picture = il::solid(16, 16, {(i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53) & 0xFF, 255});
            // A soft transparent corner, as icons have.
            il::put(*picture, 0, 0, {0, 0, 0, 0});
            il::put(*picture, 1, 0, {20, 20, 20, 128});
            picture->Alpha(pelisk::ENUM_ALPHA_TYPE::Alpha_Complex);
            il::add(*list->Images(), *picture, "k" + std::to_string(i));
        }
    }
    ~Holder() {
        form->Unload();
        win::testing::reset_window_manager();
    }
    pelisk::cImageList& list() const { return *static_cast<pelisk::USImageList&>(*full).ImageLists()->Item(vb::Variant(1)); }
};

Holder& holder() {
    static Holder h;
    return h;
}

void open_on(benchmark::State& state, vb::Control& control) {
    for (auto _ : state) {
        auto site = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgImageList"});
        site->select({com::Ref<vb::Control>(&control)});
        benchmark::DoNotOptimize(site.get());
        state.PauseTiming();
        site.reset();
        // What the closing posted is handled before the next opening, as the designer's
        // message loop would: nothing piles up from one iteration to the next.
        win::testing::pump();
        state.ResumeTiming();
    }
}

void BM_PageOpen_2000Images(benchmark::State& state) { open_on(state, *holder().full); }
BENCHMARK(BM_PageOpen_2000Images)->Unit(benchmark::kMillisecond);

void BM_PageOpen_NoList(benchmark::State& state) { open_on(state, *holder().empty); }
BENCHMARK(BM_PageOpen_NoList)->Unit(benchmark::kMillisecond);

// The data work of an opening alone: the backup copy and the nine thumbnails, drawn straight
// into a strip-sized DIB.
void BM_BackupAndNineThumbnails(benchmark::State& state) {
    auto images = holder().list().Images();
    il::Surface canvas(288, 32, 32);
    for (auto _ : state) {
        images->BackupImages(1);
        images->RenderRange(vb::Variant(1), vb::Variant(9), canvas.dc, 0, 0, 32, 32);
        state.PauseTiming();
        images->BackupImages(3);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupAndNineThumbnails)->Unit(benchmark::kMillisecond);

struct OpenPage {
    std::unique_ptr<vb::PropertyPageSite> site;
    pelisk::ppgImageList* page = nullptr;
    OpenPage() {
        // The holder registers the pages: it comes first, whichever benchmark runs first.
        Holder& h = holder();
        site = std::make_unique<vb::PropertyPageSite>(std::vector<std::string>{"ppgImageList"});
        site->select({h.full});
        page = &dynamic_cast<pelisk::ppgImageList&>(site->page(0));
        page->Show();
        win::testing::pump();
    }
};

void BM_ScrollStep(benchmark::State& state) {
    OpenPage open;
    vb::HScrollBar& bar = open.page->picScroll();
    int v = 1, dir = 1;
    for (auto _ : state) {
        if (v + dir < 1 || v + dir > bar.Max()) dir = -dir;
        v += dir;
        bar.Value(v);
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

// The same nine thumbnails drawn directly into the strip, at the positions the steps reach.
void BM_NineThumbnailsDirect(benchmark::State& state) {
    OpenPage open;
    vb::PictureBox& strip = open.page->picImages();
    auto images = holder().list().Images();
    int v = 1, dir = 1;
    for (auto _ : state) {
        if (v + dir < 1 || v + dir > kImages - 8) dir = -dir;
        v += dir;
        strip.Cls();
        images->RenderRange(vb::Variant(v), vb::Variant(v + 8), strip.hDC(), 0, 0, 32, 32);
    }
}
BENCHMARK(BM_NineThumbnailsDirect)->Unit(benchmark::kMicrosecond);

class Ratios : public RatioReporter {
public:
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("\nratios (lower is better):\n");
        const char* const pairs[][3] = {
            {"open / open without a list", "BM_PageOpen_2000Images", "BM_PageOpen_NoList"},
            {"open / its data work alone", "BM_PageOpen_2000Images", "BM_BackupAndNineThumbnails"},
            {"scroll step / nine thumbnails drawn directly", "BM_ScrollStep", "BM_NineThumbnailsDirect"}};
        for (const auto& p : pairs) {
            const double r = ratio(by_name, p[1], p[2]);
            if (r >= 0) std::printf("  %-46s %6.2fx\n", p[0], r);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Ratios reporter;
    return run_benchmarks(argc, argv, reporter);
}
