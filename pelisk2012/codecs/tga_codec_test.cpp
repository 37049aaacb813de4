/*
 * Checks a TGA reader and writer against hand-built byte streams and, where ImageMagick is
 * installed, against its files and its decoding. The reader tests assemble a file from header
 * fields, map, pixels and tail, then change one part at a time and look at the raster that
 * tga::read fills. The writer tests go the other way, picking single bytes out of the written
 * stream or reading it back and comparing rasters. Raster pixels are four bytes in blue, green,
 * red, alpha order with colour already multiplied by alpha, so many expected values are scaled
 * from the stored ones.
 */
#include "pelisk2012/codecs/tga_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "platform/base/allocation_probe_testing.h"

namespace pelisk {
namespace {

using testing::Rgba;

// A file description whose defaults make a 1 x 1, 24-bit uncompressed true-colour image. Header
// fields and payload are independent: cmap_length does not size cmap, and width and height do not
// size pixels, so a test can make them disagree on purpose. Whoever changes one must change the
// other to get a well-formed file.
struct Tga {
    std::uint8_t id_length = 0, cmap_type = 0, type = 2;
    std::uint16_t first = 0, cmap_length = 0;
    std::uint8_t entry_bits = 0;
    std::uint16_t width = 1, height = 1;
    std::uint8_t depth = 24, descriptor = 0;
    std::vector<std::uint8_t> cmap, pixels, tail;

    // The fixed header takes 18 bytes, so the map starts at 18 + id_length and the pixels follow
    // it directly. Tests that compute offsets rely on this order.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b = {id_length, cmap_type, type};
        put16(b, first);
        put16(b, cmap_length);
        b.push_back(entry_bits);
        // Both 16-bit image origin fields, written as one zero.
        put32(b, 0);
        put16(b, width);
        put16(b, height);
        b.push_back(depth);
        b.push_back(descriptor);
        b.resize(b.size() + id_length, 'i');
        b.insert(b.end(), cmap.begin(), cmap.end());
        b.insert(b.end(), pixels.begin(), pixels.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }
};

// Builds the 26 bytes that end a newer TGA file: two 32-bit offsets, 17 signature characters and a
// zero byte. An extension offset of 0 means there is no extension area.
std::vector<std::uint8_t> footer(std::uint32_t extension_offset) {
    std::vector<std::uint8_t> f;
    put32(f, extension_offset);
    put32(f, 0);
    const char sig[] = "TRUEVISION-XFILE.";
    f.insert(f.end(), sig, sig + 17);
    f.push_back(0);
    return f;
}

// An extension area with the given attributes type, then the footer pointing at it.
std::vector<std::uint8_t> extension_and_footer(std::size_t at, std::uint8_t attributes) {
    // The area starts with its own size, low byte first: 495 is 0x01EF, so 0xEF then 0x01. The
    // caller must pass as `at` the file position where this tail will land, which is 18 plus the
    // lengths of id, map and pixels.
    std::vector<std::uint8_t> e(495, 0);
    e[0] = 495 & 0xFF;
    e[1] = 495 >> 8;
    e[494] = attributes;
    auto f = footer(std::uint32_t(at));
    e.insert(e.end(), f.begin(), f.end());
    return e;
}

// Raster rows are kept bottom row first, so the top row is row(height - 1). In an image 2 high,
// y_from_top 0 gives row(1).
const std::uint8_t* px(const Raster& r, int x, int y_from_top) { return r.row(r.height - 1 - y_from_top) + 4 * x; }

TEST(TgaReader, RecognitionAndMinimumSize) {
    Tga t;
    t.pixels = {1, 2, 3};
    Raster r;
    auto b = t.bytes();
    // 18 header bytes and one 3-byte pixel, the least this image can be; the 20 bytes tried below
    // cut off the last colour byte.
    ASSERT_EQ(b.size(), 21u);
    ASSERT_TRUE(tga::read(b, r));
    EXPECT_EQ(r.format, image_format::TGA);
    EXPECT_EQ(r.alpha, AlphaKind::None);
    const std::uint8_t want[] = {1, 2, 3, 255};
    EXPECT_EQ(0, std::memcmp(r.bits.data(), want, 4));
    EXPECT_FALSE(tga::read(std::span(b).first(20), r));

    struct Bad {
        const char* name;
        void (*change)(Tga&);
    };
    const Bad bad[] = {
        {"type 0", [](Tga& t) { t.type = 0; }},
        {"type 32", [](Tga& t) { t.type = 32; }},
        {"type 33", [](Tga& t) { t.type = 33; }},
        {"width 0", [](Tga& t) { t.width = 0; }},
        {"height 0", [](Tga& t) { t.height = 0; }},
        {"depth 12", [](Tga& t) { t.depth = 12; }},
        {"mapped depth 16", [](Tga& t) { t.type = 1; t.cmap_type = 1; t.cmap_length = 1; t.entry_bits = 24; t.depth = 16; t.cmap = {0, 0, 0}; }},
        {"mapped without map", [](Tga& t) { t.type = 1; t.depth = 8; }},
        {"first entry 32768", [](Tga& t) { t.cmap_type = 1; t.first = 32768; t.cmap_length = 1; t.entry_bits = 8; t.cmap.resize(32769); }},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        Tga u = t;
        // Padded well beyond what a 1 x 1 image needs, so that a refusal comes from the changed
        // header and not from missing pixel data.
        u.pixels.resize(64, 0);
        c.change(u);
        EXPECT_FALSE(tga::read(u.bytes(), r));
        // A failed read must leave the raster empty, not half filled or holding an earlier image.
        EXPECT_TRUE(r.empty());
    }

    // A true-colour image with a 256-entry map: the map is skipped.
    Tga m = t;
    m.cmap_type = 1;
    m.cmap_length = 256;
    m.entry_bits = 24;
    // 256 entries of 3 bytes, all 99. A reader that failed to step over them would return 99 as
    // the first blue value instead of 1.
    m.cmap.assign(768, 99);
    ASSERT_TRUE(tga::read(m.bytes(), r));
    EXPECT_EQ(r.bits[0], 1);

    // With a footer the data must be 26 bytes longer than what the pixels need.
    Tga f = t;
    f.tail = footer(0);
    ASSERT_TRUE(tga::read(f.bytes(), r));
    auto short_one = f.bytes();
    // Removes the last pixel byte and keeps the footer whole. The 46 bytes left are more than the
    // 21 that header and pixel need, so the refusal shows that footer bytes do not count as pixel
    // data.
    short_one.erase(short_one.begin() + 20);
    EXPECT_FALSE(tga::read(short_one, r));
}

TEST(TgaReader, RowAndColumnOrder) {
    Tga t;
    t.width = 2;
    t.height = 2;
    // The three bytes of a pixel are equal, so its first channel is enough to tell which stored
    // pixel landed where.
    t.pixels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};  // stored rows: (1 2), (3 4)
    struct Case {
        std::uint8_t descriptor;
        int top_left, top_right, bottom_left;
    };
    // Descriptor bit 32 means the first stored row is the top one, and bit 16 means rows run from
    // right to left. With 16 the stored rows (1 2), (3 4) show as (4 3) above (2 1); with 48 they
    // show as (2 1) above (4 3).
    const Case cases[] = {{0, 3, 4, 1}, {32, 1, 2, 3}, {16, 4, 3, 2}, {48, 2, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.descriptor));
        t.descriptor = c.descriptor;
        Raster r;
        ASSERT_TRUE(tga::read(t.bytes(), r));
        EXPECT_EQ(px(r, 0, 0)[0], c.top_left);
        EXPECT_EQ(px(r, 1, 0)[0], c.top_right);
        EXPECT_EQ(px(r, 0, 1)[0], c.bottom_left);
    }
}

TEST(TgaReader, SixteenBitAttributeAlphaFollowsTheExtensionArea) {
    Tga t;
    t.width = 2;
    t.depth = 16;
    t.descriptor = 1;
    // Little-endian words 0xFFFF and 0x7FFF. With no extension area the set bit makes a pixel
    // transparent, so the first becomes all zero and the second opaque white.
    t.pixels = {0xFF, 0xFF, 0xFF, 0x7F};  // bit 15 set (all fields 31), then clear
    Raster r;
    ASSERT_TRUE(tga::read(t.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    const std::uint8_t clear[] = {0, 0, 0, 0}, white[] = {255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), clear, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 1, 0), white, 4));
    // Attribute types 0, 1 and 2 each say that the bit carries no usable alpha, so the pixel that
    // was transparent above now comes out white and opaque.
    for (std::uint8_t attributes : {0, 1, 2}) {
        Tga e = t;
        // The area starts after the 18 header bytes and two 2-byte pixels.
        e.tail = extension_and_footer(18 + 4, attributes);
        ASSERT_TRUE(tga::read(e.bytes(), r));
        EXPECT_EQ(r.alpha, AlphaKind::None);
        EXPECT_EQ(0, std::memcmp(px(r, 0, 0), white, 4));
    }
    // The same pixels run-length coded: a raw packet of 2.
    Tga rle = t;
    rle.type = 10;
    // A packet header below 128 announces header + 1 literal pixels, so 1 stands for two.
    rle.pixels.insert(rle.pixels.begin(), 1);
    ASSERT_TRUE(tga::read(rle.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    // 16-bit fields of 16 widen to 128; without attribute bits the image is opaque.
    Tga h = t;
    h.descriptor = 0;
    // Spells the word 0x4210, which has 16 in each 5-bit field, as bytes 0x10 and 0x42. Copying
    // the high bits into the low ones would widen 16 to 132, and a plain shift would widen 31 to
    // 248; the tests want 128 here and 255 for a full field.
    h.pixels = {(0x10 | (0x10 << 5)) & 0xFF, ((0x10 << 5) | (0x10 << 10)) >> 8, 0, 0};
    ASSERT_TRUE(tga::read(h.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::None);
    EXPECT_EQ(px(r, 0, 0)[0], 128);
    EXPECT_EQ(px(r, 0, 0)[1], 128);
    EXPECT_EQ(px(r, 0, 0)[2], 128);
}

TEST(TgaReader, ThirtyTwoBitAlphaAndColourMaps) {
    Tga t;
    t.width = 2;
    t.depth = 32;
    t.pixels = {200, 100, 50, 128, 1, 2, 3, 255};
    Raster r;
    ASSERT_TRUE(tga::read(t.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::Complex);
    // Stored colour is straight and is multiplied on reading: 200 * 128 / 255 is 100.4, giving
    // 100, and likewise 100 gives 50 and 50 gives 25.
    const std::uint8_t want[] = {100, 50, 25, 128};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), want, 4));
    // When every alpha byte is 0 the channel is taken as unused: the image is opaque and alpha
    // becomes 255, instead of the whole picture vanishing.
    t.pixels = {200, 100, 50, 0, 1, 2, 3, 0};
    ASSERT_TRUE(tga::read(t.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::None);
    EXPECT_EQ(px(r, 0, 0)[3], 255);

    // A map of 2 entries: index 5 gives black, opaque like the rest.
    Tga m;
    m.type = 1;
    m.cmap_type = 1;
    m.cmap_length = 2;
    m.entry_bits = 24;
    m.cmap = {10, 20, 30, 40, 50, 60};
    m.depth = 8;
    m.width = 3;
    m.pixels = {1, 5, 0};
    ASSERT_TRUE(tga::read(m.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::None);
    const std::uint8_t e1[] = {40, 50, 60, 255}, black[] = {0, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), e1, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 1, 0), black, 4));

    // A 32-bit map takes alpha from its fourth byte, unless the extension area says no alpha.
    m.entry_bits = 32;
    // Entry alphas are only 0 and 255, hence the Simple kind. The last pixel has index 0 and so
    // takes the transparent entry.
    m.cmap = {10, 20, 30, 0, 40, 50, 60, 255};
    ASSERT_TRUE(tga::read(m.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    EXPECT_EQ(px(r, 2, 0)[3], 0);
    // 18 header bytes, 8 map bytes and 3 index bytes come before the extension area.
    m.tail = extension_and_footer(18 + 8 + 3, 0);
    ASSERT_TRUE(tga::read(m.bytes(), r));
    EXPECT_EQ(r.alpha, AlphaKind::None);
}

TEST(TgaReader, ColourMapWithAFirstEntryIndex) {
    // First entry index 2: the map holds its 2 entries only, and pixel value v is entry
    // v - 2, as the format defines (and as other readers take it).
    Tga m;
    m.type = 1;
    m.cmap_type = 1;
    m.first = 2;
    m.cmap_length = 2;
    m.entry_bits = 24;
    m.cmap = {10, 20, 30, 40, 50, 60};
    m.depth = 8;
    m.width = 3;
    m.pixels = {3, 2, 3};
    Raster r;
    ASSERT_TRUE(tga::read(m.bytes(), r));
    const std::uint8_t e0[] = {10, 20, 30, 255}, e1[] = {40, 50, 60, 255};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), e1, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 1, 0), e0, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 2, 0), e1, 4));
    // The same in run-length form, and with a 16-bit map.
    m.type = 9;
    // A literal packet with the single index 3, then 0x81, a run of two, with index 2. The row
    // reads 3, 2, 2, so the last pixel is now entry 0.
    m.pixels = {0, 3, 0x81, 2};
    ASSERT_TRUE(tga::read(m.bytes(), r));
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), e1, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 2, 0), e0, 4));
    m.entry_bits = 16;
    // The words 0x001F and 0x7C00: blue sits in the low five bits and red in the high ones.
    m.cmap = {0x1F, 0x00, 0x00, 0x7C};  // blue, red
    ASSERT_TRUE(tga::read(m.bytes(), r));
    const std::uint8_t blue[] = {255, 0, 0, 255}, red[] = {0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), red, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 1, 0), blue, 4));
    // A map one byte short of its length entries is refused.
    m.type = 1;
    m.pixels = {3, 2, 3};
    auto b = m.bytes();
    // The 25-byte file loses one map byte and then one byte at the end. Seven bytes of map and
    // indices should follow the header, but five are left.
    b.erase(b.begin() + 18);
    b.resize(b.size() - 1);
    EXPECT_FALSE(tga::read(b, r));
    // ImageMagick reads such a file the same way.
    if (testing::have_magick()) {
        // Back to the 24-bit map, since the steps above left a 16-bit one in m.
        m.entry_bits = 24;
        m.cmap = {10, 20, 30, 40, 50, 60};
        testing::TempFolder dir;
        testing::write_file(dir.file("m.tga"), m.bytes());
        const Rgba seen = testing::magick_decode(dir.file("m.tga"));
        ASSERT_EQ(seen.width, 3);
        // Rgba holds red first, so entry 40, 50, 60 appears as 60, 50, 40.
        const std::uint8_t want[] = {60, 50, 40, 255, 30, 20, 10, 255, 60, 50, 40, 255};
        EXPECT_EQ(0, std::memcmp(seen.px.data(), want, sizeof want));
    }
}

TEST(TgaReader, RunLengthDataBoundsTheImageBeforeItIsMade) {
    // Every row takes at least one packet per 128 pixels, each a header and one pixel.
    Tga t;
    t.type = 10;
    t.depth = 24;
    t.width = 20000;
    t.height = 20000;
    t.pixels = {255, 1, 2, 3};
    Raster r;
    {
        // A row of 20000 pixels needs at least 157 packets of 4 bytes, about 12.5 million bytes
        // for the image, and only 4 are there. The raster would take 1.6 GB, so a largest
        // allocation under 1 MiB shows that the refusal comes before the raster is made.
        vb::testing::AllocationProbe probe;
        EXPECT_FALSE(tga::read(t.bytes(), r));
        EXPECT_LT(probe.largest(), std::size_t(1) << 20);
    }
    // 256 x 2 pixels: four run packets are just enough; one byte less is not.
    t.width = 256;
    t.height = 2;
    t.pixels.clear();
    // Header 255 is a run of 128, so two packets fill a row. The blue value k names the packet;
    // rows are stored bottom first, so packet 3 covers the right half of the top row.
    for (int k = 0; k < 4; ++k) t.pixels.insert(t.pixels.end(), {255, std::uint8_t(k), 2, 3});
    ASSERT_TRUE(tga::read(t.bytes(), r));
    EXPECT_EQ(px(r, 255, 0)[0], 3);
    t.pixels.pop_back();
    EXPECT_FALSE(tga::read(t.bytes(), r));
    // Colour-mapped packets are a header and an index byte.
    Tga m;
    m.type = 9;
    m.cmap_type = 1;
    m.cmap_length = 1;
    m.entry_bits = 24;
    m.cmap = {1, 2, 3};
    m.depth = 8;
    m.width = 20000;
    m.height = 20000;
    m.pixels = {255, 0};
    vb::testing::AllocationProbe probe;
    EXPECT_FALSE(tga::read(m.bytes(), r));
    EXPECT_LT(probe.largest(), std::size_t(1) << 20);
}

TEST(TgaReader, RunLengthPacketsAndOverruns) {
    Tga t;
    t.type = 11;
    t.depth = 8;
    t.width = 128;
    t.pixels = {255, 77};
    Raster r;
    ASSERT_TRUE(tga::read(t.bytes(), r));
    EXPECT_EQ(px(r, 127, 0)[0], 77);
    // A row that ends with a run, after a raw packet.
    t.width = 5;
    // Literals 9 and 8, then 130, which is 128 + 2 and so a run of three: 2 + 3 fills the width of
    // 5 exactly.
    t.pixels = {1, 9, 8, 130, 7};
    ASSERT_TRUE(tga::read(t.bytes(), r));
    const int want[] = {9, 8, 7, 7, 7};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(px(r, x, 0)[0], want[x]);
    // A packet of 3 where only 2 pixels remain in the row, and data that ends early.
    t.width = 4;
    t.pixels = {1, 9, 8, 130, 7};
    EXPECT_FALSE(tga::read(t.bytes(), r));
    // The run of two would fit the row, but its value byte is missing.
    t.pixels = {1, 9, 8, 129};
    EXPECT_FALSE(tga::read(t.bytes(), r));
    EXPECT_TRUE(r.empty());
}

TEST(TgaReader, ReadsFilesWrittenByImageMagickWithAndWithoutFooter) {
    if (!testing::have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TempFolder dir;
    const std::string src = dir.file("src.png");
    ASSERT_TRUE(testing::run("convert -size 41x19 gradient:yellow-navy -fill red -draw 'rectangle 5,5 20,12' " + src));
    const std::string alpha_src = dir.file("alpha.png");
    ASSERT_TRUE(testing::run("convert " + src + " -alpha set -channel A -fx 'i/w' +channel " + alpha_src));
    struct Case {
        const char* name;
        std::string options;
        int type;
    };
    const Case cases[] = {
        {"colour-mapped", src + " -colors 50 -type palette -compress none", 1},
        {"true colour", src + " -type truecolor -compress none", 2},
        {"grey", src + " -type grayscale -compress none", 3},
        {"colour-mapped RLE", src + " -colors 50 -type palette -compress RLE", 9},
        {"true colour RLE", src + " -type truecolor -compress RLE", 10},
        {"grey RLE", src + " -type grayscale -compress RLE", 11},
        {"true colour with alpha", alpha_src + " -compress none", 2},
        {"true colour with alpha RLE", alpha_src + " -compress RLE", 10},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("f" + std::to_string(n++) + ".tga");
        ASSERT_TRUE(testing::run("convert " + c.options + " TGA:" + file));
        auto bytes = testing::read_file(file);
        // Makes sure ImageMagick really stored the kind the case is named for; otherwise a case
        // could pass without exercising its branch of the reader.
        ASSERT_EQ(bytes[2], c.type);
        const Rgba want = testing::magick_decode(file);
        // Without the footer, then with one (added when ImageMagick wrote none).
        const bool has_footer = bytes.size() > 26 && std::memcmp(&bytes[bytes.size() - 18], "TRUEVISION-XFILE.", 17) == 0;
        // Whichever form ImageMagick wrote, the other is derived from it, so each case goes
        // through the reader both ways and must match the same decoding.
        std::vector<std::uint8_t> without = bytes, with = bytes;
        if (has_footer) without.resize(bytes.size() - 26);
        else {
            const auto f = footer(0);
            with.insert(with.end(), f.begin(), f.end());
        }
        for (const auto* v : {&without, &with}) {
            Raster r;
            ASSERT_TRUE(tga::read(*v, r));
            EXPECT_LE(testing::max_visible_difference(testing::to_rgba(r), want), 1);
        }
    }
}

TEST(TgaWriter, RunLengthPackets) {
    struct Case {
        std::string row;
        std::vector<std::uint8_t> want;
    };
    // A packet holds at most 128 pixels, so lengths of 129 and 130 show how the remainder is
    // coded: one pixel left over becomes a literal packet, two equal ones a run. Run headers are
    // 128 + count - 1 and literal headers count - 1.
    std::string same129(129, 'X'), same130(130, 'X'), diff130;
    for (int i = 0; i < 130; ++i) diff130.push_back(char(i));
    std::vector<std::uint8_t> diff_want = {0x7F};
    for (int i = 0; i < 128; ++i) diff_want.push_back(std::uint8_t(i));
    diff_want.insert(diff_want.end(), {0x01, 128, 129});
    const Case cases[] = {
        {"ABCDD", {0x02, 'A', 'B', 'C', 0x81, 'D'}},
        {"AAB", {0x81, 'A', 0x00, 'B'}},
        {"AABB", {0x81, 'A', 0x81, 'B'}},
        {same129, {0xFF, 'X', 0x00, 'X'}},
        {same130, {0xFF, 'X', 0x81, 'X'}},
        {diff130, diff_want},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        tga::encode_rle_row(reinterpret_cast<const std::uint8_t*>(c.row.data()), std::int32_t(c.row.size()), 1, out);
        EXPECT_EQ(out, c.want) << c.row.substr(0, 8);
    }
}

// The bytes go in as given, so a translucent colour has to be premultiplied by the caller, as
// {100, 50, 25, 128} is.
Raster solid(int w, int h, std::array<std::uint8_t, 4> bgra) {
    Raster r;
    r.allocate(w, h);
    for (std::size_t i = 0; i < r.bits.size(); i += 4) std::memcpy(&r.bits[i], bgra.data(), 4);
    return r;
}

TEST(TgaWriter, SizesBeyondSixteenBitsHaveNoTgaForm) {
    // One buffer serves both shapes, since 65536 x 1 and 1 x 65536 need the same number of bytes
    // at a stride of w * 4. An empty result is how the writer says that a size does not fit the
    // 16-bit header fields.
    const std::vector<std::uint8_t> pixels(std::size_t(65536) * 4, 255);
    for (const auto& [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        const RasterView v{w, h, pixels.data(), w * 4, AlphaKind::None};
        EXPECT_TRUE(tga::write(v, {}).empty()) << w << " x " << h;
    }
    const RasterView widest{65535, 1, pixels.data(), 65535 * 4, AlphaKind::None};
    Raster r;
    ASSERT_TRUE(tga::read(tga::write(widest, {}), r));
    EXPECT_EQ(r.width, 65535);
}

TEST(TgaWriter, TypesDepthsAndLayout) {
    tga::WriteOptions compress;
    compress.compress = true;
    auto b = tga::write(view_of(solid(2, 2, {1, 2, 3, 255})), compress);
    EXPECT_EQ(b[2], 2);  // narrower than 3: never compressed
    // Header, four 3-byte pixels without row padding, and the footer, which is written even when
    // there is no extension area.
    EXPECT_EQ(b.size(), 18u + 12 + 26);
    b = tga::write(view_of(solid(3, 1, {1, 2, 3, 255})), compress);
    EXPECT_EQ(b[2], 10);
    // 130 is a run of three, covering the whole row in one packet.
    EXPECT_EQ(b[18], 130);
    Raster varied = testing::photo_like(3, 1);
    b = tga::write(view_of(varied), compress);
    // Compression is a permission and not an order: three unequal pixels would take 10 bytes as a
    // packet against 9 plain.
    EXPECT_EQ(b[2], 2);

    tga::WriteOptions reduce;
    reduce.reduce_bit_depth = true;
    Raster two = solid(2, 1, {0, 0, 255, 255});  // red
    std::memcpy(two.row(0), std::array<std::uint8_t, 4>{255, 0, 0, 255}.data(), 4);  // blue at x 0
    b = tga::write(view_of(two), reduce);
    const std::vector<std::uint8_t> head(b.begin(), b.begin() + 18);
    EXPECT_EQ(b[1], 1);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[5], 2);
    EXPECT_EQ(b[7], 24);
    EXPECT_EQ(b[16], 8);
    const std::vector<std::uint8_t> map_and_pixels(b.begin() + 18, b.begin() + 26);
    // Two 3-byte map entries, blue and red, followed by one index byte for each pixel.
    EXPECT_EQ(map_and_pixels, (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0xFF, 0, 1}));
    b = tga::write(view_of(solid(2, 2, {7, 7, 7, 255})), reduce);
    // A grey image becomes type 3 rather than a one-entry map: one byte per pixel and no map to
    // store.
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b.size(), 18u + 4 + 26);
    b = tga::write(view_of(testing::photo_like(40, 40)), reduce);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[16], 24);

    // Alpha: straight pixels without an extension area, or premultiplied with one.
    Raster a = solid(2, 1, {100, 50, 25, 128});
    b = tga::write(view_of(a), reduce);
    // Bit depth reduction was allowed and the image has a single colour, yet alpha keeps it at
    // 32-bit true colour. Descriptor 8 is the count of alpha bits, with both order bits clear.
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 8);
    ASSERT_EQ(b.size(), 18u + 8 + 26);
    // Dividing the alpha out again truncates: 100 * 255 / 128 is 199.2, 50 gives 99.6 and 25 gives
    // 49.8, stored as 199, 99 and 49.
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 18, b.begin() + 22)), (std::vector<std::uint8_t>{199, 99, 49, 128}));
    EXPECT_EQ(ByteWindow(b).u32(b.size() - 26), 0u);
    tga::WriteOptions pre;
    pre.allow_premultiplied = true;
    pre.now = 1299333429;  // 2011-03-05 14:07:09 UTC
    b = tga::write(view_of(a), pre);
    ASSERT_EQ(b.size(), 18u + 8 + 495 + 26);
    // The footer's first field holds the position of the extension area, directly after 18 header
    // and 8 pixel bytes.
    EXPECT_EQ(ByteWindow(b).u32(b.size() - 26), 26u);
    EXPECT_EQ(ByteWindow(b).u16(26), 495);
    // Attributes type 4 marks the colour as premultiplied, which tells a reader not to multiply it
    // by alpha again.
    EXPECT_EQ(b[26 + 494], 4);
    EXPECT_EQ(0, std::memcmp(&b[26 + 426], "Tessarn c32bppDIB Suite", 23));
    EXPECT_EQ(ByteWindow(b).u16(26 + 467), 3);
    EXPECT_EQ(0, std::memcmp(&b[b.size() - 18], "TRUEVISION-XFILE.\0", 18));
    Raster back;
    ASSERT_TRUE(tga::read(b, back));
    // Exact equality is possible because premultiplied pixels are stored as they are. In the
    // straight form 50 is stored as 99, and 99 * 128 / 255 is 49.7, no longer a whole 50.
    EXPECT_EQ(back.bits, a.bits);
    // An opaque image never gets an extension area.
    b = tga::write(view_of(solid(1, 1, {1, 1, 1, 255})), pre);
    EXPECT_EQ(ByteWindow(b).u32(b.size() - 26), 0u);
    EXPECT_EQ(ByteWindow(b).u32(b.size() - 22), 0u);
}

TEST(TgaWriter, RoundTripsThroughOurReaderAndImageMagick) {
    struct Case {
        const char* name;
        Raster image;
        tga::WriteOptions options;
    };
    tga::WriteOptions rle;
    rle.compress = true;
    tga::WriteOptions reduce_rle;
    reduce_rle.compress = reduce_rle.reduce_bit_depth = true;
    Raster few = testing::photo_like(64, 48);
    // Keeping the top two bits of three channels leaves 4 * 4 * 4 colours, few enough for a map
    // with 8-bit indices. Alpha bytes are left alone.
    for (std::size_t i = 0; i < few.bits.size(); ++i)
        if (i % 4 != 3) few.bits[i] &= 0xC0;  // at most 64 colours
    Raster grey = testing::photo_like(30, 20);
    for (std::size_t i = 0; i < grey.bits.size(); i += 4) grey.bits[i + 1] = grey.bits[i + 2] = grey.bits[i];
    const Case cases[] = {
        {"24-bit", testing::photo_like(50, 30), {}},
        {"24-bit RLE", testing::photo_like(50, 30), rle},
        {"32-bit straight RLE", testing::photo_like(50, 30, true), rle},
        {"colour-mapped RLE", few, reduce_rle},
        {"grey RLE", grey, reduce_rle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = tga::write(view_of(c.image), c.options);
        Raster back;
        ASSERT_TRUE(tga::read(bytes, back));
        // Straight alpha loses a little in the round trip through un-premultiplying.
        const int tolerance = c.image.alpha == AlphaKind::None ? 0 : 1;
        ASSERT_EQ(back.bits.size(), c.image.bits.size());
        for (std::size_t i = 0; i < back.bits.size(); ++i)
            ASSERT_LE(std::abs(int(back.bits[i]) - int(c.image.bits[i])), tolerance) << i;
        // The check against our own reader has already run for this case, so only the outside
        // comparison is left out.
        if (!testing::have_magick()) continue;
        testing::TempFolder dir;
        testing::write_file(dir.file("x.tga"), bytes);
        EXPECT_LE(testing::max_visible_difference(testing::magick_decode(dir.file("x.tga")), testing::to_rgba(c.image)), tolerance + 1);
    }
}

}  // namespace
}  // namespace pelisk
