/*
 * Builds one system tooltip window for a control and keeps it in step with the stored settings.
 * Create reads what the setters have gathered, registers the parent as the tool and sends title,
 * colours and times. The colour, title, icon and text setters store first, then message the window
 * if there is one. Destroy clears the handle but leaves the settings, so a later Create can build
 * the tip again from them.
 */
#include "pelisk2012/foundation/tooltip.h"

namespace pelisk {

CTooltip::~CTooltip() { Destroy(); }

bool CTooltip::Create(win::HWND parent) {
    if (window_) Destroy();
    parent_ = parent;
    win::DWORD style = win::TTS_ALWAYSTIP | win::TTS_NOPREFIX;
    if (style_ == ENUM_TOOLTIP_STYLE::ToolTip_Balloon) style |= win::TTS_BALLOON;
    window_ = win::CreateWindowEx(0, win::TOOLTIPS_CLASS, nullptr, style, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                  win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::HWND{}, win::HMENU{}, win::HINSTANCE{},
                                  nullptr);
    if (!window_) return false;
    tool_ = win::TOOLINFO{};
    tool_.cbSize = sizeof(win::TOOLINFO);
    // With TTF_IDISHWND the id is read as a window, and TTF_SUBCLASS makes the tip watch that
    // window's mouse messages, so the control relays none.
    tool_.uFlags = win::TTF_IDISHWND | win::TTF_SUBCLASS | (centered_ ? win::TTF_CENTERTIP : 0u);
    tool_.hwnd = parent;
    tool_.uId = parent.id;
    tool_text_ = tip_text_;
    tool_.lpszText = tool_text_.c_str();
    win::SendMessage(window_, win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&tool_));
    // Here a title alone or an icon alone is enough, unlike the Icon and Title setters.
    if (!title_.empty() || icon_ != ENUM_TOOLTIP_ICON::No_Icon) send_title();
    // A colour of 0 counts as unset here and leaves the system's own.
    if (fore_color_ != 0) win::SendMessage(window_, win::TTM_SETTIPTEXTCOLOR, fore_color_, 0);
    if (back_color_ != 0) win::SendMessage(window_, win::TTM_SETTIPBKCOLOR, back_color_, 0);
    win::SendMessage(window_, win::TTM_SETDELAYTIME, win::TTDT_AUTOPOP, visible_time_);
    win::SendMessage(window_, win::TTM_SETDELAYTIME, win::TTDT_INITIAL, delay_time_);
    return false;
}

// One message carries icon and title together, so whichever setter completes the pair sends both.
// Needs an existing window.
void CTooltip::send_title() {
    win::SendMessage(window_, win::TTM_SETTITLE, static_cast<win::WPARAM>(icon_),
                     reinterpret_cast<win::LPARAM>(title_.c_str()));
}

void CTooltip::Icon(ENUM_TOOLTIP_ICON v) {
    icon_ = v;
    if (window_ && !title_.empty() && icon_ != ENUM_TOOLTIP_ICON::No_Icon) send_title();
}

void CTooltip::ForeColor(win::COLORREF v) {
    fore_color_ = v;
    if (window_) win::SendMessage(window_, win::TTM_SETTIPTEXTCOLOR, fore_color_, 0);
}

void CTooltip::Title(const std::string& v) {
    title_ = v;
    if (window_ && !title_.empty() && icon_ != ENUM_TOOLTIP_ICON::No_Icon) send_title();
}

void CTooltip::BackColor(win::COLORREF v) {
    back_color_ = v;
    if (window_) win::SendMessage(window_, win::TTM_SETTIPBKCOLOR, back_color_, 0);
}

void CTooltip::TipText(const std::string& v) {
    tip_text_ = v;
    tool_text_ = v;
    // Assigning tool_text_ may move its buffer, so the pointer is taken again before the message
    // uses it.
    tool_.lpszText = tool_text_.c_str();
    if (window_) win::SendMessage(window_, win::TTM_UPDATETIPTEXT, 0, reinterpret_cast<win::LPARAM>(&tool_));
}

void CTooltip::Destroy() {
    if (window_) win::DestroyWindow(window_);
    window_ = win::HWND{};
}

}  // namespace pelisk
