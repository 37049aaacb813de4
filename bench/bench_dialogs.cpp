// Our own file dialog on a folder of 10,000 files: from the call to the first frame shown
// (the folder read, filtered, sorted, the window laid out, painted and composed), on the
// headless display.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/system/common_dialogs.h"
#include "platform/system/file_dialog.h"
#include "platform/user/user_testing.h"

namespace fs = std::filesystem;

namespace {

// A folder of `files` files (a tenth of them PDFs) and a few folders, removed at exit.
struct BigFolder {
    fs::path dir;
    explicit BigFolder(int files) {
        char templ[] = "/tmp/pelisk-bench-dlg-XXXXXX";
        if (!::mkdtemp(templ)) return;
        dir = templ;
        for (int i = 0; i < files; ++i) {
            const std::string name = "arquivo " + std::to_string(i) + (i % 10 == 0 ? ".pdf" : ".txt");
            const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
        }
        for (int i = 0; i < 20; ++i) fs::create_directory(dir / ("pasta " + std::to_string(i)));
    }
    ~BigFolder() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

void run(benchmark::State& state, const char* filter) {
    static BigFolder folder(10000);
    win::testing::reset_window_manager();
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    std::size_t listed = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point shown;
        // Due once the first frame is composed and shown: it notes the time and closes the
        // dialog.
        win::SetTimer(win::HWND(), 0, 1, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            shown = std::chrono::steady_clock::now();
            const win::HWND h = win::FindWindow(win::file_dialog_class, nullptr);
            if (auto s = win::file_dialog_state(h)) listed = s->items.size();
            win::PostMessage(h, win::WM_CLOSE, 0, 0);
        });
        win::OPENFILENAME ofn;
        ofn.lpstrInitialDir = folder.dir.string();
        ofn.lpstrFilter = filter;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(win::GetOpenFileName(&ofn));
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    }
    state.counters["entries"] = double(listed);
    win::set_dialog_way_for_testing(std::nullopt);
}

void BM_OwnFileDialog_FirstFrame_AllFiles(benchmark::State& state) { run(state, "Todos|*.*"); }
void BM_OwnFileDialog_FirstFrame_PdfFilter(benchmark::State& state) { run(state, "PDF|*.pdf|Todos|*.*"); }

}  // namespace

BENCHMARK(BM_OwnFileDialog_FirstFrame_AllFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnFileDialog_FirstFrame_PdfFilter)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
