/*
 * Shows a form with one panel on it before each test, then checks the panel from outside: the
 * pixels of its gradient canvas, the places of its constituent controls, its stored properties and
 * the number of PictureChanged events. The fixture keeps the form, a plain pointer to the panel
 * and the event counter `changed`, which tests set back to 0 where they start counting anew.
 * Gradient rows are compared with a second computation in the fixture. The last tests hand the
 * property table to shared helpers that check storing and setting.
 */
#include "pelisk2012/smallcontrols/USPictureLCD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"

namespace {

using pelisk::USPictureLCD;

// A panel 300 x 57 pixels, Windows 8 colours.
const char* panel_form = R"(PeliskForm 1
Begin Form FPainel
    BorderStyle = 0
    ScaleMode = 3
    ClientWidth = 6000
    ClientHeight = 3000
    Begin USPictureLCD lcdTopo
        Left = 0
        Top = 0
        Width = 300
        Height = 57
        CaptionTitle = "Contas"
        CaptionDescription = "Suas contas e saldos"
    End
End
)";

// PNG bytes of a w x h image in one opaque colour (0xRRGGBB).
std::vector<std::uint8_t> png_of(int w, int h, std::uint32_t rgb) {
    auto dib = vb::make_ref<pelisk::c32bppDIB>();
    // EXPECT and not ASSERT: a fatal gtest assertion leaves with a bare return, which a function
    // that returns a value cannot use.
    EXPECT_TRUE(dib->InitializeDIB(w, h));
    auto* px = reinterpret_cast<std::uint32_t*>(dib->BitsPointer());
    // The top byte is alpha, 0xFF for opaque, so `rgb` must leave that byte zero.
    for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | rgb;
    dib->Alpha(pelisk::ENUM_ALPHA_TYPE::Alpha_None);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(SaveToStream_PNG(*dib, bytes));
    return bytes;
}

class PictureLCDTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USPictureLCD::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        form = show(panel_form);
        // The cast is unchecked; it holds because panel_form declares lcdTopo as a USPictureLCD.
        lcd = &static_cast<USPictureLCD&>(form->controls().Item("lcdTopo"));
        // Connected once the form is up, so `changed` leaves out anything raised while the form
        // was loading.
        lcd->PictureChanged.connect([this] { ++changed; });
    }
    // Column 0 can stand for the whole row because the gradient changes only from top to bottom.
    // GetPixel gives red in the low byte, the same order as the colour properties.
    std::uint32_t row(int y) { return win::GetPixel(lcd->canvas().hDc(), 0, y); }
    // The colour the gradient gives row y as an independent computation sees it.
    static std::uint32_t expected_row(std::uint32_t c1, std::uint32_t c2, int height, int y) {
        auto ch = [](std::uint32_t c, int s) { return static_cast<int>((c >> s) & 0xFF); };
        // nearbyint rounds halves to the even neighbour in the default rounding mode: 126.5 gives
        // 126 and 127.5 gives 128.
        auto even = [](double v) { return static_cast<int>(std::nearbyint(v)); };
        // The row where the middle colour lies, counted on the last row's index: height 57 gives
        // 50 * 56 / 100 = 28. Height 1 gives 0, which the next line turns into 1 so that y / p
        // stays defined.
        const float p0 = 50.0f * static_cast<float>(height - 1) / 100.0f;
        const float p = p0 == 0 ? 1.0f : p0;
        std::uint32_t out = 0;
        for (int s : {0, 8, 16}) {
            // The middle colour is rounded before the two halves are worked out, so both halves
            // start from or end at a whole number. 0x30 and 0xD0 (48 and 208) have the middle 128.
            const int a = ch(c1, s), b = ch(c2, s), m = even(a + (b - a) * 0.5);
            int v;
            // The lower half divides by height - p, not by the last row's index. With 48, 128 and
            // 208 at height 57, row 14 gives 48 + 14/28 * 80 = 88, and row 42 gives 128 + 14/29 *
            // 80 = 166.6, so 167.
            if (p >= y) v = even(a + double(float(y) / p) * (m - a));
            else v = even(m + double((float(y) - p) / (float(height) - p)) * (b - m));
            out |= static_cast<std::uint32_t>(v) << s;
        }
        return out;
    }
    com::Ref<vb::Form> form;
    // Points into `form`, which must stay alive as long as this pointer is used.
    USPictureLCD* lcd = nullptr;
    int changed = 0;
};

// Checks the default colours at the top, middle and bottom, then every row with two colours far
// enough apart for a rounding slip to show.
TEST_F(PictureLCDTest, GradientRowsOfA57PixelPanel) {
    // Fatal on purpose: the rows named below are worked out for a height of 57 only.
    ASSERT_EQ(lcd->ScaleHeight(), 57);
    EXPECT_EQ(row(0), 0xF9F9F9u);
    EXPECT_EQ(row(28), 0xFCFCFCu);  // the middle colour
    // Works out to 252 + 28/29 * 3 = 254.9, rounded to 255, so the last row does reach the bottom
    // colour.
    EXPECT_EQ(row(56), expected_row(0xF9F9F9, 0xFFFFFF, 57, 56));
    lcd->GradientColor1(0x102030);
    lcd->GradientColor2(0xF0E0D0);
    for (int y = 0; y < 57; ++y) EXPECT_EQ(row(y), expected_row(0x102030, 0xF0E0D0, 57, y)) << "row " << y;
    // The canvas shows on the control itself.
    EXPECT_EQ(win::GetPixel(lcd->hDC(), 150, 10), row(10));
}

TEST_F(PictureLCDTest, TinyHeightsAndSystemColours) {
    lcd->GradientColor1(0x8000000F);  // painted as its plain bytes: red 15, green 1, blue 1
    EXPECT_EQ(row(0), 0x01010Fu);
    lcd->GradientColor1(0x000000);
    lcd->GradientColor2(0xFEFEFE);
    lcd->Move(0, 0, 300, 1);
    // P of 0 becomes 1: row 0 the top colour, row 1 the middle one.
    EXPECT_EQ(row(0), 0x000000u);
    // Row 1 lies outside a panel one pixel high but is still painted on the canvas; the middle of
    // 0x00 and 0xFE is 0x7F.
    EXPECT_EQ(row(1), 0x7F7F7Fu);
    lcd->Move(0, 0, 300, 0);
    // Height 0: one row, the bottom colour (P = −0.5); the labels count with 855.
    EXPECT_EQ(row(0), 0xFEFEFEu);
    EXPECT_EQ(lcd->caption_label(0)->Height(), 855 - 9 - 12);
}

// The label widths are what remains right of their left edges (72 and 96) less a margin of 16, so
// 312 and 288 at width 400. The line sits two pixels above the bottom edge, at 78 for height 80.
TEST_F(PictureLCDTest, ResizeLaysOutLabelsAndLine) {
    lcd->Move(0, 0, 400, 80);
    EXPECT_EQ(lcd->caption_label(0)->Width(), 400 - 72 - 16);
    EXPECT_EQ(lcd->caption_label(0)->Height(), 80 - 9 - 12);
    EXPECT_EQ(lcd->caption_label(1)->Width(), 400 - 96 - 16);
    EXPECT_EQ(lcd->line()->Y1(), 78);
    EXPECT_EQ(lcd->line()->X2(), 400);
    // Too narrow for the description: it keeps its size.
    const float before = lcd->caption_label(1)->Width();
    // 100 - 96 - 16 is -12, a width no label can take, so the description is left as the previous
    // resize set it.
    lcd->Move(0, 0, 100, 80);
    EXPECT_EQ(lcd->caption_label(1)->Width(), before);
}

// Each theme must set four colours and repaint at once; row 0 of the canvas proves the repaint.
TEST_F(PictureLCDTest, ThemePresets) {
    struct Case {
        std::int32_t theme;
        std::uint32_t title, description, g1, g2;
    } cases[] = {
        {0, 0xB75F31, 0xB75F31, 0xFDEEE3, 0xF7DECA},
        {1, 0x000000, 0x917069, 0xF8F4F1, 0xE7DCD6},
        {2, 0x3B3B3B, 0xB75F31, 0xF9F9F9, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        lcd->Theme(c.theme);
        EXPECT_EQ(lcd->TitleForeColor(), c.title);
        EXPECT_EQ(lcd->DescriptionForeColor(), c.description);
        EXPECT_EQ(lcd->GradientColor1(), c.g1);
        EXPECT_EQ(lcd->GradientColor2(), c.g2);
        EXPECT_EQ(row(0), c.g1);
    }
    // Theme 2 was the last case of the loop, so its colours are the ones that must still be there
    // afterwards.
    lcd->Theme(3);  // stored, nothing else
    EXPECT_EQ(static_cast<int>(lcd->Theme()), 3);
    EXPECT_EQ(lcd->GradientColor1(), 0xF9F9F9u);
    // Both the theme and a colour it set count as changed, so a container learns of each of them.
    EXPECT_TRUE(lcd->changed_properties().count("Theme"));
    EXPECT_TRUE(lcd->changed_properties().count("GradientColor1"));
}

// Values below 1 become 1 and values above 2 become 2. Exactly one picture is visible afterwards,
// at index ActivePicture - 1.
TEST_F(PictureLCDTest, ActivePictureIsBoundedAndShows) {
    struct Case {
        std::int16_t set, back;
        bool first_visible;
    } cases[] = {{0, 1, true}, {5, 2, false}, {1, 1, true}, {2, 2, false}};
    for (const Case& c : cases) {
        changed = 0;
        lcd->ActivePicture(c.set);
        EXPECT_EQ(lcd->ActivePicture(), c.back);
        EXPECT_EQ(lcd->picture(0)->Visible(), c.first_visible);
        EXPECT_EQ(lcd->picture(1)->Visible(), !c.first_visible);
        // One event for each assignment, even when the value stays the same: the first case sets
        // 0, which becomes the 1 already in force.
        EXPECT_EQ(changed, 1);
    }
    lcd->PictureLeft(30);
    lcd->PictureTop(4);
    // The second picture is the one shown after the last case, and it follows PictureLeft and
    // PictureTop.
    EXPECT_EQ(lcd->picture(1)->Left(), 30);
    EXPECT_EQ(lcd->picture(1)->Top(), 4);
}

TEST_F(PictureLCDTest, LoadingHonoursThePictureArgument) {
    auto file = std::filesystem::temp_directory_path() / "lcd_picture.png";
    {
        auto bytes = png_of(8, 8, 0x336699);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::string name = file.string();
    // Passed by reference and written by the load, so they are set back to 0 before the next load
    // that is meant to start afresh.
    std::int32_t w = 0, h = 0, d = 0;
    // 2 loads the second picture although the first is shown.
    ASSERT_EQ(lcd->ActivePicture(), 1);
    EXPECT_TRUE(lcd->LoadImage_FromFile(2, name, w, h, d));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(lcd->Picture32Dib(0).empty());
    EXPECT_FALSE(lcd->Picture32Dib(1).empty());
    EXPECT_TRUE(lcd->picture(0)->Visible());  // loading shows or hides nothing
    EXPECT_GE(w, 1);  // the image control's wanted sizes come back
    // Any other value follows ActivePicture.
    auto bytes = png_of(4, 4, 0x00FF00);
    w = h = d = 0;
    // ActivePicture is still 1, so argument 0 leads to the picture at index 0.
    EXPECT_TRUE(lcd->LoadImage_FromArray(0, bytes, w, h, d));
    EXPECT_FALSE(lcd->Picture32Dib(0).empty());
    EXPECT_EQ(changed, 2);
    // A failed load raises nothing.
    vb::ByteArray junk{1, 2, 3};
    EXPECT_FALSE(lcd->LoadImage_FromArray(1, junk, w, h, d));
    EXPECT_EQ(changed, 2);
    std::filesystem::remove(file);
}

// Reading from a bag stores the number as it stands, while the ActivePicture setter bounds it.
// With 3 in force, a load that follows ActivePicture finds no picture, returns false and raises
// nothing.
TEST_F(PictureLCDTest, StoredActivePictureOutOfRangeLoadsNothing) {
    com::PropertyBag bag;
    bag.put("ActivePicture", vb::Variant(std::int16_t{3}));
    lcd->UserControl_ReadProperties(bag);
    EXPECT_EQ(lcd->ActivePicture(), 3);
    auto bytes = png_of(4, 4, 0x0000FF);
    std::int32_t w = 0, h = 0, d = 0;
    changed = 0;
    EXPECT_FALSE(lcd->LoadImage_FromArray(0, bytes, w, h, d));
    EXPECT_EQ(changed, 0);
    // The resize also raises PictureChanged, which accounts for the count of 1 below.
    lcd->Move(0, 0, 300, 60);  // the resize shows the second picture
    EXPECT_TRUE(lcd->picture(1)->Visible());
    EXPECT_FALSE(lcd->picture(0)->Visible());
    EXPECT_EQ(changed, 1);
}

// Assigning PNG bytes fills a picture and marks its key as changed, but neither shows the picture
// nor raises the event. Clearing does raise it.
TEST_F(PictureLCDTest, Picture32DibAndClear) {
    EXPECT_TRUE(lcd->Picture32Dib(0).empty());
    changed = 0;
    auto bytes = png_of(6, 5, 0xAA5500);
    lcd->Picture32Dib(1, bytes);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(lcd->picture(1)->Visible());
    EXPECT_TRUE(lcd->changed_properties().count("PICPNG1"));
    auto back = lcd->Picture32Dib(1);
    ASSERT_FALSE(back.empty());
    // A PNG starts with the byte 0x89 followed by the letters PNG, so index 1 holds the P.
    EXPECT_EQ(back[1], 'P');
    lcd->ClearPicture32Dib(7);  // nothing to clear, the event still comes
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(lcd->Picture32Dib(1).empty());
    lcd->ClearPicture32Dib(1);
    EXPECT_TRUE(lcd->Picture32Dib(1).empty());
    EXPECT_EQ(changed, 2);
}

// Changes some properties, leaves others alone, and compares a reloaded copy of the form with the
// panel it came from.
TEST_F(PictureLCDTest, PropertiesRoundTrip) {
    lcd->Theme(0);
    lcd->TitleTop(14);
    lcd->Picture32Dib(0, png_of(3, 3, 0x123456));
    lcd->Picture32Dib(1, png_of(2, 2, 0x654321));
    lcd->ShowButtonLine(false);
    lcd->ButtonLineColor(0x0000FF);
    com::PropertyBag bag;
    lcd->UserControl_WriteProperties(bag);
    EXPECT_FALSE(bag.contains("TitleLeft"));  // untouched: not written
    auto again = reload(*form);
    auto& l2 = static_cast<USPictureLCD&>(again->controls().Item("lcdTopo"));
    EXPECT_EQ(static_cast<int>(l2.Theme()), 0);
    EXPECT_EQ(l2.GradientColor1(), 0xFDEEE3u);
    EXPECT_EQ(l2.GradientColor2(), 0xF7DECAu);
    EXPECT_EQ(l2.TitleTop(), 14);
    // TitleLeft was not written, so the reloaded panel must arrive at 72 by its own default.
    EXPECT_EQ(l2.TitleLeft(), 72);
    EXPECT_EQ(l2.CaptionTitle(), "Contas");
    EXPECT_EQ(l2.CaptionDescription(), "Suas contas e saldos");
    EXPECT_FALSE(l2.ShowButtonLine());
    EXPECT_EQ(l2.ButtonLineColor(), 0x0000FFu);
    EXPECT_EQ(l2.Picture32Dib(0), lcd->Picture32Dib(0));
    EXPECT_EQ(l2.Picture32Dib(1), lcd->Picture32Dib(1));
    EXPECT_EQ(win::GetPixel(l2.canvas().hDc(), 0, 0), 0xFDEEE3u);
}

// A panel added at run time takes its captions from its own name. None of the keys checked at the
// end is written, because their values equal the defaults.
TEST_F(PictureLCDTest, NewInstanceDefaults) {
    auto& n = static_cast<USPictureLCD&>(form->controls().Add("Pelisk2012.USPictureLCD", "USPictureLCD1"));
    EXPECT_EQ(n.Align(), 1);
    EXPECT_EQ(n.CaptionTitle(), "USPictureLCD1");
    EXPECT_EQ(n.CaptionDescription(), "USPictureLCD1");
    EXPECT_TRUE(n.FontTitle()->Bold());
    EXPECT_FALSE(n.FontDescription()->Bold());
    EXPECT_EQ(n.UserHeight(), 855);
    EXPECT_EQ(static_cast<int>(n.Theme()), 2);
    EXPECT_EQ(n.TitleForeColor(), 0x3B3B3Bu);
    EXPECT_EQ(n.DescriptionForeColor(), 0xB75F31u);
    EXPECT_EQ(n.PictureLeft(), 16);
    EXPECT_EQ(n.PictureTop(), 5);
    EXPECT_TRUE(n.ShowButtonLine());
    EXPECT_EQ(n.ButtonLineColor(), 0xFFFFFFu);
    com::PropertyBag bag;
    n.UserControl_WriteProperties(bag);
    for (const char* key : {"Theme", "CaptionTitle", "TitleTop", "PICPNG1", "ShowButtonLine", "GradientColor1"})
        EXPECT_FALSE(bag.contains(key)) << key;
}

// Late-bound access must meet the same rules as the C++ members: 9 assigned to ActivePicture comes
// back as 2.
TEST_F(PictureLCDTest, DispatchMembers) {
    EXPECT_EQ(com::call(*lcd, "CaptionTitle").to_string(), "Contas");
    com::let_property(*lcd, "TitleForeColor", vb::Variant(std::int32_t{0x010203}));
    EXPECT_EQ(lcd->TitleForeColor(), 0x010203u);
    com::let_property(*lcd, "ActivePicture", vb::Variant(std::int16_t{9}));
    EXPECT_EQ(com::call(*lcd, "ActivePicture").to_int32(), 2);
}

// A form saved before (a panel away from every default, one at them) loads and saves byte for byte.
TEST_F(PictureLCDTest, AKeptFormSavesByteForByte) {
    const std::string kept = "pelisk2012/smallcontrols/testdata/USPictureLCD_saved.form";
    expect_saved_as(*show(form_testing::kept_file(kept), "Guardado.form"), kept);
}

// What `lcd` writes is read into a second panel on the same form. The two fonts are given
// ready-made values.
TEST_F(PictureLCDTest, EveryStoredKeyRoundTrips) {
    auto& other = static_cast<USPictureLCD&>(form->controls().Add("USPictureLCD", "lcdVolta"));
    com::testing::expect_round_trip<USPictureLCD>(
        USPictureLCD::properties(), *lcd, other,
        [](USPictureLCD& p, com::PropertyBag& bag) { p.UserControl_WriteProperties(bag); },
        [](USPictureLCD& p, com::PropertyBag& bag) { p.UserControl_ReadProperties(bag); },
        {{"FontTitle", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))},
         {"FontDescription", vb::Variant(com::make_ref<com::Font>("Arial", 9.0))}});
}

// The C++ setters that are their rows' store and follow up as the late-bound lets do.
TEST_F(PictureLCDTest, SettersFollowTheirRows) {
    using com::testing::setter;
    using T = USPictureLCD;
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), *lcd,
        {setter<T>("Theme", &T::Theme), setter<T>("ShowButtonLine", &T::ShowButtonLine),
         setter<T>("ButtonLineColor", &T::ButtonLineColor), setter<T>("GradientColor1", &T::GradientColor1),
         setter<T>("GradientColor2", &T::GradientColor2), setter<T>("CaptionDescription", &T::CaptionDescription),
         setter<T>("CaptionTitle", &T::CaptionTitle), setter<T>("DescriptionForeColor", &T::DescriptionForeColor),
         setter<T>("DescriptionLeft", &T::DescriptionLeft), setter<T>("DescriptionTop", &T::DescriptionTop),
         setter<T>("FontDescription", &T::FontDescription), setter<T>("FontTitle", &T::FontTitle),
         setter<T>("PictureLeft", &T::PictureLeft), setter<T>("PictureTop", &T::PictureTop),
         setter<T>("TitleForeColor", &T::TitleForeColor), setter<T>("TitleLeft", &T::TitleLeft),
         setter<T>("TitleTop", &T::TitleTop)},
        {{"FontTitle", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))},
         {"FontDescription", vb::Variant(com::make_ref<com::Font>("Arial", 9.0))}});
}

}  // namespace
