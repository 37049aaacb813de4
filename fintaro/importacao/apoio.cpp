/*
 * Turns days, cents, text and bytes into the forms the import shows, compares or puts in SQL, and
 * runs its statements. Days travel as whole serials and amounts as integer cents, so both are
 * formatted without rounding. Sql's call operator runs a statement with its values bound; em_texto
 * first tries to write the values into the text, then hands either form to that operator. Each run
 * through it replaces ultimo_id.
 */
#include "fintaro/importacao/apoio.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/data/command.h"

namespace fintaro::importacao::detalhe {

namespace {

// The day's digits written by hand where every part has its usual width (a batch writes one a
// line); any other year as the C library writes it.
void escrever_data(std::string& t, std::int64_t serial, bool para_sql) {
    int a = 0, m = 0, d = 0;
    vb::civil_from_days(serial, a, m, d);
    // The digit helpers below are right only for parts of two and four digits. A year such as
    // 12025 would make dois(120) write a character past '9', so it goes through snprintf.
    if (a < 0 || a > 9999 || m < 1 || m > 12 || d < 1 || d > 31) {
        char b[48];
        if (para_sql) std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, d);
        else std::snprintf(b, sizeof b, "%02d/%02d/%04d", d, m, a);
        t += b;
        return;
    }
    auto dois = [&t](int n) {
        t += static_cast<char>('0' + n / 10);
        t += static_cast<char>('0' + n % 10);
    };
    // Split in two pairs, 2025 is written as 20 then 25, and year 987 keeps its leading zero as 09
    // then 87.
    auto quatro = [&](int n) {
        dois(n / 100);
        dois(n % 100);
    };
    if (para_sql) {
        quatro(a);
        t += '-';
        dois(m);
        t += '-';
        dois(d);
    } else {
        dois(d);
        t += '/';
        dois(m);
        t += '/';
        quatro(a);
    }
}

std::string data_texto(std::int64_t serial, bool para_sql) {
    std::string t;
    escrever_data(t, serial, para_sql);
    return t;
}

}  // namespace

std::int64_t dia(vb::Date d) { return static_cast<std::int64_t>(std::floor(d.serial)); }
std::string data_sql(std::int64_t serial) { return data_texto(serial, true); }
std::string data_br(std::int64_t serial) { return data_texto(serial, false); }
void acrescentar_data_sql(std::string& t, std::int64_t serial) { escrever_data(t, serial, true); }

namespace {

// A count of cents as its sign, whole part and cents, the lowest one a count can hold included.
struct Partes {
    bool negativo;
    std::uint64_t inteiro;
    unsigned centavos;
};
Partes partes(std::int64_t c) {
    const bool neg = c < 0;
    // Negating the lowest int64 would overflow, so one is added before the negation and again
    // after it, in unsigned. For -150: -(-149) + 1 = 150, giving 1 and 50.
    const std::uint64_t u = neg ? static_cast<std::uint64_t>(-(c + 1)) + 1 : static_cast<std::uint64_t>(c);
    return {neg, u / 100, static_cast<unsigned>(u % 100)};
}

}  // namespace

std::string valor_br(std::int64_t c) {
    const Partes p = partes(c);
    const std::string inteiro = std::to_string(p.inteiro);
    std::string com_pontos;
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        // A dot goes in wherever the digits still to write are a multiple of three: 1234567 gets
        // one before index 1 (six left) and index 4 (three left), giving 1.234.567.
        if (i > 0 && (inteiro.size() - i) % 3 == 0) com_pontos += '.';
        com_pontos += inteiro[i];
    }
    char cent[4];
    std::snprintf(cent, sizeof cent, "%02u", p.centavos);
    return (p.negativo ? "-" : "") + com_pontos + "," + cent;
}

void acrescentar_valor_sql(std::string& t, std::int64_t c) {
    const Partes p = partes(c);
    // The sign has to be written apart from the whole part, which is 0 for amounts under one unit:
    // -5 cents becomes -0.05.
    if (p.negativo) t += '-';
    char b[24];
    t.append(b, std::to_chars(b, b + sizeof b, p.inteiro).ptr);
    t += '.';
    t += static_cast<char>('0' + p.centavos / 10);
    t += static_cast<char>('0' + p.centavos % 10);
}

std::string valor_sql(std::int64_t c) {
    std::string t;
    acrescentar_valor_sql(t, c);
    return t;
}

// Null and empty count as 0. Other values are parsed from their text by stoll, which stops at the
// first character that is not a digit ("12.50" gives 12) and throws when there is no number at the
// start.
std::int64_t i64(const vb::Variant& v) {
    if (v.is_null() || v.is_empty()) return 0;
    return std::stoll(v.to_string());
}

std::string de_hex(const std::string& h) {
    std::string out;
    out.reserve(h.size() / 2);
    // Setting bit 0x20 makes 'A' and 'a' both 10. Nothing is checked here, so the caller must pass
    // hex digits only; an odd last digit is dropped by the loop.
    auto n = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(n(h[i]) * 16 + n(h[i + 1]));
    return out;
}

// As hex, a quote or backslash among the bytes needs no escaping. The size is two digits a byte
// plus three for X and the two quotes.
std::string literal_bytes(std::string_view b) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(b.size() * 2 + 3);
    out += "X'";
    for (unsigned char c : b) {
        out += Hex[c >> 4];
        out += Hex[c & 15];
    }
    out += '\'';
    return out;
}

std::string ajustar(const std::string& s, std::size_t n) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    std::string t = s.substr(b, e - b + 1);
    std::size_t chars = 0, i = 0;
    for (; i < t.size(); ++i) {
        // UTF-8 continuation bytes are not counted, so n is in characters and the cut never splits
        // one: "ação!" with n = 3 stops before the 'o', keeping "açã" in five bytes. Trimming
        // comes before the cut, so the result can still end in a space.
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
    }
    t.resize(i);
    return t;
}

std::string dobrar(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            // After 0xC3, capitals lie 0x20 below their small letters: "Ç" (C3 87) becomes "ç" (C3
            // A7). 0x97 is the multiplication sign, which the shift would turn into the division
            // sign. The length in bytes never changes.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

std::string sem_acentos(std::string_view s) {
    // The letters of U+00C0..U+00FF, upper and lower case alike (0 keeps the character).
    static constexpr char Base[] = "aaaaaaaceeeeiiiidnooooo\0ouuuuyts";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // The remainder folds both cases onto one entry: Á (0x81) and á (0xA1) both give index
            // 1, 'a'. Two bytes become one here, so positions in the result do not match those in
            // the source.
            const int k = d >= 0x80 && d <= 0xBF ? (d - 0x80) % 0x20 : -1;
            if (k >= 0 && Base[k] != '\0') {
                out += Base[k];
            } else {
                out += s[i];
                out += s[i + 1];
            }
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string digitos(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    // Leading zeros go, so "000123-4" and "1234" compare equal. A text of zeros only gives the
    // same empty result as one without digits.
    std::size_t z = out.find_first_not_of('0');
    return z == std::string::npos ? std::string() : out.substr(z);
}

std::string citar(const std::string& historico, std::int64_t data, std::int64_t valor) {
    return "\"" + historico + "\" de " + data_br(data) + " (" + valor_br(valor) + ")";
}

vb::Ref<ado::Recordset> Sql::operator()(const std::string& texto, const std::vector<vb::Variant>& valores,
                                        std::int64_t* afetadas) {
    const auto inicio = AoExecutarSql ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(c);
    cmd->CommandText = texto;
    auto rs = cmd->Execute(afetadas, &valores);
    // The next statement overwrites this, so a caller needing the id must read it first. If
    // Execute throws, the earlier id stays and AoExecutarSql is not called.
    ultimo_id = cmd->last_insert_id();
    if (AoExecutarSql) AoExecutarSql(texto, std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    return rs;
}

namespace {

// A value written as the server reads it in a statement's text, at the end of `t`; false (and
// `t` as it was) for a kind the batches do not write (the statement then goes with its values
// bound). Written in place: a batch's statement holds tens of thousands of values.
bool escrever_literal(std::string& t, const vb::Variant& v, const ado::Connection& c) {
    auto inteiro = [&t](long long n) {
        char b[24];
        t.append(b, std::to_chars(b, b + sizeof b, n).ptr);
    };
    if (v.is_null() || v.is_empty()) {  // as a bound value goes
        t += "NULL";
    } else if (const auto* s = v.get_if<std::string>()) {
        // Only a text that needs it goes through the connection's escaping.
        const bool simples = std::none_of(s->begin(), s->end(), [](char ch) {
            return ch == '\'' || ch == '\\' || ch == '"' || ch == '\0' || ch == '\n' || ch == '\r' || ch == '\x1a';
        });
        ((t += '\'') += simples ? *s : c.escape(*s)) += '\'';
    } else if (const auto* b = v.get_if<vb::ByteArray>()) {
        t += literal_bytes(std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
    } else if (const auto* i = v.get_if<std::int32_t>()) {
        inteiro(*i);
    } else if (const auto* i = v.get_if<std::int16_t>()) {
        inteiro(*i);
    } else if (const auto* i = v.get_if<std::uint8_t>()) {
        inteiro(*i);
    } else if (const auto* b = v.get_if<bool>()) {
        t += *b ? '1' : '0';
    } else if (const auto* m = v.get_if<vb::Currency>()) {
        // Exact: the four places of the runtime's amount.
        const std::int64_t s = m->scaled;
        // The lowest amount is negated as in partes, but the scale is 10000: a scaled 1234500 is
        // written 123.4500.
        const std::uint64_t u = s < 0 ? static_cast<std::uint64_t>(-(s + 1)) + 1 : static_cast<std::uint64_t>(s);
        char b[40];
        std::snprintf(b, sizeof b, "%s%llu.%04llu", s < 0 ? "-" : "", static_cast<unsigned long long>(u / 10000),
                      static_cast<unsigned long long>(u % 10000));
        t += b;
    } else if (const auto* d = v.get_if<double>(); d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9e15) {
        // Only whole doubles below 9e15 come here, a range where a double holds each integer
        // exactly. One like 2.5 returns false and makes the statement go bound.
        inteiro(static_cast<long long>(*d));
    } else {
        return false;
    }
    return true;
}

}  // namespace

vb::Ref<ado::Recordset> Sql::em_texto(const std::string& texto, const std::vector<vb::Variant>& valores,
                                      std::int64_t* afetadas) {
    std::string t;
    t.reserve(texto.size() + valores.size() * 16);
    std::size_t i = 0;
    for (std::size_t de = 0; de < texto.size();) {
        // The search runs over texto, not t, so a '?' inside a value already written is not taken
        // for a mark. "VALUES (?, ?)" with 7 and null becomes "VALUES (7, NULL)".
        const std::size_t marca = texto.find('?', de);
        t.append(texto, de, marca == std::string::npos ? std::string::npos : marca - de);
        if (marca == std::string::npos) break;
        // Nothing has run yet, so falling back cannot execute the statement twice; the partly
        // built t is dropped and the original text goes with all its values.
        if (i >= valores.size() || !escrever_literal(t, valores[i++], c)) return (*this)(texto, valores, afetadas);
        de = marca + 1;
    }
    // Values left over mean the marks and values do not pair up, so the written text is not used.
    if (i != valores.size()) return (*this)(texto, valores, afetadas);
    return (*this)(t, {}, afetadas);
}

// Three rows of "(?, ?)" give "(?, ?), (?, ?), (?, ?)"; zero rows give an empty text.
std::string marcas(std::size_t linhas, const char* linha) {
    std::string s;
    for (std::size_t i = 0; i < linhas; ++i) {
        if (i) s += ", ";
        s += linha;
    }
    return s;
}

// Always throws, so callers such as guardar_tolerancia can use it as a guard with no return after
// it.
void recusar(const std::string& texto) { throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, texto, "importacao"); }

}  // namespace fintaro::importacao::detalhe
