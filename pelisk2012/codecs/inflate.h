#pragma once
// The library's own decoder of zlib-wrapped DEFLATE data (RFC 1950 wrapper, RFC 1951
// blocks), used by the PNG reader when zlib is not there or refused the data. It decodes
// into a buffer whose size the caller knows in advance.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pelisk {

struct InflateResult {
    bool ok = false;            // the final block was decoded without fault
    std::size_t produced = 0;   // bytes written from the start of the output
};

// Decodes the stream in `input` into `output`. The two header bytes are skipped without
// being checked and the Adler-32 value after the last block is not read, as the PNG reader
// wants. Up to 8 bytes past `produced` are set to 0 (a cleared buffer stays cleared past
// what was produced); the rest keep what they held. Fails (never reads or writes outside the
// two spans) on: a bad block type, a bad stored length, bad or over-subscribed codes, a
// symbol RFC 1951 gives no meaning (literal/length 286 and 287, distance 30 and 31, or a
// dynamic block declaring lengths for them), a distance before the output's start, input
// ending inside a block, or output that would pass the end of `output`. Where zlib decodes
// a raw stream to its end, this gives the same bytes, and where zlib refuses it, so does this.
InflateResult inflate_zlib(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// The same without the two header bytes: raw RFC 1951 blocks.
InflateResult inflate_raw(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// The same decoder a stretch of output at a time, over input that lies in several parts read
// one after another (the IDAT chunks where they lie in the file), so that the caller needs no
// buffer of all the inflated data: a window of the last 32 KB and room for the next stretch
// will do. The two functions above are this over one part into one stretch, and it refuses
// exactly what they refuse.
class InflateStream {
public:
    // `parts` must outlive the stream; `zlib_header` skips the two header bytes unchecked.
    InflateStream(std::span<const std::span<const std::uint8_t>> parts, bool zlib_header);
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    enum class Status {
        Full,   // `out` reached `out_end` and more output is to come: call again with room
        End,    // the final block ended (nothing is written past it)
        Fault,  // the stream is damaged (every later call answers the same)
    };
    // Decodes into [out, out_end), moving `out` past what it wrote. Back references reach as
    // far back as `window`: the bytes from there to `out` must be the output just before
    // `out`, all of it or at least its last 32 KB. With no room left a call still
    // reads what needs none (block ends, empty stored blocks): a stream that is finished
    // answers End. The copies of matches may write up to 7 bytes past a match, never past
    // `out_end`.
    Status decode(const std::uint8_t* window, std::uint8_t*& out, std::uint8_t* out_end);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelisk
