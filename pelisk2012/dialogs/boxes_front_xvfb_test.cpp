// Every kind of message box stays in front of the program's windows it waits on, on a real
// desktop: with a window manager (PELISK_TEST_WM) and without. Another window of the program
// lies where the box shows and the user clicks it beside the box (a window manager raises it
// then); the box must be what the server shows afterwards, with the keyboard, and Enter must
// answer it. The box comes while a window of
// the program is active, while none is (another program has the keyboard, as after a long
// wait), and after the active window was hidden (a work that ends by hiding its window and
// saying how it went).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/msgbox_testing.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/display/display.h"
#include "platform/system/sound.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

// The form's text lives as long as the test program: a form reads it when it loads.
const char* plain_form(const std::string& name, int width, int height, const char* color) {
    static std::vector<std::unique_ptr<std::string>> texts;
    texts.push_back(std::make_unique<std::string>("PeliskForm 1\nBegin Form " + name + "\n    Caption = \"" + name +
                                                  "\"\n    ClientWidth = " + std::to_string(width * 15) +
                                                  "\n    ClientHeight = " + std::to_string(height * 15) +
                                                  "\n    BorderStyle = 0\n    BackColor = " + color + "\nEnd\n"));
    return texts.back()->c_str();
}

// The kinds of box the program shows: the runtime's plain one and the library's themed ones.
enum class Kind { Plain, Themed, ThemedMarkup };
const char* kind_name(Kind k) {
    return k == Kind::Plain ? "the plain box" : k == Kind::Themed ? "the themed box" : "the themed box with mark-up";
}

// The box shown now, of either kind (null: none).
win::HWND shown_box() {
    for (vb::Form* f : vb::Forms())
        if (f->loaded() && dynamic_cast<pelisk::frmMsg*>(f)) return f->hWnd();
    return win::FindWindow(vb::msgbox_class, nullptr);
}

class BoxesFrontXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        pelisk::register_message_boxes();
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ASSERT_TRUE(t::use_sdl_display()) << "SDL cannot open the display";
        win::set_sound_hook([](const win::SoundRequest&) {});
        const std::string wm = t::test_window_manager();
        managed_ = !wm.empty();
        if (managed_) {
            ASSERT_TRUE(t::wait_for_window_manager()) << wm << " never came up";
        }
        vb::set_msgbox_hook({});
        const display::Rect screen = display::current().screen_rect();
        main_ = com::make_ref<vb::Form>();
        main_->form_text("Principal", plain_form("Principal", 700, 500, "&HC0C0C0"));
        main_->Move(20 * 15, 20 * 15);
        main_->Show();
        ASSERT_TRUE(t::wait_shown(main_->hWnd(), 30000));
        // The other window covers the middle of the screen, where boxes show.
        other_ = com::make_ref<vb::Form>();
        other_->form_text("Outra", plain_form("Outra", 500, 300, "&H80FF80"));
        other_->Move((screen.width() / 2 - 250) * 15, (screen.height() / 2 - 150) * 15);
    }
    void TearDown() override {
        t::xdo("mousemove 5 5");
        if (other_) other_->Unload();
        if (main_) main_->Unload();
        win::set_sound_hook({});
        t::reset_window_manager();
    }

    static bool until(const std::function<bool()>& done) { return t::pump_until(done, 20000); }
    // The server shows the whole window as the program composed it.
    static void shown_in_front(win::HWND h, const std::string& what) {
        EXPECT_EQ(t::screen_differs_from_frame(h, 20000), 0) << "the screen does not show " << what << " in front";
    }

    // Shows a box of each kind (`before` runs before each); while it waits, `act` does to it
    // what the case is about and says what it did; the box must then be what the screen shows,
    // with the keyboard, and Enter must answer it.
    void each_box(const std::function<std::string(win::HWND box)>& act, const std::function<void()>& before = {}) {
        for (Kind kind : {Kind::Plain, Kind::Themed, Kind::ThemedMarkup}) {
            SCOPED_TRACE(kind_name(kind));
            if (before) before();
            bool ran = false;
            win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
                win::KillTimer(win::HWND(), id);
                ran = true;
                win::HWND box{};
                ASSERT_TRUE(until([&] { return bool(box = shown_box()); })) << "no box";
                // Closed a while after this whatever fails below, or the box would wait for ever.
                std::shared_ptr<void> close(nullptr, [box](void*) {
                    win::SetTimer(win::HWND(), 0, 10000, [box](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
                        win::KillTimer(win::HWND(), id);
                        if (win::IsWindow(box)) win::PostMessage(box, win::WM_CLOSE, 0, 0);
                    });
                });
                ASSERT_TRUE(t::wait_shown(box, 30000)) << "the box never showed";
                const std::string done = act(box);
                t::sync_input();
                shown_in_front(box, "the box after " + done);
                EXPECT_TRUE(until([&] { return win::GetActiveWindow() == box; })) << "the box does not have the keyboard";
                t::sync_input();
                t::xdo("key Return");
            });
            const std::string prompt = "A cópia de segurança foi restaurada.";
            int answer = 0;
            if (kind == Kind::Plain) answer = vb::MsgBox(prompt, vb::vbOKCancel | vb::vbInformation, "Fintaro");
            else if (kind == Kind::Themed) answer = pelisk::QJ().USMsgBox(prompt, {.Buttons = vb::vbOKCancel, .Title = "Fintaro"});
            else answer = pelisk::QJ().USMsgBoxEx("<b>" + prompt + "</b>", {.Buttons = vb::vbOKCancel, .Title = "Fintaro"});
            EXPECT_EQ(answer, vb::vbOK) << "Enter did not answer the box";
            EXPECT_TRUE(ran);
        }
    }

    // While the box waits, clicks `covering` beside it.
    void box_stays_in_front(const std::function<win::HWND()>& covering, const std::function<void()>& before = {}) {
        each_box(
            [&](win::HWND box) {
                const win::HWND under = covering();
                win::RECT b{}, u{};
                win::GetWindowRect(box, &b);
                win::GetWindowRect(under, &u);
                // On the covering window beside the box: the window the desktop raises, which
                // lies over the box then unless the box comes back in front of it.
                win::POINT at{u.left + 10, u.bottom - 10};
                if (win::PtInRect(&b, at)) at = win::POINT{u.right - 10, u.bottom - 10};
                t::x_click(under, at.x - u.left, at.y - u.top);
                return std::string("a click on the window under it");
            },
            before);
    }

    bool managed_ = false;
    com::Ref<vb::Form> main_, other_;
};

// No window of the program is on the screen (a second start that tells about the first one):
// while its box waits, another program maps a window over it and, where no window manager
// decides, takes the keyboard as it maps, as a program's new window does there. The box must
// come back in front with the keyboard, or the person never sees what the program waits for.
TEST_F(BoxesFrontXvfb, WithNoWindowOfTheProgramWhenAnotherProgramMapsOneOverIt) {
    main_->Hide();
    ASSERT_TRUE(until([&] { return !win::IsWindowVisible(main_->hWnd()); }));
    const display::Rect screen = display::current().screen_rect();
    std::unique_ptr<t::OtherXClient> cover;
    each_box([&](win::HWND box) {
        EXPECT_TRUE(until([&] { return win::GetActiveWindow() == box; })) << "the box never had the keyboard";
        cover = std::make_unique<t::OtherXClient>(screen.width() / 2 - 350, screen.height() / 2 - 250, 700, 500);
        EXPECT_TRUE(cover->id());
        if (!managed_) cover->take_keyboard();
        // Under a window manager the keyboard goes to the new window a moment later, and comes
        // back: the box is looked at once it is back.
        const unsigned long mine = t::x_window_id(box);
        if (managed_) t::pump_until([&] { return t::keyboard_window() != mine; }, 3000);
        EXPECT_TRUE(until([&] { return t::keyboard_window() == mine && win::GetActiveWindow() == box; }))
            << "the keyboard did not come back to the box";
        return std::string("another program mapped a window over it");
    });
}

// The other window is a second window of the program, not owned by the one the box comes over.
TEST_F(BoxesFrontXvfb, OverTheActiveWindowWhenAnotherOfTheProgramIsClicked) {
    other_->Show();
    ASSERT_TRUE(t::wait_shown(other_->hWnd(), 30000));
    box_stays_in_front([&] { return other_->hWnd(); }, [&] {
        t::x_click(main_->hWnd(), 20, 480);
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == main_->hWnd(); }));
    });
}

// The window that was active is hidden just before the box (a work that ends hides its window).
TEST_F(BoxesFrontXvfb, AfterTheActiveWindowWasHidden) {
    other_->Show();
    ASSERT_TRUE(t::wait_shown(other_->hWnd(), 30000));
    auto work = com::make_ref<vb::Form>();
    work->form_text("Trabalho", plain_form("Trabalho", 300, 200, "&HFFFFFF"));
    box_stays_in_front([&] { return other_->hWnd(); }, [&] {
        work->Show();
        ASSERT_TRUE(t::wait_shown(work->hWnd(), 30000));
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == work->hWnd(); }));
        work->Hide();
    });
    work->Unload();
}

// Another program has the keyboard when the box comes (the user turned to it during a long
// wait), and the user clicks the program's window that lies over the box, then the main one.
TEST_F(BoxesFrontXvfb, WhileAnotherProgramHasTheKeyboard) {
    other_->Show();
    ASSERT_TRUE(t::wait_shown(other_->hWnd(), 30000));
    t::OtherXClient another(0, 0, 60, 60);
    ASSERT_TRUE(another.id());
    auto away = [&] {
        if (managed_) t::xdo("windowactivate --sync " + std::to_string(another.id()));
        else another.take_keyboard();
        ASSERT_TRUE(until([&] { return !win::GetActiveWindow(); })) << "the program is still active";
    };
    box_stays_in_front([&] { return other_->hWnd(); }, away);
    box_stays_in_front([&] { return main_->hWnd(); }, away);
}

// The key that answers a box is the box's: its letter, Enter and Esc, on every kind of box,
// never reach the field of the window the box was over, which has the keyboard again after it
// (the desktop sends a typed letter as the key and then its character).
TEST_F(BoxesFrontXvfb, AnAnswerKeyNeverReachesTheFieldBehindTheBox) {
    auto form = com::make_ref<vb::Form>();
    form->form_text("Campo", msgbox_testing::form_with_a_field());
    form->Move(40 * 15, 40 * 15);
    form->Show();
    ASSERT_TRUE(t::wait_shown(form->hWnd(), 30000));
    auto& field = dynamic_cast<vb::TextBox&>(form->controls().Item("txtNome"));
    struct Key {
        const char* xdo;
        int plain, themed;  // the answers of a Sim/Não/Cancelar box of each kind
    };
    // The plain box's Cancelar has no letter; its Esc answers it, as the themed one's does.
    const Key keys[] = {{"s", vb::vbYes, vb::vbYes}, {"n", vb::vbNo, vb::vbNo}, {"c", -1, vb::vbCancel},
                        {"Return", vb::vbYes, vb::vbYes}, {"Escape", vb::vbCancel, vb::vbCancel}};
    for (Kind kind : {Kind::Plain, Kind::Themed, Kind::ThemedMarkup})
        for (const Key& k : keys) {
            const int expected = kind == Kind::Plain ? k.plain : k.themed;
            if (expected < 0) continue;
            SCOPED_TRACE(std::string(kind_name(kind)) + ", key " + k.xdo);
            field.Text("Sem gerenciador");
            field.SetFocus();
            ASSERT_TRUE(until([&] { return win::GetFocus() == field.hWnd(); }));
            win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
                win::KillTimer(win::HWND(), id);
                win::HWND box{};
                ASSERT_TRUE(until([&] { return bool(box = shown_box()); })) << "no box";
                ASSERT_TRUE(t::wait_shown(box, 30000));
                ASSERT_TRUE(until([&] { return win::GetActiveWindow() == box; }));
                t::sync_input();
                t::xdo(std::string("key ") + k.xdo);
            });
            const std::string prompt = "Deseja salvar as alterações?";
            int answer = 0;
            if (kind == Kind::Plain) answer = vb::MsgBox(prompt, vb::vbYesNoCancel, "Fintaro");
            else if (kind == Kind::Themed) answer = pelisk::QJ().USMsgBox(prompt, {.Buttons = vb::vbYesNoCancel, .Title = "Fintaro"});
            else answer = pelisk::QJ().USMsgBoxEx("<b>" + prompt + "</b>", {.Buttons = vb::vbYesNoCancel, .Title = "Fintaro"});
            EXPECT_EQ(answer, expected);
            // Whatever the display still had of the key arrives now, where the keyboard is.
            t::sync_input();
            t::settle(200);
            t::sync_input();
            EXPECT_TRUE(until([&] { return win::GetFocus() == field.hWnd(); })) << "the field did not get the keyboard back";
            EXPECT_EQ(field.Text(), "Sem gerenciador") << "the answer's key reached the field";
        }
    form->Unload();
}

}  // namespace
