// The ribbon on a real X server (CTest runs this under xvfb-run through the sdl display): the
// pointer resting on a button lights it on screen and shows its tip, a click raises
// ButtonClick once, and after the window is moved on the X server the same button is still
// found under the pointer. Without an X server the test skips. With PELISK_KEEP_SCREENSHOTS
// set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 12000
    ClientHeight = 3000
    Left = 1500
    Top = 1500
    Begin USRibbon Ribbon
        Left = 0
        Top = 0
        Width = 12000
        Height = 1740
    End
End
)";

TEST(XvfbRibbon, HoverLightsAndTipsAButtonAClickRaisesItAndAMovedWindowStillHits) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USRibbon::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_ribbon_xvfb");
    auto path = (dir.path() / "FPrincipal.form").string();
    std::ofstream(path, std::ios::binary) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    auto& r = static_cast<pelisk::USRibbon&>(form->controls().Item("Ribbon"));
    std::string tab = "Principal";
    r.AddTab(0, tab);
    for (int i = 0; i < 2; ++i) {
        std::string c = i ? "Lançamentos" : "Cadastros";
        r.AddCat(static_cast<std::int16_t>(i), 0, c, i == 1);
    }
    const char* captions[] = {"Clientes\r\ne Fornec.", "Contas\r\nBancárias", "Lançar\r\nReceitas"};
    const char* tips[] = {"Cadastro de clientes", "Cadastro de contas", "Lançar receitas"};
    for (int i = 0; i < 3; ++i) {
        std::string c = captions[i], tip = tips[i];
        r.AddButton(static_cast<std::int16_t>(i), static_cast<std::int16_t>(i / 2), c, nullptr, 0, false, tip);
    }
    r.Refresh();
    std::vector<int> clicked;
    auto link = r.ButtonClick.connect([&](std::int16_t i, std::int32_t, std::int32_t) { clicked.push_back(i); });
    t::settle(400);
    auto centre = [&](int n) {
        vb::Control& hit = r.label("ButMouse", n);
        return t::screen_point(r.hWnd(), static_cast<int>((hit.Left() + hit.Width() / 2) / 15),
                               static_cast<int>((hit.Top() + hit.Height() / 2) / 15));
    };
    // A point of a button's face near its top edge, clear of icon and caption.
    auto face = [&](int n) {
        vb::Control& hit = r.label("ButMouse", n);
        return t::screen_point(r.hWnd(), static_cast<int>((hit.Left() + hit.Width() / 2) / 15),
                               static_cast<int>(hit.Top() / 15) + 3);
    };

    const win::POINT rest = face(2);
    const std::uint32_t before = t::screen_pixels(rest.x, rest.y, 1, 1).at(0);
    win::POINT p = centre(2);
    t::x_move_to({p.x - 4, p.y - 4});
    t::settle(100);
    t::x_move_to(p);
    ASSERT_TRUE(t::pump_until([&] { return r.image("Button_center", 2).Visible(); }, 5000)) << "no hover look";
    t::settle(200);
    dir.shot("hover.png");
    EXPECT_NE(t::screen_pixels(rest.x, rest.y, 1, 1).at(0), before) << "the hover look never reached the screen";
    // Resting there shows the button's tip.
    ASSERT_TRUE(t::pump_until([&] { return r.tooltip_window() && win::tooltip_showing(r.tooltip_window()); }, 5000))
        << "no tip after resting on the button";
    dir.shot("tip.png");

    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return !clicked.empty(); }, 5000));
    t::settle(300);
    EXPECT_EQ(clicked, std::vector<int>{1});

    // The X window moved behind the program's back (as a window manager does): the pointer
    // over the first button's new place still hits the first button.
    win::RECT wr{};
    win::GetWindowRect(form->hWnd(), &wr);
    t::xdo("search --name '^Fintaro$' windowmove " + t::xdo_at({wr.left + 120, wr.top + 60}));
    ASSERT_TRUE(t::pump_until(
        [&] {
            win::RECT now{};
            win::GetWindowRect(form->hWnd(), &now);
            return now.left != wr.left;
        },
        5000))
        << "the move never reached the program";
    t::settle(300);
    win::POINT q = centre(1);
    t::x_move_to({q.x - 4, q.y});
    t::settle(100);
    t::x_click_at(q);
    ASSERT_TRUE(t::pump_until([&] { return clicked.size() == 2; }, 5000));
    EXPECT_EQ(clicked.back(), 0);
    dir.shot("moved.png");
    form->Unload();
    t::reset_window_manager();
}

}  // namespace
