/*
 * Turns a Run value, that is a name and a Windows command line, into a desktop entry in the
 * autostart folder under the user's configuration folder, and takes such entries away again.
 * Writing first splits the command into a program and its arguments; a command that yields no
 * program goes over to removal, so an old entry does not outlive its value. Both ways derive the
 * file from the name through the same function and so meet on the same path. Both report failure,
 * thrown exceptions included, as false.
 */
#include "platform/system/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/system/desktop_entry.h"
#include "platform/system/paths.h"

namespace win {

namespace fs = std::filesystem;

namespace {

// Marks the entries we make, so that removing a Run value never removes an entry of the
// same name that the user made.
constexpr std::string_view marker = "X-Pelisk2012-Run=true";

// stat follows symbolic links, so a link to a regular file counts, while a folder does not. That
// keeps the search for "/opt/my app/run" from stopping at a folder named "/opt/my".
bool names_file(const std::string& word) {
    auto p = native_path(word);
    if (!p) return false;
    struct stat st {};
    return ::stat(p->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The program as it exists here: the Windows program names itself "x.exe", the program
// file here is "x".
std::optional<std::string> program_path(const std::string& word) {
    auto p = native_path(word);
    if (!p) return std::nullopt;
    std::string s = p->string();
    // More than four characters, so that something is left of the name once the last four are cut
    // off.
    if (s.size() > 4) {
        if (vb::ascii_lower(s.substr(s.size() - 4)) == ".exe") {
            struct stat st {};
            std::string bare = s.substr(0, s.size() - 4);
            // The ending goes only when the full name is missing and the bare one exists:
            // "/opt/app/tool.exe" becomes "/opt/app/tool" if just the latter is there. When
            // neither exists the name stays as given.
            if (::stat(s.c_str(), &st) != 0 && ::stat(bare.c_str(), &st) == 0) return bare;
        }
    }
    return s;
}

// Arguments as a Windows program reads its command line: split at blanks, a quoted part
// kept whole without its quotes.
std::vector<std::string> split_blanks(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i == s.size()) break;
        std::string word;
        bool quoted = false;
        // A quote switches the mode anywhere in a word and is not copied: a"b c"d gives "ab cd",
        // and a lone "" gives an empty argument. A quote left open runs to the end of the text.
        for (; i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t')); ++i) {
            if (s[i] == '"')
                quoted = !quoted;
            else
                word += s[i];
        }
        out.push_back(std::move(word));
    }
    return out;
}

}  // namespace

std::string desktop_file_stem(std::string_view name) {
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        // The test is made byte by byte, so a letter that takes two bytes in UTF-8 becomes two
        // underscores.
        out += ok ? c : '_';
    }
    // An empty name, "." and ".." pass the loop unchanged but cannot name a file; they become "_",
    // "_." and "_..".
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

namespace {

// The marker counts only at the start of a line, not inside some other value. A file that cannot
// be read is taken as not ours and so is left alone.
bool is_ours(const fs::path& file) {
    auto text = vb::read_file_bytes(file);
    if (!text) return false;
    std::size_t at = text->find(marker);
    return at != std::string::npos && (at == 0 || (*text)[at - 1] == '\n');
}

}  // namespace

std::optional<std::vector<std::string>> run_command_argv(std::string_view command) {
    if (command.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    std::size_t i = command.find_first_not_of(" \t");
    if (i == std::string_view::npos) return std::nullopt;
    std::string_view rest = command.substr(i);
    std::vector<std::string> argv;
    if (rest[0] == '"') {
        std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return std::nullopt;
        auto program = program_path(std::string(rest.substr(1, close - 1)));
        if (!program) return std::nullopt;
        argv.push_back(*program);
        // Whatever follows the closing quote is arguments, even without a blank between: "a"b
        // gives the program a and the argument b. A quoted program is not searched for on disk.
        for (auto& a : split_blanks(rest.substr(close + 1))) argv.push_back(std::move(a));
        return argv;
    }
    // Unquoted: Windows tries "a", "a b", "a b c" … until one names a program.
    std::vector<std::size_t> ends;
    // Collects the places where a word ends: "a  b c" gives 1, 4 and 6. The end of the text is
    // added in each case, so the list is never empty and front() below is valid.
    for (std::size_t k = 0; k <= rest.size(); ++k)
        if (k == rest.size() || ((rest[k] == ' ' || rest[k] == '\t') && k > 0 && rest[k - 1] != ' ' && rest[k - 1] != '\t'))
            ends.push_back(k);
    std::size_t program_end = std::string_view::npos;
    for (std::size_t end : ends) {
        std::string word(rest.substr(0, end));
        auto program = program_path(word);
        if (program && (names_file(word) || names_file(*program))) {
            program_end = end;
            break;
        }
    }
    if (program_end == std::string_view::npos) program_end = ends.front();
    auto program = program_path(std::string(rest.substr(0, program_end)));
    if (!program) return std::nullopt;
    argv.push_back(*program);
    for (auto& a : split_blanks(rest.substr(program_end))) argv.push_back(std::move(a));
    return argv;
}

// The stem holds no slash, so the entry lies directly in the autostart folder whatever the name
// contains.
fs::path autostart_file(std::string_view name) { return config_home() / "autostart" / (desktop_file_stem(name) + ".desktop"); }

std::string autostart_entry_text(std::string_view name, const std::vector<std::string>& argv) {
    std::string out = "[Desktop Entry]\nType=Application\n";
    out += "Name=" + desktop_string(name) + "\n";
    out += "Exec=" + desktop_exec(argv) + "\n";
    // This is the line is_ours looks for; entries already written would no longer be recognised if
    // its text changed.
    out += std::string(marker) + "\n";
    return out;
}

bool write_autostart(std::string_view name, std::string_view command) {
    try {
        auto argv = run_command_argv(command);
        if (!argv) return remove_autostart(name);
        fs::path file = autostart_file(name);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) return false;
        return vb::write_file_atomic(file, autostart_entry_text(name, *argv), 0644);
    } catch (...) {
        return false;
    }
}

bool remove_autostart(std::string_view name) {
    try {
        fs::path file = autostart_file(name);
        std::error_code ec;
        if (!fs::exists(file, ec)) return true;
        // An entry without our marker is left in place and still counts as success, since nothing
        // of ours remains.
        if (!is_ours(file)) return true;
        // remove also answers false when the file has gone in the meantime; the second look tells
        // that apart from a real failure.
        return fs::remove(file, ec) || !fs::exists(file);
    } catch (...) {
        return false;
    }
}

}  // namespace win
