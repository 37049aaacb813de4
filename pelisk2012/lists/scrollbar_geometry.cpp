/*
 * Computes the pixel layout of a scroll bar from a ScrollBarState and writes the results back into
 * the same record. The steps depend on one another: the button rectangles give the track bounds,
 * the track and m_Range give the thumb length, the length and Value give the thumb position, and
 * the part rectangles follow from all of these. Relayout, Rethumb and Reposition enter this chain
 * at successively later points, so a caller picks one by what has changed. Arithmetic that
 * overflows or divides by zero falls back to a usable value instead of throwing.
 */
#include "pelisk2012/lists/scrollbar_geometry.h"

#include <cmath>

#include "platform/base/numeric.h"

namespace pelisk::scrollbar_geometry {

namespace {

win::RECT rect(int l, int t, int r, int b) { return win::RECT{l, t, r, b}; }

bool contains(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

std::int32_t track_start(const ScrollBarState& s) { return s.vertical() ? s.m_rcTopLeft.bottom : s.m_rcTopLeft.right; }

std::int32_t track_end(const ScrollBarState& s) { return s.vertical() ? s.m_rcBottomRight.top : s.m_rcBottomRight.left; }

void CalcLayout(ScrollBarState& s, int width, int height) {
    s.m_HasTrack = false;
    const int b = s.m_ShowButtons ? button_length : 0;
    const int length = s.vertical() ? height : width;
    int first_end = b, second_start = length - b;
    // For buttons of 18 a track needs 2 * 18 + 8 = 44 pixels. From 37 to 43 the buttons keep full
    // size and the gap between them belongs to no part.
    if (2 * b + 8 <= length) {
        s.m_HasTrack = true;
    } else if (2 * b >= length) {
        // Two halves; on an odd length the middle line belongs to neither button.
        first_end = length / 2;
        // For a length of 31 the first button ends at 15 and the second starts at 16.
        second_start = length / 2 + length % 2;
    }
    if (s.vertical()) {
        s.m_rcTopLeft = rect(0, 0, width, first_end);
        s.m_rcBottomRight = rect(0, second_start, width, height);
        s.m_rcDragLimit = rect(-drag_limit_across, -drag_limit_along, width + drag_limit_across, height + drag_limit_along);
    } else {
        s.m_rcTopLeft = rect(0, 0, first_end, height);
        s.m_rcBottomRight = rect(second_start, 0, width, height);
        s.m_rcDragLimit = rect(-drag_limit_along, -drag_limit_across, width + drag_limit_along, height + drag_limit_across);
    }
    if (!s.m_HasTrack) s.m_rcTrackBefore = s.m_rcTrackAfter = s.m_rcThumb = win::RECT{0, 0, 0, 0};
}

void CalcThumbLength(ScrollBarState& s) {
    try {
        // A range of 100 with a LargeChange of 10 gives 11 pages, and a track of 164 then gives a
        // thumb of 14.
        std::int32_t pages = vb::checked_add(vb::int_div(s.m_Range, s.m_LargeChange), 1);
        s.m_ThumbLen = vb::int_div(vb::checked_sub(track_end(s), track_start(s)), pages);
        if (s.m_ThumbLen < min_thumb_length) s.m_ThumbLen = min_thumb_length;
    } catch (...) {
        s.m_ThumbLen = min_thumb_length;
    }
}

void ThumbPosFromValue(ScrollBarState& s) {
    // The division below would otherwise yield an infinity, or NaN once multiplied by an offset of
    // 0.
    if (s.m_Range == 0) s.m_Range = 1;
    const std::int32_t t0 = track_start(s);
    try {
        std::int32_t room = vb::checked_sub(vb::checked_sub(track_end(s), t0), s.m_ThumbLen);
        std::int32_t offset = vb::checked_sub(s.m_Value, s.m_Min);
        // With a room of 150, a range of 100 and the track starting at 18, an offset of 50 lands
        // on 93.
        double p = static_cast<double>(room) / static_cast<double>(s.m_Range) * static_cast<double>(offset) + t0;
        s.m_ThumbPos = vb::to_int32(p);
    } catch (...) {
        s.m_ThumbPos = t0;
    }
}

std::int32_t ValueFromThumbPos(const ScrollBarState& s) {
    try {
        const std::int32_t t0 = track_start(s);
        std::int32_t room = vb::checked_sub(vb::checked_sub(track_end(s), t0), s.m_ThumbLen);
        // A thumb as long as the track cannot move, and dividing by its room would be a division
        // by zero.
        if (room == 0) return s.m_Min;
        double v = static_cast<double>(vb::checked_sub(s.m_ThumbPos, t0)) / static_cast<double>(room) *
                       static_cast<double>(s.m_Range) +
                   s.m_Min;
        return vb::to_int32(v);
    } catch (...) {
        return s.m_Min;
    }
}

void CalcPartRects(ScrollBarState& s) {
    // Without a track the thumb of at least 8 pixels may be longer than the gap, so the rectangles
    // stay empty as CalcLayout left them.
    if (!s.m_HasTrack) return;
    const std::int32_t p = s.m_ThumbPos, l = s.m_ThumbLen, t0 = track_start(s), t1 = track_end(s);
    if (s.vertical()) {
        s.m_rcTrackBefore = rect(0, t0, s.m_rcTopLeft.right, p);
        s.m_rcTrackAfter = rect(0, p + l, s.m_rcBottomRight.right, t1);
        s.m_rcThumb = rect(0, p, s.m_rcBottomRight.right, p + l);
    } else {
        s.m_rcTrackBefore = rect(t0, 0, p, s.m_rcTopLeft.bottom);
        s.m_rcTrackAfter = rect(p + l, 0, t1, s.m_rcBottomRight.bottom);
        s.m_rcThumb = rect(p, 0, p + l, s.m_rcBottomRight.bottom);
    }
}

// The results are the numbers of ScrollBarPart. Cleared rectangles contain no point, since their
// right and bottom edges are exclusive.
std::int32_t HitTest(const ScrollBarState& s, int x, int y) {
    if (contains(s.m_rcTopLeft, x, y)) return 1;
    if (contains(s.m_rcBottomRight, x, y)) return 2;
    if (contains(s.m_rcTrackBefore, x, y)) return 3;
    if (contains(s.m_rcTrackAfter, x, y)) return 4;
    if (contains(s.m_rcThumb, x, y)) return 5;
    return 0;
}

void SplitMousePos(win::LPARAM lParam, std::int32_t& x, std::int32_t& y) {
    auto bits = static_cast<std::uint32_t>(lParam);
    // The 16-bit cast restores the sign, which matters while a drag leaves the client area to the
    // left or above.
    x = static_cast<std::int16_t>(bits & 0xFFFF);
    y = static_cast<std::int16_t>(bits >> 16);
}

void ComputeRange(ScrollBarState& s) {
    // Subtracts in 64 bits so that the difference itself cannot overflow before it is tested.
    std::int64_t r = static_cast<std::int64_t>(s.m_Max) - s.m_Min;
    if (r >= INT32_MIN && r <= INT32_MAX) s.m_Range = static_cast<std::int32_t>(r);
}

void Relayout(ScrollBarState& s, int width, int height) {
    CalcLayout(s, width, height);
    Rethumb(s);
}

void Rethumb(ScrollBarState& s) {
    // The length comes first because the position is scaled to the track that the thumb leaves
    // free.
    CalcThumbLength(s);
    Reposition(s);
}

void Reposition(ScrollBarState& s) {
    ThumbPosFromValue(s);
    CalcPartRects(s);
}

}  // namespace pelisk::scrollbar_geometry
