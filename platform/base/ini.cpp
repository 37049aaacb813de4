/*
 * Reads and edits INI files as lists of lines. Each public function loads the whole file, finds a
 * section as a range of line indexes and then a key inside that range; the ones that edit change
 * those lines and save the whole list. Nothing is kept between calls, so each call works from what
 * is on disk at that moment. Names are handled as views into the loaded lines, so they must not be
 * used after the list changes.
 */
#include "platform/base/ini.h"

#include "platform/base/file_io.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace vb {

namespace {

// The result points into the caller's text, which must outlive it. Text made only of blanks gives
// an empty view.
std::string_view trim_ws(std::string_view s) {
    // A fixed list does not depend on the C locale, and no byte of an accented UTF-8 letter
    // matches it.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The lines are held without their ends, and one line end serves the whole file when it is saved.
struct IniText {
    std::vector<std::string> lines;
    std::string eol = "\n";
    bool existed = false;
};

IniText load(const std::filesystem::path& file) {
    IniText t;
    auto bytes = read_file_bytes(file);
    // With nothing read, `existed` stays false and there are no lines: reading falls back,
    // deleting has nothing to do, and writing starts a new file.
    if (!bytes) return t;
    t.existed = true;
    std::string text = decode_legacy_text(*bytes);
    // A single CRLF anywhere selects CRLF for every line on saving.
    if (text.find("\r\n") != std::string::npos) t.eol = "\r\n";
    std::size_t start = 0;
    // A final line break does not produce an extra empty line: "a\nb\n" gives two lines, the same
    // as "a\nb".
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.lines.push_back(std::move(line));
        start = nl == std::string::npos ? text.size() : nl + 1;
    }
    return t;
}

// Every line gets an end, the last one included, so later additions start on a line of their own.
bool save(const std::filesystem::path& file, const IniText& t) {
    std::string out;
    for (const auto& l : t.lines) {
        out += l;
        out += t.eol;
    }
    return write_file_atomic(file, out);
}

// The name of a section header line, or nothing.
std::optional<std::string_view> section_name(std::string_view line) {
    std::string_view s = trim_ws(line);
    if (s.empty() || s.front() != '[') return std::nullopt;
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name. "[]" gives an empty name rather than nothing, so it still ends the section before it.
    std::size_t close = s.find(']');
    std::string_view name = close == std::string_view::npos ? s.substr(1) : s.substr(1, close - 1);
    return trim_ws(name);
}

// Key and raw value of a key line, or nothing.
std::optional<std::pair<std::string_view, std::string_view>> key_line(std::string_view line) {
    // Only the first "=" separates, so "k=a=b" has the value "a=b".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // A header such as "[a=b]" contains "=" but must not be taken for a key.
    if (section_name(line)) return std::nullopt;
    return std::make_pair(trim_ws(line.substr(0, eq)), trim_ws(line.substr(eq + 1)));
}

// Reading, writing and deleting all compare names here, so they agree on which line a name means.
bool same_name(std::string_view a, std::string_view b) {
    return text_equal(a, b);
}

// [begin, end) of the first matching section's body (lines after its header).
std::optional<std::pair<std::size_t, std::size_t>> find_section(const IniText& t, std::string_view section) {
    std::string_view wanted = trim_ws(section);
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        auto name = section_name(t.lines[i]);
        if (!name || !same_name(*name, wanted)) continue;
        // Stops at the next header or the end of the file. For the lines "[A]", "x=1", "[B]",
        // section A gives (1, 2) and section B the empty range (3, 3). The header is at begin - 1,
        // which ini_delete_section relies on.
        std::size_t end = i + 1;
        while (end < t.lines.size() && !section_name(t.lines[end])) ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

// The result is an index into all the lines, not an offset within the section.
std::optional<std::size_t> find_key(const IniText& t, std::pair<std::size_t, std::size_t> body, std::string_view key) {
    std::string_view wanted = trim_ws(key);
    for (std::size_t i = body.first; i < body.second; ++i) {
        auto kv = key_line(t.lines[i]);
        if (kv && same_name(kv->first, wanted)) return i;
    }
    return std::nullopt;
}

// Removes one outer pair only. Trimming came earlier, so blanks inside the quotes survive; a lone
// quote is too short to be a pair and stays.
std::string unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return std::string(v.substr(1, v.size() - 2));
    return std::string(v);
}

}  // namespace

std::string ini_read(const std::filesystem::path& file, std::string_view section, std::string_view key,
                     std::string_view fallback) {
    IniText t = load(file);
    auto body = find_section(t, section);
    if (!body) return std::string(fallback);
    auto at = find_key(t, *body, key);
    if (!at) return std::string(fallback);
    // find_key returns only lines that key_line accepted, so there is a pair to dereference. A key
    // with an empty value gives an empty text, not the fallback.
    return unquote(key_line(t.lines[*at])->second);
}

bool ini_write(const std::filesystem::path& file, std::string_view section, std::string_view key,
               std::string_view value) {
    // The value is not trimmed here, but reading trims it: blanks at its ends survive only if the
    // caller puts quotes around them.
    std::string_view sec = trim_ws(section), k = trim_ws(key);
    if (sec.empty() || k.empty()) return false;
    // A line break (or a "]" in a section name, an "=" in a key) would write other lines
    // than the one asked for: a value could slip in keys or whole sections. Refused.
    auto has_any = [](std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; };
    // A key starting with "[" would be read back as a header. The key is known not to be empty
    // here, so front() is valid.
    if (has_any(sec, "]\r\n") || has_any(k, "=\r\n") || k.front() == '[' || has_any(value, "\r\n")) return false;
    IniText t = load(file);
    std::string line = std::string(k) + "=" + std::string(value);
    auto body = find_section(t, sec);
    if (!body) {
        // A new section goes at the end, after a blank line when the file has content.
        while (!t.lines.empty() && trim_ws(t.lines.back()).empty()) t.lines.pop_back();
        if (!t.lines.empty()) t.lines.emplace_back();
        t.lines.push_back("[" + std::string(sec) + "]");
        t.lines.push_back(line);
        return save(file, t);
    }
    if (auto at = find_key(t, *body, k)) {
        // The whole line is replaced, so the key takes the caller's spelling and blanks around the
        // old "=" go.
        t.lines[*at] = line;
        return save(file, t);
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    std::size_t insert_at = body->second;
    while (insert_at > body->first && trim_ws(t.lines[insert_at - 1]).empty()) --insert_at;
    // In a section holding only blank lines this is the place right under the header.
    t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(insert_at), line);
    return save(file, t);
}

bool ini_delete_key(const std::filesystem::path& file, std::string_view section, std::string_view key) {
    IniText t = load(file);
    if (!t.existed) return true;
    auto body = find_section(t, section);
    if (!body) return true;
    auto at = find_key(t, *body, key);
    if (!at) return true;
    // If the section repeats the key further down, that later line becomes the one ini_read finds.
    t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return save(file, t);
}

bool ini_delete_section(const std::filesystem::path& file, std::string_view section) {
    IniText t = load(file);
    if (!t.existed) return true;
    auto body = find_section(t, section);
    if (!body) return true;
    // Starts one line earlier to take the header too. Blank lines after the section go with it,
    // and those before it stay.
    t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(body->first - 1),
                  t.lines.begin() + static_cast<std::ptrdiff_t>(body->second));
    return save(file, t);
}

// A repeated header is listed each time it appears, although only the first such section can be
// read.
std::vector<std::string> ini_sections(const std::filesystem::path& file) {
    IniText t = load(file);
    std::vector<std::string> out;
    for (const auto& l : t.lines)
        if (auto n = section_name(l)) out.emplace_back(*n);
    return out;
}

std::vector<std::string> ini_keys(const std::filesystem::path& file, std::string_view section) {
    IniText t = load(file);
    std::vector<std::string> out;
    auto body = find_section(t, section);
    if (!body) return out;
    for (std::size_t i = body->first; i < body->second; ++i)
        if (auto kv = key_line(t.lines[i])) out.emplace_back(kv->first);
    return out;
}

}  // namespace vb
