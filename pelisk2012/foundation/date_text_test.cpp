/*
 * Checks the date helpers against literal expected texts, then by sweeps that compare their
 * results with one another. The tests share one fixture, which holds the clock at 15 June 2026
 * because month-day patterns are judged against the current year. Tables of cases cover
 * ReformatDate and IsDateInFormat singly. The later sweeps feed the output of one into the other,
 * or compare two routes through ReformatDate.
 */
#include "pelisk2012/foundation/date_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/base/locale.h"

namespace {

using pelisk::IsDateInFormat;
using pelisk::ReformatDate;

class DateText : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before its address is handed over, and kept as a member because a local would be
        // gone once SetUp returns.
        today_ = vb::make_date({2026, 6, 15, 10, 0, 0});
        vb::set_clock_for_testing(&today_);
    }
    // Runs after a failed assertion too, so the pointer is withdrawn before the fixture holding
    // today_ is destroyed.
    void TearDown() override { vb::set_clock_for_testing(nullptr); }
    vb::Date today_;
};

TEST_F(DateText, SmallHelpers) {
    EXPECT_EQ(pelisk::ZeroPad(" 7", 2), "07");
    // The length is a minimum: longer text is not cut.
    EXPECT_EQ(pelisk::ZeroPad("4567", 2), "4567");
    EXPECT_EQ(pelisk::ZeroPad("", 2), "00");
    // Two-digit years turn at 50: 49 gives 2049, 50 gives 1950. Three digits get a zero in front,
    // not a century.
    EXPECT_EQ(pelisk::ExpandYear("49", 4), "2049");
    EXPECT_EQ(pelisk::ExpandYear("50", 4), "1950");
    EXPECT_EQ(pelisk::ExpandYear("2024", 2), "2024");
    EXPECT_EQ(pelisk::ExpandYear("5", 4), "2005");
    EXPECT_EQ(pelisk::ExpandYear("999", 4), "0999");
    // Rank decides, not position: "/" wins although "-" comes first in the text, and "-" likewise
    // wins over ".".
    EXPECT_EQ(pelisk::DateSeparator("2024-05/01"), "/");
    EXPECT_EQ(pelisk::DateSeparator("2024.05-01"), "-");
    EXPECT_EQ(pelisk::DateSeparator("2024.05"), ".");
    EXPECT_EQ(pelisk::DateSeparator("20240501"), "");
    EXPECT_EQ(pelisk::date_patterns().size(), 78u);
    // A pattern's index is the number IsDateInFormat takes, so reordering the list would change
    // what callers' numbers mean.
    EXPECT_EQ(pelisk::date_patterns()[1], "dd/mm/yyyy");
    EXPECT_EQ(pelisk::date_patterns()[77], "yy.m");
}

TEST_F(DateText, SafeFormatNeverFails) {
    // The format's "," and "." are placeholders; the result carries the locale's signs, hence
    // 1.234,50.
    EXPECT_EQ(pelisk::SafeFormat(1234.5, "#,##0.00"), "1.234,50");
    EXPECT_EQ(pelisk::SafeFormat("texto", "#,##0.00"), "texto");
    EXPECT_EQ(pelisk::SafeFormat(vb::Variant::nothing(), "0"), "");
    EXPECT_EQ(pelisk::SafeFormat(vb::ByteArray{1, 2}, "0"), "");
}

// Three-part texts with the year last are read day first, even for a month-first pattern: 5/3/2024
// under m/d/yyyy gives 3/5/2024.
TEST_F(DateText, ReformatDate) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"5/3/24", "dd/mm/yyyy", "05/03/2024"},
        {"1/2/2020", "dd/mm/yyyy", "01/02/2020"},
        {"05/03/2024", "yyyy-mm-dd", "2024-03-05"},
        {"05/03/2024", "YYYY-MM-DD", "2024-03-05"},
        {"2024-03-05", "DD/MM/YYYY", "05/03/2024"},
        {"05/03/2024 14:07:09", "DD/MM/YYYY", "05/03/2024"},
        {"5/3/2024", "d.m.yy", "5.3.24"},
        {"5/3/2024", "m/d/yyyy", "3/5/2024"},
        {"05/2024", "mm/yyyy", "05/2024"},
        {"05/2024", "yyyy.m", "2024.5"},
        {"5/3", "dd-mm", "05-03"},
        {"12/31", "mm/dd", "12/31"},
        {"20240305", "dd/mm/yyyy", ""},  // no separator
        {"", "dd/mm/yyyy", ""},
        {"05/03/2024", "dd mmm yyyy", "05 mar 2024"},  // not one of the 78: formatted as is
        {"5/3/24", "  dd/mm/yyyy  ", "05/03/2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReformatDate(c.text, c.pattern), c.expected) << c.text << " " << c.pattern;
}

// 29/02 passes in format 36 without a year, while 02/29 fails in format 45 because 2026 is no leap
// year. Formats -1 and 78 lie just outside the list.
TEST_F(DateText, IsDateInFormat) {
    struct Case {
        const char* text;
        int format;
        bool valid;
    } cases[] = {
        {"29/02/2023", 1, false}, {"29/02/2024", 1, true},  {"31/04/2024", 1, false}, {"31/05/2024", 1, true},
        {"29/02", 36, true},      {"12/31", 45, true},      {"02/29", 45, false},     {"05/2024", 54, true},
        {"2024/13", 66, false},   {"2024/12", 66, true},    {"2024-02-29", 25, true}, {"02.29.2023", 15, false},
        {" 01/01/2000 ", 1, true}, {"1/1", 1, false},       {"aa/01/2000", 1, false}, {"00/01/2000", 1, false},
        {"01/01/2000", 78, false}, {"01/01/2000", -1, false}, {"29/02/1900", 1, false}, {"29/02/2000", 1, true},
        {"", 1, false},           {"32/01/2000", 1, false}, {"01/01/99999", 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDateInFormat(c.text, c.format), c.valid) << c.text << " " << c.format;
}

TEST_F(DateText, EveryPatternRoundTrips) {
    // A date rewritten into each of the 78 patterns validates in that pattern.
    vb::Date d = vb::make_date({2024, 2, 29, 0, 0, 0});
    for (std::size_t i = 0; i < pelisk::date_patterns().size(); ++i) {
        std::string pattern(pelisk::date_patterns()[i]);
        std::string text = ReformatDate("29/02/2024", pattern);
        EXPECT_FALSE(text.empty()) << pattern;
        // The text here is 29 February without its year, which 2026 lacks; only its not being
        // empty is checked.
        if (i >= 45 && i <= 53) continue;  // month-day patterns check against the current year (2026)
        EXPECT_TRUE(IsDateInFormat(text, static_cast<int>(i))) << pattern << " -> " << text;
    }
    (void)d;
}

TEST_F(DateText, ADateAlreadyInThePatternComesBackAsTheLongWayGivesIt) {
    // Texts already written day, month and year in two, two and four digits take a short way;
    // the same pattern with a space before it takes the long one (Format, split, padding),
    // and both give the same text: every day from 1899 to 2101, and the texts beside them.
    std::vector<std::string> texts;
    // One serial unit is one day, and the last day is included.
    for (vb::Date d = vb::make_date({1899, 1, 1, 0, 0, 0}); d.serial <= vb::make_date({2101, 12, 31, 0, 0, 0}).serial;
         d.serial += 1)
        texts.push_back(vb::Format(vb::Variant(d), "dd/mm/yyyy"));
    // Impossible days and months, years with leading zeros, a letter, another separator and a
    // fifth year digit.
    for (const char* t : {"29/02/2023", "31/04/2024", "00/01/2024", "01/00/2024", "01/13/2024", "32/01/2024",
                          "01/01/0999", "01/01/0099", "01/01/9999", "1a/01/2024", "01-01-2024", "01/01/20245"})
        texts.emplace_back(t);
    for (const char* pattern : {"dd/mm/yyyy", "DD/MM/YYYY", "Dd/mM/yyYY"})
        for (const std::string& t : texts)
            ASSERT_EQ(ReformatDate(t, pattern), ReformatDate(t, std::string(" ") + pattern)) << t << " " << pattern;
    // The sweep would pass if both ways were wrong alike; this fixes one result outright.
    EXPECT_EQ(ReformatDate("05/03/2013", "DD/MM/YYYY"), "05/03/2013");
}

}  // namespace
