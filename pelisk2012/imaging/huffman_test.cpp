/*
 * Checks the packer and unpacker against each other and against byte layouts worked out by hand.
 * Some tests pin exact sizes, offsets and code lengths, so a change of block layout or tie
 * breaking shows up even when round trips still succeed. Others damage a valid block one field at
 * a time, or cut it short, and expect either a refusal or a zero-filled rest. The pack helper
 * covers the byte form; the image test calls PackPixels itself.
 */
#include "pelisk2012/imaging/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pack(const Bytes& src) {
    cHuffman h;
    Bytes packed;
    EXPECT_TRUE(h.PackPixels(nullptr, src, packed));
    return packed;
}

TEST(Huffman, ThreeLettersPackToTheDocumentedBlock) {
    Bytes packed = pack({'a', 'b', 'c'});
    // The total 0x17 is 14 + 6 + 1 + 1 + 1. The codes a = 10, b = 11, c = 0 make patterns and data
    // the same bits, hence 0x0D twice.
    EXPECT_EQ(packed, (Bytes{0x0D, 0x33, 0x45, 0x48, 3, 0, 0, 0, 0x17, 0, 0, 0, 3, 0, 0x61, 2, 0x62, 2,
                             0x63, 1, 0x0D, 0x0D, 0}));
    cHuffman h;
    Bytes out;
    ASSERT_TRUE(h.UnpackPixels(packed, 0, out, nullptr));
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c'}));
}

TEST(Huffman, TwoEqualValuesGiveOneBitCodes) {
    Bytes src(2000);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = i % 2 ? 7 : 9;
    Bytes packed = pack(src);
    // Header 14, table 4, patterns 1, data 2000 bits or 250 bytes, spare 1. The total 270 also
    // needs the second byte of the length field.
    EXPECT_EQ(packed.size(), 270u);
    EXPECT_EQ(packed[8] | (packed[9] << 8), 270);
}

TEST(Huffman, EqualWeightsPairInIndexOrder) {
    // The first two leaves are joined, then the last two, then both pairs.
    Bytes packed = pack({1, 2, 3, 4});
    // Every code has length 2.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(packed[14 + 2 * i + 1], 2) << i;
}

TEST(Huffman, RoundTripsBytesOfEveryShape) {
    std::uint32_t x = 3;
    for (std::size_t n : {1u, 2u, 3u, 17u, 256u, 1000u, 70000u}) {
        // A spread of 1 makes every byte zero, so these rounds go through the stored kind.
        for (int spread : {1, 2, 16, 256}) {
            Bytes src(n);
            for (auto& b : src) {
                x = x * 1664525u + 1013904223u;
                // Skewed values so that codes of many lengths appear.
                unsigned r = (x >> 8) % 1000;
                b = static_cast<std::uint8_t>((r * r / 1000) % spread);
            }
            Bytes packed = pack(src);
            // The block may sit inside a larger buffer.
            Bytes buffer(packed.size() + 6, 0xAA);
            std::copy(packed.begin(), packed.end(), buffer.begin() + 5);
            buffer.back() = 0xBB;
            cHuffman h;
            Bytes out;
            ASSERT_TRUE(h.UnpackPixels(buffer, 5, out, nullptr)) << n << " " << spread;
            ASSERT_EQ(out, src) << n << " " << spread;
        }
    }
}

TEST(Huffman, ImageFormRoundTrip) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(13, 7));
    std::uint8_t* p = image.BitsPointer();
    for (int i = 0; i < 13 * 7 * 4; ++i) p[i] = static_cast<std::uint8_t>((i * 7) % 23);
    cHuffman h;
    Bytes packed;
    ASSERT_TRUE(h.PackPixels(&image, {}, packed));
    c32bppDIB back;
    Bytes unused;
    ASSERT_TRUE(h.UnpackPixels(packed, 0, unused, &back));
    ASSERT_EQ(back.Width(), 13);
    ASSERT_EQ(back.Height(), 7);
    EXPECT_EQ(std::memcmp(back.BitsPointer(), image.BitsPointer(), 13 * 7 * 4), 0);
    // A one-colour image is stored, not coded, and comes back the same.
    c32bppDIB flat;
    ASSERT_TRUE(flat.InitializeDIB(3, 2));
    ASSERT_TRUE(h.PackPixels(&flat, {}, packed));
    EXPECT_EQ(packed[1], 0x30);
    // The target still holds the 13 by 7 picture, so this also covers unpacking over an existing
    // image.
    ASSERT_TRUE(h.UnpackPixels(packed, 0, unused, &back));
    EXPECT_EQ(back.Width(), 3);
}

TEST(Huffman, UnusableBlocksAreRefused) {
    // Here a = 0, b = 11 and c = 10, with the code lengths at offsets 15, 17 and 19, and the block
    // is 23 bytes long.
    Bytes good = pack({'a', 'b', 'c', 'a', 'a'});
    struct Case {
        const char* name;
        Bytes block;
    };
    std::vector<Case> cases;
    Bytes magic = good;
    magic[1] = 0x31;
    cases.push_back({"magic", magic});
    Bytes n0 = good;
    n0[12] = 0;
    n0[13] = 0;
    cases.push_back({"n 0", n0});
    Bytes n257 = good;
    n257[12] = 0x01;
    n257[13] = 0x01;
    cases.push_back({"n 257", n257});
    Bytes too_long = good;
    too_long[8] = static_cast<std::uint8_t>(good.size() + 1);
    cases.push_back({"L past the buffer", too_long});
    cases.push_back({"short", Bytes(good.begin(), good.begin() + 16)});
    Bytes zero_len = good;
    zero_len[15] = 0;
    cases.push_back({"zero code length", zero_len});
    // The pattern bits 0,1,1,1,0 now read as a = 0, b = 1, c = 11, so the path of c runs through
    // the leaf of b.
    Bytes not_prefix = good;
    not_prefix[17] = 1;  // 'b' gets the one-bit code that 'a' ... no longer prefix-free
    not_prefix[15] = 1;
    cases.push_back({"not a prefix code", not_prefix});
    Bytes huge = good;
    // The size becomes 0x7FFFFFFF, far above the 23 * 8 = 184 bytes the block could yield, and is
    // refused before an allocation.
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    huge[6] = 0xFF;
    huge[7] = 0x7F;
    cases.push_back({"size beyond the data", huge});
    for (const Case& c : cases) {
        cHuffman h;
        Bytes out = {42};
        EXPECT_FALSE(h.UnpackPixels(c.block, 0, out, nullptr)) << c.name;
    }
    cHuffman h;
    Bytes out;
    EXPECT_FALSE(h.UnpackPixels(good, static_cast<std::int64_t>(good.size()), out, nullptr));
    EXPECT_FALSE(h.UnpackPixels(good, -1, out, nullptr));
}

TEST(Huffman, ShortImageFormBlockIsRefused) {
    // Found by the fuzzer: a coded block of 17 to 22 bytes read in image form has no room
    // for its length and symbol count.
    const Bytes found = {'h', 'e', 'l', 0x0D, 0x33, 0x45, 0x48, 3, 0, 0x60, 0, 0x17, 0, 0, 0, 3, 'h', 'e', 'l', 'l'};
    cHuffman h;
    Bytes out;
    c32bppDIB image;
    EXPECT_FALSE(h.UnpackPixels(found, 3, out, &image));
    EXPECT_FALSE(image.handle());
}

TEST(Huffman, DataEndingEarlyLeavesZeros) {
    Bytes src(100, 'x');
    src[50] = 'y';
    Bytes packed = pack(src);
    ASSERT_EQ(packed[1], 0x33);
    // Cut the data short and shorten L to match.
    Bytes cut(packed.begin(), packed.begin() + 14 + 4 + 1 + 3);
    cut.push_back(0);
    cut[8] = static_cast<std::uint8_t>(cut.size());
    cHuffman h;
    Bytes out;
    ASSERT_TRUE(h.UnpackPixels(cut, 0, out, nullptr));
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(out[0], 'x');
    // x has the code 0, so the 3 data bytes and the appended zero byte decode to 32 x; the bytes
    // from 32 on keep their zero fill.
    EXPECT_EQ(out[99], 0);
}

}  // namespace
}  // namespace pelisk
