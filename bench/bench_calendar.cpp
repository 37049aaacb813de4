// The month calendar's layout (SetDate: captions, markers, colours and visibility of the 42
// day cells, headings, week numbers and the today line) as a month change runs it, alone and
// followed by the repaint that puts the new month on the headless display's frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/smallcontrols/calendar_testing.h"
#include "platform/base/datetime.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

void run(benchmark::State& state, bool week_numbers, bool repaint) {
    win::testing::reset_window_manager();
    pelisk::USCalendar::register_class();
    const std::string text = pelisk::testing::calendar_form(
        "cal", 150, 150, true, std::string("        ShowWeekNumbers = ") + (week_numbers ? "True" : "False") + "\n");
    auto path = std::filesystem::temp_directory_path() / "pelisk_bench_calendar.form";
    std::ofstream(path) << text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    auto& cal = static_cast<pelisk::USCalendar&>(form->controls().Item("cal"));
    // Two months of different shapes in turn, so that every pass changes the grid.
    const vb::Date months[2] = {vb::DateSerial(2024, 2, 29), vb::DateSerial(2024, 9, 30)};
    int k = 0;
    for (auto _ : state) {
        cal.CurrentDate(months[k ^= 1]);
        cal.SetDate();
        if (repaint) win::testing::pump();
    }
    form->Unload();
    std::filesystem::remove(path);
    win::testing::reset_window_manager();
}

void BM_USCalendar_SetDate(benchmark::State& s) { run(s, false, false); }
void BM_USCalendar_SetDate_WeekNumbers(benchmark::State& s) { run(s, true, false); }
void BM_USCalendar_SetDate_ToFrame(benchmark::State& s) { run(s, false, true); }

}  // namespace

BENCHMARK(BM_USCalendar_SetDate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_USCalendar_SetDate_WeekNumbers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_USCalendar_SetDate_ToFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
