// The themed message boxes: layout of every recognised Buttons value, answers, arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/qj_msgbox.h"
#include "pelisk2012/dialogs/msgbox_testing.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"
#include "platform/vb/runtime.h"

using msgbox_testing::ShownBox;
using pelisk::frmMsg;
using pelisk::USMsgBoxArgs;

namespace {

// Sizes the window layer keeps: whole pixels (15 twips each).
float snap(float twips) { return std::round(twips / 15) * 15; }
// The window around a label of that width: the frame keeps a form at least 4000 twips wide.
float window_width(float label_width) { return std::max(snap(1200 + label_width + 240), 4005.0f); }
// A label of 195 twips gives 600 + 195 + 720 = 1515, already 101 whole pixels. Unlike the width,
// the height gets no floor here.
float window_height(float label_height) { return snap(600 + label_height + 720); }

// Each test opens real boxes through QJ and inspects two records: `shown`, which the shown hook
// fills while the box is up, and `sounds`, which the sound hook fills. Both hooks hold references
// into the fixture, so they must not outlive it.
class MsgBox : public ::testing::Test {
protected:
    // The window manager is reset before every test as well as after it, so windows, focus and
    // timers left by an earlier one cannot change the layout or take the keys.
    void SetUp() override {
        pelisk::register_message_boxes();
        win::testing::reset_window_manager();
        // The two lists grow in step, one entry for each request. They keep growing until a test
        // clears them, which matters to tests that show several boxes.
        win::set_sound_hook([this](const win::SoundRequest& r) {
            sounds.push_back(msgbox_testing::sound_id(r));
            sound_flags.push_back(r.flags);
        });
    }
    // The shown hook is kept in a static, so it would survive this fixture and call into a
    // destroyed object if it were not cleared here.
    void TearDown() override {
        frmMsg::set_shown_hook({});
        win::set_sound_hook({});
        win::testing::reset_window_manager();
    }

    // Shows a box through QJ; `act` runs once it is shown (it answers it, or the box is
    // closed without an answer when it returns). `shown` gets the box as it was shown.
    std::int32_t show(std::string_view prompt, USMsgBoxArgs& args, std::function<void(frmMsg&)> act,
                      bool markup = false) {
        // ShowBox is modal, so the caller cannot act on the box from outside: the hook is run by a
        // zero-interval timer inside the modal loop. The box is read before `act`, because `act`
        // usually unloads it and its controls could not be read afterwards.
        frmMsg::set_shown_hook([&, act](frmMsg& box) {
            shown = msgbox_testing::read_box(box);
            ++shown_count;
            if (act) act(box);
        });
        pelisk::QJ qj;
        // This call returns only when the box has closed, so `act` has run by then. The locals the
        // hook captured by reference are therefore still alive, and the hook is removed before
        // they go.
        std::int32_t answer = markup ? qj.USMsgBoxEx(prompt, args) : qj.USMsgBox(prompt, args);
        frmMsg::set_shown_hook({});
        return answer;
    }
    // Takes arguments written in place. The name `args` is an lvalue here, so the call reaches the
    // overload above; the title written back lands in the temporary and is lost, so a test that
    // checks the title must pass its own variable.
    std::int32_t show(std::string_view prompt, USMsgBoxArgs&& args, std::function<void(frmMsg&)> act,
                      bool markup = false) {
        return show(prompt, args, std::move(act), markup);
    }

    // The keys go in as keyboard input, so they reach whichever window has the focus, as a user's
    // would. Shift (0x10) is held around the whole key stroke.
    static void press_key(int vk, bool shift = false) {
        if (shift) win::testing::key_down(0x10);
        win::testing::key_down(vk);
        win::testing::key_up(vk);
        if (shift) win::testing::key_up(0x10);
    }
    // Clicks the centre of the button with the mouse rather than calling OButton_Click, so the
    // button's position, visibility and event wiring are exercised too. A client rectangle starts
    // at 0,0, which is why half of right and bottom is the centre.
    static void click_button(frmMsg& box, int index) {
        auto& b = box.button(index);
        win::RECT r{};
        win::GetClientRect(b.hWnd(), &r);
        win::POINT p = win::testing::screen_point(b.hWnd(), r.right / 2, r.bottom / 2);
        win::testing::click(p.x, p.y);
    }

    // Holds the last box read. A second show() overwrites it, so tests that compare two boxes copy
    // what they need first.
    ShownBox shown;
    int shown_count = 0;
    std::vector<int> sounds;
    std::vector<win::UINT> sound_flags;
};

// ---- layout ---------------------------------------------------------------------------------

struct LayoutCase {
    std::int32_t buttons;
    std::vector<std::string> captions;
    // Button indexes in the order Tab visits them. Three-button rows give {0, 2, 1}: the layout
    // assigns TabIndex 0 to the left button, 1 to the middle, then 1 to the right one, which
    // pushes the middle to 2.
    std::vector<int> tab_order;
    int icon;
    int sound;
    // In twips, before rounding to pixels: 2500 becomes 2505, 3500 becomes 3495 and 4500 stays as
    // it is.
    float minimum;
};

TEST_F(MsgBox, EachRecognisedButtonsValueLaysOutItsRow) {
    // A value is a sum of set, icon and default button. 308 is 4 + 48 + 256: the Sim/Não set, icon
    // 2 with sound 102, and the second button first in the tab order. 256 alone has one button, so
    // there is no second one to move and the order stays {0}.
    const std::vector<LayoutCase> cases = {
        {0, {"&Ok"}, {0}, 1, 101, 2500},
        {64, {"&Ok"}, {0}, 1, 101, 2500},
        {16, {"&Ok"}, {0}, 4, 103, 2500},
        {32, {"&Ok"}, {0}, 3, 101, 3500},
        {48, {"&Ok"}, {0}, 2, 102, 2500},
        {1, {"&Ok", "&Cancelar"}, {0, 1}, 2, 101, 3500},
        {257, {"&Ok", "&Cancelar"}, {1, 0}, 2, 101, 3500},
        {5, {"&Repetir", "&Cancelar"}, {0, 1}, 2, 101, 3500},
        {261, {"&Repetir", "&Cancelar"}, {1, 0}, 2, 101, 3500},
        {4, {"&Sim", "&Não"}, {0, 1}, 3, 101, 3500},
        {36, {"&Sim", "&Não"}, {0, 1}, 3, 101, 3500},
        {292, {"&Sim", "&Não"}, {1, 0}, 3, 101, 3500},
        {2, {"&Abortar", "&Repetir", "&Ignorar"}, {0, 2, 1}, 3, 101, 4500},
        {18, {"&Abortar", "&Repetir", "&Ignorar"}, {0, 2, 1}, 4, 103, 4500},
        {50, {"&Abortar", "&Repetir", "&Ignorar"}, {0, 2, 1}, 2, 102, 4500},
        {66, {"&Abortar", "&Repetir", "&Ignorar"}, {0, 2, 1}, 1, 101, 4500},
        {3, {"&Sim", "&Não", "&Cancelar"}, {0, 2, 1}, 3, 101, 4500},
        {19, {"&Sim", "&Não", "&Cancelar"}, {0, 2, 1}, 4, 103, 4500},
        {51, {"&Sim", "&Não", "&Cancelar"}, {0, 2, 1}, 2, 102, 4500},
        {67, {"&Sim", "&Não", "&Cancelar"}, {0, 2, 1}, 1, 101, 4500},
        // A set with an icon or a default button of its own: the set's buttons, that icon and
        // its sound.
        {35, {"&Sim", "&Não", "&Cancelar"}, {0, 2, 1}, 3, 101, 4500},
        {17, {"&Ok", "&Cancelar"}, {0, 1}, 4, 103, 3500},
        {33, {"&Ok", "&Cancelar"}, {0, 1}, 3, 101, 3500},
        {20, {"&Sim", "&Não"}, {0, 1}, 4, 103, 3500},
        {52, {"&Sim", "&Não"}, {0, 1}, 2, 102, 3500},
        {68, {"&Sim", "&Não"}, {0, 1}, 1, 101, 3500},
        {308, {"&Sim", "&Não"}, {1, 0}, 2, 102, 3500},
        {53, {"&Repetir", "&Cancelar"}, {0, 1}, 2, 102, 3500},
        {256, {"&Ok"}, {0}, 1, 101, 2500},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE("Buttons " + std::to_string(c.buttons));
        // Sounds of the previous case would otherwise remain in the list and break the comparison
        // with exactly one sound below.
        sounds.clear();
        show("Ok", {.Buttons = c.buttons}, [](frmMsg& b) { b.Unload(); });
        // If the hook had not run, `shown` would still describe the previous case. The fatal
        // assertion stops there instead of comparing a stale box.
        ASSERT_EQ(shown_count, 1);
        shown_count = 0;
        // A short prompt: the label takes the group's minimum width.
        EXPECT_EQ(shown.label_width, snap(c.minimum));
        // The three minimum widths give 2505 + 1440 = 3945, raised to the floor of 4005, then 3495
        // + 1440 = 4935 and 4500 + 1440 = 5940.
        EXPECT_EQ(shown.width, window_width(shown.label_width));
        EXPECT_EQ(shown.height, window_height(shown.label_height));
        const int n = static_cast<int>(c.captions.size());
        // 1260 is the width of a button as the form stores it. No names are passed here, so the
        // layout does not widen the buttons.
        const float W = shown.width, H = shown.height, w = 1260;
        for (int i = 0; i < 3; ++i) {
            const auto& b = shown.buttons[static_cast<std::size_t>(i)];
            EXPECT_EQ(b.visible, i < n) << "button " << i;
            if (i >= n) continue;
            EXPECT_EQ(b.caption, c.captions[static_cast<std::size_t>(i)]);
            // Repeats the layout's centring with 20 twips between buttons. With three buttons and
            // W = 5940 the first is at (5940 - 3780 - 40) / 2 = 1060. One button sits 2 twips
            // right of centre, except for value 32.
            float left = n == 1 ? (c.buttons == 32 ? W / 2 - w / 2 : W / 2 - w / 2 + 2)
                         : n == 2 ? (W - 2 * w - 20) / 2
                                  : (W - 3 * w - 40) / 2;
            // The tolerance below grows with the index because the layout places each button from
            // the previous one's actual Left, already rounded to a pixel, so the roundings can add
            // up.
            left += static_cast<float>(i) * (w + 20);
            // The window layer places buttons on whole pixels.
            EXPECT_NEAR(b.left, left, 15.0f * i + 15) << "button " << i;
            EXPECT_NEAR(b.top, H - 520, 15) << "button " << i;
        }
        EXPECT_EQ(shown.tab_order, c.tab_order);
        // The first button in tab order takes the focus when the box opens, which is how a
        // default-button flag decides what Return answers.
        EXPECT_EQ(shown.focused, c.tab_order.front());
        EXPECT_EQ(shown.icon, c.icon);
        // Comparing the whole list also proves that the box asked for one sound and no more.
        EXPECT_EQ(sounds, std::vector<int>{c.sound});
    }
    // The flags were not cleared between cases, so this is the last box's request. SND_MEMORY goes
    // with passing the wave's bytes instead of a name, and SND_ASYNC lets the box go on while it
    // plays.
    EXPECT_EQ(sound_flags.back(), win::SND_ASYNC | win::SND_MEMORY);
}

TEST_F(MsgBox, AnUnknownButtonsValueLaysOutNothing) {
    // The values cover the ways find_row gives up: 6, 7 and 38 name a set without a row, 112 and
    // 116 have all three icon bits, 768 and 771 have both default bits, 4096 lies outside the mask
    // and -1 is negative.
    for (std::int32_t value : {6, 7, 38, 112, 116, 768, 771, 4096, -1}) {
        SCOPED_TRACE("Buttons " + std::to_string(value));
        sounds.clear();
        // The layout returned before filling in any answers, so the click finds 0 for this button,
        // leaves Answer at 0 and only closes the box.
        std::int32_t answer = show("Ok", {.Buttons = value}, [](frmMsg& b) { b.OButton_Click(1); });
        EXPECT_EQ(answer, 0);  // no answer caption
        EXPECT_EQ(shown.width, window_width(shown.label_width));
        // The smallest minimum is 2505 once rounded, so a label under 2490 shows that none was
        // applied.
        EXPECT_LT(shown.label_width, 2490);  // no minimum
        EXPECT_EQ(shown.icon, 0);
        EXPECT_TRUE(sounds.empty());
        // With no row nothing moves the buttons, so these are the positions stored in the form:
        // 1260 wide and 30 apart, where the layout would use 20.
        const float design_left[] = {2340, 3630, 4920};
        for (int i = 0; i < 3; ++i) {
            const auto& b = shown.buttons[static_cast<std::size_t>(i)];
            EXPECT_TRUE(b.visible);
            EXPECT_EQ(b.left, design_left[i]);
            EXPECT_EQ(b.top, 2100);
            EXPECT_EQ(b.caption, "OButton");  // the name the form shows it by
        }
        EXPECT_EQ(shown.tab_order, (std::vector<int>{0, 1, 2}));
    }
}

TEST_F(MsgBox, AnEmptyPromptTakesTheMinimumAndOutsideEveryGroupNone) {
    // Empty text measures 0, so the label is first set to that width and then raised to the
    // minimum of the two-button set.
    show("", {.Buttons = 4}, [](frmMsg& b) { b.Unload(); });
    EXPECT_EQ(shown.label_width, snap(3500));
    // Value 6 has a minimum of 0, which ShowBox takes as none, so the label keeps the width of 0.
    show("", {.Buttons = 6}, [](frmMsg& b) { b.Unload(); });
    EXPECT_EQ(shown.label_width, 0);
    // 1440 wide by the box's own sum; the frame keeps it at its minimum.
    EXPECT_EQ(shown.width, 4005);
}

TEST_F(MsgBox, TheLabelFollowsThePromptsWidthUpToTheWidestAndThenWraps) {
    // The ç makes the word 12 bytes long in UTF-8. Both sides of the loops below count bytes, so
    // they still stop at exactly 6 and 30 words.
    std::string word = "Lançamento ";
    std::string shortish, longer;
    while (shortish.size() < 6 * word.size()) shortish += word;
    while (longer.size() < 30 * word.size()) longer += word;
    std::string one_line_height;
    float one_line = 0;
    // TextWidth needs the loaded form and its font, so the comparison is made inside the hook.
    // `shown` is already filled when it runs.
    show(shortish, {.Buttons = 0}, [&](frmMsg& b) { EXPECT_EQ(b.TextWidth(shortish), shown.label_width); b.Unload(); });
    one_line = shown.label_height;
    EXPECT_GT(shown.label_width, 2500);
    EXPECT_LT(shown.label_width, 7100);
    EXPECT_EQ(shown.width, window_width(shown.label_width));
    // At more than 7100 twips ShowBox leaves the label at its stored width, 7095 after rounding,
    // and the text wraps within it.
    show(longer, {.Buttons = 0}, [&](frmMsg& b) { EXPECT_GT(b.TextWidth(longer), 7100); b.Unload(); });
    EXPECT_EQ(shown.label_width, snap(7100));
    EXPECT_EQ(shown.width, window_width(shown.label_width));
    EXPECT_GE(shown.label_height, 2 * one_line);
    EXPECT_EQ(shown.height, window_height(shown.label_height));
}

// A prompt taller than the screen (an error that quotes a failed statement of thousands of
// characters) gives a box that still fits on the screen: its title, the start of the prompt
// and its buttons stay in sight, and the prompt is cut where the screen ends.
TEST_F(MsgBox, APromptTallerThanTheScreenGivesABoxThatFitsOnIt) {
    // The line break and the 40000 characters make the wrapped prompt far taller than the screen,
    // so ShowBox has to limit the label to the screen height less 600 and 720.
    std::string statement = "Descrição: Lost connection to MySQL server during query\r\nSql: INSERT INTO t VALUES ";
    while (statement.size() < 40000) statement += "('66805', '1', '2025-10-27', 'Linha de teste'), ";
    // The two labels are different controls with their own sizing code, so the cut is checked on
    // each. The tags in the second prompt are what select the mark-up label.
    for (bool markup : {false, true}) {
        float top = 0, screen_height = vb::Screen().Height();
        std::int32_t answer = show(
            markup ? "<b>Erro</b>: " + statement : statement, {.Buttons = vb::vbCritical},
            [&](frmMsg& b) {
                // Read before the key closes the box, since the window's position cannot be asked
                // for afterwards.
                top = b.Top();
                press_key('O');
            },
            markup);
        EXPECT_EQ(answer, 1) << markup;
        // ShowBox centres the box but does not let its top go above 0, which would hide the title.
        EXPECT_GE(top, 0) << markup;
        EXPECT_LE(top + shown.height, screen_height) << markup;
        EXPECT_LE(shown.buttons[0].top + shown.buttons[0].height, shown.height) << markup;
        // Guards the other direction: a label cut to almost nothing would also fit on the screen,
        // but would show too little of the prompt.
        EXPECT_GT(shown.label_height, screen_height / 2) << markup;
    }
}

// ---- answers --------------------------------------------------------------------------------

TEST_F(MsgBox, AClickAnswersWithTheButtonsCaption) {
    struct Case {
        std::int32_t buttons;
        int index;
        std::int32_t answer;
    };
    // Answers use the standard message-box numbers: 1 Ok, 2 Cancelar, 3 Abortar, 4 Repetir, 5
    // Ignorar, 6 Sim, 7 Não. Cancelar appears as index 1 of set 1 and index 2 of set 3 and gives 2
    // both times, so the place of a button alone does not decide.
    const Case cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 0, 3}, {2, 1, 4}, {2, 2, 5}, {3, 0, 6}, {3, 1, 7}, {3, 2, 2}};
    for (const Case& c : cases) {
        std::int32_t answer = show("Pergunta?", {.Buttons = c.buttons}, [&](frmMsg& b) { click_button(b, c.index); });
        EXPECT_EQ(answer, c.answer) << c.buttons << " " << c.index;
    }
}

TEST_F(MsgBox, LetterKeysAnswerWithOrWithoutShift) {
    // The code of a letter key is its capital letter, and ButtonIndexForKey raises the caption's
    // letter to a capital before comparing. Form_KeyDown ignores the shift state, so Shift+N in
    // the next line answers like N.
    EXPECT_EQ(show("?", {.Buttons = 4}, [](frmMsg&) { press_key('S'); }), 6);
    EXPECT_EQ(show("?", {.Buttons = 4}, [](frmMsg&) { press_key('N', true); }), 7);
    EXPECT_EQ(show("?", {.Buttons = 2}, [](frmMsg&) { press_key('I'); }), 5);
    EXPECT_EQ(show("?", {.Buttons = 5}, [](frmMsg&) { press_key('R'); }), 4);
}

TEST_F(MsgBox, LetterKeysMatchOnlyShownEnabledButtons) {
    // A hidden button keeps its design caption; a disabled one does not answer.
    EXPECT_EQ(show("?", {.Buttons = 4}, [](frmMsg& b) { EXPECT_EQ(b.ButtonIndexForKey('O'), -1); b.Unload(); }), 0);
    std::int32_t answer = show("?", {.Buttons = 4}, [](frmMsg& b) {
        // Enabled is changed while the box is up, because the lookup asks each button's state at
        // every key press.
        b.button(1).Enabled(false);
        EXPECT_EQ(b.ButtonIndexForKey('N'), -1);
        EXPECT_EQ(b.ButtonIndexForKey('S'), 0);
        // N must leave the box open for S to reach it. Had the disabled button answered, the
        // result would be 7 instead of 6.
        press_key('N');
        press_key('S');
    });
    EXPECT_EQ(answer, 6);
}

TEST_F(MsgBox, EnterPressesTheFocusedButton) {
    // 292 is 4 + 32 + 256, so the second button, Não, has the focus and Return gives 7. 36 lacks
    // the 256, so Sim has it and gives 6.
    EXPECT_EQ(show("?", {.Buttons = 292}, [](frmMsg&) { press_key(0x0D); }), 7);
    EXPECT_EQ(show("?", {.Buttons = 36}, [](frmMsg&) { press_key(0x0D); }), 6);
    // Tab goes from the left button to the right one in a three-button box.
    EXPECT_EQ(show("?", {.Buttons = 3}, [](frmMsg&) {
                  // The tab order is {0, 2, 1}, so one Tab moves from Sim past the middle button
                  // to Cancelar, whose answer is 2.
                  press_key(0x09);
                  press_key(0x0D);
              }),
              2);
}

// The arrow keys step through the shown buttons in their tab order and never leave them,
// so Return still answers with the button they reached.
TEST_F(MsgBox, ArrowKeysStayOnTheShownButtons) {
    const int left = 0x25, up = 0x26, right = 0x27, down = 0x28, enter = 0x0D;
    struct Case {
        std::int32_t buttons;
        std::vector<int> keys;
        std::int32_t answer;
    };
    // Movement follows the tab order and wraps at its ends. Set 3 visits 0, 2, 1: right reaches
    // Cancelar (2), left wraps to Não (7), and three lefts return to Sim (6). 292 starts on Não,
    // so right wraps to Sim.
    const std::vector<Case> cases = {
        {36, {left}, 7},           {36, {right}, 7},      {36, {left, left}, 6}, {36, {up, down, down}, 7},
        {3, {right}, 2},           {3, {left}, 7},        {3, {left, left, left}, 6},
        {0, {left}, 1},            {0, {right, right}, 1}, {292, {right}, 6},
    };
    for (const Case& c : cases) {
        // Serves only the failure message, to tell where the focus went when an answer is wrong.
        std::string focused;
        EXPECT_EQ(show("?", {.Buttons = c.buttons},
                       [&](frmMsg& b) {
                           for (int k : c.keys) press_key(k);
                           // Lets the arrow keys take effect before the focus is read.
                           win::testing::pump();
                           for (int i = 0; i < 3; ++i)
                               if (win::GetFocus() == b.button(i).hWnd()) focused = b.button(i).Caption();
                           // The `c` of this loop is a control, hiding the case of the outer loop.
                           // It supplies a name when the focus is on something other than the
                           // three buttons.
                           for (auto& c : b.controls().items())
                               if (focused.empty() && c->hWnd() == win::GetFocus()) focused = c->Name();
                           press_key(enter);
                       }),
                  c.answer)
            << "Buttons " << c.buttons << ", " << c.keys.size() << " keys; focus on '" << focused << "'";
    }
}

TEST_F(MsgBox, EscClosesOnlyAOneButtonBoxThatAllowsIt) {
    // Value 48 shows one Ok and no Cancelar, so Esc falls through to the EscToClose branch, which
    // unloads the box with Answer still 0.
    EXPECT_EQ(show("!", {.Buttons = 48}, [](frmMsg&) { press_key(0x1B); }), 0);
    int still_open = 0;
    // Presses Esc, counts the box if it is still loaded, then clicks the first button so that the
    // modal call can return. The final count of 2 proves that both boxes ignored the key.
    auto esc_then_check = [&](frmMsg& b) {
        press_key(0x1B);
        win::testing::pump();
        still_open += b.loaded();
        b.OButton_Click(0);
    };
    EXPECT_EQ(show("?", {.Buttons = 4}, esc_then_check), 6);
    // One button is shown, so only the argument stops Esc here. In the line before, the second
    // visible button stops it.
    EXPECT_EQ(show("!", {.Buttons = 0, .EscToClose = false}, esc_then_check), 1);
    EXPECT_EQ(still_open, 2);
}

TEST_F(MsgBox, EscIsTheCancelarOfABoxThatHasOne) {
    // Form_KeyDown looks for a visible button that answers 2 before it looks at EscToClose, so Esc
    // works here although several buttons are shown.
    EXPECT_EQ(show("?", {.Buttons = 3}, [](frmMsg&) { press_key(0x1B); }), 2);
    EXPECT_EQ(show("?", {.Buttons = 1}, [](frmMsg&) { press_key(0x1B); }), 2);
    EXPECT_EQ(show("?", {.Buttons = 5}, [](frmMsg&) { press_key(0x1B); }), 2);
}

// Buttons named after what they do, in place of Sim/Não/Cancelar: each answers as the set's
// button in its place, by click, letter and Esc, and each is as wide as its name needs.
TEST_F(MsgBox, NamedButtonsAnswerAsTheSetsButtonsAndFitTheirNames) {
    // Names are used only when there are as many as the set has buttons; with another count the
    // set's own captions are shown.
    const std::vector<std::string> nomes = {"&Somente este", "&Este e os seguintes", "&Cancelar"};
    auto args = [&] { return USMsgBoxArgs{.Buttons = 3, .ButtonCaptions = nomes}; };
    struct Caso {
        std::function<void(frmMsg&)> act;
        std::int32_t answer;
    };
    // The answers come from the captions of set 3, not from the names: the first name stands in
    // Sim's place and gives 6, the second in Não's and gives 7. The letters, by contrast, come
    // from the names shown.
    const Caso casos[] = {
        {[](frmMsg&) { press_key('S'); }, 6},
        {[](frmMsg&) { press_key('E'); }, 7},
        {[](frmMsg&) { press_key('C'); }, 2},
        {[](frmMsg&) { press_key(0x1B); }, 2},
        {[](frmMsg&) { press_key(0x0D); }, 6},
        {[](frmMsg& b) { click_button(b, 1); }, 7},
    };
    for (const Caso& c : casos) EXPECT_EQ(show("Alterar?", args(), c.act), c.answer);
    ASSERT_EQ(shown.buttons.size(), 3u);
    // A separate form that is loaded but not shown, used only to measure text in the form's stored
    // font. The name is measured without its "&", as the layout does before adding 360 twips.
    auto probe = com::make_ref<frmMsg>();
    probe->Load();
    const float nome_mais_largo = probe->TextWidth("Este e os seguintes");
    probe->Unload();
    for (int i = 0; i < 3; ++i) {
        const auto& b = shown.buttons[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.caption, nomes[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(b.visible);
        // The name fits its button, and the buttons the box.
        EXPECT_GE(b.width, nome_mais_largo) << b.caption;
        EXPECT_GE(b.left, 0) << b.caption;
        EXPECT_LE(b.left + b.width, shown.width) << b.caption;
        // Widened buttons must not overlap: each one starts at or after the right edge of the one
        // before it.
        if (i > 0) EXPECT_GE(b.left, shown.buttons[static_cast<std::size_t>(i - 1)].left +
                                        shown.buttons[static_cast<std::size_t>(i - 1)].width);
    }
    // Without names the set's own captions, as before.
    show("?", {.Buttons = 3}, [](frmMsg& b) { b.OButton_Click(2); });
    // The names belonged to the earlier boxes, and each call lays out its own.
    EXPECT_EQ(shown.buttons[0].caption, "&Sim");
}

// The books' import asks the order of a file's dates with the question mark and three named
// buttons: a value the stored table does not hold, which once left the buttons with the form's
// name, too narrow for their names and deaf to their letters.
TEST_F(MsgBox, NamedButtonsWithTheQuestionIconShowTheirNamesAndAnswerTheirKeys) {
    const std::vector<std::string> nomes = {"&Dia/mês", "&Mês/dia", "&Cancelar"};
    // 35 has no stored row, so find_row copies the row of set 3 and gives it icon 3 and sound 101.
    // The three captions of that copy are what the number of names is compared with.
    auto args = [&] { return USMsgBoxArgs{.Buttons = 3 + 32, .ButtonCaptions = nomes}; };
    struct Caso {
        int vk;
        std::int32_t answer;
    };
    for (const Caso& c : {Caso{'D', 6}, Caso{'M', 7}, Caso{'C', 2}, Caso{0x1B, 2}, Caso{0x0D, 6}}) {
        SCOPED_TRACE(c.vk);
        // Cleared so that the box of the previous key cannot pass the checks in place of this one.
        shown = {};
        EXPECT_EQ(show("Em que ordem estão as datas?", args(), [&](frmMsg&) { press_key(c.vk); }), c.answer);
        EXPECT_EQ(shown.icon, 3);
    }
    auto probe = com::make_ref<frmMsg>();
    probe->Load();
    const float nome_mais_largo = probe->TextWidth("Dia/mês");
    probe->Unload();
    ASSERT_EQ(shown.buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& b = shown.buttons[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.caption, nomes[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(b.visible);
        EXPECT_GE(b.width, nome_mais_largo) << b.caption;
        EXPECT_GE(b.left, 0) << b.caption;
        EXPECT_LE(b.left + b.width, shown.width) << b.caption;
    }
}

// The display sends a typed key as the key and then its character. The key that answers a box
// closes it, and its character must go with it: never into the field of the form the box was
// over, which has the keyboard again by then ("c" for Cancelar typed into the text box).
TEST_F(MsgBox, AnAnswerKeyNeverReachesTheFieldBehindTheBox) {
    auto form = com::make_ref<vb::Form>();
    form->form_text("Campo", msgbox_testing::form_with_a_field());
    form->Show();
    // The cast to a reference throws if the control is of another type, so the test stops here
    // rather than going on without a field.
    auto& campo = dynamic_cast<vb::TextBox&>(form->controls().Item("txtNome"));
    struct Caso {
        const char* nome;
        USMsgBoxArgs args;
        int vk;
        const char* texto;  // what the display sends after the key; null: nothing
        std::int32_t answer;
    };
    const std::vector<std::string> nomes = {"&Somente este", "&Este e os seguintes", "&Cancelar"};
    // Letter keys come with the character they would type, Return and Esc with none. The last two
    // rows differ in the answer: Esc gives 2 where a Cancelar is shown and 0 on a lone Ok.
    const Caso casos[] = {
        {"S on Sim/Não", {.Buttons = 4}, 'S', "s", 6},
        {"N on Sim/Não", {.Buttons = 36}, 'N', "n", 7},
        {"C on Sim/Não/Cancelar", {.Buttons = 3}, 'C', "c", 2},
        {"O on Ok", {.Buttons = 48}, 'O', "o", 1},
        {"E on named buttons", {.Buttons = 3, .ButtonCaptions = nomes}, 'E', "e", 7},
        {"Enter", {.Buttons = 36}, 0x0D, nullptr, 6},
        {"Esc on Sim/Não/Cancelar", {.Buttons = 3}, 0x1B, nullptr, 2},
        {"Esc on Ok", {.Buttons = 48}, 0x1B, nullptr, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        campo.Text("");
        // The field has the focus before the box opens and should get it back when the box closes,
        // which is exactly when a stray character could land in it.
        campo.SetFocus();
        win::testing::pump();
        // A copy, because ShowBox writes the default title into its arguments and the table is
        // constant.
        USMsgBoxArgs args = c.args;
        const std::int32_t answer = show("?", args, [&](frmMsg&) {
            // The key that closes the box goes down first, then its character arrives, then the
            // key goes up, so the last two can still be waiting when the box has gone.
            win::testing::key_down(c.vk);
            if (c.texto) win::testing::type_text(c.texto);
            win::testing::key_up(c.vk);
        });
        // Delivers whatever is still queued. Without it a late character could arrive after the
        // field had been found empty.
        win::testing::pump();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(campo.Text(), "");
        // What is typed next is the field's again.
        win::testing::key_down('X');
        // Shows that only the answering key's character was dropped: discarding the typing that
        // follows would leave the field empty here.
        win::testing::type_text("x");
        win::testing::key_up('X');
        win::testing::pump();
        EXPECT_EQ(campo.Text(), "x") << "the field did not have the keyboard back";
    }
    form->Unload();
}

TEST_F(MsgBox, ClosingTheWindowAnswersZero) {
    // The message is posted, not sent, so the hook returns first and the modal loop handles the
    // close. No button is clicked, so Answer keeps its initial 0.
    EXPECT_EQ(show("?", {.Buttons = 4}, [](frmMsg& b) { win::PostMessage(b.hWnd(), win::WM_CLOSE, 0, 0); }), 0);
}

TEST_F(MsgBox, TheBoxClosesItselfAfterWaitTimesAndOtherTimersRun) {
    // Another window's timer keeps ticking while the box waits.
    win::HWND other = win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP, 0, 0, 10, 10, {}, {}, {}, nullptr);
    int ticks = 0;
    win::SetTimer(other, 7, 10, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { ++ticks; });
    // With a null `act` the hook only reads the box, and nothing but the box's own timer can end
    // it.
    EXPECT_EQ(show("Fechando...", {.WaitTimes = 120}, nullptr), 0);
    // A 10 ms timer could tick about 12 times in the 120 ms. Asking for more than 2 leaves slack
    // for a slow machine while still showing that the loop serves other windows.
    EXPECT_GT(ticks, 2);
    // The timer's callback writes to the local `ticks`, so its window goes before the test
    // returns.
    win::DestroyWindow(other);
}

TEST_F(MsgBox, AWaitAbove65535MillisecondsStillSetsATimer) {
    std::int32_t answer = show("...", {.WaitTimes = 70000}, [](frmMsg& b) {
        // The window timer is there; its tick ends the box as the time-out would.
        EXPECT_TRUE(win::KillTimer(b.hWnd(), 1));
        b.trmUnload_Timer();
    });
    EXPECT_EQ(answer, 0);
}

TEST_F(MsgBox, ABoxOpenedWhileAnotherWaitsAnswersItsOwnCaller) {
    std::int32_t inner = -1;
    int depth = 0;
    frmMsg* outer_box = nullptr;
    // The same hook serves both boxes, because it is static while the flag that it has run is kept
    // in each box. `depth` tells the first call from the nested one.
    std::function<void(frmMsg&)> act = [&](frmMsg& b) {
        if (depth++ == 0) {
            outer_box = &b;
            // A timer of the program opens a second box while the first waits.
            win::SetTimer(b.hWnd(), 9, 1, [&](win::HWND h, win::UINT, win::UINT_PTR, win::DWORD) {
                // Stopped before the second box opens, since that box runs a modal loop of its own
                // in which the timer would otherwise tick again and open more.
                win::KillTimer(h, 9);
                inner = pelisk::QJ().USMsgBox("Segunda", {.Buttons = 4});
                // The first box is answered only after the second has returned 7. Each form keeps
                // its own Answer, so neither result can overwrite the other.
                outer_box->OButton_Click(0);  // the first box: "&Ok"
            });
        } else {
            EXPECT_NE(&b, outer_box);
            press_key('N');
        }
    };
    // Set directly instead of through show(), which would replace this hook with its own.
    frmMsg::set_shown_hook(act);
    std::int32_t outer = pelisk::QJ().USMsgBox("Primeira", {.Buttons = 0});
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(outer, 1);
}

// ---- arguments ------------------------------------------------------------------------------

TEST_F(MsgBox, OnlyThePromptGivesTheDefaultBox) {
    // A named variable, so that the title written back can be read after the call.
    USMsgBoxArgs a;
    std::int32_t answer = show("Feito.", a, [](frmMsg& b) {
        EXPECT_EQ(b.frame().Theme(), pelisk::ENUM_THEME::Windows_8);
        EXPECT_EQ(b.frame().GradientColor1(), 0xF4E6DCu);
        EXPECT_EQ(b.frame().GradientColor2(), 0xFFFFFFu);
        EXPECT_TRUE(b.EscToClose);
        press_key('O');
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(shown.caption, "Pelisk 2012");
    EXPECT_EQ(a.Title, "Pelisk 2012");  // written back
    EXPECT_EQ(shown.icon, 1);
    EXPECT_EQ(sounds, std::vector<int>{101});
}

TEST_F(MsgBox, AmpersandsAreDoubledForThePlainLabelAndTheTitleKeepsThem) {
    USMsgBoxArgs a{.Title = "Contas & Cia"};
    // QJ.USMsgBox doubles every ampersand, two becoming four, because the label draws a pair as
    // one. The title is passed on as it is.
    show("Pagar & receber &&", a, [](frmMsg& b) { b.Unload(); });
    EXPECT_EQ(shown.prompt, "Pagar && receber &&&&");
    EXPECT_EQ(shown.caption, "Contas & Cia");
    EXPECT_EQ(a.Title, "Contas & Cia");
}

TEST_F(MsgBox, ANegativeThemeColoursTheButtonsAndLeavesTheFrame) {
    // Every colour has its own value, so a colour set through the wrong property would show.
    USMsgBoxArgs a{.Theme = -1, .btnForeColor = 0x010203, .btnBorderColor = 0x040506, .btnBorderColorDown = 0x070809,
                   .btnBorderColorOver = 0x0A0B0C, .GradientColors = 0, .GradientColor1 = 0x111111,
                   .GradientColor2 = 0x222222, .GradientColor3 = 0x333333, .GradientColor4 = 0x444444};
    show("Tema", a, [](frmMsg& b) {
        EXPECT_EQ(b.frame().Theme(), pelisk::ENUM_THEME::Windows_8);
        // All three buttons take the colours, hidden ones too, because ShowBox styles them before
        // it decides which to show.
        for (int i = 0; i < 3; ++i) {
            auto& btn = b.button(i);
            using P = pelisk::USButton::ColorProp;
            EXPECT_EQ(btn.ForeColor(), 0x010203u);
            EXPECT_EQ(btn.BorderColor(), 0x040506u);
            EXPECT_EQ(btn.BorderColorDown(), 0x070809u);
            EXPECT_EQ(btn.BorderColorOver(), 0x0A0B0Cu);
            EXPECT_EQ(btn.GradientColors(), pelisk::ENUM_GRADIENT_COLORS::Two_Colors);
            EXPECT_EQ(btn.color(P::GradientColor1), 0x111111u);
            EXPECT_EQ(btn.color(P::GradientColor2), 0x222222u);
            EXPECT_EQ(btn.color(P::GradientColor3), 0x333333u);
            EXPECT_EQ(btn.color(P::GradientColor4), 0x444444u);
        }
        b.Unload();
    });
    // A theme of 0 or more ignores them.
    show("Tema", {.Theme = 0, .btnForeColor = 0x010203}, [](frmMsg& b) {
        // 0 is a real theme and the boundary of the test in ShowBox: it goes to the frame and the
        // buttons, and the separate colours are skipped.
        EXPECT_EQ(b.frame().Theme(), pelisk::ENUM_THEME::Office_Blue);
        EXPECT_NE(b.button(0).ForeColor(), 0x010203u);
        EXPECT_EQ(b.button(0).Theme(), pelisk::ENUM_THEME::Office_Blue);
        b.Unload();
    });
}

TEST_F(MsgBox, FontStyleReachesPromptButtonsAndCaption) {
    auto font = com::make_ref<com::Font>();
    font->Name("Arial");
    font->Size(14);
    float plain_width = 0;
    show("Uma frase curta", {}, [&](frmMsg& b) { plain_width = shown.label_width; b.Unload(); });
    // Value 6 has no minimum width, so the label is as wide as the text measured in the new font.
    // The pointers are compared to show that the very same font object reached each control.
    show("Uma frase curta, maior", {.Buttons = 6, .FontStyle = font}, [&](frmMsg& b) {
        EXPECT_EQ(b.Font().get(), font.get());
        EXPECT_EQ(b.plain_label().Font().get(), font.get());
        EXPECT_EQ(b.frame().Font().get(), font.get());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(b.button(i).Font().get(), font.get());
        // Measured in that font.
        EXPECT_EQ(shown.label_width, b.TextWidth("Uma frase curta, maior"));
        b.Unload();
    });
    EXPECT_GT(shown.label_width, plain_width);
}

TEST_F(MsgBox, TranslucencyGradientAndBackColour) {
    show("Meio transparente", {.TranslucentLevel = 128}, [](frmMsg& b) {
        // Starts at 0, so a call that leaves the value alone cannot look like the expected 128.
        win::BYTE alpha = 0;
        win::DWORD flags = 0;
        EXPECT_TRUE(win::GetLayeredWindowAttributes(b.hWnd(), nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, 128);
        b.Unload();
    });
    // Without the gradient the window keeps its plain background colour.
    show("Sem gradiente", {.BackColor = 0x3060A0, .Gradient = false}, [](frmMsg& b) {
        EXPECT_EQ(win::testing::surface_pixel(b.hWnd(), 4, 36), 0x3060A0u);
        // surface_pixel takes pixels while the form's height is in twips, so the height is
        // converted before a point 4 pixels from the bottom is chosen.
        int h = static_cast<int>(b.ScaleY(b.ScaleHeight(), vb::ScaleMode::Twips, vb::ScaleMode::Pixels));
        EXPECT_EQ(win::testing::surface_pixel(b.hWnd(), 4, h - 4), 0x3060A0u);
        b.Unload();
    });
    // With it, the top and the bottom differ.
    show("Com gradiente", {}, [](frmMsg& b) {
        int h = static_cast<int>(b.ScaleY(b.ScaleHeight(), vb::ScaleMode::Twips, vb::ScaleMode::Pixels));
        // The default gradient runs between two different colours, so a point near the top and one
        // near the bottom of the same column cannot match.
        EXPECT_NE(win::testing::surface_pixel(b.hWnd(), 4, 36), win::testing::surface_pixel(b.hWnd(), 4, h - 4));
        b.Unload();
    });
}

TEST_F(MsgBox, TheIconArgumentGoesOnlyToTheTitleBar) {
    std::vector<std::uint32_t> px(16 * 16, 0xFF0000);
    auto pic = com::Picture::from_pixels(16, 16, px.data());
    show("Atenção", {.Buttons = 48, .Icon = pic}, [&](frmMsg& b) {
        EXPECT_EQ(b.Icon().get(), pic.get());
        EXPECT_EQ(b.frame().Icon().get(), pic.get());
        b.Unload();
    });
    // The picture drawn inside the box still comes from the row of value 48, whatever Icon holds.
    EXPECT_EQ(shown.icon, 2);
}

TEST_F(MsgBox, PlaySoundFalseAsksForNoSound) {
    show("Quieto", {.Buttons = 16, .PlaySound = false}, [](frmMsg& b) { b.Unload(); });
    // PlayBoxSound returns before it looks up the wave, while the icon, drawn earlier in the
    // layout, still appears.
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(shown.icon, 4);
}

// ---- mark-up ----------------------------------------------------------------------------------

TEST_F(MsgBox, AMarkupPromptGoesUnchangedToTheMarkupLabelSizedFromItsRawText) {
    const std::string prompt = "<b>Atenção</b>: Finalizado com erros & avisos.";
    std::int32_t answer = show(
        prompt, {.Buttons = 0},
        [&](frmMsg& b) {
            EXPECT_EQ(b.plain_label().Caption(), "");
            // The width is that of the raw text, tags included, so the label is wider than what it
            // draws. AutoSize is off afterwards because ShowBox sets the width itself.
            EXPECT_EQ(shown.label_width, snap(std::max(2500.0f, std::nearbyint(b.TextWidth(prompt)))));
            EXPECT_FALSE(b.markup_label().AutoSize());
            press_key('O');
        },
        true);
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(shown.markup);
    EXPECT_EQ(shown.prompt, prompt);
    EXPECT_EQ(shown.width, window_width(shown.label_width));
    EXPECT_EQ(shown.height, window_height(shown.label_height));
}

TEST_F(MsgBox, AShortMarkupPromptWithBreaksKeepsTheHeightItTookAtTheWidestWidth) {
    // The caption is set while the label still has its stored width, so its height already counts
    // the three lines. AutoSize is turned off before the label is narrowed, which keeps that
    // height.
    show("um<br>dois<br>três", {.Buttons = 6}, [](frmMsg& b) { b.Unload(); }, true);
    float three_lines = shown.label_height;
    show("um", {.Buttons = 6}, [](frmMsg& b) { b.Unload(); }, true);
    // 2.5 rather than 3 leaves room for rounding and for any part of the height that does not
    // repeat with each line.
    EXPECT_GE(three_lines, 2.5f * shown.label_height);
}

TEST_F(MsgBox, ALongMarkupPromptWrapsAtTheWidestWidth) {
    std::string prompt;
    while (prompt.size() < 400) prompt += "<b>Muito</b> texto ";
    // The raw text is wider than 7100, so ShowBox neither turns off wrapping nor narrows the
    // label, and the height follows the wrapped lines.
    show(prompt, {}, [](frmMsg& b) { b.Unload(); }, true);
    EXPECT_EQ(shown.label_width, snap(7100));
    EXPECT_TRUE(shown.markup);
    EXPECT_GT(shown.label_height, 400);
}

TEST_F(MsgBox, AnExPromptWithoutMarkupIsThePlainBox) {
    // The mark-up form is used, but the prompt has no "<", so ShowBox puts the text in the plain
    // label and both calls should give the same box.
    show("Sem marcação & nada", {.Buttons = 4}, [](frmMsg& b) { b.Unload(); }, true);
    ShownBox ex = shown;
    show("Sem marcação & nada", {.Buttons = 4}, [](frmMsg& b) { b.Unload(); });
    EXPECT_FALSE(ex.markup);
    EXPECT_EQ(ex.prompt, shown.prompt);
    EXPECT_EQ(ex.width, shown.width);
    EXPECT_EQ(ex.height, shown.height);
    EXPECT_EQ(ex.tab_order, shown.tab_order);
}

// ---- late binding ---------------------------------------------------------------------------

TEST_F(MsgBox, LateBoundCallsTakeTheArgumentsInOrderAndGiveTheTitleBack) {
    // The calls below go through com::invoke instead of show(), so the hook is set here. TearDown
    // removes it.
    frmMsg::set_shown_hook([&](frmMsg& b) {
        shown = msgbox_testing::read_box(b);
        press_key('N');
    });
    auto qj = com::make_ref<pelisk::QJ>();
    // Prompt, Buttons and an empty title, in that order. The title is checked after the call
    // because the default must come back into the caller's own argument.
    com::Args args = {vb::Variant("Excluir?"), vb::Variant(std::int32_t{292}), vb::Variant(std::string())};
    vb::Variant answer = com::invoke(*qj, 0x60030003, com::InvokeKind::Method, args);
    EXPECT_EQ(answer.to_int32(), 7);
    EXPECT_EQ(args[2].to_string(), "Pelisk 2012");
    EXPECT_EQ(shown.focused, 1);

    // The missing second argument takes the default buttons, so the box shows a lone Ok. The
    // fourth is the theme, and 1 is Office_Silver.
    com::Args ex = {vb::Variant("<b>x</b>"), vb::Variant::missing(), vb::Variant("T"), vb::Variant(std::int32_t{1})};
    frmMsg::set_shown_hook([&](frmMsg& b) {
        shown = msgbox_testing::read_box(b);
        EXPECT_EQ(b.frame().Theme(), pelisk::ENUM_THEME::Office_Silver);
        press_key('O');
    });
    EXPECT_EQ(com::invoke(*qj, "USMsgBoxEx", com::call_or_get, ex).to_int32(), 1);
    EXPECT_TRUE(shown.markup);
    EXPECT_EQ(shown.caption, "T");
}

}  // namespace
