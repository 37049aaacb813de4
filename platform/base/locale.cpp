/*
 * Holds the one locale that the whole process formats and converts by, and builds the two
 * ready-made ones. Readers get a reference to the shared slot, so a later set shows through
 * references already held. A scope copies the old value before it overwrites the slot, so nested
 * scopes must end in reverse order.
 */
#include "platform/base/locale.h"

namespace vb {

namespace {
Locale& slot() {
    // Built on first use, so a static initializer elsewhere may already ask for it.
    static Locale locale = Locale::brazil();
    return locale;
}
}  // namespace

Locale Locale::brazil() { return Locale{}; }

Locale Locale::united_states() {
    // Starts from the Brazilian defaults; what is not assigned below, such as group_size 3, stays.
    Locale l;
    l.decimal_symbol = ".";
    l.group_symbol = ",";
    l.date_separator = "/";
    l.time_separator = ":";
    l.date_order = DateOrder::MonthDayYear;
    l.short_date = "m/d/yyyy";
    l.long_date = "dddd, mmmm d, yyyy";
    l.long_time = "h:mm:ss AMPM";
    l.medium_time = "hh:mm AMPM";
    l.short_time = "hh:mm";
    l.clock_24h = false;
    l.currency_symbol = "$";
    l.currency_space = false;
    l.currency_negative_parens = true;
    l.true_text = "True";
    l.false_text = "False";
    l.yes_text = "Yes";
    l.no_text = "No";
    l.on_text = "On";
    l.off_text = "Off";
    l.month_names = {"January", "February", "March",     "April",   "May",      "June",
                     "July",    "August",   "September", "October", "November", "December"};
    l.month_abbrevs = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    l.day_names = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    l.day_abbrevs = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return l;
}

const Locale& current_locale() { return slot(); }
void set_current_locale(const Locale& locale) { slot() = locale; }

LocaleScope::LocaleScope(const Locale& locale) : saved_(current_locale()) {
    set_current_locale(locale);
}
LocaleScope::~LocaleScope() { set_current_locale(saved_); }

}  // namespace vb
