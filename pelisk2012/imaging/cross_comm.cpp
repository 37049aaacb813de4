/*
 * Keeps a sorted register of control keys, passes the mouse capture between controls, and ties one
 * GDI+ session to each top-level window. The register methods rest on FindRef, whose binary search
 * needs the keys ascending and without duplicates. ManageGDIToken starts a session, makes a hidden
 * keeper window and puts keeper_procedure in front of the keeper's own procedure. Once the keeper
 * is destroyed, that procedure sets a timer whose callback ends the session. The sessions live in
 * a map shared by the whole process, not in the cCrossComm object, so they can outlast the object
 * that opened them.
 */
#include "pelisk2012/imaging/cross_comm.h"

#include <map>

#include "platform/gdiplus/gdiplus.h"

namespace pelisk {

// The previous key is turned back into a pointer and called, so its control must still be alive.
// The new key is stored after that call and overrides whatever the old holder did to the capture
// meanwhile. Passing 0 gives up the capture and still tells the holder.
void cCrossComm::CapturedControl(CrossKey key) {
    if (captured_ != 0 && captured_ != key) {
        if (ICrossComm* previous = ObjectFromPointer(captured_)) previous->ReleaseMouseCapture();
    }
    captured_ = key;
}

// Looks only at the first `count_` slots; the rest are spare. With keys 10, 20 … 70, a search for
// 45 probes 40, 60 and 50. It ends at position 5, and since 45 is below 50 the insert position is
// 5.
void cCrossComm::FindRef(CrossKey key, bool& notFound, std::int32_t& index) const {
    std::int32_t low = 1, high = count_, middle = 0;
    while (low <= high) {
        middle = low + (high - low) / 2;
        const CrossKey at = keys_[static_cast<std::size_t>(middle - 1)];
        if (at == key) {
            notFound = false;
            index = middle;
            return;
        }
        if (key < at) high = middle - 1;
        else low = middle + 1;
    }
    notFound = true;
    // Probed positions start at 1, so 0 means the loop never ran because the register is empty.
    if (middle == 0) {
        index = 1;
    } else {
        index = key > keys_[static_cast<std::size_t>(middle - 1)] ? middle + 1 : middle;
    }
}

// This is a set, not a reference count: adding a key twice keeps one entry, and a single RemoveRef
// takes it out. Key 0 stands for no control and is ignored.
void cCrossComm::AddRef(CrossKey key) {
    if (key == 0) return;
    if (count_ == 0) {
        keys_.assign(6, 0);
        keys_[0] = key;
        count_ = 1;
        return;
    }
    bool not_found = false;
    std::int32_t index = 0;
    FindRef(key, not_found, index);
    if (!not_found) return;
    if (count_ + 1 > static_cast<std::int32_t>(keys_.size())) keys_.resize(static_cast<std::size_t>(count_) + 6, 0);
    // Moves from the end downwards so that no key is overwritten before it has been copied.
    // `index` is a position from 1, so the freed slot is `index - 1`.
    for (std::int32_t i = count_; i >= index; --i) keys_[static_cast<std::size_t>(i)] = keys_[static_cast<std::size_t>(i - 1)];
    keys_[static_cast<std::size_t>(index - 1)] = key;
    ++count_;
}

// The capture is cleared first, even for a key that isn't registered, and without calling the
// control. Otherwise a later CapturedControl would call through the pointer of a control that may
// be gone.
void cCrossComm::RemoveRef(CrossKey key) {
    if (key != 0 && key == captured_) captured_ = 0;
    if (count_ == 0) return;
    bool not_found = false;
    std::int32_t index = 0;
    FindRef(key, not_found, index);
    if (not_found) return;
    if (count_ == 1) {
        count_ = 0;
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        std::vector<CrossKey>().swap(keys_);
        return;
    }
    for (std::int32_t i = index; i < count_; ++i) keys_[static_cast<std::size_t>(i - 1)] = keys_[static_cast<std::size_t>(i)];
    --count_;
    // 12 slots with 6 keys left shrink to 6, while 6 slots with 1 key stay, since 5 spare slots
    // are allowed.
    if (static_cast<std::int32_t>(keys_.size()) - count_ > 5) keys_.resize(static_cast<std::size_t>(count_));
}

namespace {

// The hidden child of a top-level window that keeps that window's session, and the window
// procedure we put in front of its own.
constexpr const char* keeper_class = "Static";
constexpr const char* keeper_title = "GDI+Safe Patch";

// `nesting` counts the keeper_procedure calls now running for this keeper, and a non-zero `timer`
// means the end is already scheduled.
struct WindowSession {
    gdiplus::ULONG_PTR token = 0;
    win::WNDPROC previous = nullptr;
    win::WNDPROC ours = nullptr;
    int nesting = 0;
    bool destroyed = false;
    win::UINT_PTR timer = 0;
};

// Open sessions by the id of their keeper window.
std::map<std::uint32_t, WindowSession>& window_sessions() {
    static std::map<std::uint32_t, WindowSession> sessions;
    return sessions;
}

void end_session(std::uint32_t keeper) {
    auto& sessions = window_sessions();
    const auto it = sessions.find(keeper);
    if (it == sessions.end()) return;
    // The entry is copied and erased before anything is released, so a second call for the same
    // keeper finds nothing and can't shut the session down twice.
    WindowSession session = it->second;
    sessions.erase(it);
    // A SetTimer timer repeats until it is killed.
    if (session.timer) win::KillTimer(win::HWND{}, session.timer);
    gdiplus::GdiplusShutdown(session.token);
    if (session.ours) win::FreeWindowProc(session.ours);
}

win::LRESULT keeper_procedure(std::uint32_t keeper, win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                              win::LPARAM lParam) {
    auto& sessions = window_sessions();
    auto it = sessions.find(keeper);
    if (it == sessions.end()) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    ++it->second.nesting;
    const win::WNDPROC previous = it->second.previous;
    const win::LRESULT result = win::CallWindowProc(previous, hwnd, msg, wParam, lParam);
    // The previous procedure may have led to further messages or to the end of the session, so the
    // old iterator can't be relied on and the entry is looked up again.
    it = sessions.find(keeper);
    if (it == sessions.end()) return result;
    WindowSession& session = it->second;
    --session.nesting;
    // If WM_DESTROY arrives inside another keeper message, `nesting` is still 1 here, and the
    // outer call schedules the end when it returns.
    if (msg == win::WM_DESTROY) session.destroyed = true;
    // The keeper goes with its top-level window; the session ends 50 ms later, once no
    // message call of the keeper is still running.
    if (session.nesting == 0 && session.destroyed && session.timer == 0) {
        win::SetWindowLong(hwnd, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(session.previous));
        session.timer = win::SetTimer(win::HWND{}, 0, 50, [keeper](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            end_session(keeper);
        });
        if (session.timer == 0) end_session(keeper);
    }
    return result;
}

// Up through the parents, then along the owners.
win::HWND top_level_of(win::HWND hwnd) {
    win::HWND top = hwnd;
    for (win::HWND up = win::GetParent(top); up; up = win::GetParent(top)) top = up;
    // GetParent doesn't report the owner of an overlapped window, so the owners need a walk of
    // their own.
    for (win::HWND owner = win::GetWindow(top, win::GW_OWNER); owner; owner = win::GetWindow(top, win::GW_OWNER))
        top = owner;
    return top;
}

}  // namespace

int window_sessions_open() {
    return static_cast<int>(window_sessions().size());
}

win::HWND gdi_session_keeper(win::HWND hwnd) {
    if (!hwnd) return {};
    return win::FindWindowEx(top_level_of(hwnd), win::HWND{}, keeper_class, keeper_title);
}

void cCrossComm::ManageGDIToken(win::HWND hwnd) {
    if (!hwnd) return;
    const win::HWND top = top_level_of(hwnd);

    if (win::FindWindowEx(top, win::HWND{}, keeper_class, keeper_title)) {
        token_ = -1;
        return;
    }
    gdiplus::GdiplusStartupInput input;
    gdiplus::ULONG_PTR token = 0;
    // A failed start leaves `token_` as it was, so a later call can try again.
    if (gdiplus::GdiplusStartup(&token, &input, nullptr) != gdiplus::Ok || token == 0) return;
    token_ = static_cast<std::intptr_t>(token);

    // Without a keeper nothing would ever end the session: it is shut down at once and the
    // object holds no token.
    const win::HWND keeper =
        win::CreateWindowEx(0, keeper_class, keeper_title, win::WS_CHILD, 0, 0, 0, 0, top, {}, {}, nullptr);
    if (!keeper) {
        gdiplus::GdiplusShutdown(token);
        token_ = 0;
        return;
    }
    const std::uint32_t id = keeper.id;
    WindowSession session;
    session.token = token;
    // The lambda holds only the id, not the session, so a message that comes after the entry is
    // gone falls through to DefWindowProc.
    session.ours = win::MakeWindowProc([id](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
        return keeper_procedure(id, h, m, w, l);
    });
    auto& sessions = window_sessions();
    sessions[id] = session;
    const auto previous = win::SetWindowLong(keeper, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(session.ours));
    if (previous == 0) {
        win::FreeWindowProc(session.ours);
        sessions[id].ours = nullptr;
        return;
    }
    sessions[id].previous = reinterpret_cast<win::WNDPROC>(previous);
}

}  // namespace pelisk
