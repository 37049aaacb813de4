/*
 * Drives a status bar loaded from a small form description and checks it from outside: pixels read
 * from its window, panel rectangles, raised events and the parent window of a hosted control. One
 * fixture shows a form with the bar alone; the other adds a USForm so that gripper presses have a
 * window to size. Some tests call the bar's handlers directly, others send simulated mouse and key
 * input and pump messages. Nearly all expected positions rest on a bar of 400 x 27 pixels, so a
 * change to the form text moves them.
 */
#include "pelisk2012/statusbar/USStatusBar.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "pelisk2012/frame/USForm.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;
using pelisk::AddPanelArgs;
using pelisk::ENUM_ALIGNMENTS;
using pelisk::ENUM_SIZE;
using pelisk::ENUM_STATE;
using pelisk::ENUM_THEME;
using pelisk::USStatusBar;

// A bar of 400 x 27 pixels on a twips form, with a picture box that panels may host.
const char* bar_form = R"(PeliskForm 1
Begin Form FStatus
    BorderStyle = 0
    ClientWidth = 9000
    ClientHeight = 3000
    Begin VB.PictureBox picHost
        Left = 300
        Top = 300
        Width = 1500
        Height = 300
    End
    Begin USStatusBar sbBarra
        Left = 0
        Top = 2400
        Width = 6000
        Height = 405
    End
End
)";

// Red goes in the low byte, as a COLORREF keeps it: rgb(255, 0, 0) is 0x0000FF.
constexpr win::COLORREF rgb(int r, int g, int b) { return static_cast<win::COLORREF>(r | (g << 8) | (b << 16)); }
// These are the light and dark line colours under Windows_8, the theme a bar has when its form
// stores none. Office_Blue draws separators in another colour.
constexpr win::COLORREF highlight = rgb(227, 238, 251);
constexpr win::COLORREF shadow = rgb(105, 112, 145);

class StatusBarTest : public form_testing::FormFileTest {
protected:
    // The form text names this class, so it must be registered before show(bar_form) builds the
    // controls.
    void register_classes() override { USStatusBar::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(bar_form);
        // A borrowed pointer: the control belongs to the form, so `form` has to stay alive as long
        // as `bar` is used.
        bar = &static_cast<USStatusBar&>(form->controls().Item("sbBarra"));
    }
    // The call is qualified because USStatusBar declares its own hWnd(), which hides the base one
    // and returns a plain integer instead of a window handle.
    win::COLORREF px(int x, int y) { return t::surface_pixel(bar->vb::Control::hWnd(), x, y); }
    // Moves the real pointer to a client position of the bar. PanelFromCursor and the double-click
    // handler take no coordinates, so this is how a test chooses their panel.
    void point_at(int x, int y) {
        win::POINT p{x, y};
        win::ClientToScreen(bar->vb::Control::hWnd(), &p);
        win::SetCursorPos(p.x, p.y);
    }
    static AddPanelArgs width(std::int32_t w, std::string caption = {}) {
        AddPanelArgs a;
        a.lWidth = w;
        a.sCaption = std::move(caption);
        return a;
    }
    com::Ref<vb::Form> form;
    USStatusBar* bar = nullptr;
};

TEST_F(StatusBarTest, AddPanelDefaultsAndWidths) {
    EXPECT_FALSE(bar->AddPanel());
    const auto& p = bar->panel(1);
    EXPECT_EQ(p.TextFormat, 262148u);
    EXPECT_EQ(p.Width, 40);
    EXPECT_EQ(p.Caption, "");
    EXPECT_EQ(p.ForeColor, 12017457u);
    EXPECT_EQ(p.MaskColor, 16711935u);
    EXPECT_FALSE(p.Icon);
    EXPECT_TRUE(p.Font);  // the container's font
    // AddPanel replaces a width of zero or less by 40, while the PanelWidth setter below stores 0
    // on an existing panel as given.
    bar->AddPanel(width(0));
    bar->AddPanel(width(-5));
    EXPECT_EQ(bar->PanelWidth(2), 40);
    EXPECT_EQ(bar->PanelWidth(3), 40);
    bar->PanelWidth(1, 0);
    EXPECT_EQ(bar->PanelWidth(1), 0);
    AddPanelArgs odd;
    // An alignment outside the handled values gives a new panel format 0, which reads back as left
    // justified. The setter treats such a value differently: it leaves the present format alone,
    // so 262150 survives the 9 below.
    odd.uTextAlign = static_cast<ENUM_ALIGNMENTS>(7);
    bar->AddPanel(odd);
    EXPECT_EQ(bar->panel(4).TextFormat, 0u);
    EXPECT_EQ(bar->PanelAlignment(4), ENUM_ALIGNMENTS::To_Left_Justify);
    bar->PanelAlignment(1, ENUM_ALIGNMENTS::To_Right_Justify);
    EXPECT_EQ(bar->panel(1).TextFormat, 262150u);
    bar->PanelAlignment(1, static_cast<ENUM_ALIGNMENTS>(9));
    EXPECT_EQ(bar->panel(1).TextFormat, 262150u);
}

// Reads clamp the index to the existing panels, and with no panels they return empty values
// instead of failing. Writes clamp only at the low end: an index past the end appends exactly one
// panel, so writing to 9 with two panels creates panel 3, not panels 3 to 9.
TEST_F(StatusBarTest, IndexesClampAndLetsPastTheEndAppend) {
    EXPECT_EQ(bar->PanelCaption(1), "");
    EXPECT_EQ(bar->PanelWidth(1), 0);
    EXPECT_FALSE(bar->PanelIcon(1));
    com::Ref<com::Object> none;
    bar->BoundControl(1, none, ENUM_SIZE::AutoSize);  // no panel: nothing
    EXPECT_EQ(bar->PanelCount(), 0);

    bar->AddPanel(width(40, "um"));
    bar->AddPanel(width(40, "dois"));
    bar->PanelCaption(9, "três");
    ASSERT_EQ(bar->PanelCount(), 3);
    EXPECT_EQ(bar->PanelCaption(0), "um");
    EXPECT_EQ(bar->PanelCaption(9), "três");
    EXPECT_EQ(bar->PanelWidth(3), 40);
    // -4 clamps to panel 1, so this write changes an existing panel and the count stays 3.
    bar->PanelEditable(-4, true);
    EXPECT_TRUE(bar->PanelEditable(1));
    EXPECT_EQ(bar->PanelCount(), 3);
    bar->PanelWidth(10, -3);  // appended through AddPanel: 40
    EXPECT_EQ(bar->PanelWidth(4), 40);

    // Late-bound, as a host calls it.
    com::Args args{vb::Variant(std::int32_t{2})};
    EXPECT_EQ(com::call(*bar, "PanelCaption", args).to_string(), "dois");
    EXPECT_EQ(com::call(*bar, "PanelCount").to_int32(), 4);
    bar->Clear();
    EXPECT_EQ(bar->PanelCount(), 0);
    // With four panels of 40 pixels, x 100 lay inside panel 3. No Refresh is called here, so Clear
    // itself must leave the bare strip on the surface.
    EXPECT_EQ(px(100, 10), rgb(184, 215, 255));
}

TEST_F(StatusBarTest, StripGripperAndSeparators) {
    // 6000 / 15 = 400 and 405 / 15 = 27. These are asserted first because the pixel positions
    // below are worked out from them.
    ASSERT_EQ(bar->ScaleWidth(), 400);
    ASSERT_EQ(bar->ScaleHeight(), 27);
    EXPECT_EQ(px(200, 0), rgb(211, 219, 222));  // the Windows 8 strip's first row
    // Dots: light bottom-right, dark top-left, no top-right corner.
    const int x0 = 379, y0 = 6;
    // The origin is the bar's size less 21: 400 - 21 = 379 and 27 - 21 = 6.
    EXPECT_EQ(px(x0 + 13, y0 + 5), highlight);
    EXPECT_EQ(px(x0 + 11, y0 + 3), shadow);
    EXPECT_EQ(px(x0 + 12, y0 + 4), shadow);
    EXPECT_NE(px(x0 + 13, y0 + 3), shadow);
    EXPECT_NE(px(x0 + 13, y0 + 3), highlight);
    EXPECT_EQ(px(x0 + 3, y0 + 12), shadow);  // the bottom row's leftmost dot
    EXPECT_NE(px(x0 + 3, y0 + 7), shadow);   // no dot above it

    // The panels end at x 48 and at 48 + 50 = 98, which is where separators are looked for: the
    // dark line on the end itself, the light one a pixel to its right.
    bar->AddPanel(width(48));
    bar->AddPanel(width(50));
    // One pair of lines after panel 1, from y 4 up to (not including) y 22.
    EXPECT_EQ(px(48, 4), shadow);
    EXPECT_EQ(px(49, 21), highlight);
    EXPECT_NE(px(48, 22), shadow);
    EXPECT_NE(px(98, 10), shadow);  // none after the last
    bar->ShowLastSeperators(true);
    EXPECT_NE(px(98, 10), shadow);  // only at the next redraw
    bar->Refresh();
    EXPECT_EQ(px(98, 10), shadow);
    // Unlike ShowLastSeperators, this setter takes effect on the surface at once, with no Refresh.
    bar->ShowGripper(false);
    EXPECT_NE(px(x0 + 11, y0 + 3), shadow);

    // For this value the top row shows plain BackColor, yet the separators keep the dark colour of
    // Windows_8.
    bar->Theme(static_cast<ENUM_THEME>(5));
    EXPECT_EQ(px(200, 0), bar->BackColor());
    EXPECT_EQ(px(48, 4), shadow);
    bar->Theme(ENUM_THEME::Office_Blue);
    EXPECT_EQ(px(48, 4), rgb(140, 172, 213));
    EXPECT_EQ(px(200, 1), rgb(254, 254, 254));  // the strip starts one row above the bar
}

TEST_F(StatusBarTest, LayoutClampsAtTheRightLimitAndEmptyAutoSizes) {
    AddPanelArgs empty;
    empty.bAutoSize = true;
    bar->AddPanel(empty);
    bar->AddPanel(width(500));
    bar->AddPanel(width(40));
    // An auto-sized panel with neither caption nor icon has equal left and right edges, but the
    // next panel still starts 20 pixels further on.
    EXPECT_EQ(bar->panel(1).Rect, (win::RECT{6, 4, 6, 22}));
    EXPECT_EQ(bar->panel(2).Rect, (win::RECT{26, 4, 378, 22}));  // ends at 400 - 18, narrowed by 4
    // Left is greater than right here, so PointInRect can match no x and the pointer never finds
    // this panel.
    EXPECT_EQ(bar->panel(3).Rect, (win::RECT{388, 4, 378, 22}));  // starts at 400 - 16, collapsed
}

TEST_F(StatusBarTest, IconsKeepTheirTransparentPartsAlsoInGrey) {
    // A 16 x 16 bitmap: the bar's background colour around a red square.
    const std::uint32_t back = bar->BackColor();
    // Swaps the red and blue bytes, since a COLORREF has red lowest and the picture's pixels have
    // it highest: 0x112233 becomes 0x332211.
    const std::uint32_t back_rgb = ((back & 255) << 16) | (back & 0xFF00) | ((back >> 16) & 255);
    std::uint32_t pixels[256];
    // Rows and columns 4 to 11 are red, so the probe at offset 8 falls inside the square and the
    // one at offset 0 on the background.
    for (int i = 0; i < 256; ++i) pixels[i] = (i / 16 >= 4 && i / 16 < 12 && i % 16 >= 4 && i % 16 < 12) ? 0xFF0000 : back_rgb;
    AddPanelArgs a = width(40);
    a.oIcon = com::Picture::from_pixels(16, 16, pixels);
    bar->AddPanel(a);
    // Panel 1's rectangle moves 2 left: the icon sits at (4, 27 \ 2 - 8).
    const int ix = 4, iy = 5;
    EXPECT_EQ(px(ix + 8, iy + 8), rgb(255, 0, 0));
    // The strip's colour changes from row to row, so the comparison uses a pixel of the same row,
    // far right of the panel. bUseMaskColor is false: it is the BackColor pixels that turn
    // transparent, not lMaskColor.
    EXPECT_EQ(px(ix, iy), px(300, iy));  // the strip shows through
    // The caption area begins 18 pixels after the icon's left edge: 16 for the icon and 2 more.
    EXPECT_EQ(bar->panel(1).Rect.left, 4 + 18);

    AddPanelArgs grey = a;
    grey.bIconState = ENUM_STATE::State_Disabled;
    bar->Clear();
    bar->AddPanel(grey);
    win::COLORREF c = px(ix + 8, iy + 8);
    // Equal red, green and blue mean grey, whatever the exact shade.
    EXPECT_EQ(c & 255, (c >> 8) & 255);
    EXPECT_EQ(c & 255, (c >> 16) & 255);
    EXPECT_NE(c, rgb(255, 0, 0));
    EXPECT_EQ(px(ix, iy), px(300, iy));
    EXPECT_EQ(px(ix + 15, iy + 15), px(300, iy + 15));
}

TEST_F(StatusBarTest, PanelUnderThePointerIncludesEveryEdge) {
    bar->AddPanel(width(48));
    bar->AddPanel(width(50));
    struct Case {
        int x, y, panel;
    };
    // A panel's rectangle runs from its start + 6 to its end - 4: panel 1 covers 6 to 44 and panel
    // 2 covers 48 + 6 = 54 to 98 - 4 = 94. Both edges count as inside, unlike in the Win32
    // PtInRect, which leaves out right and bottom. Points in the gap belong to panel 0.
    const Case cases[] = {{6, 4, 1}, {44, 22, 1}, {45, 10, 0}, {54, 10, 2}, {94, 10, 2}, {95, 10, 0}, {10, 23, 0}, {300, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        point_at(c.x, c.y);
        EXPECT_EQ(bar->PanelFromCursor(), c.panel);
    }
}

TEST_F(StatusBarTest, EditorEnterEscapeFocusLossAndClick) {
    bar->AddPanel(width(60, "antes"));
    AddPanelArgs fixed = width(60, "fixo");
    bar->AddPanel(fixed);
    bar->PanelEditable(1, true);
    std::vector<std::int32_t> dbl;
    auto c = bar->PanelDblClick.connect([&](std::int32_t i) { dbl.push_back(i); });

    point_at(70, 10);  // panel 2: not editable
    bar->UserControl_DblClick();
    // The index follows the double-clicked panel even when that panel is not editable; only the
    // editor stays away.
    EXPECT_EQ(bar->edit_index(), 2);
    EXPECT_TRUE(!bar->editor() || !bar->editor()->Visible());
    point_at(300, 10);
    bar->UserControl_DblClick();
    EXPECT_EQ(bar->edit_index(), 0);

    point_at(10, 10);
    bar->UserControl_DblClick();
    ASSERT_TRUE(bar->editor());
    vb::TextBox& ed = *bar->editor();
    ASSERT_TRUE(ed.Visible());
    EXPECT_EQ(ed.Text(), "antes");
    // The whole caption is selected on opening, so typing replaces it.
    EXPECT_EQ(ed.SelLength(), 5);
    EXPECT_EQ(ed.Height(), 16.0f);  // the bar's pixels, whatever the font
    EXPECT_EQ(ed.Top(), 27 / 2 - 8.0f);
    EXPECT_EQ(ed.Left(), 6.0f);
    // PanelDblClick is raised for a double click outside the panels too, with index 0.
    EXPECT_EQ(dbl, (std::vector<std::int32_t>{2, 0, 1}));

    ed.Text("depois");
    std::int16_t esc = 27, enter = 13, shift = 0;
    // Escape closes the editor and drops the text; Enter, below, closes it and stores the text.
    ed.KeyUp.raise(esc, shift);
    EXPECT_FALSE(ed.Visible());
    EXPECT_EQ(bar->PanelCaption(1), "antes");

    // The pointer still rests at (10, 10), so panel 1 is edited again. The same text box is shown
    // each time, which keeps `ed` valid.
    bar->UserControl_DblClick();
    ed.Text("depois");
    ed.KeyUp.raise(enter, shift);
    EXPECT_FALSE(ed.Visible());
    EXPECT_EQ(bar->PanelCaption(1), "depois");

    bar->UserControl_DblClick();
    ed.Text("foco");
    // Losing the focus stores the text as Enter does.
    ed.LostFocus.raise();
    EXPECT_EQ(bar->PanelCaption(1), "foco");

    bar->UserControl_DblClick();
    ed.Text("clique");
    // A click on the bar discards the edit, so the caption stays at "foco", the value from the
    // step before.
    bar->UserControl_Click();
    EXPECT_FALSE(ed.Visible());
    EXPECT_EQ(bar->PanelCaption(1), "foco");
}

TEST_F(StatusBarTest, RealMouseAndKeysReachTheEventsAndTheEditor) {
    bar->AddPanel(width(60, "antes"));
    bar->AddPanel(width(60, "dois"));
    bar->PanelEditable(1, true);
    std::vector<std::string> seen;
    auto c1 = bar->MouseDown.connect([&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseDown"); });
    auto c2 = bar->PanelMouseDown.connect([&](std::int32_t& i, std::int16_t&, std::int16_t&, float&, float&) {
        seen.push_back("PanelMouseDown " + std::to_string(i));
    });
    auto c3 = bar->MouseUp.connect([&](std::int16_t&, std::int16_t&, float&, float&) { seen.push_back("MouseUp"); });
    auto c4 = bar->Click.connect([&] { seen.push_back("Click"); });
    auto c5 = bar->PanelClick.connect([&](std::int32_t i) { seen.push_back("PanelClick " + std::to_string(i)); });
    win::HWND h = bar->vb::Control::hWnd();
    win::POINT p = t::screen_point(h, 80, 12);
    t::click(p.x, p.y);
    t::pump();
    // The bar's own event comes before the matching panel event, for the press as well as for the
    // click.
    EXPECT_EQ(seen, (std::vector<std::string>{"MouseDown", "PanelMouseDown 2", "MouseUp", "Click", "PanelClick 2"}));

    int dbl = 0;
    auto c6 = bar->DblClick.connect([&] { ++dbl; });
    p = t::screen_point(h, 20, 12);
    t::click(p.x, p.y);
    t::pump();
    // The message pump runs between the two presses, so the second arrives as a double click on
    // panel 1 and opens the editor.
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(dbl, 1);
    ASSERT_TRUE(bar->editor() && bar->editor()->Visible());
    EXPECT_EQ(bar->edit_index(), 1);
    t::type_text("novo");
    t::key_down(13);
    // The release is needed: the editor acts on KeyUp, so the press alone would not be what ends
    // the edit.
    t::key_up(13);
    t::pump();
    EXPECT_FALSE(bar->editor()->Visible());
    EXPECT_EQ(bar->PanelCaption(1), "novo");
}

TEST_F(StatusBarTest, HostedControlsGoBackAndRefusedOnesHide) {
    bar->AddPanel(width(60));
    auto& pic = form->controls().Item("picHost");
    // Remembered before hosting, to prove later that the control returns to this very parent.
    win::HWND home = win::GetParent(pic.hWnd());
    com::Ref<com::Object> obj(&pic);
    bar->BoundControl(1, obj, ENUM_SIZE::Size_None);
    EXPECT_EQ(win::GetParent(pic.hWnd()), bar->vb::Control::hWnd());
    EXPECT_EQ(pic.Left(), 6.0f * 15);  // the narrowed rectangle, in twips
    // The picture box was 300 twips high, 20 pixels; hosting brings it to 16 pixels even with
    // Size_None.
    EXPECT_EQ(pic.Height(), 16.0f * 15);
    EXPECT_TRUE(pic.Visible());
    bar->Clear();
    // Clear has to hand hosted controls back, or they would remain children of the bar with no
    // panel to hold them.
    EXPECT_EQ(win::GetParent(pic.hWnd()), home);

    // The rectangle would run from 0 + 6 = 6 to 8 - 4 = 4, which leaves no width, so the control
    // is hidden instead of shown.
    bar->AddPanel(width(8));  // a panel too narrow: the control's width is 0 twips
    bar->BoundControl(1, obj, ENUM_SIZE::AutoSize);
    EXPECT_FALSE(pic.Visible());
    // BoundControl takes its control by non-const reference, so even "nothing" needs a named
    // variable.
    com::Ref<com::Object> none;
    bar->BoundControl(1, none, ENUM_SIZE::AutoSize);
    EXPECT_EQ(win::GetParent(pic.hWnd()), home);
}

TEST_F(StatusBarTest, StoredKeysRoundTripAndTheHeightStays) {
    bar->ShowGripper(false);
    bar->ShowLastSeperators(true);
    bar->Theme(ENUM_THEME::Office_Silver);
    auto again = reload(*form);
    auto& b = static_cast<USStatusBar&>(again->controls().Item("sbBarra"));
    EXPECT_FALSE(b.ShowGripper());
    // This property was not touched above, so it must come back with its default, true.
    EXPECT_TRUE(b.ShowSeperators());
    EXPECT_TRUE(b.ShowLastSeperators());
    EXPECT_EQ(b.Theme(), ENUM_THEME::Office_Silver);

    bar->Height(2000);
    // The bar refuses the new height and returns to 27 pixels.
    EXPECT_EQ(bar->ScaleHeight(), 27);
    // The square is 15 x 15 in the corner: 400 - 15 = 385 and 27 - 15 = 12. It is kept up to date
    // although ShowGripper is false here.
    EXPECT_EQ(bar->gripper_rect(), (win::RECT{385, 12, 400, 27}));
}

// Every stored property away from its default, set late-bound, beside a new bar that keeps
// them all: the form byte for byte as kept.
TEST_F(StatusBarTest, ASavedFormKeepsItsBytes) {
    const std::pair<const char*, vb::Variant> values[] = {
        {"ShowGripper", false}, {"ShowSeperators", false}, {"ShowLastSeperators", true}, {"Theme", 0},
    };
    // Setting by name goes through the dispatch table, the way a host does it, and not through the
    // typed setters.
    for (const auto& [name, value] : values) com::let_property(*bar, name, value);
    form->controls().Add("USStatusBar", "sbPadrao");
    expect_saved_as(*form, "pelisk2012/statusbar/testdata/USStatusBar_saved.form");
}

TEST_F(StatusBarTest, EveryStoredKeyRoundTripsAndANewBarWritesNone) {
    auto& other = static_cast<USStatusBar&>(form->controls().Add("USStatusBar", "sbVolta"));
    auto write = [](USStatusBar& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); };
    auto read = [](USStatusBar& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); };
    // This check comes first, while `other` still has the values of a new bar; the round trip
    // afterwards uses it as the second bar.
    com::testing::expect_defaults_not_written<USStatusBar>(USStatusBar::properties(), other, write);
    com::testing::expect_round_trip<USStatusBar>(USStatusBar::properties(), *bar, other, write, read);
}

}  // namespace

namespace {

// A form with the library's form frame: a press in the gripper square asks the frame's window
// to size from its bottom-right corner.
const char* framed_form = R"(PeliskForm 1
Begin Form FFramed
    BorderStyle = 0
    ClientWidth = 9000
    ClientHeight = 3000
    Begin USForm Formulario
        Left = 0
        Top = 0
        Width = 6000
        Height = 420
    End
    Begin USStatusBar sbBarra
        Left = 0
        Top = 2400
        Width = 6000
        Height = 405
    End
End
)";

// Both classes appear in framed_form, so both are registered. There is no SetUp here: each test
// shows the form itself.
class FramedStatusBarTest : public form_testing::FormFileTest {
protected:
    void register_classes() override {
        USStatusBar::register_class();
        pelisk::USForm::register_class();
    }
};

TEST_F(FramedStatusBarTest, GripperPressStartsTheFormSizingWithAnyButton) {
    auto form = show(framed_form);
    auto& bar = static_cast<USStatusBar&>(form->controls().Item("sbBarra"));
    bar.ShowGripper(false);  // the square works without the dots
    auto& frame = form->controls().Item("Formulario");
    win::HWND target{static_cast<std::uint32_t>(com::call(frame, "hWnd").to_int32())};
    ASSERT_TRUE(target);
    std::vector<std::pair<win::UINT, win::WPARAM>> seen;
    // Kept to pass other messages on and to put the window procedure back at the end.
    auto old = win::GetWindowLong(target, win::GWL_WNDPROC);
    win::WNDPROC spy = win::MakeWindowProc([&](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (m == win::WM_NCLBUTTONDOWN) {
            seen.emplace_back(m, w);
            // The message is swallowed because default handling would start the modal sizing loop,
            // which waits for mouse input and would hold up the test.
            return 0;
        }
        return win::CallWindowProc(reinterpret_cast<win::WNDPROC>(old), h, m, w, l);
    });
    win::SetWindowLong(target, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(spy));
    std::vector<std::string> order;
    auto c1 = bar.MouseDown.connect([&](std::int16_t&, std::int16_t&, float&, float&) { order.push_back("MouseDown"); });
    auto c2 = bar.PanelMouseDown.connect(
        [&](std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) { order.push_back("PanelMouseDown"); });
    std::int16_t right = 2, shift = 0;
    // 392 lies within 385 to 400 and 20 within 12 to 27, so this press hits the gripper square.
    // Button 2 shows that the left one is not required.
    float x = 392, y = 20;
    bar.UserControl_MouseDown(right, shift, x, y);
    // No messages are pumped before this, so the sizing request must have reached the window by
    // the time the handler returns.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].second, static_cast<win::WPARAM>(win::HTBOTTOMRIGHT));
    EXPECT_EQ(order, (std::vector<std::string>{"MouseDown", "PanelMouseDown"}));
    x = 380;  // outside the 15 x 15 square
    bar.UserControl_MouseDown(right, shift, x, y);
    EXPECT_EQ(seen.size(), 1u);
    // The spy refers to locals of this test, and `form`, declared first, is destroyed after them.
    // Without this the window could still call the spy once `seen` and `old` are gone.
    win::SetWindowLong(target, win::GWL_WNDPROC, old);
}

TEST_F(FramedStatusBarTest, NewInstanceAlignsToTheBottomAndDesignMovesRaiseNothing) {
    auto form = show(framed_form);
    auto& bar = static_cast<USStatusBar&>(form->controls().Add("Pelisk2012.USStatusBar", "sbNovo"));
    EXPECT_EQ(bar.Align(), 2);
    EXPECT_EQ(bar.Theme(), ENUM_THEME::Windows_8);
    EXPECT_TRUE(bar.ShowGripper());
    EXPECT_TRUE(bar.ShowSeperators());
    EXPECT_FALSE(bar.ShowLastSeperators());
    // A bar just added is in design mode, while the one loaded with the form runs in user mode.
    // The same move is sent to both: only the running one changes its pointer.
    EXPECT_FALSE(bar.user_mode());
    int moves = 0;
    auto c = bar.MouseMove.connect([&](std::int16_t&, std::int16_t&, float&, float&) { ++moves; });
    std::int16_t b = 0, s = 0;
    float x = 392, y = 20;
    bar.UserControl_MouseMove(b, s, x, y);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(bar.MousePointer(), 0);

    auto& loaded = static_cast<USStatusBar&>(form->controls().Item("sbBarra"));
    EXPECT_TRUE(loaded.user_mode());
    loaded.UserControl_MouseMove(b, s, x, y);
    EXPECT_EQ(loaded.MousePointer(), 8);
    // Leaving the square must restore the default pointer, or the sizing one would stay over the
    // whole bar.
    x = 100;
    loaded.UserControl_MouseMove(b, s, x, y);
    EXPECT_EQ(loaded.MousePointer(), 0);
}

}  // namespace
