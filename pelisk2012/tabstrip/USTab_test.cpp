#include "pelisk2012/tabstrip/USTab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"

namespace {

namespace t = win::testing;
using pelisk::ENUM_PICTURE_ALIGNMENT;
using pelisk::ENUM_TAB_STYLE;
using pelisk::ENUM_THEME;
using pelisk::USTab;

constexpr win::COLORREF rgb(int r, int g, int b) { return static_cast<win::COLORREF>(r | (g << 8) | (b << 16)); }

// Each channel within `tolerance` (gradient rows between their two ends).
bool near(win::COLORREF a, win::COLORREF b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// A strip of 403 x 200 pixels holding a control on tab 0 and one on tab 2 (tab 0 active).
const char* tab_form = R"(PeliskForm 1
Begin Form FTabs
    BorderStyle = 0
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USTab tabs
        Left = 300
        Top = 300
        Width = 6045
        Height = 3000
        Begin VB.PictureBox picZero
            Left = 120
            Top = 40
            Width = 50
            Height = 30
        End
        Begin VB.PictureBox picTwo
            Left = -19880
            Top = 40
            Width = 50
            Height = 30
        End
    End
End
)";

class TabTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USTab::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(tab_form);
        tab = &static_cast<USTab&>(form->controls().Item("tabs"));
        zero = &form->controls().Item("picZero");
        two = &form->controls().Item("picTwo");
        tab->BeforeTabSwitch.connect([this](std::int16_t n, bool& cancel) {
            log.push_back("Before(" + std::to_string(n) + ")");
            cancel = cancel_next;
        });
        tab->TabSwitch.connect([this](std::int16_t n) { log.push_back("Switch(" + std::to_string(n) + ")"); });
        tab->TabClick.connect([this](std::int32_t n) { log.push_back("Click(" + std::to_string(n) + ")"); });
    }
    win::HWND hwnd() const { return tab->vb::Control::hWnd(); }
    win::COLORREF px(int x, int y) { return t::surface_pixel(hwnd(), x, y); }
    std::vector<win::COLORREF> strip_pixels(int height) {
        std::vector<win::COLORREF> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 403; ++x) out.push_back(px(x, y));
        return out;
    }
    void move_to(int x, int y) {
        win::POINT p = t::screen_point(hwnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
    }
    void click_at(int x, int y) {
        win::POINT p = t::screen_point(hwnd(), x, y);
        t::click(p.x, p.y);
        t::pump();
    }
    void key(int vk, bool ctrl = false) {
        if (ctrl) t::key_down(win::VK_CONTROL);
        t::key_down(vk);
        t::key_up(vk);
        if (ctrl) t::key_up(win::VK_CONTROL);
        t::pump();
    }
    void set_tabs(std::initializer_list<const char*> captions) {
        tab->TabCount(static_cast<std::int32_t>(captions.size()));
        int i = 0;
        for (const char* c : captions) tab->TabCaption(i++, c);
    }
    com::Ref<vb::Form> form;
    USTab* tab = nullptr;
    vb::Control *zero = nullptr, *two = nullptr;
    std::vector<std::string> log;
    bool cancel_next = false;
};

TEST_F(TabTest, NewInstanceStartsWithThreeTabsAndTheWindows8Palette) {
    auto& added = static_cast<USTab&>(form->controls().Add("Pelisk2012.USTab", "novo"));
    EXPECT_EQ(added.TabCount(), 3);
    EXPECT_EQ(added.TabCaption(0), "Tab 0");
    EXPECT_EQ(added.TabCaption(2), "Tab 2");
    EXPECT_EQ(added.TabStyle(), ENUM_TAB_STYLE::Tabbed_PropertyPages);
    EXPECT_EQ(added.Theme(), ENUM_THEME::Windows_8);
    EXPECT_EQ(added.InActiveTabBackStartColor(), rgb(239, 246, 253));
    EXPECT_EQ(added.BorderColor(), rgb(186, 201, 219));
    EXPECT_FALSE(added.UseFocusedColor());
    EXPECT_EQ(added.PictureMaskColor(), 0xFF00FFu);
    EXPECT_EQ(added.TabOffset(), 10000);  // the form is 9000 twips wide
    EXPECT_NE(added.ActiveTabFont(), added.InActiveTabFont());
    EXPECT_TRUE(added.ActiveTabFont()->Bold());
    EXPECT_FALSE(added.InActiveTabFont()->Bold());
    // Made at run time, it was initialised rather than read: no subclass, no run-time hover.
    EXPECT_FALSE(added.user_mode());
    EXPECT_FALSE(added.subclassed());

    form->Width(12000);
    auto& wide = static_cast<USTab&>(form->controls().Add("Pelisk2012.USTab", "largo"));
    EXPECT_EQ(wide.TabOffset(), 13000);
}

TEST_F(TabTest, SwitchingMovesContainedControlsByThePlacementRule) {
    EXPECT_TRUE(tab->user_mode());
    EXPECT_TRUE(tab->subclassed());
    EXPECT_EQ(two->Left(), -19880.0f);
    tab->ActiveTab(2);
    EXPECT_EQ(two->Left(), 120.0f);
    EXPECT_EQ(zero->Left(), 20120.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"Before(2)", "Switch(0)", "Click(2)"}));
    EXPECT_EQ(tab->LastActiveTab(), 0);
    EXPECT_TRUE(tab->changed_properties().count("ActiveTab"));

    // Setting it again raises nothing; out of range means tab 0.
    log.clear();
    tab->ActiveTab(2);
    EXPECT_TRUE(log.empty());
    tab->ActiveTab(3);
    EXPECT_EQ(tab->ActiveTab(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"Before(0)", "Switch(2)", "Click(0)"}));
    EXPECT_EQ(zero->Left(), 120.0f);

    // A cancelled switch changes nothing at all.
    log.clear();
    cancel_next = true;
    tab->ActiveTab(1);
    EXPECT_EQ(log, std::vector<std::string>{"Before(1)"});
    EXPECT_EQ(tab->ActiveTab(), 0);
    EXPECT_EQ(tab->LastActiveTab(), 2);
    EXPECT_EQ(zero->Left(), 120.0f);
    EXPECT_EQ(two->Left(), -19880.0f);
}

TEST_F(TabTest, TabOfAControlFollowsItsPlace) {
    struct Case {
        float left;
        int tab;
    };
    for (const Case& c : {Case{120, 0}, Case{0, 0}, Case{9999, 0}, Case{-1, 1}, Case{-10000, 1}, Case{-9880, 1},
                          Case{-19880, 2}, Case{-20000, 2}, Case{10000, -1}, Case{30120, -1}})
        EXPECT_EQ(tab->tab_of_left(c.left), c.tab) << c.left;
}

TEST_F(TabTest, CountCaptionsAndAccessKeys) {
    tab->TabCount(5);
    EXPECT_EQ(tab->TabCaption(3), "Tab 3");
    EXPECT_EQ(tab->TabCaption(4), "Tab 4");
    tab->TabCount(0);
    EXPECT_EQ(tab->TabCount(), 5);
    EXPECT_EQ(tab->TabCaption(7), "");
    EXPECT_FALSE(tab->TabEnabled(7));

    tab->TabCaption(1, "&Files");
    EXPECT_EQ(tab->tab(1).AccessKey, 70);
    EXPECT_EQ(tab->AccessKeys(), "f");
    tab->TabCaption(1, "Save && Load");
    EXPECT_EQ(tab->tab(1).AccessKey, 0);
    EXPECT_EQ(tab->AccessKeys(), "");
    tab->TabCaption(2, "Fim &");  // a caption ending in one "&" has no key
    EXPECT_EQ(tab->tab(2).AccessKey, 0);
    EXPECT_EQ(tab->AccessKeys(), "");
    tab->TabCaption(2, "&Ação");
    EXPECT_EQ(tab->tab(2).AccessKey, 'A');

    // Shrinking keeps the first records and brings the active tab inside.
    tab->ActiveTab(4);
    tab->TabCount(2);
    EXPECT_EQ(tab->ActiveTab(), 1);
    tab->TabCount(1);
    EXPECT_EQ(tab->ActiveTab(), 0);
}

TEST_F(TabTest, InsertAndRemoveMoveWholeTabsAndTheirControls) {
    set_tabs({"A", "B", "C"});
    tab->TabEnabled(2, false);
    tab->ActiveTab(1);
    ASSERT_EQ(two->Left(), -9880.0f);  // tab 2's control with tab 1 active
    std::vector<std::int32_t> inserted;
    tab->TabInsert.connect([&](std::int32_t& a) { inserted.push_back(a); });
    tab->InsertTab(0, "New");
    EXPECT_EQ(inserted, std::vector<std::int32_t>{0});
    ASSERT_EQ(tab->TabCount(), 4);
    EXPECT_EQ(tab->TabCaption(1), "New");
    EXPECT_EQ(tab->TabCaption(2), "B");
    EXPECT_EQ(tab->TabCaption(3), "C");
    EXPECT_FALSE(tab->TabEnabled(3));  // the flag moved with C
    EXPECT_TRUE(tab->TabEnabled(1));
    EXPECT_EQ(tab->ActiveTab(), 1);  // the new tab
    EXPECT_EQ(two->Left(), -10000.0f * 2 + 120.0f);  // C's control is on tab 3 now
    tab->ActiveTab(3);
    EXPECT_EQ(two->Left(), 120.0f);

    // With C active, inserting in front keeps C active at its new place.
    tab->InsertTab(-1, "First");
    EXPECT_EQ(tab->TabCaption(0), "First");
    EXPECT_EQ(tab->ActiveTab(), 4);
    EXPECT_EQ(two->Left(), 120.0f);

    // Removing a tab parks its controls out of every tab's reach.
    std::vector<std::int32_t> removed;
    tab->TabRemove.connect([&](std::int32_t& i) { removed.push_back(i); });
    tab->ActiveTab(0);
    const float parked_from = two->Left();
    tab->RemoveTab(4);
    EXPECT_EQ(removed, std::vector<std::int32_t>{4});
    EXPECT_EQ(tab->TabCount(), 4);
    EXPECT_EQ(two->Left(), parked_from + 5 * 10000.0f);
    EXPECT_EQ(tab->tab_of_left(two->Left()), -1);
    // A parked control stays parked when a tab comes in front of it.
    const float parked = two->Left();
    tab->InsertTab(-1, "X");
    EXPECT_EQ(two->Left(), parked);

    // The last tab cannot go.
    tab->TabCount(1);
    removed.clear();
    tab->RemoveTab(0);
    EXPECT_EQ(tab->TabCount(), 1);
    EXPECT_TRUE(removed.empty());
}

TEST_F(TabTest, RemovingTheActiveTabActivatesItsNeighbour) {
    set_tabs({"A", "B", "C", "D"});
    struct Case {
        int active, removed, expected;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{3, 3, 2}, Case{3, 1, 2}, Case{0, 2, 0}}) {
        set_tabs({"A", "B", "C", "D"});
        tab->ActiveTab(c.active);
        tab->RemoveTab(c.removed);
        EXPECT_EQ(tab->ActiveTab(), c.expected) << c.active << " " << c.removed;
        EXPECT_FALSE(tab->busy());
    }
}

TEST_F(TabTest, DialogStyleLayoutAndPixels) {
    tab->Theme(ENUM_THEME::Office_Blue);
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->ActiveTabHeight(24);
    tab->InActiveTabHeight(20);
    set_tabs({"Um", "Dois", "Tres", "Quatro"});
    tab->ActiveTab(1);
    t::pump();
    // Four tabs over 403 pixels: 101 each, the last to the right edge.
    EXPECT_EQ(tab->tab(0).TabRect.left, 0);
    EXPECT_EQ(tab->tab(0).TabRect.right, 101);
    EXPECT_EQ(tab->tab(2).TabRect.left, 202);
    EXPECT_EQ(tab->tab(3).TabRect.right, 402);
    EXPECT_EQ(tab->tab(1).TabRect.top, 0);
    EXPECT_EQ(tab->tab(0).TabRect.top, 4);
    EXPECT_EQ(tab->tab(0).TabRect.bottom, 24);
    const auto border = rgb(129, 169, 226);
    // Bevelled corners: the inactive tab 2 (202..303, rows 4..24) has its top line on row 4
    // from 206 to 298 and its fill on row 5 from 206 to 299, the bevel beside it.
    EXPECT_EQ(px(206, 4), border);
    EXPECT_EQ(px(298, 4), border);
    EXPECT_EQ(px(205, 5), border);
    EXPECT_TRUE(near(px(206, 5), rgb(225, 237, 252), 3));
    EXPECT_TRUE(near(px(299, 5), rgb(225, 237, 252), 3));
    EXPECT_EQ(px(300, 5), border);
    EXPECT_EQ(px(202, 9), border);  // the left edge from row T + 4
    EXPECT_TRUE(near(px(203, 9), rgb(225, 237, 252), 10));
    // Its gradient ends in white on its last row; its bottom line lies on row 25.
    EXPECT_EQ(px(250, 24), rgb(255, 255, 255));
    EXPECT_EQ(px(250, 25), border);
    // The active tab joins the page: row 25 under it is the page colour.
    EXPECT_EQ(px(150, 25), rgb(255, 255, 255));
    EXPECT_EQ(px(150, 100), rgb(255, 255, 255));  // the page
    EXPECT_EQ(px(0, 100), border);                  // its left edge
    EXPECT_EQ(px(402, 100), border);
    EXPECT_EQ(px(200, 199), border);
}

TEST_F(TabTest, PalettesColourTheStrip) {
    struct Case {
        ENUM_THEME theme;
        win::COLORREF inactive_top, border;
    };
    for (const Case& c : {Case{ENUM_THEME::Office_Blue, rgb(225, 237, 252), rgb(129, 169, 226)},
                          Case{ENUM_THEME::Office_Silver, rgb(255, 255, 255), rgb(190, 190, 190)},
                          Case{ENUM_THEME::Windows_8, rgb(239, 246, 253), rgb(186, 201, 219)}}) {
        tab->Theme(c.theme);
        tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
        t::pump();
        const win::RECT r = tab->tab(1).TabRect;
        const int mid = (r.left + r.right) / 2;
        EXPECT_TRUE(near(px(mid, r.top + 1), c.inactive_top, 3)) << int(c.theme);
        EXPECT_TRUE(near(px(mid, r.bottom - 1), tab->InActiveTabBackEndColor(), 3)) << int(c.theme);
        EXPECT_EQ(px(0, 150), c.border) << int(c.theme);
        EXPECT_EQ(px(mid, r.top), c.border) << int(c.theme);
    }
    // An unknown theme is stored and changes nothing.
    tab->Theme(static_cast<ENUM_THEME>(3));
    EXPECT_EQ(static_cast<int>(tab->Theme()), 3);
    EXPECT_EQ(tab->BorderColor(), rgb(186, 201, 219));
}

TEST_F(TabTest, PropertyPagesLayoutFollowsTheCaptions) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_PropertyPages);
    set_tabs({"Abc", "Abc", "Abc"});
    tab->ActiveTab(1);
    t::pump();
    const int w = tab->tab(1).TabRect.right - tab->tab(1).TabRect.left;
    EXPECT_GT(w, 14);
    EXPECT_EQ(tab->tab(0).TabRect.left, 2);
    EXPECT_EQ(tab->tab(0).TabRect.right, w + 1);
    EXPECT_EQ(tab->tab(1).TabRect.left, w + 1);
    EXPECT_EQ(tab->tab(2).TabRect.left, tab->tab(1).TabRect.right);
    EXPECT_EQ(tab->tab(1).TabRect.top, 0);
    EXPECT_EQ(tab->tab(0).TabRect.top, 2);
    // Tab 0 active starts at 0, the next at its right edge, the third one pixel later.
    tab->ActiveTab(0);
    EXPECT_EQ(tab->tab(0).TabRect.left, 0);
    EXPECT_EQ(tab->tab(1).TabRect.left, tab->tab(0).TabRect.right);
    EXPECT_EQ(tab->tab(2).TabRect.left, tab->tab(1).TabRect.right + 1);
    // Close boxes widen the tabs: 21 for the active one, 15 for the others.
    const int w0 = tab->tab(0).TabRect.right - tab->tab(0).TabRect.left;
    const int w1 = tab->tab(1).TabRect.right - tab->tab(1).TabRect.left;
    tab->UseControlBox(true);
    EXPECT_EQ(tab->tab(0).TabRect.right - tab->tab(0).TabRect.left, w0 + 21);
    EXPECT_EQ(tab->tab(1).TabRect.right - tab->tab(1).TabRect.left, w1 + 15);
    const win::RECT b = tab->tab(0).ControlBoxRect;
    EXPECT_EQ(b.right, tab->tab(0).TabRect.right - 3);
    EXPECT_EQ(b.bottom - b.top, 10);
    // "&&" is measured as one "&", and a caption still holding an "&" without its last
    // letter: "Ab&&c" and "Ab&c" both measure "Ab&".
    tab->UseControlBox(false);
    auto width_of = [&](const char* caption) {
        tab->TabCaption(2, caption);
        return tab->tab(2).TabRect.right - tab->tab(2).TabRect.left;
    };
    EXPECT_EQ(width_of("Ab&&c"), width_of("Ab&c"));
    EXPECT_LT(width_of("Ab&&c"), width_of("Ab&&cWWW"));
}

TEST_F(TabTest, GradientsCutsAndColourOffsets) {
    // A gradient from black to RGB(10, 10, 10) over rows 0 to 10: eleven rows.
    tab->Cls();
    tab->GradientFill(0, 0, 20, 10, 0, rgb(10, 10, 10), -1, false, false);
    EXPECT_EQ(px(5, 0), rgb(0, 0, 0));
    EXPECT_EQ(px(5, 5), rgb(5, 5, 5));
    EXPECT_EQ(px(5, 10), rgb(10, 10, 10));
    EXPECT_EQ(px(19, 3), px(5, 3));
    EXPECT_NE(px(20, 3), px(5, 3));  // the right edge is left out
    // A cut of 2 on both sides.
    const auto red = rgb(255, 0, 0);
    tab->GradientFill(100, 50, 140, 60, red, red, 2, true, true);
    EXPECT_NE(px(102, 50), red);
    EXPECT_EQ(px(103, 50), red);
    EXPECT_EQ(px(137, 50), red);
    EXPECT_NE(px(138, 50), red);
    EXPECT_EQ(px(102, 51), red);
    EXPECT_EQ(px(101, 52), red);
    EXPECT_EQ(px(101, 59), red);
    EXPECT_NE(px(100, 59), red);
    // Zero height draws nothing.
    tab->GradientFill(200, 70, 220, 70, red, red, -1, false, false);
    EXPECT_NE(px(205, 70), red);
    EXPECT_EQ(USTab::OffsetColor(rgb(129, 169, 226), -192), rgb(0, 0, 34));
    EXPECT_EQ(USTab::OffsetColor(rgb(250, 10, 128), 10), rgb(255, 20, 138));
}

TEST_F(TabTest, CloseBoxesInTheirThreeStates) {
    tab->Theme(ENUM_THEME::Office_Blue);
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->UseControlBox(true);
    t::pump();
    const win::RECT b = tab->tab(0).ControlBoxRect;  // the active tab's box
    const int x = (b.left + b.right) / 2 - 2, y = b.top + 1;
    EXPECT_EQ(px(x, y), rgb(225, 237, 252));  // normal: from the start colour
    move_to(b.left + 4, b.top + 4);              // hot
    EXPECT_EQ(px(x, b.bottom - 2), rgb(234, 234, 234));
    tab->TabEnabled(1, false);
    const win::RECT d = tab->tab(1).ControlBoxRect;
    EXPECT_EQ(px((d.left + d.right) / 2 - 2, d.top + 1), rgb(207, 207, 207));  // disabled: end colour - 48
    // The cross in the border colour offset by -192.
    EXPECT_EQ(px(b.left + 3, b.top + 3), rgb(0, 0, 34));
}

TEST_F(TabTest, ACloseBoxRemovesItsTabOnlyWhenPressedAndReleasedOnIt) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->UseControlBox(true);
    set_tabs({"A", "B", "C"});
    t::pump();
    std::vector<std::string> ev;
    tab->ControlBoxMouseDown.connect([&](float&, float&) { ev.push_back("BoxDown"); });
    tab->ControlBoxMouseUp.connect([&](float&, float&) { ev.push_back("BoxUp"); });
    tab->MouseDown.connect([&](std::int16_t&, std::int16_t&, float&, float&) { ev.push_back("MouseDown"); });
    tab->TabRemove.connect([&](std::int32_t& i) { ev.push_back("Remove(" + std::to_string(i) + ")"); });
    const win::RECT b = tab->tab(1).ControlBoxRect;
    click_at(b.left + 4, b.top + 4);
    EXPECT_EQ(ev, (std::vector<std::string>{"MouseDown", "BoxDown", "BoxUp", "Remove(1)"}));
    EXPECT_EQ(tab->TabCount(), 2);
    EXPECT_EQ(tab->TabCaption(1), "C");

    // Pressed on a box and released elsewhere: nothing goes.
    ev.clear();
    const win::RECT c = tab->tab(1).ControlBoxRect;
    win::POINT p = t::screen_point(hwnd(), c.left + 4, c.top + 4);
    t::press(p.x, p.y);
    t::pump();
    win::POINT q = t::screen_point(hwnd(), 200, 100);
    t::release(q.x, q.y);
    t::pump();
    EXPECT_EQ(tab->TabCount(), 2);
    // Released on a box it was not pressed on: nothing goes either.
    t::press(q.x, q.y);
    t::pump();
    const win::RECT c2 = tab->tab(1).ControlBoxRect;
    win::POINT r = t::screen_point(hwnd(), c2.left + 4, c2.top + 4);
    t::release(r.x, r.y);
    t::pump();
    EXPECT_EQ(tab->TabCount(), 2);
}

TEST_F(TabTest, ClicksSelectTabsByTheirRectangles) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    set_tabs({"A", "B", "C"});
    tab->TabEnabled(2, false);
    t::pump();
    const win::RECT r1 = tab->tab(1).TabRect;
    click_at(r1.left + 5, 20 + 1);  // one pixel below the strip
    EXPECT_EQ(tab->ActiveTab(), 0);
    click_at(r1.right, r1.bottom);  // the right and bottom edge pixel belongs to the tab
    EXPECT_EQ(tab->ActiveTab(), 1);
    const win::RECT r2 = tab->tab(2).TabRect;
    click_at(r2.left + 20, r2.top + 5);  // disabled
    EXPECT_EQ(tab->ActiveTab(), 1);
    EXPECT_FALSE(tab->busy());
}

TEST_F(TabTest, KeysSwitchWithoutSteppingOverDisabledTabs) {
    set_tabs({"A", "B", "C"});
    std::vector<int> keys;
    tab->KeyDown.connect([&](std::int16_t& k, std::int16_t&) {
        if (k != win::VK_CONTROL) keys.push_back(k);
    });
    tab->SetFocus();
    t::pump();
    tab->TabEnabled(1, false);
    key(win::VK_RIGHT);
    EXPECT_EQ(tab->ActiveTab(), 0);
    tab->TabEnabled(1, true);
    key(win::VK_RIGHT);
    EXPECT_EQ(tab->ActiveTab(), 1);
    key(win::VK_NEXT);  // Page Down without Ctrl
    EXPECT_EQ(tab->ActiveTab(), 1);
    key(win::VK_NEXT, true);
    EXPECT_EQ(tab->ActiveTab(), 2);
    key(win::VK_RIGHT);  // from the last to tab 0
    EXPECT_EQ(tab->ActiveTab(), 0);
    key(win::VK_LEFT);  // and back round
    EXPECT_EQ(tab->ActiveTab(), 2);
    key(win::VK_PRIOR, true);
    EXPECT_EQ(tab->ActiveTab(), 1);
    EXPECT_EQ(keys, (std::vector<int>{39, 39, 34, 34, 39, 37, 33}));
    // One tab: Left switches nothing, Right leaves it without events.
    tab->TabCount(1);
    log.clear();
    key(win::VK_LEFT);
    key(win::VK_RIGHT);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(tab->busy());
}

TEST_F(TabTest, AccessKeysSelectTheirTab) {
    set_tabs({"&Contas", "&Fichas", "F&im"});
    tab->TabEnabled(1, false);
    EXPECT_EQ(tab->AccessKeys(), "cfi");
    std::int16_t k = 'f';  // a disabled tab is passed over; none else has F
    tab->UserControl_AccessKeyPress(k);
    EXPECT_EQ(k, 'F');
    EXPECT_EQ(tab->ActiveTab(), 0);
    k = 'I';
    tab->UserControl_AccessKeyPress(k);
    EXPECT_EQ(tab->ActiveTab(), 2);
    EXPECT_TRUE(tab->focused());
    log.clear();
    k = 'i';  // the active tab's key again: nothing
    tab->UserControl_AccessKeyPress(k);
    EXPECT_TRUE(log.empty());
    // Through the form: Alt+C.
    t::key_down(win::VK_MENU);
    t::key_down('C');
    t::key_up('C');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(tab->ActiveTab(), 0);
}

TEST_F(TabTest, HoverBandComesAndGoesOnTheVirtualClock) {
    tab->Theme(ENUM_THEME::Office_Blue);
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    t::pump();
    move_to(380, 150);  // inside the control, away from the strip
    const std::vector<win::COLORREF> before = strip_pixels(22);
    const win::RECT r = tab->tab(2).TabRect;
    move_to((r.left + r.right) / 2, r.top + 8);
    EXPECT_TRUE(tab->hover_shown());
    // The band on the tab's second row, cut by the bevel: each pixel turned by the hover
    // colour's difference from the inactive start colour.
    const win::COLORREF pen = rgb(255, 199, 59) ^ rgb(225, 237, 252);
    auto was = [&](int x, int y) { return before[static_cast<std::size_t>(y * 403 + x)]; };
    EXPECT_EQ(px(r.left + 3, r.top + 1), was(r.left + 3, r.top + 1));
    EXPECT_EQ(px(r.left + 4, r.top + 1), was(r.left + 4, r.top + 1) ^ pen);
    EXPECT_EQ(px(r.right - 4, r.top + 1), was(r.right - 4, r.top + 1) ^ pen);
    EXPECT_EQ(px(r.right - 3, r.top + 1), was(r.right - 3, r.top + 1));
    EXPECT_EQ(px(r.left + 3, r.top + 2), was(r.left + 3, r.top + 2) ^ pen);
    // Still over the tab: the ticks change nothing.
    t::headless_display().advance(50);
    t::pump();
    EXPECT_TRUE(tab->hover_shown());
    // Away: the next tick takes the band away and the strip is as it was.
    move_to(380, 150);
    t::headless_display().advance(10);
    t::pump();
    EXPECT_FALSE(tab->hover_shown());
    EXPECT_EQ(strip_pixels(22), before);
    // Drawn twice in a row, the band leaves the strip as it was.
    tab->ShowHideFocus();
    tab->ShowHideFocus();
    EXPECT_EQ(strip_pixels(22), before);
}

TEST_F(TabTest, PropertyPagesBandBesideTheActiveTabTakesTheTopLine) {
    tab->Theme(ENUM_THEME::Office_Blue);
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_PropertyPages);
    set_tabs({"Um", "Dois", "Tres", "Quatro"});
    tab->ActiveTab(1);
    t::pump();
    move_to(380, 150);
    const std::vector<win::COLORREF> before = strip_pixels(22);
    auto was = [&](int x, int y) { return before[static_cast<std::size_t>(y * 403 + x)]; };
    const win::COLORREF pen = rgb(255, 199, 59) ^ rgb(225, 237, 252);
    // Right of the active tab, with corners: rows T to T + 2 from L - 3, cut 2.
    const win::RECT r = tab->tab(2).TabRect;
    move_to((r.left + r.right) / 2, r.top + 8);
    ASSERT_TRUE(tab->hover_shown());
    EXPECT_EQ(px(r.left - 3 + 3, r.top), was(r.left, r.top) ^ pen);
    EXPECT_EQ(px(r.left - 1, r.top), was(r.left - 1, r.top));
    EXPECT_EQ(px(r.left - 3 + 3, r.top + 1), was(r.left, r.top + 1) ^ pen);
    EXPECT_EQ(px(r.right - 3, r.top + 1), was(r.right - 3, r.top + 1) ^ pen);
    EXPECT_EQ(px(r.right - 2, r.top + 1), was(r.right - 2, r.top + 1));
    move_to(380, 150);
    t::headless_display().advance(10);
    t::pump();
    EXPECT_EQ(strip_pixels(22), before);
}

TEST_F(TabTest, WindowlessControlsOnTheStrip) {
    auto f = show(R"(PeliskForm 1
Begin Form FRotulos
    BorderStyle = 0
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USTab guias
        Left = 300
        Top = 300
        Width = 6045
        Height = 3000
        Theme = 0
        ShowTabsCorner = -1
        UseFocusedColor = -1
        TabStyle = 0
        Begin Label lblUm
            Left = 20
            Top = 60
            Width = 100
            Height = 20
            BackStyle = 0
            Caption = "Um"
        End
    End
End
)", "Rotulos.form");
    auto& g = static_cast<USTab&>(f->controls().Item("guias"));
    const win::HWND h = g.vb::Control::hWnd();
    // A stored theme is only a number: the palette comes with the let.
    EXPECT_EQ(g.BorderColor(), rgb(186, 201, 219));
    g.Theme(ENUM_THEME::Office_Blue);
    t::pump();
    // Idle: no repaint asks for another.
    const int presents = t::headless_display().window(f->hWnd().id)->presents;
    t::headless_display().advance(500);
    t::pump();
    t::pump();
    EXPECT_EQ(t::headless_display().window(f->hWnd().id)->presents, presents);
    // The strip shows under the label, and a switch and the band show at once.
    EXPECT_EQ(t::surface_pixel(h, 200, 100), rgb(255, 255, 255));
    EXPECT_EQ(t::surface_pixel(h, 0, 100), rgb(129, 169, 226));
    g.ActiveTab(2);
    t::pump();
    const win::RECT r0 = g.tab(0).TabRect;
    EXPECT_EQ(t::surface_pixel(h, r0.left + 20, r0.bottom + 1), rgb(129, 169, 226));  // tab 0 no longer joined
    const win::COLORREF before = t::surface_pixel(h, (r0.left + r0.right) / 2, r0.top + 1);
    win::POINT p = t::screen_point(h, (r0.left + r0.right) / 2, r0.top + 8);
    t::move_mouse(p.x, p.y);
    t::pump();
    ASSERT_TRUE(g.hover_shown());
    EXPECT_EQ(t::surface_pixel(h, (r0.left + r0.right) / 2, r0.top + 1),
              before ^ (rgb(255, 199, 59) ^ rgb(225, 237, 252)));
    f->Unload();
}

// An image list as the strip reaches one by name: ListImages(i) (from 1) and its Picture.
class FakeImage : public com::Object {
public:
    explicit FakeImage(com::Ref<com::Picture> p) : picture(std::move(p)) {}
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable t = [] {
            com::DispatchTable d("FakeImage");
            d.get("Picture", 1, com::DispatchTable::bind<FakeImage>([](FakeImage& s, com::Args&) -> vb::Variant {
                return vb::Variant(s.picture);
            }));
            return d;
        }();
        return &t;
    }
    com::Ref<com::Picture> picture;
};

class FakeImageList : public com::Object {
public:
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable t = [] {
            com::DispatchTable d("FakeImageList");
            d.get("ListImages", 1, com::DispatchTable::bind<FakeImageList>([](FakeImageList& s, com::Args& a) -> vb::Variant {
                const int i = com::arg(a, 0).to_int32();
                if (i < 1 || i > static_cast<int>(s.images.size())) vb::raise(35600, "Index out of bounds");
                return vb::Variant(com::Ref<com::Object>(s.images[static_cast<std::size_t>(i - 1)]));
            }));
            return d;
        }();
        return &t;
    }
    std::vector<com::Ref<FakeImage>> images;
};

TEST_F(TabTest, PicturesFromAnImageListUntilItRunsOut) {
    tab->TabCount(4);
    std::vector<std::uint32_t> px8(64, 0x00FF00);
    tab->TabPicture(3, com::Picture::from_pixels(8, 8, px8.data()));
    auto list = com::make_ref<FakeImageList>();
    for (int i = 0; i < 2; ++i) list->images.push_back(com::make_ref<FakeImage>(com::Picture::from_pixels(8, 8, px8.data())));
    tab->CopyTabImagesFromImageList(list.get());
    EXPECT_EQ(tab->TabPicture(0), list->images[0]->picture);
    EXPECT_EQ(tab->TabPicture(1), list->images[1]->picture);
    EXPECT_FALSE(tab->TabPicture(2));  // no third item: it stops here without a picture
    EXPECT_TRUE(tab->TabPicture(3));   // the later tabs keep theirs
    com::Args args{vb::Variant(com::Ref<com::Object>(list))};
    com::invoke(*tab, "CopyTabImagesFromImageList", com::InvokeKind::Method, args);
    EXPECT_EQ(tab->TabPicture(1), list->images[1]->picture);
    EXPECT_FALSE(tab->busy());
}

TEST_F(TabTest, CloseBoxEnterHoverAndExitOnTheFirstMoveOnly) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->UseControlBox(true);
    t::pump();
    std::vector<std::string> ev;
    tab->ControlBoxEnter.connect([&] { ev.push_back("Enter"); });
    tab->ControlBoxExit.connect([&] { ev.push_back("Exit"); });
    tab->ControlBoxHover.connect([&](float&, float&) { ev.push_back("Hover"); });
    const win::RECT b = tab->tab(0).ControlBoxRect;
    const win::POINT outside = t::screen_point(form->hWnd(), 5, 5);
    auto leave = [&] {
        t::move_mouse(outside.x, outside.y);
        t::pump();
    };
    move_to(b.left + 4, b.top + 4);  // onto the active tab's box
    move_to(b.left + 5, b.top + 4);  // moving about inside raises nothing more
    EXPECT_EQ(ev, std::vector<std::string>{"Enter"});
    leave();
    move_to(b.left + 4, b.top + 5);  // back on it: still hot
    EXPECT_EQ(ev, (std::vector<std::string>{"Enter", "Hover"}));
    leave();
    move_to(20, 10);  // in the tab, off its box
    EXPECT_EQ(ev, (std::vector<std::string>{"Enter", "Hover", "Exit"}));
}

TEST_F(TabTest, NoBandWithTheWindows8Palette) {
    t::pump();
    // Idle, the strip paints nothing more.
    const int presents = t::headless_display().window(form->hWnd().id)->presents;
    t::headless_display().advance(500);
    t::pump();
    t::pump();
    EXPECT_EQ(t::headless_display().window(form->hWnd().id)->presents, presents);
    const std::vector<win::COLORREF> before = strip_pixels(22);
    const win::RECT r = tab->tab(2).TabRect;
    move_to((r.left + r.right) / 2, r.top + 8);
    EXPECT_EQ(strip_pixels(22), before);
}

TEST_F(TabTest, FocusRectangleOnlyWhileFocused) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_PropertyPages);
    t::pump();
    const win::RECT a = tab->tab(0).TabRect;
    // Without corners the rectangle is (L + 1, T - 1, R - 1, B): its dotted left edge lies
    // on column L + 1.
    auto column = [&] {
        std::vector<win::COLORREF> c;
        for (int y = a.top; y < a.bottom; ++y) c.push_back(px(a.left + 1, y));
        return c;
    };
    // The form gave it the focus as it showed; first without.
    win::SetFocus(win::HWND{});
    t::pump();
    const std::vector<win::COLORREF> plain = column();
    tab->SetFocus();
    t::pump();
    EXPECT_TRUE(tab->focused());
    const std::vector<win::COLORREF> dotted = column();
    int changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) changed += plain[i] != dotted[i];
    EXPECT_GT(changed, 3);
    EXPECT_LT(changed, int(plain.size()));  // dotted, not solid
    win::SetFocus(win::HWND{});
    t::pump();
    EXPECT_FALSE(tab->focused());
    EXPECT_EQ(column(), plain);
}

TEST_F(TabTest, PicturesWithTheMaskColourLeftOut) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    // 16 x 16: magenta with a green square in its middle.
    std::vector<std::uint32_t> pixels(256, 0xFF00FF);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) pixels[static_cast<std::size_t>(y * 16 + x)] = 0x00C000;
    tab->TabPicture(1, com::Picture::from_pixels(16, 16, pixels.data()));
    tab->PictureAlignment(ENUM_PICTURE_ALIGNMENT::Align_Left_Edge);
    t::pump();
    const win::RECT r = tab->tab(1).TabRect;
    const int x0 = r.left + 3, s = std::min(16, r.bottom - r.top - 2 + 1);
    const int y0 = r.top + 2 + static_cast<int>(std::lrint((r.bottom - (r.top + 2) - s) / 2.0));
    bool green = false, magenta = false;
    for (int y = y0; y < y0 + s; ++y)
        for (int x = x0; x < x0 + s; ++x) {
            green = green || px(x, y) == rgb(0, 192, 0);
            magenta = magenta || px(x, y) == rgb(255, 0, 255);
        }
    EXPECT_TRUE(green);
    EXPECT_FALSE(magenta);
    // Without the mask colour the magenta shows.
    tab->UseMaskColor(false);
    magenta = false;
    for (int y = y0; y < y0 + s; ++y)
        for (int x = x0; x < x0 + s; ++x) magenta = magenta || px(x, y) == rgb(255, 0, 255);
    EXPECT_TRUE(magenta);
    tab->RemoveTabImages(-1, false);
    EXPECT_TRUE(tab->TabPicture(1));
    tab->RemoveTabImages(-1, true);
    EXPECT_FALSE(tab->TabPicture(1));
}

TEST_F(TabTest, DisabledTabsAndControlAreFlat) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->DisabledTabBackColor(rgb(200, 200, 200));
    tab->TabEnabled(1, false);
    t::pump();
    const win::RECT r = tab->tab(1).TabRect;
    EXPECT_EQ(px(r.left + 10, r.top + 2), rgb(200, 200, 200));
    EXPECT_EQ(px(r.left + 10, r.bottom - 1), rgb(200, 200, 200));
    tab->ActiveTab(1);  // a click could not, a program can
    EXPECT_EQ(px(200, 100), rgb(200, 200, 200));  // the page of a disabled active tab
    tab->Enabled(false);
    EXPECT_FALSE(tab->vb::UserControl::Enabled());
    const win::RECT z = tab->tab(0).TabRect;
    EXPECT_EQ(px(z.left + 10, z.bottom - 1), rgb(200, 200, 200));
}

TEST_F(TabTest, PaintingChangesNoStoredColour) {
    tab->BorderColor(0x80000010u);  // a system colour
    tab->Refresh();
    tab->DrawTabs();
    EXPECT_EQ(tab->BorderColor(), 0x80000010u);
    EXPECT_FALSE(tab->changed_properties().count("AryTabs"));
    EXPECT_EQ(px(0, 150), win::GetSysColor(0x10));
}

TEST_F(TabTest, StoredKeysRoundTrip) {
    tab->Theme(ENUM_THEME::Office_Silver);
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    tab->TabCount(4);
    tab->TabCaption(0, "&Geral");
    tab->TabCaption(1, "Tab1");
    tab->TabEnabled(2, false);
    tab->TabOffset(15000);
    tab->UseControlBox(true);
    tab->ActiveTab(3);
    std::vector<std::uint32_t> pixels(64, 0x123456);
    tab->TabPicture(3, com::Picture::from_pixels(8, 8, pixels.data()));
    auto again = reload(*form);
    auto& r = static_cast<USTab&>(again->controls().Item("tabs"));
    EXPECT_EQ(r.Theme(), ENUM_THEME::Office_Silver);
    EXPECT_EQ(r.InActiveTabBackEndColor(), rgb(224, 224, 224));
    EXPECT_EQ(r.TabStyle(), ENUM_TAB_STYLE::Tabbed_Dialog);
    EXPECT_EQ(r.TabCount(), 4);
    EXPECT_EQ(r.TabCaption(0), "&Geral");
    EXPECT_EQ(r.tab(0).AccessKey, 'G');
    EXPECT_EQ(r.AccessKeys(), "g");
    EXPECT_EQ(r.TabCaption(1), "Tab1");
    EXPECT_EQ(r.TabCaption(3), "Tab 3");
    EXPECT_FALSE(r.TabEnabled(2));
    EXPECT_EQ(r.TabOffset(), 15000);
    EXPECT_TRUE(r.UseControlBox());
    EXPECT_EQ(r.ActiveTab(), 3);
    ASSERT_TRUE(r.TabPicture(3));
    EXPECT_TRUE(r.ShowTabsCorner());
    // "Tab 0" differs from the caption default and is stored; "Tab1" on tab 1 is not.
    std::ifstream in(dir_ / "Gravado.form");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("TabCaption(1)"), std::string::npos);
    EXPECT_NE(text.str().find("TabCaption(3)"), std::string::npos);
    EXPECT_NE(text.str().find("TabAccessKey(0)"), std::string::npos);
    // The controls stay where they were saved: loading moves nothing.
    EXPECT_EQ(again->controls().Item("picTwo").Left(), two->Left());
}

TEST_F(TabTest, AStoredCaptionKeepsTheStoredKey) {
    const std::string text = R"(PeliskForm 1
Begin Form FKeys
    Begin USTab tabs
        Left = 0
        Top = 0
        Width = 3000
        Height = 1500
        TabCount = 2
        TabCaption(0) = "&Files"
        ActiveTab = 7
    End
End
)";
    auto f = load(text, "Chaves.form");
    auto& r = static_cast<USTab&>(f->controls().Item("tabs"));
    EXPECT_EQ(r.tab(0).AccessKey, 0);
    EXPECT_EQ(r.AccessKeys(), "");
    EXPECT_EQ(r.ActiveTab(), 0);  // a stored index outside the tabs
    EXPECT_EQ(r.TabCaption(1), "Tab1");
    r.TabCaption(0, "&Files");
    EXPECT_EQ(r.tab(0).AccessKey, 'F');
}

TEST_F(TabTest, MembersByNameAndDispid) {
    const com::DispatchTable* table = tab->dispatch_table();
    EXPECT_EQ(table->id_of("ActiveTab"), 0);
    EXPECT_EQ(table->id_of("AddControl"), 0x6003006A);
    EXPECT_EQ(table->id_of("Theme"), 0x6803002B);
    com::Args caption{vb::Variant(1), vb::Variant(std::string("Por nome"))};
    com::invoke(*tab, "TabCaption", com::InvokeKind::PropertyLet, caption);
    EXPECT_EQ(tab->TabCaption(1), "Por nome");
    com::let_property(*tab, "ActiveTab", vb::Variant(2));
    EXPECT_EQ(tab->ActiveTab(), 2);
    com::Args ins{vb::Variant(0), vb::Variant(std::string("Novo"))};
    com::invoke(*tab, "InsertTab", com::InvokeKind::Method, ins);
    EXPECT_EQ(tab->TabCaption(1), "Novo");
    EXPECT_EQ(com::call(*tab, "TabCount").to_int32(), 4);
    EXPECT_EQ(com::call(*tab, "ScaleWidth").to_int32(), 403);
}

TEST_F(TabTest, AddControlPutsAControlOnATab) {
    tab->AddControl(nullptr, win::HWND{0xFFFFFFFFu}, 0, 0, 10, 10, -1);
    auto& extra = form->controls().Add("VB.PictureBox", "picExtra");
    log.clear();
    tab->AddControl(&extra, win::HWND{}, 15, 30, 300, 150, 1);
    EXPECT_EQ(tab->ActiveTab(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Before(1)", "Switch(0)", "Click(1)"}));
    EXPECT_EQ(win::GetParent(extra.hWnd()), hwnd());
    EXPECT_TRUE(extra.Visible());
}

TEST_F(TabTest, DesignerClickSwitchesTabs) {
    auto design = com::make_ref<vb::Form>();
    design->user_mode(false);
    design->form_file(write("Design.form", R"(PeliskForm 1
Begin Form FDesign
    BorderStyle = 0
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USTab tabs
        Left = 0
        Top = 0
        Width = 6045
        Height = 3000
        TabStyle = 0
    End
End
)"));
    design->Show();
    t::pump();
    auto& d = static_cast<USTab&>(design->controls().Item("tabs"));
    EXPECT_FALSE(d.user_mode());
    EXPECT_FALSE(d.subclassed());
    const win::HWND h = d.vb::Control::hWnd();
    EXPECT_EQ(win::GetWindowLong(h, win::GWL_WNDPROC), reinterpret_cast<win::LONG_PTR>(&pelisk::TabWindowProcForwarder));
    const win::RECT r = d.tab(2).TabRect;
    win::POINT p = t::screen_point(h, (r.left + r.right) / 2, r.top + 5);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(d.ActiveTab(), 2);
    EXPECT_TRUE(d.changed_properties().count("ActiveTab"));
    // At its end the designer's procedure goes back and the window forgets the control.
    d.UserControl_Terminate();
    EXPECT_NE(win::GetWindowLong(h, win::GWL_WNDPROC), reinterpret_cast<win::LONG_PTR>(&pelisk::TabWindowProcForwarder));
    EXPECT_EQ(win::GetWindowLong(h, win::GWL_USERDATA), 0);
    design->Unload();
}

TEST_F(TabTest, RunTimeEventsOfThePointer) {
    tab->TabStyle(ENUM_TAB_STYLE::Tabbed_Dialog);
    std::vector<std::string> ev;
    tab->MouseEnter.connect([&] { ev.push_back("Enter"); });
    tab->MouseExit.connect([&] { ev.push_back("Exit"); });
    tab->MouseHover.connect([&](std::int32_t& a, float&, float&) { ev.push_back("Hover(" + std::to_string(a) + ")"); });
    int moves = 0;
    tab->MouseMove.connect([&](std::int16_t&, std::int16_t&, float&, float&) { ++moves; });
    t::pump();
    move_to(20, 8);  // over the active tab
    move_to(25, 9);
    move_to(200, 100);
    EXPECT_EQ(ev, (std::vector<std::string>{"Enter", "Hover(0)"}));
    EXPECT_EQ(moves, 3);
    win::POINT out = t::screen_point(form->hWnd(), 5, 5);
    t::move_mouse(out.x, out.y);
    t::pump();
    EXPECT_EQ(ev.back(), "Exit");
}

}  // namespace
