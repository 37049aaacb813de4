#include "pelisk2012/foundation/string_cipher.h"

#include <gtest/gtest.h>

namespace {

using pelisk::DecryptString;
using pelisk::EncryptString;

// The block cipher is Skipjack with the same four key bytes in every round; with a key of
// one repeated byte that is Skipjack itself under a ten-byte key of that byte, so these
// values come from a reference Skipjack checked against the published test vector.
TEST(StringCipher, MatchesReferenceCipherTexts) {
    EXPECT_EQ(EncryptString("123456", ""), "22BBCF7CD887864C");
    EXPECT_EQ(EncryptString("senha", ""), "0E14ADA93EE59FD9");  // padded with a blank
    // Characters are their Windows-1252 codes, not UTF-8 bytes.
    EXPECT_EQ(EncryptString("Açúcar!", ""), "EE406ADF9C09D1BBD519FFA73A418AD7");
    EXPECT_EQ(EncryptString("123456", "ABABABAB"), "3548FB0088587126");
    EXPECT_EQ(EncryptString("abcdefghijkl", "11111111"), "32018A08F66E6B9AFFAA8C3D9F7F8269");
}

TEST(StringCipher, LengthsAndAlphabet) {
    EXPECT_EQ(EncryptString("", ""), "");
    EXPECT_EQ(DecryptString("", ""), "");
    EXPECT_EQ(EncryptString("abcdef", "").size(), 16u);
    EXPECT_EQ(EncryptString("abcdefg", "").size(), 32u);
    EXPECT_EQ(EncryptString("abcdefghijkl", "").size(), 32u);
    std::string c = EncryptString("qualquer texto ÇÃÕ", "F00D");
    EXPECT_EQ(c.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST(StringCipher, RoundTripsForAnyKey) {
    struct Case {
        const char* text;
        const char* key;
        const char* back;
    } cases[] = {
        {"abcdef", "", "abcdef"},
        {"abcdefg", "", "abcdefg"},
        {"abcdefghijkl", "", "abcdefghijkl"},
        {"abcdefghijkl", "0123456789", "abcdefghijkl"},
        {"  meio  texto  ", "ZZ", "meio  texto"},  // outer blanks are lost, inner kept
        {"São Paulo", "c0ffee", "São Paulo"},
        {"日本", "", "??"},                        // no Windows-1252 code: "?"
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecryptString(EncryptString(c.text, c.key), c.key), c.back) << c.text << " / " << c.key;
    // A NUL cuts its piece of six at that character ("ab\0cde" gives "ab").
    std::string with_nul("ab\0cdefgh", 9);
    EXPECT_EQ(DecryptString(EncryptString(with_nul, ""), ""), "abfgh");
}

TEST(StringCipher, EquivalentKeys) {
    std::string base = EncryptString("segredo", "");
    for (const char* key : {"00000000", "zzzzzzzz", "0z0z0z0z", "00000000FFFF", "0000000"})
        EXPECT_EQ(EncryptString("segredo", key), base) << key;
    EXPECT_EQ(EncryptString("segredo", "abcdef12"), EncryptString("segredo", "ABCDEF12"));
    EXPECT_EQ(EncryptString("segredo", "abcdef12xyz"), EncryptString("segredo", "ABCDEF12"));
    // A lone last digit is the byte's value itself: "1" is 0x01, not 0x10.
    EXPECT_EQ(EncryptString("segredo", "1"), EncryptString("segredo", "01"));
    EXPECT_NE(EncryptString("segredo", "1"), EncryptString("segredo", "10"));
}

TEST(StringCipher, IllFormedCipherTextNeverFails) {
    std::string c = EncryptString("abcdef", "");
    EXPECT_EQ(DecryptString(c.substr(0, 15), ""), "");
    std::string lower = c;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DecryptString(lower, ""), "abcdef");
    EXPECT_EQ(DecryptString(c + "12345", ""), "abcdef");  // a short rest is ignored
    std::string wrong = DecryptString(c, "DEADBEEF");
    EXPECT_LE(wrong.size(), 8u * 3);
    DecryptString("not hex at all!!not hex at all!!", "");
}

TEST(StringCipher, GAndItsInverse) {
    pelisk::CipherKey k = pelisk::CipherKeySchedule("1A2B3C4D");
    EXPECT_EQ(k.k[0], 0x1A);
    EXPECT_EQ(k.k[3], 0x4D);
    for (int w = 0; w < 65536; w += 257)
        EXPECT_EQ(pelisk::CipherGInverse(pelisk::CipherG(static_cast<std::uint16_t>(w), k), k), w);
}

}  // namespace
