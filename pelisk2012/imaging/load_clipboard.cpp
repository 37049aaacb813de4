// Loading from the clipboard's picture and from the files of a drop or of the clipboard.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/com/picture.h"
#include "platform/user/clipboard.h"
#include "platform/user/clipboard_data_object.h"

namespace pelisk {

namespace {

// A picture object of the clipboard's bitmap (a copy: the clipboard keeps its own); none
// when the clipboard cannot be opened or its picture cannot be read.
com::Ref<com::Picture> clipboard_picture() {
    // From here to CloseClipboard there is no early return: failures just leave picture null, so
    // the clipboard is closed on the way out.
    if (!win::OpenClipboard(win::HWND{})) return {};
    com::Ref<com::Picture> picture;
    const win::HBITMAP bitmap{win::GetClipboardData(win::CF_BITMAP).id};
    win::BITMAP bm{};
    // A negative height marks rows stored from the top, so only zero is refused; the absolute
    // value is used below.
    if (bitmap && win::GetObject(bitmap, sizeof(bm), &bm) && bm.bmWidth > 0 && bm.bmHeight != 0) {
        const int width = bm.bmWidth, height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        win::BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        // The negative height asks for rows from the top down, making the first element of pixels
        // the top left one.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        const int lines = win::GetDIBits(dc, bitmap, 0, static_cast<win::UINT>(height), pixels.data(), &info,
                                         win::DIB_RGB_COLORS);
        win::DeleteDC(dc);
        // Fewer lines than asked for means the bitmap was not read whole, and no picture is better
        // than one with blank rows.
        if (lines == height) {
            // The top byte carries no colour in this format and is cleared: 0xFF102030 becomes
            // 0x00102030.
            for (auto& p : pixels) p &= 0x00FFFFFFu;
            picture = com::Picture::from_pixels(width, height, pixels.data());
            if (picture && picture->empty()) picture = {};
        }
    }
    win::CloseClipboard();
    return picture;
}

}  // namespace

// An offered format is not yet a readable picture: clipboard_picture asks for CF_BITMAP alone, and
// a null result from it ends in false.
bool LoadPicture_ClipBoard(c32bppDIB& image) {
    try {
        bool offered = false;
        for (win::UINT format : {win::CF_BITMAP, win::CF_DIB, win::CF_ENHMETAFILE, win::CF_METAFILEPICT})
            offered = offered || win::IsClipboardFormatAvailable(format);
        if (!offered) return false;
        // A picture that cannot be read is refused before the current image is touched.
        const com::Ref<com::Picture> picture = clipboard_picture();
        if (!picture) return false;
        return LoadPicture_StdPicture(image, picture.get());
    } catch (const vb::Error&) {
        return false;
    }
}

// Checks the drop and, for a wide list, rebuilds the data object's own Files() as UTF-8. A narrow
// list leaves Files() as it stands. LoadPicture_DropedFiles calls this before it uses an index.
bool GetDroppedFileNames(win::DataObject* DragDrop_DataObject) {
    if (!DragDrop_DataObject || DragDrop_DataObject->empty() || !DragDrop_DataObject->GetFormat(win::CF_HDROP))
        return false;
    const win::FORMATETC format{win::CF_HDROP, nullptr, win::DVASPECT_CONTENT, -1, win::TYMED_HGLOBAL};
    win::STGMEDIUM medium;
    // Once GetData has succeeded the medium must be released, both on the exit for a null block
    // and at the end.
    if (DragDrop_DataObject->GetData(format, medium) != win::S_OK) return false;
    if (!medium.hGlobal) {
        win::ReleaseStgMedium(&medium);
        return false;
    }
    bool ok = false;
    // The block must hold a whole header before one is copied out of it; a smaller block gives
    // false.
    if (win::GlobalSize(medium.hGlobal) >= sizeof(win::DROPFILES)) {
        win::DROPFILES head;
        std::memcpy(&head, win::GlobalLock(medium.hGlobal), sizeof(head));
        win::GlobalUnlock(medium.hGlobal);
        ok = true;
        if (head.fWide) {
            // The wide list keeps every character of the names; the count stays the one the
            // platform gave.
            auto& files = DragDrop_DataObject->Files();
            const win::HDROP drop{medium.hGlobal.id};
            // Never more than the drop holds, whatever the list was made to hold meanwhile.
            const std::size_t count =
                std::min<std::size_t>(files.size(), win::DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0));
            // The count has to be taken before this, since it depends on the list being cleared.
            // Three listed names and two in the drop give 2.
            files.clear();
            for (std::size_t i = 0; i < count; ++i) {
                // The length query leaves out the terminator, so one more character is reserved
                // and cut off again: "ab.bmp" gives 6, a buffer of 7, then a name of 6.
                std::u16string name(win::DragQueryFileW(drop, static_cast<win::UINT>(i), nullptr, 0) + 1, u'\0');
                const win::UINT len =
                    win::DragQueryFileW(drop, static_cast<win::UINT>(i), name.data(), static_cast<win::UINT>(name.size()));
                name.resize(len);
                files.push_back(win::wide_to_utf8(name));
            }
        }
    }
    win::ReleaseStgMedium(&medium);
    return ok;
}

bool LoadPicture_DropedFiles(c32bppDIB& image, win::DataObject* DragDrop_DataObject, std::int32_t FileIndex,
                             std::int32_t iconCx, std::int32_t iconCy, bool SaveFormat, std::int32_t iconBitDepth) {
    if (!GetDroppedFileNames(DragDrop_DataObject)) return false;
    const auto& files = DragDrop_DataObject->Files();
    // The cast keeps the comparison signed. Compared with an unsigned size, an index of -1 would
    // look huge and return false here instead of raising the error below.
    if (FileIndex > static_cast<std::int64_t>(files.size())) return false;
    if (FileIndex < 1) vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "c32bppDIB");
    return LoadPicture_File(image, files[static_cast<std::size_t>(FileIndex - 1)], iconCx, iconCy, SaveFormat,
                            iconBitDepth);
}

// Returns the number of names, or 0 with names untouched when the clipboard cannot be opened or
// holds no files.
std::int32_t GetPastedFileNames(std::vector<std::string>& names) {
    if (!win::OpenClipboard(win::HWND{})) return 0;
    const win::HGLOBAL block{win::GetClipboardData(win::CF_HDROP).id};
    const win::HDROP drop{block.id};
    // The index 0xFFFFFFFF asks for the number of files; without a block the query is skipped.
    const win::UINT count = block ? win::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) : 0;
    if (count == 0) {
        win::CloseClipboard();
        return 0;
    }
    names.assign(count, std::string());
    win::DROPFILES head;
    std::memcpy(&head, win::GlobalLock(block), sizeof(head));  // a list with names holds a record
    win::GlobalUnlock(block);
    // Wide names are converted to UTF-8, while narrow ones are taken over byte for byte.
    for (win::UINT i = 0; i < count; ++i) {
        if (head.fWide) {
            std::u16string name(win::DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
            name.resize(win::DragQueryFileW(drop, i, name.data(), static_cast<win::UINT>(name.size())));
            names[i] = win::wide_to_utf8(name);
        } else {
            std::string name(win::DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            name.resize(win::DragQueryFileA(drop, i, name.data(), static_cast<win::UINT>(name.size())));
            names[i] = name;
        }
    }
    win::CloseClipboard();
    return static_cast<std::int32_t>(count);
}

// Index 0 only asks for the count and succeeds even when that is 0. FileCount is set before an
// index is refused, and a negative index returns false here, whereas the drop version raises an
// error.
bool LoadPicture_PastedFiles(c32bppDIB& image, std::int32_t FileIndex, std::int32_t iconCx, std::int32_t iconCy,
                             bool SaveFormat, std::int32_t iconBitDepth, std::int32_t& FileCount) {
    std::vector<std::string> names;
    FileCount = GetPastedFileNames(names);
    if (FileIndex > FileCount || FileIndex < 0) return false;
    if (FileIndex == 0) return true;
    return LoadPicture_File(image, names[static_cast<std::size_t>(FileIndex - 1)], iconCx, iconCy, SaveFormat,
                            iconBitDepth);
}

}  // namespace pelisk
