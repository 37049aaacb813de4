// libFuzzer target for the own inflate, checked against zlib both ways: whatever raw DEFLATE
// stream zlib decodes to its end, ours must decode to the same bytes, and whatever zlib
// refuses, ours must refuse; and decoding it a stretch at a time over parts of its input must
// give what one go gives. The first two input bytes give the output capacity.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <span>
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
    // The same stream a stretch at a time over parts of its input (sizes from the input):
    // the same answer and bytes as in one go.
    {
        const std::size_t part = 1 + data[1] % 13, stretch = 1 + data[0] % 97;
        std::vector<std::span<const std::uint8_t>> parts;
        for (std::size_t i = 0; i < stream_size; i += part) parts.emplace_back(stream + i, std::min(part, stream_size - i));
        pelisk::InflateStream pieces(parts, false);
        std::vector<std::uint8_t> out(capacity);
        std::uint8_t* at = out.data();
        pelisk::InflateStream::Status status = pelisk::InflateStream::Status::Full;
        while (status == pelisk::InflateStream::Status::Full && at != out.data() + capacity) {
            std::uint8_t* const end = std::min(at + stretch, out.data() + capacity);
            status = pieces.decode(out.data(), at, end);
            if (status == pelisk::InflateStream::Status::Full && at != end) std::abort();
        }
        if (status == pelisk::InflateStream::Status::Full) status = pieces.decode(out.data(), at, at);
        const std::size_t made = static_cast<std::size_t>(at - out.data());
        if ((status == pelisk::InflateStream::Status::End) != r.ok) std::abort();
        if (r.ok && (made != r.produced || (made && std::memcmp(out.data(), ours.data(), made) != 0))) std::abort();
    }
    if (rc == Z_STREAM_END) {
        if (!r.ok || r.produced != produced) std::abort();
        if (produced && std::memcmp(ours.data(), theirs.data(), produced) != 0) std::abort();
    } else if (r.ok) {
        std::abort();
    }
    return 0;
}
