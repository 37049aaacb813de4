/*
 * Turns TGA bytes into a raster of four bytes per pixel (blue, green, red, alpha), and such a
 * raster back into TGA bytes. Reading checks the header and the data length before allocating,
 * then sets up a Decoder whose depth, palette and alpha flag must be complete before any row
 * passes through it. Raw rows are converted straight into the raster, while run-length rows go
 * through a row buffer first. Writing picks the pixel form from the image's content, packs it row
 * by row if asked, and puts header, colour map, pixels, optional extension area and footer
 * together in that order.
 */
#include "pelisk2012/codecs/tga_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pelisk::tga {
namespace {

constexpr char kSignature[] = "TRUEVISION-XFILE.";
// Leaves out the array's terminating zero; the writer appends that byte itself after the
// signature.
constexpr std::size_t kSignatureLength = 17;

// Letter case in the data is ignored by raising a-z before comparing, which relies on the constant
// being all upper case. The offset of the first match counts from the start of the window, not of
// the file, and `at` keeps its old value when nothing matches.
bool find_signature(std::span<const std::uint8_t> window, std::size_t& at) {
    if (window.size() < kSignatureLength) return false;
    for (std::size_t i = 0; i + kSignatureLength <= window.size(); ++i) {
        bool hit = true;
        for (std::size_t k = 0; k < kSignatureLength && hit; ++k) {
            std::uint8_t c = window[i + k];
            if (c >= 'a' && c <= 'z') c = std::uint8_t(c - 32);
            hit = c == std::uint8_t(kSignature[k]);
        }
        if (hit) {
            at = i;
            return true;
        }
    }
    return false;
}

// Zero marks a depth that cannot be decoded. The reader rejects it for pixels and for map entries,
// so later code can divide by the size.
int bytes_of(int bits) {
    switch (bits) {
        case 8: return 1;
        case 15:
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// A 5-bit channel widened to a byte: 8 x i + (i mod 8).
constexpr std::array<std::uint8_t, 32> kChannel = [] {
    std::array<std::uint8_t, 32> t{};
    // The ends stay exact: 0 gives 0 and 31 gives 8 x 31 + 7 = 255.
    for (int i = 0; i < 32; ++i) t[i] = std::uint8_t(8 * i + (i % 8));
    return t;
}();

// Whether the attribute bits of 16-bit data (and the fourth byte of 32-bit colour-map
// entries) mean alpha: yes, unless a TGA 2.0 extension area says otherwise.
bool alpha_is_meaningful(std::span<const std::uint8_t> d) {
    const std::size_t len = d.size();
    // An 18-byte header and a 26-byte footer need 44 bytes together, so a shorter file cannot hold
    // both.
    if (len <= 43) return true;
    std::size_t at = 0;
    const auto window = d.subspan(len - 29);
    // The footer's two 32-bit offsets stand directly before the signature, so a match needs 8
    // bytes ahead of it in the window. When the file ends exactly with its footer, the match is at
    // 11 and p becomes len - 26.
    if (!find_signature(window, at) || at < 8) return true;
    const std::size_t p = len - 29 + at - 8;
    const std::uint32_t offset = std::uint32_t(d[p]) | (std::uint32_t(d[p + 1]) << 8) |
                                 (std::uint32_t(d[p + 2]) << 16) | (std::uint32_t(d[p + 3]) << 24);
    // The sum is made in 64 bits so that a huge offset cannot wrap. Passing this test keeps every
    // read up to offset + 494 inside the data.
    if (offset < 1 || std::uint64_t(offset) + 495 >= len) return true;
    if ((d[offset] | (d[offset + 1] << 8)) != 495) return true;
    // The last byte of the area is the attributes type: 3 is straight alpha and 4 premultiplied
    // alpha, while lower values declare no usable alpha.
    return d[offset + 494] > 2;
}

// Holds what is constant for one image; the read position stays with the caller, which is why the
// methods can be const. `d` is a view, so the file bytes must outlive the decoder.
struct Decoder {
    std::span<const std::uint8_t> d;
    int depth = 0;
    int bpp = 0;
    bool mapped = false;
    bool alpha_flag = false;
    std::vector<std::array<std::uint8_t, 4>> palette;

    // Reads one stored pixel and writes four bytes. The caller must make sure that the whole pixel
    // lies inside the data, as no bounds are checked here.
    void convert(const std::uint8_t* s, std::uint8_t* o) const {
        if (mapped) {
            // The palette must not be empty, since entry 0 is the fallback. The reader fills in
            // 256 entries, so each byte value finds its own.
            const auto& e = s[0] < palette.size() ? palette[s[0]] : palette[0];
            std::memcpy(o, e.data(), 4);
            return;
        }
        switch (depth) {
            case 8:
                o[0] = o[1] = o[2] = s[0];
                o[3] = 0;
                break;
            case 15:
            case 16: {
                const unsigned v = s[0] | (s[1] << 8);
                // Blue sits in the low five bits and red in bits 10 to 14: 0x7C00 gives blue 0,
                // green 0, red 255.
                o[0] = kChannel[v & 31];
                o[1] = kChannel[(v >> 5) & 31];
                o[2] = kChannel[(v >> 10) & 31];
                o[3] = (depth == 16 && alpha_flag && !(v & 0x8000)) ? 255 : 0;
                break;
            }
            case 24:
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = 0;
                break;
            default:
                std::memcpy(o, s, 4);
                break;
        }
    }

    // One run-length row into `row` (width x 4 bytes); false when a packet overruns the
    // row or the data ends.
    bool decode_rle_row(std::size_t& pos, std::uint8_t* row, std::int32_t width) const {
        // `pos` moves on across rows, so rows must be decoded in stored order. After a failure
        // both `pos` and `row` may be partly advanced or filled, and the caller has to drop the
        // image.
        const int unit = mapped ? 1 : bpp;
        std::int32_t x = 0;
        while (x < width) {
            if (pos >= d.size()) return false;
            const unsigned h = d[pos++];
            const std::int32_t n = std::int32_t(h & 127) + 1;
            // Comparing with the room left in the row keeps the writes below inside its width x 4
            // bytes.
            if (n > width - x) return false;
            if (h >= 128) {
                if (d.size() - pos < std::size_t(unit)) return false;
                convert(d.data() + pos, row + 4 * x);
                pos += std::size_t(unit);
                // Fill the run by doubling what is already filled.
                std::size_t filled = 4, total = std::size_t(n) * 4;
                std::uint8_t* start = row + 4 * x;
                // Source and target never overlap, as memcpy requires. For a run of 5 pixels (20
                // bytes) the filled part grows 4, 8, 16, and the remaining 4 bytes are copied
                // after the loop.
                while (filled * 2 <= total) {
                    std::memcpy(start + filled, start, filled);
                    filled *= 2;
                }
                if (filled < total) std::memcpy(start + filled, start, total - filled);
            } else {
                // Dividing the bytes left gives the whole pixels still available; `unit` is not
                // zero because the reader refuses unknown depths.
                if ((d.size() - pos) / std::size_t(unit) < std::size_t(n)) return false;
                if (!mapped && depth == 32) {
                    std::memcpy(row + 4 * x, d.data() + pos, std::size_t(n) * 4);
                } else {
                    for (std::int32_t i = 0; i < n; ++i) convert(d.data() + pos + std::size_t(i) * unit, row + 4 * (x + i));
                }
                pos += std::size_t(n) * unit;
            }
            x += n;
        }
        return true;
    }
};

}  // namespace

bool read(std::span<const std::uint8_t> data, Raster& out) {
    // Cleared first, so that each early return leaves no earlier image behind.
    out.clear();
    const std::size_t len = data.size();
    bool footer = false;
    // The footer found here only raises the minimum length below; its offsets are read elsewhere.
    // The 22-byte window still matches when up to four bytes follow the signature's full stop, or
    // none at all.
    if (len > 23) {
        std::size_t at = 0;
        footer = find_signature(data.subspan(len - 22), at);
    }
    if (len <= 18) return false;
    const std::uint8_t* h = data.data();
    const unsigned id_length = h[0], cmap_type = h[1], type = h[2];
    const unsigned first_entry = h[3] | (h[4] << 8), cmap_length = h[5] | (h[6] << 8);
    const int entry_bits = h[7];
    const std::int32_t width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
    const int depth = h[16];
    const unsigned descriptor = h[17];
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
    if (width < 1 || height < 1) return false;
    const bool mapped = type == 1 || type == 9;
    const int bpp = bytes_of(depth);
    // Mapped pixels must be 8-bit indices; the decoder looks at just one byte for each.
    if (!bpp || (mapped && depth != 8)) return false;
    if (mapped && cmap_type != 1) return false;
    std::uint64_t region = 0;
    int entry_bytes = 0;
    // A true-colour or grey image may carry a map too. It is not used for the pixels, but its size
    // must be known to find where they start.
    if (cmap_type == 1) {
        entry_bytes = bytes_of(entry_bits);
        if (cmap_length < 1 || !entry_bytes) return false;
        // The map holds cmap_length entries; the first stands for index first_entry.
        region = std::uint64_t(cmap_length) * std::uint64_t(entry_bytes);
    }
    const bool rle = type >= 9;
    std::uint64_t minimum = 18 + id_length + region + (footer ? 26 : 0);
    // Raw pixels have a known size, so this one test covers all later row reads: 100 x 50 at 24
    // bits needs 18 + 15000 bytes, plus ID, map and footer. The product needs 64 bits, as 65535 x
    // 65535 x 4 exceeds 32.
    if (!rle) minimum += std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(bpp);
    if (minimum > len) return false;
    if (cmap_type == 1 && first_entry >= 32768) return false;

    Decoder dec;
    dec.d = data;
    dec.depth = depth;
    dec.bpp = bpp;
    dec.mapped = mapped;
    if (mapped) {
        dec.alpha_flag = (entry_bits == 16 || entry_bits == 32) && alpha_is_meaningful(data);
        // By pixel value: value v is map entry v - first_entry, as the format defines (a
        // value below the first entry has none and stays black). Pixels are 8 bits: entries
        // for values past 255 are never used.
        dec.palette.assign(256, {0, 0, 0, 0});
        std::size_t p = 18 + id_length;
        // With first_entry 16 and cmap_length 4, palette entries 16 to 19 are filled. Entries are
        // widened to four bytes once here, so that each pixel is then a plain copy.
        for (unsigned i = 0; i < cmap_length && first_entry + i < 256; ++i, p += entry_bytes) {
            auto& e = dec.palette[first_entry + i];
            const std::uint8_t* s = data.data() + p;
            switch (entry_bits) {
                case 8: e = {s[0], s[0], s[0], 0}; break;
                case 15:
                case 16: {
                    const unsigned v = s[0] | (s[1] << 8);
                    e = {kChannel[v & 31], kChannel[(v >> 5) & 31], kChannel[(v >> 10) & 31],
                         std::uint8_t((entry_bits == 16 && dec.alpha_flag && !(v & 0x8000)) ? 255 : 0)};
                    break;
                }
                case 24: e = {s[0], s[1], s[2], 0}; break;
                default: e = {s[0], s[1], s[2], std::uint8_t(dec.alpha_flag ? s[3] : 0)}; break;
            }
        }
    } else if (depth == 16 && (descriptor & 15)) {
        dec.alpha_flag = alpha_is_meaningful(data);
    }

    const std::size_t start = 18 + id_length + std::size_t(region);
    if (rle) {
        // Packets never span rows and hold at most 128 pixels, each at least a header byte
        // and one stored pixel: data too short for that cannot make the image, which is then
        // not made at all.
        const std::uint64_t packets = std::uint64_t(height) * std::uint64_t((width + 127) / 128);
        // A row 300 pixels wide needs at least (300 + 127) / 128 = 3 packets, so 10 such rows at
        // 24 bits need 30 x 4 = 120 bytes. The subtraction cannot go below zero, since the minimum
        // length was checked above.
        if (packets * std::uint64_t(1 + (mapped ? 1 : bpp)) > len - start) return false;
    }
    if (!out.allocate(width, height)) return false;
    // Raster row 0 is the bottom row, so files stored top row first are filled from the last
    // raster row down.
    const bool top_first = descriptor & 32;
    const bool right_to_left = descriptor & 16;
    std::vector<std::uint8_t> row_buffer;
    if (rle) row_buffer.resize(std::size_t(width) * 4);
    std::size_t pos = start;
    const std::size_t stored_row = std::size_t(width) * std::size_t(bpp);
    for (std::int32_t r = 0; r < height; ++r) {
        std::uint8_t* dst = out.row(top_first ? height - 1 - r : r);
        if (rle) {
            if (!dec.decode_rle_row(pos, row_buffer.data(), width)) {
                out.clear();
                return false;
            }
            if (!right_to_left) {
                std::memcpy(dst, row_buffer.data(), row_buffer.size());
            } else {
                for (std::int32_t x = 0; x < width; ++x) std::memcpy(dst + 4 * (width - 1 - x), &row_buffer[4 * x], 4);
            }
            continue;
        }
        const std::uint8_t* src = data.data() + pos;
        // Such rows already have the raster's byte layout and pixel order.
        if (depth == 32 && !mapped && !right_to_left) {
            std::memcpy(dst, src, stored_row);
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                dec.convert(src + std::size_t(x) * bpp, dst + 4 * (right_to_left ? width - 1 - x : x));
        }
        pos += stored_row;
    }
    // Must come after the last row, because the alpha kind is judged from the finished raster.
    const AlphaAnalysis a = analyze_alpha(out, true);
    out.alpha = a.kind;
    out.format = image_format::TGA;
    return true;
}

// Walks the row with one open packet, described by start, count and kind. For A B C C C it emits a
// raw packet of A B (header 1), then a run of three C (header 130). Output is appended, and since
// each call closes its last packet, one call per row keeps packets from spanning rows.
void encode_rle_row(const std::uint8_t* px, std::int32_t n, int bpp, std::vector<std::uint8_t>& out) {
    auto same = [&](std::int32_t a, std::int32_t b) { return std::memcmp(px + a * bpp, px + b * bpp, bpp) == 0; };
    auto emit_raw = [&](std::int32_t from, std::int32_t count) {
        // Nothing is pending when a run directly follows another run: the raw packet opened by the
        // first pixel of the second run is left with a count of 0.
        if (count <= 0) return;
        out.push_back(std::uint8_t(count - 1));
        out.insert(out.end(), px + from * bpp, px + (from + count) * bpp);
    };
    auto emit_run = [&](std::int32_t from, std::int32_t count) {
        out.push_back(std::uint8_t(count - 1 + 128));
        out.insert(out.end(), px + from * bpp, px + (from + 1) * bpp);
    };
    enum { Undecided, Run, Raw } kind = Undecided;
    std::int32_t start = 0, count = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        if (count == 0) {
            start = j;
            count = 1;
            kind = Undecided;
        } else if (kind == Undecided) {
            kind = same(j, j - 1) ? Run : Raw;
            ++count;
        } else if (kind == Run) {
            if (same(j, j - 1)) {
                ++count;
            } else {
                emit_run(start, count);
                start = j;
                count = 1;
                kind = Raw;
            }
        } else {
            if (same(j, j - 1)) {
                emit_raw(start, count - 1);
                // The previous pixel was already counted as raw; it is taken back to become the
                // first of the run.
                start = j - 1;
                count = 2;
                kind = Run;
            } else {
                ++count;
            }
        }
        // A header's seven count bits hold at most 128 pixels. Resetting count makes the next
        // pixel open a new packet, even if it continues the same colour.
        if (count == 128) {
            if (kind == Run) emit_run(start, count);
            else emit_raw(start, count);
            count = 0;
        }
    }
    if (count > 0) {
        if (kind == Run) emit_run(start, count);
        else emit_raw(start, count);
    }
}

std::vector<std::uint8_t> write(const RasterView& image, const WriteOptions& options) {
    std::vector<std::uint8_t> out;
    if (image.empty()) return out;
    const std::int32_t w = image.width, hgt = image.height;
    // The header holds 16-bit sizes; a larger image has no TGA form.
    if (w > 0xFFFF || hgt > 0xFFFF) return out;
    const bool compress = options.compress && w >= 3;
    const bool has_alpha = scan_alpha_kind(image) != AlphaKind::None;
    const std::size_t pixels = std::size_t(w) * std::size_t(hgt);

    std::uint8_t type = 2, depth = 24, cmap_type = 0;
    std::vector<std::uint8_t> colour_map;  // B, G, R per entry
    std::vector<std::uint8_t> data;
    std::uint16_t cmap_length = 0;
    bool reduced = false;

    // Mapped entries are written with three bytes and grey pixels with one, so neither form could
    // keep alpha.
    if (options.reduce_bit_depth && !has_alpha) {
        // Distinct pixel values, kept sorted as signed 32-bit numbers.
        std::vector<std::int32_t> list;
        bool grey = true, fits = true;
        bool cached = false;
        std::int32_t last = 0;
        for (std::int32_t y = 0; y < hgt && fits; ++y) {
            const std::uint8_t* p = image.row(y);
            for (std::int32_t x = 0; x < w; ++x, p += 4) {
                std::int32_t v;
                std::memcpy(&v, p, 4);
                // Neighbouring pixels are often equal, and this spares them the search.
                if (cached && v == last) continue;
                cached = true;
                last = v;
                auto it = std::lower_bound(list.begin(), list.end(), v);
                if (it != list.end() && *it == v) continue;
                // A 257th value cannot be indexed by a byte. The break leaves the row, and `fits`
                // ends the outer loop.
                if (list.size() == 256) {
                    fits = false;
                    break;
                }
                list.insert(it, v);
                // Testing just new values is enough, as a repeated value was tested when it
                // entered the list.
                if (!(p[0] == p[1] && p[1] == p[2])) grey = false;
            }
        }
        if (fits) {
            reduced = true;
            depth = 8;
            data.resize(pixels);
            std::size_t k = 0;
            if (grey) {
                type = 3;
                for (std::int32_t y = 0; y < hgt; ++y) {
                    const std::uint8_t* p = image.row(y);
                    for (std::int32_t x = 0; x < w; ++x, p += 4) data[k++] = p[0];
                }
            } else {
                type = 1;
                cmap_type = 1;
                cmap_length = std::uint16_t(list.size());
                // The map follows the sorted list, so a value's position in the list is its pixel
                // index; the list must not change between here and the lookups below.
                for (std::int32_t v : list) {
                    colour_map.push_back(std::uint8_t(v));
                    colour_map.push_back(std::uint8_t(v >> 8));
                    colour_map.push_back(std::uint8_t(v >> 16));
                }
                std::int32_t last_value = 0;
                std::uint8_t last_index = 0;
                bool have = false;
                for (std::int32_t y = 0; y < hgt; ++y) {
                    const std::uint8_t* p = image.row(y);
                    for (std::int32_t x = 0; x < w; ++x, p += 4) {
                        std::int32_t v;
                        std::memcpy(&v, p, 4);
                        if (!have || v != last_value) {
                            last_index = std::uint8_t(std::lower_bound(list.begin(), list.end(), v) - list.begin());
                            last_value = v;
                            have = true;
                        }
                        data[k++] = last_index;
                    }
                }
            }
        }
    }
    if (!reduced) {
        if (has_alpha) {
            depth = 32;
            data.resize(pixels * 4);
            std::uint8_t* o = data.data();
            for (std::int32_t y = 0; y < hgt; ++y) {
                const std::uint8_t* p = image.row(y);
                // Premultiplied pixels are kept as they are; the extension area written further
                // down declares them as such.
                if (options.allow_premultiplied) {
                    std::memcpy(o, p, std::size_t(w) * 4);
                    o += std::size_t(w) * 4;
                    continue;
                }
                for (std::int32_t x = 0; x < w; ++x, p += 4, o += 4) {
                    // Alpha 0 has to be handled apart, or the division below would divide by zero.
                    // Otherwise colour 64 at alpha 128 becomes 64 x 255 / 128 = 127, rounded down.
                    const unsigned a = p[3];
                    if (a == 255) {
                        std::memcpy(o, p, 4);
                    } else if (a == 0) {
                        std::memset(o, 0, 4);
                    } else {
                        // A colour above its alpha is no premultiplied pixel; it is written as full.
                        for (int c = 0; c < 3; ++c) o[c] = std::uint8_t(std::min(255u, p[c] * 255u / a));
                        o[3] = std::uint8_t(a);
                    }
                }
            }
        } else {
            depth = 24;
            data.resize(pixels * 3);
            std::uint8_t* o = data.data();
            for (std::int32_t y = 0; y < hgt; ++y) {
                const std::uint8_t* p = image.row(y);
                for (std::int32_t x = 0; x < w; ++x, p += 4, o += 3) {
                    o[0] = p[0];
                    o[1] = p[1];
                    o[2] = p[2];
                }
            }
        }
    }
    if (compress) {
        const int bpp = depth / 8;
        std::vector<std::uint8_t> packed;
        packed.reserve(data.size());
        for (std::int32_t y = 0; y < hgt; ++y)
            encode_rle_row(data.data() + std::size_t(y) * w * bpp, w, bpp, packed);
        // Packing can enlarge noisy rows through the added headers, so the raw form stays unless
        // the packed one is smaller. Adding 8 turns types 1, 2 and 3 into 9, 10 and 11.
        if (packed.size() < data.size()) {
            data.swap(packed);
            type = std::uint8_t(type + 8);
        }
    }
    const bool extension = has_alpha && options.allow_premultiplied && !reduced;
    out.reserve(18 + colour_map.size() + data.size() + (extension ? 495 : 0) + 26);
    out.push_back(0);
    out.push_back(cmap_type);
    out.push_back(type);
    put16(out, 0);
    put16(out, cmap_length);
    out.push_back(cmap_type ? 24 : 0);
    put32(out, 0);
    put16(out, std::uint32_t(w));
    put16(out, std::uint32_t(hgt));
    out.push_back(depth);
    // Declares 8 attribute bits when there is alpha. The direction bits stay clear, which matches
    // the loops above: raster row 0, the bottom one, comes first, and pixels run left to right.
    out.push_back(has_alpha ? 8 : 0);
    out.insert(out.end(), colour_map.begin(), colour_map.end());
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t extension_offset = 0;
    if (extension) {
        // No colour map has to be counted, because an extension is written only for images that
        // were not reduced.
        extension_offset = std::uint32_t(18 + data.size());
        std::vector<std::uint8_t> ext(495, 0);
        // The area starts with its own size, low byte first; the reader ignores an area whose size
        // is not 495.
        ext[0] = 495 & 0xFF;
        ext[1] = 495 >> 8;
        const std::time_t now = options.now ? options.now : std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        auto put = [&](std::size_t at, int v) {
            ext[at] = std::uint8_t(v);
            ext[at + 1] = std::uint8_t(v >> 8);
        };
        // tm counts months from 0 and years from 1900, whereas the area stores the calendar
        // values.
        put(367, tm.tm_mon + 1);
        put(369, tm.tm_mday);
        put(371, tm.tm_year + 1900);
        put(373, tm.tm_hour);
        put(375, tm.tm_min);
        put(377, tm.tm_sec);
        const char software[] = "Tessarn c32bppDIB Suite";
        std::memcpy(&ext[426], software, sizeof software - 1);
        put(467, 3);
        ext[469] = 1;
        ext[470] = ext[471] = ext[472] = ext[473] = 0xFF;
        // Attributes type 4 marks the colours as premultiplied.
        ext[494] = 4;
        out.insert(out.end(), ext.begin(), ext.end());
    }
    // The footer is 26 bytes: two offsets, 17 signature bytes and a zero. An extension offset of 0
    // means that there is no such area, and the second offset says the same of the developer
    // directory.
    put32(out, extension_offset);
    put32(out, 0);
    out.insert(out.end(), kSignature, kSignature + kSignatureLength);
    out.push_back(0);
    return out;
}

}  // namespace pelisk::tga
