#pragma once
// The image controls of one form share a cCrossComm: it hands the mouse capture from one
// control to the next, keeps a register of the controls that use it, and finds or opens the
// one GDI+ session of their top-level window.
//
// The session of a top-level window is kept by a hidden child window of it (class "Static",
// title "GDI+Safe Patch"): the first control opens the session and makes that keeper; later
// controls (of any form owned by that window) find the keeper and get the token -1. The
// session ends 50 ms after the keeper is destroyed with its window, once every message call
// of the keeper has returned. The top-level window's own procedure is never touched.

#include <cstdint>
#include <vector>

#include "platform/base/object_base.h"
#include "platform/user/user.h"

namespace pelisk {

class cCrossComm;

// What a control offers the others. The interface's own bodies are empty.
class ICrossComm {
public:
    virtual ~ICrossComm() = default;
    // The shared object this control uses, or none yet.
    virtual vb::Ref<cCrossComm> CrossTalkClass() { return {}; }
    // This control no longer holds the mouse capture.
    virtual void ReleaseMouseCapture() {}
};

// A control's key: the address of its ICrossComm.
using CrossKey = std::intptr_t;
inline CrossKey cross_key(ICrossComm* control) { return reinterpret_cast<CrossKey>(control); }

class cCrossComm : public vb::ObjectBase {
public:
    // A different non-zero key held the capture: that control is told it lost it.
    void CapturedControl(CrossKey key);
    CrossKey CapturedControl() const noexcept { return captured_; }
    // 0 while no session is known, the token when this object opened the session, -1 when
    // the top-level window's session was open already.
    std::intptr_t gdiToken() const noexcept { return token_; }

    void AddRef(CrossKey key);
    void RemoveRef(CrossKey key);
    // Finds or opens the GDI+ session of the window's top-level window.
    void ManageGDIToken(win::HWND hwnd);
    // Binary search of the register (positions from 1): the key's position, or where it
    // would go, with `notFound` set.
    void FindRef(CrossKey key, bool& notFound, std::int32_t& index) const;
    // The control object a key stands for (the caller vouches that it still lives).
    static ICrossComm* ObjectFromPointer(CrossKey key) { return reinterpret_cast<ICrossComm*>(key); }

    std::int32_t count() const noexcept { return count_; }
    // Slots of the register (its capacity as it grows by six and shrinks to fit).
    std::int32_t slots() const noexcept { return static_cast<std::int32_t>(keys_.size()); }

private:
    std::vector<CrossKey> keys_;  // position i + 1 at index i
    std::int32_t count_ = 0;
    std::intptr_t token_ = 0;
    CrossKey captured_ = 0;
};

// Top-level windows whose session is open (for tests and diagnostics).
int window_sessions_open();
// The keeper of the session of the window's top-level window, or 0 when none is open.
win::HWND gdi_session_keeper(win::HWND hwnd);

}  // namespace pelisk
