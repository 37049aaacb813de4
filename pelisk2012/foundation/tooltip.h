#pragma once
// CTooltip: one control's tip in the system tooltip class, standard or balloon, with an
// optional title and title icon, its own colours, centring under the control, and the show
// delay and visible time. The control sets the properties, then calls Create with its own
// window; Destroy (or the end of the object) removes the tip window.

#include <cstdint>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/object.h"
#include "platform/user/tooltip.h"

namespace pelisk {

class CTooltip : public com::Object {
public:
    CTooltip() = default;
    ~CTooltip() override;

    ENUM_TOOLTIP_STYLE Style() const { return style_; }
    void Style(ENUM_TOOLTIP_STYLE v) { style_ = v; }
    bool Centered() const { return centered_; }
    void Centered(bool v) { centered_ = v; }
    // Always False, as the original answers.
    bool Create(win::HWND parent);
    ENUM_TOOLTIP_ICON Icon() const { return icon_; }
    void Icon(ENUM_TOOLTIP_ICON v);
    win::COLORREF ForeColor() const { return fore_color_; }
    void ForeColor(win::COLORREF v);
    const std::string& Title() const { return title_; }
    void Title(const std::string& v);
    win::COLORREF BackColor() const { return back_color_; }
    void BackColor(win::COLORREF v);
    const std::string& TipText() const { return tip_text_; }
    void TipText(const std::string& v);
    void Destroy();
    std::int32_t VisibleTime() const { return visible_time_; }
    void VisibleTime(std::int32_t v) { visible_time_ = v; }
    std::int32_t DelayTime() const { return delay_time_; }
    void DelayTime(std::int32_t v) { delay_time_ = v; }

    win::HWND hwnd() const { return window_; }

private:
    void send_title();

    win::COLORREF back_color_ = 0;
    std::string title_;
    win::COLORREF fore_color_ = 0;
    ENUM_TOOLTIP_ICON icon_ = ENUM_TOOLTIP_ICON::No_Icon;
    bool centered_ = false;
    ENUM_TOOLTIP_STYLE style_ = ENUM_TOOLTIP_STYLE::ToolTip_Standard;
    std::string tip_text_;
    std::int32_t visible_time_ = 5000;
    std::int32_t delay_time_ = 500;
    win::HWND window_;
    win::HWND parent_;
    win::TOOLINFO tool_;
    std::string tool_text_;  // the copy the tool record points at
};

}  // namespace pelisk
