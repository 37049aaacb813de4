// Hostile bytes for the ICO and CUR reader: directory, entry choice, DIB and PNG entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pelisk2012/codecs/ico_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelisk::set_raster_pixel_limit(1 << 18);
    const std::vector<std::uint8_t> copy(data, data + size);
    pelisk::Raster r;
    pelisk::ico::Directory d;
    const int want = size ? data[0] : 32;
    pelisk::ico::load(copy, want, want, 32, r, d);
    if (copy != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();  // the bytes stay as they were
    if (!r.empty() && r.bits.size() != std::size_t(r.width) * r.height * 4) __builtin_trap();
    return 0;
}
