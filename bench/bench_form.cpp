// The form frame and the push button: loading a form of 50 controls (a frame and 49
// buttons) from its file, one button repaint, and one repaint of the frame of a 1024 x 768
// form (title bar, caption buttons and borders).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

std::string write_form(const std::string& name, int client_w_px, int client_h_px, int buttons) {
    std::string text = "PeliskForm 1\nBegin Form F" + name + "\n    Caption = \"Bench\"\n";
    text += "    ClientWidth = " + std::to_string(client_w_px * 15) + "\n";
    text += "    ClientHeight = " + std::to_string(client_h_px * 15) + "\n    BorderStyle = 0\n";
    text += "    Begin USForm Formulario\n        Width = " + std::to_string(client_w_px * 15) +
            "\n        Height = 420\n        Theme = 0\n        Caption = \"Cadastro - Contas a pagar\"\n"
            "        AllowResize = True\n    End\n";
    for (int i = 0; i < buttons; ++i) {
        int col = i % 7, row = i / 7;
        text += "    Begin USButton USBtn(" + std::to_string(i) + ")\n";
        text += "        Left = " + std::to_string(150 + col * 1650) + "\n";
        text += "        Top = " + std::to_string(600 + row * 525) + "\n";
        text += "        Width = 1500\n        Height = 375\n";
        text += "        Caption = \"Botão &" + std::to_string(i) + "\"\n";
        if (i % 3 == 1) text += "        Theme = 0\n        GradientColors = 1\n        ButtonShape = 0\n";
        text += "    End\n";
    }
    text += "End\n";
    auto path = std::filesystem::temp_directory_path() / ("bench_form_" + name + "_" + std::to_string(::getpid()) + ".form");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void setup() {
    win::testing::reset_window_manager();
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
}

void BM_LoadFormOf50Controls(benchmark::State& state) {
    setup();
    std::string path = write_form("load", 800, 600, 49);
    for (auto _ : state) {
        auto form = com::make_ref<vb::Form>();
        form->form_file(path);
        form->Load();
        benchmark::DoNotOptimize(form->controls().Count());
        state.PauseTiming();
        form->Unload();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_LoadFormOf50Controls)->Unit(benchmark::kMillisecond);

void BM_ButtonRepaint(benchmark::State& state) {
    setup();
    std::string path = write_form("button", 800, 600, 2);
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& b = static_cast<pelisk::USButton&>(form->controls().Item("USBtn", 1));  // four colours, rounded
    std::uint32_t c = 0x80000011u;
    for (auto _ : state) {
        // A drawn property's setter: one forced paint of the whole button.
        c ^= 1;
        b.ForeColorDisabled(c);
    }
    benchmark::DoNotOptimize(b.paint_count());
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_ButtonRepaint)->Unit(benchmark::kMicrosecond);

void BM_FrameRepaint1024x768(benchmark::State& state) {
    setup();
    std::string path = write_form("frame", 1024, 768, 0);
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& frame = static_cast<pelisk::USForm&>(form->controls().Item("Formulario"));
    for (auto _ : state) frame.DrawForm();
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_FrameRepaint1024x768)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
