#pragma once
// The Validate event: before the focus leaves a control for another control of the same form
// whose CausesValidation is True, the control it leaves raises Validate(Cancel). Setting
// Cancel keeps the focus where it was: the control that would have taken it hears nothing,
// and the one that kept it raises neither LostFocus nor GotFocus.

#include "platform/user/user.h"

namespace vb {

class Control;

// WM_KILLFOCUS of `from` (the focus going to `to`): true when Validate cancelled and the focus
// is back on `from`.
bool validation_keeps_focus(Control& from, win::HWND to);
// True while the focus is being put back after a cancelled Validate: the focus messages of
// that move raise no events.
bool focus_being_restored();

}  // namespace vb
