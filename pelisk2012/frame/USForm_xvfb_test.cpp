// The framed form on a real X server (CTest runs this under xvfb-run through the sdl
// display): what the server shows equals the frame the headless display gets for the same
// form. Without an X server the test skips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FTela
    Caption = "Tela"
    ClientWidth = 6000
    ClientHeight = 3000
    Left = 1200
    Top = 1050
    BorderStyle = 0
    BackColor = &HF9F9F9
    Begin USForm Formulario
        Width = 6000
        Height = 420
        Theme = 2
        Caption = "Fintaro - Contas"
    End
    Begin USButton USBtn(0)
        Left = 300
        Top = 2250
        Width = 1500
        Height = 375
        Caption = "&Salvar"
    End
    Begin USButton USBtn(1)
        Left = 2100
        Top = 2250
        Width = 1500
        Height = 375
        Caption = "Cancelar"
        Theme = 0
        GradientColors = 1
        ButtonShape = 0
    End
End
)";
constexpr int X = 80, Y = 70, W = 400, H = 200;

com::Ref<vb::Form> show_form(const std::filesystem::path& dir) {
    auto p = (dir / "FTela.form").string();
    std::ofstream(p, std::ios::binary) << form_text;
    auto form = com::make_ref<vb::Form>();
    form->form_file(p);
    form->Show();
    // The same look on both displays whatever the window manager does with the focus.
    win::SendMessage(form->hWnd(), win::WM_NCACTIVATE, 1, 0);
    return form;
}

TEST(XvfbFrame, FramedFormOnTheServerLooksAsTheHeadlessFrame) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    const t::ScreenshotFolder dir("pelisk_frame_xvfb");

    t::reset_window_manager();
    std::vector<std::uint32_t> reference;
    {
        auto form = show_form(dir.path());
        t::pump();
        auto* w = t::headless_display().window(form->hWnd().id);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->frame_width, W);
        ASSERT_EQ(w->frame_height, H);
        for (auto p : w->frame) reference.push_back(p & 0xFFFFFF);
        form->Unload();
    }

    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    auto form = show_form(dir.path());
    t::xdo("mousemove 5 5");
    std::vector<std::uint32_t> shown;
    int differing = -1;
    for (int attempt = 0; attempt < 20 && differing != 0; ++attempt) {
        t::settle(250);
        win::SendMessage(form->hWnd(), win::WM_NCACTIVATE, 1, 0);
        t::settle(100);
        shown = t::screen_pixels(X, Y, W, H);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(W * H)) << "cannot read the screen";
        differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != reference[i];
    }
    EXPECT_EQ(differing, 0);
    // The picture is the frame: the theme's active frame line on the title bar's top row.
    EXPECT_EQ(shown[static_cast<std::size_t>(0 * W + 200)], 0x354A59u);
    form->Unload();
    t::reset_window_manager();
}

TEST(XvfbFrame, AQuickClickOnTheTitleBarLeavesTheFormWhereItWas) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_frame_click");
    auto form = show_form(dir.path());
    t::xdo("mousemove 5 5");
    t::settle(300);  // the server maps the window
    win::RECT before{};
    win::GetWindowRect(form->hWnd(), &before);
    ASSERT_EQ(before.left, X);

    // A click on the caption, then the pointer wanders with no button held; a second click
    // far away would end a move that had started, so the test cannot hang on one.
    std::string cmd = "xdotool mousemove " + t::xdo_at({X + 150, Y + 14}) + " click 1 sleep 0.5 mousemove " +
                      t::xdo_at({X + 250, Y + 140}) + " sleep 0.5 mousemove 700 600 sleep 0.5 click 1 &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    t::settle(3000);
    win::RECT after{};
    win::GetWindowRect(form->hWnd(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    // The server shows it there too: the title bar's frame line at its old place.
    auto shown = t::screen_pixels(X + 200, Y, 1, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], 0x354A59u);
    dir.shot("quick_click.png");

    // A real drag still moves it.
    cmd = "xdotool mousemove " + t::xdo_at({X + 150, Y + 14}) + " mousedown 1 sleep 0.3 mousemove " +
          t::xdo_at({X + 170, Y + 24}) + " sleep 0.3 mousemove " + t::xdo_at({X + 190, Y + 34}) +
          " sleep 0.3 mouseup 1 &";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(t::pump_until(
        [&] {
            win::RECT r{};
            win::GetWindowRect(form->hWnd(), &r);
            return r.left == X + 40 && r.top == Y + 20;
        },
        5000));
    t::settle(300);
    win::GetWindowRect(form->hWnd(), &after);
    EXPECT_EQ(after.left, X + 40);

    // Resting on the close button brings up its tooltip, below the pointer (after the
    // pointer has left the title bar: the press put the title bar's tip to sleep).
    t::x_move_to({X + 40 + 200, Y + 20 + 150});
    t::settle(200);
    auto& frame = static_cast<pelisk::USForm&>(form->controls().Item("Formulario"));
    win::POINT p = t::screen_point(frame.title_bar()->hWnd(), W - 107 + 80, 12);
    t::x_move_to(p);
    win::HWND tip = frame.title_tip_window();
    ASSERT_TRUE(t::pump_until([&] { return win::tooltip_showing(tip); }, 5000)) << "no tooltip";
    EXPECT_EQ(win::tooltip_text(tip), "Fechar");
    t::settle(300);
    win::RECT tr{};
    win::GetWindowRect(tip, &tr);
    EXPECT_GT(tr.top, p.y);
    auto inside = t::screen_pixels(tr.left + 2, tr.top + 2, 1, 1);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], static_cast<std::uint32_t>(0xFFFFE1));  // the info background
    dir.shot("close_tip.png");
    form->Unload();
    t::reset_window_manager();
}

}  // namespace

#include "platform/user/x_client_testing.h"
#include "platform/vb/msgbox.h"

namespace {

// A main window and an entry form it owns, each with the frame, on a desktop: with a window
// manager when the run started one (PELISK_TEST_WM), and without.
const char* principal_text = R"(PeliskForm 1
Begin Form FPrincipal
    Caption = "Fintaro"
    ClientWidth = 9000
    ClientHeight = 6000
    Left = 600
    Top = 600
    BorderStyle = 0
    BackColor = &HC0C0C0
    Begin USForm Formulario
        Width = 9000
        Height = 420
        Theme = 2
        Caption = "Fintaro - Gerenciador financeiro"
        CaptionDelimiter = " - "
        ShowMaximize = False
        ChangeThemeControls = 1
        UseGradient = True
        GradientColor1 = &HFEF9F4
        GradientColor2 = &HF1F0EC
    End
End
)";
const char* entry_text = R"(PeliskForm 1
Begin Form FLancamento
    Caption = "Lançamento"
    ClientWidth = 4500
    ClientHeight = 3000
    Left = 3600
    Top = 2100
    BorderStyle = 0
    BackColor = &HFFFFFF
    Begin USForm Formulario
        Width = 4500
        Height = 420
        Theme = 2
        Caption = "Lançamento"
    End
End
)";

// The frame line along the top of a theme-2 title bar, in each look.
constexpr std::uint32_t line_active = 0x354A59, line_inactive = 0x798288;

class XvfbCaption : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        pelisk::USForm::register_class();
        ASSERT_TRUE(t::use_sdl_display()) << "SDL cannot open the display";
        managed_ = !t::test_window_manager().empty();
        if (managed_) {
            ASSERT_TRUE(t::wait_for_window_manager());
        }
        principal = com::make_ref<vb::Form>();
        principal->form_text("FPrincipal", principal_text);
        principal->Show();
        ASSERT_TRUE(t::wait_shown(principal->hWnd(), 30000));
        form = com::make_ref<vb::Form>();
        form->form_text("FLancamento", entry_text);
        form->Show(0, principal.get());
        ASSERT_TRUE(t::wait_shown(form->hWnd(), 30000));
    }
    void TearDown() override {
        t::xdo("mousemove 5 5");
        if (form) form->Unload();
        if (principal) principal->Unload();
        t::reset_window_manager();
    }
    // What the X server shows on the frame line of a window's title bar.
    static std::uint32_t caption_line(win::HWND top) {
        win::RECT r{};
        win::GetWindowRect(top, &r);
        auto px = t::screen_pixels(r.left + 150, r.top, 1, 1);
        return px.empty() ? 0xFFFFFFFFu : px[0];
    }
    // Waits until the server shows each window's caption in the look given (true: active).
    ::testing::AssertionResult looks(const std::vector<std::pair<win::HWND, bool>>& expected) {
        std::string seen;
        bool ok = t::pump_until(
            [&] {
                seen.clear();
                bool all = true;
                for (auto& [h, active] : expected) {
                    const std::uint32_t c = caption_line(h);
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%s%06X", seen.empty() ? "" : ", ", c);
                    seen += buf;
                    all = all && c == (active ? line_active : line_inactive);
                }
                return all;
            },
            20000);
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "captions show " << seen;
    }

    bool managed_ = false;
    com::Ref<vb::Form> principal, form;
};

// A caption shows the active look only while its own window has the keyboard: the owner of
// an active form or message box shows the inactive one, and so does every window of the
// program while another program is active.
TEST_F(XvfbCaption, OnlyTheWindowWithTheKeyboardShowsAnActiveCaption) {
    const win::HWND p = principal->hWnd(), f = form->hWnd();
    t::x_click(f, 200, 150);
    ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == f; }, 20000));
    EXPECT_TRUE(looks({{p, false}, {f, true}})) << "the form is active";

    t::x_click(p, 30, 380);
    ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == p; }, 20000));
    EXPECT_TRUE(looks({{p, true}, {f, false}})) << "the main window is active";

    bool ran = false;
    win::SetTimer(win::HWND(), 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        ran = true;
        const win::HWND box = win::FindWindow(vb::msgbox_class, nullptr);
        ASSERT_TRUE(box);
        ASSERT_TRUE(t::wait_shown(box, 30000));
        EXPECT_TRUE(looks({{p, false}, {f, false}})) << "a message box is active";
        t::sync_input();
        t::xdo("key Return");
    });
    vb::MsgBox("Confirma?", vb::vbOKOnly, "Fintaro");
    EXPECT_TRUE(ran);
    // The keyboard goes back to a window of the program (under a window manager it may choose
    // the form): that one shows the active caption, the other the inactive one.
    ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == p || win::GetActiveWindow() == f; }, 20000));
    t::settle(300);
    const bool main_active = win::GetActiveWindow() == p;
    EXPECT_TRUE(looks({{p, main_active}, {f, !main_active}})) << "the box closed";

    {
        t::OtherXClient other(700, 500, 300, 200);
        ASSERT_NE(other.id(), 0u);
        if (managed_) t::xdo("mousemove 850 600 click 1");
        else other.take_keyboard();
        ASSERT_TRUE(t::pump_until([&] { return !win::GetActiveWindow(); }, 20000));
        EXPECT_TRUE(looks({{p, false}, {f, false}})) << "another program is active";
        t::x_click(f, 200, 150);
        ASSERT_TRUE(t::pump_until([&] { return win::GetActiveWindow() == f; }, 20000));
        EXPECT_TRUE(looks({{p, false}, {f, true}})) << "back to the form";
    }
}

}  // namespace

namespace {

// The tip of a caption button goes with its window: the main window minimised by its "–"
// while the tip shows takes the tip off the screen, and it is not there when the window
// comes back, with the pointer resting where the button was.
TEST_F(XvfbCaption, ACaptionButtonsTipGoesWhenItsWindowIsMinimised) {
    form->Unload();
    form.reset();
    const win::HWND p = principal->hWnd();
    auto& frame = static_cast<pelisk::USForm&>(principal->controls().Item("Formulario"));
    win::RECT r{};
    win::GetWindowRect(p, &r);
    const int W = r.right - r.left;
    const win::POINT minimise = t::screen_point(frame.title_bar()->hWnd(), W - 107 + 15, 12);
    const win::HWND tip = frame.title_tip_window();
    auto tip_on_server = [&] {
        win::RECT tr{};
        win::GetWindowRect(tip, &tr);
        if (tr.right <= tr.left) return false;
        auto px = t::screen_pixels(tr.left + 2, tr.top + 2, 1, 1);
        return !px.empty() && px[0] == 0xFFFFE1u;  // the info background
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t::sync_input();
        // Onto the button from the middle of the window, as a hand goes.
        t::x_move_to({minimise.x - 200, minimise.y + 150});
        t::settle(300);
        t::x_move_to(minimise);
        ASSERT_TRUE(t::pump_until([&] { return win::tooltip_showing(tip) && tip_on_server(); }, 20000)) << "no tip";
        EXPECT_EQ(win::tooltip_text(tip), "Minimizar");
        t::xdo("click 1");
        ASSERT_TRUE(t::pump_until([&] { return principal->WindowState() == 1; }, 20000)) << "not minimised";
        // Longer than a tip's delay: nothing brings it back while the window is away.
        t::settle(1500);
        EXPECT_FALSE(win::tooltip_showing(tip));
        EXPECT_FALSE(win::IsWindowVisible(tip));
        principal->WindowState(0);
        ASSERT_TRUE(t::wait_shown(p, 30000));
        t::settle(1500);
        EXPECT_FALSE(win::tooltip_showing(tip)) << "the tip came back with the window";
        EXPECT_FALSE(tip_on_server()) << "the server still shows the tip";
    }
}

}  // namespace
