// The font dialog: the families it offers, what its record hands a hook and takes back, the
// checks of must-exist and the size limits, and our own window driven by keys and clicks on
// the headless display.
#include "platform/system/font_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/system/common_dialogs.h"
#include "platform/system/dialog_testing.h"

namespace {

namespace t = win::testing;

// Checks ChooseFont along two paths that share one fixture's records. One puts a hook in place of
// the window, to see the request built from the record and what an answer writes back. The other
// opens the program's own window and drives it with keys and clicks from a callback, reading its
// state after each step and the written record once the dialog has closed. This set of flags turns
// on must-exist, size limits and effects together, so tests that need fewer checks replace
// cf.Flags before calling.
constexpr win::DWORD toolbar_flags = win::CF_SCREENFONTS | win::CF_PRINTERFONTS | win::CF_INITTOLOGFONTSTRUCT |
                                     win::CF_EFFECTS | win::CF_LIMITSIZE | win::CF_FORCEFONTEXIST;

class FontDialogTest : public ::testing::Test {
protected:
    // The hook is emptied and the way forced to Own so that ChooseFont opens the window the key
    // tests look for. The record starts as Arial, weight 400, 10 points (iPointSize is in tenths),
    // with limits in whole points.
    void SetUp() override {
        t::reset_window_manager();
        win::set_font_dialog_hook({});
        win::set_dialog_way_for_testing(win::DialogWay::Own);
        std::strcpy(lf.lfFaceName, "Arial");
        lf.lfWeight = 400;
        cf.lpLogFont = &lf;
        cf.iPointSize = 100;
        cf.Flags = toolbar_flags;
        cf.nSizeMin = 8;
        cf.nSizeMax = 72;
    }
    // The hook goes before the test's locals could be used again: a hook lambda here captures them
    // by reference and they are already gone by now.
    void TearDown() override {
        win::set_font_dialog_hook({});
        win::set_dialog_way_for_testing(std::nullopt);
        t::reset_window_manager();
    }
    // ChooseFont does not return until the dialog closes, so the keys and clicks are passed as a
    // callback and must end by accepting or cancelling. The value returned is ChooseFont's own.
    win::BOOL run(const std::function<void(win::HWND)>& while_shown) {
        return t::with_dialog_of_class(win::font_dialog_class, [&] { return win::ChooseFont(&cf); }, while_shown);
    }
    // A snapshot, not a live view: take a new one after each key or click. ASSERT_TRUE cannot be
    // used in a function that returns a value, so a missing state is reported and a default one
    // returned instead of reading an empty optional.
    static win::FontDialogState state(win::HWND h) {
        auto s = win::font_dialog_state(h);
        EXPECT_TRUE(s);
        return s ? *s : win::FontDialogState{};
    }
    // cf.lpLogFont points here, so the chosen face, weight and effects are read from this member
    // after the call.
    win::LOGFONT lf;
    win::CHOOSEFONT cf;
};

bool listed(const std::vector<std::string>& v, const std::string& name) { return std::find(v.begin(), v.end(), name) != v.end(); }

TEST_F(FontDialogTest, TheFamiliesAreTheInstalledOnesAndTheWindowsNamesTheyStandFor) {
    const std::vector<std::string> f = win::font_dialog_families();
    for (const char* name : {"Liberation Sans", "DejaVu Sans", "Arial", "Times New Roman", "Tahoma", "MS Sans Serif"})
        EXPECT_TRUE(listed(f, name)) << name;
    EXPECT_FALSE(listed(f, "Nenhuma Fonte"));
    // The order ignores case, and is_sorted accepts neighbours that compare equal.
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));
}

TEST_F(FontDialogTest, TheHookSeesTheRecordAndItsAnswerIsWrittenBack) {
    win::FontDialogRequest seen;
    win::FontDialogAnswer answer;
    // Both locals are captured by reference, so assigning to answer later changes what the next
    // ChooseFont receives without setting the hook again.
    win::set_font_dialog_hook([&](const win::FontDialogRequest& r) {
        seen = r;
        return answer;
    });
    // A default answer has accepted false, so this call is a cancel, yet the request has still
    // been recorded.
    EXPECT_FALSE(win::ChooseFont(&cf));
    EXPECT_EQ(seen.face, "Arial");
    EXPECT_EQ(seen.point_size, 100) << "lfHeight 0: the size comes from iPointSize";
    EXPECT_EQ(seen.size_min, 8);
    EXPECT_EQ(seen.size_max, 72);
    EXPECT_EQ(seen.flags, 0x12143u);
    EXPECT_TRUE(listed(seen.families, "Arial"));
    EXPECT_STREQ(lf.lfFaceName, "Arial") << "a cancel leaves the record alone";
    EXPECT_EQ(cf.iPointSize, 100);
    // 16 pixels at 96 dots per inch are 16 * 72 / 96 = 12 points, hence 120 tenths, which wins
    // over the 100 in iPointSize.
    lf.lfHeight = -16;
    EXPECT_FALSE(win::ChooseFont(&cf));
    EXPECT_EQ(seen.point_size, 120) << "a height given is the size";
    lf.lfHeight = 0;

    answer = {true, "liberation serif", 125, 700, true, true, true, win::RGB(128, 0, 0)};
    ASSERT_TRUE(win::ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Liberation Serif") << "the name as listed";
    EXPECT_EQ(cf.iPointSize, 125);
    // 12.5 points * 96 / 72 = 16.67 pixels, rounded to 17 and stored negative.
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 255);
    EXPECT_EQ(lf.lfUnderline, 255);
    EXPECT_EQ(lf.lfStrikeOut, 255);
    EXPECT_EQ(cf.rgbColors, win::RGB(128, 0, 0));
    EXPECT_EQ(cf.nFontType, win::SCREEN_FONTTYPE | win::BOLD_FONTTYPE | win::ITALIC_FONTTYPE);
    answer = {true, "Arial", 90, 600, false, false, false, 0};
    ASSERT_TRUE(win::ChooseFont(&cf));
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(lf.lfItalic, 0);
    // Weight 600 is kept as given but still reported as regular; 700 above was reported as bold.
    EXPECT_EQ(cf.nFontType, win::SCREEN_FONTTYPE | win::REGULAR_FONTTYPE);

    // Answers a user could not have given are a cancel.
    struct Case {
        const char* face;
        int tenths;
        win::DWORD flags;
        bool taken;
    };
    // The limits of 8 and 72 points stay in the record throughout; only the flags decide whether
    // they count. With them 79 tenths is just too small, 720 is exactly the upper limit and
    // passes, and 725 fails, though it passes with flags 0. An empty face or a size of 0 is
    // refused even with no flags.
    for (const Case& c : {Case{"Nenhuma Fonte", 100, toolbar_flags, false}, Case{"Nenhuma Fonte", 100, 0, true},
                          Case{"", 100, 0, false}, Case{"Arial", 79, toolbar_flags, false},
                          Case{"Arial", 725, toolbar_flags, false}, Case{"Arial", 720, toolbar_flags, true},
                          Case{"Arial", 725, 0, true}, Case{"Arial", 0, 0, false}}) {
        cf.Flags = c.flags;
        answer = {true, c.face, c.tenths};
        EXPECT_EQ(bool(win::ChooseFont(&cf)), c.taken) << c.face << " " << c.tenths << " " << c.flags;
    }
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(win::ChooseFont(&cf));
}

TEST_F(FontDialogTest, KeysChooseFamilyStyleAndSizeAndTheLimitsHold) {
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    const win::BOOL ok = run([&](win::HWND h) {
        win::FontDialogState s = state(h);
        EXPECT_EQ(s.face_text, "Liberation Sans");
        ASSERT_GE(s.family_selected, 0);
        EXPECT_EQ(s.size_text, "10");
        ASSERT_GE(s.size_selected, 0);
        EXPECT_EQ(s.sizes.front(), "8");
        EXPECT_EQ(s.sizes.back(), "72");
        EXPECT_TRUE(listed(s.styles, "Normal"));
        EXPECT_TRUE(listed(s.styles, "Negrito Itálico"));
        EXPECT_EQ(s.styles[std::size_t(s.style_selected)], "Normal");
        EXPECT_EQ(s.focus_part, int(win::FontDialogFocus::Face));
        // Typing selects the first family that starts so; the box keeps what was typed.
        t::type_keys("Times New");
        // The typed text has replaced the initial name, while the selection moved to the first
        // match.
        s = state(h);
        EXPECT_EQ(s.face_text, "Times New");
        ASSERT_GE(s.family_selected, 0);
        const std::vector<std::string> families = win::font_dialog_families();
        EXPECT_EQ(families[std::size_t(s.family_selected)], "Times New Roman");
        t::press_key(win::VK_DOWN);  // the next family, written into the box
        s = state(h);
        EXPECT_EQ(s.face_text, families[std::size_t(s.family_selected)]);
        // Going down and back up leaves the full listed name in the box instead of the typed
        // prefix, and that full name is what must-exist accepts at the end.
        t::press_key(win::VK_UP);
        EXPECT_EQ(state(h).face_text, "Times New Roman");
        t::press_key(win::VK_TAB);  // the styles
        t::press_key(win::VK_DOWN);
        s = state(h);
        EXPECT_EQ(s.styles[std::size_t(s.style_selected)], "Itálico");
        EXPECT_TRUE(s.italic);
        t::press_key(win::VK_TAB);  // the size
        EXPECT_EQ(state(h).focus_part, int(win::FontDialogFocus::Size));
        // The comma is the decimal separator: 72.5 points is over the limit of 72, so Enter leaves
        // the dialog open.
        t::type_keys("72,5");
        t::press_key(win::VK_RETURN);
        s = state(h);
        EXPECT_EQ(s.message, "O tamanho deve estar entre 8 e 72 pontos.");
        // Alt+T returns to the size box, where the next typing replaces the refused text.
        t::press_key('T', win::VK_MENU);
        t::type_keys("abc");
        t::press_key(win::VK_RETURN);
        EXPECT_EQ(state(h).message, "O tamanho deve ser um número.");
        t::press_key('T', win::VK_MENU);
        t::type_keys("10,5");
        EXPECT_EQ(state(h).message, "") << "typing again clears the message";
        t::press_key(win::VK_RETURN);
    });
    ASSERT_TRUE(ok);
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    // "10,5" became 105 tenths, inside the 80 to 720 allowed.
    EXPECT_EQ(cf.iPointSize, 105);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfItalic, 255);
    EXPECT_EQ(lf.lfUnderline, 0);
}

TEST_F(FontDialogTest, AFamilyThatDoesNotExistIsRefusedAndEscapeCancels) {
    const win::BOOL ok = run([&](win::HWND h) {
        t::type_keys("Nenhuma Fonte");
        // No family starts with this text, so the earlier selection of Arial is dropped.
        EXPECT_EQ(state(h).family_selected, -1);
        t::press_key(win::VK_RETURN);
        EXPECT_EQ(state(h).message, "Não existe fonte com o nome \"Nenhuma Fonte\".");
        t::press_key(win::VK_ESCAPE);
    });
    EXPECT_FALSE(ok);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}

TEST_F(FontDialogTest, EffectsAndClicksInTheLists) {
    const win::BOOL ok = run([&](win::HWND h) {
        win::FontDialogState s = state(h);
        ASSERT_TRUE(s.effects);
        t::press_key('S', win::VK_MENU);  // Riscado
        t::click_centre(h, s.underline_box);
        t::click_centre(h, s.color_boxes[4]);
        s = state(h);
        EXPECT_TRUE(s.strikeout);
        EXPECT_TRUE(s.underline);
        EXPECT_EQ(s.color, win::font_dialog_colors()[4]);
        t::press_key(win::VK_SPACE);  // the focus is on the colours: Space does nothing there
        EXPECT_TRUE(state(h).underline);
        // A click on the size list's first row, and on the styles' last.
        t::click_client(s.size_list, 20, s.row_height / 2);
        EXPECT_EQ(state(h).size_text, "8");
        EXPECT_EQ(win::GetFocus(), s.size_box);
        // The click aims at the middle of the last row: with four styles and rows 16 high, y would
        // be 3 * 16 + 8 = 56. That style is both bold and italic, as the record shows afterwards.
        t::click_client(s.style_list, 20, int(s.styles.size() - 1) * s.row_height + s.row_height / 2);
        EXPECT_EQ(state(h).weight, 700);
        t::click_centre(h, s.ok_button);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(cf.iPointSize, 80);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 255);
    EXPECT_EQ(lf.lfStrikeOut, 255);
    EXPECT_EQ(lf.lfUnderline, 255);
    EXPECT_EQ(cf.rgbColors, win::font_dialog_colors()[4]);
}

TEST_F(FontDialogTest, WithoutEffectsTheyCannotBeChangedAndTheColourPassesThrough) {
    // Dropping CF_LIMITSIZE and CF_FORCEFONTEXIST too leaves only the missing CF_EFFECTS to matter
    // here.
    cf.Flags = win::CF_SCREENFONTS | win::CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = win::RGB(1, 2, 3);
    lf.lfUnderline = 1;
    const win::BOOL ok = run([&](win::HWND h) {
        win::FontDialogState s = state(h);
        EXPECT_FALSE(s.effects);
        // Both ways of reaching strike-out, its Alt letter and a click on its box, are tried
        // before the state is read.
        t::press_key('S', win::VK_MENU);
        t::click_centre(h, s.strikeout_box);
        EXPECT_FALSE(state(h).strikeout);
        t::press_key(win::VK_RETURN);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    // Any non-zero value counts as on when read, and on is written back as 255, so the 1 set above
    // returns as 255.
    EXPECT_EQ(lf.lfUnderline, 255) << "as it came";
    EXPECT_EQ(cf.rgbColors, win::RGB(1, 2, 3));
}

}  // namespace
