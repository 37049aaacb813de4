#pragma once
// What a JPEG header may ask for before anything its size is allocated. Shared by every
// reader of JPEG streams (the GDI+ stand-in and the library's picture reader), so that a
// damaged or hostile header is refused the same way wherever the stream arrives.
// Include after <jpeglib.h>.

#include <cstddef>
#include <cstdint>

namespace gdiplus::jpeg_bounds {

// Pictures beyond this many pixels (64 Mpx, 256 MiB of 32-bit pixels, the most a picture
// of the runtime holds) are refused before anything their size is allocated: a valid file of
// a few megabytes may declare a picture of a gigabyte and more, which a desktop program cannot
// afford twice over (the decoded pixels and the image made of them).
inline constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 26;

// Why a header was refused: the picture is too large (the caller says so as an out-of-memory
// error), or the header or the file is damaged.
enum class Refusal { None, TooLarge, Damaged };

// Whether `size` bytes can hold the picture the header describes. Every 8 x 8 block of every
// component costs the coded data at least one bit (no Huffman code is shorter), so a header
// that claims more blocks than the file has bits belongs to a file cut short or lying about
// its size, and nothing the size of that picture is allocated for it. Arithmetic-coded data
// can be denser; the original platform decodes none of it, and it is held to the same rule.
template <class DecompressInfo>
bool bytes_can_hold(const DecompressInfo& info, std::size_t size) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const auto& component = info.comp_info[c];
        blocks += static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
    }
    return blocks <= static_cast<std::uint64_t>(size) * 8;
}

// Checked after jpeg_read_header and before jpeg_start_decompress: a progressive or
// multi-scan picture makes libjpeg allocate coefficients for the whole picture there.
template <class DecompressInfo>
Refusal header_refusal(const DecompressInfo& info, std::size_t size) {
    const std::uint64_t declared = static_cast<std::uint64_t>(info.image_width) * info.image_height;
    if (declared == 0) return Refusal::Damaged;
    if (!bytes_can_hold(info, size)) return Refusal::Damaged;
    if (declared > kMaxPixels) return Refusal::TooLarge;
    return Refusal::None;
}
template <class DecompressInfo>
bool header_acceptable(const DecompressInfo& info, std::size_t size) {
    return header_refusal(info, size) == Refusal::None;
}

// Checked after jpeg_start_decompress, on the size of the picture that will be written.
inline bool output_acceptable(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxPixels;
}

}  // namespace gdiplus::jpeg_bounds
