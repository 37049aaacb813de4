// The colour dialog: what its record hands a hook and takes back, and our own window driven
// by keys and clicks on the headless display.
#include "platform/system/color_dialog.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/system/common_dialogs.h"
#include "platform/system/dialog_testing.h"

namespace {

namespace t = win::testing;
using win::RGB;

// Checks ChooseColor two ways: through a hook that answers in place of the window, and through the
// real window driven by simulated keys and clicks. A window test fills cc, calls run and reads the
// dialog's state inside the callback, while the window exists; what the caller gets back is
// checked after run returns. The record points at the fixture's own custom array, so an accepted
// dialog writes straight into it. The hook and the dialog way outlast a test, so both are set
// before it and cleared after.
class ColorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        win::set_color_dialog_hook({});
        // Asks for the dialog's own window; a hook, when set, still answers first, so the hook
        // test works under this setting too.
        win::set_dialog_way_for_testing(win::DialogWay::Own);
        // Sixteen different reds, 0, 10, 20 up to 150, so a colour tells which custom box it came
        // from: red 50 is box 5.
        for (std::size_t i = 0; i < 16; ++i) custom[i] = RGB(BYTE(10 * i), 0, 0);
        cc.lpCustColors = custom.data();
    }
    void TearDown() override {
        // The hook test's lambda refers to locals that are gone by now, so it must not stay set
        // for a later dialog.
        win::set_color_dialog_hook({});
        win::set_dialog_way_for_testing(std::nullopt);
        t::reset_window_manager();
    }
    using BYTE = win::BYTE;
    // ChooseColor returns once the dialog is answered, so while_shown has to end it: the callbacks
    // here finish with Enter, Escape or a click on OK or Cancel.
    win::BOOL run(const std::function<void(win::HWND)>& while_shown) {
        return t::with_dialog_of_class(win::color_dialog_class, [&] { return win::ChooseColor(&cc); }, while_shown);
    }
    // ASSERT needs a void function, so a missing state is recorded as a failure and a default one
    // returned, which spares the caller from reading an empty optional.
    static win::ColorDialogState state(win::HWND h) {
        auto s = win::color_dialog_state(h);
        EXPECT_TRUE(s);
        return s ? *s : win::ColorDialogState{};
    }
    std::array<win::COLORREF, 16> custom{};
    win::CHOOSECOLOR cc;
};

TEST_F(ColorDialogTest, TheHookSeesTheRecordAndItsAnswerIsWrittenBack) {
    win::ColorDialogRequest seen;
    win::ColorDialogAnswer answer;
    // Returns answer as it stands at each call, so the steps below change the outcome by editing
    // answer. It starts as not accepted, which makes the calls in the loop cancels.
    win::set_color_dialog_hook([&](const win::ColorDialogRequest& r) {
        seen = r;
        return answer;
    });
    struct Case {
        win::DWORD flags;
        win::COLORREF initial;
        bool full;
    };
    // Without CC_RGBINIT the colour given is not selected: the dialog starts on black.
    for (const Case& c : {Case{0, 0, false}, Case{win::CC_RGBINIT, RGB(1, 2, 3), false},
                          Case{win::CC_RGBINIT | win::CC_FULLOPEN | win::CC_ANYCOLOR, RGB(1, 2, 3), true},
                          Case{win::CC_FULLOPEN | win::CC_PREVENTFULLOPEN, 0, false}}) {
        cc.Flags = c.flags;
        cc.rgbResult = RGB(1, 2, 3);
        EXPECT_FALSE(win::ChooseColor(&cc)) << "cancelled";
        EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3)) << "a cancel leaves the record alone";
        EXPECT_EQ(seen.initial, c.initial);
        EXPECT_EQ(seen.full_open, c.full);
        EXPECT_EQ(seen.flags, c.flags);
        EXPECT_EQ(seen.custom[15], RGB(150, 0, 0));
    }
    answer.accepted = true;
    answer.color = RGB(9, 8, 7);
    EXPECT_TRUE(win::ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(9, 8, 7));
    EXPECT_EQ(custom[15], RGB(150, 0, 0)) << "custom colours the hook left alone";
    std::array<win::COLORREF, 16> changed{};
    changed[3] = RGB(0, 0, 255);
    answer.custom = changed;
    EXPECT_TRUE(win::ChooseColor(&cc));
    EXPECT_EQ(custom, changed);

    // The hook's answer still accepts here, so FALSE comes from the missing array.
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(win::ChooseColor(&cc)) << "the custom colours are required";
    EXPECT_FALSE(win::ChooseColor(nullptr));
}

TEST_F(ColorDialogTest, TheHookWayWithoutAHookCancels) {
    win::set_dialog_way_for_testing(win::DialogWay::Hook);
    cc.rgbResult = 5;
    EXPECT_FALSE(win::ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, 5u);
    EXPECT_FALSE(win::FindWindow(win::color_dialog_class, nullptr));
}

TEST_F(ColorDialogTest, ArrowsInTheBasicColoursChooseAndEnterAccepts) {
    const auto& basic = win::basic_colors();
    cc.Flags = win::CC_RGBINIT;
    // Index 9 is the second box of the second row. Right moves to 10, and Down adds a row of 8,
    // giving 18.
    cc.rgbResult = basic[9];
    const win::BOOL ok = run([&](win::HWND h) {
        win::ColorDialogState s = state(h);
        EXPECT_EQ(s.basic_selected, 9) << "the initial colour is selected where it is shown";
        EXPECT_FALSE(s.full_open);
        EXPECT_TRUE(s.can_open_full);
        t::press_key(win::VK_RIGHT);
        t::press_key(win::VK_DOWN);
        s = state(h);
        EXPECT_EQ(s.basic_selected, 18);
        EXPECT_EQ(s.color, basic[18]);
        t::press_key(win::VK_RETURN);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(cc.rgbResult, basic[18]);
}

TEST_F(ColorDialogTest, NumbersTypedMakeTheColourAndAddKeepsItAmongTheCustomColours) {
    const win::BOOL ok = run([&](win::HWND h) {
        EXPECT_EQ(state(h).color, RGB(0, 0, 0)) << "without CC_RGBINIT: black";
        EXPECT_FALSE(state(h).red_box);
        t::press_key('D', win::VK_MENU);  // Definir cores personalizadas
        win::ColorDialogState s = state(h);
        ASSERT_TRUE(s.full_open);
        EXPECT_FALSE(s.can_open_full);
        ASSERT_TRUE(s.red_box);
        EXPECT_EQ(win::GetFocus(), s.red_box);
        t::type_keys("200");
        t::press_key(win::VK_TAB);
        t::type_keys("999");  // more than a byte holds: 255
        // Alt+Z moves the focus to the blue box, where 3 and 0 make 30 beside red 200 and green
        // 255.
        t::press_key('Z', win::VK_MENU);
        t::type_keys("3x0");  // only digits go in
        s = state(h);
        EXPECT_EQ(win::GetWindowText(s.green_box), "255");
        EXPECT_EQ(s.color, RGB(200, 255, 30));
        t::press_key('A', win::VK_MENU);  // Adicionar às cores personalizadas
        s = state(h);
        EXPECT_EQ(s.custom[0], RGB(200, 255, 30));
        EXPECT_EQ(s.custom_selected, 0);
        t::press_key(win::VK_RETURN);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 30));
    EXPECT_EQ(custom[0], RGB(200, 255, 30)) << "the custom colours come back";
    EXPECT_EQ(custom[1], RGB(10, 0, 0));
}

TEST_F(ColorDialogTest, EscapeCancelsAndKeepsTheCustomColoursAsTheyWere) {
    const auto before = custom;
    cc.Flags = win::CC_FULLOPEN;
    // Not selected without CC_RGBINIT; the value is there to show that a cancel leaves the field
    // untouched.
    cc.rgbResult = 77;
    const win::BOOL ok = run([&](win::HWND h) {
        ASSERT_TRUE(state(h).full_open);
        t::press_key('A', win::VK_MENU);
        EXPECT_EQ(state(h).custom[0], RGB(0, 0, 0));
        t::press_key(win::VK_ESCAPE);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(cc.rgbResult, 77u);
    EXPECT_EQ(custom, before);
}

TEST_F(ColorDialogTest, ClicksTakeCustomColoursTheSpectrumAndTheLuminance) {
    cc.Flags = win::CC_FULLOPEN | win::CC_RGBINIT;
    cc.rgbResult = RGB(50, 0, 0);  // custom colour 5
    const win::BOOL ok = run([&](win::HWND h) {
        win::ColorDialogState s = state(h);
        EXPECT_EQ(s.custom_selected, 5);
        EXPECT_EQ(s.basic_selected, -1);
        t::click_centre(h, s.custom_boxes[7]);
        EXPECT_EQ(state(h).color, RGB(70, 0, 0));
        // A pure red has hue 0 and full saturation, so the spectrum's top left corner at this same
        // luminance must give RGB(70, 0, 0) again.
        const int lum = state(h).lum;
        // The spectrum's left edge is red, its top fully saturated, and a colour picked there
        // keeps its luminance; its middle column is a cyan hue.
        t::click_client(h, s.spectrum.left + 2, s.spectrum.top + 2);
        s = state(h);
        EXPECT_EQ(s.hue, 0);
        EXPECT_EQ(s.sat, 240);
        EXPECT_EQ(s.lum, lum);
        EXPECT_EQ(s.color, RGB(70, 0, 0));
        t::click_client(h, (s.spectrum.left + s.spectrum.right) / 2, s.spectrum.top + 2);
        // Hue runs from 0 to 239 across the width, so the middle is about 120; the slack of 2
        // allows for pixel rounding.
        EXPECT_NEAR(state(h).hue, 120, 2);
        // The top of the luminance bar is white, its bottom black.
        t::click_client(h, (s.luminance.left + s.luminance.right) / 2, s.luminance.top + 2);
        EXPECT_EQ(state(h).color, RGB(255, 255, 255));
        // A RECT's bottom is exclusive, so this is two rows above the last one and must already
        // count as black.
        t::click_client(h, (s.luminance.left + s.luminance.right) / 2, s.luminance.bottom - 3);
        EXPECT_EQ(state(h).color, RGB(0, 0, 0));
        t::click_centre(h, s.basic_boxes[2]);
        t::click_centre(h, s.ok_button);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(cc.rgbResult, win::basic_colors()[2]);
}

TEST_F(ColorDialogTest, PreventFullOpenOffersNoCustomPart) {
    // With both flags set the preventing one wins: the dialog opens without the custom part, and
    // Alt+D does not bring it up.
    cc.Flags = win::CC_PREVENTFULLOPEN | win::CC_FULLOPEN;
    const win::BOOL ok = run([&](win::HWND h) {
        EXPECT_FALSE(state(h).full_open);
        EXPECT_FALSE(state(h).can_open_full);
        t::press_key('D', win::VK_MENU);
        EXPECT_FALSE(state(h).full_open);
        t::click_centre(h, state(h).cancel_button);
    });
    EXPECT_FALSE(ok);
}

}  // namespace
