// The combo box on a real X server (CTest runs this under xvfb-run through the sdl display):
// its list pops up as a window of its own above the form and another window, the form stays
// active with the focus in the edit part, an item is taken with a click, and a click
// elsewhere closes the list. Without an X server the test skips. With PELISK_KEEP_SCREENSHOTS
// set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FContas
    Caption = "Contas"
    ClientWidth = 5400
    ClientHeight = 1800
    Left = 1500
    Top = 1500
    BackColor = &HF9F9F9
    Begin USComboBox txtConta
        Left = 300
        Top = 300
        Width = 3000
        Height = 315
        TabIndex = 0
    End
    Begin TextBox txtOutro
        Left = 300
        Top = 1200
        Width = 1500
        Height = 315
        TabIndex = 1
    End
End
)";

// A second form under the drop-down: the list must show above it too.
const char* other_text = R"(PeliskForm 1
Begin Form FOutra
    Caption = "Outra"
    ClientWidth = 6000
    ClientHeight = 4500
    Left = 1200
    Top = 2400
    BackColor = &H808080
End
)";

TEST(XvfbComboBox, TheListPopsUpAboveTheFormStaysActiveAClickElsewhereCloses) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USComboBox::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_combo_xvfb");
    auto load = [&](const char* name, const char* text) {
        auto path = (dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        auto f = com::make_ref<vb::Form>();
        f->form_file(path);
        f->Show();
        return f;
    };
    auto other = load("FOutra.form", other_text);
    auto form = load("FContas.form", form_text);
    auto& c = static_cast<pelisk::USComboBox&>(form->controls().Item("txtConta"));
    for (const char* s : {"Banco do Brasil", "Caixa", "Carteira", "Poupança", "Investimentos"})
        c.AddItem(vb::Variant(std::string(s)));
    t::settle(400);
    ASSERT_EQ(win::GetActiveWindow(), form->hWnd());

    // A click on the arrow opens the list below the control, over the other form.
    win::RECT r{};
    win::GetClientRect(c.hWnd(), &r);
    t::x_click_at(t::screen_point(c.hWnd(), r.right - 9, r.bottom / 2));
    ASSERT_TRUE(t::pump_until([&] { return c.list()->Visible(); }, 5000));
    t::settle(300);
    dir.shot("open.png");
    EXPECT_EQ(win::GetActiveWindow(), form->hWnd()) << "the list never takes the activation";
    EXPECT_EQ(win::GetFocus(), c.edit_part()->hWnd());
    win::RECT l{};
    win::GetWindowRect(c.list()->hWnd(), &l);
    win::RECT cr{};
    win::GetWindowRect(c.hWnd(), &cr);
    EXPECT_EQ(l.top, cr.bottom + 1);
    // What the X server shows at the list's place is the list: its rows' white, not the grey
    // of the form beneath. (Row 4 lies below the first form, over the other one.)
    const int row4_y = l.top + 4 * 21 + 10;
    auto seen = t::screen_pixels(l.left + 100, row4_y, 1, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0], 0x808080u) << "the other form shows through";
    EXPECT_EQ(win::WindowFromPoint(win::POINT{l.left + 100, row4_y}), c.list()->surface()->hWnd());

    // A click on the third row takes "Carteira" and closes the list.
    t::x_click_at(win::POINT{l.left + 40, l.top + 2 * 21 + 10});
    ASSERT_TRUE(t::pump_until([&] { return !c.list()->Visible(); }, 5000));
    EXPECT_EQ(c.Text(), "Carteira");
    t::settle(300);
    dir.shot("taken.png");

    // Open again (after the double-click time), then a click on the other form closes it.
    t::settle(600);
    t::x_click_at(t::screen_point(c.hWnd(), r.right - 9, r.bottom / 2));
    ASSERT_TRUE(t::pump_until([&] { return c.list()->Visible(); }, 5000));
    win::POINT elsewhere = t::screen_point(other->hWnd(), 350, 280);
    t::x_click_at(elsewhere);
    EXPECT_TRUE(t::pump_until([&] { return !c.list()->Visible(); }, 5000)) << "a click elsewhere closes it";
    EXPECT_FALSE(c.list_open());
    EXPECT_FALSE(c.poll_timer()->Enabled());
    dir.shot("closed.png");
    form->Unload();
    other->Unload();
    t::reset_window_manager();
}

}  // namespace
