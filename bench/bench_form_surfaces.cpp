// Form runtime surfaces: repainting after one of 200 labels changes, windowless (painted by
// the form) against windowed (picture boxes that print their caption in Paint), on the same
// 1920 x 1080 form with the same 20 x 10 grid as bench_window_manager's composition of 200
// child windows; Print of 1,000 short lines; and a hit test through 100 nested windows.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace {

struct Grid {
    com::Ref<vb::Form> form;
    std::vector<vb::Control*> cells;
};

Grid make_grid(bool windowless) {
    win::testing::reset_window_manager();
    Grid g;
    g.form = com::make_ref<vb::Form>();
    g.form->BorderStyle(0);
    g.form->ScaleMode(vb::ScaleMode::Pixels);
    g.form->BackColor(0xF9F9F9);
    g.form->client_size(1920, 1080);
    g.form->Show();
    for (int i = 0; i < 200; ++i) {
        int col = i % 20, row = i / 20;
        std::string name = "c" + std::to_string(i);
        vb::Control* c = nullptr;
        if (windowless) {
            auto& l = static_cast<vb::Label&>(g.form->controls().Add("Label", name));
            l.BackStyle(0);
            l.Caption("Rótulo " + std::to_string(i));
            c = &l;
        } else {
            auto& p = static_cast<vb::PictureBox&>(g.form->controls().Add("PictureBox", name));
            p.BorderStyle(0);
            p.BackColor(0xF9F9F9);
            p.ScaleMode(vb::ScaleMode::Pixels);
            p.Tag = "Rótulo " + std::to_string(i);
            p.Paint.connect([&p] {
                p.CurrentX(0);
                p.CurrentY(0);
                p.Print(p.Tag);
            });
            c = &p;
        }
        c->Move(static_cast<float>(col * 96 + 2), static_cast<float>(row * 108 + 2), 90, 100);
        c->Visible(true);
        g.cells.push_back(c);
    }
    win::testing::pump();
    return g;
}

// One windowless label's caption changes; the form repaints that rectangle (its background
// and every label over it) and the frame is recomposed there.
void BM_OneOf200WindowlessLabelsChanges(benchmark::State& state) {
    Grid g = make_grid(true);
    std::size_t k = 0;
    for (auto _ : state) {
        auto& l = static_cast<vb::Label&>(*g.cells[k++ % g.cells.size()]);
        l.Caption(l.Caption() == "x" ? "Rótulo" : "x");
        win::UpdateWindow(g.form->hWnd());
    }
    state.SetItemsProcessed(state.iterations());
    g.form->Unload();
    win::testing::reset_window_manager();
}
BENCHMARK(BM_OneOf200WindowlessLabelsChanges)->Unit(benchmark::kMicrosecond);

// The same change made on a windowed control: its window is erased and its Paint prints the
// caption again, then the frame is recomposed there.
void BM_OneOf200WindowedPictureBoxesChanges(benchmark::State& state) {
    Grid g = make_grid(false);
    std::size_t k = 0;
    for (auto _ : state) {
        auto& p = static_cast<vb::PictureBox&>(*g.cells[k++ % g.cells.size()]);
        p.Tag = p.Tag == "x" ? "Rótulo" : "x";
        p.Refresh();
    }
    state.SetItemsProcessed(state.iterations());
    g.form->Unload();
    win::testing::reset_window_manager();
}
BENCHMARK(BM_OneOf200WindowedPictureBoxesChanges)->Unit(benchmark::kMicrosecond);

// Print of 1,000 short lines on a picture box, with and without AutoRedraw; the surface
// shown once at the end.
void BM_Print1000Lines(benchmark::State& state) {
    win::testing::reset_window_manager();
    auto form = com::make_ref<vb::Form>();
    form->BorderStyle(0);
    form->client_size(800, 600);
    form->Show();
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Add("PictureBox", "pic"));
    pic.Move(0, 0, 800 * 15, 600 * 15);
    pic.Visible(true);
    pic.AutoRedraw(state.range(0) != 0);
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back("Linha " + std::to_string(i));
    win::testing::pump();
    for (auto _ : state) {
        pic.Cls();
        for (const auto& s : lines) pic.Print(s);
        win::UpdateWindow(pic.hWnd());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    form->Unload();
    win::testing::reset_window_manager();
}
BENCHMARK(BM_Print1000Lines)->Arg(0)->Arg(1)->ArgName("AutoRedraw")->Unit(benchmark::kMicrosecond);

// WindowFromPoint at the innermost of a chain of nested child windows: linear in the depth.
void BM_HitTestThroughNestedWindows(benchmark::State& state) {
    win::testing::reset_window_manager();
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "BenchNest";
    win::RegisterClass(&wc);
    const int depth = static_cast<int>(state.range(0));
    win::HWND parent = win::CreateWindowEx(0, "BenchNest", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 400,
                                           win::HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
    for (int i = 0; i < depth; ++i)
        parent = win::CreateWindowEx(0, "BenchNest", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 20, 20, parent,
                                     win::HMENU{}, win::HINSTANCE{}, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(win::WindowFromPoint(win::POINT{5, 5}));
    state.SetComplexityN(depth);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_HitTestThroughNestedWindows)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
