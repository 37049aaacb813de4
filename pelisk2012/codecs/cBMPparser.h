#pragma once
// cBMPparser: BMP reading and writing for the image object, and the copy of a GDI bitmap
// into it. The work is done by bmp_codec; this lays it over a c32bppDIB.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/com/picture.h"

namespace pelisk {

class cBMPparser {
public:
    // Length bytes of Stream from Start (a range outside Stream is no bitmap). True when
    // Host now holds the decoded image.
    bool LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& Host, std::int32_t Start, std::int32_t Length);

    // Copies a GDI bitmap into Host: 32-bit bitmaps keep their alpha (premultiplied when
    // straight), other depths come out opaque. The handle stays the caller's.
    bool ConvertstdPicTo32bpp(win::HBITMAP Handle, c32bppDIB& Host, std::int16_t SourceBitDepth = 0);
    // A picture object (taking precedence over Handle) is drawn into Host at its own size and
    // comes out opaque, typed as the picture's Type; without one, Handle is copied as above.
    bool ConvertstdPicTo32bpp(const com::Picture* Picture, win::HBITMAP Handle, c32bppDIB& Host,
                              std::int16_t SourceBitDepth = 0);

    // A 24-bit BMP (32 bits with KeepAlpha and an image with alpha) of Host into FileName
    // (replaced atomically) or, when FileName is empty, into OutBytes.
    bool SaveAsBMP(const c32bppDIB& Host, std::string_view FileName, std::vector<std::uint8_t>& OutBytes,
                   bool KeepAlpha, std::int32_t BackColor);
};

}  // namespace pelisk
