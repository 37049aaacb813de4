/*
 * Turns the bytes of an icon or cursor file into one 32-bit raster, choosing the stored image
 * nearest to a wanted size and depth. load() drives it: parse() checks and corrects the directory,
 * ChooseEntry() picks a 1-based entry, and that entry is either handed to the PNG reader or
 * decoded here as a DIB. For a DIB, the offset and size methods locate palette, colour rows and
 * mask from the fields parse() stored, so they mean nothing before it has succeeded. The colours
 * are written first; apply_mask_and_alpha() then settles alpha, premultiplies and sets the format.
 */
#include "pelisk2012/codecs/ico_codec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "pelisk2012/codecs/png_reader.h"
#include "platform/base/error.h"

namespace pelisk::ico {
namespace {

// A PNG's first chunk type starts at byte 12, so its D (0x44) and R (0x52) fall on bytes 14 and
// 15, where a DIB header keeps its bit count. Read little-endian they give 0x5244.
constexpr std::uint16_t kPngMark = 21060;  // "DR" of "IHDR" read as a DIB's bit count

// The size is compared with what remains after offset instead of adding the two, so large values
// cannot overflow. Negative offsets are refused too, which matters for MaskByteOffset(): it goes
// below 0 when an entry is smaller than its mask.
bool in_window(std::span<const std::uint8_t> data, std::int64_t offset, std::int64_t size) {
    return offset >= 0 && size >= 0 && offset <= std::int64_t(data.size()) &&
           size <= std::int64_t(data.size()) - offset;
}

}  // namespace

// Indexes run from 1, which leaves 0 free as ChooseEntry()'s answer for no usable entry; passing
// that 0 on raises an error.
const Entry& Directory::entry(std::int32_t index) const {
    if (index < 1 || index > IconCount()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    return entries_[std::size_t(index - 1)];
}

std::int32_t Directory::Width(std::int32_t index) const {
    const auto w = entry(index).width;
    return w == 0 ? 256 : w;
}

std::int32_t Directory::Height(std::int32_t index) const {
    const auto h = entry(index).height;
    return h == 0 ? 256 : h;
}

// The 255 is an internal mark set by check_png_entry(). parse() first overwrites the file's own
// planes value with 1, so a file cannot set the mark itself.
bool Directory::IsIconPNG(std::int32_t index) const { return entry(index).planes == 255; }

std::int32_t Directory::bitDepth(std::int32_t index) const { return std::int16_t(entry(index).bit_count); }

std::int64_t Directory::ColorBitsSize(std::int32_t index) const {
    return std::int64_t(scan_line_bytes(bitDepth(index), Width(index))) * Height(index);
}

std::int64_t Directory::MaskBitsSize(std::int32_t index) const {
    return std::int64_t(scan_line_bytes(1, Width(index))) * Height(index);
}

// The mask is located from the end of the entry, so its place does not depend on the header or
// palette size.
std::int64_t Directory::MaskByteOffset(std::int32_t index) const {
    const Entry& e = entry(index);
    return std::int64_t(e.offset) + e.size - MaskBitsSize(index);
}

// The palette length is what the header, colour rows and mask leave over, at 4 bytes a colour. A
// 32x32 entry of 4 bits and 744 bytes: 744 - (40 + 512 + 128) = 64, so 16 colours. The result can
// be negative when the sizes disagree; load() then takes the full palette.
std::int32_t Directory::ColorCount(std::int32_t index) const {
    const Entry& e = entry(index);
    if (bitDepth(index) >= 9) return 0;
    const std::int64_t rest = std::int64_t(e.size) - (std::int64_t(e.first_byte) + ColorBitsSize(index) + MaskBitsSize(index));
    return std::int32_t(rest / 4);
}

std::int64_t Directory::ColorByteOffset(std::int32_t index) const {
    const Entry& e = entry(index);
    const int bits = bitDepth(index);
    // bitDepth() is signed, so a depth above 32767 taken from the directory arrives here negative;
    // the test keeps it out of the shift.
    return std::int64_t(e.offset) + e.header_size + (bits < 16 && bits >= 0 ? 4 * (std::int64_t(1) << bits) : 0);
}

// Nothing is checked or filled in here: e must already carry the offset, sizes, header size and
// depth that the other methods work from.
void Directory::set_single(std::int16_t type, const Entry& e) {
    type_ = type;
    reserved_ = 0;
    entries_.assign(1, e);
}

// Marks e as PNG and replaces the directory's size with the one in IHDR. Returns false, which
// makes parse() refuse the whole file, when the signature, the chunk name or the depth is
// unusable.
bool Directory::check_png_entry(std::span<const std::uint8_t> data, Entry& e) {
    e.planes = 255;
    const ByteWindow w(data);
    try {
        static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (std::memcmp(w.at(e.offset, 8), signature, 8) != 0 || std::memcmp(w.at(std::size_t(e.offset) + 12, 4), "IHDR", 4) != 0)
            return false;
        // The one-byte field holds 256 as 0. A side outside 1 to 256 does not fit, so the field
        // keeps the directory's value and the depth is cleared, to be worked out again from IHDR
        // below.
        auto side = [&](std::size_t at, std::uint8_t& field) {
            const std::uint32_t v = w.u32be(at);
            if (v == 256) field = 0;
            else if (v >= 1 && v <= 255) field = std::uint8_t(v);
            else e.bit_count = 0;
        };
        side(std::size_t(e.offset) + 16, e.width);
        side(std::size_t(e.offset) + 20, e.height);
        if (e.bit_count == 0) {
            // IHDR keeps the bits per sample at byte 24 and the colour type at byte 25. Types with
            // alpha (4 and 6) count as 32 bits, RGB (2) as 24; grey and palette images keep their
            // sample depth.
            const std::uint8_t depth = w.u8(std::size_t(e.offset) + 24);
            const std::uint8_t colour = w.u8(std::size_t(e.offset) + 25);
            if (depth == 16) e.bit_count = 32;
            else if (depth == 0) e.bit_count = 0;
            else if (colour == 4 || colour == 6) e.bit_count = 32;
            else if (colour == 2) e.bit_count = 24;
            else e.bit_count = depth;
        }
        return e.bit_count > 0;
    } catch (const TruncatedInput&) {
        e.bit_count = 0;
        return false;
    }
}

// Any single bad entry fails the parse and empties the list, so after success every entry has a
// nonzero depth and at least 16 readable bytes at its offset.
bool Directory::parse(std::span<const std::uint8_t> data) {
    entries_.clear();
    const ByteWindow w(data);
    if (w.size() < 6) return false;
    reserved_ = std::int16_t(w.u16(0));
    type_ = std::int16_t(w.u16(2));
    // Read as signed, so a count of 32768 or more turns negative and is refused by the next test.
    const std::int16_t count = std::int16_t(w.u16(4));
    if (count < 1 || reserved_ != 0 || (type_ != 1 && type_ != 2)) return false;
    const std::int64_t directory_end = 6 + 16 * std::int64_t(count);
    if (directory_end > std::int64_t(w.size())) return false;
    // The directory and all entry sizes together must fit in the file. The sum is 64-bit because
    // 32-bit sizes could wrap and slip under the limit.
    std::int64_t total = directory_end;
    entries_.resize(std::size_t(count));
    for (std::int16_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * std::size_t(i);
        Entry& e = entries_[std::size_t(i)];
        e.width = w.u8(at);
        e.height = w.u8(at + 1);
        e.colour_count = w.u8(at + 2);
        e.reserved = w.u8(at + 3);
        e.planes = w.u16(at + 4);
        e.bit_count = w.u16(at + 6);
        e.size = w.u32(at + 8);
        e.offset = w.u32(at + 12);
        total += e.size;
    }
    if (total > std::int64_t(w.size())) {
        entries_.clear();
        return false;
    }
    for (Entry& e : entries_) {
        e.planes = 1;
        // An entry whose data lies outside the file is no entry we can read.
        if (!in_window(data, e.offset, 16)) {
            entries_.clear();
            return false;
        }
        e.first_byte = w.u8(e.offset);
        // Offset 14 is the bit count of a DIB header. The 16-byte window checked above covers this
        // read and that of the header size at offset 0.
        const std::uint16_t v = w.u16(std::size_t(e.offset) + 14);
        bool valid = true;
        if (v == 0) {
            valid = e.bit_count != 0;  // the header's depth is taken from the directory
        } else if (v == kPngMark) {
            valid = check_png_entry(data, e);
        } else {
            valid = v <= 32767;
            e.bit_count = v;
        }
        if (valid && e.planes != 255) e.header_size = w.u32(e.offset);
        if (!valid) {
            entries_.clear();
            return false;
        }
    }
    return true;
}

// Scores each entry by its distance from the wanted size and depth. The first pass takes the
// lowest positive score, the earlier entry winning a tie; only if there is none does the second
// pass look at the negative ones.
std::int32_t Directory::ChooseEntry(std::int32_t W, std::int32_t H, std::int32_t B) const {
    const std::int32_t count = IconCount();
    if (count < 2) return entries_[0].bit_count != 0 ? 1 : 0;
    std::vector<std::int32_t> score(std::size_t(count) + 1, 0);
    std::int32_t best = 10000, chosen = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        if (entry(i).bit_count == 0) continue;
        std::int32_t dw = Width(i) - W;
        // A missing pixel counts double and stays negative. For a wanted 32x32 at 32 bits, a 48x48
        // entry of that depth scores 16 + 16 = 32 and a 16x16 one -32 - 32 = -64, so the larger is
        // taken.
        if (W > Width(i)) dw *= 2;
        std::int32_t dh = Height(i) - H;
        if (H > Height(i)) dh *= 2;
        std::int32_t s = dw + dh + std::abs(B - bitDepth(i));
        // In the second pass this becomes at least 10000, which is never below best, so such a
        // depth cannot win by score.
        if (bitDepth(i) > 32) s = -10000;
        score[std::size_t(i)] = s;
        if (s == 0) return i;
        if (s > 0 && s < best) {
            best = s;
            chosen = i;
        }
    }
    if (chosen) return chosen;
    // Here best is still 10000. Wanting 48x48 at 32 bits, entries of 16x16 and 32x32 hold -128 and
    // -64, so the 32x32 one wins. Entry 1 stands in until some score beats the limit.
    for (std::int32_t i = count; i >= 1; --i) {
        const std::int32_t s = std::abs(score[std::size_t(i)]) + std::abs(32 - bitDepth(i));
        if (s < best) {
            best = s;
            chosen = i;
        }
        if (!chosen) chosen = 1;
    }
    return chosen;
}

// Expects the colours already in out. Below 32 bits the mask must cover every row, which load()
// ensures; at 32 bits colour_bits must hold w * h * 4 bytes, as alpha is read from there and not
// from out.
void apply_mask_and_alpha(Raster& out, int bit_count, std::int16_t file_type, std::span<const std::uint8_t> mask,
                          std::span<const std::uint8_t> colour_bits) {
    const std::int32_t w = out.width, h = out.height;
    bool use_mask = bit_count != 32;
    if (!use_mask) {
        // A 32-bit entry whose alpha bytes are all 0 was made for systems that use the mask;
        // taken by its alpha it would vanish.
        bool any_alpha = false;
        for (std::size_t i = 3; i < std::min(colour_bits.size(), std::size_t(w) * h * 4) && !any_alpha; i += 4)
            any_alpha = colour_bits[i] != 0;
        use_mask = !any_alpha && mask.size() >= std::size_t(scan_line_bytes(1, w)) * h;
    }
    if (use_mask) {
        const std::size_t row_bytes = std::size_t(scan_line_bytes(1, w));
        for (std::int32_t y = 0; y < h; ++y) {
            std::uint8_t* p = out.row(y);
            const std::uint8_t* m = mask.data() + row_bytes * std::size_t(y);
            for (std::int32_t x = 0; x < w; ++x, p += 4) {
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. A
                // set bit means transparent, and the colour is zeroed along with the alpha.
                if ((m[x >> 3] >> (7 - (x & 7))) & 1) std::memset(p, 0, 4);
                else p[3] = 255;
            }
        }
    } else {
        for (std::int32_t y = 0; y < h; ++y) {
            std::uint8_t* p = out.row(y);
            const std::uint8_t* s = colour_bits.data() + std::size_t(y) * std::size_t(w) * 4;
            for (std::int32_t x = 0; x < w; ++x, p += 4) {
                const unsigned a = s[4 * x + 3];
                if (a == 0) {
                    std::memset(p, 0, 4);
                } else {
                    if (a != 255)
                        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(p[c] * a / 255);
                    p[3] = std::uint8_t(a);
                }
            }
        }
    }
    if (bit_count == 32) out.format = file_type == 1 ? image_format::IconARGB : image_format::CursorARGB;
    else out.format = file_type == 1 ? image_format::Icon : image_format::Cursor;
    // Judged from the finished pixels, so it must come after both branches above.
    out.alpha = analyze_alpha(out, false).kind;
}

LoadResult load(std::span<const std::uint8_t> data, std::int32_t want_width, std::int32_t want_height,
                std::int32_t want_bits, Raster& out, Directory& dir) {
    out.clear();
    if (!dir.parse(data)) return LoadResult::NotIcon;
    if (want_width < 1) want_width = 32;
    if (want_height < 1) want_height = 32;
    const std::int32_t i = dir.ChooseEntry(want_width, want_height, want_bits);
    if (i < 1) return LoadResult::NotIcon;
    const Entry& e = dir.entry(i);
    if (dir.IsIconPNG(i)) {
        if (!in_window(data, e.offset, e.size)) return LoadResult::Failed;
        PngPixelBuffer buffer;
        PngReadOptions options;
        options.max_pixels = raster_pixel_limit();
        if (!read_png(data.subspan(e.offset, e.size), buffer, options)) return LoadResult::Failed;
        if (!buffer.has_image()) return LoadResult::Failed;
        // The size comes from the decoded PNG, not the directory, whose byte fields cannot express
        // sides above 256.
        out.width = buffer.width;
        out.height = buffer.height;
        out.bits = std::move(buffer.pixels);
        // The cast needs both enums to number their kinds alike.
        out.alpha = AlphaKind(int(buffer.alpha_kind));
        out.format = image_format::PNGIcon;
        return LoadResult::Loaded;
    }

    const int bits = dir.bitDepth(i);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return LoadResult::Failed;
    const std::int32_t w = dir.Width(i), h = dir.Height(i);
    const std::int64_t colour_at = dir.ColorByteOffset(i), colour_size = dir.ColorBitsSize(i);
    std::vector<std::array<std::uint8_t, 3>> palette;
    if (bits <= 8) {
        const std::int32_t full = 1 << bits;
        std::int32_t used = dir.ColorCount(i);
        if (used <= 0 || used > full) used = full;
        const std::int64_t palette_at = std::int64_t(e.offset) + e.header_size;
        if (!in_window(data, palette_at, 4 * std::int64_t(used))) return LoadResult::NotIcon;
        // Sized for every index the depth can form, with unused places black, so the lookup in the
        // pixel loop needs no range check.
        palette.assign(std::size_t(full), {0, 0, 0});
        for (std::int32_t k = 0; k < used; ++k) {
            const std::uint8_t* p = data.data() + palette_at + 4 * k;
            palette[std::size_t(k)] = {p[0], p[1], p[2]};
        }
    }
    if (!in_window(data, colour_at, colour_size)) return LoadResult::NotIcon;
    std::span<const std::uint8_t> mask;
    const std::int64_t mask_at = dir.MaskByteOffset(i), mask_size = dir.MaskBitsSize(i);
    // A 32-bit entry may lack its mask, since it has alpha of its own; the empty span then makes
    // apply_mask_and_alpha() use that alpha.
    if (in_window(data, mask_at, mask_size)) mask = data.subspan(std::size_t(mask_at), std::size_t(mask_size));
    else if (bits != 32) return LoadResult::NotIcon;
    if (!out.allocate(w, h)) return LoadResult::Failed;
    const std::int32_t stride = scan_line_bytes(bits, w);
    const std::uint8_t* base = data.data() + colour_at;
    // Rows are copied without a flip, as a DIB and the raster both start with the bottom row.
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = base + std::size_t(stride) * std::size_t(y);
        std::uint8_t* dst = out.row(y);
        for (std::int32_t x = 0; x < w; ++x, dst += 4) {
            unsigned index = 0;
            switch (bits) {
                case 1: index = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
                case 4: index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; break;
                case 8: index = src[x]; break;
                case 16: {
                    const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                    // Stretches 5 bits to 8 so that 31 becomes 255 and 16 becomes 131.
                    dst[0] = std::uint8_t(((v & 31) * 255) / 31);
                    dst[1] = std::uint8_t((((v >> 5) & 31) * 255) / 31);
                    dst[2] = std::uint8_t((((v >> 10) & 31) * 255) / 31);
                    // Goes on to the next pixel, past the palette copy below the switch; dst still
                    // advances.
                    continue;
                }
                case 24: std::memcpy(dst, src + 3 * x, 3); continue;
                default: std::memcpy(dst, src + 4 * x, 3); continue;
            }
            std::memcpy(dst, palette[index].data(), 3);
        }
    }
    apply_mask_and_alpha(out, bits, dir.type(), mask,
                         data.subspan(std::size_t(colour_at), std::size_t(colour_size)));
    return LoadResult::Loaded;
}

}  // namespace pelisk::ico
