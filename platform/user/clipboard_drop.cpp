// Files dropped from the desktop, handed to the window that accepts them.

#include "platform/base/text.h"
#include "platform/user/clipboard.h"
#include "platform/user/user_internal.h"

namespace win {

// Flips only the style bit. deliver_dropped_files reads it when a drop arrives, so a window may
// change its mind at any time. An unknown handle is ignored.
void DragAcceptFiles(HWND hwnd, BOOL accept) {
    wm::Window* w = wm::find(hwnd);
    if (!w) return;
    if (accept) w->ex_style |= WS_EX_ACCEPTFILES;
    else w->ex_style &= ~WS_EX_ACCEPTFILES;
}

namespace wm {

void deliver_dropped_files(const display::Event& ev) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < ev.text.size()) {
        // Names are separated by zero bytes and the last one needs none after it: a, zero, b gives
        // two names. The empty piece between two zeros is skipped.
        std::size_t end = ev.text.find('\0', at);
        if (end == std::string::npos) end = ev.text.size();
        std::string name = ev.text.substr(at, end - at);
        if (!name.empty()) names.push_back(vb::is_valid_utf8(name) ? name : vb::from_cp1252(name));
        at = end + 1;
    }
    if (names.empty()) return;

    // The window under the pointer, or the nearest of its parents that accepts files.
    POINT screen{ev.x, ev.y};
    Window* w = window_at(screen, nullptr, true);
    if (!w) w = find(ev.window);
    while (w && !(w->ex_style & WS_EX_ACCEPTFILES)) w = w->is_child() ? find(w->parent) : nullptr;
    if (!w || w->life != Life::Alive) return;

    POINT client = screen;
    ScreenToClient(handle(*w), &client);
    RECT area;
    GetClientRect(handle(*w), &area);
    HGLOBAL block = make_drop_files(names, true, client);
    if (!block) return;
    if (!(client.x >= area.left && client.x < area.right && client.y >= area.top && client.y < area.bottom)) {
        auto* head = static_cast<DROPFILES*>(GlobalLock(block));
        head->fNC = TRUE;
        GlobalUnlock(block);
    }
    // Once posted, the block belongs to the receiver, which frees it with DragFinish. If posting
    // fails nobody else will free it, so that is done here.
    if (!PostMessage(handle(*w), WM_DROPFILES, static_cast<WPARAM>(block.id), 0)) GlobalFree(block);
}

}  // namespace wm
}  // namespace win
