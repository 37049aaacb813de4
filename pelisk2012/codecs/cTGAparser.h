#pragma once
// cTGAparser: TGA reading and writing for the image object (tga_codec over a c32bppDIB).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class cTGAparser {
public:
    // True when host holds the TGA image afterwards (format Image TGA).
    bool LoadStream(std::span<const std::uint8_t> stream, c32bppDIB& host, std::int32_t streamOffset,
                    std::int32_t streamLength);

    // The TGA bytes of host into FileName (replaced atomically) or, with an empty FileName,
    // into outStream. False without host or image, and for an image wider or taller than
    // 65535 pixels (no file written, outStream untouched).
    bool SaveAsTGA(std::string_view FileName, std::vector<std::uint8_t>& outStream, const c32bppDIB* host,
                   bool AllowPreMultipliedPixels, bool Compress, bool ReduceBitDepth);
};

}  // namespace pelisk
