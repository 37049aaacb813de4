// The owner-drawn list box: 10,000 AddItem calls (after a Clear of the 10,000 before); FindFirst (contains, ignoring case) over
// 10,000 items; Order of 10,000 texts against std::sort of the same texts with the same
// comparison; one full redraw of 8 rows (background, stripes, selection gradient, texts,
// frame and border) against the same GDI calls made directly on the same surface.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/lists/USListBox.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

// The fill, search and sort benchmarks share this size; the two redraw benchmarks use 20 items.
constexpr int n_items = 10000;

// A form with one list box of 200 x 169 pixels: 8 rows of 21 in the Windows 8 theme.
struct ListForm {
    // The form holds the control; `list` below is a plain pointer into its controls and keeps
    // nothing alive by itself.
    com::Ref<vb::Form> form;
    pelisk::USListBox* list = nullptr;
    ListForm() {
        // Windows left by an earlier benchmark are dropped first, and the class is registered
        // before the form text that names USListBox is loaded.
        win::testing::reset_window_manager();
        pelisk::USListBox::register_class();
        // Sizes are in twips, 15 to a pixel: 3000 / 15 = 200 wide and 2535 / 15 = 169 high, which
        // is 8 rows of 21 plus one pixel.
        std::string text =
            "PeliskForm 1\nBegin Form FBench\n ClientWidth = 4500\n ClientHeight = 3000\n"
            " Begin USListBox lst\n  Left = 300\n  Top = 300\n  Width = 3000\n  Height = 2535\n"
            "  Font = Font(Name=\"Tahoma\", Size=8.25)\n End\nEnd\n";
        auto path = std::filesystem::temp_directory_path() / ("bench_listbox_" + std::to_string(::getpid()) + ".form");
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before the form is pointed at it.
        std::ofstream(path, std::ios::binary) << text;
        form = com::make_ref<vb::Form>();
        form->form_file(path.string());
        form->Show();
        win::testing::pump();
        std::filesystem::remove(path);
        // The cast is unchecked: the name and the class must stay those written in the form text
        // above.
        list = static_cast<pelisk::USListBox*>(&form->controls().Item("lst"));
    }
    ~ListForm() {
        form->Unload();
        win::testing::reset_window_manager();
    }
};

// Texts as the program fills its lists with: names of accounts, contacts and categories.
std::vector<std::string> texts(int n) {
    // The table has 13 words, and both `% 13` below depend on that count.
    static const char* words[] = {"Conta", "Cartão", "Fornecedor", "Cliente", "Aluguel", "Energia", "Água",
                                  "Salário", "Mercado", "Transporte", "Banco", "Poupança", "Imposto"};
    // The fixed seed gives every call the same sequence, so the list and its peer work on equal
    // texts, and texts(20) is the beginning of texts(10000).
    std::mt19937 rng(20);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string s = words[rng() % 13];
        s += ' ';
        s += words[rng() % 13];
        s += ' ' + std::to_string(rng() % 100000);
        out.push_back(std::move(s));
    }
    return out;
}

// Takes ready-made variants so that converting the strings stays out of the measured time;
// `values` must have at least n_items elements.
void refill(pelisk::USListBox& list, const std::vector<vb::Variant>& values) {
    list.Clear();
    for (int i = 0; i < n_items; ++i) list.AddItem(values[static_cast<std::size_t>(i)], i);
}

void BM_AddItem10000(benchmark::State& state) {
    ListForm f;
    std::vector<vb::Variant> values;
    for (const std::string& s : texts(n_items)) values.emplace_back(s);
    // The first pass clears an empty list; each later pass also pays for dropping the 10,000 items
    // before it.
    for (auto _ : state) refill(*f.list, values);
    benchmark::DoNotOptimize(f.list->ListCount());
}
BENCHMARK(BM_AddItem10000)->Unit(benchmark::kMillisecond);

void BM_FindFirstContains10000(benchmark::State& state) {
    ListForm f;
    std::vector<std::string> t = texts(n_items);
    // The only match is put last, so a search from the start has to go through all the items. It
    // differs from the searched text in case, in the accented letter too, so a plain byte
    // comparison would not find it.
    t.back() = "Fornecedor Última Parcela";
    for (const std::string& s : t) f.list->AddItem(vb::Variant(s));
    for (auto _ : state) benchmark::DoNotOptimize(f.list->FindFirst("última parc"));
}
BENCHMARK(BM_FindFirstContains10000)->Unit(benchmark::kMillisecond);

void BM_Order10000(benchmark::State& state) {
    ListForm f;
    std::vector<vb::Variant> values;
    for (const std::string& s : texts(n_items)) values.emplace_back(s);
    for (auto _ : state) {
        // Refilling brings back the unsorted order outside the timing; without it, every pass
        // after the first would sort a list already in order.
        state.PauseTiming();
        refill(*f.list, values);
        state.ResumeTiming();
        f.list->Order();
    }
}
BENCHMARK(BM_Order10000)->Unit(benchmark::kMillisecond);

// The peer: the same texts sorted by the same comparison (texts by their bytes, which is the
// order of their characters' codes).
void BM_StdSort10000(benchmark::State& state) {
    const std::vector<std::string> t = texts(n_items);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh unsorted copy for each pass, for the same reason as the refill in BM_Order10000,
        // and likewise not timed.
        std::vector<std::string> copy = t;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdSort10000)->Unit(benchmark::kMillisecond);

// 20 items (the bar shows), the third current: Refresh redraws the 8 visible rows.
void BM_Redraw8Rows(benchmark::State& state) {
    ListForm f;
    for (const std::string& s : texts(20)) f.list->AddItem(vb::Variant(s));
    f.list->ListIndex(2);
    for (auto _ : state) f.list->Refresh();
}
BENCHMARK(BM_Redraw8Rows)->Unit(benchmark::kMicrosecond);

void BM_Redraw8Rows_DirectCalls(benchmark::State& state) {
    ListForm f;
    const std::vector<std::string> t = texts(20);
    for (const std::string& s : t) f.list->AddItem(vb::Variant(s));
    f.list->ListIndex(2);
    // The list is built here too, so that the direct calls draw on its own surface and leave room
    // for its real scroll bar.
    win::HDC dc = f.list->surface()->hDC();
    // These repeat the list's geometry by hand and must follow any change in ListForm or in the
    // theme's row height.
    const int w = 200, h = 169, rh = 21, bar = f.list->scroll_bar()->Width();
    win::HBRUSH back = win::CreateSolidBrush(win::GetSysColor(5));
    auto gradient = [&](win::RECT r, win::COLORREF a, win::COLORREF b, win::ULONG mode) {
        win::TRIVERTEX v[2];
        v[0].x = r.left, v[0].y = r.top, v[1].x = r.right, v[1].y = r.bottom;
        // A COLORREF holds red in its low byte, while TRIVERTEX wants each channel in the high
        // byte of 16 bits. 0xFDE6CF becomes red 0xCF00, green 0xE600 and blue 0xFD00.
        v[0].Red = static_cast<win::COLOR16>((a & 0xFF) << 8), v[0].Green = static_cast<win::COLOR16>(a & 0xFF00),
        v[0].Blue = static_cast<win::COLOR16>((a >> 8) & 0xFF00);
        v[1].Red = static_cast<win::COLOR16>((b & 0xFF) << 8), v[1].Green = static_cast<win::COLOR16>(b & 0xFF00),
        v[1].Blue = static_cast<win::COLOR16>((b >> 8) & 0xFF00);
        // The mesh names the two vertices by index: 0 is the upper left corner, 1 the lower right.
        win::GRADIENT_RECT g{0, 1};
        win::GradientFill(dc, v, 2, &g, 1, mode);
    };
    const win::UINT flags = win::DT_SINGLELINE | win::DT_VCENTER | win::DT_WORD_ELLIPSIS;
    for (auto _ : state) {
        win::RECT all{0, 0, w, h};
        win::FillRect(dc, &all, back);
        // Stripes go on rows 0, 2, 4 and 6. Both ends have the same colour, so the result is flat,
        // but the cost is still that of a gradient call.
        for (int r = 0; r < 8; r += 2) gradient({0, r * rh, w, r * rh + rh}, 0xF9F9F9, 0xF9F9F9, win::GRADIENT_FILL_RECT_H);
        for (int r = 0; r < 8; ++r) {
            // Painted after the stripes and before the row's text, since each step covers what
            // lies under it. For row 2 it spans y from 44 to 62.
            if (r == 2) gradient({2, r * rh + 2, w - (bar + 1), r * rh + rh - 1}, 0xFDE6CF, 0xFDE6CF, win::GRADIENT_FILL_RECT_V);
            win::SetTextColor(dc, r == 2 ? 0x4080 : 0);
            win::RECT tr{4, r * rh, w - (bar + 2), r * rh + rh};
            pelisk::DrawTextAuto(dc, t[static_cast<std::size_t>(r)], static_cast<int>(t[static_cast<std::size_t>(r)].size()), tr, flags);
        }
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0xE7A665);
        win::HGDIOBJ old = win::SelectObject(dc, pen);
        // With the null brush RoundRect draws only the outline; a filling brush would cover the
        // selected row's text. The rectangle is the one the selection gradient filled.
        win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
        win::RoundRect(dc, 2, 2 * rh + 2, w - (bar + 1), 3 * rh - 1, 0, 0);
        // The old objects go back into the device context before the pen is deleted, as a pen must
        // not be deleted while selected.
        win::SelectObject(dc, old_brush);
        win::SelectObject(dc, old);
        win::DeleteObject(pen);
        win::HPEN border = win::CreatePen(win::PS_SOLID, 1, 0xDBC9BA);
        old = win::SelectObject(dc, border);
        // LineTo leaves out its end point, but each line starts where the last one stopped, so the
        // four together close the border.
        win::MoveToEx(dc, 0, 0, nullptr);
        win::LineTo(dc, w - 1, 0);
        win::LineTo(dc, w - 1, h - 1);
        win::LineTo(dc, 0, h - 1);
        win::LineTo(dc, 0, 0);
        win::SelectObject(dc, old);
        win::DeleteObject(border);
    }
    // The brush was only passed to FillRect, never selected, so it can be deleted directly.
    win::DeleteObject(back);
}
BENCHMARK(BM_Redraw8Rows_DirectCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
