// The combo box's life: a new instance, theme presets, saving only what changed, loading
// without presets, the minimum height, the subclassing of a running program and its end.
#include <gtest/gtest.h>

#include <fstream>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/lists/combo_box_testing.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form_file.h"

namespace pelisk::testing {
namespace {

using Strings = std::vector<std::string>;

// Follows a combo box from creation through theme presets, saving and loading to its end. Tests
// start either from new_instance, which adds a control at run time, or from a form whose text
// carries stored properties; comparing the two shows that presets run when Theme is set, not when
// it is loaded. Saved state is checked through the keys in a property bag or through a form file
// written to the test's directory and read back.
class ComboProps : public ComboBoxTest {
protected:
    // The size is in twips: 3000 x 315 is 200 x 21 pixels.
    USComboBox& new_instance() {
        show(combo_form());
        auto& c = static_cast<USComboBox&>(form->controls().Add("Pelisk2012.USComboBox", "Novo"));
        c.Move(0, 0, 3000, 315);
        return c;
    }
    // Keeps the bag's order, so comparisons with the result also check the order in which keys are
    // written.
    static Strings keys_of(const com::PropertyBag& bag) {
        Strings keys;
        for (auto& [k, v] : bag.entries()) keys.push_back(k);
        return keys;
    }
};

TEST_F(ComboProps, ANewInstanceSavedAtOnceStoresNothing) {
    USComboBox& c = new_instance();
    EXPECT_EQ(c.Theme(), ENUM_THEME::Windows_8);
    EXPECT_EQ(c.BorderColor(), 0xDBC9BAu);
    EXPECT_EQ(c.ForeColor(), 0xC56A31u);
    EXPECT_EQ(c.ShadowColorText(), 0x80000015u) << "the preset leaves it as set";
    EXPECT_EQ(c.current_index(), -1);
    EXPECT_EQ(c.ItemHeight(), 21);
    EXPECT_EQ(c.NumberItemsToShow(), 7);
    EXPECT_TRUE(c.AutoComplete());
    // The pictures go without a default; holding nothing, they leave no key.
    com::PropertyBag bag;
    c.UserControl_WriteProperties(bag);
    EXPECT_EQ(keys_of(bag), Strings{});
}

// The bag is filled before BorderColor is changed by hand; the file is saved after, so the reload
// sees the changed colour.
TEST_F(ComboProps, APresetSavedAndReloadedWithoutRunningItAgain) {
    USComboBox& c = new_instance();
    c.Theme(ENUM_THEME::Office_Blue);
    EXPECT_TRUE(c.ShowCorner());
    EXPECT_EQ(c.BorderColor(), 0xF2CEB3u);
    EXPECT_EQ(c.GradientColor2(), 0xFFEADAu);
    com::PropertyBag bag;
    c.UserControl_WriteProperties(bag);
    // ForeColor and GradientColor1 are missing because this preset gives them the same values a
    // new instance has.
    Strings want = {"Theme", "BorderColor", "GradientColor2", "ShowCorner"};
    EXPECT_EQ(keys_of(bag), want);
    // A colour changed after the preset wins over the preset on loading.
    c.BorderColor(0x010203);
    auto path = (dir / "FSalvo.form").string();
    vb::save_form_file(*form, path);
    // The old form is dropped and a new one built, so the values checked below can come only from
    // the file.
    form->Unload();
    form = com::make_ref<vb::Form>();
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& again = static_cast<USComboBox&>(form->controls().Item("Novo"));
    EXPECT_EQ(again.Theme(), ENUM_THEME::Office_Blue);
    EXPECT_EQ(again.BorderColor(), 0x010203u);
    EXPECT_TRUE(again.ShowCorner());
    EXPECT_EQ(again.GradientColor2(), 0xFFEADAu);
    EXPECT_TRUE(again.user_mode());
    EXPECT_TRUE(again.subclassed());
}

TEST_F(ComboProps, PresetsPerTheme) {
    USComboBox& c = new_instance();
    struct Case {
        int theme;
        bool corner;
        std::uint32_t border, g1, g2;
    };
    for (const Case& k : {Case{0, true, 0xF2CEB3, 0xFEF9F4, 0xFFEADA}, Case{1, true, 0xBEBEBE, 0xF8F4F1, 0xE7DCD6},
                          Case{2, false, 0xDBC9BA, 0xFEF9F4, 0xF5E7DC}}) {
        SCOPED_TRACE(k.theme);
        // Both colours are moved off their values before each preset, to tell what it overwrites
        // (ForeColor) from what it leaves alone (BorderColorOver).
        c.ForeColor(0x123456);
        c.BorderColorOver(0x654321);
        c.Theme(static_cast<ENUM_THEME>(k.theme));
        EXPECT_EQ(c.ShowCorner(), k.corner);
        EXPECT_EQ(c.BorderColor(), k.border);
        EXPECT_EQ(c.GradientColor1(), k.g1);
        EXPECT_EQ(c.GradientColor2(), k.g2);
        EXPECT_EQ(c.ForeColor(), 0xC56A31u);
        EXPECT_EQ(c.BorderColorOver(), 0x654321u) << "kept";
    }
    c.ForeColor(0x123456);
    // The number itself is stored although no preset belongs to it.
    c.Theme(static_cast<ENUM_THEME>(5));
    EXPECT_EQ(static_cast<int>(c.Theme()), 5);
    EXPECT_EQ(c.ForeColor(), 0x123456u) << "no preset for an unknown theme";
}

TEST_F(ComboProps, StoredValuesLoadAsStored) {
    USComboBox& c = combo(
        "        Theme = 0\n        BorderColor = 66051\n        Text = \"Carteira\"\n        NumberItemsToShow = 3\n"
        "        SelText = \"ab\"\n        ShowCorner = -1\n");
    EXPECT_EQ(c.Theme(), ENUM_THEME::Office_Blue);
    // 66051 is 0x010203.
    EXPECT_EQ(c.BorderColor(), 0x010203u);
    // Office Blue's preset would have made this 0xFFEADA; the value seen is the one a new instance
    // has.
    EXPECT_EQ(c.GradientColor2(), 0xF5E7DCu) << "no preset on loading";
    EXPECT_EQ(c.Text(), "Carteira");
    EXPECT_EQ(c.edit_part()->Text(), "ab") << "the edit part holds only what SelText inserted";
    EXPECT_EQ(c.NumberItemsToShow(), 3);
}

TEST_F(ComboProps, MinimumHeightIsOneLineOfText) {
    USComboBox& low = combo("", 1500, 1500);
    const int line = [&] {
        const win::RECT b = low.measure_label()->bounds();
        return static_cast<int>(b.bottom - b.top);
    }();
    ASSERT_GT(line, 0);
    low.Height(150);  // 10 pixels
    // The least height is the text line plus 4 pixels, in twips: a line of 13 pixels would give 17
    // x 15 = 255.
    EXPECT_EQ(low.Height(), static_cast<float>((line + 4) * 15));
    low.Height(600);  // 40 pixels
    EXPECT_EQ(low.Height(), 600.f);
}

TEST_F(ComboProps, ADesignerInstanceSubclassesNothing) {
    auto path = (dir / "FCombo.form").string();
    std::ofstream(path, std::ios::binary) << combo_form();
    form = com::make_ref<vb::Form>();
    // Set before the form is shown, so the control is created in design mode.
    form->user_mode(false);
    form->form_file(path);
    form->Show();
    win::testing::pump();
    auto& c = static_cast<USComboBox&>(form->controls().Item("cbo"));
    EXPECT_FALSE(c.user_mode());
    EXPECT_FALSE(c.subclassed());
    EXPECT_TRUE(win::IsChild(c.hWnd(), c.list()->hWnd())) << "the list stays the control's hidden child";
    // GetWindowRgn returns ERROR for a window that has no region.
    EXPECT_EQ(win::GetWindowRgn(c.hWnd(), win::CreateRectRgn(0, 0, 0, 0)), win::ERROR) << "no window region";
    form->Unload();
    form = nullptr;
}

TEST_F(ComboProps, TerminatingEndsTheSubclassingAndEmptiesTheList) {
    USComboBox& c = combo();
    fill(c, 3);
    // These references keep the control and its list alive after the form is gone, so that both
    // can still be questioned.
    com::Ref<USComboBox> keep(&c);
    USListBox* list = c.list();
    com::Ref<USListBox> keep_list(list);
    // Without this the check after unloading would also pass for a control that was never
    // subclassed.
    ASSERT_TRUE(c.subclassed());
    form->Unload();
    form = nullptr;
    EXPECT_FALSE(keep->subclassed());
    EXPECT_EQ(keep_list->ListCount(), 0);
}

// A form saved before (a combo box away from every default, one at them) loads and saves byte
// for byte.
TEST_F(ComboProps, AKeptFormSavesByteForByte) {
    const std::string kept = "pelisk2012/lists/testdata/USComboBox_saved.form";
    show(form_testing::kept_file(kept));
    const std::string path = (dir / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, kept);
}

// The edit part's selection follows its text, so it is left as it is.
TEST_F(ComboProps, EveryStoredKeyRoundTrips) {
    USComboBox& c = combo();
    // A second control on the same form takes the loaded values, so they can't be mistaken for
    // what the first one already held.
    auto& other = static_cast<USComboBox&>(form->controls().Add("Pelisk2012.USComboBox", "cboVolta"));
    com::testing::expect_round_trip<USComboBox>(
        USComboBox::properties(), c, other,
        [](USComboBox& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USComboBox& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); },
        {{"Font", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))},
         {"SelStart", vb::Variant::missing()},
         {"SelLength", vb::Variant::missing()},
         {"SelText", vb::Variant::missing()}});
}

}  // namespace
}  // namespace pelisk::testing
