#pragma once
// Views over pixel memory that someone else owns, and the small owned byte arrays that the
// image engine hands from step to step (work blocks, flattened copies, exported pixels).
//
// A view never allocates or frees: it is laid over memory, used, and taken off before that
// memory goes. An element (c, r) of a two-dimensional view is element c of row r; laid over
// an image, row 0 is the first scan line in memory, which is the bottom line of the picture.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/base/error.h"

namespace pelisk {

template <typename T>
class ArrayView {
public:
    ArrayView() = default;

    // Laid (shows memory) or empty (shows nothing).
    bool laid() const noexcept { return base_ != nullptr; }
    // 0 when empty, else 1 or 2.
    int dims() const noexcept { return dims_; }
    // Two-dimensional shape: rows, and elements per row. A one-dimensional view is one row.
    std::int32_t rows() const noexcept { return rows_; }
    std::int32_t row_elements() const noexcept { return per_row_; }
    std::size_t size() const noexcept {
        return static_cast<std::size_t>(rows_) * static_cast<std::size_t>(per_row_);
    }
    T* data() const noexcept { return base_; }

    T& operator()(std::int32_t c, std::int32_t r) const noexcept {
        assert(c >= 0 && c < per_row_ && r >= 0 && r < rows_);
        return base_[static_cast<std::size_t>(r) * static_cast<std::size_t>(per_row_) +
                     static_cast<std::size_t>(c)];
    }
    T& operator[](std::size_t i) const noexcept {
        assert(i < size());
        return base_[i];
    }
    // Start of row r.
    T* row(std::int32_t r) const noexcept {
        assert(r >= 0 && r < rows_);
        return base_ + static_cast<std::size_t>(r) * static_cast<std::size_t>(per_row_);
    }

    void lay_1d(T* base, std::int32_t count) noexcept {
        if (!base || count <= 0) return clear();
        base_ = base;
        dims_ = 1;
        rows_ = 1;
        per_row_ = count;
    }
    void lay_2d(T* base, std::int32_t rows, std::int32_t per_row) noexcept {
        if (!base || rows <= 0 || per_row <= 0) return clear();
        base_ = base;
        dims_ = 2;
        rows_ = rows;
        per_row_ = per_row;
    }
    void clear() noexcept { *this = ArrayView(); }

private:
    T* base_ = nullptr;
    int dims_ = 0;
    std::int32_t rows_ = 0;
    std::int32_t per_row_ = 0;
};

using ByteView = ArrayView<std::uint8_t>;
// 32-bit elements: one element per pixel, blue in the low byte and alpha in the high byte.
using LongView = ArrayView<std::uint32_t>;

// An owned byte array of one or two dimensions, lower bounds 0. Two-dimensional: first index
// the byte within a row, second index the row. A work block of the image engine is a
// two-dimensional one of 4 bytes a pixel with rows bottom-up; an empty one holds no array.
struct ByteBlock {
    std::vector<std::uint8_t> data;
    int dims = 0;                // 0 empty, 1 or 2
    std::int32_t row_bytes = 0;  // bytes of one row (all bytes for one dimension)
    std::int32_t rows = 0;       // 1 for one dimension

    bool empty() const noexcept { return data.empty(); }
    // Pixels a row when the block holds 4-byte pixels.
    std::int32_t pixel_width() const noexcept { return row_bytes / 4; }

    // A zero-filled two-dimensional block. Memory that cannot be had (a size beyond what
    // the machine gives, or a negative one) raises the runtime's "out of memory" error (7),
    // as every allocation failure of the engine does.
    void make_2d(std::int32_t bytes_per_row, std::int32_t row_count) {
        allocate(bytes_per_row, row_count);
        dims = 2;
        row_bytes = bytes_per_row;
        rows = row_count;
        if (data.empty()) release();
    }
    void make_1d(std::int32_t count) {
        allocate(count, 1);
        dims = 1;
        row_bytes = count;
        rows = 1;
        if (data.empty()) release();
    }
    // Erases the array: its memory goes and the block is empty.
    void release() noexcept {
        std::vector<std::uint8_t>().swap(data);
        dims = 0;
        row_bytes = 0;
        rows = 0;
    }

    std::uint8_t* row(std::int32_t r) noexcept {
        assert(r >= 0 && r < rows);
        return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes);
    }
    const std::uint8_t* row(std::int32_t r) const noexcept {
        assert(r >= 0 && r < rows);
        return data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes);
    }
    std::uint8_t& operator()(std::int32_t c, std::int32_t r) noexcept { return row(r)[c]; }
    std::uint8_t operator()(std::int32_t c, std::int32_t r) const noexcept { return row(r)[c]; }

    ByteView view() noexcept {
        ByteView v;
        if (dims == 2) v.lay_2d(data.data(), rows, row_bytes);
        else if (dims == 1) v.lay_1d(data.data(), row_bytes);
        return v;
    }

private:
    void allocate(std::int64_t per_row, std::int64_t row_count) {
        if (per_row < 0 || row_count < 0) vb::raise(vb::ErrorNumber::OutOfMemory);
        try {
            data.assign(static_cast<std::size_t>(per_row) * static_cast<std::size_t>(row_count), 0);
        } catch (const std::bad_alloc&) {
            release();
            vb::raise(vb::ErrorNumber::OutOfMemory);
        } catch (const std::length_error&) {
            release();
            vb::raise(vb::ErrorNumber::OutOfMemory);
        }
    }
};

using WorkBlock = ByteBlock;

}  // namespace pelisk
