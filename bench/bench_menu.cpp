// A popup menu of 40 items (captions of the application's length, a few separators, one
// submenu): from the call to the first frame shown (the menu font, the owner's messages, the
// items measured, the level window made, painted and composed), on the headless display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/user/menu.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;

win::HMENU forty_items() {
    win::HMENU m = win::CreatePopupMenu();
    win::HMENU sub = win::CreatePopupMenu();
    win::AppendMenu(sub, win::MF_STRING, 100, "Demonstrativo de receitas");
    for (int i = 1; i <= 40; ++i) {
        if (i % 10 == 0) win::AppendMenu(m, win::MF_SEPARATOR, 0, nullptr);
        else if (i == 39) win::AppendMenu(m, win::MF_POPUP, sub.id, "&Exportar");
        else win::AppendMenu(m, i % 7 == 0 ? win::MF_GRAYED : win::MF_STRING, static_cast<win::UINT_PTR>(i),
                             ("Lançamento de despesa número " + std::to_string(i)).c_str());
    }
    return m;
}

void BM_PopupMenu40_FirstFrame(benchmark::State& state) {
    t::reset_window_manager();
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "BenchMenuOwner";
    win::RegisterClass(&wc);
    win::HWND owner = win::CreateWindowEx(0, "BenchMenuOwner", "Fintaro", win::WS_POPUP | win::WS_VISIBLE, 100, 100,
                                          600, 400, win::HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
    t::pump();
    win::HMENU m = forty_items();
    for (auto _ : state) {
        std::chrono::steady_clock::time_point shown;
        // Due once the first frame is composed and shown: it notes the time and closes the menu.
        win::SetTimer(win::HWND(), 0, 1, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            shown = std::chrono::steady_clock::now();
            win::EndMenu();
        });
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(win::TrackPopupMenuEx(m, win::TPM_RETURNCMD, 200, 150, owner, nullptr));
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    win::DestroyMenu(m);
    t::reset_window_manager();
}

}  // namespace

BENCHMARK(BM_PopupMenu40_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
