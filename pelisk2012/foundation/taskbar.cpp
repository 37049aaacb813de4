/*
 * Forwards task-bar requests for a window to a shell object and reports clicks on its thumbnail
 * buttons as an event. The constructor obtains the shell from a process-wide factory, so the
 * factory has to be set before an object is built, and the destructor releases it.
 * ThumbBarAddButtons also replaces the window's procedure; from then on messages run through
 * ButtonsWindowProc and on to the earlier procedure. The Hook is shared between the object and
 * that replacement, so either may go first.
 */
#include "pelisk2012/foundation/taskbar.h"

#include "pelisk2012/foundation/interface_call.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/error.h"
#include "platform/base/text.h"

namespace pelisk {
namespace {

// A function-local static is built on first use, so the factory can be set even while other
// statics are being initialised.
std::function<TaskbarShell*()>& factory() {
    static std::function<TaskbarShell*()> f;
    return f;
}

std::u16string to_utf16(const std::string& s) {
    std::u16string out;
    // Text that is not valid UTF-8 is read as Windows-1252 instead of being refused.
    for (char32_t c : vb::utf8_to_u32(vb::is_valid_utf8(s) ? s : vb::from_cp1252(s))) {
        // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace

void set_taskbar_shell_factory(std::function<TaskbarShell*()> f) { factory() = std::move(f); }

// What the window's procedure needs of the object; it outlives the object if the window
// still holds the procedure, and then only passes messages on.
struct ITaskBarList3::Hook {
    ITaskBarList3* owner = nullptr;
    win::WNDPROC previous = nullptr;
    win::WNDPROC proc = nullptr;
};

ITaskBarList3::ITaskBarList3() {
    if (PreWindows7()) return;
    // The first call only tests whether a factory is set; the second fetches it and runs it.
    // Without one, shell_ stays null.
    if (factory()) shell_ = factory()();
}

ITaskBarList3::~ITaskBarList3() {
    if (PreWindows7()) return;
    if (hook_) {
        // Cleared first, so that a procedure left in place below no longer reaches this object.
        hook_->owner = nullptr;
        // The old procedure is put back only if ours is still the window's current one. If someone
        // replaced it later, their procedure may still call ours, so it is neither unhooked nor
        // freed.
        if (win::IsWindow(subclassed_) &&
            reinterpret_cast<win::WNDPROC>(win::GetWindowLong(subclassed_, win::GWL_WNDPROC)) == hook_->proc) {
            win::SetWindowLong(subclassed_, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(hook_->previous));
            win::FreeWindowProc(hook_->proc);
        }
    }
    if (shell_) CallInterfaceMethod(shell_, &TaskbarShell::Release);
}

win::LRESULT ITaskBarList3::ButtonsWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // A click arrives as WM_COMMAND with THBN_CLICKED in the high word and the button's iId in the
    // low word. The message is passed on afterwards in any case, so the window sees it too.
    if (msg == win::WM_COMMAND && win::HIWORD(wParam) == THBN_CLICKED)
        ButtonPressed.raise(static_cast<std::int16_t>(win::LOWORD(wParam)));
    win::WNDPROC previous = hook_ ? hook_->previous : nullptr;
    return win::CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

std::int32_t ITaskBarList3::SetProgressState(win::HWND hwnd, ENUM_TASKBAR state) {
    if (PreWindows7()) return 0;
    return CallInterfaceMethod(shell_, &TaskbarShell::SetProgressState, hwnd, static_cast<std::int32_t>(state));
}

// Going through uint32_t avoids sign extension: -1 arrives as 0xFFFFFFFF, not as 64 set bits.
std::int32_t ITaskBarList3::SetProgressValue(win::HWND hwnd, std::int32_t completed, std::int32_t total) {
    if (PreWindows7()) return 0;
    // The 32-bit values go out as 64-bit ones with the high half 0.
    return CallInterfaceMethod(shell_, &TaskbarShell::SetProgressValue, hwnd,
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(completed)),
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(total)));
}

std::int32_t ITaskBarList3::SetOverlayIcon(win::HWND hwnd, win::HICON icon, std::string& description) {
    if (PreWindows7()) return 0;
    // The shell gets a pointer into this local, which is valid only during the call.
    std::u16string text = to_utf16(description);
    return CallInterfaceMethod(shell_, &TaskbarShell::SetOverlayIcon, hwnd, icon, text.c_str());
}

std::int32_t ITaskBarList3::SetThumbnailClip(win::HWND hwnd, std::int32_t left, std::int32_t top, std::int32_t right,
                                             std::int32_t bottom) {
    if (PreWindows7()) return 0;
    win::RECT r{left, top, right, bottom};
    return CallInterfaceMethod(shell_, &TaskbarShell::SetThumbnailClip, hwnd, &r);
}

std::int32_t ITaskBarList3::SetThumbnailTooltip(win::HWND hwnd, std::string& tooltip) {
    if (PreWindows7()) return 0;
    std::u16string text = to_utf16(tooltip);
    return CallInterfaceMethod(shell_, &TaskbarShell::SetThumbnailTooltip, hwnd, text.c_str());
}

std::int32_t ITaskBarList3::ThumbBarAddButtons(win::HWND hwnd, std::int32_t count, std::vector<win::HICON>& icons) {
    if (PreWindows7()) return 0;
    // A set hook_ means buttons were already added, so they can be added once per object.
    if (count < 1 || count > 7 || hook_) return 0;
    win::HICON table[7] = {};
    // Checked after count, so eight icons with a count of 8 return 0, while eight icons with a
    // count of 3 raise the error. Fewer icons than buttons are accepted, and the rest keep null
    // handles.
    if (icons.size() > 7) vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "ITaskBarList3.ThumbBarAddButtons");
    for (std::size_t i = 0; i < icons.size(); ++i) table[i] = icons[i];
    THUMBBUTTON buttons[7];
    for (int i = 0; i < count; ++i) {
        buttons[i].dwMask = THB_ICON;
        // The mask names the icon as the field that is filled in. The index becomes the id, so
        // ButtonPressed reports 0 to 6.
        buttons[i].iId = static_cast<win::UINT>(i);
        buttons[i].hIcon = table[i];
    }
    win::HRESULT hr = CallInterfaceMethod(shell_, &TaskbarShell::ThumbBarAddButtons, hwnd,
                                          static_cast<win::UINT>(count), buttons);
    // The window is watched for the button clicks.
    auto hook = std::make_shared<Hook>();
    hook->owner = this;
    // The lambda captures the shared Hook, not this, which lets it outlive the object and then
    // merely pass messages on.
    hook->proc = win::MakeWindowProc([hook](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (hook->owner) return hook->owner->ButtonsWindowProc(h, m, w, l);
        return win::CallWindowProc(hook->previous, h, m, w, l);
    });
    hook_ = hook;
    subclassed_ = hwnd;
    // SetWindowLong installs the new procedure and returns the one it replaces, which is needed
    // both for passing messages on and for the destructor.
    hook->previous = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLong(hwnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(hook->proc)));
    return hr;
}

}  // namespace pelisk
