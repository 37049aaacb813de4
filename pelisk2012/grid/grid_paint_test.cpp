// What the grid draws: caption and headers, row bands, cells of each column type, lines,
// the focus rectangle and the totals line.
#include <cstdlib>

#include "pelisk2012/grid/grid_images_testing.h"
#include "pelisk2012/grid/grid_input_testing.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/com/dispatch.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/gdi/gdi.h"

namespace {

using grid_testing::GridInput;
using grid_testing::GridTest;
using pelisk::USFlexGrid;
namespace t = win::testing;

TEST_F(GridTest, EvenRowsFollowTheDrawnRowsOverFilteredOnes) {
    USFlexGrid& g = grid();
    g.Caption("Contas");
    g.AddColumn("Nome", 2000);
    g.AddColumn("Valor", 1500, 6, 1, "#,##0.00");
    g.AddColumn("Pago", 600, 5, 3);
    g.AddColumn("Progresso", 1500, 4, 4);
    for (int i = 0; i < 30; ++i)
        g.AddItem("Conta " + std::to_string(i) + "\t" + std::to_string(i * 10) + ",5\t" + (i % 2 ? "1" : "0") + "\t");
    for (int i = 0; i < 30; ++i) g.CellProgressValue(i, 3, i * 3);
    g.ShowRowNumbers(true);
    g.TotalLineShow(true);
    g.RowColSet(2, 1);
    g.Sort(1, 2);
    g.Redraw(true);
    if (const char* p = std::getenv("GRID_DUMP")) dump(g, p);
    // Every second drawn row takes the even-row colour of the Windows 8 theme.
    const int y0 = g.row_top(0, 0) + 5, y1 = g.row_top(1, 0) + 5;
    EXPECT_EQ(px(g, 120, y0), 0xFFFFFFu);
    EXPECT_EQ(px(g, 120, y1), 0xF9F9F9u);
    // Hiding row 1 makes rows 2 and 4 take it (row 2 is drawn second now).
    g.RowVisible(1, false);
    EXPECT_EQ(px(g, 120, y1), 0xF9F9F9u);
    EXPECT_EQ(px(g, 120, g.row_top(3, 0) + 5), 0xFFFFFFu);
    EXPECT_EQ(px(g, 120, g.row_top(4, 0) + 5), 0xF9F9F9u);
}

}  // namespace

namespace {

using grid_testing::FakeImage;
using grid_testing::FakeImageList;

class GridPixels : public GridInput {
protected:
    USFlexGrid& sheet(int rows = 6) {
        USFlexGrid& g = grid();
        g.AddColumn("Nome", 1500);
        g.AddColumn("Valor", 1500, 6, 1, "#,##0.00");
        g.AddColumn("Pago", 600, 5, 3);
        g.AddColumn("Progresso", 1515, 4, 4);  // 101 pixels
        for (int i = 0; i < rows; ++i)
            g.AddItem("Conta " + std::to_string(i) + "\t" + std::to_string(10 * (i + 1)) + "\t" + (i % 2 ? "True" : "False") + "\t" +
                      std::to_string(i * 25));
        g.Redraw(true);
        return g;
    }
    void save(USFlexGrid& g, const char* name) {
        if (const char* d = std::getenv("GRID_DUMP_DIR")) dump(g, std::string(d) + "/" + name + ".ppm");
    }
    // Pixels of colour `c` in a rectangle.
    int count(USFlexGrid& g, win::RECT r, win::COLORREF c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += px(g, x, y) == c ? 1 : 0;
        return n;
    }
    // The run of pixels of colour `c` along a row, from x0 rightwards.
    int run(USFlexGrid& g, int x0, int y, win::COLORREF c) {
        int n = 0;
        while (px(g, x0 + n, y) == c) ++n;
        return n;
    }
};

// A column as wide as HeadingWidth shows its heading whole: its header draws the same pixels as
// in a far wider column, and two pixels less (one is kept for rounding) end it in an ellipsis.
TEST_F(GridPixels, HeadingWidthShowsTheHeadingWhole) {
    USFlexGrid& g = grid();
    g.AddColumn("Nº documento", 3000, 4);
    g.AddColumn("Conta", 3000, 4);
    g.Redraw(true);
    const float whole = g.HeadingWidth(0);
    EXPECT_GT(whole, 60 * 15.0f);
    EXPECT_LT(whole, 120 * 15.0f);
    auto header = [&](float width) {
        g.ColWidth(0, width);
        g.Refresh();
        std::vector<win::COLORREF> out;
        const int text_end = static_cast<int>(whole / 15) - 6;  // where the heading's text area ends
        for (int y = g.caption_band_height() + 2; y < g.rows_top() - 2; ++y)
            for (int x = 0; x < text_end; ++x) out.push_back(px(g, x, y));
        return out;
    };
    const std::vector<win::COLORREF> wide = header(3000);
    EXPECT_EQ(header(whole), wide);
    EXPECT_NE(header(whole - 30), wide) << "two pixels less: the heading is cut";
}

TEST_F(GridPixels, HeaderLooksPerThemeAndState) {
    USFlexGrid& g = sheet();
    g.AllowColumnSort(true);
    const win::RECT c1 = g.column_rect(1);
    const int top = g.caption_band_height() + 1, bottom = g.rows_top(), mid = (c1.left + c1.right) / 2;
    // Normal: a vertical gradient with white lines at the left and above the bottom, and the
    // grid colour under it.
    EXPECT_EQ(px(g, c1.left, top + 5), 0xFFFFFFu) << "white line at left + 1 of the cell (which starts 1 left)";
    EXPECT_EQ(px(g, mid, bottom - 1), 0xFFFFFFu);
    EXPECT_EQ(px(g, mid, bottom), g.GridColor());
    EXPECT_EQ(px(g, mid, top), g.HeaderGradientColor1()) << "the gradient's first colour on top";
    // Hot, under the pointer: the warm fill and its three lines.
    move(g, mid, bottom - 3);
    save(g, "header_hot");
    EXPECT_EQ(g.hot_header(), 1);
    EXPECT_EQ(px(g, mid, top + 2), 0xF3F8FAu);
    EXPECT_EQ(px(g, mid, bottom - 1), 0x19B1F9u);
    EXPECT_EQ(px(g, mid, bottom - 2), 0x47C2FCu);
    EXPECT_EQ(px(g, mid, bottom - 3), 0x00A9F8u);
    // Pressed while the button is held on it.
    const win::POINT p = at(g, mid, bottom - 3);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(px(g, mid, top + 2), 0xD8E9ECu);
    t::release(p.x, p.y);
    t::pump();
    // Hover looks are off without sorting, swapping or dragging.
    g.AllowColumnSort(false);
    move(g, 5, g.rows_top() + 5);
    move(g, mid, bottom - 3);
    EXPECT_NE(px(g, mid, top + 2), 0xF3F8FAu);
    // Another theme value: the two-band look, whose hot state is framed in 0xE6C97C.
    g.AllowColumnSort(true);
    g.Theme(7);
    move(g, 5, g.rows_top() + 5);
    move(g, mid, bottom - 3);
    save(g, "header_theme7_hot");
    EXPECT_EQ(px(g, mid, g.caption_band_height()), 0xE6C97Cu) << "the frame's top";
    EXPECT_EQ(px(g, c1.right - 1, bottom - 4), 0xE6C97Cu) << "the frame's right";
}

// What the Office themes draw besides their colours: headers and caption in their gradient,
// a selection band that reaches the next row's top and fades into the background, and the
// light focus rectangle as the system's dotted one.
TEST_F(GridPixels, OfficeThemesDrawTheirOwnLooks) {
    struct Case {
        std::int32_t theme;
        win::COLORREF gradient_top, border;
    };
    const Case cases[] = {{0, 0xFEF9F4, 0xF2CEB3}, {1, 0xF8F4F1, 0xBEBEBE}, {2, 0xFDF7F2, 0xDBC9BA}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.theme);
        USFlexGrid& g = sheet();
        g.Theme(k.theme);
        g.Caption("Contas a pagar");
        g.MultiSelect(1);
        g.GridLines(0);
        g.BackColorSelected1(0xFFE0C0);
        g.BackColorSelected2(0xC08040);
        g.RowColSet(2, 1);
        g.RowSelected(4, true);
        g.Refresh();
        save(g, ("theme" + std::to_string(k.theme)).c_str());
        const bool office = k.theme != 2;
        // Caption band and headers: their gradient from its first colour, text in the
        // header colour; the border in the theme's colour.
        const int caption = g.caption_band_height();
        EXPECT_EQ(px(g, 30, 1), k.gradient_top);
        EXPECT_GT(count(g, win::RECT{0, 0, 640, caption}, g.ForeColorHeader()), 0);
        const win::RECT c1 = g.column_rect(1);
        EXPECT_EQ(px(g, (c1.left + c1.right) / 2, caption + 1), k.gradient_top);
        EXPECT_GT(count(g, win::RECT{0, caption, 640, g.rows_top()}, g.ForeColorHeader()), 0);
        EXPECT_EQ(px(g, 0, 200), k.border);
        // Progress bars run from white at the top to the theme's bar colour at the bottom.
        {
            const win::RECT c3 = g.column_rect(3);
            const int top5 = g.row_top(5), h5 = static_cast<int>(g.RowHeight(5));
            const win::COLORREF high = px(g, c3.left + 20, top5 + 2), low = px(g, c3.left + 20, top5 + h5 - 2);
            const win::COLORREF want = g.ProgressBarColor2();
            for (int shift : {0, 8, 16}) {
                const int end = static_cast<int>((want >> shift) & 0xFF), span = 0xFF - end;
                EXPECT_LE(0xFF - static_cast<int>((high >> shift) & 0xFF), span / 4 + 2) << "near white on top";
                EXPECT_LE(std::abs(static_cast<int>((low >> shift) & 0xFF) - end), span / 4 + 2)
                    << "near the bar colour " << std::hex << want << " at the bottom";
            }
        }
        // The selected row 4 (not current): a vertical gradient from the selection colour to
        // the background in the Office themes, between the two selection colours otherwise;
        // the Office band also covers the next row's top line.
        const int x = c1.left + 10, y = g.row_top(4), h = static_cast<int>(g.RowHeight(4));
        const win::COLORREF top = px(g, x, y + 1), bottom = px(g, x, y + h - 1);
        EXPECT_EQ(top, office ? 0xC08040u : 0xFFE0C0u);
        if (office) {
            for (int shift : {0, 8, 16}) {
                const int t = (0xC08040 >> shift) & 0xFF, b = static_cast<int>((bottom >> shift) & 0xFF);
                EXPECT_GT(b, t + (0xFF - t) / 2) << "fades towards the white background";
                EXPECT_GE((px(g, x, y + h) >> shift) & 0xFF, (bottom >> shift) & 0xFF) << "the band's last line";
            }
            EXPECT_NE(px(g, x, y + h), px(g, x, y + h + 2)) << "not the next row's colour";
        } else {
            EXPECT_NE(px(g, x, y + h), bottom) << "the Windows 8 band ends a line higher";
        }
        // The focus rectangle of the current row 2, light style: a solid outline in the focus
        // colour in Windows 8; in the Office themes every other pixel of its edges inverted.
        const int ft = g.row_top(2) + 1;
        if (office) {
            auto edges = [&] {
                std::vector<win::COLORREF> v;
                for (int fx = x; fx < x + 20; ++fx) v.push_back(px(g, fx, ft));
                for (int fy = ft + 2; fy < ft + 8; ++fy) v.push_back(px(g, 1, fy));
                return v;
            };
            g.paint(true, true);
            const std::vector<win::COLORREF> hidden = edges();
            g.paint(true, false);
            const std::vector<win::COLORREF> shown = edges();
            // Along each edge (top, then left) the pixels alternate: inverted, kept, ...
            for (const auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 20}, {20, shown.size()}}) {
                const bool first_inverted = shown[from] != hidden[from];
                for (std::size_t i = from; i < to; ++i) {
                    const bool inverted = ((i - from) % 2 == 0) == first_inverted;
                    EXPECT_EQ(shown[i], inverted ? hidden[i] ^ 0xFFFFFFu : hidden[i]) << i;
                }
            }
        } else {
            EXPECT_EQ(px(g, x, ft), g.FocusRectColor());
            EXPECT_EQ(px(g, x + 1, ft), g.FocusRectColor());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(GridPixels, SortArrowsPointTheirWay) {
    USFlexGrid& g = sheet();
    const win::COLORREF dark = win::GetSysColor(win::COLOR_3DDKSHADOW) & 0xFFFFFF;
    const win::RECT c1 = g.column_rect(1), c0 = g.column_rect(0);
    const int x1 = c1.right - 12, x0 = c0.right - 12, y = g.caption_band_height() + 6;
    g.Sort(1, 1);  // ascending: pointing up, the wide side at the bottom
    save(g, "sort_up");
    EXPECT_EQ(run(g, x1 + 4, y, dark), 1);
    EXPECT_EQ(run(g, x1, y + 4, dark), 9);
    g.Sort(1, 2);  // descending: the wide side on top
    EXPECT_EQ(run(g, x1, y, dark), 9);
    EXPECT_EQ(run(g, x1 + 4, y + 4, dark), 1);
    // A secondary sort column carries a 6 x 3 arrow.
    g.Sort(1, 2, 0, 1);
    EXPECT_EQ(run(g, x0, y, dark), 6);
    EXPECT_EQ(run(g, x0 + 2, y + 2, dark), 2);
    // Back to the stored order: no arrow.
    g.Sort(1, 0);
    EXPECT_EQ(count(g, win::RECT{x1, y, x1 + 9, y + 5}, dark), 0);
}

TEST_F(GridPixels, RowNumbersAndTheirWidth) {
    USFlexGrid& g = sheet(9);
    g.ShowRowNumbers(true);
    g.ShowRowNumbersVary(false);
    const float nine = g.RowNumberWidth();
    EXPECT_GE(nine, 19.0f);
    const std::int32_t header_mid =
        pelisk::grid::BlendColors(static_cast<std::int32_t>(g.HeaderGradientColor1()), static_cast<std::int32_t>(g.HeaderGradientColor2()), 128);
    EXPECT_EQ(px(g, 2, g.row_top(0) + 2), static_cast<win::COLORREF>(header_mid));
    EXPECT_GT(count(g, win::RECT{0, g.row_top(0), static_cast<int>(nine), g.row_top(1)}, g.ForeColorHeader()), 0)
        << "the number in the header text colour";
    EXPECT_EQ(g.column_rect(0).left, static_cast<int>(nine) + 3 - 3) << "columns start after the numbers";
    for (int i = 0; i < 91; ++i) g.AddItem("x");
    g.Refresh();
    EXPECT_GT(g.RowNumberWidth(), nine) << "three digits need more room";
}

// A row's number is drawn in the font it was measured in, whatever font the cells of the
// row above left behind (a bold amount made "500000" too wide for its column: "500…").
TEST_F(GridPixels, RowNumbersKeepTheirFontAfterABoldCell) {
    USFlexGrid& g = sheet(3);
    g.ShowRowNumbers(true);
    g.Refresh();
    const auto numeros = [&] {
        std::vector<win::COLORREF> v;
        for (int y = g.row_top(1); y < g.row_top(2); ++y)
            for (int x = 0; x < static_cast<int>(g.RowNumberWidth()); ++x) v.push_back(px(g, x, y));
        return v;
    };
    const auto simples = numeros();
    for (int r = 0; r < 3; ++r) g.CellFontBold(r, 1, true);
    g.Refresh();
    EXPECT_TRUE(numeros() == simples);
}

TEST_F(GridPixels, FrozenColumnsAndTheDoubleLine) {
    USFlexGrid& g = sheet();
    g.Move(0, 0, 200 * 15, 300 * 15);
    g.GridLines(2);
    g.recalc_layout();
    ASSERT_TRUE(g.scroll_bar_shown(0));
    g.FreezeAtCol(0);
    g.scroll_to(0, 2);
    g.Refresh();
    save(g, "frozen");
    // Column 0 stays, column 1 is scrolled away, column 2 follows column 0.
    const int w0 = g.column_pixel_width(0);
    EXPECT_EQ(g.column_rect(2).left, w0);
    const int y = g.row_top(1) + 5;
    const win::COLORREF line = g.GridColor();
    auto line_width = [&](int x0) {
        int n = 0;
        for (int x = x0 - 3; x <= x0 + 3; ++x) n += px(g, x, y) == line ? 1 : 0;
        return n;
    };
    const int x3 = w0 + g.column_pixel_width(2);
    EXPECT_NE(px(g, 20, g.row_top(1)), line) << "vertical lines only: no row line";
    for (std::int32_t width : {1, 2}) {
        SCOPED_TRACE(width);
        g.GridLineWidth(width);
        EXPECT_EQ(line_width(x3), width);
        EXPECT_EQ(line_width(w0), 2 * width) << "the first line after the frozen columns is twice as wide";
    }
}

TEST_F(GridPixels, SelectionLooks) {
    USFlexGrid& g = sheet();
    g.MultiSelect(1);
    g.RowColSet(1, 0);
    g.RowSelected(3, true);
    const int x = g.column_rect(1).left + 10;
    auto at_row = [&](int r, int dy) { return px(g, x, g.row_top(r) + dy); };
    struct Case {
        std::int32_t style;
        bool alpha;
        win::COLORREF top, bottom;
    };
    g.BackColorSelected1(0xFFE0C0);
    g.BackColorSelected2(0xC08040);
    g.FocusRectMode(0);
    g.FocusRowHighlightStyle(0);
    EXPECT_EQ(at_row(3, 4), 0xC08040u) << "solid";
    g.FocusRowHighlightStyle(1);
    save(g, "selection_vertical");
    EXPECT_NE(at_row(3, 2), at_row(3, static_cast<int>(g.RowHeight(3)) - 3)) << "a vertical gradient";
    EXPECT_EQ(px(g, x, g.row_top(3) + 1), 0xFFE0C0u) << "from the first selection colour on top";
    // Alpha blending mixes a cell's own background with the grid's.
    g.FocusRowHighlightStyle(0);
    g.AlphaBlendSelection(true);
    g.CellBackColor(3, 0, 0x0000FF);
    const std::int32_t mixed = pelisk::grid::BlendColors(0x0000FF, 0xFFFFFF, 150);
    EXPECT_EQ(at_row(3, 4), static_cast<win::COLORREF>(mixed));
    // Single selection without the row highlight: selected rows look like the others.
    g.AlphaBlendSelection(false);
    g.MultiSelect(0);
    g.FocusRowHighlight(false);
    g.RowColSet(2, 0);
    EXPECT_EQ(at_row(2, 4), px(g, x, g.row_top(4) + 4));
}

TEST_F(GridPixels, ProgressBarsFollowTheirText) {
    USFlexGrid& g = sheet();
    g.CellText(2, 3, "50");
    g.CellProgressValue(2, 3, 50);
    g.Refresh();
    save(g, "progress");
    const win::RECT c = g.column_rect(3);
    const int x = c.left, y = g.row_top(2), h = static_cast<int>(g.RowHeight(2));
    ASSERT_EQ(c.right - c.left, 101);
    const win::COLORREF border = g.ProgressBarBorderColor();
    // The frame is closed: top, left, right and bottom edges.
    EXPECT_EQ(px(g, x + 30, y + 1), border);
    EXPECT_EQ(px(g, x + 2, y + h / 2), border);
    EXPECT_EQ(px(g, x + 100, y + h / 2), border);
    EXPECT_EQ(px(g, x + 30, y + h - 1), border);
    // The bar runs from x + 2 to x + 50 (the frame covers its first column).
    const win::COLORREF inside = px(g, x + 49, y + 3), after = px(g, x + 50, y + 3);
    EXPECT_NE(inside, after);
    EXPECT_EQ(after, px(g, x + 80, y + 3)) << "the background after the bar";
    // A text reading 0 draws the frame alone.
    EXPECT_EQ(px(g, x + 10, g.row_top(0) + 3), px(g, x + 80, g.row_top(0) + 3));
    EXPECT_EQ(px(g, x + 30, g.row_top(0) + 1), border);
}

TEST_F(GridPixels, CheckBoxesWithoutVisualStyles) {
    USFlexGrid& g = sheet();
    g.RowCheckBoxes(true);
    g.RowHeight(1, 30);
    g.RowChecked(1, true);
    g.Refresh();
    save(g, "checkboxes");
    const int y = g.row_top(1), x = static_cast<int>(g.RowNumberWidth()) + 3;
    // 14 pixels high around the middle of a 30-pixel row: from 8 below its top.
    const win::COLORREF band = px(g, x + 5, y + 4);
    EXPECT_EQ(px(g, x + 5, y + 7), band);
    EXPECT_NE(px(g, x + 5, y + 8), band) << "the box's top edge";
    EXPECT_NE(px(g, x + 5, y + 20), band) << "the box's bottom edge";
    EXPECT_EQ(px(g, x + 5, y + 23), band);
    // Checked and unchecked boxes differ inside.
    const int y0 = g.row_top(0);
    int differ = 0;
    for (int dy = 0; dy < 14; ++dy)
        for (int dx = 0; dx < 14; ++dx) differ += px(g, x + dx, y + 8 + dy) != px(g, x + dx, y0 + (static_cast<int>(g.RowHeight(0)) - 14) / 2 + dy);
    EXPECT_GT(differ, 5);
    // A Boolean cell shows its box in the middle of a centred cell.
    const win::RECT pago = g.column_rect(2);
    const int cy = g.row_top(3) + static_cast<int>(g.RowHeight(3)) / 2;
    EXPECT_NE(px(g, (pago.left + pago.right) / 2, cy), band);
}

TEST_F(GridPixels, RowAndCellImages) {
    USFlexGrid& g = sheet();
    auto list = com::make_ref<FakeImageList>();
    g.ImageList(list);
    g.RowImage(1, vb::Variant(2));
    g.CellImage(2, 1, vb::Variant(std::string("vermelho")));
    g.ColImageAlignment(1, 4);
    g.Refresh();
    save(g, "images");
    EXPECT_EQ(g.RowImage(1).to_int32(), 2);
    EXPECT_EQ(g.CellImage(2, 1).to_int32(), 1);
    // The row image sits in the first column, centred in the row.
    const int y1 = g.row_top(1) + static_cast<int>(g.RowHeight(1)) / 2;
    EXPECT_GT(count(g, win::RECT{0, y1 - 2, g.column_rect(0).left + 40, y1 + 2}, 0x00FF00), 0);
    // The cell image at the left of its cell, vertically centred; the text moves right.
    const win::RECT c = g.column_rect(1);
    const int y2 = g.row_top(2) + static_cast<int>(g.RowHeight(2)) / 2;
    EXPECT_EQ(px(g, c.left + 2, y2), 0x0000FFu);
    // A click on it raises CellImageClick.
    record_all(g);
    int image_clicks = 0;
    links.emplace_back(g.CellImageClick.connect([&](std::int32_t r, std::int32_t col) {
        EXPECT_EQ(r, 2);
        EXPECT_EQ(col, 1);
        ++image_clicks;
    }));
    click(g, c.left + 8, y2);  // 4 pixels right of the edge still count as the column on the left
    EXPECT_EQ(image_clicks, 1);
    // Selected rows with ApplySelectionToImages draw the image's selected look.
    g.ApplySelectionToImages(true);
    g.RowColSet(2, 0);
    EXPECT_EQ(px(g, c.left + 2, y2), 0u);
}

TEST_F(GridPixels, ExpandImageFoldsAndUnfoldsAWrappedRow) {
    USFlexGrid& g = sheet();
    auto list = com::make_ref<FakeImageList>();
    g.ImageList(list);
    g.AllowWordWrap(true);
    g.CellWordWrap(1, 0, true);
    g.CellText(1, 0, "uma conta de nome bem comprido que quebra em linhas");
    g.ExpandRowImage(vb::Variant(1));
    g.RowHeight(1, -1);
    const float tall = g.RowHeight(1);
    const int one_line = 2 * g.MinVerticalOffset() + g.header_text_height() + 2;
    ASSERT_GT(tall, static_cast<float>(one_line));
    g.Refresh();
    save(g, "expand_image");
    // The wrapped cell shows the expand image at the left, in the middle of its row.
    const win::RECT c = g.column_rect(0);
    auto glyph_middle = [&] { return win::POINT{c.left + 7, g.row_top(1) + static_cast<int>(g.RowHeight(1)) / 2}; };
    EXPECT_EQ(px(g, glyph_middle().x, glyph_middle().y), FakeImage::colour(1));
    EXPECT_EQ(count(g, win::RECT{c.left, g.row_top(2), c.right, g.row_top(3)}, FakeImage::colour(1)), 0)
        << "a cell on one line has no expand image";
    // The row was measured for the narrower text beside the image: its last line is whole,
    // with nothing of the text in the row's last pixels.
    auto ink_in = [&](win::RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const win::COLORREF p = px(g, x, y);
                n += ((p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80) ? 1 : 0;
            }
        return n;
    };
    const int bottom = g.row_top(2);
    EXPECT_GT(ink_in(win::RECT{c.left + 14, g.row_top(1), c.right - 2, bottom}), 0);
    EXPECT_EQ(ink_in(win::RECT{c.left + 14, bottom - g.MinVerticalOffset(), c.right - 2, bottom}), 0);
    record_all(g);
    // A click on the image folds the row to one line, the next one measures it again.
    win::POINT p = glyph_middle();
    click(g, p.x, p.y);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.RowHeight(1), static_cast<float>(one_line));
    EXPECT_EQ(GridInput::count("ColumnClick 0"), 1) << "the click still reports its column";
    p = glyph_middle();
    click(g, p.x, p.y);
    EXPECT_EQ(g.RowHeight(1), tall);
    // Elsewhere in the cell, or without a word-wrapping cell, the height stays.
    click(g, c.right - 10, g.row_top(1) + 3);
    EXPECT_EQ(g.RowHeight(1), tall);
    g.AllowWordWrap(false);
    p = glyph_middle();
    click(g, p.x, p.y);
    EXPECT_EQ(g.RowHeight(1), tall);
    g.AllowWordWrap(true);
    g.ExpandRowImage(vb::Variant(0));
    click(g, p.x, p.y);
    EXPECT_EQ(g.RowHeight(1), tall) << "no expand image set";
}

TEST_F(GridPixels, WrappedTextTakesSeveralLines) {
    USFlexGrid& g = sheet();
    g.AllowWordWrap(true);
    g.CellWordWrap(1, 0, true);
    g.CellText(1, 0, "uma conta de nome bem comprido que quebra em linhas");
    const float one = g.RowHeight(0);
    g.RowHeight(1, -1);
    EXPECT_GT(g.RowHeight(1), 2 * one) << "measured from its wrapped text";
    g.Refresh();
    save(g, "wrapped");
    const win::RECT c = g.column_rect(0);
    int lines_with_ink = 0;
    for (int y = g.row_top(1); y < g.row_top(2); ++y)
        if (count(g, win::RECT{c.left + 3, y, c.right - 3, y + 1}, 0) > 0) ++lines_with_ink;
    EXPECT_GT(lines_with_ink, 2 * g.header_text_height() - 4) << "text on more than one line";
}

TEST_F(GridPixels, FocusRectangles) {
    USFlexGrid& g = sheet();
    g.RowColSet(2, 1);
    const int top = g.row_top(2), h = static_cast<int>(g.RowHeight(2));
    const win::COLORREF focus = g.FocusRectColor();
    // Row, light, Windows 8: an outline from x 1 to the headers' right end.
    EXPECT_EQ(px(g, 1, top + 1), focus);
    EXPECT_EQ(px(g, g.header_right(), top + h), focus);
    EXPECT_EQ(px(g, 60, top + h), focus);
    // Column: it ends at the column's right edge.
    g.FocusRectMode(2);
    save(g, "focus_col");
    const win::RECT c = g.column_rect(1);
    EXPECT_EQ(px(g, c.left, top + 5), focus);
    EXPECT_EQ(px(g, c.right, top + 5), focus);
    EXPECT_NE(px(g, c.right + 1, top + 5), focus);
    // Heavy: three pixels wide.
    g.FocusRectMode(1);
    g.FocusRectStyle(1);
    EXPECT_EQ(px(g, 1, top + h / 2), focus);
    EXPECT_EQ(px(g, 2, top + h / 2), focus);
    EXPECT_NE(px(g, 3, top + h / 2), focus) << "three pixels around x 1, the outer one under the border";
    // Hidden while the grid is not focused and FocusRectHide is on.
    g.FocusRectStyle(0);
    g.paint(true, true);
    EXPECT_NE(px(g, 1, top + 1), focus);
}

TEST_F(GridPixels, TotalsLine) {
    USFlexGrid& g = sheet(3);
    g.TotalLineShow(true);
    g.TotalLineCaption(1, "Total");
    g.TotalLineForeColor(1, 0x0000FF);
    g.TotalLineColAlignment(1, 6);
    g.TotalLineCaption(0, "Contas");
    g.TotalLineForeColor(0, 0x00AA00);
    g.Refresh();
    save(g, "totals");
    const int y = g.row_top(2) + static_cast<int>(g.RowHeight(2));
    const win::RECT band{0, y + 2, g.header_right(), y + g.default_row_height()};
    EXPECT_EQ(px(g, 30, y), g.GridColor()) << "the line above the totals";
    const win::RECT c1 = g.column_rect(1), c0 = g.column_rect(0);
    EXPECT_GT(count(g, win::RECT{c1.left, band.top, c1.right, band.bottom}, 0x0000FF), 3) << "\"Total 60,00\"";
    EXPECT_GT(count(g, win::RECT{c0.left, band.top, c0.right, band.bottom}, 0x00AA00), 3);
    // The average of 10, 20 and 30 is shown; hidden entries are left out.
    g.TotalLineColInvisible(0, true);
    g.Refresh();
    EXPECT_EQ(count(g, win::RECT{c0.left, band.top, c0.right, band.bottom}, 0x00AA00), 0);
    EXPECT_DOUBLE_EQ(g.TotalColumns(1), 60);
}

TEST_F(GridPixels, RequestRowDataWhenTheLastRowsShow) {
    USFlexGrid& g = grid();
    g.AddColumn("a");
    std::vector<int> asked;
    links.emplace_back(g.RequestRowData.connect([&](std::int32_t r) { asked.push_back(r); }));
    g.Redraw(true);
    EXPECT_EQ(asked, (std::vector<int>{-1})) << "an empty grid asks with -1";
    for (int i = 0; i < 100; ++i) g.AddItem("x");
    asked.clear();
    g.Refresh();
    EXPECT_TRUE(asked.empty()) << "rows fill the grid and the last one is not reached";
    g.Row(99);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 99);
}

}  // namespace
