#include "pelisk2012/toolbartree/IAPP_BitMapTiler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi_testing.h"
#include "platform/user/user_testing.h"

namespace {

// A tile whose pixel (x, y) has red x * 10 and green y * 10, so a pixel names its source.
com::Ref<com::Picture> marked_tile(int w, int h) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(x * 10) << 16) | (y * 10 << 8);
    return com::Picture::from_pixels(w, h, px.data());
}

struct Canvas : win::testing::Canvas {
    Canvas(int w, int h) : win::testing::Canvas(w, h) { fill(0x00FFFFFFu); }
    // Source x and y of the pixel drawn at (x, y); -1 for an untouched pixel.
    std::pair<int, int> source(int x, int y) const {
        std::uint32_t p = px(x, y) & 0xFFFFFF;
        if (p == 0xFFFFFF) return {-1, -1};
        return {static_cast<int>((p >> 16) & 255) / 10, static_cast<int>((p >> 8) & 255) / 10};
    }
};

class TilerTest : public ::testing::Test {
protected:
    void SetUp() override { win::testing::reset_window_manager(); }
};

TEST_F(TilerTest, OriginOffsetsShiftThePattern) {
    auto tiler = com::make_ref<pelisk::IAPP_BitMapTiler>();
    tiler->Picture(marked_tile(16, 16));
    EXPECT_EQ(tiler->FileName(), "PICTURE");
    EXPECT_EQ(tiler->BitmapWidth(), 16);
    tiler->XOriginOffset(5);
    Canvas c(40, 20);
    tiler->TileArea(c.dc, 0, 0, 40, 16);
    struct Case {
        int x, sx;
    };
    // Columns of 11, 16 and 13 pixels, the first from source x 5.
    for (Case k : {Case{0, 5}, Case{10, 15}, Case{11, 0}, Case{26, 15}, Case{27, 0}, Case{39, 12}})
        EXPECT_EQ(c.source(k.x, 3).first, k.sx) << k.x;
    EXPECT_EQ(c.source(5, 16).first, -1);  // below the area: untouched
    tiler->YOriginOffset(-3);  // a negative origin wraps into the tile
    tiler->TileArea(c.dc, 0, 0, 40, 20);
    EXPECT_EQ(c.source(0, 0).second, 13);
    EXPECT_EQ(c.source(0, 3).second, 0);
}

TEST_F(TilerTest, ALargerTileIsOneClippedBlockAtItsPosition) {
    auto tiler = com::make_ref<pelisk::IAPP_BitMapTiler>();
    tiler->Picture(marked_tile(24, 24));
    Canvas c(40, 40);
    tiler->TileArea(c.dc, 10, 12, 8, 6);
    EXPECT_EQ(c.source(10, 12), std::make_pair(10, 12));
    EXPECT_EQ(c.source(17, 17), std::make_pair(17, 17));
    EXPECT_EQ(c.source(18, 12).first, -1);
    EXPECT_EQ(c.source(10, 18).first, -1);
    EXPECT_EQ(c.source(9, 12).first, -1);
}

TEST_F(TilerTest, NoPictureDrawsNothing) {
    auto tiler = com::make_ref<pelisk::IAPP_BitMapTiler>();
    Canvas c(20, 20);
    tiler->TileArea(c.dc, 0, 0, 20, 20);
    EXPECT_EQ(c.source(5, 5).first, -1);
    tiler->Picture(marked_tile(8, 8));
    tiler->Picture(nullptr);  // frees the copy
    EXPECT_EQ(tiler->PicturehDc(), 0);
    tiler->TileArea(c.dc, 0, 0, 20, 20);
    EXPECT_EQ(c.source(5, 5).first, -1);
    // An empty picture (no image) has no size: nothing either.
    tiler->Picture(com::make_ref<com::Picture>());
    tiler->TileArea(c.dc, 0, 0, 20, 20);
    EXPECT_EQ(c.source(5, 5).first, -1);
}

TEST_F(TilerTest, AFileThatCannotBeLoadedLeavesNoNameAndNoTile) {
    auto tiler = com::make_ref<pelisk::IAPP_BitMapTiler>();
    tiler->FileName("/nao/existe.bmp");
    EXPECT_EQ(tiler->FileName(), "");
    EXPECT_EQ(tiler->last_failure(), 0);
    EXPECT_EQ(tiler->PicturehDc(), 0);
}

}  // namespace
