#pragma once
// The runtime's TextBox: a control over the platform's edit control. The edit box does the
// typing; the control turns its messages into the events (KeyDown, KeyPress and KeyUp with
// by-reference arguments, Change, Click, DblClick, GotFocus, LostFocus, the mouse events)
// and gives it its colours and font.
//
// Keys: KeyDown runs before the edit box sees the key going down, KeyPress before it sees
// the character. A KeyCode left at 0 stops the key's own action (Delete, the navigation,
// Shift+Insert) but not the KeyPress that follows; a KeyAscii of 0 stops the character; a
// changed KeyAscii puts the new character in (keyascii.h tells which characters have one).
//
// Change is raised for every real change of the text, at once and nested when a Change
// handler sets Text; setting Text to the text it already holds raises nothing.

#include <cstdint>
#include <string>

#include "platform/vb/control.h"
#include "platform/vb/intrinsics.h"

namespace vb {

class TextBox : public Control {
public:
    TextBox();
    ~TextBox() override;
    std::string class_name() const override { return "TextBox"; }

    std::string Text() const;
    // Cut to MaxLength characters when that is set.
    void Text(const std::string& v);
    // Character positions; error 380 for a negative value.
    std::int32_t SelStart() const;
    void SelStart(std::int32_t v);
    std::int32_t SelLength() const;
    void SelLength(std::int32_t v);
    std::string SelText() const;
    void SelText(const std::string& v);
    // 0: no limit.
    std::int32_t MaxLength() const { return max_length_; }
    void MaxLength(std::int32_t v);
    bool Locked() const { return locked_; }
    void Locked(bool v);
    // The character shown in place of each character of a single-line box; empty: none.
    const std::string& PasswordChar() const { return password_char_; }
    void PasswordChar(const std::string& v);
    // 0 left, 1 right, 2 centre.
    std::int16_t Alignment() const { return alignment_; }
    void Alignment(std::int16_t v);
    bool MultiLine() const { return multi_line_; }
    void MultiLine(bool v);
    // 0 none, 1 horizontal, 2 vertical, 3 both (a multi-line box only).
    std::int16_t ScrollBars() const { return scroll_bars_; }
    void ScrollBars(std::int16_t v);
    // 0 none, 1 fixed single (the sunken edge).
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    std::string DataField;
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    void Refresh();

    com::Event<> Change, Click, DblClick, GotFocus, LostFocus;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    MouseEvent MouseDown, MouseMove, MouseUp;

    bool can_get_focus() const override { return true; }
    std::uint32_t back_color() const override { return back_color_; }
    vb::ScaleMode own_scale_mode() const override;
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

protected:
    const char* window_class() const override;
    win::DWORD window_style() const override;
    void create_window(win::HWND parent) override;

private:
    win::LRESULT edit(win::UINT msg, win::WPARAM w, win::LPARAM l);
    win::LRESULT key_message(win::UINT msg, win::WPARAM w, win::LPARAM l);
    void apply_style();
    void apply_font();
    void watch_font();
    win::HBRUSH back_brush();

    win::WNDPROC edit_proc_ = nullptr;
    win::WNDPROC own_proc_ = nullptr;
    std::int32_t max_length_ = 0;
    bool locked_ = false;
    std::string password_char_;
    std::int16_t alignment_ = 0;
    bool multi_line_ = false;
    std::int16_t scroll_bars_ = 0;
    std::int16_t border_style_ = 1;
    std::uint32_t back_color_ = 0x80000005u;
    std::uint32_t fore_color_ = 0x80000008u;
    com::Ref<com::Font> font_;
    com::ScopedConnection font_watch_;
    win::HBRUSH brush_;
    win::COLORREF brush_color_ = 0;
};

}  // namespace vb
