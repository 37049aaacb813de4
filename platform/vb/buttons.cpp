/*
 * Draws and drives the push button and the check box. ButtonBase keeps the shared caption, font
 * and colours and two look flags, pushed and focused, which its window procedure and focus
 * handlers set and the on_paint methods read. The Space key and access keys end in the virtual
 * press(), where CommandButton raises Click and CheckBox moves to its next value, which raises
 * Click in turn. Property setters store the value and ask for a repaint, while loading from a
 * property bag mostly fills the fields directly.
 */
#include "platform/vb/buttons.h"

#include "platform/base/error.h"
#include "platform/gdi/user_drawing.h"
#include "platform/vb/form.h"

namespace vb {

namespace {

vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }
constexpr int check_size = 13;

}  // namespace

// ---- ButtonBase -------------------------------------------------------------------------

ButtonBase::ButtonBase() : font_(com::Font::default_font()) {}

// Before the window exists there is nothing to repaint, so setters can be used while the control
// is still being loaded.
void ButtonBase::redraw() {
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::FALSE);
}

void ButtonBase::Caption(std::string v) {
    caption_ = std::move(v);
    redraw();
}

void ButtonBase::Font(com::Ref<com::Font> f) {
    // The painting code uses font_ without a check, so it must never become null; the constructor
    // starts it with the default font.
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, class_name() + ".Font");
    font_ = std::move(f);
    redraw();
}

void ButtonBase::BackColor(std::uint32_t v) {
    back_color_ = v;
    redraw();
}

void ButtonBase::ForeColor(std::uint32_t v) {
    fore_color_ = v;
    redraw();
}

void ButtonBase::Enabled(bool v) {
    Control::Enabled(v);
    redraw();
}

void ButtonBase::access_key_press(std::int16_t) {
    if (!Control::Enabled()) return;
    // The focus moves before the press, so focus handlers may run first and even disable the
    // button; press() therefore checks Enabled again.
    if (can_get_focus() && hwnd_) win::SetFocus(hwnd_);
    press();
}

void ButtonBase::on_got_focus() {
    focused_ = true;
    redraw();
    GotFocus.raise();
}

void ButtonBase::on_lost_focus() {
    focused_ = false;
    // Space pressed here and released after the focus has gone must not press the button; WM_KEYUP
    // acts only while pushed_ is set.
    pushed_ = false;
    redraw();
    LostFocus.raise();
}

win::LRESULT ButtonBase::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // Presses count only while the host is in user mode; otherwise the messages just go on to
    // Control.
    const bool live = host() && host()->host_user_mode();
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        if (live && Control::Enabled()) {
            pushed_ = true;
            win::SetFocus(hwnd_);
            redraw();
        }
        break;
    case win::WM_LBUTTONUP:
        // Not tied to live or Enabled, so a button disabled while held down still loses its pushed
        // look. press() is not called for the mouse here; the message goes on to
        // Control::window_proc.
        if (pushed_) {
            pushed_ = false;
            redraw();
        }
        break;
    case win::WM_KEYDOWN:
        if (live && w == win::VK_SPACE && Control::Enabled()) {
            // Key repeat only sets the flag again; the press comes once, when the key is released.
            pushed_ = true;
            redraw();
            return 0;
        }
        break;
    case win::WM_KEYUP:
        if (live && w == win::VK_SPACE && pushed_) {
            pushed_ = false;
            redraw();
            press();
            return 0;
        }
        break;
    default:
        break;
    }
    if (msg == win::WM_LBUTTONDBLCLK) {
        // A quick second click is a second click, not a double click.
        return Control::window_proc(win::WM_LBUTTONDOWN, w, l);
    }
    return Control::window_proc(msg, w, l);
}

void ButtonBase::read_common(com::PropertyBag& bag) {
    // The caption falls back on the control's name, so the name must be set before the properties
    // are read.
    caption_ = bag.read_string("Caption", Name());
    back_color_ = bag.read_color("BackColor", 0x8000000Fu);
    fore_color_ = bag.read_color("ForeColor", 0x80000012u);
    // Without a stored font the current one stays, which keeps font_ non-null.
    if (auto f = bag.read_font("Font", nullptr)) font_ = f;
    Control::Enabled(bag.read_bool("Enabled", true));
}

// The defaults must stay equal to those in read_common; otherwise a property left out as default
// would load with another value.
void ButtonBase::write_common(com::PropertyBag& bag) {
    bag.WriteProperty("Caption", caption_, Name());
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("Enabled", Control::Enabled(), true);
}

// ---- CommandButton ----------------------------------------------------------------------

void CommandButton::Style(std::int16_t v) {
    if (v != 0 && v != 1) invalid_property("Style");
    style_ = v;
    redraw();
}

void CommandButton::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    redraw();
}

void CommandButton::press() {
    // Checked here too, because press() is reached from the keyboard paths without a fresh check
    // after the focus change.
    if (!Control::Enabled()) return;
    Click.raise();
}

void CommandButton::on_paint(win::HDC dc) {
    // The drawing rectangle starts at 0,0, so only the width and height of the bounds are used.
    win::RECT rc{0, 0, bounds().right - bounds().left, bounds().bottom - bounds().top};
    win::UINT state = win::DFCS_BUTTONPUSH | (pushed_ ? win::DFCS_PUSHED : 0u) | (Control::Enabled() ? 0u : win::DFCS_INACTIVE);
    win::DrawFrameControl(dc, &rc, win::DFC_BUTTON, state);
    if (style_ == 1) {
        // Style 1 fills with the back colour, two pixels in on each side, so the frame drawn
        // before it stays visible.
        win::RECT in{2, 2, rc.right - 2, rc.bottom - 2};
        win::HBRUSH b = win::CreateSolidBrush(ole_to_rgb(back_color_));
        win::FillRect(dc, &in, b);
        win::DeleteObject(b);
    }
    // Picture and caption move one pixel right and down while pushed; the focus rectangle stays
    // where it is.
    const int shift = pushed_ ? 1 : 0;
    win::HGDIOBJ old_font = win::SelectObject(dc, font_->handle());
    win::RECT text{0, 0, 0, 0};
    // Measuring needs the font selected just above. With an empty caption the rectangle stays
    // zero, so th is 0.
    if (!caption_.empty()) win::DrawText(dc, caption_, -1, &text, win::DT_SINGLELINE | win::DT_CALCRECT);
    const int th = text.bottom - text.top;
    int top_of_text = (rc.bottom - th) / 2;
    if (style_ == 1 && picture_ && !picture_->empty()) {
        const int pw = picture_->pixel_width(), ph = picture_->pixel_height();
        // Picture and caption are centred as one block with a gap of 2. In a button 40 high with a
        // picture of 16 and text of 13, total is 31, y is 4 and the text starts at 22; without a
        // picture it would start at (40 - 13) / 2 = 13.
        const int total = ph + (caption_.empty() ? 0 : th + 2);
        const int y = (rc.bottom - total) / 2;
        picture_->draw(dc, (rc.right - pw) / 2 + shift, y + shift);
        top_of_text = y + ph + 2;
    }
    if (!caption_.empty()) {
        win::RECT r{shift, top_of_text + shift, rc.right + shift, top_of_text + th + shift};
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SetTextColor(dc, ole_to_rgb(fore_color_));
        if (Control::Enabled()) win::DrawText(dc, caption_, -1, &r, win::DT_SINGLELINE | win::DT_CENTER);
        else draw_disabled_text(dc, caption_, win::DT_SINGLELINE | win::DT_CENTER, font_->handle(), r);
    }
    if (focused_) {
        win::RECT f{4, 4, rc.right - 4, rc.bottom - 4};
        win::DrawFocusRect(dc, &f);
    }
    // The font object keeps its handle, so the handle must not stay selected in the caller's
    // device context.
    win::SelectObject(dc, old_font);
}

void CommandButton::read_properties(com::PropertyBag& bag) {
    read_common(bag);
    Style(bag.read_integer("Style", 0));
    picture_ = bag.read_picture("Picture");
}

void CommandButton::write_properties(com::PropertyBag& bag) {
    write_common(bag);
    bag.WriteProperty("Style", style_, 0);
    if (picture_ && !picture_->empty()) bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant());
}

const com::DispatchTable* CommandButton::dispatch_table() const {
    // Built at the first call and kept for the life of the process, so the pointer returned stays
    // valid and all buttons share it.
    static const com::DispatchTable table = [] {
        com::DispatchTable t("CommandButton");
        add_extender_members(t);
        t.property<CommandButton>("Caption", -518, [](CommandButton& c) -> vb::Variant { return c.Caption(); },
                                  [](CommandButton& c, const vb::Variant& v) { c.Caption(v.to_string()); });
        t.property<CommandButton>("Enabled", -514, [](CommandButton& c) -> vb::Variant { return c.Enabled(); },
                                  [](CommandButton& c, const vb::Variant& v) { c.Enabled(v.to_bool()); });
        // Reads as False whatever happened before; only writing has an effect, through the Value
        // setter.
        t.property<CommandButton>("Value", 0, [](CommandButton&) -> vb::Variant { return false; },
                                  [](CommandButton& c, const vb::Variant& v) { c.Value(v.to_bool()); });
        return t;
    }();
    return &table;
}

// ---- CheckBox ---------------------------------------------------------------------------

void CheckBox::Value(std::int16_t v) {
    if (v < 0 || v > 2) invalid_property("Value");
    // Setting the value it already has raises no Click. This also ends the recursion when a Click
    // handler sets the same value again.
    if (v == value_) return;
    value_ = v;
    redraw();
    // Raised last, so a handler already sees the new value; assignment from code raises it just as
    // a key press does.
    Click.raise();
}

void CheckBox::press() {
    if (!Control::Enabled()) return;
    // 0 becomes 1 and 1 becomes 0; the third state, 2, becomes 1 and can be reached only by
    // assignment.
    Value(value_ == 1 ? 0 : 1);
}

void CheckBox::on_paint(win::HDC dc) {
    win::RECT rc{0, 0, bounds().right - bounds().left, bounds().bottom - bounds().top};
    win::HBRUSH back = win::CreateSolidBrush(ole_to_rgb(back_color_));
    win::FillRect(dc, &rc, back);
    win::DeleteObject(back);
    // The box is centred in the height: a control 21 high gives top (21 - 13) / 2 = 4, so the box
    // covers 4 to 17.
    const int top = (rc.bottom - check_size) / 2;
    win::RECT box{0, top, check_size, top + check_size};
    // State 2 is drawn as a checked box in the inactive look, the same picture as a disabled box
    // that is checked.
    win::UINT state = win::DFCS_BUTTONCHECK | (value_ != 0 ? win::DFCS_CHECKED : 0u) |
                      (value_ == 2 || !Control::Enabled() || pushed_ ? win::DFCS_INACTIVE : 0u);
    win::DrawFrameControl(dc, &box, win::DFC_BUTTON, state);
    win::HGDIOBJ old_font = win::SelectObject(dc, font_->handle());
    win::RECT text{check_size + 4, 0, rc.right, rc.bottom};
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, ole_to_rgb(fore_color_));
    const win::UINT fmt = win::DT_SINGLELINE | win::DT_VCENTER;
    if (Control::Enabled()) win::DrawText(dc, caption_, -1, &text, fmt);
    else draw_disabled_text(dc, caption_, fmt, font_->handle(), text);
    // The focus rectangle surrounds the caption only, so without one none is drawn. At height 21
    // with text 13 high it runs from 3 to 18, one pixel beyond the text on each side.
    if (focused_ && !caption_.empty()) {
        win::RECT m{0, 0, 0, 0};
        win::DrawText(dc, caption_, -1, &m, win::DT_SINGLELINE | win::DT_CALCRECT);
        const int h = m.bottom - m.top;
        win::RECT f{text.left - 1, (rc.bottom - h) / 2 - 1, text.left + m.right + 1, (rc.bottom + h) / 2 + 1};
        win::DrawFocusRect(dc, &f);
    }
    win::SelectObject(dc, old_font);
}

void CheckBox::read_properties(com::PropertyBag& bag) {
    read_common(bag);
    std::int16_t v = bag.read_integer("Value", 0);
    // Checked here because the field is set directly, without the setter and its range check.
    if (v < 0 || v > 2) invalid_property("Value");
    value_ = v;  // a stored value raises no Click
}

void CheckBox::write_properties(com::PropertyBag& bag) {
    write_common(bag);
    bag.WriteProperty("Value", value_, 0);
}

const com::DispatchTable* CheckBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        com::DispatchTable t("CheckBox");
        add_extender_members(t);
        t.property<CheckBox>("Caption", -518, [](CheckBox& c) -> vb::Variant { return c.Caption(); },
                             [](CheckBox& c, const vb::Variant& v) { c.Caption(v.to_string()); });
        t.property<CheckBox>("Value", 0, [](CheckBox& c) -> vb::Variant { return c.Value(); },
                             [](CheckBox& c, const vb::Variant& v) { c.Value(v.to_int16()); });
        t.property<CheckBox>("Enabled", -514, [](CheckBox& c) -> vb::Variant { return c.Enabled(); },
                             [](CheckBox& c, const vb::Variant& v) { c.Enabled(v.to_bool()); });
        return t;
    }();
    return &table;
}

// Must run before a control is created by one of these names; each factory call makes a new
// control.
void register_button_controls() {
    register_control("CommandButton", [] { return com::Ref<Control>(com::make_ref<CommandButton>()); });
    register_control("CheckBox", [] { return com::Ref<Control>(com::make_ref<CheckBox>()); });
}

}  // namespace vb
