// A tree's stored properties: a form saved by an older build saves the same bytes.
#include <gtest/gtest.h>

#include <vector>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"

namespace {

using pelisk::USTreeView;

// One tree given every property away from its default (the one not published in the file),
// one as a form file leaves it.
const char* stored_form = R"(PeliskForm 1
Begin Form FArvores
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USTreeView tvCheia
        Left = 0
        Top = 0
        Width = 200
        Height = 300
        DisplayHorizontalScrollbar = True
    End
    Begin USTreeView tvVazia
        Left = 220
        Top = 0
        Width = 200
        Height = 300
    End
End
)";

class TreeStoredTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USTreeView::register_class(); }
};

// Set late-bound; the theme first, as it gives colours of its own.
TEST_F(TreeStoredTest, ASavedFormKeepsItsBytes) {
    auto form = show(stored_form);
    auto& tree = form->controls().Item("tvCheia");
    const std::pair<const char*, vb::Variant> values[] = {
        {"Theme", 0},
        {"FocusRectColor", 0x102030},
        {"BackColorSelected1", 0x203040},
        {"BackColorSelected2", 0x304050},
        {"BorderColor", 0x405060},
        {"BorderColorDisabled", 0x506070},
        {"Enabled", false},
        {"ForeColor", 0x607080},
        {"ForeColorSelected", static_cast<std::int32_t>(0x8000000Eu)},
        {"ShowHorizontalScrollbar", true},
        {"IncrementalScrollBarHeight", std::int16_t{12}},
    };
    for (const auto& [name, value] : values) com::let_property(tree, name, value);
    com::set_property(tree, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    const std::vector<std::uint32_t> pixels(4, 0x00FF00);
    com::set_property(tree, "BackGroundPicture", vb::Variant(com::Picture::from_pixels(2, 2, pixels.data())));
    expect_saved_as(*form, "pelisk2012/toolbartree/testdata/USTreeView_saved.form");
    form_testing::expect_same_file((dir_ / "Igual.formx").string(), "pelisk2012/toolbartree/testdata/USTreeView_saved.formx");
}

TEST_F(TreeStoredTest, EveryStoredKeyRoundTrips) {
    auto form = show(stored_form);
    auto& a = static_cast<USTreeView&>(form->controls().Item("tvCheia"));
    auto& b = static_cast<USTreeView&>(form->controls().Item("tvVazia"));
    auto write = [](USTreeView& t, com::PropertyBag& bag) { t.UserControl_WriteProperties(bag); };
    auto read = [](USTreeView& t, com::PropertyBag& bag) { t.UserControl_ReadProperties(bag); };
    const std::vector<std::uint32_t> pixels(4, 0x0000FF);
    com::testing::expect_round_trip<USTreeView>(
        USTreeView::properties(), a, b, write, read,
        {{"Theme", 0},
         {"Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))},
         {"BackGroundPicture", vb::Variant(com::Picture::from_pixels(2, 2, pixels.data()))}});
    // A new tree stores only its fore colour, which it does not take from the default.
    auto& fresh = static_cast<USTreeView&>(form->controls().Add("USTreeView", "tvNova"));
    com::testing::expect_defaults_not_written<USTreeView>(USTreeView::properties(), fresh, write, {"ForeColor"});
}

}  // namespace
