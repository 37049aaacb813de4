// The colour and font dialogs shown through the sdl display on an X server of their own: the
// screen shows the very frame each dialog makes on the headless display, and real clicks and
// keys answer them. With PELISK_KEEP_SCREENSHOTS set, screenshots stay in the temporary folder
// named on the output.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/color_dialog.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/font_dialog.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;

// The pointer moved there, a moment for the dialog to see it come, then the click.
void click_screen(win::POINT p) {
    t::x_move_to(p);
    t::settle(60);
    t::xdo("click 1");
}

win::POINT centre_of(win::HWND h, const win::RECT& r) { return t::screen_point(h, (r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class ColorFontDialogXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        win::set_dialog_way_for_testing(win::DialogWay::Own);
        dir.emplace("pelisk_cfdlg_xvfb");
    }
    void TearDown() override {
        win::set_dialog_way_for_testing(std::nullopt);
        t::reset_window_manager();
        dir.reset();
    }
    void shot(const char* name) { dir->shot(name); }

    // Runs `call` (a dialog call) on the headless display, keeping the dialog's frame, and then
    // on the X server, where `while_shown` answers it once its screen matches that frame.
    template <class Call>
    auto headless_then_screen(const char* window_class, Call call, const std::function<void(win::HWND)>& while_shown) {
        t::reset_window_manager();
        std::vector<std::uint32_t> headless;
        int hw = 0, hh = 0;
        win::SetTimer(win::HWND(), 0, 200, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            const win::HWND h = win::FindWindow(window_class, nullptr);
            if (!h) return;
            t::pump();
            headless = t::shown_frame(h, &hw, &hh);
            win::PostMessage(h, win::WM_CLOSE, 0, 0);
        });
        call();
        EXPECT_FALSE(headless.empty());

        if (!t::use_sdl_display()) {
            ADD_FAILURE() << "SDL cannot open the display";
            return call();
        }
        win::SetTimer(win::HWND(), 0, 300, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            const win::HWND h = win::FindWindow(window_class, nullptr);
            ASSERT_TRUE(h);
            win::RECT r;
            win::GetWindowRect(h, &r);
            EXPECT_EQ(r.right - r.left, hw);
            EXPECT_EQ(r.bottom - r.top, hh);
            int differing = -1;
            t::settled_screen_pixels(r.left, r.top, hw, hh, headless, &differing);
            EXPECT_EQ(differing, 0) << "the screen shows the headless frame";
            while_shown(h);
            // A dialog the test left open ends the wait after a while.
            win::SetTimer(win::HWND(), 0, 20000, [window_class](win::HWND, win::UINT, win::UINT_PTR id2, win::DWORD) {
                win::KillTimer(win::HWND(), id2);
                if (win::HWND left = win::FindWindow(window_class, nullptr)) win::PostMessage(left, win::WM_CLOSE, 0, 0);
            });
        });
        return call();
    }

    std::optional<t::ScreenshotFolder> dir;
};

TEST_F(ColorFontDialogXvfb, TheColourDialogIsAnsweredByRealClicksAndKeys) {
    std::array<win::COLORREF, 16> custom{};
    win::CHOOSECOLOR cc;
    cc.lpCustColors = custom.data();
    cc.Flags = win::CC_RGBINIT;
    cc.rgbResult = win::basic_colors()[17];
    const win::BOOL ok = headless_then_screen(win::color_dialog_class, [&] { return win::ChooseColor(&cc); }, [&](win::HWND h) {
        shot("colour-basic.png");
        auto s = win::color_dialog_state(h);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->basic_selected, 17);
        // A click on "Definir cores personalizadas", the red typed, one added.
        click_screen(centre_of(h, s->define_button));
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->full_open; }, 3000));
        t::settle(300);
        shot("colour-full.png");
        t::xdo("type 12");
        t::xdo("key Tab");
        t::xdo("type 34");
        t::xdo("key Tab");
        t::xdo("type 56");
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->color == win::RGB(12, 34, 56); }, 3000))
            << std::hex << win::color_dialog_state(h)->color;
        click_screen(centre_of(h, win::color_dialog_state(h)->add_button));
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->custom[0] == win::RGB(12, 34, 56); }, 3000));
        t::settle(300);
        shot("colour-added.png");
        t::xdo("key Return");
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(cc.rgbResult, win::RGB(12, 34, 56));
    EXPECT_EQ(custom[0], win::RGB(12, 34, 56));
}

TEST_F(ColorFontDialogXvfb, TheFontDialogIsAnsweredByRealClicksAndKeys) {
    win::LOGFONT lf;
    std::strcpy(lf.lfFaceName, "Tahoma");
    lf.lfWeight = 400;
    win::CHOOSEFONT cf;
    cf.lpLogFont = &lf;
    cf.iPointSize = 90;
    cf.Flags = win::CF_SCREENFONTS | win::CF_INITTOLOGFONTSTRUCT | win::CF_EFFECTS | win::CF_LIMITSIZE |
               win::CF_FORCEFONTEXIST;
    cf.nSizeMin = 8;
    cf.nSizeMax = 72;
    const win::BOOL ok = headless_then_screen(win::font_dialog_class, [&] { return win::ChooseFont(&cf); }, [&](win::HWND h) {
        shot("font-open.png");
        auto s = win::font_dialog_state(h);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->face_text, "Tahoma");
        EXPECT_EQ(s->size_text, "9");
        t::xdo("type 'Liberation Serif'");
        ASSERT_TRUE(t::pump_until([&] { return win::font_dialog_state(h)->face_text == "Liberation Serif"; }, 3000));
        // Bold from the styles by a click, 14 from the sizes, underline by a click.
        const int bold_row = 2;  // Normal, Itálico, Negrito
        click_screen(t::screen_point(s->style_list, 20, bold_row * s->row_height + s->row_height / 2));
        ASSERT_TRUE(t::pump_until([&] { return win::font_dialog_state(h)->weight == 700; }, 3000));
        click_screen(t::screen_point(s->size_list, 20, 5 * s->row_height + s->row_height / 2));
        ASSERT_TRUE(t::pump_until([&] { return win::font_dialog_state(h)->size_text == "14"; }, 3000));
        click_screen(centre_of(h, s->underline_box));
        ASSERT_TRUE(t::pump_until([&] { return win::font_dialog_state(h)->underline; }, 3000));
        t::settle(300);
        shot("font-chosen.png");
        click_screen(centre_of(h, s->ok_button));
    });
    EXPECT_TRUE(ok);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
    EXPECT_EQ(cf.iPointSize, 140);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfUnderline, 255);
    t::x_move_to({5, 5});
}

}  // namespace
