// The data grid, 8 columns on a 1024 x 768 grid (about 38 rows on a page):
// - 100,000 AddItem rows between Redraw False and True, against a loop that splits the same
//   texts at TAB and reads each with ParseNumber (what AddItem must do at least); the heap
//   taken per row is reported as bytes_per_row;
// - one page repaint of a 100,000-row grid and of a 100-row grid, against the same fills,
//   clips, DrawText calls and lines made directly on the same surface;
// - 100,000 CellForeColor lets with 1,000 distinct colours;
// - sorting 100,000 rows by a numeric, a text, a Boolean and a mostly empty date column,
//   against std::sort of the same keys computed beforehand with the same comparison;
// - a wheel notch (scroll and repaint) against the page repaint alone;
// - FilterOn and FindItem over every row;
// - the CSV export against a plain buffered loop writing the same bytes;
// - sizing the date's and the amount's columns of 26,600 open rows against the long way.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/base/convert.h"
#include "platform/base/locale.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "ratio_reporter.h"

namespace {

constexpr int n_rows = 100000;

// A form holding one grid "grd" of the given size and properties (its columns among them).
struct GridForm {
    vb::LocaleScope locale{vb::Locale::brazil()};
    com::Ref<vb::Form> form;
    pelisk::USFlexGrid* grid = nullptr;
    explicit GridForm(const std::string& properties =
                          "  HeaderFormatString = \"Data;1200;4;2;;;4;0;0;-1;0|Conta;2200;4;0;;;4;0;0;-1;0|"
                          "Histórico;2600;4;0;;;4;0;0;-1;0|Categoria;1800;4;0;;;4;0;0;-1;0|Valor;1300;6;1;;;4;0;0;-1;0|"
                          "Saldo;1300;6;1;;;4;0;0;-1;0|Doc;1000;4;0;;;4;0;0;-1;0|Pago;700;5;3;;;4;0;0;-1;0\"\n",
                      int height = 11520) {
        win::testing::reset_window_manager();
        pelisk::USFlexGrid::register_class();
        const std::string h = std::to_string(height);
        std::string text = "PeliskForm 1\nBegin Form FBench\n ClientWidth = 15360\n ClientHeight = " + h +
                           "\n Begin USFlexGrid grd\n  Left = 0\n  Top = 0\n  Width = 15360\n  Height = " + h + "\n" +
                           properties + " End\nEnd\n";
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

// The list of open rows of the main window at 500,000 entries: 26,600 rows, a due date with
// its weekday ("09/05/2027 - Qui") over six years and a bold amount in "#,##0.00", the totals
// line shown. Sizing the date's and the amount's columns as the window does after each
// refresh, against the long way: each row's text formatted and measured in its font.
constexpr int n_open_rows = 26600;

struct OpenRowsForm : GridForm {
    OpenRowsForm()
        : GridForm("  HeaderFormatString = \"Vencimento;2000;5;0;;;4;0;0;-1;0|Conta;2000;5;0;;;4;0;0;-1;0|"
                   "Cliente/Fornecedor;4000;5;0;;;4;0;0;-1;0|Categoria;2160;5;0;;;4;0;0;-1;0|"
                   "Valor;1700;5;1;#,##0.00;;4;0;0;-1;0\"\n"
                   "  TotalLineShow = True\n  Font = Font(Name=\"Verdana\", Size=8.25)\n",
                   9000) {
        static const char* days[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
        std::mt19937 rng(105);
        grid->Redraw(false);
        for (int i = 0; i < n_open_rows; ++i) {
            const unsigned day = rng() % 28, month = rng() % 12, year = 2022 + rng() % 6;
            char date[32];
            std::snprintf(date, sizeof date, "%02u/%02u/%u - %s", day + 1, month + 1, year, days[(day + month * 3 + year) % 7]);
            const std::string amount = (rng() % 8 == 0 ? "-" : "") + std::to_string(rng() % 40000) + "," +
                                       std::to_string(10 + rng() % 90);
            const std::int32_t r = grid->AddItem(std::string(date) + "\tBanco A\tMercado\tCasa: Aluguel\t" + amount);
            grid->CellFontBold(r, 4, true);
        }
        grid->Redraw(true);
    }
};

void BM_AutoSizeOpenRows(benchmark::State& state) {
    OpenRowsForm f;
    for (auto _ : state) {
        f.grid->SetColumnWidthAutoSize(0);
        f.grid->SetColumnWidthAutoSize(4);
    }
}
BENCHMARK(BM_AutoSizeOpenRows)->Unit(benchmark::kMillisecond);

void BM_AutoSizeOpenRows_LongWay(benchmark::State& state) {
    OpenRowsForm f;
    pelisk::USFlexGrid& g = *f.grid;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    auto regular = com::make_ref<com::Font>("Verdana", 8.25, false, false);
    auto bold = com::make_ref<com::Font>("Verdana", 8.25, true, false);
    for (auto _ : state) {
        for (const int c : {0, 4}) {
            const vb::Variant format(g.ColFormat(c));
            int widest = 0;
            for (std::int32_t r = 0; r < g.ListCount(); ++r) {
                win::HGDIOBJ before = win::SelectObject(dc, g.CellFontBold(r, c) ? bold->handle() : regular->handle());
                win::RECT rc{0, 0, 0, 0};
                win::DrawText(dc, pelisk::SafeFormat(vb::Variant(g.CellText(r, c)), format, 1, 1), -1, &rc, 0x400 | 0x800 | 0x20);
                win::SelectObject(dc, before);
                widest = std::max(widest, static_cast<int>(rc.right));
            }
            benchmark::DoNotOptimize(widest);
        }
    }
    win::DeleteDC(dc);
}
BENCHMARK(BM_AutoSizeOpenRows_LongWay)->Unit(benchmark::kMillisecond);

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


// ---- sorting, scrolling, searching and export of 100,000 rows --------------------------------------

// A 100,000-row grid whose columns are a number, a text, a check mark and a date that is
// mostly empty, each sorted ascending from the stored order.
const std::vector<std::string>& sort_rows() {
    static const std::vector<std::string> rows = [] {
        std::mt19937 rng(23);
        static const char* names[] = {"Mercado", "aluguel", "Energia", "salário", "Água", "Condomínio", "Internet"};
        std::vector<std::string> out;
        for (int i = 0; i < n_rows; ++i) {
            std::string date = rng() % 10 == 0 ? std::to_string(1 + rng() % 28) + "/0" + std::to_string(1 + rng() % 9) + "/2024" : "";
            out.push_back(std::to_string(rng() % 50000) + "," + std::to_string(rng() % 100) + "\t" + names[rng() % 7] +
                          std::to_string(rng() % 300) + "\t" + (rng() % 3 ? "False" : "True") + "\t" + date +
                          "\ta\tb\tc\td");
        }
        return out;
    }();
    return rows;
}

struct SortForm : GridForm {
    SortForm() {
        grid->ClearAll();
        grid->AddColumn("Valor", 1300, 6, 1);
        grid->AddColumn("Texto", 2000, 4, 0);
        grid->AddColumn("Pago", 700, 5, 3);
        grid->AddColumn("Data", 1200, 4, 2);
        for (int c = 0; c < 4; ++c) grid->AddColumn("x" + std::to_string(c), 1000);
        fill(*grid, sort_rows());
        // The sort alone, as the peer sorts: the page repaint that follows is measured above.
        grid->Redraw(false);
    }
};

void BM_Sort(benchmark::State& state) {
    SortForm f;
    const int col = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.grid->Sort(col, 0);  // back to the stored order
        state.ResumeTiming();
        f.grid->Sort(col, 1);
    }
}
BENCHMARK(BM_Sort)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The peer: std::sort of the same rows by keys computed beforehand, with the same comparison.
void BM_Sort_StdSortOfKeys(benchmark::State& state) {
    vb::LocaleScope locale{vb::Locale::brazil()};
    const int col = static_cast<int>(state.range(0));
    const auto& rows = sort_rows();
    std::vector<std::string> texts;
    for (const std::string& r : rows) {
        std::size_t start = 0;
        for (int k = 0; k < col; ++k) start = r.find('\t', start) + 1;
        texts.push_back(r.substr(start, r.find('\t', start) - start));
    }
    std::vector<double> number;
    std::vector<std::optional<vb::Date>> date;
    for (const std::string& t : texts) {
        number.push_back(col == 2 ? (pelisk::grid::ParseNumber(t) != 0 ? -1 : 0) : pelisk::grid::ParseNumber(t));
        date.push_back(col == 3 ? vb::parse_date(t) : std::nullopt);
    }
    std::vector<int> order(rows.size());
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        switch (col) {
            case 1:
                std::sort(order.begin(), order.end(),
                          [&](int a, int b) { return pelisk::grid::compare_text(texts[a], texts[b]) < 0; });
                break;
            case 3:
                std::sort(order.begin(), order.end(), [&](int a, int b) {
                    if (!date[b]) return false;
                    return !date[a] || date[a]->serial < date[b]->serial;
                });
                break;
            default: std::sort(order.begin(), order.end(), [&](int a, int b) { return number[a] < number[b]; });
        }
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_Sort_StdSortOfKeys)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One wheel notch as the window gets it: the scroll and its repaint.
void BM_WheelNotch_100000Rows(benchmark::State& state) {
    GridForm f;
    fill(*f.grid, row_texts(n_rows));
    f.grid->RowColSet(3, 1);
    f.grid->scroll_to(1, n_rows / 2);
    bool down = true;
    for (auto _ : state) {
        const auto delta = static_cast<std::uint16_t>(down ? -120 : 120);
        win::SendMessage(f.grid->hWnd(), win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(delta) << 16, 0);
        down = !down;
    }
}
BENCHMARK(BM_WheelNotch_100000Rows)->Unit(benchmark::kMicrosecond);

void BM_FilterOn_100000Rows(benchmark::State& state) {
    GridForm f;
    fill(*f.grid, row_texts(n_rows));
    for (auto _ : state) {
        f.grid->FilterOn("Cart", 1, pelisk::grid::SearchBeginsWith);
        state.PauseTiming();
        f.grid->FilterOff();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterOn_100000Rows)->Unit(benchmark::kMillisecond);

void BM_FindItem_100000Rows(benchmark::State& state) {
    GridForm f;
    fill(*f.grid, row_texts(n_rows));
    for (auto _ : state) benchmark::DoNotOptimize(f.grid->FindItem("inexistente", 2, pelisk::grid::SearchLike));
}
BENCHMARK(BM_FindItem_100000Rows)->Unit(benchmark::kMillisecond);

// CSV of 100,000 rows against a plain buffered loop writing the same bytes.
// A home of its own (the Desktop folder is $HOME/Desktop there), removed with the CSV files
// when the program ends: a run leaves nothing in the temporary folder.
class BenchHome {
public:
    BenchHome() : home_(std::filesystem::temp_directory_path() / ("bench_grid_home_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(home_ / "Desktop");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;
    std::filesystem::path desktop() const { return home_ / "Desktop"; }

private:
    std::filesystem::path home_;
};

std::filesystem::path desktop_for_bench() {
    static const BenchHome home;
    return home.desktop();
}

void BM_ExportGridToCsv_100000Rows(benchmark::State& state) {
    const auto dir = desktop_for_bench();
    GridForm f;
    fill(*f.grid, row_texts(n_rows));
    for (auto _ : state) f.grid->ExportGridToCsv("saldos");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "saldos.csv"));
}
BENCHMARK(BM_ExportGridToCsv_100000Rows)->Unit(benchmark::kMillisecond);

void BM_ExportGridToCsv_PlainLoop(benchmark::State& state) {
    const auto dir = desktop_for_bench();
    const auto rows = row_texts(n_rows);
    static const char* headings[] = {"Data", "Conta", "Histórico", "Categoria", "Valor", "Saldo", "Doc", "Pago"};
    for (auto _ : state) {
        const auto tmp = dir / "plain.csv.tmp";
        std::FILE* out = std::fopen(tmp.c_str(), "wb");
        std::fputs("\xEF\xBB\xBF", out);
        for (const char* h : headings) {
            std::fputs(h, out);
            std::fputc(',', out);
        }
        std::fputs("\r\n", out);
        for (const std::string& r : rows) {
            std::size_t start = 0;
            for (;;) {
                const std::size_t tab = r.find('\t', start);
                const std::string_view field = std::string_view(r).substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                if (field.find_first_of(",\"\r\n") != std::string_view::npos) {
                    std::fputc('"', out);
                    for (char c : field) {
                        if (c == '"') std::fputc('"', out);
                        std::fputc(c, out);
                    }
                    std::fputc('"', out);
                } else {
                    std::fwrite(field.data(), 1, field.size(), out);
                }
                std::fputc(',', out);
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            std::fputs("\r\n", out);
        }
        std::fflush(out);
        ::fsync(::fileno(out));
        std::fclose(out);
        std::filesystem::rename(tmp, dir / "plain.csv");
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir / "plain.csv"));
}
BENCHMARK(BM_ExportGridToCsv_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int rc = run_benchmarks(argc, argv, reporter);
    auto print = [&](const char* what, const std::string& ours, const std::string& peer) {
        const double r = RatioReporter::ratio(reporter.by_name, ours, peer);
        if (r > 0) std::printf("%s: %.2fx\n", what, r);
    };
    print("AddItem against split and parse", "BM_AddItem100000", "BM_AddItem100000_SplitAndParse");
    print("sizing the open rows' date and amount against the long way", "BM_AutoSizeOpenRows", "BM_AutoSizeOpenRows_LongWay");
    print("page repaint of 100,000 rows against direct calls", "BM_PageRepaint_100000Rows", "BM_PageRepaint_DirectCalls");
    print("page repaint of 100,000 rows against 100 rows", "BM_PageRepaint_100000Rows", "BM_PageRepaint_100Rows");
    const char* keys[] = {"numeric", "text", "Boolean", "mostly empty date"};
    for (int c = 0; c < 4; ++c)
        print((std::string("sort by a ") + keys[c] + " column against std::sort of its keys").c_str(),
              "BM_Sort/" + std::to_string(c), "BM_Sort_StdSortOfKeys/" + std::to_string(c));
    print("wheel notch against the page repaint", "BM_WheelNotch_100000Rows", "BM_PageRepaint_100000Rows");
    print("CSV export against a plain loop", "BM_ExportGridToCsv_100000Rows", "BM_ExportGridToCsv_PlainLoop");
    return rc;
}
