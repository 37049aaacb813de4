// A ribbon's stored properties: a form saved by an older build saves the same bytes.
#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"

namespace {

using pelisk::USRibbon;

// One ribbon given every property away from its default, one as a form file leaves it.
const char* stored_form = R"(PeliskForm 1
Begin Form FRibbon
    ClientWidth = 12000
    ClientHeight = 6000
    Begin PictureBox icones
        Left = 0
        Top = 3000
        Width = 300
        Height = 300
    End
    Begin USRibbon faixa
        Left = 0
        Top = 0
        Width = 12000
        Height = 1740
    End
    Begin USRibbon simples
        Left = 0
        Top = 1800
        Width = 12000
        Height = 1740
    End
End
)";

class RibbonStoredTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USRibbon::register_class(); }
};

// Set late-bound; the theme first, as it gives the category captions a colour of its own.
TEST_F(RibbonStoredTest, ASavedFormKeepsItsBytes) {
    auto form = show(stored_form);
    auto& ribbon = form->controls().Item("faixa");
    const std::pair<const char*, vb::Variant> values[] = {
        {"Theme", 1},
        {"ButtonHandPointer", true},
        {"TabButtonHandPointer", true},
        {"ShowButtonFocus", true},
        {"ShowTabs", false},
        {"ForeColorCat", 0x102030},
        {"ForeColorTabNormal", 0x203040},
        {"ForeColorTabSelected", 0x304050},
        {"ForeColorButton", static_cast<std::int32_t>(0x80000012u)},
        {"ImageListKey", "  Icones  "},
        {"ButtonCenter", true},
    };
    for (const auto& [name, value] : values) com::let_property(ribbon, name, value);
    com::set_property(ribbon, "ImageList", vb::Variant(com::ref_of(&form->controls().Item("icones"))));
    com::set_property(ribbon, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    expect_saved_as(*form, "pelisk2012/ribbon/testdata/USRibbon_saved.form");
}

// The category colour is left out: on load the theme's own replaces what was read.
TEST_F(RibbonStoredTest, EveryStoredKeyRoundTrips) {
    auto form = show(stored_form);
    auto& a = static_cast<USRibbon&>(form->controls().Item("faixa"));
    auto& b = static_cast<USRibbon&>(form->controls().Item("simples"));
    auto write = [](USRibbon& r, com::PropertyBag& bag) { r.UserControl_WriteProperties(bag); };
    auto read = [](USRibbon& r, com::PropertyBag& bag) { r.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<USRibbon>(
        USRibbon::properties(), a, b, write, read,
        {{"Theme", 0},
         {"ForeColorCat", vb::Variant::missing()},
         {"ImageList", vb::Variant(com::ref_of(&form->controls().Item("icones")))},
         {"Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))}});
    // A new ribbon stores its font and the theme's category colour, nothing else.
    auto& fresh = static_cast<USRibbon&>(form->controls().Add("USRibbon", "nova"));
    com::testing::expect_defaults_not_written<USRibbon>(USRibbon::properties(), fresh, write,
                                                        {"Font", "ForeColorCat"});
}

}  // namespace
