// ComboBox: items inserted at an index keep the selection, ListIndex raises Click only on a
// real change, CB_SETCURSEL selects without Click, the popup list picks by mouse and keys.
#include "platform/vb/combobox.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

const char* combo_form = R"(PeliskForm 1
Begin Form FCombo
    ScaleMode = 3
    ClientWidth = 4500
    ClientHeight = 3000
    Begin ComboBox cboTipo
        Left = 10
        Top = 10
        Width = 150
        Height = 21
        Style = 2
        TabIndex = 0
    End
End
)";

class Combo : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<vb::Form>();
        form->form_file(write("FCombo.form", combo_form));
        form->Load();
        form->Show();
        t::pump();
        clicks = 0;
        combo().Click.connect([this] { ++clicks; });
    }
    vb::ComboBox& combo() { return dynamic_cast<vb::ComboBox&>(form->controls().Item("cboTipo")); }
    com::Ref<vb::Form> form;
    int clicks = 0;
};

TEST_F(Combo, ItemsIndexesAndClick) {
    auto& c = combo();
    c.AddItem("Um");
    c.AddItem("Tres");
    c.AddItem("Dois", 1);
    EXPECT_EQ(c.NewIndex(), 1);
    EXPECT_EQ(c.List(1), "Dois");
    EXPECT_THROW(c.AddItem("x", 5), vb::Error);
    c.ItemData(2, 33);
    EXPECT_EQ(c.ItemData(2), 33);
    EXPECT_THROW(c.ItemData(3), vb::Error);
    EXPECT_EQ(c.ListIndex(), -1);
    c.ListIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(c.Text(), "Tres");
    c.ListIndex(2);  // no change: no Click
    EXPECT_EQ(clicks, 1);
    EXPECT_THROW(c.ListIndex(3), vb::Error);
    // An item inserted before the selection keeps it selected.
    c.AddItem("Zero", 0);
    EXPECT_EQ(c.ListIndex(), 3);
    EXPECT_EQ(c.Text(), "Tres");
    // CB_SETCURSEL: silent.
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(c.ListIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_SETCURSEL, 9, 0), win::CB_ERR);
    EXPECT_EQ(c.ListIndex(), -1);
    c.RemoveItem(0);
    EXPECT_EQ(c.ListCount(), 3);
    c.Clear();
    EXPECT_EQ(c.ListCount(), 0);
}

TEST_F(Combo, SelectionFieldHeightSetsTheBoxHeight) {
    auto& c = combo();
    c.AddItem("Um");
    c.ListIndex(0);
    const auto minus_one = static_cast<win::WPARAM>(-1);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_GETITEMHEIGHT, minus_one, 0), 21 - 6);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_SETITEMHEIGHT, minus_one, 30), 0);
    EXPECT_EQ(c.bounds().bottom - c.bounds().top, 36) << "the field and its frame of 3 pixels each side";
    EXPECT_EQ(c.bounds().top, 10);
    EXPECT_EQ(c.bounds().right - c.bounds().left, 150);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_GETITEMHEIGHT, minus_one, 0), 30);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_GETITEMHEIGHT, 0, 0), c.item_height());
    // Heights the field cannot take, and list items, are refused and change nothing.
    for (win::LPARAM bad : {win::LPARAM{0}, win::LPARAM{-4}, win::LPARAM{256}})
        EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_SETITEMHEIGHT, minus_one, bad), win::CB_ERR);
    EXPECT_EQ(win::SendMessage(c.hWnd(), win::CB_SETITEMHEIGHT, 0, 20), win::CB_ERR);
    EXPECT_EQ(c.bounds().bottom - c.bounds().top, 36);
}

TEST_F(Combo, PopupPicksByMouseAndKeys) {
    auto& c = combo();
    for (const char* s : {"A", "B", "C"}) c.AddItem(s);
    win::POINT p = t::screen_point(c.hWnd(), 140, 10);
    t::click(p.x, p.y);
    t::pump();
    ASSERT_TRUE(c.dropped());
    win::RECT pr{};
    win::GetWindowRect(c.popup(), &pr);
    win::RECT cr{};
    win::GetWindowRect(c.hWnd(), &cr);
    EXPECT_EQ(pr.top, cr.bottom);  // the list opens below the box
    // The third item.
    const int y = pr.top + 1 + 2 * c.item_height() + c.item_height() / 2;
    t::move_mouse(pr.left + 10, y);
    t::click(pr.left + 10, y);
    t::pump();
    EXPECT_FALSE(c.dropped());
    EXPECT_EQ(c.ListIndex(), 2);
    EXPECT_EQ(clicks, 1);
    // Keys: Up changes the selection with Click; F4 opens, Down and Enter pick.
    t::key_down(win::VK_UP);
    t::key_up(win::VK_UP);
    t::pump();
    EXPECT_EQ(c.ListIndex(), 1);
    EXPECT_EQ(clicks, 2);
    t::key_down(win::VK_F4);
    t::key_up(win::VK_F4);
    t::pump();
    ASSERT_TRUE(c.dropped());
    t::key_down(win::VK_DOWN);
    t::key_up(win::VK_DOWN);
    t::key_down(win::VK_RETURN);
    t::key_up(win::VK_RETURN);
    t::pump();
    EXPECT_FALSE(c.dropped());
    EXPECT_EQ(c.ListIndex(), 2);
    // A press outside closes it without a choice.
    t::click(p.x, p.y);
    t::pump();
    ASSERT_TRUE(c.dropped());
    t::click(cr.left + 400, cr.top + 200);
    t::pump();
    EXPECT_FALSE(c.dropped());
    EXPECT_EQ(c.ListIndex(), 2);
    EXPECT_EQ(clicks, 3);
}

}  // namespace

namespace {

// On an X server: the box opens its list in a window of the display below it, and a click on
// an item picks it.
TEST(ComboXvfb, TheListOpensOnTheScreenAndPicks) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    // The form's file, and the screenshot kept with PELISK_KEEP_SCREENSHOTS.
    const t::ScreenshotFolder dir("pelisk_comboxvfb");
    const std::string path = (dir.path() / "FCombo.form").string();
    std::ofstream(path) << combo_form;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Load();
    auto& c = dynamic_cast<vb::ComboBox&>(form->controls().Item("cboTipo"));
    for (const char* s : {"Receita", "Despesa", "Transferência"}) c.AddItem(s);
    form->Show();
    t::settle(300);
    win::RECT r{};
    win::GetWindowRect(c.hWnd(), &r);
    ASSERT_TRUE(t::x_click_at({r.right - 5, (r.top + r.bottom) / 2}));
    ASSERT_TRUE(t::pump_until([&] { return c.dropped(); }, 3000));
    t::settle(300);
    dir.shot("combo_list.png");
    ASSERT_TRUE(t::x_click_at({r.left + 20, r.bottom + 1 + c.item_height() + c.item_height() / 2}));
    EXPECT_TRUE(t::pump_until([&] { return c.ListIndex() == 1; }, 3000));
    EXPECT_FALSE(c.dropped());
    form->Unload();
}

}  // namespace
