// The text boxes as a person types into them: one key (key down, character, key up) into a
// field with the mask "###.###.###-##" and into a currency field that re-formats its amount
// on every change, with every nested Change the control raises and the repaint; and one completion step of
// database auto-complete over a column of 100,000 distinct values on a private MariaDB
// server. The controls are USTextBoxEx on a form on the headless display, set up as the
// application sets them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/locale.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

struct Setup {
    com::Ref<vb::Form> form = com::make_ref<vb::Form>();
    pelisk::USTextBoxEx* box = nullptr;
    long changes = 0;
    com::ScopedConnection link;

    Setup() {
        t::reset_window_manager();
        pelisk::USTextBoxEx::register_class();
        form->Show();
        box = static_cast<pelisk::USTextBoxEx*>(&form->controls().Add("USTextBoxEx", "txtCampo"));
        box->Move(150, 150, 3000, 285);
        box->Visible(true);
        link = box->Change.connect([this] { ++changes; });
        t::pump();
    }
    ~Setup() { form->Unload(); }

    // One keystroke as the display delivers it to the focused edit box.
    void key(int vk, int ch) {
        win::HWND h = box->hWnd();
        win::SendMessage(h, win::WM_KEYDOWN, static_cast<win::WPARAM>(vk), 1);
        win::SendMessage(h, win::WM_CHAR, static_cast<win::WPARAM>(ch), 1);
        win::SendMessage(h, win::WM_KEYUP, static_cast<win::WPARAM>(vk), 0xC0000001);
        win::UpdateWindow(h);  // and the repaint of what changed
    }
};

void BM_KeyIntoMaskedField(benchmark::State& state) {
    vb::LocaleScope brazil(vb::Locale::brazil());
    Setup s;
    s.box->Mask("###.###.###-##");
    s.box->MaskType(pelisk::ENUM_MASK_TYPE::Only_Number);
    s.box->Text("98765432100");
    win::SetFocus(s.box->hWnd());
    t::pump();
    long before = s.changes;
    int i = 0;
    for (auto _ : state) {
        // Over the first digit, alternately "1" and "2": every key changes the field.
        s.box->text_n().SelStart(0);
        int d = '1' + (i++ & 1);
        s.key(d, d);
    }
    if (s.changes - before < static_cast<long>(state.iterations())) state.SkipWithError("a Change was missed");
    if (s.box->Text().size() != 14) state.SkipWithError("the mask was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyIntoMaskedField)->Unit(benchmark::kMicrosecond);

void BM_KeyIntoAutoFormattingCurrencyField(benchmark::State& state) {
    vb::LocaleScope brazil(vb::Locale::brazil());
    Setup s;
    s.box->FormatType(pelisk::ENUM_FORMAT_TYPE::To_Currency);
    s.box->AutoFormatCurrency(true);
    s.box->AutoSelect(false);
    s.box->Text("9876,54");
    win::SetFocus(s.box->hWnd());
    t::pump();
    long before = s.changes;
    int i = 0;
    for (auto _ : state) {
        // A digit entering from the right, then Backspace taking it back: each is one key.
        s.box->text_n().SelStart(static_cast<std::int32_t>(s.box->text_n().Text().size()));
        if ((i++ & 1) == 0) s.key('7', '7');
        else s.key(win::VK_BACK, 8);
    }
    if (s.changes - before < static_cast<long>(state.iterations())) state.SkipWithError("a Change was missed");
    state.SetItemsProcessed(state.iterations());
    state.counters["changes_per_key"] =
        static_cast<double>(s.changes - before) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_KeyIntoAutoFormattingCurrencyField)->Unit(benchmark::kMicrosecond);

void BM_CompletionStepOver100000Values(benchmark::State& state) {
    auto& server = ado::testing::PrivateServer::shared();
    auto db = vb::make_ref<ado::Connection>();
    db->Open(server.fresh_database("bench_autocompletar"));
    db->Execute("CREATE TABLE tbl_contatos (C_NOME VARCHAR(60))");
    db->Execute("INSERT INTO tbl_contatos SELECT CONCAT('Contato ', seq) FROM seq_1_to_100000");
    Setup s;
    s.box->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    if (!s.box->auto_complete() || s.box->auto_complete()->value_count() != 100000) {
        state.SkipWithError("the values were not fetched");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // The last value, then a text nothing begins with: both searches walk every value
        // (the second goes back to the first record, from where the next one starts).
        s.box->text_n().Text((i++ & 1) == 0 ? "Contato 100000" : "Contato x");
    }
    state.SetItemsProcessed(state.iterations());
    s.box->FinalizeAutoComplete();
    db->Close();
}
BENCHMARK(BM_CompletionStepOver100000Values)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("PELISK_DISPLAY", "headless", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
