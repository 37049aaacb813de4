#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <tuple>

#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/gdi/font_match.h"
#include "platform/report/language.h"
#include "platform/report/layout.h"
#include "platform/report/print.h"
#include "platform/report/render.h"
#include "platform/report/report_testing.h"
#include "platform/report/template.h"

namespace fs = std::filesystem;
using namespace report;

namespace {

using report::testing::command_output;
bool have(const char* tool) { return report::testing::have_tool(tool); }

fs::path temp_dir() {
    fs::path d = fs::temp_directory_path() / ("report_test_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// Amounts grouped by account, 5 mm a row on an A4 page with 10 mm margins.
const char* kGrouped = R"T(report
page size=A4 margin=10
font face="Arial" size=9
data connection=ADODB query=Consulta
band kind=pageheader height=20
text name=Linha1 x=0 y=0 w=190 h=8 size=12 bold=1 "EMPRESA"
band kind=columnheader height=6
text x=0 y=0 w=100 h=6 bold=1 "Histórico"
band kind=groupheader key=C_CONTA height=7
text x=0 y=0 w=190 h=7 bold=1 "Conta: [C_CONTA]"
band kind=detail height=5
text x=0 y=0 w=20 h=5 "[COUNT]"
text x=20 y=0 w=100 h=5 "[C_HISTORICO]"
text x=150 y=0 w=40 h=5 align=right format="#,##0.00" sign=C_VALOR negative=#800000 "[C_VALOR]"
band kind=groupfooter key=C_CONTA height=6
text x=0 y=0 w=150 h=6 "Subtotal ([COUNT] lançamentos)"
text x=150 y=0 w=40 h=6 align=right sign=C_VALOR negative=#800000 "[SUM(C_VALOR)]"
band kind=summary height=8
text x=0 y=0 w=150 h=8 bold=1 "Total geral"
text x=150 y=0 w=40 h=8 align=right bold=1 "[SUM(C_VALOR)]"
band kind=pagefooter height=6
text x=0 y=0 w=190 h=6 align=right "Página [PAGE] de [PAGES]"
)T";

Rows grouped_rows(int a, int b) {
    Rows r;
    r.columns = {"C_CONTA", "C_HISTORICO", "C_VALOR"};
    for (int i = 0; i < a; ++i) r.values.push_back({vb::Variant("Banco"), vb::Variant("Item " + std::to_string(i)), vb::Variant(1.25)});
    for (int i = 0; i < b; ++i) r.values.push_back({vb::Variant("Caixa"), vb::Variant("Saque " + std::to_string(i)), vb::Variant(-1000.5)});
    return r;
}

std::vector<std::string> texts(const Document& d, std::size_t page) {
    std::vector<std::string> out;
    for (const auto& it : d.pages[page].items)
        if (it.kind == ObjectKind::Text) out.push_back(d.text(it, page));
    return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(ReportTemplate, BadTextNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"", "arquivo vazio"},
        {"page size=A4\n", "linha 1"},
        {"report\nband kind=detail height=5\ntext x=0 \"[C_X\"\n", "linha 3"},
        {"report\nband kind=detail height=5\ntext x=abc\n", "x=abc"},
        {"report\ntext x=0\n", "fora de uma faixa"},
        {"report\nband kind=groupheader height=5\n", "key="},
        {"report\nband kind=groupfooter key=A height=5\n", "sem cabeçalho"},
        {"report\nband kind=detail height=5\ntext color=red\n", "#RRGGBB"},
        {"report\nband kind=detail height=5\nwidget x=1\n", "widget"},
        {"report\nband kind=detail height=5\ntext name=A\ntext name=A\n", "repetido"},
        {"report\nband kind=detail height=5\ntext name=Total\nband kind=summary height=5\nline name=tOTAL\n", "repetido \"tOTAL\""},
        {"report\nband kind=detail height=5\ntext \"[SUM(a b)]\"\n", "[SUM(a b)]"},
        {"report\nband kind=detail height=5\ntext x=1 \"unterminated\n", "aspas"},
    };
    for (const auto& c : cases) {
        try {
            parse_template(c.text, "Relatórios/X.fr3");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find(c.expect), std::string::npos) << e.description();
            EXPECT_NE(e.description().find("Relatórios/X.fr3"), std::string::npos) << e.description();
        }
    }
}

TEST(ReportTemplate, ManyNamedObjectsReadInLinearTime) {
    // A template from anywhere may hold a great many named objects; telling a repeated name
    // must not compare each with all before it.
    const int objects = 100000;
    std::string text = "report\nband kind=detail height=5\n";
    for (int i = 0; i < objects; ++i) text += "text name=Objeto" + std::to_string(i) + " w=10 h=5 \"x\"\n";
    auto outcome = vb::testing::run_capped(
        [&] {
            Template t = parse_template(text, "muitos.fr3");
            return t.bands.at(0).objects.size() == std::size_t(objects) && t.find("OBJETO99999") ? 0 : 1;
        },
        std::size_t(768) << 20, 8);
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

TEST(ReportTemplate, FieldsAndEscapes) {
    auto p = parse_pieces("a [[b] [C_X] [sum(C_Y)] [Count] [PAGE]/[PAGES] [DATE]", "f", 1);
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0].text, "a [b] ");
    EXPECT_EQ(p[1].kind, Piece::Kind::Column);
    EXPECT_EQ(p[3].kind, Piece::Kind::Sum);
    EXPECT_EQ(p[3].text, "C_Y");
    EXPECT_EQ(p[5].kind, Piece::Kind::Count);
    EXPECT_EQ(p[7].kind, Piece::Kind::Page);
    EXPECT_EQ(p[9].kind, Piece::Kind::Pages);
}

// A count with its noun agrees with it: one row is "1 lançamento", none or many "lançamentos".
TEST(ReportLayout, ACountWithItsNounAgreesWithIt) {
    std::string texto = kGrouped;
    auto trocar = [&](const std::string& de, const std::string& para) { texto.replace(texto.find(de), de.size(), para); };
    trocar("\"Subtotal ([COUNT] lançamentos)\"", "\"Subtotal ([COUNT lançamento|lançamentos])\"");
    trocar("\"Total geral\"", "\"Total geral ([COUNT lançamento|lançamentos])\"");
    const Template t = parse_template(texto, "g.fr3");
    struct Caso {
        int banco, caixa;
        std::vector<std::string> esperados;
    };
    for (const Caso& c : {Caso{1, 2, {"Subtotal (1 lançamento)", "Subtotal (2 lançamentos)", "Total geral (3 lançamentos)"}},
                          Caso{1, 0, {"Subtotal (1 lançamento)", "Total geral (1 lançamento)"}},
                          Caso{0, 0, {"Total geral (0 lançamentos)"}}}) {
        SCOPED_TRACE(std::to_string(c.banco) + "/" + std::to_string(c.caixa));
        const Document d = lay_out(t, grouped_rows(c.banco, c.caixa));
        const auto tx = texts(d, 0);
        for (const std::string& e : c.esperados) EXPECT_TRUE(contains(tx, e)) << e;
    }
    // A noun pair that is not one is a typing mistake, named with its line.
    for (const char* errado : {"[COUNT lançamento]", "[COUNT |lançamentos]", "[COUNT lançamento|]", "[COUNT a|b|c]"})
        EXPECT_THROW(parse_pieces(errado, "f", 1), vb::Error) << errado;
}

TEST(ReportLayout, GroupsSumsCountsAndPageNumbers) {
    Template t = parse_template(kGrouped, "g.fr3");
    Document d = lay_out(t, grouped_rows(3, 2));
    ASSERT_EQ(d.pages.size(), 1u);
    auto tx = texts(d, 0);
    EXPECT_TRUE(contains(tx, "Conta: Banco"));
    EXPECT_TRUE(contains(tx, "Conta: Caixa"));
    EXPECT_TRUE(contains(tx, "Subtotal (3 lançamentos)"));
    EXPECT_TRUE(contains(tx, "Subtotal (2 lançamentos)"));
    EXPECT_TRUE(contains(tx, "3,75"));
    EXPECT_TRUE(contains(tx, "-2.001,00"));
    EXPECT_TRUE(contains(tx, "-1.997,25"));  // 3.75 - 2001
    EXPECT_TRUE(contains(tx, "Página 1 de 1"));
    // Detail counts restart in each group; negative amounts in their colour.
    int saw_two = 0;
    for (const auto& it : d.pages[0].items) {
        if (it.text == "2") ++saw_two;
        if (it.text == "-1.000,50") EXPECT_EQ(it.color, 0x800000);
        if (it.text == "1,25") EXPECT_EQ(it.color, 0);
    }
    EXPECT_EQ(saw_two, 2);
}

TEST(ReportLayout, APathFooterClosesEachParentOverAllItsRows) {
    const Template t = parse_template(R"T(report
band kind=groupheader key=C_TIPO height=5
text x=0 y=0 w=190 h=5 "Tipo [C_TIPO]"
band kind=groupheader key=C_CAT height=5
text x=0 y=0 w=190 h=5 "Categoria: [C_CAT]"
band kind=detail height=5
text x=0 y=0 w=190 h=5 "[C_VALOR]"
band kind=groupfooter key=C_CAT path=": " height=5
text x=0 y=0 w=190 h=5 "Subtotal de [C_CAT] ([COUNT]) [SUM(C_VALOR)]"
band kind=groupfooter key=C_TIPO height=5
text x=0 y=0 w=190 h=5 "Total [C_TIPO] [SUM(C_VALOR)]"
band kind=summary height=5
text x=0 y=0 w=190 h=5 "Geral [SUM(C_VALOR)]"
)T",
                                      "p.fr3");
    Rows r;
    r.columns = {"C_TIPO", "C_CAT", "C_VALOR"};
    // In the tree's order: a parent with rows of its own, one without, a path that only
    // begins like another ("Casa Nova"), and the same paths again in the next outer group.
    for (auto [tipo, cat, valor] : std::vector<std::tuple<const char*, const char*, double>>{
             {"D", "Casa", 1},            {"D", "Casa: Aluguel", 10},  {"D", "Casa: Contas: Luz", 100},
             {"D", "Casa: Contas: Luz", 200}, {"D", "Casa Nova", 5}, {"R", "Casa: Aluguel", 7}})
        r.values.push_back({vb::Variant(tipo), vb::Variant(cat), vb::Variant(valor)});
    const Document d = lay_out(t, r);
    std::vector<std::string> rodapes;
    for (const std::string& s : texts(d, 0))
        if (s.starts_with("Subtotal") || s.starts_with("Total") || s.starts_with("Geral")) rodapes.push_back(s);
    EXPECT_EQ(rodapes, (std::vector<std::string>{
                           "Subtotal de Casa: Aluguel (1) 10,00", "Subtotal de Casa: Contas: Luz (2) 300,00",
                           "Subtotal de Casa: Contas (2) 300,00", "Subtotal de Casa (4) 311,00",
                           "Subtotal de Casa Nova (1) 5,00", "Total D 316,00", "Subtotal de Casa: Aluguel (1) 7,00",
                           "Subtotal de Casa (1) 7,00", "Total R 7,00", "Geral 323,00"}));
    // path= belongs to group footers only.
    EXPECT_THROW(parse_template("report\nband kind=groupheader key=C_X path=\": \" height=5\n", "h.fr3"), vb::Error);
}

TEST(ReportLayout, SumsAreExactAtAnySize) {
    const char* tpl = R"T(report
band kind=detail height=5
text x=0 y=0 w=40 h=5 format="#,##0.00" "[C_VALOR]"
band kind=summary height=8
text x=0 y=0 w=60 h=8 sign=C_VALOR negative=#800000 positive=#0000FF "[SUM(C_VALOR)]"
)T";
    Template t = parse_template(tpl, "s.fr3");
    struct Case {
        std::vector<vb::Variant> values;
        const char* total;
        int colour;
    };
    const vb::Variant largest(vb::Currency::from_scaled(9999999999999900));  // 999.999.999.999,99
    std::vector<vb::Variant> many(20000, largest);
    many.push_back(vb::Variant(vb::Currency::from_scaled(100)));  // and one cent
    const Case cases[] = {
        // Twenty thousand of the largest amount and a cent: twenty digits, none lost.
        {many, "19.999.999.999.999.800,01", 0x0000FF},
        // Cents that cancel out: no binary noise, no colour.
        {{vb::Variant(vb::Currency::from_scaled(1000)), vb::Variant(vb::Currency::from_scaled(2000)),
          vb::Variant(vb::Currency::from_scaled(-3000))},
         "0,00", 0},
        // DECIMAL texts in the server's form beyond Currency, and doubles as they show.
        {{vb::Variant("922337203685477.58"), vb::Variant("922337203685477.58"), vb::Variant(0.1), vb::Variant(0.2)},
         "1.844.674.407.370.955,46", 0x0000FF},
        {{vb::Variant("-0.01")}, "-0,01", 0x800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        Rows r;
        r.columns = {"C_VALOR"};
        for (const auto& v : c.values) r.values.push_back({v});
        Document d = lay_out(t, r);
        const Page& last = d.pages.back();
        const Item& total = last.items.back();
        EXPECT_EQ(d.text(total, d.pages.size() - 1), c.total);
        EXPECT_EQ(total.color, c.colour);
    }
    // A DECIMAL text beyond a double's digits shows whole in its own row too.
    Rows r;
    r.columns = {"C_VALOR"};
    r.values.push_back({vb::Variant("12345678901234567.89")});
    Document d = lay_out(t, r);
    EXPECT_TRUE(contains(texts(d, 0), "12.345.678.901.234.567,89"));
}

TEST(ReportLayout, PageBreaksKeepHeadersAndFooters) {
    Template t = parse_template(kGrouped, "g.fr3");
    // Body: 297 - 20 margins - 6 footer = 271 mm; header 20 + column header 6 leaves 245 mm;
    // a group header of 7 then 5 mm a row: 47 rows fit on the first page.
    Document d = lay_out(t, grouped_rows(100, 0));
    ASSERT_EQ(d.pages.size(), 3u);
    for (std::size_t p = 0; p < d.pages.size(); ++p) {
        auto tx = texts(d, p);
        EXPECT_TRUE(contains(tx, "EMPRESA")) << p;
        EXPECT_TRUE(contains(tx, "Histórico")) << p;
        EXPECT_TRUE(contains(tx, "Página " + std::to_string(p + 1) + " de 3")) << p;
        // The footer sits at the bottom margin.
        for (const auto& it : d.pages[p].items)
            if (d.text(it, p).starts_with("Página")) EXPECT_DOUBLE_EQ(it.y, 297 - 10 - 6);
        for (const auto& it : d.pages[p].items) EXPECT_LE(it.y + it.h, 297 - 10 + 1e-9);
    }
    EXPECT_TRUE(contains(texts(d, 0), "Item 46"));
    EXPECT_FALSE(contains(texts(d, 0), "Item 47"));
    EXPECT_TRUE(contains(texts(d, 1), "Item 47"));
    EXPECT_TRUE(contains(texts(d, 2), "Total geral"));
    EXPECT_TRUE(contains(texts(d, 2), "125,00"));
}

TEST(ReportLayout, NoRowsStillGivesAPage) {
    Template t = parse_template(kGrouped, "g.fr3");
    Rows r = grouped_rows(0, 0);
    Document d = lay_out(t, r);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(contains(texts(d, 0), "0,00"));
    EXPECT_FALSE(contains(texts(d, 0), "Conta: "));
}

TEST(ReportLayout, UnknownColumnNamesFileObjectAndColumn) {
    Template t = parse_template("report\nband kind=detail height=5\ntext name=txtValor x=0 \"[C_NADA]\"\n", "Relatórios/R.fr3");
    try {
        lay_out(t, grouped_rows(1, 0));
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("Relatórios/R.fr3"), std::string::npos);
        EXPECT_NE(e.description().find("txtValor"), std::string::npos);
        EXPECT_NE(e.description().find("C_NADA"), std::string::npos);
    }
    Template g = parse_template("report\nband kind=groupheader key=C_X height=5\n", "G.fr3");
    EXPECT_THROW(lay_out(g, grouped_rows(1, 0)), vb::Error);
}

TEST(ReportRender, PictureFittedKeepingAspectAndCentred) {
    fs::path dir = temp_dir();
    // A red picture twice as wide as high, in a 40 x 40 mm box: 40 x 20 mm, centred.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png = (dir / "red.png").string();
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    Template t = parse_template("report\npage width=60 height=60 margin=10\nband kind=pageheader height=40\npicture name=picLogo x=0 y=0 w=40 h=40\n", "p");
    t.find("picLogo")->file = png;
    Document d = lay_out(t, Rows{});
    PageImage img = render_page(d, 0, 4);  // 4 px a mm
    auto red = [&](int x, int y) { return (img.at(x, y) & 0xFFFFFF) == 0xFF0000; };
    auto white = [&](int x, int y) { return (img.at(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    // Box 10..50 mm; picture 10..50 x 20..40 mm.
    EXPECT_TRUE(red(4 * 11, 4 * 21));
    EXPECT_TRUE(red(4 * 49, 4 * 39));
    EXPECT_TRUE(white(4 * 30, 4 * 19 - 1));
    EXPECT_TRUE(white(4 * 30, 4 * 41 + 1));
    EXPECT_TRUE(white(4 * 5, 4 * 30));
    fs::remove_all(dir);
}

// Arial as the report finds it, regular or bold, for drawing with cairo directly.
cairo_font_face_t* arial(bool bold) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    static cairo_font_face_t* faces[2] = {};
    if (!faces[bold]) {
        const auto& file = win::font_detail::match_font("Arial", bold ? 700 : 400, false);
        FT_Face ft = nullptr;
        FT_New_Face(library, file.path.c_str(), file.index, &ft);
        faces[bold] = cairo_ft_font_face_create_for_ft_face(ft, 0);
    }
    return faces[bold];
}

// Texts are made into glyphs through a table of each font's characters: the page shows them
// as cairo's own conversion of the whole text does, in two fonts and sizes in turn, with
// accents, signs beyond Latin-1, a character beyond the first plane, one the font lacks and
// malformed text (nothing drawn).
TEST(ReportRender, TextsLookAsCairoItselfMakesThemIntoGlyphs) {
    const std::string texts[] = {"Ação e pão: R$ 1.234,56", "€ ½ “aspas” – fim", "\xF0\x9D\x84\x9E clave", "\xE4\xB8\xAD\xE6\x96\x87",
                                 "a\xC3(b", "\xE2\x82", "sobrelongo \xC0\xAF", "x"};
    Document d;
    d.page_width = 120;
    d.page_height = 10.0 * std::size(texts);
    d.pages.emplace_back();
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        Item it;
        it.text = texts[i];
        it.face = "Arial";
        it.bold = i % 2 == 1;
        it.size = i % 2 ? 12 : 9;
        it.x = 2;
        it.y = 10.0 * i;
        it.w = 110;
        it.h = 10;
        d.pages[0].items.push_back(it);
    }
    const double ppm = 4;
    const PageImage img = render_page(d, 0, ppm);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, ppm, ppm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    for (const Item& it : d.pages[0].items) {
        // A fresh context for each text: cairo's toy text call leaves a context in error after
        // malformed text.
        cairo_t* c = cairo_create(s);
        cairo_scale(c, ppm, ppm);
        cairo_set_font_options(c, o);
        cairo_set_font_face(c, arial(it.bold));
        cairo_set_font_size(c, it.size * 25.4 / 72.0);
        cairo_font_extents_t fe;
        cairo_font_extents(c, &fe);
        cairo_set_source_rgb(c, 0, 0, 0);
        cairo_move_to(c, it.x, it.y + (it.h - (fe.ascent + fe.descent)) / 2 + fe.ascent);
        cairo_show_text(c, it.text.c_str());
        cairo_destroy(c);
    }
    cairo_font_options_destroy(o);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    int differing = 0, inked = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint32_t want = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
            differing += img.at(x, y) != want;
            inked += (want & 0xFF) < 128;
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(differing, 0);
}

TEST(ReportRender, PdfCarriesTheTextsInPortuguese) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    fs::path dir = temp_dir();
    Template t = parse_template(kGrouped, "g.fr3");
    Document d = lay_out(t, grouped_rows(3, 2));
    std::string path = (dir / "out.pdf").string();
    ASSERT_TRUE(write_pdf(d, path));
    std::string text = command_output("pdftotext -layout '" + path + "' -");
    for (const char* s : {"EMPRESA", "Histórico", "Conta: Banco", "Subtotal (3 lançamentos)", "-2.001,00", "-1.997,25",
                          "Total geral", "Página 1 de 1"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    std::string info = command_output("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89"), std::string::npos) << info;
    fs::remove_all(dir);
}

// Rows whose contact and category run out of their boxes into the next column, over three
// pages: the file carries every text whole, as its text always came out of it
// (testdata/overflowing_columns.txt), and shows each only inside its own box.
TEST(ReportRender, PdfOfTextsRunningOutOfTheirBoxesKeepsTheirTextAndCutsThemAtTheBox) {
    if (!have("pdftotext") || !have("pdftoppm")) GTEST_SKIP() << "poppler's tools missing";
    const char* src = std::getenv("PELISK_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "PELISK_SOURCE_DIR not set";
    const Template t = parse_template(R"T(report
page size=A4 margin=10
font face="Arial" size=8
band kind=pageheader height=10
text x=0 y=0 w=190 h=8 size=12 bold=1 "Demonstrativo"
band kind=detail height=5
text x=0 y=0 w=17 h=5 "[C_DATA]"
text x=17 y=0 w=27 h=5 "[C_CONTATO]"
text x=50 y=0 w=23 h=5 "[C_CATEGORIA]"
text x=73 y=0 w=8 h=5 align=center "[C_PAGO]"
text x=100 y=0 w=22 h=5 align=right format="#,##0.00" sign=C_VALOR positive=#1F329C negative=#800000 "[C_VALOR]"
band kind=pagefooter height=7
line x=0 y=0.5 w=190 h=0 width=0.2
text x=140 y=1.5 w=50 h=5 size=7 align=right "Página [PAGE] de [PAGES]"
)T",
                                      "colunas.fr3");
    Rows rows;
    rows.columns = {"C_DATA", "C_CONTATO", "C_CATEGORIA", "C_PAGO", "C_VALOR"};
    for (int i = 0; i < 130; ++i)
        rows.values.push_back({vb::Variant("0" + std::to_string(1 + i % 9) + "/03/2023"),
                               vb::Variant(i % 3 ? "Fornecedora de materiais " + std::to_string(i) : "Posto " + std::to_string(i)),
                               vb::Variant(i % 2 ? "Despesas gerais " + std::to_string(i) : "Serviços"),
                               vb::Variant(i % 5 ? "Sim" : "Não"), vb::Variant(vb::Currency{(i % 4 ? -1 : 1) * (i * 7919 + 150) * 100LL})});
    const Document d = lay_out(t, rows);
    ASSERT_EQ(d.pages.size(), 3u);
    const fs::path dir = temp_dir();
    const std::string path = (dir / "colunas.pdf").string();
    ASSERT_TRUE(write_pdf(d, path));

    std::ifstream in(std::string(src) + "/platform/report/testdata/overflowing_columns.txt", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(command_output("pdftotext '" + path + "' -"), expected);

    // The first page at 10 pixels a millimetre: a contact's ink stops at its box's right edge
    // (17 + 27 mm, the margin of 10 mm besides), though its text runs on past the gap of 6 mm
    // before the category.
    ASSERT_EQ(std::system(("pdftoppm -r 254 -f 1 -l 1 -gray '" + path + "' '" + (dir / "p").string() + "'").c_str()), 0);
    std::ifstream pgm(dir / "p-1.pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    pgm >> magic >> w >> h >> max;
    pgm.get();
    std::string px((std::istreambuf_iterator<char>(pgm)), std::istreambuf_iterator<char>());
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * h);
    auto ink_in = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += static_cast<unsigned char>(px[static_cast<std::size_t>(y) * w + x]) < 128;
        return n;
    };
    // The second row ("Fornecedora de materiais 1", "Despesas gerais 1"): 25 mm down.
    const int top = 10 * (10 + 10 + 5), bottom = top + 50;
    EXPECT_GT(ink_in(10 * 27, 10 * 54, top, bottom), 200);
    EXPECT_EQ(ink_in(10 * 54, 10 * 60, top, bottom), 0);
    EXPECT_GT(ink_in(10 * 60, 10 * 83, top, bottom), 200);
    fs::remove_all(dir);
}

namespace {

// One text in a box of its own on a small page.
Document one_text(const std::string& text, Align align, double w, double h, bool bold = false, double size = 8) {
    Document d;
    d.page_width = 80;
    d.page_height = 20;
    d.pages.emplace_back();
    Item it;
    it.text = text;
    it.face = "Arial";
    it.size = size;
    it.bold = bold;
    it.align = align;
    it.x = 10;
    it.y = 5;
    it.w = w;
    it.h = h;
    d.pages[0].items.push_back(it);
    return d;
}

// The ink of a page image: its bounding box in pixels (empty when none).
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};
Ink ink_of(const PageImage& img) {
    Ink k;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if ((img.at(x, y) & 0xFF) < 160) {
                k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
            }
    return k;
}

}  // namespace

// Amounts and dates larger than their boxes: the file and the preview show them whole, in the
// same face at a smaller size, inside their box and aligned as designed; a cut would have
// shown "9.999.999.999,99" for -999.999.999.999,99 (right-aligned, cut at the left).
TEST(ReportRender, NumbersRunningOutOfTheirBoxesAreDrawnSmallerNeverCut) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    struct Case {
        std::string text;
        Align align;
        double w, h;
        bool bold;
    } cases[] = {
        {"-999.999.999.999,99", Align::Right, 22, 5, false},
        {"-999.999.999.999,99", Align::Right, 24, 5, true},
        {"-1.999.999.999.999,98", Align::Right, 22, 5, true},
        {"31/12/9999", Align::Left, 10, 5, false},
        {"R$ -1.234.567,89", Align::Center, 12, 5, false},
        {"12:34:56", Align::Left, 20, 1.5, false},  // too low a box
    };
    const fs::path dir = temp_dir();
    const double ppm = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.w) + " x " + std::to_string(c.h) + " mm");
        const Document d = one_text(c.text, c.align, c.w, c.h, c.bold);
        // What the box itself holds in the file: pdftotext reads a box's area only.
        const std::string pdf = (dir / "n.pdf").string();
        ASSERT_TRUE(write_pdf(d, pdf));
        const double dpi = 720, px = dpi / 25.4;
        char crop[200];
        std::snprintf(crop, sizeof crop, "pdftotext -r %g -x %d -y %d -W %d -H %d '%s' -", dpi, static_cast<int>(10 * px),
                      static_cast<int>(5 * px), static_cast<int>(c.w * px), static_cast<int>(c.h * px), pdf.c_str());
        std::string read = command_output(crop);
        while (!read.empty() && std::isspace(static_cast<unsigned char>(read.back()))) read.pop_back();
        // (pdftotext takes a character by its whole line's height: a box lower than that is
        // judged by its ink below.)
        if (c.h >= 5) EXPECT_EQ(read, c.text);
        // The preview: the ink inside the box, touching its edge on the side of its alignment
        // (a number drawn as large as its box allows, not smaller).
        const Ink k = ink_of(render_page(d, 0, ppm));
        ASSERT_TRUE(k.any());
        EXPECT_GE(k.left, 10 * ppm - 1);
        EXPECT_LE(k.right, (10 + c.w) * ppm);
        EXPECT_GE(k.top, 5 * ppm - 1);
        EXPECT_LE(k.bottom, (5 + c.h) * ppm);
        const Ink wide = ink_of(render_page(one_text(c.text, c.align, 60, 5, c.bold), 0, ppm));
        if (c.h >= 5) {
            EXPECT_GT(k.right - k.left, (c.w - 1) * ppm);
            EXPECT_LT(k.bottom - k.top, wide.bottom - wide.top);
        } else {
            EXPECT_GT(k.bottom - k.top, (c.h - 0.5) * ppm);
        }
    }
    // A number that fits is drawn exactly as before: the same pixels as in a wider box
    // ending at the same place.
    const PageImage fits = render_page(one_text("-12.345.678,00", Align::Right, 22, 5), 0, ppm);
    Document moved = one_text("-12.345.678,00", Align::Right, 40, 5);
    moved.pages[0].items[0].x = 10 - 18;
    EXPECT_EQ(fits.pixels, render_page(moved, 0, ppm).pixels);
    fs::remove_all(dir);
}

// A box too thin or too low for a number even at the smallest size step (a tenth of a point)
// never shows part of it: the number is drawn whole at that size where a fitted one stands, a
// hair past the box's edge, and reads back whole from there. A cut drew the number at its
// own size and showed a sliver of a digit across the box's height.
TEST(ReportRender, NumbersInBoxesTooSmallForAnySizeAreDrawnWholeAtTheSmallest) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    struct Case {
        std::string text;
        Align align;
        double w, h;
    } cases[] = {
        {"-999.999.999.999,99", Align::Right, 0.01, 5},
        {"31/12/9999", Align::Left, 0.01, 5},
        {"7", Align::Center, 0.01, 5},
        {"-1.234,56", Align::Right, 20, 0.005},
    };
    const fs::path dir = temp_dir();
    const double smallest = 0.1 * 25.4 / 72;  // mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.w) + " x " + std::to_string(c.h) + " mm");
        const Document d = one_text(c.text, c.align, c.w, c.h);
        // The file: one word, the whole number, within a smallest-size line of the box.
        const std::string pdf = (dir / "n.pdf").string();
        ASSERT_TRUE(write_pdf(d, pdf));
        const std::string xml = command_output("pdftotext -bbox '" + pdf + "' -");
        std::vector<std::string> words;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (std::size_t p = 0; (p = xml.find("<word ", p)) != std::string::npos; ++p) {
            ASSERT_EQ(std::sscanf(xml.c_str() + p, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &x0, &y0,
                                  &x1, &y1),
                      4);
            const std::size_t start = xml.find('>', p) + 1;
            words.push_back(xml.substr(start, xml.find("</word>", p) - start));
        }
        EXPECT_EQ(words, std::vector<std::string>{c.text});
        const double pt = kPointsPerMm, width = 30 * smallest;  // the widest number's width at that size
        if (words.size() == 1) {
            EXPECT_GE(x0, (10 - width) * pt);
            EXPECT_LE(x1, (10 + c.w + width) * pt);
            EXPECT_GE(y0, (5 - 2 * smallest) * pt);
            EXPECT_LE(y1, (5 + c.h + 2 * smallest) * pt);
        }
        // The preview: no ink but what a number of that size leaves, about the box.
        const double ppm = 50;
        const Ink k = ink_of(render_page(d, 0, ppm));
        if (k.any()) {
            EXPECT_GE(k.left, (10 - width) * ppm - 1);
            EXPECT_LE(k.right, (10 + c.w + width) * ppm + 1);
            EXPECT_LE(k.bottom - k.top, 3 * smallest * ppm + 1) << "a sliver of a digit at its own size";
        }
    }
    fs::remove_all(dir);
}

// A text of words cut at its box never shows part of a number inside it: the cut falls before
// the number (or after it, for a text cut at its left), so the page shows what the same text
// without the number shows.
TEST(ReportRender, TextsCutAtTheirBoxLeaveOutANumberTheCutWouldSplit) {
    struct Case {
        std::string text, shown;
        Align align;
        double w;
    } cases[] = {
        {"Fornecedor 1234567", "Fornecedor ", Align::Left, 20},
        {"Nota 12/03/2026 paga", "Nota ", Align::Left, 14},
        {"Parcela 1.234,56 de", "Parcela ", Align::Left, 15},
        {"1234567 Fornecedor", " Fornecedor", Align::Right, 18},
        {"Conta 12345-6", "Conta ", Align::Left, 14},
    };
    const double ppm = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PageImage cut = render_page(one_text(c.text, c.align, c.w, 5), 0, ppm);
        const PageImage without = render_page(one_text(c.shown, c.align, c.w, 5), 0, ppm);
        EXPECT_TRUE(ink_of(cut).any());
        EXPECT_EQ(cut.pixels, without.pixels);
    }
    // A cut that falls between words keeps to the box as before.
    Document words = one_text("Fornecedora de materiais", Align::Left, 24, 5);
    const Ink k = ink_of(render_page(words, 0, ppm));
    EXPECT_GT(k.right, 33 * ppm);
    EXPECT_LT(k.right, 34 * ppm);
}

TEST(ReportRender, PdfOptionsHaveTheirEffect) {
    Template t = parse_template("report\npage width=60 height=60 margin=10\nband kind=pageheader height=40\npicture name=p x=0 y=0 w=20 h=20\n", "p");
    fs::path dir = temp_dir();
    // A noisy 800 x 800 picture printed 20 mm wide: at 150 dpi it needs 119 pixels.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 800);
    unsigned char* data = cairo_image_surface_get_data(s);
    unsigned seed = 1;
    for (int i = 0; i < 800 * cairo_image_surface_get_stride(s); ++i) data[i] = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    cairo_surface_mark_dirty(s);
    std::string png = (dir / "noise.png").string();
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    t.find("p")->file = png;
    Document d = lay_out(t, Rows{});
    std::string plain = pdf_bytes(d, {});
    std::string small = pdf_bytes(d, {.compress = true});
    EXPECT_LT(small.size() * 10, plain.size());
    EXPECT_EQ(plain.substr(0, 8), "%PDF-1.5");
    EXPECT_EQ(pdf_bytes(d, {.optimise_for_printing = true}).substr(0, 8), "%PDF-1.4");
    fs::remove_all(dir);
}

TEST(ReportRender, ExportCutShortKeepsThePreviousFile) {
    fs::path dir = temp_dir();
    std::string path = (dir / "r.pdf").string();
    ASSERT_TRUE(vb::write_file_atomic(path, "previous file"));
    Template t = parse_template(kGrouped, "g.fr3");
    Document d = lay_out(t, grouped_rows(12000, 0));
    ASSERT_GT(pdf_bytes(d).size(), 250'000u);
    // Cut short within the first block written, and after some blocks went to the file.
    for (rlim_t limit : {rlim_t{2048}, rlim_t{150'000}}) {
        pid_t child = ::fork();
        if (child == 0) {
            rlimit lim{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            std::string err;
            bool ok = write_pdf(d, path, {}, &err);
            ::_exit(ok ? 0 : err.empty() ? 4 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << limit;
        EXPECT_EQ(WEXITSTATUS(status), 3) << limit;
        EXPECT_EQ(*vb::read_file_bytes(path), "previous file") << limit;
        int files = 0;
        for (auto& e : fs::directory_iterator(dir)) ++files, (void)e;
        EXPECT_EQ(files, 1) << limit;  // no temporary file left
    }
    // Without the limit the same export replaces it.
    ASSERT_TRUE(write_pdf(d, path));
    EXPECT_EQ(vb::read_file_bytes(path)->substr(0, 5), "%PDF-");
    fs::remove_all(dir);
}

TEST(ReportPrint, PageListsAndCopiesAreChecked) {
    for (const char* ok : {"", "1", "1-3", "1-3,5", " 2 , 4-4 "}) EXPECT_EQ(check_page_ranges(ok), "") << ok;
    for (const char* bad : {"0", "3-1", "a", "1,", ",1", "1--2", "-2", "1;2"}) EXPECT_NE(check_page_ranges(bad), "") << bad;
    PrintJob j;
    j.copies = 0;
    EXPECT_FALSE(print_pdf(j).ok);
    j.copies = 1;
    j.pages = "x";
    EXPECT_FALSE(print_pdf(j).ok);
}

TEST(ReportPrint, NoServerGivesAClearMessageWithoutHanging) {
    // A server address where nothing listens.
    ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    auto start = std::chrono::steady_clock::now();
    PrintJob j;
    j.pdf = "%PDF-1.4";
    PrintResult r = print_pdf(j, std::chrono::milliseconds(1500));
    std::string msg;
    auto printers = list_printers(&msg, std::chrono::milliseconds(1500));
    ::unsetenv("CUPS_SERVER");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("CUPS"), std::string::npos) << r.message;
    EXPECT_TRUE(printers.empty());
    EXPECT_NE(msg.find("CUPS"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
}

TEST(ReportPrint, TheHookTakesTheJob) {
    std::vector<PrintJob> jobs;
    set_print_hook([&](const PrintJob& j) {
        jobs.push_back(j);
        return PrintResult{true, 7, {}};
    });
    PrintJob j{"Sala", "Relatório", 2, "1-2", "%PDF-1.5 ..."};
    PrintResult r = print_pdf(j);
    set_print_hook(nullptr);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.job_id, 7);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Sala");
    EXPECT_EQ(jobs[0].copies, 2);
    EXPECT_EQ(jobs[0].pages, "1-2");
}

namespace {

// Each group header shows its group's row count: the groups end where a key at their level
// or further out changes.
TEST(ReportLayout, NestedGroupsEndWhereTheirKeysChange) {
    Template t = parse_template("report\nband kind=groupheader key=A height=5\ntext x=0 y=0 w=50 h=5 \"A [A] [COUNT]\"\n"
                                "band kind=groupheader key=B height=5\ntext x=0 y=0 w=50 h=5 \"B [B] [COUNT]\"\n"
                                "band kind=groupheader key=C height=5\ntext x=0 y=0 w=50 h=5 \"C [C] [COUNT]\"\n",
                                "n.fr3");
    Rows r;
    r.columns = {"A", "B", "C"};
    for (auto [a, b, c] : {std::tuple{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 2}, {2, 2, 2}})
        r.values.push_back({vb::Variant(a), vb::Variant(b), vb::Variant(c)});
    Document d = lay_out(t, r);
    EXPECT_EQ(texts(d, 0), (std::vector<std::string>{"A 1 4", "B 1 3", "C 1 2", "C 2 1", "B 2 1", "C 2 1", "A 2 2",
                                                     "B 2 2", "C 2 2"}));
}

// A thousand group levels over a thousand rows, each row opening every level, lay out in
// time linear in the levels (a child process with a time limit: the quadratic layout took
// many times the limit).
TEST(ReportLayout, ManyGroupLevelsLayOutInLinearTime) {
    const int levels = 1000, rows = 1000;
    std::string text = "report\n";
    for (int g = 0; g < levels; ++g) text += "band kind=groupheader key=K" + std::to_string(g) + " height=0\n";
    for (int g = 0; g < levels; ++g) text += "band kind=groupfooter key=K" + std::to_string(g) + " height=0\n";
    text += "band kind=detail height=1\ntext x=0 y=0 w=20 h=1 \"[K0]\"\n";
    auto outcome = vb::testing::run_capped(
        [&] {
            Template t = parse_template(text, "niveis.fr3");
            Rows r;
            for (int g = 0; g < levels; ++g) r.columns.push_back("K" + std::to_string(g));
            for (int i = 0; i < rows; ++i) r.values.emplace_back(static_cast<std::size_t>(levels), vb::Variant(i));
            Document d = lay_out(t, r);
            return d.text(d.pages.back().items.back(), d.pages.size() - 1) == std::to_string(rows - 1) ? 0 : 1;
        },
        std::size_t(768) << 20, 8);
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}

fs::path red_png(const fs::path& dir) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    fs::path png = dir / "red.png";
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    return png;
}

// Pages taller than cairo's 32,767 pixels at the preview's zoom are drawn whole (in tiles),
// pictures at their bottom included; one too large for the preview's image is refused with
// the engine's error naming the template and the line of its page. Each case in a capped
// child: the unchecked surface crashed.
TEST(ReportRender, PagesTallerThanCairosLimitAreDrawnInTiles) {
    fs::path dir = temp_dir();
    const fs::path png = red_png(dir);
    struct Case {
        double width, height;
        int zoom;
    } cases[] = {{210, 10000, 100}, {210, 2900, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const std::string text = "report\npage width=" + std::to_string(int(c.width)) + " height=" +
                                 std::to_string(int(c.height)) + " margin=10\nband kind=pageheader height=" +
                                 std::to_string(int(c.height) - 30) + "\npicture name=p x=0 y=" +
                                 std::to_string(int(c.height) - 40) + " w=10 h=10\n";
        auto outcome = vb::testing::run_capped(
            [&] {
                Template t = parse_template(text, "alto.fr3");
                t.find("p")->file = png.string();
                Document d = lay_out(t, Rows{});
                const double ppm = 96.0 / 25.4 * c.zoom / 100.0;
                PageImage img = render_page(d, 0, ppm);
                if (img.height != std::lround(c.height * ppm)) return 1;
                const int px = static_cast<int>(15 * ppm), py = static_cast<int>((c.height - 25) * ppm);
                if ((img.at(px, py) & 0xFFFFFF) != 0xFF0000) return 2;  // the picture, near the bottom
                if ((img.at(px, img.height / 2) & 0xFFFFFF) != 0xFFFFFF) return 3;
                return 0;
            },
            std::size_t(1) << 30, 60);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
    }
    Template t = parse_template("report\n\npage width=210 height=10000 margin=10\n", "Relatórios/Rolo.fr3");
    Document d = lay_out(t, Rows{});
    try {
        render_page(d, 0, 96.0 / 25.4 * 3);
        ADD_FAILURE() << "drawn";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 31037);
        EXPECT_NE(e.description().find("\"Relatórios/Rolo.fr3\", linha 3"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(page_fits(d, 96.0 / 25.4 * 3));
    EXPECT_TRUE(page_fits(d, 96.0 / 25.4));
    fs::remove_all(dir);
}

// The engine's language file is read from a regular file only: a pipe or a device loads
// nothing and keeps the texts.
TEST(ReportLanguage, SpecialFilesAreNoLanguageFiles) {
    fs::path dir = temp_dir();
    const fs::path fifo = dir / "brazil.frc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo.string()}) {
        auto outcome = vb::testing::run_capped([&] { return load_language(file) ? 1 : 0; }, std::size_t(256) << 20, 20);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << file << ": " << outcome.describe();
    }
    fs::remove_all(dir);
}

// A pipe nobody writes to, or a device that never ends, given as a picture draws nothing and
// neither blocks nor reads without end.
TEST(ReportRender, SpecialFilesAsPicturesDrawNothing) {
    fs::path dir = temp_dir();
    const fs::path fifo = dir / "cano.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {std::string("/dev/zero"), fifo.string()}) {
        auto outcome = vb::testing::run_capped(
            [&] {
                Template t = parse_template(
                    "report\npage width=60 height=60 margin=10\nband kind=pageheader height=40\npicture name=p x=0 y=0 w=40 h=40\n", "p");
                t.find("p")->file = file;
                Document d = lay_out(t, Rows{});
                PageImage img = render_page(d, 0, 4);
                pdf_bytes(d);
                return (img.at(4 * 30, 4 * 30) & 0xFFFFFF) == 0xFFFFFF ? 0 : 1;
            },
            std::size_t(512) << 20, 20);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << file << ": " << outcome.describe();
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A summary's chart of the paths of C_CAT (parents closed over everything under them), of
// first-level bars in blue and those under them in orange.
const char* kChartOfPaths = R"T(report
page width=120 height=200 margin=10
band kind=detail height=5
text x=0 y=0 w=100 h=5 "[C_CAT] [C_VALOR]"
band kind=summary height=90
chart name=Grafico x=0 y=5 w=100 h=80 key=C_CAT value=C_VALOR path=": " color=#0000FF fill=#FF8000 "PAIS*FILHAS"
)T";

Rows rows_of_paths() {
    Rows r;
    r.columns = {"C_CAT", "C_VALOR"};
    // In the tree's order: a parent with rows of its own, one without (Contas), a path that only
    // begins like another ("Casa Nova"), a row of no category, amounts in cents.
    for (auto [cat, valor] : std::vector<std::pair<vb::Variant, const char*>>{
             {vb::Variant("Casa"), "1.10"},
             {vb::Variant("Casa: Aluguel"), "10.00"},
             {vb::Variant("Casa: Contas: Luz"), "100.05"},
             {vb::Variant("Casa: Contas: Luz"), "200.00"},
             {vb::Variant("Casa Nova"), "5.00"},
             {vb::Variant(vb::NullValue{}), "0.30"}})
        r.values.push_back({cat, vb::Variant(std::string(valor))});
    return r;
}

const Item* chart_item(const Document& d) {
    for (const Page& p : d.pages)
        for (const Item& it : p.items)
            if (it.kind == ObjectKind::Chart) return &it;
    return nullptr;
}

}  // namespace

TEST(ReportLayout, ASummarysChartHasABarForEachPathAndEachPathAboveItOfTheSumOfAllUnderIt) {
    const Document d = lay_out(parse_template(kChartOfPaths, "g.fr3"), rows_of_paths());
    const Item* it = chart_item(d);
    ASSERT_NE(it, nullptr);
    ASSERT_TRUE(it->chart);
    const chart::Chart& c = *it->chart;
    EXPECT_EQ(c.labels, (std::vector<std::string>{"Casa", "Aluguel", "Contas", "Luz", "Casa Nova", ""}));
    ASSERT_EQ(c.series.size(), 2u);
    EXPECT_EQ(c.series[0].name, "PAIS");
    EXPECT_EQ(c.series[1].name, "FILHAS");
    EXPECT_EQ(c.series[0].color, win::RGB(0, 0, 0xFF));
    EXPECT_EQ(c.series[1].color, win::RGB(0xFF, 0x80, 0));
    const std::vector<double> pais{311.15, 0, 0, 0, 5, 0.3}, filhas{0, 10, 300.05, 300.05, 0, 0};
    for (std::size_t i = 0; i < pais.size(); ++i) {
        EXPECT_DOUBLE_EQ(c.series[0].values[i], pais[i]) << c.labels[i];
        EXPECT_DOUBLE_EQ(c.series[1].values[i], filhas[i]) << c.labels[i];
    }
    EXPECT_DOUBLE_EQ(c.axis_max, 311.15);
}

TEST(ReportTemplate, AChartBelongsToTheSummaryAndNamesColumnsTheRowsHave) {
    const std::string head = "report\nband kind=summary height=50\n";
    for (const char* bad : {"chart x=0 y=0 w=10 h=10 value=C_VALOR\n", "chart x=0 y=0 w=10 h=10 key=C_CAT\n",
                            "chart x=0 y=0 w=10 h=10 key=C_CAT value=C_VALOR fill=azul\n"})
        EXPECT_THROW(parse_template(head + bad, "c.fr3"), vb::Error) << bad;
    EXPECT_THROW(parse_template("report\nband kind=detail height=5\nchart x=0 y=0 w=10 h=10 key=C_CAT value=C_VALOR\n", "c.fr3"),
                 vb::Error);
    const Template t = parse_template(head + "chart x=0 y=0 w=10 h=10 key=C_CAT value=C_OUTRO\n", "c.fr3");
    Rows r = rows_of_paths();
    try {
        lay_out(t, r);
        ADD_FAILURE() << "a chart of a column the rows lack was laid out";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("C_OUTRO"), std::string::npos) << e.description();
    }
}

// The chart is drawn into its box on the page (and so in the PDF): its first-level bars in
// their colour, the tallest the whole of Casa; nothing of it outside the box.
TEST(ReportRender, ASummarysChartIsDrawnInItsBox) {
    const Document d = lay_out(parse_template(kChartOfPaths, "g.fr3"), rows_of_paths());
    const Item* it = chart_item(d);
    ASSERT_NE(it, nullptr);
    const double ppm = 4;
    PageImage img = render_page(d, 0, ppm);
    auto inside = [&](int x, int y) {
        return x >= it->x * ppm && x < (it->x + it->w) * ppm && y >= it->y * ppm && y < (it->y + it->h) * ppm;
    };
    int azul = 0, laranja = 0, fora = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint32_t p = img.at(x, y) & 0xFFFFFF;
            if (p != 0x0000FF && p != 0xFF8000) continue;
            (inside(x, y) ? (p == 0x0000FF ? azul : laranja) : fora)++;
        }
    // Casa's bar alone is about two thirds of the plot high and a bar wide: many pixels.
    EXPECT_GT(azul, 200);
    EXPECT_GT(laranja, 200);
    EXPECT_EQ(fora, 0);
    EXPECT_NE(pdf_bytes(d).find("/Image"), std::string::npos);
}
