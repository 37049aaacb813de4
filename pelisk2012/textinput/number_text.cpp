#include "pelisk2012/textinput/number_text.h"

#include <algorithm>
#include <utility>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/textinput/mask.h"
#include "platform/base/convert.h"
#include "platform/base/decimal_digits.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/vbstring.h"

namespace pelisk::textinput {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1.000", "-12.345.678": dots that group thousands (a leading group of one to three
// digits, then groups of exactly three).
bool dots_group_thousands(std::string_view n) {
    if (!n.empty() && n.front() == '-') n.remove_prefix(1);
    if (n.find('.') == std::string_view::npos) return false;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        std::size_t dot = n.find('.', start);
        std::string_view group = n.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!all_digits(group)) return false;
        if (first ? group.size() > 3 : group.size() != 3) return false;
        first = false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

struct Parts {
    std::string whole, dec;
    bool has_dec = false;
};

// The whole and decimal parts of a filtered amount: the last "," (or "." read as one)
// separates them, unless the dots only group thousands.
Parts split_amount(std::string n) {
    Parts p;
    if (n.find(',') == std::string::npos && dots_group_thousands(n)) {
        n.erase(std::remove(n.begin(), n.end(), '.'), n.end());
        p.whole = n;
        return p;
    }
    std::replace(n.begin(), n.end(), '.', ',');
    std::size_t at = n.rfind(',');
    if (at == std::string::npos) {
        p.whole = n;
        return p;
    }
    p.whole = n.substr(0, at);
    p.dec = n.substr(at + 1);
    p.has_dec = true;
    return p;
}

bool has_digit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string with_currency(std::string n, std::string_view currency_char) {
    if (currency_char.empty()) return n;
    if (!n.empty() && n.front() == '-') return "-" + std::string(currency_char) + " " + n.substr(1);
    return std::string(currency_char) + " " + n;
}

bool blank_char(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_view(std::string_view s) {
    while (!s.empty() && blank_char(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank_char(s.back())) s.remove_suffix(1);
    return s;
}

// Takes `what` from the front of `s` (and the blanks after it).
bool take(std::string_view& s, std::string_view what) {
    if (what.empty() || s.substr(0, what.size()) != what) return false;
    s = trim_view(s.substr(what.size()));
    return true;
}

// The whole part of an amount: plain digits, or groups of three behind a first group of
// one to three digits that does not start with 0 ("1.234.567").
bool whole_part_written(std::string_view w) {
    if (w.find('.') == std::string_view::npos) return w.empty() || all_digits(w);
    if (w.front() == '0') return false;
    return dots_group_thousands(w);
}

AmountReading refused(AmountRefusal why, std::string message) {
    AmountReading r;
    r.refusal = why;
    r.message = std::move(message);
    return r;
}

// The options a field shows a figure by: its sign kept even where the field takes none, since
// a figure the program gives (a stored amount) is never shown as another; the field's check
// refuses the sign when the figure is saved.
AmountOptions showing(AmountOptions o) {
    o.allow_negative = true;
    return o;
}

}  // namespace

std::string repeat_char(char c, int count) {
    if (count < 0) vb::raise(vb::ErrorNumber::InvalidProcedureCall);
    return std::string(static_cast<std::size_t>(count), c);
}

std::string NumberFormatMask(int decimals) {
    return "#," + repeat_char('#', decimals) + "0." + repeat_char('0', decimals);
}

std::string GroupDigits(std::string_view s) {
    std::string r = SafeFormat(vb::Variant(std::string(s)), vb::Variant(std::string("@@@.@@@.@@@.@@@.@@@.@@@.@@@.@@@.@@@")));
    r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
    while (!r.empty() && r.front() == '.') r.erase(0, 1);
    // A sign before a full group of three would leave its dot behind ("-.123").
    if (r.size() > 1 && r[0] == '-' && r[1] == '.') r.erase(1, 1);
    return r;
}

std::string currency_text(std::string_view value, const AmountOptions& field) {
    const AmountOptions o = showing(field);
    // What reads as an amount written the Brazilian way is shown as exactly that amount.
    if (reads_amounts(o))
        if (const AmountReading r = read_amount(value, o); r.value) return amount_text(*r.value, o);
    std::string n = KeepNumberChars(value, true);
    if (!has_digit(n)) n = "0";
    Parts p = split_amount(n);
    std::string dec = p.has_dec ? p.dec : std::string();
    step([&] {
        if (!p.has_dec) dec = repeat_char('0', o.decimals);
    });
    p.whole.erase(std::remove(p.whole.begin(), p.whole.end(), ','), p.whole.end());
    n = GroupDigits(p.whole) + o.decimal_symbol + dec;
    step([&] { n = SafeFormat(vb::Variant(n), vb::Variant(NumberFormatMask(o.decimals))); });
    return with_currency(n, o.currency_char);
}

AmountReading read_amount(std::string_view text, const AmountOptions& o) {
    std::string_view s = trim_view(text);
    if (s.empty()) return AmountReading{vb::Currency{}, AmountRefusal::None, {}};
    // A sign, the currency character and a sign again, in the orders the field writes and
    // people paste ("-R$ 5,00", "R$ -5,00").
    bool negative = take(s, "-");
    const std::string_view symbols[] = {o.currency_char, "R$"};
    for (std::string_view c : symbols)
        if (take(s, c)) break;
    if (!negative) negative = take(s, "-");
    if (s.empty() || s.find_first_not_of("0123456789.,") != std::string_view::npos)
        return refused(AmountRefusal::NotAValue, "O texto não é um valor.");
    const std::size_t comma = s.find(',');
    const std::string_view whole = s.substr(0, comma);
    const std::string_view decimals = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
    if (whole.empty() && decimals.empty())
        return refused(AmountRefusal::NotAValue, "O texto não é um valor.");
    if (!whole_part_written(whole) || (!decimals.empty() && !all_digits(decimals)))
        return refused(AmountRefusal::Written,
                       "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares "
                       "(1.234,56).");
    // Currency keeps four places: a field of more decimals is read to four.
    const std::size_t places = static_cast<std::size_t>(std::clamp(o.decimals, 0, 4));
    if (decimals.size() > places && decimals.find_first_not_of('0', places) != std::string_view::npos)
        return refused(AmountRefusal::Decimals, places == 1 ? std::string("O valor tem mais de 1 casa decimal.")
                                                            : "O valor tem mais de " + std::to_string(places) +
                                                                  " casas decimais.");
    vb::DecimalDigits d;
    d.negative = negative;
    for (char c : whole)
        if (c != '.') d.digits += c;
    d.digits += decimals;
    d.decimals = decimals.size();
    std::optional<vb::Currency> value;
    if (auto u = vb::units_of_digits(d)) value = vb::currency_of_units(*u);
    if (!value) return refused(AmountRefusal::TooLarge, "O valor é grande demais.");
    if (value->scaled < 0 && !o.allow_negative)
        return refused(AmountRefusal::Negative, "Este campo não aceita valores negativos.");
    if (value->scaled == 0) value = vb::Currency{};  // "-0,00" is zero
    return AmountReading{value, AmountRefusal::None, {}};
}

bool reads_amounts(const AmountOptions& o) { return o.decimal_symbol == "," && o.decimals <= 4; }

std::string amount_text(vb::Currency amount, const AmountOptions& o) {
    return with_currency(vb::Format(vb::Variant(amount), NumberFormatMask(o.decimals)), o.currency_char);
}

std::string number_text(std::string_view value, bool allow_negative) {
    std::string whole = split_amount(KeepNumberChars(value, true)).whole;
    std::string s = KeepNumberChars(whole, false);
    if (allow_negative && value.find('-') != std::string_view::npos) s = "-" + s;
    if (vb::Trim(s).empty()) s = "0";
    return s;
}

std::string zero_amount(const AmountOptions& o) {
    std::string z = o.currency_char.empty() ? std::string() : o.currency_char + " ";
    z += o.decimal_symbol == "." ? "0." : "0,";
    return z + repeat_char('0', o.decimals);
}

void FormatNumberAsTyped(EditTarget& box, int d) {
    std::string s;
    bool neg = false;
    long long cp = 0;
    step([&] {
        s = box.text();
        neg = s.find('-') != std::string::npos;
        s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    });
    if (neg)
        step([&] {
            box.set_text("-" + s);
            box.set_sel_start(static_cast<std::int32_t>(vb::Len(box.text())));
        });
    step([&] { cp = static_cast<long long>(vb::Len(s)) - box.sel_start(); });
    step([&] {
        s = box.text();
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    });
    step([&] {
        long long need = static_cast<long long>(d) + 1 - static_cast<long long>(vb::Len(s));
        if (need > 0) s = std::string(static_cast<std::size_t>(need), '0') + s;
    });
    step([&] {
        auto len = static_cast<long long>(vb::Len(s));
        if (d < 0) vb::raise(vb::ErrorNumber::InvalidProcedureCall);
        s = vb::Left(s, len - d) + "," + vb::Right(s, d);
    });
    step([&] {
        std::string f = NumberFormatMask(d);
        s = SafeFormat(vb::Variant(s), vb::Variant(f + ";-" + f));
    });
    step([&] {
        if (box.text() != s) box.set_text(neg ? "-" + s : s);
    });
    step([&] {
        auto len = static_cast<long long>(vb::Len(s));
        box.set_sel_start(static_cast<std::int32_t>(cp < len ? std::max<long long>(len - cp, 0) : 0));
    });
    step([&] {
        std::string t = box.text();
        if (!t.empty() && t.back() == '-') box.set_sel_start(box.sel_start() + 1);
    });
}

void FilterNumericKey(std::int16_t& key, bool allow_decimal, std::int32_t format_type, std::string_view field_text,
                      int decimals) {
    if ((key >= 48 && key <= 57) || key == 8) return;
    switch (key) {
    case 45:
        if (format_type != 2) {
            key = 0;
            return;
        }
        step([&] {
            std::string zeros = repeat_char('0', decimals);
            if (field_text.find('-') != std::string_view::npos || field_text == "0," + zeros ||
                field_text == "0." + zeros)
                key = 0;
        });
        return;
    case 44:
        if (!allow_decimal) key = 0;
        return;
    case 46:
        key = allow_decimal ? 44 : 0;
        return;
    default:
        key = 0;
    }
}

std::string amount_editing_form(std::string_view text, std::string_view currency_char, bool auto_format) {
    std::string s = vb::Trim(currency_char.empty() ? std::string(text) : vb::Replace(text, currency_char, ""));
    if (auto_format) return s;
    s = KeepNumberChars(s, true);
    if (s.empty()) return s;
    const AmountReading r = read_amount(s, AmountOptions{4, ",", std::string(currency_char), true});
    if (r.value) return vb::currency_to_text(*r.value);
    // A text that does not read keeps its form, so the person sees what was typed.
    return s;
}

std::string amount_display_form(std::string_view text, const AmountOptions& o, bool auto_format) {
    if (auto_format) {
        if (o.currency_char.empty()) return std::string(text);
        if (!text.empty() && text.front() == '-') return "-" + o.currency_char + " " + std::string(text.substr(1));
        return vb::Trim(o.currency_char + " " + std::string(text));
    }
    std::string s(text);
    if (reads_amounts(o) && !vb::Trim(s).empty()) {
        // An amount that does not read is left as typed: another amount would be a lie. A
        // stored figure whose sign the field refuses is shown whole, sign and all.
        const AmountReading r = read_amount(s, showing(o));
        if (r.value) return amount_text(*r.value, o);
        return s;
    }
    std::replace(s.begin(), s.end(), ',', '.');
    std::string formatted;
    step([&] { formatted = SafeFormat(vb::Variant(s), vb::Variant(NumberFormatMask(o.decimals))); });
    return with_currency(formatted, o.currency_char);
}

}  // namespace pelisk::textinput
