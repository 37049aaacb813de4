/*
 * Turns a tree of registry keys into text and back, and does the same for single changes that are
 * replayed onto such a tree. The store path runs from format_store through append_key and
 * append_value, and parse_store reads it back through walk_names and read_value. A change goes
 * from format_change to a line, through parse_change, and into the tree by apply_change. The
 * readers and writers mirror each other, so a new value form or escape has to be added on both
 * sides. Folded names decide identity throughout, while the spelling first given to a key or value
 * is the one kept.
 */
#include "platform/system/registry_text.h"

#include <algorithm>
#include <unordered_set>

#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace win::reg {

// The folded form is also the map key of every subkey, so a change in folding changes which names
// collide. Plain ASCII names take the ASCII routine; one byte of 0x80 or above sends the whole
// name through UCase.
std::string fold(std::string_view name) {
    bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? vb::ascii_upper(name) : vb::UCase(name);
}

// Scans in order and folds each stored name again. The pointer leads into the values vector, so
// adding or erasing a value can leave it dangling.
Value* Key::find_value(std::string_view n) {
    std::string f = fold(n);
    for (auto& v : values)
        if (fold(v.name) == f) return &v;
    return nullptr;
}

// Casting const away is sound here because the other overload only reads, and the result is handed
// back as const.
const Value* Key::find_value(std::string_view n) const { return const_cast<Key*>(this)->find_value(n); }

Key* Key::find_subkey(std::string_view n) {
    auto it = subkeys.find(fold(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

const Key* Key::find_subkey(std::string_view n) const { return const_cast<Key*>(this)->find_subkey(n); }

// An existing key keeps its first spelling: adding "ABC" after "abc" returns the key named "abc".
// The name is not checked here, so callers pass it through valid_key_name first. The reference
// survives later insertions because the map holds the key by pointer.
Key& Key::add_subkey(std::string_view n) {
    auto& slot = subkeys[fold(n)];
    if (!slot) {
        slot = std::make_unique<Key>();
        slot->name = std::string(n);
    }
    return *slot;
}

// The limit of 255 counts characters, not bytes, so a name of multi-byte characters may be longer
// in memory. The backslash is refused because it separates names in a path.
bool valid_key_name(std::string_view name) {
    if (name.empty() || !vb::is_valid_utf8(name) || vb::char_count(name) > 255) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex_byte(std::string& out, unsigned char b) {
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
}

// A quoted text: "\" and the quote escaped, control characters and bytes that are not
// UTF-8 as \xHH.
void append_quoted(std::string& out, std::string_view s) {
    // Judged once for the whole text: a single stray byte makes every high byte an escape. Bytes
    // c3 a9 alone are copied as they are, but followed by ff they become \xc3\xa9\xff.
    bool utf8 = vb::is_valid_utf8(s);
    out += '"';
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8)) {
            out += "\\x";
            append_hex_byte(out, u);
        } else {
            out += c;
        }
    }
    out += '"';
}

// Empty data adds nothing, and read_hex_list takes an empty list back as empty data.
void append_hex_list(std::string& out, std::string_view data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        append_hex_byte(out, static_cast<unsigned char>(data[i]));
    }
}

void append_value(std::string& out, const Value& v) {
    if (v.name.empty())
        out += '@';
    else
        append_quoted(out, v.name);
    out += '=';
    // Text is written as a string only when it is valid UTF-8 without a zero byte; otherwise the
    // last branch writes the same bytes as hex(1):.
    if (v.type == 1 && vb::is_valid_utf8(v.data) && v.data.find('\0') == std::string::npos) {
        out += "sz:";
        append_quoted(out, v.data);
    } else if (v.type == 4 && v.data.size() == 4) {
        std::uint32_t n = 0;
        // The bytes are stored lowest first, so the loop starts at the last one: 78 56 34 12 gives
        // n = 0x12345678 and the text dword:12345678.
        for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) out += hex_digits[(n >> shift) & 15];
    } else if (v.type == 3) {
        out += "hex:";
        append_hex_list(out, v.data);
    } else {
        // Takes every type and size that the shorter forms cannot carry, so nothing is lost. Type
        // 4 with the three bytes 01 02 03 becomes hex(4):01,02,03.
        out += "hex(" + std::to_string(v.type) + "):";
        append_hex_list(out, v.data);
    }
    out += '\n';
}

// Key lines longer than this write their path short: the depth of the key above it (the
// leading names of the previous key line's path) and their own name. The store then grows
// with what it holds, not with the square of a deep key's depth.
constexpr std::size_t whole_path_line_limit = 1024;

struct StoreWriter {
    std::string out;
    std::string path;        // the current key's whole path
    std::size_t depth = 0;   // its depth below the root
    bool short_lines = false;
};

// Writes a key line, its values and then its subkeys, depth first. The order matters: a short line
// is read against the key line just before it.
void append_key(StoreWriter& w, const Key& k) {
    // The root gets its line, "[]", only when it has values. Any other key is written even when
    // empty, or it would vanish on the next read.
    if (w.depth > 0 || !k.values.empty()) {
        if (w.path.size() <= whole_path_line_limit) {
            w.out += '[' + w.path + "]\n";
        } else {
            w.short_lines = true;
            // The line before is the parent's or one from an earlier sibling's subtree, and both
            // share the first depth - 1 names. Key c below a\b has depth 3 and becomes [\2\c]. The
            // root cannot get here with depth 0, as its path is empty.
            w.out += "[\\" + std::to_string(w.depth - 1) + '\\' + k.name + "]\n";
        }
        for (const auto& v : k.values) append_value(w.out, v);
    }
    for (const auto& [folded, sub] : k.subkeys) {
        const std::size_t kept = w.path.size();
        // No separator directly below the root: a whole path with a leading backslash would be
        // read as the short form.
        if (w.depth > 0) w.path += '\\';
        w.path += sub->name;
        ++w.depth;
        append_key(w, *sub);
        --w.depth;
        // Cutting the path back to its old length drops the separator and the name together, ready
        // for the next sibling.
        w.path.resize(kept);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at `s[i]`; `i` ends after the closing quote.
std::optional<std::string> read_quoted(std::string_view s, std::size_t& i) {
    if (i >= s.size() || s[i] != '"') return std::nullopt;
    std::string out;
    // Starts past the opening quote and leaves only at an unescaped closing one; running out of
    // text is a failure. Callers compare the final i with the length to catch trailing text.
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        char e = s[i];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'x' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> read_hex_list(std::string_view s) {
    std::string out;
    if (s.empty()) return out;
    std::size_t i = 0;
    for (;;) {
        // Each round needs exactly two digits, so a trailing comma fails: for "01," the next round
        // starts at i = 3, past the end.
        if (i + 2 > s.size() || hex_value(s[i]) < 0 || hex_value(s[i + 1]) < 0) return std::nullopt;
        out += static_cast<char>(hex_value(s[i]) * 16 + hex_value(s[i + 1]));
        i += 2;
        if (i == s.size()) return out;
        if (s[i] != ',') return std::nullopt;
        ++i;
    }
}

// Accepts what append_value writes, and hex digits in either case as well. The part after "=" must
// be used up completely, or the whole line is refused.
std::optional<Value> read_value(std::string_view line) {
    Value v;
    std::size_t i = 0;
    if (line.substr(0, 1) == "@") {
        i = 1;
    } else {
        auto name = read_quoted(line, i);
        if (!name || name->empty()) return std::nullopt;  // the default value is written @
        v.name = std::move(*name);
    }
    if (i >= line.size() || line[i] != '=') return std::nullopt;
    std::string_view rest = line.substr(i + 1);
    if (rest.substr(0, 3) == "sz:") {
        std::size_t k = 3;
        auto text = read_quoted(rest, k);
        if (!text || k != rest.size()) return std::nullopt;
        v.type = 1;
        v.data = std::move(*text);
    } else if (rest.substr(0, 6) == "dword:") {
        std::string_view digits = rest.substr(6);
        if (digits.size() != 8) return std::nullopt;
        std::uint32_t n = 0;
        for (char c : digits) {
            int h = hex_value(c);
            if (h < 0) return std::nullopt;
            n = (n << 4) | static_cast<std::uint32_t>(h);
        }
        v.type = 4;
        // Splits the number lowest byte first, the reverse of the loop in append_value: 12345678
        // becomes the bytes 78 56 34 12.
        for (int b = 0; b < 4; ++b) v.data += static_cast<char>((n >> (8 * b)) & 0xFF);
    } else if (rest.substr(0, 4) == "hex:") {
        auto bytes = read_hex_list(rest.substr(4));
        if (!bytes) return std::nullopt;
        v.type = 3;
        v.data = std::move(*bytes);
    } else if (rest.substr(0, 4) == "hex(") {
        std::size_t close = rest.find("):");
        // The digits start at index 4, so close == 4 means there are none and close > 14 means
        // more than ten. Ten digits cannot overflow the 64-bit sum, which leaves the 32-bit limit
        // to be checked after the loop.
        if (close == std::string_view::npos || close == 4 || close > 14) return std::nullopt;
        std::uint64_t type = 0;
        for (char c : rest.substr(4, close - 4)) {
            if (c < '0' || c > '9') return std::nullopt;
            type = type * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (type > 0xFFFFFFFFu) return std::nullopt;
        auto bytes = read_hex_list(rest.substr(close + 2));
        if (!bytes) return std::nullopt;
        v.type = static_cast<std::uint32_t>(type);
        v.data = std::move(*bytes);
    } else {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::string format_change(const Change& c) {
    // Indexed by the value of Change::Kind, so the letters must stay in the order of the
    // enumerators, and parse_change must agree with them.
    static const char letters[] = {'V', 'X', 'K', 'D'};
    std::string out(1, letters[static_cast<int>(c.kind)]);
    out += ' ';
    for (std::size_t i = 0; i < c.path.size(); ++i) {
        if (i) out += '\\';
        out += c.path[i];
    }
    // A tab ends the path. Valid key names hold no control characters, so the first tab in a line
    // is this one; a tab inside a quoted name or text is escaped as \x09.
    if (c.kind == Change::Kind::SetValue) {
        out += '\t';
        append_value(out, c.value);
        out.pop_back();  // its line end
    } else if (c.kind == Change::Kind::DeleteValue) {
        out += '\t';
        if (c.value.name.empty())
            out += '@';
        else
            append_quoted(out, c.value.name);
    }
    return out;
}

std::optional<Change> parse_change(std::string_view line) {
    if (line.size() < 2 || line[1] != ' ') return std::nullopt;
    Change c;
    switch (line[0]) {
    case 'V': c.kind = Change::Kind::SetValue; break;
    case 'X': c.kind = Change::Kind::DeleteValue; break;
    case 'K': c.kind = Change::Kind::CreateKey; break;
    case 'D': c.kind = Change::Kind::DeleteKey; break;
    default: return std::nullopt;
    }
    line.remove_prefix(2);
    bool has_value = c.kind == Change::Kind::SetValue || c.kind == Change::Kind::DeleteValue;
    std::size_t tab = line.find('\t');
    // The two value kinds must have a tab and the two key kinds must not. Past this check, tab + 1
    // is a real position wherever it is used.
    if (has_value != (tab != std::string_view::npos)) return std::nullopt;
    std::string_view path = line.substr(0, tab);
    // An empty path skips the loop and means the root itself. Doubled, leading or trailing
    // separators produce an empty name, which valid_key_name refuses.
    for (std::size_t start = 0; !path.empty();) {
        std::size_t sep = path.find('\\', start);
        std::string_view name = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (!valid_key_name(name)) return std::nullopt;
        c.path.emplace_back(name);
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    // The root can be neither created nor deleted. apply_change relies on this, since it takes the
    // last name of a DeleteKey path without looking whether there is one.
    if ((c.kind == Change::Kind::CreateKey || c.kind == Change::Kind::DeleteKey) && c.path.empty()) return std::nullopt;
    if (c.kind == Change::Kind::SetValue) {
        auto v = read_value(line.substr(tab + 1));
        if (!v) return std::nullopt;
        c.value = std::move(*v);
    } else if (c.kind == Change::Kind::DeleteValue) {
        std::string_view name = line.substr(tab + 1);
        if (name != "@") {
            std::size_t i = 0;
            auto n = read_quoted(name, i);
            if (!n || n->empty() || i != name.size()) return std::nullopt;
            c.value.name = std::move(*n);
        }
    }
    return c;
}

// A DeleteKey change must have at least one name in its path. The names are not checked again
// here.
void apply_change(Key& root, const Change& c) {
    Key* k = &root;
    // For DeleteKey the walk stops at the parent, because the last name is erased from the
    // parent's map.
    std::size_t walk = c.kind == Change::Kind::DeleteKey ? c.path.size() - 1 : c.path.size();
    for (std::size_t i = 0; i < walk; ++i) {
        // Deletions must not create the keys they look for, while SetValue and CreateKey fill in
        // every missing key on the way. For CreateKey this walk is the whole work.
        if (c.kind == Change::Kind::DeleteValue || c.kind == Change::Kind::DeleteKey) {
            k = k->find_subkey(c.path[i]);
            if (!k) return;  // already gone
        } else {
            k = &k->add_subkey(c.path[i]);
        }
    }
    switch (c.kind) {
    case Change::Kind::SetValue:
        // An existing value keeps its place and the spelling of its name; only its type and data
        // change.
        if (Value* v = k->find_value(c.value.name)) {
            v->type = c.value.type;
            v->data = c.value.data;
        } else {
            k->values.push_back(c.value);
        }
        break;
    case Change::Kind::DeleteValue: {
        std::string f = fold(c.value.name);
        auto& vs = k->values;
        vs.erase(std::remove_if(vs.begin(), vs.end(), [&](const Value& v) { return fold(v.name) == f; }), vs.end());
        break;
    }
    case Change::Kind::CreateKey:
        break;
    case Change::Kind::DeleteKey:
        // The map owns the key, so erasing the entry frees everything below it too; a name that is
        // not there is no error.
        k->subkeys.erase(fold(c.path.back()));
        break;
    }
}

std::string format_store(const Key& root) {
    StoreWriter w;
    append_key(w, root);
    // The header can be chosen only after the walk, which shows whether any key needed a short
    // line.
    std::string out(w.short_lines ? store_header_v2 : store_header);
    out += "\n\n";
    out += w.out;
    return out;
}

namespace {

// Walks `path` (names joined by "\") down from the last key of `chain`, making the keys
// that are missing and adding each to `chain`; false when a name is invalid.
bool walk_names(std::vector<Key*>& chain, std::string_view path) {
    // Keys that already exist are reused. On an invalid name the keys made before it stay in the
    // tree, and parse_store then discards the whole tree.
    std::size_t start = 0;
    for (;;) {
        std::size_t sep = path.find('\\', start);
        std::string_view name = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        if (!valid_key_name(name)) return false;
        chain.push_back(&chain.back()->add_subkey(name));
        if (sep == std::string_view::npos) return true;
        start = sep + 1;
    }
}

}  // namespace

std::optional<Key> parse_store(std::string_view text) {
    Key root;
    // Entry i is the key at depth i, so a chain of n entries stands for a path of n - 1 names.
    std::vector<Key*> chain;  // the current key and every key above it, the root first
    std::unordered_set<std::string> names;  // the current key's value names, folded
    std::size_t pos = 0;
    bool first = true;
    bool short_lines = false;
    // With "<=" the piece after a final line end is read as one more, empty line. The loop ends
    // when pos is set to size + 1.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        // Lines ending in CR LF read like those ending in LF alone.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line == store_header_v2)
                short_lines = true;
            else if (line != store_header)
                return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 2) return std::nullopt;
            std::string_view path = line.substr(1, line.size() - 2);
            // The set belongs to one key; it is filled again below, once the new key is known.
            names.clear();
            if (short_lines && !path.empty() && path[0] == '\\') {
                // "\N\names": below the first N names of the previous key line's path.
                std::size_t sep = path.find('\\', 1);
                // A short line needs an earlier key line and one to seven digits, few enough that
                // the depth cannot overflow.
                if (sep == std::string_view::npos || sep == 1 || sep > 8 || chain.empty()) return std::nullopt;
                std::size_t depth = 0;
                for (char c : path.substr(1, sep - 1)) {
                    if (c < '0' || c > '9') return std::nullopt;
                    depth = depth * 10 + static_cast<std::size_t>(c - '0');
                }
                // N names need N + 1 entries, counting the root. After a\b\c the chain has four;
                // \2\d cuts it to the root, a and b, and walk_names then adds d.
                if (depth + 1 > chain.size()) return std::nullopt;
                chain.resize(depth + 1);
                if (!walk_names(chain, path.substr(sep + 1))) return std::nullopt;
            } else {
                chain.assign(1, &root);
                if (!path.empty() && !walk_names(chain, path)) return std::nullopt;
            }
            // A key may be opened by more than one key line, so the values it already has count as
            // taken.
            for (const auto& v : chain.back()->values) names.insert(fold(v.name));
            continue;
        }
        if (chain.empty()) return std::nullopt;
        auto v = read_value(line);
        // Two values of one key whose names differ only in case make the whole text unreadable.
        // The set saves a scan of all earlier values for each line.
        if (!v || !names.insert(fold(v->name)).second) return std::nullopt;
        chain.back()->values.push_back(std::move(*v));
    }
    if (first) return std::nullopt;
    return root;
}

}  // namespace win::reg
