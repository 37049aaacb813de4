// The combo box's pixels per style, state and theme, its arithmetic (LightenColor, the text
// that fits, where the list goes) and the place of its edit part.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pelisk2012/lists/combo_box_testing.h"
#include "pelisk2012/lists/combo_layout.h"
#include "platform/base/vbstring.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {
namespace {

namespace t = win::testing;

// Each channel within `tol` of the other colour's.
bool near(win::COLORREF a, win::COLORREF b, int tol) {
    for (int s : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tol) return false;
    return true;
}

TEST(ComboArithmetic, LightenColorKeepsEveryChannelInRange) {
    struct Case {
        std::uint32_t in;
        int amount;
        std::uint32_t out;
    };
    const Case cases[] = {
        {0xFFFFFF, -500, 0xFFFFFF},  // 255 stays 255
        {0xC8C8C8, -500, 0x5C5C5C},  // 200 becomes 92
        {0x000000, -500, 0x000000},  // would be -500: kept at 0
        {0x0000A8, -500, 0x000000},  // 168 would be -1: kept at 0; the others stay apart
        {0x00A9FF, -500, 0x00FFFF & 0x00FFFF},
        {0x000000, 70, 0x464646},
        {0x102030, 0, 0x102030},
        {0xFFFFFF, 70, 0xFFFFFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << k.in << " " << std::dec << k.amount);
        if (k.in == 0x00A9FF) {
            // red 255 stays, green 169 becomes 0 (169 × 755 \ 255 = 500), blue 0 kept at 0.
            EXPECT_EQ(combo::LightenColor(k.in, k.amount), 0x0000FFu);
            continue;
        }
        EXPECT_EQ(combo::LightenColor(k.in, k.amount), k.out);
    }
}

TEST(ComboArithmetic, TextFitCutsWithDotsExactlyWhenTheTextDoesNotFit) {
    // One pixel per character: easy widths.
    auto width = [](const std::string& s) { return static_cast<int>(vb::Len(s)); };
    struct Case {
        const char* text;
        int room;
        const char* out;
    };
    const Case cases[] = {
        {"Carteira", 8, "Carteira"},         // exactly fits: no dots
        {"Carteira", 20, "Carteira"},
        {"Carteira", 7, "Cart..."},          // cut: the head and the dots inside the width
        {"Conta poupança", 10, "Conta p..."},
        {"Carteira", 3, "..."},
        {"Carteira", 2, ""},
        {"", 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text + std::string(" in ") + std::to_string(k.room));
        const std::string got = combo::fit_text(k.text, k.room, width);
        EXPECT_EQ(got, k.out);
        EXPECT_LE(width(got), k.room);
    }
}

TEST(ComboArithmetic, PlacementTable) {
    const win::RECT work{0, 0, 1000, 800};
    struct Case {
        int control_top;
        int height, rows;
        int top, out_rows;
        bool above;
    };
    // A control 21 high; rows of 21 and a border row of 1.
    const Case cases[] = {
        {100, 148, 7, 122, 7, false},
        {800 - 21 - 1 - 148, 148, 7, 800 - 148, 7, false},  // bottom edge on the work area's bottom
        {800 - 21 - 1 - 147, 148, 7, 800 - 21 - 1 - 147 - 149, 7, true},
        {300, 40 * 21 + 1, 40, 322, 22, false},                     // 478 below: 22 rows
        {600, 40 * 21 + 1, 40, 600 - 1 - (28 * 21 + 1), 28, true},  // 599 above: 28 rows
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control_top);
        const win::RECT control{50, k.control_top, 250, k.control_top + 21};
        const combo::ListPlacement p = combo::place_list(control, 200, k.height, k.rows, 21, work);
        EXPECT_EQ(p.left, 50);
        EXPECT_EQ(p.width, 200);
        EXPECT_EQ(p.top, k.top);
        EXPECT_EQ(p.rows, k.out_rows);
        EXPECT_EQ(p.height, k.out_rows == k.rows ? k.height : k.out_rows * 21 + 1);
        EXPECT_EQ(p.above, k.above);
        EXPECT_GE(p.top, work.top);
        EXPECT_LE(p.top + p.height, work.bottom);
    }
}

class ComboPaint : public ComboBoxTest {
protected:
    static win::COLORREF grey(int v) { return static_cast<win::COLORREF>(v | v << 8 | v << 16); }
};

TEST_F(ComboPaint, DropdownComboNormalHotAndPressedPerTheme) {
    // A 200 x 21 control: the arrow button is (182, 2)-(198, 19), the separator at x 183.
    USComboBox& c = combo();
    fill(c, 3);
    struct Case {
        int theme, state;
        win::COLORREF band_top;  // colour 1 of the first band, at the button's left
        win::COLORREF band_bottom;
    };
    const Case cases[] = {
        {0, 2, 0xD8FCFE, 0x62D9FE}, {1, 2, 0xFFFFFF, 0xE7DCD6}, {2, 2, 0xF6EAE0, 0xDBC9BA},
        {0, 3, 0x9CD2FE, 0x57C2FE}, {1, 3, 0xF8F4F1, 0xE7DCD6}, {2, 3, 0xF1F0EC, 0xDBC9BA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "theme " << k.theme << " state " << k.state);
        c.Theme(static_cast<ENUM_THEME>(k.theme));
        // Not engaged, the pointer away and the list closed: then the state asked for.
        c.RestartCombo();
        t::move_mouse(5, 5);
        t::pump();
        wait(1000);
        if (k.state == 2) move_on(c.hWnd(), 190, 10);
        else {
            click_body(c);
            ASSERT_EQ(c.last_paint_state(), 3);
        }
        EXPECT_EQ(px(c, 183, 5), c.BorderColor()) << "separator";
        EXPECT_TRUE(near(px(c, 184, 1), k.band_top, 12)) << std::hex << px(c, 184, 1);
        EXPECT_TRUE(near(px(c, 184, 17), k.band_bottom, 12)) << std::hex << px(c, 184, 17);
        EXPECT_EQ(px(c, 0, 0), c.focused() ? c.BorderColorOver() : c.BorderColor()) << "frame";
    }
    // State 1: no fill in the button, no separator.
    c.RestartCombo();
    EXPECT_EQ(c.last_paint_state(), 1);
    EXPECT_EQ(px(c, 183, 5), c.BackColor());
    EXPECT_EQ(px(c, 184, 3), c.BackColor());
    // The arrow glyph: image 1, dark grey, its first row at x 188 and 194, y 8.
    EXPECT_EQ(px(c, 188, 8), grey(92));
    EXPECT_EQ(px(c, 194, 8), grey(92));
    EXPECT_EQ(px(c, 191, 8), c.BackColor());
    EXPECT_EQ(px(c, 191, 13), grey(92)) << "the tip";
}

TEST_F(ComboPaint, AThemeOutsideTheThreeDrawsNoBandsButTheSeparator) {
    USComboBox& c = combo();
    fill(c, 3);
    c.Theme(static_cast<ENUM_THEME>(3));
    c.RestartCombo();
    move_on(c.hWnd(), 190, 10);
    ASSERT_EQ(c.last_paint_state(), 2);
    EXPECT_EQ(px(c, 183, 5), c.BorderColor());
    EXPECT_EQ(px(c, 185, 3), c.BackColor());
}

TEST_F(ComboPaint, WithoutGradientsEveryBandIsFlatGradientColor1) {
    USComboBox& c = combo("        Style = 1\n        UseGradient = 0\n");
    fill(c, 3);
    const win::COLORREF g1 = c.GradientColor1();
    EXPECT_EQ(px(c, 100, 3), g1);
    EXPECT_EQ(px(c, 100, 17), g1);
    c.Style(ENUM_COMBO_STYLE::Dropdown_Combo);
    c.RestartCombo();
    move_on(c.hWnd(), 190, 10);
    ASSERT_EQ(c.last_paint_state(), 2);
    EXPECT_EQ(px(c, 186, 4), g1);
    EXPECT_EQ(px(c, 186, 16), g1);
}

TEST_F(ComboPaint, DisabledDropdownCombo) {
    USComboBox& c = combo("        Enabled = 0\n");
    EXPECT_EQ(c.last_paint_state(), -1);
    EXPECT_EQ(px(c, 0, 0), 0xC8D0D4u);
    EXPECT_EQ(px(c, 199, 20), 0xC8D0D4u);
    EXPECT_EQ(c.edit_part()->ForeColor(), 0x99A8ACu);
    EXPECT_EQ(px(c, 188, 8), grey(196)) << "arrow image 2";
}

TEST_F(ComboPaint, DropdownListBodyFrameAndText) {
    USComboBox& c = combo("        Style = 1\n        Text = \"Carteira\"\n");
    EXPECT_FALSE(c.edit_part()->Visible());
    EXPECT_EQ(px(c, 0, 0), c.BorderColor());
    EXPECT_EQ(px(c, 100, 20), c.BorderColor());
    // Top half from GradientColor1 (left) toward GradientColor2 lightened; bottom half from
    // GradientColor2 toward GradientColor1 darkened.
    EXPECT_TRUE(near(px(c, 1, 3), c.GradientColor1(), 2));
    EXPECT_TRUE(near(px(c, 1, 15), c.GradientColor2(), 2));
    EXPECT_EQ(c.drawn_text(), "Carteira");
    // The text in ForeColor, anti-aliased: some pixel of the text is bluish, none black.
    auto darkest = [&] {
        int best = 255 * 3;
        for (int x = 8; x < 80; ++x)
            for (int y = 3; y < 18; ++y) {
                win::COLORREF p = px(c, x, y);
                best = std::min(best, static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)));
            }
        return best;
    };
    // The control took the form's focus: its text is black.
    ASSERT_TRUE(c.focused());
    EXPECT_LT(darkest(), 100);
    c.RestartCombo();
    EXPECT_GT(darkest(), 150) << "ForeColor is no dark colour";
}

TEST_F(ComboPaint, DropdownListTextCutWithDots) {
    USComboBox& c = combo("        Style = 1\n");
    const std::string long_text = "Conta corrente conjunta do Banco do Brasil agência centro";
    c.Text(long_text);
    const std::string drawn = c.drawn_text();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.substr(drawn.size() - 3), "...");
    EXPECT_EQ(long_text.rfind(drawn.substr(0, drawn.size() - 3), 0), 0u);
    c.measure_label()->Caption(drawn);
    const win::RECT b = c.measure_label()->bounds();
    EXPECT_LE(b.right - b.left, 200 - 27);
    c.Text("Curto");
    EXPECT_EQ(c.drawn_text(), "Curto");
}

TEST_F(ComboPaint, EditPartWidthFollowsTheCurrentItem) {
    USComboBox& c = combo();
    fill(c, 3);
    EXPECT_EQ(c.edit_part()->bounds().left, 8);
    EXPECT_EQ(c.edit_part()->bounds().right - c.edit_part()->bounds().left, 200 - 27);
    c.ListIndex(1);
    EXPECT_EQ(c.edit_part()->bounds().right - c.edit_part()->bounds().left, 200 - 48);
    // A current item disabled since is replaced by the item of the last opening.
    click_body(c);
    c.RestartCombo();
    c.ListIndex(2);
    c.ItemEnabled(2, false);
    c.Refresh();
    c.Style(ENUM_COMBO_STYLE::Dropdown_Combo);  // a repaint
    EXPECT_EQ(c.current_index(), 1);
}

TEST_F(ComboPaint, ANarrowControlIsWidenedAnOtherStyleHasNoFrame) {
    USComboBox& c = combo();
    c.Width(600);  // 40 pixels
    EXPECT_EQ(c.Width(), 840.f);
    c.RestartCombo();
    c.Style(static_cast<ENUM_COMBO_STYLE>(2));
    EXPECT_EQ(px(c, 0, 0), c.BackColor()) << "no frame";
    EXPECT_EQ(px(c, 45, 8), c.BackColor()) << "no arrow";
    EXPECT_TRUE(c.edit_part()->Visible());
}

TEST_F(ComboPaint, TheWindowRegionIsTheControlsRectangleAtRunTime) {
    USComboBox& c = combo("        Style = 1\n        ShowCorner = -1\n");
    win::HRGN r = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(win::GetWindowRgn(c.hWnd(), r), win::ERROR);
    win::RECT box{};
    win::GetRgnBox(r, &box);
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(box.bottom, 21);
    win::DeleteObject(r);
}

}  // namespace
}  // namespace pelisk::testing
