#pragma once
// QJ_TOOLTIP: the balloon with which the application points at a field that failed its
// check. One instance holds at most one tip: a tooltip window of the system class in
// balloon style with one tracking tool, created with the control's window as its parent,
// its stem at the control's client point (1, 4). It stays until DestroyToolTip, the next
// ShowToolTip or the end of the instance; nothing hides it otherwise.

#include <cstdint>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/user/tooltip.h"

namespace pelisk {

class QJ_TOOLTIP : public com::Object {
public:
    static const com::Guid clsid;  // {f923896f-8e71-4c08-8412-e608fd56a030}
    static const com::Guid iid;    // {512f860a-3988-435b-8433-5e150e143b91}

    QJ_TOOLTIP() = default;
    ~QJ_TOOLTIP() override;
    const com::DispatchTable* dispatch_table() const override;

    // The window of the control the latest ShowToolTip named; 0 before the first.
    std::int32_t ToolhWnd() const { return tool_hwnd_; }
    void DestroyToolTip();
    // `Controle` answers Enabled, SetFocus and hWnd by name; each step that fails is left
    // out and the rest still runs. Colours are used as given (0 keeps the system's).
    void ShowToolTip(const std::string& Titulo, const std::string& Mensagem, com::Object& Controle, iIconType Tipo,
                     bool Centralizado = false, std::uint32_t CorFundo = 0xE1FFFF, std::uint32_t CorTexto = 0);

    // What tests look at: the tip window held (none: 0) and its tool record.
    win::HWND tip_window() const { return tip_; }
    const win::TOOLINFO& tool() const { return tool_; }

private:
    void CreateTipWindow(win::HWND owner);
    void TrackTipAt(win::HWND window, int x, int y);
    void DestroyTipWindow();
    void set_fore_color(std::uint32_t v);
    void set_back_color(std::uint32_t v);
    void set_title(const std::string& title, std::int32_t icon);
    void set_tip_text(const std::string& text);

    win::HWND tip_;
    std::int32_t tool_hwnd_ = 0;
    std::string title_;
    std::string tip_text_;
    std::int32_t icon_ = 0;
    std::uint32_t back_color_ = 0;
    std::uint32_t fore_color_ = 0;
    bool centered_ = false;
    win::TOOLINFO tool_{};
};

}  // namespace pelisk
