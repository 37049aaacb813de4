#pragma once
// vb::ComboBox: the runtime's drop-down list (Style 2): items with ItemData, inserted at an
// index, ListIndex raising Click on every real change (by the user or by code), and the list
// shown in a popup window of the display below the box. CB_SETCURSEL sent to its window
// selects an item without Click, as pages that fill their lists rely on. CB_SETITEMHEIGHT
// with index -1 sets the height of the selection field, and so of the box (the field plus
// its 3-pixel frame above and below); the list's items keep the font's height.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vb/intrinsics.h"

namespace win {
inline constexpr UINT CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
                      CB_SETITEMHEIGHT = 0x0153, CB_GETITEMHEIGHT = 0x0154, CB_GETDROPPEDSTATE = 0x0157;
inline constexpr LRESULT CB_ERR = -1;
}  // namespace win

namespace vb {

class ComboBox : public Control {
public:
    ComboBox();
    ~ComboBox() override;
    std::string class_name() const override { return "ComboBox"; }

    // 2 drop-down list (0 and 1 are kept as stored and behave as the list too).
    std::int16_t Style() const { return style_; }
    // Error 5 for an index outside 0 to ListCount.
    void AddItem(const std::string& item, int index = -1);
    // Error 5 outside the list.
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return static_cast<int>(items_.size()); }
    // Outside the list: an empty text (get); error 381 (let).
    std::string List(int index) const;
    void List(int index, const std::string& text);
    std::int32_t ItemData(int index) const;
    void ItemData(int index, std::int32_t v);
    // The index of the last item added.
    int NewIndex() const { return new_index_; }
    int ListIndex() const { return list_index_; }
    // -1 to ListCount - 1, else error 380; Click when it changes.
    void ListIndex(int v);
    std::string Text() const { return list_index_ >= 0 ? items_[static_cast<std::size_t>(list_index_)].text : std::string(); }
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    void Enabled(bool v) override;
    bool Enabled() const override { return Control::Enabled(); }

    // The popup list.
    void drop_down();
    void close_up();
    bool dropped() const { return static_cast<bool>(popup_); }
    win::HWND popup() const { return popup_; }
    int item_height() const;

    com::Event<> Click, GotFocus, LostFocus, DropDown;
    com::Event<std::int16_t&, std::int16_t&> KeyDown;

    bool can_get_focus() const override { return true; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;
    void on_paint(win::HDC dc) override;
    void on_got_focus() override;
    void on_lost_focus() override;
    void on_key_down(std::int16_t& k, std::int16_t& s) override;
    void terminate() override { close_up(); }
    const com::DispatchTable* dispatch_table() const override;

    // The popup's procedure hands its messages here.
    win::LRESULT popup_proc(win::UINT msg, win::WPARAM w, win::LPARAM l);

protected:
    const char* window_class() const override { return "PeliskComboBox"; }

private:
    struct Item {
        std::string text;
        std::int32_t data = 0;
    };
    void redraw();
    void paint_popup(win::HDC dc);
    int popup_item_at(int y) const;
    std::vector<Item> items_;
    int list_index_ = -1;
    int new_index_ = -1;
    int hot_ = -1;       // the item under the mouse in the popup
    int top_ = 0;        // the first item the popup shows
    std::int16_t style_ = 2;
    bool focused_ = false;
    com::Ref<com::Font> font_;
    std::uint32_t back_color_ = 0x80000005u;
    std::uint32_t fore_color_ = 0x80000008u;
    win::HWND popup_;
};

void register_combo_box();

}  // namespace vb
