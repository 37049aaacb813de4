/*
 * Lets several clients receive chosen messages of a window by putting one shared procedure in
 * place of the window's own. The window carries the whole state in named properties: the old
 * procedure, a total hook count, and a numbered client list per message. Hooking fills these and
 * swaps the procedure on the first hook, unhooking reverses that on the last, and the shared
 * procedure reads them for each message. Clients are stored as bare addresses, so a client must be
 * unhooked before it ends.
 */
#include "pelisk2012/toolbartree/modSubClass.h"

#include <string>
#include <unistd.h>

#include "platform/base/error.h"
#include "platform/user/window_props.h"

namespace pelisk {

namespace {

std::string num(std::int64_t v) { return std::to_string(v); }
std::string h(win::HWND w) { return num(static_cast<std::int32_t>(w.id)); }

// For window 5 and message 276 the names are "5" for the old procedure, "C5" for the total,
// "5#276C" for the client count and "5#276#1" for the first client.
std::string proc_name(win::HWND w) { return h(w); }
std::string count_name(win::HWND w) { return "C" + h(w); }
std::string clients_name(win::HWND w, win::UINT m) { return h(w) + "#" + num(static_cast<std::int32_t>(m)) + "C"; }
std::string client_name(win::HWND w, win::UINT m, std::int32_t i) {
    return h(w) + "#" + num(static_cast<std::int32_t>(m)) + "#" + num(i);
}

// A property that was never set reads as 0, so counts need no setup and an unhooked message looks
// like an empty list.
win::LONG_PTR prop(win::HWND w, const std::string& n) { return win::GetProp(w, n.c_str()); }
void set(win::HWND w, const std::string& n, win::LONG_PTR v) { win::SetProp(w, n.c_str(), v); }

win::LONG_PTR ptr_of(ISubclass& c) { return reinterpret_cast<win::LONG_PTR>(&c); }

}  // namespace

bool IsOwnProcessWindow(win::HWND hwnd) {
    // Starting from 0 makes the answer false when the call stores no process id.
    win::DWORD pid = 0;
    win::GetWindowThreadProcessId(hwnd, &pid);
    return pid == static_cast<win::DWORD>(::getpid());
}

// Leaves by throwing for any code, even one without a text; callers rely on it not returning.
void RaiseSubclassError(int code) {
    const char* text = "";
    switch (code) {
    case SubclassErrorCannotSubclass: text = "Can't subclass the window"; break;
    case SubclassErrorAlreadyHooked: text = "Message already handled by another class"; break;
    case SubclassErrorInvalidWindow: text = "Invalid window"; break;
    case SubclassErrorForeignWindow: text = "Can't subclass a window of another process"; break;
    default: break;
    }
    throw vb::Error(static_cast<int>(static_cast<std::uint32_t>(code) | 0x80040000u), text, "Pelisk2012.WindowProc");
}

void HookWindowMessage(ISubclass& client, win::HWND hwnd, win::UINT msg) {
    if (!win::IsWindow(hwnd)) RaiseSubclassError(SubclassErrorInvalidWindow);
    if (!IsOwnProcessWindow(hwnd)) RaiseSubclassError(SubclassErrorForeignWindow);
    // A duplicate is refused before anything changes, so the hook count always equals the
    // entries and the old procedure comes back with the last unhook.
    std::int32_t n = static_cast<std::int32_t>(prop(hwnd, clients_name(hwnd, msg)));
    for (std::int32_t i = 1; i <= n; ++i)
        if (prop(hwnd, client_name(hwnd, msg, i)) == ptr_of(client)) RaiseSubclassError(SubclassErrorAlreadyHooked);
    std::int32_t hooks = static_cast<std::int32_t>(prop(hwnd, count_name(hwnd)));
    if (hooks == 0) {
        // The swap happens on the first hook only. Later on the current procedure is
        // SharedWindowProc, and saving that as the old one would make it call itself without end.
        win::LONG_PTR old = win::SetWindowLong(hwnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&SharedWindowProc));
        // Nothing has been stored yet, so a failed swap leaves no properties behind.
        if (!old) RaiseSubclassError(SubclassErrorCannotSubclass);
        set(hwnd, proc_name(hwnd), old);
        set(hwnd, count_name(hwnd), 1);
    } else {
        set(hwnd, count_name(hwnd), hooks + 1);
    }
    set(hwnd, clients_name(hwnd, msg), n + 1);
    set(hwnd, client_name(hwnd, msg, n + 1), ptr_of(client));
}

void UnhookWindowMessage(ISubclass& client, win::HWND hwnd, win::UINT msg) {
    std::int32_t n = static_cast<std::int32_t>(prop(hwnd, clients_name(hwnd, msg)));
    std::int32_t j = 0;
    for (std::int32_t i = 1; i <= n && !j; ++i)
        if (prop(hwnd, client_name(hwnd, msg, i)) == ptr_of(client)) j = i;
    if (!j) return;  // not hooked: nothing to undo
    std::int32_t hooks = static_cast<std::int32_t>(prop(hwnd, count_name(hwnd)));
    if (hooks == 1) {
        // The saved procedure must be read back before its property is removed.
        win::SetWindowLong(hwnd, win::GWL_WNDPROC, prop(hwnd, proc_name(hwnd)));
        win::RemoveProp(hwnd, proc_name(hwnd).c_str());
        win::RemoveProp(hwnd, count_name(hwnd).c_str());
    } else {
        set(hwnd, count_name(hwnd), hooks - 1);
    }
    // Closes the gap and keeps the order: with n = 3 and j = 1, entry 2 moves to 1 and 3 to 2,
    // then entry 3 is removed.
    for (std::int32_t i = j; i < n; ++i) set(hwnd, client_name(hwnd, msg, i), prop(hwnd, client_name(hwnd, msg, i + 1)));
    win::RemoveProp(hwnd, client_name(hwnd, msg, n).c_str());
    set(hwnd, clients_name(hwnd, msg), n - 1);
}

win::LRESULT SharedWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    // Read once at the start, so the address stays at hand even if a client's unhook removes the
    // property during this message.
    auto old = reinterpret_cast<win::WNDPROC>(prop(hwnd, proc_name(hwnd)));
    std::int32_t n = static_cast<std::int32_t>(prop(hwnd, clients_name(hwnd, msg)));
    if (n <= 0) return win::CallWindowProc(old, hwnd, msg, wParam, lParam);
    win::LRESULT result = 0;
    bool own_called = false;
    for (std::int32_t i = 1; i <= n; ++i) {
        auto* raw = reinterpret_cast<ISubclass*>(prop(hwnd, client_name(hwnd, msg, i)));
        // An entry can read 0 when a client unhooks inside this loop, since n keeps its old value
        // while the list shrinks.
        if (!raw) {
            result = win::CallWindowProc(old, hwnd, msg, wParam, lParam);
            continue;
        }
        com::Ref<ISubclass> client(raw);
        if (i == 1 && client->MsgResponse() == 2 && !own_called) {
            win::CallWindowProc(old, hwnd, msg, wParam, lParam);
            own_called = true;
        }
        result = client->WindowProc(hwnd, msg, wParam, lParam);
        // MsgResponse is asked again after WindowProc, so a client can settle its answer while
        // handling the message. The flag keeps a lone client that said 2 before and 1 now from
        // running the own procedure twice.
        if (i == n && client->MsgResponse() == 1 && !own_called) {
            result = win::CallWindowProc(old, hwnd, msg, wParam, lParam);
            own_called = true;
        }
    }
    return result;
}

}  // namespace pelisk
