/*
 * Turns an ODBC-style connection string into settings in two steps: the text is split into a map
 * of upper-case keys and raw values, then the keys known here are copied into the settings.
 * Unknown keys, such as DRIVER, are passed over, and a key that is absent leaves its setting at
 * the default.
 */
#include "platform/data/connection_string.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/data/ado_error.h"

namespace ado {

namespace {

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Any other text, "ON" included, counts as false.
bool flag(const std::string& v) {
    std::string t = upper(trim(v));
    return t == "1" || t == "TRUE" || t == "YES";
}

}  // namespace

// Example: "Database={a;b}}c};Port=3306" gives DATABASE = "a;b}c" and PORT = "3306".
std::map<std::string, std::string> split_connection_string(std::string_view text) {
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t eq = text.find('=', i);
        std::size_t semi = text.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // A part without "=": skipped.
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        std::string key = upper(trim(text.substr(i, eq - i)));
        std::size_t v = eq + 1;
        while (v < text.size() && text[v] == ' ') ++v;
        std::string value;
        if (v < text.size() && text[v] == '{') {
            // Braces quote the value; "}}" stands for one "}".
            std::size_t j = v + 1;
            while (j < text.size()) {
                if (text[j] == '}') {
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Anything between the closing brace and the next semicolon is dropped; a missing
            // brace makes the value run to the end of the text.
            std::size_t next = text.find(';', j);
            i = next == std::string_view::npos ? text.size() : next + 1;
        } else {
            std::size_t next = text.find(';', eq + 1);
            std::size_t end = next == std::string_view::npos ? text.size() : next;
            value = std::string(text.substr(eq + 1, end - eq - 1));
            i = next == std::string_view::npos ? text.size() : next + 1;
        }
        // A repeated key keeps its last value.
        if (!key.empty()) out[key] = value;
    }
    return out;
}

ConnectionSettings parse_connection_string(std::string_view text) {
    ConnectionSettings s;
    // The map runs in key order, not the order written, so where two spellings are both given the
    // later in the alphabet wins: DB over DATABASE, USER over UID, PWD over PASSWORD.
    for (const auto& [key, value] : split_connection_string(text)) {
        if (key == "SERVER") {
            std::string v = trim(value);
            if (!v.empty()) s.server = v;
        } else if (key == "DATABASE" || key == "DB") {
            s.database = trim(value);
        } else if (key == "USER" || key == "UID") {
            // Not trimmed, unlike the server or database: spaces may belong to a user name or
            // password.
            s.user = value;
        } else if (key == "PWD" || key == "PASSWORD") {
            s.password = value;
        } else if (key == "PORT") {
            std::string v = trim(value);
            unsigned port = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (v.empty()) continue;
            // The whole text must be a number from 1 to 65535: "3306x" stops the parse before its
            // end and raises, while an empty port was skipped above.
            if (ec != std::errc() || p != v.data() + v.size() || port == 0 || port > 65535)
                throw DatabaseError(static_cast<int>(ErrorValue::ProviderFailure),
                                    "[MySQL][ODBC 5.1 Driver]Invalid port \"" + v + "\"", 0,
                                    "HY000");
            s.port = port;
        } else if (key == "SOCKET") {
            s.socket = trim(value);
        } else if (key == "AUTO_RECONNECT") {
            s.auto_reconnect = flag(value);
        } else if (key == "FOUND_ROWS") {
            s.found_rows = flag(value);
        } else if (key == "ALLOW_PLAIN_LINK") {
            s.allow_plain_link = flag(value);
        }
    }
    return s;
}

}  // namespace ado
