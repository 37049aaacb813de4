/*
 * Checks the date functions against known calendar facts, mostly at edges such as month ends, leap
 * days, midnight and day 0, and the random generator against fixed values. Expected dates are
 * mostly built with make_date, so the literal serials in the first test anchor the rest. The clock
 * and random tests change state that outlives them and reset it before they end.
 */
#include "platform/base/datetime.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/base/random.h"

namespace {

// Gives 0 when nothing is thrown, so expecting 5 also fails on a call that wrongly succeeds.
// Exceptions other than vb::Error pass through.
int error_of(auto f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

// Parts must be in range, as make_date does not roll them over.
vb::Date ymd(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    return vb::make_date({y, m, d, h, n, s});
}

TEST(Dates, SerialDaysFrom1899) {
    EXPECT_DOUBLE_EQ(ymd(1899, 12, 30).serial, 0);
    EXPECT_DOUBLE_EQ(ymd(1900, 1, 1).serial, 2);
    EXPECT_DOUBLE_EQ(ymd(2024, 3, 5).serial, 45356);
    EXPECT_DOUBLE_EQ(ymd(1899, 12, 29, 6).serial, -1.25);  // fraction still counts forward
    vb::DateParts p = vb::date_parts(vb::Date{-1.25});
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 6);
    // A time a hair under midnight rounds to the next day, not to 24:00:00.
    p = vb::date_parts(vb::Date{1.9999999});
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.hour, 0);
}

TEST(Dates, DateSerialRollsOver) {
    EXPECT_EQ(vb::DateSerial(2024, 13, 1), ymd(2025, 1, 1));
    EXPECT_EQ(vb::DateSerial(2024, 3, 0), ymd(2024, 2, 29));
    EXPECT_EQ(vb::DateSerial(2024, 0, 1), ymd(2023, 12, 1));
    EXPECT_EQ(vb::DateSerial(24, 1, 1), ymd(2024, 1, 1));
    EXPECT_EQ(vb::DateSerial(30, 1, 1), ymd(1930, 1, 1));
    EXPECT_EQ(vb::DateSerial(2024, 1, 366), ymd(2024, 12, 31));
    // 1 January 10000 is serial 2958466, the excluded end of the range.
    EXPECT_EQ(error_of([] { vb::DateSerial(10000, 1, 1); }), 5);
    EXPECT_DOUBLE_EQ(vb::TimeSerial(25, 0, 0).serial, 25.0 / 24);
    EXPECT_DOUBLE_EQ(vb::TimeSerial(12, 30, 0).serial, 0.5 + 30.0 / 1440);
}

TEST(Dates, WeekdayAndParts) {
    vb::Date d = ymd(2024, 3, 9, 10, 11, 12);  // a Saturday
    EXPECT_EQ(vb::Weekday(d), 7);
    EXPECT_EQ(vb::Weekday(d, 2), 6);  // Monday first
    EXPECT_EQ(vb::Weekday(vb::Date{0}), 7);
    EXPECT_EQ(vb::Year(d), 2024);
    EXPECT_EQ(vb::Month(d), 3);
    EXPECT_EQ(vb::Day(d), 9);
    EXPECT_EQ(vb::Hour(d), 10);
    EXPECT_EQ(vb::Minute(d), 11);
    EXPECT_EQ(vb::Second(d), 12);
    EXPECT_EQ(vb::DatePart("q", d), 1);
    // 31 days of January, 29 of February and 9 of March make 69.
    EXPECT_EQ(vb::DatePart("y", d), 69);
    EXPECT_EQ(vb::DatePart("ww", ymd(2024, 1, 1)), 1);
    EXPECT_EQ(vb::DatePart("ww", ymd(2024, 1, 7)), 2);  // Sunday starts week 2
    EXPECT_EQ(vb::DatePart("ww", ymd(2021, 1, 1), 2, 2), 53);  // ISO-like: last week of 2020
    // 4 January 2021 is a Monday and opens the first week with four days in the new year.
    EXPECT_EQ(vb::DatePart("ww", ymd(2021, 1, 4), 2, 2), 1);
    EXPECT_EQ(error_of([] { vb::DatePart("x", vb::Date{}); }), 5);
}

TEST(Dates, DateAddClipsToMonthEnd) {
    EXPECT_EQ(vb::DateAdd("m", 1, ymd(2024, 1, 31)), ymd(2024, 2, 29));
    EXPECT_EQ(vb::DateAdd("yyyy", 1, ymd(2024, 2, 29)), ymd(2025, 2, 28));
    EXPECT_EQ(vb::DateAdd("q", -1, ymd(2024, 5, 31)), ymd(2024, 2, 29));
    EXPECT_EQ(vb::DateAdd("d", 1, ymd(2024, 12, 31, 8)), ymd(2025, 1, 1, 8));
    EXPECT_EQ(vb::DateAdd("ww", 2, ymd(2024, 1, 1)), ymd(2024, 1, 15));
    EXPECT_EQ(vb::DateAdd("h", 25, ymd(2024, 1, 1, 1)), ymd(2024, 1, 2, 2));
    EXPECT_EQ(vb::DateAdd("n", -61, ymd(2024, 1, 1, 0, 30)), ymd(2023, 12, 31, 23, 29));
    // Crosses day 0, where the serial changes sign: the start is -30 on the straight count of
    // seconds, and adding 59 gives 29.
    EXPECT_EQ(vb::DateAdd("s", 59, ymd(1899, 12, 29, 23, 59, 30)), ymd(1899, 12, 30, 0, 0, 29));
    // The year would be 10000, which add_months refuses before it builds a date.
    EXPECT_EQ(error_of([] { vb::DateAdd("m", 1, ymd(9999, 12, 1)); }), 5);
    EXPECT_EQ(error_of([] { vb::DateAdd("z", 1, ymd(2000, 1, 1)); }), 5);
}

TEST(Dates, DateDiffCountsBoundaries) {
    EXPECT_EQ(vb::DateDiff("yyyy", ymd(2023, 12, 31), ymd(2024, 1, 1)), 1);
    EXPECT_EQ(vb::DateDiff("m", ymd(2024, 1, 31), ymd(2024, 2, 1)), 1);
    EXPECT_EQ(vb::DateDiff("d", ymd(2024, 1, 1, 23), ymd(2024, 1, 2, 1)), 1);
    EXPECT_EQ(vb::DateDiff("d", ymd(2024, 3, 1), ymd(2024, 2, 1)), -29);
    // Thirteen days hold one whole week; "ww" would give 2 here, for the Sundays on the 7th and
    // the 14th.
    EXPECT_EQ(vb::DateDiff("w", ymd(2024, 1, 1), ymd(2024, 1, 14)), 1);
    EXPECT_EQ(vb::DateDiff("ww", ymd(2024, 1, 6), ymd(2024, 1, 7)), 1);  // Sat -> Sun
    EXPECT_EQ(vb::DateDiff("h", ymd(2024, 1, 1, 10, 59), ymd(2024, 1, 1, 11, 0)), 1);
    EXPECT_EQ(vb::DateDiff("s", ymd(2024, 1, 1), ymd(2024, 1, 2)), 86400);
    EXPECT_EQ(vb::DateDiff("q", ymd(2024, 3, 31), ymd(2024, 4, 1)), 1);
}

TEST(Dates, FrozenClock) {
    vb::Date t = ymd(2026, 12, 12, 14, 5, 9);
    vb::set_clock_for_testing(&t);
    EXPECT_EQ(vb::Now(), t);
    EXPECT_EQ(vb::Today(), ymd(2026, 12, 12));
    EXPECT_DOUBLE_EQ(vb::Timer(), 14 * 3600 + 5 * 60 + 9);
    // Gives later tests the system clock again.
    vb::set_clock_for_testing(nullptr);
    EXPECT_GT(vb::Now().serial, 45000);
}

TEST(Random, RepeatsTheRuntimeSequence) {
    // Starts from the initial state, so the first value does not depend on what ran earlier.
    vb::reset_random_for_testing();
    EXPECT_FLOAT_EQ(vb::Rnd(), 0.7055475f);
    // A zero argument repeats the last number without moving on.
    EXPECT_FLOAT_EQ(vb::Rnd(0.0f), 0.7055475f);
    EXPECT_FLOAT_EQ(vb::Rnd(-1.0f), 0.224007f);
    float a = vb::Rnd();
    vb::Rnd(-1.0f);
    // A negative argument sets the sequence by its value, so the number after -1 is the same both
    // times.
    EXPECT_FLOAT_EQ(vb::Rnd(), a);
    vb::Randomize(1.0);
    float r1 = vb::Rnd();
    vb::Randomize(1.0);
    vb::Randomize(2.0);
    for (int i = 0; i < 1000; ++i) {
        float r = vb::Rnd();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    (void)r1;
    vb::reset_random_for_testing();
}

}  // namespace
