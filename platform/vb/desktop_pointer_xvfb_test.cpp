// A click on a real X server goes to the window the server shows under the pointer, also when
// the program's own idea of the stacking differs from the server's (another client, or a
// window manager, raised a window without telling the program).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

// Two forms of no owner, each with a box; the second's box lies over the first's.
const char* form_text(const char* name, const char* box) {
    static std::string text;
    text = std::string("PeliskForm 1\nBegin Form ") + name +
           "\n    Caption = \"" + name +
           "\"\n    ClientWidth = 6000\n    ClientHeight = 4500\n    BorderStyle = 0\n"
           "    Begin TextBox " + box +
           "\n        Left = 3000\n        Top = 3000\n        Width = 2400\n        Height = 330\n    End\nEnd\n";
    return text.c_str();
}

class DesktopPointerXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        if (!t::test_window_manager().empty()) GTEST_SKIP() << "the X server's stacking is the window manager's there";
        ASSERT_TRUE(t::use_sdl_display()) << "SDL cannot open the display";
    }
    void TearDown() override {
        t::xdo("mousemove 5 5");
        for (auto* f : {&below, &above})
            if (*f) (*f)->Unload();
        t::reset_window_manager();
    }
    com::Ref<vb::Form> below, above;
};

TEST_F(DesktopPointerXvfb, AClickGoesToTheWindowTheServerShowsNotOneHiddenBeneath) {
    // "above" at (100, 100) lies over "below" at (40, 40); its box at (300, 300) of the screen
    // covers the spot of below's box at (240, 240).. (400, 262).
    below = com::make_ref<vb::Form>();
    below->form_text("FPrincipal", form_text("FPrincipal", "txtBaixo"));
    below->Move(40 * 15, 40 * 15);
    below->Show();
    ASSERT_TRUE(t::wait_shown(below->hWnd(), 30000));
    above = com::make_ref<vb::Form>();
    above->form_text("FContatos", form_text("FContatos", "txtNome"));
    above->Move(100 * 15, 100 * 15);
    above->Show();
    ASSERT_TRUE(t::wait_shown(above->hWnd(), 30000));
    auto& nome = static_cast<vb::TextBox&>(above->controls().Item("txtNome"));
    // A click on the first where the second does not cover it brings it to the front; then
    // the X server alone raises the second again, as a desktop may.
    t::x_click(below->hWnd(), 10, 10);
    ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == below->hWnd(); }, 20000));
    const unsigned long id = t::x_window_id(above->hWnd());
    ASSERT_NE(id, 0ul);
    t::xdo("windowraise " + std::to_string(id));
    t::sync_input();
    t::settle(300);
    t::x_click(nome.hWnd(), 20, 10);
    EXPECT_TRUE(t::pump_until([&] { return win::GetFocus() == nome.hWnd(); }, 20000))
        << "the click went to the window beneath";
    EXPECT_EQ(win::GetActiveWindow(), above->hWnd());
}

}  // namespace
