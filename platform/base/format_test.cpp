/*
 * Checks Format through tables of value, picture and expected text, each run by the same helper,
 * and then checks TextFormat against Format. Tables without a LocaleScope expect Brazilian
 * separators, symbols and names, so they rely on that locale being in force. In a picture "," and
 * "." keep fixed roles, and only the resulting text follows the locale. The last test has no
 * expected texts of its own: Format supplies the answer, so a mistake shared by both ways of
 * formatting would show only in the tables.
 */
#include "platform/base/format.h"

#include <gtest/gtest.h>

#include "platform/base/convert.h"
#include "platform/base/datetime.h"

namespace {

using vb::Format;
using vb::Variant;

// The C++ type of the literal in a row decides which Variant is built, so 3, 3.0 and "3" are
// different cases. Both pointers refer to string literals, so nothing here has to be freed.
struct Case {
    Variant value;
    const char* picture;
    const char* expected;
};

// EXPECT_EQ lets the remaining rows run after a mismatch. Since every row fails at the same source
// line, the message has to carry the value's type and the picture to identify it.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.picture), c.expected)
            << "value " << c.value.type_name() << " picture '" << c.picture << "'";
}

// Several rows hinge on one rule each. A comma after the last digit place divides by a thousand,
// so 1234567 becomes 1234.567 and shows as 1.235. The sign is dropped when rounding leaves zero,
// as for -0.001. Digits beyond the places are kept, so 12345 under "00" stays whole, and True
// counts as -1.
TEST(Format, NumberPicturesUnderBrazilianSettings) {
    check({
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {0.0, "#,##0.00", "0,00"},
        {-1234.5, "#,##0.00", "-1.234,50"},
        {-1234.5, "#,##0.00;-#,##0.00", "-1.234,50"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1.234,50)"},
        {0.0, "0.00;-0.00;\"zero\"", "zero"},
        {5, "000", "005"},
        {12345, "00", "12345"},
        {0.5, "#.##", ",5"},
        {5, "#.##", "5,"},
        {1234, "#,0.", "1.234,"},
        {1.5, "0", "2"},
        {0.25, "0%", "25%"},
        {0.125, "0.0%", "12,5%"},
        {1234567, "#,##0,", "1.235"},
        {1234.5, "0.00E+00", "1,23E+03"},
        {0.000123, "0.0E-00", "1,2E-04"},
        {1234567890, "(00) 0000-0000", "(12) 3456-7890"},
        {7, "\"R$ \"0.00", "R$ 7,00"},
        {-0.001, "0.00", "0,00"},
        {999.999, "#,##0.00", "1.000,00"},
        {vb::Variant(int16_t{-3}), "0", "-3"},
        {true, "0", "-1"},
    });
}

// A second section replaces the minus sign too: -1 gives "Não" and -12 gives "negativo", neither
// with a sign. Zero uses the first section unless there is a third one. The text "3" chooses its
// section as the number would.
TEST(Format, SectionsWithoutDigitPlaceholdersShowOnlyTheirText) {
    check({
        {1, "\"Sim\";\"Não\"", "Sim"},
        {-1, "\"Sim\";\"Não\"", "Não"},
        {0, "\"Sim\";\"Não\"", "Sim"},
        {0, "\"Sim\";\"Não\";\"Zero\"", "Zero"},
        {1234.5, "\"Ativo\"", "Ativo"},
        {-12, "#,##0.00;\"negativo\"", "negativo"},
        {12, "#,##0.00;\"negativo\"", "12,00"},
        {7, "\\P\\a\\g\\o", "Pago"},
        {"3", "\"Sim\";\"Não\"", "Sim"},
        // Decimals alone still carry the whole digits in front.
        {5.25, ".00", "5,25"},
        {12.5, "\"R$ \".0", "R$ 12,5"},
    });
}

TEST(Format, RoundsHalfAwayFromZeroWhileCLngRoundsHalfToEven) {
    // The formatter rounds the decimal digits it sees, halves away from zero; the integer
    // conversions round halves to the even neighbour.
    check({
        {0.5, "0", "1"},
        {1.5, "0", "2"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0,13"},
        {1.005, "0.00", "1,01"},  // 15 significant digits first: 1.005 is read as written
        {2.675, "0.00", "2,68"},
    });
    // These inputs are exact in binary, so they are real ties: 2.5 goes down to 2 and 3.5 up to 4,
    // the even neighbour each time.
    EXPECT_EQ(vb::CLng(2.5), 2);
    EXPECT_EQ(vb::CLng(3.5), 4);
    EXPECT_EQ(vb::CLng(-2.5), -2);
    EXPECT_EQ(vb::CInt(0.5), 0);
    EXPECT_EQ(vb::CByte(1.5), 2);
    // Scaled by 10000 the two amounts are 312.5 and 937.5, so one tie goes down to 312 and the
    // other up to 938.
    EXPECT_EQ(vb::CCur(0.03125).scaled, 312);  // four decimals, half to even
    EXPECT_EQ(vb::CCur(0.09375).scaled, 938);
}

// Group points are dropped wherever they stand, so "9.8765,43" reads as 98765.43. Text that does
// not read as a number comes back as it was, without the picture being applied.
TEST(Format, TextsThatReadAsNumbersAreFormattedAsNumbers) {
    check({
        {"1234,5", "#,##0.00", "1.234,50"},
        {"R$ 9.8765,43", "#,##0.00", "98.765,43"},
        {"-12", "#,##0.00;-#,##0.00", "-12,00"},
        {"abc", "#,##0.00", "abc"},
        {"", "#,##0.00", ""},
    });
}

TEST(Format, AmountsKeepEveryDigitBeyondWhatADoubleHolds) {
    // Takes ten-thousandths as an integer, so 3000 is 0.30 and no amount passes through a double
    // on its way in.
    const auto cur = [](std::int64_t scaled) { return Variant(vb::Currency::from_scaled(scaled)); };
    check({
        {cur(INT64_MAX), "#,##0.00", "922.337.203.685.477,58"},
        {cur(-99999999999999900), "#,##0.00", "-9.999.999.999.999,99"},
        {cur(-99999999999999990), "#,##0.00", "-10.000.000.000.000,00"},
        {cur(3000), "#,##0.00;(#,##0.00);\"zero\"", "0,30"},
        {cur(0), "#,##0.00;(#,##0.00);\"zero\"", "zero"},
        {cur(-1), "#,##0.00", "0,00"},
        {cur(-12345000), "#,##0.00;(#,##0.00)", "(1.234,50)"},
        {"9999999999999,99", "#,##0.00", "9.999.999.999.999,99"},
        {"-12.345.678.901.234.567,89", "#,##0.00", "-12.345.678.901.234.567,89"},
        {"R$ 1.000.000.000.000.000,005", "#,##0.00", "1.000.000.000.000.000,01"},
        {"1E3", "#,##0.00", "1.000,00"},
    });
}

// A place with no character left gives a blank under "@" and nothing under "&". "12" under "@-@@"
// fills the two right places, which leaves the first blank: " -12". A leading "!" fills from the
// left instead, and characters beyond the places are kept.
TEST(Format, TextPatternsFillFromTheRight) {
    check({
        {"52998224725", "@@@.@@@.@@@-@@", "529.982.247-25"},
        {"123", "@@@.@@@", "   .123"},
        {"123", "&&&.&&&", ".123"},
        {"123", "!@@@.@@@", "123.   "},
        {"abc", ">@@@", "ABC"},
        {"ABC", "<@@@", "abc"},
        {"12345", "@@@", "12345"},
        {"12", "@-@@", " -12"},
        {vb::Variant(123), "@@@@@", "  123"},
        {"1234567", "@@@.@@@.@@@.@@@.@@@.@@@.@@@.@@@.@@@", "   .   .   .   .   .   .  1.234.567"},
        {"", "@@@", "   "},
        {"", "&&&", ""},
    });
}

TEST(Format, DatePictures) {
    // The day, month, minute and second have one digit and the hour is past noon, so padding,
    // field order and the 12-hour clock all show in the results. The date is a Tuesday, hence "w"
    // gives 3 counting from Sunday, and "y" gives 31 + 29 + 5 = 65.
    vb::Date d = vb::make_date({2024, 3, 5, 14, 7, 9});
    check({
        {d, "dd/mm/yyyy", "05/03/2024"},
        {d, "DD/MM/YYYY", "05/03/2024"},
        {d, "d/m/yy", "5/3/24"},
        {d, "yyyy-mm-dd", "2024-03-05"},
        {d, "HH:MM:SS", "14:07:09"},  // MM after HH: means minutes
        {d, "DD.MM.YYYY HH.MM.SS", "05.03.2024 14.07.09"},  // the backup archive's name
        {d, "hh:mm dd/mm", "14:07 05/03"},
        {d, "hh:nn", "14:07"},
        {d, "h:m", "14:7"},
        {d, "mm:ss", "03:09"},  // not after an hour: the month
        {d, "dddd, d \\de mmmm \\de yyyy", "terça-feira, 5 de março de 2024"},
        {d, "ddd mmm", "ter mar"},
        {d, "hh:mm AM/PM", "02:07 PM"},
        {d, "h a/p", "2 p"},
        {d, "q", "1"},
        {d, "y", "65"},
        {d, "w", "3"},
        {d, "ww", "10"},
        {d, "ddddd", "05/03/2024"},
        {d, "ttttt", "14:07:09"},
        {d, "c", "05/03/2024 14:07:09"},
        {d, "YYYY", "2024"},
        {d, "Short Date", "05/03/2024"},
        {d, "Long Time", "14:07:09"},
        {d, "Short Time", "14:07"},
        {d, "Long Date", "terça-feira, 5 de março de 2024"},
        {d, "General Date", "05/03/2024 14:07:09"},
        {vb::Date{0.5}, "", "12:00:00"},
        {vb::DateSerial(2024, 3, 5), "", "05/03/2024"},
        {"5/3/24", "dd/mm/yyyy", "05/03/2024"},
        {45356.0, "dd/mm/yyyy", "05/03/2024"},
        {vb::Date{45356.5}, "Fixed", "45356,50"},
        {vb::Date{45356.5}, "0.0", "45356,5"},
    });
}

// For the two-word formats any value other than zero counts as true, so 3 gives "Verdadeiro" and
// "Ligado".
TEST(Format, NamedNumberFormats) {
    check({
        {1234.567, "Currency", "R$ 1.234,57"},
        {-1234.567, "Currency", "-R$ 1.234,57"},
        {1234.567, "Fixed", "1234,57"},
        {1234.567, "Standard", "1.234,57"},
        {0.1234, "Percent", "12,34%"},
        {1234.567, "Scientific", "1,23E+03"},
        {1234.5, "General Number", "1234,5"},
        {0, "Yes/No", "Não"},
        {3, "True/False", "Verdadeiro"},
        {3, "On/Off", "Ligado"},
        {1234.5, "", "1234,5"},
    });
}

TEST(Format, OtherLocaleIsInjectable) {
    // A named object, so it lives until the test ends; an unnamed temporary would be gone before
    // check runs. The locale also governs reading: the comma in "1,234.5" now groups digits.
    vb::LocaleScope us(vb::Locale::united_states());
    check({
        {1234.5, "#,##0.00", "1,234.50"},
        {"1,234.5", "0.0", "1234.5"},
        {-5, "Currency", "($5.00)"},
        {vb::make_date({2024, 3, 5, 14, 7, 9}), "", "3/5/2024 2:07:09 PM"},
    });
}

// Null shows the fourth section when the picture has one and an empty text otherwise. An empty
// Variant is not treated as zero here, which would give "0,00".
TEST(Format, NullAndEmpty) {
    EXPECT_EQ(Format(Variant::null(), "0.00"), "");
    EXPECT_EQ(Format(Variant::null(), "0;0;0;\"nada\""), "nada");
    EXPECT_EQ(Format(Variant(), "0.00"), "");
}

// A picture read once formats every text as Format does, raising where Format raises.
TEST(Format, APictureReadOnceFormatsEveryTextAsFormat) {
    const std::vector<std::string> pictures = {
        "", "#,##0.00", "0.00", "#,##0.00;(#,##0.00)", "0;-0;\"zero\"", "#,##0.00;;\"nada\"", "0.0#", "#.##",
        "0%", "0.00E+00", "#,##0,", "R$ #,##0.00", "\\$0.00 \"reais\"", "00000", ".00", "Fixed", "Standard",
        "Currency", "Percent", "General Number", "Yes/No", "dd/mm/yyyy", "Short Date", "dddd, d \"de\" mmmm",
        "@@@@@@@@", "!&&&", ">@", "hh:nn", "0.00;;;", ";;"};
    // Includes values that change under rounding, such as "9999,995" gaining a digit and "-0,004"
    // losing its sign, besides dates, separators of the other locale and text that is no number.
    const std::vector<std::string> texts = {
        "0", "0,00", "-0,004", "1234,56", "-1234,56", "1234,5", "9999,995", "-9999,995", "0,005", "-0,005",
        "1000000", "12345678901234567890,12", "1.234,56", "1,234.56", "-7", "  42  ", "1e3", "&H1F",
        "05/01/2024", "05/01/2024 - Sex", "2024-01-05", "Mercado", "", "-", ",5", "(12)", "R$ 3,00", "12:30",
        "99,999", "0,0001"};
    for (const vb::Locale& locale : {vb::Locale::brazil(), vb::Locale::united_states()}) {
        vb::LocaleScope scope(locale);
        for (const std::string& picture : pictures) {
            // Built inside the locale's scope and reused for all the texts, so anything one text
            // left behind in it would show in the results of the next.
            const vb::TextFormat once(picture);
            for (const std::string& text : texts) {
                // Fresh for each text: a side that raises leaves its string empty, so two raises
                // also compare equal below.
                std::string expected, got;
                bool expected_raises = false, raises = false;
                try {
                    // The text is wrapped as a Variant without conversion, so Format has to make
                    // the same decision about number, date or plain text that TextFormat makes.
                    expected = Format(Variant(text), picture);
                } catch (const std::exception&) {
                    expected_raises = true;
                }
                try {
                    got = once(text);
                } catch (const std::exception&) {
                    raises = true;
                }
                EXPECT_EQ(raises, expected_raises) << "'" << text << "' under '" << picture << "'";
                EXPECT_EQ(got, expected) << "'" << text << "' under '" << picture << "'";
            }
        }
    }
}

}  // namespace
