/*
 * These tests pin the baseline JPEG writer from its building blocks up to whole files. The first
 * ones drive the quantisation tables, the Huffman table builders and the fast block steps
 * directly, the latter checked bit for bit against their plain forms. The later ones encode
 * complete rasters and look at byte digests, marker layout, decoded pictures and refused input.
 * Noise comes from a fixed-seed generator, so every run sees the same data. A deliberate change to
 * the arithmetic shows up first in the digests, while the decoder tests tell whether the picture
 * is still right.
 */
#include "pelisk2012/codecs/jpeg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "pelisk2012/codecs/jpeg_picture.h"

namespace pelisk {
namespace {

std::vector<int> first8(const std::array<std::int16_t, 64>& v) { return std::vector<int>(v.begin(), v.begin() + 8); }

TEST(JpegWriter, QualityScalesTheTables) {
    jpeg::Writer w;
    struct Case {
        int quality;
        std::vector<int> luminance, chrominance;
    };
    // The expected steps fit a base entry times a percentage, plus 50, over 100, rounded half to
    // even and held within 1 to 255. At quality 75 the percentage is 50: base 16 gives 850 / 100 =
    // 8.5, so 8, and base 14 gives 7.5, so 8 as well. Quality 1 runs into the upper limit, and 200
    // gives the same steps as 100.
    const Case cases[] = {
        {1, {255, 255, 255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255, 255}},
        {10, {80, 56, 60, 70, 60, 50, 80, 70}, {86, 90, 90, 120, 106, 120, 236, 130}},
        {16, {50, 35, 38, 44, 38, 32, 50, 44}, {54, 57, 57, 75, 66, 75, 147, 82}},
        {50, {16, 12, 12, 14, 12, 10, 16, 14}, {18, 18, 18, 24, 22, 24, 48, 26}},
        {75, {8, 6, 6, 8, 6, 6, 8, 8}, {9, 10, 10, 12, 11, 12, 24, 14}},
        {100, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {200, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // One writer goes through all qualities, so each scaling has to start from the base tables:
    // after quality 1 has clamped these entries to 255, the steps for quality 10 could not be
    // recovered from them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        w.scale_quant_tables(c.quality);
        EXPECT_EQ(first8(w.quant_values(0)), c.luminance);
        EXPECT_EQ(first8(w.quant_values(1)), c.chrominance);
    }
}

TEST(JpegWriter, OptimalHuffmanTablesAndTheirCodes) {
    jpeg::Writer::HuffmanTable t;
    std::array<std::int32_t, 257> freq{};
    freq[0] = 5;
    freq[1] = 5;
    freq[2] = 3;
    // The 257th count belongs to a reserved entry that keeps the all-ones code out of use. With
    // counts 5, 5 and 3 it joins symbol 2 first (1 + 3 = 4), then symbol 1 (4 + 5 = 9), then
    // symbol 0. That makes the lengths 1, 2 and 3, not 1, 2 and 2, and leaves 111 unassigned.
    jpeg::Writer::build_optimal_table(t, freq);
    EXPECT_EQ(std::vector<int>(t.bits.begin() + 1, t.bits.begin() + 5), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(std::vector<int>(t.huffval.begin(), t.huffval.begin() + 3), (std::vector<int>{0, 1, 2}));
    for (auto f : freq) EXPECT_EQ(f, 0);  // left clear for the next table
    jpeg::Writer::build_codes(t, 255);
    EXPECT_EQ(t.code[0], 0b0);
    EXPECT_EQ(t.code[1], 0b10);
    EXPECT_EQ(t.code[2], 0b110);

    freq[7] = 42;  // a single symbol gets the one-bit code 0
    jpeg::Writer::build_optimal_table(t, freq);
    EXPECT_EQ(t.bits[1], 1);
    jpeg::Writer::build_codes(t, 255);
    EXPECT_EQ(t.code[7], 0);
    EXPECT_EQ(t.length[7], 1);

    // Skewed counts need lengths past 16: they are limited, and the codes stay a prefix code.
    std::int32_t f = 1;
    // Counts double from 1 up to 2^27 at symbol 27 and then stay level. Their total, 1879048191,
    // still fits a signed 32-bit sum; a higher cap or more symbols could overflow it while the
    // tree is merged.
    for (int s = 0; s < 40; ++s, f = f < 100000000 ? f * 2 : f) freq[std::size_t(s)] = f;
    jpeg::Writer::build_optimal_table(t, freq);
    jpeg::Writer::build_codes(t, 255);
    for (int s = 0; s < 40; ++s) EXPECT_LE(t.length[std::size_t(s)], 16);

    // Inconsistent tables are refused.
    jpeg::Writer::HuffmanTable bad;
    // One bit has room for two codes only. The three symbols 0, 1 and 2 are distinct, so the
    // surplus code is the sole reason for the refusal.
    bad.bits[1] = 3;  // three codes of one bit
    bad.huffval = {};
    bad.huffval[1] = 1;
    bad.huffval[2] = 2;
    EXPECT_THROW(jpeg::Writer::build_codes(bad, 255), jpeg::TableError);
    jpeg::Writer::HuffmanTable empty;
    EXPECT_THROW(jpeg::Writer::build_codes(empty, 255), jpeg::TableError);
    // The bit counts are consistent here; symbol 12 is refused because the caller allows DC
    // symbols up to 11 only. The same table would pass that check with the limit of 255 used
    // above.
    jpeg::Writer::HuffmanTable big_dc;
    big_dc.bits[2] = 1;
    big_dc.huffval[0] = 12;
    EXPECT_THROW(jpeg::Writer::build_codes(big_dc, 11), jpeg::TableError);
}

// Peak signal-to-noise ratio in decibels over the colour bytes; every fourth byte, the alpha, is
// left out. Identical pictures give 99, which also avoids dividing by zero. Both must have the
// same size, as `b` is indexed by the length of `a`. The 38 dB asked for below means a mean
// squared error of about 10.3, roughly 3 levels a sample.
double psnr(const testing::Rgba& a, const testing::Rgba& b) {
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = double(a.px[i]) - double(b.px[i]);
        se += d * d;
        ++n;
    }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

TEST(JpegWriter, FastCoefficientStepsGiveThePlainResults) {
    std::uint32_t seed = 17;
    const auto next = [&] {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The low 8 bits are dropped because they repeat with a short period in such a generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    jpeg::detail::Divisors divisors;
    // Keeps both layouts in step, so the two forms use equal factors whichever they read: n = 10
    // is row 1, column 2, and lands at 2 x 8 + 1 = 17 in the transposed copy.
    const auto set_divisor = [&](int n, float v) {
        divisors.natural[n] = v;
        divisors.transposed[(n % 8) * 8 + n / 8] = v;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Colour: blocks of noise, of extremes and of one colour.
        jpeg::detail::Planes pixels;
        for (int n = 0; n < 64; ++n) {
            std::int32_t* planes[] = {pixels.r, pixels.g, pixels.b};
            for (std::int32_t* plane : planes) {
                const int v = int(next() & 0xFF);
                plane[n] = round % 3 == 0 ? (v < 128 ? 0 : 255) : round % 3 == 1 ? v : round % 256;
            }
        }
        float fast[3][64], plain[3][64];
        jpeg::detail::colour_block(pixels, fast);
        jpeg::detail::colour_block_plain(pixels, plain);
        // Compares the bits and not the values, so even a zero of the other sign counts as a
        // difference.
        ASSERT_EQ(std::memcmp(fast, plain, sizeof fast), 0);

        // Transform and quantisation: those blocks, and values from the whole range a block
        // can hold; divisors of many qualities, and some that push the products to the edges
        // of the 16-bit range.
        for (int comp = 0; comp < 3; ++comp) {
            float a[64], b[64];
            for (int n = 0; n < 64; ++n)
                a[n] = comp == 0 && round % 2 ? float(int(next() % 256) - 128) + float(next() % 1000) / 1000.0f
                                              : fast[comp][n];
            for (int n = 0; n < 64; ++n)
                set_divisor(n, round % 5 == 4 ? 1.0f / float(next() % 3 + 1)
                                              : float(next() % 1000 + 1) / float(next() % 200 + 1) / 8.0f);
            // The DC term sums the block, so this one sample of 262136 keeps it far above 32767
            // even with the smallest factor, 1/3. It makes sure the failing path of both forms is
            // reached.
            if (round % 5 == 4) a[next() % 64] = 32767.0f * 8.0f;  // far out of range
            // The transform works in place and uses up its block, so the plain form needs its own
            // copy, taken before the fast one runs.
            std::memcpy(b, a, sizeof a);
            std::int16_t qa[64], qb[64];
            const bool fa = jpeg::detail::transform_quantize(a, divisors, qa);
            const bool fb = jpeg::detail::transform_quantize_plain(b, divisors, qb);
            ASSERT_EQ(fa, fb) << "component " << comp;
            // The coefficients are compared only after success; after a failure nothing is
            // expected of the output array.
            if (fa) ASSERT_EQ(std::memcmp(qa, qb, sizeof qa), 0) << "component " << comp;
        }
    }
    // A flat block: only its DC coefficient (8 x 8 x the value under the AAN scaling) is left;
    // halves go to the even neighbour, and what leaves the 16-bit range fails.
    for (int n = 0; n < 64; ++n) set_divisor(n, 1.0f / 64.0f);
    // The factor 1/64 cancels the sum over 64 samples, so the value itself gets rounded. 32767.5
    // goes to the even 32768, one too many, while -32768.5 goes to -32768 and just fits.
    for (const auto& [value, dc, ok] : {std::tuple{2.5f, 2, true}, std::tuple{-3.5f, -4, true},
                                        std::tuple{32767.5f, 0, false}, std::tuple{-32768.5f, -32768, true}}) {
        float block[64];
        std::fill(block, block + 64, value);
        std::int16_t q[64];
        ASSERT_EQ(jpeg::detail::transform_quantize(block, divisors, q), ok) << value;
        if (!ok) continue;
        EXPECT_EQ(q[0], dc) << value;
        for (int i = 1; i < 64; ++i) EXPECT_EQ(q[i], 0);
    }
}

// FNV-1a of a file, to pin the encoder's bytes.
std::uint64_t digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (auto b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST(JpegWriter, BytesStayAsTheyWere) {
    // The coefficient pipeline's arithmetic is fixed to the last rounding step, so the files
    // are too: these are the bytes of the straightforward per-coefficient writer.
    Raster noisy;
    // Neither side is a multiple of 8, so the right and bottom blocks are only partly covered by
    // the image.
    noisy.allocate(67, 45);
    std::uint32_t seed = 9;
    for (std::size_t i = 0; i < noisy.bits.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte picks the alpha: below 60 transparent, above 180 opaque, otherwise itself,
        // so all three kinds of pixel occur. The remainder by a + 1 keeps each colour at or below
        // its alpha; a larger one would make `encode` refuse the image.
        const unsigned a = (seed >> 24) < 60 ? 0 : (seed >> 24) > 180 ? 255 : seed >> 24;
        for (int c = 0; c < 3; ++c) noisy.bits[i + std::size_t(c)] = std::uint8_t(a ? (seed >> (8 * c)) % (a + 1) : 0);
        noisy.bits[i + 3] = std::uint8_t(a);
    }
    struct Case {
        Raster image;
        int quality;
        std::uint32_t fill;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {testing::photo_like(640, 480), 90, 0, 18107328282814654009u},
        {testing::photo_like(640, 480), 50, 0, 15331255769591548297u},
        {testing::photo_like(321, 203, true), 75, 0x00336699, 13971676033040127210u},
        {testing::photo_like(17, 3), 100, 0, 7666624857728170568u},
        {testing::photo_like(1, 1), 95, 0, 4944245906934862735u},
        {noisy, 95, 0x00FFFFFF, 12456992654797786030u},
        {noisy, 12, 0, 2390510311383319201u},
    };
    for (const Case& c : cases) {
        const auto bytes = jpeg::Writer().encode(view_of(c.image), std::uint8_t(c.quality), c.fill);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(digest(bytes), c.expected) << c.image.width << "x" << c.image.height << " quality " << c.quality;
    }
}

TEST(JpegWriter, FileLayoutAndStuffing) {
    const Raster img = testing::photo_like(640, 480);
    const auto j = jpeg::Writer().encode(view_of(img), 90, 0);
    const std::vector<std::uint8_t> start = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01,
                                             0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    ASSERT_GT(j.size(), 1000u);
    EXPECT_EQ(std::vector<std::uint8_t>(j.begin(), j.begin() + 25), start);
    EXPECT_EQ(j[j.size() - 2], 0xFF);
    EXPECT_EQ(j[j.size() - 1], 0xD9);
    const std::vector<std::uint8_t> sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03,
                                           0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    // 20 bytes come before the two DQT segments of 69 bytes each (marker 2, length 2, table number
    // 1, values 64), which puts the frame header at offset 158. It holds the height, 0x01E0 = 480,
    // before the width, 0x0280 = 640.
    EXPECT_EQ(std::vector<std::uint8_t>(j.begin() + 20 + 69 * 2, j.begin() + 20 + 69 * 2 + 19), sof);
    // The scan: after SOS, every 0xFF is followed by 0x00 until the EOI.
    const std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
    // The scan header has to be searched for, since the Huffman tables before it are fitted to the
    // image and vary in length.
    auto it = std::search(j.begin(), j.end(), sos, sos + 14);
    ASSERT_NE(it, j.end());
    for (auto p = it + 14; p < j.end() - 2; ++p) {
        if (*p == 0xFF) {
            ASSERT_EQ(*(p + 1), 0x00);
        }
    }
}

TEST(JpegWriter, DecodersAgree) {
    const Raster img = testing::photo_like(321, 203);
    const auto j = jpeg::Writer().encode(view_of(img), 90, 0);
    Raster back;
    ASSERT_TRUE(jpeg::decode_picture(j, back));  // libjpeg
    EXPECT_EQ(back.width, img.width);
    EXPECT_EQ(back.height, img.height);
    EXPECT_GE(psnr(testing::to_rgba(back), testing::to_rgba(img)), 38.0);
    // The second opinion needs ImageMagick and is skipped where it is not installed.
    if (testing::have_magick()) {
        testing::TempFolder dir;
        testing::write_file(dir.file("x.jpg"), j);
        const auto theirs = testing::magick_decode(dir.file("x.jpg"));
        EXPECT_GE(psnr(theirs, testing::to_rgba(img)), 38.0);
    }
    // Sizes that are no multiple of 8 and a single pixel.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{9, 9}, std::pair{17, 3}}) {
        // 9 x 9 takes 2 x 2 blocks and 17 x 3 takes 3 x 1, so most of the samples coded here lie
        // outside the image.
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Raster small = testing::photo_like(w, h);
        const auto s = jpeg::Writer().encode(view_of(small), 95, 0);
        ASSERT_TRUE(jpeg::decode_picture(s, back));
        EXPECT_EQ(back.width, w);
        EXPECT_LE(testing::max_difference(testing::to_rgba(back), testing::to_rgba(small)), 40);
    }
}

TEST(JpegWriter, TransparencyFillAndFailures) {
    // Fully transparent: a field of the fill colour; half-transparent red over white.
    Raster img;
    img.allocate(16, 16);
    for (std::size_t i = 0; i < img.bits.size(); i += 4)
        if ((i / 4) % 2) {
            // Bytes run blue, green, red, alpha. The width is even, so odd pixels form whole
            // columns of half-transparent red between transparent ones.
            img.bits[i + 2] = 128;
            img.bits[i + 3] = 128;
        }
    const auto j = jpeg::Writer().encode(view_of(img), 100, 0x00FFFFFF);
    Raster back;
    ASSERT_TRUE(jpeg::decode_picture(j, back));
    // All rows are alike, so any would do. Neighbouring columns keep their own colours because
    // chrominance is not subsampled; averaged over pairs, they would miss these tolerances.
    const std::uint8_t* p = back.row(15);
    EXPECT_NEAR(p[0], 255, 12);
    EXPECT_NEAR(p[4 + 2], 255, 12);
    EXPECT_NEAR(p[4 + 1], 127, 12);  // (0, 0, 128, 128) over white: red 255, green and blue 127
    EXPECT_NEAR(p[4 + 0], 127, 12);

    EXPECT_TRUE(jpeg::Writer().encode(view_of(img), 0, 0).empty());  // quality 0
    EXPECT_TRUE(jpeg::Writer().encode(RasterView{}, 90, 0).empty());
    Raster straight;
    straight.allocate(8, 8);
    // Over white this blue would come to 200 + 155 = 355, past the 8-bit range. One such pixel is
    // enough to refuse the image.
    straight.bits[0] = 200;
    straight.bits[3] = 100;  // a colour above its alpha is no premultiplied pixel
    EXPECT_TRUE(jpeg::Writer().encode(view_of(straight), 90, 0x00FFFFFF).empty());
    // A writer serves many encodes with the same result.
    jpeg::Writer w;
    // The second call must start from clean counts, predictors, bit buffer and output; anything
    // left over from the first would change its bytes.
    const auto a = w.encode(view_of(img), 80, 0), b = w.encode(view_of(img), 80, 0);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace pelisk
