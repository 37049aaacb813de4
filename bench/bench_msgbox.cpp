// A message box from the call to its answer: QJ.USMsgBox and QJ.USMsgBoxEx with the
// application's standard look (theme, gradient, icon, sound, no fades), shown on the headless
// display and answered by the key the user would press, queued before the call as a quick
// user's key would arrive.
#include <benchmark/benchmark.h>

#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;

void answered_by_key(benchmark::State& state, bool markup, const char* prompt, std::int32_t buttons, int key,
                     std::int32_t expected) {
    t::reset_window_manager();
    pelisk::register_message_boxes();
    auto qj = com::make_ref<pelisk::QJ>();
    for (auto _ : state) {
        t::key_down(key);
        t::key_up(key);
        pelisk::USMsgBoxArgs args{.Buttons = buttons, .Title = "Fintaro"};
        std::int32_t answer = markup ? qj->USMsgBoxEx(prompt, args) : qj->USMsgBox(prompt, args);
        if (answer != expected) {
            state.SkipWithError("the box did not give the key's answer");
            break;
        }
    }
}

void BM_USMsgBox_ShownAndAnsweredByKey(benchmark::State& state) {
    answered_by_key(state, false, "Confirma as alterações?", 36, 'S', 6);
}
BENCHMARK(BM_USMsgBox_ShownAndAnsweredByKey)->Unit(benchmark::kMillisecond);

void BM_USMsgBoxEx_ShownAndAnsweredByKey(benchmark::State& state) {
    answered_by_key(state, true, "Falha.<br><br><b>Posição</b>: 12<br><b>Erro:</b>: 5<br>", 16, 'O', 1);
}
BENCHMARK(BM_USMsgBoxEx_ShownAndAnsweredByKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
