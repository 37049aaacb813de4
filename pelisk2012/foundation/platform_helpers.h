#pragma once
// The helpers every control stands on: text drawing, window translucency, mouse-leave
// notification, the cached system flags, colour translation, the administrator test,
// ending processes by name, the folder picker and the design-time pages' open-file dialog,
// and the window procedure through which the tab control gets
// its own window's messages. None of them raises an error: each returns its default result
// (false, 0, -1 or nothing) when something fails inside.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/processes.h"
#include "platform/user/user.h"

namespace com {
class Object;
}

namespace pelisk {

// Draws through DrawText. A null text (no character buffer at all) draws nothing and gives 0;
// an empty text is drawn (and measured) as DrawText does. The rectangle is written back, so
// DT_CALCRECT callers read it.
int DrawTextAuto(win::HDC dc, std::optional<std::string_view> text, int count, win::RECT& rect,
                 win::UINT format);

// Makes the window of `form` (read from its late-bound hWnd property) layered, at `alpha`
// (0 transparent, 255 opaque); its other extended styles stay. An object without an hWnd
// property is left alone.
void SetWindowTranslucency(com::Object* form, std::uint8_t alpha);
void SetWindowTranslucency(win::HWND hwnd, std::uint8_t alpha);

// True when `module` exports `function`. A module this call had to load is unloaded again.
// The platform's own modules ("User32", "Comctl32", "Kernel32", "Gdi32" ...) answer from
// the functions this platform layer provides; other names are looked up as shared libraries.
bool ProcAvailable(std::string_view function, std::string_view module);

// Asks for one WM_MOUSELEAVE when the pointer leaves the window.
void TrackMouseLeave(win::HWND hwnd);

// The NT flag, computed (with PreWindows7) on the first call and kept.
bool IsWindowsNT();
// The kept PreWindows7 flag: False until IsWindowsNT has run once; then True on systems
// before Windows 7. This platform reports itself as NT 6.0, so the task-bar list does
// nothing, as the design wants.
bool PreWindows7();

// The version record the flags are computed from.
struct OsVersionInfo {
    std::uint32_t platform_id = 2;
    std::uint32_t major = 6;
    std::uint32_t minor = 0;
};
// Tests: the next IsWindowsNT computes the flags from `version`; the kept flags are cleared
// (PreWindows7 reads False again until then).
void set_os_version_for_testing(OsVersionInfo version);

// The RGB value of an OLE colour (system colours allowed), or -1 when it cannot be
// translated.
std::int32_t TranslateColor(std::uint32_t ole_color, win::HPALETTE palette = {});

// The folder picker, owned by `owner` (none when null): it opens on `start_folder` ("\" read
// as "/"), shows the selected path as its status text, and offers a new folder only when
// `allow_new_folder`. The chosen folder's path, or an empty text when the user cancels.
std::string BrowseForFolder(win::HWND owner, std::string_view title, std::string_view start_folder,
                            bool allow_new_folder);
// The picker's callback: selects the start folder when the picker starts, and shows each
// newly selected path as its status text. Always 0.
int BrowseCallbackProc(win::HWND hwnd, win::UINT msg, win::LPARAM lParam, win::LPARAM data);

// The open-file dialog of the design-time pages: titled "Open File", offering the
// "|"-separated filter ("All Files (*.*)" when empty), in `initial_folder`. The chosen full
// path, or an empty text.
std::string ShowOpenFileDialog(win::HWND owner, std::string_view initial_folder, std::string_view filter);

// The administrator test and ending processes by name are the system layer's.
using win::IsUserAdmin;
using win::KillProcessByName;

// What the tab control provides to the forwarder: the window's user data holds a pointer to
// one of these while the forwarder is installed.
class TabWindowProcTarget {
public:
    virtual ~TabWindowProcTarget() = default;
    virtual win::LRESULT TabWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                       win::LPARAM lParam) = 0;
};

// Hands every message to the TabWindowProcTarget in the window's user data (borrowed) and
// returns its result; 0 when there is none or it fails.
win::LRESULT TabWindowProcForwarder(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                    win::LPARAM lParam);

}  // namespace pelisk
