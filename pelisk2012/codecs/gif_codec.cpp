/*
 * Decodes the first image of a GIF into a bottom-up raster and encodes a raster as a GIF. Reading
 * walks the blocks up to the first image, joins its data sub-blocks, checks the frame size against
 * what that data can produce, and only then allocates, decodes and looks up colours. Writing turns
 * the pixels into a grid of colours, chooses a palette, maps the grid to indexes and packs them
 * with LZW. When there is transparency, its entry is the last one in the palette, and the colour
 * search, the index mapping and the control block all depend on that.
 */
#include "pelisk2012/codecs/gif_codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "pelisk2012/codecs/octree.h"

namespace pelisk::gif {
namespace {

// Position after the data sub-blocks that start at `pos` (after their terminator).
std::size_t skip_sub_blocks(const ByteWindow& w, std::size_t pos) {
    // Each sub-block is a size byte and that many data bytes, and size 0 ends the chain. With
    // sizes 2 and 0 from position 10, the terminator is at 13 and the result is 14. A chain that
    // runs off the data ends in the TruncatedInput that read catches.
    for (;;) {
        const std::size_t size = w.u8(pos);
        if (size == 0) return pos + 1;
        pos += size + 1;
    }
}

}  // namespace

// Dividing by the narrowest code width overestimates the number of codes, so the bound errs on the
// high side. Three bytes at code size 2 give 24 / 3 = 8 codes and at most 1 + 2 + ... + 8 = 36
// pixels. Past 4096 codes each further one adds 4096.
std::uint64_t lzw_pixel_bound(std::size_t data_bytes, int min_code_size) {
    if (min_code_size < 1) return 0;
    const std::uint64_t codes = std::uint64_t(data_bytes) * 8 / std::uint64_t(min_code_size + 1);
    constexpr std::uint64_t kLongest = 4096;
    if (codes <= kLongest) return codes * (codes + 1) / 2;
    return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

std::vector<std::int32_t> row_order(std::int32_t height, bool interlaced) {
    std::vector<std::int32_t> rows;
    if (height <= 0) return rows;
    rows.reserve(std::size_t(height));
    if (interlaced) {
        // The four passes visit each row exactly once. For height 10 the order is 0, 8, then 4,
        // then 2, 6, then 1, 3, 5, 7, 9.
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (std::int32_t y = starts[p]; y < height; y += steps[p]) rows.push_back(y);
    } else {
        for (std::int32_t y = 0; y < height; ++y) rows.push_back(y);
    }
    return rows;
}

// Each table entry is an older code (prefix) plus one pixel (suffix), so a string is recovered
// last pixel first and turned round on the stack. The caller must provide room for count bytes;
// decoding stops at count, at the end code or when the data runs out, whichever is first.
bool lzw_decode(std::span<const std::uint8_t> data, int min_code_size, std::uint8_t* out, std::size_t count) {
    // Codes start at min_code_size + 1 bits and never exceed 12, which makes 11 the upper limit.
    if (min_code_size < 1 || min_code_size > 11) return false;
    const int clear = 1 << min_code_size, end = clear + 1;
    std::vector<std::uint16_t> prefix(4096);
    std::vector<std::uint8_t> suffix(4096), stack(4097);
    // Codes below clear stand for themselves and need no prefix, because the walk through the
    // chain stops there.
    for (int i = 0; i < clear; ++i) suffix[i] = std::uint8_t(i);
    int width = min_code_size + 1, next = end + 1, prev = -1;
    std::uint8_t first = 0;
    std::size_t pos = 0, done = 0;
    std::uint32_t acc = 0;
    int bits = 0;
    while (done < count) {
        while (bits < width) {
            if (pos >= data.size()) return true;  // data ended early: keep what was decoded
            // Codes are packed from the low bit up. At width 3 the byte 12 yields code 4, then
            // code 1, and leaves 2 bits for the next byte. At most 11 bits wait here before 8 are
            // added, so acc cannot overflow.
            acc |= std::uint32_t(data[pos++]) << bits;
            bits += 8;
        }
        const int code = int(acc & ((1u << width) - 1));
        acc >>= width;
        bits -= width;
        if (code == clear) {
            // Old entries need no wiping: resetting next makes their codes invalid until they are
            // written again.
            width = min_code_size + 1;
            next = end + 1;
            prev = -1;
            continue;
        }
        if (code == end) return true;
        if (prev == -1) {
            // Right after a clear code, or at the very start, there is no earlier string to
            // extend, so only a plain pixel code is valid.
            if (code >= clear) return false;
            out[done++] = suffix[code];
            prev = code;
            first = suffix[code];
            continue;
        }
        int c = code;
        std::size_t sp = 0;
        if (code > next || (code == next && next >= 4096)) return false;
        // The code about to be defined may already be used: it is the previous string plus that
        // string's own first pixel. At code size 2, codes 1 and 6 decode to 1, then 1 1, although
        // entry 6 is stored only afterwards.
        if (code == next) {
            stack[sp++] = first;
            c = prev;
        }
        // A prefix is always an older, smaller code than its entry, so this walk ends at a plain
        // pixel.
        while (c >= clear) {
            stack[sp++] = suffix[c];
            c = prefix[c];
            if (sp >= stack.size()) return false;
        }
        stack[sp++] = suffix[c];
        first = suffix[c];
        while (sp > 0 && done < count) out[done++] = stack[--sp];
        // A full table is frozen, and decoding goes on with 12-bit codes until a clear code comes.
        if (next < 4096) {
            prefix[next] = std::uint16_t(prev);
            suffix[next] = first;
            ++next;
            // The width grows once next no longer fits. At code size 2 the entries 6 and 7 bring
            // next to 8, so the following code is read with 4 bits. This must keep step with
            // lzw_encode, whose table is one entry ahead.
            if (next == (1 << width) && width < 12) ++width;
        }
        prev = code;
    }
    return true;
}

// Returns NotGif for a foreign signature and also for a file without a usable picture, and Damaged
// when the data ends too soon for its structure or its frame size. The raster is empty unless the
// result is Loaded.
ReadResult read(std::span<const std::uint8_t> data, Raster& out) {
    out.clear();
    const ByteWindow w(data);
    if (!w.has(0, 6)) return ReadResult::NotGif;
    char sig[7] = {};
    for (int i = 0; i < 6; ++i) {
        std::uint8_t c = data[i];
        // Upper-case letters are lowered first, so the signature matches in either case.
        if (c >= 'A' && c <= 'Z') c = std::uint8_t(c + 32);
        sig[i] = char(c);
    }
    if (std::strcmp(sig, "gif89a") != 0 && std::strcmp(sig, "gif87a") != 0) return ReadResult::NotGif;
    try {
        const std::uint8_t screen = w.u8(10);
        std::size_t table_size = 0, table_pos = 0, header_length = 13;
        if (screen & 0x80) {
            // The low three bits n of the packed byte mean 2^(n+1) colours of three bytes each: n
            // = 7 gives 256 colours and a first block at 13 + 768 = 781.
            table_size = std::size_t(1) << ((screen & 7) + 1);
            table_pos = 13;
            header_length = 13 + 3 * table_size;
        }
        bool transparent = false;
        int transparent_index = -1;
        std::size_t pos = header_length, image_start = 0;
        for (;;) {
            const std::uint8_t block = w.u8(pos);
            if (block == 0x00) {
                ++pos;
            } else if (block == 0x21) {
                const std::size_t label = pos + 1;
                const std::uint8_t kind = w.u8(label);
                if (kind == 0xFF) {
                    pos = skip_sub_blocks(w, label + 2 + w.u8(label + 1));
                } else if (kind == 0xF9) {
                    transparent = w.u8(label + 2) & 1;
                    if (transparent) transparent_index = w.u8(label + 5);
                    // A graphic control block has a fixed size here: label, size, flags, two delay
                    // bytes, index and terminator make 7 bytes, with the index at label + 5.
                    pos = label + 7;
                } else {
                    pos = skip_sub_blocks(w, label + 1);
                }
            } else if (block == 0x2C) {
                image_start = pos;
                const std::uint8_t packed = w.u8(image_start + 9);
                pos = image_start + 9;
                if (packed & 0x80) {
                    // A local colour table replaces the global one by overwriting its size and
                    // position.
                    table_size = std::size_t(1) << ((packed & 7) + 1);
                    table_pos = image_start + 10;
                    pos = table_pos + 3 * table_size - 1;
                }
                break;
            } else {
                // The 0x3B trailer of a file without an image ends up here too.
                return ReadResult::NotGif;
            }
        }
        // With or without a local table, pos was left on the byte before the code size; adding 2
        // puts it on the first sub-block, with the code size just behind it.
        pos += 2;
        const int min_code_size = w.u8(pos - 1);
        const std::size_t data_start = pos;
        // Walking the whole chain now proves every sub-block lies within the data, so the copying
        // loop below can index it directly. Subtracting 1 gives the terminator, where that loop
        // stops.
        const std::size_t image_end = skip_sub_blocks(w, pos) - 1;
        if (table_size == 0) return ReadResult::NotGif;
        // Checks the whole colour table once, which is why the pixel loop needs only i <
        // table_size before reading it.
        w.need(table_pos, 3 * table_size);
        // An earlier control block may have set an index that a later one, without transparency,
        // did not overwrite; it must not apply to this image.
        if (!transparent) transparent_index = -1;

        const std::int32_t width = w.u16(image_start + 5), height = w.u16(image_start + 7);
        const bool interlaced = w.u8(image_start + 9) & 0x40;
        // The decoder yields no picture for an empty frame or an impossible code size.
        if (width == 0 || height == 0 || min_code_size < 1 || min_code_size > 11) return ReadResult::NotGif;
        std::vector<std::uint8_t> lzw;
        for (std::size_t p = data_start; p < image_end;) {
            const std::size_t size = data[p];
            lzw.insert(lzw.end(), data.begin() + std::ptrdiff_t(p + 1), data.begin() + std::ptrdiff_t(p + 1 + size));
            p += size + 1;
        }
        // The data bounds the frame: its codes are at least min_code_size + 1 bits each,
        // and since the last clear code the n-th one stands for at most n pixels (each new
        // table entry is one pixel longer than the string before it), never more than 4096.
        // A frame larger than that is cut off inside its data, and nothing is allocated for it.
        if (std::uint64_t(width) * std::uint64_t(height) > lzw_pixel_bound(lzw.size(), min_code_size))
            return ReadResult::Damaged;
        if (!out.allocate(width, height)) return ReadResult::Damaged;
        // Zero filled because lzw_decode can stop early; the pixels it did not reach then use
        // entry 0.
        std::vector<std::uint8_t> indexes(std::size_t(width) * std::size_t(height), 0);
        if (!lzw_decode(lzw, min_code_size, indexes.data(), indexes.size())) {
            // Codes that make no sense end the picture there, as viewers show such files.
        }
        const std::vector<std::int32_t> row_of = row_order(height, interlaced);
        const std::uint8_t* table = data.data() + table_pos;
        for (std::int32_t r = 0; r < height; ++r) {
            const std::uint8_t* idx = &indexes[std::size_t(r) * std::size_t(width)];
            // Two mappings meet here: stored row to picture row from the top, then to the
            // bottom-up raster. With height 4 and interlacing the order is 0, 2, 1, 3, so stored
            // row 1 is picture row 2 and raster row 1.
            std::uint8_t* dst = out.row(height - 1 - row_of[std::size_t(r)]);
            for (std::int32_t x = 0; x < width; ++x, dst += 4) {
                const unsigned i = idx[x];
                if (int(i) == transparent_index) continue;  // stays 0, 0, 0, 0
                if (i < table_size) {
                    // The table holds red, green, blue, while the raster wants blue first.
                    dst[0] = table[3 * i + 2];
                    dst[1] = table[3 * i + 1];
                    dst[2] = table[3 * i];
                }  // an index past the table shows black
                dst[3] = 255;
            }
        }
        // The declared index decides this, whether or not any pixel uses it.
        out.alpha = transparent_index >= 0 ? AlphaKind::Simple : AlphaKind::None;
        out.format = image_format::GIF;
        return ReadResult::Loaded;
    } catch (const TruncatedInput&) {
        out.clear();
        return ReadResult::Damaged;
    }
}

// Follows the longest string already in the table and sends its code when the next pixel no longer
// extends it. With b = 2 the indexes 1 1 1 become the codes 4 (clear), 1, 6 and 5 (end). Each
// index must be below 1 << b, or it would be mistaken for a control code.
std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> indexes, int b) {
    std::vector<std::uint8_t> out;
    out.reserve(indexes.size() / 2 + 16);
    // At most about 4,090 strings are stored between two clears, so a free slot always remains and
    // the probing ends.
    constexpr int kHashSize = 5003;
    std::vector<std::int32_t> hash(kHashSize, -1), codes(kHashSize, 0);
    const int init_bits = b + 1, clear = 1 << b, eof = clear + 1;
    int width = init_bits, max_code = (1 << width) - 1, next_free = clear + 2;
    std::uint32_t acc = 0;
    int bit_count = 0;
    std::uint8_t packet[255];
    // Byte 0 of the packet is kept for its size, so data starts at 1 and packet_count is the next
    // position to write.
    int packet_count = 1;
    auto emit = [&](int n) {
        packet[0] = std::uint8_t(n);
        out.insert(out.end(), packet, packet + n + 1);
    };
    // Uses the current width, so the order of calls to this and changes of width decides what a
    // decoder can read. Up to 7 bits wait from the call before.
    auto output = [&](int code) {
        acc |= std::uint32_t(code) << bit_count;
        bit_count += width;
        while (bit_count >= 8) {
            packet[packet_count] = std::uint8_t(acc);
            acc >>= 8;
            bit_count -= 8;
            // Byte 254 has just been filled, so the packet goes out with 254 data bytes; setting 0
            // lets the increment below bring the position back to 1.
            if (packet_count == 254) {
                emit(254);
                packet_count = 0;
            }
            ++packet_count;
        }
    };
    output(clear);
    if (indexes.empty()) {
        output(eof);
    } else {
        int prefix = indexes[0];
        for (std::size_t k = 1; k < indexes.size(); ++k) {
            const int c = indexes[k];
            // The prefix is below 4096, so each pair of pixel and prefix has its own key. The
            // first slot, made from the same two values, also stays below 4096 and thus inside the
            // table.
            const std::int32_t key = c * 4096 + prefix;
            int i = (c << 4) ^ prefix;
            if (hash[i] == key) {
                prefix = codes[i];
                continue;
            }
            if (hash[i] >= 0) {
                // The table size is prime, so stepping by any such distance reaches every slot
                // before repeating.
                const int step = i == 0 ? 1 : kHashSize - i;
                bool found = false;
                for (;;) {
                    i -= step;
                    if (i < 0) i += kHashSize;
                    if (hash[i] == key) {
                        found = true;
                        break;
                    }
                    if (hash[i] <= 0) break;
                }
                if (found) {
                    prefix = codes[i];
                    continue;
                }
            }
            // The string so far is sent, the new string restarts at c, and the pair of both gets
            // the next code.
            output(prefix);
            prefix = c;
            codes[i] = next_free;
            hash[i] = key;
            if (next_free > max_code) {
                if (next_free == 4096) {
                    // The clear code must go out while the width is still 12, since the decoder
                    // narrows its codes only after reading it. The hash is emptied at the same
                    // moment, as the decoder forgets its strings too.
                    output(clear);
                    std::fill(hash.begin(), hash.end(), -1);
                    width = init_bits;
                    // One less than the first free code, because the increment below is still to
                    // come.
                    next_free = clear + 1;
                } else {
                    ++width;
                }
                max_code = (1 << width) - 1;
            }
            ++next_free;
        }
        output(prefix);
        output(eof);
    }
    // The last bits are sent as a byte of their own, with zeros above them.
    if (bit_count > 0) packet[packet_count++] = std::uint8_t(acc);
    if (packet_count > 1) emit(packet_count - 1);
    out.push_back(0);
    return out;
}

namespace {

// The smallest table of 2^b entries that holds count colours, but at least 4 entries, as GIF's
// code size starts at 2. Counts of 1, 5 and 256 give 2, 3 and 8.
int table_bits(std::size_t count) {
    int b = 2;
    while ((std::size_t(1) << b) < count) ++b;
    return b;
}

// Colours (24 bits) to palette indexes by open addressing: one probe or two a lookup, where
// a search of the sorted palette took eight comparisons and as many unpredictable branches.
class ColourIndex {
public:
    // The capacity must be a power of two because slot and the probing wrap round with a mask. An
    // expected 255 or 256 colours give 512 slots.
    explicit ColourIndex(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < 2 * expected) capacity *= 2;
        keys_.assign(capacity, kEmpty);
        values_.resize(capacity);
    }
    // The index stored for rgb, or -1.
    int find(std::int32_t rgb) const {
        // An empty slot ends the search; add keeps at least half of them empty, so there always is
        // one.
        for (std::size_t i = slot(rgb);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == std::uint32_t(rgb)) return values_[i];
            if (keys_[i] == kEmpty) return -1;
        }
    }
    // Stores rgb's index; rgb is not there yet.
    void add(std::int32_t rgb, std::uint8_t index) {
        // Growing comes before the slot is computed, because the slot depends on the capacity.
        if (2 * (count_ + 1) > keys_.size()) grow();
        std::size_t i = slot(rgb);
        while (keys_[i] != kEmpty) i = (i + 1) & (keys_.size() - 1);
        keys_[i] = std::uint32_t(rgb);
        values_[i] = index;
        ++count_;
    }
    // Replaces the index of a colour that is there.
    void set(std::int32_t rgb, std::uint8_t index) {
        // Has no stop at an empty slot, so calling it for a colour that was not added would never
        // return.
        std::size_t i = slot(rgb);
        while (keys_[i] != std::uint32_t(rgb)) i = (i + 1) & (keys_.size() - 1);
        values_[i] = index;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no colour has its top byte set
    std::size_t slot(std::int32_t rgb) const {
        // Colours that differ only a little are spread out by the multiplication, and the shift
        // skips the low bits, which mix least.
        return std::size_t((std::uint32_t(rgb) * 0x9E3779B1u) >> 8) & (keys_.size() - 1);
    }
    void grow() {
        std::vector<std::uint32_t> keys;
        std::vector<std::uint8_t> values;
        keys.swap(keys_);
        values.swap(values_);
        keys_.assign(2 * keys.size(), kEmpty);
        values_.resize(keys_.size());
        // Every colour is added again, since its slot changes with the capacity, and add counts
        // them anew. The new table is at most a quarter full, so this cannot trigger another grow.
        count_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty) add(std::int32_t(keys[i]), values[i]);
    }
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint8_t> values_;
    std::size_t count_ = 0;
};

// The nearest palette entry by squared distance (the first on a tie), remembered per colour.
class NearestColour {
public:
    // The palette is held by reference and must outlive this object. The caller leaves the
    // transparent last entry out of usable, so no visible colour can be matched to it.
    NearestColour(const std::vector<std::int32_t>& palette, std::size_t usable) : palette_(palette), usable_(usable) {}
    std::uint8_t operator()(std::int32_t rgb) {
        const int known = cache_.find(rgb);
        if (known >= 0) return std::uint8_t(known);
        const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
        int best = 0;
        long best_distance = -1;
        for (std::size_t i = 0; i < usable_; ++i) {
            const int pr = palette_[i] & 0xFF, pg = (palette_[i] >> 8) & 0xFF, pb = (palette_[i] >> 16) & 0xFF;
            const long d = long(r - pr) * (r - pr) + long(g - pg) * (g - pg) + long(b - pb) * (b - pb);
            if (best_distance < 0 || d < best_distance) {
                best_distance = d;
                best = int(i);
                if (d == 0) break;
            }
        }
        cache_.add(rgb, std::uint8_t(best));
        return std::uint8_t(best);
    }

private:
    const std::vector<std::int32_t>& palette_;
    std::size_t usable_;
    ColourIndex cache_{1024};
};

}  // namespace

// The grid keeps the raster's bottom-up order and the indexes are made top row first. Any palette
// has at most 256 entries, so each index fits a byte.
std::vector<std::uint8_t> write(const RasterView& image, bool& reduce_palette, std::uint8_t alpha_threshold) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    const std::int32_t w = image.width, h = image.height;
    // The screen and image descriptors hold 16-bit sizes; a larger image has no GIF form.
    if (w > 0xFFFF || h > 0xFFFF) return out;
    AlphaKind kind = scan_alpha_kind(image);

    // The colour grid: RGB (red low) per pixel, -1 for transparent; row 0 at the bottom.
    // Every cell is written before it is read: no clearing of the picture-sized blocks.
    const std::size_t cells = std::size_t(w) * std::size_t(h);
    const auto grid_block = std::make_unique_for_overwrite<std::int32_t[]>(cells);
    const std::span<std::int32_t> grid(grid_block.get(), cells);
    bool any_transparent = false;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* p = image.row(y);
        std::int32_t* cell = &grid[std::size_t(y) * std::size_t(w)];
        for (std::int32_t x = 0; x < w; ++x, p += 4) {
            const unsigned a = p[3];
            // The test for 0 is separate because a threshold of 0 would let such pixels through to
            // the division by a below.
            if (a == 0 || a < alpha_threshold) {
                cell[x] = -1;
                any_transparent = true;
            } else if (a == 255) {
                cell[x] = p[2] | (p[1] << 8) | (p[0] << 16);
            } else {
                // Undoes the premultiplied alpha: a stored 64 at alpha 128 becomes 64 * 255 / 128
                // = 127. The minimum catches colour values larger than their alpha.
                auto un = [a](unsigned c) { return int(std::min(255u, c * 255 / a)); };
                cell[x] = un(p[2]) | (un(p[1]) << 8) | (un(p[0]) << 16);
            }
        }
    }
    // A picture with nothing visible in it is written fully transparent: it needs the
    // transparent entry even though its alpha counts as none.
    if (kind == AlphaKind::None && any_transparent) kind = AlphaKind::Simple;
    const bool transparent = kind != AlphaKind::None;

    // Exact palette: the distinct colours, sorted ascending.
    const std::size_t maximum = transparent ? 255 : 256;
    std::vector<std::int32_t> palette;
    ColourIndex exact(maximum);
    bool fits = true;
    {
        std::int32_t last = -1;
        for (std::int32_t cell : grid) {
            // Runs of one colour are skipped here without a lookup.
            if (cell == -1 || cell == last) continue;
            last = cell;
            if (exact.find(cell) >= 0) continue;
            if (palette.size() == maximum) {
                fits = false;
                break;
            }
            // The 0 is a placeholder; the real index is known only after the palette has been
            // sorted.
            exact.add(cell, 0);
            palette.push_back(cell);
        }
        std::sort(palette.begin(), palette.end());
        if (fits)
            for (std::size_t i = 0; i < palette.size(); ++i) exact.set(palette[i], std::uint8_t(i));
    }
    bool reduced = false;
    if (fits) {
        // Added after the sort so that it stays last. No pixel colour equals it, and its low 24
        // bits are written as white.
        if (transparent) palette.push_back(0x7FFFFFFF);
        reduce_palette = false;
    } else {
        bool octree_fits = false;
        if (reduce_palette) palette = quantize_octree(grid, transparent, 6, octree_fits);
        if (!octree_fits) {
            // Drops whatever the octree left. The fixed palette has 216 colours in steps of 51 and
            // 31 greys from 8 to 248, so with the transparent entry it reaches 248.
            palette.clear();
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) palette.push_back((r * 51) | (g * 51) << 8 | (b * 51) << 16);
            for (int v = 8; v <= 248; v += 8) palette.push_back(v | v << 8 | v << 16);
            if (transparent) palette.push_back(0);
        }
        reduce_palette = true;
        reduced = true;
    }
    const std::size_t count = palette.size();
    const int b = table_bits(count);

    // The indexes, top row first.
    const auto index_block = std::make_unique_for_overwrite<std::uint8_t[]>(cells);
    const std::span<const std::uint8_t> indexes(index_block.get(), cells);
    {
        NearestColour nearest(palette, transparent ? count - 1 : count);
        std::uint8_t* out_index = index_block.get();
        std::size_t k = 0;
        // No cell holds -2, so the first one is always looked up; later ones reuse the index while
        // the colour stays the same.
        std::int32_t last_cell = -2;
        std::uint8_t last_index = 0;
        for (std::int32_t y = h - 1; y >= 0; --y) {
            const std::int32_t* cell = &grid[std::size_t(y) * std::size_t(w)];
            for (std::int32_t x = 0; x < w; ++x) {
                const std::int32_t c = cell[x];
                if (c != last_cell) {
                    last_cell = c;
                    if (c == -1) last_index = std::uint8_t(count - 1);
                    else if (reduced) last_index = nearest(c);
                    else last_index = std::uint8_t(exact.find(c));
                }
                out_index[k++] = last_index;
            }
        }
    }

    const char signature[] = "GIF89a";
    out.insert(out.end(), signature, signature + 6);
    put16(out, std::uint32_t(w));
    put16(out, std::uint32_t(h));
    // The top bit announces a global colour table, and the low bits store b - 1. Five colours give
    // b = 3, the byte 0x82 and a table of 8 entries, the last three filled with black.
    out.push_back(std::uint8_t(0x80 + (b - 1)));
    out.push_back(0);
    out.push_back(0);
    for (std::size_t i = 0; i < (std::size_t(1) << b); ++i) {
        const std::int32_t v = i < count ? palette[i] : 0;
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v >> 16));
    }
    if (transparent) {
        // Flag 1 turns transparency on, and the index sits where read looks for it, at label + 5.
        const std::uint8_t gce[] = {0x21, 0xF9, 0x04, 0x01, 0, 0, std::uint8_t(count - 1), 0};
        out.insert(out.end(), gce, gce + 8);
    }
    out.push_back(0x2C);
    // Left and top, two bytes each, are both 0.
    put32(out, 0);
    put16(out, std::uint32_t(w));
    put16(out, std::uint32_t(h));
    out.push_back(0);
    // The code size must be the same b that lzw_encode is given, as it fixes the clear and end
    // codes.
    out.push_back(std::uint8_t(b));
    const auto data = lzw_encode(indexes, b);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x3B);
    return out;
}

}  // namespace pelisk::gif
