/*
 * Encodes the whole PNG in memory with the stored properties before anything is delivered to the
 * file or the caller's vector.
 */
#include "pelisk2012/codecs/cPNGwriter.h"

#include "pelisk2012/codecs/bmp_host.h"
#include "pelisk2012/foundation/zlib_binding.h"

namespace pelisk {

bool cPNGwriter::WritePNG(const c32bppDIB& Image, std::string_view FileName, std::vector<std::uint8_t>& OutBytes) {
    const RasterView view = host_view(Image);
    if (view.empty() || !zlib_exports("compress2")) return false;
    const auto bytes = png::write(view, &properties_);
    if (bytes.empty()) {
        // With a file name, OutBytes is not the destination and keeps its contents.
        if (FileName.empty()) OutBytes.clear();
        return false;
    }
    if (!deliver_bytes(bytes, FileName, OutBytes)) return false;
    return true;
}

}  // namespace pelisk
