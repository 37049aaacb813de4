// The row filters' fast forms against their plain twins, byte for byte, over every filter
// type, filter distance and a range of scanline lengths, with and without a line above.

#include "pelisk2012/codecs/png_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelisk {
namespace {

std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        const unsigned x = seed >> 24;
        // Plenty of equal neighbours, where the Paeth predictor's ties are decided.
        b = static_cast<std::uint8_t>(x < 64 ? 0 : x < 96 ? 128 : x > 224 ? 255 : x);
    }
    return v;
}

TEST(PngUnfilter, FastFormsGiveThePlainBytes) {
    std::uint32_t seed = 1;
    for (const unsigned bpp : {1u, 2u, 3u, 4u, 6u, 8u})
        for (const std::size_t pixels : {1u, 2u, 3u, 5u, 16u, 33u, 100u})
            for (const unsigned type : {0u, 1u, 2u, 3u, 4u, 7u})
                for (const bool above : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "bpp " << bpp << ", " << pixels << " pixels, filter "
                                                    << type << (above ? ", a line above" : ""));
                    const std::size_t n = pixels * bpp;
                    const std::vector<std::uint8_t> up = noise(n, ++seed), line = noise(n, ++seed);
                    std::vector<std::uint8_t> fast = line, plain = line;
                    png_unfilter(type, fast.data(), above ? up.data() : nullptr, n, bpp);
                    png_unfilter_plain(type, plain.data(), above ? up.data() : nullptr, n, bpp);
                    ASSERT_EQ(fast, plain);
                }
}

TEST(PngUnfilter, PaethPrefersLeftThenUpThenUpperLeft) {
    // left 10, up 20, upper left 15: p = 15, pa = 5, pb = 5, pc = 0: upper left wins.
    // left 30, up 20, upper left 10: p = 40, pa = 10, pb = 20, pc = 30: left wins.
    for (const unsigned bpp : {3u, 4u}) {
        std::vector<std::uint8_t> up(2 * bpp, 0), line(2 * bpp, 0);
        up[bpp] = 20;
        up[0] = 15;
        line[0] = static_cast<std::uint8_t>(10 - 15);  // + up (15, first pixel) = 10
        line[bpp] = 1;
        std::vector<std::uint8_t> fast = line;
        png_unfilter(4, fast.data(), up.data(), 2 * bpp, bpp);
        EXPECT_EQ(fast[0], 10);
        EXPECT_EQ(fast[bpp], 16) << "bpp " << bpp;
        up = std::vector<std::uint8_t>(2 * bpp, 0);
        up[0] = 10;
        up[bpp] = 20;
        line = std::vector<std::uint8_t>(2 * bpp, 0);
        line[0] = 20;  // + 10 = 30
        line[bpp] = 2;
        png_unfilter(4, line.data(), up.data(), 2 * bpp, bpp);
        EXPECT_EQ(line[bpp], 32) << "bpp " << bpp;
    }
}

TEST(PngRgba, FastFormGivesThePlainBytes) {
    std::uint32_t seed = 3;
    for (const std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 17u, 64u, 259u})
        for (const std::size_t offset : {0u, 1u, 2u}) {
            const std::vector<std::uint8_t> src = noise(4 * n + offset, ++seed);
            std::vector<std::uint8_t> fast(4 * n + 3, 7), plain(4 * n + 3, 7);
            png_rgba_to_bgra(src.data() + offset, fast.data() + 3 - offset, n);
            png_rgba_to_bgra_plain(src.data() + offset, plain.data() + 3 - offset, n);
            ASSERT_EQ(fast, plain) << n << " pixels, offset " << offset;
        }
    // A half-transparent red pixel: B 0, G 0, R 255 x 128 / 255 = 128.
    const std::uint8_t red[] = {255, 0, 0, 128};
    std::uint8_t out[4];
    png_rgba_to_bgra(red, out, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0, 0, 128, 128}));
}

}  // namespace
}  // namespace pelisk
