/*
 * Keeps a scroll bar's value, thumb and look in step with assignments, stored properties and mouse
 * input. The parts share the state s_: a setter or input handler changes it, the geometry
 * functions derive the thumb and rectangles from it, and repaint_request marks the window so that
 * UserControl_Paint draws it later through PaintBar. At run time the subclassed window's messages
 * enter at zWndProc, which passes them to the On... handlers; a press steps once and leaves the
 * repeating to timers. The range has to be computed before the layout. A handler may change the
 * value again or unload the form, so events are raised last or followed by an alive() check.
 */
#include "pelisk2012/lists/USScrollBar.h"

#include "pelisk2012/foundation/guarded.h"
#include "platform/com/property_table.h"
#include "platform/vb/control.h"

namespace pelisk {

using namespace scrollbar_geometry;

namespace {

// The ids share one window and come back as the wParam of WM_TIMER, where OnTimer switches on
// them, so they must stay distinct.
constexpr win::UINT_PTR first_delay_timer = 1, repeat_timer = 2, hot_part_timer = 3, inside_timer = 4;
// Both hover timers poll at this interval, so a part or the bar can stay lit up to about this long
// after the pointer has left.
constexpr std::int32_t hover_watch_ms = 25;

// Right and bottom edges are exclusive, as usual for a RECT: a button from 0 to 18 holds 17 but
// not 18, so touching parts never both claim a pixel. An empty rectangle holds no point.
bool contains(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// Drawing of the bar's window is held back while a handler runs and resumes when the
// outermost handler ends, also when it fails: the repaint requests made meanwhile are
// painted once, afterwards.
class USScrollBar::RedrawLock {
public:
    // The handle is copied because the handler may destroy the window before the destructor runs.
    // Only the change of depth from 0 to 1 turns drawing off, so nested locks leave it alone.
    explicit RedrawLock(USScrollBar& bar) : bar_(bar), hwnd_(bar.hWnd()) {
        if (bar_.lock_depth_++ == 0 && hwnd_) win::SendMessage(hwnd_, win::WM_SETREDRAW, win::FALSE, 0);
    }
    ~RedrawLock() {
        // The depth is lowered even if the window is gone; IsWindow then keeps the message from
        // going to a dead handle. The bar itself must still exist here, which zWndProc ensures
        // with its own reference.
        if (--bar_.lock_depth_ == 0 && win::IsWindow(hwnd_)) win::SendMessage(hwnd_, win::WM_SETREDRAW, win::TRUE, 0);
    }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;

private:
    USScrollBar& bar_;
    win::HWND hwnd_;
};

USScrollBar::USScrollBar() = default;
USScrollBar::~USScrollBar() = default;

void USScrollBar::register_class() {
    vb::register_control("USScrollBar", [] { return com::Ref<vb::Control>(com::make_ref<USScrollBar>()); });
}

// ---- recomputation and painting ---------------------------------------------------------

void USScrollBar::repaint_request() {
    // Only marks the client area as invalid; the painting follows with a later paint message, so
    // several requests in a row can end in one paint. Without a window there is nothing to mark.
    if (hWnd()) win::InvalidateRect(hWnd(), nullptr, win::FALSE);
}

void USScrollBar::Refresh() {
    require_live("Refresh");
    step([&] { repaint_request(); });
}

// Recomputes the whole layout from the current client size, for changes that move the buttons or
// the track. Without a window the size counts as 0 x 0. When only the range or a step size
// changes, rethumb is enough.
void USScrollBar::relayout() {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    Relayout(s_, rc.right, rc.bottom);
    repaint_request();
}

void USScrollBar::rethumb() {
    Rethumb(s_);
    repaint_request();
}

void USScrollBar::PaintBar(win::HDC hDC) {
    require_live("PaintBar");
    // The painter is made at the first paint and kept. If create gives nothing, this paint is
    // skipped and the next one tries again.
    if (!m_Draw) m_Draw = cScrollbarDraw::create();
    if (!m_Draw || !hDC) return;
    const std::int16_t o = s_.vertical() ? 0 : 1;
    const bool enabled = Enabled();
    // The order of the tests decides the picture: disabled wins over hot, and hot over pressed.
    // OnMouseDown therefore clears the hot flag of the button it presses, or the pressed look
    // would not show.
    auto button_state = [&](bool hot, bool down) -> std::int16_t {
        if (!enabled) return 4;
        if (hot) return 2;
        if (down) return 3;
        return s_.m_MouseInside ? 1 : 0;
    };
    step([&] { m_Draw->DrawTopLeftButton(hDC, o, button_state(s_.m_TopLeftHot, s_.m_TopLeftDown), s_.m_rcTopLeft); });
    step([&] {
        m_Draw->DrawBottomRightButton(hDC, o, button_state(s_.m_BottomRightHot, s_.m_BottomRightDown), s_.m_rcBottomRight);
    });
    // A bar too short for a track, such as one 40 pixels long with both buttons, shows its buttons
    // only.
    if (!s_.m_HasTrack) return;
    step([&] { m_Draw->DrawBack(hDC, o, enabled && s_.m_TrackBeforeDown ? 1 : 0, s_.m_rcTrackBefore); });
    step([&] { m_Draw->DrawBack(hDC, o, enabled && s_.m_TrackAfterDown ? 1 : 0, s_.m_rcTrackAfter); });
    step([&] {
        // The thumb's states are numbered differently from the buttons': 3 is disabled here and 4
        // there, and the thumb has no picture of its own for the mouse merely being inside.
        std::int16_t state = !enabled ? 3 : s_.m_ThumbHot ? 1 : s_.m_ThumbDown ? 2 : 0;
        m_Draw->DrawBar(hDC, o, state, s_.m_rcThumb);
    });
}

// ---- the value model --------------------------------------------------------------------

void USScrollBar::Enabled(bool New_Enable) {
    step([&] { vb::UserControl::Enabled(New_Enable); });
    step([&] { repaint_request(); });
}

// A maximum below Min is stored as Min: with Min 0, assigning -5 gives 0. A Value above the new
// maximum is pulled down without raising Change. Assigning the maximum already held returns at
// once, so it does not correct a stored Value that lies outside the range.
void USScrollBar::Max(std::int32_t New_Max) {
    if (New_Max == s_.m_Max) return;
    s_.m_Max = New_Max < s_.m_Min ? s_.m_Min : New_Max;
    ComputeRange(s_);
    if (s_.m_Value > s_.m_Max) s_.m_Value = s_.m_Max;
    step([&] { rethumb(); });
}

// Mirror of Max: with Max 100 and Value 40, assigning 200 stores 100 and lifts Value to 100, again
// without Change.
void USScrollBar::Min(std::int32_t New_Min) {
    if (New_Min == s_.m_Min) return;
    s_.m_Min = New_Min > s_.m_Max ? s_.m_Max : New_Min;
    ComputeRange(s_);
    if (s_.m_Value < s_.m_Min) s_.m_Value = s_.m_Min;
    step([&] { rethumb(); });
}

void USScrollBar::Value(std::int32_t v) {
    // Compared before clamping: 150 on a bar at its Max of 100 still raises Change.
    if (v == s_.m_Value) return;
    s_.m_Value = v < s_.m_Min ? s_.m_Min : v > s_.m_Max ? s_.m_Max : v;
    step([&] { Reposition(s_); });
    step([&] { repaint_request(); });
    // Raised last, so a handler reads the new value and thumb position and may assign Value again;
    // nothing after it touches the bar.
    step([&] { Change.raise(); });
}

void USScrollBar::SmallChange(std::int32_t New_SmallChange) {
    s_.m_SmallChange = New_SmallChange < 1 ? 1 : New_SmallChange;
    step([&] { rethumb(); });
}

void USScrollBar::LargeChange(std::int32_t New_LargeChange) {
    // At least 1, because the thumb's length is worked out from how many pages of this size fit in
    // the range.
    s_.m_LargeChange = New_LargeChange < 1 ? 1 : New_LargeChange;
    step([&] { rethumb(); });
}

// Needs no repaint: the delay is read when a press starts its timer, so a new value counts from
// the next press.
void USScrollBar::ChangeDelay(std::int32_t New_ChangeDelay) { s_.m_ChangeDelay = New_ChangeDelay < 0 ? 0 : New_ChangeDelay; }

void USScrollBar::ChangeFrequency(std::int32_t New_ChangeFrequency) {
    // Read once, when the first delay ends. A change made while a button is already repeating
    // takes effect with the next press.
    s_.m_ChangeFrequency = New_ChangeFrequency < 25 ? 25 : New_ChangeFrequency;
}

void USScrollBar::Orientation(std::int32_t New_Orientation) {
    // Out-of-range numbers go to the nearer end, so 7 becomes 1 and -2 becomes 0. Every rectangle
    // depends on the axis, hence the full relayout.
    s_.m_Orientation = New_Orientation < 0 ? 0 : New_Orientation > 1 ? 1 : New_Orientation;
    step([&] { relayout(); });
}

// ---- life cycle -------------------------------------------------------------------------

void USScrollBar::UserControl_Initialize() {
    // The geometry works in pixels, like the client rectangle and the mouse positions it is
    // compared with.
    ScaleMode(vb::ScaleMode::Pixels);
    // The bar answers no key: a press on it leaves the focus where it was.
    CanGetFocus(false);
}

// The table is built once, on first use, and shared by all bars. Each row gives a name, a dispatch
// id, a plain getter and setter on the state, and a default; a property equal to its default is
// left out when saving.
const com::PropertyTable<USScrollBar>& USScrollBar::properties() {
    static const com::PropertyTable<USScrollBar> table = [] {
        using P = USScrollBar;
        using com::after::relayout;
        com::PropertyTable<P> t;
        // Runs after an assignment to a row marked relayout. Among the rows here only ShowButtons
        // carries the mark; the others do their own follow-up work in their assignment methods.
        t.on(relayout, [](P& p, const com::PropertyRow<P>&) { step([&] { p.relayout(); }); });
        // The assignments keep their limits; a stored value is taken as it is.
        auto long_row = [&t](const char* name, com::DispId id, std::int32_t ScrollBarState::*field, std::int32_t def,
                             void (P::*let)(std::int32_t)) {
            // The lambdas take field by value because the row outlives this call. The plain setter
            // serves loading and let_by serves assignment, so a stored ChangeFrequency of 10 stays
            // 10 until someone assigns it, and then becomes 25.
            t.accessor<std::int32_t>(
                 name, id, [field](const P& p) { return p.s_.*field; },
                 [field](P& p, std::int32_t v) { p.s_.*field = v; }, def)
                .let_by(let);
        };
        // In the interface's order.
        t.accessor<bool>(
             "Enabled", 0x68030009, [](const P& p) { return p.vb::UserControl::Enabled(); },
             [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true)
            .let_by(&P::Enabled)
            .with(com::stored::init_skipped);
        long_row("Max", 0x68030008, &ScrollBarState::m_Max, 100, &P::Max);
        long_row("Min", 0x68030007, &ScrollBarState::m_Min, 0, &P::Min);
        // Id 0 is COM's default member, so late-bound code reaches Value without naming it.
        long_row("Value", 0, &ScrollBarState::m_Value, 0, &P::Value);
        long_row("SmallChange", 0x68030006, &ScrollBarState::m_SmallChange, 1, &P::SmallChange);
        long_row("LargeChange", 0x68030005, &ScrollBarState::m_LargeChange, 10, &P::LargeChange);
        long_row("ChangeDelay", 0x68030004, &ScrollBarState::m_ChangeDelay, 500, &P::ChangeDelay);
        long_row("ChangeFrequency", 0x68030003, &ScrollBarState::m_ChangeFrequency, 50, &P::ChangeFrequency);
        long_row("Orientation", 0x68030002, &ScrollBarState::m_Orientation, 0, &P::Orientation);
        // Has no assignment method of its own: the C++ setter goes through this row too, and the
        // mark makes it lay the bar out again.
        t.accessor<bool>(
             "ShowButtons", 0x68030001, [](const P& p) { return p.s_.m_ShowButtons; },
             [](P& p, bool v) { p.s_.m_ShowButtons = v; }, true, relayout);
        // Read and written with Min before Max.
        t.stored_order({"Enabled", "Min", "Max", "Value", "SmallChange", "LargeChange", "ChangeDelay",
                        "ChangeFrequency", "Orientation", "ShowButtons"});
        return t;
    }();
    return table;
}

// Prepares a newly added bar. It neither sets m_UserMode nor subclasses the window, so such a bar
// follows its size but takes no mouse input.
void USScrollBar::UserControl_InitProperties() {
    properties().init(*this);
    ComputeRange(s_);
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    step([&] { scrollbar_geometry::Relayout(s_, rc.right, rc.bottom); });
}

void USScrollBar::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Read first, because it decides further down whether the window is subclassed.
    step([&] { m_UserMode = Ambient().UserMode; });
    properties().read(*this, bag, [](const std::string&) {}, com::each_step);
    // The rows wrote the fields directly, past the assignment methods, so the range and then the
    // layout have to be derived here, in that order.
    ComputeRange(s_);
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    step([&] { scrollbar_geometry::Relayout(s_, rc.right, rc.bottom); });
    if (!m_UserMode) return;
    step([&] {
        cSub = com::make_ref<cSelfSub>();
        cSub->sc_Subclass(hWnd(), 0, 1, this, false);
        // Has to name each message that zWndProc handles, or its case there is never reached.
        // MSG_AFTER asks for the callback once the window has processed the message itself.
        for (win::UINT msg : {win::WM_SIZE, win::WM_CANCELMODE, win::WM_MOUSEMOVE, win::WM_LBUTTONDOWN,
                              win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK, win::WM_TIMER})
            cSub->sc_AddMsg(hWnd(), static_cast<std::int32_t>(msg), eMsgWhen::MSG_AFTER);
        // Set after the last message has been added; UserControl_Terminate reads it to decide
        // whether sc_Terminate is due.
        m_Subclassed = true;
    });
}

void USScrollBar::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [](const std::string&) {}, com::each_step);
}

void USScrollBar::UserControl_Resize() {
    // At run time the size change arrives through the subclassed window instead.
    if (!m_UserMode) step([&] { relayout(); });
}

void USScrollBar::UserControl_Paint() { step([&] { PaintBar(hDC()); }); }

void USScrollBar::UserControl_Terminate() {
    if (m_Subclassed) {
        step([&] { cSub->sc_Terminate(); });
        m_Subclassed = false;
    }
    cSub = nullptr;
    step([&] { StopTimer(hot_part_timer); });
    step([&] { StopTimer(first_delay_timer); });
    step([&] { StopTimer(repeat_timer); });
}

// ---- input ------------------------------------------------------------------------------

void USScrollBar::zWndProc(bool, bool&, win::LRESULT&, win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM wParam,
                           win::LPARAM lParam, win::LONG_PTR&) {
    if (!m_UserMode || lng_hWnd != hWnd()) return;
    // Change or Scroll may lead to the form being unloaded. This reference keeps the bar alive
    // until the handler has returned, and it is declared before the locks so that it is released
    // after them.
    com::Ref<USScrollBar> keep(this);
    switch (uMsg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
        // The second click of a double click is a further press where it happened.
        RedrawLock lock(*this);
        step([&] { OnMouseDown(wParam, lParam); });
        break;
    }
    case win::WM_LBUTTONUP:
    // The system sends WM_CANCELMODE when a mode such as a mouse press has to end, for instance
    // for a dialog. It is treated as a release, so no repeat timer keeps running.
    case win::WM_CANCELMODE: {
        RedrawLock lock(*this);
        step([&] { OnMouseUp(); });
        break;
    }
    case win::WM_MOUSEMOVE:
        step([&] { OnMouseMove(wParam, lParam); });
        break;
    case win::WM_TIMER: {
        RedrawLock lock(*this);
        step([&] { OnTimer(wParam); });
        break;
    }
    case win::WM_SIZE: {
        RedrawLock lock(*this);
        step([&] { relayout(); });
        break;
    }
    default:
        break;
    }
}

void USScrollBar::StartTimer(win::UINT_PTR id, std::int32_t ms) {
    // A negative stored delay must not reach the cast: -4 would turn into 4294967292 milliseconds.
    // Starting an id that is already running replaces its timer.
    if (hWnd()) win::SetTimer(hWnd(), id, static_cast<win::UINT>(ms < 0 ? 0 : ms));
}

void USScrollBar::StopTimer(win::UINT_PTR id) {
    if (hWnd()) win::KillTimer(hWnd(), id);
    // Stopping any timer also forgets the hovered part. OnMouseMove counts on this when the
    // pointer enters, and its next move without buttons sets the part anew.
    s_.m_HoverPart = 0;
}

namespace {

// Value + delta as the runtime's Long arithmetic gives it: an overflowing sum is skipped and
// leaves the value as it was.
std::int32_t add_or_keep(std::int32_t value, std::int64_t delta) {
    // Summed in 64 bits, so the check sees the true result: 2147483640 + 10 exceeds the limit and
    // the value stays 2147483640.
    std::int64_t sum = value + delta;
    return sum < INT32_MIN || sum > INT32_MAX ? value : static_cast<std::int32_t>(sum);
}

}  // namespace

bool USScrollBar::StepBack(std::int32_t amount, bool force) {
    // Widened before the sign is changed, because negating the smallest 32-bit number would
    // overflow.
    std::int32_t v = add_or_keep(s_.m_Value, -static_cast<std::int64_t>(amount));
    return step_to(v < s_.m_Min ? s_.m_Min : v, force);
}

bool USScrollBar::StepForward(std::int32_t amount, bool force) {
    std::int32_t v = add_or_keep(s_.m_Value, amount);
    return step_to(v > s_.m_Max ? s_.m_Max : v, force);
}

// Common end of a step. It returns whether the value moved, which tells the repeat timer when to
// stop: at 95 of 100 a step of 10 gives 100 and true, the next one false. With force it repaints
// anyway, so an arrow pressed at its end still looks pressed.
bool USScrollBar::step_to(std::int32_t target, bool force) {
    const bool changed = target != s_.m_Value;
    if (changed) {
        s_.m_Value = target;
        step([&] { Reposition(s_); });
    }
    if (changed || force) step([&] { repaint_request(); });
    if (changed) step([&] { Change.raise(); });
    return changed;
}

int USScrollBar::mouse_along() const { return s_.vertical() ? s_.m_MouseY : s_.m_MouseX; }

void USScrollBar::OnMouseDown(win::WPARAM wParam, win::LPARAM lParam) {
    if (wParam == 0) return;
    // The position is kept in the state because the repeat timer compares it with the parts later,
    // when no mouse message is at hand.
    SplitMousePos(lParam, s_.m_MouseX, s_.m_MouseY);
    s_.m_PressedPart = HitTest(s_, s_.m_MouseX, s_.m_MouseY);
    switch (s_.m_PressedPart) {
    case 1:
        s_.m_TopLeftDown = true;
        s_.m_TopLeftHot = false;
        StepBack(s_.m_SmallChange, true);
        break;
    case 2:
        s_.m_BottomRightDown = true;
        s_.m_BottomRightHot = false;
        StepForward(s_.m_SmallChange, true);
        break;
    case 3:
        s_.m_TrackBeforeDown = true;
        StepBack(s_.m_LargeChange, false);
        break;
    case 4:
        s_.m_TrackAfterDown = true;
        StepForward(s_.m_LargeChange, false);
        break;
    case 5:
        // Distance from the mouse to the thumb's start, so the thumb does not jump when gripped:
        // pressed at 20 with the thumb at 18 gives -2, and the mouse at 95 then puts it at 93.
        s_.m_DragOffset = (s_.vertical() ? s_.m_rcThumb.top : s_.m_rcThumb.left) - mouse_along();
        s_.m_ThumbDown = true;
        s_.m_ThumbHot = false;
        // Serves two purposes: the value to return to when the mouse strays too far, and the one
        // OnMouseUp compares with to decide about Change.
        s_.m_DragStartValue = s_.m_Value;
        repaint_request();
        return;
    default:
        return;
    }
    // The step above may have raised Change, and its handler may have unloaded the form; no timer
    // may be started then.
    if (!alive()) return;
    StopTimer(first_delay_timer);
    StartTimer(first_delay_timer, s_.m_ChangeDelay);
}

void USScrollBar::OnMouseMove(win::WPARAM wParam, win::LPARAM lParam) {
    SplitMousePos(lParam, s_.m_MouseX, s_.m_MouseY);
    if (wParam != 0) {
        // A move with a button or a modifier down follows the press in progress.
        switch (s_.m_PressedPart) {
        case 1: {
            // Only the look follows the mouse here. The repeat timer makes the same test itself
            // before each step.
            bool down = contains(s_.m_rcTopLeft, s_.m_MouseX, s_.m_MouseY);
            if (down != s_.m_TopLeftDown) {
                s_.m_TopLeftDown = down;
                repaint_request();
            }
            break;
        }
        case 2: {
            bool down = contains(s_.m_rcBottomRight, s_.m_MouseX, s_.m_MouseY);
            if (down != s_.m_BottomRightDown) {
                s_.m_BottomRightDown = down;
                repaint_request();
            }
            break;
        }
        case 5: {
            const std::int32_t old_value = s_.m_Value, old_pos = s_.m_ThumbPos;
            if (contains(s_.m_rcDragLimit, s_.m_MouseX, s_.m_MouseY)) {
                std::int32_t pos = mouse_along() + s_.m_DragOffset;
                if (pos < track_start(s_)) pos = track_start(s_);
                // Keeps the thumb's far edge within the track: with a 14-pixel thumb and a track
                // ending at 182, a wanted 218 becomes 168.
                if (pos + s_.m_ThumbLen > track_end(s_)) pos = track_end(s_) - s_.m_ThumbLen;
                s_.m_ThumbPos = pos;
                s_.m_Value = ValueFromThumbPos(s_);
            } else {
                // Too far from the bar: the thumb snaps back to where the drag began.
                s_.m_Value = s_.m_DragStartValue;
                ThumbPosFromValue(s_);
            }
            // A thumb that moved by pixels without reaching another value is repainted but raises
            // no Scroll. Snapping back counts as a move and can raise it.
            if (s_.m_ThumbPos != old_pos) {
                CalcPartRects(s_);
                repaint_request();
                if (s_.m_Value != old_value) Scroll.raise();
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    s_.m_HoverPart = HitTest(s_, s_.m_MouseX, s_.m_MouseY);
    if (!s_.m_MouseInside) {
        s_.m_MouseInside = true;
        repaint_request();
        StopTimer(inside_timer);  // which also forgets the part: no part lights on entering
        StartTimer(inside_timer, hover_watch_ms);
    }
    // Only arrows and thumb light up. Moving onto the track does not put out a lit part; the hot
    // part timer does that.
    switch (s_.m_HoverPart) {
    case 1: make_hot(s_.m_TopLeftHot); break;
    case 2: make_hot(s_.m_BottomRightHot); break;
    case 5: make_hot(s_.m_ThumbHot); break;
    default: break;
    }
}

void USScrollBar::make_hot(bool& flag) {
    if (flag) return;
    // All three are cleared before the one is set, so at most one part is hot. The timer's search
    // relies on this and stops at the first flag it finds.
    s_.m_TopLeftHot = s_.m_BottomRightHot = s_.m_ThumbHot = false;
    flag = true;
    repaint_request();
    StopTimer(hot_part_timer);
    StartTimer(hot_part_timer, hover_watch_ms);
}

void USScrollBar::OnMouseUp() {
    step([&] { StopTimer(hot_part_timer); });
    step([&] { StopTimer(first_delay_timer); });
    step([&] { StopTimer(repeat_timer); });
    // Arrow and track steps have raised Change one by one already; only a drag still owes it, and
    // only if it ended on another value.
    if (s_.m_PressedPart == 5 && s_.m_Value != s_.m_DragStartValue) {
        step([&] { Change.raise(); });
        if (!alive()) return;
    }
    s_.m_PressedPart = 0;
    s_.m_TopLeftDown = s_.m_BottomRightDown = s_.m_TrackBeforeDown = s_.m_TrackAfterDown = s_.m_ThumbDown = false;
    // During a drag the thumb follows the mouse pixel by pixel; now it settles on the position
    // that belongs to its value.
    step([&] { ThumbPosFromValue(s_); });
    step([&] { CalcPartRects(s_); });
    step([&] { repaint_request(); });
}

// Asks for the live pointer position, since the bar may get no move message once the pointer is
// over another window.
win::POINT USScrollBar::cursor_in_client() const {
    win::POINT p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(hWnd(), &p);
    return p;
}

void USScrollBar::OnTimer(win::UINT_PTR id) {
    switch (id) {
    case first_delay_timer:
        // Windows timers repeat until killed, so the delay has to be stopped by hand. No step is
        // taken here: with the defaults the second step comes 500 + 50 ms after the press.
        StopTimer(first_delay_timer);
        StartTimer(repeat_timer, s_.m_ChangeFrequency);
        break;
    case repeat_timer:
        switch (s_.m_PressedPart) {
        case 1:
            // Off the button the stepping pauses; it resumes when the mouse comes back.
            if (contains(s_.m_rcTopLeft, s_.m_MouseX, s_.m_MouseY) && !StepBack(s_.m_SmallChange, false) && alive())
                StopTimer(repeat_timer);
            break;
        case 2:
            if (contains(s_.m_rcBottomRight, s_.m_MouseX, s_.m_MouseY) && !StepForward(s_.m_SmallChange, false) && alive())
                StopTimer(repeat_timer);
            break;
        case 3:
            // Paging back ends once the thumb's start is at or before the mouse. Pressed at 40
            // with the thumb at 93, it goes through 78, 63 and 48 to 33 and rests. The timer runs
            // on, so moving the mouse further resumes it.
            if (s_.m_ThumbPos <= mouse_along()) {
                s_.m_TrackBeforeDown = false;
                repaint_request();
            } else {
                s_.m_TrackBeforeDown = true;
                StepBack(s_.m_LargeChange, false);
            }
            break;
        case 4:
            // The same towards the end, measured at the thumb's far edge: with the mouse at 80, an
            // edge at 77 still pages on and one at 92 does not.
            if (s_.m_ThumbPos + s_.m_ThumbLen >= mouse_along()) {
                s_.m_TrackAfterDown = false;
                repaint_request();
            } else {
                s_.m_TrackAfterDown = true;
                StepForward(s_.m_LargeChange, false);
            }
            break;
        default:
            break;
        }
        break;
    case hot_part_timer: {
        win::POINT p = cursor_in_client();
        // Pairs each flag with its rectangle by reference, so clearing the flag below changes the
        // state itself.
        struct Hot {
            bool& flag;
            const win::RECT& rect;
        } hots[] = {{s_.m_TopLeftHot, s_.m_rcTopLeft}, {s_.m_BottomRightHot, s_.m_rcBottomRight}, {s_.m_ThumbHot, s_.m_rcThumb}};
        for (Hot& h : hots) {
            if (!h.flag) continue;
            if (!contains(h.rect, p.x, p.y)) {
                h.flag = false;
                StopTimer(hot_part_timer);
                repaint_request();
            }
            break;
        }
        break;
    }
    case inside_timer: {
        win::POINT p{};
        win::GetCursorPos(&p);
        // Asks which window is under the pointer, so a window covering the bar counts as outside
        // too. While a part is pressed the bar stays lit, and the timer keeps asking until after
        // the release.
        if (win::WindowFromPoint(p) != hWnd() && s_.m_MouseInside && s_.m_PressedPart == 0) {
            s_.m_MouseInside = false;
            StopTimer(inside_timer);
            repaint_request();
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace pelisk
