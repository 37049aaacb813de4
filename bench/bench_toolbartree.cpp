// The tree's RefreshData over 10,000 expanded nodes (rows rebuilt, every row laid out, the
// visible ones painted, scroll ranges set) in a 300 x 400 tree on the headless display; and
// the tiler filling 1920 x 1080 with a 64 x 64 tile against one BitBlt of the same area
// from a 1920 x 1080 source, both into the same 32-bit memory bitmap.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "pelisk2012/toolbartree/IAPP_BitMapTiler.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

// ScaleMode 3 puts the tree's box in pixels, while the client size stays in twips: 6000 / 15 = 400
// pixels across, enough for the tree's 300.
const char* form_text = R"(PeliskForm 1
Begin Form FBench
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 6000
    ClientHeight = 6500
    Begin USTreeView tv
        Left = 0
        Top = 0
        Width = 300
        Height = 400
    End
End
)";

void BM_TreeRefreshData_10000ExpandedNodes(benchmark::State& state) {
    win::testing::reset_window_manager();
    pelisk::USTreeView::register_class();
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_tree.form";
    std::ofstream(path) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& tree = static_cast<pelisk::USTreeView&>(form->controls().Item("tv"));
    auto nodes = tree.Nodes();
    // 100 top nodes with 99 children each make 100 + 9900 = 10,000 nodes. The "c" and "l" prefixes
    // and the dot keep every key distinct, as in "c1" and "l1.0".
    for (int i = 0; i < 100; ++i) {
        auto top = nodes->AddNode("Conta " + std::to_string(i), "c" + std::to_string(i));
        // Children get rows only under an expanded node, and the count checked below needs them
        // all.
        top->Expanded(true);
        for (int j = 0; j < 99; ++j)
            nodes->AddNode("Lançamento " + std::to_string(i) + "." + std::to_string(j),
                           "l" + std::to_string(i) + "." + std::to_string(j), 0, j % 7 == 0, false, false, false, -1, 0, top);
    }
    // One untimed refresh builds the rows, so that RowCount can confirm the size of the work
    // before timing starts.
    tree.RefreshData();
    if (tree.RowCount() != 10000) state.SkipWithError("wrong row count");
    for (auto _ : state) tree.RefreshData();
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

const char* bar_form_text = R"(PeliskForm 1
Begin Form FBarra
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 12000
    ClientHeight = 1500
    Begin USToolBar tb
        Width = 700
        Height = 29
        ButtonCount = 8
        ButtonCaption1 = "Novo"
        ButtonCaption2 = "Abrir"
        ButtonCaption3 = "Salvar"
        ButtonCaption4 = "Imprimir"
        ButtonCaption5 = "Copiar"
        ButtonCaption6 = "Colar"
        ButtonCaption7 = "Desfazer"
        ButtonCaption8 = "Refazer"
    End
End
)";

// The pointer moving from one button to the next, as a user sweeping along the bar: each
// move restores the strip and paints the hover look of the button under it.
void BM_ToolBarHoverRepaint(benchmark::State& state) {
    win::testing::reset_window_manager();
    pelisk::USToolBar::register_class();
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_toolbar.form";
    std::ofstream(path) << bar_form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& bar = static_cast<pelisk::USToolBar&>(form->controls().Item("tb"));
    std::vector<float> xs;
    // One x for each button, a little inside its left edge, worked out beforehand so the loop
    // doesn't time the lookups. Buttons count from 1.
    for (std::int16_t i = 1; i <= bar.ButtonCount(); ++i) xs.push_back(static_cast<float>(9 + bar.ButtonLeft(i) + 5));
    std::size_t k = 0;
    std::int16_t button = 0, shift = 0;
    float y = 12;
    for (auto _ : state) {
        // Walks the eight positions in turn and wraps from the last to the first, so each move
        // lands on another button than the one before and the hover look has to change.
        float x = xs[k++ % xs.size()];
        // The handler is called directly, so no time goes into delivering a mouse message.
        bar.UserControl_MouseMove(button, shift, x, y);
    }
    // Since buttons count from 1, a lower index means that no button was hot after the last move
    // and the loop didn't measure hovering.
    if (bar.HotIndex() < 1) state.SkipWithError("no hover");
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

// A 32-bit memory bitmap selected into a DC of its own, used as the surface to draw on or copy
// from. It owns both handles and frees them in its destructor, so it must not be copied.
struct Target {
    Target(int w, int h) {
        win::BITMAPINFO bi{};
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, with row 0 first in memory.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        bm = win::CreateDIBSection(win::HDC{}, &bi, win::DIB_RGB_COLORS, &p, nullptr, 0);
        dc = win::CreateCompatibleDC(win::HDC{});
        old = win::SelectObject(dc, bm);
    }
    ~Target() {
        // The DC's first bitmap goes back in before anything is deleted, because bm can't be
        // deleted while it is selected.
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bm);
    }
    win::HBITMAP bm;
    win::HDC dc;
    win::HGDIOBJ old;
};

void BM_TileArea_1920x1080_Tile64(benchmark::State& state) {
    std::vector<std::uint32_t> px(64 * 64);
    // The multiplier is odd, so the low 24 bits differ for all 4096 pixels: pixel 0 gives 0 and
    // pixel 1 gives 0x3779B1. No two parts of the tile look alike.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    auto tiler = com::make_ref<pelisk::IAPP_BitMapTiler>();
    tiler->Picture(com::Picture::from_pixels(64, 64, px.data()));
    // 1920 is exactly 30 tiles of 64, so an offset of 17 keeps the columns from lining up with the
    // sides of the area and brings in cut tiles there.
    tiler->XOriginOffset(17);
    Target t(1920, 1080);
    for (auto _ : state) tiler->TileArea(t.dc, 0, 0, 1920, 1080);
}

void BM_BitBlt_1920x1080(benchmark::State& state) {
    // Source and target share one size and pixel format, so the copy needs neither scaling nor
    // conversion and serves as the baseline for the tiler.
    Target src(1920, 1080), t(1920, 1080);
    for (auto _ : state) win::BitBlt(t.dc, 0, 0, 1920, 1080, src.dc, 0, 0, win::SRCCOPY);
}

}  // namespace

BENCHMARK(BM_TreeRefreshData_10000ExpandedNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolBarHoverRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileArea_1920x1080_Tile64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBlt_1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
