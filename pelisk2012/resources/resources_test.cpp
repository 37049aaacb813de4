/*
 * Checks the built-in resources against known sizes, colours and hot spots, going through the same
 * lookup functions the controls use. The skin tests derive their ids and expected sizes from the
 * numbering scheme, then sample single pixels by drawing into a memory device context. The later
 * tests cover the pictures found by name, and the two 32-bit glyphs are read byte by byte because
 * the bitmap loader accepts 24-bit files alone. Tests that load a bitmap or cursor delete it
 * themselves.
 */
#include "pelisk2012/resources/resources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using pelisk::resources::bitmap_size;
using pelisk::resources::find;
using pelisk::resources::load_bitmap;

// Each of the three bases gives 8 + 8 + 7 + 7 = 30 ids, 90 in all. The offsets have gaps (59 and
// 60, 68 to 70), which the test of unknown ids relies on.
std::vector<int> skin_ids() {
    std::vector<int> ids;
    for (int base : {100, 200, 300}) {
        for (int off : {10, 11, 20, 21, 30, 31, 40, 41}) ids.push_back(base + off);
        for (int off = 51; off <= 58; ++off) ids.push_back(base + off);
        for (int off = 61; off <= 67; ++off) ids.push_back(base + off);
        for (int off = 71; off <= 77; ++off) ids.push_back(base + off);
    }
    return ids;
}

struct Size {
    int w, h;
};

// Splits the id into theme and offset: 321 gives theme 2 and offset 21, so a side border 5 wide
// and 1 high, while 121 gives 3 by 1. Offsets from 51 up fall through to the last line, 107 by 28
// for theme 2 and 76 by 28 for the others.
Size expected_size(int id) {
    int theme = id / 100 - 1, off = id % 100;
    int t = theme == 2 ? 5 : 3;
    if (off == 10 || off == 11) return {10, 28};
    if (off == 20 || off == 21 || off == 40 || off == 41) return {t, 1};
    if (off == 30 || off == 31) return {1, t};
    return {theme == 2 ? 107 : 76, 28};
}

// Row 0 is the top of the picture here, although the file stores the bottom row first. The bitmap
// is taken out of the device context before returning, so the caller can delete it or sample it
// again.
win::COLORREF pixel_of(win::HBITMAP bmp, int x, int y) {
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    win::COLORREF c = win::GetPixel(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return c;
}

TEST(SkinResources, EveryFrameBitmapLoadsAtItsSize) {
    auto ids = skin_ids();
    ASSERT_EQ(ids.size(), 90u);
    std::set<int> known(ids.begin(), ids.end());
    for (int id : ids) {
        int w = 0, h = 0;
        ASSERT_TRUE(bitmap_size(id, w, h)) << id;
        Size e = expected_size(id);
        EXPECT_EQ(w, e.w) << id;
        EXPECT_EQ(h, e.h) << id;
        win::HBITMAP b = load_bitmap(id);
        ASSERT_TRUE(b) << id;
        win::BITMAP info;
        ASSERT_NE(win::GetObject(b, sizeof(info), &info), 0);
        EXPECT_EQ(info.bmWidth, e.w);
        EXPECT_EQ(info.bmHeight, e.h);
        win::DeleteObject(b);
    }
    // No other number of the three theme ranges, and none of the bare offsets.
    for (int id = 0; id < 400; ++id)
        if (!known.count(id)) {
            // Uses find and not bitmap_size, so that an entry the bitmap reader would refuse still
            // counts as present.
            EXPECT_TRUE(find("BITMAP", id).empty()) << id;
        }
}

TEST(SkinResources, LeftEndBackgroundColumnAndFrameLine) {
    // Column 9 of the left end is the title bar's background; row 0 the frame line.
    struct Case {
        int id;
        win::COLORREF row0, row1, row27;
    } cases[] = {
        {110, win::RGB(0x97, 0xA5, 0xB7), win::RGB(0xE3, 0xE7, 0xEC), win::RGB(0xCC, 0xDA, 0xEC)},
        {111, win::RGB(0x3B, 0x5A, 0x82), win::RGB(0xE4, 0xEB, 0xF6), win::RGB(0xB0, 0xCF, 0xF7)},
        {211, win::RGB(0x98, 0x98, 0x98), win::RGB(0xE7, 0xE8, 0xEB), win::RGB(0xAC, 0xAF, 0xB7)},
        {311, win::RGB(0x35, 0x4A, 0x59), win::RGB(0x8B, 0xB8, 0xD7), win::RGB(0x8B, 0xB8, 0xD7)},
    };
    for (const Case& c : cases) {
        win::HBITMAP b = load_bitmap(c.id);
        ASSERT_TRUE(b);
        EXPECT_EQ(pixel_of(b, 9, 0), c.row0) << c.id;
        EXPECT_EQ(pixel_of(b, 9, 1), c.row1) << c.id;
        EXPECT_EQ(pixel_of(b, 9, 27), c.row27) << c.id;
        EXPECT_EQ(pixel_of(b, 0, 15), c.row0) << c.id;  // column 0 is the frame line
        win::DeleteObject(b);
    }
}

// Picture 321 is 5 by 1, so x = 4 is its innermost column; 131 is 1 by 3, so y = 2 is its lowest
// row; 371 is 107 wide, so x = 106 is its right edge.
TEST(SkinResources, BorderTilesAndStripFrameLine) {
    win::HBITMAP left = load_bitmap(321);
    EXPECT_EQ(pixel_of(left, 0, 0), win::RGB(0x35, 0x4A, 0x59));
    EXPECT_EQ(pixel_of(left, 4, 0), win::RGB(0x8B, 0xB8, 0xD7));
    win::HBITMAP bottom = load_bitmap(131);
    EXPECT_EQ(pixel_of(bottom, 0, 2), win::RGB(0x3B, 0x5A, 0x82));
    win::HBITMAP strip = load_bitmap(371);
    EXPECT_EQ(pixel_of(strip, 106, 10), win::RGB(0x35, 0x4A, 0x59));
    EXPECT_EQ(pixel_of(strip, 50, 0), win::RGB(0x35, 0x4A, 0x59));
    EXPECT_EQ(pixel_of(strip, 1, 25), win::RGB(0x3F, 0x95, 0xCF));
    for (auto b : {left, bottom, strip}) win::DeleteObject(b);
}

TEST(SkinResources, UnknownTypeOrIdFindsNothing) {
    EXPECT_TRUE(find("BITMAP", 99).empty());
    EXPECT_TRUE(find("PNG", 110).empty());
    // The lower-case type must still match, whereas a wrong type with a known id, as in the line
    // above, must not.
    EXPECT_FALSE(find("bitmap", 110).empty());
    EXPECT_FALSE(load_bitmap(10));
}

TEST(SkinResources, HandCursorLoads) {
    win::HCURSOR c = pelisk::resources::load_cursor(pelisk::resources::hand_cursor_id);
    ASSERT_TRUE(c);
    win::ICONINFO ii{};
    ASSERT_TRUE(win::GetIconInfo(c, &ii));
    EXPECT_EQ(ii.xHotspot, 12u);
    EXPECT_EQ(ii.yHotspot, 1u);
    // GetIconInfo hands out new bitmaps that belong to the caller, so they are deleted apart from
    // the cursor.
    if (ii.hbmColor) win::DeleteObject(ii.hbmColor);
    if (ii.hbmMask) win::DeleteObject(ii.hbmMask);
    win::DestroyCursor(c);
}

// ---- the list controls' named pictures ------------------------------------------------

TEST(ListResources, ScrollBarStripsAreFoundByNameAtTheirSizes) {
    struct Strip {
        const char* name;
        int w, h;
    } strips[] = {
        {"SCRBACKH", 4, 17},   {"SCRTHUMBH", 15, 68},  {"SCRGRIPH", 10, 36},  {"SCRARROWH", 90, 17},
        {"SCRARROWHL", 90, 17}, {"SCRARROWHR", 90, 17}, {"SCRBACKV", 17, 4},   {"SCRTHUMBV", 68, 15},
        {"SCRGRIPV", 9, 40},   {"SCRARROWV", 17, 90},  {"SCRARROWVT", 17, 90}, {"SCRARROWVB", 17, 90},
    };
    for (const Strip& s : strips) {
        int w = 0, h = 0;
        ASSERT_TRUE(bitmap_size(s.name, w, h)) << s.name;
        EXPECT_EQ(w, s.w) << s.name;
        EXPECT_EQ(h, s.h) << s.name;
        win::HBITMAP b = load_bitmap(std::string(s.name));
        ASSERT_TRUE(b) << s.name;
        win::DeleteObject(b);
    }
    EXPECT_FALSE(find("bitmap", "scrbackv").empty());  // names ignore letter case
    EXPECT_TRUE(find("BITMAP", "SCRNOTHING").empty());
    EXPECT_TRUE(find("CURSOR", "SCRBACKV").empty());
    EXPECT_TRUE(find("BITMAP", "").empty());
    // A named resource is not reached by a number, nor a numbered one by a name.
    EXPECT_TRUE(find("BITMAP", 0).empty());
    EXPECT_TRUE(find("BITMAP", "110").empty());
}

TEST(ListResources, GlyphAndGripStripsKeyOutMagentaElsewhere) {
    win::HBITMAP up = load_bitmap(std::string("SCRARROWVT"));
    win::HBITMAP grip = load_bitmap(std::string("SCRGRIPV"));
    const win::COLORREF magenta = win::RGB(255, 0, 255);
    // The strip is 90 high and holds five cells of 18 rows. For s = 4 the corner is at row 72 and
    // the triangle's point at row 79.
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(pixel_of(up, 0, 18 * s), magenta) << s;
        EXPECT_NE(pixel_of(up, 8, 18 * s + 7), magenta) << s;  // the triangle's point
    }
    // The grip strip is 40 high; rows 30 to 39 are its last ten.
    for (int y = 30; y < 40; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(pixel_of(grip, x, y), magenta) << x << "," << y;  // disabled: no grip
    EXPECT_NE(pixel_of(grip, 4, 2), magenta);
    win::DeleteObject(up);
    win::DeleteObject(grip);
}

TEST(ListResources, ComboArrowGlyphsAreSevenBySixWithAlpha) {
    for (auto [name, grey] : {std::pair{"COMBOARROW", 92}, std::pair{"COMBOARROWDISABLED", 196}}) {
        auto b = find("BITMAP", name);
        // A header of 54 bytes plus 7 * 6 pixels of four bytes makes 222 bytes at least. Rows of
        // 28 bytes need no padding.
        ASSERT_GE(b.size(), 54u + 7 * 6 * 4) << name;
        auto le32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24; };
        EXPECT_EQ(le32(18), 7);
        EXPECT_EQ(le32(22), 6);
        EXPECT_EQ(b[28], 32);
        std::size_t offset = le32(10);
        // Rows bottom-up: the last row holds the point of the chevron only (column 3).
        for (int x = 0; x < 7; ++x) {
            // Four bytes a pixel, with blue first and alpha last: p[0] is one colour channel and
            // p[3] the opacity.
            const std::uint8_t* p = &b[offset + x * 4];
            EXPECT_EQ(p[3], x == 3 ? 255 : 0) << name << " " << x;
            if (x == 3) EXPECT_EQ(p[0], grey);
        }
    }
}

}  // namespace
