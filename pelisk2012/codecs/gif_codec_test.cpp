#include "pelisk2012/codecs/gif_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include <gif_lib.h>

#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "pelisk2012/codecs/octree.h"
#include "platform/base/allocation_probe_testing.h"

namespace pelisk {
namespace {

using testing::Rgba;

const std::uint8_t* px(const Raster& r, int x, int y_from_top) { return r.row(r.height - 1 - y_from_top) + 4 * x; }

// A minimal GIF of one frame, built by hand: global table of 4 colours, optional GCE, the
// frame of `w` x `h` with the given indexes.
std::vector<std::uint8_t> tiny_gif(int w, int h, const std::vector<std::uint8_t>& indexes, int transparent = -1,
                                   const char* signature = "GIF89a", bool local_table = false) {
    std::vector<std::uint8_t> g(signature, signature + 6);
    put16(g, std::uint32_t(w));
    put16(g, std::uint32_t(h));
    const std::uint8_t table[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    g.push_back(local_table ? 0x00 : 0x81);
    g.push_back(0);
    g.push_back(0);
    if (!local_table) g.insert(g.end(), table, table + 12);
    const std::uint8_t app[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    g.insert(g.end(), app, app + sizeof app);
    const std::uint8_t comment[] = {0x21, 0xFE, 3, 'h', 'e', 'y', 0};
    g.insert(g.end(), comment, comment + sizeof comment);
    if (transparent >= 0) {
        const std::uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(transparent), 0};
        g.insert(g.end(), gce, gce + 8);
    }
    g.push_back(0x2C);
    put16(g, 10);
    put16(g, 20);
    put16(g, std::uint32_t(w));
    put16(g, std::uint32_t(h));
    g.push_back(local_table ? 0x81 : 0x00);
    if (local_table) g.insert(g.end(), table, table + 12);
    g.push_back(2);
    const auto lzw = gif::lzw_encode(indexes, 2);
    g.insert(g.end(), lzw.begin(), lzw.end());
    g.push_back(0x3B);
    return g;
}

TEST(GifLzw, EncodeDecodeRoundTripIncludingTableResets) {
    std::mt19937 rng(7);
    for (int b : {2, 3, 4, 8}) {
        for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(300), std::size_t(70000)}) {
            SCOPED_TRACE(std::to_string(b) + " bits, " + std::to_string(n) + " pixels");
            std::vector<std::uint8_t> in(n);
            // Runs and noise, so that the string table fills and is cleared.
            for (std::size_t i = 0; i < n; ++i) in[i] = std::uint8_t(i % 97 < 50 ? (i / 7) % (1 << b) : rng() % (1 << b));
            const auto data = gif::lzw_encode(in, b);
            // The sub-blocks hold 254 bytes each, only the last fewer; its size byte matches.
            std::vector<std::uint8_t> raw;
            std::size_t p = 0;
            while (data[p] != 0) {
                const std::size_t size = data[p];
                if (data[p + size + 1] != 0) {
                    EXPECT_EQ(size, 254u);
                }
                raw.insert(raw.end(), data.begin() + std::ptrdiff_t(p + 1), data.begin() + std::ptrdiff_t(p + 1 + size));
                p += size + 1;
            }
            EXPECT_EQ(p + 1, data.size());
            std::vector<std::uint8_t> back(n, 0xEE);
            ASSERT_TRUE(gif::lzw_decode(raw, b, back.data(), n));
            ASSERT_EQ(back, in);
        }
    }
}

TEST(GifLzw, OneByOneAndFirstCode) {
    // A single pixel: clear (4), the index, end (5); 3 bits each.
    const std::uint8_t one[] = {1};
    const auto data = gif::lzw_encode(one, 2);
    ASSERT_EQ(data.size(), 4u);  // size byte, 2 data bytes, terminator
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[1] & 7, 4);
    EXPECT_EQ((data[1] >> 3) & 7, 1);
    EXPECT_EQ(((data[1] >> 6) | (data[2] << 2)) & 7, 5);
    // Garbage codes are refused, not followed.
    const std::uint8_t bad[] = {0xFF, 0xFF};
    std::uint8_t out[4] = {};
    EXPECT_FALSE(gif::lzw_decode(bad, 2, out, 4));
}

TEST(GifLzw, RowOrderOfInterlacedAndPlainImages) {
    EXPECT_EQ(gif::row_order(10, true), (std::vector<std::int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    EXPECT_EQ(gif::row_order(3, false), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(gif::row_order(1, true), (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(gif::row_order(0, true).empty());
    // Every row exactly once, whatever the height.
    for (int h = 1; h < 40; ++h) {
        auto rows = gif::row_order(h, true);
        std::sort(rows.begin(), rows.end());
        for (int y = 0; y < h; ++y) EXPECT_EQ(rows[std::size_t(y)], y);
    }
}

TEST(GifLzw, EightBitCodesOfOnePixel) {
    // Clear 256, the index 5, end 257: three 9-bit codes, least significant bit first, in
    // one sub-block of four data bytes.
    const std::uint8_t one[] = {5};
    const auto data = gif::lzw_encode(one, 8);
    const std::vector<std::uint8_t> expected = {4, 0x00, 0x0B, 0x04, 0x04, 0};
    EXPECT_EQ(data, expected);
    std::uint8_t out = 0;
    EXPECT_TRUE(gif::lzw_decode(std::span(data).subspan(1, 4), 8, &out, 1));
    EXPECT_EQ(out, 5);
}

TEST(GifReader, FramesTransparencyAndTables) {
    Raster r;
    // Offset frame, application and comment extensions, mixed-case signature.
    auto g = tiny_gif(3, 2, {0, 1, 2, 3, 2, 1}, -1, "gIf89A");
    ASSERT_EQ(gif::read(g, r), gif::ReadResult::Loaded);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(r.format, image_format::GIF);
    EXPECT_EQ(r.alpha, AlphaKind::None);
    const std::uint8_t red[] = {0, 0, 255, 255}, grey[] = {9, 9, 9, 255}, clear[] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), red, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 0, 1), grey, 4));

    // Transparent index 1; a local table and no global one; GIF87a.
    g = tiny_gif(3, 2, {0, 1, 2, 3, 2, 1}, 1, "GIF87a", true);
    ASSERT_EQ(gif::read(g, r), gif::ReadResult::Loaded);
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    EXPECT_EQ(0, std::memcmp(px(r, 1, 0), clear, 4));
    EXPECT_EQ(0, std::memcmp(px(r, 0, 0), red, 4));
    // A transparent index that no pixel can carry: opaque pixels, still Alpha Simple.
    g = tiny_gif(2, 1, {0, 3}, 255);
    ASSERT_EQ(gif::read(g, r), gif::ReadResult::Loaded);
    EXPECT_EQ(r.alpha, AlphaKind::Simple);
    EXPECT_EQ(px(r, 1, 0)[3], 255);

    // Not ours: other signature, trailer before any image, no colour table at all.
    g = tiny_gif(2, 1, {0, 3});
    g[3] = '9';
    g[4] = '0';
    EXPECT_EQ(gif::read(g, r), gif::ReadResult::NotGif);
    std::vector<std::uint8_t> trailer_only(g.begin(), g.begin() + 25);
    trailer_only[3] = '8';
    trailer_only[4] = '9';
    trailer_only.push_back(0x3B);
    EXPECT_EQ(gif::read(trailer_only, r), gif::ReadResult::NotGif);
    auto no_table = tiny_gif(2, 1, {0, 3});
    no_table[10] = 0;
    no_table.erase(no_table.begin() + 13, no_table.begin() + 25);
    EXPECT_EQ(gif::read(no_table, r), gif::ReadResult::NotGif);

    // Cut off inside the image data: damaged, no image.
    g = tiny_gif(40, 40, std::vector<std::uint8_t>(1600, 1));
    for (std::size_t cut : {g.size() - 4, std::size_t(70), std::size_t(14)}) {
        EXPECT_EQ(gif::read(std::span(g).first(cut), r), gif::ReadResult::Damaged) << cut;
        EXPECT_TRUE(r.empty());
    }
}

// A GIF of one frame of w x h with a two-entry global table, LZW minimum code size 2 and
// the given data sub-blocks (their terminator included).
std::vector<std::uint8_t> frame_with_data(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& blocks) {
    std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    put16(g, w);
    put16(g, h);
    g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
    put32(g, 0);
    put16(g, w);
    put16(g, h);
    g.push_back(0);
    g.push_back(2);
    g.insert(g.end(), blocks.begin(), blocks.end());
    g.push_back(0x3B);
    return g;
}

TEST(GifLzw, PixelBoundHoldsForTheDensestData) {
    // One index repeated is what LZW packs tightest: the n-th code after a clear stands for
    // n pixels. The bound from the data's size must still cover every pixel.
    for (int b : {2, 8}) {
        for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(1000), std::size_t(100000), std::size_t(3000000)}) {
            const auto data = gif::lzw_encode(std::vector<std::uint8_t>(n, 1), b);
            std::size_t raw = 0;
            for (std::size_t p = 0; data[p] != 0; p += data[p] + 1) raw += data[p];
            EXPECT_GE(gif::lzw_pixel_bound(raw, b), n) << b << " bits, " << n << " pixels";
        }
    }
    EXPECT_EQ(gif::lzw_pixel_bound(0, 2), 0u);
}

TEST(GifReader, AFrameLargerThanItsDataCanFillIsDamagedAndNotAllocated) {
    Raster r;
    const auto few_codes = gif::lzw_encode(std::vector<std::uint8_t>(100, 1), 2);
    const struct {
        const char* name;
        std::vector<std::uint8_t> blocks;
    } cases[] = {
        {"no pixel data", {0}},
        {"clear and end code only", gif::lzw_encode({}, 2)},
        {"a hundred pixels of data", few_codes},
    };
    for (const auto& c : cases) {
        vb::testing::AllocationProbe probe;
        EXPECT_EQ(gif::read(frame_with_data(11000, 11000, c.blocks), r), gif::ReadResult::Damaged) << c.name;
        EXPECT_TRUE(r.empty());
        EXPECT_LT(probe.largest(), std::size_t(1) << 20) << c.name;
    }
    // The same data for a frame it can fill loads; so does a large frame of one colour,
    // the most tightly packed data there is.
    ASSERT_EQ(gif::read(frame_with_data(10, 10, few_codes), r), gif::ReadResult::Loaded);
    EXPECT_EQ(px(r, 9, 9)[0], 255);
    ASSERT_EQ(gif::read(frame_with_data(1500, 1500, gif::lzw_encode(std::vector<std::uint8_t>(1500 * 1500, 1), 2)), r),
              gif::ReadResult::Loaded);
    EXPECT_EQ(px(r, 1499, 1499)[0], 255);
}

TEST(GifReader, ReadsFilesWrittenByImageMagick) {
    if (!testing::have_magick()) GTEST_SKIP() << "ImageMagick is not installed";
    testing::TempFolder dir;
    const std::string src = dir.file("src.png");
    ASSERT_TRUE(testing::run("convert -size 45x27 gradient:orange-purple -alpha set -fill none -draw 'color 3,3 point' "
                             "-fill '#00000000' -draw 'rectangle 10,10 20,15' " + src));
    const std::string opaque = dir.file("opaque.png");
    ASSERT_TRUE(testing::run("convert -size 45x27 gradient:orange-purple " + opaque));
    struct Case {
        const char* name;
        std::string command;
    };
    const Case cases[] = {
        {"GIF89a transparent", "convert " + src + " GIF:"},
        {"GIF87a opaque", "convert " + opaque + " GIF87:"},
        {"interlaced transparent", "convert " + src + " -interlace GIF GIF:"},
        {"interlaced 16 colours", "convert " + opaque + " -colors 16 -interlace GIF GIF:"},
        {"animation, offset frame first", "convert -dispose none -delay 10 " + opaque + " -page +5+7 " + src + " -page +0+0 " + opaque + " GIF:"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("f" + std::to_string(n++) + ".gif");
        ASSERT_TRUE(testing::run(c.command + file));
        Raster r;
        ASSERT_EQ(gif::read(testing::read_file(file), r), gif::ReadResult::Loaded);
        EXPECT_EQ(testing::max_visible_difference(testing::to_rgba(r), testing::magick_decode(file + "[0]")), 0);
    }
}

Raster from_cells(int w, int h, const std::vector<std::array<std::uint8_t, 4>>& bgra_top_down) {
    Raster r;
    r.allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::memcpy(r.row(h - 1 - y) + 4 * x, bgra_top_down[std::size_t(y * w + x)].data(), 4);
    return r;
}

TEST(GifWriter, TwoColoursLayout) {
    Raster img = from_cells(2, 1, {{0, 0, 255, 255}, {255, 0, 0, 255}});
    bool reduce = true;
    const auto g = gif::write(view_of(img), reduce, 128);
    EXPECT_FALSE(reduce);
    ASSERT_GT(g.size(), 13u + 12 + 10);
    EXPECT_EQ(std::string(g.begin(), g.begin() + 6), "GIF89a");
    EXPECT_EQ(g[10], 0x81);
    // Sorted RGB values (red low): red 0x0000FF before blue 0xFF0000; then two zero entries.
    const std::vector<std::uint8_t> table(g.begin() + 13, g.begin() + 25);
    EXPECT_EQ(table, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g[25], 0x2C);  // no graphic control extension
    EXPECT_EQ(g[34], 0);
    EXPECT_EQ(g[35], 2);
    EXPECT_EQ(g[37] & 7, 4);  // the clear code first, 3 bits
    EXPECT_EQ(g.back(), 0x3B);
    EXPECT_EQ(g[g.size() - 2], 0);
}

TEST(GifWriter, SizesBeyondSixteenBitsHaveNoGifForm) {
    // The descriptors hold 16-bit sizes: 65535 is written, one more is refused rather than
    // cut to its low 16 bits.
    const std::vector<std::uint8_t> pixels(std::size_t(65536) * 4, 255);
    bool reduce = false;
    for (const auto& [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        const RasterView v{w, h, pixels.data(), w * 4, AlphaKind::None};
        EXPECT_TRUE(gif::write(v, reduce, 128).empty()) << w << " x " << h;
    }
    const RasterView widest{65535, 1, pixels.data(), 65535 * 4, AlphaKind::None};
    const auto bytes = gif::write(widest, reduce, 128);
    ASSERT_FALSE(bytes.empty());
    Raster r;
    ASSERT_EQ(gif::read(bytes, r), gif::ReadResult::Loaded);
    EXPECT_EQ(r.width, 65535);
}

TEST(GifWriter, PaletteChoice) {
    auto colours = [](int n, bool with_transparent) {
        Raster r;
        r.allocate(n + (with_transparent ? 1 : 0), 1);
        for (int i = 0; i < n; ++i) {
            std::uint8_t* p = r.row(0) + 4 * i;
            p[0] = std::uint8_t(i);
            p[1] = std::uint8_t(i >> 8);
            p[2] = 7;
            p[3] = 255;
        }
        return r;
    };
    bool reduce = true;
    auto g = gif::write(view_of(colours(256, false)), reduce, 128);
    EXPECT_FALSE(reduce);
    EXPECT_EQ(g[10], 0x87);
    reduce = true;
    g = gif::write(view_of(colours(257, false)), reduce, 128);
    EXPECT_TRUE(reduce);  // through the octree
    reduce = false;
    g = gif::write(view_of(colours(257, false)), reduce, 128);
    EXPECT_TRUE(reduce);
    // Fixed palette: the cube then the greys.
    EXPECT_EQ((std::vector<std::uint8_t>(g.begin() + 13 + 3 * 215, g.begin() + 13 + 3 * 217)),
              (std::vector<std::uint8_t>{255, 255, 255, 8, 8, 8}));
    // 255 colours and transparent pixels: exact, 256 entries, the last white and transparent.
    reduce = true;
    g = gif::write(view_of(colours(255, true)), reduce, 128);
    EXPECT_FALSE(reduce);
    EXPECT_EQ(g[10], 0x87);
    const std::size_t gce = 13 + 768;
    EXPECT_EQ((std::vector<std::uint8_t>(g.begin() + gce - 3, g.begin() + gce)), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(g[gce], 0x21);
    EXPECT_EQ(g[gce + 1], 0xF9);
    EXPECT_EQ(g[gce + 3], 1);
    EXPECT_EQ(g[gce + 6], 255);
    reduce = true;
    g = gif::write(view_of(colours(256, true)), reduce, 128);
    EXPECT_TRUE(reduce);
}

TEST(GifWriter, EachPaletteWayWritesTheSameBytesAsBefore) {
    // The files of each way to a palette, pinned by a hash of their bytes: the colour lookup
    // is a matter of speed and must not change a byte.
    const auto levels = [](Raster r, int step) {
        for (std::size_t i = 0; i < r.bits.size(); i += 4)
            for (int c = 0; c < 3; ++c) r.bits[i + c] = std::uint8_t(r.bits[i + c] / step * step);
        return r;
    };
    const auto with_hole = [](Raster r) {
        for (int y = 10; y < 30; ++y)
            for (int x = 20; x < 45; ++x) std::memset(r.row(y) + 4 * x, 0, 4);
        return r;
    };
    struct Case {
        const char* what;
        Raster picture;
        bool reduce;
        std::uint8_t threshold;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"exact palette", levels(testing::photo_like(97, 61), 51), true, 128, 0x538e4fd66ce22743ull},
        {"exact palette, transparent hole", with_hole(levels(testing::photo_like(97, 61), 51)), false, 128, 0x9ecb1cdc3cecf014ull},
        {"octree", testing::photo_like(97, 61), true, 128, 0xf09c4233f8d60116ull},
        {"fixed palette", testing::photo_like(97, 61), false, 128, 0x119a06ad325a11afull},
        {"octree, partial alpha", testing::photo_like(97, 61, true), true, 100, 0xeb91ef2123d4bceaull},
        {"fixed palette, transparent hole", with_hole(testing::photo_like(97, 61)), false, 128, 0x2697241b2da5bc35ull},
    };
    for (const Case& c : cases) {
        bool reduce = c.reduce;
        const auto bytes = gif::write(view_of(c.picture), reduce, c.threshold);
        EXPECT_EQ(testing::hash_of(bytes), c.hash) << c.what << ": 0x" << std::hex << testing::hash_of(bytes) << "ull";
    }
}

TEST(GifWriter, AlphaThresholdAndFullyTransparentPictures) {
    // Alpha 127 below a threshold of 128 is transparent; 128 is opaque, un-premultiplied.
    Raster img = from_cells(2, 1, {{10, 10, 10, 127}, {64, 64, 64, 128}});
    bool reduce = true;
    auto g = gif::write(view_of(img), reduce, 128);
    Raster back;
    ASSERT_EQ(gif::read(g, back), gif::ReadResult::Loaded);
    const std::uint8_t clear[] = {0, 0, 0, 0}, grey[] = {127, 127, 127, 255};
    EXPECT_EQ(0, std::memcmp(px(back, 0, 0), clear, 4));
    EXPECT_EQ(0, std::memcmp(px(back, 1, 0), grey, 4));
    // Nothing visible at all: a fully transparent GIF rather than a failure.
    Raster none;
    none.allocate(3, 2);
    g = gif::write(view_of(none), reduce, 128);
    ASSERT_FALSE(g.empty());
    ASSERT_EQ(gif::read(g, back), gif::ReadResult::Loaded);
    EXPECT_EQ(back.bits, none.bits);
    EXPECT_EQ(back.alpha, AlphaKind::Simple);
}

// giflib as the independent decoder: straight RGBA rows from the top.
Rgba giflib_decode(const std::vector<std::uint8_t>& bytes) {
    struct Source {
        const std::vector<std::uint8_t>* data;
        std::size_t pos;
    } src{&bytes, 0};
    auto reader = [](GifFileType* f, GifByteType* buf, int n) -> int {
        auto* s = static_cast<Source*>(f->UserData);
        const int k = int(std::min<std::size_t>(std::size_t(n), s->data->size() - s->pos));
        std::memcpy(buf, s->data->data() + s->pos, std::size_t(k));
        s->pos += std::size_t(k);
        return k;
    };
    int error = 0;
    GifFileType* f = DGifOpen(&src, reader, &error);
    Rgba out;
    if (!f) return out;
    if (DGifSlurp(f) == GIF_OK && f->ImageCount > 0) {
        const SavedImage& im = f->SavedImages[0];
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : f->SColorMap;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(f, 0, &gcb);
        out.width = im.ImageDesc.Width;
        out.height = im.ImageDesc.Height;
        for (int i = 0; i < out.width * out.height; ++i) {
            const int idx = im.RasterBits[i];
            if (idx == gcb.TransparentColor) {
                out.px.insert(out.px.end(), {0, 0, 0, 0});
            } else {
                const GifColorType c = map->Colors[idx];
                out.px.insert(out.px.end(), {c.Red, c.Green, c.Blue, 255});
            }
        }
    }
    DGifCloseFile(f, &error);
    return out;
}

TEST(GifWriter, RoundTripsThroughOurReaderGiflibAndImageMagick) {
    Raster few = testing::photo_like(70, 50, true);
    for (std::size_t i = 0; i < few.bits.size(); i += 4) {
        few.bits[i + 3] = few.bits[i + 3] >= 128 ? 255 : 0;
        for (int c = 0; c < 3; ++c) few.bits[i + c] = few.bits[i + 3] ? std::uint8_t(few.bits[i + c] & 0xE0) : 0;
    }
    bool reduce = true;
    const auto g = gif::write(view_of(few), reduce, 128);
    EXPECT_FALSE(reduce);
    Raster back;
    ASSERT_EQ(gif::read(g, back), gif::ReadResult::Loaded);
    EXPECT_EQ(back.bits, few.bits);
    EXPECT_EQ(testing::max_visible_difference(giflib_decode(g), testing::to_rgba(few)), 0);
    if (testing::have_magick()) {
        testing::TempFolder dir;
        testing::write_file(dir.file("x.gif"), g);
        EXPECT_EQ(testing::max_visible_difference(testing::magick_decode(dir.file("x.gif")), testing::to_rgba(few)), 0);
    }
    // A photo through the octree: every decoder sees the same reduced picture.
    const Raster photo = testing::photo_like(300, 200);
    reduce = true;
    const auto p = gif::write(view_of(photo), reduce, 128);
    EXPECT_TRUE(reduce);
    ASSERT_EQ(gif::read(p, back), gif::ReadResult::Loaded);
    EXPECT_EQ(testing::max_difference(giflib_decode(p), testing::to_rgba(back)), 0);
    EXPECT_LE(testing::max_difference(testing::to_rgba(back), testing::to_rgba(photo)), 64);
}

TEST(Octree, MergesLeavesAndStaysWithinThePalette) {
    bool fits = false;
    const std::vector<std::int32_t> two = {0x000000, 0x010101, 0x010101};
    auto pal = quantize_octree(two, false, 6, fits);
    ASSERT_TRUE(fits);
    ASSERT_EQ(pal.size(), 1u);  // one level-6 box
    EXPECT_EQ(pal[0], 0x000000);  // (0 + 1 + 1) / 3 truncated
    // Red 128 goes to the lower half at the root, 129 to the upper one.
    Octree tree(1);
    tree.insert(128);
    tree.insert(129);
    EXPECT_EQ(tree.leaf_count(), 2);
    Octree same(1);
    same.insert(127);
    same.insert(128);
    EXPECT_EQ(same.leaf_count(), 1);

    std::vector<std::int32_t> many;
    for (int i = 0; i < 300; ++i) many.push_back(((i * 37) & 0xFF) | ((i * 91) & 0xFF) << 8 | ((i * 13) & 0xFF) << 16);
    pal = quantize_octree(many, false, 6, fits);
    EXPECT_TRUE(fits);
    EXPECT_LE(pal.size(), 256u);
    EXPECT_GT(pal.size(), 8u);
    many.push_back(-1);
    pal = quantize_octree(many, true, 6, fits);
    EXPECT_LE(pal.size(), 256u);
    EXPECT_EQ(pal.back(), 0);
}

}  // namespace
}  // namespace pelisk
