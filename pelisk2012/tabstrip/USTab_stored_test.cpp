/*
 * Checks how the tab strip's properties are stored and set, working from one small form text that
 * each test loads afresh. One test sets properties by name through dispatch and compares the saved
 * form with a file in testdata. Another skips the form file and passes a property bag from one
 * strip to a second, then resets the second to see which keys are written for a new strip. The
 * last compares the C++ setters with the rows of USTab::properties(), the table that the round
 * trip also reads.
 */
#include <gtest/gtest.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/tabstrip/USTab.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"

namespace {

using pelisk::USTab;

// The strip gives only its place and size, so its own properties start at their defaults, among
// them three tabs, numbered 0 to 2.
const char* stored_form = R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USTab tabs
        Left = 120
        Top = 120
        Width = 6000
        Height = 3000
    End
End
)";

class TabStoredTest : public form_testing::FormFileTest {
protected:
    // The form text names USTab only as a string, so the class must be registered before such a
    // form is loaded.
    void register_classes() override { USTab::register_class(); }
};

// Every stored property away from its default, set late-bound; the theme first, as it sets
// colours of its own.
TEST_F(TabStoredTest, ASavedFormKeepsItsBytes) {
    auto form = show(stored_form);
    // Kept as the base control type, so what follows goes by name through dispatch and not through
    // the C++ setters.
    auto& tab = form->controls().Item("tabs");
    // No two colours are alike, so a value saved under another colour's key shows up; the same
    // goes for the two heights and the two radii.
    const std::pair<const char*, vb::Variant> values[] = {
        {"Theme", 1},
        {"ShowTabsCorner", true},
        {"TabCount", 4},
        {"ActiveTabBackEndColor", 0x102030},
        {"ActiveTabBackStartColor", 0x112233},
        {"ActiveTabForeColor", 0x203040},
        {"ActiveTabHeight", 24},
        {"DisabledTabBackColor", 0x304050},
        {"DisabledTabForeColor", 0x405060},
        {"Enabled", false},
        {"FocusedColor", 0x506070},
        {"HoverColor", 0x607080},
        {"InActiveTabBackEndColor", 0x708090},
        {"InActiveTabBackStartColor", 0x8090A0},
        {"InActiveTabForeColor", 0x90A0B0},
        {"InActiveTabHeight", 21},
        {"BorderColor", 0xA0B0C0},
        {"PictureAlignment", 3},
        {"PictureMaskColor", 0x00FF00},
        {"PictureSize", 1},
        {"ShowFocusRect", false},
        {"TabStripBackColor", 0xB0C0D0},
        {"TabStyle", 0},
        {"TopLeftInnerBorderColor", static_cast<std::int32_t>(0x80000010u)},
        {"UseControlBox", true},
        {"UseFocusedColor", true},
        {"UseMaskColor", false},
        {"XRadius", 4},
        {"YRadius", 6},
        {"TabOffset", 12000},
        {"ActiveTab", 2},
    };
    // The lets run in array order: TabCount makes tabs 0 to 3 before ActiveTab picks 2.
    for (const auto& [name, value] : values) com::let_property(tab, name, value);
    // The caption also sets the tab's access key, here C from "&Contas".
    com::Args caption{vb::Variant(1), vb::Variant("&Contas")};
    com::invoke(tab, "TabCaption", com::InvokeKind::PropertyLet, caption);
    // Tab 3 exists only because TabCount was raised to 4 above.
    com::Args enabled{vb::Variant(3), vb::Variant(false)};
    com::invoke(tab, "TabEnabled", com::InvokeKind::PropertyLet, enabled);
    auto font = com::make_ref<com::Font>("Arial", 11.25);
    com::set_property(tab, "ActiveTabFont", vb::Variant(font));
    com::set_property(tab, "InActiveTabFont", vb::Variant(com::make_ref<com::Font>("Courier New", 9.75)));
    // A deliberate change to what USTab stores needs this testdata file changed with it.
    expect_saved_as(*form, "pelisk2012/tabstrip/testdata/USTab_saved.form");
}

TEST_F(TabStoredTest, EveryStoredKeyRoundTrips) {
    auto form = load(stored_form);
    auto other = load(stored_form, "Outro.form");
    // The cast is unchecked and holds only while the form text declares "tabs" as a USTab.
    auto& a = static_cast<USTab&>(form->controls().Item("tabs"));
    auto& b = static_cast<USTab&>(other->controls().Item("tabs"));
    auto write = [](USTab& t, com::PropertyBag& bag) { t.UserControl_WriteProperties(bag); };
    auto read = [](USTab& t, com::PropertyBag& bag) { t.UserControl_ReadProperties(bag); };
    // ActiveTab needs a value inside the three tabs, so it is given as 2: a stored index outside
    // them reads back as 0 and would not match.
    com::testing::expect_round_trip<USTab>(USTab::properties(), a, b, write, read, {{"ActiveTab", 2}});
    // A new strip: only the bold active font differs from what the keys default to.
    b.UserControl_InitProperties();
    // Without the reset just above, b would still hold the values read in the round trip.
    com::testing::expect_defaults_not_written<USTab>(USTab::properties(), b, write, {"ActiveTabFont"});
}

// The C++ setters that are their rows' store, notify and refresh as the late-bound lets do.
TEST_F(TabStoredTest, SettersFollowTheirRows) {
    auto form = show(stored_form);
    auto& t = static_cast<USTab&>(form->controls().Item("tabs"));
    using com::testing::setter;
    using T = USTab;
    // ActiveTab and TabCount are not listed, as their setters do more than store: one raises
    // events and can be cancelled, the other ignores 0 and pulls the active tab into range. Names
    // such as Theme are both getter and setter, and setter<T> picks the overload. The fonts are
    // objects, so their values are supplied at the end.
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), t,
        {setter<T>("Theme", &T::Theme), setter<T>("ShowTabsCorner", &T::ShowTabsCorner),
         setter<T>("ActiveTabBackEndColor", &T::ActiveTabBackEndColor),
         setter<T>("ActiveTabBackStartColor", &T::ActiveTabBackStartColor),
         setter<T>("ActiveTabFont", &T::ActiveTabFont), setter<T>("ActiveTabForeColor", &T::ActiveTabForeColor),
         setter<T>("ActiveTabHeight", &T::ActiveTabHeight),
         setter<T>("DisabledTabBackColor", &T::DisabledTabBackColor),
         setter<T>("DisabledTabForeColor", &T::DisabledTabForeColor), setter<T>("FocusedColor", &T::FocusedColor),
         setter<T>("HoverColor", &T::HoverColor), setter<T>("InActiveTabBackEndColor", &T::InActiveTabBackEndColor),
         setter<T>("InActiveTabBackStartColor", &T::InActiveTabBackStartColor),
         setter<T>("InActiveTabFont", &T::InActiveTabFont),
         setter<T>("InActiveTabForeColor", &T::InActiveTabForeColor),
         setter<T>("InActiveTabHeight", &T::InActiveTabHeight), setter<T>("BorderColor", &T::BorderColor),
         setter<T>("PictureAlignment", &T::PictureAlignment), setter<T>("PictureMaskColor", &T::PictureMaskColor),
         setter<T>("PictureSize", &T::PictureSize), setter<T>("ShowFocusRect", &T::ShowFocusRect),
         setter<T>("TabStripBackColor", &T::TabStripBackColor), setter<T>("TabStyle", &T::TabStyle),
         setter<T>("TopLeftInnerBorderColor", &T::TopLeftInnerBorderColor),
         setter<T>("UseControlBox", &T::UseControlBox), setter<T>("UseFocusedColor", &T::UseFocusedColor),
         setter<T>("UseMaskColor", &T::UseMaskColor), setter<T>("XRadius", &T::XRadius),
         setter<T>("YRadius", &T::YRadius), setter<T>("TabOffset", &T::TabOffset)},
        {{"ActiveTabFont", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))},
         {"InActiveTabFont", vb::Variant(com::make_ref<com::Font>("Courier New", 9.75))}});
}

}  // namespace
