#pragma once
// ICO and CUR between bytes and the 32-bpp raster: the directory, the choice of the entry
// nearest to a wanted size and depth, and the decoding of DIB entries (with their AND mask
// or alpha channel) and PNG entries. The caller's bytes are only read: the directory and
// the header fields the reader rewrites are its own copies.

#include <cstdint>
#include <span>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::ico {

struct Entry {
    std::uint8_t width = 0;   // 0 means 256
    std::uint8_t height = 0;  // 0 means 256
    std::uint8_t colour_count = 0;
    std::uint8_t reserved = 0;
    std::uint16_t planes = 0;     // 255 marks a PNG entry once checked
    std::uint16_t bit_count = 0;  // the entry's own depth once checked
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint32_t header_size = 40;  // of a DIB entry
    std::uint8_t first_byte = 0;     // of the entry's data (a DIB's header size, low byte)
};

class Directory {
public:
    // Header, directory and entry checks; false when the bytes are no icon or cursor file.
    bool parse(std::span<const std::uint8_t> data);

    std::int32_t IconCount() const { return std::int32_t(entries_.size()); }
    std::int16_t type() const { return type_; }
    // Entries are numbered from 1; other numbers throw vb::Error 9.
    std::int32_t Width(std::int32_t index) const;
    std::int32_t Height(std::int32_t index) const;
    bool IsIconPNG(std::int32_t index) const;
    std::int32_t bitDepth(std::int32_t index) const;
    std::int32_t ColorCount(std::int32_t index) const;
    std::int64_t ColorByteOffset(std::int32_t index) const;
    std::int64_t MaskByteOffset(std::int32_t index) const;
    std::int64_t ColorBitsSize(std::int32_t index) const;
    std::int64_t MaskBitsSize(std::int32_t index) const;

    // The entry nearest to the wanted size and depth (1-based).
    std::int32_t ChooseEntry(std::int32_t width, std::int32_t height, std::int32_t bit_depth) const;

    const Entry& entry(std::int32_t index) const;

    // For the handle conversion: one entry over a mask buffer.
    void set_single(std::int16_t type, const Entry& e);

private:
    bool check_png_entry(std::span<const std::uint8_t> data, Entry& e);

    std::int16_t reserved_ = 0;
    std::int16_t type_ = 0;
    std::vector<Entry> entries_;
};

enum class LoadResult {
    NotIcon,  // not an icon or cursor file (or an entry that cannot be read)
    Failed,   // the chosen entry could not be made into an image
    Loaded,
};

// Chooses the entry nearest to the wanted size (below 1 counts as 32) and depth and decodes
// it. `directory` receives what was parsed.
LoadResult load(std::span<const std::uint8_t> data, std::int32_t want_width, std::int32_t want_height,
                std::int32_t want_bits, Raster& out, Directory& directory);

// The mask and alpha step over `out` (already holding the entry's colours): a 1-bit AND
// mask at `mask` (rows bottom-up, padded to 4 bytes) for depths other than 32, else the
// alpha bytes of the 32-bit colour rows at `colour_bits`. Sets the image type from the file
// type (1 icon, else cursor) and the alpha kind.
void apply_mask_and_alpha(Raster& out, int bit_count, std::int16_t file_type, std::span<const std::uint8_t> mask,
                          std::span<const std::uint8_t> colour_bits);

}  // namespace pelisk::ico
