// Hostile bytes for the TGA reader, with no limit on the size of the images it makes but
// its own (the data bounds them), and the writer over whatever it made.
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/tga_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::Raster r;
    if (pelisk::tga::read({data, size}, r)) {
        // Raw pixels take at least a byte each; run-length packets at least two bytes for
        // 128 pixels.
        if (std::uint64_t(r.width) * std::uint64_t(r.height) > std::uint64_t(size) * 64) __builtin_trap();
        pelisk::tga::WriteOptions o;
        o.compress = true;
        o.reduce_bit_depth = size & 1;
        o.allow_premultiplied = size & 2;
        pelisk::Raster back;
        if (!pelisk::tga::read(pelisk::tga::write(pelisk::view_of(r), o), back)) __builtin_trap();
    }
    return 0;
}
