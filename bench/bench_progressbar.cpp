// The progress bar's whole drawing (background, fill, caption, gaps, frame and corners into
// its memory surface, then the one transfer to the control) at 400 x 24 pixels, as each
// Value set during a dump or a restore runs it, on the headless display.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

const char* form_text = R"(PeliskForm 1
Begin Form FBench
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 1500
    Begin USProgressBar pb
        Left = 10
        Top = 10
        Width = 400
        Height = 24
        Theme = %d
        Scrolling = %d
    End
End
)";

void run(benchmark::State& state, int theme, int scrolling) {
    win::testing::reset_window_manager();
    pelisk::USProgressBar::register_class();
    char text[1024];
    std::snprintf(text, sizeof text, form_text, theme, scrolling);
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_progressbar.form";
    std::ofstream(path) << text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& bar = static_cast<pelisk::USProgressBar&>(form->controls().Item("pb"));
    bar.Value(57);
    for (auto _ : state) bar.DrawProgressBar();
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

void BM_DrawProgressBar_400x24_Smooth_Windows8(benchmark::State& s) { run(s, 2, 1); }
void BM_DrawProgressBar_400x24_Blocks_OfficeBlue(benchmark::State& s) { run(s, 0, 0); }

}  // namespace

BENCHMARK(BM_DrawProgressBar_400x24_Smooth_Windows8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawProgressBar_400x24_Blocks_OfficeBlue)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
