#pragma once
// cGIFparser: the first image of a GIF into the image object, and GIF89a writing
// (gif_codec over a c32bppDIB).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class cGIFparser {
public:
    // False when the bytes are no GIF (the loader tries its next reader). True otherwise:
    // with the image in Host, or with Host emptied when the GIF is damaged.
    bool LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& Host, std::int32_t Start, std::int32_t Length);

    // GIF bytes of Host into FileName (replaced atomically) or OutBytes. ReducePalette: on
    // entry allows the octree, on return tells whether the palette was reduced. False, with
    // no file written and OutBytes untouched, without an image or for one wider or taller
    // than 65535 pixels.
    bool SaveAsGIF(const c32bppDIB& Host, std::string_view FileName, std::vector<std::uint8_t>& OutBytes,
                   bool& ReducePalette, std::uint8_t& AlphaThreshold);
};

}  // namespace pelisk
