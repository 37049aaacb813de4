#include "platform/vb/validate.h"

#include "platform/vb/control.h"

namespace vb {

namespace {

bool validating = false;
bool restoring = false;

// The control of the window, or of the nearest window above it that is one (a user
// control's constituents belong to it).
Control* control_at(win::HWND h) {
    for (; h; h = win::GetParent(h))
        if (Control* c = control_from_window(h)) return c;
    return nullptr;
}

}  // namespace

bool focus_being_restored() { return restoring; }

bool validation_keeps_focus(Control& from, win::HWND to) {
    if (validating || restoring || !from.alive() || !to) return false;
    Control* target = control_at(to);
    if (!target || target == &from || target->Parent() != from.Parent() || !target->CausesValidation()) return false;
    com::Ref<Control> keep(&from);
    bool cancel = false;
    validating = true;
    try {
        from.Validate.raise(cancel);
    } catch (...) {
        validating = false;
        throw;
    }
    validating = false;
    if (!cancel || !from.alive() || !from.hWnd()) return false;
    restoring = true;
    win::SetFocus(from.hWnd());
    restoring = false;
    return true;
}

}  // namespace vb
