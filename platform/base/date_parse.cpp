// CDate's reading of texts: a date, a time, or a date followed by a time.
//  - dates: two or three numbers separated by "/", "-", "." or blanks, taken in the regional
//    order (day, month, year under Brazilian settings); a first number of three or more
//    digits is a year (year, month, day). When the numbers make no valid date in that order
//    the other orders are tried, as the runtime does ("12/31/2024" is still 31 December).
//    Two numbers are day and month of the current year, or else month and year
//    ("05/2024" is 1 May 2024). A month may be written as a name or abbreviation in the
//    regional language or in English ("5 mar 2024", "março 5, 2024").
//  - two-digit years: 00-29 are 2000-2029, 30-99 are 1930-1999.
//  - times: hours and minutes (and seconds) separated by ":", optionally followed by AM or PM.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/convert.h"
#include "platform/base/vbstring.h"

namespace vb {

namespace {

struct Token {
    enum Kind { Number, Word, Sep, Colon } kind;
    std::string text;
    int value = 0;
};

bool tokenize(std::string_view s, std::vector<Token>& out, const Locale& loc) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= '0' && c <= '9') {
            std::size_t j = i;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            if (j - i > 9) return false;
            Token t{Token::Number, std::string(s.substr(i, j - i))};
            t.value = std::stoi(t.text);
            out.push_back(t);
            i = j;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80) {
            std::size_t j = i;
            while (j < s.size()) {
                unsigned char d = static_cast<unsigned char>(s[j]);
                if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z') || d >= 0x80)
                    ++j;
                else
                    break;
            }
            out.push_back(Token{Token::Word, std::string(s.substr(i, j - i))});
            i = j;
        } else if (s.substr(i, loc.time_separator.size()) == loc.time_separator || c == ':') {
            out.push_back(Token{Token::Colon, ":"});
            i += (c == ':') ? 1 : loc.time_separator.size();
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ' ' || c == '\t') {
            out.push_back(Token{Token::Sep, std::string(1, static_cast<char>(c))});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

int month_of_word(const std::string& w, const Locale& loc) {
    static const char* english[] = {"january", "february", "march",     "april",   "may",      "june",
                                    "july",    "august",   "september", "october", "november", "december"};
    for (int m = 0; m < 12; ++m) {
        const std::string& full = loc.month_names[static_cast<std::size_t>(m)];
        const std::string& abbr = loc.month_abbrevs[static_cast<std::size_t>(m)];
        if (text_equal(w, full) || text_equal(w, abbr)) return m + 1;
        std::string en = english[m];
        if (text_equal(w, en) || text_equal(w, en.substr(0, 3))) return m + 1;
    }
    return 0;
}

int full_year(const Token& t) {
    if (t.text.size() <= 2) return t.value < 30 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

bool valid_ymd(int y, int m, int d) {
    return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

}  // namespace

std::optional<Date> parse_date(std::string_view text, const Locale& loc) {
    std::vector<Token> toks;
    if (!tokenize(text, toks, loc)) return std::nullopt;
    // Blanks around the text are fine; a separator at either end is not ("-5/3/2024").
    while (!toks.empty() && toks.front().kind == Token::Sep && (toks.front().text == " " || toks.front().text == "\t"))
        toks.erase(toks.begin());
    while (!toks.empty() && toks.back().kind == Token::Sep && (toks.back().text == " " || toks.back().text == "\t"))
        toks.pop_back();
    if (toks.empty() || (toks.front().kind != Token::Number && toks.front().kind != Token::Word)) return std::nullopt;
    if (toks.back().kind == Token::Colon) return std::nullopt;
    if (toks.back().kind == Token::Sep && !(toks.back().text == "." && toks.size() >= 2 &&
                                             toks[toks.size() - 2].kind == Token::Word))
        return std::nullopt;

    // Time: a number, ":" and a number, optionally ":" and a number, then AM/PM.
    std::optional<int> hour, minute, second;
    int ampm = 0;  // 1 AM, 2 PM
    std::vector<Token> rest;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Token::Number && i + 2 < toks.size() && toks[i + 1].kind == Token::Colon &&
            toks[i + 2].kind == Token::Number) {
            if (hour) return std::nullopt;
            hour = t.value;
            minute = toks[i + 2].value;
            i += 2;
            if (i + 2 < toks.size() && toks[i + 1].kind == Token::Colon && toks[i + 2].kind == Token::Number) {
                second = toks[i + 2].value;
                i += 2;
            }
            continue;
        }
        if (t.kind == Token::Word) {
            std::string w = LCase(t.text);
            if (w == "am" || w == "a" || w == "pm" || w == "p" ||
                (!loc.am_symbol.empty() && text_equal(w, loc.am_symbol)) ||
                (!loc.pm_symbol.empty() && text_equal(w, loc.pm_symbol))) {
                if (ampm) return std::nullopt;
                bool pm = w == "pm" || w == "p" || (!loc.pm_symbol.empty() && text_equal(w, loc.pm_symbol));
                ampm = pm ? 2 : 1;
                continue;
            }
        }
        rest.push_back(t);
    }
    // A single number right before AM/PM is an hour ("3 PM").
    if (!hour && ampm) {
        std::vector<Token> nums;
        for (auto& t : rest)
            if (t.kind == Token::Number) nums.push_back(t);
        if (nums.size() == 1) {
            hour = nums[0].value;
            minute = 0;
            rest.clear();
        }
    }
    if (hour) {
        int h = *hour;
        if (ampm) {
            if (h < 1 || h > 12) return std::nullopt;
            h %= 12;
            if (ampm == 2) h += 12;
        }
        if (h > 23 || *minute > 59 || second.value_or(0) > 59) return std::nullopt;
        hour = h;
    } else if (ampm) {
        return std::nullopt;
    }

    // Date: numbers and at most one month word; separators only between them.
    std::vector<Token> nums;
    int month_word = 0;
    std::size_t month_word_index = 0;
    for (auto& t : rest) {
        if (t.kind == Token::Number) {
            nums.push_back(t);
        } else if (t.kind == Token::Word) {
            int m = month_of_word(t.text, loc);
            if (!m || month_word) return std::nullopt;
            month_word = m;
            month_word_index = nums.size();
        } else if (t.kind == Token::Colon) {
            return std::nullopt;
        }
    }
    // A comma separates parts only next to a month name or before the time ("10,5" is a
    // number, not a date).
    if (!month_word) {
        for (auto& t : rest)
            if (t.kind == Token::Sep && t.text == ",") return std::nullopt;
    }

    int y = 0, m = 0, d = 0;
    bool has_date = false;
    if (month_word) {
        m = month_word;
        if (nums.empty() || nums.size() > 2) return std::nullopt;
        if (nums.size() == 1) {
            // "mar 2024" (month and year) or "5 mar" (day and month).
            if (nums[0].text.size() >= 3 || nums[0].value > 31) {
                y = full_year(nums[0]);
                d = 1;
            } else {
                d = nums[0].value;
                y = Year(Today());
            }
        } else if (nums[0].text.size() >= 3) {
            y = full_year(nums[0]);
            d = nums[1].value;
        } else if (month_word_index == 0 && loc.date_order != DateOrder::DayMonthYear) {
            d = nums[0].value;
            y = full_year(nums[1]);
        } else {
            d = nums[0].value;
            y = full_year(nums[1]);
        }
        if (!valid_ymd(y, m, d)) return std::nullopt;
        has_date = true;
    } else if (nums.size() == 3) {
        const Token &a = nums[0], &b = nums[1], &c = nums[2];
        struct Try {
            int y, m, d;
        };
        std::vector<Try> tries;
        if (a.text.size() >= 3) {
            tries.push_back({full_year(a), b.value, c.value});
        } else {
            switch (loc.date_order) {
            case DateOrder::DayMonthYear:
                tries = {{full_year(c), b.value, a.value}, {full_year(c), a.value, b.value}, {full_year(a), b.value, c.value}};
                break;
            case DateOrder::MonthDayYear:
                tries = {{full_year(c), a.value, b.value}, {full_year(c), b.value, a.value}, {full_year(a), b.value, c.value}};
                break;
            case DateOrder::YearMonthDay:
                tries = {{full_year(a), b.value, c.value}, {full_year(c), b.value, a.value}, {full_year(c), a.value, b.value}};
                break;
            }
        }
        for (auto& t : tries) {
            if (valid_ymd(t.y, t.m, t.d)) {
                y = t.y;
                m = t.m;
                d = t.d;
                has_date = true;
                break;
            }
        }
        if (!has_date) return std::nullopt;
    } else if (nums.size() == 2) {
        const Token &a = nums[0], &b = nums[1];
        int this_year = Year(Today());
        struct Try {
            int y, m, d;
        };
        std::vector<Try> tries;
        if (a.text.size() >= 3) {
            tries.push_back({a.value, b.value, 1});  // year and month
        } else {
            if (loc.date_order == DateOrder::MonthDayYear)
                tries = {{this_year, a.value, b.value}, {this_year, b.value, a.value}};
            else
                tries = {{this_year, b.value, a.value}, {this_year, a.value, b.value}};
            tries.push_back({full_year(b), a.value, 1});  // month and year
        }
        for (auto& t : tries) {
            if (valid_ymd(t.y, t.m, t.d)) {
                y = t.y;
                m = t.m;
                d = t.d;
                has_date = true;
                break;
            }
        }
        if (!has_date) return std::nullopt;
    } else if (!nums.empty()) {
        return std::nullopt;
    }
    if (!has_date && !hour) return std::nullopt;

    DateParts p;
    if (has_date) {
        p.year = y;
        p.month = m;
        p.day = d;
    }
    if (hour) {
        p.hour = *hour;
        p.minute = *minute;
        p.second = second.value_or(0);
    }
    return make_date(p);
}

}  // namespace vb
