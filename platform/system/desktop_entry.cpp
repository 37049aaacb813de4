/*
 * Writes text and command lines for desktop entries, with two layers of escaping. desktop_exec
 * quotes and joins the arguments, then sends the whole line through desktop_string.
 */
#include "platform/system/desktop_entry.h"

namespace win {

std::string desktop_string(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

std::string desktop_exec(const std::vector<std::string>& argv, bool file_codes) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string exec;
    for (const auto& a : argv) {
        if (!exec.empty()) exec += ' ';
        if (file_codes && a == "%f") {
            exec += a;
            continue;
        }
        // An empty argument needs quotes, or it would vanish from the line.
        bool quote = a.empty() || a.find_first_of(reserved) != std::string::npos;
        if (quote) exec += '"';
        for (char c : a) {
            // An argument a\b gets two backslashes here and four after desktop_string.
            if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
            if (c == '%') exec += '%';  // a field code otherwise
            exec += c;
        }
        if (quote) exec += '"';
    }
    return desktop_string(exec);
}

}  // namespace win
