// The tab strip on a real X server (CTest runs this under xvfb-run through the sdl display),
// worked with xdotool as a person would: clicks, quick clicks on two tabs, keys, hovering
// until the band shows, and a close box. Without an X server the test skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/tabstrip/USTab.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FGuias
    Caption = "Guias"
    ClientWidth = 7500
    ClientHeight = 4500
    Left = 1500
    Top = 1500
    BorderStyle = 0
    Begin USTab tabs
        Left = 300
        Top = 300
        Width = 6045
        Height = 3000
        Theme = 0
        ShowTabsCorner = -1
        UseFocusedColor = -1
        TabStyle = 0
        TabCount = 4
        TabCaption(0) = "&Contas"
        TabAccessKey(0) = 67
        TabCaption(1) = "C&ategorias"
        TabAccessKey(1) = 65
        TabCaption(2) = "Co&ntatos"
        TabAccessKey(2) = 78
        TabCaption(3) = "&Usuários"
        TabAccessKey(3) = 85
        Begin VB.PictureBox picUm
            Left = -9880
            Top = 60
            Width = 80
            Height = 40
            BackColor = &H0000C000
        End
    End
End
)";

TEST(XvfbTab, ClicksQuickClicksKeysHoverAndCloseBoxes) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USTab::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_tab_xvfb");
    auto path = (dir.path() / "FGuias.form").string();
    std::ofstream(path, std::ios::binary) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    auto& tab = static_cast<pelisk::USTab&>(form->controls().Item("tabs"));
    auto& pic = form->controls().Item("picUm");
    const win::HWND h = tab.vb::Control::hWnd();
    t::xdo("mousemove 5 5");
    t::settle(300);
    auto point = [&](int tab_index, int dy) {
        const win::RECT r = tab.tab(tab_index).TabRect;
        return t::screen_point(h, (r.left + r.right) / 2, r.top + dy);
    };

    // A click on a tab: it comes forward and its picture box into the page.
    t::x_click_at(point(1, 8));
    ASSERT_TRUE(t::pump_until([&] { return tab.ActiveTab() == 1; }, 3000));
    t::settle(200);
    EXPECT_EQ(pic.Left(), 120.0f);
    win::POINT in_pic = t::screen_point(pic.hWnd(), 10, 10);
    auto seen = t::screen_pixels(in_pic.x, in_pic.y, 1, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 0x00C000u);
    dir.shot("tab1.png");

    // Two quick clicks on two tabs: each one counts (they are no double click).
    t::x_click_at(point(3, 8));
    t::x_click_at(point(0, 8));
    ASSERT_TRUE(t::pump_until([&] { return tab.ActiveTab() == 0; }, 3000)) << tab.ActiveTab();
    EXPECT_EQ(tab.LastActiveTab(), 3);

    // Keys: Right and Ctrl+Page Down step on, Alt+U takes its tab.
    t::xdo("key Right");
    ASSERT_TRUE(t::pump_until([&] { return tab.ActiveTab() == 1; }, 3000));
    t::xdo("key ctrl+Next");
    ASSERT_TRUE(t::pump_until([&] { return tab.ActiveTab() == 2; }, 3000));
    t::xdo("key alt+u");
    ASSERT_TRUE(t::pump_until([&] { return tab.ActiveTab() == 3; }, 3000));

    // Resting on an inactive tab brings the band; leaving takes it away.
    const win::RECT r0 = tab.tab(0).TabRect;
    const win::POINT band = t::screen_point(h, (r0.left + r0.right) / 2, r0.top + 1);
    const auto before = t::screen_pixels(band.x, band.y, 1, 1);
    win::POINT over = point(0, 10);
    t::x_move_to(over);
    ASSERT_TRUE(t::pump_until([&] { return tab.hover_shown(); }, 3000));
    t::settle(200);
    EXPECT_NE(t::screen_pixels(band.x, band.y, 1, 1), before);
    dir.shot("hover.png");
    win::POINT away = t::screen_point(h, 200, 150);
    t::x_move_to(away);
    ASSERT_TRUE(t::pump_until([&] { return !tab.hover_shown(); }, 3000));
    t::settle(200);
    EXPECT_EQ(t::screen_pixels(band.x, band.y, 1, 1), before);

    // A close box takes its tab away.
    tab.UseControlBox(true);
    t::settle(200);
    const win::RECT b = tab.tab(1).ControlBoxRect;
    t::x_click_at(t::screen_point(h, (b.left + b.right) / 2, (b.top + b.bottom) / 2));
    ASSERT_TRUE(t::pump_until([&] { return tab.TabCount() == 3; }, 3000));
    EXPECT_EQ(tab.TabCaption(1), "Co&ntatos");
    dir.shot("closed.png");

    form->Unload();
    t::reset_window_manager();
}

}  // namespace
