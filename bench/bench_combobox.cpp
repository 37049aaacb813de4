// The combo box: opening a list of 5,000 items (the search of the text, the list's
// preparation, its placement and its first paint) as a press on the control does it; one
// character typed into the edit part with auto-complete searching the 5,000 items; and a
// second of idle time of a form with 20 closed combo boxes, counting the poll's ticks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

com::Ref<vb::Form> combo_form(int combos) {
    t::reset_window_manager();
    pelisk::USComboBox::register_class();
    std::string text = "PeliskForm 1\nBegin Form FBench\n ClientWidth = 9000\n ClientHeight = 9000\n";
    for (int i = 0; i < combos; ++i)
        text += " Begin USComboBox cbo" + std::to_string(i) + "\n  Left = 300\n  Top = " + std::to_string(300 + i * 400) +
                "\n  Width = 3000\n  Height = 315\n  TabIndex = " + std::to_string(i) + "\n End\n";
    text += "End\n";
    auto path = std::filesystem::temp_directory_path() / ("bench_combobox_" + std::to_string(::getpid()) + ".form");
    std::ofstream(path, std::ios::binary) << text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    t::pump();
    std::filesystem::remove(path);
    return form;
}

pelisk::USComboBox& filled(vb::Form& form, int items) {
    auto& c = static_cast<pelisk::USComboBox&>(form.controls().Item("cbo0"));
    for (int i = 0; i < items; ++i)
        c.AddItem(vb::Variant("Conta " + std::to_string(i) + " - Banco do Brasil"), 1000 + i);
    return c;
}

// A press on the closed control: the text (the last item's, so the search runs the whole
// list) is looked up, the list prepared, placed and shown, and the frame composed.
void BM_OpenComboOf5000(benchmark::State& state) {
    auto form = combo_form(1);
    auto& c = filled(*form, 5000);
    c.Text("Conta 4999 - Banco do Brasil");
    win::RECT r{};
    win::GetClientRect(c.hWnd(), &r);
    const win::POINT at = t::screen_point(c.hWnd(), r.right - 9, r.bottom / 2);
    for (auto _ : state) {
        t::move_mouse(at.x, at.y);
        t::press(at.x, at.y);
        t::release(at.x, at.y);
        t::pump();
        state.PauseTiming();
        if (!c.list()->Visible()) state.SkipWithError("the list did not open");
        c.RestartCombo();
        t::headless_display().advance(1000);  // no double click with the next press
        t::pump();
        state.ResumeTiming();
    }
    form->Unload();
    t::reset_window_manager();
}
BENCHMARK(BM_OpenComboOf5000)->Unit(benchmark::kMillisecond);

// One character typed into the edit part: the edit's change, the search of the 5,000 items
// for the first that contains the text (none does, so all are read), the repaint.
void BM_TypeOneCharacterAutoComplete5000(benchmark::State& state) {
    auto form = combo_form(1);
    auto& c = filled(*form, 5000);
    c.edit_part()->SetFocus();
    t::pump();
    for (auto _ : state) {
        t::type_text("x");
        t::pump();
        state.PauseTiming();
        if (c.Text() != "x") state.SkipWithError("the character was not typed");
        c.Text("");
        t::pump();
        state.ResumeTiming();
    }
    form->Unload();
    t::reset_window_manager();
}
BENCHMARK(BM_TypeOneCharacterAutoComplete5000)->Unit(benchmark::kMillisecond);

// A second of a form with 20 closed combo boxes: no poll runs.
void BM_TwentyClosedCombosIdleSecond(benchmark::State& state) {
    auto form = combo_form(20);
    int ticks = 0;
    std::vector<com::ScopedConnection> links;
    for (int i = 0; i < 20; ++i) {
        auto& c = static_cast<pelisk::USComboBox&>(form->controls().Item("cbo" + std::to_string(i)));
        links.emplace_back(c.poll_timer()->TimerEvent.connect([&] { ++ticks; }));
    }
    for (auto _ : state) {
        for (int ms = 0; ms < 1000; ms += 10) {
            t::headless_display().advance(10);
            t::pump();
        }
    }
    state.counters["poll_ticks"] = ticks;
    links.clear();
    form->Unload();
    t::reset_window_manager();
}
BENCHMARK(BM_TwentyClosedCombosIdleSecond)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
