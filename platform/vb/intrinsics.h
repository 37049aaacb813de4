#pragma once
// The runtime's intrinsic controls: PictureBox (a container with a drawing surface), the
// windowless Label and Image, and Timer (Shape and Line are in lightweight_controls.h).
// Their events are com::Event members the form's code connects to. The Timer control's
// class is TimerControl (the runtime's Timer function already has the name) and its event
// TimerEvent.

#include <cstdint>
#include <string>

#include "platform/vb/control.h"
#include "platform/vb/surface.h"

namespace vb {

// Registers the runtime's own control classes (the registry does it on first use): each
// class of the runtime (TextBox in textbox.h, Shape and Line in lightweight_controls.h …)
// adds one line there.
void register_intrinsic_controls();

// Text drawn as the platform draws disabled text (embossed), in the rectangle.
void draw_disabled_text(win::HDC dc, const std::string& text, win::UINT format, win::HFONT font, const win::RECT& r);
// The access key of a caption: the character after its first single "&", lower case.
std::string access_key_of(const std::string& caption);

using MouseEvent = com::Event<std::int16_t&, std::int16_t&, float&, float&>;

class PictureBox : public Control, public Surface {
public:
    PictureBox();
    std::string class_name() const override { return "PictureBox"; }

    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { fore_color_ = v; }
    // 0 none, 1 fixed single.
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    vb::ScaleMode ScaleMode() const { return scale_mode_; }
    void ScaleMode(vb::ScaleMode m) { scale_mode_ = m; }
    float ScaleWidth() const;
    float ScaleHeight() const;
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f) { font_ = std::move(f); }
    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(com::Ref<com::Picture> p);
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { mouse_pointer_ = v; }
    com::Ref<com::Picture> MouseIcon() const { return mouse_icon_; }
    void MouseIcon(com::Ref<com::Picture> p) { mouse_icon_ = std::move(p); }
    // Shows what was drawn now (the persistent image, or a repaint with the Paint event).
    void Refresh();

    com::Event<> Click, DblClick, Resize, Paint, GotFocus, LostFocus;
    MouseEvent MouseDown, MouseMove, MouseUp;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    // Files dropped on it with OLEDropMode 1.
    com::Event<win::DataObject&, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&, std::int16_t&> OLEDragOver;
    com::Event<win::DataObject&, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&> OLEDragDrop;

    bool is_container() const override { return true; }
    bool can_get_focus() const override { return true; }
    vb::ScaleMode scale_mode() const override { return scale_mode_; }
    vb::ScaleMode own_scale_mode() const override { return scale_mode_; }
    std::uint32_t back_color() const override { return back_color_; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void terminate() override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;
    const com::DispatchTable* dispatch_table() const override;

    void on_click() override { Click.raise(); }
    void on_dbl_click() override { DblClick.raise(); }
    void on_mouse_down(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseDown.raise(b, s, x, y); }
    void on_mouse_move(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseMove.raise(b, s, x, y); }
    void on_mouse_up(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseUp.raise(b, s, x, y); }
    void on_key_down(std::int16_t& k, std::int16_t& s) override { KeyDown.raise(k, s); }
    void on_key_press(std::int16_t& k) override { KeyPress.raise(k); }
    void on_key_up(std::int16_t& k, std::int16_t& s) override { KeyUp.raise(k, s); }
    void on_got_focus() override { GotFocus.raise(); }
    void on_lost_focus() override { LostFocus.raise(); }
    void on_resize() override;
    void on_ole_drag_over(win::DataObject& d, std::int32_t& e, std::int16_t& b, std::int16_t& s, float& x, float& y,
                          std::int16_t& state) override {
        OLEDragOver.raise(d, e, b, s, x, y, state);
    }
    void on_ole_drag_drop(win::DataObject& d, std::int32_t& e, std::int16_t& b, std::int16_t& s, float& x,
                          float& y) override {
        OLEDragDrop.raise(d, e, b, s, x, y);
    }

protected:
    const char* window_class() const override { return "PeliskPictureBox"; }
    win::DWORD window_style() const override;
    win::HWND surface_window() const override { return hwnd_; }
    vb::ScaleMode surface_scale() const override { return scale_mode_; }
    std::uint32_t surface_fore_color() const override { return fore_color_; }
    std::uint32_t surface_back_color() const override { return back_color_; }
    com::Ref<com::Font> surface_font() const override { return font_; }
    const com::Picture* surface_picture() const override { return picture_.get(); }
    void surface_paint_event() override;
    bool surface_user_mode() const override { return host() && host()->host_user_mode(); }

private:
    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
    std::int16_t border_style_ = 1;
    vb::ScaleMode scale_mode_ = vb::ScaleMode::Twips;
    com::Ref<com::Font> font_;
    com::Ref<com::Picture> picture_;
    std::int16_t mouse_pointer_ = 0;
    com::Ref<com::Picture> mouse_icon_;
};

// A label: a caption drawn on its container's surface (it has no window of its own), over an
// opaque BackColor or, with BackStyle 0, straight on what lies below it.
class Label : public Control {
public:
    Label();
    std::string class_name() const override { return "Label"; }

    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    // 0 left, 1 right, 2 centre.
    std::int16_t Alignment() const { return alignment_; }
    void Alignment(std::int16_t v);
    // 0 transparent, 1 opaque.
    std::int16_t BackStyle() const { return back_style_; }
    void BackStyle(std::int16_t v);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    // The caption always breaks between words at the label's width. With AutoSize the label
    // takes the size of its caption: WordWrap True keeps the width and the height follows
    // the wrapped lines, WordWrap False sizes both to the unwrapped lines.
    bool AutoSize() const { return auto_size_; }
    void AutoSize(bool v);
    bool WordWrap() const { return word_wrap_; }
    void WordWrap(bool v);
    // True: "&x" underlines x and makes it the access key, "&&" shows one "&". False: every
    // "&" shows as typed.
    bool UseMnemonic() const { return use_mnemonic_; }
    void UseMnemonic(bool v);
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { mouse_pointer_ = v; }
    com::Ref<com::Picture> MouseIcon() const { return mouse_icon_; }
    void MouseIcon(com::Ref<com::Picture> p) { mouse_icon_ = std::move(p); }

    com::Event<> Click, DblClick;
    MouseEvent MouseDown, MouseMove, MouseUp;

    bool windowless() const override { return true; }
    void paint_windowless(win::HDC dc) override;
    // Mouse positions come in the container's scale units.
    vb::ScaleMode own_scale_mode() const override { return container_scale(); }
    std::int16_t mouse_pointer() const override { return mouse_pointer_; }
    const com::Picture* mouse_icon() const override { return mouse_icon_.get(); }
    // A label's access key moves the focus to the next control in the tab order.
    std::string access_keys() const override;
    void access_key_press(std::int16_t key_ascii) override;
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void on_resize() override;
    const com::DispatchTable* dispatch_table() const override;
    void on_click() override { Click.raise(); }
    void on_dbl_click() override { DblClick.raise(); }
    void on_mouse_down(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseDown.raise(b, s, x, y); }
    void on_mouse_move(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseMove.raise(b, s, x, y); }
    void on_mouse_up(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseUp.raise(b, s, x, y); }

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    void repaint();
    void fit_caption();
    win::UINT text_format() const;
    void watch_font();
    com::ScopedConnection font_watch_;
    std::string caption_;
    std::int16_t alignment_ = 0;
    std::int16_t back_style_ = 1;
    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
    bool auto_size_ = false;
    bool word_wrap_ = false;
    bool use_mnemonic_ = true;
    bool fitting_ = false;
    com::Ref<com::Font> font_;
    std::int16_t mouse_pointer_ = 0;
    com::Ref<com::Picture> mouse_icon_;
};

// An image: a picture drawn on its container's surface (no window of its own), at its own
// size (the control takes the picture's size) or stretched to the control.
class Image : public Control {
public:
    Image();
    std::string class_name() const override { return "Image"; }

    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(com::Ref<com::Picture> p);
    bool Stretch() const { return stretch_; }
    void Stretch(bool v);
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { mouse_pointer_ = v; }
    com::Ref<com::Picture> MouseIcon() const { return mouse_icon_; }
    void MouseIcon(com::Ref<com::Picture> p) { mouse_icon_ = std::move(p); }

    com::Event<> Click, DblClick;
    MouseEvent MouseDown, MouseMove, MouseUp;

    bool windowless() const override { return true; }
    void paint_windowless(win::HDC dc) override;
    // Mouse positions come in the container's scale units.
    vb::ScaleMode own_scale_mode() const override { return container_scale(); }
    std::int16_t mouse_pointer() const override { return mouse_pointer_; }
    const com::Picture* mouse_icon() const override { return mouse_icon_.get(); }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    const com::DispatchTable* dispatch_table() const override;
    void on_click() override { Click.raise(); }
    void on_dbl_click() override { DblClick.raise(); }
    void on_mouse_down(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseDown.raise(b, s, x, y); }
    void on_mouse_move(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseMove.raise(b, s, x, y); }
    void on_mouse_up(std::int16_t& b, std::int16_t& s, float& x, float& y) override { MouseUp.raise(b, s, x, y); }

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    void fit_to_picture();
    void repaint();
    com::Ref<com::Picture> picture_;
    bool stretch_ = false;
    std::int16_t mouse_pointer_ = 0;
    com::Ref<com::Picture> mouse_icon_;
};

class TimerControl : public Control {
public:
    TimerControl() = default;
    std::string class_name() const override { return "Timer"; }

    bool Enabled() const override { return timer_enabled_; }
    void Enabled(bool v) override;
    // Milliseconds; 0 stops the timer. Error 380 outside 0 to 65535.
    std::int32_t Interval() const { return interval_; }
    void Interval(std::int32_t v);

    com::Event<> TimerEvent;

    bool has_tab_index() const override { return false; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void terminate() override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    void restart();
    void stop();
    bool timer_enabled_ = true;
    std::int32_t interval_ = 0;
    win::UINT_PTR timer_id_ = 0;
    win::HWND timer_window_;
    std::shared_ptr<bool> alive_flag_ = std::make_shared<bool>(true);
};

}  // namespace vb
