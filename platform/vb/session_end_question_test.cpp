// The session ends (SIGTERM, SIGINT, SIGHUP) while a form that is being closed asks its question
// ("save the changes?"): the box ends with its safe answer, which keeps the form; the form is
// then asked as the session's end asks every form, and the program's forms go (nothing saved,
// no second signal needed), unless the form refuses the end too.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/user/session_end.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

std::vector<std::string> g_log;

class Main : public vb::Form {
public:
    void Form_QueryUnload(int&, int UnloadMode) override { g_log.push_back("main:QueryUnload " + std::to_string(UnloadMode)); }
    void Form_Unload(int&) override { g_log.push_back("main:Unload"); }
};

// An entry form with typing not saved: closed by its own road it asks; at the session's end it
// goes without asking, or (`holds`) refuses to go.
class Entry : public vb::Form {
public:
    explicit Entry(bool holds) : holds_(holds) {}
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        g_log.push_back("entry:QueryUnload " + std::to_string(UnloadMode));
        if (UnloadMode == static_cast<int>(vb::UnloadMode::AppWindows) && win::session_ending()) {
            if (holds_) Cancel = 1;
            return;
        }
        const int answer = vb::MsgBox("Deseja salvar as alterações?", vb::vbYesNoCancel + vb::vbQuestion, "Fintaro");
        g_log.push_back("answer " + std::to_string(answer));
        if (answer == vb::vbYes) g_log.push_back("saved");
        if (answer != vb::vbNo && answer != vb::vbYes) Cancel = 1;
    }
    void Form_Unload(int&) override { g_log.push_back("entry:Unload"); }

private:
    bool holds_;
};

class SessionEndInQuestion : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        g_log.clear();
        win::watch_session_end();
    }
    void TearDown() override {
        win::testing::reset_session_end();
        FormTest::TearDown();
    }
    // The signal comes while the box waits; a far timer keeps the box's loop waiting for
    // messages (a headless display with no timer tells it that nothing can come), and ends
    // the box should the signal not.
    void signal_in_the_box(int sig) {
        static int pending;
        pending = sig;
        win::SetTimer(win::HWND{}, 0, 30, [](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND{}, id);
            ::raise(pending);
        });
        win::SetTimer(win::HWND{}, 0, 5000, [](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND{}, id);
            g_log.push_back("watchdog");
            for (vb::Form* f : vb::Forms()) f->Unload();
        });
    }
};

TEST_F(SessionEndInQuestion, EachSignalEndsTheQuestionTheFormAndTheProgramWithoutSaving) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        g_log.clear();
        auto main = com::make_ref<Main>();
        main->Show();
        auto entry = com::make_ref<Entry>(false);
        entry->Show(0, main.get());
        t::pump();
        signal_in_the_box(sig);
        // Its Sair: Unload Me.
        EXPECT_TRUE(entry->Unload());
        EXPECT_EQ(g_log, (std::vector<std::string>{"entry:QueryUnload 1", "answer 2", "entry:QueryUnload 2",
                                                   "entry:Unload", "main:QueryUnload 2", "main:Unload"}));
        EXPECT_FALSE(entry->loaded());
        EXPECT_FALSE(main->loaded());
        EXPECT_TRUE(vb::Forms().empty()) << "a form left would keep the program running";
        EXPECT_TRUE(win::session_ending());
        win::testing::reset_session_end();
    }
}

TEST_F(SessionEndInQuestion, AFormThatRefusesTheEndTooStaysWithItsOwner) {
    auto main = com::make_ref<Main>();
    main->Show();
    auto entry = com::make_ref<Entry>(true);
    entry->Show(0, main.get());
    t::pump();
    signal_in_the_box(SIGTERM);
    EXPECT_FALSE(entry->Unload());
    EXPECT_EQ(g_log, (std::vector<std::string>{"entry:QueryUnload 1", "answer 2", "entry:QueryUnload 2"}));
    EXPECT_TRUE(entry->loaded());
    EXPECT_TRUE(main->loaded()) << "it owns the form that stays";
    EXPECT_FALSE(win::session_ending()) << "the end is taken back: the next signal asks again";
}

}  // namespace
