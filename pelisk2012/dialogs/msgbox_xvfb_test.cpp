// The message box on a real X server (CTest runs this under xvfb-run through the sdl
// display): it shows what the headless display composes, and the pointer and the keyboard
// of the X server answer it. Without an X server the test skips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/system/sound.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;

class MsgBoxXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        pelisk::register_message_boxes();
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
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
        // The screen shows the box as the program composed it.
        differing = t::screen_differs_from_frame(box.hWnd());
        // A click on "Não".
        auto& no = box.button(1);
        win::RECT b{};
        win::GetClientRect(no.hWnd(), &b);
        ASSERT_TRUE(t::x_click_at(t::screen_point(no.hWnd(), b.right / 2, b.bottom / 2)));
    });
    std::int32_t answer = pelisk::QJ().USMsgBox("Confirma as alterações?", {.Buttons = 36, .Title = "Fintaro"});
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(answer, 7);
}

TEST_F(MsgBoxXvfb, TheKeyboardAnswersIt) {
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_TRUE(t::xdo("key s")); });
    EXPECT_EQ(pelisk::QJ().USMsgBoxEx("<b>Excluir</b> o registro?", {.Buttons = 292}), 6);
}

// Three named buttons under the question mark: each name on its button and its letter answering.
TEST_F(MsgBoxXvfb, NamedButtonsUnderTheQuestionIconAnswerTheirLetters) {
    const std::vector<std::string> nomes = {"&Dia/mês", "&Mês/dia", "&Cancelar"};
    struct Caso {
        const char* keys;
        std::int32_t answer;
    };
    for (const Caso& c : {Caso{"key d", 6}, Caso{"key m", 7}, Caso{"key c", 2}, Caso{"key Escape", 2}}) {
        SCOPED_TRACE(c.keys);
        std::vector<std::string> captions;
        int differing = -1;
        pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
            differing = t::screen_differs_from_frame(box.hWnd());
            for (int i = 0; i < 3; ++i) captions.push_back(box.button(i).Caption());
            ASSERT_TRUE(t::xdo(c.keys));
        });
        EXPECT_EQ(pelisk::QJ().USMsgBox("Em que ordem estão as datas do arquivo?",
                                        {.Buttons = 3 + 32,
                                         .Title = "Fintaro",
                                         .WaitTimes = 10000,  // a box deaf to its keys closes unanswered
                                         .ButtonCaptions = nomes}),
                  c.answer);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(captions, nomes);
    }
}

TEST_F(MsgBoxXvfb, TheArrowKeysKeepToTheButtons) {
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_TRUE(t::xdo("key Left Return")); });
    EXPECT_EQ(pelisk::QJ().USMsgBox("Confirma?", {.Buttons = 36}), 7);
    pelisk::frmMsg::set_shown_hook([](pelisk::frmMsg&) { ASSERT_TRUE(t::xdo("key Right Right Return")); });
    EXPECT_EQ(pelisk::QJ().USMsgBox("Confirma?", {.Buttons = 36}), 6);
}

}  // namespace
