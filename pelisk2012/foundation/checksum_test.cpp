/*
 * Compares both checksums with known values, then covers what short ASCII texts miss: long input,
 * block boundaries and a character whose UTF-8 and Windows-1252 bytes differ.
 */
#include "pelisk2012/foundation/checksum.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, PublishedValues) {
    // With no bytes the register stays all ones, and its complement is 0.
    EXPECT_EQ(pelisk::crc32_of_text(""), 0);
    EXPECT_EQ(pelisk::crc32_of_text("123456789"), -873187034);
    EXPECT_EQ(static_cast<std::uint32_t>(pelisk::crc32_of_text("The quick brown fox jumps over the lazy dog")),
              0x414FA339u);
    // "ç" is the single byte 0xE7, as in Windows-1252: CRC-32 of {0xE7}.
    EXPECT_EQ(static_cast<std::uint32_t>(pelisk::crc32_of_text("ç")), 0xEC6C9856u);
}

// The texts differ only in their last character, so a CRC that stopped early would give equal
// values.
TEST(Crc32, CoversLongTexts) {
    std::string a(40000, 'a'), b = a;
    b[39999] = 'b';
    EXPECT_NE(pelisk::crc32_of_text(a), pelisk::crc32_of_text(b));
}

// The lengths run from 0 to 80 bytes, and the last text fills one block and leaves 16 bytes for
// the next.
TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelisk::MD5String(c.text), c.digest) << c.text;
}

// 55 bytes, 1 of padding and 8 of length fill one block exactly; 56 bytes need a second. At 64 the
// final block holds only padding and length.
TEST(Md5, BlockBoundariesAndCodePage) {
    // One or two final blocks around the padding boundary.
    struct Case {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "04364420e25c512fd958a70738aa8f72"}, {56, "668a72d5ba17f08e62dabcafad6db14b"},
        {57, "693037871c4a9d3d8685018905cb530a"}, {63, "7dc2ca208106a2f703567bdff99d8981"},
        {64, "c1bb4f81d892b2d57947682aeb252456"}, {65, "1bc932052302d074bdec39795fe00cf6"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelisk::MD5String(std::string(c.length, 'x')), c.digest) << c.length;
    EXPECT_EQ(pelisk::MD5String(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    std::uint8_t c_cedilla = 0xE7;
    // Hashing the single byte directly shows that the text was converted before hashing.
    EXPECT_EQ(pelisk::MD5String("ç"), pelisk::md5_hex({&c_cedilla, 1}));
    // Longer than the 32,767 characters the original stopped at.
    EXPECT_EQ(pelisk::MD5String(std::string(40000, 'z')).size(), 32u);
}

}  // namespace
