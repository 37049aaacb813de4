/*
 * Implements the string functions on UTF-8 text by counting code points instead of bytes.
 * Searching and replacing decode both texts to UTF-32, work on indexes from 0, and turn the result
 * back into a position from 1 or into UTF-8. Case mapping walks the bytes and decodes one
 * character at a time, so that malformed input survives. Ordering and matching treat accents
 * differently: text ordering first compares letters stripped of case and accents, while text
 * searching ignores case only. Arguments out of range raise an error before they are cast to
 * unsigned sizes.
 */
#include "platform/base/vbstring.h"

#include <vector>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace vb {

char32_t upper_char(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c < 0x80) return c;
    // In Latin-1 the lower case letters sit 32 above their capitals. 0xF7 is the division sign,
    // not a letter, and 0xDF (sharp s) lies below this range and stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return c;  // micro sign has no upper case within the code page
    // Here capitals are even and their small letters follow, so clearing the lowest bit gives the
    // capital: 0x153 becomes 0x152.
    if (c >= 0x100 && c <= 0x137) return c & ~char32_t{1};
    // The parity is reversed in this block, as it is from 0x179: capitals are odd, so an even code
    // steps down by one, as 0x17E to 0x17D.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    if (c == 0x192) return 0x191;
    return c;
}

char32_t lower_char(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0x80) return c;
    // Mirror of upper_char; 0xD7, the multiplication sign, is left out for the same reason as 0xF7
    // there.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x137) return c | 1;
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
    if (c == 0x191) return 0x192;
    return c;
}

char32_t base_letter(char32_t c) {
    // Latin-1 letters with accents, upper then lower, mapped to their base letters.
    static constexpr char32_t latin1[64] = {
        U'A', U'A', U'A', U'A', U'A', U'A', 0xC6, U'C', U'E', U'E', U'E', U'E', U'I', U'I', U'I', U'I',
        0xD0, U'N', U'O', U'O', U'O', U'O', U'O', 0xD7, 0xD8, U'U', U'U', U'U', U'U', U'Y', 0xDE, 0xDF,
        U'a', U'a', U'a', U'a', U'a', U'a', 0xE6, U'c', U'e', U'e', U'e', U'e', U'i', U'i', U'i', U'i',
        0xF0, U'n', U'o', U'o', U'o', U'o', U'o', 0xF7, 0xF8, U'u', U'u', U'u', U'u', U'y', 0xFE, U'y'};
    // The table starts at 0xC0, so 0xC7 reads entry 7, a plain C. Entries holding their own code,
    // such as 0xC6 or 0xD8, are characters kept as letters or signs of their own.
    if (c >= 0xC0 && c <= 0xFF) return latin1[c - 0xC0];
    switch (c) {
    case 0x160: return U'S';
    case 0x161: return U's';
    case 0x17D: return U'Z';
    case 0x17E: return U'z';
    case 0x178: return U'Y';
    default: return c;
    }
}

namespace {

// Applies f to one character at a time. ASCII bytes skip decoding, which relies on f mapping ASCII
// to ASCII, as both case functions do.
std::string map_chars(std::string_view s, char32_t (*f)(char32_t)) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(f(c));
            ++i;
            continue;
        }
        // byte_offset counts from the start of the substring, so i is added to get the position in
        // s where the next character begins.
        std::size_t next = byte_offset(s.substr(i), 1) + i;
        std::u32string cps = utf8_to_u32(s.substr(i, next - i));
        // 0xFFFD is the replacement character that stands for undecodable input. A real one in the
        // text also takes the copying branch, with the same result.
        if (cps.size() == 1 && cps[0] != 0xFFFD) {
            append_utf8(out, f(cps[0]));
        } else {
            out.append(s.substr(i, next - i));  // invalid bytes pass unchanged
        }
        i = next;
    }
    return out;
}

int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Works in passes, so an accent matters only when base letters and lengths are equal. "joao" and
// "joão" tie in the first pass and the second puts "joao" first; "joão" and "josé" are settled at
// once by a before s.
int compare_text(std::u32string_view a, std::u32string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    // Primary: letters without case and accents.
    for (std::size_t i = 0; i < n; ++i) {
        char32_t x = base_letter(lower_char(a[i])), y = base_letter(lower_char(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // A text that is a prefix of the other, accents aside, sorts first, before accents are looked
    // at.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Secondary: accents (an unaccented letter first).
    for (std::size_t i = 0; i < n; ++i) {
        char32_t x = lower_char(a[i]), y = lower_char(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Text mode folds case but keeps accents, so "Ã" matches "ã" but not "a".
bool chars_equal(char32_t x, char32_t y, CompareMethod m) {
    if (m == CompareMethod::Binary) return x == y;
    return lower_char(x) == lower_char(y);
}

// Returns an index from 0, or npos. The loop bound adds to i instead of subtracting sizes, so a
// from near or past the end simply finds nothing without unsigned wraparound.
std::size_t find_chars(std::u32string_view s, std::u32string_view f, std::size_t from,
                       CompareMethod m) {
    if (f.size() > s.size()) return std::u32string::npos;
    for (std::size_t i = from; i + f.size() <= s.size(); ++i) {
        bool ok = true;
        for (std::size_t j = 0; j < f.size() && ok; ++j) ok = chars_equal(s[i + j], f[j], m);
        if (ok) return i;
    }
    return std::u32string::npos;
}

}  // namespace

std::string UCase(std::string_view s) { return map_chars(s, upper_char); }
std::string LCase(std::string_view s) { return map_chars(s, lower_char); }

int StrComp(std::string_view a, std::string_view b, CompareMethod method) {
    if (method == CompareMethod::Binary) {
        // compare promises only the sign of its result, so sign() reduces it to -1, 0 or 1.
        int c = a.compare(b);  // UTF-8 byte order is code point order
        return sign(c);
    }
    return compare_text(utf8_to_u32(a), utf8_to_u32(b));
}

bool text_equal(std::string_view a, std::string_view b) {
    // Plain ASCII needs no decoding (named formats, INI names, member names).
    bool ascii = true;
    for (char c : a) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (char c : b) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Gives the same answer as StrComp here, because base_letter leaves ASCII alone and bytes
    // equal characters.
    if (ascii) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lower_char(static_cast<unsigned char>(a[i])) != lower_char(static_cast<unsigned char>(b[i]))) return false;
        return true;
    }
    return StrComp(a, b, CompareMethod::Text) == 0;
}

std::size_t Len(std::string_view s) { return char_count(s); }

std::string Left(std::string_view s, long long length) {
    if (length < 0) raise(ErrorNumber::InvalidProcedureCall);
    return substr_chars(s, 0, static_cast<std::size_t>(length));
}

std::string Right(std::string_view s, long long length) {
    if (length < 0) raise(ErrorNumber::InvalidProcedureCall);
    std::size_t n = char_count(s);
    auto len = static_cast<std::size_t>(length);
    // Without the first branch n - len would wrap around when more characters are asked for than
    // exist. For "ação" and 2, n is 4, so the first 2 are skipped.
    return len >= n ? std::string(s) : substr_chars(s, n - len);
}

std::string Mid(std::string_view s, long long start, long long length) {
    // A length of -1 is the default and means the rest of the text, so only values below it raise.
    if (start < 1 || length < -1) raise(ErrorNumber::InvalidProcedureCall);
    return substr_chars(s, static_cast<std::size_t>(start - 1),
                        length < 0 ? std::string_view::npos : static_cast<std::size_t>(length));
}

std::string LTrim(std::string_view s) {
    // Searching bytes is enough: a space is ASCII and cannot occur inside a multibyte UTF-8
    // character.
    std::size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}
std::string RTrim(std::string_view s) {
    std::size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}
std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

std::size_t InStr(long long start, std::string_view s, std::string_view find, CompareMethod m) {
    if (start < 1) raise(ErrorNumber::InvalidProcedureCall);
    std::u32string hs = utf8_to_u32(s), nd = utf8_to_u32(find);
    auto from = static_cast<std::size_t>(start - 1);
    // Must come before the empty check, so that an empty find yields start only up to Len + 1: in
    // "abc" a start of 4 gives 4, and 5 gives 0.
    if (from > hs.size()) return 0;
    if (nd.empty()) return static_cast<std::size_t>(start);
    std::size_t at = find_chars(hs, nd, from, m);
    return at == std::u32string::npos ? 0 : at + 1;
}

std::size_t InStrRev(std::string_view s, std::string_view find, long long start, CompareMethod m) {
    if (start == 0 || start < -1) raise(ErrorNumber::InvalidProcedureCall);
    std::u32string hs = utf8_to_u32(s), nd = utf8_to_u32(find);
    // A match must end at or before this character, not merely begin there.
    std::size_t limit = start == -1 ? hs.size() : static_cast<std::size_t>(start);
    if (limit > hs.size()) return 0;
    if (nd.empty()) return limit;
    if (nd.size() > limit) return 0;
    // The test runs before the decrement, so the first candidate is limit - nd.size() and the last
    // is 0, without the unsigned index wrapping. In "a.b.c" the scan for "." goes 4, 3 and returns
    // 4.
    for (std::size_t i = limit - nd.size() + 1; i-- > 0;) {
        bool ok = true;
        for (std::size_t j = 0; j < nd.size() && ok; ++j) ok = chars_equal(hs[i + j], nd[j], m);
        if (ok) return i + 1;
    }
    return 0;
}

std::string Replace(std::string_view s, std::string_view find, std::string_view with,
                    CompareMethod m) {
    // An empty find would match at i without moving forward, and the loop below would never end.
    if (find.empty()) return std::string(s);
    std::u32string hs = utf8_to_u32(s), nd = utf8_to_u32(find), w = utf8_to_u32(with);
    std::u32string out;
    std::size_t i = 0;
    for (;;) {
        std::size_t at = find_chars(hs, nd, i, m);
        if (at == std::u32string::npos) break;
        out.append(hs, i, at - i);
        out += w;
        // Continues after the match in the source text, so inserted text is not searched again:
        // replacing "aa" by "b" in "aaa" gives "ba".
        i = at + nd.size();
    }
    out.append(hs, i);
    return u32_to_utf8(out);
}

}  // namespace vb
