#pragma once
// The state record of the skinned scroll bar and its geometry: where the arrow buttons, the
// two halves of the track and the thumb lie for a client size, how long the thumb is, where
// it stands for a value, which value a dragged thumb means, which part a point hits.
//
// Orientation 0 lays the bar out vertically (buttons at the top and bottom) and 1
// horizontally; a stored value other than 1 is taken as vertical, as the painter takes it.
// All coordinates are client pixels; rectangles are right- and bottom-exclusive.

#include <cstdint>

#include "platform/user/user.h"

namespace pelisk {

// Part codes of hit testing, pressing and painting.
enum class ScrollBarPart : std::int32_t { None = 0, TopLeft = 1, BottomRight = 2, TrackBefore = 3, TrackAfter = 4, Thumb = 5 };

struct ScrollBarState {
    bool m_HasTrack = false;
    win::RECT m_rcTopLeft{}, m_rcBottomRight{}, m_rcTrackBefore{}, m_rcTrackAfter{}, m_rcThumb{};
    std::int32_t m_DragOffset = 0;
    win::RECT m_rcDragLimit{};
    bool m_TopLeftDown = false, m_BottomRightDown = false, m_TrackBeforeDown = false, m_TrackAfterDown = false,
         m_ThumbDown = false;
    bool m_TopLeftHot = false, m_BottomRightHot = false, m_ThumbHot = false;
    bool m_MouseInside = false;
    std::int32_t m_Range = 100;
    std::int32_t m_ThumbPos = 0;
    std::int32_t m_ThumbLen = 0;
    std::int32_t m_PressedPart = 0;
    std::int32_t m_HoverPart = 0;
    std::int32_t m_MouseX = 0, m_MouseY = 0;
    std::int32_t m_DragStartValue = 0;
    std::int32_t m_ChangeDelay = 500;
    std::int32_t m_ChangeFrequency = 50;
    std::int32_t m_Max = 100, m_Min = 0, m_Value = 0, m_SmallChange = 1, m_LargeChange = 10;
    std::int32_t m_Orientation = 0;
    bool m_ShowButtons = true;

    bool vertical() const { return m_Orientation != 1; }
};

namespace scrollbar_geometry {

inline constexpr int button_length = 18;
inline constexpr int min_thumb_length = 8;
// How far beside the bar (across) and beyond its ends (along) a thumb drag still follows.
inline constexpr int drag_limit_across = 250;
inline constexpr int drag_limit_along = 25;

// Track bounds: T0 the top/left button's far edge, T1 the bottom/right button's near edge.
std::int32_t track_start(const ScrollBarState& s);
std::int32_t track_end(const ScrollBarState& s);

// Button layout for a client of width x height; clears the track parts when there is no
// room for a track.
void CalcLayout(ScrollBarState& s, int width, int height);
// m_ThumbLen from the track, m_Range and LargeChange; 8 at least, and 8 when it cannot be
// computed (a LargeChange of 0 taken from stored properties).
void CalcThumbLength(ScrollBarState& s);
// m_ThumbPos for Value (a m_Range of 0 becomes 1 first, and stays so); T0 when it cannot be
// computed.
void ThumbPosFromValue(ScrollBarState& s);
// The value that the thumb at m_ThumbPos stands for; Min when the thumb fills the track.
std::int32_t ValueFromThumbPos(const ScrollBarState& s);
// The track halves and the thumb rectangle, when the bar has a track.
void CalcPartRects(ScrollBarState& s);
// The part at a client point (0 none).
std::int32_t HitTest(const ScrollBarState& s, int x, int y);
// A mouse message's position: two signed 16-bit halves.
void SplitMousePos(win::LPARAM lParam, std::int32_t& x, std::int32_t& y);

// m_Range = Max - Min, kept as it was when the difference overflows.
void ComputeRange(ScrollBarState& s);
// The sequences of recomputation: layout, thumb length, thumb position, part rectangles
// (relayout); thumb length, position, rectangles (rethumb); position and rectangles.
void Relayout(ScrollBarState& s, int width, int height);
void Rethumb(ScrollBarState& s);
void Reposition(ScrollBarState& s);

}  // namespace scrollbar_geometry

}  // namespace pelisk
