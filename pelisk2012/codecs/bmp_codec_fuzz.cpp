// Hostile bytes for the BMP reader (and the JPEG stream behind its picture path): it must
// fail cleanly or make an image, never read outside the bytes.
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::set_raster_pixel_limit(1 << 18);
    pelisk::Raster r;
    if (pelisk::bmp::read({data, size}, r)) {
        if (r.bits.size() != std::size_t(r.width) * r.height * 4) __builtin_trap();
        const auto back = pelisk::bmp::write(pelisk::view_of(r), true, 0);
        if (back.empty()) __builtin_trap();
    }
    return 0;
}
