/*
 * Wraps window, colour, text and dialog calls so that a failure becomes a plain result (0, -1,
 * false or an empty string) and no exception reaches the caller. The system version is worked out
 * once per thread in IsWindowsNT, and the text and translucency helpers branch on it. The folder
 * picker and its callback share a per-thread start folder, which must be set before the dialog
 * opens.
 */
#include "pelisk2012/foundation/platform_helpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/paths.h"
#include "platform/gdi/text.h"

namespace pelisk {
namespace {

std::string lower(std::string_view s) {
    std::string r(s);
    // tolower is undefined for negative values other than EOF, so a char goes through unsigned
    // char first.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

struct OsFlags {
    bool computed = false;
    bool nt = false;
    bool pre_windows7 = false;
    OsVersionInfo source;
};

// Each thread has its own copy, so no lock is needed, but a version set for testing counts only on
// the thread that set it.
OsFlags& os_flags() {
    thread_local OsFlags f;
    return f;
}

}  // namespace

// Missing text and empty text differ on the NT path: missing text returns 0 with no drawing call,
// empty text still reaches DrawText. `rect` is passed on by address, so a measuring format can
// write the size back to the caller.
int DrawTextAuto(win::HDC dc, std::optional<std::string_view> text, int count, win::RECT& rect,
                 win::UINT format) {
    try {
        if (IsWindowsNT()) {
            if (!text) return 0;
            return win::DrawText(dc, *text, count, &rect, format);
        }
        // The non-NT path: the same call (text is UTF-8 on every path here).
        return win::DrawText(dc, text.value_or(std::string_view{}), count, &rect, format);
    } catch (...) {
        return 0;
    }
}

void SetWindowTranslucency(win::HWND hwnd, std::uint8_t alpha) {
    try {
        if (!IsWindowsNT()) return;
        // The layered style joins the window's other extended styles (task-bar entry,
        // topmost), which stay.
        auto ex = static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_EXSTYLE));
        win::SetWindowLong(hwnd, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex | win::WS_EX_LAYERED));
        // With LWA_ALPHA alone the colour key argument is ignored. Alpha runs from 0, invisible,
        // to 255, opaque.
        win::SetLayeredWindowAttributes(hwnd, 0, alpha, win::LWA_ALPHA);
    } catch (...) {
    }
}

// Asks the form for its window handle by property name, so any object with an hWnd property will
// do.
void SetWindowTranslucency(com::Object* form, std::uint8_t alpha) {
    if (!form) return;
    try {
        if (!IsWindowsNT()) return;
        vb::Variant h = com::call(*form, "hWnd");
        SetWindowTranslucency(win::HWND{static_cast<std::uint32_t>(h.to_int32())}, alpha);
    } catch (...) {
        // No hWnd property: nothing to do.
    }
}

namespace {

// What this platform layer provides under the names of the system modules.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& platform_exports() {
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> table = {
        {"user32",
         {"TrackMouseEvent", "IsWindowUnicode", "GetDesktopWindow", "SetLayeredWindowAttributes", "GetLayeredWindowAttributes", "CallWindowProcA",
          "CallWindowProcW", "SetWindowLongA", "SetWindowLongW", "GetWindowLongA", "GetWindowLongW",
          "DrawTextA", "DrawTextW", "SetWindowRgn", "GetWindowRgn", "SendMessageA", "SendMessageW",
          "PostMessageA", "PostMessageW", "SetTimer", "KillTimer", "GetCursorPos", "WindowFromPoint",
          "GetKeyState", "GetAsyncKeyState", "SetCapture", "ReleaseCapture", "GetDC", "ReleaseDC",
          "InvalidateRect", "UpdateWindow", "RedrawWindow", "LockWindowUpdate", "SetWindowPos",
          "ShowWindow", "MoveWindow", "IsWindow", "GetSystemMetrics", "SystemParametersInfoA"}},
        {"comctl32", {"_TrackMouseEvent", "InitCommonControls", "InitCommonControlsEx"}},
        {"gdi32",
         {"BitBlt", "StretchBlt", "CreateDIBSection", "CreateCompatibleDC", "CreateCompatibleBitmap",
          "SelectObject", "DeleteObject", "DeleteDC", "CreateRoundRectRgn", "CombineRgn", "GetPixel",
          "SetPixel", "CreateSolidBrush", "CreatePen", "CreateFontIndirectA", "TextOutA", "TextOutW"}},
        {"msimg32", {"AlphaBlend", "GradientFill", "TransparentBlt"}},
        {"kernel32", {"GetVersionExA", "GetCurrentProcessId", "GetTickCount", "Sleep"}},
    };
    return table;
}

}  // namespace

// Modules listed in platform_exports are answered from that table alone; any other name goes to
// the dynamic loader. The module name is matched without regard to case, the function name
// exactly.
bool ProcAvailable(std::string_view function, std::string_view module) {
    try {
        if (function.empty() || module.empty()) return false;
        std::string m = lower(module);
        // "User32.DLL" is lowered to "user32.dll" and cut to "user32". The size test leaves a bare
        // ".dll" as it is.
        if (m.size() > 4 && m.compare(m.size() - 4, 4, ".dll") == 0) m.resize(m.size() - 4);
        for (auto& [name, exports] : platform_exports()) {
            if (m == name) return std::find(exports.begin(), exports.end(), function) != exports.end();
        }
        // A string_view need not end in a null character, which the loader calls require. The
        // module name keeps its case and suffix here.
        std::string lib(module);
        std::string fn(function);
        // RTLD_NOLOAD yields a handle only if the module is already loaded, which tells whether
        // this call has to unload it again.
        void* handle = dlopen(lib.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        bool loaded_here = false;
        if (!handle) {
            handle = dlopen(lib.c_str(), RTLD_LAZY | RTLD_LOCAL);
            loaded_here = handle != nullptr;
        } else {
            // The handle is still used for dlsym below; it rests on the reference of whoever
            // loaded the module first.
            dlclose(handle);  // RTLD_NOLOAD took a reference too
        }
        if (!handle) return false;
        bool found = dlsym(handle, fn.c_str()) != nullptr;
        // Must come after dlsym, and only for a module loaded above, so that the question leaves
        // the process as it was.
        if (loaded_here) dlclose(handle);
        return found;
    } catch (...) {
        return false;
    }
}

// Asks for one leave message for the window. The request ends once that message is sent, so it has
// to be made again when the mouse next enters.
void TrackMouseLeave(win::HWND hwnd) {
    try {
        bool user = ProcAvailable("TrackMouseEvent", "User32");
        if (!user && !ProcAvailable("_TrackMouseEvent", "Comctl32")) return;
        win::TRACKMOUSEEVENT tme;
        tme.cbSize = 16;
        tme.dwFlags = win::TME_LEAVE;
        tme.hwndTrack = hwnd;
        tme.dwHoverTime = 0;
        win::TrackMouseEvent(&tme);
    } catch (...) {
    }
}

// Fills the flags on the first call in a thread and answers from them afterwards. It sets the
// Windows 7 flag in the same pass.
bool IsWindowsNT() {
    OsFlags& f = os_flags();
    if (f.computed) return f.nt;
    const OsVersionInfo& v = f.source;
    f.nt = (v.platform_id & 2) == 2;
    // Windows 7 is version 6.1: 6.0 counts as earlier, 6.1 and 10.0 do not.
    f.pre_windows7 = v.major < 6 || (v.major == 6 && v.minor < 1);
    f.computed = true;
    return f.nt;
}

// Answers false until IsWindowsNT has run on this thread, because only that call works the flag
// out.
bool PreWindows7() { return os_flags().computed && os_flags().pre_windows7; }

void set_os_version_for_testing(OsVersionInfo version) {
    OsFlags& f = os_flags();
    // Resetting the whole record clears `computed` too, so the next IsWindowsNT call works from
    // the new version and not from the old answer.
    f = OsFlags{};
    f.source = version;
}

// -1 marks a failure. It cannot be mistaken for a colour, since a COLORREF made of red, green and
// blue leaves the top byte 0.
std::int32_t TranslateColor(std::uint32_t ole_color, win::HPALETTE palette) {
    try {
        win::COLORREF result = 0;
        if (win::OleTranslateColor(ole_color, palette, &result) == win::S_OK) return static_cast<std::int32_t>(result);
        return -1;
    } catch (...) {
        return -1;
    }
}

win::LRESULT TabWindowProcForwarder(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    try {
        // The window's user data must hold a TabWindowProcTarget pointer, or 0 while no target is
        // attached. Any other value would be called as an object, and the target must outlive its
        // use here.
        auto* target = reinterpret_cast<TabWindowProcTarget*>(win::GetWindowLong(hwnd, win::GWL_USERDATA));
        if (!target) return 0;
        return target->TabWindowProc(hwnd, msg, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

namespace {

// The start folder of the picker now open, read by its callback. The picker is modal, so
// one folder a thread serves.
thread_local std::string browse_start_folder;

}  // namespace

std::string BrowseForFolder(win::HWND owner, std::string_view title, std::string_view start_folder,
                            bool allow_new_folder) {
    try {
        const auto native = win::native_path(start_folder);
        // Set before the dialog opens, because the callback reads it during SHBrowseForFolder. A
        // path with no native form is passed on unchanged.
        browse_start_folder = native ? native->string() : std::string(start_folder);
        win::BROWSEINFO bi;
        bi.hwndOwner = owner;
        bi.lpszTitle = std::string(title);
        bi.ulFlags = win::BIF_RETURNONLYFSDIRS | win::BIF_DONTGOBELOWDOMAIN | win::BIF_STATUSTEXT;
        if (allow_new_folder) bi.ulFlags |= win::BIF_NEWDIALOGSTYLE;
        bi.lpfn = BrowseCallbackProc;
        win::PIDLIST_ABSOLUTE item = win::SHBrowseForFolder(&bi);
        if (!item) return {};
        std::string path;
        const bool got = win::SHGetPathFromIDList(item, &path);
        // The item list belongs to the caller of SHBrowseForFolder; it is freed once the path is
        // out, whether or not that worked.
        win::CoTaskMemFree(item);
        return got ? path : std::string();
    } catch (...) {
        return {};
    }
}

int BrowseCallbackProc(win::HWND hwnd, win::UINT msg, win::LPARAM lParam, win::LPARAM) {
    try {
        if (msg == win::BFFM_INITIALIZED) {
            // The 1 says that the last argument is a path string; 0 would mean an item list. The
            // start folder can be selected only now, when the dialog's window exists.
            win::SendMessage(hwnd, win::BFFM_SETSELECTION, 1, reinterpret_cast<win::LPARAM>(browse_start_folder.c_str()));
        } else if (msg == win::BFFM_SELCHANGED) {
            std::string path;
            if (win::SHGetPathFromIDList(reinterpret_cast<win::PCIDLIST_ABSOLUTE>(lParam), &path))
                win::SendMessage(hwnd, win::BFFM_SETSTATUSTEXT, 0, reinterpret_cast<win::LPARAM>(path.c_str()));
        }
    } catch (...) {
    }
    return 0;
}

std::string ShowOpenFileDialog(win::HWND owner, std::string_view initial_folder, std::string_view filter) {
    try {
        win::OPENFILENAME ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.empty() ? std::string("All Files (*.*)|*.*") : std::string(filter);
        const auto native = win::native_path(initial_folder);
        ofn.lpstrInitialDir = native ? native->string() : std::string();
        ofn.lpstrTitle = "Open File";
        if (!win::GetOpenFileName(&ofn)) return {};
        const std::string& f = ofn.lpstrFile;
        // Strips blanks at both ends and keeps those inside: for "  /a b  " b is 2 and e is 5, so
        // 4 characters, "/a b", remain. A name of blanks alone gives npos and so an empty result,
        // the same as a cancelled dialog.
        const auto b = f.find_first_not_of(' '), e = f.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : f.substr(b, e - b + 1);
    } catch (...) {
        return {};
    }
}

}  // namespace pelisk
