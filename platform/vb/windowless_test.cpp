// Windowless controls: painted by their container in z-order under its windows, showing what
// lies below through a transparent background, taking the mouse by position and HitTest,
// and repainting only their own rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"
#include "platform/vb/runtime.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace {

namespace t = win::testing;

// A windowless user control that paints a 10 x 10 red square in its top-left corner and logs
// its hit tests and clicks.
class Spot : public vb::UserControl {
public:
    // The scale mode makes the coordinates in the log pixels from the control's own corner. With
    // HitBehavior 2 the handler is offered 3 over painted pixels and 0 over the rest, which the
    // hit tests below rely on.
    Spot() {
        Windowless(true);
        HitBehavior(2);
        ScaleMode(vb::ScaleMode::Pixels);
    }
    std::string class_name() const override { return "Spot"; }
    std::vector<std::string> log;
    std::int16_t force = -1;  // a HitResult the handler gives instead, when set
    void UserControl_Paint() override {
        win::RECT r{0, 0, 10, 10};
        win::HBRUSH b = win::CreateSolidBrush(win::RGB(255, 0, 0));
        win::FillRect(hDC(), &r, b);
        win::DeleteObject(b);
    }
    void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) override {
        // Logs the value offered before force replaces it, so a test can check the container's own
        // verdict whatever the handler answers.
        log.push_back("HitTest " + std::to_string(static_cast<int>(X)) + "," + std::to_string(static_cast<int>(Y)) +
                      " " + std::to_string(HitResult));
        // 0 is itself a hit result, so a negative value stands for "not set".
        if (force >= 0) HitResult = force;
    }
    void UserControl_Click() override { log.push_back("Click"); }
    void UserControl_MouseDown(std::int16_t&, std::int16_t&, float& x, float& y) override {
        log.push_back("MouseDown " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }
};

// Builds a borderless white form of 200 x 150 pixels. Its scale is pixels too, so the numbers
// given to Move, at and click share one coordinate system.
class Windowless : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The factory has to be registered before a test can create the control by the name
        // "Spot", through Add or load.
        vb::register_control("Spot", [] { return com::Ref<vb::Control>(com::make_ref<Spot>()); });
        form = com::make_ref<vb::Form>();
        form->BorderStyle(0);
        form->ScaleMode(vb::ScaleMode::Pixels);
        form->BackColor(0xFFFFFF);
        form->client_size(200, 150);
        form->Show();
        t::pump();
    }
    void TearDown() override {
        // Forms unload before the reset, while the window manager still knows their windows.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
    }
    // The cast is unchecked, so T has to be the class that cls names. A control added at run time
    // starts hidden, hence the Visible call.
    template <class T>
    T& add(const char* cls, const char* name, vb::Control* container = nullptr) {
        auto& c = static_cast<T&>(form->controls().Add(cls, name, container));
        c.Visible(true);
        return c;
    }
    // An empty caption and an opaque background make the label a plain rectangle of its BackColor,
    // so a single pixel tells whether it is on top at that point.
    vb::Label& label(const char* name, float l, float t, float w, float h, vb::Control* container = nullptr) {
        auto& lb = add<vb::Label>("Label", name, container);
        lb.Caption("");
        lb.BackStyle(1);
        lb.Move(l, t, w, h);
        return lb;
    }
    // Takes client coordinates and reads what the display shows, so a test pumps after a change
    // and before it looks.
    win::COLORREF at(int x, int y) const { return t::frame_pixel(form->hWnd(), x, y); }
    // Pumps after the click, so the handlers have run by the time it returns.
    void click(int x, int y) {
        win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::click(p.x, p.y);
        t::pump();
    }
    com::Ref<vb::Form> form;
};

TEST_F(Windowless, ATransparentLabelShowsThePictureBoxDrawingBelowIt) {
    auto& pic = add<vb::PictureBox>("PictureBox", "pic");
    pic.BorderStyle(0);
    pic.BackColor(0xFFFFFF);
    pic.ScaleMode(vb::ScaleMode::Pixels);
    pic.Move(0, 0, 100, 100);
    // AutoRedraw keeps the drawing in the picture box's own image, so it survives the repaints
    // that the label causes.
    pic.AutoRedraw(true);
    // Colours given to controls are 0xBBGGRR: 0xFF0000 is blue and reads back as RGB(0, 0, 255).
    pic.Line(0, 0, 99, 99, 0xFF0000, vb::LineBox::BoxFill);  // blue all over
    // The label's place is measured in the picture box, which sits at 0,0 without a border, so the
    // same numbers hold on the form.
    auto& lbl = label("lbl", 10, 10, 60, 20, &pic);
    lbl.BackStyle(0);
    lbl.ForeColor(0x0000FF);
    lbl.Caption("WWWW");
    t::pump();
    EXPECT_EQ(at(65, 25), win::RGB(0, 0, 255)) << "beside the text, the drawing shows through";
    // Where the glyphs fall depends on the font, so one pure red pixel anywhere in the label's
    // rectangle is enough.
    bool text = false;
    for (int x = 10; x < 70; ++x)
        for (int y = 10; y < 30; ++y)
            if (at(x, y) == win::RGB(255, 0, 0)) text = true;
    EXPECT_TRUE(text) << "the caption is drawn over it";
    // Switching to opaque must hide the drawing at the very pixel where it showed through before.
    lbl.BackStyle(1);
    lbl.BackColor(0x00FF00);
    t::pump();
    EXPECT_EQ(at(65, 25), win::RGB(0, 255, 0)) << "opaque";
}

TEST_F(Windowless, WindowlessControlsLieUnderWindowsAndInTheirOwnZOrder) {
    // The three squares overlap in pairs. Point 40,40 lies in a (10 to 49) and b (30 to 69) but
    // outside pic, and 60,60 lies in b and pic (45 to 84) but outside a.
    auto& a = label("a", 10, 10, 40, 40);
    a.BackColor(0x0000FF);
    auto& b = label("b", 30, 30, 40, 40);
    b.BackColor(0x00FF00);
    auto& pic = add<vb::PictureBox>("PictureBox", "pic");
    pic.BorderStyle(0);
    pic.BackColor(0xFF0000);
    pic.Move(45, 45, 40, 40);
    t::pump();
    EXPECT_EQ(at(40, 40), win::RGB(0, 255, 0)) << "the later label lies over the earlier";
    EXPECT_EQ(at(60, 60), win::RGB(0, 0, 255)) << "the window lies over both";
    // ZOrder 0 brings a control to the front and 1 sends it to the back, among the windowless
    // controls here.
    a.ZOrder(0);
    t::pump();
    EXPECT_EQ(at(40, 40), win::RGB(255, 0, 0));
    pic.ZOrder(1);  // a window sent back still lies over the windowless controls
    t::pump();
    EXPECT_EQ(at(60, 60), win::RGB(0, 0, 255));
    a.ZOrder(1);
    t::pump();
    EXPECT_EQ(at(40, 40), win::RGB(0, 255, 0));
}

TEST_F(Windowless, MovingOrHidingRepaintsOnlyItsRectangle) {
    auto& lbl = label("lbl", 10, 10, 20, 20);
    lbl.BackColor(0x00FF00);
    t::pump();
    // A drawing straight on the window (AutoRedraw off) that any repaint would wipe.
    form->Line(0, 60, 199, 60, 0x0000FF);
    // The vertical line at x = 5 lies left of both places of the label, x 10 to 29 and then 40 to
    // 59. The horizontal one at y = 60 runs through the second place.
    form->Line(5, 0, 5, 149, 0x0000FF);
    t::pump();
    // An assertion, because the later checks mean nothing if the drawing never reached the window.
    ASSERT_EQ(at(100, 60), win::RGB(255, 0, 0));
    lbl.Move(40, 50, 20, 20);
    t::pump();
    EXPECT_EQ(at(50, 55), win::RGB(0, 255, 0)) << "at its new place";
    EXPECT_EQ(at(20, 20), win::RGB(255, 255, 255)) << "its old place shows the background";
    EXPECT_EQ(at(50, 60), win::RGB(0, 255, 0)) << "it lies over the drawing";
    EXPECT_EQ(at(100, 60), win::RGB(255, 0, 0)) << "the drawing outside both rectangles stays";
    EXPECT_EQ(at(5, 100), win::RGB(255, 0, 0));
    // Hiding uncovers x 40 to 59, y 50 to 69. With AutoRedraw off nothing keeps the drawing, so
    // the piece of line at y = 60 comes back as background while the line beyond stays.
    lbl.Visible(false);
    t::pump();
    EXPECT_EQ(at(50, 55), win::RGB(255, 255, 255));
    EXPECT_EQ(at(50, 60), win::RGB(255, 255, 255)) << "the part of the drawing it covered was wiped";
    EXPECT_EQ(at(100, 60), win::RGB(255, 0, 0));
}

TEST_F(Windowless, MouseGoesToTheWindowlessControlUnderItWithCaptureFromDownToUp) {
    auto& lbl = label("lbl", 10, 10, 40, 20);
    std::vector<std::string> log;
    lbl.Click.connect([&] { log.push_back("Click"); });
    // The handler logs button and position. The arguments are references because a handler may
    // change them, so the lambda must take them the same way.
    lbl.MouseDown.connect([&](std::int16_t& b, std::int16_t&, float& x, float& y) {
        log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)) + "," +
                      std::to_string(static_cast<int>(y)));
    });
    lbl.MouseUp.connect([&](std::int16_t&, std::int16_t&, float& x, float&) {
        log.push_back("MouseUp " + std::to_string(static_cast<int>(x)));
    });
    // The label starts at 10,10, so form point 15,12 arrives as 5,2. The click event comes after
    // the release.
    click(15, 12);
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 1 5,2", "MouseUp 5", "Click"})) << "the form's units";
    log.clear();
    // Pressed on it and released outside: it still hears the release, and there is no click.
    win::POINT p = t::screen_point(form->hWnd(), 45, 25);  // away from the first click: no double click
    t::press(p.x, p.y);
    t::pump();
    // 150,100 lies outside the label, yet the release is still reported from the label's corner:
    // 150 - 10 = 140.
    win::POINT q = t::screen_point(form->hWnd(), 150, 100);
    t::move_mouse(q.x, q.y);
    t::release(q.x, q.y);
    t::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"MouseDown 1 35,15", "MouseUp 140"}));
    log.clear();
    lbl.Enabled(false);
    click(15, 12);
    EXPECT_TRUE(log.empty()) << "a disabled label takes no mouse";
}

TEST_F(Windowless, HitTestDecidesWhoTakesTheMouse) {
    // The label covers the spot's whole rectangle and lies below it, being added first, so its
    // counter shows when the spot has let a click through.
    auto& below = label("below", 0, 0, 100, 100);
    int below_clicks = 0;
    below.Click.connect([&] { ++below_clicks; });
    auto& spot = add<Spot>("Spot", "spot");
    spot.Move(20, 20, 40, 40);
    t::pump();
    EXPECT_EQ(at(25, 25), win::RGB(255, 0, 0)) << "the container painted it";
    EXPECT_FALSE(spot.hWnd());

    // The spot starts at 20,20, so this is its point 5,5, inside the 10 x 10 square, and 3 is
    // offered. The hit test is the first log entry because it decides where the mouse message
    // goes.
    click(25, 25);  // on its painted square
    ASSERT_FALSE(spot.log.empty());
    EXPECT_EQ(spot.log.front(), "HitTest 5,5 3");
    EXPECT_NE(std::find(spot.log.begin(), spot.log.end(), "Click"), spot.log.end());
    EXPECT_NE(std::find(spot.log.begin(), spot.log.end(), "MouseDown 5,5"), spot.log.end());
    EXPECT_EQ(below_clicks, 0);

    spot.log.clear();
    // This is the spot's point 25,25, beyond the square: 0 is offered, the handler leaves it, and
    // the click passes on.
    click(45, 45);  // inside its rectangle, on nothing it painted
    EXPECT_EQ(spot.log.front(), "HitTest 25,25 0");
    EXPECT_EQ(std::find(spot.log.begin(), spot.log.end(), "Click"), spot.log.end());
    EXPECT_EQ(below_clicks, 1) << "the click reached what lies below";

    // The control's own answer wins: 1 (transparent) lets a painted point through, 3 takes
    // an unpainted one.
    spot.log.clear();
    spot.force = 1;
    click(25, 25);
    // The forced 1 raises the count from 1 to 2, and the forced 3 below must leave it at 2.
    EXPECT_EQ(below_clicks, 2);
    spot.force = 3;
    click(45, 45);
    EXPECT_EQ(below_clicks, 2);
    EXPECT_NE(std::find(spot.log.begin(), spot.log.end(), "Click"), spot.log.end());

    // HitBehavior 1 without a mask picture: the whole rectangle.
    spot.force = -1;
    // The same point 25,25 that was offered 0 under HitBehavior 2 is now offered 3, with force
    // cleared so that the handler does not interfere.
    spot.HitBehavior(1);
    spot.log.clear();
    click(45, 45);
    EXPECT_EQ(spot.log.front(), "HitTest 25,25 3");
}

TEST_F(Windowless, AHostMayGiveAWindowlessControlAWindow) {
    // A form file's "Windowless = False" (how a form lays such a control over a window).
    com::PropertyBag bag;
    // The form's scale is pixels, so this places the control at 20,20 and form point 25,25 falls
    // in its red square.
    bag.put("Left", 20);
    bag.put("Top", 20);
    bag.put("Width", 40);
    bag.put("Height", 40);
    bag.put("Windowless", false);
    // load applies the bag while it creates the control, so the window exists as soon as it
    // returns.
    auto& spot = static_cast<Spot&>(form->controls().load("Spot", "spot", -1, nullptr, bag));
    ASSERT_TRUE(spot.hWnd());
    EXPECT_FALSE(spot.windowless());
    t::pump();
    EXPECT_EQ(at(25, 25), win::RGB(255, 0, 0)) << "its Paint draws on its own window";
    click(25, 25);
    EXPECT_NE(std::find(spot.log.begin(), spot.log.end(), "Click"), spot.log.end());
    // A Label has no window to take.
    com::PropertyBag lb;
    lb.put("Windowless", false);
    // Asking for a window on a control that cannot have one is an error, not a setting that is
    // silently dropped.
    EXPECT_THROW(form->controls().load("Label", "l", -1, nullptr, lb), vb::Error);
}

TEST_F(Windowless, MousePointerAndIconOverAWindowlessControl) {
    auto& lbl = label("lbl", 10, 10, 40, 20);
    // Pointer 99 means custom: the shape comes from MouseIcon.
    lbl.MousePointer(99);
    std::vector<std::uint32_t> px(16 * 16, 0x123456);
    auto pic = com::Picture::from_pixels(16, 16, px.data());
    win::ICONINFO ii;
    // fIcon FALSE makes the result a cursor instead of an icon.
    ii.fIcon = win::FALSE;
    ii.hbmColor = pic->bitmap();
    ii.hbmMask = win::CreateBitmap(16, 16, 1, 1, nullptr);
    lbl.MouseIcon(com::Picture::from_cursor(win::CreateIconIndirect(&ii)));
    // CreateIconIndirect copies both bitmaps, so the mask can go at once. The colour bitmap stays
    // with pic.
    win::DeleteObject(ii.hbmMask);
    ASSERT_TRUE(lbl.MouseIcon()->icon());
    win::POINT p = t::screen_point(form->hWnd(), 20, 20);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_EQ(win::GetCursor(), lbl.MouseIcon()->icon());
    lbl.MousePointer(11);
    // One pixel further, so that a new mouse move makes the window choose its cursor again.
    t::move_mouse(p.x + 1, p.y);
    t::pump();
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(win::HINSTANCE{}, win::IDC_WAIT));
}

// Screen.MousePointer covers every control of the program from the moment it is set, and 0
// gives each control its own pointer back at once, without waiting for the mouse to move.
TEST_F(Windowless, ScreenMousePointerCoversEveryControlAndZeroRestoresTheirs) {
    // The screen pointer belongs to the whole program, so the destructor puts it back even when a
    // failed assertion leaves the test early; later tests would otherwise start under it.
    struct Reset {
        ~Reset() { vb::Screen().MousePointer = 0; }
    } reset;
    auto& lbl = label("lbl", 10, 10, 40, 20);
    lbl.MousePointer(2);
    auto& txt = add<vb::TextBox>("TextBox", "txt");
    txt.Move(100, 10, 60, 24);
    auto over = [&](int x, int y) {
        win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
    };
    // Reads the shape the display really shows, which can differ from what win::GetCursor reports
    // if a change is never passed on.
    auto shape = [] { return t::headless_display().cursor(); };
    over(20, 20);
    EXPECT_EQ(shape(), display::Cursor::Cross);

    vb::Screen().MousePointer = 11;
    EXPECT_EQ(shape(), display::Cursor::Wait) << "shown at once, with no message pumped";
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(win::HINSTANCE{}, win::IDC_WAIT));
    // One point each over the label, the text box and the bare form.
    for (auto [x, y] : {std::pair{21, 20}, std::pair{120, 20}, std::pair{80, 100}}) {
        over(x, y);
        EXPECT_EQ(shape(), display::Cursor::Wait) << x << "," << y;
    }
    over(20, 20);
    EXPECT_EQ(shape(), display::Cursor::Wait);

    // The mouse last stopped at 20,20, so the label's cross must return without another move.
    vb::Screen().MousePointer = 0;
    EXPECT_EQ(shape(), display::Cursor::Cross) << "the label's own pointer, at once";
    over(120, 20);
    EXPECT_EQ(shape(), display::Cursor::IBeam);
    vb::Screen().MousePointer = 13;
    EXPECT_EQ(shape(), display::Cursor::AppStarting);
    EXPECT_EQ(vb::Screen().MousePointer, 13);
    try {
        // A refused value raises error 380 and must leave the pointer at 13, which the check after
        // the catch confirms.
        vb::Screen().MousePointer = 16;
        ADD_FAILURE() << "16 is no pointer";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 380);
    }
    EXPECT_EQ(vb::Screen().MousePointer, 13);
    vb::Screen().MousePointer = 0;
    EXPECT_EQ(shape(), display::Cursor::IBeam);
    // Off every window of the program: the plain arrow.
    over(-500, -500);
    // Sets and clears the pointer away from the form, where no control can supply a shape to go
    // back to.
    vb::Screen().MousePointer = 11;
    vb::Screen().MousePointer = 0;
    EXPECT_EQ(shape(), display::Cursor::Arrow);
}

TEST_F(Windowless, ToolTipTextShowsOverTheWindowlessControl) {
    auto& a = label("a", 10, 10, 40, 20);
    a.ToolTipText = "Salvar";
    auto& b = label("b", 100, 10, 40, 20);
    b.ToolTipText = "Cancelar";
    label("c", 10, 60, 40, 20);
    // Tooltips come from a timer, so after the move this dispatches messages until the tip shows.
    // The limit of 2000 on the message clock ends the wait over label c, where none comes.
    auto hover = [&](int x, int y) {
        win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
        win::DWORD start = win::message_clock();
        win::MSG m;
        while (!(form->tooltip_window() && win::tooltip_showing(form->tooltip_window())) &&
               win::message_clock() - start <= 2000 && win::GetMessage(&m, win::HWND{}, 0, 0) > 0)
            win::DispatchMessage(&m);
    };
    hover(20, 15);
    ASSERT_TRUE(form->tooltip_window());
    EXPECT_TRUE(win::tooltip_showing(form->tooltip_window()));
    EXPECT_EQ(win::tooltip_text(form->tooltip_window()), "Salvar");
    // Going straight from one label to the other has to change the text, though both share the
    // form's one tooltip window.
    hover(110, 15);
    EXPECT_TRUE(win::tooltip_showing(form->tooltip_window()));
    EXPECT_EQ(win::tooltip_text(form->tooltip_window()), "Cancelar");
    hover(20, 65);  // a label without a text
    EXPECT_FALSE(win::tooltip_showing(form->tooltip_window()));
}

TEST_F(Windowless, ShapesAndLinesDrawAndLetTheMouseThrough) {
    // Point 10,10 is the shape's corner and so border; 30,20 is well inside and so fill.
    auto& shape = add<vb::Shape>("Shape", "shp");
    shape.Move(10, 10, 50, 30);
    shape.FillStyle(0);
    shape.FillColor(0xFF0000);
    shape.BorderColor(0x0000FF);
    auto& line = add<vb::LineControl>("Line", "ln");
    line.X1(100);
    line.Y1(20);
    line.X2(150);
    line.Y2(20);
    line.BorderColor(0x00FF00);
    t::pump();
    EXPECT_EQ(at(10, 10), win::RGB(255, 0, 0)) << "border";
    EXPECT_EQ(at(30, 20), win::RGB(0, 0, 255)) << "fill";
    EXPECT_EQ(at(100, 20), win::RGB(0, 255, 0));
    EXPECT_EQ(at(150, 20), win::RGB(0, 255, 0)) << "both ends";
    // The line includes its end point, so x = 150 is painted and 151 is the first background
    // pixel.
    EXPECT_EQ(at(151, 20), win::RGB(255, 255, 255));
    int clicks = 0;
    form->controls().Add("Label", "under");
    auto& under = static_cast<vb::Label&>(form->controls().Item("under"));
    under.Move(0, 0, 200, 150);
    // The label is added last and would cover the shape, so it is sent to the back. A click at
    // 30,20 then reaches it only if the shape lets the mouse through.
    under.ZOrder(1);
    under.Visible(true);
    under.Click.connect([&] { ++clicks; });
    click(30, 20);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
