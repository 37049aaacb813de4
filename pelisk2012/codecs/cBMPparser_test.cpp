// The codec classes over the image object: windows into the caller's bytes, images handed
// over with their type and alpha kind, and saves that replace a file atomically.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pelisk2012/codecs/bmp_codec.h"
#include "pelisk2012/codecs/bmp_raster_testing.h"
#include "pelisk2012/codecs/cBMPparser.h"
#include "pelisk2012/codecs/cGIFparser.h"
#include "pelisk2012/codecs/cICOparser.h"
#include "pelisk2012/codecs/cJPGWriter.h"
#include "pelisk2012/codecs/cPNGwriter.h"
#include "pelisk2012/codecs/cTGAparser.h"

namespace pelisk {
namespace {

// Loads a raster into an image by copying its bytes straight over, which needs both to share one
// row layout. A failed ASSERT ends only this helper, not the test that called it.
void fill(c32bppDIB& image, const Raster& r) {
    ASSERT_TRUE(image.InitializeDIB(r.width, r.height));
    std::memcpy(image.BitsPointer(), r.bits.data(), r.bits.size());
    // The raw copy tells the image nothing about transparency, so the kind is scanned from the
    // raster and set by hand.
    image.Alpha(static_cast<ENUM_ALPHA_TYPE>(scan_alpha_kind(view_of(r))));
}

// Copies the full pixel memory, scanWidth bytes for each row, so two images can be compared in one
// EXPECT_EQ. The size is widened before the multiplication.
std::vector<std::uint8_t> pixels_of(const c32bppDIB& image) {
    return std::vector<std::uint8_t>(image.BitsPointer(), image.BitsPointer() + std::size_t(image.scanWidth()) * image.Height());
}

// Saves one image in three formats, then loads each from index 0 and from the middle of a larger
// array. Only the BMP is compared with the source pixels; the other two are compared with their
// own load from index 0.
TEST(CodecClasses, ReadFromAWindowOfTheCallersBytes) {
    const Raster src = testing::photo_like(9, 7, true);
    c32bppDIB image;
    fill(image, src);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A plain function pointer lets one loop drive three unrelated parser classes; the lambdas
        // below capture nothing, so they convert to it.
        bool (*load)(std::span<const std::uint8_t>, c32bppDIB&, std::int32_t, std::int32_t);
        ENUM_IMAGE_FORMAT format;
    };
    std::vector<std::uint8_t> bmp, tga, gif;
    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, "", bmp, true, 0));
    ASSERT_TRUE(cTGAparser().SaveAsTGA("", tga, &image, true, true, false));
    // SaveAsGIF takes these two by reference, so they must be variables and not literals.
    bool reduce = true;
    std::uint8_t threshold = 1;
    ASSERT_TRUE(cGIFparser().SaveAsGIF(image, "", gif, reduce, threshold));
    const Case cases[] = {
        {"BMP", bmp, [](auto s, auto& h, auto a, auto n) { return cBMPparser().LoadStream(s, h, a, n); }, ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB},
        {"TGA", tga, [](auto s, auto& h, auto a, auto n) { return cTGAparser().LoadStream(s, h, a, n); }, ENUM_IMAGE_FORMAT::Image_TGA},
        {"GIF", gif, [](auto s, auto& h, auto a, auto n) { return cGIFparser().LoadStream(s, h, a, n); }, ENUM_IMAGE_FORMAT::Image_GIF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes at index 100 of a larger array decode the same.
        std::vector<std::uint8_t> padded(100, 0xAB);
        padded.insert(padded.end(), c.bytes.begin(), c.bytes.end());
        // Filler on both sides makes a reader that strays out of its window see bytes that differ
        // from those of the unpadded load.
        padded.resize(padded.size() + 50, 0xCD);
        c32bppDIB at0, at100;
        ASSERT_TRUE(c.load(c.bytes, at0, 0, std::int32_t(c.bytes.size())));
        ASSERT_TRUE(c.load(padded, at100, 100, std::int32_t(c.bytes.size())));
        EXPECT_EQ(at0.ImageType(), c.format);
        EXPECT_EQ(at100.ImageType(), c.format);
        EXPECT_EQ(pixels_of(at0), pixels_of(at100));
        // A window that runs past the array is refused, not read.
        c32bppDIB none;
        // Starting at 10 with the full length asks for 10 bytes more than the array has.
        EXPECT_FALSE(c.load(c.bytes, none, 10, std::int32_t(c.bytes.size())));
        EXPECT_FALSE(none.handle());
    }
    c32bppDIB back;
    ASSERT_TRUE(cBMPparser().LoadStream(bmp, back, 0, std::int32_t(bmp.size())));
    // With KeepAlpha the BMP has 32 bits a pixel, so the round trip must return the source bytes
    // exactly.
    EXPECT_EQ(pixels_of(back), src.bits);
    EXPECT_EQ(back.Alpha(), ENUM_ALPHA_TYPE::Alpha_Complex);
}

// A save without an image must fail on both routes: the array keeps its contents and no file
// appears.
TEST(CodecClasses, EmptyImagesAreNotSaved) {
    c32bppDIB empty;
    // Known contents, so that a save which cleared or appended to the array before failing would
    // show.
    std::vector<std::uint8_t> out = {1, 2, 3};
    bool reduce = true;
    std::uint8_t threshold = 128;
    EXPECT_FALSE(cBMPparser().SaveAsBMP(empty, "", out, false, 0));
    EXPECT_FALSE(cTGAparser().SaveAsTGA("", out, &empty, false, false, false));
    EXPECT_FALSE(cTGAparser().SaveAsTGA("", out, nullptr, false, false, false));
    EXPECT_FALSE(cGIFparser().SaveAsGIF(empty, "", out, reduce, threshold));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3}));
    testing::TempFolder dir;
    EXPECT_FALSE(cBMPparser().SaveAsBMP(empty, dir.file("x.bmp"), out, false, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
}

// Checks that a save failing midway, or failing in the encoder, leaves the old file and no stray
// one, and that the same save succeeds once the limit is gone.
TEST(CodecClasses, AFailedSaveKeepsTheFileThatWasThere) {
    testing::TempFolder dir;
    const std::string target = dir.file("picture.bmp");
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    testing::write_file(target, old);
    c32bppDIB image;
    // As a 24-bit BMP this takes 54 + 600 * 200 = 120054 bytes, far past the limit set in the
    // child.
    fill(image, testing::photo_like(200, 200));
    // The save runs in a child whose files may not grow past 1000 bytes, so that writing
    // the new file fails halfway.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process when the size limit is hit. Ignored, the write
        // returns an error instead, and SaveAsBMP gets to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::uint8_t> unused;
        // The result travels back as the exit status, 1 for a refused save. _exit skips the exit
        // handlers and buffered output that the child inherited from the test process.
        _exit(cBMPparser().SaveAsBMP(image, target, unused, false, 0) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Tells a child that ended by itself from one killed by a signal, whose exit status would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testing::read_file(target), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    // An encode that fails (JPEG quality 0) leaves the file as it was too, and makes none.
    std::vector<std::uint8_t> none;
    EXPECT_FALSE(cJPGWriter().WriteJPG(target, none, &image, 0, 0));
    EXPECT_EQ(testing::read_file(target), old);
    EXPECT_FALSE(cJPGWriter().WriteJPG(dir.file("new.jpg"), none, &image, 0, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.jpg")));
    ASSERT_TRUE(cJPGWriter().WriteJPG(dir.file("new.jpg"), none, &image, 90, 0));
    // A JPEG stream opens with the byte 0xFF, the first half of its start marker.
    EXPECT_EQ(testing::read_file(dir.file("new.jpg"))[0], 0xFF);
    std::filesystem::remove(dir.file("new.jpg"));
    // Without the limit the file is replaced.
    std::vector<std::uint8_t> unused;
    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, target, unused, false, 0));
    // 54 bytes of headers, then 200 rows of 200 * 3 = 600 bytes; 600 is a multiple of 4, so the
    // rows need no padding.
    EXPECT_EQ(testing::read_file(target).size(), 54u + 600 * 200);
}

// Covers both conversions: a 32-bit bitmap handle whose alpha is kept, and a picture object that
// comes out opaque.
TEST(CodecClasses, BitmapHandlesBecomeImages) {
    // The first pixel has a blue of 200 over an alpha of 128. Premultiplied colour cannot exceed
    // its alpha, so these bytes can only be straight.
    const std::uint8_t rows[] = {200, 100, 50, 128, 40, 50, 60, 255};  // straight alpha
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const win::HBITMAP section = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(section);
    std::memcpy(bits, rows, 8);
    c32bppDIB image;
    ASSERT_TRUE(cBMPparser().ConvertstdPicTo32bpp(section, image));
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Bitmap_ARGB);
    // The first pixel is scaled by 128 / 255: 200 becomes 100, 100 becomes 50 and 50 becomes 25.
    // The second has alpha 255 and stays the same.
    const std::uint8_t want[] = {100, 50, 25, 128, 40, 50, 60, 255};
    EXPECT_EQ(pixels_of(image), std::vector<std::uint8_t>(want, want + 8));
    // The conversion copied the pixels and left the handle with its caller, so the test deletes
    // it.
    win::DeleteObject(section);
    EXPECT_FALSE(cBMPparser().ConvertstdPicTo32bpp(win::HBITMAP{}, image));
    // Picture objects are drawn in, opaque, with the picture's type.
    const std::uint32_t pixels[2] = {0x00102030, 0x00405060};
    const auto picture = com::Picture::from_pixels(2, 1, pixels);
    c32bppDIB drawn;
    ASSERT_TRUE(cBMPparser().ConvertstdPicTo32bpp(picture.get(), win::HBITMAP{}, drawn));
    EXPECT_EQ(drawn.ImageType(), ENUM_IMAGE_FORMAT::Image_Bitmap);
    EXPECT_EQ(drawn.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    // 0x00102030 comes out blue first as 0x30, 0x20, 0x10, and its zero top byte is replaced by
    // 255.
    EXPECT_EQ(pixels_of(drawn), (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 255, 0x60, 0x50, 0x40, 255}));
    // A default picture has no image, and the conversion must refuse it.
    const com::Picture empty_picture;
    EXPECT_FALSE(cBMPparser().ConvertstdPicTo32bpp(&empty_picture, win::HBITMAP{}, drawn));
}

// Builds an icon file byte by byte to read its directory and then its image, then makes icons from
// handles along three routes: alpha channel, colour with mask, and mask alone.
TEST(CodecClasses, IconFilesAndHandles) {
    // A 2 x 2, 32-bit icon: the directory alone, then the image.
    std::vector<std::uint8_t> ico;
    // The 6-byte file header: a reserved 0, type 1 for icons, and one entry.
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 1);
    // A 40-byte header, 2 * 2 * 4 = 16 bytes of colour, and a mask of two rows padded to 4 bytes
    // each.
    const std::uint32_t size = 40 + 16 + 8;
    const std::uint8_t dir[] = {2, 2, 0, 0, 1, 0, 32, 0};
    ico.insert(ico.end(), dir, dir + 8);
    put32(ico, size);
    // The image starts after the 6-byte file header and one 16-byte directory entry.
    put32(ico, 22);
    put32(ico, 40);
    put32(ico, 2);
    // The height in an icon's bitmap header counts colour and mask rows together, so 2 is written
    // as 4.
    put32(ico, 4);
    put16(ico, 1);
    put16(ico, 32);
    // The fields so far fill 16 bytes; 24 zeros complete the 40-byte header.
    ico.resize(ico.size() + 24, 0);
    const std::uint8_t px[] = {200, 200, 200, 128, 1, 2, 3, 255, 0, 0, 0, 0, 9, 9, 9, 255};
    ico.insert(ico.end(), px, px + 16);
    ico.resize(ico.size() + 8, 0);
    const auto before = ico;
    cICOparser reader;
    std::int32_t start = 0, length = 0, bits = 32;
    GdiToken token = 0;
    // Without an image only the directory is parsed. The length goes in as 0 and must come back as
    // the whole 86 bytes.
    ASSERT_TRUE(reader.LoadStream(ico, 32, 32, nullptr, start, length, bits, token));
    EXPECT_EQ(length, std::int32_t(ico.size()));
    EXPECT_EQ(reader.IconCount(), 1);
    EXPECT_EQ(reader.bitDepth(1), 32);
    c32bppDIB image;
    length = 0;
    ASSERT_TRUE(cICOparser().LoadStream(ico, 32, 32, &image, start, length, bits, token));
    EXPECT_EQ(ico, before);
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Icon_ARGB);
    // Blue 200 at alpha 128 is stored premultiplied: 200 * 128 / 255 gives 100.
    EXPECT_EQ(image.BitsPointer()[0], 100);
    ico[2] = 3;  // no icon type: the image is left alone
    EXPECT_FALSE(cICOparser().LoadStream(ico, 32, 32, &image, start, length, bits, token));
    EXPECT_TRUE(image.handle());

    // Handles: a 32-bit colour bitmap with alpha, then one without alpha and its mask.
    auto icon_from = [](std::uint32_t colour, bool alpha) {
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        const win::HBITMAP colour_bm = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        // Without alpha both top bytes are 0, which makes the conversion fall back on the mask.
        const std::uint32_t values[2] = {alpha ? colour : colour & 0xFFFFFF, (colour & 0xFFFFFF) | (alpha ? 0xFF000000u : 0)};
        std::memcpy(bits, values, 8);
        // The leftmost pixel is bit 7 of the first byte, so 0x40, bit 6, marks x 1.
        const std::uint16_t mask_row[1] = {0x40};  // x 0 transparent (bit 7 set, word-padded)
        const win::HBITMAP mask = win::CreateBitmap(2, 1, 1, 1, mask_row);
        win::ICONINFO ii{};
        ii.fIcon = win::TRUE;
        ii.hbmMask = mask;
        ii.hbmColor = colour_bm;
        const win::HICON icon = win::CreateIconIndirect(&ii);
        // CreateIconIndirect copies the bitmaps, so the originals can go at once.
        win::DeleteObject(colour_bm);
        win::DeleteObject(mask);
        return icon;
    };
    const win::HICON with_alpha = icon_from(0x80402010u, true);
    ASSERT_TRUE(with_alpha);
    c32bppDIB from_handle;
    ASSERT_TRUE(cICOparser().ConvertstdPicTo32bpp(with_alpha, from_handle));
    EXPECT_EQ(from_handle.ImageType(), ENUM_IMAGE_FORMAT::Image_Icon_ARGB);
    EXPECT_EQ(from_handle.BitsPointer()[3], 0x80);
    const win::HICON masked = icon_from(0x00402010u, false);
    c32bppDIB from_mask;
    ASSERT_TRUE(cICOparser().ConvertstdPicTo32bpp(masked, from_mask));
    EXPECT_EQ(from_mask.ImageType(), ENUM_IMAGE_FORMAT::Image_Icon);
    EXPECT_EQ(from_mask.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);
    // A monochrome icon: one mask bitmap of twice the height, AND half on top, XOR below.
    const std::uint16_t mono_rows[2] = {0x40, 0x00};  // AND: x 1 transparent; XOR: all 0 (black)
    // The mask is 2 x 2 for a 2 x 1 icon, which is why the image is expected to be one row high.
    const win::HBITMAP mono_mask = win::CreateBitmap(2, 2, 1, 1, mono_rows);
    win::ICONINFO mono{};
    mono.fIcon = win::TRUE;
    mono.hbmMask = mono_mask;
    const win::HICON monochrome = win::CreateIconIndirect(&mono);
    win::DeleteObject(mono_mask);
    c32bppDIB from_mono;
    ASSERT_TRUE(cICOparser().ConvertstdPicTo32bpp(monochrome, from_mono));
    EXPECT_EQ(from_mono.Width(), 2);
    EXPECT_EQ(from_mono.Height(), 1);
    EXPECT_EQ(from_mono.ImageType(), ENUM_IMAGE_FORMAT::Image_Icon);
    // Bytes 3 and 7 are the alphas of x 0 and x 1: opaque where the AND bit is clear, transparent
    // where it is set.
    EXPECT_EQ(from_mono.BitsPointer()[3], 255);
    EXPECT_EQ(from_mono.BitsPointer()[7], 0);
    win::DestroyIcon(monochrome);
    win::DestroyIcon(with_alpha);
    win::DestroyIcon(masked);
    // A null handle is turned away before Host is touched, so the earlier image must survive.
    EXPECT_FALSE(cICOparser().ConvertstdPicTo32bpp(win::HICON{}, from_mask));
    EXPECT_TRUE(from_mask.handle());
}

}  // namespace
}  // namespace pelisk
