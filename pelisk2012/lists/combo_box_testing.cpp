/*
 * Builds the text of a form holding one combo box, loads it through the list box fixture, and
 * drives the control with pointer and keys as a user would. A test first gets its combo box from
 * combo, may fill it, and attaches record before the actions whose events it wants to see. The
 * handlers write into the fixture's shared log and their connections stay in its links, so the
 * base class ends them at tear-down.
 */
#include "pelisk2012/lists/combo_box_testing.h"

#include "platform/user/user_testing.h"

namespace pelisk::testing {

namespace t = win::testing;

// Sizes come in as pixels and go out as twips, 15 to the pixel: 200 x 21 pixels become 3000 x 315.
// The keys text is put in unchanged just before the End of the combo box's block, so it must be
// whole lines, each with its own line break.
std::string combo_form(const std::string& keys, int form_left, int form_top, int width_px, int height_px) {
    return "PeliskForm 1\nBegin Form FCombo\n    Caption = \"Combo\"\n    ClientWidth = 6000\n    ClientHeight = 4500\n"
           "    Left = " + std::to_string(form_left) + "\n    Top = " + std::to_string(form_top) + "\n"
           "    Begin USComboBox cbo\n        Left = 300\n        Top = 300\n        Width = " +
           std::to_string(width_px * 15) + "\n        Height = " + std::to_string(height_px * 15) +
           "\n        TabIndex = 0\n" + keys +
           "    End\n    Begin TextBox txtOutro\n        Left = 300\n        Top = 3000\n        Width = 1500\n"
           "        Height = 315\n        TabIndex = 1\n    End\n"
           "    Begin PictureBox picOutro\n        Left = 4500\n        Top = 3000\n        Width = 600\n"
           "        Height = 600\n    End\nEnd\n";
}

void ComboBoxTest::SetUp() {
    ListBoxTest::SetUp();
    // Must run before a form naming USComboBox is loaded; the base SetUp registers only the list
    // box.
    USComboBox::register_class();
}

USComboBox& ComboBoxTest::combo(const std::string& keys, int form_left, int form_top) {
    show(combo_form(keys, form_left, form_top));
    // The cast is unchecked and relies on combo_form giving the name "cbo" to a USComboBox.
    return static_cast<USComboBox&>(form->controls().Item("cbo"));
}

void ComboBoxTest::fill(USComboBox& c, int n) {
    // Adds to what is already there and numbers from 0 again: n = 3 adds "Item 0" to "Item 2" with
    // data 100 to 102, and a second call repeats them. Zero or a negative n adds nothing.
    for (int i = 0; i < n; ++i) c.AddItem(vb::Variant("Item " + std::to_string(i)), 100 + i);
}

void ComboBoxTest::record(USComboBox& c) {
    // The handlers keep the fixture's address, and Change the combo box's too, so neither may go
    // away while links holds the connections. Recording the same combo box twice logs its events
    // twice.
    auto add = [this](const std::string& s) { log.push_back(s); };
    links.emplace_back(c.SelectionMade.connect([add](std::string& s, std::int32_t& i) {
        add("SelectionMade " + s + " " + std::to_string(i));
    }));
    links.emplace_back(c.TotalItems.connect([add](std::int32_t& n) { add("TotalItems " + std::to_string(n)); }));
    links.emplace_back(c.Click.connect([add] { add("Click"); }));
    links.emplace_back(c.DblClick.connect([add] { add("DblClick"); }));
    // The text is read while the event runs, so the entry shows what a handler would see at that
    // moment.
    links.emplace_back(c.Change.connect([add, &c] { add("Change " + c.Text()); }));
    links.emplace_back(c.KeyDown.connect([add](std::int16_t& k, std::int16_t&) { add("KeyDown " + std::to_string(k)); }));
    links.emplace_back(c.KeyPress.connect([add](std::int16_t& k) { add("KeyPress " + std::to_string(k)); }));
    links.emplace_back(c.KeyUp.connect([add](std::int16_t& k, std::int16_t&) { add("KeyUp " + std::to_string(k)); }));
    links.emplace_back(c.ListIndexChange.connect([add] { add("ListIndexChange"); }));
    links.emplace_back(c.MouseDown.connect(
        [add](std::int16_t& b, std::int16_t&, float&, float&) { add("MouseDown " + std::to_string(b)); }));
    links.emplace_back(c.MouseUp.connect(
        [add](std::int16_t& b, std::int16_t&, float&, float&) { add("MouseUp " + std::to_string(b)); }));
    links.emplace_back(c.MouseMove.connect([this](std::int16_t&, std::int16_t&, float&, float&) {
        // A run of moves leaves one entry; a further one appears only after some other event has
        // been logged.
        if (log_moves && (log.empty() || log.back() != "MouseMove")) log.push_back("MouseMove");
    }));
    links.emplace_back(c.Scroll.connect([add] { add("Scroll"); }));
    links.emplace_back(c.TopIndexChange.connect([add] { add("TopIndexChange"); }));
    links.emplace_back(c.MouseEnter.connect([add] { add("MouseEnter"); }));
    links.emplace_back(c.MouseExit.connect([add] { add("MouseExit"); }));
}

void ComboBoxTest::click_body(USComboBox& c, int button) {
    win::RECT r{};
    win::GetClientRect(c.hWnd(), &r);
    // The arrow button: no edit part lies there in either style.
    click_on(c.hWnd(), r.right - 10, r.bottom / 2, button);
}

void ComboBoxTest::click_row(USComboBox& c, int row) {
    // The list is dereferenced unchecked, so it must exist before this is called.
    USListBox& l = *c.list();
    const int h = l.row_height();
    // Rows count from the top of the surface, not from the first item, so a scrolled list needs
    // the row as seen. With rows of 21 pixels, row 2 is clicked at y = 42 + 10 = 52, mid-row,
    // where a thin border makes no difference.
    click_on(l.surface()->hWnd(), 20, row * h + h / 2);
}

void ComboBoxTest::type(const std::string& text) {
    // No window is named here, so the test has to put the focus where it wants the text first.
    t::type_text(text);
    t::pump();
}

win::RECT ComboBoxTest::screen_rect(win::HWND hwnd) {
    win::RECT r{};
    // Screen coordinates, the same system place_list works in.
    win::GetWindowRect(hwnd, &r);
    return r;
}

win::COLORREF ComboBoxTest::px(USComboBox& c, int x, int y) {
    // The control paints into an image under its measuring label; the window shows it at
    // its next repaint.
    t::pump();
    return t::surface_pixel(c.hWnd(), x, y);
}

}  // namespace pelisk::testing
