/*
 * Keeps one byte array and one position that the calls share: a read or write starts at the
 * position and moves it by the bytes handled. The position may lie beyond the end, after a seek or
 * after set_size has shrunk the array, so the reads compare it with the size first. Growth by
 * writing or resizing stops at max_stream.
 */
#include "platform/com/stream.h"

#include <cstring>
#include <limits>

#include "platform/base/error.h"

namespace com {

namespace {
// No stream of ours grows past this; a larger request is a fault, not data.
constexpr std::uint64_t max_stream = std::uint64_t{1} << 31;
}  // namespace

std::size_t MemoryStream::read(void* out, std::size_t count) {
    // Must come before the subtraction below, which is unsigned and would wrap for a position past
    // the end.
    if (pos_ >= data_.size() || count == 0) return 0;
    std::size_t n = std::min<std::uint64_t>(count, data_.size() - pos_);
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

vb::ByteArray MemoryStream::read(std::size_t count) {
    std::size_t avail = pos_ < data_.size() ? static_cast<std::size_t>(data_.size() - pos_) : 0;
    vb::ByteArray out(std::min(count, avail));
    if (!out.empty()) read(out.data(), out.size());
    return out;
}

void MemoryStream::write(const void* in, std::size_t count) {
    if (count == 0) return;
    if (pos_ + count > max_stream) vb::raise(vb::ErrorNumber::OutOfMemory, "MemoryStream");
    // With 4 bytes held and the position at 6, writing 2 resizes to 8 and leaves bytes 4 and 5
    // zero.
    if (pos_ + count > data_.size()) data_.resize(static_cast<std::size_t>(pos_ + count), 0);
    std::memcpy(data_.data() + pos_, in, count);
    pos_ += count;
}

std::uint64_t MemoryStream::seek(std::int64_t offset, SeekOrigin origin) {
    std::int64_t base = origin == SeekOrigin::Begin ? 0
                      : origin == SeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                      : static_cast<std::int64_t>(data_.size());
    // Tested before adding, so the sum can neither go negative nor overflow: from position 10, an
    // offset of -11 raises and -10 gives 0.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset))
        vb::raise(vb::ErrorNumber::InvalidProcedureCall, "MemoryStream");
    pos_ = static_cast<std::uint64_t>(base + offset);
    return pos_;
}

void MemoryStream::set_size(std::uint64_t size) {
    if (size > max_stream) vb::raise(vb::ErrorNumber::OutOfMemory, "MemoryStream");
    data_.resize(static_cast<std::size_t>(size), 0);
}

}  // namespace com
