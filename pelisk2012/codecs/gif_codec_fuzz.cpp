// Hostile bytes for the GIF reader; what it decodes goes through the writer and back.
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/gif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::set_raster_pixel_limit(1 << 18);
    pelisk::Raster r;
    if (pelisk::gif::read({data, size}, r) == pelisk::gif::ReadResult::Loaded) {
        bool reduce = true;
        const auto bytes = pelisk::gif::write(pelisk::view_of(r), reduce, 128);
        pelisk::Raster back;
        if (pelisk::gif::read(bytes, back) != pelisk::gif::ReadResult::Loaded) __builtin_trap();
        if (!reduce && back.bits != r.bits) __builtin_trap();
    }
    return 0;
}
