// A toolbar's stored properties: a form saved by an older build saves the same bytes.
#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"

namespace {

using pelisk::USToolBar;

// One bar given every property away from its default, one as a form file leaves it.
const char* stored_form = R"(PeliskForm 1
Begin Form FBarras
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 9000
    ClientHeight = 3000
    Begin USToolBar tbCheia
        Left = 0
        Top = 0
        Width = 400
        Height = 29
    End
    Begin USToolBar tbVazia
        Left = 0
        Top = 40
        Width = 400
        Height = 29
    End
End
)";

class ToolBarStoredTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USToolBar::register_class(); }
};

// Set late-bound; the theme first, as it gives colours of its own. The first button keeps
// its defaults, the second has every stored field set.
TEST_F(ToolBarStoredTest, ASavedFormKeepsItsBytes) {
    auto form = show(stored_form);
    auto& bar = form->controls().Item("tbCheia");
    com::let_property(bar, "Theme", 0);
    for (int c = 0; c < USToolBar::ColourCount; ++c)
        com::let_property(bar, USToolBar::colour_names[c], 0x102030 + 0x010101 * c);
    com::let_property(bar, "IsStrech", true);
    com::let_property(bar, "ShowEndPanel", false);
    com::let_property(bar, "ShowGripper", false);
    com::call(bar, "AddButton");
    com::call(bar, "AddButton", {vb::Variant(0), vb::Variant("&Abrir"), vb::Variant("abrir")});
    const std::pair<const char*, vb::Variant> fields[] = {
        {"ButtonEnabled", false},      {"ButtonIconSize", std::int16_t{24}}, {"ButtonToolTipText", "Abre um arquivo"},
        {"ButtonAlignment", 1},        {"ButtonStyle", 1},                   {"ButtonForeColor", 0x405060},
        {"ButtonState", std::int16_t{1}}, {"ButtonValue", true},             {"ButtonUseMaskColor", false},
        {"ButtonMaskColor", 0x00FF00},
    };
    for (const auto& [name, value] : fields) {
        com::Args args{vb::Variant(std::int16_t{2}), value};
        com::invoke(bar, name, com::InvokeKind::PropertyLet, args);
    }
    com::Args font{vb::Variant(std::int16_t{2}), vb::Variant(com::make_ref<com::Font>("Arial", 11.25))};
    com::invoke(bar, "ButtonFont", com::InvokeKind::PropertySet, font);
    expect_saved_as(*form, "pelisk2012/toolbartree/testdata/USToolBar_saved.form");
}

TEST_F(ToolBarStoredTest, EveryStoredKeyRoundTrips) {
    auto form = show(stored_form);
    auto& a = static_cast<USToolBar&>(form->controls().Item("tbCheia"));
    auto& b = static_cast<USToolBar&>(form->controls().Item("tbVazia"));
    auto write = [](USToolBar& t, com::PropertyBag& bag) { t.UserControl_WriteProperties(bag); };
    auto read = [](USToolBar& t, com::PropertyBag& bag) { t.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<USToolBar>(USToolBar::properties(), a, b, write, read, {{"Theme", 0}});
    // The end-panel pair crossed: each colour under the other's key.
    a.colour(USToolBar::RightColor1, 0x010203);
    com::PropertyBag bag;
    write(a, bag);
    EXPECT_EQ(bag.read_color("RightColor2", 0), 0x010203u);
    // A new bar stores the colours its theme gave it over the start-up ones, nothing else.
    auto& fresh = static_cast<USToolBar&>(form->controls().Add("USToolBar", "tbNova"));
    com::testing::expect_defaults_not_written<USToolBar>(
        USToolBar::properties(), fresh, write,
        {"RightColor1", "RightColor2", "GripperColor", "GradientColorOverRight1", "GradientColorOverRight2",
         "GradientColor1", "GradientColor2"});
}

// The bar's properties at the identifiers the interface counts to, among the buttons' members.
TEST_F(ToolBarStoredTest, PropertiesKeepTheirCountedIds) {
    auto form = show(stored_form);
    const com::DispatchTable* t = form->controls().Item("tbCheia").dispatch_table();
    const std::pair<const char*, com::DispId> ids[] = {
        {"Theme", 0x68030000},       {"RightColor1", 0x68030001}, {"GradientColor1", 0x6803000E},
        {"AddButton", 0x6003000F},   {"ButtonCount", 0x68030012}, {"hDc", 0x68030026},
        {"hWnd", 0x68030027},        {"IsStrech", 0x68030028},    {"ShowEndPanel", 0x6803002C},
        {"ShowGripper", 0x6803002E}, {"DrawButtonsEx", 0x60030030},
    };
    for (const auto& [name, id] : ids) EXPECT_EQ(t->id_of(name), id) << name;
}

}  // namespace
