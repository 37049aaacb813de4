#pragma once
// What the combo box's tests share: a form holding a combo box loaded from a form file, the
// combo box's events recorded in order, and pointer and keys on its windows. The form, the
// pointer and the clock are the list box fixture's.

#include <gtest/gtest.h>

#include <string>

#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/list_box_testing.h"

namespace pelisk::testing {

// A form "FCombo" at (left, top) twips with a combo box "cbo" of 200 x 21 pixels at
// (20, 20) pixels (extra keys appended to its block), a text box "txtOutro" and a picture
// box "picOutro" elsewhere on the form.
std::string combo_form(const std::string& keys = "", int form_left = 1500, int form_top = 1500, int width_px = 200,
                       int height_px = 21);

class ComboBoxTest : public ListBoxTest {
protected:
    void SetUp() override;
    USComboBox& combo(const std::string& keys = "", int form_left = 1500, int form_top = 1500);
    // Items "Item 0" ... "Item n-1" with ItemData 100 + i.
    using ListBoxTest::fill;
    static void fill(USComboBox& c, int n);
    // Every event of the combo box, in order, by name; mouse moves only with log_moves.
    using ListBoxTest::record;
    void record(USComboBox& c);
    // A click on the control's body (right of the edit part, left of the arrow).
    static void click_body(USComboBox& c, int button = 1);
    // A click on row `row` of the open list.
    static void click_row(USComboBox& c, int row);
    static void type(const std::string& text);
    static win::RECT screen_rect(win::HWND hwnd);
    using ListBoxTest::px;
    // A pixel of the control's window as it shows after the pending repaints.
    static win::COLORREF px(USComboBox& c, int x, int y);
};

}  // namespace pelisk::testing
