// libFuzzer target for the own inflate, checked against zlib both ways: whatever raw DEFLATE
// stream zlib decodes to its end, ours must decode to the same bytes, and whatever zlib
// refuses, ours must refuse. The first two input bytes give the output capacity.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pelisk2012/codecs/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t capacity = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 4;
    const std::uint8_t* stream = data + 2;
    const std::size_t stream_size = size - 2;

    std::vector<std::uint8_t> ours(capacity, 0);
    pelisk::InflateResult r = pelisk::inflate_raw(std::span<const std::uint8_t>(stream, stream_size), ours);
    if (r.produced > capacity) std::abort();

    std::vector<std::uint8_t> theirs(capacity + 1, 0);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = static_cast<uInt>(stream_size);
    z.next_out = theirs.data();
    z.avail_out = static_cast<uInt>(capacity);
    const int rc = inflate(&z, Z_FINISH);
    const std::size_t produced = z.total_out;
    inflateEnd(&z);
    if (rc == Z_STREAM_END) {
        if (!r.ok || r.produced != produced) std::abort();
        if (produced && std::memcmp(ours.data(), theirs.data(), produced) != 0) std::abort();
    } else if (r.ok) {
        std::abort();
    }
    return 0;
}
