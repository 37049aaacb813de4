/*
 * Pins down the text conversions with tables of inputs and expected values, plus the error numbers
 * raised for bad input. Most tests pass no locale and count on Brazilian settings being the
 * current ones; the others pass or install United States settings to show that the symbols and the
 * date order follow them. The date test also fixes the clock, since a date without a year depends
 * on today.
 */
#include "platform/base/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/base/error.h"

namespace {

using vb::Variant;

// Gives 0 when nothing was thrown, so a missing error shows up as a wrong number. Exceptions other
// than vb::Error pass through and fail the test.
int error_of(auto f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(ParseNumber, BrazilianSettingsArePermissiveAboutGrouping) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"9.8765,43", 98765.43}, {"1.234,5", 1234.5},  {"1234,5", 1234.5},   {"  12 ", 12},
        {"-3,5", -3.5},          {"3,5-", -3.5},       {"(3,5)", -3.5},      {"R$ 1.000,00", 1000},
        {"R$-5", -5},            {"+7", 7},            {"1,5E3", 1500},      {"1,5e-2", 0.015},
        {"&HFF", 255},           {"&HFFFF", -1},       {"&H10000", 65536},   {"&O17", 15},
        {",5", 0.5},             {"5,", 5},            {"1.2.3", 123},
    };
    for (const auto& c : cases) {
        auto v = vb::parse_number(c.text);
        // An assertion rather than an expectation, because the next line reads the value.
        ASSERT_TRUE(v) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
    // Each breaks one rule: ".5" has a group symbol before any digit, "1,2,3" a second decimal
    // symbol, "1 2" a blank inside, "R$" no digit at all.
    for (const char* bad : {"", " ", "abc", "1,2,3", ".5", "1-2", "12a", "--1", "1E", "R$", "&H", "&HG1", "1 2"})
        EXPECT_FALSE(vb::parse_number(bad)) << bad;
}

TEST(ParseNumber, OtherSettingsSwapTheSymbols) {
    auto us = vb::Locale::united_states();
    EXPECT_DOUBLE_EQ(*vb::parse_number("1,234.5", us), 1234.5);
    EXPECT_DOUBLE_EQ(*vb::parse_number("$3", us), 3);
    // Here "." is the decimal symbol, so the comma after it can no longer be a group symbol.
    EXPECT_FALSE(vb::parse_number("1.234,5", us));
}

TEST(IsNumeric, ByType) {
    EXPECT_TRUE(vb::IsNumeric(Variant()));
    EXPECT_TRUE(vb::IsNumeric(true));
    EXPECT_TRUE(vb::IsNumeric(3.5));
    EXPECT_TRUE(vb::IsNumeric("9.8765,43"));
    EXPECT_FALSE(vb::IsNumeric("1E400"));  // beyond a double
    EXPECT_FALSE(vb::IsNumeric(Variant::null()));
    EXPECT_FALSE(vb::IsNumeric(vb::Date{1}));
    // Text that reads as a date is no number: the slash ends the digits and is left over.
    EXPECT_FALSE(vb::IsNumeric("12/05/2024"));
}

TEST(CDbl, ErrorsAndValues) {
    EXPECT_DOUBLE_EQ(vb::CDbl("9.8765,43"), 98765.43);
    EXPECT_DOUBLE_EQ(vb::CDbl(Variant()), 0);
    EXPECT_DOUBLE_EQ(vb::CDbl(true), -1);
    // The numbers checked here are 13 for text that is no number, 94 for Null and 6 for a value
    // beyond the target type.
    EXPECT_EQ(error_of([] { vb::CDbl("abc"); }), 13);
    EXPECT_EQ(error_of([] { vb::CDbl(Variant::null()); }), 94);
    EXPECT_EQ(error_of([] { vb::CDbl("1E400"); }), 6);
    EXPECT_EQ(error_of([] { vb::CLng("3000000000"); }), 6);
    EXPECT_EQ(error_of([] { vb::CInt(40000); }), 6);
    EXPECT_EQ(vb::CCur("1.234,5678").scaled, 12345678);
    EXPECT_EQ(error_of([] { vb::CCur(1e16); }), 6);
    // An amount written out keeps every digit (a double on the way made ...99,9844 of it).
    EXPECT_EQ(vb::CCur("99999999999999,99").scaled, 999999999999999900);
    // The lowest amount, -2^63 ten-thousandths. The same digits without the minus, on the next
    // line, are one step above the highest amount and overflow.
    EXPECT_EQ(vb::CCur("-922.337.203.685.477,5808").scaled, INT64_MIN);
    EXPECT_EQ(error_of([] { vb::CCur("922337203685477,5808"); }), 6);
    EXPECT_EQ(vb::CCur("1,23456").scaled, 12346);  // beyond four places: rounded as before
}

// Val never refuses a text: it keeps what it has read so far. "1,5" stops at the comma and gives
// 1, and "..5" stops at the second point before any digit and gives 0.
TEST(Val, IgnoresTheSettings) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},      {"1,5", 1},        {" 1 2 3abc", 123}, {"-4.5e2x", -450},
        {"&HFF", 255},     {"&hffff", -1},    {"&O17", 15},       {"&H1G", 1},
        {"abc", 0},        {"", 0},           {"..5", 0},         {"\t7\n", 7},
        {"1e", 1},         {"+3", 3},         {".5", 0.5},        {"&HFFFFFFFF", -1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(vb::Val(c.text), c.value) << c.text;
    // Nine hex digits with a leading 1 need 33 bits, one more than a Long has.
    EXPECT_EQ(error_of([] { vb::Val("&H1FFFFFFFF"); }), 6);
}

TEST(CStr, NumbersDatesAndOthers) {
    EXPECT_EQ(vb::CStr(1234.5), "1234,5");
    EXPECT_EQ(vb::CStr(-0.25), "-0,25");
    EXPECT_EQ(vb::CStr(0.1 + 0.2), "0,3");  // 15 significant digits
    EXPECT_EQ(vb::CStr(1e15), "1E+15");
    EXPECT_EQ(vb::CStr(123456789012345.0), "123456789012345");
    EXPECT_EQ(vb::CStr(1.5e-7), "1,5E-07");
    EXPECT_EQ(vb::CStr(0.0001), "0,0001");
    EXPECT_EQ(vb::CStr(0.00001), "1E-05");
    // As a double this float is about 1.10000002, so fifteen digits would show the difference; a
    // Single is written with seven.
    EXPECT_EQ(vb::CStr(1.1f), "1,1");
    EXPECT_EQ(vb::CStr(vb::Currency{12345}), "1,2345");
    EXPECT_EQ(vb::CStr(vb::Currency{-10000}), "-1");
    EXPECT_EQ(vb::CStr(true), "True");
    EXPECT_EQ(vb::CStr(Variant()), "");
    EXPECT_EQ(vb::CStr(vb::make_date({2024, 3, 5, 0, 0, 0})), "05/03/2024");
    EXPECT_EQ(vb::CStr(vb::make_date({2024, 3, 5, 8, 0, 1})), "05/03/2024 08:00:01");
    // Three quarters of a day with a zero date part, so only the time is written.
    EXPECT_EQ(vb::CStr(vb::Date{0.75}), "18:00:00");
    EXPECT_EQ(error_of([] { vb::CStr(Variant::null()); }), 94);
}

TEST(CDate, ReadsTheRegionalOrder) {
    vb::Date today = vb::make_date({2026, 6, 15, 0, 0, 0});
    // "5/3" takes its year from the clock, so the expected 2026 holds only while this day is set.
    vb::set_clock_for_testing(&today);
    // Two-digit years turn between 29 and 30: "1/1/29" is 2029 and "1/1/30" is 1930. A time alone
    // falls on 30 December 1899.
    struct Case {
        const char* text;
        vb::DateParts parts;
    } cases[] = {
        {"05/03/2024", {2024, 3, 5}},
        {"5/3/24", {2024, 3, 5}},
        {"5-3-2024", {2024, 3, 5}},
        {"5.3.2024", {2024, 3, 5}},
        {"12/31/2024", {2024, 12, 31}},  // no month 31: the other order
        {"2024-03-05", {2024, 3, 5}},
        {"2024/3/5", {2024, 3, 5}},
        {"5/3", {2026, 3, 5}},
        {"05/2024", {2024, 5, 1}},
        {"1/1/30", {1930, 1, 1}},
        {"1/1/29", {2029, 1, 1}},
        {"5 mar 2024", {2024, 3, 5}},
        {"5-março-2024", {2024, 3, 5}},
        {"March 5, 2024", {2024, 3, 5}},
        {"05/03/2024 14:07:09", {2024, 3, 5, 14, 7, 9}},
        {"05/03/2024 2:07 PM", {2024, 3, 5, 14, 7, 0}},
        {"14:07", {1899, 12, 30, 14, 7, 0}},
        {"12:00 AM", {1899, 12, 30, 0, 0, 0}},
        {"  5/3/2024  ", {2024, 3, 5}},
        {"5 mar. 2024", {2024, 3, 5}},
    };
    for (const auto& c : cases) {
        auto d = vb::parse_date(c.text);
        ASSERT_TRUE(d) << c.text;
        vb::DateParts p = vb::date_parts(*d);
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute,
                           c.parts.second))
            << c.text;
    }
    // Days that don't exist, numbers that fit no order, and leftover or dangling separators are
    // refused whole, never read in part.
    for (const char* bad : {"", "abc", "5", "31/02/2024", "29/02/2023", "10,5", "25:00", "13:60",
                            "1/2/3/4", "5/3/2024 x", "14:07:09:01", "0/0/2024", "13/13/2024",
                            "-5/3/2024", "5/3/2024/", "14:07:", "/5/3"})
        EXPECT_FALSE(vb::parse_date(bad)) << bad;
    EXPECT_TRUE(vb::IsDate("29/02/2024"));
    EXPECT_FALSE(vb::IsDate("29/02/2023"));
    EXPECT_TRUE(vb::IsDate(vb::Date{3}));
    // A plain number is no date for IsDate, although CDate below takes one as a serial whose
    // fraction is the time of day.
    EXPECT_FALSE(vb::IsDate(3.0));
    EXPECT_EQ(error_of([] { vb::CDate("abc"); }), 13);
    EXPECT_DOUBLE_EQ(vb::CDate(45356.5).serial, 45356.5);
    // Puts the real clock back for the tests that follow.
    vb::set_clock_for_testing(nullptr);
}

TEST(CDate, MonthFirstSettings) {
    // Holds until the end of the test; the same kind of text is read day first elsewhere.
    vb::LocaleScope us(vb::Locale::united_states());
    vb::DateParts p = vb::date_parts(*vb::parse_date("3/5/2024"));
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
}

}  // namespace
