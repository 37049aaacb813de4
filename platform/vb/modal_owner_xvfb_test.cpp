// A window that waits on a modal form, activated on a real desktop: by a click on its caption,
// by the window manager's activation (a task bar's, _NET_ACTIVE_WINDOW) and by Alt+Tab back
// from another program, with a window manager when the run started one (PELISK_TEST_WM) and
// without. Each time the form in front has the keyboard: the keys typed next reach its box.
// The form is owned by the window (Show with an owner) or has no owner of its own, as a
// register shown for a new row has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/x_client_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

// At 15 twips to a pixel the client area is 600 by 400 pixels. Placed at (40, 40) it ends near x =
// 640, which leaves the screen from x = 700 free for the other program's window.
const char* owner_form = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 9000
    ClientHeight = 6000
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

const char* modal_form = R"(PeliskForm 1
Begin Form FCadContatos
    Caption = "Cadastro - Contatos"
    ClientWidth = 4500
    ClientHeight = 3000
    BorderStyle = 3
    BackColor = &HFFFFFF
    Begin TextBox txtNome
        Left = 300
        Top = 300
        Width = 3600
        Height = 330
        TabIndex = 0
    End
End
)";

class ModalOwnerXvfb : public ::testing::TestWithParam<bool> {
protected:
    // The display is opened and the window manager awaited before the first form is made. The wait
    // for the active window at the end gives every case the same start.
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        ASSERT_TRUE(t::use_sdl_display()) << "SDL cannot open the display";
        const std::string wm = t::test_window_manager();
        managed_ = !wm.empty();
        if (managed_) ASSERT_TRUE(t::wait_for_window_manager()) << wm << " never came up";
        owner = com::make_ref<vb::Form>();
        owner->form_text("FPrincipal", owner_form);
        owner->Move(40 * 15, 40 * 15);
        owner->Show();
        ASSERT_TRUE(t::wait_shown(owner->hWnd(), 30000)) << "the window never showed";
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == owner->hWnd(); }));
    }
    // GoogleTest also runs this after a skipped or failed SetUp, so either form may still be null.
    // The modal form goes before the window that may own it.
    void TearDown() override {
        t::xdo("mousemove 5 5");
        if (form) form->Unload();
        if (owner) owner->Unload();
        t::reset_window_manager();
    }

    static bool until(const std::function<bool()>& done) { return t::pump_until(done, 20000); }

    // A point of the window's caption, away from its buttons (screen coordinates).
    win::POINT caption_point() const {
        // The frame's height differs with and without a window manager, so the window itself is
        // asked, point by point, which one is caption. The search starts 60 pixels in from the
        // left edge; (0, 0) means none was found, and the test checks for it.
        win::RECT r{};
        win::GetWindowRect(owner->hWnd(), &r);
        for (int y = r.top + 2; y < r.top + 40; ++y)
            for (int x = r.left + 60; x < r.left + 200; x += 20)
                if (win::SendMessage(owner->hWnd(), win::WM_NCHITTEST, 0, win::MAKELPARAM(x, y)) == win::HTCAPTION)
                    return {x, y};
        return {0, 0};
    }

    bool managed_ = false;
    com::Ref<vb::Form> owner, form;
};

TEST_P(ModalOwnerXvfb, ActivatingTheWindowGivesTheKeyboardToTheModalFormInFront) {
    const bool owned = GetParam();
    const win::POINT caption = caption_point();
    ASSERT_GT(caption.x, 0) << "no caption on the window";
    form = com::make_ref<vb::Form>();
    form->form_text("FCadContatos", modal_form);
    // Pixel (240, 160) is below and to the right of the strip that caption_point searches (x from
    // 100, y from 42), so the form does not cover the point to be clicked.
    form->Move(240 * 15, 160 * 15);
    form->Load();
    auto& nome = static_cast<vb::TextBox&>(form->controls().Item("txtNome"));
    bool ran = false;
    // Show(1) below returns only once the form is closed, so the checks run from a timer inside
    // its modal loop. The timer is killed first because the waits pump messages and would let it
    // fire again.
    win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        ran = true;
        // A shared_ptr calls its deleter even for a null pointer, so the form is unloaded on every
        // way out of the callback, a failed ASSERT included. Without that, Show would never
        // return.
        std::shared_ptr<void> close(nullptr, [&](void*) { form->Unload(); });
        ASSERT_TRUE(t::wait_shown(form->hWnd(), 30000)) << "the form never showed";
        ASSERT_TRUE(until([&] { return win::GetActiveWindow() == form->hWnd() && win::GetFocus() == nome.hWnd(); }));
        std::string typed;
        struct Road {
            const char* name;
            bool needs_manager;
            std::function<void()> take;
        };
        const std::string owner_id = std::to_string(t::x_window_id(owner->hWnd()));
        // The name is also read by the loop: "another program" in it makes the loop open another
        // client first. A new road has to keep to that wording.
        const std::vector<Road> roads = {
            {"a click on its caption", false, [&] { t::x_click_at(caption); }},
            {"a click on its caption, another program having the keyboard", false, [&] { t::x_click_at(caption); }},
            {"the window manager's activation", true, [&] { t::xdo("windowactivate " + owner_id); }},
            {"the window manager's activation, another program having the keyboard", true,
             [&] { t::xdo("windowactivate " + owner_id); }},
            {"Alt+Tab back from another program", true, [&] { t::xdo("key alt+Tab"); }},
        };
        for (const Road& road : roads) {
            if (road.needs_manager && !managed_) continue;
            SCOPED_TRACE(road.name);
            // Lives for one turn of the loop, so the other program's window is gone before the
            // next road starts.
            std::unique_ptr<t::OtherXClient> other;
            if (std::string(road.name).find("another program") != std::string::npos) {
                t::sync_input();
                other = std::make_unique<t::OtherXClient>(700, 420, 300, 160);
                ASSERT_NE(other->id(), 0u);
                // (850, 500) is the middle of the 300 by 160 window at (700, 420).
                if (managed_) t::x_click_at({850, 500});
                else other->take_keyboard();
                // No active window here means that none of this program's windows has the
                // keyboard, which the road needs as its starting point.
                ASSERT_TRUE(until([] { return !win::GetActiveWindow(); })) << "the other program never had the keyboard";
            }
            t::sync_input();
            road.take();
            EXPECT_TRUE(until([&] { return win::GetActiveWindow() == form->hWnd(); }))
                << "active: " << (win::GetActiveWindow() == owner->hWnd() ? "the window waiting"
                                  : win::GetActiveWindow()                 ? "another window"
                                                                           : "none");
            // Each road types the next digit, so the box should hold "0", then "01", and "01234"
            // after all five. Comparing the whole text also shows a key that was lost or came
            // twice.
            const std::string key = std::to_string(typed.size() % 10);
            typed += key;
            t::sync_input();
            t::xdo("key --delay 60 " + key);
            EXPECT_TRUE(until([&] { return nome.Text() == typed; }))
                << "typed \"" << typed << "\", the form's box holds \"" << nome.Text() << "\"";
        }
    });
    form->Show(1, owned ? owner.get() : nullptr);
    // Fails the test if Show returned without the timer's checks having started.
    EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(OwnedOrNot, ModalOwnerXvfb, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Owned" : "OfNoOwner"; });

}  // namespace
