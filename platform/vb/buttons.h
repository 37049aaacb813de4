#pragma once
// vb::CommandButton and vb::CheckBox: the runtime's push button (standard, or graphical with a
// picture above its caption) and check box, as dialog pages use them.
//
// Events fire synchronously and only on a real change: a CheckBox raises Click when its Value
// changes, by the mouse, the space bar or code, and never when it is set to the value it has;
// pages that fill their inputs from a control rely on that.

#include <cstdint>
#include <string>

#include "platform/vb/intrinsics.h"

namespace vb {

// What the two buttons share: caption with access key, font, colours, the pressed look and
// the focus rectangle.
class ButtonBase : public Control {
public:
    ButtonBase();
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    void Enabled(bool v) override;
    bool Enabled() const override { return Control::Enabled(); }

    com::Event<> Click;
    com::Event<> GotFocus, LostFocus;
    MouseEvent MouseDown, MouseMove, MouseUp;

    bool can_get_focus() const override { return true; }
    std::string access_keys() const override { return access_key_of(caption_); }
    void access_key_press(std::int16_t key_ascii) override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;
    void on_click() override { press(); }
    void on_mouse_down(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseDown.raise(b, s, x, y); }
    void on_mouse_move(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseMove.raise(b, s, x, y); }
    void on_mouse_up(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseUp.raise(b, s, x, y); }
    void on_got_focus() override;
    void on_lost_focus() override;
    void on_resize() override { redraw(); }

protected:
    // What a click, the space bar or the access key does.
    virtual void press() = 0;
    void redraw();
    void read_common(com::PropertyBag& bag);
    void write_common(com::PropertyBag& bag);
    bool pushed_ = false;    // the left button is down over it, or space is held
    bool focused_ = false;
    std::string caption_;
    com::Ref<com::Font> font_;
    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
};

class CommandButton : public ButtonBase {
public:
    std::string class_name() const override { return "CommandButton"; }
    // 0 standard, 1 graphical (Picture above the caption; BackColor shows).
    std::int16_t Style() const { return style_; }
    void Style(std::int16_t v);
    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(com::Ref<com::Picture> p);
    // Setting Value to True clicks the button.
    void Value(bool v) {
        if (v) press();
    }
    bool default_cancel() const override { return true; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void on_paint(win::HDC dc) override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return "PeliskCommandButton"; }
    void press() override;

private:
    std::int16_t style_ = 0;
    com::Ref<com::Picture> picture_;
};

class CheckBox : public ButtonBase {
public:
    std::string class_name() const override { return "CheckBox"; }
    // 0 unchecked, 1 checked, 2 greyed; other values are error 380. Click on every change.
    std::int16_t Value() const { return value_; }
    void Value(std::int16_t v);
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void on_paint(win::HDC dc) override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return "PeliskCheckBox"; }
    void press() override;

private:
    std::int16_t value_ = 0;
};

void register_button_controls();

}  // namespace vb
