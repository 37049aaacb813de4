// The ribbon holding the main window's content (one tab, five categories, fourteen buttons
// of which five drop down, two tab buttons, fifteen bound icons) on the headless display:
// a whole Refresh with the repaint it causes, and a mouse move from one button to the next
// (one button's look changes) with its repaint. Captions are measured by the real font.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/ribbon/ribbon_testing.h"
#include "platform/com/picture.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

struct MainWindowRibbon {
    MainWindowRibbon() {
        t::reset_window_manager();
        pelisk::USRibbon::register_class();
        form = com::make_ref<vb::Form>();
        form->user_mode(true);
        form->BorderStyle(0);
        form->client_size(1000, 200);
        form->Show();
        t::pump();
        com::PropertyBag bag;
        bag.put("Left", vb::Variant(0.0f));
        bag.put("Top", vb::Variant(0.0f));
        bag.put("Width", vb::Variant(15000.0f));
        bag.put("Height", vb::Variant(1740.0f));
        ribbon = static_cast<pelisk::USRibbon*>(&form->controls().load("USRibbon", "Ribbon", -1, nullptr, bag));
        ribbon->shown();
        ribbon->Visible(true);

        pelisk::testing::fill_main_window(*ribbon);

        std::vector<std::uint32_t> pixels(32 * 32);
        for (int i = 0; i < 32 * 32; ++i) pixels[static_cast<std::size_t>(i)] = (i % 32 > 6 && i % 32 < 26) ? 0x2060C0 : 0xF0F0F0;
        for (int i = 0; i < 15; ++i) {
            auto& img = form->controls().Add("VB.Image", "Icone" + std::to_string(i));
            static_cast<vb::Image&>(img).Picture(com::Picture::from_pixels(32, 32, pixels.data()));
            icons.push_back(&img);
        }
        ribbon->BindPictureArray(icons);
        t::pump();
    }
    ~MainWindowRibbon() {
        form->Unload();
        form = nullptr;
        t::reset_window_manager();
    }
    void move_to_button(int i) {
        vb::Control& hit = ribbon->label("ButMouse", i);
        win::POINT p = t::screen_point(ribbon->hWnd(), static_cast<int>((hit.Left() + hit.Width() / 2) / 15),
                                       static_cast<int>((hit.Top() + hit.Height() / 2) / 15));
        t::move_mouse(p.x, p.y);
        t::pump();
    }

    com::Ref<vb::Form> form;
    pelisk::USRibbon* ribbon = nullptr;
    std::vector<vb::Control*> icons;
};

void BM_RibbonRefresh_MainWindowContent(benchmark::State& state) {
    MainWindowRibbon m;
    for (auto _ : state) {
        m.ribbon->Refresh();
        t::pump();  // the repaint
    }
}

void BM_RibbonHover_NextButton(benchmark::State& state) {
    MainWindowRibbon m;
    m.ribbon->Refresh();
    m.move_to_button(4);
    m.move_to_button(4);
    int next = 5;
    for (auto _ : state) {
        m.move_to_button(next);
        next = next == 5 ? 4 : 5;
    }
}

}  // namespace

BENCHMARK(BM_RibbonRefresh_MainWindowContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibbonHover_NextButton)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
