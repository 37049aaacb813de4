#include "pelisk2012/buttons/ToggleControl.h"

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"
#include "platform/gdi/text_flags.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

constexpr win::COLORREF disabled_text = 0x99A8AC;  // #ACA899
constexpr int glyph = 13;

}  // namespace

ToggleControl::ToggleControl() = default;
ToggleControl::~ToggleControl() = default;

void ToggleControl::initialize_surface() {
    ScaleMode(vb::ScaleMode::Pixels);
    CanGetFocus(true);
}

// ---- properties ---------------------------------------------------------------------------

void ToggleControl::Alignment(ENUM_ALIGN_OPTION v) {
    alignment_ = v;
    notify("Alignment");
    Refresh();
}

void ToggleControl::BackColor(std::uint32_t v) {
    vb::UserControl::BackColor(v);
    notify("BackColor");
    repaint_current();
}

void ToggleControl::BackStyle(std::int16_t v) {
    vb::UserControl::BackStyle(v);
    notify("BackStyle");
    repaint_current();
}

void ToggleControl::Caption(std::string v) {
    caption_ = std::move(v);
    notify("Caption");
    if (user_mode_) step([&] { derive_access_key(); });
    repaint_normal();
}

void ToggleControl::Enabled(bool v) {
    vb::UserControl::Enabled(v);
    notify("Enabled");
    repaint_normal();
}

void ToggleControl::Font(com::Ref<com::Font> f) {
    vb::UserControl::Font(std::move(f));
    notify("Font");
    repaint_normal();
}

void ToggleControl::ForeColor(std::uint32_t v) {
    vb::UserControl::ForeColor(v);
    notify("ForeColor");
    repaint_current();
}

void ToggleControl::MouseIcon(com::Ref<com::Picture> p) {
    vb::UserControl::MouseIcon(std::move(p));
    notify("MouseIcon");
}

void ToggleControl::MousePointer(std::int16_t v) {
    vb::UserControl::MousePointer(v);
    notify("MousePointer");
}

void ToggleControl::Refresh() {
    require_live("Refresh");
    refresh_ = true;
    repaint_current();
}

void ToggleControl::ShowFocusRect(bool v) {
    show_focus_rect_ = v;
    notify("ShowFocusRect");
    repaint_current();
}

// ---- persistence ----------------------------------------------------------------------------

void ToggleControl::UserControl_InitProperties() {
    refresh_ = true;
    show_focus_rect_ = true;
    vb::AmbientProperties amb = Ambient();
    caption_ = amb.DisplayName;
    step([&] { vb::UserControl::Font(amb.Font ? amb.Font : com::Font::default_font()); });
    vb::UserControl::BackColor(amb.BackColor);
    vb::UserControl::ForeColor(0);
}

void ToggleControl::UserControl_ReadProperties(com::PropertyBag& bag) {
    user_mode_ = Ambient().UserMode;
    // A missing font leaves the surface's as it is.
    step([&] {
        if (bag.contains("Font")) vb::UserControl::Font(bag.read_font("Font", Font()));
    });
    step([&] { caption_ = bag.read_string("Caption", ""); });
    step([&] { vb::UserControl::Enabled(bag.read_bool("Enabled", true)); });
    step([&] { alignment_ = static_cast<ENUM_ALIGN_OPTION>(bag.read_long("Alignment", 0)); });
    step([&] { show_focus_rect_ = bag.read_bool("ShowFocusRect", true); });
    step([&] { vb::UserControl::BackStyle(bag.read_integer("BackStyle", 0)); });
    step([&] { vb::UserControl::BackColor(bag.read_color("BackColor", 0xF0F0F0)); });
    step([&] { vb::UserControl::ForeColor(bag.read_color("ForeColor", 0)); });
    step([&] { vb::UserControl::MousePointer(bag.read_integer("MousePointer", 0)); });
    step([&] { vb::UserControl::MouseIcon(bag.read_picture("MouseIcon")); });
    read_value(bag);
    if (user_mode_) {
        leave_.start(hWnd(), this);
        step([&] { derive_access_key(); });
    }
    Refresh();
}

void ToggleControl::UserControl_WriteProperties(com::PropertyBag& bag) {
    // Every key is written, also with its usual value.
    auto put = [&](const char* key, vb::Variant v) { step([&] { bag.put(key, std::move(v)); }); };
    auto colour = [](std::uint32_t c) { return vb::Variant(static_cast<std::int32_t>(c)); };
    put("Alignment", static_cast<std::int32_t>(alignment_));
    put("Caption", caption_);
    put("Enabled", Enabled());
    put("Font", Font() ? vb::Variant(Font()) : vb::Variant::nothing());
    put("ShowFocusRect", show_focus_rect_);
    put("BackStyle", BackStyle());
    put("BackColor", colour(BackColor()));
    put("ForeColor", colour(ForeColor()));
    put("MousePointer", MousePointer());
    put("MouseIcon", MouseIcon() ? vb::Variant(MouseIcon()) : vb::Variant::nothing());
    write_value(bag);
}

void ToggleControl::UserControl_Resize() {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    client_w_ = rc.right;
    client_h_ = rc.bottom;
    repaint_current();
}

void ToggleControl::UserControl_Terminate() {
    refresh_ = false;
    leave_.stop();
}

// ---- drawing --------------------------------------------------------------------------------

void ToggleControl::layout() {
    const int W = client_w_, H = client_h_;
    const int top = (H - glyph) / 2;
    switch (alignment_) {
    case ENUM_ALIGN_OPTION::Left_Justify:
        check_rect_ = {0, top, glyph, top + glyph};
        focus_rect_ = {16, 1, W - 2, H - 1};
        break;
    case ENUM_ALIGN_OPTION::Right_Justify:
        check_rect_ = {W - 14, top, W, top + glyph};
        focus_rect_ = {1, 1, W - 15, H - 1};
        break;
    default: break;  // an unknown alignment keeps the last rectangles
    }
}

void ToggleControl::paint(TogglePaintState state, bool force) {
    if (!refresh_ || !hWnd()) return;
    layout();
    auto s = static_cast<std::uint8_t>(state);
    if (!force && s == painted_state_ && caption_ == painted_caption_) return;
    if (client_h_ == 0) return;
    painted_state_ = s;
    painted_caption_ = caption_;
    step([&] { Cls(); });
    step([&] { draw_glyph(state, hover_); });
    step([&] {
        if (show_focus_rect_ && focus_) {
            win::HDC dc = hDC();
            win::SetTextColor(dc, 0);
            win::DrawFocusRect(dc, &focus_rect_);
        }
    });
    step([&] { draw_caption(); });
    ++paint_count_;
}

void ToggleControl::draw_caption() {
    win::HDC dc = hDC();
    const int W = client_w_, H = client_h_;
    win::HGDIOBJ old{};
    if (Font()) old = win::SelectObject(dc, Font()->handle());
    win::RECT measure{21, 0, W, H};
    DrawTextAuto(dc, caption_, -1, measure, win::DT_WORDBREAK | win::DT_CALCRECT);
    const int h = measure.bottom - measure.top;
    // A caption measured 0 or 1 pixel high keeps the last rectangle.
    if (h > 1) {
        caption_rect_ = {17, static_cast<int>(vb::round_half_even((H - h) / 2.0)), W,
                         static_cast<int>(vb::round_half_even((H + h) / 2.0))};
    }
    MaskColor(BackColor());
    win::SetTextColor(dc, Enabled() ? static_cast<win::COLORREF>(TranslateColor(ForeColor())) : disabled_text);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::RECT r = caption_rect_;
    DrawTextAuto(dc, caption_, -1, r, win::DT_WORDBREAK);
    if (old) win::SelectObject(dc, old);
    // What is left in the back colour lets the container through while transparent.
    MaskPicture(Image());
}

void ToggleControl::show_now() { step([&] { vb::UserControl::Refresh(); }); }

// ---- the access key -------------------------------------------------------------------------

void ToggleControl::derive_access_key() {
    AccessKeys("");
    const auto len = static_cast<long long>(vb::Len(caption_));
    if (len < 2) return;
    auto p = static_cast<long long>(vb::InStr(caption_, "&"));
    if (p < 1 || p >= len) return;
    std::string next = vb::Mid(caption_, p + 1, 1);
    if (next != "&") {
        AccessKeys(vb::LCase(next));
        return;
    }
    // "&&" is an ampersand: the next "&" after it may mark the key.
    auto q = static_cast<long long>(vb::InStr(p + 2, caption_, "&"));
    if (q < 1 || q >= len) return;
    next = vb::Mid(caption_, q + 1, 1);
    if (next != "&") AccessKeys(vb::LCase(next));
}

// ---- input ----------------------------------------------------------------------------------

void ToggleControl::click_action() {
    com::Ref<vb::Control> keep(this);
    if (last_button_ != 1) return;
    act();
    Click.raise();
    if (gone()) return;
    repaint_normal();
    show_now();
}

void ToggleControl::press(std::int16_t& button, std::int16_t& shift, float& x, float& y) {
    com::Ref<vb::Control> keep(this);
    MouseDown.raise(button, shift, x, y);
    if (gone()) return;
    // The handler may have changed the button.
    last_button_ = static_cast<std::uint8_t>(button);
    if (button == 1) step([&] { paint(TogglePaintState::Pressed, press_paint_forced()); });
}

void ToggleControl::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    press(Button, Shift, X, Y);
}

void ToggleControl::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<vb::Control> keep(this);
    MouseUp.raise(Button, Shift, X, Y);
    if (gone()) return;
    if (Button == 1) step([&] { paint(TogglePaintState::Normal, false); });
}

void ToggleControl::UserControl_Click() { step([&] { click_action(); }); }

void ToggleControl::UserControl_DblClick() {
    // The second press of a double click shows the press without toggling again.
    step([&] {
        if (last_button_ != 1) return;
        std::int16_t button = 1, shift = 0;
        float x = 0, y = 0;
        press(button, shift, x, y);
        if (!gone() && win::GetCapture() != hWnd()) win::SetCapture(hWnd());
    });
}

void ToggleControl::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    (void)KeyAscii;
    last_button_ = 1;
    step([&] { click_action(); });
}

void ToggleControl::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<vb::Control> keep(this);
    KeyDown.raise(KeyCode, Shift);
    if (gone()) return;
    last_key_ = static_cast<std::uint8_t>(KeyCode);
    step([&] {
        switch (KeyCode) {
        case 32: paint(TogglePaintState::Pressed, false); break;
        case 37:
        case 38: vb::SendKeys("+{TAB}"); break;
        case 39:
        case 40: vb::SendKeys("{TAB}"); break;
        default: break;
        }
    });
}

void ToggleControl::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }

void ToggleControl::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<vb::Control> keep(this);
    KeyUp.raise(KeyCode, Shift);
    if (gone()) return;
    if (KeyCode != 32 || last_key_ != 32) return;
    step([&] {
        act();
        paint(TogglePaintState::Normal, false);
        show_now();
    });
    Click.raise();
}

void ToggleControl::UserControl_GotFocus() {
    focus_ = true;
    step([&] { repaint_current(); });
    if (focus_shows_at_once()) show_now();
}

void ToggleControl::UserControl_LostFocus() {
    focus_ = false;
    step([&] { repaint_current(); });
}

void ToggleControl::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!user_mode_) return;
    com::Ref<vb::Control> keep(this);
    const bool over = pointer_over(hWnd());
    if (!hover_ && !leave_tracking_) {
        // Outside: the first move over the control.
        if (!over) return;
        hover_ = leave_tracking_ = true;
        step([&] { TrackMouseLeave(hWnd()); });
        step([&] { repaint_normal(); });
        MouseEnter.raise();
    } else if (hover_) {
        if (over) {
            MouseMove.raise(Button, Shift, X, Y);
        } else {
            // Captured and dragged off: no repaint until the pointer comes back or leaves.
            hover_ = false;
            MouseExit.raise();
        }
    } else if (over) {
        hover_ = true;
        MouseMove.raise(Button, Shift, X, Y);
    }
}

void ToggleControl::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                             win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    (void)bBefore, (void)bHandled, (void)lReturn, (void)lng_hWnd, (void)wParam, (void)lParam, (void)lParamUser;
    if (uMsg != win::WM_MOUSELEAVE || gone()) return;
    com::Ref<vb::Control> keep(this);
    leave_tracking_ = false;
    hover_ = false;
    step([&] { repaint_normal(); });
    MouseExit.raise();
}

}  // namespace pelisk
