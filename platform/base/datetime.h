#pragma once
// Dates as the runtime keeps them: a double counting days from 30 December 1899, the
// fraction being the time of day. Before that day the whole part counts backwards while the
// fraction still counts forwards (-1.25 is 29 December 1899, 06:00).

#include <compare>
#include <cstdint>
#include <string_view>

namespace vb {

struct Date {
    double serial = 0;
    friend constexpr auto operator<=>(Date, Date) = default;
};

// Valid dates run from 1 January 100 to 31 December 9999.
constexpr double min_date_serial = -657434.0;
constexpr double date_serial_end = 2958466.0;  // 1 January 10000, excluded

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

bool is_leap_year(int year);
int days_in_month(int year, int month);

// Days from 1899-12-30 to a proleptic Gregorian date (no range check).
std::int64_t days_from_civil(int year, int month, int day);
// The date of such a day number.
void civil_from_days(std::int64_t days, int& year, int& month, int& day);

// Splits a serial into its parts, the time rounded to the second.
DateParts date_parts(Date d);
// Builds a serial from parts that are already in range (no rolling over).
Date make_date(const DateParts& p);

// DateSerial: month and day roll over (month 13 is January of the next year, day 0 the last
// day of the month before); years 0-29 mean 2000-2029 and 30-99 mean 1930-1999. Error 5
// when the result is outside the valid range.
Date DateSerial(int year, int month, int day);
// TimeSerial: hours, minutes and seconds roll over; the result may pass midnight.
Date TimeSerial(int hour, int minute, int second);

int Year(Date d);
int Month(Date d);
int Day(Date d);
int Hour(Date d);
int Minute(Date d);
int Second(Date d);
// Weekday: 1 for the given first day of the week (1 Sunday … 7 Saturday; 0 the locale's).
int Weekday(Date d, int first_day_of_week = 1);

// The date part and the time part of a serial.
Date DateValueOf(Date d);
Date TimeValueOf(Date d);

// DateAdd and DateDiff with the runtime's interval texts: "yyyy", "q", "m", "y", "d", "w",
// "ww", "h", "n", "s" (any letter case). Error 5 for another interval or a result out of range.
Date DateAdd(std::string_view interval, double number, Date d);
std::int64_t DateDiff(std::string_view interval, Date d1, Date d2, int first_day_of_week = 1,
                      int first_week_of_year = 1);
// DatePart: the same intervals; "ww" counts weeks with the given first day and first week
// (1 the week of 1 January, 2 the first week of four days, 3 the first full week).
int DatePart(std::string_view interval, Date d, int first_day_of_week = 1,
             int first_week_of_year = 1);

// The clock. Tests may freeze it.
Date Now();
Date Today();
// Seconds since midnight, with hundredths, as the runtime's Timer.
double Timer();
void set_clock_for_testing(const Date* frozen);

}  // namespace vb
