#pragma once
// The tooltip settings a control publishes (the button and the text boxes): colours, icon,
// centring, times, style, title and description. Each is a plain property of the control:
// its setter hands the value to the control's property table, whose row of the member says
// what follows (the change reported, the tooltip built again, the box laid out).
//
// The control derives from TooltipMembers<Control> and has a row for each member in
// `Control::properties()`. The stored values are the control's to read (persistence,
// building its CTooltip).

#include <cstdint>
#include <string>
#include <utility>

#include "pelisk2012/foundation/library_types.h"

namespace pelisk {

template <class Control>
class TooltipMembers {
public:
    std::uint32_t ToolTipBackColor() const { return tt_back_; }
    void ToolTipBackColor(std::uint32_t v) { set(tt_back_, v); }
    std::uint32_t ToolTipForeColor() const { return tt_fore_; }
    void ToolTipForeColor(std::uint32_t v) { set(tt_fore_, v); }
    ENUM_TOOLTIP_ICON ToolTipIcon() const { return tt_icon_; }
    void ToolTipIcon(ENUM_TOOLTIP_ICON v) { set(tt_icon_, v); }
    bool ToolTipCentered() const { return tt_centered_; }
    void ToolTipCentered(bool v) { set(tt_centered_, v); }
    std::int32_t ToolTipVisibleTime() const { return tt_visible_; }
    void ToolTipVisibleTime(std::int32_t v) { set(tt_visible_, v); }
    std::int32_t ToolDelayTime() const { return tt_delay_; }
    void ToolDelayTime(std::int32_t v) { set(tt_delay_, v); }
    ENUM_TOOLTIP_STYLE ToolTipStyle() const { return tt_style_; }
    void ToolTipStyle(ENUM_TOOLTIP_STYLE v) { set(tt_style_, v); }
    const std::string& ToolTipTitle() const { return tt_title_; }
    void ToolTipTitle(std::string v) { set(tt_title_, std::move(v)); }
    const std::string& ToolTipDescription() const { return tt_description_; }
    void ToolTipDescription(std::string v) { set(tt_description_, std::move(v)); }

protected:
    std::uint32_t tt_back_ = 0xD7FCFE, tt_fore_ = 0;
    ENUM_TOOLTIP_ICON tt_icon_ = ENUM_TOOLTIP_ICON::No_Icon;
    bool tt_centered_ = false;
    std::int32_t tt_visible_ = 5000, tt_delay_ = 500;
    ENUM_TOOLTIP_STYLE tt_style_ = ENUM_TOOLTIP_STYLE::ToolTip_Balloon;
    std::string tt_title_, tt_description_;

private:
    template <class V>
    void set(V& field, V v) {
        Control& self = static_cast<Control&>(*this);
        Control::properties().set(self, field, std::move(v));
    }
};

}  // namespace pelisk
