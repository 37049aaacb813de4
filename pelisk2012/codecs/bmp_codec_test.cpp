/*
 * Checks the BMP reader and writer against streams built byte by byte, streams from the project's
 * JPEG writer, and files made by ImageMagick where it is installed. The hand-made cases start from
 * bmp_header(), to which a test appends palette, masks and pixels in file order. The JPEG cases
 * alter the declared size of a valid stream and watch the largest allocation as well as the
 * result. Expected pixels are in B, G, R, alpha order with raster row 0 at the bottom, while the
 * decoded ImageMagick images are R, G, B, alpha from the top.
 */
#include "pelisk2012/codecs/bmp_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "pelisk2012/codecs/jpeg_picture.h"
#include "pelisk2012/codecs/jpeg_writer.h"
#include "pelisk2012/codecs/picture_readers.h"
#include "platform/base/allocation_probe_testing.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/com/picture.h"

namespace pelisk {
namespace {

using testing::Rgba;

// Returns the 54 header bytes only. The caller must append palette_entries * 4 bytes of palette
// and then the pixels, because the offset and file size already count them: 16 entries put the
// pixels at 54 + 64 = 118.
std::vector<std::uint8_t> bmp_header(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression,
                                     std::uint32_t palette_entries, std::size_t bits_size) {
    std::vector<std::uint8_t> b;
    const std::uint32_t off = 54 + palette_entries * 4;
    put16(b, 0x4D42);
    put32(b, std::uint32_t(off + bits_size));
    put32(b, 0);
    put32(b, off);
    put32(b, 40);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(h));
    put16(b, 1);
    put16(b, std::uint32_t(bpp));
    put32(b, compression);
    put32(b, std::uint32_t(bits_size));
    put32(b, 0);
    put32(b, 0);
    put32(b, palette_entries);
    put32(b, 0);
    return b;
}

// A 32-bpp BI_RGB bitmap of one row of pixels given as B, G, R, A.
std::vector<std::uint8_t> bmp32(std::int32_t height_sign, const std::vector<std::array<std::uint8_t, 4>>& px) {
    // The value goes in as the height itself, so 1 means a single bottom-up row.
    auto b = bmp_header(std::int32_t(px.size()), height_sign, 32, 0, 0, px.size() * 4);
    for (auto& p : px) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST(BmpReader, DirectPathKeepsAndPremultipliesAlpha) {
    struct Case {
        const char* name;
        std::vector<std::array<std::uint8_t, 4>> in;
        std::vector<std::array<std::uint8_t, 4>> want;
        AlphaKind kind;
        std::int32_t format;
    };
    // Each case reaches a different verdict on alpha. In the second, 200 exceeds its alpha of 128,
    // so the data must be straight, and 200 * 128 / 255 gives 100. In the third no channel exceeds
    // its alpha, so the bytes have to come back untouched.
    const Case cases[] = {
        {"all alpha 0 is opaque", {{10, 20, 30, 0}, {1, 2, 3, 0}}, {{10, 20, 30, 255}, {1, 2, 3, 255}},
         AlphaKind::None, image_format::Bitmap},
        {"straight alpha is premultiplied", {{200, 100, 50, 128}, {9, 9, 9, 0}, {1, 2, 3, 255}},
         {{100, 50, 25, 128}, {0, 0, 0, 0}, {1, 2, 3, 255}}, AlphaKind::Complex, image_format::BitmapARGB},
        {"premultiplied stays", {{100, 50, 25, 128}, {0, 0, 0, 0}}, {{100, 50, 25, 128}, {0, 0, 0, 0}},
         AlphaKind::Complex, image_format::BitmapPARGB},
        {"only 0 and 255", {{0, 0, 0, 0}, {5, 6, 7, 255}}, {{0, 0, 0, 0}, {5, 6, 7, 255}}, AlphaKind::Simple,
         image_format::BitmapPARGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raster r;
        ASSERT_TRUE(bmp::read(bmp32(1, c.in), r));
        EXPECT_EQ(r.alpha, c.kind);
        EXPECT_EQ(r.format, c.format);
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&r.bits[i * 4], c.want[i].data(), 4)) << "pixel " << i;
    }
}

TEST(BmpReader, TopDownRowsAndRejectedHeaders) {
    // Two rows, top-down: the first stored row is the picture's top row.
    auto b = bmp_header(1, -2, 32, 0, 0, 8);
    const std::uint8_t rows[] = {1, 1, 1, 255, 2, 2, 2, 255};
    b.insert(b.end(), rows, rows + 8);
    Raster r;
    ASSERT_TRUE(bmp::read(b, r));
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.row(1)[0], 1);  // top row
    EXPECT_EQ(r.row(0)[0], 2);

    auto zero_width = bmp_header(0, 2, 32, 0, 0, 8);
    // Pixel bytes are added so that the refusal comes from the zero size and not from missing
    // data.
    zero_width.resize(zero_width.size() + 8);
    EXPECT_FALSE(bmp::read(zero_width, r));
    auto zero_height = bmp_header(2, 0, 32, 0, 0, 8);
    zero_height.resize(zero_height.size() + 8);
    EXPECT_FALSE(bmp::read(zero_height, r));
    // Sizes whose byte count overflows (found by fuzzing): refused without arithmetic faults.
    auto huge = bmp_header(2038004089, 2038004089, 32, 0, 0, 8);
    huge.resize(huge.size() + 8);
    EXPECT_FALSE(bmp::read(huge, r));
    // INT32_MIN + 1 is a top-down height of 2147483647, so this covers the negated height together
    // with the widest possible row.
    auto huge_down = bmp_header(0x7FFFFFFF, INT32_MIN + 1, 32, 0, 0, 8);
    huge_down.resize(huge_down.size() + 8);
    EXPECT_FALSE(bmp::read(huge_down, r));
    // A header cut short is refused, not read past.
    const std::uint8_t tiny[] = {'B', 'M', 1, 2, 3};
    EXPECT_FALSE(bmp::read(tiny, r));
    // The raster held a picture from the first read, so this also shows that a failed read empties
    // it.
    EXPECT_TRUE(r.empty());
}

TEST(BmpReader, ShortAndBitFieldBitmapsTakeThePicturePathOpaque) {
    // One byte short of its rows: no partial direct copy; the picture path loads it opaque.
    auto b = bmp32(1, {{10, 20, 30, 128}, {40, 50, 60, 128}});
    // The byte removed is the last pixel's alpha. The single row is then 7 bytes of 8, which fails
    // the direct copy but passes the decoder's rule for a short last row.
    b.pop_back();
    Raster r;
    ASSERT_TRUE(bmp::read(b, r));
    EXPECT_EQ(r.format, image_format::Bitmap);
    EXPECT_EQ(r.alpha, AlphaKind::None);
    const std::uint8_t first[] = {10, 20, 30, 255};
    EXPECT_EQ(0, std::memcmp(r.bits.data(), first, 4));
    // Bit fields: red in the low byte here, so the channels come out swapped around.
    auto f = bmp_header(1, 1, 32, 3, 0, 4);
    f.resize(54);
    // The three masks sit between header and pixels. The offset becomes 66, which fits in the low
    // byte, the only one that needs changing.
    f[10] = 54 + 12;
    put32(f, 0x000000FF);  // red mask
    put32(f, 0x0000FF00);  // green
    put32(f, 0x00FF0000);  // blue
    const std::uint8_t px[] = {11, 22, 33, 44};
    f.insert(f.end(), px, px + 4);
    ASSERT_TRUE(bmp::read(f, r));
    // Red is 11, green 22 and blue 33 under these masks, stored as blue, green, red. The fourth
    // byte, 44, lies in no mask and the alpha becomes 255.
    const std::uint8_t want[] = {33, 22, 11, 255};
    EXPECT_EQ(0, std::memcmp(r.bits.data(), want, 4));
}

TEST(BmpReader, JpegStreamsAndForeignBytesTakeThePicturePath) {
    const Raster img = testing::photo_like(24, 16);
    const auto jpg = jpeg::Writer().encode(view_of(img), 90, 0);
    Raster r;
    ASSERT_TRUE(bmp::read(jpg, r));
    EXPECT_EQ(r.format, image_format::Bitmap);
    EXPECT_EQ(r.alpha, AlphaKind::None);
    EXPECT_EQ(r.width, 24);
    auto cut = jpg;
    // Enough to keep the start of the stream but not the picture.
    cut.resize(40);
    EXPECT_FALSE(bmp::read(cut, r));
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_FALSE(bmp::read(text, r));
}

// The same JPEG stream with its frame header's size replaced.
std::vector<std::uint8_t> with_declared_size(std::vector<std::uint8_t> jpg, int w, int h) {
    // Starts after the two-byte start marker and looks for a frame header. Marker, length and
    // precision take 5 bytes, so the height is at i + 5 and the width at i + 7, high byte first.
    // The stream is taken by value, so the caller's copy stays intact.
    for (std::size_t i = 2; i + 9 < jpg.size(); ++i) {
        const std::uint8_t m = jpg[i + 1];
        if (jpg[i] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2)) {
            jpg[i + 5] = std::uint8_t(h >> 8);
            jpg[i + 6] = std::uint8_t(h);
            jpg[i + 7] = std::uint8_t(w >> 8);
            jpg[i + 8] = std::uint8_t(w);
            return jpg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpg;
}

// A few hundred bytes that declare 11000 x 11000 pixels (almost a gigabyte of picture) are
// refused before that picture is allocated, whole or cut short, and the stream they were
// made from still reads.
TEST(BmpReader, AJpegHeaderDeclaringMoreThanItsBytesHoldIsRefused) {
    const Raster img = testing::photo_like(24, 16);
    const auto jpg = jpeg::Writer().encode(view_of(img), 75, 0);
    // Guards the premise of the test: the stream has to be small for the declared size to be out
    // of proportion.
    ASSERT_LT(jpg.size(), 2000u);
    const auto lying = with_declared_size(jpg, 11000, 11000);
    const std::vector<std::uint8_t> cut(lying.begin(), lying.begin() + std::ptrdiff_t(lying.size() / 2));
    for (const auto* bytes : {&lying, &cut}) {
        // Run in a child process so that a huge allocation ends the child and not the test run. At
        // 4 bytes a pixel the raster would need 484,000,000 bytes, more than the 402,653,184
        // allowed here.
        auto outcome = vb::testing::run_capped(
            [&] {
                Raster r;
                vb::testing::AllocationProbe probe;
                if (bmp::read(*bytes, r)) return 1;
                if (jpeg::decode_picture(*bytes, r)) return 2;
                // The exit code names the failed check: 1 when read() accepted the bytes, 2 when
                // the JPEG decoder did, 3 when a single allocation reached 1 MiB.
                return probe.largest() < (std::size_t(1) << 20) ? 0 : 3;
            },
            std::size_t(384) << 20, 60);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
    }
    Raster r;
    // Writing the true size back must still give a readable stream, which shows that the refusals
    // come from the size and not from damage done by the helper.
    EXPECT_TRUE(bmp::read(with_declared_size(jpg, 24, 16), r));
}

// A JPEG whose bytes could hold a picture larger than a picture may be (64 megapixels; a few
// hundred kilobytes hold one of 16384 x 16384) is refused before its pixels are allocated,
// and the runtime's picture says why.
TEST(BmpReader, AJpegLargerThanAPictureMayBeIsRefusedUnallocatedAsOutOfMemory) {
    register_picture_readers();
    const Raster img = testing::photo_like(24, 16);
    const auto jpg = jpeg::Writer().encode(view_of(img), 75, 0);
    // 8193 x 8192 is 67,117,056 pixels, just 8192 above the limit of 67,108,864, so the first pair
    // tests the boundary and the second a size well past it.
    for (const auto [w, h] : {std::pair{8193, 8192}, std::pair{16384, 16384}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::vector<std::uint8_t> big = with_declared_size(jpg, w, h);
        // Inserted before the final two bytes, the end marker, so that the zeros count as coded
        // data.
        big.insert(big.end() - 2, std::size_t(2) << 20, 0);  // coded data enough for its blocks
        Raster r;
        bool too_large = false;
        {
            // The inner block limits the probe to the decoder call, after the 2 MiB input has been
            // built. The smaller picture would take 268,468,224 bytes, far above the 4 MiB bound.
            vb::testing::AllocationProbe probe;
            EXPECT_FALSE(jpeg::decode_picture(big, r, &too_large));
            EXPECT_LT(probe.largest(), std::size_t(4) << 20);
        }
        EXPECT_TRUE(too_large);
        try {
            com::Picture::from_bytes(vb::ByteArray(big.begin(), big.end()));
            ADD_FAILURE() << "taken";
        } catch (const vb::Error& e) {
            // 7 is the runtime's "Out of memory" error.
            EXPECT_EQ(e.number(), 7) << e.description();
        }
    }
    // Starts as true so that the check below fails if the decoder leaves the flag unset.
    bool too_large = true;
    Raster r;
    EXPECT_FALSE(jpeg::decode_picture(with_declared_size(jpg, 11000, 11000), r, &too_large));
    EXPECT_FALSE(too_large) << "a header its bytes cannot hold is damaged, not large";
}

TEST(BmpReader, Rle4AndRle8WithDeltasAndAbsoluteRuns) {
    // 6 x 3, 4 bits: row 0 = run of 6 alternating 1,2; row 1 = absolute 3 pixels 3,4,5 then
    // EOL; then a delta to (2, 2) and a run of 2 of colour 6; end of bitmap.
    std::vector<std::uint8_t> rle4 = {6, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 2, 0, 2, 0x66, 0, 1};
    auto b = bmp_header(6, 3, 4, 2, 16, rle4.size());
    // Colour i has blue and green of i * 16, so index_at() can recover the palette index from the
    // blue byte alone.
    for (int i = 0; i < 16; ++i) put32(b, std::uint32_t(i * 0x10 | (i * 0x10) << 8));
    b.insert(b.end(), rle4.begin(), rle4.end());
    Raster r;
    ASSERT_TRUE(bmp::read(b, r));
    auto index_at = [&](int x, int y) { return r.row(y)[4 * x] / 0x10; };
    // Listed in stored order, so the first line is the bottom row. After the second end of line
    // the position is (0, 2), and the delta of 2, 0 moves it to (2, 2). The zeros are pixels the
    // data skipped.
    const int want[3][6] = {{1, 2, 1, 2, 1, 2}, {3, 4, 5, 0, 0, 0}, {0, 0, 6, 6, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(index_at(x, y), want[y][x]) << x << "," << y;

    // RLE8 whose data ends without an end code, and with an absolute run padded to a word.
    std::vector<std::uint8_t> rle8 = {0, 3, 7, 8, 9, 0, 2, 5};
    auto c = bmp_header(5, 1, 8, 1, 256, rle8.size());
    for (int i = 0; i < 256; ++i) put32(c, std::uint32_t(i));
    c.insert(c.end(), rle8.begin(), rle8.end());
    ASSERT_TRUE(bmp::read(c, r));
    // The absolute run gives 7, 8, 9 and its padding byte is stepped over; then 2, 5 fills the
    // row. If the padding were read as data, the last two pixels would be wrong.
    const int want8[] = {7, 8, 9, 5, 5};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r.row(0)[4 * x], want8[x]);
}

TEST(BmpReader, ReadsFilesWrittenByImageMagick) {
    if (!testing::have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TempFolder dir;
    const std::string src = dir.file("src.png");
    ASSERT_TRUE(testing::run("convert -size 37x23 gradient:red-blue -fill green -draw 'circle 18,11 18,3' " + src));
    struct Case {
        const char* name;
        const char* options;
        int tolerance;
    };
    // The 16-bit cases may differ by 1 because widening 5 or 6 bits to 8 involves a choice of
    // rounding: this reader turns 16 of 31 into 131, where rounding to nearest gives 132.
    const Case cases[] = {
        {"1 bpp", "-type bilevel BMP3:", 0},
        {"4 bpp", "-colors 16 -type palette -compress none BMP3:", 0},
        {"8 bpp", "-colors 200 -type palette -compress none BMP3:", 0},
        {"8 bpp RLE", "-colors 200 -type palette -compress RLE BMP3:", 0},
        {"16 bpp 565 bit fields V5", "-define bmp:subtype=RGB565 BMP:", 1},
        {"16 bpp 555", "-define bmp:subtype=RGB555 BMP3:", 1},
        {"24 bpp", "-type truecolor BMP3:", 0},
        {"24 bpp OS/2 core header", "-type truecolor BMP2:", 0},
        {"32 bpp bit fields with alpha (opaque)", "-alpha set -channel A -evaluate set 50% +channel BMP:", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("f" + std::to_string(n++) + ".bmp");
        ASSERT_TRUE(testing::run(std::string("convert ") + src + " " + c.options + file));
        Raster r;
        ASSERT_TRUE(bmp::read(testing::read_file(file), r));
        EXPECT_EQ(r.alpha, AlphaKind::None);
        // The reference is ImageMagick's decoding of the same file, not of src.png, so the loss
        // from reducing the colours does not count as a difference.
        Rgba want = testing::magick_decode(file);
        for (std::size_t i = 3; i < want.px.size(); i += 4) want.px[i] = 255;  // the picture path is opaque
        EXPECT_LE(testing::max_difference(testing::to_rgba(r), want), c.tolerance);
    }
    // 32-bit BI_RGB with straight alpha keeps its alpha.
    const std::string file = dir.file("alpha.bmp");
    ASSERT_TRUE(testing::run("convert " + src + " -alpha set -channel A -evaluate set 50% +channel -define bmp3:alpha=true BMP3:" + file));
    Raster r;
    ASSERT_TRUE(bmp::read(testing::read_file(file), r));
    EXPECT_EQ(r.format, image_format::BitmapARGB);
    EXPECT_EQ(r.alpha, AlphaKind::Complex);
    // Premultiplied channels at half alpha have only about half the steps, so the original values
    // cannot be recovered exactly.
    EXPECT_LE(testing::max_difference(testing::to_rgba(r), testing::magick_decode(file)), 2);
}

TEST(BmpWriter, HeaderRowsAndFlattening) {
    Raster img;
    ASSERT_TRUE(img.allocate(2, 2));
    const std::uint8_t px[4][4] = {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}};
    std::memcpy(img.bits.data(), px, 16);
    auto b = bmp::write(view_of(img), false, 0);
    // Two 24-bit pixels make 6 bytes, padded to 8, so two rows add 16 to the 54 of the header.
    ASSERT_EQ(b.size(), 70u);
    ByteWindow w(b);
    EXPECT_EQ(w.u16(0), 0x4D42);
    EXPECT_EQ(w.u32(2), 70u);
    EXPECT_EQ(w.u32(6), 0u);
    EXPECT_EQ(w.u32(10), 54u);
    EXPECT_EQ(w.u16(28), 24);
    EXPECT_EQ(w.u32(34), 16u);
    const std::uint8_t rows[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    EXPECT_EQ(0, std::memcmp(&b[54], rows, 16));

    ASSERT_TRUE(img.allocate(1, 1));
    img.bits = {64, 0, 0, 128};
    b = bmp::write(view_of(img), false, 0xFFFFFF);
    ASSERT_EQ(b.size(), 58u);
    // Blue is 64 + 127 and the other channels 0 + 127, from white scaled by (255 - 128) / 255. The
    // fourth byte is row padding, not alpha.
    const std::uint8_t flat[] = {191, 127, 127, 0};
    EXPECT_EQ(0, std::memcmp(&b[54], flat, 4));
    b = bmp::write(view_of(img), true, 0xFFFFFF);
    ASSERT_EQ(b.size(), 58u);
    // One pixel takes 4 bytes at either depth, 3 plus 1 of padding or 4, so the file size cannot
    // tell them apart and the bit count has to be checked.
    EXPECT_EQ(ByteWindow(b).u16(28), 32);
    EXPECT_EQ(0, std::memcmp(&b[54], img.bits.data(), 4));
    // Alpha bytes all 0 count as no alpha: 24 bits of the colour bytes.
    img.bits = {9, 8, 7, 0};
    b = bmp::write(view_of(img), true, 0xFFFFFF);
    EXPECT_EQ(ByteWindow(b).u16(28), 24);
    // The colour byte is written unchanged: with no alpha found, the white background plays no
    // part.
    EXPECT_EQ(b[54], 9);
}

TEST(BmpWriter, RoundTripThroughOurReaderAndImageMagick) {
    const Raster img = testing::photo_like(53, 31, true);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept alpha" : "flattened");
        const auto bytes = bmp::write(view_of(img), keep, 0x00FF00);
        Raster back;
        ASSERT_TRUE(bmp::read(bytes, back));
        if (keep) {
            // Exact equality is possible because the premultiplied rows are copied out as they are
            // and the reader recognises them as premultiplied.
            EXPECT_EQ(back.bits, img.bits);
            EXPECT_EQ(back.format, image_format::BitmapPARGB);
        }
        if (!testing::have_magick()) continue;
        testing::TempFolder dir;
        testing::write_file(dir.file("x.bmp"), bytes);
        Rgba theirs = testing::magick_decode(dir.file("x.bmp"));
        Rgba ours = testing::to_rgba(back);
        if (keep) {  // the opaque pixels at least read the same everywhere
            ASSERT_EQ(theirs.px.size(), ours.px.size());
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    // y counts from the top in ImageMagick's pixels and from the bottom in the
                    // raster, so y = 0 of this 31-row image is raster row 30.
                    const std::uint8_t* s = img.row(img.height - 1 - y) + 4 * x;
                    const std::uint8_t* t = &theirs.px[(std::size_t(y) * img.width + x) * 4];
                    // Partly transparent pixels are left out: the file holds premultiplied
                    // colours, which another reader may take as straight.
                    if (s[3] != 255) continue;
                    ASSERT_EQ(t[0], s[2]);
                    ASSERT_EQ(t[1], s[1]);
                    ASSERT_EQ(t[2], s[0]);
                }
        } else {
            // A flattened file has no alpha to interpret, so both readers must agree on every
            // byte.
            EXPECT_EQ(testing::max_difference(ours, theirs), 0);
        }
    }
}

}  // namespace
}  // namespace pelisk
