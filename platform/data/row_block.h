#pragma once
// The rows of a result held in a few large blocks rather than one allocation per row and
// value: a row is the end offsets of its values followed by their bytes, laid one after the
// other in the current block. Large blocks are mapped from the system directly, so their
// memory goes back to it as soon as the rows go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ado::detail {

class RowBlock {
public:
    explicit RowBlock(std::size_t columns = 0) : columns_(columns) {}
    RowBlock(RowBlock&& other) noexcept;
    RowBlock& operator=(RowBlock&& other) noexcept;
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    ~RowBlock();

    std::size_t columns() const noexcept { return columns_; }
    std::size_t size() const noexcept { return rows_.size(); }
    bool empty() const noexcept { return rows_.empty(); }

    // Appends a row of columns() values, value i being `lengths[i]` bytes at `values[i]`; a
    // null pointer is SQL NULL.
    void append(const char* const* values, const unsigned long* lengths);
    // Value `column` of row `row` (nullopt for NULL); valid while the row stays held.
    std::optional<std::string_view> value(std::size_t row, std::size_t column) const noexcept {
        const auto* ends = reinterpret_cast<const std::uint32_t*>(rows_[row]);
        const std::uint32_t end = ends[column];
        if (end & null_bit) return std::nullopt;
        const std::uint32_t start = column == 0 ? 0 : ends[column - 1] & ~null_bit;
        return std::string_view(rows_[row] + columns_ * sizeof(std::uint32_t) + start, end - start);
    }
    // Drops every row (the column count stays) and gives their memory back.
    void clear() noexcept;

private:
    static constexpr std::uint32_t null_bit = 0x80000000u;
    struct Chunk {
        char* data;
        std::size_t size;
        bool mapped;
    };
    char* room(std::size_t bytes);
    void release() noexcept;

    std::size_t columns_ = 0;
    std::vector<Chunk> chunks_;
    std::size_t used_ = 0;   // bytes used in the last chunk
    std::size_t total_ = 0;  // bytes of every chunk
    std::vector<const char*> rows_;
};

}  // namespace ado::detail
