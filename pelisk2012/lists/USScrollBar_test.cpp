/*
 * Runs the scroll bar inside forms on a headless window system and checks its value rules, stored
 * properties, mouse handling, timers and events. The fixture writes a form text to a temporary
 * file, loads and shows it, and offers helpers that move, press, release and advance the clock,
 * each pumping the messages afterwards. The tests then compare getters, event counts and the
 * exposed layout state. Many pixel figures come from one layout: a 200-pixel bar has two 18-pixel
 * buttons and a 164-pixel track; the thumb is 164 / (100 / 10 + 1) = 14 long and so travels 150
 * pixels for 100 values.
 */
#include "pelisk2012/lists/USScrollBar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/resources/resources.h"
#include "pelisk2012/buttons/form_testing.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

namespace t = win::testing;
using pelisk::USScrollBar;

// A vertical bar of 17 x 200 pixels and a horizontal one of 200 x 17.
const char* bars_form = R"(PeliskForm 1
Begin Form FBarras
    Caption = "Barras"
    ClientWidth = 6000
    ClientHeight = 4500
    Begin USScrollBar Bar
        Left = 300
        Top = 300
        Width = 255
        Height = 3000
    End
    Begin USScrollBar BarH
        Left = 900
        Top = 300
        Width = 3000
        Height = 255
        Orientation = 1
    End
    Begin PictureBox picLonge
        Left = 4800
        Top = 3000
        Width = 600
        Height = 600
    End
End
)";

// Gives each test a fresh window manager and its own files. The bars in the shown form are loaded
// from stored properties, so they run in user mode and react to the mouse.
class ScrollBarForm : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        USScrollBar::register_class();
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_scrollbar_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Forms are unloaded before the window manager is reset, so that their windows still exist
        // while they close.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    // Loads through a file as a saved form would be, so the bars go through
    // UserControl_ReadProperties. The file is written in binary to keep the line ends exactly as
    // given.
    com::Ref<vb::Form> show(const char* text = bars_form) {
        auto p = (dir_ / "FBarras.form").string();
        std::ofstream(p, std::ios::binary) << text;
        auto form = com::make_ref<vb::Form>();
        form->form_file(p);
        form->Show();
        t::pump();
        return form;
    }
    // The cast is unchecked: the name has to belong to a USScrollBar.
    static USScrollBar& bar(vb::Form& f, const char* name = "Bar") {
        return static_cast<USScrollBar&>(f.controls().Item(name));
    }
    // Counts the events of a bar.
    struct Counts {
        int change = 0, scroll = 0;
    };
    // The handlers hold c by reference, so it must outlive the last event of the bar. Events
    // raised before the call, such as those of preparing assignments, are not counted.
    static void count(USScrollBar& b, Counts& c) {
        b.Change.connect([&c] { ++c.change; });
        b.Scroll.connect([&c] { ++c.scroll; });
    }
    // Positions are client pixels of the bar. The pointer is moved there first, so the bar has
    // already seen it hover when the button goes down.
    static void press(USScrollBar& b, int x, int y) {
        win::POINT p = t::screen_point(b.hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::press(p.x, p.y);
        t::pump();
    }
    static void move(USScrollBar& b, int x, int y) {
        win::POINT p = t::screen_point(b.hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
    }
    static void release(USScrollBar& b, int x, int y) {
        win::POINT p = t::screen_point(b.hWnd(), x, y);
        t::release(p.x, p.y);
        t::pump();
    }
    // Advances the headless display's clock instead of sleeping, which lets a test look one
    // millisecond before and exactly at a timer's end.
    static void wait(int ms) {
        t::headless_display().advance(static_cast<std::uint32_t>(ms));
        t::pump();
    }
    std::filesystem::path dir_;
};

// ---- value model -----------------------------------------------------------------------

TEST_F(ScrollBarForm, ValueAssignmentClampsAndRaisesChangeOnEveryDifferentValue) {
    // Default bounds 0 and 100 apply. Change depends on whether the assigned number differs from
    // the held value, not on whether the clamped result does.
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    b.Value(0);  // its current value: nothing
    EXPECT_EQ(c.change, 0);
    b.Value(150);
    EXPECT_EQ(b.Value(), 100);
    EXPECT_EQ(c.change, 1);
    b.Value(150);  // still differs from 100: Change again, although nothing moves
    EXPECT_EQ(b.Value(), 100);
    EXPECT_EQ(c.change, 2);
    b.Value(-7);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(c.change, 3);
    // Value 0 puts the thumb right behind the 18-pixel top button.
    EXPECT_EQ(b.state().m_ThumbPos, 18);
    b.Value(50);
    // 18 + 50 * 150 / 100 = 93.
    EXPECT_EQ(b.state().m_ThumbPos, 93);
    EXPECT_EQ(c.change, 4);
}

// Max and Min pull the value along silently, unlike an assignment to Value itself. Each bound is
// also stopped by the other one.
TEST_F(ScrollBarForm, BoundsMoveTheValueWithoutEvents) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    b.Max(-5);
    EXPECT_EQ(b.Max(), 0);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(b.state().m_Range, 1);  // an empty range counts as one step for the thumb
    b.Max(100);
    b.Value(40);
    // Assigning 40 raised Change, so the count starts again before the part that expects none.
    c.change = 0;
    b.Min(200);
    EXPECT_EQ(b.Min(), 100);
    EXPECT_EQ(b.Value(), 100);
    EXPECT_EQ(c.change, 0);
    b.Min(0);
    b.Max(50);  // Value 100 above the new Max
    EXPECT_EQ(b.Value(), 50);
    // The page count is now 50 / 10 + 1 = 6, which makes the thumb 27 pixels long.
    EXPECT_EQ(b.state().m_ThumbLen, 164 / 6);
    EXPECT_EQ(c.change, 0);
}

TEST_F(ScrollBarForm, AssignmentsKeepTheirLimits) {
    auto form = show();
    USScrollBar& b = bar(*form);
    // Setter and getter share one name; the two pointer types pick the right overload for each
    // row.
    struct Case {
        void (USScrollBar::*let)(std::int32_t);
        std::int32_t (USScrollBar::*get)() const;
        std::int32_t given, stored;
    } cases[] = {
        {&USScrollBar::SmallChange, &USScrollBar::SmallChange, 0, 1},
        {&USScrollBar::SmallChange, &USScrollBar::SmallChange, 3, 3},
        {&USScrollBar::LargeChange, &USScrollBar::LargeChange, -3, 1},
        {&USScrollBar::ChangeDelay, &USScrollBar::ChangeDelay, -1, 0},
        {&USScrollBar::ChangeDelay, &USScrollBar::ChangeDelay, 0, 0},
        {&USScrollBar::ChangeFrequency, &USScrollBar::ChangeFrequency, 10, 25},
        {&USScrollBar::ChangeFrequency, &USScrollBar::ChangeFrequency, 26, 26},
    };
    for (const Case& k : cases) {
        (b.*k.let)(k.given);
        // The given number is printed on failure, since the loop would otherwise not show which
        // row broke.
        EXPECT_EQ((b.*k.get)(), k.stored) << k.given;
    }
    b.Orientation(7);
    EXPECT_EQ(b.Orientation(), pelisk::ENUM_POSITION::Vertical);  // 1: a horizontal bar
    EXPECT_EQ(b.state().m_rcTopLeft.right, 8);                     // 17 wide: two halves
    EXPECT_EQ(b.state().m_rcTopLeft.bottom, 200);
    b.Orientation(-2);
    EXPECT_EQ(b.Orientation(), pelisk::ENUM_POSITION::Horizontal);
    // Back to a vertical bar 200 pixels long, where the button has its full 18 pixels.
    EXPECT_EQ(b.state().m_rcTopLeft.bottom, 18);
    // Without buttons the track takes all 200 pixels, which the thumb length checked last relies
    // on.
    b.ShowButtons(false);
    EXPECT_EQ(b.state().m_rcTopLeft.bottom, 0);
    EXPECT_EQ(b.state().m_rcBottomRight.top, 200);
    b.LargeChange(100);
    EXPECT_EQ(b.state().m_ThumbLen, 100);  // 200 \ (100 \ 100 + 1)
}

// Goes through the dispatch ids instead of the C++ members, so a changed id or a row without its
// assignment method shows up here.
TEST_F(ScrollBarForm, LateBoundMembersByDispid) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    com::Args set{vb::Variant(37)};
    com::invoke(b, 0, com::InvokeKind::PropertyLet, set);  // Value, the default member
    EXPECT_EQ(b.Value(), 37);
    EXPECT_EQ(c.change, 1);
    // Also lowers Value from 37 to 20, which the read through id 0 below confirms.
    com::Args max{vb::Variant(20)};
    com::invoke(b, 0x68030008, com::InvokeKind::PropertyLet, max);
    com::Args none;
    EXPECT_EQ(com::invoke(b, 0x68030008, com::InvokeKind::PropertyGet, none).to_int32(), 20);
    EXPECT_EQ(com::invoke(b, 0, com::InvokeKind::PropertyGet, none).to_int32(), 20);
    com::Args large{vb::Variant(5)};
    com::invoke(b, 0x68030005, com::InvokeKind::PropertyLet, large);
    EXPECT_EQ(b.LargeChange(), 5);
    com::Args off{vb::Variant(false)};
    com::invoke(b, 0x68030009, com::InvokeKind::PropertyLet, off);
    EXPECT_FALSE(b.Enabled());
    // The let must disable the window as well, not just store a flag, because that is what keeps
    // mouse input away.
    EXPECT_FALSE(win::IsWindowEnabled(b.hWnd()));
    EXPECT_EQ(com::invoke(b, 0x68030000, com::InvokeKind::PropertyGet, none).to_int32(),
              static_cast<std::int32_t>(b.hWnd().id));
    // The extender's members reach the bar too (the list box shows, hides and moves it so).
    com::let_property(b, "Visible", vb::Variant(false));
    EXPECT_FALSE(b.Visible());
}

// ---- persistence and life cycle ----------------------------------------------------------

TEST_F(ScrollBarForm, NewInstanceSavesNothingAndAnEmptyBagGivesTheDefaults) {
    auto form = show();
    // A control added by name gets UserControl_InitProperties only. It therefore stays out of user
    // mode although the form around it is running.
    auto& fresh = static_cast<USScrollBar&>(form->controls().Add("Pelisk2012.USScrollBar", "Nova"));
    EXPECT_FALSE(fresh.user_mode());
    EXPECT_FALSE(fresh.subclassed());
    com::PropertyBag saved;
    fresh.UserControl_WriteProperties(saved);
    // Every property is at its default, and defaults are not written.
    EXPECT_TRUE(saved.entries().empty());

    com::PropertyBag empty;
    // Loading runs UserControl_ReadProperties even with an empty bag, so this bar gets the
    // defaults and is subclassed too.
    auto& loaded = static_cast<USScrollBar&>(form->controls().load("USScrollBar", "Vazia", -1, nullptr, empty));
    EXPECT_TRUE(loaded.Enabled());
    EXPECT_EQ(loaded.Min(), 0);
    EXPECT_EQ(loaded.Max(), 100);
    EXPECT_EQ(loaded.Value(), 0);
    EXPECT_EQ(loaded.SmallChange(), 1);
    EXPECT_EQ(loaded.LargeChange(), 10);
    EXPECT_EQ(loaded.ChangeDelay(), 500);
    EXPECT_EQ(loaded.ChangeFrequency(), 50);
    EXPECT_EQ(loaded.Orientation(), pelisk::ENUM_POSITION::Horizontal);
    EXPECT_TRUE(loaded.ShowButtons());
    EXPECT_TRUE(loaded.user_mode());
    EXPECT_TRUE(loaded.subclassed());
}

// Loading writes the fields without the limits of the assignments, so odd stored numbers survive a
// load and save. They are limited only when assigned.
TEST_F(ScrollBarForm, StoredValuesLoadUnclampedAndSaveInTheirOrder) {
    auto form = show();
    com::PropertyBag bag;
    bag.put("Enabled", vb::Variant(false));
    bag.put("Max", vb::Variant(100));
    bag.put("Value", vb::Variant(500));
    bag.put("LargeChange", vb::Variant(0));
    bag.put("ChangeFrequency", vb::Variant(10));
    bag.put("ChangeDelay", vb::Variant(-4));
    bag.put("Orientation", vb::Variant(1));
    bag.put("ShowButtons", vb::Variant(false));
    // Width and Height belong to the control's placement, not to the bar's own table, so they are
    // missing from the keys it writes below.
    bag.put("Width", vb::Variant(3000));
    bag.put("Height", vb::Variant(255));
    auto& b = static_cast<USScrollBar&>(form->controls().load("USScrollBar", "Carregada", -1, nullptr, bag));
    EXPECT_FALSE(b.Enabled());
    EXPECT_EQ(b.Value(), 500);
    EXPECT_EQ(b.LargeChange(), 0);
    EXPECT_EQ(b.ChangeFrequency(), 10);
    EXPECT_EQ(b.ChangeDelay(), -4);
    EXPECT_EQ(b.state().m_ThumbLen, 8);  // LargeChange 0: no length computed
    EXPECT_EQ(b.state().m_rcTopLeft.right, 0);
    // The limits apply again at the next assignment.
    b.ChangeFrequency(10);
    EXPECT_EQ(b.ChangeFrequency(), 25);

    com::PropertyBag out;
    b.UserControl_WriteProperties(out);
    std::vector<std::string> keys;
    for (auto& [k, v] : out.entries()) keys.push_back(k);
    // Max was stored as 100, its default, and Min was never given, so neither is written.
    // ChangeFrequency is now 25 and still differs from its default of 50.
    std::vector<std::string> expected{"Enabled", "Value", "LargeChange", "ChangeDelay", "ChangeFrequency",
                                      "Orientation", "ShowButtons"};
    EXPECT_EQ(keys, expected);
    // Nothing assigned Value since the load, so it is still above Max.
    EXPECT_EQ(out.read_long("Value", 0), 500);
}

// A design-time bar has no subclassed window: its size arrives through UserControl_Resize, and
// presses go unnoticed.
TEST_F(ScrollBarForm, DesignTimeInstanceFollowsItsSizeButTakesNoMouse) {
    auto form = show();
    auto& b = static_cast<USScrollBar&>(form->controls().Add("Pelisk2012.USScrollBar", "Nova"));
    // Sizes are in twips, 15 to a pixel here: 255 x 3000 is 17 x 200 pixels, so the bottom button
    // starts at 200 - 18 = 182.
    b.Move(0, 0, 255, 3000);
    b.Visible(true);
    t::pump();
    EXPECT_EQ(b.state().m_rcBottomRight.top, 182);
    EXPECT_EQ(b.state().m_ThumbLen, 14);
    Counts c;
    count(b, c);
    press(b, 8, 190);
    release(b, 8, 190);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(c.change, 0);
    b.Move(0, 0, 255, 1500);
    // 1500 twips are 100 pixels, and 100 - 18 = 82.
    EXPECT_EQ(b.state().m_rcBottomRight.top, 82);
}

// At run time the new size reaches the bar as WM_SIZE through its subclassed window. With 40
// pixels the second button starts at 40 - 18 = 22.
TEST_F(ScrollBarForm, RunTimeResizeRelaysOut) {
    auto form = show();
    USScrollBar& b = bar(*form);
    b.Height(600);  // 40 pixels: buttons, no track
    t::pump();
    EXPECT_FALSE(b.state().m_HasTrack);
    EXPECT_EQ(b.state().m_rcBottomRight.top, 22);
}

// ---- arrows and auto-repeat --------------------------------------------------------------

TEST_F(ScrollBarForm, HeldArrowStepsAtOnceThenAfterTheDelayThenAtTheFrequencyUntilTheEnd) {
    auto form = show();
    USScrollBar& b = bar(*form);
    // A short range lets the repetition reach its end within a few steps.
    b.Max(10);
    Counts c;
    count(b, c);
    press(b, 8, 190);
    EXPECT_EQ(b.Value(), 1);
    EXPECT_EQ(c.change, 1);
    EXPECT_TRUE(b.state().m_BottomRightDown);
    wait(499);
    EXPECT_EQ(b.Value(), 1);
    // At 500 ms only the timers change over; the second step follows at 550 ms.
    wait(1);  // the first delay ends; repeating starts
    EXPECT_EQ(b.Value(), 1);
    wait(49);
    EXPECT_EQ(b.Value(), 1);
    wait(1);
    EXPECT_EQ(b.Value(), 2);
    EXPECT_EQ(c.change, 2);
    // Eight more steps, one every 50 ms, take the value from 2 to 10.
    for (int i = 0; i < 8; ++i) wait(50);
    EXPECT_EQ(b.Value(), 10);
    EXPECT_EQ(c.change, 10);
    wait(50);  // the step at the end changes nothing and stops the repetition
    EXPECT_EQ(c.change, 10);
    release(b, 8, 190);
    EXPECT_EQ(b.state().m_PressedPart, 0);
    EXPECT_FALSE(b.state().m_BottomRightDown);
    // Long enough for another delay and many repeats, so a timer left running after the release
    // would show.
    wait(1000);
    EXPECT_EQ(c.change, 10);
}

// At Min the step changes nothing, but the arrow must still take its pressed look. The first
// repeat finds no change either and ends the repetition.
TEST_F(ScrollBarForm, ArrowAtItsEndRepaintsButChangesNothing) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    press(b, 8, 5);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_TRUE(b.state().m_TopLeftDown);
    wait(500);  // the first delay; the repeating starts from here
    wait(50);
    EXPECT_EQ(c.change, 0);
    release(b, 8, 5);
}

// Off the arrow the repeat timer keeps running and merely skips its steps, so the value moves
// again within one interval of coming back, without a new first delay.
TEST_F(ScrollBarForm, LeavingAHeldArrowPausesTheStepsAndComingBackResumes) {
    auto form = show();
    USScrollBar& b = bar(*form);
    b.Value(50);
    press(b, 8, 5);
    EXPECT_EQ(b.Value(), 49);
    // Waited for on its own: the repeat timer starts only when the message of the first delay is
    // handled.
    wait(500);  // the first delay; the repeating starts from here
    wait(50);
    EXPECT_EQ(b.Value(), 48);
    move(b, 8, 100);  // off the arrow, still held
    EXPECT_FALSE(b.state().m_TopLeftDown);
    EXPECT_TRUE(b.state().m_MouseInside);
    wait(200);
    EXPECT_EQ(b.Value(), 48);
    move(b, 8, 5);
    EXPECT_TRUE(b.state().m_TopLeftDown);
    wait(50);
    EXPECT_EQ(b.Value(), 47);
    release(b, 8, 5);
}

// Each step of 10 moves the thumb 15 pixels. Paging stops when the thumb's far edge reaches the
// mouse, but the press stays active.
TEST_F(ScrollBarForm, HeldTrackPagesUntilTheThumbReachesTheMouse) {
    auto form = show();
    USScrollBar& b = bar(*form);  // thumb 14 long, at 18 for Value 0
    Counts c;
    count(b, c);
    // 80 lies beyond the thumb's end at 32, so this is the track after it and pages at once.
    press(b, 8, 80);
    EXPECT_EQ(b.Value(), 10);  // thumb at 33
    EXPECT_TRUE(b.state().m_TrackAfterDown);
    wait(500);  // the first delay; the repeating starts from here
    wait(50);
    EXPECT_EQ(b.Value(), 20);  // thumb at 48
    wait(50);
    EXPECT_EQ(b.Value(), 30);  // 63, far edge 77
    wait(50);
    EXPECT_EQ(b.Value(), 40);  // 78: its far edge passed the mouse
    wait(50);
    EXPECT_EQ(b.Value(), 40);
    EXPECT_FALSE(b.state().m_TrackAfterDown);
    EXPECT_EQ(c.change, 4);
    // Moving further along and waiting pages on.
    move(b, 8, 140);
    // The far edge is at 92, short of 140, so the running timer pages once more.
    wait(50);
    EXPECT_EQ(b.Value(), 50);
    EXPECT_TRUE(b.state().m_TrackAfterDown);
    release(b, 8, 140);
}

TEST_F(ScrollBarForm, DoubleClickOnAnArrowIsTwoPresses) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    // Both clicks fall on the same spot, so the second can arrive as a double-click message in
    // place of a press. Value 2 shows that it was counted as a press.
    win::POINT p = t::screen_point(b.hWnd(), 8, 190);
    t::click(p.x, p.y);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(b.Value(), 2);
    EXPECT_EQ(c.change, 2);
    EXPECT_EQ(b.state().m_PressedPart, 0);
}

// ---- thumb drag --------------------------------------------------------------------------

TEST_F(ScrollBarForm, ThumbDragRaisesScrollOnTheWayAndOneChangeAtTheRelease) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    press(b, 8, 20);  // on the thumb (18..32), 2 below its top
    EXPECT_TRUE(b.state().m_ThumbDown);
    EXPECT_EQ(b.state().m_DragOffset, -2);
    move(b, 8, 95);  // thumb at 93
    EXPECT_EQ(b.state().m_ThumbPos, 93);
    EXPECT_EQ(b.Value(), 50);
    EXPECT_EQ(c.scroll, 1);
    // 220 - 2 = 218 is cut to 182 - 14 = 168, the last position of the thumb and so Value 100.
    move(b, 8, 220);  // past the end, still inside the drag limit: the thumb stops at 168
    EXPECT_EQ(b.state().m_ThumbPos, 168);
    EXPECT_EQ(b.Value(), 100);
    EXPECT_EQ(c.scroll, 2);
    EXPECT_EQ(c.change, 0);
    release(b, 8, 220);
    EXPECT_EQ(c.change, 1);
    EXPECT_EQ(b.state().m_ThumbPos, 168);
    EXPECT_FALSE(b.state().m_ThumbDown);

    // Back to where it started: Scroll on the way, no Change.
    press(b, 8, 170);
    // Gripped 2 pixels below its top at 168, the thumb goes to 118 and then back. That makes two
    // more Scrolls, but the release finds the value the drag began with.
    move(b, 8, 120);
    move(b, 8, 170);  // the thumb's top back at 168
    release(b, 8, 170);
    EXPECT_EQ(b.Value(), 100);
    EXPECT_EQ(c.scroll, 4);
    EXPECT_EQ(c.change, 1);
}

// The press stays active outside the limit: the value returns to the start of the drag, and the
// same grip goes on once the mouse is back.
TEST_F(ScrollBarForm, ThumbDraggedBeyondTheLimitSnapsBackAndResumesInside) {
    auto form = show();
    USScrollBar& b = bar(*form);
    Counts c;
    count(b, c);
    press(b, 8, 20);
    move(b, 8, 95);
    EXPECT_EQ(b.Value(), 50);
    move(b, 8 + 300, 95);  // 300 pixels to the side: outside the 250 of the limit
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(b.state().m_ThumbPos, 18);
    // Snapping back changes the value from 50 to 0 and so counts as a Scroll like any other move.
    EXPECT_EQ(c.scroll, 2);
    move(b, 8 + 200, 95);  // inside again
    EXPECT_EQ(b.Value(), 50);
    EXPECT_EQ(c.scroll, 3);
    release(b, 8 + 200, 95);
    // Only the release compares with the starting value: 50 against 0 gives a single Change.
    EXPECT_EQ(c.change, 1);
}

// This bar is 200 pixels long too, so the figures match the vertical one with x and y exchanged.
// The drag limit is now crossed downwards.
TEST_F(ScrollBarForm, HorizontalBarDragsAlongX) {
    auto form = show();
    USScrollBar& b = bar(*form, "BarH");
    ASSERT_EQ(b.state().m_rcThumb.left, 18);
    press(b, 20, 8);
    move(b, 95, 8);
    EXPECT_EQ(b.Value(), 50);
    move(b, 95, 8 + 260);  // 260 below a horizontal bar: outside
    EXPECT_EQ(b.Value(), 0);
    // The value is back at 0, where the drag began, so the next press starts from 0.
    release(b, 95, 8 + 260);
    press(b, 190, 8);  // the right arrow
    EXPECT_EQ(b.Value(), 1);
    release(b, 190, 8);
}

// ---- hover -----------------------------------------------------------------------------

TEST_F(ScrollBarForm, HoverLightsTheControlThenThePartAndTheTimersPutItOut) {
    auto form = show();
    USScrollBar& b = bar(*form);
    move(b, 8, 100);  // entering: the control lights, no part
    EXPECT_TRUE(b.state().m_MouseInside);
    EXPECT_FALSE(b.state().m_TopLeftHot || b.state().m_BottomRightHot || b.state().m_ThumbHot);
    // The thumb covers 18 to 32. A second move is needed because the one that enters lights no
    // part.
    move(b, 8, 25);  // over the thumb
    EXPECT_TRUE(b.state().m_ThumbHot);
    move(b, 8, 5);  // over the top arrow: the only hot part
    EXPECT_TRUE(b.state().m_TopLeftHot);
    EXPECT_FALSE(b.state().m_ThumbHot);
    // Timer 3 sees the pointer leave the hot part, timer 4 the control.
    vb::Control& far = form->controls().Item("picLonge");
    win::POINT p = t::screen_point(far.hWnd(), 5, 5);
    t::move_mouse(p.x, p.y);
    t::pump();
    // Nothing has told the bar yet that the pointer left; it stays lit until its timers poll the
    // position.
    EXPECT_TRUE(b.state().m_TopLeftHot);
    EXPECT_TRUE(b.state().m_MouseInside);
    // One polling interval lets both hover timers fire.
    wait(25);
    EXPECT_FALSE(b.state().m_TopLeftHot);
    EXPECT_FALSE(b.state().m_MouseInside);
}

// Hot and pressed exclude each other on a part, as the hot look would win when painted. Leaving
// the bar while holding does not put it out.
TEST_F(ScrollBarForm, PressClearsTheHoverOfThePressedPartAndInsideLastsUntilTheRelease) {
    auto form = show();
    USScrollBar& b = bar(*form);
    move(b, 8, 100);
    move(b, 8, 190);
    EXPECT_TRUE(b.state().m_BottomRightHot);
    press(b, 8, 190);
    EXPECT_FALSE(b.state().m_BottomRightHot);
    EXPECT_TRUE(b.state().m_BottomRightDown);
    // Held and moved away from the bar: still counted as inside until released.
    vb::Control& far = form->controls().Item("picLonge");
    win::POINT p = t::screen_point(far.hWnd(), 5, 5);
    t::move_mouse(p.x, p.y);
    t::pump();
    // The timer for the inside state fires here and sees another window under the pointer, but a
    // pressed part holds it back.
    wait(25);
    EXPECT_TRUE(b.state().m_MouseInside);
    // The button goes up over the picture box. The check after the next interval passes only if
    // the bar was told of this release.
    t::release(p.x, p.y);
    t::pump();
    wait(25);
    EXPECT_FALSE(b.state().m_MouseInside);
}

// With Shift held the move carries a non-zero key state and is handled as part of a press. No part
// is pressed, so nothing changes, not even the hover.
TEST_F(ScrollBarForm, ModifierWithoutButtonLeavesTheHoverLookAlone) {
    auto form = show();
    USScrollBar& b = bar(*form);
    move(b, 8, 100);
    t::key_down(win::VK_SHIFT);
    t::pump();
    move(b, 8, 5);
    EXPECT_FALSE(b.state().m_TopLeftHot);
    t::key_up(win::VK_SHIFT);
    t::pump();
    // With the key up again, a move inside the same arrow lights it.
    move(b, 8, 6);
    EXPECT_TRUE(b.state().m_TopLeftHot);
}

// Windows sends no mouse input to a disabled window, so not even the hover state may change.
TEST_F(ScrollBarForm, DisabledBarTakesNoMouse) {
    auto form = show();
    USScrollBar& b = bar(*form);
    b.Enabled(false);
    Counts c;
    count(b, c);
    press(b, 8, 190);
    release(b, 8, 190);
    EXPECT_EQ(b.Value(), 0);
    EXPECT_EQ(c.change, 0);
    EXPECT_FALSE(b.state().m_MouseInside);
}

// Handlers run in the middle of the bar's mouse handling. One that assigns Value nests a second
// Change, and one that unloads the form takes the window away before the press has been fully
// handled.
TEST_F(ScrollBarForm, AHandlerMayAssignTheValueAgainOrUnloadTheForm) {
    auto form = show();
    USScrollBar& b = bar(*form);
    int seen = 0;
    b.Change.connect([&] {
        // Only the first call assigns, or each nested Change would raise another. The press gives
        // 1, the handler 6, hence two events in all.
        if (++seen == 1) b.Value(b.Value() + 5);
    });
    press(b, 8, 190);
    EXPECT_EQ(b.Value(), 6);
    EXPECT_EQ(seen, 2);
    release(b, 8, 190);
    b.Change.connect([&] { form->Unload(); });
    press(b, 8, 190);
    // Longer than the first delay of 500 ms plus one repeat of 50 ms, so a timer started for the
    // unloaded bar would have had time to fire.
    wait(600);
    EXPECT_TRUE(vb::Forms().empty());
}

// A form saved before (a bar away from every default, one at them) loads and saves byte for byte.
TEST_F(ScrollBarForm, AKeptFormSavesByteForByte) {
    // The kept file is both the input and the expected output. A change to a default, a key's name
    // or the stored order would show as a difference.
    const std::string kept = "pelisk2012/lists/testdata/USScrollBar_saved.form";
    auto form = show(form_testing::kept_file(kept).c_str());
    const std::string path = (dir_ / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, kept);
}

TEST_F(ScrollBarForm, EveryStoredKeyRoundTrips) {
    auto form = show();
    auto& other = static_cast<USScrollBar&>(form->controls().Add("USScrollBar", "Volta"));
    // Takes the keys from the property table itself, so a row added there is covered without
    // changing this test. The two lambdas name the save and load methods to use.
    com::testing::expect_round_trip<USScrollBar>(
        USScrollBar::properties(), bar(*form), other,
        [](USScrollBar& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USScrollBar& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); });
}

// ShowButtons is its row: the C++ setter and the late-bound let both store it and lay the bar
// out again (the arrows' rectangles come and go).
TEST_F(ScrollBarForm, SettersFollowTheirRows) {
    auto form = show();
    USScrollBar& b = bar(*form);
    using com::testing::setter;
    // Checks that the C++ setter has the same effect as its row; only ShowButtons is listed
    // because it is the only setter here that goes through the table.
    com::testing::expect_setters_follow_rows<USScrollBar>(
        USScrollBar::properties(), b, {setter<USScrollBar>("ShowButtons", &USScrollBar::ShowButtons)});
    // The setter took the arrows away, the let gave them back.
    EXPECT_TRUE(b.ShowButtons());
    EXPECT_GT(b.state().m_rcTopLeft.bottom, 0);
    com::let_property(b, "ShowButtons", vb::Variant(false));
    EXPECT_EQ(b.state().m_rcTopLeft.bottom, 0);
}

}  // namespace
