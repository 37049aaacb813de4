// The combo box's item members forwarded to its list, Text, ListIndex and Clear with their
// events, and the translated colours of its look.
#include <gtest/gtest.h>

#include "pelisk2012/lists/combo_box_testing.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user_testing.h"

namespace pelisk::testing {
namespace {

using Strings = std::vector<std::string>;

// Adds a filled, recorded combo box to ComboBoxTest. Tests read the events as strings from log,
// usually clearing it after their own setup, so that a whole-list comparison pins both the events
// and their order.
class ComboItems : public ComboBoxTest {
protected:
    // The items go in before record(c), so their three TotalItems events never reach log.
    USComboBox& three() {
        USComboBox& c = combo();
        for (const char* s : {"Alfa", "Beta", "Gama"}) c.AddItem(vb::Variant(std::string(s)));
        record(c);
        return c;
    }
};

// AddItem hands the value to the list and raises TotalItems with the new count. It neither selects
// nor repaints, so text, index and paint count must stay as they were.
TEST_F(ComboItems, AddingAnItemRaisesTotalItemsAndTouchesNothingElse) {
    USComboBox& c = combo();
    record(c);
    const int paints = c.paint_count();
    c.AddItem(vb::Variant(std::string("Alfa")), 7, -1, -1, 0xFF, true, "dica", nullptr, false, false, "marca");
    EXPECT_EQ(log, (Strings{"TotalItems 1"}));
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.paint_count(), paints);
    EXPECT_EQ(c.ItemData(0), 7);
    EXPECT_EQ(c.ItemForeColor(0), 0xFFu);
    EXPECT_EQ(c.ItemToolTip(0), "dica");
    EXPECT_EQ(c.ItemTag(0), "marca");
    // The list's own answers for an index outside the items.
    EXPECT_EQ(c.ItemData(9), 0);
    EXPECT_FALSE(c.ItemEnabled(9));
}

// One ListIndex call gives two events: the list reports its new index first, then the item's text
// goes into the edit part, whose change raises Change. Handlers of ListIndexChange therefore run
// before the text follows.
TEST_F(ComboItems, ListIndexEventSequences) {
    struct Case {
        std::int32_t set;
        std::int32_t index;
        const char* text;
        Strings events;
    };
    // With three items a request for 7 reads back as 2, because the setter asks the list where it
    // landed. The -1 case has two ListIndexChange events: the empty text that follows the cleared
    // selection sets the list to -1 once more.
    const Case cases[] = {
        {2, 2, "Gama", {"ListIndexChange", "Change Gama"}},
        {7, 2, "Gama", {"ListIndexChange", "Change Gama"}},  // clamped by the list
        {-1, -1, "", {"ListIndexChange", "ListIndexChange", "Change "}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.set);
        USComboBox& c = three();
        // The -1 case starts from a selected item, so that the text really goes from Alfa to
        // empty.
        if (k.set == -1) c.ListIndex(0);
        log.clear();
        c.ListIndex(k.set);
        EXPECT_EQ(c.ListIndex(), k.index);
        EXPECT_EQ(c.current_index(), k.index);
        EXPECT_EQ(c.Text(), k.text);
        EXPECT_EQ(c.edit_part()->Text(), k.text);
        EXPECT_EQ(log, k.events);
        // The event links go before the form that holds the combo box, and form is reset so that
        // the next pass starts from a new one.
        links.clear();
        form->Unload();
        form = nullptr;
    }
}

TEST_F(ComboItems, TextSelectsNothingAndAnEmptyTextClearsTheSelection) {
    USComboBox& c = three();
    c.ListIndex(0);
    log.clear();
    // The text set by code does not start the auto-complete search: SettingText is true while the
    // edit part changes, and txtCombo_Change skips the search then.
    c.Text("Beta");
    EXPECT_EQ(c.ListIndex(), 0) << "no search";
    EXPECT_EQ(log, (Strings{"Change Beta"}));
    log.clear();
    // The empty text is the exception: the selection is dropped before the edit part is touched,
    // hence ListIndexChange ahead of Change.
    c.Text("");
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.current_index(), -1);
    EXPECT_EQ(log, (Strings{"ListIndexChange", "Change "}));
    EXPECT_EQ(c.TextLen(), 0);
    c.Text("  Conta Corrente ");
    EXPECT_EQ(c.TextTrim(), "Conta Corrente");
    // Two leading spaces, 14 characters and one trailing space make 17. TextLenEx counts after
    // trimming both ends, and the inner space stays among its 14.
    EXPECT_EQ(c.TextLen(), 17);
    EXPECT_EQ(c.TextLenEx(), 14);
    EXPECT_EQ(c.TextUCase(), "  CONTA CORRENTE ");
    EXPECT_EQ(c.TextLCase(), "  conta corrente ");
    c.Text("Poupança");
    EXPECT_EQ(c.TextLen(), 8) << "characters, not bytes";
    EXPECT_EQ(c.TextUCase(), "POUPANÇA");
}

TEST_F(ComboItems, ClearAndRemoveItem) {
    USComboBox& c = three();
    c.AddItem(vb::Variant(std::string("Delta")));
    c.AddItem(vb::Variant(std::string("Épsilon")));
    c.ListIndex(3);
    log.clear();
    c.Clear();
    EXPECT_EQ(c.Text(), "");
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.ListCount(), 0);
    // Emptying the text and the selection raises events of its own on the way, so just the closing
    // TotalItems is pinned here.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "TotalItems 0");
    log.clear();
    for (const char* s : {"Alfa", "Beta"}) c.AddItem(vb::Variant(std::string(s)));
    log.clear();
    c.RemoveItem(0);
    EXPECT_TRUE(log.empty()) << "RemoveItem raises no TotalItems";
    EXPECT_EQ(c.ListCount(), 1);
    EXPECT_EQ(c.Item(0).to_string(), "Beta");
}

TEST_F(ComboItems, SetUSImageListTakesOnlyAnImageListHolder) {
    USComboBox& c = three();
    vb::Control& pic = form->controls().Item("picOutro");
    // An unsuitable argument is ignored rather than reported: a null pointer fails the cast to a
    // control, and a control of another class fails the comparison of class names.
    EXPECT_NO_THROW(c.SetUSImageList(&pic));
    EXPECT_NO_THROW(c.SetUSImageList(form.get()));
    EXPECT_NO_THROW(c.SetUSImageList(nullptr));
}

TEST_F(ComboItems, ColoursAreKeptTranslatedAndNumberItemsToShowAtLeastOne) {
    USComboBox& c = three();
    // The high bit marks a system colour whose index is in the low byte: 0x8000000F is system
    // colour 15. The getter gives the translated colour, not the value that was set.
    c.BackColor(0x8000000Fu);
    EXPECT_EQ(c.BackColor(), win::GetSysColor(15));
    c.ListColor(0x80000005u);
    EXPECT_EQ(c.ListColor(), win::GetSysColor(5));
    EXPECT_EQ(c.list()->BackNormal(), win::GetSysColor(5)) << "the list takes it at once";
    // ShowList takes the smaller of this number and the item count as its rows, so a stored 0
    // would open a list without rows.
    c.NumberItemsToShow(0);
    EXPECT_EQ(c.NumberItemsToShow(), 1);
    c.Alignment(static_cast<ENUM_ALIGNMENTS>(1));
    EXPECT_EQ(static_cast<int>(c.list()->Alignment()), 1);
    c.Alignment(static_cast<ENUM_ALIGNMENTS>(3));
    EXPECT_EQ(static_cast<int>(c.list()->Alignment()), 2);
}

TEST_F(ComboItems, TheApplicationsRoadByName) {
    // As the application drives a combo box: late-bound by name, items with their data, the
    // Dropdown List style, the chosen item's data and text, and the events it follows.
    USComboBox& c = combo("        Style = 1\n");
    record(c);
    const struct {
        const char* name;
        std::int32_t code;
    } accounts[] = {{"Banco do Brasil", 11}, {"Caixa", 12}, {"Carteira", 13}};
    for (auto& a : accounts)
        com::call(c, "AddItem", {vb::Variant(std::string(a.name)), vb::Variant(a.code)});
    EXPECT_EQ(com::call(c, "ListCount").to_int32(), 3);
    com::let_property(c, "ListIndex", vb::Variant(1));
    EXPECT_EQ(com::call(c, "CurrentItemData").to_int32(), 12);
    EXPECT_EQ(com::call(c, "Text").to_string(), "Caixa");
    EXPECT_EQ(com::call(c, "ItemData", {vb::Variant(2)}).to_int32(), 13);
    com::Args none;
    EXPECT_EQ(com::invoke(c, com::DispId{0}, com::InvokeKind::PropertyGet, none).to_string(), "Caixa")
        << "the default member";
    EXPECT_EQ(com::call(c, "Style").to_int32(), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "Change Caixa"), log.end());
    // A press on the control reaches the application as MouseDown.
    log.clear();
    // The press also opens the list, which gives click_row a row to press. Taking row 2 then moves
    // the data from 12 to 13 and the text with it.
    click_body(c);
    EXPECT_NE(std::find(log.begin(), log.end(), "MouseDown 1"), log.end());
    click_row(c, 2);
    EXPECT_EQ(com::call(c, "CurrentItemData").to_int32(), 13);
    EXPECT_EQ(c.Text(), "Carteira");
}

}  // namespace
}  // namespace pelisk::testing
