// Pictures from the files a registered reader takes: the reader's pixels, the file's bytes
// kept and written back, and a transparent colour that stays transparent.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "platform/com/picture.h"
#include "platform/com/picture_decoders.h"
#include "platform/gdi/gdi_testing.h"

namespace {

// "TOY" then a width and a height byte: a picture whose pixels count up, the first
// transparent.
bool toy(std::span<const std::uint8_t> b, com::DecodedPicture& out) {
    if (b.size() != 5 || b[0] != 'T' || b[1] != 'O' || b[2] != 'Y') return false;
    out.width = b[3];
    out.height = b[4];
    for (int i = 0; i < out.width * out.height; ++i) {
        out.pixels.push_back(0x102030u + static_cast<std::uint32_t>(i));
        out.transparent.push_back(i == 0 ? 1 : 0);
    }
    return true;
}

TEST(PictureDecoders, ARegisteredReaderMakesThePictureAndItsBytesAreKept) {
    com::register_picture_decoder("TOY", toy);
    vb::ByteArray file = {'T', 'O', 'Y', 2, 2};
    auto pic = com::Picture::from_bytes(file);
    ASSERT_FALSE(pic->empty());
    EXPECT_EQ(pic->Type(), com::PictureType::Bitmap);
    EXPECT_EQ(pic->pixel_width(), 2);
    EXPECT_EQ(pic->pixels()[3], 0x102033u);
    EXPECT_EQ(pic->file_bytes(), file);
    EXPECT_EQ(pic->to_bytes(), file) << "the file goes back as it came";
    EXPECT_EQ(com::Picture::from_bytes(pic->to_bytes())->pixels(), pic->pixels());

    // Drawn, the transparent pixel leaves what was there.
    win::testing::Canvas c(2, 2);
    c.fill(0x00FF00);
    pic->draw(c.dc, 0, 0);
    EXPECT_EQ(c.px(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(c.px(1, 0) & 0xFFFFFF, 0x102031u);

    // Bytes no reader takes are still refused.
    EXPECT_THROW(com::Picture::from_bytes(vb::ByteArray{'T', 'O', 'Y', 2}), vb::Error);
    // A picture that was not read from such a file writes the runtime's record.
    std::uint32_t px = 0x123456;
    EXPECT_TRUE(com::Picture::from_pixels(1, 1, &px)->file_bytes().empty());
}

}  // namespace
