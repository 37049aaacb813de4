/*
 * Converts between UTF-8, code points and Windows-1252, and counts or slices text by character.
 * Nearly all reading of UTF-8 goes through one decoder that moves the caller's index by at least
 * one byte, so each loop over a text ends even on broken input. Writing goes through append_utf8,
 * the single encoder. The readers of file text differ in scope: one picks an encoding for the
 * whole input, the other decides again at each sequence.
 */
#include "platform/base/text.h"

#include <array>
#include <cstring>

namespace vb {
namespace {

// Decodes one code point at s[i]; advances i. Invalid sequences yield U+FFFD and consume
// one byte, so every byte string has a well-defined character count.
char32_t decode_one(std::string_view s, std::size_t& i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The lead byte gives the length and the top bits. For E2 82 AC, cp starts as 0x2, becomes
    // 0x82 after the second byte and 0x20AC after the third.
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
    else { ++i; return 0xFFFD; }
    // A sequence cut off by the end of the text fails here, before the loop below could read past
    // it.
    if (i + len > s.size()) { ++i; return 0xFFFD; }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
    // below the 0x80 a two-byte form must reach, so each of its bytes becomes an error of its own.
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) { ++i; } else { decode_one(s, i); }
        ++n;
    }
    return n;
}

// Walks from the start of the text, so the cost grows with the index; calling it for each position
// in a loop is quadratic.
std::size_t byte_offset(std::string_view s, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < s.size(); ++n) {
        if (static_cast<unsigned char>(s[i]) < 0x80) ++i; else decode_one(s, i);
    }
    return i;
}

std::string substr_chars(std::string_view s, std::size_t start, std::size_t count) {
    std::size_t b = byte_offset(s, start);
    if (b >= s.size()) return {};
    // The second offset is counted from the slice's own start. For "ação" with start 1 and count
    // 2, b is 1, the rest is "ção", its offset for 2 is 4, and the result is "çã".
    std::string_view rest = s.substr(b);
    if (count == std::string_view::npos) return std::string(rest);
    return std::string(rest.substr(0, byte_offset(rest, count)));
}

void append_utf8(std::string& out, char32_t cp) {
    // Surrogates and values out of range are replaced, so what is appended is always valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    // Each code point uses up at least one byte, so the byte length is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out += decode_one(s, i);
    return out;
}

std::string u32_to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append_utf8(out, c);
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t before = i;
        char32_t c = decode_one(s, i);
        if (c == 0xFFFD) {
            // A genuine U+FFFD is three bytes long; an error consumes one.
            if (i - before != 3) return false;
        }
    }
    return true;
}

std::uint8_t cp1252_code(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<std::uint8_t>(cp);
    // An unassigned code stands for the control of the same value: U+0081 gives 0x81, the inverse
    // of cp1252_char. U+0080 does not pass, because 0x80 belongs to the euro sign, and it ends as
    // '?'.
    if (cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0) return static_cast<std::uint8_t>(cp);
    // The position in the table is the code less 0x80: U+2014 sits at index 23 and gives 0x97.
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] != 0 && kHigh[k] == cp) return static_cast<std::uint8_t>(0x80 + k);
    return '?';
}

char32_t cp1252_char(std::uint8_t code) {
    if (code >= 0x80 && code < 0xA0) {
        char32_t c = kHigh[code - 0x80];
        // The unassigned codes map to the C1 controls of the same value, as Windows does.
        return c ? c : code;
    }
    return code;
}

std::string to_cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = decode_one(utf8, i);
        // One byte comes out per character; an invalid input byte decodes as U+FFFD, which has no
        // code, and so becomes '?'.
        out += static_cast<char>(cp1252_code(c));
    }
    return out;
}

std::string from_cp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // The cast to an unsigned byte matters where char is signed: 0xE9 would otherwise be negative.
    for (char b : bytes) append_utf8(out, cp1252_char(static_cast<std::uint8_t>(b)));
    return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string ascii_upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

void append_mixed_text(std::string& out, std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII copied in runs: most of such a file is ASCII.
        std::size_t j = i;
        // Eight bytes at a time while none has its high bit set.
        for (std::uint64_t w; j + 8 <= n; j += 8) {
            // memcpy reads the word at any alignment. A word with a high bit set is left to the
            // byte loop below, which finds the exact position.
            std::memcpy(&w, bytes.data() + j, 8);
            if (w & 0x8080808080808080ULL) break;
        }
        while (j < n && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
        out.append(bytes.data() + i, j - i);
        if (j == n) break;
        i = j;
        // Here bytes[j] is not ASCII. In E7 'a' the lead byte asks for three bytes, the check
        // fails, i moves by one, and E7 is written as "ç".
        const char32_t c = decode_one(bytes, i);
        if (c == 0xFFFD && i - j != 3) {
            // Not a UTF-8 sequence: this one byte is Windows-1252.
            append_utf8(out, cp1252_char(static_cast<std::uint8_t>(bytes[j])));
            i = j + 1;
        } else {
            out.append(bytes.data() + j, i - j);
        }
    }
}

std::string decode_mixed_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_mixed_text(out, bytes);
    return out;
}

std::string decode_legacy_text(std::string_view bytes) {
    // The mark goes before the encoding is judged, so it is dropped even when the rest proves to
    // be Windows-1252.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // One bad byte sends the whole text to Windows-1252: a valid C3 A1 elsewhere in it then reads
    // as "Ã¡", not "á".
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return from_cp1252(bytes);
}

}  // namespace vb
