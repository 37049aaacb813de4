/*
 * Pins down what the ribbon keeps of the texts added to it, which properties it saves and loads,
 * and where a layout puts its elements. A case places a ribbon through the fixture, adds tabs,
 * categories and buttons, runs a layout with Refresh or BindPictureArray, and reads elements back
 * by name and index. Button record n is shown by the elements with index n + 1, while tabs,
 * categories and tab buttons use one index for both. The expected places rest on the fixture's
 * measurer, 60 twips a character and 195 a line, and on a pixel grid of 15 twips.
 */
#include "pelisk2012/ribbon/USRibbon.h"

#include <gtest/gtest.h>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/ribbon/ribbon_testing.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"

namespace pelisk {
namespace {

using testing::RibbonTest;

// Elements keep whole pixels, as the runtime's controls do: a place the layout computes in
// twips reads back on the pixel grid (15 twips), nearest pixel, halves to even.
float snap(double twips) { return static_cast<float>(vb::round_half_even(twips / 15) * 15); }

// ---- tables ------------------------------------------------------------------------------

TEST_F(RibbonTest, AddsWriteBackCleanedTextsAndStoreTooltipsWithoutAmpersands) {
    // The add calls take their texts by reference and hand them back cleaned, which is why the
    // texts here are named strings. A line break of two characters becomes one blank.
    USRibbon& r = place();
    std::string tab = "Minha\r\nAba";
    r.AddTab(0, tab);
    EXPECT_EQ(tab, "Minha Aba");
    EXPECT_EQ(r.tab(0).TabCaption, "Minha Aba");
    EXPECT_EQ(r.tab(0).TabId, "0");

    // The first number is the category's own id, the second the id of its tab. Both are kept as
    // text, so 3 and 0 read back as "3" and "0", and the record sits at position 0 whatever its
    // id.
    std::string cat = "Cadas\r\ntros";
    r.AddCat(3, 0, cat, true);
    EXPECT_EQ(cat, "Cadas tros");
    EXPECT_EQ(r.cat(0).CatId, "3");
    EXPECT_EQ(r.cat(0).CatTabId, "0");
    EXPECT_TRUE(r.cat(0).CatDialog);

    // Without a tooltip the caption keeps its line break in the record, the caller's copy and
    // the tooltip get one blank.
    std::string caption = "Lançar\r\nReceitas";
    r.AddButton(0, 3, caption);
    EXPECT_EQ(r.button(0).ButtonCaption, "Lançar\r\nReceitas");
    EXPECT_EQ(r.button(0).ButtonToolTip, "Lançar Receitas");
    EXPECT_EQ(caption, "Lançar Receitas");

    // The caller's tip loses only its line break and keeps the ampersand, while the stored tip
    // loses both. Id 150 lands in record 1 because records follow the order of adding.
    std::string caption2 = "Outro";
    std::string tip = "&Abrir\r\narquivo";
    r.AddButton(150, 3, caption2, nullptr, 7, true, tip);
    EXPECT_EQ(tip, "&Abrir arquivo");
    EXPECT_EQ(r.button(1).ButtonToolTip, "Abrir arquivo");
    EXPECT_EQ(r.button(1).ButtonId, 150);
    EXPECT_TRUE(r.button(1).ButtonDialog);

    // The record is read by position, 0, but the image index is looked up by the tab button's id,
    // 4.
    std::string ttip = "A&b\r\nc";
    r.AddTabButton(4, nullptr, 2, ttip);
    EXPECT_EQ(ttip, "A&b c");
    EXPECT_EQ(r.tab_button(0).TabButtonToolTip, "Ab c");
    EXPECT_EQ(r.tab_button_image_index(4), 2);
}

TEST_F(RibbonTest, The101stAddCountsAndStoresNothingAndOutOfRangeIndexesAreIgnored) {
    USRibbon& r = place();
    for (int i = 0; i < 101; ++i) {
        std::string c = "C" + std::to_string(i);
        r.AddCat(static_cast<std::int16_t>(i), 0, c);
    }
    // The count goes on to 101 although the last record kept is number 99, so the count alone
    // cannot serve as the upper bound for reading records.
    EXPECT_EQ(r.CatCount(), 101);
    EXPECT_EQ(r.cat(99).CatCaption, "C99");

    // Index 100 is one past the last place: setting it is ignored and reading it gives false, not
    // an error. Index 5 can be set although no button has been added.
    r.ButtonEnabled(100, true);
    EXPECT_FALSE(r.ButtonEnabled(100));
    EXPECT_FALSE(r.ButtonEnabled(-1));
    r.ButtonEnabled(5, true);
    EXPECT_TRUE(r.ButtonEnabled(5));

    std::string t = "T";
    r.AddTab(0, t);
    // With one tab, 1 and -1 both miss and leave the active id as it was, which is empty because
    // no layout has run yet.
    r.ActivateTab(1);
    r.ActivateTab(-1);
    EXPECT_EQ(r.ActiveTabId(), "");
    r.ActivateTab(0);
    EXPECT_EQ(r.ActiveTabId(), "0");
}

TEST_F(RibbonTest, ClearLeavesElementZeroEmptyAndHiddenAndResetsWholeRecords) {
    USRibbon& r = place();
    fill_main_window(r);
    r.Refresh();
    EXPECT_EQ(r.top_element("ButMouse"), 14);
    r.Clear();
    EXPECT_EQ(r.ButtonCount(), 0);
    EXPECT_EQ(r.CatCount(), 0);
    EXPECT_EQ(r.TabCount(), 0);
    EXPECT_EQ(r.TabButtonCount(), 0);
    EXPECT_EQ(r.ActiveTabId(), "");
    // Zero is the highest index left, not a count: element 0 of each group outlives Clear, blank
    // and hidden.
    EXPECT_EQ(r.top_element("ButMouse"), 0);
    EXPECT_EQ(r.top_element("CatMouse"), 0);
    EXPECT_EQ(r.top_element("TabMouse"), 0);
    EXPECT_FALSE(r.label("ButMouse", 0).Visible());
    EXPECT_EQ(r.label("Button_Caption", 0).Caption(), "");
    EXPECT_EQ(r.label("Tab_caption", 0).Caption(), "");
    EXPECT_FALSE(r.label("TabMouse", 0).Visible());
    // A later button does not inherit the old record's drop-down flag.
    std::string c = "Novo";
    r.AddButton(0, 0, c);
    // Record 2 held a drop-down button before Clear, and only one button has been added since. A
    // false flag here means the records beyond the new count were reset too.
    EXPECT_FALSE(r.button(2).ButtonDialog);
    EXPECT_FALSE(r.button(0).ButtonDialog);
    EXPECT_EQ(r.button(0).ButtonCaption, "Novo");
}

TEST_F(RibbonTest, RemoveTabChangesTheActiveTabOnlyWhenItRemovedIt) {
    USRibbon& r = place();
    for (int i = 0; i < 3; ++i) {
        std::string t = "Aba" + std::to_string(i);
        r.AddTab(static_cast<std::int16_t>(i), t);
    }
    // The layout picks the first tab when none has been chosen, so the active id becomes "0"
    // without a call to ActivateTab.
    r.Refresh();
    EXPECT_EQ(r.ActiveTabId(), "0");
    // RemoveTab takes the last tab. The first call drops tab 2 and leaves tab 0 active; the second
    // drops tab 1, which is active by then, so the active id becomes empty.
    r.RemoveTab();
    EXPECT_EQ(r.TabCount(), 2);
    EXPECT_EQ(r.ActiveTabId(), "0");
    r.ActivateTab(1);
    r.RemoveTab();
    EXPECT_EQ(r.ActiveTabId(), "");
    EXPECT_EQ(r.tab(1).TabId, "");
}

TEST_F(RibbonTest, DispatchTableCarriesThePublishedIds) {
    USRibbon& r = place();
    const com::DispatchTable* t = r.dispatch_table();
    // Callers bound early hold these numbers instead of the names, so a changed id breaks them
    // even where the name still resolves.
    struct {
        const char* name;
        com::DispId id;
    } rows[] = {{"BindPictureArray", 0x60030010}, {"ShowTabs", 0x6803000C}, {"Theme", 0x68030005},
                {"Refresh", 0x60030026},          {"ActivateTab", 0x6003003C}, {"ButtonEnabled", 0x68030000},
                {"AddButton", 0x6003003D},        {"RemoveTab", 0x60030044}};
    for (auto& row : rows) EXPECT_EQ(t->id_of(row.name), row.id) << row.name;
    // A late-bound call has to write the cleaned text back into its argument just as the direct
    // call does.
    com::Args args{vb::Variant(std::int16_t(0)), vb::Variant(std::string("A\r\nB"))};
    com::invoke(r, "AddTab", com::InvokeKind::Method, args);
    EXPECT_EQ(args[1].to_string(), "A B");
    EXPECT_EQ(r.TabCount(), 1);
}

// ---- properties and persistence ---------------------------------------------------------------

TEST_F(RibbonTest, PropertiesNotifyUnderTheirKeysAndTheKeyIsTrimmed) {
    USRibbon& r = place();
    r.ImageListKey("  chave  ");
    EXPECT_EQ(r.ImageListKey(), "chave");
    r.ButtonCenter(true);
    r.ForeColorButton(255);
    for (const char* k : {"ImageListKey", "ButtonCenter", "ForeColorButton"})
        EXPECT_TRUE(r.changed_properties().count(k)) << k;
    // The colour is read from element 0, which is there before any button is added.
    EXPECT_EQ(r.label("Button_Caption", 0).ForeColor(), 255u);
}

TEST_F(RibbonTest, AnEmptyBagGivesTheDefaultsAndTheThemesCategoryColour) {
    USRibbon& r = place();
    EXPECT_TRUE(r.ShowTabs());
    EXPECT_EQ(r.Theme(), 2);
    EXPECT_EQ(r.ForeColorCat(), 9531497u);
    EXPECT_EQ(r.ForeColorButton(), 9126421u);
    EXPECT_EQ(r.ForeColorTabNormal(), 9126421u);
    EXPECT_FALSE(r.ButtonHandPointer());
    EXPECT_TRUE(r.UserMode());
    EXPECT_FLOAT_EQ(r.Height(), 1740);
}

TEST_F(RibbonTest, StoredValuesRoundTripAndTheHeightStaysFixed) {
    com::PropertyBag bag;
    bag.put("Theme", vb::Variant(std::int32_t(0)));
    bag.put("ForeColorCat", vb::Variant(std::int32_t(255)));
    bag.put("ShowTabs", vb::Variant(false));
    bag.put("ButtonHandPointer", vb::Variant(true));
    bag.put("ImageListKey", vb::Variant(std::string("k")));
    USRibbon& r = place(9000, &bag);
    EXPECT_EQ(r.Theme(), 0);
    EXPECT_EQ(r.ForeColorCat(), 12017457u);  // the theme's colour wins on load
    EXPECT_FALSE(r.ShowTabs());
    // The bag asks for 1740, but without tabs the ribbon is 1400 high. 1400 / 15 is 93.3 pixels,
    // so it reads back as 93 pixels, 1395 twips, and the later Height(3000) does not change that.
    EXPECT_FLOAT_EQ(r.Height(), snap(1400));
    r.Height(3000);
    EXPECT_FLOAT_EQ(r.Height(), snap(1400));
    com::PropertyBag out;
    r.UserControl_WriteProperties(out);
    // Each fallback differs from the value expected, so a key missing from the bag fails the check
    // instead of passing by default.
    EXPECT_EQ(out.read_long("Theme", 2), 0);
    EXPECT_FALSE(out.read_bool("ShowTabs", true));
    EXPECT_TRUE(out.read_bool("ButtonHandPointer", false));
    EXPECT_EQ(out.read_string("ImageListKey", ""), "k");
}

TEST_F(RibbonTest, TheBarFillsTheWidth) {
    USRibbon& r = place(9000);
    // Both end pieces are 105 wide: 9000 - 105 = 8895 for the right one, and 8895 - 105 = 8790 is
    // left for the centre.
    EXPECT_FLOAT_EQ(r.image("BarraRight", -1).Left(), 8895);
    EXPECT_FLOAT_EQ(r.image("BarraCenter", -1).Width(), 8790);
    EXPECT_FLOAT_EQ(r.image("BarraCenter", -1).Top(), -390);
}

TEST_F(RibbonTest, ThemeReskinsEveryLoadedElementAndEdgesFollowThePictures) {
    USRibbon& r = place();
    fill_main_window(r);
    r.Theme(0);
    r.Refresh();
    EXPECT_FLOAT_EQ(r.image("Tab_left", 0).Width(), 150);
    EXPECT_FLOAT_EQ(r.image("Cat_Left_off", 0).Width(), 60);
    // No Refresh follows this change, so the theme itself has to resize the loaded elements.
    // Category 3 is checked as well as element 0 to show that added elements are reached.
    r.Theme(2);
    EXPECT_FLOAT_EQ(r.image("Tab_left", 0).Width(), 105);
    EXPECT_FLOAT_EQ(r.image("Cat_Left_off", 3).Width(), 45);
    EXPECT_EQ(r.ForeColorCat(), 9531497u);
    // A colour set after the theme stays; set before it, the theme's own would replace it.
    r.ForeColorCat(255);
    EXPECT_EQ(r.label("Cat_Caption", 0).ForeColor(), 255u);
}

// ---- layouts -----------------------------------------------------------------------------

TEST_F(RibbonTest, TabsStandSideBySideFromTheLeft) {
    USRibbon& r = place();
    r.Theme(0);
    std::string a = "0123456789";        // 600 twips
    std::string b = "012345678901234";   // 900 twips
    r.AddTab(0, a);
    r.AddTab(1, b);
    r.Refresh();
    // The end pieces are 150 wide in this theme. Tab 0 runs 90 + 150 + 600 + 150 = 990, where tab
    // 1 begins without a gap, and the hover area covers all three pieces, 900 in total.
    EXPECT_FLOAT_EQ(r.image("Tab_left", 0).Left(), 90);
    EXPECT_FLOAT_EQ(r.image("Tab_center", 0).Left(), 240);
    EXPECT_FLOAT_EQ(r.image("Tab_center", 0).Width(), 600);
    EXPECT_FLOAT_EQ(r.label("Tab_caption", 0).Left(), 240);
    EXPECT_FLOAT_EQ(r.label("Tab_caption", 0).Top(), 60);
    EXPECT_FLOAT_EQ(r.image("Tab_right", 0).Left(), 840);
    EXPECT_FLOAT_EQ(r.label("TabMouse", 0).Left(), 90);
    EXPECT_FLOAT_EQ(r.label("TabMouse", 0).Width(), 900);
    EXPECT_FLOAT_EQ(r.image("Tab_left", 1).Left(), 990);
    EXPECT_FLOAT_EQ(r.image("Tab_center", 1).Left(), 1140);
    EXPECT_FLOAT_EQ(r.image("Tab_right", 1).Left(), 2040);
    EXPECT_FLOAT_EQ(r.label("TabMouse", 1).Width(), 1200);
    // The active tab keeps its raised look after every layout.
    EXPECT_TRUE(r.image("Tab_center", 0).Visible());
    EXPECT_FALSE(r.image("Tab_center", 1).Visible());
    r.ActivateTab(1);
    r.Refresh();
    EXPECT_TRUE(r.image("Tab_center", 1).Visible());
    EXPECT_FALSE(r.image("Tab_center", 0).Visible());
    EXPECT_EQ(r.label("Tab_caption", 1).ForeColor(), r.ForeColorTabSelected());
}

TEST_F(RibbonTest, TabButtonsFollowTheRightEdge) {
    USRibbon& r = place(12000);
    std::string t;
    r.AddTabButton(0, nullptr, 1);
    r.AddTabButton(1, nullptr, 2);
    r.Refresh();
    // 11260 is 750.67 pixels and reads back as 11265; 11600 is 773.33 and reads back as 11595. The
    // step of 340 therefore shows as 330.
    EXPECT_FLOAT_EQ(r.image("TabButon", 0).Left(), snap(11260));
    EXPECT_FLOAT_EQ(r.image("TabButon", 1).Left(), snap(11600));
    EXPECT_FLOAT_EQ(r.image("TabButon", 1).Top(), snap(10));
    EXPECT_FLOAT_EQ(r.label("ButTabMouse", 1).Left(), snap(11600));
    EXPECT_FLOAT_EQ(r.image("TabButonOn", 1).Left(), snap(11600));
    // The icon is centred on the area as it stands (its pixels).
    EXPECT_FLOAT_EQ(r.icon("TabButon_Icon", 0).Left(), snap(11260) + 45);
    // The area's top is snapped before the icon is centred on it: 10 becomes 15, and 15 + 37.5 =
    // 52.5 is 3.5 pixels, which rounds to the even 4, or 60 twips.
    EXPECT_FLOAT_EQ(r.icon("TabButon_Icon", 0).Top(), snap(snap(10) + 37.5));
    // The first tab button stays 740 from the right edge: 13500 - 740 = 12760.
    r.Width(13500);
    win::testing::pump();
    EXPECT_FLOAT_EQ(r.image("TabButon", 0).Left(), snap(12760));
}

TEST_F(RibbonTest, ButtonsFollowTheFormulas) {
    USRibbon& r = place();
    r.Theme(0);
    r.ButtonCenter(true);
    std::string t = "T", c = "Cat";
    r.AddTab(0, t);
    r.AddCat(0, 0, c);
    std::string b1 = "0123456789", b2 = "0123456789", b3 = "01234";  // 600, 600, 300
    r.AddButton(0, 0, b1);
    r.AddButton(1, 0, b2, nullptr, 0, true);
    r.AddButton(2, 0, b3);
    r.Refresh();
    // The category's centre starts at 120 + 60.
    EXPECT_FLOAT_EQ(r.image("Cat_Center_off", 0).Left(), 180);
    // Each side of a button is 45 wide and the icon 480. With a caption of 600 the icon starts at
    // 225 + (600 - 480) / 2 = 285, and the button is 45 + 600 + 45 = 690 wide.
    EXPECT_FLOAT_EQ(r.label("ButMouse", 1).Left(), 180);
    EXPECT_FLOAT_EQ(r.label("ButMouse", 1).Top(), 450);
    EXPECT_FLOAT_EQ(r.image("Button_center", 1).Left(), 225);
    EXPECT_FLOAT_EQ(r.icon("Button_Icon", 1).Top(), snap(607.5));
    EXPECT_FLOAT_EQ(r.label("Button_Caption", 1).Top(), snap(1087.5));
    EXPECT_FLOAT_EQ(r.label("Button_Caption", 1).Left(), 225);
    EXPECT_FLOAT_EQ(r.icon("Button_Icon", 1).Left(), 285);
    EXPECT_FLOAT_EQ(r.image("Button_center", 1).Width(), 600);
    EXPECT_FLOAT_EQ(r.image("Button_right", 1).Left(), 825);
    EXPECT_FLOAT_EQ(r.label("ButMouse", 1).Width(), 690);
    // With the drop-down arrow.
    EXPECT_FLOAT_EQ(r.label("ButMouse", 2).Left(), 900);
    EXPECT_FLOAT_EQ(r.icon("Button_Icon", 2).Top(), snap(558.75));
    EXPECT_FLOAT_EQ(r.label("Button_Caption", 2).Top(), snap(1038.75));
    EXPECT_FLOAT_EQ(r.image("Glip_off", 2).Top(), snap(1301.25));
    EXPECT_FLOAT_EQ(r.image("Glip_off", 2).Left(), snap(900 + 45 + (600 - 75) / 2.0));
    EXPECT_TRUE(r.image("Glip_off", 2).Visible());
    EXPECT_FALSE(r.image("Glip_off", 1).Visible());
    // A caption narrower than the icon.
    EXPECT_FLOAT_EQ(r.label("ButMouse", 3).Left(), 1620);
    EXPECT_FLOAT_EQ(r.icon("Button_Icon", 3).Left(), 1665);
    EXPECT_FLOAT_EQ(r.label("Button_Caption", 3).Left(), 1755);
    EXPECT_FLOAT_EQ(r.label("ButMouse", 3).Width(), 570);
    // The buttons need 690 + 30 + 690 + 30 + 570: the centre widens, the caption centres.
    EXPECT_FLOAT_EQ(r.image("Cat_Center_off", 0).Width(), 2010);
    // "Cat" measures 180, so its caption starts at 180 + 915 = 1095.
    EXPECT_FLOAT_EQ(r.label("Cat_Caption", 0).Left(), 180 + (2010 - 180) / 2.0f);
    EXPECT_EQ(r.label("ButMouse", 2).Tag, "1");
    EXPECT_EQ(r.image("Button_center", 2).Tag, "0");
    // Nothing in this test enables the button, so it has to come out of adding and layout enabled.
    EXPECT_TRUE(r.ButtonEnabled(2));
}

TEST_F(RibbonTest, ADropDownArrowUnderTwoLinesStaysInsideTheButton) {
    USRibbon& r = place();
    r.ButtonCenter(true);
    std::string t = "T", c = "Cat", b = "Duas\r\nlinhas";
    r.AddTab(0, t);
    r.AddCat(0, 0, c);
    r.AddButton(0, 0, b, nullptr, 0, true);
    r.Refresh();
    // The checks compare edges instead of fixed places, so they hold for whatever heights the
    // theme's pictures have. Two lines make the caption 390 high.
    float bottom = r.image("Button_center", 1).Top() + r.image("Button_center", 1).Height();
    vb::Image& arrow = r.image("Glip_off", 1);
    EXPECT_LE(arrow.Top() + arrow.Height(), bottom);
    EXPECT_GE(arrow.Top(), r.label("Button_Caption", 1).Top() + r.label("Button_Caption", 1).Height());
    // The icon stays inside the button too.
    EXPECT_GE(r.icon("Button_Icon", 1).Top(), r.image("Button_center", 1).Top());
    EXPECT_GE(r.label("Button_Caption", 1).Top(), r.icon("Button_Icon", 1).Top() + r.icon("Button_Icon", 1).Height());
}

// On a form that measures in pixels the ribbon is still 1740 twips (116 pixels) tall, and
// its bars lie in its own twips.
TEST_F(RibbonTest, AContainerInPixelsGetsTheHeightAndBarsInTwips) {
    form->ScaleMode(vb::ScaleMode::Pixels);
    // 600 pixels are 9000 twips, so the bars must lie exactly where they do on a form in twips of
    // that width.
    USRibbon& r = place(600);
    EXPECT_FLOAT_EQ(r.Height(), 116);
    EXPECT_FLOAT_EQ(r.Width(), 600);
    EXPECT_FLOAT_EQ(r.image("BarraRight", -1).Left(), 8895);
    EXPECT_FLOAT_EQ(r.image("BarraCenter", -1).Width(), 8790);
    r.Height(300);
    EXPECT_FLOAT_EQ(r.Height(), 116);
}

TEST_F(RibbonTest, CategoriesWithLaunchersPlaceTheirHoverArea) {
    USRibbon& r = place();
    r.Theme(0);
    std::string t = "T", a = "012345678901234", b = "01234567890123456789";  // 900, 1200
    r.AddTab(0, t);
    r.AddCat(0, 0, a, true);
    r.AddCat(1, 0, b, false);
    r.Refresh();
    EXPECT_FLOAT_EQ(r.image("Cat_Left_off", 0).Left(), 120);
    // A launcher adds 225 to the caption's 900. The right piece then stands at 120 + 60 + 1125 =
    // 1305, and with its own 60 the next category starts at 1365.
    EXPECT_FLOAT_EQ(r.image("Cat_Center_off", 0).Width(), 1125);
    EXPECT_FLOAT_EQ(r.image("Cat_Right_off", 0).Left(), 1305);
    EXPECT_FLOAT_EQ(r.image("Cat_Dlg", 0).Left(), 1305 - 225 + 15);
    EXPECT_FLOAT_EQ(r.image("Cat_Dlg", 0).Top(), 390 + 1275 - 240);
    EXPECT_FLOAT_EQ(r.label("CatMouse", 0).Left(), snap(1305 - 225 + 15 - 40));
    EXPECT_TRUE(r.image("Cat_Dlg", 0).Visible());
    EXPECT_FALSE(r.image("Cat_Dlg", 1).Visible());
    EXPECT_FLOAT_EQ(r.image("Cat_Left_off", 1).Left(), 1365);
    EXPECT_FLOAT_EQ(r.label("Cat_Caption", 1).Top(), 1440);
    EXPECT_EQ(r.label("Cat_Caption", 1).Tag, "1");
}

TEST_F(RibbonTest, BindPictureArrayLaysOutFirstAndCoversTheIcons) {
    USRibbon& r = place();
    fill_main_window(r);
    std::vector<vb::Control*> pics;
    // One picture more than there are buttons, to see what becomes of the surplus one. Picture i
    // belongs to button element i + 1.
    for (int i = 0; i < 15; ++i) {
        auto& p = form->controls().Add("VB.Image", "Img" + std::to_string(i));
        pics.push_back(&p);
    }
    // No Refresh comes before this call, so it has to run the layout itself before it can copy the
    // icons' places.
    r.BindPictureArray(pics);
    EXPECT_TRUE(r.LayoutDone());
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(pics[static_cast<std::size_t>(i)]->Visible());
        EXPECT_FLOAT_EQ(pics[static_cast<std::size_t>(i)]->Left(), r.icon("Button_Icon", i + 1).Left());
        EXPECT_FLOAT_EQ(pics[static_cast<std::size_t>(i)]->Top(), snap(520));
    }
    EXPECT_FALSE(pics[14]->Visible());
    r.RemovePictureArray(pics);
    EXPECT_FALSE(pics[0]->Visible());
}

TEST_F(RibbonTest, RepeatedLayoutsGiveTheSamePlaces) {
    // Places must be worked out afresh by each layout: one that added to the last result would
    // push the buttons further right the second time.
    USRibbon& r = place();
    fill_main_window(r);
    r.Refresh();
    std::vector<float> first;
    for (int i = 1; i <= 14; ++i) first.push_back(r.label("ButMouse", i).Left());
    r.Refresh();
    for (int i = 1; i <= 14; ++i) EXPECT_FLOAT_EQ(r.label("ButMouse", i).Left(), first[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(r.top_element("CatMouse"), 4);
}

}  // namespace
}  // namespace pelisk
