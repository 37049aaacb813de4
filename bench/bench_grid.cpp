// The data grid, 8 columns on a 1024 x 768 grid (about 38 rows on a page):
// - 100,000 AddItem rows between Redraw False and True, against a loop that splits the same
//   texts at TAB and reads each with ParseNumber (what AddItem must do at least); the heap
//   taken per row is reported as bytes_per_row;
// - one page repaint of a 100,000-row grid and of a 100-row grid, against the same fills,
//   clips, DrawText calls and lines made directly on the same surface;
// - 100,000 CellForeColor lets with 1,000 distinct colours.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/base/locale.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "ratio_reporter.h"

namespace {

constexpr int n_rows = 100000;

struct GridForm {
    vb::LocaleScope locale{vb::Locale::brazil()};
    com::Ref<vb::Form> form;
    pelisk::USFlexGrid* grid = nullptr;
    GridForm() {
        win::testing::reset_window_manager();
        pelisk::USFlexGrid::register_class();
        std::string text =
            "PeliskForm 1\nBegin Form FBench\n ClientWidth = 15360\n ClientHeight = 11520\n"
            " Begin USFlexGrid grd\n  Left = 0\n  Top = 0\n  Width = 15360\n  Height = 11520\n"
            "  HeaderFormatString = \"Data;1200;4;2;;;4;0;0;-1;0|Conta;2200;4;0;;;4;0;0;-1;0|"
            "Histórico;2600;4;0;;;4;0;0;-1;0|Categoria;1800;4;0;;;4;0;0;-1;0|Valor;1300;6;1;;;4;0;0;-1;0|"
            "Saldo;1300;6;1;;;4;0;0;-1;0|Doc;1000;4;0;;;4;0;0;-1;0|Pago;700;5;3;;;4;0;0;-1;0\"\n"
            " End\nEnd\n";
        auto path = std::filesystem::temp_directory_path() / ("bench_grid_" + std::to_string(::getpid()) + ".form");
        std::ofstream(path, std::ios::binary) << text;
        form = com::make_ref<vb::Form>();
        form->form_file(path.string());
        form->Show();
        win::testing::pump();
        std::filesystem::remove(path);
        grid = static_cast<pelisk::USFlexGrid*>(&form->controls().Item("grd"));
    }
    ~GridForm() {
        form->Unload();
        win::testing::reset_window_manager();
    }
};

// Rows as the registers show them: 8 short texts.
std::vector<std::string> row_texts(int n) {
    static const char* accounts[] = {"Banco A", "Carteira", "Cartão", "Poupança"};
    static const char* notes[] = {"Mercado", "Aluguel", "Energia", "Salário", "Água"};
    std::mt19937 rng(22);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string s = std::to_string(1 + rng() % 28) + "/0" + std::to_string(1 + rng() % 9) + "/2024\t";
        s += accounts[rng() % 4];
        s += '\t';
        s += notes[rng() % 5];
        s += "\tCasa\t";
        s += std::to_string(rng() % 5000) + "," + std::to_string(10 + rng() % 90) + "\t";
        s += std::to_string(rng() % 90000) + ",00\t" + std::to_string(rng() % 1000) + "\t" + (rng() % 2 ? "1" : "0");
        out.push_back(std::move(s));
    }
    return out;
}

void fill(pelisk::USFlexGrid& g, const std::vector<std::string>& rows) {
    g.Clear();
    g.Redraw(false);
    for (const std::string& r : rows) g.AddItem(r);
    g.Redraw(true);
}

void BM_AddItem100000(benchmark::State& state) {
    GridForm f;
    const auto rows = row_texts(n_rows);
    for (auto _ : state) fill(*f.grid, rows);
    // The heap one row takes, cells and row record included.
    f.grid->Clear();
    const std::size_t before = mallinfo2().uordblks;
    fill(*f.grid, rows);
    const std::size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_row"] = static_cast<double>(after - before) / n_rows;
}
BENCHMARK(BM_AddItem100000)->Unit(benchmark::kMillisecond);

// The baseline: the same texts split at TAB and each read with ParseNumber, kept as strings.
void BM_AddItem100000_SplitAndParse(benchmark::State& state) {
    vb::LocaleScope locale{vb::Locale::brazil()};
    const auto rows = row_texts(n_rows);
    std::vector<std::string> cells;
    for (auto _ : state) {
        cells.clear();
        double total = 0;
        for (const std::string& r : rows) {
            std::size_t start = 0;
            for (;;) {
                std::size_t tab = r.find('\t', start);
                std::string_view t = std::string_view(r).substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                cells.emplace_back(t);
                total += pelisk::grid::ParseNumber(t);
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_AddItem100000_SplitAndParse)->Unit(benchmark::kMillisecond);

void page_repaint(benchmark::State& state, int rows) {
    GridForm f;
    fill(*f.grid, row_texts(rows));
    f.grid->RowColSet(3, 1);
    f.grid->scroll_to(1, rows / 2 > 40 ? rows / 2 : 0);
    for (auto _ : state) f.grid->paint();
}
void BM_PageRepaint_100000Rows(benchmark::State& state) { page_repaint(state, n_rows); }
void BM_PageRepaint_100Rows(benchmark::State& state) { page_repaint(state, 100); }
BENCHMARK(BM_PageRepaint_100000Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageRepaint_100Rows)->Unit(benchmark::kMicrosecond);

// The same page drawn directly: background, header gradients, one band fill, eight clipped
// texts and a line per row, the column lines, the focus rectangle.
void BM_PageRepaint_DirectCalls(benchmark::State& state) {
    GridForm f;
    const auto rows = row_texts(40);
    fill(*f.grid, rows);
    win::HDC dc = f.grid->hDC();
    const int w = 1024, h = 768, rh = f.grid->default_row_height(), top = f.grid->rows_top();
    std::vector<int> widths;
    for (int c = 0; c < 8; ++c) widths.push_back(f.grid->column_pixel_width(c));
    win::HRGN clip = win::CreateRectRgn(0, 0, 0, 0);
    win::HFONT font = win::CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    std::vector<std::vector<std::string>> cells;
    for (const std::string& r : rows) {
        std::vector<std::string> c;
        std::size_t start = 0;
        for (;;) {
            std::size_t tab = r.find('\t', start);
            c.push_back(r.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        cells.push_back(c);
    }
    auto fill_rect = [&](win::RECT r, win::COLORREF c) {
        win::HBRUSH b = win::CreateSolidBrush(c);
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
    };
    auto line = [&](int x1, int y1, int x2, int y2, win::COLORREF c) {
        win::HPEN p = win::CreatePen(win::PS_SOLID, 1, c);
        win::HGDIOBJ old = win::SelectObject(dc, p);
        win::MoveToEx(dc, x1, y1, nullptr);
        win::LineTo(dc, x2, y2);
        win::SelectObject(dc, old);
        win::DeleteObject(p);
    };
    for (auto _ : state) {
        fill_rect({0, 0, w, h}, 0xFFFFFF);
        win::HGDIOBJ old_font = win::SelectObject(dc, font);
        int x = 0;
        for (int c = 0; c < 8; ++c) {
            fill_rect({x, 0, x + widths[static_cast<std::size_t>(c)], top}, 0xF9F3EF);
            line(x, top - 1, x + widths[static_cast<std::size_t>(c)], top - 1, 0xF7EADF);
            x += widths[static_cast<std::size_t>(c)];
        }
        int y = top;
        for (int r = 0; r < 38; ++r) {
            fill_rect({0, y + 1, x, y + rh + 1}, r % 2 ? 0xF9F9F9 : 0xFFFFFF);
            int cx = 0;
            for (int c = 0; c < 8; ++c) {
                const int cw = widths[static_cast<std::size_t>(c)];
                win::SetRectRgn(clip, cx, y, cx + cw, y + rh);
                win::SelectClipRgn(dc, clip);
                win::RECT tr{cx + 3, y, cx + cw - 3, y + rh};
                const std::string& s = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                pelisk::DrawTextAuto(dc, s, static_cast<int>(s.size()), tr,
                                     win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX | win::DT_WORD_ELLIPSIS);
                cx += cw;
            }
            win::SelectClipRgn(dc, win::HRGN{});
            line(0, y, x, y, 0xF7EADF);
            y += rh;
        }
        int lx = 0;
        for (int c = 0; c <= 8; ++c) {
            line(lx, top, lx, y, 0xF7EADF);
            if (c < 8) lx += widths[static_cast<std::size_t>(c)];
        }
        win::RECT focus{1, top + 3 * rh + 1, x, top + 4 * rh};
        win::DrawFocusRect(dc, &focus);
        win::SelectObject(dc, old_font);
    }
    win::DeleteObject(clip);
    win::DeleteObject(font);
}
BENCHMARK(BM_PageRepaint_DirectCalls)->Unit(benchmark::kMicrosecond);

void BM_CellForeColor100000(benchmark::State& state) {
    GridForm f;
    fill(*f.grid, row_texts(n_rows));
    f.grid->Redraw(false);
    std::uint32_t k = 0;
    for (auto _ : state) {
        for (int r = 0; r < n_rows; ++r) f.grid->CellForeColor(r, 4, (k++ % 1000) * 0x010203u);
    }
    f.grid->Redraw(true);
}
BENCHMARK(BM_CellForeColor100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int rc = run_benchmarks(argc, argv, reporter);
    auto print = [&](const char* what, const std::string& ours, const std::string& peer) {
        const double r = RatioReporter::ratio(reporter.by_name, ours, peer);
        if (r > 0) std::printf("%s: %.2fx\n", what, r);
    };
    print("AddItem against split and parse", "BM_AddItem100000", "BM_AddItem100000_SplitAndParse");
    print("page repaint of 100,000 rows against direct calls", "BM_PageRepaint_100000Rows", "BM_PageRepaint_DirectCalls");
    print("page repaint of 100,000 rows against 100 rows", "BM_PageRepaint_100000Rows", "BM_PageRepaint_100Rows");
    return rc;
}
