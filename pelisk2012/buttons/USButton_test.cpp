/*
 * Runs USButton inside whole forms loaded from form text and compares its pixels, event order,
 * focus, stored properties and saved bytes with expected values. Most tests show a form, send it
 * simulated mouse or key input or set properties, pump the message queue, and then read the
 * button's surface or an event log. Expected colours come from the gradient and blend functions of
 * button_paint, so a change there moves both sides of those comparisons. A window manager shared
 * by the process lies under it all, which is why the first fixture resets it before and after each
 * test. The last tests work on a smaller form and follow the stored properties through saving,
 * reading back and late-bound setting.
 */
#include "pelisk2012/buttons/USButton.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/buttons/button_paint.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/runtime.h"

namespace {

namespace t = win::testing;
using pelisk::USButton;
using pelisk::button_paint::gradient_rows;
using pelisk::button_paint::LightenColor;
using Log = std::vector<std::string>;

// Positions are in twips, 15 to a pixel here, so each button of 1500 x 375 is 100 x 25 pixels. The
// first is the default button and the second the cancel button, with Office Blue's four stops
// written out; the third keeps the default look and serves most of the paint tests. picFoco is
// somewhere other than a button to put the focus.
const char* three_buttons = R"(PeliskForm 1
Begin Form FBotoes
    Caption = "Botoes"
    ClientWidth = 4500
    ClientHeight = 3000
    BackColor = &HF9F9F9
    Begin USButton USBtn(0)
        Left = 150
        Top = 150
        Width = 1500
        Height = 375
        TabIndex = 0
        Caption = "&Salvar"
        Default = True
    End
    Begin USButton USBtn(1)
        Left = 1800
        Top = 150
        Width = 1500
        Height = 375
        TabIndex = 1
        Caption = "Cancelar"
        Cancel = True
        Theme = 0
        GradientColors = 1
        ButtonShape = 0
        BorderColor = &HE2A981
        GradientColor1 = &HFFEFE3
        GradientColor2 = &HFFE3CE
        GradientColor3 = &HFFD1AE
        GradientColor4 = &HFFDABE
    End
    Begin USButton USBtn(2)
        Left = 150
        Top = 900
        Width = 1500
        Height = 375
        TabIndex = 2
        Caption = "Ajuda"
    End
    Begin PictureBox picFoco
        Left = 3000
        Top = 1500
        Width = 600
        Height = 600
        TabIndex = 3
    End
End
)";

// Gives each test a fresh window manager and its own directory for form files. Forms are left for
// TearDown to unload, so a test that stops at a failed ASSERT is cleaned up too.
class ButtonForm : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The class must be registered before a form text that names USButton is loaded.
        USButton::register_class();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_buttons_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Forms are unloaded while their windows still exist; only then is the window manager
        // reset.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) {
        auto p = (dir_ / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to a form.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Pumps after Show so that the messages it queued are handled before a test reads pixels or
    // sends input.
    com::Ref<vb::Form> show(const char* text = three_buttons) {
        auto form = com::make_ref<vb::Form>();
        form->form_file(write("FBotoes.form", text));
        form->Show();
        t::pump();
        return form;
    }
    // The cast is unchecked: the control at that index of USBtn must be a USButton, as it is in
    // the form texts used here.
    static USButton& button(vb::Form& f, int i) { return static_cast<USButton&>(f.controls().Item("USBtn", i)); }
    // A complete key stroke. Tests that look at the button while a key is held call key_down and
    // key_up themselves.
    static void key(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    // Gives an empty string when the focus is on no control, which the disabling test relies on.
    static std::string focused_name() {
        vb::Control* c = vb::control_from_window(win::GetFocus());
        return c ? c->display_name() : "";
    }
    // Connects to every event of a button and records them in order.
    static void record(USButton& b, Log& log) {
        b.Click.connect([&log] { log.push_back("Click"); });
        b.DblClick.connect([&log] { log.push_back("DblClick"); });
        b.MouseEnter.connect([&log] { log.push_back("MouseEnter"); });
        b.MouseExit.connect([&log] { log.push_back("MouseExit"); });
        // The button number goes into the entry, so left (1) and right (2) presses can be told
        // apart in the log.
        b.MouseDown.connect([&log](std::int16_t& btn, std::int16_t&, float&, float&) { log.push_back("MouseDown " + std::to_string(btn)); });
        b.MouseUp.connect([&log](std::int16_t& btn, std::int16_t&, float&, float&) { log.push_back("MouseUp " + std::to_string(btn)); });
        // A run of moves makes one entry, so the expected logs do not depend on how many move
        // messages arrive.
        b.MouseMove.connect([&log](std::int16_t&, std::int16_t&, float&, float&) {
            if (log.empty() || log.back() != "MouseMove") log.push_back("MouseMove");
        });
        b.KeyDown.connect([&log](std::int16_t& k, std::int16_t&) { log.push_back("KeyDown " + std::to_string(k)); });
        b.KeyUp.connect([&log](std::int16_t& k, std::int16_t&) { log.push_back("KeyUp " + std::to_string(k)); });
    }
    std::filesystem::path dir_;
};

// Coordinates count from the button's own top left corner. Colours have red in the low byte, so
// #F7FBFF reads as 0xFFFBF7.
win::COLORREF px(const USButton& b, int x, int y) { return t::surface_pixel(b.hWnd(), x, y); }
// The gradient functions give signed values and pixels are unsigned; the cast lets the two be
// compared.
win::COLORREF rgb(std::int32_t c) { return static_cast<win::COLORREF>(c); }

TEST_F(ButtonForm, LoadsFromItsFormFileWithTheStoredValues) {
    auto form = show();
    ASSERT_EQ(form->controls().Count(), 4);
    USButton& b0 = button(*form, 0);
    USButton& b1 = button(*form, 1);
    EXPECT_EQ(b0.Caption(), "&Salvar");
    // The access key is the letter after the ampersand, in lower case.
    EXPECT_EQ(b0.AccessKeys(), "s");
    EXPECT_TRUE(b0.run_mode());
    // No Theme is stored for this button, so this checks the default; the second button's Theme =
    // 0 must read as Office Blue.
    EXPECT_EQ(b0.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(b1.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(b1.GradientColors(), pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    EXPECT_EQ(b1.BorderColor(), 0xE2A981u);
    EXPECT_EQ(b0.MousePointer(), 99);  // the hand
    // Default = True and Cancel = True in the form text have to reach the form, which looks there
    // when Enter or Escape is pressed.
    EXPECT_EQ(form->default_control(), &b0);
    EXPECT_EQ(form->cancel_control(), &b1);
    // A button without stored caption takes its name.
    EXPECT_EQ(button(*form, 2).Caption(), "Ajuda");
}

TEST_F(ButtonForm, NormalLookPaintsPixelForPixel) {
    auto form = show();
    USButton& b = button(*form, 2);  // Windows 8: two colours, Cut Sides
    const int W = 100, H = 25;
    // The expected rows below are worked out for exactly this size, so a wrong size stops the test
    // here rather than in every row.
    ASSERT_EQ(b.bounds().right - b.bounds().left, W);
    ASSERT_EQ(b.bounds().bottom - b.bounds().top, H);
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Normal);
    // Gradient rows from #F7FBFF through the middle colour to #E0EAF6 at row H.
    auto rows = gradient_rows(0xFFFBF7, 0xF6EAE0, 50, 0, H);
    // Rows 0 and 24 belong to the border, so the gradient is checked from 1 to 23, at columns 3
    // and 96, the same distance from either side.
    for (int y = 1; y < H - 1; ++y) {
        EXPECT_EQ(px(b, 3, y), rgb(rows[static_cast<std::size_t>(y)])) << "row " << y;
        EXPECT_EQ(px(b, W - 4, y), rgb(rows[static_cast<std::size_t>(y)])) << "row " << y;
    }
    // The one-pixel border ring in BorderColor; Cut Sides sets no corner pixels.
    const win::COLORREF border = 0xDBC9BA;
    // Both loops take in the corners, so the ring must be closed: with this shape no corner is cut
    // off.
    for (int x = 0; x < W; ++x) {
        EXPECT_EQ(px(b, x, 0), border);
        EXPECT_EQ(px(b, x, H - 1), border);
    }
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(px(b, 0, y), border);
        EXPECT_EQ(px(b, W - 1, y), border);
    }
    EXPECT_EQ(px(b, 1, 1), rgb(rows[1]));
    // The caption is centred: some dark text pixels in its block, none outside it.
    win::RECT cr = b.caption_rect();
    // The division drops the odd half pixel, so an uneven remainder puts the caption one pixel
    // nearer the left.
    EXPECT_EQ(cr.left, (W - (cr.right - cr.left)) / 2);
    int dark = 0;
    for (int y = cr.top; y < cr.bottom; ++y)
        for (int x = cr.left; x < cr.right; ++x)
            if ((px(b, x, y) & 0xFF) < 0x80) ++dark;
    // A lower bound is enough to show that text was drawn, without tying the test to the exact
    // shape of the glyphs.
    EXPECT_GT(dark, 10);
    // Left of the caption, row 12 must be plain gradient; the loop starts inside the border and
    // stops short of the text block.
    for (int x = 2; x < cr.left - 1; ++x) EXPECT_EQ(px(b, x, H / 2), rgb(rows[H / 2]));
}

TEST_F(ButtonForm, FourColourLookRegionAndCornerPixels) {
    auto form = show();
    USButton& b = button(*form, 1);  // Office Blue, four colours, Cut None
    const int W = 100, H = 25;
    const int h2 = 12;  // round(12.5) to even
    // Each half runs from its first stop to a second one lightened by 50; the first stop is used
    // as it is, which the check on upper.front() confirms.
    auto upper = gradient_rows(0xFFEFE3, LightenColor(0xFFE3CE, 50), 50, 0, h2);
    auto lower = gradient_rows(0xFFD1AE, LightenColor(0xFFDABE, 50), 50, h2, H);
    for (int y = 1; y < h2; ++y) EXPECT_EQ(px(b, 5, y), rgb(upper[static_cast<std::size_t>(y)])) << y;
    // The lower half has its own row list starting at 0, so button row 12 is lower[0].
    for (int y = h2; y < H - 1; ++y) EXPECT_EQ(px(b, 5, y), rgb(lower[static_cast<std::size_t>(y - h2)])) << y;
    EXPECT_EQ(upper.front(), 0xFFEFE3);
    // The corner pixels round the border off.
    for (auto [x, y] : {std::pair{1, 1}, {1, H - 2}, {W - 2, 1}, {W - 2, H - 2}}) EXPECT_EQ(px(b, x, y), 0xE2A981u);
    // The rounded region: the very corner shows the form, not the button.
    win::POINT corner = t::screen_point(b.hWnd(), 0, 0);
    win::POINT top_left_of_form = t::screen_point(form->hWnd(), 0, 0);
    win::COLORREF shown = t::frame_pixel(form->hWnd(), corner.x - top_left_of_form.x, corner.y - top_left_of_form.y);
    (void)shown;
    // GetWindowRgn copies into a region that must already exist, so an empty one is made first. It
    // is used again after the shape changes and deleted at the end.
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(win::GetWindowRgn(b.hWnd(), rgn), 0);
    // Point (0, 0) is cut away while (1, 1) and the middle of the top edge belong to the button,
    // so the rounding takes only the corner.
    EXPECT_FALSE(win::PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(win::PtInRegion(rgn, 1, 1));
    EXPECT_TRUE(win::PtInRegion(rgn, 50, 0));
    // Cut Left keeps the right-hand corner pixels only and squares the left side.
    b.ButtonShape(pelisk::ENUM_BUTTON_SHAPES::Cut_Left);
    // The region is fetched again because the handle holds a copy of the old shape, which does not
    // follow the button.
    ASSERT_NE(win::GetWindowRgn(b.hWnd(), rgn), 0);
    EXPECT_TRUE(win::PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(win::PtInRegion(rgn, W - 1, 0));
    // On the rounded right side the inner corner pixel still has the border colour; on the squared
    // left side it must not.
    EXPECT_EQ(px(b, W - 2, 1), 0xE2A981u);
    EXPECT_NE(px(b, 1, 1), 0xE2A981u);
    win::DeleteObject(rgn);
}

// Follows the look and the event log together through hover, press, release and leaving, then
// through a right click, a release outside and a double click.
TEST_F(ButtonForm, HoverPressReleaseAndClickInOrder) {
    auto form = show();
    USButton& b = button(*form, 2);
    Log log;
    record(b, log);
    win::POINT p = t::screen_point(b.hWnd(), 20, 10);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Over);
    // A second move inside the button must not raise MouseEnter again; the log checked further
    // down would show it.
    t::move_mouse(p.x + 2, p.y);
    t::pump();
    // The Over look uses the Over stops.
    EXPECT_EQ(px(b, 5, 1), rgb(gradient_rows(0xFDF5E8, 0xFCF1DC, 50, 0, 25)[1]));
    t::press(p.x + 2, p.y);
    t::pump();
    // Row 1 is the first row under the border, so its colour shows which pair of stops was used.
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Down);
    EXPECT_EQ(px(b, 5, 1), rgb(gradient_rows(0xFBF0DD, 0xF7E8CA, 50, 0, 25)[1]));
    t::release(p.x + 2, p.y);
    t::pump();
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Over);
    t::move_mouse(p.x + 400, p.y + 300);
    t::pump();
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Normal);
    // Click comes after MouseUp, and MouseEnter before the first MouseMove. Moving away adds only
    // MouseExit, since the last move falls outside the button.
    EXPECT_EQ(log, (Log{"MouseEnter", "MouseMove", "MouseDown 1", "MouseUp 1", "Click", "MouseExit"}));
    // A right click raises MouseDown only and keeps the look.
    log.clear();
    t::click(p.x, p.y, display::Button::Right);
    t::pump();
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseDown 2"), 1);
    // Click belongs to the left button; a right press is still reported with its own number.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 0);
    // Pressed, dragged off and released outside: no Click.
    t::move_mouse(p.x + 400, p.y + 300);
    t::pump();
    log.clear();
    t::move_mouse(p.x, p.y);
    t::press(p.x, p.y);
    t::move_mouse(p.x + 400, p.y);
    t::release(p.x + 400, p.y);
    t::pump();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 0);
    // The release happens outside, yet the button still gets its MouseUp: the mouse stays with it
    // from press to release.
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseUp 1"), 1);
    // A quick double click where the pointer rests.
    t::move_mouse(p.x, p.y);
    t::pump();
    log.clear();
    t::click(p.x, p.y);
    // Nothing is pumped between the two clicks, and both fall on the same point, so the second
    // press counts as a double click.
    t::click(p.x, p.y);
    t::pump();
    // The second press is the double click: no second Click, so a quick double click on a
    // save button saves once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DblClick"), 1);
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Over);
}

// Goes through the ways a click can be refused or changed: locked, set by Value, in check-box
// mode, and disabled. The click counter stays connected throughout.
TEST_F(ButtonForm, LockedCheckBoxModeAndValue) {
    auto form = show();
    USButton& b = button(*form, 2);
    int clicks = 0;
    b.Click.connect([&] { ++clicks; });
    win::POINT p = t::screen_point(b.hWnd(), 20, 10);
    b.Locked(true);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 0);
    b.Locked(false);
    // Value = True on a push button clicks it once and reads False again.
    b.Value(true);
    // The count covers both parts: the locked click added nothing and the assignment added one.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.Value());
    // A toggle: each click flips Value before Click.
    b.CheckBoxMode(true);
    // Value is read inside the handler, which shows that it had already changed when Click was
    // raised and not only afterwards.
    bool seen = false;
    b.Click.connect([&] { seen = b.Value(); });
    p = t::screen_point(b.hWnd(), 40, 12);  // not where the last click was: no double click
    t::click(p.x, p.y);
    t::pump();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(b.Value());
    // The checked look: ShadeColor(white, -0.1) down to #97C7F0.
    t::move_mouse(p.x + 400, p.y + 300);
    // The pointer has to leave first, or the Over look would be painted in place of the checked
    // one.
    t::pump();
    EXPECT_EQ(px(b, 5, 1), rgb(gradient_rows(pelisk::button_paint::ShadeColor(0xFFFFFF, -0.1f), 0xF0C797, 50, 0, 24)[1]));
    b.CheckBoxMode(false);
    // Leaving check-box mode clears Value, so a push button does not stay checked.
    EXPECT_FALSE(b.Value());
    // Disabled: state 3, the disabled stops, no click.
    b.Enabled(false);
    EXPECT_EQ(b.current_state(), pelisk::ButtonVisualState::Disabled);
    EXPECT_EQ(px(b, 5, 5), 0xD8E9ECu);
    // The count so far is kept because the toggle click above was counted too; only the change
    // matters here.
    int before = clicks;
    p = t::screen_point(b.hWnd(), 60, 8);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, before);
}

// Records all three buttons at once, so a key that reaches the wrong one shows up in that button's
// log.
TEST_F(ButtonForm, SpaceEnterEscapeAndTab) {
    auto form = show();
    USButton& b0 = button(*form, 0);
    USButton& b1 = button(*form, 1);
    USButton& b2 = button(*form, 2);
    Log l0, l1, l2;
    record(b0, l0);
    record(b1, l1);
    record(b2, l2);
    b2.SetFocus();
    t::pump();
    // Space: pressed look while held, Click on release, then KeyUp.
    t::key_down(win::VK_SPACE);
    t::pump();
    // The key is still down here, so the pressed look comes from the key alone; the pointer has
    // not been used.
    EXPECT_EQ(b2.current_state(), pelisk::ButtonVisualState::Down);
    t::key_up(win::VK_SPACE);
    t::pump();
    // The space bar clicks on release, and the order is fixed: Click comes before KeyUp.
    EXPECT_EQ(l2, (Log{"KeyDown 32", "Click", "KeyUp 32"}));
    // Another key while Space is down cancels the click.
    l2.clear();
    t::key_down(win::VK_SPACE);
    // A whole stroke of another key falls between the press and the release of Space.
    key('A');
    t::key_up(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(std::count(l2.begin(), l2.end(), "Click"), 0);
    // Enter presses the default button, Escape the cancel button; a button with the focus
    // takes Enter itself.
    l2.clear();
    key(win::VK_RETURN);
    // The third button has the focus and is not the default one, so this Click shows that a
    // focused button takes Enter before the default button does.
    EXPECT_EQ(std::count(l2.begin(), l2.end(), "Click"), 1);
    // With the focus on a control that is not a button, Enter and Escape go to the form's default
    // and cancel buttons.
    form->controls().Item("picFoco").SetFocus();
    t::pump();
    key(win::VK_RETURN);
    key(win::VK_ESCAPE);
    EXPECT_EQ(std::count(l0.begin(), l0.end(), "Click"), 1);
    EXPECT_EQ(std::count(l1.begin(), l1.end(), "Click"), 1);
    // Tab walks the tab order; the arrow keys move the focus too and raise no KeyDown.
    b0.SetFocus();
    t::pump();
    key(win::VK_TAB);
    EXPECT_EQ(focused_name(), "USBtn(1)");
    key(win::VK_TAB);
    EXPECT_EQ(focused_name(), "USBtn(2)");
    l2.clear();
    key(win::VK_LEFT);
    t::pump();
    EXPECT_EQ(focused_name(), "USBtn(1)");
    key(win::VK_DOWN);
    t::pump();
    EXPECT_EQ(focused_name(), "USBtn(2)");
    // rfind with position 0 asks whether the entry starts with the text. VK_LEFT is 37, so an
    // arrow key that got through would read "KeyDown 37".
    for (auto& e : l2) EXPECT_NE(e.rfind("KeyDown 3", 0), 0u) << e;
    // A check-box button takes no Enter.
    b0.CheckBoxMode(true);
    form->controls().Item("picFoco").SetFocus();
    t::pump();
    // The log is emptied after the focus has moved, so that only what Enter causes is left to
    // check.
    l0.clear();
    key(win::VK_RETURN);
    EXPECT_TRUE(l0.empty());
}

// Writes a button's properties to a bag, loads a second button from it and writes that one as
// well, so both directions and the stored key names are covered.
TEST_F(ButtonForm, PropertiesRoundTripWithTheirKeysAndDefaults) {
    auto form = show();
    USButton& b = button(*form, 2);
    // The bag starts empty, so each entry in it was written because the value differs from a new
    // button's.
    com::PropertyBag fresh;
    b.write_properties(fresh);
    // A loaded button with nothing changed writes only what differs from new: its caption.
    for (auto& [k, v] : fresh.entries())
        if (k != "Caption") ADD_FAILURE() << "unexpected key " << k;

    b.GradientColors(pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    b.BorderColor(0x123456);
    b.Caption("Sa&ve");
    EXPECT_EQ(b.AccessKeys(), "v");
    // Sets the same property by name, the way late-bound code does. It must do as much as the C++
    // setter, the access key included.
    com::let_property(b, "Caption", vb::Variant(std::string("&Gravar")));
    EXPECT_EQ(b.AccessKeys(), "g");  // the late-bound let takes the access key too
    b.Caption("Sa&ve");
    b.ToolTipDescription("Grava o registro");
    b.Locked(true);
    b.CheckBoxMode(true);
    // Check-box mode has to be on by now: on a push button this would only click and read False
    // again.
    b.Value(true);
    b.PictureOpacity(50);
    b.PictureSizeX(24);
    b.CaptionDistance(3);
    b.Alignment(pelisk::ENUM_ALIGNMENTS::To_Left_Justify);
    b.HandPointer(false);
    com::PropertyBag bag;
    b.write_properties(bag);
    EXPECT_EQ(bag.ReadProperty("GradientColors").to_int32(), 1);
    EXPECT_EQ(bag.ReadProperty("BorderColor").to_int32(), 0x123456);
    EXPECT_EQ(bag.ReadProperty("CheckBox").to_bool(), true);
    EXPECT_EQ(bag.ReadProperty("Value").to_bool(), true);
    // Opacity is set in percent but stored as a fraction, so 50 is written as 0.5.
    EXPECT_FLOAT_EQ(bag.ReadProperty("PicOpacity").to_single(), 0.5f);
    // PictureSizeX is stored as the height, under PicSizeH.
    EXPECT_EQ(bag.ReadProperty("PicSizeH").to_int32(), 24);
    EXPECT_EQ(bag.ReadProperty("HandPointer").to_bool(), false);
    // Changing colours one by one does not touch Theme or the stops left alone, so those keys stay
    // out of the bag.
    EXPECT_FALSE(bag.contains("Theme"));
    EXPECT_FALSE(bag.contains("GradientColor1"));

    // The button's own write holds no position, so one is added by hand for the load. The same
    // four keys are skipped in the comparison below.
    bag.put("Left", 0);
    bag.put("Top", 1500);
    bag.put("Width", 1500);
    bag.put("Height", 375);
    USButton& copy = static_cast<USButton&>(form->controls().load("USButton", "Copia", -1, nullptr, bag));
    EXPECT_EQ(copy.GradientColors(), pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    EXPECT_EQ(copy.BorderColor(), 0x123456u);
    EXPECT_EQ(copy.Caption(), "Sa&ve");
    EXPECT_EQ(copy.AccessKeys(), "v");
    EXPECT_EQ(copy.ToolTipDescription(), "Grava o registro");
    EXPECT_TRUE(copy.Locked());
    EXPECT_TRUE(copy.CheckBoxMode());
    EXPECT_TRUE(copy.Value());
    EXPECT_EQ(copy.PictureOpacity(), 50);
    EXPECT_EQ(copy.PictureSizeX(), 24);
    EXPECT_EQ(copy.CaptionDistance(), 3);
    EXPECT_EQ(copy.Alignment(), pelisk::ENUM_ALIGNMENTS::To_Left_Justify);
    EXPECT_FALSE(copy.HandPointer());
    com::PropertyBag again;
    copy.write_properties(again);
    // Runs over the first bag only: each stored key must come back with an equal value, but a key
    // found only in the second bag would not be noticed.
    for (auto& [k, v] : bag.entries()) {
        if (k == "Left" || k == "Top" || k == "Width" || k == "Height") continue;
        EXPECT_TRUE(again.contains(k)) << k;
        EXPECT_TRUE(com::property_values_equal(again.ReadProperty(k), v)) << k;
    }
    // A disabled button stores State 3 and loads disabled.
    copy.Enabled(false);
    com::PropertyBag off;
    copy.write_properties(off);
    EXPECT_EQ(off.ReadProperty("State").to_int32(), 3);
    EXPECT_EQ(off.ReadProperty("Enabled").to_bool(), false);
}

TEST_F(ButtonForm, FormSavedAndLoadedAgainKeepsTheButtons) {
    auto form = show();
    // A colour changed at run time shows that saving takes the live value, not the text the form
    // was loaded from.
    button(*form, 1).ForeColorOver(0x0000FF);
    std::string saved = (dir_ / "Saved.form").string();
    vb::save_form_file(*form, saved);
    auto again = com::make_ref<vb::Form>();
    again->form_file(saved);
    // Load without Show is enough to create the controls and read their properties.
    again->Load();
    EXPECT_EQ(button(*again, 1).ForeColorOver(), 0x0000FFu);
    EXPECT_EQ(button(*again, 1).GradientColors(), pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    EXPECT_EQ(button(*again, 0).Caption(), "&Salvar");
    again->Unload();
}

// A value that cannot be read must stop the load with an error that leads to the place in the
// file.
TEST_F(ButtonForm, BadValueNamesFileControlAndProperty) {
    std::string text = three_buttons;
    // 18 is the length of the text replaced. Only the second button has this line, so the error
    // must name USBtn(1).
    text.replace(text.find("GradientColors = 1"), 18, "GradientColors = \"muitas\"");
    auto form = com::make_ref<vb::Form>();
    form->form_file(write("FRuim.form", text));
    try {
        form->Load();
        FAIL() << "loaded";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("FRuim.form"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("USBtn(1)"), std::string::npos) << e.description();
        EXPECT_NE(e.description().find("GradientColors"), std::string::npos) << e.description();
    }
    // After the error the form must not count as loaded, even though some of its controls came
    // before the bad line.
    EXPECT_FALSE(form->loaded());
}

TEST_F(ButtonForm, ThemeAppliesItsPresetAndResizeKeepsTheMinimum) {
    auto form = show();
    USButton& b = button(*form, 1);
    // The button was loaded with Office Blue values, so the Windows 8 preset has to overwrite
    // stored ones.
    b.Theme(pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(b.ButtonShape(), pelisk::ENUM_BUTTON_SHAPES::Cut_Sides);
    EXPECT_EQ(b.GradientColor1(), 0xFFFBF7u);
    b.BorderColor(0x010203);
    // 5 has no preset: the number is kept and reads back, but the border colour set just before
    // stays.
    b.Theme(static_cast<pelisk::ENUM_THEME>(5));
    EXPECT_EQ(b.BorderColor(), 0x010203u);
    EXPECT_EQ(static_cast<int>(b.Theme()), 5);
    b.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(b.BorderColor(), 0x808080u);
    // By dispatch, as the form frame's theme walk sets it.
    com::let_property(b, "Theme", 0);
    // Theme 0 is Office Blue, so its border colour must replace the silver one.
    EXPECT_EQ(b.BorderColor(), 0xE2A981u);
    // 10 x 40 pixels becomes 15 x 40.
    b.set_bounds({0, 0, 10, 40});
    t::pump();
    // Only the side that is too short is raised to 15; the other keeps its 40 pixels. The second
    // call checks the same for the height.
    EXPECT_EQ(b.bounds().right - b.bounds().left, 15);
    EXPECT_EQ(b.bounds().bottom - b.bounds().top, 40);
    b.set_bounds({0, 0, 40, 9});
    EXPECT_EQ(b.bounds().bottom - b.bounds().top, 15);
}

TEST_F(ButtonForm, FocusFromAnotherWindowDrawsTheDottedFocusRectangle) {
    auto form = show();
    USButton& b = button(*form, 2);
    // The focus is put elsewhere first, so that the button really gains it in the next step.
    form->controls().Item("picFoco").SetFocus();
    t::pump();
    b.SetFocus();
    t::pump();
    const int W = 100, H = 25;
    auto rows = gradient_rows(0xFFFBF7, 0xF6EAE0, 50, 0, H);
    // The rectangle (2, 2, W-2, H-2), every other pixel inverted, over the gradient; the
    // border and the caption come after it.
    int inverted = 0, kept = 0;
    for (int x = 2; x < W - 2; ++x) {
        // Row 2 is the top edge of the rectangle. XOR with 0xFFFFFF gives the inverted gradient
        // colour, so each pixel must be either that or the plain colour.
        win::COLORREF c = px(b, x, 2);
        if (c == (rgb(rows[2]) ^ 0xFFFFFFu)) ++inverted;
        else if (c == rgb(rows[2])) ++kept;
    }
    // Columns 2 to 97 make 96 pixels, and the sum leaves no room for a third colour.
    EXPECT_EQ(inverted + kept, W - 4);
    // Each kind must have at least 47 of the 96, one less than half, so the test does not depend
    // on which pixel the pattern starts with.
    EXPECT_GE(inverted, (W - 4) / 2 - 1);
    EXPECT_GE(kept, (W - 4) / 2 - 1);
    EXPECT_EQ(px(b, 1, 2), rgb(rows[2]));  // outside the rectangle
    // The focus leaving takes the rectangle away.
    form->controls().Item("picFoco").SetFocus();
    t::pump();
    for (int x = 2; x < 10; ++x) EXPECT_EQ(px(b, x, 2), rgb(rows[2])) << x;
}

// The default look goes to the focused button and returns to the form's default button when that
// focus is lost. The look and what Enter does must agree.
TEST_F(ButtonForm, AButtonDisabledWhileFocusedNoLongerStandsInForTheDefault) {
    auto form = show();
    USButton& b0 = button(*form, 0);
    USButton& b2 = button(*form, 2);
    Log l0, l2;
    record(b0, l0);
    record(b2, l2);
    form->controls().Item("picFoco").SetFocus();
    t::pump();
    b2.SetFocus();
    t::pump();
    // Starting point: the focused button has the look and the real default button has given it up.
    ASSERT_TRUE(b2.default_look());
    EXPECT_FALSE(b0.default_look());
    // Disabling takes the focus away; enabling does not give it back.
    b2.Enabled(false);
    t::pump();
    b2.Enabled(true);
    t::pump();
    // Enabling alone does not bring the focus back, so no control has it.
    EXPECT_EQ(focused_name(), "");
    EXPECT_FALSE(b2.default_look());
    EXPECT_TRUE(b0.default_look());
    // No dotted rectangle on the button that lost the focus.
    auto rows = gradient_rows(0xFFFBF7, 0xF6EAE0, 50, 0, 25);
    for (int x = 2; x < 20; ++x) EXPECT_EQ(px(b2, x, 2), rgb(rows[2])) << x;
    // Enter presses the button that looks like the default.
    key(win::VK_RETURN);
    // Enter follows the look: the form's default button is clicked, and the button that was
    // disabled for a moment is not.
    EXPECT_EQ(std::count(l0.begin(), l0.end(), "Click"), 1);
    EXPECT_EQ(std::count(l2.begin(), l2.end(), "Click"), 0);
    // Focus on another window of the program keeps the look where the focus comes back to.
    b2.SetFocus();
    t::pump();
    ASSERT_TRUE(b2.default_look());
    // A second form with a control of its own to take the focus; TearDown unloads it with the
    // rest.
    auto other = com::make_ref<vb::Form>();
    other->form_file(write("FOutro.form", "PeliskForm 1\nBegin Form FOutro\n    Caption = \"Outro\"\n"
                                          "    ClientWidth = 1500\n    ClientHeight = 900\n"
                                          "    Begin PictureBox picOutro\n        TabIndex = 0\n    End\nEnd\n"));
    other->Show();
    t::pump();
    other->controls().Item("picOutro").SetFocus();
    t::pump();
    // Unlike disabling, moving to another form leaves the look where it was, since the first form
    // gets its focus back there.
    EXPECT_TRUE(b2.default_look());
    EXPECT_FALSE(b0.default_look());
}

TEST_F(ButtonForm, APictureIsDrawnWithItsMaskColourLeftOutAndFadedWhenDisabled) {
    auto form = show();
    USButton& b = button(*form, 2);
    // 16 x 16 red with a 4 x 4 square in the mask colour (#C0C0C0) in its middle.
    std::vector<std::uint32_t> pixels(256, 0xFF0000u);
    // Rows and columns 6 to 9 get the mask colour. The pixels are stored row by row, so (x, y)
    // lies at y * 16 + x.
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) pixels[static_cast<std::size_t>(y * 16 + x)] = 0xC0C0C0u;
    b.Picture(com::Picture::from_pixels(16, 16, pixels.data()));
    win::RECT pr = b.picture_rect();
    win::RECT cr = b.caption_rect();
    EXPECT_EQ(pr.right - pr.left, 16);
    // Centred in the height: (25 - 16) / 2 gives 4, with the odd pixel left below.
    EXPECT_EQ(pr.top, (25 - 16) / 2);
    EXPECT_EQ(cr.left, pr.right + 2);  // left of the caption, 2 pixels apart
    // Picture and caption are centred as one block, so the space left of the picture is half of
    // what the block leaves free.
    EXPECT_EQ((100 - (cr.right - pr.left)) / 2, pr.left);
    auto rows = gradient_rows(0xFFFBF7, 0xF6EAE0, 50, 0, 25);
    // The source pixel 0xFF0000 has red in the high byte while a COLORREF has it in the low one,
    // so it is compared through win::RGB.
    EXPECT_EQ(px(b, pr.left + 1, pr.top + 1), win::RGB(255, 0, 0));
    // Offset 7 lies in the masked square, so the gradient row behind the picture must show
    // through.
    EXPECT_EQ(px(b, pr.left + 7, pr.top + 7), rgb(rows[static_cast<std::size_t>(pr.top + 7)]));
    // Disabled: 20 percent of the picture over the disabled gradient.
    b.Enabled(false);
    EXPECT_EQ(px(b, pr.left + 1, pr.top + 1),
              rgb(pelisk::button_paint::BlendPixel(0xD8E9EC, static_cast<std::int32_t>(win::RGB(255, 0, 0)), 0.2f)));
    // The fading belongs to the drawing of a disabled button; the property keeps the value the
    // user set.
    EXPECT_EQ(b.PictureOpacity(), 100);
    // Without the mask the whole picture is opaque.
    b.Enabled(true);
    // With the mask off, the same pixel shows the grey that was left out before.
    b.UseMaskColor(false);
    EXPECT_EQ(px(b, pr.left + 7, pr.top + 7), 0xC0C0C0u);
}

TEST_F(ButtonForm, TooltipIsBuiltOnlyWithADescription) {
    auto form = show();
    USButton& b = button(*form, 2);
    // The tooltip object exists from the start, but its window is only made once there is a
    // description; a title alone does not make one.
    ASSERT_TRUE(b.tooltip());
    EXPECT_FALSE(win::IsWindow(b.tooltip()->hwnd()));
    b.ToolTipTitle("Ajuda");
    EXPECT_FALSE(win::IsWindow(b.tooltip()->hwnd()));
    b.ToolTipDescription("Abre a ajuda do cadastro");
    ASSERT_TRUE(win::IsWindow(b.tooltip()->hwnd()));
    EXPECT_EQ(b.tooltip()->TipText(), "Abre a ajuda do cadastro");
    // The title set before the window existed was kept and is used when the window is built.
    EXPECT_EQ(b.tooltip()->Title(), "Ajuda");
    EXPECT_EQ(b.tooltip()->Style(), pelisk::ENUM_TOOLTIP_STYLE::ToolTip_Balloon);
    // Any tooltip property builds it again.
    win::HWND first = b.tooltip()->hwnd();
    b.ToolDelayTime(100);
    // A different window handle shows that the tooltip was built anew and not changed in place.
    EXPECT_NE(b.tooltip()->hwnd(), first);
    EXPECT_EQ(b.tooltip()->DelayTime(), 100);
    // A late-bound let as well.
    win::HWND second = b.tooltip()->hwnd();
    com::let_property(b, "ToolTipTitle", vb::Variant(std::string("Mais ajuda")));
    EXPECT_NE(b.tooltip()->hwnd(), second);
    EXPECT_EQ(b.tooltip()->Title(), "Mais ajuda");
    // The object outlives its window, so it can still be asked for the handle afterwards.
    b.DestroyToolTip();
    EXPECT_FALSE(win::IsWindow(b.tooltip()->hwnd()));
}

TEST_F(ButtonForm, MousePointerHandPointerAndPaintsOnlyOnChange) {
    auto form = show();
    USButton& b = button(*form, 2);
    EXPECT_TRUE(b.HandPointer());
    // Choosing a pointer by number switches the hand off, so the two settings cannot both hold.
    b.MousePointer(2);
    EXPECT_FALSE(b.HandPointer());
    EXPECT_EQ(b.MousePointer(), 2);
    EXPECT_FALSE(b.MouseIcon());
    // A number that is out of range is refused with an error.
    EXPECT_THROW(b.MousePointer(70000), vb::Error);
    // Two redraws of the same state without force paint once.
    int before = b.paint_count();
    b.ForeColorOver(0xFF);  // stored only
    b.ShowFocusRect(false);
    // Neither change shows on an enabled button at rest without the focus, so nothing is painted
    // again.
    EXPECT_EQ(b.paint_count(), before);
    b.ForeColorDisabled(0x00FF00);
    // This setter does repaint, and exactly once, although the button is enabled and the disabled
    // colour is not on show.
    EXPECT_EQ(b.paint_count(), before + 1);
}

// Handlers here take away the button that is raising the event, so the code that follows the event
// in the button must cope with its control being gone.
TEST_F(ButtonForm, RemovedInsideItsOwnEventsDoesNotCrash) {
    auto form = show();
    USButton& b0 = button(*form, 0);
    // Removal happens on MouseDown, before the release has been handled, so the rest of the click
    // meets a button that is no longer on the form.
    b0.MouseDown.connect([&](std::int16_t&, std::int16_t&, float&, float&) { form->controls().remove(b0); });
    win::POINT p = t::screen_point(b0.hWnd(), 20, 10);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->controls().find("USBtn", 0), nullptr);
    USButton& b1 = button(*form, 1);
    // Here the button goes in Click, at the end of the mouse sequence, instead of in its middle.
    b1.Click.connect([&] { form->controls().remove(b1); });
    p = t::screen_point(b1.hWnd(), 20, 10);
    t::move_mouse(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(form->controls().find("USBtn", 1), nullptr);
    USButton& b2 = button(*form, 2);
    // The whole form is unloaded from a Click that the space bar raises, so the key handling has
    // to survive it as well.
    b2.Click.connect([&] { form->Unload(); });
    b2.SetFocus();
    key(win::VK_SPACE);
    EXPECT_FALSE(form->loaded());
}

// Uses the shared form-file fixture, which needs only the class registration from here and
// supplies loading and the comparison with kept files.
class SavedButtonForm : public form_testing::FormFileTest {
protected:
    void register_classes() override { USButton::register_class(); }
};

// One button as a new one stores it, beside one to set.
const char* const two_buttons = R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 6000
    ClientHeight = 3000
    BorderStyle = 0
    Begin USButton btnPadrao
        Left = 150
        Top = 150
        Width = 1500
        Height = 450
    End
    Begin USButton btnValores
        Left = 1800
        Top = 150
        Width = 1500
        Height = 450
    End
End
)";

// One button as a new one stores it, one with every stored property set late-bound: the form
// (and its side file) byte for byte as kept.
TEST_F(SavedButtonForm, ASavedFormKeepsItsBytes) {
    auto form = load(two_buttons);
    vb::Control& b = form->controls().Item("btnValores");
    pelisk::c32bppDIB red;
    // Two by two pixels keep the stored picture small; all are opaque, so the PNG has one plain
    // colour.
    ASSERT_TRUE(red.InitializeDIB(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) red.SetPixel(x, y, 0x0000FF, 255);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(red, png));
    // Assigned by name, as the other values below, so the test goes through the property table and
    // not the C++ setters.
    com::let_property(b, "Picture32Dib", vb::Variant(vb::ByteArray(png.begin(), png.end())));
    auto picture = [](std::uint32_t colour) {
        return vb::Variant(com::Picture::from_pixels(2, 2, std::vector<std::uint32_t>(4, colour).data()));
    };
    // The picture first: the state pictures go to it while it has none.
    com::set_property(b, "Picture", picture(0x0000FF));
    // Each picture has its own colour, so one stored under another's key would change the saved
    // bytes.
    com::set_property(b, "PictureOn", picture(0x00FF00));
    com::set_property(b, "PictureOver", picture(0xFF0000));
    com::set_property(b, "PictureToChange", picture(0x00FFFF));
    com::set_property(b, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    // The theme first: it sets the colours that follow.
    std::vector<std::pair<std::string, vb::Variant>> values = {
        {"Theme", 1}, {"GradientColors", 1}, {"ToolTipBackColor", 0x010203}, {"ToolTipForeColor", 0x020304},
        {"ToolTipIcon", 1}, {"ToolTipCentered", true}, {"ToolTipVisibleTime", 4000}, {"ToolDelayTime", 400},
        {"ToolTipStyle", 0}, {"ToolTipTitle", "Título"}, {"ToolTipDescription", "Descrição"},
    };
    const char* colours[] = {"BorderColor", "BorderColorOver", "BorderColorDown", "BorderColorDisabled",
                             "GradientColorDown1", "GradientColorDown2", "GradientColorDown3", "GradientColorDown4",
                             "GradientColorOver1", "GradientColorOver2", "GradientColorOver3", "GradientColorOver4",
                             "GradientColor1", "GradientColor2", "GradientColor3", "GradientColor4",
                             "GradientColorDisabled1", "GradientColorDisabled2", "GradientColorDisabled3",
                             "GradientColorDisabled4"};
    std::int32_t colour = 0x100000;
    // Each name gets a colour of its own, from 0x110101 up to 0x241414 for the twentieth, so two
    // mixed-up keys cannot cancel out.
    for (const char* name : colours) values.emplace_back(name, colour += 0x010101);
    // The order matters: CheckBoxMode must come before Value, which a push button would not keep,
    // and PictureSize before PictureSizeX and PictureSizeY, since it may set both sizes itself.
    // These follow the theme, so the preset cannot overwrite them.
    const std::pair<std::string, vb::Variant> rest[] = {
        {"BackColor", 0x304050}, {"ButtonShape", 1}, {"Caption", "&Gravar"}, {"CheckBoxMode", true},
        {"Value", true}, {"Locked", true}, {"ForeColor", 0x405060}, {"ForeColorDown", 0x506070},
        {"ForeColorOver", 0x607080}, {"ForeColorDisabled", 0x708090}, {"HandPointer", false},
        {"MaskColor", 0x8090A0}, {"PictureAlignment", 2}, {"PictureOpacity", 50},
        {"PictureSize", 1}, {"PictureSizeX", 24}, {"PictureSizeY", 20}, {"ShowFocusRect", false},
        {"ShowFocusRectDown", true}, {"UseMaskColor", false}, {"Alignment", 2}, {"CaptionDistance", 3},
        {"Enabled", false},
    };
    values.insert(values.end(), std::begin(rest), std::end(rest));
    // Sets them in list order through late binding; a sorted container would lose the order the
    // values depend on.
    for (const auto& [name, value] : values) com::let_property(b, name, value);
    // Without the hand pointer, a cursor of the user's own.
    com::set_property(b, "MouseIcon", picture(0xFFFF00));
    // HandPointer was set to False in the list above, so this number and the icon are what gets
    // stored.
    com::let_property(b, "MousePointer", 2);
    expect_saved_as(*form, "pelisk2012/buttons/testdata/USButton_saved.form");
}

// Every stored key of the table, set away from its default, is written and read back alike
// (Enabled among them: false).
TEST_F(SavedButtonForm, EveryStoredKeyRoundTrips) {
    auto form = load(two_buttons);
    // Values are written from one button and read into the other, which still has its defaults, so
    // a key that is not read back shows as a difference.
    com::testing::expect_round_trip<USButton>(
        USButton::properties(), static_cast<USButton&>(form->controls().Item("btnValores")),
        static_cast<USButton&>(form->controls().Item("btnPadrao")),
        [](USButton& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USButton& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); },
        // A disabled button reads back in the disabled state, whatever state it was saved in.
        {{"State", vb::Variant(3)}});
}

// The C++ setters that are their rows' store, notify and draw as the late-bound lets do.
TEST_F(SavedButtonForm, SettersFollowTheirRows) {
    auto form = load(two_buttons);
    using com::testing::setter;
    using T = USButton;
    // Listed are setters that only store, notify and draw. Those that do more stay out, such as
    // PictureOpacity, which limits its value, and PictureSizeX, which also changes PictureSize.
    // Font is given a value of its own to set.
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), static_cast<T&>(form->controls().Item("btnValores")),
        {setter<T>("Theme", &T::Theme), setter<T>("GradientColors", &T::GradientColors),
         setter<T>("BorderColor", &T::BorderColor), setter<T>("GradientColor2", &T::GradientColor2),
         setter<T>("Locked", &T::Locked), setter<T>("ButtonShape", &T::ButtonShape), setter<T>("Font", &T::Font),
         setter<T>("ForeColorDown", &T::ForeColorDown), setter<T>("ForeColorOver", &T::ForeColorOver),
         setter<T>("ForeColorDisabled", &T::ForeColorDisabled), setter<T>("ShowFocusRect", &T::ShowFocusRect),
         setter<T>("ShowFocusRectDown", &T::ShowFocusRectDown), setter<T>("UseMaskColor", &T::UseMaskColor),
         setter<T>("Alignment", &T::Alignment), setter<T>("CaptionDistance", &T::CaptionDistance),
         setter<T>("PictureAlignment", &T::PictureAlignment), setter<T>("ToolTipBackColor", &T::ToolTipBackColor),
         setter<T>("ToolTipForeColor", &T::ToolTipForeColor), setter<T>("ToolTipIcon", &T::ToolTipIcon),
         setter<T>("ToolTipCentered", &T::ToolTipCentered), setter<T>("ToolTipVisibleTime", &T::ToolTipVisibleTime),
         setter<T>("ToolDelayTime", &T::ToolDelayTime), setter<T>("ToolTipStyle", &T::ToolTipStyle),
         setter<T>("ToolTipTitle", &T::ToolTipTitle), setter<T>("ToolTipDescription", &T::ToolTipDescription),
         setter<T>("BackColor", &T::BackColor), setter<T>("Caption", &T::Caption),
         setter<T>("ForeColor", &T::ForeColor)},
        {{"Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))}});
}

}  // namespace
