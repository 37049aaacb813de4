/*
 * Turns text into hexadecimal cipher text and back, one 64-bit block at a time. CipherKeySchedule
 * reduces the key text to four bytes; EncryptString packs characters into four 16-bit words, runs
 * encrypt_block and writes the words as digits, and DecryptString takes the same steps backwards
 * through decrypt_block. Both block functions rest on CipherG and its inverse, so a change to one
 * direction has to be mirrored in the other. Blocks do not depend on each other, and no state is
 * kept between calls.
 */
#include "pelisk2012/foundation/string_cipher.h"

#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace pelisk {

namespace {

// The F-table of the Skipjack cipher, as published with it.
constexpr std::uint8_t F[256] = {
    0xa3, 0xd7, 0x09, 0x83, 0xf8, 0x48, 0xf6, 0xf4, 0xb3, 0x21, 0x15, 0x78, 0x99, 0xb1, 0xaf, 0xf9,
    0xe7, 0x2d, 0x4d, 0x8a, 0xce, 0x4c, 0xca, 0x2e, 0x52, 0x95, 0xd9, 0x1e, 0x4e, 0x38, 0x44, 0x28,
    0x0a, 0xdf, 0x02, 0xa0, 0x17, 0xf1, 0x60, 0x68, 0x12, 0xb7, 0x7a, 0xc3, 0xe9, 0xfa, 0x3d, 0x53,
    0x96, 0x84, 0x6b, 0xba, 0xf2, 0x63, 0x9a, 0x19, 0x7c, 0xae, 0xe5, 0xf5, 0xf7, 0x16, 0x6a, 0xa2,
    0x39, 0xb6, 0x7b, 0x0f, 0xc1, 0x93, 0x81, 0x1b, 0xee, 0xb4, 0x1a, 0xea, 0xd0, 0x91, 0x2f, 0xb8,
    0x55, 0xb9, 0xda, 0x85, 0x3f, 0x41, 0xbf, 0xe0, 0x5a, 0x58, 0x80, 0x5f, 0x66, 0x0b, 0xd8, 0x90,
    0x35, 0xd5, 0xc0, 0xa7, 0x33, 0x06, 0x65, 0x69, 0x45, 0x00, 0x94, 0x56, 0x6d, 0x98, 0x9b, 0x76,
    0x97, 0xfc, 0xb2, 0xc2, 0xb0, 0xfe, 0xdb, 0x20, 0xe1, 0xeb, 0xd6, 0xe4, 0xdd, 0x47, 0x4a, 0x1d,
    0x42, 0xed, 0x9e, 0x6e, 0x49, 0x3c, 0xcd, 0x43, 0x27, 0xd2, 0x07, 0xd4, 0xde, 0xc7, 0x67, 0x18,
    0x89, 0xcb, 0x30, 0x1f, 0x8d, 0xc6, 0x8f, 0xaa, 0xc8, 0x74, 0xdc, 0xc9, 0x5d, 0x5c, 0x31, 0xa4,
    0x70, 0x88, 0x61, 0x2c, 0x9f, 0x0d, 0x2b, 0x87, 0x50, 0x82, 0x54, 0x64, 0x26, 0x7d, 0x03, 0x40,
    0x34, 0x4b, 0x1c, 0x73, 0xd1, 0xc4, 0xfd, 0x3b, 0xcc, 0xfb, 0x7f, 0xab, 0xe6, 0x3e, 0x5b, 0xa5,
    0xad, 0x04, 0x23, 0x9c, 0x14, 0x51, 0x22, 0xf0, 0x29, 0x79, 0x71, 0x7e, 0xff, 0x8c, 0x0e, 0xe2,
    0x0c, 0xef, 0xbc, 0x72, 0x75, 0x6f, 0x37, 0xa1, 0xec, 0xd3, 0x8e, 0x62, 0x8b, 0x86, 0x10, 0xe8,
    0x08, 0x77, 0x11, 0xbe, 0x92, 0x4f, 0x24, 0xc5, 0x32, 0x36, 0x9d, 0xcf, 0xf3, 0xa6, 0xbb, 0xac,
    0x5e, 0x6c, 0xa9, 0x13, 0x57, 0x25, 0xb5, 0xe3, 0xbd, 0xa8, 0x3a, 0x01, 0x05, 0x59, 0x2a, 0x46};

int hex_digit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    return 0;  // any other character counts as 0
}

// Goes from the highest digit down and keeps leading zeros, so 0x0E14 gives "0E14". DecryptString
// relies on the fixed width of four to find the word borders.
void append_hex4(std::string& out, std::uint16_t w) {
    static const char* hex = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(w >> shift) & 15];
}

}  // namespace

// Reads up to four pairs of hexadecimal digits, so characters after the eighth have no effect and
// bytes the key does not reach stay 0. "1A2B3C4D" gives 1A 2B 3C 4D, while "F0D" gives F0 0D 00
// 00.
CipherKey CipherKeySchedule(std::string_view key) {
    std::u32string chars = vb::utf8_to_u32(key);
    CipherKey k;
    for (std::size_t j = 0; j < 4; ++j) {
        std::size_t first = 2 * j, second = 2 * j + 1;
        if (first >= chars.size()) break;
        if (second >= chars.size()) {
            // A digit without a partner is taken as the low half of its byte, not the high half.
            k.k[j] = static_cast<std::uint8_t>(hex_digit(chars[first]));
        } else {
            k.k[j] = static_cast<std::uint8_t>(hex_digit(chars[first]) * 16 + hex_digit(chars[second]));
        }
    }
    return k;
}

// A four-step Feistel network on the two halves of the word: each step replaces one half by itself
// XOR a table value chosen by the other half and one key byte. This makes it reversible for every
// key, although F is only ever read forwards.
std::uint16_t CipherG(std::uint16_t w, const CipherKey& key) {
    std::uint8_t g1 = static_cast<std::uint8_t>(w >> 8), g2 = static_cast<std::uint8_t>(w & 0xFF);
    std::uint8_t g3 = F[g2 ^ key.k[0]] ^ g1;
    std::uint8_t g4 = F[g3 ^ key.k[1]] ^ g2;
    std::uint8_t g5 = F[g4 ^ key.k[2]] ^ g3;
    std::uint8_t g6 = F[g5 ^ key.k[3]] ^ g4;
    return static_cast<std::uint16_t>((g5 << 8) | g6);
}

// Undoes the steps of CipherG last to first, so the key bytes run from k[3] down to k[0]. Since g6
// was F[g5 ^ k[3]] ^ g4, XORing the same table value into g6 gives g4 back, and so on down to g1.
std::uint16_t CipherGInverse(std::uint16_t w, const CipherKey& key) {
    std::uint8_t g5 = static_cast<std::uint8_t>(w >> 8), g6 = static_cast<std::uint8_t>(w & 0xFF);
    std::uint8_t g4 = F[g5 ^ key.k[3]] ^ g6;
    std::uint8_t g3 = F[g4 ^ key.k[2]] ^ g5;
    std::uint8_t g2 = F[g3 ^ key.k[1]] ^ g4;
    std::uint8_t g1 = F[g2 ^ key.k[0]] ^ g3;
    return static_cast<std::uint16_t>((g1 << 8) | g2);
}

void encrypt_block(std::uint16_t w[4], const CipherKey& key) {
    for (int c = 1; c <= 32; ++c) {
        std::uint16_t w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3];
        // Rounds 1 to 8 and 17 to 24 use the first stepping rule, rounds 9 to 16 and 25 to 32 the
        // second. The round number c is mixed into one word each time, so the count has to start
        // at 1.
        bool rule_a = c <= 8 || (c >= 17 && c <= 24);
        if (rule_a) {
            std::uint16_t g = CipherG(w1, key);
            w[0] = static_cast<std::uint16_t>(g ^ w4 ^ c);
            w[1] = g;
            w[2] = w2;
            w[3] = w3;
        } else {
            w[0] = w4;
            w[1] = CipherG(w1, key);
            w[2] = static_cast<std::uint16_t>(w1 ^ w2 ^ c);
            w[3] = w3;
        }
    }
}

void decrypt_block(std::uint16_t w[4], const CipherKey& key) {
    // Counts down because the last round has to be undone first, with the same c that was mixed in
    // on the way out.
    for (int c = 32; c >= 1; --c) {
        std::uint16_t w1 = w[0], w2 = w[1], w3 = w[2], w4 = w[3];
        // The exact complement of rule_a in encrypt_block; the two conditions have to change
        // together.
        bool rule_b = c >= 25 || (c >= 9 && c <= 16);
        // Both rules leave G of the old first word in the second word, so the inverse is needed
        // whichever rule applies.
        std::uint16_t gi = CipherGInverse(w2, key);
        if (rule_b) {
            w[0] = gi;
            w[1] = static_cast<std::uint16_t>(gi ^ w3 ^ c);
            w[2] = w4;
            w[3] = w1;
        } else {
            w[0] = gi;
            w[1] = w3;
            w[2] = w4;
            w[3] = static_cast<std::uint16_t>(w1 ^ w2 ^ c);
        }
    }
}

std::string EncryptString(std::string_view text, std::string_view key) {
    if (text.empty()) return {};
    CipherKey k = CipherKeySchedule(key);
    // Grouping goes by characters, not UTF-8 bytes, so an accented letter takes one of the six
    // places.
    std::u32string chars = vb::utf8_to_u32(text);
    std::string out;
    // The last group is filled with blanks: "abcdefg" becomes "abcdef" and "g" plus five blanks,
    // giving 32 digits.
    for (std::size_t start = 0; start < chars.size(); start += 6) {
        std::uint8_t b[6];
        for (std::size_t i = 0; i < 6; ++i)
            b[i] = start + i < chars.size() ? vb::cp1252_code(chars[start + i]) : static_cast<std::uint8_t>(' ');
        // The fourth word is 0 in each plain block. After deciphering under the same key it
        // supplies the NUL at which DecryptString stops, after the six text bytes.
        std::uint16_t w[4] = {static_cast<std::uint16_t>((b[0] << 8) | b[1]),
                              static_cast<std::uint16_t>((b[2] << 8) | b[3]),
                              static_cast<std::uint16_t>((b[4] << 8) | b[5]), 0};
        encrypt_block(w, k);
        for (std::uint16_t x : w) append_hex4(out, x);
    }
    return out;
}

std::string DecryptString(std::string_view cipher, std::string_view key) {
    CipherKey k = CipherKeySchedule(key);
    std::u32string chars = vb::utf8_to_u32(cipher);
    std::string out;
    // Only whole groups of 16 digits are read; a shorter rest is dropped, so 21 digits yield one
    // block.
    for (std::size_t start = 0; start + 16 <= chars.size(); start += 16) {
        std::uint16_t w[4];
        for (std::size_t g = 0; g < 4; ++g) {
            std::uint16_t v = 0;
            // Four digits fill the 16 bits exactly, so v cannot overflow: "22BB" gives 0x22BB.
            for (std::size_t i = 0; i < 4; ++i) v = static_cast<std::uint16_t>(v * 16 + hex_digit(chars[start + g * 4 + i]));
            w[g] = v;
        }
        decrypt_block(w, k);
        // The block's text ends before its first NUL byte.
        for (std::size_t i = 0; i < 8; ++i) {
            // Even i takes the high byte of a word and odd i the low byte, the order in which
            // EncryptString packed them.
            auto byte = static_cast<std::uint8_t>(i % 2 == 0 ? w[i / 2] >> 8 : w[i / 2] & 0xFF);
            // Leaves this block only; the next one is still read. Under a wrong key the NUL may be
            // missing, and then all eight bytes are taken.
            if (byte == 0) break;
            vb::append_utf8(out, vb::cp1252_char(byte));
        }
    }
    // Removes the blanks that filled the last group, and with them any outer blanks of the text
    // itself, as the two cannot be told apart.
    return vb::Trim(out);
}

}  // namespace pelisk
