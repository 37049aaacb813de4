#pragma once
// Text is UTF-8 in memory. Lengths and positions count characters (code points), as the
// runtime's string functions do; the Windows-1252 codec serves the computations whose
// results must agree with data made by the original program.

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// Number of characters. Invalid bytes count one character each.
std::size_t char_count(std::string_view s);

// Characters [start, start + count) with `start` counted from 0; clipped to the text.
std::string substr_chars(std::string_view s, std::size_t start,
                         std::size_t count = std::string_view::npos);

// Byte offset of character `index` (or s.size() past the end).
std::size_t byte_offset(std::string_view s, std::size_t index);

// UTF-8 <-> code points. Invalid bytes decode as U+FFFD.
std::u32string utf8_to_u32(std::string_view s);
std::string u32_to_utf8(std::u32string_view s);
void append_utf8(std::string& out, char32_t cp);
bool is_valid_utf8(std::string_view s);

// Windows-1252: characters with no code become '?'.
std::string to_cp1252(std::string_view utf8);
std::string from_cp1252(std::string_view bytes);
// The Windows-1252 code of one character, or '?' (63) when it has none.
std::uint8_t cp1252_code(char32_t cp);
char32_t cp1252_char(std::uint8_t code);

// Equality ignoring the case of ASCII letters only: for names of members, properties and
// keys, which are ASCII and must not depend on any letter table.
bool ascii_iequal(std::string_view a, std::string_view b);
// The text with its ASCII letters in lower (upper) case; other bytes stay as they are, so
// positions in the result are positions in the text.
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Text read from a file: UTF-8 when it is valid UTF-8 (a byte-order mark is dropped),
// otherwise taken as Windows-1252, as older files were written.
std::string decode_legacy_text(std::string_view bytes);

// Text of files that may mix encodings (a bank's statement with UTF-8 and Windows-1252
// lines): read sequence by sequence, each valid UTF-8 sequence as UTF-8 and every other byte
// as its Windows-1252 character, whatever the rest of the file is. Appended to `out`.
void append_mixed_text(std::string& out, std::string_view bytes);
std::string decode_mixed_text(std::string_view bytes);

}  // namespace vb
