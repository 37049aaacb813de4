// Column fitting and sizing and the metrics pass, with the fonts pinned by the form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/grid/grid_testing.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"

namespace {

using grid_testing::GridTest;
using pelisk::USFlexGrid;

TEST_F(GridTest, ColumnsForceFitScalesTheVisibleColumns) {
    USFlexGrid& g = grid();
    g.ColumnsForceFit();
    EXPECT_FALSE(g.Redraw()) << "no columns: nothing, Redraw as it was";
    g.AddColumn("a", 1000);
    g.AddColumn("b", 2000);
    g.AddColumn("c", 3000);
    g.ColVisible(1, false);
    const float a = g.ColWidth(0), b = g.ColWidth(1), c = g.ColWidth(2);  // AddColumn stores a twip more
    const double ratio = g.VisibleWidth() / std::nearbyint(a + c);
    g.ColumnsForceFit();
    EXPECT_FLOAT_EQ(g.ColWidth(0), static_cast<float>(a * ratio));
    EXPECT_FLOAT_EQ(g.ColWidth(2), static_cast<float>(c * ratio));
    EXPECT_FLOAT_EQ(g.ColWidth(1), b) << "a hidden column keeps its width";
    EXPECT_TRUE(g.Redraw());
    EXPECT_EQ(g.column_pixel_width(0), static_cast<int>(std::nearbyint(a * ratio / 15)));
}

TEST_F(GridTest, AutoSizeMeasuresCellsInTheirOwnFont) {
    USFlexGrid& g = grid();
    g.AddColumn("Nome", 500);
    g.AddColumn("Pago", 500, 5, 3);
    g.AddColumn("Outro", 500);
    g.SetColumnWidthAutoSize(1);
    EXPECT_FLOAT_EQ(g.ColWidth(1), 480) << "a Boolean column, even without rows";
    const float before = g.ColWidth(0);
    g.SetColumnWidthAutoSize(0);
    EXPECT_FLOAT_EQ(g.ColWidth(0), before) << "no rows: unchanged";
    g.AddItem("Conta de luz\tTrue\tConta de luz");
    g.SetColumnWidthAutoSize(-1);
    const float regular = g.ColWidth(0);
    EXPECT_EQ(static_cast<int>(regular) % 15, 0);
    EXPECT_GT(regular, 15 * 15);
    EXPECT_FLOAT_EQ(g.ColWidth(2), regular);
    g.CellFontBold(0, 2, true);
    g.SetColumnWidthAutoSize(2);
    EXPECT_GT(g.ColWidth(2), regular) << "a bold cell is measured bold";
    EXPECT_FALSE(g.Font()->Bold()) << "the grid's font is unchanged";
    g.SetColumnWidthAutoSize(0);
    EXPECT_FLOAT_EQ(g.ColWidth(0), regular);
}

// Amounts whose digits differ are measured once per shape ("0.000,00") in a font whose digits
// all measure alike: the column still comes out as wide as its widest amount measured on its
// own, in each face, size and style (the cells' own) a list uses.
TEST_F(GridTest, AutoSizeOfAmountsIsTheirWidestMeasuredAlone) {
    const std::vector<std::string> valores = {"1111,11", "8888,88", "-7,5",   "0,5",  "1000",
                                              "-9999,99", "4040,4", "123456", "11,1", "-1234567,89"};
    const struct {
        const char* nome;
        double tamanho;
        bool negrito, italico;
    } fontes[] = {{"Tahoma", 8.25, false, false}, {"Tahoma", 8.25, true, false}, {"Verdana", 8.25, false, true},
                  {"Arial", 9, true, true},       {"Times New Roman", 11, false, false},
                  {"Courier New", 10, false, false}, {"MS Sans Serif", 8.25, true, false},
                  // Digits of many widths: each amount measured as it is.
                  {"D050000L", 10, false, false}};
    win::HDC dc = win::CreateCompatibleDC(0);
    for (const auto& f : fontes) {
        USFlexGrid& g = grid();
        com::Ref<com::Font> fonte = g.Font();
        fonte->Name(f.nome);
        fonte->Size(f.tamanho);
        g.Font(fonte);
        g.AddColumn("Valor", 500, 6, 1, "#,##0.00");
        for (const std::string& v : valores) {
            const std::int32_t r = g.AddItem(v);
            g.CellFontBold(r, 0, f.negrito);
            g.CellFontItalic(r, 0, f.italico);
        }
        auto medida = com::make_ref<com::Font>(f.nome, f.tamanho, f.negrito, f.italico);
        win::HGDIOBJ antes = win::SelectObject(dc, medida->handle());
        int mais_larga = 0;
        for (const std::string& v : valores) {
            win::RECT r{0, 0, 0, 0};
            win::DrawText(dc, pelisk::SafeFormat(vb::Variant(v), vb::Variant("#,##0.00")), -1, &r, 0x400 | 0x800 | 0x20);
            mais_larga = std::max(mais_larga, static_cast<int>(r.right));
        }
        win::SelectObject(dc, antes);
        g.SetColumnWidthAutoSize(0);
        EXPECT_FLOAT_EQ(g.ColWidth(0), (15.0f + mais_larga) * 15.0f) << f.nome << (f.negrito ? " bold" : "")
                                                                      << (f.italico ? " italic" : "");
    }
    win::DeleteDC(dc);
}

// Rows as the main window's list of open rows holds them (a due date with its weekday, an
// amount from the server, bold or not, some repeated, some rounding up a digit under the
// picture, zeros and negatives for the sections): each column comes out as wide as the widest
// of its cells formatted and measured one by one in the cell's own font, under each picture.
TEST_F(GridTest, AutoSizeOfListRowsIsTheWidestOfEachCellFormattedAndMeasuredAlone) {
    std::vector<std::pair<std::string, bool>> linhas;  // text, bold
    static const char* dias[] = {"Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "Sáb"};
    static const char* bordas[] = {"9999,995", "-9999,995", "0", "0,004", "-0,004", "99,999", "12345678,9", "7"};
    std::uint32_t x = 106;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        const std::uint32_t r = x >> 8;
        char data[32];
        std::snprintf(data, sizeof data, "%02u/%02u/%u - %s", 1 + r % 28, 1 + r / 28 % 12, 2022 + r / 336 % 6,
                      dias[r % 7]);
        std::string valor = i % 9 == 0 ? bordas[i / 9 % 8]
                                       : (r % 5 == 0 ? "-" : "") + std::to_string(r % 100000 / (1 + i % 7)) + "," +
                                             std::to_string(10 + r % 90);
        linhas.push_back({std::string(data) + "\t" + valor, r % 3 != 0});
    }
    const struct {
        const char* nome;
        double tamanho;
    } fontes[] = {{"Verdana", 8.25}, {"Tahoma", 8.25}, {"Times New Roman", 11}, {"D050000L", 10}};
    const char* formatos[] = {"#,##0.00", "#,##0.00;(#,##0.00)", "0;-0;\"zero\"", "0.0#", ""};
    USFlexGrid& g = grid();
    g.AddColumn("Vencimento", 500);
    g.AddColumn("Valor", 500, 6, 1);
    win::HDC dc = win::CreateCompatibleDC(0);
    for (const auto& f : fontes) {
        // The rows written in the grid's font, as a window's list is.
        com::Ref<com::Font> fonte = g.Font();
        fonte->Name(f.nome);
        fonte->Size(f.tamanho);
        g.Font(fonte);
        g.Clear();
        for (const auto& [texto, negrito] : linhas) {
            const std::int32_t r = g.AddItem(texto);
            g.CellFontBold(r, 1, negrito);
        }
        for (const char* formato : formatos) {
            g.ColFormat(1, formato);
            for (std::int32_t c = 0; c < 2; ++c) {
                int mais_larga = 0;
                for (std::int32_t r = 0; r < g.ListCount(); ++r) {
                    auto medida = com::make_ref<com::Font>(f.nome, f.tamanho, g.CellFontBold(r, c), false);
                    win::HGDIOBJ antes = win::SelectObject(dc, medida->handle());
                    win::RECT rc{0, 0, 0, 0};
                    const std::string texto = pelisk::SafeFormat(vb::Variant(g.CellText(r, c)), vb::Variant(g.ColFormat(c)));
                    win::DrawText(dc, texto, -1, &rc, 0x400 | 0x800 | 0x20);
                    win::SelectObject(dc, antes);
                    mais_larga = std::max(mais_larga, static_cast<int>(rc.right));
                }
                g.SetColumnWidthAutoSize(c);
                EXPECT_FLOAT_EQ(g.ColWidth(c), (15.0f + mais_larga) * 15.0f)
                    << f.nome << " column " << c << " under '" << formato << "'";
            }
        }
    }
    win::DeleteDC(dc);
}

TEST_F(GridTest, MetricsPass) {
    USFlexGrid& g = grid();
    struct Case {
        std::int32_t before;  // DefaultRowHeight before the pass
        bool check_boxes;
        std::int32_t box, indent;
    };
    const Case cases[] = {{20, true, 16, 18}, {14, true, 10, 12}, {20, false, 16, 3}};
    for (const Case& c : cases) {
        g.RowCheckBoxes(c.check_boxes);
        g.default_row_height(c.before);
        g.recalc_metrics();
        EXPECT_EQ(g.check_box_size(), c.box) << c.before;
        EXPECT_EQ(g.text_indent(), c.indent) << c.before;
        EXPECT_EQ(g.check_indent(), c.indent) << c.before;
    }
    // DefaultRowHeight from MinRowHeight, raised to the header text height, plus the offsets;
    // the pass gives the same answer however often it runs.
    g.MinVerticalOffset(1);
    g.MinRowHeight(240);
    const int expected = std::max(16, g.header_text_height()) + 2 + 2;
    EXPECT_EQ(g.default_row_height(), expected);
    g.recalc_metrics();
    g.recalc_metrics();
    EXPECT_EQ(g.default_row_height(), expected);
    g.default_row_height(0);
    g.recalc_metrics();
    EXPECT_EQ(g.default_row_height(), expected) << "0 derives it again";
    // The header band: one line of th gives th + th / 3 when small, 2 th otherwise.
    g.ColumnHeaderLines(1);
    const int th = g.header_text_height();
    EXPECT_EQ(g.rows_top(), static_cast<int>(std::nearbyint(th + th / 3.0)));
    g.ColumnHeaderSmall(false);
    EXPECT_EQ(g.rows_top(), 2 * th);
    g.ColumnHeaders(false);
    EXPECT_EQ(g.rows_top(), 0);
    g.Caption("Saldos");
    EXPECT_EQ(g.rows_top(), g.CaptionHeight());
}

}  // namespace

namespace {

TEST_F(GridTest, VisibleSizesAndColumnEdges) {
    USFlexGrid& g = grid();
    struct Case {
        int height_twips, visible;
    } cases[] = {{3000, 2980}, {3015, 2990}};
    for (const Case& c : cases) {
        g.Move(0, 0, 6000, static_cast<float>(c.height_twips));
        EXPECT_EQ(g.VisibleHeight(), c.visible) << c.height_twips;
    }
    g.Move(0, 0, 3000, 3000);
    EXPECT_EQ(g.VisibleWidth(), 2980);
    // Without columns a column starts at the row numbers' edge; -1 leaves the rectangle.
    EXPECT_EQ(g.column_rect(0).left, 0);
    for (const char* h : {"a", "b", "c", "d"}) g.AddColumn(h, 1500);
    g.AddItem("1\t2\t3\t4");
    g.Redraw(true);
    ASSERT_TRUE(g.HorizontalScrollBarVisible());
    g.FreezeAtCol(0);
    g.scroll_to(0, 2);
    EXPECT_EQ(g.column_rect(1).left, -1) << "between the frozen columns and the first shown: out of view";
    EXPECT_EQ(g.column_rect(2).left, g.column_pixel_width(0));
    EXPECT_EQ(g.column_from_x(static_cast<float>(g.column_pixel_width(0) + 2)), 0) << "the slack of the frozen column";
    EXPECT_EQ(g.column_from_x(static_cast<float>(g.column_pixel_width(0) + 6)), 2);
}

}  // namespace
