#pragma once
// The regional settings that text conversions and formats follow. They are explicit and
// never taken from the process locale: Brazilian Portuguese unless a caller (a test, for
// instance) puts another in place.

#include <array>
#include <string>

namespace vb {

enum class DateOrder : int { DayMonthYear = 0, MonthDayYear = 1, YearMonthDay = 2 };

struct Locale {
    std::string decimal_symbol = ",";
    std::string group_symbol = ".";
    int group_size = 3;
    std::string date_separator = "/";
    std::string time_separator = ":";
    DateOrder date_order = DateOrder::DayMonthYear;
    // The "Short Date" and "Long Time" pictures in Format's own tokens ("mm" before a day
    // or year is the month, after "hh:" the minutes).
    std::string short_date = "dd/mm/yyyy";
    std::string long_date = "dddd, d \"de\" mmmm \"de\" yyyy";
    std::string long_time = "hh:mm:ss";
    std::string medium_time = "hh:mm";
    std::string short_time = "hh:mm";
    bool clock_24h = true;
    std::string am_symbol = "AM";
    std::string pm_symbol = "PM";
    std::string currency_symbol = "R$";
    bool currency_symbol_first = true;
    bool currency_space = true;       // "R$ 1,00"
    int currency_digits = 2;
    bool currency_negative_parens = false;  // "(R$ 1,00)" instead of "-R$ 1,00"
    std::string true_text = "Verdadeiro";
    std::string false_text = "Falso";
    std::string yes_text = "Sim";
    std::string no_text = "Não";
    std::string on_text = "Ligado";
    std::string off_text = "Desligado";
    int first_day_of_week = 1;  // Sunday
    std::array<std::string, 12> month_names{"janeiro", "fevereiro", "março",    "abril",
                                            "maio",    "junho",     "julho",    "agosto",
                                            "setembro", "outubro",  "novembro", "dezembro"};
    std::array<std::string, 12> month_abbrevs{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
    std::array<std::string, 7> day_names{"domingo",      "segunda-feira", "terça-feira",
                                         "quarta-feira", "quinta-feira",  "sexta-feira",
                                         "sábado"};
    std::array<std::string, 7> day_abbrevs{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

    static Locale brazil();
    static Locale united_states();
};

// The settings in force. Set them once at start-up (or in a test); nothing reads the
// environment.
const Locale& current_locale();
void set_current_locale(const Locale& locale);

// Puts a locale in place for a scope and restores the previous one after it.
class LocaleScope {
public:
    explicit LocaleScope(const Locale& locale);
    ~LocaleScope();
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    Locale saved_;
};

}  // namespace vb
