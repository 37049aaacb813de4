/*
 * It encodes the pixels of a c32bppDIB as JPEG and delivers the bytes to a file or an array,
 * refusing a null or empty image before encoding.
 */
#include "pelisk2012/codecs/cJPGWriter.h"

#include "pelisk2012/codecs/bmp_host.h"

namespace pelisk {

bool cJPGWriter::WriteJPG(std::string_view FileName, std::vector<std::uint8_t>& OutBytes, const c32bppDIB* Image,
                          std::uint8_t Quality, std::int32_t FillColor) {
    if (!Image) return false;
    const RasterView view = host_view(*Image);
    if (view.empty()) return false;
    return deliver_bytes(writer_.encode(view, Quality, std::uint32_t(FillColor)), FileName, OutBytes);
}

}  // namespace pelisk
