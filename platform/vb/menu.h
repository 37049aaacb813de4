#pragma once
// vb::Menu: the menus of a form, from the form file's `Begin Menu` blocks. A menu block
// inside a menu block is an item of that menu; the items keep the file's order, and the
// elements of a menu array stand together, by index (one loaded later joins its array).
// A form shows its menus only through Form::PopupMenu: no menu bar is drawn.

#include <string>
#include <vector>

#include "platform/vb/control.h"

namespace vb {

class Menu : public Control {
public:
    Menu() = default;
    std::string class_name() const override { return "Menu"; }

    // "&" marks the access key; "-" makes the item a separator line.
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { caption_ = std::move(v); }
    bool Checked() const { return checked_; }
    void Checked(bool v) { checked_ = v; }
    bool is_separator() const { return caption_ == "-"; }

    // The item chosen from a popup menu.
    com::Event<> Click;

    // The menu's items: its menus, in menu order.
    std::vector<Menu*> items() const;

    bool is_container() const override { return true; }
    bool is_menu() const override { return true; }
    bool has_tab_index() const override { return false; }
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    const com::DispatchTable* dispatch_table() const override;

protected:
    const char* window_class() const override { return ""; }
    void create_window(win::HWND parent) override { (void)parent; }

private:
    std::string caption_;
    bool checked_ = false;
};

}  // namespace vb
