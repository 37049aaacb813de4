// The message box on a real X server (CTest runs this under xvfb-run through the sdl
// display): it shows what the headless display composes, and the pointer and the keyboard
// of the X server answer it. Without an X server the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/display/display.h"
#include "platform/system/sound.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;

class MsgBoxXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        pelisk::register_message_boxes();
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        auto sdl = display::make_sdl();
        if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
        t::reset_window_manager();
        display::replace(std::move(sdl));
        win::set_sound_hook([](const win::SoundRequest&) {});
    }
    void TearDown() override {
        pelisk::frmMsg::set_shown_hook({});
        win::set_sound_hook({});
        t::reset_window_manager();
    }
};

TEST_F(MsgBoxXvfb, TheScreenShowsTheBoxAndTheMouseAnswersIt) {
    int differing = -1;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
        win::RECT r{};
        win::GetWindowRect(box.hWnd(), &r);
        int w = 0, h = 0;
        auto composed = t::composed_frame(box.hWnd(), &w, &h);
        // The icon leaves alpha bytes in the frame; the screen shows colours only.
        for (auto& px : composed) px &= 0xFFFFFF;
        t::settled_screen_pixels(r.left, r.top, w, h, composed, &differing);
        // A click on "Não".
        auto& no = box.button(1);
        win::RECT b{};
        win::GetClientRect(no.hWnd(), &b);
        win::POINT p = t::screen_point(no.hWnd(), b.right / 2, b.bottom / 2);
        std::string cmd = "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    });
    std::int32_t answer = pelisk::QJ().USMsgBox("Confirma as alterações?", {.Buttons = 36, .Title = "Fintaro"});
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(answer, 7);
}

TEST_F(MsgBoxXvfb, TheKeyboardAnswersIt) {
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_EQ(std::system("xdotool key s"), 0); });
    EXPECT_EQ(pelisk::QJ().USMsgBoxEx("<b>Excluir</b> o registro?", {.Buttons = 292}), 6);
}

TEST_F(MsgBoxXvfb, TheArrowKeysKeepToTheButtons) {
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_EQ(std::system("xdotool key Left Return"), 0); });
    EXPECT_EQ(pelisk::QJ().USMsgBox("Confirma?", {.Buttons = 36}), 7);
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_EQ(std::system("xdotool key Right Right Return"), 0); });
    EXPECT_EQ(pelisk::QJ().USMsgBox("Confirma?", {.Buttons = 36}), 6);
}

}  // namespace
