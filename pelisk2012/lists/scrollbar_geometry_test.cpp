/*
 * Checks the scroll bar geometry against pixel values worked out by hand. The helper bar() fills a
 * state, computes its range and runs the full layout, so a test can start from a finished bar and
 * compare its fields. Tests of single steps then overwrite a field, such as the thumb position or
 * Min, and call just the function concerned. The usual bar is 17 x 200 with buttons of 18, which
 * leaves a track from 18 to 182, a thumb of 14 and a room of 150 pixels.
 */
#include "pelisk2012/lists/scrollbar_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace pelisk::scrollbar_geometry;
using pelisk::ScrollBarState;

// Turns a rectangle into text so that a failed comparison prints all four edges at once.
std::string str(const win::RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

ScrollBarState bar(int w, int h, int orientation = 0, bool buttons = true, int min = 0, int max = 100, int large = 10,
                   int value = 0) {
    ScrollBarState s;
    s.m_Orientation = orientation;
    s.m_ShowButtons = buttons;
    s.m_Min = min;
    s.m_Max = max;
    s.m_LargeChange = large;
    s.m_Value = value;
    // The range has to be current before Relayout, which divides by it and by LargeChange but
    // never derives it from Min and Max.
    ComputeRange(s);
    Relayout(s, w, h);
    return s;
}

TEST(ScrollBarGeometry, ButtonLayoutInItsThreeCasesBothWays) {
    // The rows run through a track with full buttons, full buttons with a bare gap, and two
    // halves. Without buttons the button length is 0, so 8 pixels are enough for a track and 5 are
    // not.
    struct Case {
        int w, h, orientation;
        bool buttons;
        const char* top_left;
        const char* bottom_right;
        bool track;
    } cases[] = {
        {17, 200, 0, true, "(0, 0, 17, 18)", "(0, 182, 17, 200)", true},
        {17, 44, 0, true, "(0, 0, 17, 18)", "(0, 26, 17, 44)", true},  // 2B + 8: just room for a track
        {17, 40, 0, true, "(0, 0, 17, 18)", "(0, 22, 17, 40)", false},
        {17, 37, 0, true, "(0, 0, 17, 18)", "(0, 19, 17, 37)", false},
        {17, 36, 0, true, "(0, 0, 17, 18)", "(0, 18, 17, 36)", false},  // 2B = H: halves
        {17, 30, 0, true, "(0, 0, 17, 15)", "(0, 15, 17, 30)", false},
        {17, 31, 0, true, "(0, 0, 17, 15)", "(0, 16, 17, 31)", false},  // the middle line is no one's
        {17, 200, 0, false, "(0, 0, 17, 0)", "(0, 200, 17, 200)", true},
        {17, 8, 0, false, "(0, 0, 17, 0)", "(0, 8, 17, 8)", true},
        {17, 5, 0, false, "(0, 0, 17, 0)", "(0, 5, 17, 5)", false},
        {200, 17, 1, true, "(0, 0, 18, 17)", "(182, 0, 200, 17)", true},
        {40, 17, 1, true, "(0, 0, 18, 17)", "(22, 0, 40, 17)", false},
        {31, 17, 1, true, "(0, 0, 15, 17)", "(16, 0, 31, 17)", false},
        {200, 17, 1, false, "(0, 0, 0, 17)", "(200, 0, 200, 17)", true},
    };
    for (const Case& c : cases) {
        ScrollBarState s = bar(c.w, c.h, c.orientation, c.buttons);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " o" + std::to_string(c.orientation));
        EXPECT_EQ(str(s.m_rcTopLeft), c.top_left);
        EXPECT_EQ(str(s.m_rcBottomRight), c.bottom_right);
        EXPECT_EQ(s.m_HasTrack, c.track);
        if (!c.track) {
            // The state is new, so these zeros show that the part step wrote nothing for a bar
            // without a track.
            EXPECT_EQ(str(s.m_rcTrackBefore), "(0, 0, 0, 0)");
            EXPECT_EQ(str(s.m_rcTrackAfter), "(0, 0, 0, 0)");
            EXPECT_EQ(str(s.m_rcThumb), "(0, 0, 0, 0)");
        }
    }
    // The limits are 250 across and 25 along: 17 + 250 = 267 and 200 + 25 = 225. The horizontal
    // bar swaps the two.
    EXPECT_EQ(str(bar(17, 200).m_rcDragLimit), "(-250, -25, 267, 225)");
    EXPECT_EQ(str(bar(200, 17, 1).m_rcDragLimit), "(-25, -250, 225, 267)");
}

TEST(ScrollBarGeometry, ThumbLength) {
    struct Case {
        int h, min, max, large, len;
    } cases[] = {
        {200, 0, 100, 10, 14},   // 164 \ (100 \ 10 + 1)
        {200, 0, 5, 10, 164},    // 5 \ 10 + 1 = 1: the thumb fills the track
        {56, 0, 100, 1, 8},      // a track of 20: 20 \ 101 = 0, raised to 8
        {200, 0, 100, 0, 8},     // LargeChange 0 from stored properties: no division
        {200, 0, 100, 100, 82},  // 164 \ 2
        {200, 10, 5, 1, 8},      // a negative range loaded from a form: 164 \ -4, raised to 8
    };
    for (const Case& c : cases) {
        // The track is the height less both buttons, so 200 gives 164 and 56 gives 20.
        ScrollBarState s = bar(17, c.h, 0, true, c.min, c.max, c.large);
        EXPECT_EQ(s.m_ThumbLen, c.len) << c.h << " " << c.max << " " << c.large;
    }
    // m_Range + 1 overflowing a Long: no length can be computed.
    ScrollBarState s = bar(17, 200, 0, true, -2, INT_MAX - 2, 1);
    // The range is INT_MAX - 2 + 2 = INT_MAX, which still fits and is stored; it is the checked
    // addition of one page that fails.
    EXPECT_EQ(s.m_ThumbLen, 8);
}

TEST(ScrollBarGeometry, ThumbPositionRoundsHalvesToEven) {
    // One unit of Value is 150 / 100 = 1.5 pixels, so odd values fall on a half. Plain rounding up
    // would give 23 for 22.5, where 22 is expected.
    struct Case {
        int value, pos;
    } cases[] = {{0, 18}, {50, 93}, {100, 168}, {1, 20} /* 19.5 */, {3, 22} /* 22.5 */, {5, 26} /* 25.5 */};
    for (const Case& c : cases) {
        ScrollBarState s = bar(17, 200, 0, true, 0, 100, 10, c.value);
        EXPECT_EQ(s.m_ThumbPos, c.pos) << c.value;
        // The three parts must join without gap or overlap: the end of one is the start of the
        // next, and at Value 100 the thumb ends at 168 + 14 = 182, the end of the track.
        EXPECT_EQ(str(s.m_rcThumb), str({0, c.pos, 17, c.pos + 14}));
        EXPECT_EQ(str(s.m_rcTrackBefore), str({0, 18, 17, c.pos}));
        EXPECT_EQ(str(s.m_rcTrackAfter), str({0, c.pos + 14, 17, 182}));
    }
    // The same numbers have to appear along x when the bar lies horizontally.
    ScrollBarState h = bar(200, 17, 1, true, 0, 100, 10, 50);
    EXPECT_EQ(str(h.m_rcThumb), "(93, 0, 107, 17)");
    EXPECT_EQ(str(h.m_rcTrackBefore), "(18, 0, 93, 17)");
    EXPECT_EQ(str(h.m_rcTrackAfter), "(107, 0, 182, 17)");
    // Value - Min overflowing a Long puts the thumb at the track's start.
    ScrollBarState o = bar(17, 200, 0, true, -10, 100, 10, 0);
    // Min and Value are changed after the layout, and the range of 110 is left alone, so that only
    // the subtraction inside ThumbPosFromValue can overflow.
    o.m_Min = INT_MIN;
    o.m_Value = INT_MAX;
    ThumbPosFromValue(o);
    EXPECT_EQ(o.m_ThumbPos, 18);
}

TEST(ScrollBarGeometry, ValueFromThumbPositionRoundsHalvesToEven) {
    ScrollBarState s = bar(17, 200);
    // One pixel stands for 100 / 150 = 0.67 of a unit, so position 22, four pixels into the track,
    // gives 2.67 and rounds to 3.
    struct Case {
        int pos, value;
    } cases[] = {{18, 0}, {93, 50}, {22, 3} /* 2.67 */, {168, 100}, {19, 1} /* 0.67 */};
    for (const Case& c : cases) {
        s.m_ThumbPos = c.pos;
        EXPECT_EQ(ValueFromThumbPos(s), c.value) << c.pos;
    }
    ScrollBarState half = bar(17, 54, 0, true, 0, 1, 1);  // track 18..36, thumb 9, room 9
    half.m_ThumbPos = 18 + 4;                             // 0.44
    EXPECT_EQ(ValueFromThumbPos(half), 0);
    half.m_ThumbPos = 18 + 5;  // 0.56
    EXPECT_EQ(ValueFromThumbPos(half), 1);
    ScrollBarState h2 = bar(17, 62, 0, true, 0, 3, 1);  // track 18..44 (26), thumb 8 (26 \ 4 = 6), room 18
    h2.m_ThumbPos = 18 + 3;                             // 3 / 18 * 3 = 0.5 -> 0, halves to even
    EXPECT_EQ(ValueFromThumbPos(h2), 0);
    h2.m_ThumbPos = 18 + 9;  // 1.5 -> 2
    EXPECT_EQ(ValueFromThumbPos(h2), 2);
    // The thumb fills the track: Min.
    ScrollBarState full = bar(17, 200, 0, true, 7, 12, 10);
    // A range of 5 with a LargeChange of 10 makes one page, hence a thumb of 164 and no room; the
    // result is Min and not a division by zero.
    full.m_ThumbPos = 18;
    EXPECT_EQ(ValueFromThumbPos(full), 7);
}

TEST(ScrollBarGeometry, EmptyRangeBecomesOneAtTheFirstPosition) {
    ScrollBarState s = bar(17, 200, 0, true, 0, 0, 1);
    // Right after the assignment the thumb fills the track (range 0 gives one page) ...
    EXPECT_EQ(s.m_ThumbLen, 164);
    // ... and the position step stored 1, so the next length computation sees two pages.
    EXPECT_EQ(s.m_Range, 1);
    Relayout(s, 17, 200);
    EXPECT_EQ(s.m_ThumbLen, 82);
}

TEST(ScrollBarGeometry, RangeKeptWhenTheDifferenceOverflows) {
    ScrollBarState s = bar(17, 200);
    s.m_Max = INT_MAX;
    s.m_Min = -5;
    // INT_MAX + 5 does not fit in 32 bits, so the 100 from the first layout has to remain.
    ComputeRange(s);
    EXPECT_EQ(s.m_Range, 100);
}

TEST(ScrollBarGeometry, HitTestUsesExclusiveEdges) {
    ScrollBarState s = bar(17, 200, 0, true, 0, 100, 10, 50);  // thumb 93..107
    // The points lie on both sides of each border: 92 is still track and 93 is thumb, 106 is thumb
    // and 107 is track. Points at x = 17 or y = 200 are already outside.
    struct Case {
        int x, y, part;
    } cases[] = {{0, 0, 1},   {16, 17, 1}, {16, 18, 3}, {0, 92, 3},  {0, 93, 5}, {8, 106, 5},
                 {8, 107, 4}, {8, 181, 4}, {8, 182, 2}, {8, 199, 2}, {17, 50, 0}, {8, 200, 0}, {-1, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(HitTest(s, c.x, c.y), c.part) << c.x << "," << c.y;
    // A height of 40 lies between 36 and 44, so both buttons are full and four lines between them
    // hit nothing.
    ScrollBarState gap = bar(17, 40);  // buttons end at 18 and start at 22
    EXPECT_EQ(HitTest(gap, 8, 20), 0);
    ScrollBarState odd = bar(17, 31);
    EXPECT_EQ(HitTest(odd, 8, 15), 0);
}

TEST(ScrollBarGeometry, MousePositionHalvesAreSigned) {
    std::int32_t x = 0, y = 0;
    // The low half is x and the high half is y; 0xFFF6 read as a signed 16-bit number is -10.
    SplitMousePos(static_cast<win::LPARAM>((0xFFF6u << 16) | 10u), x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -10);
    // A negative x must not disturb the upper half, so y stays 5.
    SplitMousePos(static_cast<win::LPARAM>((5u << 16) | 0xFFFFu), x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 5);
}

}  // namespace
