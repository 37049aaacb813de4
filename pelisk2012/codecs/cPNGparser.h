#pragma once
// cPNGparser: the library's PNG reader as the image object's loader and the icon reader
// use it. It lays the reader core (png_reader.h) over a c32bppDIB: the pixels are decoded
// straight into the image's memory, then its alpha kind and format are set.

#include <cstdint>
#include <span>
#include <string_view>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/mod_parsers.h"

namespace pelisk {

// The GDI+ road of the reader: decodes a file (by name) or bytes into the target and
// answers True when it made an image. The GDI+ stand-in declines PNG, so none is set; a
// GDI+ bridge that decodes PNG registers itself here.
using PngGdiplusLoader = bool (*)(std::string_view file_name, std::span<const std::uint8_t> bytes,
                                  c32bppDIB& target, GdiToken& token);
void set_png_gdiplus_loader(PngGdiplusLoader loader);

class cPNGparser {
public:
    // Reads Length bytes of Bytes from index Start. True when they bear the PNG signature
    // (whether an image was made is told by Target holding one). A Start outside Bytes
    // raises error 9; a range running past the end of Bytes is not PNG (False, nothing read).
    bool LoadStream(std::span<const std::uint8_t> Bytes, c32bppDIB& Target, std::int32_t Start,
                    std::int32_t Length, GdiToken& gdiToken);

    // Reads the open file from its start. A file of 56 bytes or less is not checked for the
    // signature: True only when GDI+ decoded it.
    bool LoadFile(FileHandle handle, std::string_view FileName, c32bppDIB& Target, GdiToken& gdiToken);
};

}  // namespace pelisk
