#pragma once
// cICOparser: icons and cursors for the image object. LoadStream reads an ICO or CUR file
// (the entry nearest to the wanted size and depth) and leaves its directory for the
// getters; ConvertstdPicTo32bpp turns an icon or cursor handle into an image.

#include <cstdint>
#include <span>

#include "pelisk2012/codecs/ico_codec.h"
#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class cICOparser {
public:
    // Entries are numbered from 1; other numbers raise error 9.
    std::int32_t Height(std::int32_t Index) const { return dir_.Height(Index); }
    std::int32_t Width(std::int32_t Index) const { return dir_.Width(Index); }
    bool IsIconPNG(std::int32_t Index) const { return dir_.IsIconPNG(Index); }
    std::int32_t bitDepth(std::int32_t Index) const { return dir_.bitDepth(Index); }
    std::int32_t IconCount() const { return dir_.IconCount(); }
    std::int32_t ColorCount(std::int32_t Index) const { return dir_.ColorCount(Index); }
    std::int64_t ColorByteOffset(std::int32_t Index) const { return dir_.ColorByteOffset(Index); }

    // False when the bytes are no icon or cursor file (Host untouched). Without Host only
    // the directory is read. With Host: True, and Host holds the chosen entry's image, or
    // none when that entry could not be decoded. A StreamLength of 0 runs to the end of
    // Stream and is stored back. The caller's bytes are never changed.
    bool LoadStream(std::span<const std::uint8_t> Stream, std::int32_t IconWidth, std::int32_t IconHeight,
                    c32bppDIB* Host, std::int32_t& StreamStart, std::int32_t& StreamLength,
                    std::int32_t& IconBitDepth, GdiToken& gdiToken);

    // An icon or cursor handle into Host, with its alpha channel or its AND mask. False for
    // handle 0 or a handle that is no icon (Host untouched). The handle stays the caller's.
    bool ConvertstdPicTo32bpp(win::HICON Handle, c32bppDIB& Host);

private:
    ico::Directory dir_;
};

}  // namespace pelisk
