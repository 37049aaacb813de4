// A button's balloon tip on a real X server (CTest runs this under xvfb-run through the sdl
// display): the tip comes up where the pointer rests, takes none of the pointer's events,
// and stays until its visible time is over. Without an X server the test skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FDica
    Caption = "Dica"
    ClientWidth = 4500
    ClientHeight = 3000
    Left = 1500
    Top = 1500
    BorderStyle = 0
    BackColor = &HF9F9F9
    Begin USButton USBtn
        Left = 600
        Top = 600
        Width = 2250
        Height = 600
        Caption = "&Salvar"
        ToolTipTitle = "Salvar"
        ToolTipDescription = "Grava o registro"
        ToolTipStyle = 1
        ToolTipBackColor = &H00FFFF
        ToolDelayTime = 300
        ToolTipVisibleTime = 3000
    End
End
)";

// What a shell command prints.
std::string output_of(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

TEST(XvfbButton, BalloonTipTakesNoPointerAndStaysUntilItsTimeIsOver) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USButton::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_button_xvfb");
    auto path = (dir.path() / "FDica.form").string();
    std::ofstream(path, std::ios::binary) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    auto& b = static_cast<pelisk::USButton&>(form->controls().Item("USBtn"));
    ASSERT_TRUE(b.tooltip());
    win::HWND tip = b.tooltip()->hwnd();
    ASSERT_TRUE(win::IsWindow(tip));
    t::xdo("mousemove 5 5");
    t::settle(300);  // the server maps the window

    // The pointer rests on the button (100 + 40 + 20, 100 + 40 + 10 on the screen).
    win::POINT p = t::screen_point(b.hWnd(), 20, 10);
    t::x_move_to(p);
    ASSERT_TRUE(t::pump_until([&] { return win::tooltip_showing(tip); }, 5000)) << "the tip never came up";
    auto shown_at = std::chrono::steady_clock::now();
    win::RECT r{};
    win::GetWindowRect(tip, &r);
    EXPECT_FALSE(win::PtInRect(&r, p));

    // Still up a second and a half later: the pointer never left the button.
    EXPECT_FALSE(t::pump_until([&] { return !win::tooltip_showing(tip); }, 1500)) << "the tip vanished at once";
    // On the screen, in its own colour (yellow), below the pointer.
    auto shown = t::screen_pixels(r.left + 4, r.top + 15 + 8, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], 0xFFFF00u);
    // Its rounded corner shows the form behind it, not a square of black.
    auto corner = t::screen_pixels(r.left, r.top + 15, 1, 1);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0], 0xF9F9F9u);
    dir.shot("balloon.png");

    // It goes when its visible time is over, not before.
    ASSERT_TRUE(t::pump_until([&] { return !win::tooltip_showing(tip); }, 6000));
    auto up_for = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown_at);
    EXPECT_GE(up_for.count(), 2500);

    // Back on the button after leaving it, the tip comes again; the pointer put on the
    // tip's body reaches the window below it.
    t::xdo("mousemove 5 5");
    t::settle(200);
    t::x_move_to(p);
    ASSERT_TRUE(t::pump_until([&] { return win::tooltip_showing(tip); }, 5000));
    win::GetWindowRect(tip, &r);
    std::string below = output_of("xdotool mousemove " + std::to_string(r.left + 6) + " " +
                                  std::to_string(r.top + 25) + " getmouselocation --shell");
    std::string form_window = output_of("xdotool search --name '^Dica$' | head -1");
    ASSERT_FALSE(form_window.empty());
    EXPECT_NE(below.find("WINDOW=" + form_window), std::string::npos)
        << below << " / " << form_window << output_of("xwininfo -root -tree");
    form->Unload();
    t::reset_window_manager();
}

}  // namespace
