#pragma once
// ITaskBarList3: progress, overlay icon, thumbnail clip and tooltip, and up to seven
// thumbnail-toolbar buttons of one window's task-bar button, through the shell's task-bar
// list. Where the PreWindows7 flag is set (this platform, see platform_helpers.h) every
// member returns 0 at once and nothing is created.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/user/user.h"

namespace pelisk {

// A thumbnail button record in the shell's layout (the tooltip in UTF-16).
struct THUMBBUTTON {
    win::DWORD dwMask = 0;
    win::UINT iId = 0;
    win::UINT iBitmap = 0;
    win::HICON hIcon;
    char16_t szTip[260] = {};
    win::DWORD dwFlags = 0;
};

inline constexpr win::DWORD THB_ICON = 0x2;
inline constexpr win::WORD THBN_CLICKED = 0x1800;

// The methods of the shell's task-bar list that the class uses.
class TaskbarShell {
public:
    virtual ~TaskbarShell() = default;
    virtual std::uint32_t Release() = 0;
    virtual win::HRESULT SetProgressValue(win::HWND hwnd, std::uint64_t completed, std::uint64_t total) = 0;
    virtual win::HRESULT SetProgressState(win::HWND hwnd, std::int32_t state) = 0;
    virtual win::HRESULT ThumbBarAddButtons(win::HWND hwnd, win::UINT count, THUMBBUTTON* buttons) = 0;
    virtual win::HRESULT SetOverlayIcon(win::HWND hwnd, win::HICON icon, const char16_t* description) = 0;
    virtual win::HRESULT SetThumbnailTooltip(win::HWND hwnd, const char16_t* tip) = 0;
    virtual win::HRESULT SetThumbnailClip(win::HWND hwnd, win::RECT* clip) = 0;
};

// How the shell object is made; by default there is none (creation fails, the pointer stays
// null). Tests put a fake shell here.
void set_taskbar_shell_factory(std::function<TaskbarShell*()> factory);

class ITaskBarList3 : public com::Object {
public:
    ITaskBarList3();
    ~ITaskBarList3() override;

    win::LRESULT ButtonsWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    std::int32_t SetProgressState(win::HWND hwnd, ENUM_TASKBAR state);
    std::int32_t SetProgressValue(win::HWND hwnd, std::int32_t completed, std::int32_t total);
    std::int32_t SetOverlayIcon(win::HWND hwnd, win::HICON icon, std::string& description);
    std::int32_t SetThumbnailClip(win::HWND hwnd, std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom);
    std::int32_t SetThumbnailTooltip(win::HWND hwnd, std::string& tooltip);
    std::int32_t ThumbBarAddButtons(win::HWND hwnd, std::int32_t count, std::vector<win::HICON>& icons);

    com::Event<std::int16_t> ButtonPressed;

private:
    struct Hook;
    TaskbarShell* shell_ = nullptr;
    std::shared_ptr<Hook> hook_;
    win::HWND subclassed_;
};

}  // namespace pelisk
