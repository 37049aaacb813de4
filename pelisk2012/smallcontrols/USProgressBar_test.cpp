#include "pelisk2012/smallcontrols/USProgressBar.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using pelisk::ENUM_POSITION;
using pelisk::ENUM_SCROLLING;
using pelisk::ENUM_THEME;
using pelisk::USProgressBar;

// A bar of 200 x 24 pixels, Office Blue, no caption.
const char* bar_form = R"(PeliskForm 1
Begin Form FProgresso
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 6000
    ClientHeight = 3000
    Begin USProgressBar pbBarra
        Left = 10
        Top = 10
        Width = 200
        Height = 24
        Theme = 0
        Color = &HC56A31
        ShowText = False
    End
End
)";

class ProgressBarTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USProgressBar::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(bar_form);
        bar = &static_cast<USProgressBar&>(form->controls().Item("pbBarra"));
    }
    win::COLORREF px(int x, int y) { return t::surface_pixel(bar->vb::Control::hWnd(), x, y); }
    // The first column, from the left, of row y whose pixel is plain white (the bar's end).
    int first_white(int y) {
        for (int x = 1; x < 199; ++x)
            if (px(x, y) == 0xFFFFFF) return x;
        return -1;
    }
    com::Ref<vb::Form> form;
    USProgressBar* bar = nullptr;
};

TEST_F(ProgressBarTest, TheValueRulesAsATable) {
    struct Case {
        std::int32_t min, max, value;
        std::int32_t percent, value_back;
    };
    const Case cases[] = {
        {0, 100, 37, 37, 37},
        {0, 200, 50, 25, 50},
        {0, 0, 5, 100, 0},              // a range below 1 counts as 1; the drawing caps at 100
        {0, -3, 5, 100, -3},
        {0, 100, 150, 100, 100},
        {0, 100, 30000000, 100, 100},   // V x 100 does not overflow any more
        {0, 50000000, 25000000, 50, 25000000},  // a 50 MB dump half read
        {0, 2000000000, 1500000000, 75, 1500000000},
        {10, 20, 15, 50, 15},           // Min starts the range
        {10, 20, 10, 0, 10},
        {0, 3, 1, 33, 1},
        {0, 100, -20, -20, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " <- " + std::to_string(c.value));
        bar->Value(0);
        bar->Min(c.min);
        bar->Max(c.max);
        bar->Value(c.value);
        EXPECT_EQ(bar->Percent(), c.percent);
        EXPECT_EQ(bar->Value(), c.value_back);
        bar->Min(0);
    }
    // The default member by name, as the script runner and the restore drive a bar.
    bar->Max(1000);
    com::let_property(*bar, "Value", 250);
    EXPECT_EQ(bar->Percent(), 25);
    EXPECT_EQ(com::call(*bar, "Value").to_int32(), 250);
    // Percent sets the level.
    bar->Percent(60);
    EXPECT_EQ(bar->Percent(), 60);
    EXPECT_EQ(bar->Value(), 600);
    // No task bar on this platform: the members answer 0.
    EXPECT_EQ(bar->TaskBar_SetProgressValue(1, 50), 0);
}

TEST_F(ProgressBarTest, FillsPerThemeScrollingAndOrientation) {
    const std::uint32_t blue = 0xC56A31;
    // The worked example: W 200, smooth, Percent 50 -> R 103, solid columns 1 to 102.
    bar->Value(50);
    EXPECT_EQ(bar->bar_rect().right, 103);
    EXPECT_EQ(px(1, 12), blue);
    EXPECT_EQ(px(102, 12), blue);
    EXPECT_EQ(px(103, 12), 0xFFFFFFu);
    // Rows 1 to 5 run from the light colour to Color; the middle is Color.
    const std::uint32_t light = 0xE7C1AA;  // Color lightened by 150
    EXPECT_EQ(px(50, 1), light);
    EXPECT_EQ(px(50, 5), blue);
    EXPECT_EQ(px(50, 18), blue);
    EXPECT_EQ(px(50, 22), light);
    // Blocks: 104 less 101 Mod 8 gives 99, two white columns after each block of six.
    bar->Scrolling(ENUM_SCROLLING::Scrolling_Standard);
    EXPECT_EQ(bar->bar_rect().right, 99);
    for (int x : {10, 11, 18, 19, 90, 91}) EXPECT_EQ(px(x, 12), 0xFFFFFFu) << x;
    for (int x : {4, 9, 12, 17, 92, 97}) EXPECT_EQ(px(x, 12), blue) << x;
    // A small percent still fills to x 12.
    bar->Scrolling(ENUM_SCROLLING::Scrolling_Smooth);
    bar->Value(1);
    EXPECT_EQ(bar->bar_rect().right, 12);
    EXPECT_EQ(px(11, 12), blue);
    EXPECT_EQ(px(12, 12), 0xFFFFFFu);
    // At 100 the computed end (203) lies past the side: pulled back by 2, the fill still
    // reaches the frame.
    bar->Value(100);
    EXPECT_EQ(bar->bar_rect().right, 203);
    EXPECT_EQ(px(198, 12), blue);
    EXPECT_EQ(px(199, 12), 0x686868u);
    // The marquee: three ten-pixel blocks from the bar's end, 12 apart, palest first.
    bar->Value(50);
    bar->Scrolling(ENUM_SCROLLING::Scrolling_Search);
    const int R = bar->bar_rect().right;
    EXPECT_EQ(px(R - 1, 12), 0xFFFFFFu);
    EXPECT_NE(px(R, 12), 0xFFFFFFu);
    EXPECT_NE(px(R + 9, 12), 0xFFFFFFu);
    EXPECT_EQ(px(R + 10, 12), 0xFFFFFFu);
    EXPECT_NE(px(R + 12, 12), 0xFFFFFFu);
    EXPECT_NE(px(R + 33, 12), 0xFFFFFFu);
    EXPECT_EQ(px(R + 34, 12), 0xFFFFFFu);
    EXPECT_GT(px(R, 12) & 0xFF, px(R + 24, 12) & 0xFF);  // the first block palest
    // Vertical: T = 24 x (1 - 50/98) = 11.76 -> 12, filled from row 12 down, columns 9 to W - 9.
    bar->Scrolling(ENUM_SCROLLING::Scrolling_Smooth);
    bar->Orientation(ENUM_POSITION::Vertical);
    EXPECT_EQ(bar->bar_rect().top, 12);
    EXPECT_EQ(px(100, 12), blue);
    EXPECT_EQ(px(100, 11), 0xFFFFFFu);
    // Windows 8: its own palette, a flat frame in 0xDBC9BA, no corner pixels.
    bar->Orientation(ENUM_POSITION::Horizontal);
    bar->Theme(ENUM_THEME::Windows_8);
    EXPECT_EQ(bar->Color(), 0x22C203u);
    EXPECT_EQ(bar->ForeColor1(), 0xC56A31u);
    EXPECT_EQ(px(0, 0), 0xDBC9BAu);
    const win::COLORREF mid = px(50, 12);
    EXPECT_GT(win::GetGValue(mid), win::GetRValue(mid));
    EXPECT_GT(win::GetGValue(mid), win::GetBValue(mid));
    // Nothing filled while Value is 0 or less.
    bar->Value(0);
    EXPECT_EQ(first_white(12), -1);
    EXPECT_NE(px(50, 12), 0x22C203u);
}

TEST_F(ProgressBarTest, FrameCornersCaptionColoursAndTheRegionAtShow) {
    // The frame and the corner pixels of the other themes.
    EXPECT_EQ(px(0, 0), 0xFFFFFFu);
    EXPECT_EQ(px(1, 1), 0x777777u);
    EXPECT_EQ(px(0, 2), 0x7D7E7Fu);
    EXPECT_EQ(px(199, 1), 0xBEBEBEu);
    EXPECT_EQ(px(198, 1), 0x686868u);
    EXPECT_EQ(px(198, 22), 0x777777u);
    EXPECT_EQ(px(100, 0), 0x686868u);
    EXPECT_EQ(px(100, 23), 0x686868u);
    // The caption: ForeColor1 up to 50 percent, ForeColor2 above.
    bar->ForeColor1(0x0000FF);
    bar->ForeColor2(0x00FF00);
    bar->ShowText(true);
    auto count = [&](win::COLORREF c) {
        int n = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 80; x < 120; ++x) n += px(x, y) == c;
        return n;
    };
    bar->Value(50);
    EXPECT_GT(count(0x0000FF), 5);
    EXPECT_EQ(count(0x00FF00), 0);
    bar->Value(51);
    EXPECT_EQ(count(0x0000FF), 0);
    EXPECT_GT(count(0x00FF00), 5);
    win::RECT cap = bar->caption_rect();
    // Centred on the bar.
    EXPECT_NEAR(cap.left + cap.right, 200, 1);
    EXPECT_NEAR(cap.top + cap.bottom, 24, 1);
    // The cut corners come with ShowBorder at the next show, with the inner lines at once.
    bar->ShowBorder(true);
    EXPECT_EQ(px(2, 1), 0xBEBEBEu);
    EXPECT_EQ(px(1, 10), 0xBEBEBEu);
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(win::GetWindowRgn(bar->vb::Control::hWnd(), rgn), 0);  // ERROR: no region yet
    bar->UserControl_Show();
    ASSERT_NE(win::GetWindowRgn(bar->vb::Control::hWnd(), rgn), 0);
    EXPECT_FALSE(win::PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(win::PtInRegion(rgn, 1, 0));
    EXPECT_FALSE(win::PtInRegion(rgn, 0, 1));
    EXPECT_TRUE(win::PtInRegion(rgn, 1, 1));
    EXPECT_FALSE(win::PtInRegion(rgn, 199, 23));
    EXPECT_TRUE(win::PtInRegion(rgn, 100, 12));
    win::DeleteObject(rgn);
}

TEST_F(ProgressBarTest, StoredPropertiesAndDefaults) {
    // An empty bag: Theme 2 with the Windows 8 colours, smooth, caption on, Max 100, Percent 0.
    const char* bare = R"(PeliskForm 1
Begin Form FVazio
    Begin USProgressBar pb
        Width = 3000
        Height = 360
    End
End
)";
    auto f = show(bare, "Vazio.form");
    auto& b = static_cast<USProgressBar&>(f->controls().Item("pb"));
    EXPECT_EQ(b.Theme(), ENUM_THEME::Windows_8);
    EXPECT_EQ(b.Color(), 0x22C203u);
    EXPECT_EQ(b.ForeColor1(), 0xC56A31u);
    EXPECT_EQ(b.Scrolling(), ENUM_SCROLLING::Scrolling_Smooth);
    EXPECT_TRUE(b.ShowText());
    EXPECT_EQ(b.Max(), 100);
    EXPECT_EQ(b.Percent(), 0);
    EXPECT_TRUE(b.user_mode());
    EXPECT_TRUE(b.draws_to_mem_dc());
    // Theme 0 without colours keeps the default colours: reading applies no palette.
    EXPECT_EQ(bar->Theme(), ENUM_THEME::Office_Blue);
    EXPECT_EQ(bar->ForeColor1(), 0xC56A31u);
    // "Value" is written as Min + Percent / 100 x (Max - Min), unrounded.
    struct W {
        std::int32_t max, percent;
        double value;
    };
    for (W w : {W{200, 33, 66.0}, W{3, 50, 1.5}}) {
        bar->Max(w.max);
        bar->Percent(w.percent);
        com::PropertyBag out;
        bar->UserControl_WriteProperties(out);
        EXPECT_DOUBLE_EQ(out.read_double("Value", -1), w.value);
        EXPECT_EQ(out.read_long("Percent", -1), w.percent);
    }
    // A stored percent of 150 becomes 100 at the first drawing.
    com::PropertyBag in;
    in.WriteProperty("Percent", 150, 0);
    bar->UserControl_ReadProperties(in);
    EXPECT_EQ(bar->Percent(), 150);
    bar->DrawProgressBar();
    EXPECT_EQ(bar->Percent(), 100);
    // A late-bound colour of the system reads back resolved; the fore colours unchanged.
    com::let_property(*bar, "Color", static_cast<std::int32_t>(0x8000000Fu));
    EXPECT_EQ(bar->Color(), win::GetSysColor(15));
    com::let_property(*bar, "ForeColor1", static_cast<std::int32_t>(0x8000000Fu));
    EXPECT_EQ(bar->ForeColor1(), 0x8000000Fu);
}

// Every stored property away from its default, set late-bound: the form byte for byte as kept.
TEST_F(ProgressBarTest, ASavedFormKeepsItsBytes) {
    const std::pair<const char*, vb::Variant> values[] = {
        {"SearchText", "Buscando"}, {"Theme", 1}, {"Color", 0x102030}, {"Max", 200}, {"Min", 10},
        {"Orientation", 1}, {"Scrolling", 0}, {"ShowText", false}, {"ShowBorder", true}, {"ShowInTaskBar", true},
        {"Percent", 40}, {"ForeColor1", 0x203040}, {"ForeColor2", 0x304050},
    };
    for (const auto& [name, value] : values) com::let_property(*bar, name, value);
    com::set_property(*bar, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    const std::string path = (dir_ / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, "pelisk2012/smallcontrols/testdata/USProgressBar_saved.form");
}

TEST_F(ProgressBarTest, EveryStoredKeyRoundTrips) {
    auto& other = static_cast<USProgressBar&>(form->controls().Add("USProgressBar", "pbVolta"));
    com::testing::expect_round_trip<USProgressBar>(
        USProgressBar::properties(), *bar, other,
        [](USProgressBar& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USProgressBar& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); });
}

// The C++ setters that are their rows' store, notify and draw as the late-bound lets do.
TEST_F(ProgressBarTest, SettersFollowTheirRows) {
    using com::testing::setter;
    using T = USProgressBar;
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), *bar,
        {setter<T>("Theme", &T::Theme), setter<T>("ShowInTaskBar", &T::ShowInTaskBar),
         setter<T>("ShowBorder", &T::ShowBorder), setter<T>("SearchText", &T::SearchText),
         setter<T>("Font", &T::Font), setter<T>("Orientation", &T::Orientation),
         setter<T>("Scrolling", &T::Scrolling), setter<T>("ShowText", &T::ShowText),
         setter<T>("Percent", &T::Percent), setter<T>("ForeColor1", &T::ForeColor1),
         setter<T>("ForeColor2", &T::ForeColor2)},
        {{"Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))}});
}

}  // namespace
