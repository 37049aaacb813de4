#pragma once
// For the ribbon's tests: a shown form (twips, white) on a fresh headless display with a
// ribbon placed as the form loader does, a text measurer that makes caption sizes plain
// numbers, and the main window's content.

#include <gtest/gtest.h>

#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/vb/form.h"

namespace pelisk::testing {

// Every character 60 twips wide, every line 195 twips high.
void fixed_measurer(const std::string& text, float& width, float& height);

// The main window's content: one tab, five categories, fourteen buttons (five with a
// drop-down), two tab buttons.
void fill_main_window(USRibbon& r);

class RibbonTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A ribbon on the form, `width` twips wide, from `bag` (defaults when null).
    USRibbon& place(float width = 12000, com::PropertyBag* bag = nullptr, bool measured = true);
    void fill_main_window(USRibbon& r) { testing::fill_main_window(r); }
    // A pixel of the form's composed frame, in pixels of the form's client area.
    win::COLORREF at(int x, int y) const;
    // A click (press and release) on a point of the ribbon, in twips.
    void click_twips(USRibbon& r, float x, float y);
    void move_twips(USRibbon& r, float x, float y);

    com::Ref<vb::Form> form;
};

}  // namespace pelisk::testing
