/*
 * Pins down what the PNG reader reports back, where the return value and the image handle have to
 * be read together. True means the data was taken as PNG, even when decoding failed and the image
 * object holds nothing; false means it was not taken. The inputs are built in memory by the
 * png_testing helpers, then damaged, shortened or placed inside a larger array, and libpng
 * supplies the reference pixels. File loading goes through a real temporary file, and the last
 * test sets a loader hook that it must also remove.
 */
#include "pelisk2012/codecs/cPNGparser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pelisk2012/codecs/png_reader_testing.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies scanWidth times Height bytes in storage order, so a comparison with it also checks row
// order and any bytes between rows.
Bytes image_bytes(const c32bppDIB& dib) {
    const std::uint8_t* p = dib.BitsPointer();
    return Bytes(p, p + static_cast<std::size_t>(dib.scanWidth()) * dib.Height());
}

png_testing::PngShape sheet_shape() {
    png_testing::PngShape s;
    s.width = 40;
    s.height = 23;
    s.colour_type = 6;
    s.content = png_testing::Content::Sheet;
    return s;
}

TEST(cPNGparser, LoadStreamFillsTheImageObject) {
    Bytes file = png_testing::make_png(sheet_shape());
    int w = 0, h = 0;
    Bytes expected;
    ASSERT_TRUE(png_testing::libpng_decode(file, w, h, expected));
    // The PNG sits inside a larger array, as an icon entry does; only its bytes are read.
    Bytes array(5, 0xEE);
    // The PNG now starts at index 5, which is the start passed to LoadStream; the 0xEE bytes on
    // both sides would spoil the result if they were read.
    array.insert(array.end(), file.begin(), file.end());
    array.insert(array.end(), 7, 0xEE);
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    ASSERT_TRUE(reader.LoadStream(array, dib, 5, static_cast<std::int32_t>(file.size()), token));
    ASSERT_TRUE(dib.handle());
    EXPECT_EQ(dib.Width(), 40);
    EXPECT_EQ(dib.Height(), 23);
    EXPECT_EQ(dib.ImageType(), ENUM_IMAGE_FORMAT::Image_PNG);
    EXPECT_EQ(dib.Alpha(), ENUM_ALPHA_TYPE::Alpha_Complex);
    EXPECT_EQ(image_bytes(dib), expected);
}

TEST(cPNGparser, NotPngLeavesTheTargetAlone) {
    Bytes file = png_testing::make_png(sheet_shape());
    // Index 3 is the G of the PNG signature, so the data no longer counts as PNG at all.
    file[3] = 'X';
    c32bppDIB dib;
    // The target starts with a 2 by 2 image so that an untouched object can be told from a cleared
    // one.
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    GdiToken token = 0;
    cPNGparser reader;
    EXPECT_FALSE(reader.LoadStream(file, dib, 0, static_cast<std::int32_t>(file.size()), token));
    EXPECT_TRUE(dib.handle());
    EXPECT_EQ(dib.Width(), 2);
}

TEST(cPNGparser, DamagedPngIsTrueWithoutImage) {
    Bytes file = png_testing::make_png(sheet_shape());
    // The signature stays intact and only a checksum is wrong, so the reader still claims the data
    // and returns true, but makes no image.
    png_testing::break_crc(file, "IDAT");
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    EXPECT_TRUE(reader.LoadStream(file, dib, 0, static_cast<std::int32_t>(file.size()), token));
    EXPECT_FALSE(dib.handle());
    // A bad palette index makes the image and then destroys it.
    Bytes bad_index = png_testing::png_of(
        {png_testing::chunk("IHDR", png_testing::ihdr(2, 1, 8, 3)), png_testing::chunk("PLTE", {1, 2, 3}),
         png_testing::chunk("IDAT", png_testing::zlib_compress({0, 0, 5})), png_testing::chunk("IEND", {})});
    // The row is filter byte 0 followed by indexes 0 and 5, while PLTE holds a single colour, so
    // the second pixel has no entry.
    EXPECT_TRUE(reader.LoadStream(bad_index, dib, 0, static_cast<std::int32_t>(bad_index.size()), token));
    EXPECT_FALSE(dib.handle());
    EXPECT_EQ(dib.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);
}

TEST(cPNGparser, RangesOutsideTheArray) {
    Bytes file = png_testing::make_png(sheet_shape());
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    // These are the nearest starts on either side of the valid range 0 to size - 1; both must
    // raise error 9, subscript out of range.
    for (std::int32_t start : {-1, static_cast<std::int32_t>(file.size())}) {
        try {
            reader.LoadStream(file, dib, start, 10, token);
            ADD_FAILURE() << "no error for start " << start;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    // A length past the end is refused without reading beyond the array.
    EXPECT_FALSE(reader.LoadStream(file, dib, 0, static_cast<std::int32_t>(file.size()) + 1, token));
    EXPECT_FALSE(dib.handle());
}

class TempFile {
public:
    explicit TempFile(const Bytes& bytes) {
        // mkstemp writes the final name over the X characters, so this must be a writable array,
        // and path_ is copied from it afterwards.
        char name[] = "/tmp/pelisk-png-XXXXXX";
        int fd = ::mkstemp(name);
        path_ = name;
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(cPNGparser, LoadFileReadsFromTheStart) {
    Bytes file = png_testing::make_png(sheet_shape());
    TempFile tmp(file);
    FileHandle fd = OpenFileHandle(tmp.path(), true);
    ASSERT_NE(fd, kInvalidFileHandle);
    ::lseek(fd, 30, SEEK_SET);  // the reader moves to the start itself
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    EXPECT_TRUE(reader.LoadFile(fd, tmp.path(), dib, token));
    CloseFileHandle(fd);
    ASSERT_TRUE(dib.handle());
    EXPECT_EQ(dib.Width(), 40);
}

TEST(cPNGparser, ShortFilesAreLeftToGdiplus) {
    // The smallest PNG is 67 bytes; 56 bytes or less are not even checked.
    Bytes file = png_testing::make_png(sheet_shape());
    file.resize(56);
    TempFile tmp(file);
    FileHandle fd = OpenFileHandle(tmp.path(), true);
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    // The signature is still whole, and a damaged PNG would give true, so false here shows that
    // the length alone decided.
    EXPECT_FALSE(reader.LoadFile(fd, tmp.path(), dib, token));
    CloseFileHandle(fd);
    EXPECT_FALSE(dib.handle());
}

TEST(cPNGparser, GdiplusGoesFirstWhenRegistered) {
    // Static, so that the lambda can count without capturing anything.
    static int calls = 0;
    set_png_gdiplus_loader([](std::string_view, std::span<const std::uint8_t>, c32bppDIB& target, GdiToken&) {
        ++calls;
        target.InitializeDIB(3, 3);
        return true;
    });
    Bytes file = png_testing::make_png(sheet_shape());
    c32bppDIB dib;
    GdiToken token = 0;
    cPNGparser reader;
    EXPECT_TRUE(reader.LoadStream(file, dib, 0, static_cast<std::int32_t>(file.size()), token));
    // The hook outlives this test, so it is removed before the checks; left in place it would take
    // over the PNG loads of later tests.
    set_png_gdiplus_loader(nullptr);
    EXPECT_EQ(calls, 1);
    // Width 3 instead of 40 shows that the hook's image was kept and not decoded over.
    EXPECT_EQ(dib.Width(), 3);
}

}  // namespace
}  // namespace pelisk
