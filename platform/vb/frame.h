#pragma once
// vb::Frame: the runtime's frame, a container with a caption. With BorderStyle 1 an etched
// line runs round it, half the caption's height down from the top, broken by the caption
// (8 pixels in, with 2 pixels of the frame's colour either side); with BorderStyle 0 it shows
// neither line nor caption. Windowless controls inside it are painted on it.

#include <cstdint>
#include <string>

#include "platform/vb/intrinsics.h"
#include "platform/vb/surface.h"

namespace vb {

class Frame : public Control, public Surface {
public:
    Frame();
    std::string class_name() const override { return "Frame"; }

    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    // 0 none, 1 fixed single (the etched line).
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    void Enabled(bool v) override;
    bool Enabled() const override { return Control::Enabled(); }
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { mouse_pointer_ = v; }

    com::Event<> Click, DblClick;
    MouseEvent MouseDown, MouseMove, MouseUp;

    bool is_container() const override { return true; }
    std::uint32_t back_color() const override { return back_color_; }
    std::string access_keys() const override { return access_key_of(caption_); }
    void access_key_press(std::int16_t key_ascii) override;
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
    void on_resize() override;

protected:
    const char* window_class() const override { return "PeliskFrame"; }
    win::HWND surface_window() const override { return hwnd_; }
    vb::ScaleMode surface_scale() const override { return vb::ScaleMode::Twips; }
    std::uint32_t surface_fore_color() const override { return fore_color_; }
    std::uint32_t surface_back_color() const override { return back_color_; }
    com::Ref<com::Font> surface_font() const override { return font_; }
    // The line and the caption are the frame's background, under what lies on it.
    const com::Picture* surface_picture() const override { return face_.get(); }
    bool surface_user_mode() const override { return host() && host()->host_user_mode(); }

private:
    // Draws the line and the caption anew for the present size, text and colours.
    void redraw_face();

    std::string caption_;
    std::int16_t border_style_ = 1;
    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
    com::Ref<com::Font> font_;
    std::int16_t mouse_pointer_ = 0;
    com::Ref<com::Picture> face_;
};

}  // namespace vb
