// Any text as a script for the splitter of the program's scripts: every statement it gives is
// trimmed, not empty and holds no ";" outside quotes (it would have been split there).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fintaro/startup/esquema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& s : fintaro::DividirScript(text)) {
        if (s.empty() || s.front() == ' ' || s.back() == ' ' || s.size() > size) __builtin_trap();
        char quote = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (quote) {
                if (c == '\\') ++i;
                else if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"' || c == '`') {
                quote = c;
            } else if (c == ';') {
                __builtin_trap();
            }
        }
    }
    return 0;
}
