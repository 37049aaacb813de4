// Hostile bytes for the TGA reader, and the writer over whatever it made.
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/tga_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::set_raster_pixel_limit(1 << 18);
    pelisk::Raster r;
    if (pelisk::tga::read({data, size}, r)) {
        pelisk::tga::WriteOptions o;
        o.compress = true;
        o.reduce_bit_depth = size & 1;
        o.allow_premultiplied = size & 2;
        pelisk::Raster back;
        if (!pelisk::tga::read(pelisk::tga::write(pelisk::view_of(r), o), back)) __builtin_trap();
    }
    return 0;
}
