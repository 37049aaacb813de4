// The grid on a real X server (CTest runs this under xvfb-run through the sdl display), driven
// as a user drives it with xdotool: a click, a quick double click that opens the editor,
// typing and Enter, a column divider dragged, the wheel, a rest until a tip shows and a
// click on the tip; a click on the expand image of a wrapped row; a bound combo box opened
// over its cell and picked from. Without an X server the tests skip. With
// PELISK_KEEP_SCREENSHOTS set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_images_testing.h"
#include "platform/base/locale.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FLancamentos
    Caption = "Lançamentos"
    ClientWidth = 9000
    ClientHeight = 4500
    Left = 1500
    Top = 1500
    Begin USFlexGrid grd
        Left = 0
        Top = 0
        Width = 9000
        Height = 4500
        Editable = True
        ColumnSort = True
        AllowColumnResizing = True
        HeaderFormatString = "Histórico;2400;4;0;;;4;0;0;-1;0|Valor;1500;6;1;#,##0.00;;4;0;0;-1;0|Pago;700;5;3;;;4;0;0;-1;0|Obs;1500;4;0;;;4;0;0;-1;0"
    End
End
)";


// The form of the grid shown on the sdl display of an X server, in a folder of its own that
// also takes the screenshots; gone again (screenshots kept with PELISK_KEEP_SCREENSHOTS) at
// the end of the test.
class XvfbGrid : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        locale.emplace(vb::Locale::brazil());
        pelisk::USFlexGrid::register_class();
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir.emplace("pelisk_grid_xvfb_" + std::string(test->name()).substr(0, 12));
        const auto path = (dir->path() / "FLancamentos.form").string();
        std::ofstream(path, std::ios::binary) << form_text;
        form = com::make_ref<vb::Form>();
        form->form_file(path);
        form->Show();
        shown = true;
    }
    void TearDown() override {
        if (!shown) return;
        form->Unload();
        t::reset_window_manager();
        dir.reset();
    }
    pelisk::USFlexGrid& grid() { return static_cast<pelisk::USFlexGrid&>(form->controls().Item("grd")); }
    void shot(const char* name) { dir->shot(name); }

    std::optional<vb::LocaleScope> locale;
    std::optional<t::ScreenshotFolder> dir;
    com::Ref<vb::Form> form;
    bool shown = false;
};

TEST_F(XvfbGrid, ClicksTypingDragsWheelAndTipsAsAUserMakesThem) {
    auto& g = grid();
    g.Redraw(false);
    for (int i = 0; i < 40; ++i)
        g.AddItem("Lançamento " + std::to_string(i) + "\t" + std::to_string(i * 10) + ",5\t" + (i % 3 ? "False" : "True") +
                  "\t" + (i == 2 ? "uma observação comprida que não cabe na coluna" : "ok"));
    g.Redraw(true);
    auto cell = [&](int row, int col) {
        const win::RECT r = g.column_rect(col);
        return t::screen_point(g.hWnd(), (r.left + r.right) / 2, g.row_top(row) + static_cast<int>(g.RowHeight(row)) / 2);
    };
    t::settle(500);
    shot("start.png");

    // A click makes a row current.
    t::x_move_to(cell(4, 0));
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return g.Row() == 4; }, 5000));
    t::settle(700);

    // A quick double click opens the editor; typing replaces the text and Enter commits it.
    t::x_move_to(cell(5, 0));
    t::xdo("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(t::pump_until([&] { return g.EditPending(); }, 5000));
    EXPECT_EQ(g.edit_row(), 5);
    t::xdo("type --delay 30 Novo");
    t::settle(300);
    shot("typing.png");
    t::xdo("key Return");
    ASSERT_TRUE(t::pump_until([&] { return !g.EditPending(); }, 5000));
    EXPECT_EQ(g.CellText(5, 0), "Novo") << "the typed text replaced the selected one";
    t::settle(300);

    // The divider of the first column dragged 40 pixels to the right.
    const int before = g.column_pixel_width(0);
    const win::RECT c0 = g.column_rect(0);
    const win::POINT d = t::screen_point(g.hWnd(), c0.right, g.rows_top() - 5);
    t::x_move_to(win::POINT{d.x - 10, d.y});
    t::settle(100);
    t::x_move_to(d);
    t::settle(200);
    t::xdo("mousedown 1");
    t::settle(100);
    for (int k = 1; k <= 4; ++k) {
        t::x_move_to(win::POINT{d.x + 10 * k, d.y});
        t::settle(60);
    }
    t::xdo("mouseup 1");
    t::settle(300);
    shot("resized.png");
    EXPECT_EQ(g.column_pixel_width(0), before + 40);

    // The wheel moves three rows a notch.
    t::x_move_to(cell(6, 1));
    t::settle(200);
    t::xdo("click 5");
    ASSERT_TRUE(t::pump_until([&] { return g.scroll_pos(1) == 3; }, 5000));
    t::settle(300);
    t::xdo("click 4");
    ASSERT_TRUE(t::pump_until([&] { return g.scroll_pos(1) == 0; }, 5000));

    // Resting on a clipped cell shows its tip over the cell; a click there reaches the grid.
    t::x_move_to(cell(2, 3));
    ASSERT_TRUE(t::pump_until([&] { return g.tool_tip()->Visible(); }, 5000));
    t::settle(300);
    shot("tip.png");
    win::RECT tip{};
    win::GetWindowRect(g.tool_tip()->hWnd(), &tip);
    const auto seen = t::screen_pixels(tip.right - 4, (tip.top + tip.bottom) / 2, 1, 1);
    ASSERT_EQ(seen.size(), 1u);
    const win::COLORREF info = win::GetSysColor(win::COLOR_INFOBK);
    const std::uint32_t info_rgb = ((info & 0xFF) << 16) | (info & 0xFF00) | ((info >> 16) & 0xFF);
    EXPECT_EQ(seen[0], info_rgb) << "the tip shows above the grid";
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return g.Row() == 2; }, 5000)) << "the click went through the tip";
    EXPECT_FALSE(g.tool_tip()->Visible());
    t::settle(300);
    shot("after_tip.png");

    // Keys: Down moves the current row, Page Down scrolls without moving it.
    t::xdo("key Down");
    ASSERT_TRUE(t::pump_until([&] { return g.Row() == 3; }, 5000));
    t::xdo("key Next");
    ASSERT_TRUE(t::pump_until([&] { return g.scroll_pos(1) > 0; }, 5000));
    EXPECT_EQ(g.Row(), 3);
    t::settle(700);

    // A click on a header sorts by it; the arrow shows in the header.
    const win::RECT v = g.column_rect(1);
    t::x_move_to(t::screen_point(g.hWnd(), (v.left + v.right) / 2, g.rows_top() - 6));
    t::settle(200);
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return g.column_sort_state(1) == 2; }, 5000));
    EXPECT_EQ(g.CellText(0, 1), "0,5");
    t::settle(300);
    shot("sorted.png");
}

TEST_F(XvfbGrid, ExpandImageClickedFoldsAndUnfoldsAWrappedRow) {
    auto& g = grid();
    auto list = com::make_ref<grid_testing::FakeImageList>();
    g.ImageList(list);
    g.AllowWordWrap(true);
    g.Redraw(false);
    for (int i = 0; i < 6; ++i) g.AddItem("Lançamento " + std::to_string(i) + "\t10\tFalse\tok");
    g.CellWordWrap(1, 0, true);
    g.CellText(1, 0, "um histórico bem comprido que ocupa várias linhas da célula");
    g.ExpandRowImage(vb::Variant(1));
    g.Redraw(true);
    g.RowHeight(1, -1);
    const float tall = g.RowHeight(1);
    const float one_line = static_cast<float>(2 * g.MinVerticalOffset() + g.header_text_height() + 2);
    ASSERT_GT(tall, one_line);
    // The image sits at the left of the cell, in the middle of its row.
    auto glyph = [&] {
        return t::screen_point(g.hWnd(), g.column_rect(0).left + 7, g.row_top(1) + static_cast<int>(g.RowHeight(1)) / 2);
    };
    auto click_at = [&](win::POINT p) {
        t::x_move_to(p);
        t::settle(200);
        t::xdo("click 1");
    };
    t::settle(500);
    shot("expand_tall.png");
    const win::POINT p = glyph();
    int differing = -1;
    t::settled_screen_pixels(p.x, p.y, 1, 1, {0xFF0000u}, &differing);
    EXPECT_EQ(differing, 0) << "the red expand image is on the screen";
    click_at(p);
    ASSERT_TRUE(t::pump_until([&] { return g.RowHeight(1) == one_line; }, 5000));
    t::settle(300);
    shot("expand_folded.png");
    EXPECT_EQ(g.Row(), 1);
    click_at(glyph());
    ASSERT_TRUE(t::pump_until([&] { return g.RowHeight(1) == tall; }, 5000));
    t::settle(300);
    shot("expand_unfolded.png");
}

}  // namespace

// A combo box the host binds to a column: a double click opens it over the cell with its list
// dropped, a pick by the keys goes into the cell through AfterEdit, as a host writes it.
TEST_F(XvfbGrid, BoundComboBoxOpensOverTheCellAndItsPickFillsIt) {
    auto& g = grid();
    g.Theme(0);
    g.Redraw(false);
    for (int i = 0; i < 8; ++i) g.AddItem("Lançamento " + std::to_string(i) + "\t10\tFalse\tok");
    g.Redraw(true);
    auto& combo = dynamic_cast<vb::ComboBox&>(form->controls().Add("VB.ComboBox", "cboObs"));
    combo.AddItem("Banco do Brasil");
    combo.AddItem("Caixa");
    combo.Visible(false);
    g.BindControl(3, com::Ref<com::Object>(&combo));
    com::ScopedConnection after(g.AfterEdit.connect([&](std::int32_t, std::int32_t, std::string& v, bool&) { v = combo.Text(); }));
    com::ScopedConnection pick(combo.Click.connect([&] { g.UpdateCell(); }));
    t::settle(300);
    const win::RECT r = g.column_rect(3);
    t::x_move_to(t::screen_point(g.hWnd(), (r.left + r.right) / 2, g.row_top(2) + 5));
    t::xdo("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(t::pump_until([&] { return g.EditPending() && combo.dropped(); }, 5000));
    t::settle(400);
    shot("combo_open.png");
    // Over the cell: one pixel in from the column's line and the grid's border, as wide as
    // the cell; the list hangs below it.
    win::RECT box{}, list{};
    win::GetWindowRect(combo.hWnd(), &box);
    win::GetWindowRect(combo.popup(), &list);
    const win::POINT cell = t::screen_point(g.hWnd(), r.left, g.row_top(2));
    EXPECT_EQ(box.left, cell.x + g.GridLineWidth() + 1);
    EXPECT_EQ(box.top, cell.y + 1);
    EXPECT_EQ(box.right - box.left, r.right - r.left - g.GridLineWidth());
    EXPECT_EQ(list.top, box.bottom);
    const win::COLORREF window = win::GetSysColor(win::COLOR_WINDOW);
    const std::uint32_t window_rgb = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    int differing = -1;
    t::settled_screen_pixels(list.right - 4, list.top + 3, 1, 1, {window_rgb}, &differing);
    EXPECT_EQ(differing, 0) << "the list is on the screen";
    t::xdo("key Down Down Return");
    ASSERT_TRUE(t::pump_until([&] { return !g.EditPending(); }, 5000));
    t::settle(300);
    shot("combo_picked.png");
    EXPECT_EQ(g.CellText(2, 3), "Caixa");
    EXPECT_FALSE(combo.Visible());
}
