#pragma once
// The image engine's shared routines: byte views over pixel memory, row-size arithmetic,
// the alpha examination (with premultiplication), grey-scale weights, flattening onto a
// solid colour, file helpers, a byte-order swap and a binary
// search. None keeps state between calls.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecore/byte_view.h"
#include "platform/com/picture.h"

namespace pelisk {

class c32bppDIB;

// Bytes of one scan line of `bits` bits a pixel, padded to a multiple of 4 bytes. Raises
// error 6 (Overflow) when bits × width + 31 does not fit 32 bits.
std::int32_t ScanLineBytes(std::int32_t bits, std::int32_t width);

// A picture object decoded from `length` bytes of `bytes` from index `start`, or none when
// they cannot be decoded. Error 9 when the start is not an index of the array or the run
// goes past its end.
com::Ref<com::Picture> PictureFromBytes(std::span<const std::uint8_t> bytes, std::int64_t start,
                                        std::int64_t length);

// A picture object that owns the handle (type Bitmap or Icon), or none when the handle is
// not a live object of that kind; the handle then stays the caller's.
com::Ref<com::Picture> PictureFromHandle(std::uint32_t handle, com::PictureType type);

// The value with its four bytes in reverse order.
std::int32_t SwapLongBytes(std::int32_t v) noexcept;

// Examines 32-bpp pixels (a two-dimensional view of rows × 4·width bytes) and reports the
// alpha kind and the format: Image_Bitmap (no usable alpha), Image_Bitmap_ARGB (straight
// colours) or Image_Bitmap_PARGB (premultiplied). A format of Image_Error on entry skips
// the examination. With `prepare`, pixels without usable alpha are made opaque and straight
// colours are premultiplied in place.
void AnalyzeAlphaChannel(const ByteView& view, bool prepare, ENUM_ALPHA_TYPE& alpha_kind,
                         ENUM_IMAGE_FORMAT& format);

// The red, green and blue weights of a grey-scale formula.
void GrayScaleWeights(ENUM_GRAY_SCALE_FORMULAS formula, float& red, float& green, float& blue);

// Files. Handles are file descriptors; kInvalidFileHandle marks a failure. The wide flag of
// the original calls is accepted for the callers' sake: paths are UTF-8 throughout.
using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

// Opens for reading (the file must exist, shared for reading) or for writing (created or
// truncated in place; an existing file keeps its permissions). Writers that replace a whole
// file go through the atomic writer of platform/base/file_io.h instead, so that a failed
// save leaves the old file.
FileHandle OpenFileHandle(std::string_view path, bool reading, bool wide = false);
// Closes a handle from OpenFileHandle; invalid handles are ignored.
void CloseFileHandle(FileHandle handle);
// Makes the file writable, then deletes it; false when either step fails.
bool RemoveFile(std::string_view path, bool wide = false);
// True for an existing file or folder.
bool FileExists(std::string_view path, bool wide = false);

// Views. Dimensions 1: `first` elements. Dimensions 2: `first` rows of `second` elements
// (for an image: first = Height, second = scanWidth). Address null takes the view off.
void OverlayByteArray(ByteView& view, int dimensions, std::int32_t first, std::int32_t second,
                      void* address);
void OverlayLongArray(LongView& view, int dimensions, std::int32_t first, std::int32_t second,
                      void* address);
// Lays a two-dimensional view over the image's pixels (Height rows of scanWidth bytes), or
// takes it off when `lay` is false. An absent or empty image leaves the view as it is.
void OverlayDIBBits(ByteView& view, const c32bppDIB* image, bool lay);

// Total bytes of an array's data; 0 (and the out arguments untouched) when it holds none.
template <typename T>
std::int64_t ArrayByteSize(const std::vector<T>& array, int& dimensions, const void*& address) {
    if (array.empty()) return 0;
    dimensions = 1;
    address = array.data();
    return static_cast<std::int64_t>(array.size()) * static_cast<std::int64_t>(sizeof(T));
}
inline std::int64_t ArrayByteSize(const ByteBlock& array, int& dimensions, const void*& address) {
    if (array.empty()) return 0;
    dimensions = array.dims;
    address = array.data.data();
    return static_cast<std::int64_t>(array.data.size());
}

// Composes the image's premultiplied pixels over a solid colour (RGB, red in the low byte)
// into a new two-dimensional array, rows in the image's memory order. 24-bit form: 3 bytes
// a pixel, rows padded to 4 bytes. 32-bit form: the image's own shape with alpha 255.
// Without an image the output is empty.
void FlattenToBackground(const c32bppDIB& image, std::int32_t background, ByteBlock& output,
                         bool as_24_bit);

// Position (from 1) of `value` among the first `count` ascending values of `list` (list[0]
// is position 1), or the position where it would be inserted, with `not_found` set.
std::int32_t BinarySearchLongs(std::span<const std::int32_t> list, std::int32_t value,
                               std::int32_t count, bool& not_found);

}  // namespace pelisk
