#pragma once
// KeyAscii, the character of a KeyPress event: the Windows-1252 code of the typed character
// where it has one, else its code point when that fits 16 bits. A character beyond that (an
// emoji), or a C1 control whose Windows-1252 slot holds another character, has no KeyAscii:
// it goes in as typed, without a KeyPress. Whatever KeyAscii a handler leaves is the
// character that goes in.

#include <cstdint>
#include <optional>

namespace vb {

std::optional<std::int16_t> key_ascii_of(char32_t c);
char32_t char_of_key_ascii(std::int16_t key_ascii);

}  // namespace vb
