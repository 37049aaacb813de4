#include "pelisk2012/codecs/jpeg_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
    const Case cases[] = {
        {1, {255, 255, 255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255, 255}},
        {10, {80, 56, 60, 70, 60, 50, 80, 70}, {86, 90, 90, 120, 106, 120, 236, 130}},
        {16, {50, 35, 38, 44, 38, 32, 50, 44}, {54, 57, 57, 75, 66, 75, 147, 82}},
        {50, {16, 12, 12, 14, 12, 10, 16, 14}, {18, 18, 18, 24, 22, 24, 48, 26}},
        {75, {8, 6, 6, 8, 6, 6, 8, 8}, {9, 10, 10, 12, 11, 12, 24, 14}},
        {100, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {200, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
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
    for (int s = 0; s < 40; ++s, f = f < 100000000 ? f * 2 : f) freq[std::size_t(s)] = f;
    jpeg::Writer::build_optimal_table(t, freq);
    jpeg::Writer::build_codes(t, 255);
    for (int s = 0; s < 40; ++s) EXPECT_LE(t.length[std::size_t(s)], 16);

    // Inconsistent tables are refused.
    jpeg::Writer::HuffmanTable bad;
    bad.bits[1] = 3;  // three codes of one bit
    bad.huffval = {};
    bad.huffval[1] = 1;
    bad.huffval[2] = 2;
    EXPECT_THROW(jpeg::Writer::build_codes(bad, 255), jpeg::TableError);
    jpeg::Writer::HuffmanTable empty;
    EXPECT_THROW(jpeg::Writer::build_codes(empty, 255), jpeg::TableError);
    jpeg::Writer::HuffmanTable big_dc;
    big_dc.bits[2] = 1;
    big_dc.huffval[0] = 12;
    EXPECT_THROW(jpeg::Writer::build_codes(big_dc, 11), jpeg::TableError);
}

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
    EXPECT_EQ(std::vector<std::uint8_t>(j.begin() + 20 + 69 * 2, j.begin() + 20 + 69 * 2 + 19), sof);
    // The scan: after SOS, every 0xFF is followed by 0x00 until the EOI.
    const std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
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
    if (testing::have_magick()) {
        testing::TempFolder dir;
        testing::write_file(dir.file("x.jpg"), j);
        const auto theirs = testing::magick_decode(dir.file("x.jpg"));
        EXPECT_GE(psnr(theirs, testing::to_rgba(img)), 38.0);
    }
    // Sizes that are no multiple of 8 and a single pixel.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{9, 9}, std::pair{17, 3}}) {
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
            img.bits[i + 2] = 128;
            img.bits[i + 3] = 128;
        }
    const auto j = jpeg::Writer().encode(view_of(img), 100, 0x00FFFFFF);
    Raster back;
    ASSERT_TRUE(jpeg::decode_picture(j, back));
    const std::uint8_t* p = back.row(15);
    EXPECT_NEAR(p[0], 255, 12);
    EXPECT_NEAR(p[4 + 2], 255, 12);
    EXPECT_NEAR(p[4 + 1], 127, 12);  // (0, 0, 128, 128) over white: red 255, green and blue 127
    EXPECT_NEAR(p[4 + 0], 127, 12);

    EXPECT_TRUE(jpeg::Writer().encode(view_of(img), 0, 0).empty());  // quality 0
    EXPECT_TRUE(jpeg::Writer().encode(RasterView{}, 90, 0).empty());
    Raster straight;
    straight.allocate(8, 8);
    straight.bits[0] = 200;
    straight.bits[3] = 100;  // a colour above its alpha is no premultiplied pixel
    EXPECT_TRUE(jpeg::Writer().encode(view_of(straight), 90, 0x00FFFFFF).empty());
    // A writer serves many encodes with the same result.
    jpeg::Writer w;
    const auto a = w.encode(view_of(img), 80, 0), b = w.encode(view_of(img), 80, 0);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace pelisk
