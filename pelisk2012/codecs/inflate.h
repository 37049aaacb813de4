#pragma once
// The library's own decoder of zlib-wrapped DEFLATE data (RFC 1950 wrapper, RFC 1951
// blocks), used by the PNG reader when zlib is not there or refused the data. It decodes
// into a buffer whose size the caller knows in advance.

#include <cstddef>
#include <cstdint>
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

}  // namespace pelisk
