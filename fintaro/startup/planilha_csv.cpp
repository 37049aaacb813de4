/*
 * Turns texts and amounts into CSV cells and takes the formula guard off again, Campo and
 * SemProtecao sharing one test of the first character.
 */
#include "fintaro/startup/planilha_csv.h"

#include <cstdint>

namespace fintaro::planilha_csv {

bool ParecerFormula(std::string_view s) {
    return !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t' || s[0] == '\r');
}

std::string Campo(std::string_view s) {
    // The apostrophe goes on before the quoting, so it ends up inside the quotes: -a;b becomes
    // "'-a;b".
    std::string t = ParecerFormula(s) ? "'" + std::string(s) : std::string(s);
    if (t.find_first_of(";\"\r\n") == std::string::npos) return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string SemProtecao(std::string_view s) {
    if (s.size() > 1 && s[0] == '\'' && ParecerFormula(s.substr(1))) return std::string(s.substr(1));
    return std::string(s);
}

std::string Valor(vb::Currency c) {
    const bool negativo = c.scaled < 0;
    // Negated as unsigned, so the smallest 64-bit value does not overflow. Digits past the cents
    // are dropped: 12345 gives 123, written 1,23.
    const std::uint64_t centavos =
        (negativo ? 0 - static_cast<std::uint64_t>(c.scaled) : static_cast<std::uint64_t>(c.scaled)) / 100;
    std::string t = std::to_string(centavos / 100) + "," + (centavos % 100 < 10 ? "0" : "") + std::to_string(centavos % 100);
    return negativo ? "-" + t : t;
}

}  // namespace fintaro::planilha_csv
