// The form frame and the push button: loading a form of 50 controls (a frame and 49
// buttons) from its file, one button repaint, and one repaint of the frame of a 1024 x 768
// form (title bar, caption buttons and borders). Beside them the check box's repaint (to
// set against the button's) and a mark-up label's Refresh of a 2,000-character caption.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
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

// A form file of the given body (controls), 400 x 300 pixels.
std::string write_controls(const std::string& name, const std::string& body) {
    std::string text = "PeliskForm 1\nBegin Form F" + name +
                       "\n    Caption = \"Bench\"\n    ClientWidth = 6000\n    ClientHeight = 4500\n"
                       "    BorderStyle = 0\n" +
                       body + "End\n";
    auto path = std::filesystem::temp_directory_path() / ("bench_form_" + name + "_" + std::to_string(::getpid()) + ".form");
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

void BM_CheckBoxRepaint(benchmark::State& state) {
    setup();
    pelisk::USCheckBox::register_class();
    // As the application's boxes are stored: transparent, 17 pixels high, with a caption.
    std::string path = write_controls("checkbox", R"(    Begin USCheckBox chkAtivo
        Left = 150
        Top = 150
        Width = 1500
        Height = 255
        Caption = "&Ativo"
        Value = 1
    End
)");
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& box = static_cast<pelisk::USCheckBox&>(form->controls().Item("chkAtivo"));
    std::uint32_t c = 0;
    for (auto _ : state) {
        // A drawn property's setter: one forced paint of the whole box.
        c ^= 1;
        box.ForeColor(c);
    }
    benchmark::DoNotOptimize(box.paint_count());
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_CheckBoxRepaint)->Unit(benchmark::kMicrosecond);

// About 2,000 characters of the application's kind of mark-up: bold words, colours and line
// breaks in a running text.
std::string long_markup() {
    std::string text;
    int i = 0;
    while (text.size() < 2000) {
        switch (i++ % 4) {
        case 0: text += "<b>Atenção</b>: o lançamento será gravado na conta corrente e no extrato. "; break;
        case 1: text += "Confira o <c=0,0,192>valor</c> e a <i>data de vencimento</i> antes de continuar. "; break;
        case 2: text += "As parcelas seguintes serão <u>geradas</u> a partir desta.<br>"; break;
        default: text += "Use <s>sempre</s> a categoria certa para que os relatórios mostrem os totais. "; break;
        }
    }
    return text;
}

void BM_LabelRefresh2000Chars(benchmark::State& state) {
    setup();
    pelisk::USLabel::register_class();
    // Wrapped at 300 pixels (4,500 twips), sized to its text.
    std::string path = write_controls("label", R"(    Begin USLabel lblMensagem
        Left = 150
        Top = 150
        Width = 4500
        Height = 600
        Caption = "x"
        Font = Font(Name="Tahoma", Size=8.25)
    End
)");
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& label = static_cast<pelisk::USLabel&>(form->controls().Item("lblMensagem"));
    label.Caption(long_markup());
    for (auto _ : state) label.Refresh();
    state.counters["runs"] = static_cast<double>(label.runs().size());
    state.counters["characters"] = static_cast<double>(label.Caption().size());
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}
BENCHMARK(BM_LabelRefresh2000Chars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
