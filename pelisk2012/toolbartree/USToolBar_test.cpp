/*
 * Checks a toolbar control on a real form: the sizes and places it works out, the pixels it
 * paints, the events it raises, the keys it saves and the dialogs it opens. One fixture loads a
 * bar without buttons and logs its events as text; a second builds on it with a form whose buttons
 * come from the stored text. Pixels are read back from the bar's own strips, mouse input mostly
 * goes straight to the control's event methods, and dialogs are answered by hooks. Sizes mix two
 * units: strips and buttons use pixels, while the UserWidth, RequiredHeight and ButtonClick values
 * are in twips, 15 to a pixel.
 */
#include "pelisk2012/toolbartree/USToolBar.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/toolbartree/toolbar_drawing.h"
#include "platform/com/dispatch.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/imaging/image_lists.h"
#include "platform/com/property_bag.h"
#include "platform/system/color_dialog.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/font_dialog.h"
#include "platform/vb/runtime.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using namespace pelisk;

// Red sits in the low byte, as GetPixel returns it: rgb(49, 95, 183) is 0xB75F31. The pixels given
// to solid() run the other way, 0xRRGGBB.
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// The bar is 29 pixels high, which is 435 twips, the same height RequiredHeight gives for a bar
// with no buttons. Its strips come out 27 pixels high, and many rows expected below rest on that.
const char* bar_form = R"(PeliskForm 1
Begin Form FBarra
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 3000
    Begin USToolBar tbBarra
        Left = 0
        Top = 0
        Width = 400
        Height = 29
    End
End
)";

// Within a gradient's first step of the colour.
bool near(std::uint32_t a, std::uint32_t b) {
    // Each 8-bit channel is compared alone, so a large difference in one cannot be hidden by the
    // others. A difference of 8 passes and 9 fails.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 8) return false;
    return true;
}

// Makes a one-colour picture whose first pixel differs. With 0xFF00FF there, the default mask
// colour of a button, that corner is the transparent part. Both sizes must be at least 1, since
// the first pixel is written unconditionally.
com::Ref<com::Picture> solid(int w, int h, std::uint32_t rgb_pixel, std::uint32_t corner) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, rgb_pixel);
    px[0] = corner;
    return com::Picture::from_pixels(w, h, px.data());
}

// Holds one shown form with a bar that has no buttons yet. Tests add what they need, call the
// control directly and compare the log or the pixels.
class ToolBarTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USToolBar::register_class(); }
    // The base set-up must run before show(), and the handlers are connected after it, so nothing
    // raised while the form loads reaches the log.
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(bar_form);
        bar = &static_cast<USToolBar&>(form->controls().Item("tbBarra"));
        // The line reads index, key, then left, top, width and height, then T or F for the
        // button's value. The four measures are in twips of the control, not in strip pixels.
        bar->ButtonClick.connect([this](std::int16_t i, std::string key, std::int16_t l, std::int16_t tp, std::int16_t w,
                                        std::int16_t h, bool v) {
            log.push_back("ButtonClick " + std::to_string(i) + " " + key + " " + std::to_string(l) + "," + std::to_string(tp) +
                          "," + std::to_string(w) + "," + std::to_string(h) + (v ? " T" : " F"));
        });
        bar->GripperClick.connect([this] { log.push_back("GripperClick"); });
        bar->EndPanelClick.connect([this] { log.push_back("EndPanelClick"); });
        bar->MouseDown.connect([this](std::int16_t& b, std::int16_t&, float&, float&) { log.push_back("MouseDown " + std::to_string(b)); });
    }
    // Pixels of the button strip itself and of the control.
    win::COLORREF sp(int x, int y) { return win::GetPixel(bar->strip_center().dc, x, y); }
    // Reads the window's surface, while sp() reads the strip held in memory. The strip starts 9
    // pixels in, after the gripper, so column x of sp() is column 9 + x here.
    win::COLORREF cp(int x, int y) { return t::surface_pixel(bar->vb::Control::hWnd(), x, y); }
    // Measures with the font of button 1, so a button must have been added before the call.
    // DT_CALCRECT grows the rectangle to fit the text and draws nothing.
    std::pair<int, int> text_size(const std::string& s) {
        win::HDC dc = bar->strip_center().dc;
        win::SelectObject(dc, bar->ButtonFont(1)->handle());
        win::RECT r{0, 0, 0, 0};
        DrawTextAuto(dc, s, -1, r, win::DT_CALCRECT | win::DT_SINGLELINE);
        return {r.right - r.left, r.bottom - r.top};
    }
    // Returns the new button's index, counted from 1. The key is "k" plus the caption, so two
    // buttons with equal captions share a key. Type 1 makes a separator.
    std::int16_t add(const std::string& caption = "", com::Ref<com::Picture> icon = nullptr, int style = 0, int type = 0) {
        AddButtonArgs a;
        a.CaptionAdd = caption;
        a.KeyAdd = "k" + caption;
        a.IconAdd = std::move(icon);
        a.StyleAdd = static_cast<ButtonStyle>(style);
        a.TypeAdd = static_cast<ENUM_BUTTON_TYPE>(type);
        return bar->AddButton(a);
    }
    // Mouse at control pixels.
    void move(float x, float y, std::int16_t button = 0) {
        // The event methods take button and shift by reference, hence the named local instead of a
        // literal. Coordinates count from the control's left edge, gripper included.
        std::int16_t s = 0;
        bar->UserControl_MouseMove(button, s, x, y);
    }
    void down(float x, float y, std::int16_t button = 1) {
        std::int16_t s = 0;
        bar->UserControl_MouseDown(button, s, x, y);
    }
    void up(float x, float y, std::int16_t button = 1) {
        std::int16_t s = 0;
        bar->UserControl_MouseUp(button, s, x, y);
    }
    // Keeps the form, and with it the control that bar points to, alive for the whole test.
    com::Ref<vb::Form> form;
    USToolBar* bar = nullptr;
    std::vector<std::string> log;
};

TEST_F(ToolBarTest, AddButtonDefaults) {
    EXPECT_EQ(bar->AddButton(), 1);
    EXPECT_EQ(bar->ButtonType(1), ENUM_BUTTON_TYPE::Button);
    EXPECT_EQ(bar->ButtonCaption(1), "");
    EXPECT_FALSE(bar->ButtonIcon(1));
    EXPECT_EQ(bar->ButtonIconSize(1), 16);
    EXPECT_EQ(bar->ButtonAlignment(1), ENUM_ICON_ALIGNMENT::IconLeftTextRight);
    EXPECT_EQ(bar->ButtonForeColor(1), rgb(49, 95, 183));
    EXPECT_TRUE(bar->ButtonFont(1));
    EXPECT_EQ(bar->ButtonStyle(1), ButtonStyle::Normal_button);
    EXPECT_EQ(bar->ButtonState(1), 0);
    EXPECT_TRUE(bar->ButtonUseMaskColor(1));
    EXPECT_EQ(bar->ButtonMaskColor(1), rgb(255, 0, 255));
    // A new button answers False here while its state is 0. Turning a button off through the
    // setter gives state 5 instead, see SettersFollowUps.
    EXPECT_FALSE(bar->ButtonEnabled(1));
    // Out of range: empty values, nothing stored.
    EXPECT_EQ(bar->ButtonCaption(40), "");
    EXPECT_EQ(bar->ButtonWidth(40), 0);
    EXPECT_FALSE(bar->ButtonFont(40));
    // These two writes carry no expectation of their own; they need only return without an error.
    bar->ButtonCaption(40, "x");
    bar->ButtonCaption(-1, "x");
}

TEST_F(ToolBarTest, SizeTableAsATable) {
    struct Case {
        std::string caption;
        bool icon;
        int icon_size, alignment, style;
        int w, h;  // computed from TW, TH below when negative
    };
    auto [tw, th] = std::pair<int, int>{0, 0};
    // Button 1 has to exist before text_size() can borrow its font, and the cases below then reuse
    // it.
    add("x");
    std::tie(tw, th) = text_size("Abrir");
    // Four pixels surround the content on each side, and an icon beside a text adds 4 between
    // them. For a text of 30 x 14 and a 16-pixel icon that gives 30 + 16 + 12 = 58 by 24. Stacked,
    // it is 38 by 14 + 16 + 13 = 43. A drop-down button is 13 wider, for its arrow.
    const int s = 16;
    const Case cases[] = {
        {"", true, 16, 0, 0, s + 8, s + 8},
        {"", true, 32, 0, 0, 40, 40},
        {"Abrir", true, 16, 0, 0, tw + s + 12, th <= s ? s + 8 : th + 8},
        {"Abrir", true, 16, 1, 0, tw + s + 12, th <= s ? s + 8 : th + 8},
        {"Abrir", true, 16, 2, 0, tw <= s ? s + 8 : tw + 8, th + s + 13},
        {"Abrir", true, 16, 3, 0, tw <= s ? s + 8 : tw + 8, th + s + 13},
        {"", false, 16, 0, 0, 24, 24},
        {"Abrir", false, 16, 0, 0, tw + 8, th + 8},
        {"Abrir", true, 16, 0, 2, tw + s + 12 + 13, th <= s ? s + 8 : th + 8},
    };
    // Every property is set again for each case, so nothing is left over from the case before, and
    // the measure runs last to see them all.
    for (const Case& k : cases) {
        bar->ButtonCaption(1, k.caption);
        bar->ButtonIcon(1, k.icon ? solid(k.icon_size, k.icon_size, 0x00FF00, 0xFF00FF) : nullptr);
        bar->ButtonIconSize(1, static_cast<std::int16_t>(k.icon_size));
        bar->ButtonAlignment(1, static_cast<ENUM_ICON_ALIGNMENT>(k.alignment));
        bar->ButtonStyle(1, static_cast<ButtonStyle>(k.style));
        bar->MeasureButtons(1, false);
        EXPECT_EQ(bar->ButtonWidth(1), k.w) << k.caption << k.icon << k.alignment << k.style;
        EXPECT_EQ(bar->ButtonHeight(1), k.h) << k.caption << k.icon << k.alignment << k.style;
    }
}

// Places run from 2 with a gap of 2 after each item: 2 + 24 + 2 = 28 for the separator, then 28 +
// 2 + 2 = 32 for the next button.
TEST_F(ToolBarTest, ArrangementOfButtonsAndSeparators) {
    add();           // 24 x 24 at x 2
    add("", nullptr, 0, 1);  // separator at 28
    add();
    EXPECT_EQ(bar->ButtonLeft(1), 2);
    EXPECT_EQ(bar->ButtonLeft(2), 28);
    EXPECT_EQ(bar->ButtonWidth(2), 2);
    EXPECT_EQ(bar->ButtonTop(2), 4);
    EXPECT_EQ(bar->ButtonLeft(3), 32);
    // Strips 27 pixels high: buttons 22, separators 18.
    ASSERT_EQ(bar->strip_center().h, 27);
    // The drawn height follows the strip, not the measured 24: 27 - 5 = 22 for a button and 27 - 9
    // = 18 for a separator, which also starts 2 rows lower.
    EXPECT_EQ(bar->ButtonRHeight(1), 22);
    EXPECT_EQ(bar->ButtonRHeight(2), 18);
    // The last button's end and gap make 58 pixels, the gripper adds 9 and the end panel 13: 80
    // pixels, or 1200 twips.
    EXPECT_EQ(bar->RequiredWidth(), (32 + 24 + 2 + 9 + 13) * 15);
    // A stored left is overwritten by the next measure.
    bar->ButtonLeft(3, 50);
    EXPECT_EQ(bar->ButtonLeft(3), 50);
    bar->MeasureButtons(1, false);
    EXPECT_EQ(bar->ButtonLeft(3), 32);
    // Strips placed: gripper 9 wide, the button strip from 9, the end panel at the right.
    win::RECT c{};
    // In a client area 400 pixels wide the centre strip covers 9 to 387 and the end panel starts
    // at 387, so the two share one column. That is why 21 is taken off and not 9 + 13 = 22.
    win::GetClientRect(bar->vb::Control::hWnd(), &c);
    EXPECT_EQ(bar->strip_center().x, 9);
    EXPECT_EQ(bar->strip_center().w, c.right - 21);
    EXPECT_EQ(bar->strip_right().x, c.right - 13);
}

TEST_F(ToolBarTest, MinimumSizesAndRequiredHeight) {
    EXPECT_EQ(bar->RequiredHeight(), 435);
    // 100 twips is below the minimum, so the bar stays at 27 pixels, 405 twips. The two bounds let
    // in 27 whole pixels but not 28, which would be 420.
    bar->UserWidth(100);
    EXPECT_GE(static_cast<int>(bar->UserWidth()), 400);  // 27 whole pixels
    EXPECT_LT(static_cast<int>(bar->UserWidth()), 420);
    // The needed height is the tallest button plus 5: 20 + 8 + 5 = 33 pixels here, and 24 + 5 = 29
    // for plain buttons.
    add("", solid(20, 20, 0x00FF00, 0xFF00FF));  // 28 high: 33 x 15
    bar->ButtonIconSize(1, 20);
    EXPECT_EQ(bar->RequiredHeight(), 33 * 15);
    // RequiredHeight just reports the figure; the control has taken that height once Refresh has
    // run.
    bar->Refresh();
    EXPECT_EQ(static_cast<int>(bar->UserHeight()), 33 * 15);
}

TEST_F(ToolBarTest, FittingHidesWhatDoesNotFit) {
    for (int i = 0; i < 5; ++i) add();
    // Each button takes 24 + 2 pixels after the first 2, and 22 go to gripper and end panel: 2 +
    // 78 + 22 = 102 pixels, 1530 twips. The fourth button has no room left.
    bar->UserWidth(static_cast<float>((2 + 26 * 3 + 22) * 15));  // three buttons fit exactly
    bar->Refresh();
    EXPECT_TRUE(bar->runtime(3).IsShown);
    EXPECT_FALSE(bar->runtime(4).IsShown);
    EXPECT_TRUE(bar->FitButtons());
}

// The edges themselves do not count as inside. A button at 2 and 24 wide is hit from 3 to 25,
// while 2 and 26 give -1. Positions are those of the strip, without the gripper's 9 pixels.
TEST_F(ToolBarTest, StrictHitTest) {
    add();
    add();
    bar->Refresh();
    const int L = bar->ButtonLeft(1), W = bar->ButtonWidth(1), T = bar->ButtonTop(1);
    EXPECT_EQ(bar->HitTestButton(static_cast<std::int16_t>(L + 1), static_cast<std::int16_t>(T + 1)), 1);
    EXPECT_EQ(bar->HitTestButton(static_cast<std::int16_t>(L), static_cast<std::int16_t>(T + 1)), -1);
    EXPECT_EQ(bar->HitTestButton(static_cast<std::int16_t>(L + W), static_cast<std::int16_t>(T + 1)), -1);
    EXPECT_EQ(bar->HitTestButton(static_cast<std::int16_t>(L + 1), static_cast<std::int16_t>(T)), -1);
}

// The answer is the number of buttons left, not the index deleted: DispatchByName deletes button 1
// of 1 and gets 0. An index with no button gives -1, but 0 on an empty bar gives 0.
TEST_F(ToolBarTest, DeleteButtonEdges) {
    EXPECT_EQ(bar->DeleteButton(1), -1);
    EXPECT_EQ(bar->DeleteButton(0), 0);
    add("a");
    add("bb");
    add("c");
    EXPECT_EQ(bar->DeleteButton(4), -1);
    EXPECT_EQ(bar->DeleteButton(0), -1);  // the spare slot is no button
    EXPECT_EQ(bar->ButtonCount(), 3);
    // Both figures must be taken before the deletion, as button 3 becomes button 2. It moves left
    // by the deleted width and its gap of 2.
    const int third_before = bar->ButtonLeft(3), second_width = bar->ButtonWidth(2);
    EXPECT_EQ(bar->DeleteButton(2), 2);
    EXPECT_EQ(bar->ButtonCaption(2), "c");
    EXPECT_EQ(bar->ButtonLeft(2), third_before - second_width - 2);
    EXPECT_EQ(static_cast<int>(bar->UserHeight()), 435);
}

// The answer is the button's new index, or 0 when it already stands at that end. Captions of
// different widths show that the places are worked out again and not just swapped.
TEST_F(ToolBarTest, MoveButtonEdges) {
    add("a");
    add("bb");
    add("c");
    ENUM_MOVE left = ENUM_MOVE::ToLeft, right = ENUM_MOVE::ToRight;
    EXPECT_EQ(bar->MoveButton(1, left), 0);
    EXPECT_EQ(bar->MoveButton(3, right), 0);
    EXPECT_EQ(bar->MoveButton(3, left), 2);
    EXPECT_EQ(bar->ButtonCaption(2), "c");
    EXPECT_EQ(bar->ButtonCaption(3), "bb");
    EXPECT_EQ(bar->ButtonLeft(3), bar->ButtonLeft(2) + bar->ButtonWidth(2) + 2);
}

// Setting one property changes others. For a check button, value true gives state 2 and disabling
// gives 5; enabling again goes to 0, not back to 2.
TEST_F(ToolBarTest, SettersFollowUps) {
    add("a", nullptr, 1);
    bar->ButtonEnabled(1, true);
    bar->ButtonValue(1, true);
    EXPECT_EQ(bar->ButtonState(1), 2);
    EXPECT_TRUE(bar->runtime(1).IsDown);
    bar->ButtonEnabled(1, false);
    EXPECT_EQ(bar->ButtonState(1), 5);
    bar->ButtonEnabled(1, true);
    EXPECT_EQ(bar->ButtonState(1), 0);
    // An equal font keeps the old object.
    com::Ref<com::Font> old = bar->ButtonFont(1);
    // The clone is another object with equal contents. The setter compares the contents and keeps
    // the font it has, so references held elsewhere still name the bar's font.
    bar->ButtonFont(1, old->clone());
    EXPECT_EQ(bar->ButtonFont(1), old);
    bar->Theme(static_cast<ENUM_THEME>(3));
    EXPECT_EQ(static_cast<int>(bar->Theme()), 3);
    // Setting the theme in code replaces the colours at once. Loading a stored theme does not, see
    // StoredLeftIsIgnoredAndThemeIsNotApplied.
    bar->Theme(ENUM_THEME::Office_Blue);
    EXPECT_EQ(bar->colour(USToolBar::GradientColor1), rgb(227, 238, 253));
    EXPECT_EQ(bar->colour(USToolBar::GradientColorDown1), rgb(255, 228, 127));
    EXPECT_EQ(bar->BackColor(), rgb(129, 169, 226));
}

// ---- pixels -----------------------------------------------------------------------------------

TEST_F(ToolBarTest, LooksTimesStylesAsATable) {
    // One button for each style, in order, so that the button of a style is found at style + 1 in
    // the loop.
    add("", nullptr, 0);
    add("", nullptr, 1);
    add("", nullptr, 2);
    bar->Refresh();
    const std::uint32_t g1 = bar->colour(USToolBar::GradientColor1), g2 = bar->colour(USToolBar::GradientColor2);
    const std::uint32_t d1 = bar->colour(USToolBar::GradientColorDown1), d2 = bar->colour(USToolBar::GradientColorDown2);
    struct Case {
        int look, style;
        std::uint32_t frame, top;  // frame colour at the box's left edge; fill just below its top
    };
    const Case cases[] = {
        {1, 0, rgb(193, 168, 120), rgb(254, 247, 200)}, {2, 0, rgb(193, 168, 120), rgb(255, 192, 121)},
        {3, 1, rgb(193, 168, 120), d1},                 {4, 1, rgb(193, 168, 120), d2},
        {4, 2, rgb(121, 153, 196), g2},                 {3, 2, rgb(121, 153, 196), USToolBar::MixColors(g2, 0xFFFFFF)},
    };
    for (const Case& k : cases) {
        const std::int16_t i = static_cast<std::int16_t>(k.style + 1);
        ToolbarStrip& s = const_cast<ToolbarStrip&>(bar->strip_center());
        // Puts the strip's background back first, since PaintButton draws over whatever is there
        // and the look before would show through.
        s.restore();
        const int L = bar->ButtonLeft(i), T = bar->ButtonTop(i), W = bar->ButtonWidth(i), H = bar->ButtonRHeight(i);
        bar->PaintButton(s, k.look, L, T, W, H, i);
        EXPECT_EQ(sp(L, T + 5), k.frame) << k.look << "/" << k.style;
        // The frame's right side is on column L + W, not L + W - 1, so a painted box covers one
        // column more than its width.
        EXPECT_EQ(sp(L + W, T + 5), k.frame) << k.look << "/" << k.style;
        // The fill may be a gradient, so the first row under the frame is compared loosely while
        // the frame has to match exactly.
        EXPECT_TRUE(near(sp(L + 2, T + 1), k.top)) << k.look << "/" << k.style;
    }
    // A normal button at rest draws nothing of its own: the strip shows through.
    ToolbarStrip& s = const_cast<ToolbarStrip&>(bar->strip_center());
    s.restore();
    // Sampled after the restore and before the paint, so that any pixel a resting button drew here
    // would show as a difference.
    const std::uint32_t before = sp(bar->ButtonLeft(1) + 3, 10);
    bar->PaintButton(s, 0, bar->ButtonLeft(1), 2, 24, 22, 1);
    EXPECT_EQ(sp(bar->ButtonLeft(1) + 3, 10), before);
    (void)g1;
}

TEST_F(ToolBarTest, HoverLowerPartAndDropdownArrow) {
    add("", nullptr, 0);
    bar->UserWidth(6000);
    bar->Refresh();
    ToolbarStrip& s = const_cast<ToolbarStrip&>(bar->strip_center());
    // Place and size are set by hand to get round figures. The lower part starts at row 2 + 24 / 3
    // + 1 = 11, a third of the stored height 24 and not of the painted 22.
    bar->ButtonLeft(1, 10);
    bar->ButtonWidth(1, 40);
    bar->ButtonHeight(1, 24);
    bar->PaintButton(s, 1, 10, 2, 40, 22, 1);
    // The fill, the frame, and the lower part from row 11 to row 22 between columns 11 and 49.
    EXPECT_EQ(sp(20, 10), rgb(254, 247, 200));
    EXPECT_EQ(sp(10, 10), rgb(193, 168, 120));
    EXPECT_EQ(sp(50, 10), rgb(193, 168, 120));
    EXPECT_TRUE(near(sp(11, 11), rgb(255, 211, 73)));
    EXPECT_TRUE(near(sp(49, 22), rgb(255, 230, 146)));
    EXPECT_EQ(sp(20, 23), rgb(254, 247, 200));
    // The arrow of a drop-down button at x 10, y 2, w 61, h 22: (60, 12), (66, 12), (63, 15).
    add("", nullptr, 2);
    // The size passed in decides the place, not the measured one. The box ends at 10 + 61 = 71 and
    // the arrow spans 60 to 66, narrowing from row 12 to its tip at row 15. The last two points
    // lie just outside it.
    bar->PaintButton(s, 0, 10, 2, 61, 22, 2);
    EXPECT_EQ(sp(60, 12), 0u);
    EXPECT_EQ(sp(66, 12), 0u);
    EXPECT_EQ(sp(63, 15), 0u);
    EXPECT_NE(sp(59, 12), 0u);
    EXPECT_NE(sp(63, 16), 0u);
}

TEST_F(ToolBarTest, SeparatorGripperAndEndPanel) {
    add();
    add("", nullptr, 0, 1);
    bar->Refresh();
    const int L = bar->ButtonLeft(2);
    // A separator is a dark line with a white one to its right. At left 28 they fall on columns 29
    // and 30.
    EXPECT_EQ(sp(L + 1, 6), bar->colour(USToolBar::GripperColor));
    EXPECT_EQ(sp(L + 2, 6), 0xFFFFFFu);
    // Gripper: 4 dots on 27-pixel strips, the first at y0 = 7.
    win::HDC g = bar->strip_left().dc;
    // Dots repeat every 4 rows, each with a white part 2 to the right and 2 below. The dark ones
    // are at rows 6, 10, 14 and 18; row 22, where a fifth would be, must stay empty.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(win::GetPixel(g, 4, 6 + 4 * k), bar->colour(USToolBar::GripperColor)) << k;
        EXPECT_EQ(win::GetPixel(g, 6, 8 + 4 * k), 0xFFFFFFu) << k;
    }
    EXPECT_NE(win::GetPixel(g, 4, 6 + 16), bar->colour(USToolBar::GripperColor));
    // End panel: the glyph at the bottom, no marks at the top until IsStrech.
    win::HDC r = bar->strip_right().dc;
    const int H = bar->strip_right().h;
    EXPECT_EQ(win::GetPixel(r, 6, H - 7), 0u);   // the black triangle
    EXPECT_EQ(win::GetPixel(r, 5, H - 11), 0u);  // the bar
    EXPECT_NE(win::GetPixel(r, 4, 6), 0u);
    // The pixels are read with no Refresh in between, so this setter and the two below must redraw
    // their strips themselves.
    bar->IsStrech(true);
    EXPECT_EQ(win::GetPixel(r, 4, 6), 0u);
    EXPECT_EQ(win::GetPixel(r, 8, 6), 0u);
    bar->ShowEndPanel(false);
    EXPECT_NE(win::GetPixel(r, 6, H - 7), 0u);
    bar->ShowGripper(false);
    EXPECT_NE(win::GetPixel(g, 4, 6), bar->colour(USToolBar::GripperColor));
}

TEST_F(ToolBarTest, MaskedAndGreyIconsWithOddWidths) {
    // 15 pixels wide: 45 bytes a row, padded to 48.
    const int w = 15;
    AddButtonArgs a;
    // The magenta corner equals the default mask colour and a new button uses its mask, so the
    // pixel must not appear on the strip.
    a.IconAdd = solid(w, w, 0xFF0000, 0xFF00FF);  // red, magenta corner
    a.IconSizeAdd = static_cast<std::int16_t>(w);
    bar->AddButton(a);
    bar->Refresh();
    win::RECT cap{};
    const int L = bar->ButtonLeft(1), W = bar->ButtonWidth(1);
    (void)cap;
    // The corner pixel's colour is transparent: the strip shows there.
    bool red_seen = false, grey_seen = false;

    for (int x = L; x < L + W; ++x)
        for (int y = 2; y < 24; ++y) red_seen |= sp(x, y) == rgb(255, 0, 0);
    EXPECT_TRUE(red_seen);
    for (int x = L; x < L + W; ++x)
        for (int y = 2; y < 24; ++y) EXPECT_NE(sp(x, y), rgb(255, 0, 255));
    // A new button already reads as not enabled but is drawn in colour, as the red above shows.
    // Going through true and then false is what brings the grey look.
    bar->ButtonEnabled(1, true);
    bar->ButtonEnabled(1, false);
    for (int x = L; x < L + W; ++x)
        for (int y = 2; y < 24; ++y) {
            EXPECT_NE(sp(x, y), rgb(255, 0, 0));
            // Grey is the weighted brightness of the pixel: pure red gives 0.299 x 255 = 76.2, cut
            // to 76 in each channel.
            grey_seen |= sp(x, y) == rgb(76, 76, 76);
        }
    EXPECT_TRUE(grey_seen);
}

// ---- mouse --------------------------------------------------------------------------------------

class RunningToolBarTest : public ToolBarTest {
protected:
    // Loads a second form whose buttons come from stored keys: a plain one with a tip, a check
    // button and a separator. The base handlers belong to the first form's bar, so they are
    // connected again to the new one. ButtonClick is logged here without its last argument.
    void SetUp() override {
        ToolBarTest::SetUp();
        const char* text = R"(PeliskForm 1
Begin Form FBarra2
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 3000
    Begin USToolBar tb
        Width = 400
        Height = 29
        ButtonCount = 3
        ButtonCaption1 = "Um"
        ButtonKey1 = "um"
        ButtonToolTipText1 = "O primeiro"
        ButtonStyle2 = 1
        ButtonCaption2 = "Dois"
        ButtonKey2 = "dois"
        ButtonType3 = 1
    End
End
)";
        form2 = show(text, "Dois.form");
        bar = &static_cast<USToolBar&>(form2->controls().Item("tb"));
        bar->ButtonClick.connect([this](std::int16_t i, std::string key, std::int16_t l, std::int16_t tp, std::int16_t w,
                                        std::int16_t h, bool) {
            log.push_back("ButtonClick " + std::to_string(i) + " " + key + " " + std::to_string(l) + "," + std::to_string(tp) +
                          "," + std::to_string(w) + "," + std::to_string(h));
        });
        bar->GripperClick.connect([this] { log.push_back("GripperClick"); });
        bar->EndPanelClick.connect([this] { log.push_back("EndPanelClick"); });
        bar->MouseDown.connect([this](std::int16_t& b, std::int16_t&, float&, float&) { log.push_back("MouseDown " + std::to_string(b)); });
    }
    // Middle of a button in control pixels, as the mouse methods expect. The gripper's 9 is added
    // to the strip position: left 2 and width 30 give 9 + 2 + 15 = 26.
    float cx(std::int16_t i) const { return static_cast<float>(9 + bar->ButtonLeft(i) + bar->ButtonWidth(i) / 2); }
    com::Ref<vb::Form> form2;
};

TEST_F(RunningToolBarTest, HoverPressReleaseAndClick) {
    ASSERT_TRUE(bar->run_mode());
    ASSERT_EQ(bar->ButtonCount(), 3);
    move(cx(1), 10);
    EXPECT_EQ(bar->HotIndex(), 1);
    EXPECT_EQ(bar->HotState(), 1);
    EXPECT_EQ(sp(bar->ButtonLeft(1), 8), rgb(193, 168, 120));  // hover frame
    down(cx(1), 10);
    EXPECT_EQ(bar->HotState(), 2);
    up(cx(1), 10);
    // The event methods are called by hand, so nothing raises Click after the release unless the
    // test does. ButtonClick comes from this call.
    bar->UserControl_Click();
    EXPECT_EQ(bar->HotState(), 1);
    const int L = bar->ButtonLeft(1);
    // The place is given in the control's twips, so a left of 2 becomes (2 + 9) x 15 = 165, and
    // the height is the drawn 22, not the measured 24. The log holds nothing else: a press on a
    // button raises no MouseDown, unlike one on the end panel.
    EXPECT_EQ(log, std::vector<std::string>{"ButtonClick 1 um " + std::to_string((L + 9) * 15) + ",30," +
                                            std::to_string(bar->ButtonWidth(1) * 15) + "," + std::to_string(22 * 15)});
    // Moving off every button restores the strip.
    move(static_cast<float>(9 + bar->ButtonLeft(3) + 40), 10);
    EXPECT_EQ(bar->HotIndex(), -1);
    EXPECT_NE(sp(bar->ButtonLeft(1), 8), rgb(193, 168, 120));
}

TEST_F(RunningToolBarTest, TheTipOfTheButtonUnderThePointerShowsWhereItRests) {
    const win::HWND h = bar->vb::Control::hWnd();
    // Uses real mouse messages, since the tip hangs on them and on time. The first pump delivers
    // the move, the headless clock then passes 600 ms, and the second pump handles what fell due.
    auto rest_at = [&](int x, int y) {
        const win::POINT p = t::screen_point(h, x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
        t::headless_display().advance(600);
        t::pump();
    };
    rest_at(static_cast<int>(cx(1)), 10);
    EXPECT_EQ(bar->strip_tooltip(), "O primeiro");
    const win::HWND tip = bar->tooltip_window();
    ASSERT_TRUE(win::IsWindow(tip));
    EXPECT_TRUE(win::tooltip_showing(tip));
    EXPECT_EQ(win::tooltip_text(tip), "O primeiro");
    // A button without a text, the end panel and the gripper show none.
    for (int x : {static_cast<int>(cx(2)), 398, 3}) {
        rest_at(static_cast<int>(cx(1)), 10);
        rest_at(x, 10);
        EXPECT_FALSE(win::tooltip_showing(tip)) << x;
    }
}

TEST_F(RunningToolBarTest, CheckButtonTogglesEvenWhenReleasedOffAndDoubleClickTogglesTwice) {
    move(cx(2), 10);
    down(cx(2), 10);
    // While the mouse button is held the hot button stays as it was, so a release at 300 still
    // counts for button 2.
    move(300, 10, 1);  // dragged off, hover frozen
    EXPECT_EQ(bar->HotIndex(), 2);
    up(300, 10);
    // The value has changed with no Click call yet, so it is the release that toggles.
    EXPECT_TRUE(bar->ButtonValue(2));
    EXPECT_EQ(bar->runtime(2).CurrentState, 4);
    // A double click: press, release, click, double click, release.
    move(cx(2), 10);
    // The value starts true; the first release makes it false, the double click stands for the
    // second press, and the second release makes it true again. Click runs once, hence one line in
    // the log.
    down(cx(2), 10);
    up(cx(2), 10);
    bar->UserControl_Click();
    bar->UserControl_DblClick();
    up(cx(2), 10);
    EXPECT_TRUE(bar->ButtonValue(2));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(RunningToolBarTest, RightButtonAndTheEndsOfTheBar) {
    move(cx(1), 10);
    // A right press on a hovered button must not give it the pressed state.
    down(cx(1), 10, 2);
    EXPECT_NE(bar->HotState(), 2);
    down(3, 10);
    bar->UserControl_Click();
    const float ex = static_cast<float>(bar->strip_right().x + 5);
    move(ex, 10);
    log.clear();
    log.push_back("MouseDown 1");
    log.push_back("GripperClick");
    EXPECT_EQ(bar->EndPanelState(), 1);  // hovered
    // It adds no MouseDown line either: the list at the end holds one for the left press that
    // follows and none with a 2.
    down(ex, 10, 2);
    EXPECT_EQ(bar->EndPanelState(), 1);  // a right press changes no look
    down(ex, 10);
    EXPECT_EQ(bar->EndPanelState(), 2);
    up(ex, 10);
    EXPECT_EQ(bar->EndPanelState(), 1);
    bar->UserControl_Click();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 1", "GripperClick", "MouseDown 1", "EndPanelClick"}));
    // Leaving the end panel puts its resting look back.
    bar->window_proc(win::WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(bar->EndPanelState(), 0);
}

TEST_F(RunningToolBarTest, SeparatorsNeverHotAndDisabledNeverClick) {
    // One pixel inside the separator, where the strict hit test would accept a button, so the -1
    // comes from its type and not from a miss.
    move(static_cast<float>(9 + bar->ButtonLeft(3) + 1), 10);
    EXPECT_EQ(bar->HotIndex(), -1);
    bar->ButtonEnabled(1, false);
    move(cx(1), 10);
    down(cx(1), 10);
    up(cx(1), 10);
    bar->UserControl_Click();
    EXPECT_TRUE(log.empty());
}

// ---- stored keys --------------------------------------------------------------------------------

TEST_F(ToolBarTest, KeysRoundTripWithTheCrossedPairAndNumberedKeys) {
    add("um");
    add("dois");
    // This colour is written under the key RightColor1 and read back from it. Uncrossing one side
    // alone would swap the pair in forms already saved.
    bar->colour(USToolBar::RightColor2, 0x123456);
    bar->IsStrech(true);
    com::PropertyBag bag;
    bar->UserControl_WriteProperties(bag);
    EXPECT_EQ(bag.read_color("RightColor1", 0), 0x123456u);
    EXPECT_EQ(bag.read_string("ButtonCaption2", ""), "dois");
    // The left is written although loading ignores it, so the key must stay for the saved text to
    // remain the same.
    EXPECT_TRUE(bag.contains("ButtonLeft2"));
    EXPECT_FALSE(bag.contains("ButtonIconSize1"));  // 16, the default
    auto again = reload(*form);
    auto& b2 = static_cast<USToolBar&>(again->controls().Item("tbBarra"));
    EXPECT_EQ(b2.colour(USToolBar::RightColor2), 0x123456u);
    EXPECT_EQ(b2.ButtonCaption(1), "um");
    EXPECT_TRUE(b2.IsStrech());
    EXPECT_EQ(b2.ButtonIconSize(1), 16);
    EXPECT_EQ(b2.ButtonLeft(1), 2);  // computed, not read back
}

// A stored left of 77 gives way to the computed 2. BackColor keeps its start-up value instead of
// the 129, 169, 226 that setting Office_Blue in code gives.
TEST_F(ToolBarTest, StoredLeftIsIgnoredAndThemeIsNotApplied) {
    const char* text = R"(PeliskForm 1
Begin Form FBarra3
    ScaleMode = 3
    Begin USToolBar tb
        Width = 400
        Height = 29
        Theme = 0
        ButtonCount = 1
        ButtonLeft1 = 77
    End
End
)";
    auto f = load(text, "Tres.form");
    auto& b = static_cast<USToolBar&>(f->controls().Item("tb"));
    EXPECT_EQ(b.ButtonLeft(1), 2);
    EXPECT_EQ(static_cast<int>(b.Theme()), 0);
    EXPECT_EQ(b.BackColor(), rgb(186, 201, 219));
    EXPECT_EQ(b.colour(USToolBar::GradientColor1), rgb(227, 238, 253));
}

// The size is held between 16 and 48: 10 becomes 16, 64 becomes 48 and 32 stays. The separator
// gets a size and a picture like the button.
TEST_F(ToolBarTest, DrawButtonsExClampsTheSizeAndGivesEveryButtonAPicture) {
    add("a");
    add("", nullptr, 0, 1);
    auto holder = com::make_ref<USImageList>();
    // The image list is made without a form to set it up, so its initialise event is called by
    // hand before its lists are used.
    holder->UserControl_Initialize();
    auto list = holder->ImageLists()->Add(16, 16, "icones");
    list->Images()->AddImage_fromStdPicture(solid(16, 16, 0x0000FF, 0x0000FF).get());
    bar->DrawButtonsEx(holder, "icones", 10);
    EXPECT_EQ(bar->ButtonIconSize(1), 16);
    EXPECT_EQ(bar->ButtonIconSize(2), 16);
    ASSERT_TRUE(bar->ButtonIcon(1));
    ASSERT_TRUE(bar->ButtonIcon(2));  // beyond the image count: the gradient alone
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    // The bitmap is selected into a memory context to read its pixels. The first object goes back
    // in before DeleteDC, since a bitmap still selected cannot be freed by its owner.
    win::HGDIOBJ old = win::SelectObject(dc, bar->ButtonIcon(1)->bitmap());
    EXPECT_EQ(win::GetPixel(dc, 5, 5), rgb(0, 0, 255));
    win::SelectObject(dc, bar->ButtonIcon(2)->bitmap());
    EXPECT_NE(win::GetPixel(dc, 5, 5), rgb(0, 0, 255));
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    bar->DrawButtonsEx(holder, "icones", 64);
    EXPECT_EQ(bar->ButtonIconSize(1), 48);
    bar->DrawButtonsEx(holder, "nenhuma", 32);  // no such list: gradient squares, no error
    EXPECT_EQ(bar->ButtonIconSize(1), 32);
    // Without an image list the call must simply return; there is nothing to compare.
    bar->DrawButtonsEx(nullptr);
}

TEST_F(ToolBarTest, ShowOpenDefaultsCancelAndTheFirstName) {
    win::DialogRequest seen;
    win::DialogAnswer answer;
    // The hook stands in for the dialog: it records the request and gives the prepared answer,
    // which starts as a cancel. It refers to locals, so it must be removed before the test ends.
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        seen = r;
        return answer;
    });
    EXPECT_EQ(bar->ShowOpen(), "");
    ASSERT_EQ(seen.filters.size(), 1u);
    EXPECT_EQ(seen.filters[0].description, "All Files (*.*)");
    EXPECT_EQ(seen.folder, vb::App().Path());
    answer.accepted = true;
    answer.paths = {dir_.string() + "/a.txt", dir_.string() + "/b.txt"};
    write("a.txt", "x");
    write("b.txt", "y");
    std::string filter("Texto");
    // A filter is a description and a pattern, each ended by a NUL. The NULs are added one by one
    // because a string built from a literal would stop at the first.
    filter += '\0';
    filter += "*.txt";
    filter += '\0';
    // With several files chosen the dialog's text is the folder, a NUL, then the names, so cutting
    // at the first NUL leaves the folder. A single file comes back as its whole path.
    std::string got = bar->ShowOpen(filter, win::OFN_ALLOWMULTISELECT | win::OFN_EXPLORER, dir_.string());
    EXPECT_EQ(got, dir_.string());  // several files: only what comes before the first NUL
    EXPECT_EQ(seen.filters[0].description, "Texto");
    answer.paths = {dir_.string() + "/a.txt"};
    EXPECT_EQ(bar->ShowOpen("", 0, dir_.string(), "Ícone"), dir_.string() + "/a.txt");
    EXPECT_EQ(seen.title, "Ícone");
    win::set_dialog_hook({});
}

TEST_F(ToolBarTest, ShowColorOwnerNoPreselectionKeptCustomColoursAndCancel) {
    std::vector<win::ColorDialogRequest> seen;
    win::ColorDialogAnswer answer;
    win::set_color_dialog_hook([&](const win::ColorDialogRequest& r) {
        seen.push_back(r);
        return answer;
    });
    // A colour value has a zero top byte, so -1 cannot be mistaken for a chosen colour.
    EXPECT_EQ(bar->ShowColor(bar->hWnd(), rgb(1, 2, 3)), -1);
    EXPECT_EQ(bar->ShowColor(0, -1), -1) << "a cancel answers -1 whatever the default";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].owner, bar->vb::Control::hWnd());
    EXPECT_EQ(seen[0].flags, 0u);
    EXPECT_EQ(seen[0].initial, 0u) << "flags 0: the default colour is not preselected";
    EXPECT_EQ(seen[0].custom, (std::array<win::COLORREF, 16>{})) << "the table starts empty";
    answer.accepted = true;
    answer.color = rgb(10, 20, 30);
    std::array<win::COLORREF, 16> kept{};
    kept[2] = rgb(255, 0, 255);
    // The dialog hands its custom colours back with the accepted choice. The cancelled call after
    // it must open with this table, which shows that the bar stored it.
    answer.custom = kept;
    EXPECT_EQ(bar->ShowColor(bar->hWnd(), 0), static_cast<std::int32_t>(rgb(10, 20, 30)));
    answer.accepted = false;
    EXPECT_EQ(bar->ShowColor(bar->hWnd(), 0), -1);
    EXPECT_EQ(seen.back().custom, kept) << "the custom colours are kept between calls";
    EXPECT_EQ(bar->custom_colors(), kept);
    win::set_color_dialog_hook({});
}

TEST_F(ToolBarTest, ShowFontSizeAndBoldRules) {
    win::FontDialogRequest seen;
    win::FontDialogAnswer answer;
    win::set_font_dialog_hook([&](const win::FontDialogRequest& r) {
        seen = r;
        return answer;
    });
    // Bold, italic and underlined, so that the plain description expected below differs from the
    // font in each of those.
    auto font = com::make_ref<com::Font>("Arial", 9.75, true, true);
    font->Underline(true);
    EXPECT_FALSE(bar->ShowFont(font));
    EXPECT_FALSE(seen.owner) << "no owner";
    EXPECT_EQ(seen.face, "Arial");
    EXPECT_EQ(seen.point_size, 98) << "97.5 tenths, halves to the even neighbour";
    EXPECT_EQ(seen.weight, 400) << "the description starts at weight 400 whatever the font";
    EXPECT_FALSE(seen.italic);
    EXPECT_FALSE(seen.underline);
    EXPECT_EQ(seen.flags, 0x12143u);
    EXPECT_EQ(seen.size_min, 8);
    EXPECT_EQ(seen.size_max, 72);
    EXPECT_EQ(seen.color, 0u);
    EXPECT_EQ(font->Size(), 9.75) << "a cancel leaves the font untouched";
    EXPECT_TRUE(font->Bold());
    EXPECT_TRUE(font->Underline());

    struct Case {
        win::FontDialogAnswer a;
        double size;
        bool bold, italic, underline, strike;
    };
    // One font goes through all four answers, so a style set by one must be cleared by the next:
    // italic from the second is gone in the third. Sizes are in tenths of a point, 105 for 10.5,
    // and weights 600 and 800 both leave Bold false.
    for (const Case& c : {Case{{true, "Tahoma", 120, 700, false, false, false, 0}, 12, true, false, false, false},
                          Case{{true, "Tahoma", 105, 600, true, false, true, 0}, 10.5, false, true, false, true},
                          Case{{true, "Liberation Serif", 80, 800, false, true, false, 0}, 8, false, false, true, false},
                          Case{{true, "Tahoma", 720, 400, false, false, false, win::RGB(255, 0, 0)}, 72, false, false, false, false}}) {
        answer = c.a;
        const com::Font* same = font.get();
        ASSERT_TRUE(bar->ShowFont(font));
        EXPECT_EQ(font.get(), same) << "the font object itself is changed";
        EXPECT_EQ(font->Name(), c.a.face);
        EXPECT_EQ(font->Size(), c.size);
        EXPECT_EQ(font->Bold(), c.bold) << "bold exactly at weight 700, weight " << c.a.weight;
        EXPECT_EQ(font->Italic(), c.italic);
        EXPECT_EQ(font->Underline(), c.underline);
        EXPECT_EQ(font->Strikethrough(), c.strike);
    }
    com::Ref<com::Font> none;
    EXPECT_FALSE(bar->ShowFont(none));
    // The dialog accepts, yet the call still fails and the font keeps the name from the last good
    // answer.
    answer = {true, "Nenhuma Fonte", 120, 400};
    EXPECT_FALSE(bar->ShowFont(font)) << "the font must exist";
    EXPECT_EQ(font->Name(), "Tahoma");
    win::set_font_dialog_hook({});
}

TEST_F(ToolBarTest, DispatchByName) {
    const com::DispatchTable* table = bar->dispatch_table();
    ASSERT_TRUE(table);
    // Goes by member name, as a late-bound caller does, so argument order counts: caption second,
    // key third. Plain numbers must be converted to the types the methods take.
    com::call(*bar, "AddButton", {0, std::string("Abrir"), std::string("abrir")});
    EXPECT_EQ(com::call(*bar, "ButtonCount").to_int32(), 1);
    EXPECT_EQ(com::call(*bar, "ButtonKey", {1}).to_string(), "abrir");
    EXPECT_EQ(com::call(*bar, "DeleteButton", {1}).to_int32(), 0);
    win::set_color_dialog_hook([](const win::ColorDialogRequest&) { return win::ColorDialogAnswer{true, 0x123456, {}}; });
    EXPECT_EQ(com::call(*bar, "ShowColor", {0, 0}).to_int32(), 0x123456);
    win::set_color_dialog_hook({});
    auto font = com::make_ref<com::Font>("Arial", 10);
    win::set_font_dialog_hook([](const win::FontDialogRequest&) { return win::FontDialogAnswer{true, "Tahoma", 140, 700}; });
    // The font travels inside a Variant but is the same object, so the caller's own reference
    // shows the new name and weight.
    EXPECT_TRUE(com::call(*bar, "ShowFont", {vb::Variant(font)}).to_bool());
    EXPECT_EQ(font->Name(), "Tahoma");
    EXPECT_TRUE(font->Bold());
    win::set_font_dialog_hook({});
}

}  // namespace

// A button with neither caption nor icon rests invisible (a normal button draws no face of its
// own), yet it is 24 x 24, takes the hover and pressed looks over its whole box and clicks.
TEST_F(RunningToolBarTest, AButtonWithoutCaptionOrIconStillLightsAndClicks) {
    const char* text = R"(PeliskForm 1
Begin Form FBarraVazia
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 3000
    Begin USToolBar tb
        Width = 400
        Height = 29
        ButtonCount = 2
        ButtonCaption1 = "Um"
        ButtonKey2 = "vazio"
    End
End
)";
    // bar now points into this form, so f must outlive its uses, and ButtonClick is connected
    // again for the new bar. Its log lines carry just index and key.
    auto f = show(text, "Vazia.form");
    bar = &static_cast<USToolBar&>(f->controls().Item("tb"));
    bar->ButtonClick.connect([this](std::int16_t i, std::string key, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                                    bool) { log.push_back("ButtonClick " + std::to_string(i) + " " + key); });
    ASSERT_EQ(bar->ButtonWidth(2), 24);
    ASSERT_EQ(bar->ButtonHeight(2), 24);
    const int L = bar->ButtonLeft(2), T = bar->ButtonTop(2), W = bar->ButtonWidth(2), H = bar->ButtonRHeight(2);
    // At rest: the strip's background (the column beside the button shows the same gradient).
    for (int y = 1; y < 20; y += 3) EXPECT_EQ(sp(L + W / 2, y), sp(L - 1, y)) << y;
    struct Look {
        const char* name;
        std::uint32_t fill, lower_top;
    };
    // The order matters: the press comes while the button is still hot from the hover move before
    // it.
    for (const Look& look : {Look{"hover", rgb(254, 247, 200), rgb(255, 211, 73)}, Look{"pressed", rgb(255, 192, 121), rgb(254, 174, 66)}}) {
        if (std::string(look.name) == "hover") move(cx(2), 10);
        else down(cx(2), 10);
        SCOPED_TRACE(look.name);
        // The frame on all four sides, the fill above and the lower part below the third.
        EXPECT_EQ(sp(L, T + H / 2), rgb(193, 168, 120));
        EXPECT_EQ(sp(L + W, T + H / 2), rgb(193, 168, 120));
        EXPECT_EQ(sp(L + W / 2, T), rgb(193, 168, 120));
        EXPECT_EQ(sp(L + W / 2, T + H), rgb(193, 168, 120));
        EXPECT_EQ(sp(L + W / 2, T + 3), look.fill);
        // The lower part begins at T + 9, a third of the measured height 24 plus 1. It is a
        // gradient, so its first row is compared loosely.
        EXPECT_TRUE(near(sp(L + W / 2, T + 24 / 3 + 1), look.lower_top));
        // sp() reads the strip in memory; this reads the window, 9 columns further right, and so
        // proves that the painted strip was also copied to the screen.
        EXPECT_EQ(cp(9 + L + W / 2, T + 3), look.fill) << "on the control too";
    }
    up(cx(2), 10);
    bar->UserControl_Click();
    EXPECT_EQ(log, std::vector<std::string>{"ButtonClick 2 vazio"});
}
