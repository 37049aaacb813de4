#pragma once
// cPNGwriter: the library's own PNG writer for the image object, and the holder of the PNG
// properties (texts, modification time, background colour, row filter) that an image keeps
// and that reach the files this writer makes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "pelisk2012/codecs/png_writer.h"
#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

class cPNGwriter {
public:
    // The PNG of Image with this writer's properties, into FileName (replaced atomically: a
    // failed write leaves the old file as it was) or, with an empty FileName, into OutBytes
    // (replaced; emptied on failure). False without image, without zlib, or on failure.
    bool WritePNG(const c32bppDIB& Image, std::string_view FileName, std::vector<std::uint8_t>& OutBytes);

    bool SetProperty(std::int32_t PropertyID, const vb::Variant& Value, std::string_view CustomKeyword = {}) {
        return properties_.SetProperty(PropertyID, Value, CustomKeyword);
    }
    bool RemoveProperty(std::int32_t PropertyID, std::string_view CustomKeyword = {}) {
        return properties_.RemoveProperty(PropertyID, CustomKeyword);
    }
    vb::Variant GetProperty(std::int32_t PropertyID, std::string_view CustomKeyword = {}) const {
        return properties_.GetProperty(PropertyID, CustomKeyword);
    }

private:
    png::Properties properties_;
};

}  // namespace pelisk
