// Loading from the clipboard's picture and from dropped or pasted files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/user/clipboard.h"
#include "platform/user/clipboard_data_object.h"

namespace pelisk {
namespace {

using namespace testing_util;

// The process id in the name keeps test runs in parallel processes apart. The directory goes with
// the object, including whatever files were written into it.
class TempDir {
public:
    TempDir() : path(std::filesystem::temp_directory_path() / ("engine_paste_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Empties the clipboard and, with a handle, puts it there in that format.
void clipboard_holds(win::UINT format = 0, win::HANDLE data = {}) {
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    win::EmptyClipboard();
    // After a successful call the clipboard owns the handle, so the tests do not free what they
    // pass in.
    if (format) ASSERT_TRUE(win::SetClipboardData(format, data));
    win::CloseClipboard();
}

// Copies the bytes into a global memory block, the form in which the clipboard takes a DIB.
win::HANDLE block_of(const std::vector<std::uint8_t>& bytes) {
    win::HGLOBAL h = win::GlobalAlloc(win::GHND, bytes.size());
    std::memcpy(win::GlobalLock(h), bytes.data(), bytes.size());
    win::GlobalUnlock(h);
    return win::HANDLE{h.id};
}

// A 2 x 2 24-bpp packed DIB: top row red, green; bottom row blue, white.
std::vector<std::uint8_t> small_dib() {
    win::BITMAPINFOHEADER head;
    head.biWidth = 2;
    head.biHeight = 2;
    head.biBitCount = 24;
    std::vector<std::uint8_t> bytes(sizeof(head));
    std::memcpy(bytes.data(), &head, sizeof(head));
    // Pixels are stored as blue, green, red, so FF 00 00 is blue. Two pixels take 6 bytes, and
    // rows are padded to a multiple of 4, which adds two zeros to make 8. The positive height puts
    // the bottom row first.
    const std::uint8_t rows[] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,   // bottom row
                                 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};        // top row
    bytes.insert(bytes.end(), std::begin(rows), std::end(rows));
    return bytes;
}

// The image before a refused load: 5 x 4 of one colour.
void prepare(c32bppDIB& image) {
    // The size and colour differ from those of the pictures the tests load, so a load that wrongly
    // went through would show in expect_unchanged.
    ASSERT_TRUE(image.InitializeDIB(5, 4));
    fill(image, {1, 2, 3, 255});
}
// Looks at the size and at the last pixel, (4, 3), of the 5 x 4 image.
void expect_unchanged(const c32bppDIB& image) {
    ASSERT_EQ(image.Width(), 5);
    ASSERT_EQ(image.Height(), 4);
    EXPECT_EQ(get(image, 4, 3), (BGRA{1, 2, 3, 255}));
}

// Two bitmap files of different sizes, one named beyond the old code pages.
struct Files {
    // Declared before names because the constructor needs the directory to build the paths. The
    // files live as long as this object, so a test must keep it until its last load.
    TempDir dir;
    std::vector<std::string> names;
    Files() {
        c32bppDIB a, b;
        a.InitializeDIB(3, 2);
        fill(a, {10, 20, 30, 255});
        b.InitializeDIB(6, 7);
        fill(b, {40, 50, 60, 255});
        names = {dir.file("primeira ação.bmp"), dir.file("второй 日本.bmp")};
        EXPECT_TRUE(SaveToFile_Bitmap(a, names[0]));
        EXPECT_TRUE(SaveToFile_Bitmap(b, names[1]));
    }
};

// The clipboard is shared between tests, so it is emptied before each one and again afterwards.
class ClipboardLoad : public ::testing::Test {
protected:
    void SetUp() override { clipboard_holds(); }
    void TearDown() override { clipboard_holds(); }
};

TEST_F(ClipboardLoad, APictureOnTheClipboardLoads) {
    // As a bitmap a program put, and as a DIB that the bitmap is made from.
    for (bool as_bitmap : {true, false}) {
        SCOPED_TRACE(as_bitmap ? "CF_BITMAP" : "CF_DIB");
        if (as_bitmap) {
            win::BITMAPINFO info{};
            info.bmiHeader.biWidth = 2;
            // The negative height stores the top row first, so px lists red and green for the top
            // row, then blue and white.
            info.bmiHeader.biHeight = -2;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            win::HBITMAP bmp = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_TRUE(bmp);
            // These values have a zero top byte, yet the checks below expect an alpha of 255: the
            // loaded picture must come out opaque. Red, 0xFF0000, is read back as {0, 0, 255, 255}
            // in blue, green, red, alpha order.
            const std::uint32_t px[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            std::memcpy(bits, px, sizeof(px));
            clipboard_holds(win::CF_BITMAP, win::HANDLE{bmp.id});
        } else {
            clipboard_holds(win::CF_DIB, block_of(small_dib()));
        }
        c32bppDIB image;
        prepare(image);
        ASSERT_TRUE(LoadPicture_ClipBoard(image));
        ASSERT_EQ(image.Width(), 2);
        ASSERT_EQ(image.Height(), 2);
        EXPECT_EQ(get(image, 0, 0), (BGRA{0, 0, 255, 255}));
        EXPECT_EQ(get(image, 1, 0), (BGRA{0, 255, 0, 255}));
        EXPECT_EQ(get(image, 0, 1), (BGRA{255, 0, 0, 255}));
        EXPECT_EQ(get(image, 1, 1), (BGRA{255, 255, 255, 255}));
        // The clipboard keeps its own picture and is left closed.
        EXPECT_TRUE(win::IsClipboardFormatAvailable(win::CF_BITMAP));
        // Opening fails while the clipboard is already held, which the busy case in the next test
        // relies on, so success here shows that the load closed it.
        ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
        win::CloseClipboard();
    }
}

TEST_F(ClipboardLoad, NoReadablePictureLeavesTheImageAsItWas) {
    std::vector<std::uint8_t> cut = small_dib();
    // The whole DIB is 40 + 16 = 56 bytes and 53 remain. The cut takes the last byte of the green
    // pixel and the two padding bytes of the top row.
    cut.resize(cut.size() - 3);
    // The arrange functions run inside the loop, so each case sets up the clipboard just before
    // its own load.
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty clipboard", [] { clipboard_holds(); }},
        {"text only", [] { clipboard_holds(); win::SetClipboardText("imagem"); }},
        {"files only", [] { clipboard_holds(win::CF_HDROP, win::HANDLE{win::make_drop_files({"/tmp/a.bmp"}, true).id}); }},
        {"a cut DIB", [&] { clipboard_holds(win::CF_DIB, block_of(cut)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        c32bppDIB image;
        prepare(image);
        EXPECT_FALSE(LoadPicture_ClipBoard(image));
        expect_unchanged(image);
    }
    // A clipboard another part of the program holds open.
    clipboard_holds(win::CF_DIB, block_of(small_dib()));
    // The DIB is on offer, but the loader cannot open the clipboard, so it has to return false
    // before clearing the image.
    ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
    c32bppDIB image;
    prepare(image);
    EXPECT_FALSE(LoadPicture_ClipBoard(image));
    expect_unchanged(image);
    // Must come before the end of the test, or the clearing in TearDown could not open the
    // clipboard.
    win::CloseClipboard();
}

TEST_F(ClipboardLoad, PastedFilesCountLoadAndRefuse) {
    Files files;
    // Both list forms must return the same UTF-8 names, including the one with Cyrillic and
    // Japanese characters.
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide list" : "narrow list");
        clipboard_holds(win::CF_HDROP, win::HANDLE{win::make_drop_files(files.names, wide).id});
        c32bppDIB image;
        prepare(image);

        std::vector<std::string> names;
        EXPECT_EQ(GetPastedFileNames(names), 2);
        EXPECT_EQ(names, files.names);

        // Starting from -1 shows that the call itself writes the count; the refused index 3 below
        // is checked the same way.
        std::int32_t count = -1;
        EXPECT_TRUE(LoadPicture_PastedFiles(image, 0, 0, 0, false, 32, count));  // a count only
        EXPECT_EQ(count, 2);
        expect_unchanged(image);

        count = -1;
        EXPECT_FALSE(LoadPicture_PastedFiles(image, 3, 0, 0, false, 32, count));
        EXPECT_EQ(count, 2);
        expect_unchanged(image);

        // The two files differ in size, so 6 x 7 proves that index 2 picked the second name, and a
        // width of 3 then proves that index 1 picked the first.
        ASSERT_TRUE(LoadPicture_PastedFiles(image, 2, 0, 0, false, 32, count));
        EXPECT_EQ(image.Width(), 6);
        EXPECT_EQ(image.Height(), 7);
        EXPECT_EQ(get(image, 5, 6), (BGRA{40, 50, 60, 255}));
        ASSERT_TRUE(LoadPicture_PastedFiles(image, 1, 0, 0, false, 32, count));
        EXPECT_EQ(image.Width(), 3);
        // The clipboard is closed again after each look.
        ASSERT_TRUE(win::OpenClipboard(win::HWND{}));
        win::CloseClipboard();
    }

    // No files on the clipboard: a count of 0, and any file index refused.
    clipboard_holds(win::CF_DIB, block_of(small_dib()));
    c32bppDIB image;
    prepare(image);
    std::int32_t count = -1;
    // Asking for the count succeeds even without files, so a caller has to look at count and not
    // only at the result.
    EXPECT_TRUE(LoadPicture_PastedFiles(image, 0, 0, 0, false, 32, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(LoadPicture_PastedFiles(image, 1, 0, 0, false, 32, count));
    expect_unchanged(image);
}

TEST_F(ClipboardLoad, DroppedFilesLoadByIndex) {
    Files files;
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide list" : "narrow list");
        auto drop = win::DataObject::from_files(files.names, wide);
        c32bppDIB image;
        prepare(image);
        ASSERT_TRUE(GetDroppedFileNames(drop.get()));
        EXPECT_EQ(drop->Files(), files.names);

        // One past the two files is refused with false, while index 0 just below raises an error;
        // both happen before LoadPicture_File is reached, so the image stays as prepared.
        EXPECT_FALSE(LoadPicture_DropedFiles(image, drop.get(), 3));
        expect_unchanged(image);
        try {
            LoadPicture_DropedFiles(image, drop.get(), 0);
            ADD_FAILURE() << "an index below 1 reaches the caller";
        } catch (const vb::Error& e) {
            // 9 is the number of SubscriptOutOfRange, the error raised for an index below 1.
            EXPECT_EQ(e.number(), 9);
        }
        expect_unchanged(image);

        ASSERT_TRUE(LoadPicture_DropedFiles(image, drop.get(), 2));
        EXPECT_EQ(image.Width(), 6);
        EXPECT_EQ(get(image, 0, 0), (BGRA{40, 50, 60, 255}));
        ASSERT_TRUE(LoadPicture_DropedFiles(image, drop.get(), 1));
        EXPECT_EQ(image.Width(), 3);
    }

    // A list grown after the drop is cut back to the files of the drop.
    {
        auto drop = win::DataObject::from_files(files.names, true);
        // The list is writable from outside, so it now has three names while the drop holds two.
        // The smaller number, 2, decides, and the rebuilt list loses the added name. This uses a
        // wide drop because only that form is rebuilt.
        drop->Files().push_back("/tmp/not dropped.bmp");
        c32bppDIB image;
        prepare(image);
        ASSERT_TRUE(GetDroppedFileNames(drop.get()));
        EXPECT_EQ(drop->Files(), files.names);
        EXPECT_FALSE(LoadPicture_DropedFiles(image, drop.get(), 3));
        expect_unchanged(image);
    }

    // A drop without files, and no drop at all.
    c32bppDIB image;
    prepare(image);
    win::DataObject nothing;
    EXPECT_FALSE(GetDroppedFileNames(&nothing));
    EXPECT_FALSE(GetDroppedFileNames(nullptr));
    // Index 1 would be valid for a drop with files, so the refusal here comes from the missing
    // files and not from the index.
    EXPECT_FALSE(LoadPicture_DropedFiles(image, &nothing, 1));
    EXPECT_FALSE(LoadPicture_DropedFiles(image, nullptr, 1));
    expect_unchanged(image);
}

}  // namespace
}  // namespace pelisk
