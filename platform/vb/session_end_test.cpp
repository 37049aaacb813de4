// SIGTERM reaching the forms through the message pump: every loaded form, the latest first,
// hears QueryUnload and Unload with UnloadMode 2 (the session ends); a modal loop under way
// ends with its form; a second signal that the pump never answered ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/headless.h"
#include "platform/user/session_end.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/runtime.h"
#include "platform/vb/user_control.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

std::vector<std::string> g_log;

class Logged : public vb::Form {
public:
    explicit Logged(std::string n, bool refuse = false) : tag(std::move(n)), refuse_(refuse) {}
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        g_log.push_back(tag + ":QueryUnload " + std::to_string(UnloadMode));
        if (refuse_) Cancel = 1;
    }
    void Form_Unload(int&) override { g_log.push_back(tag + ":Unload"); }
    std::string tag;

private:
    bool refuse_;
};

class SessionEndTest : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        g_log.clear();
        win::watch_session_end();
    }
};

TEST_F(SessionEndTest, SigtermUnloadsEveryFormWithModeTwoTheLatestFirst) {
    auto main = com::make_ref<Logged>("main");
    main->Show();
    auto screen = com::make_ref<Logged>("screen");
    screen->Show(0, main.get());
    auto hidden = com::make_ref<Logged>("hidden");
    hidden->Load();
    t::pump();
    ::raise(SIGTERM);
    EXPECT_TRUE(win::session_end_pending());
    EXPECT_TRUE(main->loaded()) << "nothing runs inside the signal handler";
    t::pump();
    EXPECT_FALSE(win::session_end_pending());
    EXPECT_EQ(g_log, (std::vector<std::string>{"hidden:QueryUnload 2", "hidden:Unload", "screen:QueryUnload 2",
                                               "screen:Unload", "main:QueryUnload 2", "main:Unload"}));
    EXPECT_TRUE(vb::Forms().empty());
}

// The display as a signal can meet it: the signal comes while the pump reads the display,
// after the pump looked for one, and the wake the watcher sends for it is among the events
// that read takes.
class SignalDuringTheRead : public display::HeadlessBackend {
public:
    bool wait_event(display::Event& out, int timeout_ms) override {
        if (!armed) return HeadlessBackend::wait_event(out, timeout_ms);
        armed = false;
        ::raise(SIGTERM);
        out = {};
        out.kind = display::EventKind::Wake;
        return true;
    }
    bool armed = false;
};

// The pass that took the signal's wake answers the signal: the wait its caller goes into next
// (the program's main loop, a modal loop) would not hear of it, and, with no input and no
// timer, would sleep for good while the session ends.
TEST_F(SessionEndTest, ASignalWhoseWakeThePumpTookIsAnsweredBeforeTheNextWait) {
    auto owned = std::make_unique<SignalDuringTheRead>();
    SignalDuringTheRead* d = owned.get();
    display::replace(std::move(owned));
    auto main = com::make_ref<Logged>("main");
    main->Show();
    t::pump();
    d->armed = true;
    win::MSG m;
    while (win::PeekMessage(&m, win::HWND{}, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
    EXPECT_FALSE(d->armed);
    EXPECT_FALSE(win::session_end_pending());
    EXPECT_EQ(g_log, (std::vector<std::string>{"main:QueryUnload 2", "main:Unload"}));
    EXPECT_FALSE(main->loaded());
}

// A signal before the program made its display (between its handlers and its first window):
// the watcher's thread makes none (one made there would be the program's for good, on a thread
// that does not draw), and the program's first pump answers the signal.
TEST_F(SessionEndTest, ASignalBeforeTheDisplayExistsIsAnsweredByTheFirstPumpAndMakesNoDisplay) {
    display::replace(nullptr);
    ::raise(SIGTERM);
    std::unique_ptr<display::Backend> made;
    for (int i = 0; i < 100 && !made; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        made = display::replace(nullptr);
    }
    EXPECT_EQ(made, nullptr) << "a display was made on the watcher's thread";
    display::replace(display::make_headless());
    EXPECT_TRUE(win::session_end_pending());
    auto main = com::make_ref<Logged>("main");
    main->Show();
    t::pump();
    EXPECT_FALSE(win::session_end_pending());
    EXPECT_EQ(g_log, (std::vector<std::string>{"main:QueryUnload 2", "main:Unload"}));
    // The display the old watcher made is let go only now that no wake can reach it.
    made.release();
}

TEST_F(SessionEndTest, AFormThatCancelsStaysAndTheNextSignalAsksAgain) {
    auto main = com::make_ref<Logged>("main", true);
    main->Show();
    auto screen = com::make_ref<Logged>("screen");
    screen->Show();
    t::pump();
    ::raise(SIGTERM);
    t::pump();
    EXPECT_EQ(g_log, (std::vector<std::string>{"screen:QueryUnload 2", "screen:Unload", "main:QueryUnload 2"}));
    EXPECT_TRUE(main->loaded());
    EXPECT_FALSE(screen->loaded());
    g_log.clear();
    ::raise(SIGTERM);
    t::pump();
    EXPECT_EQ(g_log, std::vector<std::string>{"main:QueryUnload 2"});
    EXPECT_TRUE(main->loaded());
}

TEST_F(SessionEndTest, AModalLoopUnderWayEndsWithItsForm) {
    auto main = com::make_ref<Logged>("main");
    main->Show();
    auto dialog = com::make_ref<Logged>("dialog");
    // The signal comes while the dialog's modal loop waits.
    win::SetTimer(win::HWND{}, 0, 50, [](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND{}, id);
        ::raise(SIGTERM);
    });
    dialog->Show(1, main.get());
    EXPECT_FALSE(dialog->loaded());
    EXPECT_FALSE(main->loaded());
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:QueryUnload 2", "dialog:Unload", "main:QueryUnload 2",
                                               "main:Unload"}));
}

// A timer far off keeps a loop waiting in GetMessage (without one the headless display tells
// the loop nothing can come): the loop must end with the session, not with the watchdog.
void start_watchdog(vb::Form& f) {
    win::SetTimer(win::HWND{}, 0, 5000, [&f](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND{}, id);
        g_log.push_back("watchdog");
        if (f.loaded()) f.Unload();
    });
}

void signal_soon() {
    win::SetTimer(win::HWND{}, 0, 30, [](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND{}, id);
        ::raise(SIGTERM);
    });
}

TEST_F(SessionEndTest, EveryModalLoopEndsWithTheSessionAlsoOneThatWaitsForMessages) {
    auto main = com::make_ref<Logged>("main");
    main->Show();
    auto dialog = com::make_ref<Logged>("dialog");
    start_watchdog(*dialog);
    signal_soon();
    dialog->Show(1, main.get());
    EXPECT_EQ(g_log, (std::vector<std::string>{"dialog:QueryUnload 2", "dialog:Unload", "main:QueryUnload 2",
                                               "main:Unload"}))
        << "the loop waited on after its window went";
    EXPECT_TRUE(win::session_ending());
    // The program goes on after its box (as the start-up does after a failed connection) and
    // opens another modal window: with the session ending nobody can answer it, so its loop
    // ends at once and the window goes as the others went; a message box's loop ends too.
    g_log.clear();
    auto settings = com::make_ref<Logged>("settings");
    start_watchdog(*settings);
    settings->Show(1);
    EXPECT_EQ(vb::MsgBox("Continuar?", 4 + 32, "Fintaro"), 7) << "the box's safe answer";
    EXPECT_EQ(g_log, (std::vector<std::string>{"settings:QueryUnload 2", "settings:Unload"}))
        << "no loop waited for the watchdog";
    EXPECT_TRUE(vb::Forms().empty()) << "nothing is left to keep the program running";
}

TEST_F(SessionEndTest, AMessageBoxUpWhenTheSignalComesGoesWithTheSession) {
    auto main = com::make_ref<Logged>("main");
    main->Show();
    start_watchdog(*main);
    signal_soon();
    EXPECT_EQ(vb::MsgBox("Erro ao conectar", 16, "Erro"), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"main:QueryUnload 2", "main:Unload"}));
}

// The start-up with its server unreachable: the signal closes the error box, and the start
// goes on to open its settings window modeless. Nobody is left to answer it: it goes at once,
// and the program's loop (it runs while a form is loaded) ends without the watchdog.
TEST_F(SessionEndTest, AModelessFormShownAfterTheSessionEndedGoesAtOnceAndTheProgramEnds) {
    auto splash = com::make_ref<Logged>("splash");
    splash->Show();
    start_watchdog(*splash);
    signal_soon();
    EXPECT_EQ(vb::MsgBox("Erro ao conectar", 16, "Erro"), 1);
    auto settings = com::make_ref<Logged>("settings");
    start_watchdog(*settings);
    settings->Show();
    EXPECT_FALSE(settings->loaded());
    while (vb::DoEvents() > 0) win::WaitMessage();
    EXPECT_EQ(g_log, (std::vector<std::string>{"splash:QueryUnload 2", "splash:Unload", "settings:QueryUnload 2",
                                               "settings:Unload"}))
        << "the program waited for the watchdog";
    EXPECT_TRUE(vb::Forms().empty());
}

// A window that will not go takes the end back: it stays shown, and the windows shown after
// it are shown as ever.
TEST_F(SessionEndTest, AModelessFormThatRefusesTheEndStaysAndLaterShowsWork) {
    ::raise(SIGTERM);
    t::pump();
    ASSERT_TRUE(win::session_ending());
    auto keeper = com::make_ref<Logged>("keeper", true);
    keeper->Show();
    EXPECT_TRUE(keeper->loaded());
    EXPECT_TRUE(keeper->Visible());
    EXPECT_FALSE(win::session_ending());
    auto next = com::make_ref<Logged>("next");
    next->Show(0, keeper.get());
    t::pump();
    EXPECT_TRUE(next->loaded());
    EXPECT_TRUE(next->Visible());
    EXPECT_EQ(g_log, std::vector<std::string>{"keeper:QueryUnload 2"});
}

// A control that notes when its object goes.
class Noted : public vb::UserControl {
public:
    std::string class_name() const override { return "Noted"; }
    ~Noted() override { g_log.push_back("Noted gone"); }
    com::Event<> Click;
};

// The code that shows a box goes on after it with the controls it found before: a form whose
// Load shows a box when the signal comes is unloaded meanwhile, and its controls' objects must
// still be there (detached) when its Load goes on, also those of a control's own controls.
class AsksWhileLoading : public Logged {
public:
    AsksWhileLoading() : Logged("asks") {}
    void Form_Load() override {
        auto& outer = controls().Add("Noted", "outer");
        auto& inner = static_cast<Noted&>(outer).controls().Add("Noted", "inner");
        signal_soon();
        g_log.push_back("answer " + std::to_string(vb::MsgBox("Continuar?", 4 + 32, "Fintaro")));
        g_log.push_back("after the box: " + outer.Name() + " " + inner.Name() + (outer.alive() ? " alive" : " detached"));
        clicks = static_cast<Noted&>(outer).Click.connect([] {});
    }
    com::ScopedConnection clicks;
};

TEST_F(SessionEndTest, AFormUnloadedWhileItsLoadWaitsOnABoxKeepsItsControlsForTheCodeAfterTheBox) {
    vb::register_control("Noted", [] { return com::Ref<vb::Control>(com::make_ref<Noted>()); });
    {
        auto form = com::make_ref<AsksWhileLoading>();
        start_watchdog(*form);
        form->Show();
        EXPECT_FALSE(form->loaded());
        EXPECT_EQ(g_log, (std::vector<std::string>{"asks:QueryUnload 2", "asks:Unload", "answer 7",
                                                   "after the box: outer inner detached"}));
        g_log.clear();
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"Noted gone", "Noted gone"})) << "they go with their form";
}

// Ctrl+C in the terminal that started the program, the terminal gone and the session's end
// all end it through its forms, so that nothing is left half-written.
TEST(SessionEndDeathTest, InterruptHangupAndTerminateEndTheProgramThroughItsForms) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGINT, SIGHUP, SIGTERM}) {
        EXPECT_EXIT(
            {
                win::testing::reset_window_manager();
                win::watch_session_end();
                auto main = com::make_ref<Logged>("main");
                main->Show();
                ::raise(sig);
                win::testing::pump();
                ::_exit(win::session_ending() && !main->loaded() ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "")
            << strsignal(sig);
    }
}

TEST(SessionEndDeathTest, ASignalAfterAnAgreedSessionEndThatLeftTheProcessRunningEndsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            win::testing::reset_window_manager();
            win::watch_session_end();
            ::raise(SIGTERM);
            win::testing::pump();  // delivered: no window refuses
            if (!win::session_ending()) std::exit(2);
            ::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(SessionEndDeathTest, ASecondSignalThatThePumpNeverAnsweredEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            win::watch_session_end();
            ::raise(SIGTERM);
            ::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
