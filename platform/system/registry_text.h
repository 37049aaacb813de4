#pragma once
// The registry store's file: one file per root, in the text form that docs/registry.md
// describes. Parsing is strict: a file with any line it cannot read is refused whole, so
// that rewriting it can never drop what this code did not understand.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::reg {

// A store whose key lines all give their whole path is written as version 1, which every
// earlier reader reads; one that needs the short form of a deep key's line (see
// docs/registry.md) as version 2. Both are read.
inline constexpr std::string_view store_header = "Pelisk2012 Registry 1";
inline constexpr std::string_view store_header_v2 = "Pelisk2012 Registry 2";

// How deep a key may lie below its root, as on the platform the program was made for (512
// levels). Deeper keys are not made.
inline constexpr std::size_t max_key_depth = 512;

struct Value {
    std::string name;     // as written; "" is the key's default value
    std::uint32_t type = 0;
    std::string data;     // the value's bytes
};

// Names compare without regard to case and keep the case they were made with.
std::string fold(std::string_view name);

struct Key {
    std::string name;
    std::vector<Value> values;                         // in the order they were made
    std::map<std::string, std::unique_ptr<Key>> subkeys;  // by folded name

    Value* find_value(std::string_view name);
    const Value* find_value(std::string_view name) const;
    Key* find_subkey(std::string_view name);
    const Key* find_subkey(std::string_view name) const;
    Key& add_subkey(std::string_view name);  // the existing one when there is one
};

// The root's text, and back. parse_store gives nothing for a malformed text.
std::string format_store(const Key& root);
std::optional<Key> parse_store(std::string_view text);

// A store's change log holds one change per line, appended after the store file was last
// written; reading it applies each change to that file's keys, in order. Each change states
// what is true after it (a set value's key exists, a deleted key has nothing left below
// it), so applying the log again to a store that already holds it changes nothing.
inline constexpr std::string_view log_header = "Pelisk2012 Registry Log 1";

struct Change {
    enum class Kind { SetValue, DeleteValue, CreateKey, DeleteKey };
    Kind kind = Kind::SetValue;
    std::vector<std::string> path;  // key names below the root
    Value value;                    // SetValue: the value; DeleteValue: its name
};

std::string format_change(const Change& c);  // one line, without its line end
std::optional<Change> parse_change(std::string_view line);
void apply_change(Key& root, const Change& c);

// A key name is valid when it is not empty, holds no "\" and no control character, and
// is at most 255 characters long.
bool valid_key_name(std::string_view name);

}  // namespace win::reg
