// The list box's pixels: selection gradient and frame, separator, stripes, shadow, icons.
#include <gtest/gtest.h>

#include "pelisk2012/imaging/image_lists_testing.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/list_box_testing.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using pelisk::USListBox;
using vb::Variant;

// The image-list holder as the list sees it: a control named USImageList whose ImageLists
// (DISPID 0x68030001) is a collection of image lists. Its list "Key" holds three 16 x 16
// images: red, green, blue.
class FakeImageHolder : public vb::UserControl {
public:
    std::string class_name() const override { return "USImageList"; }
    const com::DispatchTable* dispatch_table() const override {
        // The table is static, built on the first call and shared by every holder. The bound
        // getter is handed the instance, so each holder still answers with its own lists.
        static const com::DispatchTable table = [] {
            com::DispatchTable t("USImageList");
            t.get("ImageLists", 0x68030001, com::DispatchTable::bind<FakeImageHolder>([](FakeImageHolder& h, com::Args&) {
                      return Variant(vb::Ref<vb::ObjectBase>(h.lists.get()));
                  }));
            return t;
        }();
        return &table;
    }
    void UserControl_Initialize() override {
        lists = com::make_ref<pelisk::cImageLists>();
        auto list = lists->Add(16, 16, "Key");
        using pelisk::image_list_testing::solid;
        // These colours are written blue first, so {0, 0, 255, 255} is red. Images count from 1 in
        // this order: 1 red, 2 green, 3 blue.
        for (auto c : {pelisk::image_list_testing::BGRA{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}) {
            auto picture = solid(16, 16, c);
            pelisk::image_list_testing::add(*list->Images(), *picture);
        }
    }
    com::Ref<pelisk::cImageLists> lists;
};

class ListPaint : public pelisk::testing::ListBoxTest {
protected:
    // Glyph pixels depend on the font, so the tests that read them share one face and size.
    USListBox& pinned(const std::string& keys = "") {
        return list("        Font = Font(Name=\"Liberation Sans\", Size=8)\n" + keys);
    }
    // Compares channel by channel, so a large error in one cannot hide behind the others. The
    // casts to int keep each difference signed before abs.
    static bool near(win::COLORREF a, win::COLORREF b, int tolerance = 8) {
        return std::abs(int(a & 0xFF) - int(b & 0xFF)) <= tolerance &&
               std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) <= tolerance &&
               std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) <= tolerance;
    }
    // A COLORREF holds red in its lowest byte, which makes 0xFF0000 blue.
    static constexpr win::COLORREF red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
};

TEST_F(ListPaint, SelectionGradientRunsTopToBottomAndStopsShortOfTheBar) {
    USListBox& l = pinned();
    fill(l, 5);
    l.ListGradient(false);
    l.SelectedListColor1(red);
    l.SelectedListColor2(blue);
    l.ListIndex(1);  // row 21..42: gradient rows 23..40, columns 2..197
    // y 24 and 39 lie one row inside the two ends of the gradient, hence the wide tolerance.
    // Columns 150 and 196 must agree because the colour changes only downwards.
    EXPECT_TRUE(near(px(l, 150, 24), red, 40));
    EXPECT_TRUE(near(px(l, 150, 39), blue, 40));
    EXPECT_TRUE(near(px(l, 196, 30), px(l, 150, 30), 2));
    const win::COLORREF back = win::GetSysColor(5);
    EXPECT_EQ(px(l, 1, 30), back);
    EXPECT_EQ(px(l, 150, 21), back);
    // With the bar showing the gradient ends before it.
    fill(l, 10);
    l.ListIndex(1);
    const int bar_left = 200 - (l.scroll_bar()->Width() + 1);
    EXPECT_TRUE(near(px(l, bar_left - 2, 30), px(l, 150, 30), 2));
    EXPECT_EQ(px(l, bar_left + 1, 30), back);
    // A selected disabled item gets no gradient.
    l.ItemEnabled(1, false);
    l.Refresh();
    EXPECT_EQ(px(l, 150, 30), back);
}

TEST_F(ListPaint, FrameCornersSquareForWindows8AndRoundOtherwise) {
    for (int theme : {2, 0, 1}) {
        // The theme is part of the form's text, so each pass builds its own form and unloads it at
        // the end.
        USListBox& l = pinned("        Theme = " + std::to_string(theme) + "\n");
        fill(l, 3);
        l.SelectedListBorderColor(0x00FF00);
        l.ListIndex(0);  // frame from (2, 2) to (198, 20)
        const bool square = theme == 2;
        EXPECT_EQ(px(l, 100, 2) == green, true) << theme;
        // The frame's right and bottom are exclusive, so its far corner pixel is (197, 19).
        // Rounding drops only the corner pixel: its neighbours (3, 2) and (2, 3) are painted under
        // each theme.
        EXPECT_EQ(px(l, 2, 2) == green, square) << theme;
        EXPECT_EQ(px(l, 197, 19) == green, square) << theme;
        EXPECT_EQ(px(l, 3, 2), green) << theme;
        EXPECT_EQ(px(l, 2, 3), green) << theme;
        form->Unload();
    }
}

TEST_F(ListPaint, SeparatorRuleOnTheTopEdge) {
    USListBox& l = pinned();
    l.ListGradient(false);
    fill(l, 5);
    l.ItemSeparatorLine(3, true);
    l.ItemSeparatorLine(0, true);  // item 0 never has one
    l.Refresh();
    const win::COLORREF rule = win::RGB(179, 206, 242);
    // Item 3 starts at y 3 * 21 = 63, and the rule begins at column 5, leaving column 4 untouched.
    EXPECT_EQ(px(l, 5, 63), rule);
    EXPECT_EQ(px(l, 190, 63), rule);
    EXPECT_NE(px(l, 4, 63), rule);
    EXPECT_NE(px(l, 5, 0), rule);
    l.ListIndex(2);  // the item above selected: no rule
    EXPECT_NE(px(l, 100, 63), rule);
    l.ItemEnabled(2, false);  // ... unless it is disabled
    l.Refresh();
    EXPECT_EQ(px(l, 100, 63), rule);
    l.ItemEnabled(2, true);
    l.ListIndex(3);  // the item itself selected: no rule
    EXPECT_NE(px(l, 100, 63), rule);
}

TEST_F(ListPaint, StripesBelongToTheRowPositions) {
    USListBox& l = pinned();
    fill(l, 20);
    l.BackSelectedG1(blue);
    l.BackSelectedG2(green);
    l.Refresh();
    auto striped = [&](int row) { return near(px(l, 2, row * 21 + 10), blue, 30); };
    EXPECT_TRUE(striped(0));
    EXPECT_FALSE(striped(1));
    EXPECT_TRUE(striped(2));
    EXPECT_TRUE(near(px(l, 170, 10), green, 60));
    // Item 1 now lies on row 0 and takes the stripe that item 0 had there. The pattern stays fixed
    // on screen while the items move through it.
    l.TopIndex(1);
    EXPECT_TRUE(striped(0));
    EXPECT_FALSE(striped(1));
    l.GradientMode(pelisk::ENUM_POSITION::Vertical);
    l.Refresh();
    EXPECT_TRUE(near(px(l, 170, 1), blue, 30));
    EXPECT_TRUE(near(px(l, 170, 19), green, 30));
    l.ListGradient(false);
    l.Refresh();
    EXPECT_EQ(px(l, 2, 10), win::GetSysColor(5));
}

TEST_F(ListPaint, ShadowLiesExactlyUnderTheText) {
    USListBox& l = pinned();
    l.ListGradient(false);
    l.AddItem(Variant("Sombra"));
    l.ShadowColorText(0x0000FF);
    l.Refresh();
    // Keeps the row's left 80 columns as drawn without a shadow, line by line, so pixel (x, y) is
    // found again at y * 80 + x.
    std::vector<win::COLORREF> plain;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 80; ++x) plain.push_back(px(l, x, y));
    l.ItemTextShadow(0, true);
    int differ = 0;
    const win::COLORREF back = win::GetSysColor(5);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 80; ++x) {
            win::COLORREF before = plain[static_cast<std::size_t>(y * 80 + x)], now = px(l, x, y);
            if (before == back) ASSERT_EQ(now, back) << x << "," << y;  // nothing beside the text
            if (now != before) ++differ;
        }
    EXPECT_GT(differ, 0);  // the glyphs' soft edges show the shadow through
}

TEST_F(ListPaint, TextColoursAndAlignment) {
    USListBox& l = pinned();
    l.ListGradient(false);
    l.AddItem(Variant("WWWW"), 0, -1, -1, 0x0000FF);
    l.AddItem(Variant("WWWW"), 0, -1, -1, 0x0000FF, false);
    l.ForeColorSelected(0xFF0000);
    // Item 0 is selected in single mode and keeps its flag through the switch to Multiple, where
    // item 1 can be flagged beside it.
    l.ListIndex(0);
    l.SelectMode(pelisk::ENUM_SELECT_MODE::Multiple);
    l.ItemSelected(1, true);
    // One matching pixel is enough, because the soft edges of the glyphs blend with the background
    // and only the core of a stroke has the full text colour.
    auto has = [&](int row, win::COLORREF c, int from, int to) {
        for (int y = row * 21; y < row * 21 + 21; ++y)
            for (int x = from; x < to; ++x)
                if (near(px(l, x, y), c, 10)) return true;
        return false;
    };
    EXPECT_TRUE(has(0, blue, 0, 60));  // selected and enabled: ForeColorSelected
    EXPECT_TRUE(has(1, red, 0, 60));   // selected but disabled: its own colour
    l.Alignment(pelisk::ENUM_ALIGNMENTS::To_Right_Justify);
    EXPECT_FALSE(has(1, red, 0, 100));
    EXPECT_TRUE(has(1, red, 150, 198));
}

TEST_F(ListPaint, IconsByState) {
    // The class has to be registered before Controls.Add can create a control by that name.
    vb::register_control("USImageList", [] { return com::Ref<vb::Control>(com::make_ref<FakeImageHolder>()); });
    USListBox& l = pinned();
    auto& holder = form->controls().Add("USImageList", "USImageList1");
    l.ListGradient(false);
    l.AddItem(Variant("a"), 0, 1, 3);  // image 1, image 3 while current
    l.AddItem(Variant("b"), 0, 1, -1);
    l.AddItem(Variant("c"), 0, 2, 3, 0, false);
    l.AddItem(Variant("d"), 0, 5);  // an image the list does not hold
    auto* picture = &form->controls().Item("picOutro");
    l.SetUSImageList(picture);  // not an image-list holder: nothing
    EXPECT_EQ(l.text_rects()[0].left, 3);
    l.SetUSImageList(&holder);
    l.SetUSImageList(picture);  // ... and leaves the bound list in place
    l.Refresh();
    // A bound image list moves the text right by the 16 pixels of the icon and 1 of gap.
    EXPECT_EQ(l.text_rects()[0].left, 3 + 17);
    // Samples the middle of the icon, which starts at x 3 and 2 pixels below the row's top. The
    // images are solid, so one pixel tells which was drawn.
    auto icon = [&](int row) { return px(l, 3 + 8, row * 21 + 2 + 8); };
    const win::COLORREF back = win::GetSysColor(5);
    EXPECT_EQ(icon(0), red);
    EXPECT_EQ(icon(1), red);
    EXPECT_EQ(icon(2), green);
    EXPECT_EQ(icon(3), back);
    l.ListIndex(0);
    EXPECT_EQ(icon(0), blue);
    l.ListIndex(1);  // current without its own image: ItemIcon
    EXPECT_EQ(icon(1), red);
    l.WordWrap(true);  // ... unless the text wraps
    EXPECT_NE(icon(1), red);
    l.ListIndex(2);  // disabled and current: the selected image
    EXPECT_EQ(icon(2), blue);
    l.WordWrap(false);
    l.SelectMode(pelisk::ENUM_SELECT_MODE::Multiple);
    // The flag alone does not bring up the selected image, since item 2 is still the current one.
    l.ItemSelected(0, true);  // selected, not current: ItemIcon
    EXPECT_EQ(icon(0), red);
}

TEST_F(ListPaint, DesignModeShowsTheDisplayNameAndBorder) {
    show(pelisk::testing::list_form());
    auto& l = static_cast<USListBox&>(form->controls().Add("Pelisk2012.USListBox", "lstNova"));
    // At 15 twips to a pixel this is 200 by 169 pixels, so (199, 168) below is the last corner of
    // the border.
    l.Move(0, 0, 3000, 169 * 15);
    l.Visible(true);
    t::pump();
    l.AddItem(Variant("não aparece"));
    l.Refresh();
    const win::COLORREF border = pelisk::TranslateSysColor(l.BorderColor());
    EXPECT_EQ(px(l, 0, 0), border);
    EXPECT_EQ(px(l, 199, 168), border);
    // The exact glyph pixels are left open: more than ten dark ones near the top left corner count
    // as the name being drawn.
    int dark = 0;
    for (int y = 2; y < 16; ++y)
        for (int x = 2; x < 60; ++x)
            if ((px(l, x, y) & 0xFFFFFF) < 0x404040) ++dark;
    EXPECT_GT(dark, 10);  // "lstNova" in black
    EXPECT_EQ(px(l, 100, 10), win::GetSysColor(5));
}

}  // namespace
