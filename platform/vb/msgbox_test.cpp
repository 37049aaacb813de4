// The plain message box, answered by the test hook, by keys and by clicks on the headless
// display, and its layout and pixels.
#include "platform/vb/msgbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;
using vb::MsgBox;

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { t::reset_window_manager(); }
    void TearDown() override {
        vb::set_msgbox_hook({});
        t::reset_window_manager();
    }
};

win::HWND find_box() { return win::FindWindow(vb::msgbox_class, nullptr); }

// Shows a box; once it is up, `while_shown` runs (from a timer) with the box's window.
int ask(const std::string& prompt, int buttons, const std::function<void(win::HWND)>& while_shown,
        const std::string& title = "Fintaro") {
    bool ran = false;
    win::SetTimer(win::HWND(), 0, 20, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        ran = true;
        const win::HWND box = find_box();
        EXPECT_TRUE(box);
        if (box) while_shown(box);
    });
    const int answer = MsgBox(prompt, buttons, title);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(find_box()) << "the box is gone once answered";
    return answer;
}

// One key press: a key (with Shift or Alt held), or a typed text.
struct Key {
    int vk = 0;
    const char* text = nullptr;
    int held = 0;  // VK_SHIFT or VK_MENU
};
Key vk(int v) { return Key{v, nullptr, 0}; }
Key typed(const char* s) { return Key{0, s, 0}; }
Key with(int held, int v) { return Key{v, nullptr, held}; }

void press_keys(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        if (k.held) t::key_down(k.held);
        if (k.text) {
            t::type_text(k.text);
        } else {
            t::key_down(k.vk);
            t::key_up(k.vk);
        }
        if (k.held) t::key_up(k.held);
    }
}

TEST_F(MsgBoxTest, TheHookAnswersAndNothingIsShown) {
    std::vector<vb::MsgBoxRequest> seen;
    int windows_inside = -1;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        seen.push_back(r);
        windows_inside = 0;
        win::EnumWindows([&](win::HWND, win::LPARAM) { ++windows_inside; return win::TRUE; }, 0);
        return r.buttons == 36 ? vb::vbYes : vb::vbOK;
    });
    EXPECT_EQ(MsgBox("Confirma as alterações?", 36, "Fintaro"), vb::vbYes);
    EXPECT_EQ(windows_inside, 0);
    vb::App().Title = "Fintaro Teste";
    EXPECT_EQ(MsgBox("Pronto."), vb::vbOK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].prompt, "Confirma as alterações?");
    EXPECT_EQ(seen[0].buttons, 36);
    EXPECT_EQ(seen[0].title, "Fintaro");
    EXPECT_EQ(seen[1].buttons, vb::vbOKOnly);
    EXPECT_EQ(seen[1].title, "Fintaro Teste");  // no title: App.Title
    vb::App().Title.clear();

    // An answer that is not one of the box's buttons is a fault of the test.
    vb::set_msgbox_hook([](const vb::MsgBoxRequest&) { return vb::vbCancel; });
    try {
        MsgBox("Sim ou não?", vb::vbYesNo);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST_F(MsgBoxTest, ButtonsValuesItDoesNotKnowAreRefused) {
    int asked = 0;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest&) { ++asked; return vb::vbOK; });
    for (int bad : {2, 5, 6, 15, 0x50, 0x70, vb::vbOKOnly | vb::vbDefaultButton2,
                    vb::vbYesNo | vb::vbDefaultButton3, 0x0300, 0x4000, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(MsgBox("x", bad), vb::Error);
        EXPECT_THROW(vb::msgbox_layout({"x", bad, "t"}), vb::Error);
    }
    EXPECT_EQ(asked, 0);
    // The modality values change nothing.
    EXPECT_EQ(MsgBox("x", vb::vbOKOnly | 4096), vb::vbOK);
}

TEST_F(MsgBoxTest, AnsweredByKeys) {
    struct Case {
        const char* name;
        int buttons;
        std::vector<Key> keys;
        int answer;
    };
    const std::vector<Case> cases = {
        {"Enter presses OK", vb::vbOKOnly | vb::vbInformation, {vk(win::VK_RETURN)}, vb::vbOK},
        {"Esc answers OK when OK is alone", vb::vbOKOnly | vb::vbExclamation, {vk(win::VK_ESCAPE)}, vb::vbOK},
        {"Esc answers Cancel", vb::vbOKCancel, {vk(win::VK_ESCAPE)}, vb::vbCancel},
        {"Tab moves to Cancel", vb::vbOKCancel, {vk(win::VK_TAB), vk(win::VK_RETURN)}, vb::vbCancel},
        {"second button as default", vb::vbOKCancel | vb::vbDefaultButton2, {vk(win::VK_RETURN)}, vb::vbCancel},
        {"Enter presses Yes", vb::vbYesNo | vb::vbQuestion, {vk(win::VK_RETURN)}, vb::vbYes},
        {"Esc does nothing in Yes/No; n answers No", vb::vbYesNo | vb::vbQuestion,
         {vk(win::VK_ESCAPE), typed("n")}, vb::vbNo},
        {"S answers Yes", vb::vbYesNo, {typed("S")}, vb::vbYes},
        {"Shift+Tab wraps to the last button", vb::vbYesNo, {with(win::VK_SHIFT, win::VK_TAB), vk(win::VK_RETURN)},
         vb::vbNo},
        {"arrows move the focus", vb::vbYesNoCancel,
         {vk(win::VK_RIGHT), vk(win::VK_RIGHT), vk(win::VK_LEFT), vk(win::VK_RETURN)}, vb::vbNo},
        {"Esc answers Cancel in Yes/No/Cancel", vb::vbYesNoCancel | vb::vbCritical, {vk(win::VK_ESCAPE)},
         vb::vbCancel},
        {"Alt+N answers No", vb::vbYesNoCancel, {with(win::VK_MENU, 'N')}, vb::vbNo},
        {"Space presses the focused button", vb::vbYesNoCancel,
         {vk(win::VK_TAB), vk(win::VK_TAB), vk(win::VK_SPACE)}, vb::vbCancel},
        {"other letters do nothing", vb::vbOKCancel, {typed("xo"), vk(win::VK_RETURN)}, vb::vbOK},
        {"Alt+F4 is the close box", vb::vbOKCancel, {with(win::VK_MENU, win::VK_F4)}, vb::vbCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask("Mensagem", c.buttons, [&](win::HWND) { press_keys(c.keys); }), c.answer);
    }
}

TEST_F(MsgBoxTest, AnsweredByClicks) {
    const vb::MsgBoxLayout l = vb::msgbox_layout({"Salvar?", vb::vbYesNoCancel, "Fintaro"});
    auto centre = [&](int i) {
        const win::RECT& r = l.buttons[std::size_t(i)];
        return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // A click on "Não".
    EXPECT_EQ(ask("Salvar?", vb::vbYesNoCancel, [&](win::HWND box) {
        const win::POINT p = t::screen_point(box, centre(1).x, centre(1).y);
        t::click(p.x, p.y);
    }), vb::vbNo);
    // Down on "Sim", up on "Cancelar": no answer; the box stays until Esc.
    bool still_there = false;
    EXPECT_EQ(ask("Salvar?", vb::vbYesNoCancel, [&](win::HWND box) {
        const win::POINT a = t::screen_point(box, centre(0).x, centre(0).y);
        const win::POINT b = t::screen_point(box, centre(2).x, centre(2).y);
        t::press(a.x, a.y);
        t::move_mouse(b.x, b.y);
        t::release(b.x, b.y);
        t::pump();
        still_there = win::IsWindow(box) != win::FALSE;
        press_keys({vk(win::VK_ESCAPE)});
    }), vb::vbCancel);
    EXPECT_TRUE(still_there);
    // A click on the close box of an OK box answers OK.
    EXPECT_EQ(ask("Pronto.", vb::vbOKOnly, [&](win::HWND box) {
        win::RECT wr;
        win::GetWindowRect(box, &wr);
        const win::POINT c = t::screen_point(box, 0, 0);
        t::click(wr.right - 8, c.y - 9);  // the caption's right end
    }), vb::vbOK);
}

TEST_F(MsgBoxTest, OtherWindowsAreDisabledWhileItWaits) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = "MsgBoxTestOther";
    win::RegisterClass(&wc);
    win::HWND other = win::CreateWindowEx(0, "MsgBoxTestOther", "outra", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 10, 10,
                                          200, 100, win::HWND(), win::HMENU(), win::HINSTANCE(), nullptr);
    ASSERT_TRUE(other);
    win::SetActiveWindow(other);
    bool enabled_inside = true;
    win::HWND active_inside;
    EXPECT_EQ(ask("Espere", vb::vbOKOnly, [&](win::HWND box) {
        enabled_inside = win::IsWindowEnabled(other) != win::FALSE;
        active_inside = win::GetActiveWindow();
        EXPECT_EQ(active_inside, box);
        // A click on the disabled window does not answer the box nor reach the window.
        t::click(50, 60);
        t::pump();
        EXPECT_TRUE(win::IsWindow(box));
        press_keys({vk(win::VK_RETURN)});
    }), vb::vbOK);
    EXPECT_FALSE(enabled_inside);
    EXPECT_TRUE(win::IsWindowEnabled(other));
    EXPECT_EQ(win::GetActiveWindow(), other);
    win::DestroyWindow(other);
}

TEST_F(MsgBoxTest, WithNobodyToAnswerItGivesTheSafeAnswer) {
    // Headless, with no timer and no input, nothing can ever arrive: the box gives up with
    // the answer that changes least.
    EXPECT_EQ(MsgBox("a", vb::vbYesNo), vb::vbNo);
    EXPECT_EQ(MsgBox("a", vb::vbYesNoCancel), vb::vbCancel);
    EXPECT_EQ(MsgBox("a", vb::vbOKCancel), vb::vbCancel);
    EXPECT_EQ(MsgBox("a", vb::vbOKOnly), vb::vbOK);
    EXPECT_FALSE(find_box());
}

TEST_F(MsgBoxTest, LayoutOfTexts) {
    const auto one = vb::msgbox_layout({"Curto.", vb::vbOKOnly, "T"});
    const auto lines = vb::msgbox_layout({"um\r\ndois\r\ntrês", vb::vbOKOnly, "T"});
    const auto icon = vb::msgbox_layout({"Curto.", vb::vbOKOnly | vb::vbCritical, "T"});
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "palavra" + std::to_string(i) + " ";
    const auto wrapped = vb::msgbox_layout({long_text, vb::vbOKOnly, "T"});
    const int line = one.text.bottom - one.text.top;
    EXPECT_GT(line, 10);
    EXPECT_EQ(lines.text.bottom - lines.text.top, 3 * line);
    EXPECT_LE(wrapped.text.right - wrapped.text.left, 420);
    EXPECT_GE(wrapped.text.bottom - wrapped.text.top, 3 * line);
    // Without an icon the text starts at the margin; with one, after the icon.
    EXPECT_TRUE(win::IsRectEmpty(&one.icon));
    EXPECT_EQ(one.text.left, 14);
    EXPECT_EQ(icon.icon, (win::RECT{14, 14, 46, 46}));
    EXPECT_EQ(icon.text.left, 14 + 32 + 12);
    // A line shorter than the icon sits level with its middle.
    EXPECT_LE(std::abs((icon.text.top + icon.text.bottom) - (icon.icon.top + icon.icon.bottom)), 1);
    // The box is centred on the work area.
    win::RECT work;
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((one.window.left + one.window.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((one.window.top + one.window.bottom) - (work.top + work.bottom)), 1);
    // A long title widens the box.
    const auto titled = vb::msgbox_layout({"a", vb::vbOKOnly, std::string(60, 'W')});
    EXPECT_GT(titled.client.cx, 400);
}

TEST_F(MsgBoxTest, PixelsOfAQuestionBox) {
    const vb::MsgBoxRequest req{"Confirma as alterações?", vb::vbYesNo | vb::vbQuestion, "Fintaro"};
    const vb::MsgBoxLayout l = vb::msgbox_layout(req);
    ASSERT_EQ(l.buttons.size(), 2u);
    EXPECT_EQ(l.captions, (std::vector<std::string>{"&Sim", "&Não"}));
    EXPECT_EQ(l.answers, (std::vector<int>{vb::vbYes, vb::vbNo}));
    EXPECT_EQ(l.escape_answer, 0);
    // Buttons 75 x 23, 8 apart, ending 11 pixels from the right, 11 below the band's top.
    EXPECT_EQ(l.buttons[0], (win::RECT{l.client.cx - 11 - 158, l.band_top + 11, l.client.cx - 11 - 83, l.band_top + 34}));
    EXPECT_EQ(l.buttons[1], (win::RECT{l.client.cx - 11 - 75, l.band_top + 11, l.client.cx - 11, l.band_top + 34}));
    EXPECT_EQ(l.client.cy, l.band_top + 45);
    EXPECT_EQ(l.band_top, 14 + 32 + 14);

    auto sys = [](int c) { return win::GetSysColor(c); };
    EXPECT_EQ(ask(req.prompt, req.buttons, [&](win::HWND box) {
        t::pump();
        win::RECT cr;
        win::GetClientRect(box, &cr);
        EXPECT_EQ(cr.right, l.client.cx);
        EXPECT_EQ(cr.bottom, l.client.cy);
        win::RECT wr;
        win::GetWindowRect(box, &wr);
        EXPECT_EQ(wr, l.window);
        // The frame's pixels, in client coordinates.
        const win::POINT origin = t::screen_point(box, 0, 0);
        auto px = [&](int x, int y) { return t::frame_pixel(box, origin.x - wr.left + x, origin.y - wr.top + y); };
        EXPECT_EQ(px(2, 2), sys(win::COLOR_WINDOW));                       // message area
        EXPECT_EQ(px(2, l.band_top + 2), sys(win::COLOR_3DFACE));          // button band
        EXPECT_EQ(px(l.icon.left + 5, l.icon.top + 16), win::RGB(0, 102, 204));  // the blue disc
        EXPECT_EQ(px(l.icon.left + 31, l.icon.top + 31), sys(win::COLOR_WINDOW));  // outside it
        // The "?" is white on the disc: some white pixels inside its middle.
        int white = 0;
        for (int y = 8; y < 24; ++y)
            for (int x = 10; x < 22; ++x) white += px(l.icon.left + x, l.icon.top + y) == win::RGB(255, 255, 255);
        EXPECT_GT(white, 10);
        // Dark text in the text rectangle (anti-aliased: count the darker pixels).
        int ink = 0;
        for (int y = l.text.top; y < l.text.bottom; ++y)
            for (int x = l.text.left; x < l.text.right; ++x) ink += win::GetGValue(px(x, y)) < 100;
        EXPECT_GT(ink, 20);
        // "Sim" has the focus: the default frame round it, then its raised face.
        const win::RECT& yes = l.buttons[0];
        EXPECT_EQ(px(yes.left, yes.top), sys(win::COLOR_WINDOWFRAME));
        EXPECT_EQ(px(yes.right - 1, yes.bottom - 1), sys(win::COLOR_WINDOWFRAME));
        EXPECT_EQ(px(yes.left + 1, yes.top + 1), sys(win::COLOR_3DHIGHLIGHT));
        EXPECT_EQ(px(yes.right - 2, yes.bottom - 2), sys(win::COLOR_3DDKSHADOW));
        EXPECT_EQ(px(yes.left + 5, yes.top + 5), sys(win::COLOR_3DFACE));
        // "Não" is a plain raised button: highlight at the top left, dark shadow at the
        // bottom right, light inside the highlight.
        const win::RECT& no = l.buttons[1];
        EXPECT_EQ(px(no.left, no.top), sys(win::COLOR_3DHIGHLIGHT));
        EXPECT_EQ(px(no.left + 1, no.top + 1), sys(win::COLOR_3DLIGHT));
        EXPECT_EQ(px(no.right - 1, no.bottom - 1), sys(win::COLOR_3DDKSHADOW));
        EXPECT_EQ(px(no.right - 2, no.bottom - 2), sys(win::COLOR_3DSHADOW));
        // Pressing the mouse on "Não" moves the focus and pushes it in.
        const win::POINT c = t::screen_point(box, (no.left + no.right) / 2, (no.top + no.bottom) / 2);
        t::press(c.x, c.y);
        t::pump();
        EXPECT_EQ(px(no.left, no.top), sys(win::COLOR_WINDOWFRAME));
        EXPECT_EQ(px(no.left + 1, no.top + 1), sys(win::COLOR_3DSHADOW));
        EXPECT_EQ(px(yes.left, yes.top), sys(win::COLOR_3DHIGHLIGHT));
        t::release(c.x, c.y);
    }), vb::vbNo);
}

}  // namespace

namespace {

// The box on a real X server through the sdl display (CTest runs this under xvfb-run): the
// server shows the frame the window manager composed, and a click through the server
// answers it.
TEST(MsgBoxXvfb, ShownAndClickedOnTheXServer) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    ASSERT_STREQ(display::current().name(), "sdl");

    const vb::MsgBoxRequest req{"Confirma as alterações?", vb::vbYesNo | vb::vbQuestion, "Fintaro"};
    const vb::MsgBoxLayout l = vb::msgbox_layout(req);
    int differing = -1;
    bool clicked = false;
    win::SetTimer(win::HWND(), 0, 200, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        win::KillTimer(win::HWND(), id);
        const win::HWND box = find_box();
        ASSERT_TRUE(box);
        int w = 0;
        t::composed_frame(box, &w);
        ASSERT_EQ(w, l.window.right - l.window.left);
        // A loaded machine may take a while to show the frame; it looks again until it does.
        differing = t::screen_differs_from_frame(box);
        const win::RECT& no = l.buttons[1];
        clicked = t::x_click_at(t::screen_point(box, (no.left + no.right) / 2, (no.top + no.bottom) / 2));
    });
    EXPECT_EQ(MsgBox(req.prompt, req.buttons, req.title), vb::vbNo);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(differing, 0);
    t::x_move_to({5, 5});
    t::reset_window_manager();
}

}  // namespace
