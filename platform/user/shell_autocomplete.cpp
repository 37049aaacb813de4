/*
 * Completes file names while the user types in an edit control. SHAutoComplete records the control
 * and puts completion_proc in front of its window procedure; after a typed character has changed
 * the text, the folder named there is searched and the missing end of a matching name is appended,
 * selected. The record is shared through a map by window id and goes away with WM_NCDESTROY.
 */
#include "platform/user/shell_autocomplete.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"
#include "platform/user/edit.h"

namespace win {

namespace {

struct Completion {
    DWORD flags = 0;
    WNDPROC previous = nullptr;
    WNDPROC own = nullptr;
};

std::unordered_map<std::uint32_t, Completion>& completions() {
    static std::unordered_map<std::uint32_t, Completion> m;
    return m;
}

bool completes(DWORD flags) {
    if (flags & SHACF_AUTOAPPEND_FORCE_OFF) return false;
    // SHACF_DEFAULT is 0, so it must be compared whole; a bit test could not find it.
    return flags == SHACF_DEFAULT || (flags & (SHACF_FILESYSTEM | SHACF_FILESYS_ONLY | SHACF_FILESYS_DIRS)) != 0;
}

std::size_t chars_of(const std::string& s) { return vb::utf8_to_u32(s).size(); }

// The rest of the first name in the typed path's folder that begins with its last part.
std::string completion_of(const std::string& typed, bool dirs_only) {
    std::string path = typed;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::size_t slash = path.rfind('/');
    // "src/ma" searches src, "/ma" the root, and a bare "ma" the current directory.
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string prefix = slash == std::string::npos ? path : path.substr(slash + 1);
    if (prefix.empty()) return {};
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The comparison is by bytes and case counts. A name already typed in full has nothing to
        // add.
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) continue;
        std::error_code e2;
        if (dirs_only && !it->is_directory(e2)) continue;
        names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    // Directory order is unspecified; sorting makes the choice the same each time.
    std::sort(names.begin(), names.end());
    return names.front().substr(prefix.size());
}

void complete(HWND edit, const Completion& c) {
    DWORD a = 0, b = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    std::string text = GetWindowText(edit);
    std::size_t len = chars_of(text);
    // Completes only with the caret at the end and nothing selected, so typing in the middle is
    // left alone.
    if (a != b || b != len) return;
    std::string rest = completion_of(text, (c.flags & SHACF_FILESYS_DIRS) != 0);
    if (rest.empty()) return;
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(rest.c_str()));
    // The added part is selected, so the next key replaces it: "/ho" completed by "me" selects 3
    // to 5.
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(len), static_cast<LPARAM>(len + chars_of(rest)));
}

LRESULT completion_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto it = completions().find(h.id);
    if (it == completions().end()) return DefWindowProc(h, msg, w, l);
    // A copy, since the previous procedure may destroy the window and erase the entry.
    Completion c = it->second;
    if (msg == WM_NCDESTROY) {
        completions().erase(h.id);
        return CallWindowProc(c.previous, h, msg, w, l);
    }
    // Backspace and other control characters pass by, or deleted text would be filled in again.
    if (msg != WM_CHAR || w < 32 || w == 127) return CallWindowProc(c.previous, h, msg, w, l);
    std::string before = GetWindowText(h);
    LRESULT r = CallWindowProc(c.previous, h, msg, w, l);
    if (IsWindow(h) && completes(c.flags) && GetWindowText(h) != before) complete(h, c);
    return r;
}

}  // namespace

HRESULT SHAutoComplete(HWND edit, DWORD flags) {
    if (!IsWindow(edit)) return E_INVALIDARG;
    auto it = completions().find(edit.id);
    if (it != completions().end()) {
        // A second call changes only the flags; hooking again would make the procedure its own
        // predecessor.
        it->second.flags = flags;
        return S_OK;
    }
    if (!completes(flags)) return S_OK;
    Completion c;
    c.flags = flags;
    c.previous = reinterpret_cast<WNDPROC>(GetWindowLong(edit, GWL_WNDPROC));
    c.own = MakeWindowProc(&completion_proc);
    // Stored before the procedure is switched, because completion_proc needs the record to find
    // the previous one.
    completions()[edit.id] = c;
    SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(c.own));
    return S_OK;
}

}  // namespace win
