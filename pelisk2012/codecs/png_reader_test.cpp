/*
 * Checks the PNG reader against libpng, against scanlines written out by hand, and against itself
 * with its two inflaters in a different order. The reader tests build a file in memory, read it
 * into a `PngPixelBuffer` and look at the bottom-up premultiplied BGRA bytes, the alpha kind or
 * the trace. `expect_same_as_libpng` does this for a generated shape, while `file_of` and
 * `file_with_idat` wrap exact bytes in chunks so that one rule can be tried alone. `read_png`
 * answers true for a file with the signature even when no image comes of it, so success shows in
 * `has_image()` and not in the return value. The zlib switches are the one setting that outlasts a
 * call, and a scoped object holds them only around the reads that need them.
 */
#include "pelisk2012/codecs/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pelisk2012/codecs/png_pixels.h"
#include "pelisk2012/codecs/png_reader_testing.h"
#include "pelisk2012/foundation/zlib_binding.h"

namespace pelisk {
namespace {

using png_testing::chunk;
using png_testing::ihdr;
using png_testing::make_png;
using png_testing::png_of;
using png_testing::PngShape;
using png_testing::zlib_compress;
using Bytes = std::vector<std::uint8_t>;

// The label for failure messages. Content, seed and compression level are not part of it, so
// shapes that differ only in those read the same.
std::string describe(const PngShape& s) {
    return "type " + std::to_string(s.colour_type) + " depth " + std::to_string(s.bit_depth) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + (s.interlace ? " Adam7" : "") +
           (s.trns ? " tRNS" : "") + " filter " + std::to_string(s.filter);
}

// Decodes with our reader and with libpng and compares every byte.
void expect_same_as_libpng(const PngShape& shape) {
    // The ASSERTs below leave this function only, not the test that called it, which is why the
    // loops ask for a fatal failure after the call.
    SCOPED_TRACE(describe(shape));
    Bytes file = make_png(shape);
    int w = 0, h = 0;
    Bytes expected;
    // The expected bytes must have the reader's own layout, bottom row first and premultiplied
    // BGRA, because the two buffers are compared whole, length included.
    ASSERT_TRUE(png_testing::libpng_decode(file, w, h, expected));
    PngPixelBuffer ours;
    ASSERT_TRUE(read_png(file, ours));
    ASSERT_TRUE(ours.has_image());
    ASSERT_EQ(ours.width, w);
    ASSERT_EQ(ours.height, h);
    ASSERT_EQ(ours.pixels, expected);
}

// A colour type and bit depth as the PNG header stores them: 0 grey, 2 RGB, 3 palette, 4 grey with
// alpha, 6 RGBA.
struct Format {
    int colour_type;
    int bit_depth;
};

// The fifteen pairs that the PNG standard allows. Depths below 8 exist only for grey and palette,
// and a 16-bit palette is not among them; that one has its own test.
const Format kFormats[] = {
    {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
    {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16},
};

// Seventeen odd widths for each format, with and without Adam7 and tRNS: 26 pairs of format and
// tRNS, times 2, times 17, makes 884 images.
void run_standard_range() {
    for (const Format& f : kFormats) {
        for (int interlace = 0; interlace <= 1; ++interlace) {
            for (int trns = 0; trns <= 1; ++trns) {
                // The standard forbids tRNS for the colour types that carry an alpha sample of
                // their own.
                if (trns && (f.colour_type == 4 || f.colour_type == 6)) continue;
                for (int w = 1; w <= 33; w += 2) {
                    PngShape s;
                    s.colour_type = f.colour_type;
                    s.bit_depth = f.bit_depth;
                    s.interlace = interlace;
                    s.trns = trns;
                    s.width = w;
                    // Spreads the heights over 1 to 33 without a third loop. Width 1 gives 8,
                    // width 5 gives 3 and width 33 gives 1; as 7 and 33 share no factor, no two of
                    // these widths get the same height.
                    s.height = (w * 7) % 33 + 1;
                    s.seed = static_cast<unsigned>(w * 31 + f.colour_type);
                    expect_same_as_libpng(s);
                    // Without this, one broken rule would be reported again for each shape still
                    // to come.
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(PngReader, DecodesTheStandardRangeLikeLibpng) { run_standard_range(); }

TEST(PngReader, DecodesTheStandardRangeWithTheOwnInflate) {
    // While this object lives the reader finds no zlib, so there is nothing to fall back on when
    // the own inflate refuses, and the CRCs go unchecked. The test above also starts with the own
    // inflate, but with zlib behind it.
    ScopedZlibSwitches off(ZlibSwitches{.library_present = false});
    run_standard_range();
}

// Adam7 works in tiles of 8 x 8, so sizes up to 33 (four tiles and one pixel) meet each remainder
// in both directions, including the small sizes where some passes hold no pixels.
TEST(PngReader, AdamSevenOnEverySizeUpTo33) {
    for (int w = 1; w <= 33; ++w) {
        for (int h = 1; h <= 33; ++h) {
            PngShape s;
            // Neighbouring sizes alternate between pixels of four bytes and pixels of half a byte:
            // 1x1 is a 4-bit palette image with tRNS, 1x2 is 8-bit RGBA. Passes of odd width then
            // end in the middle of a byte in the palette case.
            s.colour_type = (w + h) % 2 ? 6 : 3;
            s.bit_depth = s.colour_type == 3 ? 4 : 8;
            s.trns = s.colour_type == 3;
            s.interlace = true;
            s.width = w;
            s.height = h;
            s.seed = static_cast<unsigned>(w * 100 + h);
            expect_same_as_libpng(s);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(PngReader, EveryFilterTypeOnEveryPixelSize) {
    for (const Format& f : kFormats) {
        for (int filter = 0; filter <= 4; ++filter) {
            for (int interlace = 0; interlace <= 1; ++interlace) {
                PngShape s;
                s.colour_type = f.colour_type;
                s.bit_depth = f.bit_depth;
                s.filter = filter;
                s.interlace = interlace;
                // Nineteen pixels do not fill whole bytes at the low depths: at 1 bit a row takes
                // 3 bytes with 5 bits unused, at 2 bits 5 bytes with 2 bits unused.
                s.width = 19;
                s.height = 11;
                s.content = png_testing::Content::Photo;
                expect_same_as_libpng(s);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(PngReader, LargerImagesOfEachKind) {
    const png_testing::Content contents[] = {png_testing::Content::Photo, png_testing::Content::Sheet,
                                             png_testing::Content::Noise};
    for (auto content : contents) {
        for (const Format& f : {Format{2, 8}, Format{3, 8}, Format{6, 8}, Format{6, 16}, Format{0, 1}}) {
            PngShape s;
            s.colour_type = f.colour_type;
            s.bit_depth = f.bit_depth;
            // Large enough for the data to outgrow one small buffer: 16-bit RGBA has 2,401 bytes a
            // scanline, filter byte included, and 232,897 in all.
            s.width = 300;
            s.height = 97;
            s.content = content;
            s.trns = f.colour_type == 3;
            // zlib's strongest level, which searches longest for matches.
            s.level = 9;
            expect_same_as_libpng(s);
            if (HasFatalFailure()) return;
        }
    }
}

// ---- Pixel rules ---------------------------------------------------------------------------

Bytes pixel_at(const PngPixelBuffer& img, int x, int y_from_top) {
    // Turns a row counted from the top into the bottom-up order in memory. In an image 1 wide and
    // 2 high, the top pixel is at (2 - 1 - 0) * 1 + 0 = 1, so at byte 4. An image must exist and
    // hold the pixel, as nothing is checked here.
    const std::size_t at = (static_cast<std::size_t>(img.height - 1 - y_from_top) * img.width + x) * 4;
    return Bytes(img.pixels.begin() + at, img.pixels.begin() + at + 4);
}

// A file from raw scanlines (filter bytes included).
Bytes file_of(const Bytes& header, const Bytes& scanlines, const std::vector<Bytes>& extra = {}) {
    // Extra chunks go between IHDR and IDAT, since PLTE and tRNS have to come before the image
    // data. The scanlines are not measured against the header, so a test can pass too few or too
    // many bytes on purpose.
    std::vector<Bytes> chunks{chunk("IHDR", header)};
    for (const auto& e : extra) chunks.push_back(e);
    chunks.push_back(chunk("IDAT", zlib_compress(scanlines)));
    chunks.push_back(chunk("IEND", {}));
    return png_of(chunks);
}

TEST(PngReader, HalfTransparentRedIsPremultiplied) {
    PngPixelBuffer img;
    ASSERT_TRUE(read_png(file_of(ihdr(1, 1, 8, 6), {0, 255, 0, 0, 128}), img));
    ASSERT_TRUE(img.has_image());
    // Red becomes 255 * 128 / 255 = 128 and takes the third place in BGRA; the alpha itself stays
    // 128.
    EXPECT_EQ(pixel_at(img, 0, 0), (Bytes{0, 0, 128, 128}));
    EXPECT_EQ(img.alpha_kind, PngAlphaKind::Complex);
}

TEST(PngReader, TopRowIsLastInMemory) {
    PngPixelBuffer img;
    // Two scanlines of one RGB pixel, each with a leading filter byte 0. The first in the file, 10
    // 20 30, is the top row and so ends up at bytes 4 to 7.
    ASSERT_TRUE(read_png(file_of(ihdr(1, 2, 8, 2), {0, 10, 20, 30, 0, 40, 50, 60}), img));
    EXPECT_EQ(Bytes(img.pixels.begin() + 4, img.pixels.end()), (Bytes{30, 20, 10, 255}));
    EXPECT_EQ(Bytes(img.pixels.begin(), img.pixels.begin() + 4), (Bytes{60, 50, 40, 255}));
}

TEST(PngReader, TwoBitGreyRamp) {
    PngPixelBuffer img;
    // Samples are packed from the high bits down, so this byte holds 0, 1, 2, 3 from left to
    // right.
    ASSERT_TRUE(read_png(file_of(ihdr(4, 1, 2, 0), {0, 0b00011011}), img));
    for (int x = 0; x < 4; ++x) {
        // Two bits are stretched to the full range by 255 / 3 = 85, giving 0, 85, 170 and 255.
        std::uint8_t g = static_cast<std::uint8_t>(x * 85);
        EXPECT_EQ(pixel_at(img, x, 0), (Bytes{g, g, g, 255})) << x;
    }
}

TEST(PngReader, PaletteWithoutPlteUsesTheDefaultPalette) {
    PngPixelBuffer one_bit;
    // The top two bits are the pixels, index 0 and then index 1: black and white in the 1-bit
    // default palette.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 1, 3), {0, 0b01000000}), one_bit));
    EXPECT_EQ(pixel_at(one_bit, 0, 0), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(one_bit, 1, 0), (Bytes{255, 255, 255, 255}));
    PngPixelBuffer four_bit;
    // Indexes 5 and 15. With no PLTE at 4 bits both are opaque black, and neither counts as beyond
    // the palette.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 4, 3), {0, 0x5F}), four_bit));
    EXPECT_EQ(pixel_at(four_bit, 0, 0), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(four_bit, 1, 0), (Bytes{0, 0, 0, 255}));
}

TEST(PngReader, RgbColourKeys) {
    const Bytes key = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // 8 bits: the key's low bytes.
    PngPixelBuffer eight;
    // The key shrinks to 2, 4, 6. The first pixel equals it and is cleared, colour included; the
    // second differs in blue alone and stays opaque.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 8, 2), {0, 2, 4, 6, 2, 4, 7}, {chunk("tRNS", key)}), eight));
    EXPECT_EQ(pixel_at(eight, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(eight, 1, 0), (Bytes{7, 4, 2, 255}));
    EXPECT_EQ(eight.alpha_kind, PngAlphaKind::Simple);
    // 16 bits: the whole 16-bit samples; equal high bytes alone do not make a pixel clear.
    PngPixelBuffer sixteen;
    // The second pixel's samples are 0x0109, 0x0309 and 0x0509: they share the key's high bytes
    // and differ in the low ones. The output keeps the high byte of each sample, hence 5, 3, 1 in
    // BGR order.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 16, 2), {0, 1, 2, 3, 4, 5, 6, 1, 9, 3, 9, 5, 9},
                                 {chunk("tRNS", key)}),
                         sixteen));
    EXPECT_EQ(pixel_at(sixteen, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(sixteen, 1, 0), (Bytes{5, 3, 1, 255}));
}

TEST(PngReader, SixteenBitGreyKeyComparesAllSixteenBits) {
    PngPixelBuffer img;
    // 0x1234 is the key and 0x1235 is not, though both shrink to 0x12. The key must therefore be
    // compared before the samples are cut to 8 bits.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 16, 0), {0, 0x12, 0x34, 0x12, 0x35}, {chunk("tRNS", {0x12, 0x34})}),
                         img));
    EXPECT_EQ(pixel_at(img, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(img, 1, 0), (Bytes{0x12, 0x12, 0x12, 255}));
}

TEST(PngReader, PaletteTransparency) {
    const Bytes plte = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // Three alphas: entries from 3 on are opaque; a partial alpha makes the kind complex.
    PngPixelBuffer img;
    ASSERT_TRUE(read_png(file_of(ihdr(4, 1, 8, 3), {0, 0, 1, 2, 3}, {chunk("PLTE", plte), chunk("tRNS", {0, 255, 51})}),
                         img));
    EXPECT_EQ(pixel_at(img, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at(img, 1, 0), (Bytes{60, 50, 40, 255}));
    // Entry 2 is 70, 80, 90 with alpha 51, a fifth of 255, so the colours come to 18, 16 and 14
    // with no remainder and the test does not depend on rounding.
    EXPECT_EQ(pixel_at(img, 2, 0), (Bytes{90 * 51 / 255, 80 * 51 / 255, 70 * 51 / 255, 51}));
    EXPECT_EQ(pixel_at(img, 3, 0), (Bytes{120, 110, 100, 255}));
    EXPECT_EQ(img.alpha_kind, PngAlphaKind::Complex);
    // Only 0 and 255: simple.
    PngPixelBuffer simple;
    ASSERT_TRUE(read_png(file_of(ihdr(4, 1, 8, 3), {0, 0, 1, 2, 3}, {chunk("PLTE", plte), chunk("tRNS", {0, 255})}),
                         simple));
    EXPECT_EQ(simple.alpha_kind, PngAlphaKind::Simple);
}

TEST(PngReader, AlphaKindByColourType) {
    // Outside palettes the kind follows from the colour type and the presence of tRNS, not from
    // the pixels: the grey pixel 5 never meets the key 9 and the kind is still simple, and RGBA
    // with alpha 255 throughout is still complex.
    struct Case {
        Bytes header;
        Bytes scanlines;
        std::vector<Bytes> extra;
        PngAlphaKind kind;
    } cases[] = {
        {ihdr(1, 1, 8, 0), {0, 5}, {}, PngAlphaKind::None},
        {ihdr(1, 1, 8, 0), {0, 5}, {chunk("tRNS", {0, 9})}, PngAlphaKind::Simple},
        {ihdr(1, 1, 8, 2), {0, 1, 2, 3}, {}, PngAlphaKind::None},
        {ihdr(1, 1, 8, 4), {0, 5, 255}, {}, PngAlphaKind::Complex},
        {ihdr(1, 1, 8, 6), {0, 1, 2, 3, 255}, {}, PngAlphaKind::Complex},
        {ihdr(1, 1, 8, 3), {0, 0}, {chunk("PLTE", {1, 2, 3})}, PngAlphaKind::None},
    };
    for (const auto& c : cases) {
        PngPixelBuffer img;
        ASSERT_TRUE(read_png(file_of(c.header, c.scanlines, c.extra), img));
        ASSERT_TRUE(img.has_image());
        EXPECT_EQ(img.alpha_kind, c.kind);
    }
}

TEST(PngReader, FilterTypeAboveFour) {
    // Not interlaced: the scanline is taken as stored.
    PngPixelBuffer plain;
    ASSERT_TRUE(read_png(file_of(ihdr(1, 1, 8, 0), {7, 77}), plain));
    EXPECT_EQ(pixel_at(plain, 0, 0), (Bytes{77, 77, 77, 255}));
    // Interlaced: no image.
    PngPixelBuffer adam;
    // The last header argument turns Adam7 on; the image data is the same as in the plain case.
    ASSERT_TRUE(read_png(file_of(ihdr(1, 1, 8, 0, 1), {7, 77}), adam));
    EXPECT_FALSE(adam.has_image());
}

TEST(PngReader, InterlacedEdgeShapes) {
    // 1x1 holds only pass 1; a 3-row image of even width has more bytes in pass 6 than 7.
    for (auto [w, h] : {std::pair{1, 1}, {1, 9}, {9, 1}, {4, 3}, {2, 3}}) {
        PngShape s;
        s.width = w;
        s.height = h;
        s.colour_type = 2;
        s.interlace = true;
        // At 4x3 in RGB, pass 6 has two rows of 2 pixels, 2 * (1 + 6) = 14 bytes, while pass 7 has
        // one row of 4, 1 + 12 = 13. A buffer sized for the last pass alone would be too small.
        expect_same_as_libpng(s);
    }
}

// ---- Chunk walk ----------------------------------------------------------------------------

Bytes simple_file() {
    // A small sound RGBA file that the tests below damage, cut or read as it is.
    PngShape s;
    s.width = 5;
    s.height = 4;
    s.colour_type = 6;
    return make_png(s);
}

TEST(PngReader, NotPngIsFalseAndTouchesNothing) {
    Bytes file = simple_file();
    file[1] = 'Q';
    PngPixelBuffer img;
    EXPECT_FALSE(read_png(file, img));
    // The right first two bytes, but too few to hold the signature: short input is refused like a
    // wrong one.
    EXPECT_FALSE(read_png(Bytes{0x89, 0x50}, img));
    EXPECT_FALSE(img.has_image());
}

TEST(PngReader, EveryTruncationGivesNoImage) {
    Bytes file = simple_file();
    // Starts at 8 because a shorter cut has no whole signature and would answer false. The longest
    // cut lacks only the last byte of the IEND CRC, and even that gives no image.
    for (std::size_t n = 8; n < file.size(); ++n) {
        PngPixelBuffer img;
        Bytes cut(file.begin(), file.begin() + n);
        EXPECT_TRUE(read_png(cut, img));
        EXPECT_FALSE(img.has_image()) << n;
    }
}

TEST(PngReader, CrcChecksNeedZlib) {
    for (const char* type : {"IHDR", "IDAT"}) {
        Bytes file = simple_file();
        png_testing::break_crc(file, type);
        PngPixelBuffer with_zlib;
        PngReadTrace trace;
        EXPECT_TRUE(read_png(file, with_zlib, {}, &trace));
        EXPECT_FALSE(with_zlib.has_image()) << type;
        EXPECT_TRUE(trace.crc_failed);
        // Declared inside the loop so that zlib is back for the next chunk type, whose first read
        // needs it.
        ScopedZlibSwitches off(ZlibSwitches{.library_present = false});
        PngPixelBuffer without;
        EXPECT_TRUE(read_png(file, without));
        EXPECT_TRUE(without.has_image()) << type;
    }
}

TEST(PngReader, TrnsWithBadCrcIsIgnored) {
    Bytes file = file_of(ihdr(1, 1, 8, 0), {0, 9}, {chunk("tRNS", {0, 9})});
    // With a good CRC the key 9 would clear the only pixel. A tRNS that fails its check is dropped
    // and the image is still made, opaque, whereas a bad IHDR or IDAT costs the whole image.
    png_testing::break_crc(file, "tRNS");
    PngPixelBuffer img;
    ASSERT_TRUE(read_png(file, img));
    ASSERT_TRUE(img.has_image());
    EXPECT_EQ(img.alpha_kind, PngAlphaKind::None);
    EXPECT_EQ(pixel_at(img, 0, 0), (Bytes{9, 9, 9, 255}));
}

TEST(PngReader, BadHeadersGiveNoImage) {
    // Each entry breaks one rule of the header, or more. In the overflow pairs the product of
    // width, height and 32 wraps to a negative signed number, so a limit tested only after
    // multiplying would let them through.
    const Bytes headers[] = {
        ihdr(1, 1, 3, 0),     ihdr(1, 1, 8, 5),       ihdr(1, 1, 8, 2, 2),    ihdr(1, 1, 8, 2, 0, 1),
        ihdr(1, 1, 8, 2, 0, 0, 1), ihdr(0, 1, 8, 2),  ihdr(1, 0, 8, 2),       ihdr(0x80000000u, 1, 8, 2),
        ihdr(8192, 8192, 8, 2),
        // Width times height times 32 overflows a 64-bit count.
        ihdr(0x3A000000u, 0x41000100u, 8, 2), ihdr(0x7FFFFFFFu, 0x7FFFFFFFu, 8, 6),
        // Colour types with whole bytes per pixel only: RGB at 4 bits has none.
        ihdr(1, 1, 4, 2),     ihdr(1, 1, 2, 6),
        Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8},  // shorter than 13 bytes
    };
    for (const Bytes& h : headers) {
        PngPixelBuffer img;
        EXPECT_TRUE(read_png(file_of(h, {0, 1, 2, 3, 4, 5, 6, 7, 8}), img));
        EXPECT_FALSE(img.has_image());
    }
}

TEST(PngReader, HeaderSizeLimit) {
    PngPixelBuffer img;
    PngReadTrace refused, accepted;
    // 8192 x 8192 is 67,108,864 pixels and is refused; 8191 x 8192 is 67,100,672 and passes. At
    // one bit per pixel the data would be small, so the limit counts pixels and not bytes.
    read_png(file_of(ihdr(8192, 8192, 1, 0), {0}), img, {}, &refused);
    read_png(file_of(ihdr(8191, 8192, 1, 0), {0}), img, {}, &accepted);
    EXPECT_FALSE(refused.header_accepted);
    EXPECT_TRUE(accepted.header_accepted);
    // Tiny data cannot fill the huge image, so nothing is allocated for it.
    EXPECT_FALSE(accepted.image_created);
    EXPECT_FALSE(img.has_image());
}

TEST(PngReader, PaletteChunkRules) {
    PngPixelBuffer ten_bytes;
    // Ten bytes are not a whole number of three-byte entries. That is fatal for a palette image,
    // while the grey image below takes no notice of the same chunk.
    EXPECT_TRUE(read_png(file_of(ihdr(1, 1, 8, 3), {0, 0}, {chunk("PLTE", Bytes(10, 1))}), ten_bytes));
    EXPECT_FALSE(ten_bytes.has_image());
    PngPixelBuffer grey;
    EXPECT_TRUE(read_png(file_of(ihdr(1, 1, 8, 0), {0, 3}, {chunk("PLTE", Bytes(10, 1))}), grey));
    EXPECT_TRUE(grey.has_image());
    // An index beyond the palette fails the conversion.
    PngPixelBuffer beyond;
    // The palette has one entry, so index 1 of the second pixel has no colour.
    EXPECT_TRUE(read_png(file_of(ihdr(2, 1, 8, 3), {0, 0, 1}, {chunk("PLTE", {1, 2, 3})}), beyond));
    EXPECT_FALSE(beyond.has_image());
}

TEST(PngReader, LinesLongerThanTheInflateStepsAndDataInTinyChunks) {
    // Scanlines of 80 KB come out of zlib in several steps, and image data cut into 7-byte
    // IDAT chunks reaches it a piece at a time; both decode as libpng decodes them.
    PngShape s;
    s.colour_type = 6;
    s.width = 20000;
    s.height = 3;
    s.content = png_testing::Content::Photo;
    expect_same_as_libpng(s);
    PngShape small;
    small.colour_type = 2;
    small.width = 41;
    small.height = 17;
    small.content = png_testing::Content::Photo;
    const Bytes file = make_png(small);
    Bytes idat;
    // Gathers the compressed stream again; the 8 bytes skipped are the chunk's length and type
    // fields.
    for (const auto& c : png_testing::chunks_of(file))
        if (c.type == "IDAT") idat.insert(idat.end(), file.begin() + c.offset + 8, file.begin() + c.offset + 8 + c.length);
    // Must repeat the size and format of `small`, since only the image data is taken over from the
    // generated file.
    std::vector<Bytes> chunks = {chunk("IHDR", ihdr(41, 17, 8, 2))};
    for (std::size_t i = 0; i < idat.size(); i += 7)
        chunks.push_back(chunk("IDAT", Bytes(idat.begin() + i, idat.begin() + std::min(idat.size(), i + 7))));
    chunks.push_back(chunk("IEND", {}));
    PngPixelBuffer pieces, whole;
    ASSERT_TRUE(read_png(png_of(chunks), pieces));
    ASSERT_TRUE(read_png(file, whole));
    // Without this, two failed reads would leave two empty buffers that compare equal.
    ASSERT_TRUE(whole.has_image());
    EXPECT_EQ(pieces.pixels, whole.pixels);
}

TEST(PngReader, SplitIdatWithChunksBetween) {
    Bytes scan = {0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
    Bytes z = zlib_compress(scan);
    // The cut comes one byte after the two-byte zlib header, inside the first deflate block. The
    // stream has to continue across an unknown chunk and an empty one.
    Bytes file = png_of({chunk("IHDR", ihdr(2, 2, 8, 2)), chunk("IDAT", Bytes(z.begin(), z.begin() + 3)),
                         chunk("tEXt", {'a', 0, 'b'}), chunk("zero", {}),
                         chunk("IDAT", Bytes(z.begin() + 3, z.end())), chunk("IEND", {})});
    // Whatever follows IEND is never read.
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});
    PngPixelBuffer img;
    ASSERT_TRUE(read_png(file, img));
    ASSERT_TRUE(img.has_image());
    EXPECT_EQ(pixel_at(img, 1, 1), (Bytes{12, 11, 10, 255}));
}

TEST(PngReader, MissingEndOrCrcPastTheEnd) {
    Bytes scan = {0, 1, 2, 3};
    // The image data is complete here, and the missing IEND alone is enough for no image.
    Bytes no_end = png_of({chunk("IHDR", ihdr(1, 1, 8, 2)), chunk("IDAT", zlib_compress(scan))});
    PngPixelBuffer a;
    EXPECT_TRUE(read_png(no_end, a));
    EXPECT_FALSE(a.has_image());
    Bytes crc_cut = png_of({chunk("IHDR", ihdr(1, 1, 8, 2)), chunk("IDAT", zlib_compress(scan)), chunk("IEND", {})});
    // Takes off the last two bytes of the IEND CRC, so that chunk runs past the end of the file.
    crc_cut.resize(crc_cut.size() - 2);
    PngPixelBuffer b;
    EXPECT_TRUE(read_png(crc_cut, b));
    EXPECT_FALSE(b.has_image());
}

TEST(PngReader, ImageDataMustFillTheImage) {
    // Too little and too much inflated data both give no image.
    PngPixelBuffer short_data, long_data;
    // A 2x2 grey image needs 2 * (1 + 2) = 6 bytes and gets 3. The 1x1 image below needs 2 and
    // gets 3.
    EXPECT_TRUE(read_png(file_of(ihdr(2, 2, 8, 0), {0, 1, 2}), short_data));
    EXPECT_FALSE(short_data.has_image());
    EXPECT_TRUE(read_png(file_of(ihdr(1, 1, 8, 0), {0, 1, 2}), long_data));
    EXPECT_FALSE(long_data.has_image());
}

// A file of the image data cut into IDAT chunks of `piece` bytes (0: one chunk).
Bytes file_with_idat(const Bytes& header, const Bytes& data, std::size_t piece = 0) {
    std::vector<Bytes> chunks{chunk("IHDR", header)};
    // One more than the data makes the loop run once and emit a single chunk. It also keeps the
    // step above zero; empty data gives no IDAT at all.
    if (piece == 0) piece = data.size() + 1;
    for (std::size_t i = 0; i < data.size(); i += piece)
        chunks.push_back(chunk("IDAT", Bytes(data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(std::min(data.size(), i + piece)))));
    chunks.push_back(chunk("IEND", {}));
    return png_of(chunks);
}

// Which inflater runs first never shows: the own inflate first (the default), zlib first, and
// the own inflate alone give the same image or the same refusal, on sound and on damaged image
// data of every block kind.
TEST(PngReader, EitherInflaterFirstGivesTheSameImage) {
    // Grey, 1,023 x 160 with some of every filter type: 163,840 bytes of scanlines, the own
    // inflate's first stretch exactly, so that a byte too many shows only when the stream is
    // asked to end there.
    const int width = 1023, height = 160;
    const Bytes header = ihdr(width, height, 8, 0);
    PngShape shape;
    shape.width = width;
    shape.height = height;
    shape.colour_type = 0;
    shape.content = png_testing::Content::Photo;
    // Rows without filter bytes, `width` bytes each; the loop puts the filter bytes in.
    const Bytes rows = png_testing::make_rows(shape);
    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        // The filter type is only written in front and the row is not filtered to match. Any bytes
        // are valid under types 0 to 4, so the image is not the photo, but it is the same for each
        // inflater and still passes through all five filters.
        scanlines.push_back(static_cast<std::uint8_t>(y % 5));
        scanlines.insert(scanlines.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
    }
    const Bytes good = zlib_compress(scanlines, 6);
    // Takes the bytes by value, so that each change works on a copy and `good` stays whole for the
    // next case.
    auto with = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    Bytes short_lines(scanlines.begin(), scanlines.end() - 1), long_lines = scanlines;
    long_lines.push_back(7);
    // The first 60,000 bytes of scanlines in a stored block that is not the last, and no more.
    Bytes never_ends = {0x78, 0x01, 0x00, 0x60, 0xEA, 0x9F, 0x15};
    // The seven bytes are a zlib header, a block byte for stored and not last, and the length
    // 0xEA60 = 60,000 with its complement 0x159F, both low byte first. The block itself is sound;
    // the data just stops after it.
    never_ends.insert(never_ends.end(), scanlines.begin(), scanlines.begin() + 60000);
    struct Case {
        const char* name;
        Bytes file;
        int image;  // 1 an image, 0 none, -1 either (but the same every way)
    };
    // The damage is done before the chunks are built, so their CRCs match and the data does reach
    // the inflaters. A wrong or missing checksum and wrong header bytes still give an image,
    // because the own inflate decodes the blocks without them. Cutting 7 bytes removes the 4 of
    // the checksum and 3 of the last block, which does lose data.
    const Case cases[] = {
        {"dynamic blocks", file_with_idat(header, good), 1},
        {"fixed blocks", file_with_idat(header, zlib_compress(scanlines, 6, Z_FIXED)), 1},
        {"stored blocks", file_with_idat(header, zlib_compress(scanlines, 0)), 1},
        {"literals only", file_with_idat(header, zlib_compress(scanlines, 1, Z_HUFFMAN_ONLY)), 1},
        {"in 5-byte chunks", file_with_idat(header, good, 5), 1},
        {"stored blocks in 3-byte chunks", file_with_idat(header, zlib_compress(scanlines, 0), 3), 1},
        {"wrong checksum", file_with_idat(header, with(good, [](Bytes& b) { b.back() ^= 1; })), 1},
        {"checksum missing", file_with_idat(header, Bytes(good.begin(), good.end() - 4)), 1},
        {"bytes after the stream", file_with_idat(header, with(good, [](Bytes& b) { b.insert(b.end(), {1, 2, 3}); })), 1},
        {"wrong header bytes", file_with_idat(header, with(good, [](Bytes& b) { b[0] = 0x00; b[1] = 0x20; })), 1},
        {"cut inside the last block", file_with_idat(header, Bytes(good.begin(), good.end() - 7)), 0},
        {"one byte too few", file_with_idat(header, zlib_compress(short_lines, 6)), 0},
        {"one byte too many", file_with_idat(header, zlib_compress(long_lines, 6)), 0},
        {"no last block", file_with_idat(header, never_ends), 0},
        {"a bit flipped early", file_with_idat(header, with(good, [](Bytes& b) { b[20] ^= 0x10; })), -1},
        {"a bit flipped late", file_with_idat(header, with(good, [](Bytes& b) { b[b.size() - 12] ^= 0x02; })), -1},
        {"stored block cut", file_with_idat(header, with(zlib_compress(scanlines, 0), [](Bytes& b) { b.resize(b.size() - 30); })), 0},
    };
    // Each case marked 1 carries the same scanlines in a different wrapping, so the first one's
    // pixels serve for them all.
    PngPixelBuffer reference;
    ASSERT_TRUE(read_png(cases[0].file, reference));
    ASSERT_TRUE(reference.has_image());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngPixelBuffer own_first, zlib_first, own_alone;
        PngReadOptions zlib_options;
        zlib_options.zlib_inflates_first = true;
        ASSERT_TRUE(read_png(c.file, own_first));
        ASSERT_TRUE(read_png(c.file, zlib_first, zlib_options));
        {
            ScopedZlibSwitches off(ZlibSwitches{.library_present = false});
            ASSERT_TRUE(read_png(c.file, own_alone));
        }
        // For the flipped bits the outcome is left open; the comparisons between the three
        // readings below still hold for them.
        if (c.image >= 0) EXPECT_EQ(own_first.has_image(), c.image == 1);
        EXPECT_EQ(zlib_first.has_image(), own_first.has_image());
        EXPECT_EQ(own_alone.has_image(), own_first.has_image());
        EXPECT_EQ(zlib_first.pixels, own_first.pixels);
        EXPECT_EQ(own_alone.pixels, own_first.pixels);
        if (c.image == 1) EXPECT_EQ(own_first.pixels, reference.pixels);
    }
}

TEST(PngReader, TheOwnInflateRunsFirstAndZlibWhenAsked) {
    // A wrong Adler-32 makes zlib refuse; the own inflate does not read it.
    Bytes scan = {0, 9, 8, 7};
    Bytes z = zlib_compress(scan);
    PngReadOptions zlib_options;
    zlib_options.zlib_inflates_first = true;
    for (bool wrong_checksum : {false, true}) {
        // The checksum is the last four bytes of the stream. `z` lives outside the loop, but the
        // flip happens only in the second round.
        if (wrong_checksum) z.back() ^= 0xFF;
        const Bytes file = png_of({chunk("IHDR", ihdr(1, 1, 8, 2)), chunk("IDAT", z), chunk("IEND", {})});
        PngPixelBuffer img;
        PngReadTrace own, zlib;
        ASSERT_TRUE(read_png(file, img, {}, &own));
        EXPECT_TRUE(own.zlib_bound);
        EXPECT_TRUE(own.own_inflate_ran);
        EXPECT_FALSE(own.zlib_inflated);
        // Reads into the same target again, so the pixels checked at the end come from this second
        // run.
        ASSERT_TRUE(read_png(file, img, zlib_options, &zlib));
        // With a good checksum zlib finishes the job and the own inflate is never tried. With a
        // wrong one zlib refuses, the own inflate takes over, and the pixel is the same.
        EXPECT_EQ(zlib.zlib_inflated, !wrong_checksum);
        EXPECT_EQ(zlib.own_inflate_ran, wrong_checksum);
        ASSERT_TRUE(img.has_image());
        EXPECT_EQ(pixel_at(img, 0, 0), (Bytes{7, 8, 9, 255}));
    }
}

TEST(PngReader, MatchesFromTheFarEndOfTheWindowAcrossItsSlides) {
    // RGBA rows of 10,833 bytes (scanline included) repeating every third row: zlib's matches
    // reach 32,499 bytes back, across the own inflate's stretches and the window's slides.
    const int width = 2708, height = 40;
    // Three rows span 3 * 10,833 = 32,499 bytes, just inside deflate's 32,768-byte window. Forty
    // rows make 433,320 bytes, so the window must move on many times while matches still reach
    // almost to its far end.
    PngShape shape;
    shape.width = width;
    shape.height = 3;
    shape.colour_type = 6;
    const Bytes rows = png_testing::make_rows(shape);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    Bytes scanlines;
    for (int y = 0; y < height; ++y) {
        scanlines.push_back(0);
        const auto row = rows.begin() + std::ptrdiff_t((y % 3) * row_bytes);
        scanlines.insert(scanlines.end(), row, row + std::ptrdiff_t(row_bytes));
        // The change differs from row to row, so a row never equals the one three above it in
        // full. Matches have to break off at the row's end and start again.
        if (y >= 3) scanlines.back() ^= static_cast<std::uint8_t>(y);  // not a whole-row match
    }
    const Bytes file = file_with_idat(ihdr(width, height, 8, 6), zlib_compress(scanlines, 9), 8192);
    PngPixelBuffer own_first, zlib_first;
    PngReadOptions zlib_options;
    zlib_options.zlib_inflates_first = true;
    PngReadTrace trace;
    ASSERT_TRUE(read_png(file, own_first, {}, &trace));
    ASSERT_TRUE(read_png(file, zlib_first, zlib_options));
    ASSERT_TRUE(own_first.has_image());
    EXPECT_FALSE(trace.zlib_inflated) << "the own inflate refused the data";
    EXPECT_EQ(own_first.pixels, zlib_first.pixels);
    int w = 0, h = 0;
    Bytes expected;
    ASSERT_TRUE(png_testing::libpng_decode(file, w, h, expected));
    EXPECT_EQ(own_first.pixels, expected);
}

TEST(PngReader, ZlibSwitchedOffUsesOnlyTheOwnInflate) {
    // Here only `uncompress` is switched off and not the whole library, and that alone leaves zlib
    // unbound.
    ScopedZlibSwitches off(ZlibSwitches{.uncompress = false});
    PngPixelBuffer img;
    PngReadTrace trace;
    ASSERT_TRUE(read_png(simple_file(), img, {}, &trace));
    EXPECT_FALSE(trace.zlib_bound);
    EXPECT_TRUE(trace.own_inflate_ran);
    EXPECT_TRUE(img.has_image());
}

TEST(PngReader, SixteenBitPaletteDecodesClear) {
    PngPixelBuffer img;
    // The standard has no 16-bit palette, yet this header is accepted and an image is made. Its
    // two pixels stay zero in all four bytes, alpha included, whatever the samples and PLTE hold.
    ASSERT_TRUE(read_png(file_of(ihdr(2, 1, 16, 3), {0, 1, 2, 3, 4}, {chunk("PLTE", {1, 2, 3})}), img));
    ASSERT_TRUE(img.has_image());
    EXPECT_EQ(img.pixels, Bytes(8, 0));
}

TEST(PngPixels, InflatedSizeCountsOnlyPassesWithPixels) {
    PngHeader h{1, 1, 8, 0, 1};
    std::int64_t size = 0;
    ASSERT_TRUE(png_inflated_size(h, size));
    EXPECT_EQ(size, 2);  // pass 1 alone: one filter byte and one sample
    // Three passes of one row, each a filter byte and a sample, make 6. Pass 6 covers rows 0 and 2
    // but has no column at width 1; counting filter bytes for it would give 8.
    h = PngHeader{1, 3, 8, 0, 1};  // passes 1, 5 (row 2) and 7 (row 1)
    ASSERT_TRUE(png_inflated_size(h, size));
    EXPECT_EQ(size, 6);
}

}  // namespace
}  // namespace pelisk
