// What the grid draws: caption and headers, row bands, cells of each column type, lines,
// the focus rectangle and the totals line.
#include <cstdlib>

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

// An image list of the shape the grid calls by name: ListImages(index or key) gives items
// with Index and Key that draw themselves; 12 x 10 images, each a plain block of its own
// colour (style 2, the selected look, draws black).
class FakeImage : public com::Object {
public:
    FakeImage(std::int32_t i, std::string k) : index(i), key(std::move(k)) {}
    std::int32_t index;
    std::string key;
    static win::COLORREF colour(std::int32_t i) { return i == 1 ? 0x0000FF : 0x00FF00; }
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImage");
            d.get("Index", 1, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args&) { return vb::Variant(s.index); }));
            d.get("Key", 2, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args&) { return vb::Variant(s.key); }));
            d.method("Draw", 3, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args& a) {
                const win::HDC dc{static_cast<std::uint32_t>(com::arg(a, 0).to_int32())};
                const int x = com::arg(a, 1).to_int32(), y = com::arg(a, 2).to_int32();
                win::HBRUSH b = win::CreateSolidBrush(com::arg(a, 3).to_int32() == 2 ? 0 : colour(s.index));
                win::RECT r{x, y, x + 12, y + 10};
                win::FillRect(dc, &r, b);
                win::DeleteObject(b);
                return vb::Variant();
            }));
            return d;
        }();
        return &table;
    }
};

class FakeImages : public com::Object {
public:
    std::vector<com::Ref<FakeImage>> items{com::make_ref<FakeImage>(1, "vermelho"), com::make_ref<FakeImage>(2, "verde")};
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImages");
            d.method("Item", 0, com::DispatchTable::bind<FakeImages>([](FakeImages& s, com::Args& a) -> vb::Variant {
                const vb::Variant& v = com::arg(a, 0);
                for (auto& it : s.items)
                    if ((vb::IsNumeric(v) && v.to_int32() == it->index) || (!vb::IsNumeric(v) && v.to_string() == it->key))
                        return vb::Variant(it);
                vb::raise(35601, "Element not found");
            }));
            return d;
        }();
        return &table;
    }
};

class FakeImageList : public com::Object {
public:
    com::Ref<FakeImages> images = com::make_ref<FakeImages>();
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            com::DispatchTable d("FakeImageList");
            d.get("ListImages", 1, com::DispatchTable::bind<FakeImageList>([](FakeImageList& s, com::Args&) { return vb::Variant(s.images); }));
            d.get("imageHeight", 2, com::DispatchTable::bind<FakeImageList>([](FakeImageList&, com::Args&) { return vb::Variant(10); }));
            d.get("imageWidth", 3, com::DispatchTable::bind<FakeImageList>([](FakeImageList&, com::Args&) { return vb::Variant(12); }));
            return d;
        }();
        return &table;
    }
};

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
    EXPECT_EQ(line_width(x3), 1);
    EXPECT_GT(line_width(w0), line_width(x3)) << "the first line after the frozen columns is twice as wide";
    EXPECT_NE(px(g, 20, g.row_top(1)), line) << "vertical lines only: no row line";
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
