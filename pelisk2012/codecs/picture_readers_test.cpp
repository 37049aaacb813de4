// GIF, JPEG and icon files become the runtime's pictures through the library's readers,
// keeping their bytes, a GIF's transparent colour and an icon's mask and alpha.
#include <gtest/gtest.h>

#include <cstring>

#include "pelisk2012/codecs/bmp_raster.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/codecs/jpeg_writer.h"
#include "pelisk2012/codecs/picture_readers.h"
#include "platform/base/error.h"
#include "platform/com/picture.h"
#include "platform/gdi/gdi_testing.h"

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

// An icon (type 1) or cursor (type 2, hot spot 3, 1) file of one 4 x 4 32-bit entry: the top
// row red and opaque, the second row white at half alpha, the lower two rows transparent.
vb::ByteArray icon_file(std::uint16_t type) {
    vb::ByteArray f;
    auto put16 = [](vb::ByteArray& b, std::uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); };
    auto put32 = [&](vb::ByteArray& b, std::uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); };
    vb::ByteArray img;
    put32(img, 40), put32(img, 4), put32(img, 8), put16(img, 1), put16(img, 32);
    for (int i = 0; i < 6; ++i) put32(img, 0);
    for (int y = 3; y >= 0; --y)  // rows bottom-up
        for (int x = 0; x < 4; ++x) put32(img, y == 0 ? 0xFFFF0000u : y == 1 ? 0x80FFFFFFu : 0u);
    for (int y = 0; y < 4; ++y) put32(img, 0);  // the AND mask (alpha rules at 32 bits)
    put16(f, 0), put16(f, type), put16(f, 1);
    f.push_back(4), f.push_back(4), f.push_back(0), f.push_back(0);
    put16(f, type == 2 ? 3 : 1), put16(f, type == 2 ? 1 : 32);
    put32(f, static_cast<std::uint32_t>(img.size())), put32(f, 22);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

TEST(PictureReaders, AnIconFileBecomesAnIconWithItsMaskAndAlpha) {
    register_picture_readers();
    const vb::ByteArray file = icon_file(1);
    auto pic = com::Picture::from_bytes(file);
    ASSERT_FALSE(pic->empty());
    EXPECT_EQ(pic->Type(), com::PictureType::Icon);
    EXPECT_EQ(pic->kind(), com::PictureKind::Icon);
    ASSERT_EQ(pic->pixel_width(), 4);
    EXPECT_EQ(pic->pixels()[0], 0xFF0000u);
    EXPECT_EQ(pic->pixels()[4], 0xFFFFFFu) << "half-transparent white is white, not premultiplied grey";
    auto mask = pic->mask();
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[12], 1) << "a transparent pixel is in the mask";
    EXPECT_EQ(pic->to_bytes(), file) << "saved as the file it came from";
    win::testing::Canvas c(4, 4);
    c.fill(0x000000);
    pic->draw(c.dc, 0, 0);
    EXPECT_EQ(c.px(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NEAR(static_cast<int>(c.px(0, 1) & 0xFF), 0x80, 2) << "blended by its alpha";
    EXPECT_EQ(c.px(0, 3) & 0xFFFFFF, 0u) << "the background shows through";

    auto cursor = com::Picture::from_bytes(icon_file(2));
    EXPECT_EQ(cursor->kind(), com::PictureKind::Cursor);
    win::ICONINFO ii{};
    ASSERT_TRUE(win::GetIconInfo(cursor->icon(), &ii));
    EXPECT_EQ(ii.xHotspot, 3u);
    EXPECT_EQ(ii.yHotspot, 1u);
    win::DeleteObject(ii.hbmColor);
    win::DeleteObject(ii.hbmMask);

    // A cut file is refused, not half read.
    vb::ByteArray cut = file;
    cut.resize(30);
    EXPECT_THROW(com::Picture::from_bytes(cut), vb::Error);
}

}  // namespace
