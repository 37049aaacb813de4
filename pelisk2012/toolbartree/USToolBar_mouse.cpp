// USToolBar: the mouse over the three strips, the events, MoveButton, and leaving.

#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/base/numeric.h"

namespace pelisk {

// Takes x in control coordinates and ignores y. The ranges are half open: with center_.x = 10 and
// center_.w = 100, x = 10 is in the strip and x = 110 is not.
USToolBar::Part USToolBar::part_at(float x) const {
    // The end panel overlaps the button strip's last column and is drawn over it.
    if (right_.dc && x >= right_.x) return Part::Right;
    if (x >= center_.x && x < center_.x + center_.w) return Part::Center;
    if (x >= 0 && x < left_.w) return Part::Left;
    return Part::None;
}

// Takes coordinates relative to the button strip. While hot_state_ is 2 a press is under way and
// moves are ignored, so hot_index_ and hot_rect_ stay on the pressed button until center_up
// handles the release.
void USToolBar::center_move(std::int16_t button, float x, float y) {
    if (!run_mode_ || hot_state_ == 2) return;
    hot_index_ = HitTestButton(static_cast<std::int16_t>(vb::round_half_even(x)), static_cast<std::int16_t>(vb::round_half_even(y)));
    // Off the buttons, the stored picture comes back without any highlight.
    if (hot_index_ == -1) {
        strip_tooltip_.clear();
        center_.restore();
        present(center_);
        vb::UserControl::Refresh();
        return;
    }
    const ToolbarButton& b = buttons_[static_cast<std::size_t>(hot_index_)];
    const ButtonRuntimeState& s = states_[static_cast<std::size_t>(hot_index_)];
    if (!s.IsShown || b.State == 5) return;
    if (button != 0) return;
    center_.restore();
    // A Style 1 or 2 button that is down keeps its down look, 3, under the pointer; the others get
    // the hover look, 1.
    hot_state_ = (b.Style == 1 || b.Style == 2) && s.IsDown ? 3 : 1;
    // The right and bottom fields hold the button's width and row height, not edges. They go to
    // PaintButton as w and h, so don't use this as an ordinary rectangle.
    hot_rect_ = win::RECT{b.Left, b.Top, b.Width, b.RHeight};
    PaintButton(center_, hot_state_, hot_rect_.left, hot_rect_.top, hot_rect_.right, hot_rect_.bottom, hot_index_);
    strip_tooltip_ = b.ToolTipText;
    vb::Control::ToolTipText = strip_tooltip_;
    vb::UserControl::Refresh();
}

// Button 1 is the left one. An index of -1 means the last move hit no button, and separators (Type
// 1) and State 5 buttons take no press.
void USToolBar::center_down(std::int16_t button) {
    if (button != 1 || hot_index_ < 0 || hot_index_ > count_) return;
    const ToolbarButton& b = buttons_[static_cast<std::size_t>(hot_index_)];
    if (b.Type == 1 || b.State == 5) return;
    center_.restore();
    // This value also stops center_move from following the pointer.
    hot_state_ = 2;
    PaintButton(center_, hot_state_, hot_rect_.left, hot_rect_.top, hot_rect_.right, hot_rect_.bottom, hot_index_);
    vb::UserControl::Refresh();
}

// A Style 0 button goes back to the hover look, while the other styles flip between down and up.
// The restore comes first so that the pressed look isn't left underneath.
void USToolBar::center_up(std::int16_t button) {
    if (button != 1 || hot_index_ < 0 || hot_index_ > count_) return;
    ToolbarButton& b = buttons_[static_cast<std::size_t>(hot_index_)];
    ButtonRuntimeState& s = states_[static_cast<std::size_t>(hot_index_)];
    if (b.Type == 1 || b.State == 5) return;
    center_.restore();
    if (b.Style == 0) {
        hot_state_ = 1;
        PaintButton(center_, hot_state_, hot_rect_.left, hot_rect_.top, hot_rect_.right, hot_rect_.bottom, hot_index_);
    } else {
        // The new look is chosen from the old IsDown, so this must precede the flip: a button that
        // was down gets look 0, one that was up gets look 4. CurrentState has to be set before
        // RepaintToggledButton, which reads it.
        hot_state_ = s.IsDown ? 0 : 4;
        s.IsDown = !s.IsDown;
        b.Value = s.IsDown;
        s.CurrentState = hot_state_;
        RepaintToggledButton(hot_index_);
    }
    vb::UserControl::Refresh();
}

// Unlike the hover and pressed looks, the toggled look is stored after painting. Later restore()
// calls therefore bring back the button in its new state.
void USToolBar::RepaintToggledButton(std::int16_t index) {
    const ToolbarButton& b = buttons_[static_cast<std::size_t>(index)];
    center_.restore();
    PaintButton(center_, states_[static_cast<std::size_t>(index)].CurrentState, b.Left, b.Top, b.Width, b.RHeight, index);
    center_.store();
    present(center_);
}

// Returns at once while the text is unchanged, so it can be called on each mouse move. The tip
// window is made at the first text that isn't empty, and an empty text afterwards only pops the
// tip down.
void USToolBar::show_tip(const std::string& text, float x, float y) {
    if (!run_mode_ || text == tip_text_) return;
    tip_text_ = text;
    if (!tip_) {
        if (tip_text_.empty()) return;
        tip_ = com::make_ref<CTooltip>();
        tip_->TipText(tip_text_);
        tip_->Create(vb::Control::hWnd());
    } else {
        tip_->TipText(tip_text_);
    }
    if (tip_text_.empty()) {
        win::SendMessage(tip_->hwnd(), win::TTM_POP, 0, 0);
        return;
    }
    // The text came with this move: the tip hears it too, so its delay starts now.
    win::MSG m;
    m.hwnd = vb::Control::hWnd();
    m.message = win::WM_MOUSEMOVE;
    // The position is cut to whole pixels and packed into two 16-bit halves: x = 12.7 is sent as
    // 12.
    m.lParam = win::MAKELPARAM(static_cast<win::WORD>(static_cast<int>(x)), static_cast<win::WORD>(static_cast<int>(y)));
    win::SendMessage(tip_->hwnd(), win::TTM_RELAYEVENT, 0, reinterpret_cast<win::LPARAM>(&m));
}

void USToolBar::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    step([&] {
        // Leave tracking is requested once per visit; window_proc clears the flag on
        // WM_MOUSELEAVE, so the next move requests it again.
        if (run_mode_ && !tracking_leave_) {
            tracking_leave_ = true;
            TrackMouseLeave(vb::Control::hWnd());
        }
        const Part p = part_at(X);
        // Moving from one strip to another is a leave of the first.
        if (run_mode_ && last_part_ != p) {
            if (last_part_ == Part::Center) {
                center_.restore();
                present(center_);
            } else if (last_part_ == Part::Right) {
                end_panel_state_ = 0;
                PaintEndPanel(colours_[RightColor2], colours_[RightColor1]);
                end_panel_pressed_ = false;
            }
        }
        last_part_ = p;
        // The tip is the button strip's: elsewhere on the control none shows.
        if (p != Part::Center) show_tip({}, X, Y);
        // center_move runs first because it sets strip_tooltip_, which show_tip then displays.
        if (p == Part::Center) {
            center_move(Button, X - center_.x, Y - center_.y);
            show_tip(strip_tooltip_, X, Y);
        } else if (p == Part::Left) {
            MouseMove.raise(Button, Shift, X, Y);
        } else if (p == Part::Right && run_mode_) {
            // Paints the hover colours only on entering that state, not on each further move, and
            // leaves a pressed panel as it is.
            if (show_end_panel_ && !end_panel_pressed_ && end_panel_state_ != 1) {
                end_panel_state_ = 1;
                PaintEndPanel(colours_[GradientColorOverRight2], colours_[GradientColorOverRight1]);
            }
            // Listeners get x relative to the end panel: X = 210 with right_.x = 200 is reported
            // as 10.
            float rx = X - right_.x;
            MouseMove.raise(Button, Shift, rx, Y);
        }
    });
}

// Remembers the strip under the press in pressed_part_, which the release, click and double-click
// handlers use instead of testing the position again.
void USToolBar::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    step([&] {
        pressed_part_ = part_at(X);
        if (pressed_part_ == Part::Center) {
            center_down(Button);
        } else if (pressed_part_ == Part::Left) {
            MouseDown.raise(Button, Shift, X, Y);
        } else if (pressed_part_ == Part::Right) {
            if (show_end_panel_) {
                // With the end panel shown, the right button neither changes its look nor raises
                // MouseDown.
                if (Button == 2) return;
                end_panel_state_ = 2;
                PaintEndPanel(colours_[GradientColorPressRight1], colours_[GradientColorPressRight2]);
                end_panel_pressed_ = true;
            }
            float rx = X - right_.x;
            MouseDown.raise(Button, Shift, rx, Y);
        }
    });
}

void USToolBar::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    step([&] {
        // The strip that took the press takes the release, wherever the pointer is now.
        if (pressed_part_ == Part::Center) {
            center_up(Button);
        } else if (pressed_part_ == Part::Left) {
            MouseUp.raise(Button, Shift, X, Y);
        } else if (pressed_part_ == Part::Right) {
            if (show_end_panel_ && Button != 2) {
                end_panel_state_ = 1;
                PaintEndPanel(colours_[GradientColorOverRight2], colours_[GradientColorOverRight1]);
                end_panel_pressed_ = false;
            }
        }
    });
}

// Relies on hot_index_ still naming the button that took the press, with the same checks as
// center_down and center_up.
void USToolBar::UserControl_Click() {
    step([&] {
        if (pressed_part_ == Part::Center) {
            if (hot_index_ < 0 || hot_index_ > count_) return;
            const ToolbarButton& b = buttons_[static_cast<std::size_t>(hot_index_)];
            if (b.Type == 1 || b.State == 5) return;
            // Positions are reported in twips, 15 to a pixel at 96 dpi: b.Left = 30 with center_.x
            // = 10 gives 40 pixels, or 600.
            ButtonClick.raise(hot_index_, b.Key, static_cast<std::int16_t>((b.Left + center_.x) * 15),
                              static_cast<std::int16_t>(b.Top * 15), static_cast<std::int16_t>(b.Width * 15),
                              static_cast<std::int16_t>(b.RHeight * 15), true);
        } else if (pressed_part_ == Part::Left) {
            if (show_gripper_) GripperClick.raise();
        } else if (pressed_part_ == Part::Right) {
            if (show_end_panel_) EndPanelClick.raise();
        }
    });
}

// Windows sends a double-click message in place of the second press, so that press is replayed
// here. Without it, fast clicking would show no pressed look the second time.
void USToolBar::UserControl_DblClick() {
    step([&] {
        if (pressed_part_ != Part::Center || hot_index_ < 0 || hot_index_ > count_) return;
        if (buttons_[static_cast<std::size_t>(hot_index_)].State == 5) return;
        center_down(1);
    });
}

win::LRESULT USToolBar::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // The base class handles the message first, and its result is returned whatever happens below.
    win::LRESULT r = vb::UserControl::window_proc(msg, w, l);
    if (msg == win::WM_MOUSELEAVE && run_mode_) {
        step([&] {
            if (tracking_leave_) tracking_leave_ = false;
            if (last_part_ == Part::Center) {
                center_.restore();
                present(center_);
                vb::UserControl::Refresh();
            } else if (last_part_ == Part::Right) {
                end_panel_state_ = 0;
                PaintEndPanel(colours_[RightColor2], colours_[RightColor1]);
                end_panel_pressed_ = false;
            }
            // With no last part, the next move into a strip isn't taken for a leave of another
            // one.
            last_part_ = Part::None;
        });
    }
    return r;
}

// Swaps button i with its neighbour and returns the new index, or 0 if i is out of range or
// already at that end. Any direction other than ToLeft moves right.
std::int16_t USToolBar::MoveButton(std::int16_t i, ENUM_MOVE& lDirection) {
    require_live("MoveButton");
    std::int16_t result = 0;
    step([&] {
        std::int16_t n;
        if (lDirection == ENUM_MOVE::ToLeft) {
            if (i <= 1 || i > count_) return;
            n = static_cast<std::int16_t>(i - 1);
            ToolbarButton& me = buttons_[static_cast<std::size_t>(i)];
            ToolbarButton& nb = buttons_[static_cast<std::size_t>(n)];
            me.Left = nb.Left;
            // The gap is 2 pixels. If the neighbour is at 10 and the moved button is 40 wide, the
            // moved one goes to 10 and the neighbour to 10 + 40 + 2 = 52.
            nb.Left = static_cast<std::int16_t>(me.Left + me.Width + 2);
        } else {
            if (i < 1 || i >= count_) return;
            n = static_cast<std::int16_t>(i + 1);
            ToolbarButton& me = buttons_[static_cast<std::size_t>(i)];
            ToolbarButton& nb = buttons_[static_cast<std::size_t>(n)];
            nb.Left = me.Left;
            me.Left = static_cast<std::int16_t>(nb.Left + nb.Width + 2);
        }
        // Both arrays share one index, so they must be swapped together or a button would take on
        // its neighbour's runtime state.
        std::swap(buttons_[static_cast<std::size_t>(i)], buttons_[static_cast<std::size_t>(n)]);
        std::swap(states_[static_cast<std::size_t>(i)], states_[static_cast<std::size_t>(n)]);
        // Only the two slots involved are wiped and painted again.
        PaintAllButtons(true, std::min(i, n), std::max(i, n));
        result = n;
    });
    return result;
}

}  // namespace pelisk
