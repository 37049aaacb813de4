// The text box with a long text: one character typed at the end of a 1 MiB multi-line text
// (the KeyPress, the insertion, the Change event and the repaint of what changed, as a
// person's keystroke goes), and loading that text and scrolling to its end (the layout of
// every line, the scroll bar and the repaint of the last page). The box is the runtime's
// TextBox on a form, multi-line with a vertical scroll bar, on the headless display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/base/text.h"
#include "platform/user/edit.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

// About 1 MiB of Portuguese prose in lines of 40 to 90 characters.
std::string long_text() {
    static const std::string words[] = {"conta", "saldo", "lançamento", "transferência", "categoria", "mês",
                                        "receita", "despesa", "parcela", "relatório", "backup", "usuário"};
    std::string s;
    s.reserve(1 << 20);
    unsigned seed = 7;
    std::size_t line = 0;
    while (s.size() < (1u << 20)) {
        seed = seed * 1103515245u + 12345u;
        const std::string& w = words[(seed >> 16) % 12];
        s += w;
        line += w.size() + 1;
        if (line > 40 + (seed >> 8) % 50) {
            s += "\r\n";
            line = 0;
        } else {
            s += ' ';
        }
    }
    return s;
}

struct Setup {
    com::Ref<vb::Form> form = com::make_ref<vb::Form>();
    vb::TextBox* box = nullptr;
    long changes = 0;
    com::ScopedConnection link;

    Setup() {
        t::reset_window_manager();
        form->Show();
        box = static_cast<vb::TextBox*>(&form->controls().Add("VB.TextBox", "txtLongo"));
        box->MultiLine(true);
        box->ScrollBars(2);
        box->Move(0, 0, 6000, 4500);
        box->Visible(true);
        link = box->Change.connect([this] { ++changes; });
        t::pump();
    }
};

void BM_TypeAtTheEndOfOneMebibyte(benchmark::State& state) {
    Setup s;
    std::string text = long_text();
    s.box->Text(text);
    s.box->SetFocus();
    s.box->SelStart(static_cast<std::int32_t>(vb::char_count(text)));
    t::pump();
    long before = s.changes;
    for (auto _ : state) {
        win::SendMessage(s.box->hWnd(), win::WM_CHAR, 'x', 1);
        win::UpdateWindow(s.box->hWnd());
    }
    if (s.changes - before != static_cast<long>(state.iterations())) state.SkipWithError("a Change was missed");
    state.SetItemsProcessed(state.iterations());
    s.form->Unload();
}
BENCHMARK(BM_TypeAtTheEndOfOneMebibyte)->Unit(benchmark::kMicrosecond);

void BM_LoadOneMebibyteAndScrollToTheEnd(benchmark::State& state) {
    Setup s;
    std::string a = long_text(), b = a + "!";
    bool flip = false;
    for (auto _ : state) {
        s.box->Text(flip ? b : a);
        flip = !flip;
        s.box->SelStart(static_cast<std::int32_t>(vb::char_count(flip ? a : b)));
        win::UpdateWindow(s.box->hWnd());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(a.size()));
    s.form->Unload();
}
BENCHMARK(BM_LoadOneMebibyteAndScrollToTheEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("PELISK_DISPLAY", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
