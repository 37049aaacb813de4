/*
 * Checks the shared image routines mostly with small hand-computed inputs, so a failure can be
 * traced by hand. Table-driven tests loop over cases and print the case's name or value when one
 * fails. Pixel tests build bytes in blue, green, red, alpha order, lay a view over them and
 * compare the memory afterwards, and error tests turn a raised error into its number through
 * vb_error_of. The file tests share a fixture with a temporary folder, and the picture tests use a
 * bitmap assembled in memory and a live bitmap handle.
 */
#include "pelisk2012/imagecore/mod_parsers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using Pixel = std::array<std::uint8_t, 4>;  // blue, green, red, alpha

// Pixels of one memory row each given row by row (row 0 first in memory).
std::vector<std::uint8_t> pixels(std::initializer_list<Pixel> list) {
    std::vector<std::uint8_t> out;
    for (const Pixel& p : list) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns 0 when nothing was raised, so one comparison covers both the failing and the passing
// calls. Exceptions of other types pass through and fail the test.
int vb_error_of(auto&& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(ScanLineBytes, RowSizes) {
    struct Case {
        std::int32_t bits, width, bytes;
    };
    // The cases sit around the 32-bit boundary: 33 bits need a second unit and give 8 bytes, a
    // single bit still takes 4, and a width of 0 gives 0 because 31 alone is rounded away.
    for (const Case& c : {Case{24, 3, 12}, Case{24, 1, 4}, Case{32, 5, 20}, Case{1, 33, 8},
                          Case{24, 0, 0}, Case{8, 5, 8}, Case{1, 1, 4}}) {
        EXPECT_EQ(ScanLineBytes(c.bits, c.width), c.bytes) << c.bits << " bits x " << c.width;
    }
}

TEST(ScanLineBytes, OverflowRaisesErrorSix) {
    // Here the product itself is out of range, while in the next line only the added 31 takes it
    // over.
    EXPECT_EQ(vb_error_of([] { ScanLineBytes(32, 0x7FFFFFFF); }), 6);
    EXPECT_EQ(vb_error_of([] { ScanLineBytes(1, 0x7FFFFFF0); }), 6);  // the + 31 overflows
    // This is the largest sum that fits: 0x7FFFFFE0 + 31 is exactly 0x7FFFFFFF.
    EXPECT_EQ(vb_error_of([] { ScanLineBytes(1, 0x7FFFFFE0); }), 0);
}

TEST(SwapLongBytes, ReversesEveryBitPattern) {
    EXPECT_EQ(SwapLongBytes(0x11223344), 0x44332211);
    EXPECT_EQ(static_cast<std::uint32_t>(SwapLongBytes(0x000000FF)), 0xFF000000u);
    // The sign bit is set here, so a sign-extending shift inside the swap would show up as extra
    // high bits.
    EXPECT_EQ(SwapLongBytes(static_cast<std::int32_t>(0x80000000u)), 0x80);
    EXPECT_EQ(SwapLongBytes(-1), -1);
}

TEST(BinarySearchLongs, FindsOrGivesTheInsertPosition) {
    const std::vector<std::int32_t> list{2, 4, 6};
    struct Case {
        std::int32_t value, position;
        bool not_found;
    };
    for (const Case& c : {Case{4, 2, false}, Case{5, 3, true}, Case{7, 4, true}, Case{1, 1, true},
                          Case{2, 1, false}, Case{6, 3, false}}) {
        // The flag starts as the opposite of what is expected, so a search that failed to set it
        // would be caught.
        bool not_found = !c.not_found;
        EXPECT_EQ(BinarySearchLongs(list, c.value, 3, not_found), c.position) << c.value;
        EXPECT_EQ(not_found, c.not_found) << c.value;
    }
    bool not_found = false;
    // With a count of 0 the list is not looked at, and the insert position is 1 even though 4 is
    // in it.
    EXPECT_EQ(BinarySearchLongs(list, 4, 0, not_found), 1);
    EXPECT_TRUE(not_found);
    // A count beyond the list is held to the list.
    EXPECT_EQ(BinarySearchLongs(list, 9, 50, not_found), 4);
    EXPECT_TRUE(not_found);
}

TEST(GrayScaleWeights, TableAndFallback) {
    using F = ENUM_GRAY_SCALE_FORMULAS;
    float r = 0, g = 0, b = 0;
    GrayScaleWeights(F::GrayScale_NTSCPAL, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.299f);
    EXPECT_FLOAT_EQ(g, 0.587f);
    EXPECT_FLOAT_EQ(b, 0.114f);
    GrayScaleWeights(F::GrayScale_SimpleAvg, r, g, b);
    EXPECT_FLOAT_EQ(g, 0.334f);
    GrayScaleWeights(F::GrayScale_None, r, g, b);
    EXPECT_FLOAT_EQ(r + g + b, 3.0f);
    // 42 is no named formula, so it has to land on the default weights.
    GrayScaleWeights(static_cast<F>(42), r, g, b);
    EXPECT_FLOAT_EQ(r, 0.299f);
    // The values 0 to 7 must each give weights that add up to 1, which the 1, 1, 1 of
    // GrayScale_None does not. The tolerance allows for fractions that a float cannot hold
    // exactly.
    for (int f = 0; f <= 7; ++f) {
        GrayScaleWeights(static_cast<F>(f), r, g, b);
        EXPECT_NEAR(static_cast<double>(r) + g + b, 1.0, 1e-6) << f;
    }
}

// One input with its expected outcome. Width is in pixels, and the row count follows from the
// number of bytes.
struct AlphaCase {
    const char* name;
    std::int32_t width;
    std::vector<std::uint8_t> bytes;
    ENUM_IMAGE_FORMAT format_in;
    bool prepare;
    ENUM_IMAGE_FORMAT format;
    ENUM_ALPHA_TYPE kind;
    std::vector<std::uint8_t> after;  // empty: pixels unchanged
};

TEST(AnalyzeAlphaChannel, Classification) {
    using IF = ENUM_IMAGE_FORMAT;
    using AK = ENUM_ALPHA_TYPE;
    const IF any = IF::Image_None;
    // Two neighbouring cases show how the kind depends on where the scan stops. With red 200 over
    // alpha 100 in the first pixel, the scan ends before a partial alpha is accepted and reports
    // Alpha_Simple; with an acceptable partial pixel ahead of it, the same fault yields
    // Alpha_Complex. In the prepared case, 255 at alpha 128 becomes 128, 200 at alpha 1 becomes 0,
    // and the colour under zero alpha is wiped.
    const std::vector<AlphaCase> cases = {
        {"all alpha 0, colours present", 2, pixels({{10, 20, 30, 0}, {1, 2, 3, 0}}), any, false,
         IF::Image_Bitmap, AK::Alpha_None, {}},
        {"all alpha 0, prepared opaque", 2, pixels({{10, 20, 30, 0}, {1, 2, 3, 0}}), any, true,
         IF::Image_Bitmap, AK::Alpha_None, pixels({{10, 20, 30, 255}, {1, 2, 3, 255}})},
        {"all opaque", 2, pixels({{10, 20, 30, 255}, {1, 2, 3, 255}}), any, true, IF::Image_Bitmap,
         AK::Alpha_None, {}},
        {"simple alpha, black under zero", 3, pixels({{0, 0, 0, 0}, {9, 9, 9, 255}, {0, 0, 0, 0}}),
         any, true, IF::Image_Bitmap_PARGB, AK::Alpha_Simple, {}},
        {"premultiplied partial alpha", 2, pixels({{0, 0, 0, 0}, {50, 60, 70, 128}}), any, false,
         IF::Image_Bitmap_PARGB, AK::Alpha_Complex, {}},
        {"first pixel partial with red above alpha", 2, pixels({{0, 0, 200, 100}, {0, 0, 0, 255}}),
         any, false, IF::Image_Bitmap_ARGB, AK::Alpha_Simple, {}},
        {"a partial pixel passed before the faulty one", 3,
         pixels({{10, 10, 10, 100}, {0, 0, 200, 100}, {0, 0, 0, 255}}), any, false,
         IF::Image_Bitmap_ARGB, AK::Alpha_Complex, {}},
        {"colour under zero alpha, then opaque", 2, pixels({{5, 0, 0, 0}, {1, 1, 1, 255}}), any,
         false, IF::Image_Bitmap_ARGB, AK::Alpha_Simple, {}},
        {"straight colours premultiplied", 3,
         pixels({{255, 255, 255, 128}, {200, 200, 200, 1}, {7, 7, 7, 0}}), any, true,
         IF::Image_Bitmap_ARGB, AK::Alpha_Complex,
         pixels({{128, 128, 128, 128}, {0, 0, 0, 1}, {0, 0, 0, 0}})},
        {"straight simple alpha prepared", 2, pixels({{5, 6, 7, 0}, {1, 1, 1, 255}}), any, true,
         IF::Image_Bitmap_ARGB, AK::Alpha_Simple, pixels({{0, 0, 0, 0}, {1, 1, 1, 255}})},
        {"examination skipped", 2, pixels({{0, 0, 0, 0}, {50, 60, 70, 128}}), IF::Image_Error,
         true, IF::Image_Bitmap, AK::Alpha_None, pixels({{0, 0, 0, 255}, {50, 60, 70, 255}})},
    };
    for (const AlphaCase& c : cases) {
        // The routine may write through the view, so it works on a copy and c.bytes stays as the
        // reference for cases that expect no change.
        std::vector<std::uint8_t> bytes = c.bytes;
        ByteView view;
        // Each case in the table comes out as a single row, which is why the next test covers
        // several rows.
        const auto rows = static_cast<std::int32_t>(bytes.size() / 4 / c.width);
        OverlayByteArray(view, 2, rows, c.width * 4, bytes.data());
        ENUM_ALPHA_TYPE kind = AK::Alpha_Complex;
        ENUM_IMAGE_FORMAT format = c.format_in;
        AnalyzeAlphaChannel(view, c.prepare, kind, format);
        EXPECT_EQ(format, c.format) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(bytes, c.after.empty() ? c.bytes : c.after) << c.name;
    }
}

TEST(AnalyzeAlphaChannel, RowsAreVisitedAcrossTheWholeView) {
    // Two rows of two pixels: the second row carries the alpha.
    std::vector<std::uint8_t> bytes = pixels({{1, 1, 1, 255}, {2, 2, 2, 255}, {0, 0, 0, 0}, {3, 3, 3, 255}});
    ByteView view;
    OverlayByteArray(view, 2, 2, 8, bytes.data());
    ENUM_ALPHA_TYPE kind{};
    ENUM_IMAGE_FORMAT format = ENUM_IMAGE_FORMAT::Image_None;
    // Row 0 alone is fully opaque and would be reported as Image_Bitmap. The single clear pixel in
    // row 1 makes three opaque of four, hence premultiplied with simple alpha.
    AnalyzeAlphaChannel(view, false, kind, format);
    EXPECT_EQ(format, ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    EXPECT_EQ(kind, ENUM_ALPHA_TYPE::Alpha_Simple);
}

TEST(Overlay, ViewsShowTheCallersMemory) {
    std::vector<std::uint8_t> memory(24);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
    ByteView v;
    OverlayByteArray(v, 2, 3, 8, memory.data());
    ASSERT_TRUE(v.laid());
    EXPECT_EQ(v.rows(), 3);
    // The arguments are element first, then row: element 5 of row 2 is byte 2 * 8 + 5 = 21, and
    // the bytes hold their own index.
    EXPECT_EQ(v(5, 2), 21);
    // A write through the view must appear in the vector, which proves that the view borrows the
    // memory and holds no copy.
    v(0, 1) = 99;
    EXPECT_EQ(memory[8], 99);
    // Laying a view again replaces its shape without taking it off first; the second count has no
    // effect in one dimension.
    OverlayByteArray(v, 1, 10, 0, memory.data());
    EXPECT_EQ(v.dims(), 1);
    EXPECT_EQ(v.size(), 10u);
    OverlayByteArray(v, 2, 3, 8, nullptr);
    EXPECT_FALSE(v.laid());

    LongView l;
    OverlayLongArray(l, 2, 3, 2, memory.data());
    ASSERT_TRUE(l.laid());
    // Element 1 of row 2 is the sixth long, bytes 20 to 23, or 0x14 to 0x17. Read as one number
    // they give 0x17161514 on a little-endian machine.
    EXPECT_EQ(l(1, 2), 0x17161514u);
}

TEST(Overlay, DibBitsRowZeroIsTheBottomLine) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 3));
    // Picture line 2 (the bottom line) is memory row 0.
    image.BitsPointer()[0] = 77;
    ByteView v;
    OverlayDIBBits(v, &image, true);
    ASSERT_TRUE(v.laid());
    EXPECT_EQ(v.rows(), 3);
    // Row elements are bytes here, so two pixels of 4 bytes make 8.
    EXPECT_EQ(v.row_elements(), 8);
    EXPECT_EQ(v(0, 0), 77);
    OverlayDIBBits(v, &image, false);
    EXPECT_FALSE(v.laid());

    c32bppDIB empty;
    // An empty image leaves the view as it was, so this result rests on the view having been taken
    // off just before.
    OverlayDIBBits(v, &empty, true);
    EXPECT_FALSE(v.laid());
}

TEST(FlattenToBackground, ComposesOverTheColour) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(3, 1));
    // The three pixels take the three paths of the composition: partly transparent, opaque and
    // fully clear. The values are premultiplied, so none exceeds its alpha.
    const std::uint8_t px[12] = {64, 0, 128, 128, 1, 2, 3, 255, 0, 0, 0, 0};
    std::memcpy(image.BitsPointer(), px, sizeof px);
    const std::int32_t white = 0xFFFFFF;
    // Three different channel values make a mix-up of red and blue visible, which white cannot do.
    const std::int32_t teal = 0x804020;  // red 0x20, green 0x40, blue 0x80

    ByteBlock out;
    FlattenToBackground(image, white, out, true);
    ASSERT_EQ(out.dims, 2);
    ASSERT_EQ(out.row_bytes, 12);  // 9 bytes padded to 12
    ASSERT_EQ(out.rows, 1);
    // For the first pixel the white background adds 255 * 127 / 255 = 127 to each channel: 64, 0
    // and 128 become 191, 127 and 255. The last three zeros are the row padding.
    const std::vector<std::uint8_t> expected24{191, 127, 255, 1, 2, 3, 255, 255, 255, 0, 0, 0};
    EXPECT_EQ(out.data, expected24);

    // The same block is used again, so the call must also replace the earlier contents and shape.
    FlattenToBackground(image, teal, out, false);
    ASSERT_EQ(out.row_bytes, 12);
    const std::uint8_t k = 127;
    // Dividing before adding matters for the rounding: blue is 128 * 127 / 255 = 63, plus 64, so
    // 127. The fourth byte is 255 for each pixel, whatever alpha it came from.
    const std::vector<std::uint8_t> expected32{
        static_cast<std::uint8_t>(0x80 * k / 255 + 64), static_cast<std::uint8_t>(0x40 * k / 255),
        static_cast<std::uint8_t>(0x20 * k / 255 + 128), 255, 1, 2, 3, 255, 0x80, 0x40, 0x20, 255};
    EXPECT_EQ(out.data, expected32);
}

// Gives each test a folder of its own in the system's temporary directory and deletes it with its
// contents afterwards. The process id in the name keeps test processes running at the same time
// apart.
class FileHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("imaging_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(FileHelpers, ExistsOpensAndRemoves) {
    EXPECT_TRUE(FileExists(dir_.string()));  // a folder counts
    const std::string file = (dir_ / "a.bin").string();
    EXPECT_FALSE(FileExists(file));
    // Opening for reading must not create the file, so the write below starts from a path that
    // does not exist.
    EXPECT_EQ(OpenFileHandle(file, true), kInvalidFileHandle);

    FileHandle h = OpenFileHandle(file, false);
    ASSERT_NE(h, kInvalidFileHandle);
    ASSERT_EQ(::write(h, "abc", 3), 3);
    CloseFileHandle(h);
    EXPECT_TRUE(FileExists(file));

    // A rewritten read-only file keeps its permissions; removal clears them first.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(FileExists(file));
    // The file is already gone, so the second removal fails at its first look at the path.
    EXPECT_FALSE(RemoveFile(file));
    EXPECT_FALSE(RemoveFile(dir_.string()));  // folders are not removed
    EXPECT_FALSE(FileExists(""));
}

// Library names are matched without regard to case, and an unknown function or library gives false
// instead of an error. The image object is made before the switch is thrown, so isZlibEnabled has
// to follow the current state and not one remembered from its construction.
TEST(DllExportsFunction, StandInsAndSwitches) {
    EXPECT_TRUE(DllExportsFunction("zlibwapi.dll", "crc32"));
    EXPECT_TRUE(DllExportsFunction("ZLIBWAPI.DLL", "compress2"));
    EXPECT_FALSE(DllExportsFunction("zlibwapi.dll", "no_such_function"));
    EXPECT_FALSE(DllExportsFunction("gdiplus.dll", "GdiplusStartup"));
    EXPECT_FALSE(DllExportsFunction("no-such-library.dll", "crc32"));
    EXPECT_TRUE(DllExportsFunction("libz.so.1", "crc32"));

    c32bppDIB image;
    EXPECT_TRUE(image.isZlibEnabled());
    set_library_present("zlibwapi.dll", false);
    EXPECT_FALSE(DllExportsFunction("zlibwapi.dll", "crc32"));
    EXPECT_FALSE(image.isZlibEnabled());
    // The library is switched back on so that code running later in the same process finds it. The
    // checks since it was switched off are EXPECTs, which do not leave the test early, so a
    // failure among them still reaches this line.
    set_library_present("zlibwapi.dll", true);
    EXPECT_TRUE(image.isZlibEnabled());
}

TEST(ArrayByteSize, CountsElementBytes) {
    int dims = -1;
    const void* address = nullptr;
    std::vector<std::int16_t> empty;
    EXPECT_EQ(ArrayByteSize(empty, dims, address), 0);
    // The starting -1 shows that an empty array leaves the out arguments alone.
    EXPECT_EQ(dims, -1);
    std::vector<std::int32_t> longs(5);
    EXPECT_EQ(ArrayByteSize(longs, dims, address), 20);
    EXPECT_EQ(dims, 1);
    EXPECT_EQ(address, longs.data());
    ByteBlock block;
    block.make_2d(8, 3);
    EXPECT_EQ(ArrayByteSize(block, dims, address), 24);
    EXPECT_EQ(dims, 2);
}

}  // namespace
}  // namespace pelisk

namespace pelisk {
namespace {

// A 2 x 1 bitmap file of 24 bits: blue pixel, then red.
std::vector<std::uint8_t> tiny_bitmap_file() {
    // The size is the 14-byte file header, the 40-byte info header and one row: two pixels of 3
    // bytes make 6, padded to 8.
    std::vector<std::uint8_t> f(14 + 40 + 8, 0);
    // Bitmap header fields are little-endian, so the lowest byte goes first whatever the machine's
    // own order.
    const auto put32 = [&f](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    // The pixel data starts right after both headers, at 14 + 40 = 54.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    f[26] = 1;
    f[28] = 24;
    put32(34, 8);
    f[54] = 255;  // blue
    // Pixels are stored blue, green, red, so the second one starts at 57 and its red byte is at
    // 59.
    f[59] = 255;  // red
    return f;
}

TEST(PictureFromBytes, DecodesARunOfTheArray) {
    // Bytes before and after the file make sure that both the start and the length are honoured.
    std::vector<std::uint8_t> bytes{9, 9, 9};
    const auto file = tiny_bitmap_file();
    bytes.insert(bytes.end(), file.begin(), file.end());
    bytes.push_back(7);

    auto picture = PictureFromBytes(bytes, 3, static_cast<std::int64_t>(file.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), com::PictureType::Bitmap);
    EXPECT_EQ(picture->pixel_width(), 2);
    EXPECT_EQ(picture->pixel_height(), 1);
    const auto px = picture->pixels();
    ASSERT_EQ(px.size(), 2u);
    // The mask drops the top byte, so the test says nothing about alpha; blue is in the low byte
    // of the rest.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xFF0000u);

    EXPECT_FALSE(PictureFromBytes(bytes, 0, 10));  // not a picture
    EXPECT_FALSE(PictureFromBytes(bytes, 3, 0));
    EXPECT_EQ(vb_error_of([&] { PictureFromBytes(bytes, -1, 4); }), 9);
    // A start equal to the array's size is already out of range. In the next line the start is
    // valid, but a length of the whole array runs 3 bytes past the end.
    EXPECT_EQ(vb_error_of([&] { PictureFromBytes(bytes, static_cast<std::int64_t>(bytes.size()), 1); }), 9);
    EXPECT_EQ(vb_error_of([&] { PictureFromBytes(bytes, 3, static_cast<std::int64_t>(bytes.size())); }), 9);
}

TEST(PictureFromHandle, TakesOverLiveHandlesOnly) {
    const win::HBITMAP bitmap = win::CreateBitmap(3, 2, 1, 32, nullptr);
    ASSERT_TRUE(bitmap);
    // A bitmap is not an icon: no picture, and the handle stays the caller's.
    EXPECT_FALSE(PictureFromHandle(bitmap.id, com::PictureType::Icon));
    EXPECT_EQ(win::GetObjectType(bitmap), win::OBJ_BITMAP);
    {
        // The inner block ends the picture's life before the check below, which expects the bitmap
        // to be destroyed along with its owner.
        auto picture = PictureFromHandle(bitmap.id, com::PictureType::Bitmap);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Handle(), bitmap.id);
        EXPECT_EQ(picture->pixel_width(), 3);
    }
    EXPECT_EQ(win::GetObjectType(bitmap), 0u);  // went with the picture
    EXPECT_FALSE(PictureFromHandle(bitmap.id, com::PictureType::Bitmap));  // stale
    EXPECT_FALSE(PictureFromHandle(0, com::PictureType::Bitmap));
}

}  // namespace
}  // namespace pelisk
