// The check box and the option buttons on a real X server (CTest runs this under xvfb-run
// through the sdl display): the pointer's hover, a press held and released, Space held and
// released, and option groups, each seen on the screen. Without an X server the test skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FCaixas
    Caption = "Caixas"
    ClientWidth = 4500
    ClientHeight = 3000
    Left = 1500
    Top = 1500
    BorderStyle = 0
    BackColor = &HF0F0F0
    Begin USCheckBox chkAtivo
        Left = 300
        Top = 300
        Width = 2250
        Height = 255
        TabIndex = 0
        Caption = "&Ativo"
    End
    Begin USOptionButton Opcao(0)
        Left = 300
        Top = 900
        Width = 2250
        Height = 255
        TabIndex = 1
        Caption = "Dia"
        Value = True
    End
    Begin USOptionButton Opcao(1)
        Left = 300
        Top = 1350
        Width = 2250
        Height = 255
        TabIndex = 2
        Caption = "Mês"
    End
    Begin PictureBox Moldura
        Left = 2700
        Top = 900
        Width = 1500
        Height = 1200
        TabIndex = 3
        Begin USOptionButton Tipo(0)
            Left = 75
            Top = 75
            Width = 1200
            Height = 255
            TabIndex = 4
            Caption = "Receita"
            Value = True
        End
        Begin USOptionButton Tipo(1)
            Left = 75
            Top = 525
            Width = 1200
            Height = 255
            TabIndex = 5
            Caption = "Despesa"
        End
    End
End
)";


std::uint32_t on_screen(win::HWND h, int x, int y) {
    win::POINT p = t::screen_point(h, x, y);
    auto px = t::screen_pixels(p.x, p.y, 1, 1);
    return px.empty() ? 0xFFFFFFFFu : px[0];
}

TEST(XvfbToggle, HoverPressSpaceAndGroupsOnTheScreen) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USCheckBox::register_class();
    pelisk::USOptionButton::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_toggles_xvfb");
    auto path = (dir.path() / "FCaixas.form").string();
    std::ofstream(path, std::ios::binary) << form_text;
    auto form = com::make_ref<vb::Form>();
    // Whatever way the test ends, the form and the display go before the program does.
    struct Cleanup {
        com::Ref<vb::Form>& form;
        ~Cleanup() {
            if (form) form->Unload();
            t::reset_window_manager();
        }
    } cleanup{form};
    form->form_file(path);
    form->Show();
    auto& box = static_cast<pelisk::USCheckBox&>(form->controls().Item("chkAtivo"));
    auto option = [&](const char* name, int i) -> pelisk::USOptionButton& {
        return static_cast<pelisk::USOptionButton&>(form->controls().Item(name, i));
    };
    int clicks = 0;
    box.Click.connect([&] { ++clicks; });
    t::xdo("mousemove 5 5");
    t::settle(300);  // the server maps the window
    const win::RECT glyph = box.check_rect();

    // Hover: the flat glyph's blue border on the screen. The box is transparent: only its
    // glyph and text take the pointer, so the pointer goes on the glyph.
    win::POINT p = t::screen_point(box.hWnd(), glyph.left + 6, glyph.top + 6);
    t::x_move_to(p);
    ASSERT_TRUE(t::pump_until([&] { return box.hovering(); }, 3000)) << "no MouseEnter";
    ASSERT_TRUE(t::pump_until([&] { return on_screen(box.hWnd(), glyph.left, glyph.top + 6) == 0x009AFFu; }, 2000))
        << std::hex << on_screen(box.hWnd(), glyph.left, glyph.top + 6);

    // A press held shows the pressed border; the release checks the box.
    t::xdo("mousedown 1");
    EXPECT_TRUE(t::pump_until([&] { return on_screen(box.hWnd(), glyph.left, glyph.top + 6) == 0x007EE2u; }, 2000))
        << std::hex << on_screen(box.hWnd(), glyph.left, glyph.top + 6);
    EXPECT_EQ(box.Value(), 0);
    t::xdo("mouseup 1");
    ASSERT_TRUE(t::pump_until([&] { return box.Value() == 1; }, 2000));
    EXPECT_EQ(clicks, 1);
    dir.shot("checked.png");

    // Space held: pressed once; released: unchecked, one more Click.
    t::xdo("keydown space");
    EXPECT_TRUE(t::pump_until([&] { return box.painted_state() == pelisk::TogglePaintState::Pressed; }, 2000));
    t::settle(300);
    EXPECT_EQ(box.Value(), 1);
    t::xdo("keyup space");
    ASSERT_TRUE(t::pump_until([&] { return box.Value() == 0; }, 2000));
    EXPECT_EQ(clicks, 2);

    // Option groups: the form's and the picture box's.
    auto click_on = [&](pelisk::USOptionButton& o) {
        win::RECT g = o.check_rect();
        win::POINT q = t::screen_point(o.hWnd(), g.left + 6, g.top + 6);
        t::x_click_at(q);
        return t::pump_until([&] { return o.Value(); }, 2000);
    };
    ASSERT_TRUE(click_on(option("Opcao", 1)));
    EXPECT_FALSE(option("Opcao", 0).Value());
    EXPECT_TRUE(option("Tipo", 0).Value());
    ASSERT_TRUE(click_on(option("Tipo", 1)));
    EXPECT_FALSE(option("Tipo", 0).Value());
    EXPECT_TRUE(option("Opcao", 1).Value());
    // The selected cell's blue centre on the screen.
    pelisk::USOptionButton& mes = option("Opcao", 1);
    win::RECT dot = mes.check_rect();
    t::xdo("mousemove 5 5");
    EXPECT_TRUE(t::pump_until([&] { return !mes.hovering(); }, 2000));
    EXPECT_TRUE(t::pump_until([&] {
        std::uint32_t c = on_screen(mes.hWnd(), dot.left + 6, dot.top + 6);
        return (c & 0xFF) > 0xB0 && ((c >> 16) & 0xFF) < 0x60;  // blue, no red
    }, 2000)) << std::hex << on_screen(mes.hWnd(), dot.left + 6, dot.top + 6);
    dir.shot("options.png");
}

}  // namespace
