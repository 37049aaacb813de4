#pragma once
// The Validate event: before the focus leaves a control for another control of the same form
// whose CausesValidation is True, the control it leaves raises Validate(Cancel). Setting
// Cancel keeps the focus where it was: the control that would have taken it hears nothing,
// and the one that kept it raises neither LostFocus nor GotFocus. LostFocus and GotFocus are
// for moves between the controls of a window: the user leaving the window and coming back to
// it raises neither.

#include "platform/user/user.h"

namespace vb {

class Control;

// WM_KILLFOCUS of `from` (the focus going to `to`): true when Validate cancelled and the focus
// is back on `from`.
bool validation_keeps_focus(Control& from, win::HWND to);
// True while the focus is being put back after a cancelled Validate: the focus messages of
// that move raise no events.
bool focus_being_restored();

// The keyboard leaving the top-level window of the control `from` for another window (another
// program's, another of the program's, or none) is the user leaving the window, not the
// control: the control hears no LostFocus, and none of the window's controls changes its
// active control. True when `from` leaves its window so (it is remembered as the window's).
bool focus_leaves_window(win::HWND from, win::HWND to);
// The control window that had the keyboard when the window of `to` was left, now that `to`
// takes it in that window (null: the window was not left so). When that is `to` itself it takes
// the keyboard back as the user left it and hears no GotFocus, so what it shows (text, caret,
// selection) stays; when another control takes it, the one left behind hears its LostFocus
// first, as a move between the two.
win::HWND focus_comes_back(win::HWND to);
// The keyboard coming back to the control `to` that holds the one left behind (a user control
// whose constituent had it): it goes on to that one quietly, as the user left it. True when so.
bool focus_back_inside(win::HWND to);

}  // namespace vb
