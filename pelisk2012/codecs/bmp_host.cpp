/*
 * Moves pictures between the codecs and the image object and settles the byte ranges around them.
 * A raster is copied in and can be dropped afterwards, while host_view lends out the host's own
 * memory and must not outlive that image. Failures come back as false or an empty view.
 */
#include "pelisk2012/codecs/bmp_host.h"

#include <cstring>
#include <string>

namespace pelisk {

bool raster_to_host(const Raster& raster, c32bppDIB& host) {
    if (raster.empty() || !host.InitializeDIB(raster.width, raster.height)) {
        host.DestroyDIB();
        return false;
    }
    // One block copy is enough because both sides keep rows of width x 4 bytes, unpadded, bottom
    // row first.
    std::memcpy(host.BitsPointer(), raster.bits.data(), raster.bits.size());
    host.Alpha(static_cast<ENUM_ALPHA_TYPE>(raster.alpha));
    host.SetImageType(static_cast<ENUM_IMAGE_FORMAT>(raster.format));
    return true;
}

RasterView host_view(const c32bppDIB& host) {
    RasterView v;
    if (!host.handle() || !host.BitsPointer()) return v;
    v.width = host.Width();
    v.height = host.Height();
    v.bits = host.BitsPointer();
    v.stride = host.scanWidth();
    v.alpha = static_cast<AlphaKind>(host.Alpha());
    return v;
}

bool stream_window(std::span<const std::uint8_t> stream, std::int64_t start, std::int64_t length,
                   std::span<const std::uint8_t>& window) {
    const std::int64_t size = std::int64_t(stream.size());
    if (start < 0 || start > size) return false;
    if (length <= 0) length = size - start;
    // Subtracting avoids the overflow that start + length could hit; with size 100 and start 40,
    // length 60 passes and 61 fails.
    if (length > size - start) return false;
    window = stream.subspan(std::size_t(start), std::size_t(length));
    return true;
}

bool deliver_bytes(const std::vector<std::uint8_t>& bytes, std::string_view file_name,
                   std::vector<std::uint8_t>& out_bytes) {
    if (bytes.empty()) return false;
    if (!file_name.empty()) return save_file_atomically(std::string(file_name), bytes);
    out_bytes = bytes;
    return true;
}

}  // namespace pelisk
