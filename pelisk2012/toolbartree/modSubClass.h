#pragma once
// Message hooks without a per-window stub: a hooked window gets one shared procedure, and
// everything it needs (the previous procedure, the hook count, the clients per message)
// lives in named properties of the window itself. Several clients may take one message;
// the first decides whether the window's own procedure runs before them, the last whether
// it runs after them.

#include <cstdint>

#include "platform/com/object.h"
#include "platform/user/user.h"

namespace pelisk {

class ISubclass : public com::Object {
public:
    // 0 the client alone handles the message; 1 the window's own procedure runs after the
    // client; 2 it runs before.
    virtual std::int32_t MsgResponse() const = 0;
    virtual void MsgResponse(std::int32_t v) { (void)v; }
    virtual win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) = 0;
};

inline constexpr int SubclassErrorCannotSubclass = 13081;
inline constexpr int SubclassErrorAlreadyHooked = 13082;
inline constexpr int SubclassErrorInvalidWindow = 13083;
inline constexpr int SubclassErrorForeignWindow = 13084;

// Raises vb::Error 13081..13084 (number OR 0x80040000). A refused duplicate changes nothing.
void HookWindowMessage(ISubclass& client, win::HWND hwnd, win::UINT msg);
// Reports nothing; a client that does not hook the message changes nothing.
void UnhookWindowMessage(ISubclass& client, win::HWND hwnd, win::UINT msg);
bool IsOwnProcessWindow(win::HWND hwnd);
win::LRESULT SharedWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
[[noreturn]] void RaiseSubclassError(int code);

}  // namespace pelisk
