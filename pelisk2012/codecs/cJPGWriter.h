#pragma once
// cJPGWriter: the library's own baseline JPEG encoder for the image object (jpeg_writer
// over a c32bppDIB).

#include <cstdint>
#include <string_view>
#include <vector>

#include "pelisk2012/codecs/jpeg_writer.h"
#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class cJPGWriter {
public:
    // The JPEG of Image into FileName (replaced atomically: a failed encode leaves the old
    // file as it was) or, when FileName is empty, into OutBytes. Translucent pixels are
    // composited onto FillColor (RGB, red in the low byte). False on any failure.
    bool WriteJPG(std::string_view FileName, std::vector<std::uint8_t>& OutBytes, const c32bppDIB* Image,
                  std::uint8_t Quality, std::int32_t FillColor);

private:
    jpeg::Writer writer_;
};

}  // namespace pelisk
