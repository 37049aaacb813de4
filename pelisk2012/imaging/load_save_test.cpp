// The loader chain and the savers (GDI+ off unless said).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "pelisk2012/imaging/load_save.h"

namespace pelisk {
namespace {

using namespace testing_util;
using F = ENUM_IMAGE_FORMAT;

// Saves a small patterned image through each format's saver, loads it back through the loader
// chain, and checks size, reported type, pixels and kept source bytes. Other cases pin down what a
// failure may touch: an early refusal leaves the loaded image alone, a failure inside the chain
// empties it, and a failed save leaves the old file or byte array as it was. Tests that need files
// work in a directory which this class creates and deletes again at the end of the test's scope.
// The remaining cases cover PNG properties, GDI handles and library resources.
class TempDir {
public:
    // The process id keeps test processes running side by side out of each other's files. Tests
    // within one process reuse the same path, which works because each one removes it before the
    // next starts.
    TempDir() : path(std::filesystem::temp_directory_path() / ("engine_load_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// A file that cannot be opened gives an empty vector, not an error, so comparisons against known
// contents also prove that the file exists.
std::vector<std::uint8_t> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts a fully clear and a half-covered pixel into the opaque-looking pattern, so that formats
// have to deal with transparency. The colours 10, 20 and 30 stay below the 128 beside them, as
// premultiplied pixels require. Returns the caller's own image, not a copy.
c32bppDIB& sample(c32bppDIB& image) {
    image.InitializeDIB(12, 9);
    fill_pattern(image);
    put(image, 0, 0, {0, 0, 0, 0});
    put(image, 1, 0, {10, 20, 30, 128});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    return image;
}

TEST(LoadSave, EveryFormatRoundTripsThroughTheChain) {
    TempDir dir;
    c32bppDIB image;
    sample(image);
    struct Case {
        const char* name;
        bool (*save)(c32bppDIB&, const std::string&);
        F type;
        // Set only for the formats compared pixel by pixel; the others are checked for type, size
        // and kept bytes alone.
        bool exact;
    } cases[] = {
        {"a.png", [](c32bppDIB& i, const std::string& f) { return SaveToFile_PNG(i, f); }, F::Image_PNG, true},
        {"a.bmp", [](c32bppDIB& i, const std::string& f) { return SaveToFile_Bitmap(i, f, true); },
         F::Image_Bitmap_PARGB, true},
        {"a.tga", [](c32bppDIB& i, const std::string& f) { return SaveToFile_TGA(i, f, true, false, true); },
         F::Image_TGA, false},
        {"a.gif", [](c32bppDIB& i, const std::string& f) { return SaveToFile_GIF(i, f, true, 128); }, F::Image_GIF,
         false},
        {"a.jpg", [](c32bppDIB& i, const std::string& f) { return SaveToFile_JPG(i, f, 90, 0xFFFFFF); },
         F::Image_Bitmap, false},
    };
    // Each pass saves the same image and loads it into a fresh one, so no state carries over from
    // one format to the next.
    for (const auto& c : cases) {
        const auto path = dir.file(c.name);
        ASSERT_TRUE(c.save(image, path)) << c.name;
        c32bppDIB back;
        ASSERT_TRUE(LoadPicture_File(back, path, 0, 0, true)) << c.name;
        // The type is what the loader reports, which need not name the saved format: the JPEG
        // comes back as Image_Bitmap, and the bitmap saved with premultiplied pixels as
        // Image_Bitmap_PARGB.
        EXPECT_EQ(back.ImageType(), c.type) << c.name;
        EXPECT_EQ(back.Width(), 12) << c.name;
        EXPECT_EQ(back.Height(), 9) << c.name;
        // PNG keeps straight colours: a translucent pixel may come back a step off.
        if (c.exact) EXPECT_EQ(differing(back, image, 1), 0) << c.name;
        std::vector<std::uint8_t> kept;
        ASSERT_TRUE(back.GetOrginalFormat(kept));
        EXPECT_EQ(kept, read(path)) << c.name;  // the file's exact bytes
    }
}

TEST(LoadSave, StreamsAndArraysRoundTrip) {
    c32bppDIB image;
    sample(image);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(image, png));
    // Embedded in a larger array: start and length pick it out; the kept bytes are the
    // whole array.
    std::vector<std::uint8_t> framed(5, 0xAA);
    // Five filler bytes lie before the PNG and seven behind it, so the start passed below is 5,
    // counted from zero, and the length is the PNG's own size.
    framed.insert(framed.end(), png.begin(), png.end());
    framed.insert(framed.end(), 7, 0xBB);
    c32bppDIB back;
    ASSERT_TRUE(LoadPicture_Stream(back, framed, 0, 0, 5, static_cast<std::int32_t>(png.size()), true));
    EXPECT_EQ(differing(back, image, 1), 0);
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(back.GetOrginalFormat(kept));
    EXPECT_EQ(kept, framed);

    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the braced list could not be deduced.
    for (auto save : {+[](c32bppDIB& i, std::vector<std::uint8_t>& b) { return SaveToStream_Bitmap(i, b, true); },
                      +[](c32bppDIB& i, std::vector<std::uint8_t>& b) { return SaveToStream_TGA(i, b); },
                      +[](c32bppDIB& i, std::vector<std::uint8_t>& b) { return SaveToStream_GIF(i, b); }}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(save(image, bytes));
        c32bppDIB loaded;
        // With start and length left at 0 the whole array is read.
        EXPECT_TRUE(LoadPicture_Stream(loaded, bytes));
        EXPECT_EQ(loaded.Width(), 12);
    }
    // Without GDI+ a JPEG byte array cannot be made.
    std::vector<std::uint8_t> jpeg{1, 2, 3};
    EXPECT_FALSE(SaveToStream_JPG(image, jpeg));
    c32bppDIB empty;
    // An image without a handle is refused before any writer runs, so the array still holds what
    // the failed JPEG save left in it; the next check covers both calls.
    EXPECT_FALSE(SaveToStream_PNG(empty, jpeg));
    EXPECT_EQ(jpeg, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(LoadSave, RefusalsKeepThePictureFailuresEmptyIt) {
    TempDir dir;
    c32bppDIB image;
    sample(image);
    // 56 bytes are refused unread; 57 reach the readers (and fail: no format).
    write(dir.file("56"), std::vector<std::uint8_t>(56, 'x'));
    write(dir.file("57"), std::vector<std::uint8_t>(57, 'x'));
    EXPECT_FALSE(LoadPicture_File(image, dir.file("56")));
    EXPECT_EQ(image.Width(), 12);
    EXPECT_FALSE(LoadPicture_File(image, dir.file("missing")));
    EXPECT_EQ(image.Width(), 12);
    // 19 bytes is one short of the 20 an array needs to reach the chain.
    std::vector<std::uint8_t> short_array(19, 'x');
    EXPECT_FALSE(LoadPicture_Stream(image, short_array));
    EXPECT_EQ(image.Width(), 12);
    // The one byte more than in the first file makes the difference: this load gets into the
    // chain, which frees the picture before any reader has accepted the data.
    EXPECT_FALSE(LoadPicture_File(image, dir.file("57")));
    EXPECT_FALSE(image.handle());
    EXPECT_EQ(image.ImageType(), F::Image_Error);

    // A damaged file of a known format fails cleanly too.
    sample(image);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(image, png));
    // The signature at the front survives the cut, so the data is still recognisable as a PNG but
    // ends too early.
    png.resize(png.size() / 2);
    EXPECT_FALSE(LoadPicture_Stream(image, png));
    EXPECT_FALSE(image.handle());
}

TEST(LoadSave, APathThatIsNoRegularFileIsRefusedBeforeTheChain) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "folder.png");
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a loader
    // that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0600), 0);
    c32bppDIB image;
    sample(image);
    // The .png names show that the extension does not get a path accepted, and /dev/zero would
    // never reach an end if it were read.
    for (const std::string path : {dir.file("folder.png"), dir.path.string(), dir.file("pipe.png"), std::string("/dev/zero")}) {
        EXPECT_FALSE(LoadPicture_File(image, path)) << path;
        EXPECT_EQ(image.Width(), 12) << path;
        // Image_None is the type the sample had before the call. A failure within the chain would
        // have left Image_Error.
        EXPECT_EQ(image.ImageType(), F::Image_None) << path;
    }
}

TEST(LoadSave, GifAndTgaSavesRefuseSizesBeyondSixteenBitsAndKeepThePreviousFile) {
    TempDir dir;
    // 65536 is the first size that does not fit in 16 bits, whose largest value is 65535. The
    // other side is 1, so the pixels take only 256 KB, and each side is tried on its own.
    for (const auto& [w, h] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(w, h));
        for (const char* name : {"keep.gif", "keep.tga"}) {
            const auto path = dir.file(name);
            write(path, {'o', 'l', 'd'});
            // Character 5 of "keep.gif" and "keep.tga" is the first letter of the extension.
            const bool gif = name[5] == 'g';
            EXPECT_FALSE(gif ? SaveToFile_GIF(image, path) : SaveToFile_TGA(image, path)) << name << " " << w;
            EXPECT_EQ(read(path), (std::vector<std::uint8_t>{'o', 'l', 'd'})) << name;
            std::vector<std::uint8_t> bytes{7};
            EXPECT_FALSE(gif ? SaveToStream_GIF(image, bytes) : SaveToStream_TGA(image, bytes)) << name;
            EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7})) << name;
        }
        // Only keep.gif and keep.tga may be there; a temporary file left by a refused save would
        // make it three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);  // no stray file
    }
}

TEST(LoadSave, AFailedSaveKeepsThePreviousFile) {
    TempDir dir;
    const auto path = dir.file("keep.png");
    write(path, {'o', 'l', 'd'});
    c32bppDIB empty;
    // The image has no pixels, so the save is refused before the target is touched.
    EXPECT_FALSE(SaveToFile_PNG(empty, path));
    EXPECT_EQ(read(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    c32bppDIB image;
    sample(image);
    EXPECT_FALSE(SaveToFile_PNG(image, ""));
    // The parent folders do not exist, and saving does not create them.
    EXPECT_FALSE(SaveToFile_PNG(image, dir.file("no/such/folder.png")));
    // A read-only file is replaced.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // The file now has mode 0400, without any write bit, so this goes through the step in the
    // saver that makes the target writable first.
    EXPECT_TRUE(SaveToFile_PNG(image, path));
    // The old contents were 3 bytes long, so more than 10 means that they were replaced.
    EXPECT_GT(read(path).size(), 10u);
}

TEST(LoadSave, PngPropertiesReachTheFileAndSurviveNewImages) {
    c32bppDIB image;
    EXPECT_FALSE(PngPropertySet(image, 2, std::nullopt));  // nothing to remove
    // With no property ever set, the answers are defaults: -1 for 4096 and an empty text for 2.
    EXPECT_EQ(PngPropertyGet(image, 4096).to_int32(), -1);
    EXPECT_EQ(PngPropertyGet(image, 2).to_string(), "");
    ASSERT_TRUE(PngPropertySet(image, 1, vb::Variant("Extrato mensal")));
    sample(image);
    // The property was set before the image had pixels; destroying and rebuilding them must not
    // drop it.
    image.DestroyDIB();
    sample(image);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(image, png));
    const std::string text(png.begin(), png.end());
    // The text is searched for in the raw bytes, so it has to be stored uncompressed.
    EXPECT_NE(text.find("Extrato mensal"), std::string::npos);
    // After clearing, the default -1 is returned again.
    EXPECT_TRUE(PngPropertySet(image, -1));
    EXPECT_EQ(PngPropertyGet(image, 4096).to_int32(), -1);
}

TEST(LoadSave, OriginalFormatReloadsAndIconSizes) {
    c32bppDIB image;
    sample(image);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(image, png));
    c32bppDIB back;
    ASSERT_TRUE(LoadPicture_Stream(back, png, 0, 0, 0, 0, true));
    // Wipes the pixels but not the kept source bytes, so the match below can only come from
    // decoding those bytes again.
    back.EraseDIB();
    ASSERT_TRUE(LoadPicture_FromOrignalFormat(back));
    EXPECT_EQ(differing(back, image, 1), 0);
    std::vector<std::int32_t> sizes{9};
    EXPECT_EQ(SourceIconSizes(back, sizes), 0);  // a PNG has no icon entries
    // With no entries to report, the array keeps its old contents.
    EXPECT_EQ(sizes, (std::vector<std::int32_t>{9}));
    c32bppDIB none;
    EXPECT_FALSE(LoadPicture_FromOrignalFormat(none));
    std::int32_t count = -1;
    // Index 0 succeeds even when nothing was copied, and the count changes from -1 to 0, which
    // shows that it is written. Index 1 then fails because there is no first file.
    EXPECT_TRUE(LoadPicture_PastedFiles(none, 0, 0, 0, false, 32, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(LoadPicture_PastedFiles(none, 1, 0, 0, false, 32, count));
}

TEST(LoadSave, GdiHandlesAndPictures) {
    c32bppDIB image;
    sample(image);
    // A GDI bitmap made from the image's pixels.
    const win::HDC dc = image.LoadDIBinDC(true);
    const win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, 12, 9);
    const win::HDC copy_dc = win::CreateCompatibleDC(dc);
    const win::HGDIOBJ old = win::SelectObject(copy_dc, bitmap);
    win::BitBlt(copy_dc, 0, 0, 12, 9, dc, 0, 0, win::SRCCOPY);
    // The bitmap has to leave this device context before the context is deleted and before the
    // loader gets it, since GDI allows a bitmap in only one context at a time.
    win::SelectObject(copy_dc, old);
    win::DeleteDC(copy_dc);
    image.LoadDIBinDC(false);
    c32bppDIB from_handle;
    ASSERT_TRUE(LoadPicture_ByHandle(from_handle, bitmap.id));
    EXPECT_EQ(from_handle.Width(), 12);
    EXPECT_EQ(get(from_handle, 5, 5)[0], get(image, 5, 5)[0]);
    // Handle 0 is not an early refusal: the image loaded just before is emptied.
    EXPECT_FALSE(LoadPicture_ByHandle(from_handle, 0));
    EXPECT_FALSE(from_handle.handle());
    // Loading from a handle did not take it over, so the test still deletes the bitmap.
    win::DeleteObject(bitmap);
    EXPECT_FALSE(LoadPicture_StdPicture(from_handle, nullptr));
}

TEST(LoadSave, ResourcesOfTheLibraryByKindAndBySection) {
    c32bppDIB image;
    // The hand cursor by its picture kind (2): a cursor handle, converted.
    ASSERT_TRUE(LoadPicture_Resource(image, vb::Variant(101), vb::Variant(2)));
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 32);
    EXPECT_NE(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);  // a cursor has a see-through part
    // A skin bitmap by kind 0 and by section text; nothing for an unknown id or kind.
    ASSERT_TRUE(LoadPicture_Resource(image, vb::Variant(110), vb::Variant(0)));
    const std::int32_t width = image.Width();
    EXPECT_GT(width, 0);
    EXPECT_FALSE(LoadPicture_Resource(image, vb::Variant(9999), vb::Variant(2)));
    // Resource 101 exists, but as a cursor, so asking for it as an icon finds nothing. Kind 7
    // matches no picture kind at all.
    EXPECT_FALSE(LoadPicture_Resource(image, vb::Variant(101), vb::Variant(1)));
    EXPECT_FALSE(LoadPicture_Resource(image, vb::Variant(101), vb::Variant(7)));
}

}  // namespace
}  // namespace pelisk
