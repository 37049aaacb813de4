// Form runtime: loading a form of 50 controls from its file (parse, side file, creation of
// the windows, each control's ReadProperties, tab order) and unloading it again; saving the
// same form back through WriteProperties.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

// Writes the form description into a folder named after the process id, so runs at the same time
// don't share it, and returns its path. The caller must remove the whole parent folder.
std::string make_form_file() {
    auto dir = std::filesystem::temp_directory_path() / ("pelisk_bench_forms_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "F50.form").string();
    std::string text = "PeliskForm 1\nBegin Form F50\n    Caption = \"Cinquenta\"\n    ClientWidth = 9000\n    ClientHeight = 7500\n";
    for (int i = 0; i < 50; ++i) {
        // Ten columns by five rows fill the client area exactly: 10 * 900 = 9000 and 5 * 1500 =
        // 7500. Control 23 lands in column 3, row 2, at 2700, 3000.
        int x = (i % 10) * 900, y = (i / 10) * 1500;
        const char* cls = i % 3 == 0 ? "PictureBox" : i % 3 == 1 ? "Label" : "Image";
        text += "    Begin " + std::string(cls) + " c(" + std::to_string(i) + ")\n";
        text += "        Left = " + std::to_string(x) + "\n        Top = " + std::to_string(y) + "\n";
        // Tab indexes run against the file order, 49 down to 0, so creation order never equals tab
        // order.
        text += "        Width = 855\n        Height = 1200\n        TabIndex = " + std::to_string(49 - i) + "\n";
        if (i % 3 == 1) text += "        Caption = \"Rótulo " + std::to_string(i) + "\"\n        Font = Font(Name=\"Tahoma\", Size=8.25, Weight=700)\n";
        if (i % 3 == 0) text += "        BackColor = &HF9F9F9\n        BorderStyle = 0\n";
        text += "    End\n";
    }
    text += "End\n";
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void BM_LoadForm50(benchmark::State& state) {
    win::testing::reset_window_manager();
    std::string path = make_form_file();
    for (auto _ : state) {
        // A new form each time keeps construction and release inside the timing, along with Load
        // and Unload.
        auto form = com::make_ref<vb::Form>();
        form->form_file(path);
        form->Load();
        benchmark::DoNotOptimize(form->controls().Count());
        form->Unload();
    }
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_LoadForm50)->Unit(benchmark::kMicrosecond);

void BM_SaveForm50(benchmark::State& state) {
    win::testing::reset_window_manager();
    std::string path = make_form_file();
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Load();
    // Saved beside the source file, so removing the folder below deletes both; each iteration
    // writes to this same path.
    std::string out = path + ".saved.form";
    for (auto _ : state) vb::save_form_file(*form, out);
    form->Unload();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_SaveForm50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
