// The report engine: a grouped statement of 10,000 entries laid out and written as a PDF,
// against the least any PDF of those rows costs (cairo alone showing one line a row, same
// font and page); and the first preview page. The rows are in memory: the query's time is
// apart.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/format.h"
#include "platform/gdi/font_match.h"
#include "platform/report/layout.h"
#include "platform/report/render.h"
#include "platform/report/template.h"

namespace {

std::string source_dir() {
    const char* s = std::getenv("PELISK_SOURCE_DIR");
    return s ? s : PELISK_SOURCE_DIR_DEFAULT;
}

report::Rows entries(int n) {
    report::Rows r;
    r.columns = {"C_DATA", "C_NUMERO_DOCUMENTO", "C_HISTORICO", "C_CONTA", "C_CONTATO", "C_CATEGORIA", "C_CONCLUIDO", "C_VALOR"};
    const char* categorias[] = {"Aluguel", "Combustível", "Energia", "Mercado", "Salários", "Telefone", "Transporte"};
    for (int i = 0; i < n; ++i) {
        int cat = i * 7 / n;  // sorted by category, as the query orders them
        r.values.push_back({vb::Variant(vb::Date{46000.0 + i % 365}), vb::Variant("NF-" + std::to_string(i)),
                            vb::Variant("Pagamento número " + std::to_string(i) + " do mês"), vb::Variant("Banco Ômega"),
                            vb::Variant("Fornecedor " + std::to_string(i % 40)), vb::Variant(categorias[cat]),
                            vb::Variant(i % 3 != 0), vb::Variant(12.34 + i % 1000)});
    }
    return r;
}

const std::string kTemplate = "/fintaro/Relatórios/Demonstrativo de despesas agrupado por categorias.fr3";

void BM_GroupedStatementToPdf(benchmark::State& state) {
    report::Template t = report::load_template(source_dir() + kTemplate);
    report::Rows rows = entries(10000);
    std::size_t bytes = 0, pages = 0;
    for (auto _ : state) {
        report::Document d = report::lay_out(t, rows);
        std::string pdf = report::pdf_bytes(d);
        bytes = pdf.size();
        pages = d.pages.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GroupedStatementToPdf)->Unit(benchmark::kMillisecond);

cairo_status_t discard(void* closure, const unsigned char*, unsigned int length) {
    *static_cast<std::size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

// The same rows as plain lines: each row's texts (date and amount formatted as the report
// does) joined on one line, Arial 8 pt, A4 with 10 mm margins, 5 mm a line.
void BM_PlainCairoTextDump(benchmark::State& state) {
    report::Rows rows = entries(10000);
    const auto& f = win::font_detail::match_font("Arial", 400, false);
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face ft;
    FT_New_Face(lib, f.path.c_str(), f.index, &ft);
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    const double mm = report::kPointsPerMm;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        cairo_surface_t* s = cairo_pdf_surface_create_for_stream(discard, &bytes, 210 * mm, 297 * mm);
        cairo_t* cr = cairo_create(s);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, 8.0);
        double y = 10;
        for (const auto& r : rows.values) {
            std::string line = vb::Format(r[0], "dd/mm/yyyy") + "  " + r[1].to_string() + "  " + r[2].to_string() + "  " +
                               r[3].to_string() + "  " + r[4].to_string() + "  " + vb::Format(r[6], "Yes/No") + "  " +
                               vb::Format(r[7], "#,##0.00");
            if (y + 5 > 287) {
                cairo_show_page(cr);
                y = 10;
            }
            cairo_move_to(cr, 10 * mm, (y + 4) * mm);
            cairo_show_text(cr, line.c_str());
            y += 5;
        }
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    cairo_font_face_destroy(face);
}
BENCHMARK(BM_PlainCairoTextDump)->Unit(benchmark::kMillisecond);

// The layout alone, of the same report.
void BM_GroupedStatementLayout(benchmark::State& state) {
    report::Template t = report::load_template(source_dir() + kTemplate);
    report::Rows rows = entries(10000);
    for (auto _ : state) {
        report::Document d = report::lay_out(t, rows);
        benchmark::DoNotOptimize(d.pages.data());
    }
}
BENCHMARK(BM_GroupedStatementLayout)->Unit(benchmark::kMillisecond);

// What the preview needs before it shows: the layout of all pages and the first page drawn at
// 100% (96 dpi).
void BM_FirstPreviewPage(benchmark::State& state) {
    report::Template t = report::load_template(source_dir() + kTemplate);
    report::Rows rows = entries(10000);
    for (auto _ : state) {
        report::Document d = report::lay_out(t, rows);
        report::PageImage img = report::render_page(d, 0, 96.0 / 25.4);
        benchmark::DoNotOptimize(img.pixels.data());
    }
}
BENCHMARK(BM_FirstPreviewPage)->Unit(benchmark::kMillisecond);

// The statement of the program's screens ("Demonstrativo de receitas e despesas": eight texts a
// row, the amount in the colour of its sign) over a year of a user's books, at two sizes: the
// time per row should not grow with the rows.
report::Rows statement_rows(int n) {
    report::Rows r;
    r.columns = {"C_DATA", "C_NUMERO_DOCUMENTO", "C_HISTORICO", "C_CONTA", "C_CONTATO", "C_CATEGORIA", "C_CONCLUIDO",
                 "C_VALOR_DOCUMENTO"};
    // Names as the benchmarks' books have them (bench/livros_testing.h): some run out of their
    // columns and are clipped.
    const std::string contatos[] = {"Mercado ", "Cliente ", "Fornecedora de materiais ", "Posto "};
    const std::string categorias[] = {"Alimentação ", "Serviços ", "Despesas gerais "};
    for (int i = 0; i < n; ++i) {
        const int cents = (i * 7919 % 250000 + 150) * (i % 3 == 0 ? 1 : -1);
        r.values.push_back({vb::Variant(vb::Date{44927.0 + i * 365 / n}), vb::Variant("DOC " + std::to_string(i)),
                            vb::Variant("Parcela " + std::to_string(1 + i % 12) + " de 12"),
                            vb::Variant("Conta corrente " + std::to_string(1 + i % 20)),
                            vb::Variant(contatos[i % 4] + std::to_string(i % 200)),
                            vb::Variant(categorias[i % 3] + std::to_string(i % 30)), vb::Variant(i % 50 != 0),
                            vb::Variant(vb::Currency{static_cast<std::int64_t>(cents) * 100})});
    }
    return r;
}

void BM_StatementToPdf(benchmark::State& state) {
    report::Template t = report::load_template(source_dir() + "/fintaro/Relatórios/Demonstrativo de receitas e despesas.fr3");
    report::Rows rows = statement_rows(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        report::Document d = report::lay_out(t, rows);
        std::string pdf = report::pdf_bytes(d);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatementToPdf)->Arg(12000)->Arg(120000)->Unit(benchmark::kMillisecond);

// Nested group levels, each row opening every level: the layout's time grows with levels
// times rows, not with the square of the levels.
void BM_ManyGroupLevelsLayout(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0)), n = 1000;
    std::string text = "report\n";
    for (int g = 0; g < levels; ++g) text += "band kind=groupheader key=K" + std::to_string(g) + " height=0\n";
    for (int g = 0; g < levels; ++g) text += "band kind=groupfooter key=K" + std::to_string(g) + " height=0\n";
    text += "band kind=detail height=1\ntext x=0 y=0 w=20 h=1 \"[K0]\"\n";
    const report::Template t = report::parse_template(text, "niveis.fr3");
    report::Rows rows;
    for (int g = 0; g < levels; ++g) rows.columns.push_back("K" + std::to_string(g));
    for (int i = 0; i < n; ++i) rows.values.emplace_back(static_cast<std::size_t>(levels), vb::Variant(i));
    for (auto _ : state) {
        report::Document d = report::lay_out(t, rows);
        benchmark::DoNotOptimize(d.pages.data());
    }
    state.SetComplexityN(levels);
}
BENCHMARK(BM_ManyGroupLevelsLayout)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
