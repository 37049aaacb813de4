// The skinned scroll bar: one paint of a 17 x 200 bar (two buttons, two track halves and a
// thumb with its grip) through the control's paint routine, against the same copies,
// stretches and colour-keyed copies made directly from the same strips onto the same
// surface.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/lists/USScrollBar.h"
#include "pelisk2012/lists/cScrollbarDraw.h"
#include "pelisk2012/resources/resources.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

// A form with one vertical bar: Value 50 of 0..100, LargeChange 50, so the thumb (54 long,
// at 73) carries its grip.
com::Ref<vb::Form> bar_form() {
    // The class must be registered before the form text below is read, because that text names
    // USScrollBar.
    win::testing::reset_window_manager();
    pelisk::USScrollBar::register_class();
    // Sizes are in twips, 15 to a pixel: 255 x 3000 gives the bar of 17 x 200 pixels.
    std::string text =
        "PeliskForm 1\nBegin Form FBench\n ClientWidth = 3000\n ClientHeight = 4500\n"
        " Begin USScrollBar Bar\n  Left = 300\n  Top = 300\n  Width = 255\n  Height = 3000\n"
        "  Value = 50\n  LargeChange = 50\n End\nEnd\n";
    // The process id in the name keeps two runs at once from writing the same file.
    auto path = std::filesystem::temp_directory_path() / ("bench_scrollbar_" + std::to_string(::getpid()) + ".form");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // form_file reads the path.
    std::ofstream(path, std::ios::binary) << text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path.string());
    form->Show();
    win::testing::pump();
    std::filesystem::remove(path);
    return form;
}

void BM_PaintBar(benchmark::State& state) {
    auto form = bar_form();
    auto& bar = static_cast<pelisk::USScrollBar&>(form->controls().Item("Bar"));
    win::HDC dc = bar.hDC();
    bar.PaintBar(dc);  // the strips load at the first paint
    for (auto _ : state) bar.PaintBar(dc);
    form->Unload();
    win::testing::reset_window_manager();
}
BENCHMARK(BM_PaintBar);

// The same 24 calls, written out for this bar's rectangles and states.
void BM_PaintBar_DirectCopies(benchmark::State& state) {
    auto form = bar_form();
    auto& bar = static_cast<pelisk::USScrollBar&>(form->controls().Item("Bar"));
    win::HDC dc = bar.hDC();
    std::array<win::HDC, 12> s{};
    std::array<win::HBITMAP, 12> bmp{};
    for (int i = 0; i < 12; ++i) {
        // Each strip is copied into a 90 x 90 bitmap of its own that stays selected in s[i], so
        // the timed loop only draws and never loads or selects.
        win::HBITMAP b = pelisk::resources::load_bitmap(std::string_view(pelisk::cScrollbarDraw::strip_names[i]));
        win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        // The bitmap is made from the display DC, since a fresh memory DC holds a monochrome
        // bitmap and would give a monochrome one.
        bmp[i] = win::CreateCompatibleBitmap(display, 90, 90);
        s[i] = win::CreateCompatibleDC(display);
        win::SelectObject(s[i], bmp[i]);
        win::HDC tmp = win::CreateCompatibleDC(display);
        win::HGDIOBJ old = win::SelectObject(tmp, b);
        win::BitBlt(s[i], 0, 0, 90, 90, tmp, 0, 0, win::SRCCOPY);
        // Takes b out of tmp, because a bitmap still selected into a DC can't be deleted.
        win::SelectObject(tmp, old);
        win::DeleteDC(tmp);
        win::DeleteDC(display);
        win::DeleteObject(b);
    }
    // The indexes follow the order of cScrollbarDraw::strip_names; a reordering there must be
    // repeated here.
    const win::HDC back = s[6], thumb = s[7], grip = s[8], face = s[9], up = s[10], down = s[11];
    const win::COLORREF key = 0xFF00FF;
    auto copy = [&](win::HDC src, int sx, int sy, int w, int h, int dx, int dy) {
        win::BitBlt(dc, dx, dy, w, h, src, sx, sy, win::SRCCOPY);
    };
    auto stretch = [&](win::HDC src, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
        win::StretchBlt(dc, dx, dy, dw, dh, src, sx, sy, sw, sh, win::SRCCOPY);
    };
    for (auto _ : state) {
        // The buttons are 18 high, at 0 and at 182 (182 + 18 = 200). The face goes down in columns
        // of 3 + 11 + 3 = 17, and the glyph comes last because it is keyed over the face.
        for (auto [y, glyph] : {std::pair{0, up}, std::pair{182, down}}) {
            copy(face, 0, 0, 3, 18, 0, y);
            copy(face, 14, 0, 3, 18, 14, y);
            stretch(face, 3, 0, 11, 18, 3, y, 11, 18);
            win::TransparentBlt(dc, 0, y, 17, 18, glyph, 0, 0, 17, 18, key);
        }
        // The track halves fill what the thumb leaves: 18 + 55 = 73, where the thumb starts, and
        // 73 + 54 = 127, where the lower half runs on to 182.
        for (auto [top, h] : {std::pair{18, 55}, std::pair{127, 55}}) {
            stretch(back, 0, 0, 3, 2, 0, top, 3, h);
            stretch(back, 14, 0, 3, 2, 14, top, 3, h);
            stretch(back, 3, 0, 11, 2, 3, top, 11, h);
        }
        // The thumb is drawn in nine pieces: corners keep their size while the 9 middle rows
        // stretch to 48, so 3 + 48 + 3 = 54.
        copy(thumb, 0, 0, 3, 3, 0, 73);
        copy(thumb, 14, 0, 3, 3, 14, 73);
        stretch(thumb, 3, 0, 11, 3, 3, 73, 11, 3);
        stretch(thumb, 0, 3, 3, 9, 0, 76, 3, 48);
        stretch(thumb, 14, 3, 3, 9, 14, 76, 3, 48);
        stretch(thumb, 3, 3, 11, 9, 3, 76, 11, 48);
        copy(thumb, 0, 12, 3, 3, 0, 124);
        copy(thumb, 14, 12, 3, 3, 14, 124);
        stretch(thumb, 3, 12, 11, 3, 3, 124, 11, 3);
        // The 9 x 10 grip is centred on the thumb: (17 - 9) / 2 = 4 and 73 + (54 - 10) / 2 = 95.
        win::TransparentBlt(dc, 4, 95, 9, 10, grip, 0, 0, 9, 10, key);
    }
    // Each DC goes before its bitmap, which is still selected in it.
    for (int i = 0; i < 12; ++i) {
        win::DeleteDC(s[i]);
        win::DeleteObject(bmp[i]);
    }
    form->Unload();
    win::testing::reset_window_manager();
}
BENCHMARK(BM_PaintBar_DirectCopies);

}  // namespace

BENCHMARK_MAIN();
