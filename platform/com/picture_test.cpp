/*
 * Checks com::Picture from the outside: pictures are built from pixels or bytes, written out with
 * to_bytes() and read back, then compared by type, size, pixels and mask. Some inputs are byte
 * arrays laid out by hand, so these tests also pin the layout of the runtime's own picture record
 * and the reading of a bitmap file. The last tests fix which error number a caller sees for bad
 * bytes and for a missing file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/base/error.h"
#include "platform/com/picture.h"

namespace {

using com::Picture;

// Red grows with x, green with y and blue with both, so swapped rows or columns show up. At 5 x 3
// the largest parts are 160, 60 and 6 and each stays in its byte; at 16 x 32 they spill over,
// which does no harm where only sizes and types are checked.
std::vector<std::uint32_t> pattern(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint32_t>((x * 40) << 16 | (y * 30) << 8 | (x + y));
    return px;
}

TEST(Picture, SizesAreHimetricAndTypesFollowTheHandle) {
    auto empty = com::make_ref<Picture>();
    EXPECT_EQ(empty->Type(), com::PictureType::None);
    EXPECT_EQ(empty->Width(), 0);
    auto px = pattern(16, 32);
    auto bmp = Picture::from_pixels(16, 32, px.data());
    EXPECT_EQ(bmp->Type(), com::PictureType::Bitmap);
    // 16 * 2540 / 96 is 423.3 and 32 * 2540 / 96 is 846.7, so the expected values are rounded to
    // nearest, not cut off.
    EXPECT_EQ(bmp->Width(), 423);   // 16 px at 96 DPI
    EXPECT_EQ(bmp->Height(), 847);  // 32 px
    EXPECT_EQ(com::himetric_to_pixels(847), 32);
    EXPECT_NE(bmp->Handle(), 0u);
}

TEST(Picture, BitmapIconAndCursorRoundTripThroughBytes) {
    auto px = pattern(5, 3);
    auto bmp = Picture::from_pixels(5, 3, px.data());
    auto back = Picture::from_bytes(bmp->to_bytes());
    EXPECT_EQ(back->Type(), com::PictureType::Bitmap);
    EXPECT_EQ(back->pixels(), px);

    // An icon and a cursor made from our own record keep colour, mask and hot spot.
    std::vector<std::uint8_t> rec = {'P', 'P', 'I', 'C', 1, 3};
    auto put = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) rec.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    // Width 4 and height 2 come first, each as four bytes, low byte first; the two ones after them
    // are the hot spot.
    put(4); put(2); put(1); put(1);
    for (int i = 0; i < 8; ++i) put(0x102030u * static_cast<std::uint32_t>(i));
    for (int i = 0; i < 8; ++i) rec.push_back(i % 3 == 0 ? 1 : 0);
    auto cur = Picture::from_bytes(rec);
    EXPECT_EQ(cur->kind(), com::PictureKind::Cursor);
    EXPECT_EQ(cur->Type(), com::PictureType::Icon);
    EXPECT_EQ(cur->pixel_width(), 4);
    EXPECT_EQ(cur->pixel_height(), 2);
    // The hot spot is checked only here, by the whole record coming back byte for byte.
    EXPECT_EQ(cur->to_bytes(), rec);
    auto m = cur->mask();
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(m[1], 0);
}

TEST(Picture, ReadsAPlainBitmapFile) {
    // 2 x 2, 24 bpp, bottom-up: rows padded to 8 bytes.
    std::vector<std::uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                                   1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Colours are stored blue, green, red, so 0, 0, 255 is red. Six bytes of colour and two of
    // padding make a row, and 54 header bytes plus two rows give the 70 in the size field.
    std::vector<std::uint8_t> rows = {0, 0, 255, 0, 255, 0, 0, 0, /* bottom: red, green */
                                      255, 0, 0, 255, 255, 255, 0, 0 /* top: blue, white */};
    b.insert(b.end(), rows.begin(), rows.end());
    auto p = Picture::from_bytes(b);
    auto px = p->pixels();
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 0x0000FFu);  // top-left blue
    EXPECT_EQ(px[1], 0xFFFFFFu);
    EXPECT_EQ(px[2], 0xFF0000u);  // bottom-left red
    EXPECT_EQ(px[3], 0x00FF00u);
}

TEST(Picture, MalformedBytesRaiseInvalidPicture) {
    auto px = pattern(3, 3);
    auto good = Picture::from_pixels(3, 3, px.data())->to_bytes();
    // Bytes 6 to 9 of the record are the width, low byte first, so the patched one reads
    // 0x7FFFFFFF, far more pixels than the data holds.
    std::vector<std::vector<std::uint8_t>> bad = {
        {'x', 'y', 'z'},
        std::vector<std::uint8_t>(good.begin(), good.end() - 1),                  // cut short
        [&] { auto b = good; b[6] = 0xFF; b[7] = 0xFF; b[8] = 0xFF; b[9] = 0x7F; return b; }(),  // huge width
        [&] { auto b = good; b[5] = 9; return b; }(),                              // unknown kind
        {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0},                           // short bitmap header
    };
    for (auto& b : bad) {
        try {
            Picture::from_bytes(b);
            ADD_FAILURE() << "accepted " << b.size() << " bytes";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 481);
        }
    }
    // No bytes at all is not an error: it gives an empty picture.
    EXPECT_TRUE(Picture::from_bytes({})->empty());
}

TEST(Picture, LoadFileMissingRaises53) {
    try {
        Picture::load_file("/nonexistent/picture.bmp");
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

}  // namespace
