/*
 * Does the runtime's date arithmetic on serials. A serial is first split by moment_of into a day
 * number and a second of the day; civil_from_days turns the day into a calendar date, and results
 * go back through days_from_civil and date_of. Days, weeks and times are added on one straight
 * count of seconds, while months, quarters and years are added on the calendar. Arguments that
 * cannot be used raise InvalidProcedureCall. Now and Timer share one clock override, and Today
 * follows Now.
 */
#include "platform/base/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

#include "platform/base/error.h"
#include "platform/base/locale.h"

namespace vb {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

// One value for the whole process, written by set_clock_for_testing; while it is empty, Now and
// Timer read the system clock.
std::optional<Date>& frozen_clock() {
    static std::optional<Date> frozen;
    return frozen;
}

// Rounds down where C++ division cuts toward zero: -1 by 12 gives -1, which leaves a remainder of
// 11 and not a negative one. Callers rely on that for days and months before zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Day number (days from 1899-12-30) and second of the day, the time rounded to the second.
struct Moment {
    std::int64_t day;
    std::int64_t second;
};

Moment moment_of(Date d) {
    // trunc and not floor: -1.25 must give day -1 with 0.25 of a day (21600 seconds), where floor
    // would give day -2.
    double whole = std::trunc(d.serial);
    double frac = std::fabs(d.serial - whole);
    auto secs = static_cast<std::int64_t>(std::llround(frac * seconds_per_day));
    auto day = static_cast<std::int64_t>(whole);
    // 1.9999999 rounds to 86400 seconds, which is 0:00 of day 2. The day goes up by one for
    // negative days as well, since time runs forward there too.
    if (secs >= seconds_per_day) {
        secs -= seconds_per_day;
        ++day;
    }
    return {day, secs};
}

// Inverse of moment_of: day -1 with 21600 seconds is -1 - 0.25 = -1.25. The second must already
// lie within the day, as nothing carries over here.
Date date_of(std::int64_t day, double second_of_day) {
    double t = second_of_day / seconds_per_day;
    return Date{day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t};
}

// Seconds on one straight line, for arithmetic that crosses the day boundary.
std::int64_t linear_seconds(Date d) {
    Moment m = moment_of(d);
    return m.day * seconds_per_day + m.second;
}

Date from_linear_seconds(std::int64_t s) {
    std::int64_t day = floor_div(s, seconds_per_day);
    return date_of(day, static_cast<double>(s - day * seconds_per_day));
}

void check_range(Date d) {
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(d.serial >= min_date_serial && d.serial < date_serial_end))
        raise(ErrorNumber::InvalidProcedureCall);
}

std::string lower_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

int resolve_first_day(int first_day_of_week) {
    if (first_day_of_week == 0) return current_locale().first_day_of_week;
    if (first_day_of_week < 0 || first_day_of_week > 7) raise(ErrorNumber::InvalidProcedureCall);
    return first_day_of_week;
}

// Weekday of a day number, 1 = the first day of the week.
int weekday_of_day(std::int64_t day, int first_day) {
    // The second remainder lifts negative values: day -8 gives -2, then 5, and so 6, a Friday.
    int sunday_based = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;  // day 0 was a Saturday
    return (sunday_based - first_day + 7) % 7 + 1;
}

// Day number on which week 1 of `year` starts.
std::int64_t first_week_start(int year, int first_day, int first_week) {
    std::int64_t jan1 = days_from_civil(year, 1, 1);
    // Start of the week that holds 1 January, which may lie in December. With Monday first, 1
    // January 2021 is weekday 5, so this is 28 December and three days fall in the new year; rules
    // 2 and 3 then both move on to 4 January.
    std::int64_t start = jan1 - (weekday_of_day(jan1, first_day) - 1);
    int days_in_first = static_cast<int>(7 - (jan1 - start));
    switch (first_week) {
    case 2:  // the first week with at least four days in the new year
        if (days_in_first < 4) start += 7;
        break;
    case 3:  // the first full week
        if (days_in_first < 7) start += 7;
        break;
    default:
        break;
    }
    return start;
}

int week_of_year(std::int64_t day, int first_day, int first_week) {
    int y, m, d;
    civil_from_days(day, y, m, d);
    std::int64_t start = first_week_start(y, first_day, first_week);
    // Days ahead of week 1 belong to the last week of the year before: with Monday first and rule
    // 2, 1 January 2021 is 368 days after 30 December 2019, so week 368 / 7 + 1 = 53.
    if (day < start) start = first_week_start(y - 1, first_day, first_week);
    return static_cast<int>((day - start) / 7) + 1;
}

Date add_months(Date d, std::int64_t months) {
    Moment m = moment_of(d);
    int y, mo, dd;
    civil_from_days(m.day, y, mo, dd);
    // Months counted from year 0, with January as 0: 31 May 2024 less 3 months is 24288 + 4 - 3 =
    // 24289, February 2024, where the day is then clipped to 29.
    std::int64_t total = static_cast<std::int64_t>(y) * 12 + (mo - 1) + months;
    std::int64_t ny = floor_div(total, 12);
    int nm = static_cast<int>(total - ny * 12) + 1;
    // Tested while still 64 bits wide, before the casts to int could cut a far-out year.
    if (ny < 100 || ny > 9999) raise(ErrorNumber::InvalidProcedureCall);
    int nd = std::min(dd, days_in_month(static_cast<int>(ny), nm));
    return date_of(days_from_civil(static_cast<int>(ny), nm, nd), static_cast<double>(m.second));
}

}  // namespace

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

std::int64_t days_from_civil(int year, int month, int day) {
    // Years are taken to start in March, so a leap day comes last and the month formula needs no
    // leap test. January and February count in the year before.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = floor_div(y, 400);
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days; 719468 moves the origin to 1 January 1970 and 25569 from there
    // to 1899-12-30. For 5 March 2024: 730485 + 8770 - 719468 + 25569 = 45356.
    return era * 146097 + doe - 719468 + 25569;
}

void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
    std::int64_t z = days - 25569 + 719468;
    std::int64_t era = floor_div(z, 146097);
    std::int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365; otherwise the last day of a four-year
    // stretch (doe 1460) would fall into the next year.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

DateParts date_parts(Date d) {
    Moment m = moment_of(d);
    DateParts p;
    civil_from_days(m.day, p.year, p.month, p.day);
    p.hour = static_cast<int>(m.second / 3600);
    p.minute = static_cast<int>(m.second / 60 % 60);
    p.second = static_cast<int>(m.second % 60);
    return p;
}

Date make_date(const DateParts& p) {
    return date_of(days_from_civil(p.year, p.month, p.day),
                   p.hour * 3600.0 + p.minute * 60.0 + p.second);
}

Date DateSerial(int year, int month, int day) {
    // Applies to the year as given, before months roll over: year 30 with month 0 is December
    // 1929.
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    std::int64_t total = static_cast<std::int64_t>(year) * 12 + (month - 1);
    std::int64_t y = floor_div(total, 12);
    int m = static_cast<int>(total - y * 12) + 1;
    // A far-out year can still be brought into range by the day count only by absurd
    // numbers; stop before the arithmetic does.
    if (y < -100000 || y > 100000) raise(ErrorNumber::InvalidProcedureCall);
    // Only the first of the month is converted and the days are added to it, so day 0 of March
    // 2024 becomes 29 February.
    std::int64_t days = days_from_civil(static_cast<int>(y), m, 1) + (day - 1);
    Date r{static_cast<double>(days)};
    check_range(r);
    return r;
}

Date TimeSerial(int hour, int minute, int second) {
    std::int64_t total = static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
    return from_linear_seconds(total);
}

int Year(Date d) { return date_parts(d).year; }
int Month(Date d) { return date_parts(d).month; }
int Day(Date d) { return date_parts(d).day; }
int Hour(Date d) { return date_parts(d).hour; }
int Minute(Date d) { return date_parts(d).minute; }
int Second(Date d) { return date_parts(d).second; }

int Weekday(Date d, int first_day_of_week) {
    return weekday_of_day(moment_of(d).day, resolve_first_day(first_day_of_week));
}

Date DateValueOf(Date d) { return Date{static_cast<double>(moment_of(d).day)}; }
Date TimeValueOf(Date d) { return Date{static_cast<double>(moment_of(d).second) / seconds_per_day}; }

Date DateAdd(std::string_view interval, double number, Date d) {
    std::string iv = lower_ascii(interval);
    if (!std::isfinite(number)) raise(ErrorNumber::InvalidProcedureCall);
    double n = std::trunc(number);
    // Keeps the products below within 64 bits: 1e12 weeks are about 6e17 seconds.
    if (std::fabs(n) > 1e12) raise(ErrorNumber::InvalidProcedureCall);
    auto count = static_cast<std::int64_t>(n);
    Date r;
    if (iv == "yyyy")
        r = add_months(d, count * 12);
    else if (iv == "q")
        r = add_months(d, count * 3);
    else if (iv == "m")
        r = add_months(d, count);
    else if (iv == "y" || iv == "d" || iv == "w")
        r = from_linear_seconds(linear_seconds(d) + count * seconds_per_day);
    else if (iv == "ww")
        r = from_linear_seconds(linear_seconds(d) + count * 7 * seconds_per_day);
    else if (iv == "h")
        r = from_linear_seconds(linear_seconds(d) + count * 3600);
    else if (iv == "n")
        r = from_linear_seconds(linear_seconds(d) + count * 60);
    else if (iv == "s")
        r = from_linear_seconds(linear_seconds(d) + count);
    else
        raise(ErrorNumber::InvalidProcedureCall);
    check_range(r);
    return r;
}

std::int64_t DateDiff(std::string_view interval, Date d1, Date d2, int first_day_of_week,
                      int first_week_of_year) {
    std::string iv = lower_ascii(interval);
    Moment a = moment_of(d1), b = moment_of(d2);
    DateParts pa = date_parts(d1), pb = date_parts(d2);
    if (iv == "yyyy") return pb.year - pa.year;
    if (iv == "q")
        return (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
    if (iv == "m") return (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
    if (iv == "y" || iv == "d") return b.day - a.day;
    if (iv == "w") return (b.day - a.day) / 7;
    if (iv == "ww") {
        int fd = resolve_first_day(first_day_of_week);
        // Both days go back to the start of their week, so the difference is a multiple of 7. With
        // Sunday first, Saturday 6 to Sunday 7 January 2024 gives 1, where "w" gives 0.
        std::int64_t sa = a.day - (weekday_of_day(a.day, fd) - 1);
        std::int64_t sb = b.day - (weekday_of_day(b.day, fd) - 1);
        return (sb - sa) / 7;
    }
    std::int64_t la = a.day * seconds_per_day + a.second;
    std::int64_t lb = b.day * seconds_per_day + b.second;
    // Each side is rounded down before subtracting, so 10:59 to 11:00 crosses one hour.
    if (iv == "h") return floor_div(lb, 3600) - floor_div(la, 3600);
    if (iv == "n") return floor_div(lb, 60) - floor_div(la, 60);
    if (iv == "s") return lb - la;
    raise(ErrorNumber::InvalidProcedureCall);
}

int DatePart(std::string_view interval, Date d, int first_day_of_week, int first_week_of_year) {
    std::string iv = lower_ascii(interval);
    DateParts p = date_parts(d);
    if (iv == "yyyy") return p.year;
    if (iv == "q") return (p.month - 1) / 3 + 1;
    if (iv == "m") return p.month;
    if (iv == "y")
        return static_cast<int>(moment_of(d).day - days_from_civil(p.year, 1, 1)) + 1;
    if (iv == "d") return p.day;
    if (iv == "w") return Weekday(d, first_day_of_week);
    if (iv == "ww") {
        if (first_week_of_year < 0 || first_week_of_year > 3)
            raise(ErrorNumber::InvalidProcedureCall);
        return week_of_year(moment_of(d).day, resolve_first_day(first_day_of_week),
                            first_week_of_year == 0 ? 1 : first_week_of_year);
    }
    if (iv == "h") return p.hour;
    if (iv == "n") return p.minute;
    if (iv == "s") return p.second;
    raise(ErrorNumber::InvalidProcedureCall);
}

Date Now() {
    if (frozen_clock()) return *frozen_clock();
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return make_date(p);
}

Date Today() { return DateValueOf(Now()); }

double Timer() {
    if (frozen_clock()) return static_cast<double>(moment_of(*frozen_clock()).second);
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The later ms / 10 is an integer division that cuts to hundredths: 987 gives 98, then 0.98.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + (ms / 10) / 100.0;
    return secs;
}

// The date is copied, so the pointer need only live for the call. A clock left frozen stays so for
// every later caller in the process until null is passed.
void set_clock_for_testing(const Date* frozen) {
    if (frozen)
        frozen_clock() = *frozen;
    else
        frozen_clock().reset();
}

}  // namespace vb
