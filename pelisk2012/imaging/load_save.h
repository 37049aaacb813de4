#pragma once
// Loading an image from files, streams, resources, pictures, handles, the clipboard and
// drops, and saving it in the codecs' formats. These sit above the codecs, which themselves
// fill and read a c32bppDIB, so they are functions of the image rather than its members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/base/variant.h"

namespace win {
class DataObject;
}

namespace com {
class Picture;
}

namespace pelisk {

// --- Loading ------------------------------------------------------------------------------
// Each ends in the loader chain (PNG, GIF, ICO/CUR, BMP, GDI+, TGA). A load that reaches the
// chain first frees the current image, so a failed load there leaves the image empty; the
// early refusals (a file that cannot be opened, is no regular file or is 56 bytes or less,
// fewer than 20 bytes, no such file or kept bytes) leave the current image as it was. With
// SaveFormat the source bytes are kept (GetOrginalFormat).
bool LoadPicture_File(c32bppDIB& image, std::string_view FileName, std::int32_t iconCx = 0,
                      std::int32_t iconCy = 0, bool SaveFormat = false, std::int32_t iconBitDepth = 32);
// `bytes` may be changed: a picture GDI+ decoded is kept as its PNG encoding, which then
// replaces the array's contents when SaveFormat is set.
bool LoadPicture_Stream(c32bppDIB& image, std::vector<std::uint8_t>& bytes, std::int32_t iconCx = 0,
                        std::int32_t iconCy = 0, std::int32_t streamStart = 0,
                        std::int32_t streamLength = 0, bool SaveFormat = false,
                        std::int32_t iconBitDepth = 32);
// A resource of the library: a section text names custom bytes (any image format); a number
// is a picture kind (0 bitmap, 1 icon, 2 cursor).
bool LoadPicture_Resource(c32bppDIB& image, const vb::Variant& ResID, const vb::Variant& ResSection,
                          std::int32_t iconCx = 0, std::int32_t iconCy = 0, std::int32_t streamStart = 0,
                          std::int32_t streamLength = 0, std::int32_t iconBitDepth = 32);
bool LoadPicture_StdPicture(c32bppDIB& image, const com::Picture* picture);
bool LoadPicture_ByHandle(c32bppDIB& image, std::uint32_t handle);
bool LoadPicture_ClipBoard(c32bppDIB& image);
// The file with that index (from 1) of a drop; an index below 1 raises error 9.
bool LoadPicture_DropedFiles(c32bppDIB& image, win::DataObject* DragDrop_DataObject, std::int32_t FileIndex,
                             std::int32_t iconCx = 0, std::int32_t iconCy = 0, bool SaveFormat = false,
                             std::int32_t iconBitDepth = 32);
// FileCount receives the number of file names on the clipboard; index 0 only counts.
bool LoadPicture_PastedFiles(c32bppDIB& image, std::int32_t FileIndex, std::int32_t iconCx,
                             std::int32_t iconCy, bool SaveFormat, std::int32_t iconBitDepth,
                             std::int32_t& FileCount);
bool LoadPicture_FromOrignalFormat(c32bppDIB& image, std::int32_t iconCx = 0, std::int32_t iconCy = 0,
                                   std::int32_t iconBitDepth = 32);
// The loader chain: a file handle (read from its start) or the array's bytes from `start`
// for `length`.
bool LoadFromSource(c32bppDIB& image, FileHandle handle, std::string_view FileName,
                    std::vector<std::uint8_t>& bytes, std::int32_t iconCx, std::int32_t iconCy,
                    std::int32_t& start, std::int32_t& length, bool SaveFormat, std::int32_t& iconBitDepth);
// Entries of the icon or cursor the image was read from: column i holds width, height, bit
// depth and a colour-count code (sizes[4 * i + row]). Returns the entry count.
std::int32_t SourceIconSizes(const c32bppDIB& image, std::vector<std::int32_t>& sizes);

// True when the drop offers files; their names are then in its Files list, refilled from the
// wide list of the drop so that no character is lost.
bool GetDroppedFileNames(win::DataObject* DragDrop_DataObject);
// The file names on the clipboard; names[0] is file 1.
std::int32_t GetPastedFileNames(std::vector<std::string>& names);

// --- Saving -------------------------------------------------------------------------------
// Files are replaced atomically: a save that fails keeps the previous file.
bool SaveToFile_Bitmap(c32bppDIB& image, std::string_view FileName, bool KeepPreMultipliedPixels = false,
                       std::int32_t TransparentFillColor = 0xFFFFFF);
bool SaveToFile_PNG(c32bppDIB& image, std::string_view FileName);
bool SaveToFile_JPG(c32bppDIB& image, std::string_view FileName, std::int32_t Quality = 90,
                    std::int32_t TransparentFillColor = 0xFFFFFF);
bool SaveToFile_GIF(c32bppDIB& image, std::string_view FileName, bool UseAdaptivePalette = false,
                    std::int32_t OpaquenessTolerance = 128);
bool SaveToFile_TGA(c32bppDIB& image, std::string_view FileName, bool Compress = false,
                    bool ReduceBitDepth = false, bool AllowPreMultipliedPixels = false);
bool SaveToStream_Bitmap(c32bppDIB& image, std::vector<std::uint8_t>& bytes,
                         bool KeepPreMultipliedPixels = false, std::int32_t TransparentFillColor = 0xFFFFFF);
bool SaveToStream_PNG(c32bppDIB& image, std::vector<std::uint8_t>& bytes);
bool SaveToStream_JPG(c32bppDIB& image, std::vector<std::uint8_t>& bytes, std::int32_t Quality = 90);
bool SaveToStream_GIF(c32bppDIB& image, std::vector<std::uint8_t>& bytes, bool UseAdaptivePalette = false,
                      std::int32_t OpaquenessTolerance = 128);
bool SaveToStream_TGA(c32bppDIB& image, std::vector<std::uint8_t>& bytes, bool Compress = false,
                      bool ReduceBitDepth = false, bool AllowPreMultipliedPixels = false);
// The PNG properties the image's next PNG save writes. Without a value the property is
// removed; Png_ClearProps (-1) forgets them all.
bool PngPropertySet(c32bppDIB& image, std::int32_t Property,
                    const std::optional<vb::Variant>& Value = std::nullopt, std::string_view Keyword = {});
vb::Variant PngPropertyGet(const c32bppDIB& image, std::int32_t Property, std::string_view Keyword = {});

}  // namespace pelisk
