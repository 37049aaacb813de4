// Any text as a script for the splitter of the program's scripts: every statement it gives is
// trimmed, not empty and holds no ";" outside quotes (it would have been split there) but one
// that END, ELSE or ELSEIF follows, which closes a statement inside a compound one (the
// triggers' "IF ... THEN ...; ELSE ...; END IF" of the structure script).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fintaro/startup/esquema.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the word END, ELSE or ELSEIF, in any case, comes after blanks from `i` on.
bool branch_follows(const std::string& s, std::size_t i) {
    while (i < s.size() && blank(s[i])) ++i;
    std::string word;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    return word == "END" || word == "ELSE" || word == "ELSEIF";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& s : fintaro::DividirScript(text)) {
        if (s.empty() || blank(s.front()) || blank(s.back()) || s.size() > size) __builtin_trap();
        char quote = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (quote) {
                if (c == '\\') ++i;
                else if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"' || c == '`') {
                quote = c;
            } else if (c == ';' && !branch_follows(s, i + 1)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
