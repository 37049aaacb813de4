// The status bar's whole Refresh (strip, gripper, twenty panels each with an icon drawn
// through its masks and a caption) at 1400 x 27 pixels, on the headless display.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/statusbar/USStatusBar.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

// The client size is in twips (24000 / 15 = 1600 pixels), while ScaleMode 3 makes the bar's own
// position and size pixels, so 1400 x 27 fits inside the form.
const char* form_text = R"(PeliskForm 1
Begin Form FBench
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 24000
    ClientHeight = 1500
    Begin USStatusBar sb
        Left = 0
        Top = 40
        Width = 1400
        Height = 27
    End
End
)";

void BM_StatusBarRefresh_20IconPanels(benchmark::State& state) {
    win::testing::reset_window_manager();
    pelisk::USStatusBar::register_class();
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_statusbar.form";
    std::ofstream(path) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& bar = static_cast<pelisk::USStatusBar&>(form->controls().Item("sb"));
    std::uint32_t pixels[256];
    // A 16 x 16 icon: columns 4 to 11 of each row take the first colour and the rest the second,
    // so the picture has both a shape and a surround.
    for (int i = 0; i < 256; ++i) pixels[i] = (i % 16 > 3 && i % 16 < 12) ? 0x2060C0 : 0xECE9D8;
    for (int i = 0; i < 20; ++i) {
        pelisk::AddPanelArgs a;
        a.sCaption = "Painel " + std::to_string(i + 1);
        a.oIcon = com::Picture::from_pixels(16, 16, pixels);
        // Odd indexes are disabled, giving ten panels in each state, so one Refresh covers both
        // ways of drawing an icon.
        a.bIconState = i % 2 ? pelisk::ENUM_STATE::State_Disabled : pelisk::ENUM_STATE::State_Enabled;
        a.lWidth = 48;
        bar.AddPanel(a);
    }
    // The panels are all in place by now, so only the redrawing is timed.
    for (auto _ : state) bar.Refresh();
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

}  // namespace

BENCHMARK(BM_StatusBarRefresh_20IconPanels)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
