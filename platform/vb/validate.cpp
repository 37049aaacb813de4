#include "platform/vb/validate.h"

#include "platform/vb/control.h"

#include <unordered_map>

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

// Per top-level window, the control window that had the keyboard when it was left.
std::unordered_map<std::uint32_t, std::uint32_t>& left_behind() {
    static std::unordered_map<std::uint32_t, std::uint32_t> m;
    return m;
}

win::HWND window_of(win::HWND h) { return h ? win::GetAncestor(h, win::GA_ROOT) : win::HWND{}; }

}  // namespace

bool focus_being_restored() { return restoring; }

bool focus_leaves_window(win::HWND from, win::HWND to) {
    const win::HWND window = window_of(from);
    // Still the active window (a control disabled or hidden, the focus taken to none): a move
    // inside the window, not the user leaving it.
    if (!window || (to && window_of(to) == window) || win::GetActiveWindow() == window) return false;
    left_behind()[window.id] = from.id;
    return true;
}

win::HWND focus_comes_back(win::HWND to) {
    auto it = left_behind().find(window_of(to).id);
    if (it == left_behind().end()) return {};
    const win::HWND left{it->second};
    left_behind().erase(it);
    return left;
}

bool focus_back_inside(win::HWND to) {
    auto it = left_behind().find(window_of(to).id);
    if (it == left_behind().end()) return false;
    const win::HWND left{it->second};
    if (left == to || !win::IsChild(to, left) || !win::IsWindowVisible(left) || !win::IsWindowEnabled(left)) return false;
    left_behind().erase(it);
    restoring = true;
    try {
        win::SetFocus(left);
    } catch (...) {
        restoring = false;
        throw;
    }
    restoring = false;
    return true;
}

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
