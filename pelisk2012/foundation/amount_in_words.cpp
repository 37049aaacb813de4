/*
 * Turns an amount into words by splitting it into whole units and hundredths, then walking the
 * decimal digits of the whole part from left to right. Digits add their words to one growing
 * string, and the joining word depends on how that string ends, so the order of the walk matters.
 * Flags set at higher digits tell positions 7, 4 and 1 what the groups before them held. Blanks
 * are added freely and tidied at the end, before the sign word.
 */
#include "pelisk2012/foundation/amount_in_words.h"

#include <cmath>
#include <string>

#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"

namespace pelisk {

namespace {

// Slot 0 is empty because a zero digit adds no word; in kTeens it would be ten, which is taken
// from kTens.
const char* const kUnits[10] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char* const kTeens[10] = {"", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char* const kTens[10] = {"", "dez", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const kHundreds[10] = {"", "cem", "duzentos", "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs of blanks become one blank. (Written as one left-to-right pass over pairs, the
// tidying left two blanks where empty names meet, as in "Dois  e um" with empty names.)
std::string collapse_blanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

}  // namespace

std::string AmountInWords(double amount, std::string_view unit_singular, std::string_view unit_plural,
                          std::string_view fraction_singular, std::string_view fraction_plural) {
    bool negative = amount < 0;
    double a = std::fabs(amount);
    // NaN and infinity are refused too. The limit has to be tested before the cast below, and it
    // keeps the number to ten digits, the highest position the switch knows.
    if (!std::isfinite(a) || a > 9999999999.99) return "Valor não suportado.";

    double whole = std::floor(a);
    auto n = static_cast<long long>(whole);
    // For 1.996 this gives 99.6, rounded to 100, and the carry below then makes n 2 and c 0.
    auto c = static_cast<int>(vb::round_half_even((a - whole) * 100));
    if (c >= 100) {
        // A fraction that rounds up to a whole unit (0.995 and above) carries into it.
        ++n;
        c -= 100;
    }
    // Returns before the sign is looked at, so -0.001 reads as plain zero.
    if (n == 0 && c == 0) {
        // Zero, and amounts below half a hundredth, which round to zero.
        std::string t = "zero " + std::string(fraction_plural);
        t = collapse_blanks(vb::Trim(t));
        return vb::UCase(vb::Left(t, 1)) + vb::Mid(t, 2);
    }

    std::string t;
    if (n >= 1) {
        std::string digits = std::to_string(n);
        auto len = static_cast<int>(digits.size());
        // Positions count from the right, with 1 for the units: in 1500, digit_at(4) is 1 and
        // number_from(3, 3) is 500.
        auto digit_at = [&](int pos) { return digits[static_cast<std::size_t>(len - pos)] - '0'; };
        auto number_from = [&](int pos, int count) {
            int v = 0;
            for (int p = pos; p > pos - count && p >= 1; --p) v = v * 10 + digit_at(p);
            return v;
        };
        bool billions = false, millions = false, thousands = false, teen = false;
        for (int pos = len; pos >= 1; --pos) {
            int d = digit_at(pos);
            switch (pos) {
            case 10:
                t = std::string(kUnits[d]) + (d > 1 ? " bilhões " : " bilhão ");
                billions = true;
                break;
            case 3:
            case 6:
            case 9:
                if (d >= 1) {
                    int g = number_from(pos, 3);
                    // Exactly 100 is "cem", while 101 to 199 take "cento e", which already brings
                    // the "e" for what follows.
                    if (g == 100 || g >= 200)
                        t += std::string(" ") + kHundreds[d];
                    else
                        t += " cento e ";
                    if (pos == 9) millions = true;
                    if (pos == 6) thousands = true;
                }
                break;
            case 2:
            case 5:
            case 8:
                if (d >= 1) {
                    std::string joint = ends_with(t, "entos") ? " e " : " ";
                    int two = number_from(pos, 2);
                    // Since d is at least 1, two is at least 10 here, and ten itself comes from
                    // kTens.
                    if (two <= 10 || two >= 20) {
                        t += joint + kTens[d];
                        teen = false;
                    } else {
                        t += joint + kTeens[two - 10];
                        // The word covers both digits (15 is "quinze"), so the unit position must
                        // stay silent.
                        teen = true;
                    }
                    if (pos == 8) millions = true;
                    if (pos == 5) thousands = true;
                }
                break;
            default:  // 1, 4, 7
                if (d >= 1 && !teen) {
                    bool e = ends_with(t, "nta") || ends_with(t, "nte") || ends_with(t, "entos");
                    t += (e ? " e " : " ") + std::string(kUnits[d]);
                }
                // In 30 million the unit digit is 0, but the flag set by the tens still calls for
                // the scale word.
                if (pos == 7 && (d >= 1 || millions)) {
                    // The 1 in 11 million belongs to a teen, so it takes the plural.
                    t += (d == 1 && !teen) ? " milhão " : " milhões ";
                    millions = true;
                }
                if (pos == 4 && (d >= 1 || thousands)) {
                    t += " mil ";
                    thousands = true;
                }
                if (pos == 1) {
                    // "de" follows a bare scale word: 1000000 is "Um milhão de reais", but 1000
                    // has none, nor has a number with both billions and millions.
                    if (n % 1000 == 0 && !thousands && (millions != billions)) t += " de ";
                    t += " " + std::string(n > 1 ? unit_plural : unit_singular) + " ";
                }
                // Cleared for the next group: in 15003 the zero tens digit would not reset it, and
                // the 3 would be lost.
                teen = false;
                break;
            }
        }
    }
    if (c >= 1) {
        t += n >= 1 ? " e " : " ";
        if (c <= 9)
            t += kUnits[c];
        else if (c == 10)
            t += "dez";
        else if (c <= 19)
            t += kTeens[c - 10];
        else {
            t += kTens[c / 10];
            if (c % 10 != 0) t += std::string(" e ") + kUnits[c % 10];
        }
        t += " " + std::string(c == 1 ? fraction_singular : fraction_plural) + " ";
    }
    t = collapse_blanks(vb::Trim(t));
    t = vb::UCase(vb::Left(t, 1)) + vb::Mid(t, 2);
    if (negative) {
        // -1 and -0.5 take the singular, -1.01 the plural.
        t += a > 1 ? " negativos" : " negativo";
    }
    return t;
}

}  // namespace pelisk
