// The animated image's GIF block reader: signatures, the animation's box, graphic control
// extensions, loop blocks, odd block orders, truncated and damaged files.
#include "pelisk2012/imagecontrols/gif_frames.h"

#include <gtest/gtest.h>

#include "pelisk2012/imagecontrols/gif_builder_testing.h"

namespace pelisk::gifanim {
namespace {

using testing::build_gif;
using testing::FrameLayout;
using testing::GifLayout;
using testing::solid_frame;

// Takes the bytes by value, so a caller can edit its own copy and parse again. The result is
// ParseGif's own count of images, and the tests read 0 as a file refused.
std::int32_t parse(FrameStore& s, std::vector<std::uint8_t> bytes) {
    s.GifBytes = std::move(bytes);
    s.FillPow2();
    return s.ParseGif();
}

// The two entries take 6 bytes in the file, right after the 13 bytes of signature and screen
// descriptor. Tests that edit the bytes skip 13 + 6 to reach the first block, so another table
// size here would shift them.
GifLayout two_colour_layout() {
    GifLayout layout;
    layout.global_table = {0xFF0000, 0x00FF00};
    return layout;
}

TEST(GifReader, SignaturesInAnyLetterCaseAndOthersRefused) {
    GifLayout layout = two_colour_layout();
    layout.frames.push_back(solid_frame(0, 0, 4, 4, 1));
    const struct {
        const char* signature;
        std::int32_t frames;
    } cases[] = {{"GIF89a", 1}, {"GIF89A", 1}, {"gif87a", 1}, {"GiF87A", 1}, {"GIF88a", 0}, {"\x89PNG\r\n", 0}};
    for (const auto& c : cases) {
        layout.signature = c.signature;
        FrameStore s;
        EXPECT_EQ(parse(s, build_gif(layout)), c.frames) << c.signature;
    }
    FrameStore s;
    EXPECT_EQ(parse(s, {'G', 'I', 'F'}), 0) << "shorter than a signature";
}

TEST(GifReader, TheAnimationIsTheFramesBoxNotTheLogicalScreen) {
    GifLayout layout = two_colour_layout();
    layout.screen_width = layout.screen_height = 500;
    layout.frames.push_back(solid_frame(10, 10, 40, 30, 0));
    FrameStore s;
    ASSERT_EQ(parse(s, build_gif(layout)), 1);
    // The box runs from the origin to the frame's far edges: 10 + 40 = 50 across and 10 + 30 = 40
    // down. The frame keeps its own offset and size.
    EXPECT_EQ(s.GifInfo.Width, 50);
    EXPECT_EQ(s.GifInfo.Height, 40);
    EXPECT_EQ(s.frame(1).Left, 10);
    EXPECT_EQ(s.frame(1).Width, 40);
}

TEST(GifReader, GraphicControlExtensionsAndTheirDisposals) {
    GifLayout layout = two_colour_layout();
    FrameLayout a = solid_frame(0, 0, 2, 2, 0);
    a.control = true;
    a.disposal = 3;  // nothing kept yet to go back to
    a.delay = 7;
    FrameLayout b = solid_frame(0, 0, 2, 2, 1);
    b.control = true;
    // Disposals above 3 are expected to fold into range: 5 comes out as 1 and 7 as 3, what the low
    // two bits of each give.
    b.disposal = 5;
    b.transparent = 1;
    FrameLayout c = solid_frame(0, 0, 2, 2, 1);
    c.control = true;
    c.disposal = 7;
    FrameLayout d = solid_frame(0, 0, 2, 2, 1);  // no extension
    layout.frames = {a, b, c, d};
    FrameStore s;
    ASSERT_EQ(parse(s, build_gif(layout)), 4);
    // The file counts in hundredths of a second and the store in milliseconds, so 7 becomes 70.
    EXPECT_EQ(s.frame(1).Delay, 70);
    EXPECT_EQ(s.frame(1).Disposal, 0);
    EXPECT_EQ(s.frame(2).Disposal, 1);
    EXPECT_EQ(s.frame(2).HasTransparency, 1);
    EXPECT_EQ(s.frame(2).TransparentIndex, 1);
    EXPECT_EQ(s.frame(3).Disposal, 3);
    // An extension serves only the image after it: the disposal given for the third frame must not
    // carry over to this one, which has none.
    EXPECT_EQ(s.frame(4).Delay, 0);
    EXPECT_EQ(s.frame(4).Disposal, 0);
    EXPECT_EQ(s.frame(4).HasTransparency, 0);
    // StripX names the "!" of the extension, or the "," of an image without one.
    EXPECT_EQ(s.GifBytes[std::size_t(s.frame(2).StripX - 1)], 0x21);
    // StripX counts from 1, hence the - 1 to index the bytes. With no extension the strip begins
    // at the image's own separator, so it equals the block's Start.
    EXPECT_EQ(s.GifBytes[std::size_t(s.frame(4).StripX - 1)], 0x2C);
    EXPECT_EQ(s.frame(4).StripX, s.block(4).Start);
}

TEST(GifReader, LoopBlocks) {
    GifLayout layout = two_colour_layout();
    layout.frames.push_back(solid_frame(0, 0, 2, 2, 0));
    layout.loops = 0xFFFF;
    FrameStore s;
    ASSERT_EQ(parse(s, build_gif(layout)), 1);
    EXPECT_EQ(s.GifInfo.Loops, 65535) << "unsigned, never -1";

    // The identifier in small letters still counts; a sub-block of another size does not.
    auto bytes = build_gif(layout);
    const std::string id = "NETSCAPE2.0";
    auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    ASSERT_NE(at, bytes.end());
    // Only the eight letters of the name change; the "2.0" after them stays as it is.
    for (std::size_t i = 0; i < 8; ++i) at[std::ptrdiff_t(i)] = static_cast<std::uint8_t>(std::tolower(at[std::ptrdiff_t(i)]));
    FrameStore lower;
    // parse works on a copy here, so `bytes` and the iterator `at` stay valid for the edits below.
    ASSERT_EQ(parse(lower, bytes), 1);
    EXPECT_EQ(lower.GifInfo.Loops, 65535);
    // The 11 identifier bytes are at[0] to at[10], so at[11] is the size, at[12] the sub-block's
    // id, at[13] and at[14] the count, and at[15] the terminator. A zero put in before the
    // terminator becomes the fourth data byte, and the old terminator still ends the block.
    at[11] = 4;  // the sub-block's size byte
    // (the sub-block now claims one byte more; the walk still finds the image after it)
    bytes.insert(at + 15, 0x00);
    FrameStore other;
    ASSERT_EQ(parse(other, bytes), 1);
    EXPECT_EQ(other.GifInfo.Loops, 0);
}

TEST(GifReader, OddBlockOrdersAndStrayBytes) {
    GifLayout layout = two_colour_layout();
    FrameLayout f = solid_frame(0, 0, 2, 2, 1);
    f.control = true;
    f.delay = 2;
    layout.frames = {f};
    auto bytes = build_gif(layout);
    // A comment between the extension and its image, and a zero byte before the extension.
    const auto gce = std::find(bytes.begin() + 13 + 6, bytes.end(), 0x21) - bytes.begin();
    // Both places are kept as offsets, not iterators, because the inserts below may move the
    // vector's storage.
    const auto image = std::find(bytes.begin() + gce, bytes.end(), 0x2C) - bytes.begin();
    const std::uint8_t comment[] = {0x21, 0xFE, 2, 'o', 'k', 0};
    // The later place is filled first: inserting at `gce` before this would push the image one
    // byte past its stored offset.
    bytes.insert(bytes.begin() + image, comment, comment + sizeof comment);
    bytes.insert(bytes.begin() + gce, 0x00);
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});  // after the trailer
    FrameStore s;
    ASSERT_EQ(parse(s, bytes), 1);
    EXPECT_EQ(s.GifBytes[std::size_t(s.frame(1).StripX - 1)], 0x21) << "the extension stays the image's";
    EXPECT_EQ(s.frame(1).Delay, 20);

    // Without a trailer the end of the data ends the walk, and both images still count.
    layout.trailer = false;
    layout.frames = {solid_frame(0, 0, 2, 2, 0), solid_frame(0, 0, 2, 2, 1)};
    FrameStore no_trailer;
    EXPECT_EQ(parse(no_trailer, build_gif(layout)), 2);
}

TEST(GifReader, TruncatedFilesKeepTheImagesCompletedBeforeTheCut) {
    GifLayout layout = two_colour_layout();
    FrameLayout big = solid_frame(0, 0, 64, 64, 0);
    // Gives runs of three 0s and three 1s, so the image's data goes on well past the cut made
    // below.
    for (std::size_t i = 0; i < big.indexes.size(); ++i) big.indexes[i] = static_cast<std::uint8_t>((i * 7 / 3) & 1);
    layout.frames = {solid_frame(0, 0, 4, 4, 0), big};
    const auto full = build_gif(layout);
    // Find the second image's descriptor.
    std::size_t second = 0;
    // Counts 0x2C bytes rather than walking the blocks, so the first image must hold none but its
    // own separator. It is kept small and plain for that.
    for (std::size_t i = 13 + 6, seen = 0; i < full.size(); ++i)
        if (full[i] == 0x2C && ++seen == 2) {
            second = i;
            break;
        }
    ASSERT_GT(second, 0u);
    FrameStore in_data;
    // The 20 bytes kept are the 10 of the descriptor, the code size, a sub-block length and 8 of
    // data. An image whose data has begun is still counted.
    ASSERT_EQ(parse(in_data, {full.begin(), full.begin() + std::ptrdiff_t(second + 20)}), 2);
    EXPECT_GT(in_data.block(2).Start + in_data.block(2).Length - 1, in_data.size()) << "its block runs past the data";
    FrameStore in_descriptor;
    // Five bytes are only half a descriptor, so just the first image counts.
    EXPECT_EQ(parse(in_descriptor, {full.begin(), full.begin() + std::ptrdiff_t(second + 5)}), 1);
    FrameStore in_header;
    // One byte short of the 13 that come before any table or block.
    EXPECT_EQ(parse(in_header, {full.begin(), full.begin() + 12}), 0);
}

TEST(GifReader, ColourTablesAndImagesWithoutColours) {
    GifLayout layout = two_colour_layout();
    FrameLayout local = solid_frame(0, 0, 2, 2, 3);
    local.local_table = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    layout.frames = {solid_frame(0, 0, 2, 2, 0), local};
    FrameStore s;
    ASSERT_EQ(parse(s, build_gif(layout)), 2);
    EXPECT_EQ(s.frame(1).ColorTableIndex, 0);
    EXPECT_EQ(s.frame(2).ColorTableIndex, 1);
    // Element 256, past the 256 possible colours, holds how many entries the file gave. The global
    // table is number 0 here and the local one follows as 1.
    EXPECT_EQ(s.table(0)[256], 2);
    EXPECT_EQ(s.table(0)[0], 0xFF0000);
    EXPECT_EQ(s.table(1)[256], 4);
    EXPECT_EQ(s.table(1)[3], 0x0A0B0C);
    EXPECT_EQ(s.table(1)[4], 0) << "entries past the count stay 0";

    GifLayout bare;
    // `local` brings its own table, but `bare` has no global one for the second image to fall back
    // on.
    bare.frames = {local, solid_frame(0, 0, 2, 2, 0)};  // the second has no colours at all
    FrameStore fails;
    EXPECT_EQ(parse(fails, build_gif(bare)), 0) << "the whole file fails, even after a good image";
}

TEST(GifReader, SizesAreUnsignedSixteenBitValues) {
    GifLayout layout = two_colour_layout();
    FrameLayout wide;
    // Above 32767 on purpose: read as a signed 16-bit value, 40000 would come out as -25536.
    wide.width = 40000;
    wide.height = 1;
    wide.indexes.assign(40000, 1);
    layout.frames = {wide};
    FrameStore s;
    ASSERT_EQ(parse(s, build_gif(layout)), 1);
    EXPECT_EQ(s.frame(1).Width, 40000);
    EXPECT_EQ(s.GifInfo.Width, 40000);
}

TEST(GifReader, AnEmptyApplicationIdentifierEndsTheParseWithTheImagesSoFar) {
    GifLayout layout = two_colour_layout();
    layout.frames = {solid_frame(0, 0, 2, 2, 0)};
    auto bytes = build_gif(layout);
    bytes.pop_back();  // the trailer
    // An application extension whose identifier has size 0, followed by a terminator.
    bytes.insert(bytes.end(), {0x21, 0xFF, 0x00, 0x00});
    auto more = build_gif(layout);
    // Adds the second copy's blocks without its header and table. A walk that went on past the
    // empty identifier would count 2 images.
    bytes.insert(bytes.end(), more.begin() + 13 + 6, more.end());
    FrameStore s;
    EXPECT_EQ(parse(s, bytes), 1);
}

// The limit is the character's code, 255: "ÿ" is U+00FF and passes, "Ā" is U+0100 and does not.
// "€" is refused too, as U+20AC, though some single-byte code pages have it.
TEST(GifReader, NarrowNames) {
    EXPECT_TRUE(IsNarrowName(""));
    EXPECT_TRUE(IsNarrowName("C:/imagens/animação.gif"));
    EXPECT_TRUE(IsNarrowName("ÿ"));
    EXPECT_FALSE(IsNarrowName("ĀBC.gif"));
    EXPECT_FALSE(IsNarrowName("€.gif"));
}

}  // namespace
}  // namespace pelisk::gifanim
