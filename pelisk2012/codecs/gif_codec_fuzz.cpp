// Hostile bytes for the GIF reader, with no limit on the size of the images it makes but
// its own (a frame's data bounds its size); what it decodes, when small, goes through the
// writer and back.
#include <cstddef>
#include <cstdint>

#include "pelisk2012/codecs/gif_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::Raster r;
    const auto result = pelisk::gif::read({data, size}, r);
    // The data bounds the frame: nothing larger than its codes can stand for is made.
    if (!r.empty() && std::uint64_t(r.width) * std::uint64_t(r.height) > pelisk::gif::lzw_pixel_bound(size, 1))
        __builtin_trap();
    if (result == pelisk::gif::ReadResult::Loaded && std::int64_t(r.width) * r.height <= (1 << 18)) {
        bool reduce = true;
        const auto bytes = pelisk::gif::write(pelisk::view_of(r), reduce, 128);
        pelisk::Raster back;
        if (pelisk::gif::read(bytes, back) != pelisk::gif::ReadResult::Loaded) __builtin_trap();
        if (!reduce && back.bits != r.bits) __builtin_trap();
    }
    return 0;
}
