#include <gtest/gtest.h>

#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/ribbon/ribbon_testing.h"
#include "platform/base/numeric.h"
#include "platform/user/user_testing.h"

namespace pelisk {
namespace {

using testing::RibbonTest;
namespace t = win::testing;

struct Raised {
    int kind;  // 1 tab, 2 category, 3 button, 4 tab button
    int index;
    std::int32_t x, y;
};

class RibbonInputTest : public RibbonTest {
protected:
    USRibbon& ribbon() {
        USRibbon& r = place();
        fill_main_window(r);
        r.Refresh();
        links.emplace_back(r.TabClick.connect([this](std::int16_t i) { raised.push_back({1, i, 0, 0}); }));
        links.emplace_back(r.CatClick.connect(
            [this](std::int16_t i, std::int32_t x, std::int32_t y) { raised.push_back({2, i, x, y}); }));
        links.emplace_back(r.ButtonClick.connect([this](std::int16_t i, std::int32_t x, std::int32_t y) {
            raised.push_back({3, i, x, y});
            scale_inside = form->ScaleMode();
        }));
        links.emplace_back(r.TabButtonClick.connect(
            [this](std::int16_t i, std::int32_t x, std::int32_t y) { raised.push_back({4, i, x, y}); }));
        return r;
    }
    // The middle of an element, in twips of the ribbon.
    static void centre(vb::Control& c, float& x, float& y) {
        x = c.Left() + c.Width() / 2;
        y = c.Top() + c.Height() / 2;
    }
    void click_on(USRibbon& r, vb::Control& c) {
        float x, y;
        centre(c, x, y);
        move_twips(r, x, y);
        click_twips(r, x, y);
    }
    void move_on(USRibbon& r, vb::Control& c) {
        float x, y;
        centre(c, x, y);
        move_twips(r, x, y);
    }

    std::vector<Raised> raised;
    vb::ScaleMode scale_inside = vb::ScaleMode::User;
    std::vector<com::ScopedConnection> links;
};

TEST_F(RibbonInputTest, AButtonClickReportsItsIndexAndBottomLeftInTwipsWithTheParentInTwips) {
    USRibbon& r = ribbon();
    form->ScaleMode(vb::ScaleMode::Pixels);
    vb::Label& hit = r.label("ButMouse", 4);
    click_on(r, hit);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, 3);
    EXPECT_EQ(raised[0].index, 3);
    EXPECT_EQ(raised[0].x, static_cast<std::int32_t>(hit.Left()));
    EXPECT_EQ(raised[0].y, static_cast<std::int32_t>(hit.Top() + hit.Height()));
    EXPECT_EQ(scale_inside, vb::ScaleMode::Twips);
    EXPECT_EQ(form->ScaleMode(), vb::ScaleMode::Pixels);
    // The clicked button keeps its hover look and loses its pressed one.
    EXPECT_TRUE(r.image("Button_center", 4).Visible());
    EXPECT_FALSE(r.image("Button_center_over", 4).Visible());
    EXPECT_TRUE(r.MouseInside());
}

TEST_F(RibbonInputTest, HoverShowsOneButtonLookAndLightsItsCategory) {
    USRibbon& r = ribbon();
    move_on(r, r.label("ButMouse", 3));
    move_on(r, r.label("ButMouse", 3));
    EXPECT_TRUE(r.image("Button_center", 3).Visible());
    EXPECT_TRUE(r.image("Glip_on", 3).Visible());  // its drop-down arrow in the hover look
    EXPECT_TRUE(r.image("Cat_Center_on", 0).Visible());
    move_on(r, r.label("ButMouse", 4));
    EXPECT_FALSE(r.image("Button_center", 3).Visible());
    EXPECT_FALSE(r.image("Glip_on", 3).Visible());
    EXPECT_TRUE(r.image("Button_center", 4).Visible());
    EXPECT_TRUE(r.image("Cat_Center_on", 1).Visible());
    EXPECT_FALSE(r.image("Cat_Center_on", 0).Visible());
    // Leaving the ribbon clears every look.
    r.SubclassProc(win::WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(r.image("Button_center", 4).Visible());
    EXPECT_FALSE(r.image("Cat_Center_on", 1).Visible());
    EXPECT_FALSE(r.MouseInside());
}

TEST_F(RibbonInputTest, ADisabledButtonLightsItsCategoryAndRaisesNothing) {
    USRibbon& r = ribbon();
    r.ButtonEnabled(0, false);
    move_on(r, r.label("ButMouse", 1));
    move_on(r, r.label("ButMouse", 1));
    EXPECT_TRUE(r.image("Cat_Center_on", 0).Visible());
    EXPECT_FALSE(r.image("Button_center", 1).Visible());
    click_on(r, r.label("ButMouse", 1));
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(r.image("Button_center_over", 1).Visible());
}

TEST_F(RibbonInputTest, PressShowsThePressedLookAndHoldsTheButtonLooks) {
    USRibbon& r = ribbon();
    vb::Label& hit = r.label("ButMouse", 2);
    move_on(r, hit);
    move_on(r, hit);
    float x, y;
    centre(hit, x, y);
    win::POINT p = t::screen_point(r.hWnd(), static_cast<int>(x / 15), static_cast<int>(y / 15));
    t::press(p.x, p.y);
    t::pump();
    EXPECT_TRUE(r.ButtonPressed());
    EXPECT_TRUE(r.image("Button_center_over", 2).Visible());
    t::release(p.x, p.y);
    t::pump();
    EXPECT_FALSE(r.ButtonPressed());
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].index, 1);
}

TEST_F(RibbonInputTest, AClickOnTheActiveTabRaisesTabClickAgainWithoutRelayout) {
    USRibbon& r = ribbon();
    vb::Control* before = &r.label("ButMouse", 1);
    click_on(r, r.label("TabMouse", 0));
    // A second click so soon on the same spot is a double click, which the tab does not take:
    // the next click comes from the label's own handler.
    r.element_click("TabMouse", 0);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].kind, 1);
    EXPECT_EQ(raised[1].index, 0);
    EXPECT_EQ(&r.label("ButMouse", 1), before);
}

TEST_F(RibbonInputTest, TabButtonClickKeepsThePressedLookUntilTheNextReset) {
    USRibbon& r = ribbon();
    click_on(r, r.label("ButTabMouse", 1));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].kind, 4);
    EXPECT_EQ(raised[0].index, 1);
    vb::Image& area = r.image("TabButon", 1);
    EXPECT_EQ(raised[0].x, static_cast<std::int32_t>(area.Left()));
    EXPECT_EQ(raised[0].y, static_cast<std::int32_t>(area.Top() + area.Height()));
    EXPECT_TRUE(r.image("TabButonOver", 1).Visible());
    r.SubclassProc(win::WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(r.image("TabButonOver", 1).Visible());
}

TEST_F(RibbonInputTest, TheLauncherRaisesCatClickOnThePress) {
    USRibbon& r = place();
    std::string tab = "T", cat = "Com janela";
    r.AddTab(0, tab);
    r.AddCat(7, 0, cat, true);
    r.Refresh();
    links.emplace_back(r.CatClick.connect(
        [this](std::int16_t i, std::int32_t x, std::int32_t y) { raised.push_back({2, i, x, y}); }));
    r.element_mouse_move("Cat_Dlg", 0);
    EXPECT_TRUE(r.image("Cat_Dlg_on", 0).Visible());
    r.element_mouse_move("Cat_Dlg_on", 0);
    EXPECT_TRUE(r.image("Cat_Dlg_over", 0).Visible());
    r.element_mouse_down("Cat_Dlg_over", 0);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].index, 7);
    vb::Image& over = r.image("Cat_Dlg_over", 0);
    EXPECT_EQ(raised[0].x, static_cast<std::int32_t>(over.Left()));
    EXPECT_TRUE(r.image("Cat_Dlg_down", 0).Visible());
    r.element_mouse_up("Cat_Dlg_over", 0);
    EXPECT_FALSE(r.image("Cat_Dlg_down", 0).Visible());
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(RibbonInputTest, AHostThatClearsOrRefreshesInsideTheEventLeavesTheRibbonWhole) {
    USRibbon& r = ribbon();
    links.emplace_back(r.ButtonClick.connect([&](std::int16_t i, std::int32_t, std::int32_t) {
        if (i == 0) r.Clear();
        else r.Refresh();
    }));
    click_on(r, r.label("ButMouse", 2));
    EXPECT_EQ(r.top_element("ButMouse"), 14);
    click_on(r, r.label("ButMouse", 1));
    EXPECT_EQ(r.top_element("ButMouse"), 0);
    EXPECT_EQ(r.ButtonCount(), 0);
    // Drawing is not left locked.
    EXPECT_TRUE(win::LockWindowUpdate(r.hWnd()));
    win::LockWindowUpdate(win::HWND{});
}

TEST_F(RibbonInputTest, MouseMovesArmOneLeaveRequest) {
    USRibbon& r = ribbon();
    r.SubclassProc(win::WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(r.MouseInside());
    r.SubclassProc(win::WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(r.MouseInside());
    r.SubclassProc(win::WM_MOUSEMOVE, 0, 0);
    EXPECT_TRUE(r.MouseInside());
}

// ---- keyboard ----------------------------------------------------------------------------

TEST_F(RibbonInputTest, ArrowsMoveTheFocusMarkWithoutWrapAndEnterClicks) {
    USRibbon& r = ribbon();
    r.ShowButtonFocus(true);
    r.UserControl_GotFocus();
    EXPECT_EQ(r.FocusButton(), 1);
    EXPECT_TRUE(r.image("Button_center", 1).Visible());
    std::int16_t shift = 0;
    auto key = [&](std::int16_t k) { r.UserControl_KeyDown(k, shift); };
    key(37);
    EXPECT_EQ(r.FocusButton(), 1);
    for (int i = 0; i < 20; ++i) key(39);
    EXPECT_EQ(r.FocusButton(), 14);
    EXPECT_TRUE(r.image("Button_center", 14).Visible());
    EXPECT_FALSE(r.image("Button_center", 1).Visible());
    key(13);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].index, 13);
    r.ButtonEnabled(13, false);
    key(13);
    EXPECT_EQ(raised.size(), 1u);
}

TEST_F(RibbonInputTest, UpDrawsTheTabFocusAndDownErasesIt) {
    USRibbon& r = ribbon();
    r.ShowButtonFocus(true);
    r.UserControl_GotFocus();
    std::int16_t shift = 0, up = 38, down = 40;
    r.UserControl_KeyDown(up, shift);
    EXPECT_TRUE(r.TabStripFocus());
    std::int16_t up2 = 38;
    r.UserControl_KeyDown(up2, shift);
    EXPECT_EQ(up2, 0);
    r.UserControl_KeyDown(down, shift);
    EXPECT_FALSE(r.TabStripFocus());
    std::int16_t left = 37;
    r.UserControl_KeyDown(left, shift);
    EXPECT_EQ(r.FocusButton(), 1);
}

TEST_F(RibbonInputTest, WithoutShowButtonFocusKeysDoNothing) {
    USRibbon& r = ribbon();
    r.UserControl_GotFocus();
    std::int16_t shift = 0, right = 39, enter = 13;
    r.UserControl_KeyDown(right, shift);
    r.UserControl_KeyDown(enter, shift);
    EXPECT_EQ(r.FocusButton(), 1);
    EXPECT_TRUE(raised.empty());
    r.UserControl_LostFocus();
    EXPECT_FALSE(r.HasFocus());
}

}  // namespace
}  // namespace pelisk
