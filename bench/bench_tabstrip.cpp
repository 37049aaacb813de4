// The tab strip's whole Refresh (page frame, ten tabs with their gradients, outlines and
// captions, close boxes, the focus band) at 800 x 400 pixels, on the headless display, in
// both styles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/tabstrip/USTab.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

const char* form_text = R"(PeliskForm 1
Begin Form FBench
    BorderStyle = 0
    ClientWidth = 13500
    ClientHeight = 7500
    Begin USTab tabs
        Left = 0
        Top = 0
        Width = 12000
        Height = 6000
        Theme = 0
        ShowTabsCorner = -1
        UseFocusedColor = -1
        UseControlBox = -1
        TabCount = 10
    End
End
)";

void BM_TabStripRefresh_10Tabs(benchmark::State& state) {
    win::testing::reset_window_manager();
    pelisk::USTab::register_class();
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_tabstrip.form";
    std::ofstream(path) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& tabs = static_cast<pelisk::USTab&>(form->controls().Item("tabs"));
    tabs.TabStyle(static_cast<pelisk::ENUM_TAB_STYLE>(state.range(0)));
    for (int i = 0; i < 10; ++i) tabs.TabCaption(i, "&Guia " + std::to_string(i + 1));
    tabs.ActiveTab(4);
    for (auto _ : state) tabs.Refresh();
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

}  // namespace

BENCHMARK(BM_TabStripRefresh_10Tabs)->Arg(0)->Arg(1)->ArgNames({"style"})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
