#pragma once
// com::MemoryStream: a growable stream of bytes in memory with a position, the runtime's
// stand-in for a stream on global memory. Reads stop at the end; writes past the end grow
// the stream (a gap left by seeking beyond the end reads as zeros).

#include <cstddef>
#include <cstdint>

#include "platform/base/variant.h"
#include "platform/com/object.h"

namespace com {

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

class MemoryStream : public Object {
public:
    MemoryStream() = default;
    explicit MemoryStream(vb::ByteArray bytes) : data_(std::move(bytes)) {}

    // Copies up to `count` bytes from the position; returns how many were read.
    std::size_t read(void* out, std::size_t count);
    vb::ByteArray read(std::size_t count);
    void write(const void* in, std::size_t count);
    void write(const vb::ByteArray& bytes) { write(bytes.data(), bytes.size()); }
    // The new position; error 5 when it would fall before the start.
    std::uint64_t seek(std::int64_t offset, SeekOrigin origin);

    std::uint64_t position() const { return pos_; }
    std::uint64_t size() const { return data_.size(); }
    // Cuts or grows (with zeros); the position stays where it was.
    void set_size(std::uint64_t size);
    const vb::ByteArray& bytes() const { return data_; }

private:
    vb::ByteArray data_;
    std::uint64_t pos_ = 0;
};

}  // namespace com
