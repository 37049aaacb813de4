/*
 * Builds complete bitmap and icon files in memory as byte strings, so a test needs no files on
 * disk. Both builders write their multi-byte fields through the two little-endian helpers, store
 * pixel rows bottom-up and pad each row to a multiple of four bytes. The icon builder makes its
 * images first, because the directory in front of them needs their sizes and offsets.
 */
#pragma once
// Small image files for the pages' tests: plain bitmaps and icons of chosen entries.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace page_files_testing {

inline void put16(std::string& s, std::uint16_t v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); }
// The low half goes first: 0x00000136 becomes the bytes 36 01 00 00.
inline void put32(std::string& s, std::uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A 24-bit bitmap file of one colour (B, G, R) with a different top-left pixel when given.
inline std::string bmp_file(int w, int h, std::uint32_t bgr = 0x7F7F7F, std::int64_t corner = -1) {
    std::string s = "BM";
    // Rounds three bytes per pixel up to a multiple of four: w = 5 gives 15 bytes of pixels in a
    // row of 16.
    const int row = (w * 3 + 3) / 4 * 4;
    put32(s, static_cast<std::uint32_t>(54 + row * h)), put32(s, 0), put32(s, 54);
    put32(s, 40), put32(s, static_cast<std::uint32_t>(w)), put32(s, static_cast<std::uint32_t>(h)), put16(s, 1), put16(s, 24);
    put32(s, 0), put32(s, 0), put32(s, 0), put32(s, 0), put32(s, 0), put32(s, 0);
    // Counting down writes the top row, y = 0, last.
    for (int y = h - 1; y >= 0; --y) {
        std::string r;
        for (int x = 0; x < w; ++x) {
            // The 64-bit corner lets -1 mean "none" while black (0) stays a usable colour.
            const std::uint32_t c = (corner >= 0 && x == 0 && y == 0) ? static_cast<std::uint32_t>(corner) : bgr;
            r += static_cast<char>(c & 0xFF), r += static_cast<char>((c >> 8) & 0xFF), r += static_cast<char>((c >> 16) & 0xFF);
        }
        r.resize(static_cast<std::size_t>(row), '\0');
        s += r;
    }
    return s;
}

// An icon file of square entries (size, bits: 4, 8, 24 or 32), each of one opaque colour.
inline std::string icon_file(const std::vector<std::pair<int, int>>& entries) {
    std::vector<std::string> images;
    for (auto [size, bits] : entries) {
        std::string img;
        // The height field counts colour rows and mask rows together, hence twice the size.
        put32(img, 40), put32(img, static_cast<std::uint32_t>(size)), put32(img, static_cast<std::uint32_t>(2 * size));
        put16(img, 1), put16(img, static_cast<std::uint16_t>(bits));
        put32(img, 0), put32(img, 0), put32(img, 0), put32(img, 0), put32(img, 0), put32(img, 0);
        if (bits <= 8) {
            // Colour 1 of the palette is the entry's colour; every pixel uses it.
            for (int i = 0; i < (1 << bits); ++i) img += i == 1 ? std::string("\x20\x40\x80\0", 4) : std::string(4, '\0');
        }
        const int row = ((size * bits + 31) / 32) * 4;
        for (int y = 0; y < size; ++y) {
            std::string r;
            if (bits <= 8) {
                // Two 4-bit pixels share a byte, so index 1 twice is 0x11.
                const char index_byte = bits == 4 ? '\x11' : '\x01';
                r.assign(static_cast<std::size_t>((size * bits + 7) / 8), index_byte);
            } else {
                for (int x = 0; x < size; ++x) {
                    r += '\x20', r += '\x40', r += '\x80';
                    if (bits == 32) r += '\xFF';
                }
            }
            r.resize(static_cast<std::size_t>(row), '\0');
            img += r;
        }
        // The one-bit mask, with rows padded to 32 bits: size 16 gives 64 bytes. Zero bits keep
        // the pixels opaque.
        img.append(static_cast<std::size_t>(((size + 31) / 32) * 4 * size), '\0');
        images.push_back(img);
    }
    std::string f;
    put16(f, 0), put16(f, 1), put16(f, static_cast<std::uint16_t>(entries.size()));
    // Images follow the 6-byte header and 16 bytes per entry: with two entries the first starts at
    // 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int bits = entries[i].second;
        f += static_cast<char>(entries[i].first), f += static_cast<char>(entries[i].first);
        // 4 bits gives 16; the 256 colours of 8 bits do not fit the byte and become 0.
        f += static_cast<char>(bits <= 8 ? (1 << bits) & 0xFF : 0), f += '\0';
        put16(f, 1), put16(f, static_cast<std::uint16_t>(bits));
        put32(f, static_cast<std::uint32_t>(images[i].size())), put32(f, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (auto& i : images) f += i;
    return f;
}

}  // namespace page_files_testing
