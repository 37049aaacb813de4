/*
 * Converts typed characters to the 16-bit KeyAscii and back; the casts through uint16_t keep codes
 * above 0x7FFF, negative as int16_t, intact.
 */
#include "platform/vb/keyascii.h"

#include "platform/base/text.h"

namespace vb {

std::optional<std::int16_t> key_ascii_of(char32_t c) {
    std::uint8_t code = cp1252_code(c);
    // '?' also marks a character without a Windows-1252 code, so only a typed '?' may keep it.
    if (code != '?' || c == U'?') return static_cast<std::int16_t>(code);
    if (c >= 0x80 && c < 0x100) return std::nullopt;  // would read back as another character
    if (c > 0xFFFF) return std::nullopt;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(c));
}

char32_t char_of_key_ascii(std::int16_t key_ascii) {
    auto k = static_cast<std::uint16_t>(key_ascii);
    if (k < 0x100) return cp1252_char(static_cast<std::uint8_t>(k));
    return k;
}

}  // namespace vb
