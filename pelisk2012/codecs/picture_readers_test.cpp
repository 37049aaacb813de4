// GIF and JPEG files become the runtime's pictures through the library's readers, keeping
// their bytes and a GIF's transparent colour.
#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/codecs/jpeg_writer.h"
#include "pelisk2012/codecs/picture_readers.h"
#include "platform/com/picture.h"
#include "platform/gdi/gdi_test_util.h"

namespace {

using namespace pelisk;

// Two pixels: red opaque, then a transparent one; and a second row of blue and green.
Raster sample() {
    Raster r;
    r.allocate(2, 2);
    const std::uint8_t top[8] = {0, 0, 255, 255, 0, 0, 0, 0};          // B, G, R, A
    const std::uint8_t bottom[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::memcpy(r.row(1), top, 8);  // rows bottom-up
    std::memcpy(r.row(0), bottom, 8);
    r.alpha = AlphaKind::Simple;
    return r;
}

TEST(PictureReaders, AGifBecomesAPictureThatKeepsItsBytesAndItsTransparentColour) {
    register_picture_readers();
    bool reduce = false;
    std::vector<std::uint8_t> gif = gif::write(view_of(sample()), reduce, 128);
    ASSERT_FALSE(gif.empty());
    auto pic = com::Picture::from_bytes(vb::ByteArray(gif.begin(), gif.end()));
    ASSERT_FALSE(pic->empty());
    EXPECT_EQ(pic->Type(), com::PictureType::Bitmap);
    ASSERT_EQ(pic->pixel_width(), 2);
    auto px = pic->pixels();
    EXPECT_EQ(px[0], 0xFF0000u);
    EXPECT_EQ(px[2], 0x0000FFu);
    EXPECT_EQ(px[3], 0x00FF00u);
    EXPECT_EQ(pic->to_bytes(), vb::ByteArray(gif.begin(), gif.end()));
    win::testing::Canvas c(2, 2);
    c.fill(0x123456);
    pic->draw(c.dc, 0, 0);
    EXPECT_EQ(c.px(1, 0) & 0xFFFFFF, 0x123456u) << "the transparent pixel shows what was there";
    EXPECT_EQ(c.px(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST(PictureReaders, AJpegBecomesAPictureThatKeepsItsBytes) {
    register_picture_readers();
    Raster r;
    r.allocate(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = r.row(y) + x * 4;
            p[0] = 40, p[1] = 160, p[2] = 220, p[3] = 255;
        }
    jpeg::Writer w;
    std::vector<std::uint8_t> jpg = w.encode(view_of(r), 95, 0xFFFFFF);
    ASSERT_FALSE(jpg.empty());
    auto pic = com::Picture::from_bytes(vb::ByteArray(jpg.begin(), jpg.end()));
    ASSERT_EQ(pic->pixel_width(), 8);
    std::uint32_t p = pic->pixels()[27];
    EXPECT_NEAR(static_cast<int>(p >> 16), 220, 3);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 160, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 40, 3);
    EXPECT_EQ(pic->to_bytes(), vb::ByteArray(jpg.begin(), jpg.end()));
}

}  // namespace
