/*
 * Checks the PNG writer stage by stage: the colour analysis, the filtered rows, the property store
 * and the finished bytes. Pictures are built as premultiplied 32-bit pixels, blue first, and
 * handed over as views with an alpha kind that the writer takes at its word. Finished files are
 * judged in three ways: split into chunks with their CRCs checked, decoded by other readers and
 * compared with the source, or compared with pinned hashes. Where expected values hold for one
 * colour type only, that type is asserted first. The two tests that disable zlib do so last,
 * because the writes after it are meant to fail.
 */
#include "pelisk2012/codecs/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <png.h>
#include <zlib.h>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "pelisk2012/codecs/cPNGwriter.h"
#include "pelisk2012/codecs/png_reader.h"
#include "pelisk2012/foundation/zlib_binding.h"

namespace pelisk {
namespace {

using testing::Rgba;

// Each array is one pixel in memory order, B, G, R, A, with colours already multiplied by alpha.
// The list may be shorter than w x h, and an empty one leaves the pixels as allocate made them,
// but a longer one would write past the block. The alpha kind is scanned from the finished bits,
// so a test that edits the pixels afterwards has to set or scan it again.
Raster cells(int w, int h, const std::vector<std::array<std::uint8_t, 4>>& bgra) {
    Raster r;
    r.allocate(w, h);
    for (std::size_t i = 0; i < bgra.size(); ++i) std::memcpy(&r.bits[4 * i], bgra[i].data(), 4);
    r.alpha = scan_alpha_kind(view_of(r));
    return r;
}

// One chunk without its framing: the length and the CRC are read and checked in chunks_of but not
// kept.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

std::vector<Chunk> chunks_of(const std::vector<std::uint8_t>& png) {
    std::vector<Chunk> out;
    // Skips the 8 signature bytes. Each chunk then takes 12 bytes besides its data: length, type
    // and CRC, 4 each. IHDR with 13 data bytes thus ends at 8 + 12 + 13 = 33, where the next chunk
    // starts.
    std::size_t p = 8;
    while (p + 12 <= png.size()) {
        const std::uint32_t n = ByteWindow(png).u32be(p);
        Chunk c{std::string(png.begin() + std::ptrdiff_t(p + 4), png.begin() + std::ptrdiff_t(p + 8)),
                std::vector<std::uint8_t>(png.begin() + std::ptrdiff_t(p + 8), png.begin() + std::ptrdiff_t(p + 8 + n))};
        // A PNG CRC covers the type and the data but not the length field, hence the start at p +
        // 4 and the count n + 4.
        const std::uint32_t crc = std::uint32_t(::crc32(0, &png[p + 4], n + 4));
        EXPECT_EQ(ByteWindow(png).u32be(p + 8 + n), crc) << c.type;
        out.push_back(std::move(c));
        p += 12 + n;
    }
    return out;
}

// Gives the first chunk of the type, or nullptr. The pointer leads into the caller's vector, so
// that vector must be a named one that outlives it, not the temporary result of chunks_of.
const Chunk* find(const std::vector<Chunk>& cs, const std::string& type) {
    for (const auto& c : cs)
        if (c.type == type) return &c;
    return nullptr;
}

// Decodes with libpng's simplified API to straight, not premultiplied, RGBA. A failure in either
// step gives back a default Rgba, which callers notice through the size or the pixel comparison.
Rgba libpng_decode(const std::vector<std::uint8_t>& bytes) {
    Rgba out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it. The
    // row stride of 0 further down means tightly packed rows, top row first.
    image.format = PNG_FORMAT_RGBA;
    out.px.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) return {};
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

TEST(PngWriterAnalysis, ColourTypeKeysAndPalettes) {
    struct Case {
        const char* name;
        Raster image;
        int colour_type;
        std::int32_t key;
    };
    std::vector<std::array<std::uint8_t, 4>> c256, c257;
    for (int i = 0; i < 257; ++i) (i < 256 ? c256 : c257).push_back({std::uint8_t(i), 1, 2, 255});
    // The 256 colours and black, which is not among them because they all have green 1 and red 2.
    // That makes 257, one more than a palette can hold.
    c257 = c256;
    c257.push_back({0, 0, 0, 255});
    // Every blue value used, green 7 left free; alpha only 0 or 255.
    std::vector<std::array<std::uint8_t, 4>> keyed;
    // The 300 pixels are all different: blue repeats after 256 steps, but red has then moved on by
    // 128. With over 256 colours no palette is possible, and since green only runs from 0 to 6,
    // the grey 7, 7, 7 is a colour no pixel has and can serve as the key.
    for (int i = 0; i < 300; ++i) keyed.push_back({std::uint8_t(i), std::uint8_t(i % 7), std::uint8_t(i / 2), 255});
    keyed.push_back({0, 0, 0, 0});
    std::vector<std::array<std::uint8_t, 4>> partial = keyed;
    // A colour key can only tell fully clear from opaque, so a single pixel of alpha 200 forces
    // colour type 6. Its colours of 100 stay below the alpha, as the analysis demands.
    partial[0] = {100, 100, 100, 200};
    // The opaque greys are 5 and 9, so level 0 is free and becomes the key.
    Raster grey_transparent = cells(3, 1, {{5, 5, 5, 255}, {0, 0, 0, 0}, {9, 9, 9, 255}});
    // Levels 0, 1 and 3 belong to opaque pixels. The lowest free one is 2, and the clear pixel has
    // to be moved there to stay apart from the opaque black.
    Raster grey_black = cells(4, 1, {{0, 0, 0, 255}, {1, 1, 1, 255}, {3, 3, 3, 255}, {0, 0, 0, 0}});
    Raster clear = cells(2, 2, {});
    // States the alpha kind outright instead of relying on the scan in cells. With no opaque pixel
    // in the way, the key is level 0.
    clear.alpha = AlphaKind::Simple;
    const Case cases[] = {
        {"256 colours", cells(256, 1, c256), 3, -1},
        {"257 opaque colours", cells(257, 1, c257), 2, -1},
        {"opaque grey", cells(2, 1, {{7, 7, 7, 255}, {200, 200, 200, 255}}), 0, -1},
        {"grey with transparency, no black", grey_transparent, 0, 0},
        {"grey with transparency and black", grey_black, 0, 2},
        {"true colour with a free green value", cells(301, 1, keyed), 2, 7 * 0x010101},
        {"true colour with partial alpha", cells(301, 1, partial), 6, -1},
        {"fully transparent", clear, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const png::Analysis a = png::analyze(view_of(c.image), c.image.alpha);
        EXPECT_EQ(a.colour_type, c.colour_type);
        EXPECT_EQ(a.transparent_key, c.key);
    }
    // Grey with one semi-transparent level: a grey key would lose its alpha, the palette
    // keeps it, and the file decodes to the same pixels.
    Raster grey_semi = cells(3, 1, {{5, 5, 5, 255}, {50, 50, 50, 100}, {9, 9, 9, 255}});
    png::Analysis semi = png::analyze(view_of(grey_semi), grey_semi.alpha);
    EXPECT_EQ(semi.colour_type, 3);
    // tRNS may be shorter than the palette, and entries beyond its end count as opaque. With the
    // one translucent entry placed first, a single byte serves all three entries.
    EXPECT_EQ(semi.transparency, (std::vector<std::uint8_t>{100}));
    const Rgba back = libpng_decode(png::write(view_of(grey_semi), nullptr));
    ASSERT_EQ(back.width, 3);
    EXPECT_EQ(back.px[4 * 1 + 3], 100);
    EXPECT_EQ(back.px[4 * 1], 127);  // 50 x 255 / 100, truncated
    EXPECT_EQ(back.px[4 * 0 + 3], 255);

    // Two colours with anti-aliased edges: translucent entries first, tRNS lists exactly them.
    Raster edges = cells(4, 1, {{0, 0, 255, 255}, {0, 0, 64, 128}, {0, 0, 32, 64}, {255, 0, 0, 255}});
    // Red 64 at alpha 128 and red 32 at alpha 64 both come out as 127 once the alpha is divided
    // out. They still need separate entries because their alphas differ, so there are 4 entries of
    // 3 bytes, 12 in all.
    png::Analysis a = png::analyze(view_of(edges), edges.alpha);
    EXPECT_EQ(a.colour_type, 3);
    ASSERT_EQ(a.transparency.size(), 2u);
    EXPECT_EQ(a.palette.size(), 12u);
    // The entry of alpha 128 and premultiplied red 64 is written with red 127.
    bool found = false;
    // The order of the two translucent entries is left open, so the one with alpha 128 is looked
    // up rather than expected at a fixed index.
    for (std::size_t i = 0; i < 2; ++i)
        if (a.transparency[i] == 128) found = a.palette[3 * i] == 127;
    EXPECT_TRUE(found);
}

TEST(PngWriterFilters, DefaultsAndTheAdaptiveChoice) {
    // Picks out the filter type byte that leads each row. Dividing by the height gives the row
    // length with that byte included: a palette picture of 5 x 3 has 18 bytes, 6 to a row.
    auto types = [](const std::vector<std::uint8_t>& rows, int height) {
        std::vector<int> t;
        const std::size_t per = rows.size() / std::size_t(height);
        for (int y = 0; y < height; ++y) t.push_back(rows[std::size_t(y) * per]);
        return t;
    };
    Raster palette = testing::photo_like(5, 3);
    for (auto& b : palette.bits) b = b & 0x80 ? 0xFF : 0;
    png::Analysis a = png::analyze(view_of(palette), AlphaKind::None);
    ASSERT_EQ(a.colour_type, 3);
    EXPECT_EQ(types(png::filter_rows(a, 5, 3, 0), 3), (std::vector<int>{0, 0, 0}));
    const Raster rgba = testing::photo_like(300, 3, true);
    a = png::analyze(view_of(rgba), AlphaKind::Complex);
    ASSERT_EQ(a.colour_type, 6);
    // Choice 0 asks for the default, and values outside the known range, here 7 and -1, end up
    // there too. For RGBA the default is type 4, Paeth, while the palette picture above got type
    // 0, no filter.
    for (int choice : {0, 7, -1}) EXPECT_EQ(types(png::filter_rows(a, 300, 3, choice), 3), (std::vector<int>{4, 4, 4}));
    // The choice is one above the PNG type byte: 3 selects type 2, Up.
    EXPECT_EQ(types(png::filter_rows(a, 300, 3, 3), 3), (std::vector<int>{2, 2, 2}));

    Raster zero = cells(4, 3, {});
    for (std::size_t i = 3; i < zero.bits.size(); i += 4) zero.bits[i] = 255;
    a = png::analyze(view_of(zero), AlphaKind::None);
    // Any filter turns a black row into zeros, so nothing but the tie rule decides here: Sub on
    // the top row and Paeth on the rows below.
    EXPECT_EQ(types(png::filter_rows(a, 4, 3, 6), 3), (std::vector<int>{1, 4, 4}));
    Raster grey = zero;
    // At a flat 100, Sub and Paeth both leave 100, 0, 0, 0 on the top row, and Up and Paeth both
    // leave only zeros below it. The tie rule therefore shows again, this time with filters that
    // do worse in the running.
    for (std::size_t i = 0; i < grey.bits.size(); i += 4) grey.bits[i] = grey.bits[i + 1] = grey.bits[i + 2] = 100;
    a = png::analyze(view_of(grey), AlphaKind::None);
    ASSERT_EQ(a.colour_type, 0);
    EXPECT_EQ(types(png::filter_rows(a, 4, 3, 6), 3), (std::vector<int>{1, 4, 4}));
}

TEST(PngWriter, ChunksOfASmallImage) {
    const Raster one = cells(1, 1, {{1, 2, 3, 255}});
    const auto png = png::write(view_of(one), nullptr);
    // 33 is the signature with a complete IHDR. Stopping here keeps the reads from the end of the
    // vector within bounds.
    ASSERT_GT(png.size(), 33u);
    // The CRC of IEND. That chunk has no data, so its CRC is the same in every PNG file.
    const std::vector<std::uint8_t> tail = {0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<std::uint8_t>(png.end() - 4, png.end()), tail);
    const auto cs = chunks_of(png);
    ASSERT_GE(cs.size(), 3u);
    EXPECT_EQ(cs[0].type, "IHDR");
    // Width 1 and height 1 as big-endian 32-bit numbers, then 8 bits, colour type 3, and zeros for
    // compression, filter method and no interlacing. Even a single pixel gets a palette when it is
    // not grey.
    EXPECT_EQ(cs[0].data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 3, 0, 0, 0}));
    EXPECT_EQ(cs.back().type, "IEND");
    // Without zlib nothing is written.
    ScopedZlibSwitches off;
    zlib_switches().compress2 = false;
    EXPECT_TRUE(png::write(view_of(one), nullptr).empty());
}

TEST(PngWriter, RoundTripsThroughLibpngOurReaderAndImageMagick) {
    Raster few = testing::photo_like(40, 30, true);
    for (std::size_t i = 0; i < few.bits.size(); i += 4) {
        // Alpha is cut to 0, 128 or 255 first, because the colour line below scales by the new
        // value to stay premultiplied: 192 at alpha 128 becomes 96. Four levels per channel give
        // at most 64 colours at each of the two visible alphas, plus the clear one, so 129 entries
        // at most.
        few.bits[i + 3] = few.bits[i + 3] > 200 ? 255 : few.bits[i + 3] > 100 ? 128 : 0;
        for (int c = 0; c < 3; ++c) few.bits[i + c] = std::uint8_t((few.bits[i + c] & 0xC0) * few.bits[i + 3] / 255);
    }
    few.alpha = scan_alpha_kind(view_of(few));
    Raster grey = testing::photo_like(33, 20);
    for (std::size_t i = 0; i < grey.bits.size(); i += 4) grey.bits[i + 1] = grey.bits[i + 2] = grey.bits[i];
    grey.alpha = AlphaKind::None;
    Raster opaque = testing::photo_like(64, 48);
    opaque.alpha = AlphaKind::None;
    const Raster rgba = testing::photo_like(64, 48, true);
    struct Case {
        const char* name;
        const Raster* image;
        int colour_type;
        std::int32_t filter;
    };
    const Case cases[] = {
        {"palette with tRNS", &few, 3, 6},
        {"grey", &grey, 0, 3},
        {"RGB", &opaque, 2, 6},
        {"RGBA", &rgba, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        png::Properties props;
        props.SetProperty(png::property::FilterMethod, vb::Variant(c.filter), {});
        RasterView v = view_of(*c.image);
        // Set on the view, so the raster shared by the cases stays as it is.
        if (c.colour_type == 6) v.alpha = AlphaKind::Complex;
        const auto bytes = png::write(v, &props);
        const auto cs = chunks_of(bytes);
        ASSERT_FALSE(cs.empty());
        // Byte 9 of IHDR is the colour type, after two 4-byte sizes and the bit depth.
        EXPECT_EQ(cs[0].data[9], c.colour_type);
        const Rgba want = testing::to_rgba(*c.image);
        // One step of difference is allowed because dividing by the alpha truncates: 96 at alpha
        // 128 is stored as 191, and 191 x 128 / 255 is a little under 96.
        EXPECT_LE(testing::max_visible_difference(libpng_decode(bytes), want), 1);
        PngPixelBuffer ours;
        ASSERT_TRUE(read_png(bytes, ours));
        ASSERT_TRUE(ours.has_image());
        // The reader's pixels are put into a Raster so that to_rgba converts both sides of the
        // comparison in the same way.
        Raster back;
        back.width = ours.width;
        back.height = ours.height;
        back.bits = ours.pixels;
        EXPECT_LE(testing::max_visible_difference(testing::to_rgba(back), want), 1);
        if (testing::have_magick()) {
            testing::TempFolder dir;
            testing::write_file(dir.file("x.png"), bytes);
            EXPECT_LE(testing::max_visible_difference(testing::magick_decode(dir.file("x.png")), want), 1);
        }
    }
}

// The hashes take in the compressed data too, so a zlib build that compresses differently could
// change them even with the same rows.
TEST(PngWriter, EachColourTypeAndFilterWritesTheSameBytesAsBefore) {
    // Files of every colour type and filter choice, pinned by a hash of their bytes: how the
    // rows are prepared and the chunks laid out is a matter of speed and must not change a byte.
    const Raster photo = testing::photo_like(83, 47);
    Raster palette = photo;
    // Rounds each channel down to 0, 64, 128 or 192, for example 200 to 192, which leaves at most
    // 64 colours and so a palette.
    for (std::size_t i = 0; i < palette.bits.size(); i += 4)
        for (int c = 0; c < 3; ++c) palette.bits[i + c] = std::uint8_t(palette.bits[i + c] / 64 * 64);
    Raster grey = photo;
    for (std::size_t i = 0; i < grey.bits.size(); i += 4) grey.bits[i + 1] = grey.bits[i + 2] = grey.bits[i];
    Raster keyed = photo;
    // Clears a block 23 pixels wide and 15 high, alpha included, so the picture has pixels for a
    // colour key to stand for.
    for (int y = 5; y < 20; ++y)
        for (int x = 7; x < 30; ++x) std::memset(keyed.row(y) + 4 * x, 0, 4);
    keyed.alpha = AlphaKind::Simple;
    const Raster rgba = testing::photo_like(83, 47, true);
    struct Case {
        const char* what;
        const Raster* picture;
        AlphaKind kind;
        std::uint64_t hashes[7];  // filter choices 0 to 6
    };
    // Equal hashes within a row are intended. Choice 0 gives the same file as choice 1 for palette
    // and grey, and the same as choice 5 for the RGB and RGBA pictures, so a changed default would
    // show in the first column alone.
    const Case cases[] = {
        {"palette", &palette, AlphaKind::None, {0x1d42fb467d88f77bull, 0x1d42fb467d88f77bull, 0xd43611159280d1bdull, 0xa6abe37c19fb888bull, 0xdd2791befcd73747ull, 0x94b6c4fa5a6e86fcull, 0xa3b01db634aaf46aull}},
        {"grey", &grey, AlphaKind::None, {0xaf5a648c175955c0ull, 0xaf5a648c175955c0ull, 0xdc12f0b6818c09f6ull, 0xc8c564acdb01ea7eull, 0xe3e94ca83b8b65edull, 0x332e5ef6cecab676ull, 0x1b994c1d3ec13cddull}},
        {"RGB", &photo, AlphaKind::None, {0xbc0b09dfb0e498d1ull, 0xe24ea271cd4153bfull, 0x1c06a48484a8ea3full, 0x878dfbf81aec8f76ull, 0xaf60465f734634e2ull, 0xbc0b09dfb0e498d1ull, 0xc4a4be8d6ae2fa37ull}},
        {"RGB with a key", &keyed, AlphaKind::Simple, {0x729ba7f0d1948e35ull, 0x52f677e85f64eda9ull, 0x8a01872287aca09full, 0x917666b4faf140e4ull, 0x336247259531f692ull, 0x729ba7f0d1948e35ull, 0x442f7e68500935c9ull}},
        {"RGBA", &rgba, AlphaKind::Complex, {0x48c47dde3792a6c9ull, 0xe127c864d2a806e5ull, 0x1b5f6ddfc6cbae35ull, 0xf9b06005c3eb859ull, 0x94e7723280510c9bull, 0x48c47dde3792a6c9ull, 0xc0af386183433fd6ull}},
    };
    for (const Case& c : cases)
        for (int filter = 0; filter <= 6; ++filter) {
            png::Properties props;
            props.SetProperty(png::property::FilterMethod, vb::Variant(filter), {});
            RasterView view = view_of(*c.picture);
            view.alpha = c.kind;
            const auto bytes = png::write(view, &props);
            // On a mismatch the new hash is printed in the form of the table's literals, along
            // with the picture and the filter.
            EXPECT_EQ(testing::hash_of(bytes), c.hashes[filter])
                << c.what << " filter " << filter << ": 0x" << std::hex << testing::hash_of(bytes) << "ull";
        }
}

TEST(PngWriter, RowsCompressedABandAtATimeMakeTheStreamOfTheWholeScanlineBuffer) {
    // Pictures of many bands (wide rows, and a tall one-pixel column) in each colour type:
    // the IDAT data is zlib's level 9 stream of all the filtered rows in one piece.
    const Raster rgb = testing::photo_like(700, 61);
    const Raster rgba = testing::photo_like(700, 61, true);
    Raster palette = rgb;
    for (std::size_t i = 0; i < palette.bits.size(); i += 4)
        for (int c = 0; c < 3; ++c) palette.bits[i + c] = std::uint8_t(palette.bits[i + c] / 64 * 64);
    // A grey row one pixel wide is 2 bytes, filter type and sample, so this column makes 80000
    // bytes out of very short rows. An RGB row of 700 pixels has 2101.
    Raster column = testing::photo_like(1, 40000);
    for (std::size_t i = 0; i < column.bits.size(); i += 4) column.bits[i + 1] = column.bits[i + 2] = column.bits[i];
    column.alpha = AlphaKind::None;
    struct Case {
        const char* what;
        const Raster* picture;
        AlphaKind kind;
        int colour_type;
    };
    const Case cases[] = {{"RGB", &rgb, AlphaKind::None, 2},
                          {"RGBA", &rgba, AlphaKind::Complex, 6},
                          {"palette", &palette, AlphaKind::None, 3},
                          {"grey column", &column, AlphaKind::None, 0}};
    for (const Case& c : cases) {
        RasterView view = view_of(*c.picture);
        view.alpha = c.kind;
        // Repeats the analysis that write makes for itself, so that filter_rows below can supply
        // the rows its stream should hold.
        const png::Analysis a = png::analyze(view, c.kind);
        ASSERT_EQ(a.colour_type, c.colour_type) << c.what;
        // Choice 5, and 6 where it picks such a filter, predict from the row above. They would go
        // wrong at the first row of a band if the last row of the band before were lost.
        for (int filter : {0, 2, 5, 6}) {
            SCOPED_TRACE(std::string(c.what) + " filter " + std::to_string(filter));
            png::Properties props;
            props.SetProperty(png::property::FilterMethod, vb::Variant(filter), {});
            const auto cs = chunks_of(png::write(view, &props));
            // Only the first IDAT is looked at, so data split over several chunks would fail the
            // comparison.
            const Chunk* idat = find(cs, "IDAT");
            ASSERT_NE(idat, nullptr);
            const auto rows = png::filter_rows(a, view.width, view.height, filter);
            // length goes in as the room available, the worst case for this input, and comes back
            // as the bytes really written, hence the resize before comparing. The level has to be
            // 9 as in the writer, or the streams would differ.
            uLongf length = compressBound(uLong(rows.size()));
            std::vector<std::uint8_t> whole(length);
            ASSERT_EQ(::compress2(whole.data(), &length, rows.data(), uLong(rows.size()), 9), Z_OK);
            whole.resize(length);
            EXPECT_TRUE(idat->data == whole);
        }
    }
}

TEST(PngProperties, TextAndKeywordRules) {
    EXPECT_EQ(png::SanitizeText("a\r\nb"), "a\nb");
    EXPECT_EQ(png::SanitizeText("a\rb"), "a\nb");
    EXPECT_EQ(png::SanitizeText("a\tb"), "a\tb");
    // The literal is split because b is a hex digit: written in one piece, \x07b would be the
    // single character 0x7B.
    EXPECT_EQ(png::SanitizeText("a\x07" "b"), "");
    EXPECT_EQ(png::SanitizeText(std::string(40000, 'x')).size(), 32700u);
    EXPECT_EQ(png::SanitizeKeyword("  one   two  "), "one two");
    EXPECT_EQ(png::SanitizeKeyword(std::string(80, 'k')).size(), 79u);
    EXPECT_EQ(png::SanitizeKeyword("bad\x7f"), "");
    // These bytes are valid UTF-8, but the character lies outside Latin-1, and one such character
    // empties the whole keyword.
    EXPECT_EQ(png::SanitizeKeyword("bad\xE2\x80\x9A"), "");  // Windows-1252 code 130
    // The two bytes are one character, code 0xE9 in Latin-1, so the keyword is kept and remains
    // UTF-8.
    EXPECT_EQ(png::SanitizeKeyword("caf\xC3\xA9"), "caf\xC3\xA9");
    // No-break spaces count as spaces for trimming and collapsing.
    EXPECT_EQ(png::SanitizeKeyword("\xC2\xA0" "Camera"), "Camera");
    EXPECT_EQ(png::SanitizeKeyword("Camera\xC2\xA0"), "Camera");
    // No-break spaces have to become ordinary ones before trimming and collapsing. Here each run
    // mixes both kinds.
    EXPECT_EQ(png::SanitizeKeyword(" \xC2\xA0 one\xC2\xA0 two\xC2\xA0"), "one two");
}

TEST(PngProperties, SetRemoveGet) {
    png::Properties p;
    using namespace png::property;
    // 3 is Title and Author together. An id must be exactly one property, although the ids are bit
    // flags.
    EXPECT_FALSE(p.SetProperty(3, vb::Variant("x"), {}));
    EXPECT_FALSE(p.SetProperty(Title, vb::Variant::null(), {}));
    // Unset reads as -1, since 0 would be the valid colour black.
    EXPECT_EQ(p.GetProperty(DefaultBkgColor, {}).to_int32(), -1);
    ASSERT_TRUE(p.SetProperty(DefaultBkgColor, vb::Variant(std::int32_t(0x8000000F)), {}));
    // The top byte is dropped and the rest kept as a plain colour. It is not looked up as a system
    // colour.
    EXPECT_EQ(p.GetProperty(DefaultBkgColor, {}).to_int32(), 0x0F);
    ASSERT_TRUE(p.SetProperty(FilterMethod, vb::Variant(5), {}));
    ASSERT_TRUE(p.RemoveProperty(FilterMethod, {}));
    // Removal puts the filter back to 0, the default choice. Removing it again reports false
    // because nothing is set any more.
    EXPECT_EQ(p.GetProperty(FilterMethod, {}).to_int32(), 0);
    EXPECT_FALSE(p.RemoveProperty(FilterMethod, {}));
    EXPECT_FALSE(p.SetProperty(DateTimeModified, vb::Variant("no date at all"), {}));

    // Standard keywords through Miscellaneous; custom keywords by case.
    ASSERT_TRUE(p.SetProperty(Miscellaneous, vb::Variant("T"), "title"));
    EXPECT_TRUE(p.has(Title));
    EXPECT_FALSE(p.has(Miscellaneous));
    // Title is set at this point, yet the call fails while the custom list is empty. The same call
    // succeeds below, once the Camera entry exists.
    EXPECT_FALSE(p.RemoveProperty(Miscellaneous, "Title"));  // no custom entry yet
    ASSERT_TRUE(p.SetProperty(Miscellaneous, vb::Variant("one"), "Camera"));
    // Replaces the text of the Camera entry, which differs only in case, instead of adding a
    // second one.
    ASSERT_TRUE(p.SetProperty(Miscellaneous, vb::Variant("two"), "CAMERA"));
    ASSERT_EQ(p.custom().size(), 1u);
    EXPECT_EQ(p.GetProperty(Miscellaneous, "camera").to_string(), "two");
    ASSERT_TRUE(p.RemoveProperty(Miscellaneous, "Title"));
    EXPECT_FALSE(p.has(Title));
    // Removing finds the entry as setting and getting do, whatever the case.
    ASSERT_TRUE(p.RemoveProperty(Miscellaneous, "camera"));
    // The flag goes out with the last custom entry.
    EXPECT_FALSE(p.has(Miscellaneous));
    EXPECT_FALSE(p.RemoveProperty(Miscellaneous, "CAMERA"));
    EXPECT_EQ(p.GetProperty(Miscellaneous, "CAMERA").to_string(), "");
    ASSERT_TRUE(p.SetProperty(Miscellaneous, vb::Variant("s"), "SOURCE"));
    EXPECT_TRUE(p.has(Source));
}

TEST(PngProperties, ChunksWrittenFromTheStore) {
    using namespace png::property;
    png::Properties p;
    // The control character empties the text, but the chunk is still written, with the keyword and
    // its zero byte alone.
    p.SetProperty(Title, vb::Variant("a\x07" "b"), {});
    p.SetProperty(Comment, vb::Variant("hello"), {});
    p.SetProperty(DateTimeModified, vb::Variant(vb::make_date({2011, 3, 5, 14, 7, 9})), {});
    // 1025 characters are compressed into zTXt, while 1024 still go out as plain tEXt. The two
    // entries sit on either side of that limit.
    p.SetProperty(Miscellaneous, vb::Variant(std::string(1025, 'z')), "Long");
    p.SetProperty(Miscellaneous, vb::Variant(std::string(1024, 'z')), "Short");
    const Raster img = cells(2, 1, {{1, 1, 1, 255}, {2, 2, 2, 255}});
    auto cs = chunks_of(png::write(view_of(img), &p));
    std::vector<std::string> order;
    for (const auto& c : cs) order.push_back(c.type);
    // Title comes before the image data. The time, the comment and the custom entries follow it,
    // the latter in the order they were set.
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "tIME", "tEXt", "zTXt", "tEXt", "IEND"}));
    EXPECT_EQ(cs[1].data, (std::vector<std::uint8_t>{'T', 'i', 't', 'l', 'e', 0}));
    // The year takes two bytes, high byte first: 0x07DB is 2011. Month, day, hour, minute and
    // second follow with one byte each.
    EXPECT_EQ(find(cs, "tIME")->data, (std::vector<std::uint8_t>{0x07, 0xDB, 0x03, 0x05, 0x0E, 0x07, 0x09}));
    // The explicit count of 5 keeps the zero byte that ends the keyword. Without it the string
    // would stop at Long.
    EXPECT_EQ(std::string(cs[5].data.begin(), cs[5].data.begin() + 5), std::string("Long\0", 5));

    // Background: an entry of the palette, a new entry, or no place in a full palette.
    png::Properties bg;
    bg.SetProperty(DefaultBkgColor, vb::Variant(0x010203), {});  // red 3, green 2, blue 1
    Raster pal = cells(2, 1, {{9, 9, 8, 255}, {1, 2, 3, 255}});
    cs = chunks_of(png::write(view_of(pal), &bg));
    EXPECT_EQ(find(cs, "PLTE")->data.size(), 6u);
    // For a palette picture bKGD holds an entry number. The matching colour is the second pixel
    // but entry 0, so entries do not follow the order of the pixels.
    EXPECT_EQ(find(cs, "bKGD")->data, (std::vector<std::uint8_t>{0}));
    bg.SetProperty(DefaultBkgColor, vb::Variant(0x00FF00), {});
    cs = chunks_of(png::write(view_of(pal), &bg));
    // Green is not in the picture, so it is added as a third entry, number 2, and PLTE grows from
    // 6 to 9 bytes.
    EXPECT_EQ(find(cs, "PLTE")->data.size(), 9u);
    EXPECT_EQ(find(cs, "bKGD")->data, (std::vector<std::uint8_t>{2}));
    std::vector<std::array<std::uint8_t, 4>> full;
    // Green is always 0 here, so the background is not among the 256 entries and none can be
    // added. bKGD is then left out and the picture is written all the same.
    for (int i = 0; i < 256; ++i) full.push_back({std::uint8_t(i), 0, 50, 255});
    cs = chunks_of(png::write(view_of(cells(256, 1, full)), &bg));
    EXPECT_EQ(find(cs, "bKGD"), nullptr);
    EXPECT_NE(find(cs, "IDAT"), nullptr);
}

TEST(PngWriter, TheImageObjectsWriter) {
    c32bppDIB image;
    cPNGwriter writer;
    std::vector<std::uint8_t> out = {9, 9};
    // An image that was never initialised is refused.
    EXPECT_FALSE(writer.WritePNG(image, "", out));
    const Raster src = testing::photo_like(20, 10);
    ASSERT_TRUE(image.InitializeDIB(20, 10));
    // Copies the block whole, which needs both pictures to have the same size and row layout.
    std::memcpy(image.BitsPointer(), src.bits.data(), src.bits.size());
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    writer.SetProperty(png::property::Author, vb::Variant("Fintaro"));
    // With an empty file name the bytes go to the array only. With a name, as below, the file and
    // the array receive the same bytes.
    ASSERT_TRUE(writer.WritePNG(image, "", out));
    EXPECT_EQ(out[1], 'P');
    testing::TempFolder dir;
    ASSERT_TRUE(writer.WritePNG(image, dir.file("x.png"), out));
    EXPECT_EQ(testing::read_file(dir.file("x.png")), out);
    ScopedZlibSwitches off;
    zlib_switches().library_present = false;
    EXPECT_FALSE(writer.WritePNG(image, dir.file("y.png"), out));
    // A failed write must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("y.png")));
}

}  // namespace
}  // namespace pelisk
