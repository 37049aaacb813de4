// Persistence of both text boxes (keys, order, defaults) and their dispatch tables, member by
// member.
#include <gtest/gtest.h>

#include <map>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/textinput/textbox_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table_testing.h"
#include "platform/vb/form_file.h"

namespace {

using namespace textbox_testing;
using pelisk::USTextBox;
using pelisk::USTextBoxBase;
using pelisk::USTextBoxEx;

// The keys in the order a text box writes them.
const std::vector<std::string> write_order = {
    "Locked", "AllowNegativeNumber", "Theme", "ToolTipCentered", "ToolTipBackColor", "ToolTipForeColor", "ToolTipIcon",
    "ToolTipVisibleTime", "ToolDelayTime", "ToolTipStyle", "ToolTipTitle", "ToolTipDescription", "Alignment",
    "AutoFormatCurrency", "AutoFormatDate", "AutoSelect", "BackColor", "BackColorDisabled", "BackColorOver",
    "BorderColor", "BorderColorDisabled", "BorderColorOver", "DataField", "Decimals", "DecimalSimbol", "Enabled", "Font",
    "FontDisabled", "FontOver", "ForeColor", "ForeColorDisabled", "ForeColorOver", "FormatType", "FormatDate", "Mask",
    "MaskType", "MaxLength", "Multiline", "PasswordChar", "Required", "RequiredColor", "SelLength", "SelStart", "SelText",
    "Text", "TextCase", "Value", "AditionalTag1", "AditionalTag2", "AditionalTag3", "AditionalTag4",
    "CoinIntSingularText", "CoinIntPluralText", "CoinDecSingularText", "CoinDecPluralText", "NumberOnly",
    "CurrencyChar", "ButtonVisible", "ButtonEnabled", "ButtonCaption", "ButtonForeColor", "ButtonPictureAlignment",
    "ButtonFont", "ButtonPicture", "ButtonPictureOver", "ButtonPictureSize", "ButtonPictureSizeX",
    "ButtonPictureSizeY", "ButtonGradientColors", "ButtonHandPointer"};

// A bag with a value other than the default under every key.
com::Ref<com::PropertyBag> full_bag(bool ex) {
    // The flag is needed for ButtonGradientColors alone: the default is 0 for USTextBox and 1 for
    // USTextBoxEx, so each class is given the other number.
    auto bag = com::make_ref<com::PropertyBag>();
    // One font object is put under four keys: Font, FontDisabled, FontOver and ButtonFont.
    auto font = com::make_ref<com::Font>();
    font->Name("Arial");
    font->Size(12);
    // Four different colours in a picture of two by two, so that pixels in the wrong place or
    // swapped colour parts would show in the side file.
    const std::uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    auto pic = com::Picture::from_pixels(2, 2, pixels);
    // The map sorts its keys, so the bag is filled alphabetically, beginning with AditionalTag1. A
    // saved bag in the right order can therefore not have got that order from this one.
    std::map<std::string, vb::Variant> v = {
        {"Locked", true}, {"AllowNegativeNumber", false}, {"Theme", 1}, {"ToolTipCentered", true},
        {"ToolTipBackColor", 0x112233}, {"ToolTipForeColor", 0x445566}, {"ToolTipIcon", 2},
        {"ToolTipVisibleTime", 700}, {"ToolDelayTime", 80}, {"ToolTipStyle", 0}, {"ToolTipTitle", "Título"},
        {"ToolTipDescription", "Dica"}, {"Alignment", std::int16_t{2}}, {"AutoFormatCurrency", true},
        {"AutoFormatDate", false}, {"AutoSelect", false}, {"BackColor", 0xEEEEEE}, {"BackColorDisabled", 0xDDDDDD},
        {"BackColorOver", 0xCCCCCC}, {"BorderColor", 0x010203}, {"BorderColorDisabled", 0x040506},
        {"BorderColorOver", 0x070809}, {"DataField", "C_NOME"}, {"Decimals", std::int16_t{3}},
        {"DecimalSimbol", "."}, {"Enabled", false}, {"Font", font}, {"FontDisabled", font}, {"FontOver", font},
        {"ForeColor", 0x0A0B0C}, {"ForeColorDisabled", 0x0D0E0F}, {"ForeColorOver", 0x101112}, {"FormatType", 0},
        {"FormatDate", "dd/mm/yyyy"}, {"Mask", "##/##"}, {"MaskType", 1}, {"MaxLength", 5}, {"Multiline", false},
        {"PasswordChar", "*"}, {"Required", true}, {"RequiredColor", 0x123456}, {"SelLength", 0}, {"SelStart", 0},
        {"SelText", ""}, {"Text", "12/34"}, {"TextCase", 1}, {"Value", 7}, {"AditionalTag1", "t1"},
        {"AditionalTag2", "t2"}, {"AditionalTag3", "t3"}, {"AditionalTag4", "t4"}, {"CoinIntSingularText", "dólar"},
        {"CoinIntPluralText", "dólares"}, {"CoinDecSingularText", "centavo de dólar"},
        {"CoinDecPluralText", "centavos de dólar"}, {"NumberOnly", true}, {"CurrencyChar", "US$"},
        {"ButtonVisible", true}, {"ButtonEnabled", false}, {"ButtonCaption", "Abrir"}, {"ButtonForeColor", 0x202020},
        {"ButtonPictureAlignment", 3}, {"ButtonFont", font}, {"ButtonPicture", pic}, {"ButtonPictureOver", pic},
        {"ButtonPictureSize", 3}, {"ButtonPictureSizeX", 20}, {"ButtonPictureSizeY", 24},
        {"ButtonGradientColors", ex ? 0 : 1}, {"ButtonHandPointer", false}};
    for (auto& [k, val] : v) bag->put(k, val);
    return bag;
}

// Gives the keys in the sequence in which the bag lists its entries, which is what lets the tests
// compare the order of writing and not just the set of keys.
std::vector<std::string> keys_of(const com::PropertyBag& bag) {
    std::vector<std::string> keys;
    for (auto& [k, v] : bag.entries()) keys.push_back(k);
    return keys;
}

// Offers the two ways a box comes to life: add places a new one, which runs the starting values
// and the theme, and load makes one from a bag. The tests depend on the difference, as the two
// leave different border colours and picture sizes.
class Persistence : public TextBoxForm {
protected:
    template <class T>
    T& add(const char* name) {
        // A temporary T is made only to ask for its class name. The cast is not checked at run
        // time; it holds because the control was created under the name of that same T.
        auto& c = static_cast<T&>(form->controls().Add(T().class_name(), name));
        return c;
    }
    template <class T>
    T& load(const char* name, com::PropertyBag& bag) {
        // The bag has to outlive this call only, and the cast rests on the class name as in add.
        return static_cast<T&>(form->controls().load(T().class_name(), name, -1, nullptr, bag));
    }
};

// Covers the starting values of both classes and the two that differ from the stored defaults.
TEST_F(Persistence, ANewControlStartsWithItsDefaultsAndSavesOnlyWhatDiffers) {
    for (bool ex : {false, true}) {
        USTextBoxBase& c = ex ? static_cast<USTextBoxBase&>(add<USTextBoxEx>("txtNovoEx"))
                              : static_cast<USTextBoxBase&>(add<USTextBox>("txtNovo"));
        EXPECT_EQ(c.Text(), "");
        EXPECT_EQ(c.Theme(), pelisk::ENUM_THEME::Windows_8);
        // This is the theme's border colour and not the table's 0xF2CEB3, which shows that the
        // theme was applied after the starting values.
        EXPECT_EQ(c.BorderColor(), 0xDBC9BAu);
        EXPECT_EQ(c.ButtonPictureSize(), pelisk::ENUM_PICTURE_SIZES::Picture_16x16);
        EXPECT_EQ(static_cast<int>(c.ButtonGradientColors()), ex ? 1 : 0);
        EXPECT_EQ(c.CoinIntPluralText(), "reais");
        EXPECT_EQ(c.MaxLength(), 255);
        com::PropertyBag bag;
        c.UserControl_WriteProperties(bag);
        // Two keys are expected although nobody has set anything: the theme changed BorderColor,
        // and ButtonPictureSize starts as 16x16 against a stored default of Picture_Normal. They
        // appear in the order of writing.
        EXPECT_EQ(keys_of(bag), (std::vector<std::string>{"BorderColor", "ButtonPictureSize"})) << ex;
    }
}

// Both boxes holding a value other than the default under every key, saved with their form:
// the form and its side file (the pictures) byte for byte as kept.
TEST_F(Persistence, ASavedFormKeepsItsBytes) {
    // The temporary reference returned by full_bag lives until the end of the statement, which is
    // long enough for the load.
    load<USTextBox>("txtCheio", *full_bag(false));
    load<USTextBoxEx>("txtCheioEx", *full_bag(true));
    const std::string path = (dir_ / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, "pelisk2012/textinput/testdata/USTextBox_saved.form");
    // The pictures go to a second file beside the form, so comparing the form alone would not
    // notice a change in them.
    form_testing::expect_same_file(vb::side_file_path(path), "pelisk2012/textinput/testdata/USTextBox_saved.formx");
}

// Takes the table itself as the list of what to check, so a row added to it is covered without a
// change here.
TEST_F(Persistence, EveryStoredKeyRoundTrips) {
    // Both boxes of a pair are loaded from an empty bag, so they begin with the stored defaults
    // and not with the values of a newly placed box.
    com::PropertyBag empty;
    // The helpers know nothing of the control's event methods, so saving and loading are handed to
    // them as functions.
    auto write = [](USTextBoxBase& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); };
    auto read = [](USTextBoxBase& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); };
    // The selection follows the text.
    const std::map<std::string, vb::Variant> chosen = {
        {"SelLength", vb::Variant::missing()}, {"SelStart", vb::Variant::missing()}, {"SelText", vb::Variant::missing()}};
    USTextBoxBase& a = load<USTextBox>("txtIda", empty);
    USTextBoxBase& b = load<USTextBox>("txtVolta", empty);
    com::testing::expect_round_trip<USTextBoxBase>(USTextBoxBase::properties(), a, b, write, read, chosen);
    // USTextBoxEx needs a pair of its own, since it has another gradient default and does not
    // store ButtonVisible.
    USTextBoxBase& c = load<USTextBoxEx>("txtIdaEx", empty);
    USTextBoxBase& d = load<USTextBoxEx>("txtVoltaEx", empty);
    com::testing::expect_round_trip<USTextBoxBase>(USTextBoxBase::properties(), c, d, write, read, chosen);
    // This box is placed and not loaded, so the two keys in which a new box differs from its
    // stored defaults have to be named as exceptions.
    USTextBoxBase& fresh = add<USTextBoxEx>("txtNovoEx");
    com::testing::expect_defaults_not_written<USTextBoxBase>(USTextBoxBase::properties(), fresh, write,
                                                             {"BorderColor", "ButtonPictureSize"});
}

// The C++ setters that are their rows' store, notify and lay the box out as the late-bound
// lets do.
TEST_F(Persistence, SettersFollowTheirRows) {
    com::PropertyBag empty;
    using com::testing::setter;
    using T = USTextBoxBase;
    // None of the rows listed here uses let_by. Where a row does, the late-bound assignment names
    // the setter itself, and there would be no second path to compare it with. Font and FontOver
    // do reach their setters, but by way of font_of. The map at the end chooses the values for the
    // two fonts and for TextCase.
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), load<USTextBox>("txtSetters", empty),
        {setter<T>("Theme", &T::Theme), setter<T>("AllowNegativeNumber", &T::AllowNegativeNumber),
         setter<T>("ButtonHandPointer", &T::ButtonHandPointer), setter<T>("ButtonCaption", &T::ButtonCaption),
         setter<T>("ButtonForeColor", &T::ButtonForeColor), setter<T>("ButtonPictureSize", &T::ButtonPictureSize),
         setter<T>("TextCase", &T::TextCase), setter<T>("AutoFormatCurrency", &T::AutoFormatCurrency),
         setter<T>("AutoFormatDate", &T::AutoFormatDate), setter<T>("AutoSelect", &T::AutoSelect),
         setter<T>("BackColor", &T::BackColor), setter<T>("BorderColorOver", &T::BorderColorOver),
         setter<T>("Enabled", &T::Enabled), setter<T>("Font", &T::Font), setter<T>("FontOver", &T::FontOver),
         setter<T>("ForeColor", &T::ForeColor), setter<T>("MaskType", &T::MaskType),
         setter<T>("Required", &T::Required), setter<T>("RequiredColor", &T::RequiredColor),
         setter<T>("ToolTipBackColor", &T::ToolTipBackColor), setter<T>("ToolTipForeColor", &T::ToolTipForeColor),
         setter<T>("ToolTipIcon", &T::ToolTipIcon), setter<T>("ToolTipCentered", &T::ToolTipCentered),
         setter<T>("ToolTipVisibleTime", &T::ToolTipVisibleTime), setter<T>("ToolDelayTime", &T::ToolDelayTime),
         setter<T>("ToolTipStyle", &T::ToolTipStyle), setter<T>("ToolTipTitle", &T::ToolTipTitle),
         setter<T>("ToolTipDescription", &T::ToolTipDescription)},
        {{"Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25))},
         {"FontOver", vb::Variant(com::make_ref<com::Font>("Arial", 9.75))},
         {"TextCase", 1}});
}

// The counterpart of the test for a new control: the same properties, with the values a form
// without any keys must give.
TEST_F(Persistence, AnEmptyBagGivesEveryDefault) {
    com::PropertyBag empty;
    auto& c = load<USTextBox>("txtVazio", empty);
    EXPECT_EQ(c.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(c.BorderColor(), 0xF2CEB3u);  // the theme is not applied again
    EXPECT_EQ(c.MaxLength(), 255);
    // A newly placed box has Picture_16x16 here. Forms that do not hold the key depend on getting
    // Picture_Normal.
    EXPECT_EQ(c.ButtonPictureSize(), pelisk::ENUM_PICTURE_SIZES::Picture_Normal);
    EXPECT_EQ(c.ButtonGradientColors(), pelisk::ENUM_GRADIENT_COLORS::Two_Colors);
    EXPECT_EQ(c.Text(), "");
    EXPECT_TRUE(c.AutoSelect());
    EXPECT_TRUE(c.Enabled());
    auto& e = load<USTextBoxEx>("txtVazioEx", empty);
    // The same empty bag gives another gradient, because this default is taken from the class of
    // the box.
    EXPECT_EQ(e.ButtonGradientColors(), pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    com::PropertyBag out;
    c.UserControl_WriteProperties(out);
    // Loading and saving again must not add keys. The check also makes sure that the bag is still
    // empty when the second box writes into it.
    EXPECT_TRUE(out.entries().empty());
    e.UserControl_WriteProperties(out);
    EXPECT_TRUE(out.entries().empty());
}

// Loads a full bag, saves it into another and compares first the order of the keys and then each
// value, for both classes.
TEST_F(Persistence, AFullBagRoundTripsInItsOrder) {
    for (bool ex : {false, true}) {
        auto bag = full_bag(ex);
        USTextBoxBase& c = ex ? static_cast<USTextBoxBase&>(load<USTextBoxEx>("txtCheioEx", *bag))
                              : static_cast<USTextBoxBase&>(load<USTextBox>("txtCheio", *bag));
        EXPECT_EQ(c.Mask(), "##/##");
        EXPECT_EQ(c.Text(), "12/34");
        // The stored number is kept as it came. It has no link to the text 12/34, whereas Value()
        // is worked out from the text when a caller asks.
        EXPECT_EQ(c.persisted_value(), 7);
        EXPECT_FALSE(c.Enabled());
        EXPECT_EQ(c.look(), -1);
        EXPECT_EQ(c.Font()->Name(), "Arial");
        com::PropertyBag out;
        c.UserControl_WriteProperties(out);
        std::vector<std::string> expected;
        for (const std::string& k : write_order) {
            // Multiline, SelLength and SelStart carry their default values in the full bag, so
            // they are not written back. Of the 70 keys, 65 remain for USTextBox and, without
            // ButtonVisible, 64 for USTextBoxEx.
            if (k == "Multiline" || k == "SelLength" || k == "SelStart" || k == "SelText" || k == "FormatType") continue;
            if (ex && k == "ButtonVisible") continue;
            expected.push_back(k);
        }
        std::vector<std::string> got = keys_of(out);
        EXPECT_EQ(got, expected) << ex;
        // Runs to the length of the longer list, so that a key too many or too few at the end is
        // found as well. The index is checked against both lengths before either list is read.
        for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i)
            if (i >= got.size() || i >= expected.size() || got[i] != expected[i]) {
                // A dash stands for the list that has already ended.
                ADD_FAILURE() << "first difference at " << i << ": " << (i < got.size() ? got[i] : "-") << " / "
                              << (i < expected.size() ? expected[i] : "-");
                // One key left out shifts the rest, so further differences would only repeat the
                // first.
                break;
            }
        // Each written value is looked up by its key in the bag the box was loaded from, so the
        // different order of the two bags does not matter.
        for (auto& [k, v] : out.entries())
            EXPECT_TRUE(com::property_values_equal(v, bag->ReadProperty(k))) << k << " " << ex;
    }
}

// A form may hold this key for a USTextBoxEx. Loading must accept it without an error, create no
// side button and not write the key back.
TEST_F(Persistence, TheExIgnoresAStoredButtonVisible) {
    com::PropertyBag bag;
    bag.put("ButtonVisible", true);
    auto& e = load<USTextBoxEx>("txtSemBotao", bag);
    com::PropertyBag out;
    e.UserControl_WriteProperties(out);
    EXPECT_FALSE(out.contains("ButtonVisible"));
    // The stored true has no effect on the control either: there is no button object at all.
    EXPECT_EQ(e.side_button(), nullptr);
}

// These six rows default to true. Since a value equal to the default is left out, false has to be
// written in full; if it were dropped, the next load would bring back true.
TEST_F(Persistence, TrueDefaultsSurviveAsFalse) {
    com::PropertyBag bag;
    for (const char* k : {"AllowNegativeNumber", "AutoFormatDate", "AutoSelect", "Enabled", "ButtonEnabled", "ButtonHandPointer"})
        bag.put(k, false);
    auto& c = load<USTextBox>("txtFalsos", bag);
    com::PropertyBag out;
    c.UserControl_WriteProperties(out);
    // Only the six changed keys may appear. BorderColor and ButtonPictureSize are not among them,
    // because this box was loaded and not newly placed.
    EXPECT_EQ(keys_of(out), (std::vector<std::string>{"AllowNegativeNumber", "AutoFormatDate", "AutoSelect", "Enabled",
                                                      "ButtonEnabled", "ButtonHandPointer"}));
}

TEST_F(Persistence, ABadValueEndsTheReadAtItsKey) {
    com::PropertyBag bag;
    // The word cannot be turned into the number of a theme. Theme is the third key in the order of
    // reading and ToolTipTitle comes later, so the error is raised before the title's turn.
    bag.put("Theme", "azul");
    bag.put("ToolTipTitle", "nunca lido");
    // The error is not caught on the way and passes through the loading of the control to the
    // caller.
    EXPECT_THROW(load<USTextBox>("txtRuim", bag), vb::Error);
}

// Checks the names under which changes are reported, and that a change of theme also reports the
// colours it sets.
TEST_F(Persistence, ChangesAreNamedToTheContainer) {
    auto& c = add<USTextBoxEx>("txtAvisos");
    c.DataField("C_X");
    c.Theme(pelisk::ENUM_THEME::Office_Silver);
    // The setter reports this property with a small f, unlike the key and the published name. The
    // lookup minds the case, so the next check proves that the other spelling is not reported too.
    EXPECT_TRUE(c.changed_properties().count("Datafield"));
    EXPECT_FALSE(c.changed_properties().count("DataField"));
    EXPECT_TRUE(c.changed_properties().count("Theme"));
    // Only the theme was assigned; its border colour is reported as a change of its own.
    EXPECT_TRUE(c.changed_properties().count("BorderColor"));
    // The number is 0xBEBEBE, with the same amount, 190, in each of the three colour parts.
    EXPECT_EQ(c.BorderColor(), 12500670u);
    // Assigns the theme by its bare number and expects the border colour to stay as Office_Silver
    // left it.
    c.Theme(static_cast<pelisk::ENUM_THEME>(3));
    EXPECT_EQ(c.BorderColor(), 12500670u);
}

// ---- dispatch tables ---------------------------------------------------------------------------

struct Ids {
    // The name as a late-bound caller would write it. It also decides whether the member belongs
    // to the button group.
    const char* name;
    // Text has 0 in both columns as a real identifier, so the test has to tell it apart from an
    // absent member by its name.
    com::DispId tb, ex;  // ex 0: USTextBoxEx has no such member
};

// The sequence counts as much as the numbers, because the test derives the expected member order
// of both classes from it. The methods with identifiers from 0x60030000 on are 16 lower in
// USTextBoxEx, for example DestroyToolTip with 0x74 and 0x64.
const Ids dispids[] = {
    {"Theme", 0x68030055, 0x68030048}, {"AllowNegativeNumber", 0x68030054, 0x68030047},
    {"ToolTipBackColor", 0x68030053, 0x68030046}, {"ToolTipForeColor", 0x68030052, 0x68030045},
    {"ToolTipIcon", 0x68030051, 0x68030044}, {"ToolTipCentered", 0x68030050, 0x68030043},
    {"ToolTipVisibleTime", 0x6803004F, 0x68030042}, {"ToolDelayTime", 0x6803004E, 0x68030041},
    {"ToolTipStyle", 0x6803004D, 0x68030040}, {"ToolTipTitle", 0x6803004C, 0x6803003F},
    {"ToolTipDescription", 0x6803004B, 0x6803003E}, {"ButtonVisible", 0x6803004A, 0},
    {"ButtonHandPointer", 0x68030049, 0x68030081}, {"ButtonEnabled", 0x68030048, 0x68030080},
    {"ButtonCaption", 0x68030047, 0x6803007F}, {"ButtonForeColor", 0x68030046, 0x6803007E},
    {"ButtonPictureAlignment", 0x68030045, 0x6803007D}, {"ButtonFont", 0x68030044, 0x6803007C},
    {"ButtonPicture", 0x68030043, 0x6803007B}, {"ButtonPictureOver", 0x68030042, 0x6803007A},
    {"ButtonPictureSize", 0x68030041, 0x68030079}, {"ButtonPictureSizeX", 0x68030040, 0x68030078},
    {"ButtonPictureSizeY", 0x6803003F, 0x68030077}, {"ButtonGradientColors", 0x6803003E, 0x68030076},
    {"CurrencyChar", 0x6803003D, 0x6803003D}, {"TextCase", 0x6803003C, 0x6803003C},
    {"NumberOnly", 0x6803003B, 0x6803003B}, {"CoinIntSingularText", 0x6803003A, 0x6803003A},
    {"CoinIntPluralText", 0x68030039, 0x68030039}, {"CoinDecSingularText", 0x68030038, 0x68030038},
    {"CoinDecPluralText", 0x68030037, 0x68030037}, {"AditionalTag1", 0x68030036, 0x68030036},
    {"AditionalTag2", 0x68030035, 0x68030035}, {"AditionalTag3", 0x68030034, 0x68030034},
    {"AditionalTag4", 0x68030033, 0x68030033}, {"Alignment", 0x68030032, 0x68030032},
    {"AutoFormatCurrency", 0x68030031, 0x68030031}, {"DecimalSimbol", 0x68030030, 0x68030030},
    {"AutoFormatDate", 0x6803002F, 0x6803002F}, {"AutoSelect", 0x6803002E, 0x6803002E},
    {"BackColor", 0x6803002D, 0x6803002D}, {"BackColorDisabled", 0x6803002C, 0x6803002C},
    {"BackColorOver", 0x6803002B, 0x6803002B}, {"BorderColor", 0x6803002A, 0x6803002A},
    {"BorderColorDisabled", 0x68030029, 0x68030029}, {"BorderColorOver", 0x68030028, 0x68030028},
    {"DataField", 0x68030027, 0x68030027}, {"Decimals", 0x68030026, 0x68030026}, {"Enabled", 0x68030025, 0x68030025},
    {"Font", 0x68030024, 0x68030024}, {"FontDisabled", 0x68030023, 0x68030023}, {"FontOver", 0x68030022, 0x68030022},
    {"ForeColor", 0x68030021, 0x68030021}, {"ForeColorDisabled", 0x68030020, 0x68030020},
    {"ForeColorOver", 0x6803001F, 0x6803001F}, {"FormatType", 0x6803001E, 0x6803001E},
    {"FormatDate", 0x6803001D, 0x6803001D}, {"Locked", 0x6803001C, 0x6803001C}, {"Mask", 0x6803001B, 0x6803001B},
    {"MaskType", 0x6803001A, 0x6803001A}, {"MaxLength", 0x68030019, 0x68030019}, {"Multiline", 0x68030018, 0x68030018},
    {"PasswordChar", 0x68030017, 0x68030017}, {"Required", 0x68030016, 0x68030016},
    {"RequiredColor", 0x68030015, 0x68030015}, {"SelLength", 0x68030014, 0x68030014},
    {"SelStart", 0x68030013, 0x68030013}, {"SelText", 0x68030012, 0x68030012}, {"Text", 0, 0},
    {"Value", 0x68030011, 0x68030011}, {"DestroyToolTip", 0x60030074, 0x60030064},
    {"CreateToolTip", 0x60030075, 0x60030065}, {"TextCdbl", 0x68030010, 0x68030010},
    {"TextTrim", 0x6803000F, 0x6803000F}, {"TextLen", 0x6803000E, 0x6803000E}, {"TextLenEx", 0x6803000D, 0x6803000D},
    {"TextUCase", 0x6803000C, 0x6803000C}, {"TextLCase", 0x6803000B, 0x6803000B}, {"TextSplit", 0x6803000A, 0x6803000A},
    {"TextField", 0x68030009, 0x68030009}, {"TextNoMask", 0x68030008, 0x68030008}, {"TextDate", 0x68030007, 0x68030007},
    {"AppendTextFile", 0x6003007B, 0x6003006B}, {"SaveTextFile", 0x6003007C, 0x6003006C},
    {"IsValidEmail", 0x68030006, 0x68030006}, {"IsValidDate", 0x68030005, 0x68030005},
    {"NumberUncoded", 0x68030004, 0x68030004}, {"NumbersOf", 0x68030003, 0x68030003},
    {"ReturnNumbersOnly", 0x68030002, 0x68030002}, {"LinesOf", 0x68030001, 0x68030001},
    {"AutoCompleteEx", 0x6003007D, 0x6003006D}, {"InitializeAutoComplete", 0x6003007E, 0x6003006E},
    {"FinalizeAutoComplete", 0x6003007F, 0x6003006F}, {"LoadTextFile", 0x60030080, 0x60030070},
    {"hWnd", 0x68030000, 0x68030000}, {"ClearControl", 0x60030085, 0x60030075},
};

// The interface's own members in their order (the extender's come after them).
std::vector<std::string> own_member_order(const com::DispatchTable& t) {
    std::vector<std::string> names;
    for (const com::Member& m : t.members()) {
        // The extender's members have the top bit of their identifier set. The first of them ends
        // the walk, which relies on the interface's own members standing in front.
        if ((m.dispid & 0x80000000) != 0) break;
        // A property that can be both read and assigned may fill several entries in a row under
        // one name; they count once. Only neighbours are merged, so a name that came back further
        // on would show up as a second one.
        if (names.empty() || names.back() != m.name) names.push_back(m.name);
    }
    return names;
}

// One pass over the list checks the identifiers and collects the expected order for each class.
// After that a few calls by name and by number show that the tables lead to the real members.
TEST_F(Persistence, DispatchTablesMemberByMember) {
    auto& c = box<USTextBox>("txtArquivo");
    auto& e = box("txtNome");
    const com::DispatchTable& tt = *c.dispatch_table();
    const com::DispatchTable& te = *e.dispatch_table();
    EXPECT_EQ(tt.clsid(), com::Guid::of("{A5FBC694-BE89-4B4A-BEDD-A40B141781B1}"));
    EXPECT_EQ(te.iid(), com::Guid::of("{7D42E6F4-1BCF-4420-B4D5-59566ECD6EC7}"));
    EXPECT_EQ(te.events_iid(), com::Guid::of("{A4ECD53B-AD51-49F1-8A23-FC9B819A3574}"));
    std::vector<std::string> tb_order, ex_order, ex_buttons;
    for (const Ids& m : dispids) {
        EXPECT_EQ(tt.id_of(m.name), m.tb) << m.name;
        // A zero means that USTextBoxEx must not know the name at all, except for Text, where zero
        // is its true identifier.
        if (m.ex == 0 && std::string(m.name) != "Text") {
            EXPECT_EQ(te.find(m.name, com::call_or_get), nullptr) << m.name;
        } else {
            EXPECT_EQ(te.id_of(m.name), m.ex) << m.name;
        }
        tb_order.push_back(m.name);
        std::string n = m.name;
        // ButtonVisible belongs to USTextBox only. It has already been added to that order above
        // and must stay out of both lists for the other class.
        if (n == "ButtonVisible") continue;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the name begins with Button.
        if (n.rfind("Button", 0) == 0) ex_buttons.push_back(n);
        else ex_order.push_back(n);
    }
    // In USTextBoxEx the button members follow all the others, so its expected order ends with
    // them, from ButtonHandPointer to ButtonGradientColors.
    ex_order.insert(ex_order.end(), ex_buttons.begin(), ex_buttons.end());
    EXPECT_EQ(own_member_order(tt), tb_order);
    EXPECT_EQ(own_member_order(te), ex_order);
    // Late-bound calls reach the members.
    com::let_property(e, "Text", vb::Variant("abc"));
    // The method works on the text assigned by name just before, so this also proves that the
    // assignment arrived.
    EXPECT_EQ(com::call(e, "TextUCase").to_string(), "ABC");
    // Splitting abc at b leaves two pieces, a and c. Their collection counts from zero, so item 0
    // is a.
    com::Args split{vb::Variant("b")};
    vb::Variant pieces = com::invoke(e, "TextSplit", com::call_or_get, split);
    EXPECT_EQ(com::call(com::object_of(pieces), "Count").to_int32(), 2);
    EXPECT_EQ(com::call(com::object_of(pieces), "Item", {vb::Variant(0)}).to_string(), "a");
    com::Args none;
    // Here the member is reached by its number alone. The handle is compared as a signed 32-bit
    // value, the form in which the call returns it.
    EXPECT_EQ(com::invoke(e, 0x68030000, com::call_or_get, none).to_int32(), static_cast<std::int32_t>(e.hWnd().id));
}

// Checks that handlers connected by number are called by the matching C++ event, and that they can
// change its argument.
TEST_F(Persistence, EventsByDispatchIdentifier) {
    auto& c = box<USTextBox>("txtArquivo");
    auto& e = box("txtNome");
    std::vector<std::string> seen;
    // Number 2 is ButtonClick in USTextBox but Click in USTextBoxEx. The connections are put into
    // links so that they are kept beyond this statement.
    links.emplace_back(c.connect_event(2, [&](com::Args&) { seen.push_back("USTextBox 2"); }));
    links.emplace_back(e.connect_event(2, [&](com::Args&) { seen.push_back("USTextBoxEx 2"); }));
    // The handler first notes the key it was given and then puts another in its place, as a form
    // does to change what is typed.
    links.emplace_back(e.connect_event(6, [&](com::Args& a) {
        seen.push_back("KeyPress " + a[0].to_string());
        a[0] = vb::Variant(std::int16_t{'Z'});
    }));
    c.ButtonClick.raise();
    e.Click.raise();
    // The event takes the key by reference, so it has to be a variable. The letter a arrives as
    // 97, and the handler's Z is found in the variable afterwards.
    std::int16_t k = 'a';
    e.KeyPress.raise(k);
    EXPECT_EQ(seen, (std::vector<std::string>{"USTextBox 2", "USTextBoxEx 2", "KeyPress 97"}));
    EXPECT_EQ(k, 'Z');
    // USTextBox has ten events, but USTextBoxEx has none with the number 10, and connecting to it
    // has to raise an error.
    EXPECT_THROW(e.connect_event(10, [](com::Args&) {}), vb::Error);
    EXPECT_EQ(c.event_table().size(), 10u);
    // The table counts from zero and the identifiers from one, so event 2 stands at index 1.
    EXPECT_EQ(e.event_table()[1].name, std::string("Click"));
}

}  // namespace
