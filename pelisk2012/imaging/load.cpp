// Loading: every way an image gets its picture ends in one loader chain, which offers the
// bytes to the library's own readers and to GDI+ in a fixed order.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pelisk2012/codecs/cBMPparser.h"
#include "pelisk2012/codecs/cGIFparser.h"
#include "pelisk2012/codecs/cICOparser.h"
#include "pelisk2012/codecs/cPNGparser.h"
#include "pelisk2012/codecs/cPNGwriter.h"
#include "pelisk2012/codecs/cTGAparser.h"
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "pelisk2012/imaging/load_save.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/picture.h"

namespace pelisk {

namespace {

// Folders, devices and pipes are no picture files: refused before anything is read.
bool is_regular_file(FileHandle handle) {
    struct stat st {};
    return handle != kInvalidFileHandle && ::fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

// A result of -1 stands for both an invalid handle and a failed fstat, so read_whole and
// LoadPicture_File each refuse these cases with the same comparison they use for the size.
std::int64_t file_size(FileHandle handle) {
    struct stat st {};
    if (handle == kInvalidFileHandle || ::fstat(handle, &st) != 0) return -1;
    return st.st_size;
}

// The whole file from offset 0; false when it cannot be read whole.
bool read_whole(FileHandle handle, std::vector<std::uint8_t>& bytes) {
    const std::int64_t size = file_size(handle);
    // The upper limit keeps the size within a signed 32-bit number, because LoadFromSource casts
    // the byte count to the int32 length it hands to the readers.
    if (size < 0 || size > 0x7FFFFFFF) return false;
    bytes.assign(static_cast<std::size_t>(size), 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The explicit offset makes the read independent of the handle's file position, wherever
        // an earlier reader left it. A short read only advances done: of 100 bytes, reads of 60
        // and then 40 finish the loop.
        const ssize_t n = ::pread(handle, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the expected end means the file became shorter after its size was
        // taken, which fails like an error. An empty file skips the loop and succeeds with no
        // bytes.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Ties the handle to a scope, so that LoadPicture_File closes it on each return and when an error
// passes through. Use one object per handle, since each destructor closes it.
class FileCloser {
public:
    explicit FileCloser(FileHandle h) : h_(h) {}
    ~FileCloser() { CloseFileHandle(h_); }

private:
    FileHandle h_;
};

}  // namespace

// The common end of file and stream loads. With a valid handle the file is the source and bytes,
// start and length are filled here when needed; without one, those three describe the source. They
// are references and may be changed, as may iconBitDepth. Success is judged by whether the image
// has a handle at the end.
bool LoadFromSource(c32bppDIB& image, FileHandle handle, std::string_view FileName,
                    std::vector<std::uint8_t>& bytes, std::int32_t iconCx, std::int32_t iconCy,
                    std::int32_t& start, std::int32_t& length, bool SaveFormat, std::int32_t& iconBitDepth) {
    // The old picture is given up before any reader has succeeded, so a caller that must keep it
    // on refusal has to make its checks before calling.
    image.DestroyDIB();
    GdiToken token = image.gdiToken();
    if (iconCx < 0) iconCx = 0;
    if (iconCy < 0) iconCy = 0;
    // A depth outside 0 to 32 becomes 32: both -1 and 64 end as 32, while 0 is passed on
    // unchanged.
    if (iconBitDepth < 0 || iconBitDepth > 32) iconBitDepth = 32;
    const bool with_file = handle != kInvalidFileHandle;

    bool done = false;
    {
        cPNGparser png;
        // For a file the PNG reader works from the handle and is not given bytes, so after a PNG
        // file loads bytes can still be empty. The SaveFormat step at the end depends on knowing
        // this.
        done = with_file ? png.LoadFile(handle, FileName, image, token)
                         : png.LoadStream(bytes, image, start, length, token);
    }
    if (!done) {
        if (with_file) {
            // A file that cannot be read whole counts as having no bytes: the GIF, icon, BMP and
            // TGA readers are then skipped, but GDI+ can still try it by name.
            if (!read_whole(handle, bytes)) bytes.clear();
            start = 0;
            length = static_cast<std::int32_t>(bytes.size());
        }
        if (!bytes.empty()) {
            // Each reader is tried only if the one before it reported failure. TGA is not among
            // them because that format has no signature at its start, so it waits until everything
            // else has declined.
            cGIFparser gif;
            done = gif.LoadStream(bytes, image, start, length);
            if (!done) {
                cICOparser ico;
                done = ico.LoadStream(bytes, iconCx, iconCy, &image, start, length, iconBitDepth, token);
            }
            if (!done) {
                cBMPparser bmp;
                done = bmp.LoadStream(bytes, image, start, length);
            }
        }
    }
    // Stays true while the file on disk still matches what should be kept as the original, and
    // turns false once bytes holds a PNG made from the picture.
    bool file_for_bytes = with_file;
    // The test is on the image and not on done, so GDI+ is asked only when no picture exists,
    // whatever the readers reported.
    if (!image.handle()) {
        if (image.isGDIplusEnabled()) {
            vb::Ref<cGDIPlus> gdip = image.bridge();
            const std::span<const std::uint8_t> all(bytes);
            if (gdip->LoadPicture(with_file ? FileName : std::string_view{}, all, image, token)) {
                if (SaveFormat) {
                    // Kept as PNG: GDI+ first, then (our GDI+ writes no PNG) the own writer.
                    std::vector<std::uint8_t> png_bytes;
                    if (!gdip->SaveToPNG({}, png_bytes, image, token)) {
                        cPNGwriter writer;
                        if (!writer.WritePNG(image, {}, png_bytes)) png_bytes.clear();
                    }
                    // Only a PNG that was really written replaces the source bytes. If both
                    // writers fail, bytes stays as it was and the source itself is kept.
                    if (!png_bytes.empty()) {
                        bytes = std::move(png_bytes);
                        file_for_bytes = false;
                    }
                }
                image.SetImageType(ENUM_IMAGE_FORMAT::Image_PNG);
            }
        }
        if (!image.handle() && !bytes.empty()) {
            cTGAparser tga;
            tga.LoadStream(bytes, image, start, length);
        }
    }
    if (!image.handle()) return false;
    if (SaveFormat) {
        std::vector<std::uint8_t> kept;
        // Empty bytes with a file is the case of a PNG read straight from its handle, so the file
        // is read now to have something to keep.
        if (bytes.empty() && file_for_bytes) {
            read_whole(handle, kept);
        } else {
            kept = bytes;
        }
        image.SetOriginalBytes(std::move(kept));
    }
    return true;
}

// Refusals up to the size check leave the image untouched; after that LoadFromSource has already
// dropped the old picture.
bool LoadPicture_File(c32bppDIB& image, std::string_view FileName, std::int32_t iconCx,
                      std::int32_t iconCy, bool SaveFormat, std::int32_t iconBitDepth) {
    if (FileName.empty()) return false;
    const FileHandle handle = OpenFileHandle(FileName, true, (image.ability_flags() & c32bppDIB::ability_nt) != 0);
    if (handle == kInvalidFileHandle) return false;
    FileCloser closer(handle);
    // A size of 57 bytes is the smallest that goes on. The -1 of a failed size query is refused by
    // the same comparison.
    if (!is_regular_file(handle) || file_size(handle) <= 56) return false;
    try {
        std::vector<std::uint8_t> bytes;
        std::int32_t start = 0;
        std::int32_t length = 0;
        return LoadFromSource(image, handle, FileName, bytes, iconCx, iconCy, start, length, SaveFormat,
                              iconBitDepth);
    } catch (const vb::Error&) {
        // Errors inside are ignored: the result is whether an image came of it.
        return static_cast<bool>(image.handle());
    }
}

// Brings the window into range before loading: with 1000 bytes and a start of 900, a length of 0
// or 500 becomes 100. A start at or past the end raises an error instead of returning false, and
// errors from the readers also reach the caller.
bool LoadPicture_Stream(c32bppDIB& image, std::vector<std::uint8_t>& bytes, std::int32_t iconCx,
                        std::int32_t iconCy, std::int32_t streamStart, std::int32_t streamLength,
                        bool SaveFormat, std::int32_t iconBitDepth) {
    if (bytes.empty()) return false;
    if (streamStart < 0) streamStart = 0;
    // The size is held in 64 bits so that the sum of start and length below cannot overflow, for
    // instance 10 + 2147483647.
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (streamStart >= size) vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "c32bppDIB.LoadPicture_Stream");
    // A length running past the array is held to the bytes there are.
    if (streamLength <= 0 || streamStart + static_cast<std::int64_t>(streamLength) > size)
        streamLength = static_cast<std::int32_t>(size - streamStart);
    // The minimum applies to the window, not the array: 100 bytes with a start of 90 leave 10,
    // which is refused before the image is touched.
    if (streamLength < 20) return false;
    return LoadFromSource(image, kInvalidFileHandle, {}, bytes, iconCx, iconCy, streamStart, streamLength,
                          SaveFormat, iconBitDepth);
}

// A string section names raw data that goes through the stream loader; a numeric one selects a
// bitmap (0), icon (1) or cursor (2) that goes through a picture object. The icon size, depth and
// stream window matter only on the string route.
bool LoadPicture_Resource(c32bppDIB& image, const vb::Variant& ResID, const vb::Variant& ResSection,
                          std::int32_t iconCx, std::int32_t iconCy, std::int32_t streamStart,
                          std::int32_t streamLength, std::int32_t iconBitDepth) {
    try {
        const std::int32_t id = ResID.to_int32();
        if (ResSection.is_string()) {
            const auto found = resources::find(ResSection.to_string(), id);
            if (found.empty()) return false;
            std::vector<std::uint8_t> bytes(found.begin(), found.end());
            LoadPicture_Stream(image, bytes, iconCx, iconCy, streamStart, streamLength, false, iconBitDepth);
        } else {
            switch (ResSection.to_int32()) {
            case 0: {
                const win::HBITMAP bitmap = resources::load_bitmap(id);
                if (!bitmap) return false;
                const com::Ref<com::Picture> picture = com::Picture::from_bitmap(bitmap);
                LoadPicture_StdPicture(image, picture.get());
                break;
            }
            case 1:
            case 2: {
                // Icon and cursor resources hold one image in resource form (a cursor's
                // starting with its hot spot), not an icon file: they become an icon or
                // cursor handle, and its picture is converted.
                const bool icon = ResSection.to_int32() == 1;
                const auto found = resources::find(icon ? "ICON" : resources::cursor_type, id);
                if (found.empty()) return false;
                const win::HICON handle = win::CreateIconFromResourceEx(
                    found.data(), static_cast<win::DWORD>(found.size()), icon ? win::TRUE : win::FALSE,
                    0x00030000, 0, 0, 0);
                if (!handle) return false;
                const com::Ref<com::Picture> picture =
                    icon ? com::Picture::from_icon(handle) : com::Picture::from_cursor(handle);
                LoadPicture_StdPicture(image, picture.get());
                break;
            }
            default: return false;
            }
        }
        return static_cast<bool>(image.handle());
    } catch (const vb::Error&) {
        return false;
    }
}

// The image is cleared even when the picture is null, so callers that want to keep the old one
// must test first, as LoadPicture_ClipBoard does.
bool LoadPicture_StdPicture(c32bppDIB& image, const com::Picture* picture) {
    image.DestroyDIB();
    if (!picture) return false;
    switch (picture->Type()) {
    case com::PictureType::Icon: {
        cICOparser ico;
        ico.ConvertstdPicTo32bpp(win::HICON{picture->Handle()}, image);
        break;
    }
    case com::PictureType::Bitmap: {
        cBMPparser bmp;
        bmp.ConvertstdPicTo32bpp(win::HBITMAP{picture->Handle()}, image, 0);
        break;
    }
    default:
        // Metafile pictures: the platform draws none, so there is nothing to convert.
        break;
    }
    return static_cast<bool>(image.handle());
}

// Finds out what the raw handle is: first a bitmap by its object type, then an icon or cursor by
// whether GetIconInfo accepts it. The handle itself is not freed here.
bool LoadPicture_ByHandle(c32bppDIB& image, std::uint32_t handle) {
    image.DestroyDIB();
    if (handle == 0) return false;
    const win::HGDIOBJ object{handle};
    if (win::GetObjectType(object) == win::OBJ_BITMAP) {
        cBMPparser bmp;
        return bmp.ConvertstdPicTo32bpp(win::HBITMAP{handle}, image, 0);
    }
    win::ICONINFO info{};
    if (win::GetIconInfo(win::HICON{handle}, &info)) {
        // GetIconInfo creates new bitmaps that its caller must delete. They are not needed, since
        // the call only serves to recognise the handle; a monochrome icon has no colour bitmap,
        // hence the test for null.
        if (info.hbmMask) win::DeleteObject(info.hbmMask);
        if (info.hbmColor) win::DeleteObject(info.hbmColor);
        cICOparser ico;
        return ico.ConvertstdPicTo32bpp(win::HICON{handle}, image);
    }
    return false;
}

bool LoadPicture_FromOrignalFormat(c32bppDIB& image, std::int32_t iconCx, std::int32_t iconCy,
                                   std::int32_t iconBitDepth) {
    if (image.original_bytes().empty()) return false;
    // The loader clears the image and later replaces its original bytes, so it must read from a
    // copy rather than from the image's own array. SaveFormat is passed as true to keep the bytes
    // for a further reload.
    std::vector<std::uint8_t> copy = image.original_bytes();
    return LoadPicture_Stream(image, copy, iconCx, iconCy, 0, 0, true, iconBitDepth);
}

// Fills four numbers per icon: width, height, bits and colours. A return of 0 leaves sizes as the
// caller passed it.
std::int32_t SourceIconSizes(const c32bppDIB& image, std::vector<std::int32_t>& sizes) {
    using F = ENUM_IMAGE_FORMAT;
    if (!image.handle()) return 0;
    const F type = image.ImageType();
    if (type != F::Image_Icon && type != F::Image_Cursor && type != F::Image_Icon_ARGB && type != F::Image_PNG_Icon &&
        type != F::Image_Cursor_ARGB)
        return 0;
    const std::vector<std::uint8_t>& original = image.original_bytes();
    // Without the original bytes only the loaded picture is known, so it is reported as a single
    // 32-bit entry.
    if (original.empty()) {
        sizes = {image.Width(), image.Height(), 32, -1};
        return 1;
    }
    cICOparser ico;
    std::int32_t start = 0;
    auto length = static_cast<std::int32_t>(original.size());
    std::int32_t depth = 32;
    GdiToken token = image.gdiToken();
    try {
        // No image is passed, because the parser is wanted only for the icon list that the calls
        // below read from it.
        if (!ico.LoadStream(original, 32, 32, nullptr, start, length, depth, token)) return 0;
    } catch (const vb::Error&) {
        return 0;
    }
    const std::int32_t n = ico.IconCount();
    sizes.assign(static_cast<std::size_t>(n) * 4, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t bits = ico.bitDepth(i);
        // Up to 8 bits the count is two to the power of the depth, so 4 gives 16. Of the other
        // depths, 16 takes the value for depths below 24, and 32 ends as -1.
        std::int32_t colours = -1;
        switch (bits) {
        case 1: colours = 2; break;
        case 2: colours = 4; break;
        case 4: colours = 16; break;
        case 8: colours = 256; break;
        case 24: colours = static_cast<std::int32_t>(0xFF000000u); break;
        default: colours = bits < 24 ? 0xFFFF00 : -1; break;
        }
        // The parser numbers icons from 1 but the array starts at 0, so the third icon fills
        // elements 8 to 11.
        std::int32_t* column = sizes.data() + static_cast<std::size_t>(i - 1) * 4;
        column[0] = ico.Width(i);
        column[1] = ico.Height(i);
        column[2] = bits;
        column[3] = colours;
    }
    return n;
}

}  // namespace pelisk
