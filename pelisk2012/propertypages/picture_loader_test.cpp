// LoadPicture of an icon and of bitmaps of other depths, through the library's codecs.
#include "pelisk2012/propertypages/picture_loader.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/com/picture.h"

namespace {

void put16(vb::ByteArray& s, std::uint16_t v) { s.push_back(v & 0xFF), s.push_back(static_cast<std::uint8_t>(v >> 8)); }
void put32(vb::ByteArray& s, std::uint32_t v) { put16(s, v & 0xFFFF), put16(s, static_cast<std::uint16_t>(v >> 16)); }

// A 4 x 2 bitmap of `bits` (1, 4 or 8) with a two-colour palette: red in the top row, blue below.
vb::ByteArray paletted_bmp(int bits) {
    const int w = 4, h = 2, row = ((w * bits + 31) / 32) * 4;
    vb::ByteArray b{'B', 'M'};
    put32(b, static_cast<std::uint32_t>(54 + 8 + row * h)), put32(b, 0), put32(b, 54 + 8);
    put32(b, 40), put32(b, w), put32(b, h), put16(b, 1), put16(b, static_cast<std::uint16_t>(bits));
    put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 0), put32(b, 2), put32(b, 0);
    put32(b, 0x000000FF), put32(b, 0x00FF0000);  // palette: 0 blue, 1 red (B, G, R, 0)
    for (int y = 0; y < h; ++y) {  // bottom-up: first the bottom row (blue, index 0)
        vb::ByteArray r(static_cast<std::size_t>(row), 0);
        if (y == 1) {
            if (bits == 8) std::fill(r.begin(), r.begin() + w, 1);
            if (bits == 4) r[0] = r[1] = 0x11;
            if (bits == 1) r[0] = 0xF0;
        }
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

vb::ByteArray icon_16() {
    vb::ByteArray f;
    put16(f, 0), put16(f, 1), put16(f, 1);
    vb::ByteArray img;
    put32(img, 40), put32(img, 16), put32(img, 32), put16(img, 1), put16(img, 32);
    for (int i = 0; i < 6; ++i) put32(img, 0);
    for (int i = 0; i < 256; ++i) put32(img, i < 128 ? 0x00000000u : 0xFF00FF00u);  // rows bottom-up: top half green
    img.insert(img.end(), 16 * 4, 0);
    f.push_back(16), f.push_back(16), f.push_back(0), f.push_back(0);
    put16(f, 1), put16(f, 32), put32(f, static_cast<std::uint32_t>(img.size())), put32(f, 22);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

TEST(PagePictureReaders, BitmapsOfEveryDepth) {
    pelisk::register_page_picture_readers();
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        auto p = com::Picture::from_bytes(paletted_bmp(bits));
        ASSERT_EQ(p->pixel_width(), 4);
        auto px = p->pixels();
        EXPECT_EQ(px[0] & 0xFFFFFF, 0xFF0000u);  // top row red
        EXPECT_EQ(px[4] & 0xFFFFFF, 0x0000FFu);  // bottom row blue
    }
}

TEST(PagePictureReaders, IconsAndBadBytes) {
    pelisk::register_page_picture_readers();
    auto p = com::Picture::from_bytes(icon_16());
    ASSERT_EQ(p->pixel_width(), 16);
    EXPECT_EQ(p->pixels()[0] & 0xFFFFFF, 0x00FF00u);         // the top row is green
    EXPECT_NE(p->pixels()[15 * 16] & 0xFFFFFF, 0x00FF00u);   // the bottom half is transparent
    // A truncated icon or bitmap is refused, not half read.
    vb::ByteArray cut = icon_16();
    cut.resize(40);
    EXPECT_THROW(com::Picture::from_bytes(cut), vb::Error);
    vb::ByteArray bmp = paletted_bmp(4);
    bmp.resize(60);
    EXPECT_THROW(com::Picture::from_bytes(bmp), vb::Error);
}

}  // namespace
