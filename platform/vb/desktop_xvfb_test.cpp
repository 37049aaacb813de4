// Forms on a real desktop: an entry form owned by the main window, driven through an X server
// of its own with the server's own input (xdotool), with a window manager when the run
// started one (PELISK_TEST_WM) and without. The main window is clicked and the form brought
// back (Alt+Tab, the desktop's activation, a click, the program's own command), then typing
// must reach the form's box that had the focus; a modal message box over the form; and what
// the server shows of the form is the frame the program composed for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

const char* main_form = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 9000
    ClientHeight = 6000
    BorderStyle = 0
    BackColor = &HC0C0C0
    Begin TextBox txtPesquisa
        Left = 300
        Top = 300
        Width = 3000
        Height = 330
        TabIndex = 0
    End
End
)";

const char* entry_form = R"(PeliskForm 1
Begin Form FLanDespesasS
    Caption = "Despesas - Lançamento simples"
    ClientWidth = 4500
    ClientHeight = 3000
    BorderStyle = 0
    BackColor = &HFFFFFF
    Begin TextBox txtValor
        Left = 300
        Top = 300
        Width = 2400
        Height = 330
        TabIndex = 0
    End
    Begin TextBox txtHistorico
        Left = 300
        Top = 1200
        Width = 3600
        Height = 330
        TabIndex = 1
    End
End
)";

// The main window at (40, 40), 600 x 400; the form over it at (240, 140), 300 x 200.
class DesktopXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ASSERT_TRUE(t::use_sdl_display()) << "SDL cannot open the display";
        const std::string wm = t::test_window_manager();
        managed_ = !wm.empty();
        if (managed_) ASSERT_TRUE(t::wait_for_window_manager()) << wm << " never came up";
        principal = com::make_ref<vb::Form>();
        principal->form_text("FPrincipal", main_form);
        principal->Move(40 * 15, 40 * 15);
        principal->Show();
        form = com::make_ref<vb::Form>();
        form->form_text("FLanDespesasS", entry_form);
        form->Move(240 * 15, 140 * 15);
        form->Show(0, principal.get());
        ASSERT_TRUE(t::wait_shown(form->hWnd(), 30000)) << "the form never showed";
        historico = &static_cast<vb::TextBox&>(form->controls().Item("txtHistorico"));
    }
    void TearDown() override {
        t::xdo("mousemove 5 5");
        if (form) form->Unload();
        if (principal) principal->Unload();
        t::reset_window_manager();
    }

    static bool until(const std::function<bool()>& done) { return t::pump_until(done, 20000); }

    static void type(const std::string& text) { t::xdo("type --delay 20 '" + text + "'"); }

    bool form_active() const {
        return win::GetActiveWindow() == form->hWnd() && win::GetFocus() == historico->hWnd();
    }
    // Types into the form and waits for the text to arrive in Histórico.
    void type_into_historico(const std::string& text) {
        const std::string before = historico->Text();
        type(text);
        EXPECT_TRUE(until([&] { return historico->Text() == before + text; }))
            << "typed \"" << text << "\", Histórico holds \"" << historico->Text() << "\"";
    }
    // The server shows the whole form, over the main window, as the program composed it.
    void form_shown_in_front() { shown_in_front(*form); }
    static void shown_in_front(vb::Form& shown) {
        win::RECT r{};
        win::GetWindowRect(shown.hWnd(), &r);
        int w = 0, h = 0;
        const std::vector<std::uint32_t> frame = t::composed_frame(shown.hWnd(), &w, &h);
        std::vector<std::uint32_t> expected;
        for (auto p : frame) expected.push_back(p & 0xFFFFFF);
        int differing = -1;
        t::settled_screen_pixels(r.left, r.top, w, h, expected, &differing, 20000);
        EXPECT_EQ(differing, 0) << "the screen does not show the form in front";
    }
    // The main window clicked where the form does not cover it: it becomes the active window
    // and the form, which it owns, stays in front of it.
    void click_the_main_window() {
        t::x_click(principal->hWnd(), 30, 380);
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == principal->hWnd(); })) << "the click did not reach it";
        form_shown_in_front();
    }

    bool managed_ = false;
    com::Ref<vb::Form> principal, form;
    vb::TextBox* historico = nullptr;
};

TEST_F(DesktopXvfb, TypingReachesTheFormAfterTheMainWindowWasClickedAndTheFormBroughtBack) {
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("ab");
    form_shown_in_front();

    // Three ways back: the window manager's Alt+Tab and the task bar's activation where
    // there is a manager, else the program's own command for the form; then a click.
    const std::vector<std::string> ways = managed_ ? std::vector<std::string>{"alt+Tab", "activate", "click"}
                                                   : std::vector<std::string>{"command", "command", "click"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        click_the_main_window();
        if (way == "alt+Tab") {
            t::xdo("key alt+Tab");
        } else if (way == "activate") {
            const unsigned long id = t::x_window_id(form->hWnd());
            ASSERT_NE(id, 0ul);
            t::xdo("windowactivate " + std::to_string(id));
        } else if (way == "command") {
            form->Show();
        } else {
            t::x_click(form->hWnd(), 280, 180);
        }
        // The keyboard comes back to the box that had it.
        ASSERT_TRUE(until([&] { return form_active(); })) << "the form did not become active again";
        type_into_historico("c");
        t::x_click(historico->hWnd(), 200, 10);
        type_into_historico("d");
        form_shown_in_front();
    }
    EXPECT_EQ(principal->controls().Item("txtPesquisa").hWnd() == win::GetFocus(), false);
    EXPECT_EQ(static_cast<vb::TextBox&>(principal->controls().Item("txtPesquisa")).Text(), "");
}

TEST_F(DesktopXvfb, AModalMessageBoxOverTheFormThenTypingInTheForm) {
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    bool ran = false;
    win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        ran = true;
        const win::HWND box = win::FindWindow(vb::msgbox_class, nullptr);
        ASSERT_TRUE(box);
        EXPECT_EQ(win::GetWindow(box, win::GW_OWNER), form->hWnd());
        ASSERT_TRUE(t::wait_shown(box, 30000)) << "the box never showed";
        // Clicks on the windows it waits on do nothing; typing does not reach them.
        t::x_click(principal->hWnd(), 30, 380);
        t::x_click(historico->hWnd(), 20, 10);
        type("x");
        if (managed_) {
            // Alt+Tab away and back: the box keeps the keyboard in front of its owners.
            t::xdo("key alt+Tab");
            t::sync_input();
            t::xdo("key alt+Tab");
        }
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == box; }));
        t::sync_input();
        t::xdo("key Return");
    });
    EXPECT_EQ(vb::MsgBox("Confirma as alterações?", vb::vbYesNo | vb::vbQuestion, "Fintaro"), vb::vbYes);
    EXPECT_TRUE(ran);
    EXPECT_EQ(historico->Text(), "");
    ASSERT_TRUE(until([&] { return form_active(); })) << "the form did not get the keyboard back";
    type_into_historico("ok");
    form_shown_in_front();
}

TEST_F(DesktopXvfb, AltTabAwayAndBack) {
    if (!managed_) GTEST_SKIP() << "Alt+Tab belongs to a window manager";
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("a");
    t::xdo("key alt+Tab");
    EXPECT_TRUE(until([&] { return win::GetActiveWindow() == principal->hWnd(); }));
    type("p");
    EXPECT_TRUE(until([&] {
        return static_cast<vb::TextBox&>(principal->controls().Item("txtPesquisa")).Text() == "p";
    })) << "the main window's box did not take the typing";
    t::xdo("key alt+Tab");
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("b");
    form_shown_in_front();
}

// The main window minimised as its "–" does: the form it owns goes with it. Under a window
// manager the main window stays listed, iconic, and comes back by Alt+Tab, by the task bar's
// activation and by the program's own command; without one it leaves the screen and the
// program's command brings it back. Either way the form comes back in front of it and takes
// the typing in Histórico, after what was typed before.
TEST_F(DesktopXvfb, TheMinimisedMainWindowStaysListedAndComesBackWithItsForm) {
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("ab");
    const std::vector<std::string> ways = managed_ ? std::vector<std::string>{"alt+Tab", "activate", "command"}
                                                   : std::vector<std::string>{"command", "command"};
    for (const std::string& way : ways) {
        SCOPED_TRACE(way);
        t::sync_input();
        win::SendMessage(principal->hWnd(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
        EXPECT_TRUE(until([&] {
            return !t::x_window_facts(t::x_window_id(principal->hWnd())).viewable &&
                   !t::x_window_facts(t::x_window_id(form->hWnd())).viewable;
        })) << "the main window or its form is still on the screen";
        EXPECT_EQ(principal->WindowState(), 1);
        EXPECT_TRUE(form->Visible()) << "the program still has its form shown";
        if (managed_) {
            EXPECT_TRUE(until([&] {
                const t::XWindowFacts f = t::x_window_facts(t::x_window_id(principal->hWnd()));
                return f.listed && f.has("_NET_WM_STATE_HIDDEN");
            })) << "the window manager does not list the main window as minimised";
        }
        if (way == "alt+Tab") {
            t::xdo("key alt+Tab");
        } else if (way == "activate") {
            t::xdo("windowactivate " + std::to_string(t::x_window_id(principal->hWnd())));
        } else {
            principal->WindowState(0);
        }
        ASSERT_TRUE(until([&] { return form_active(); })) << "the form did not get the keyboard back";
        EXPECT_EQ(principal->WindowState(), 0);
        EXPECT_TRUE(t::x_window_facts(t::x_window_id(principal->hWnd())).viewable);
        type_into_historico("c");
        form_shown_in_front();
    }
}

// The program started again while it runs (App.PrevInstance): the running one's window comes to
// the front with the keyboard, minimised or behind another program's window, with the form
// it owns in front and Histórico taking the typing after what was typed before; where no
// window manager runs too.
TEST_F(DesktopXvfb, AnotherStartOfTheProgramBringsItsWindowToTheFront) {
    const std::string name = "desktop-" + std::to_string(::getpid());
    display::set_instance_name(name);
    std::shared_ptr<void> unname(nullptr, [](void*) { display::set_instance_name({}); });
    // The other start: a process of its own, which has only the name to go by.
    auto start_again = [&] {
        t::sync_input();
        const pid_t other = ::fork();
        if (other == 0) ::_exit(display::current().call_instance_forward(name) ? 0 : 1);
        int status = -1;
        ::waitpid(other, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("ab");
    for (const bool minimised : {true, false}) {
        SCOPED_TRACE(minimised ? "minimised" : "behind another program's window");
        std::unique_ptr<t::OtherXClient> other;
        if (minimised) {
            win::SendMessage(principal->hWnd(), win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
            EXPECT_TRUE(until([&] { return !win::GetActiveWindow(); }));
        } else {
            other = std::make_unique<t::OtherXClient>(20, 20, 700, 500);
            ASSERT_NE(other->id(), 0u);
            if (managed_) t::xdo("mousemove 650 480 click 1");
            else other->take_keyboard();
            EXPECT_TRUE(until([&] { return !win::GetActiveWindow(); }));
        }
        EXPECT_TRUE(start_again()) << "the other start found no window of the program";
        ASSERT_TRUE(until([&] { return form_active(); })) << "the form did not get the keyboard back";
        EXPECT_EQ(principal->WindowState(), 0);
        type_into_historico("c");
        form_shown_in_front();
    }
    EXPECT_FALSE(display::current().call_instance_forward(name + "-none"));
}

}  // namespace

namespace {

const char* question_form = R"(PeliskForm 1
Begin Form FPergunta
    Caption = "Pergunta"
    ClientWidth = 4500
    ClientHeight = 2400
    BorderStyle = 0
    BackColor = &HE0FFE0
    Begin TextBox txtResposta
        Left = 300
        Top = 300
        Width = 3000
        Height = 330
        TabIndex = 0
    End
End
)";

// A modal form shown with no owner stays in front of the window it was called from (the main
// window; the entry form, which the main window owns), also when the windows under it are
// clicked, and takes the typing.
TEST_F(DesktopXvfb, AModalFormOfNoOwnerStaysInFrontOfTheWindowItWasCalledFrom) {
    for (const bool from_form : {true, false}) {
        SCOPED_TRACE(from_form ? "from the entry form" : "from the main window");
        if (from_form) {
            t::x_click(historico->hWnd(), 20, 10);
            ASSERT_TRUE(until([&] { return form_active(); }));
        } else {
            form->Unload();
            form = nullptr;
        }
        auto question = com::make_ref<vb::Form>();
        question->form_text("FPergunta", question_form);
        question->Move(300 * 15, (from_form ? 180 : 60) * 15);
        bool ran = false;
        win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            ran = true;
            auto& resposta = static_cast<vb::TextBox&>(question->controls().Item("txtResposta"));
            // Hidden also when a check fails, or the modal loop never ends.
            std::shared_ptr<void> hide(nullptr, [&](void*) { question->Hide(); });
            ASSERT_TRUE(t::wait_shown(question->hWnd(), 30000)) << "the form never showed in front";
            if (from_form) {
                t::x_click(form->hWnd(), 20, 20);
                t::sync_input();
                shown_in_front(*question);
            }
            t::x_click(principal->hWnd(), 30, 380);
            t::sync_input();
            shown_in_front(*question);
            t::x_click(resposta.hWnd(), 20, 10);
            type("sim");
            EXPECT_TRUE(until([&] { return resposta.Text() == "sim"; })) << "Resposta holds \"" << resposta.Text() << "\"";
        });
        question->Show(1);
        EXPECT_TRUE(ran);
        question->Unload();
    }
}

// Another program or the empty desktop takes the keyboard: the form is active no more and its
// box loses the focus; brought back, the box has it again and takes the typing while that
// program's window is still there. Where no window manager runs, the program takes the keyboard
// itself, and nothing but the click on the form gives it back; a click on the empty desktop
// there leaves the keyboard with the form.
TEST_F(DesktopXvfb, AnotherProgramOrTheEmptyDesktopTakesTheKeyboardAndTheFormGetsItBack) {
    t::x_click(historico->hWnd(), 20, 10);
    ASSERT_TRUE(until([&] { return form_active(); }));
    type_into_historico("a");
    struct Case {
        bool desktop;     // the empty desktop clicked, else another program's window
        const char* way;  // back to the form
    };
    const std::vector<Case> cases = managed_ ? std::vector<Case>{{false, "activate"}, {false, "click"},
                                                                 {true, "activate"}, {true, "click"}}
                                             : std::vector<Case>{{false, "click"}, {true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop ? "the desktop" : "another program") + ", back by " +
                     (c.way ? c.way : "nothing"));
        std::unique_ptr<t::OtherXClient> other;
        if (c.desktop) {
            t::xdo("mousemove 1200 980 click 1");
        } else {
            other = std::make_unique<t::OtherXClient>(700, 500, 300, 200);
            ASSERT_NE(other->id(), 0u);
            if (managed_) t::xdo("mousemove 850 600 click 1");
            else other->take_keyboard();
        }
        if (!c.way) {
            t::sync_input();
            EXPECT_TRUE(form_active()) << "the click on the desktop took the keyboard from the form";
            type_into_historico("b");
            continue;
        }
        EXPECT_TRUE(until([] { return !win::GetActiveWindow() && !win::GetFocus(); }))
            << "still active after another program took the keyboard";
        type("z");
        t::sync_input();
        if (std::string(c.way) == "activate") {
            const unsigned long id = t::x_window_id(form->hWnd());
            ASSERT_NE(id, 0ul);
            t::xdo("windowactivate " + std::to_string(id));
        } else {
            t::x_click(historico->hWnd(), 200, 10);
        }
        ASSERT_TRUE(until([&] { return form_active(); })) << "the form did not become active again";
        type_into_historico("b");
        form_shown_in_front();
    }
}

// Passing the keyboard between the program's own windows never leaves the program inactive,
// not even for a moment, and the typing then reaches the window it went to: clicks, Alt+Tab, a
// message box and a modal form closing, the form closing. openbox parks the keyboard on a
// window of its own for a moment when a window of ours that had it closes, before it gives it
// to the next; a park that lasts until the program has seen it is no other program either.
TEST_F(DesktopXvfb, PassingTheKeyboardBetweenTheProgramsWindowsNeverDeactivatesIt) {
    auto& pesquisa = static_cast<vb::TextBox&>(principal->controls().Item("txtPesquisa"));
    // Every time the program became inactive, whichever of the two windows was active (the
    // form going away is made inactive as it goes: that is no deactivation of the program).
    static int deactivations = 0;
    static bool form_going = false;
    static win::WNDPROC before_principal = nullptr, before_form = nullptr;
    deactivations = 0;
    form_going = false;
    auto watch = [](win::HWND h, win::WNDPROC& before) {
        before = reinterpret_cast<win::WNDPROC>(win::SetWindowLong(
            h, win::GWL_WNDPROC,
            reinterpret_cast<win::LONG_PTR>(win::MakeWindowProc([&before](win::HWND w, win::UINT m, win::WPARAM wp,
                                                                          win::LPARAM lp) {
                if (m == win::WM_ACTIVATE && win::LOWORD(wp) == win::WA_INACTIVE && lp == 0 &&
                    !(form_going && &before == &before_form))
                    ++deactivations;
                return win::CallWindowProc(before, w, m, wp, lp);
            }))));
    };
    watch(principal->hWnd(), before_principal);
    watch(form->hWnd(), before_form);
    // Runs `inside` once a modal window's loop has started.
    auto soon = [](std::function<void()> inside) {
        auto f = std::make_shared<std::function<void()>>(std::move(inside));
        win::SetTimer(win::HWND(), 0, 50, [f](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            (*f)();
        });
    };

    struct Step {
        const char* what;
        bool needs_manager;
        std::function<void()> act;
        bool to_form;  // the form has the keyboard afterwards, else the main window
    };
    const std::vector<Step> steps = {
        {"a click on the form", false, [&] { t::x_click(historico->hWnd(), 20, 10); }, true},
        {"a click on the main window", false, [&] { t::x_click(pesquisa.hWnd(), 20, 10); }, false},
        {"a click back on the form", false, [&] { t::x_click(historico->hWnd(), 200, 10); }, true},
        {"Alt+Tab", true, [&] { t::xdo("key alt+Tab"); }, false},
        {"Alt+Tab back", true, [&] { t::xdo("key alt+Tab"); }, true},
        {"a message box closing",
         false,
         [&] {
             soon([&] {
                 const win::HWND box = win::FindWindow(vb::msgbox_class, nullptr);
                 ASSERT_TRUE(t::wait_shown(box, 30000)) << "the box never showed";
                 t::sync_input();
                 t::xdo("key Return");
             });
             EXPECT_EQ(vb::MsgBox("Confirma as alterações?", vb::vbYesNo | vb::vbQuestion, "Fintaro"), vb::vbYes);
         },
         true},
        {"a modal form closing",
         false,
         [&] {
             auto question = com::make_ref<vb::Form>();
             question->form_text("FPergunta", question_form);
             question->Move(300 * 15, 180 * 15);
             soon([&] {
                 std::shared_ptr<void> hide(nullptr, [&](void*) { question->Hide(); });
                 ASSERT_TRUE(t::wait_shown(question->hWnd(), 30000)) << "the form never showed";
                 auto& resposta = static_cast<vb::TextBox&>(question->controls().Item("txtResposta"));
                 t::x_click(resposta.hWnd(), 20, 10);
                 type("sim");
                 EXPECT_TRUE(until([&] { return resposta.Text() == "sim"; }));
             });
             question->Show(1);
             question->Unload();
         },
         true},
        {"the keyboard parked on the window manager's window, then given to the form",
         true,
         [&] {
             ASSERT_TRUE(t::park_keyboard_on_window_manager());
             // The program sees the form lose the keyboard to it before the form gets it back.
             t::sync_input();
             t::give_keyboard(t::x_window_id(form->hWnd()));
         },
         true},
        {"the form closing",
         false,
         [&] {
             form_going = true;
             form->Unload();
             form = nullptr;
         },
         false},
    };
    for (const Step& step : steps) {
        if (step.needs_manager && !managed_) continue;
        SCOPED_TRACE(step.what);
        step.act();
        vb::TextBox& box = step.to_form ? *historico : pesquisa;
        EXPECT_TRUE(until([&] {
            return win::GetFocus() == box.hWnd() &&
                   win::GetActiveWindow() == (step.to_form ? form : principal)->hWnd();
        })) << "the keyboard did not reach the window";
        const std::string before = box.Text();
        type("k");
        EXPECT_TRUE(until([&] { return box.Text() == before + "k"; })) << "the typing did not reach the window";
        EXPECT_EQ(deactivations, 0) << "the program became inactive on the way";
        deactivations = 0;
    }
}

}  // namespace
