/*
 * Feeds the ICO and CUR reader files built in memory, so the expected directory values and pixels
 * are known beforehand. Entry data comes from dib_entry or png_bytes, make_ico lays the entries
 * out behind a directory, and the bytes then go to Directory::parse alone or to ico::load, which
 * also fills a Raster. The first tests cover the directory, the choice of an entry, exact pixels
 * and cut files. The last one compares whole images with ImageMagick's decoding, in both
 * directions: files made here and files ImageMagick wrote. Row 0 is the bottom row both in the
 * builders and in the raster.
 */
#include "pelisk2012/codecs/ico_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include <png.h>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using testing::Rgba;

// One entry's data: a DIB (40-byte header with doubled height, full palette, colour rows,
// AND mask) or PNG bytes; `dir_bits` is what the directory says.
struct IcoEntry {
    // One directory byte per side, so a side of 256 has to be given as 0.
    std::uint8_t width, height;
    std::uint16_t dir_bits;
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> make_ico(std::uint16_t type, const std::vector<IcoEntry>& entries) {
    std::vector<std::uint8_t> f;
    put16(f, 0);
    put16(f, type);
    put16(f, std::uint32_t(entries.size()));
    // Data starts after the 6-byte header and one 16-byte record per entry: at 22 for one entry,
    // at 38 for two. The data blocks must later be appended in this same order, or the offsets
    // point at the wrong entry.
    std::uint32_t offset = 6 + 16 * std::uint32_t(entries.size());
    for (const auto& e : entries) {
        f.push_back(e.width);
        f.push_back(e.height);
        f.push_back(0);
        f.push_back(0);
        put16(f, type == 2 ? 3 : 1);  // a cursor's hotspot
        // For a cursor dir_bits is dropped and 4 is written whatever the entry's real depth. The
        // 32-bit cursor in MaskAlphaAndTypes therefore decodes correctly only if its depth is
        // taken from the DIB header.
        put16(f, type == 2 ? 4 : e.dir_bits);
        put32(f, std::uint32_t(e.data.size()));
        put32(f, offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const auto& e : entries) f.insert(f.end(), e.data.begin(), e.data.end());
    return f;
}

// A DIB entry of w x h: `value(x, y)` gives, per pixel from the bottom row, a palette index
// (depths up to 8) or B, G, R, A packed low to high; `masked(x, y)` the AND bit.
template <typename Value, typename Masked>
IcoEntry dib_entry(int w, int h, int bits, const std::vector<std::array<std::uint8_t, 4>>& palette, Value value,
                   Masked masked, int header_bits = -1) {
    // The mask turns 256 into the 0 that the directory uses for it; the DIB header below keeps the
    // full number.
    IcoEntry e{std::uint8_t(w & 0xFF), std::uint8_t(h & 0xFF), std::uint16_t(bits), {}};
    auto& d = e.data;
    put32(d, 40);
    put32(d, std::uint32_t(w));
    // The height counts the colour rows and the AND mask rows together, so an 8 x 2 image says 4.
    put32(d, std::uint32_t(2 * h));
    put16(d, 1);
    // A negative header_bits means the same depth as the pixels; 0 is written as a real 0, leaving
    // the depth to the directory.
    put16(d, std::uint32_t(header_bits < 0 ? bits : header_bits));
    // The remaining 24 bytes of the 40-byte header. Zero means uncompressed, and zero colours used
    // means a full palette, which is why the loop below pads a short palette to 1 << bits entries.
    for (int i = 0; i < 6; ++i) put32(d, 0);
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) {
            const auto c = i < int(palette.size()) ? palette[std::size_t(i)] : std::array<std::uint8_t, 4>{0, 0, 0, 0};
            d.insert(d.end(), c.begin(), c.end());
        }
    const std::size_t stride = std::size_t(scan_line_bytes(bits, w));
    for (int y = 0; y < h; ++y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = value(x, y);
            switch (bits) {
                // The leftmost pixel is the highest bit: x = 1 sets bit 6 of byte 0.
                case 1: row[std::size_t(x >> 3)] |= std::uint8_t((v & 1) << (7 - (x & 7))); break;
                // Even pixels take the high nibble: x = 2 with value 2 makes byte 1 start as 0x20.
                case 4: row[std::size_t(x >> 1)] |= std::uint8_t((v & 15) << ((x & 1) ? 0 : 4)); break;
                case 8: row[std::size_t(x)] = std::uint8_t(v); break;
                // Copies the low three bytes of v, giving B, G, R in the file on a little-endian
                // host; the 32-bit case relies on the same order.
                case 24: std::memcpy(&row[std::size_t(3 * x)], &v, 3); break;
                case 32: std::memcpy(&row[std::size_t(4 * x)], &v, 4); break;
            }
        }
        d.insert(d.end(), row.begin(), row.end());
    }
    // The mask is written at 32 bits too, where the reader may or may not need it. Its rows are
    // padded like colour rows, so even a mask 2 pixels wide takes 4 bytes per row.
    const std::size_t mask_stride = std::size_t(scan_line_bytes(1, w));
    for (int y = 0; y < h; ++y) {
        std::vector<std::uint8_t> row(mask_stride, 0);
        for (int x = 0; x < w; ++x)
            if (masked(x, y)) row[std::size_t(x >> 3)] |= std::uint8_t(1 << (7 - (x & 7)));
        d.insert(d.end(), row.begin(), row.end());
    }
    return e;
}

std::vector<std::uint8_t> png_bytes(int w, int h, int colour_type) {
    std::vector<std::uint8_t> out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = std::uint32_t(w);
    image.height = std::uint32_t(h);
    image.format = colour_type == 6 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = colour_type == 6 ? 4 : 3;
    std::vector<std::uint8_t> px(std::size_t(w) * h * channels);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 7);
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed; the second call writes the data and
    // sets size to the bytes used.
    png_image_write_to_memory(&image, nullptr, &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr);
    out.resize(size);
    return out;
}

auto no_mask = [](int, int) { return false; };

TEST(IcoDirectory, HeaderChecksAndGetters) {
    const auto e16 = dib_entry(16, 16, 32, {}, [](int, int) { return 0xFF102030u; }, no_mask);
    auto good = make_ico(1, {e16});
    ico::Directory d;
    ASSERT_TRUE(d.parse(good));
    EXPECT_EQ(d.IconCount(), 1);
    EXPECT_EQ(d.Width(1), 16);
    EXPECT_EQ(d.bitDepth(1), 32);
    EXPECT_THROW(d.Width(2), vb::Error);

    struct Bad {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    // Offsets 0, 2 and 4 are the low bytes of the reserved, type and count fields. A count of 200
    // would need 6 + 200 * 16 = 3206 bytes, while this file has 1150.
    const Bad bad[] = {{"reserved 1", 0, 1}, {"type 0", 2, 0}, {"type 3", 2, 3}, {"count 0", 4, 0}, {"count past the end", 4, 200}};
    for (const auto& b : bad) {
        auto f = good;
        f[b.at] = b.value;
        EXPECT_FALSE(d.parse(f)) << b.name;
    }
    auto sizes_too_big = good;
    // Bytes 8 and 9 of the record are the low half of the data size, which becomes 65535, far more
    // than the file holds.
    sizes_too_big[6 + 8] = 0xFF;
    sizes_too_big[6 + 9] = 0xFF;
    EXPECT_FALSE(d.parse(sizes_too_big));
    auto offset_outside = good;
    // Byte 14 of the record is the third byte of the data offset, so 22 becomes 0x7F0016.
    offset_outside[6 + 14] = 0x7F;
    EXPECT_FALSE(d.parse(offset_outside));
    // One byte short of the 6-byte header.
    EXPECT_FALSE(d.parse(std::span(good).first(5)));

    // PNG entries report their IHDR size (256 as 256) and depth 32 for RGBA.
    IcoEntry big{0, 0, 0, png_bytes(256, 256, 6)};
    // The directory depth is 0 for both PNG entries, so the 32 and 24 expected below can only come
    // from the PNG data.
    IcoEntry rgb{48, 24, 0, png_bytes(48, 24, 2)};
    ASSERT_TRUE(d.parse(make_ico(1, {big, rgb})));
    EXPECT_TRUE(d.IsIconPNG(1));
    EXPECT_EQ(d.Width(1), 256);
    EXPECT_EQ(d.bitDepth(1), 32);
    EXPECT_EQ(d.Width(2), 48);
    EXPECT_EQ(d.Height(2), 24);
    EXPECT_EQ(d.bitDepth(2), 24);
}

TEST(IcoDirectory, ChoosesTheNearestEntry) {
    auto entry = [](int w, int bits) {
        return dib_entry(w, w, bits, {}, [](int, int) { return 0u; }, no_mask);
    };
    ico::Directory d;
    ASSERT_TRUE(d.parse(make_ico(1, {entry(16, 32), entry(48, 32), entry(32, 8)})));
    // An exact size at 8 bits wins over both wrong sizes at the wanted 32 bits: size counts before
    // depth.
    EXPECT_EQ(d.ChooseEntry(32, 32, 32), 3);
    ASSERT_TRUE(d.parse(make_ico(1, {entry(16, 32), entry(24, 32)})));
    EXPECT_EQ(d.ChooseEntry(32, 32, 32), 2);
    ASSERT_TRUE(d.parse(make_ico(1, {entry(32, 32), entry(32, 32)})));
    // Of two equal entries the first is kept.
    EXPECT_EQ(d.ChooseEntry(32, 32, 32), 1);
    // A wanted size of 0 x 0 counts as 32 x 32.
    ASSERT_TRUE(d.parse(make_ico(1, {entry(16, 32), entry(32, 32)})));
    Raster r;
    // If 0 were taken literally the 16-pixel entry would be the nearer one, so a width of 32 shows
    // the substitution.
    ASSERT_EQ(ico::load(make_ico(1, {entry(16, 32), entry(32, 32)}), 0, 0, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.width, 32);
}

TEST(IcoReader, MaskAlphaAndTypes) {
    const std::vector<std::array<std::uint8_t, 4>> pal = {{0, 0, 0, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}};
    // Colour indices run 0, 1, 2 along a row and only pixel 1 of the bottom row is masked, so it
    // must come out clear while its neighbour, pixel 2, keeps palette colour 2.
    const auto four = dib_entry(8, 2, 4, pal, [](int x, int) { return std::uint32_t(x % 3); }, [](int x, int y) { return x == 1 && y == 0; });
    auto file = make_ico(1, {four});
    const auto before = file;
    Raster r;
    ico::Directory d;
    ASSERT_EQ(ico::load(file, 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(file, before);  // the caller's bytes are not rewritten
    EXPECT_EQ(r.format, image_format::Icon);
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    const std::uint8_t clear[] = {0, 0, 0, 0}, c2[] = {40, 50, 60, 255};
    EXPECT_EQ(0, std::memcmp(r.row(0) + 4, clear, 4));
    EXPECT_EQ(0, std::memcmp(r.row(0) + 8, c2, 4));
    const auto unmasked = dib_entry(8, 2, 4, pal, [](int x, int) { return std::uint32_t(x % 3); }, no_mask);
    ASSERT_EQ(ico::load(make_ico(1, {unmasked}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    // The same picture without a masked pixel must be reported as having no alpha.
    EXPECT_EQ(r.alpha, AlphaKind::None);

    // 32 bits: alpha from the entry, premultiplied; the mask is ignored.
    const auto argb = dib_entry(2, 1, 32, {}, [](int x, int) { return x ? 0xFF0A0B0Cu : 0x80C8C8C8u; }, [](int, int) { return true; });
    ASSERT_EQ(ico::load(make_ico(1, {argb}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.format, image_format::IconARGB);
    EXPECT_EQ(r.alpha, AlphaKind::Complex);
    // Pixel 0 has colour 200 and alpha 128: 200 * 128 / 255 is 100.4, stored as 100. Pixel 1 is
    // opaque, so its colour bytes stay as they are.
    const std::uint8_t half[] = {100, 100, 100, 128}, full[] = {0x0C, 0x0B, 0x0A, 255};
    EXPECT_EQ(0, std::memcmp(r.row(0), half, 4));
    EXPECT_EQ(0, std::memcmp(r.row(0) + 4, full, 4));
    // A 32-bit entry without any alpha falls back to its mask instead of vanishing.
    const auto no_alpha = dib_entry(2, 1, 32, {}, [](int, int) { return 0x00112233u; }, [](int x, int) { return x == 0; });
    ASSERT_EQ(ico::load(make_ico(1, {no_alpha}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.row(0)[3], 0);
    // Bytes 3 and 7 are the alphas of pixels 0 and 1: the masked one is clear, the other opaque
    // although its own alpha byte was 0.
    EXPECT_EQ(r.row(0)[7], 255);

    // Cursors: Cursor and Cursor ARGB, and PNG entries as PNG Icon.
    ASSERT_EQ(ico::load(make_ico(2, {four}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.format, image_format::Cursor);
    ASSERT_EQ(ico::load(make_ico(2, {argb}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.format, image_format::CursorARGB);
    ASSERT_EQ(ico::load(make_ico(2, {IcoEntry{20, 10, 0, png_bytes(20, 10, 6)}}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.format, image_format::PNGIcon);
    EXPECT_EQ(r.width, 20);

    // A header depth of 0 takes the directory's.
    const auto zero_bits = dib_entry(8, 1, 8, pal, [](int x, int) { return std::uint32_t(x & 1); }, no_mask, 0);
    ASSERT_EQ(ico::load(make_ico(1, {zero_bits}), 32, 32, 32, r, d), ico::LoadResult::Loaded);
    // Byte 4 is the blue of pixel 1, which uses palette entry 1.
    EXPECT_EQ(r.row(0)[4], 10);
}

TEST(IcoReader, TruncatedEntriesFailCleanly) {
    // The data is 40 header, 1024 palette, 1024 colour and 128 mask bytes, so the file has 2238.
    // Steps of 97 from 6 end at 2237, which covers a file lacking just its last byte.
    const auto e = dib_entry(32, 32, 8, {{1, 2, 3, 0}}, [](int, int) { return 0u; }, no_mask);
    auto file = make_ico(1, {e});
    // Claim more data than the colour rows and mask need, then cut the file: every cut fails.
    for (std::size_t cut = 6; cut < file.size(); cut += 97) {
        Raster r;
        ico::Directory d;
        // Either failing result will do, since an early cut breaks the directory and a late one
        // may only break the image.
        EXPECT_NE(ico::load(std::span(file).first(cut), 32, 32, 32, r, d), ico::LoadResult::Loaded) << cut;
    }
}

TEST(IcoReader, AgreesWithImageMagick) {
    if (!testing::have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TempFolder dir;
    const std::vector<std::array<std::uint8_t, 4>> pal = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 200, 0, 0}};
    auto idx = [](int x, int y) { return std::uint32_t((x / 3 + y / 2) % 4); };
    auto mask = [](int x, int y) { return (x + y) % 5 == 0; };
    // Alpha is x * 8 + 7, from 7 to 255 across the 32 columns. It is never 0 throughout, so the
    // fallback to the mask stays out of this case.
    auto argb = [](int x, int y) { return std::uint32_t(x * 8) | std::uint32_t(y * 8) << 8 | 0x40u << 16 | std::uint32_t(x * 8 + 7) << 24; };
    struct Case {
        const char* name;
        IcoEntry entry;
    };
    const Case cases[] = {
        {"1 bit", dib_entry(16, 16, 1, pal, [](int x, int y) { return std::uint32_t((x + y) & 1); }, mask)},
        {"4 bits", dib_entry(24, 24, 4, pal, idx, mask)},
        {"8 bits", dib_entry(32, 32, 8, pal, idx, mask)},
        {"24 bits", dib_entry(16, 16, 24, {}, [](int x, int y) { return std::uint32_t(x * 15 | y * 15 << 8 | 0x80 << 16); }, mask)},
        {"32 bits", dib_entry(32, 32, 32, {}, argb, no_mask)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("f" + std::to_string(n++) + ".ico");
        const auto bytes = make_ico(1, {c.entry});
        testing::write_file(file, bytes);
        Raster r;
        ico::Directory d;
        // The file has a single entry, so the wanted 32 x 32 selects it even when it is 16 or 24
        // pixels wide.
        ASSERT_EQ(ico::load(bytes, 32, 32, 32, r, d), ico::LoadResult::Loaded);
        EXPECT_LE(testing::max_visible_difference(testing::to_rgba(r), testing::magick_decode(file)), 1);
    }
    // An icon written by ImageMagick: 32-bit DIB entries and a PNG entry for 256.
    const std::string src = dir.file("src.png"), ico = dir.file("im.ico");
    ASSERT_TRUE(testing::run("convert -size 256x256 radial-gradient:'rgba(255,0,0,1)'-'rgba(0,0,255,0)' " + src));
    ASSERT_TRUE(testing::run("convert " + src + " -define icon:auto-resize=256,48,16 " + ico));
    const auto bytes = testing::read_file(ico);
    // The string named ico does not get in the way here: a name before :: is looked up only among
    // namespaces, types and templates.
    ico::Directory d;
    ASSERT_TRUE(d.parse(bytes));
    for (int i = 1; i <= d.IconCount(); ++i) {
        SCOPED_TRACE(i);
        Raster r;
        // Asking for an entry's own size and depth should select that entry. The numbers are read
        // from d before load refills it from the same bytes, so the loop's count stays valid.
        ASSERT_EQ(ico::load(bytes, d.Width(i), d.Height(i), d.bitDepth(i), r, d), ico::LoadResult::Loaded);
        EXPECT_EQ(r.width, d.Width(i));
        // Entries count from 1 here and ImageMagick's frames from 0, so entry 1 is compared with
        // frame [0].
        EXPECT_LE(testing::max_visible_difference(testing::to_rgba(r), testing::magick_decode(ico + "[" + std::to_string(i - 1) + "]")), 1);
    }
    // ImageMagick writes icons only: its 32 x 32 icon made a cursor by its type field.
    const std::string small = dir.file("small.ico");
    ASSERT_TRUE(testing::run("convert " + src + " -resize 32x32 " + small));
    auto cur = testing::read_file(small);
    // Low byte of the type field. The planes and depth fields of the record now count as a
    // hotspot, but the image data is untouched, so the unchanged icon file still serves as the
    // reference below.
    cur[2] = 2;
    Raster r;
    ASSERT_EQ(ico::load(cur, 32, 32, 32, r, d), ico::LoadResult::Loaded);
    EXPECT_EQ(r.format, image_format::CursorARGB);
    EXPECT_LE(testing::max_visible_difference(testing::to_rgba(r), testing::magick_decode(small)), 1);
}

}  // namespace
}  // namespace pelisk
