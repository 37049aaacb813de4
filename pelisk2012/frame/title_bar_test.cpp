/*
 * Checks the title-bar functions against fixed numbers, mostly for a bar 400 wide, where the strip
 * starts at column 324 in themes 0 and 1 and at 293 in theme 2. Strip choices and hit tests run
 * through tables of cases that print their inputs on a failure; the background runs, the position
 * split and the corner cuts are checked value by value.
 */
#include "pelisk2012/frame/title_bar.h"

#include <gtest/gtest.h>

namespace {

using namespace pelisk::title_bar;

TEST(TitleBar, ResourceBaseAndStripChoice) {
    EXPECT_EQ(ThemeResourceBase(0), 100);
    EXPECT_EQ(ThemeResourceBase(1), 200);
    EXPECT_EQ(ThemeResourceBase(2), 300);
    EXPECT_EQ(ThemeResourceBase(3), 0);
    EXPECT_EQ(ThemeResourceBase(-1), 0);
    struct Case {
        int theme;
        bool run, active, maxed;
        int h, pressed, strip;
    } cases[] = {
        {0, false, true, false, 2, 1, 0},   // outside run mode: the painter picks the plain strip
        {0, true, true, false, 0, 0, 171},  {0, true, true, false, 3, 0, 174},
        {0, true, true, false, 3, 1, 177},  {0, true, true, false, 0, 1, 171},  // no hot button: nothing pressed
        {1, true, true, true, 2, 0, 263},   {1, true, true, true, 2, 8, 266},
        {2, true, false, false, 1, 1, 352}, {2, true, false, true, 3, 1, 358},  // inactive: no pressed look
    };
    for (const Case& c : cases)
        EXPECT_EQ(caption_strip_id(c.theme, c.run, c.active, c.maxed, c.h, c.pressed), c.strip)
            << c.theme << " " << c.h << " " << c.pressed;
    // Outside run mode the plain strip takes the active, normal look and ignores both flags: 300 +
    // 71 = 371 although maximised is true.
    EXPECT_EQ(plain_strip_id(2, false, false, true), 371);
    EXPECT_EQ(plain_strip_id(2, true, false, true), 355);
    EXPECT_EQ(plain_strip_id(0, true, true, true), 161);
}

TEST(TitleBar, HiddenButtonsAreCoveredByTheBackground) {
    Buttons all;
    EXPECT_TRUE(hidden_button_runs(0, 400, all).empty());
    Buttons no_min = all;
    no_min.show_min = false;
    auto r = hidden_button_runs(1, 400, no_min);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 324);
    EXPECT_EQ(r[0].width, 23);
    Buttons only_close = all;
    only_close.show_min = only_close.show_max = false;
    r = hidden_button_runs(2, 400, only_close);
    // Two hidden buttons give three runs: the joined one from 293, 56 wide, comes first, then the
    // single ones at 293 and 324.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].x, 293);
    EXPECT_EQ(r[0].width, 56);
    Buttons none = all;
    none.control_box = false;
    r = hidden_button_runs(0, 400, none);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].x, 324);
    EXPECT_EQ(r[0].width, 71);  // the strip's last 5 columns stay
    r = hidden_button_runs(2, 400, none);
    EXPECT_EQ(r[0].width, 103);
}

TEST(TitleBar, HitTestOfTheCaptionButtons) {
    Buttons b;
    const int W = 400;
    struct Case {
        int theme, x, y, button;
        bool in_strip;
    } cases[] = {
        {0, 324, 15, 0, false},  // x <= W - 76
        {0, 326, 15, 1, true},   {0, 346, 15, 1, true}, {0, 347, 15, 0, true},  // the gap
        {0, 349, 15, 2, true},   {0, 374, 26, 3, true}, {0, 374, 27, 0, false}, {0, 374, 5, 0, false},
        {2, 295, 10, 1, true},   {2, 323, 21, 2, true}, {2, 350, 21, 3, true},  {2, 350, 22, 0, false},
        {7, 390, 10, 0, false},
    };
    for (const Case& c : cases) {
        Hit h = hit_test(c.theme, W, b, c.x, c.y);
        EXPECT_EQ(h.button, c.button) << c.theme << " " << c.x << "," << c.y;
        EXPECT_EQ(h.in_strip, c.in_strip) << c.theme << " " << c.x << "," << c.y;
    }
    // A disabled or hidden button is never under the mouse.
    Buttons off = b;
    off.enable_close = false;
    EXPECT_EQ(hit_test(0, W, off, 374, 15).button, 0);
    off = b;
    off.show_min = false;
    // Column 330 lies 6 columns into the strip, inside the minimise range 2 to 22, so it is the
    // hidden flag that leaves the button at 0.
    EXPECT_EQ(hit_test(0, W, off, 330, 15).button, 0);
    off = b;
    off.control_box = false;
    // Without a control box the function returns before the band check, so in_strip stays false
    // even at a point over the close button.
    EXPECT_FALSE(hit_test(0, W, off, 374, 15).in_strip);
}

TEST(TitleBar, MousePositionAndCorners) {
    std::int32_t x = 0, y = 0;
    split_mouse_position(0x001A0030, x, y);
    EXPECT_EQ(x, 48);
    EXPECT_EQ(y, 26);
    // Left of and above the bar (captured mouse): large values; for a negative lParam with a
    // non-zero low half y is one more than the high half.
    split_mouse_position(static_cast<std::int32_t>(0xFFFEFFFBu), x, y);
    EXPECT_EQ(x, 0xFFFB);
    EXPECT_EQ(y, 0xFFFF);
    auto cuts = corner_cuts(100);
    ASSERT_EQ(cuts.size(), 6u);
    // Entries 3 to 5 belong to the right corner and are measured back from W: 100 - 2 = 98 and 100
    // - 1 = 99.
    EXPECT_EQ(cuts[3].left, 98);
    EXPECT_EQ(cuts[5].left, 99);
    EXPECT_EQ(cuts[5].bottom, 4);
}

}  // namespace
