/*
 * Stores result rows in blocks taken from the heap or, when large, mapped from the system.
 * Appending a row asks for space in the last block, starts a new one if the row does not fit, and
 * records the row's address. Blocks do not move or grow, so those addresses hold until the blocks
 * are released.
 */
#include "platform/data/row_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/error.h"

namespace ado::detail {

namespace {
// Blocks from this size on are mapped: the C library would keep freed ones of this size
// inside its heap once its own threshold has risen.
constexpr std::size_t mapped_from = 256 * 1024;
constexpr std::size_t first_block = 4 * 1024;
constexpr std::size_t largest_block = 8 * 1024 * 1024;
}  // namespace

RowBlock::RowBlock(RowBlock&& other) noexcept
    : columns_(other.columns_),
      chunks_(std::move(other.chunks_)),
      used_(other.used_),
      total_(other.total_),
      rows_(std::move(other.rows_)) {
    other.chunks_.clear();
    other.rows_.clear();
    other.used_ = other.total_ = 0;
}

RowBlock& RowBlock::operator=(RowBlock&& other) noexcept {
    if (this != &other) {
        release();
        columns_ = other.columns_;
        chunks_ = std::move(other.chunks_);
        used_ = other.used_;
        total_ = other.total_;
        rows_ = std::move(other.rows_);
        other.chunks_.clear();
        other.rows_.clear();
        other.used_ = other.total_ = 0;
    }
    return *this;
}

RowBlock::~RowBlock() { release(); }

// Leaves rows_ pointing into freed memory, so callers must empty or replace it next, or be going
// away themselves.
void RowBlock::release() noexcept {
    for (const Chunk& c : chunks_) {
        if (c.mapped)
            ::munmap(c.data, c.size);
        else
            std::free(c.data);
    }
    chunks_.clear();
    used_ = total_ = 0;
}

void RowBlock::clear() noexcept {
    release();
    // Swapping with an empty vector frees its storage too, which clear() would keep.
    std::vector<const char*>().swap(rows_);
}

char* RowBlock::room(std::size_t bytes) {
    if (!chunks_.empty() && chunks_.back().size - used_ >= bytes) {
        char* p = chunks_.back().data + used_;
        used_ += bytes;
        return p;
    }
    // Each block about as large as all before it: few blocks, and little left unused.
    std::size_t size = std::clamp(total_, first_block, largest_block);
    // A row lies whole in one block, so one longer than the usual limit gets a block of its own
    // size.
    size = std::max(size, bytes);
    Chunk c{nullptr, size, size >= mapped_from};
    if (c.mapped) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) vb::raise(vb::ErrorNumber::OutOfMemory);
        c.data = static_cast<char*>(p);
    } else {
        c.data = static_cast<char*>(std::malloc(size));
        if (!c.data) vb::raise(vb::ErrorNumber::OutOfMemory);
    }
    chunks_.push_back(c);
    total_ += size;
    used_ = bytes;
    return c.data;
}

void RowBlock::append(const char* const* values, const unsigned long* lengths) {
    const std::size_t head = columns_ * sizeof(std::uint32_t);
    std::size_t data = 0;
    for (std::size_t i = 0; i < columns_; ++i)
        if (values[i]) data += lengths[i];
    // The top bit of an offset marks NULL, so a row's data must stay below 2^31 bytes.
    if (data >= null_bit) vb::raise(vb::ErrorNumber::OutOfMemory);
    // Rows start on a four-byte boundary, as their offsets need.
    const std::size_t bytes = (head + data + 3) & ~std::size_t{3};
    char* row = room(bytes == 0 ? 4 : bytes);
    auto* ends = reinterpret_cast<std::uint32_t*>(row);
    char* out = row + head;
    std::uint32_t end = 0;
    // Each entry holds where its value ends; a NULL repeats the previous end with the mark set, so
    // the next value still finds its start. "ab", NULL, "c" give 2, 2 with the mark, and 3.
    for (std::size_t i = 0; i < columns_; ++i) {
        if (!values[i]) {
            ends[i] = end | null_bit;
            continue;
        }
        std::memcpy(out + end, values[i], lengths[i]);
        end += static_cast<std::uint32_t>(lengths[i]);
        ends[i] = end;
    }
    rows_.push_back(row);
}

}  // namespace ado::detail
