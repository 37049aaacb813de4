/*
 * Works out a scaled picture directly from source positions, one channel at a time, into a new
 * buffer. Each position is split into a whole pixel and a fraction: nearest neighbour reads one
 * source byte, bilinear sums four weighted ones. Whole positions are clamped to the picture before
 * a read, so a rectangle reaching past its edges still reads inside it.
 */
#pragma once
// For the tests of the scaled rows' users: the same resampling worked out pixel by pixel,
// the obvious way, with 64-bit sums.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdiplus::testing {

struct Source {
    const std::uint8_t* bytes;  // source row 0
    std::int32_t rows, width;
    std::ptrdiff_t stride;
};

// `w` x `h` pixels, row y at byte y·w·4: output column x samples source column
// (x + column_offset)·xr + src_x, output row y source row y·yr + bottom.
inline std::vector<std::uint8_t> scaled_reference(const Source& s, bool bilinear, std::int32_t src_x,
                                                  std::int32_t bottom, std::int32_t src_width,
                                                  std::int32_t src_height, double xr, double yr,
                                                  std::int64_t column_offset, std::int32_t w, std::int32_t h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    // The source needs at least one row and one column, because std::clamp requires its low bound
    // not to exceed the high one.
    const std::int32_t last_col = std::clamp(src_x + src_width - 1, 0, s.width - 1);
    const std::int32_t top_row = std::clamp(bottom + src_height - 1, 0, s.rows - 1);
    const auto col = [&](std::int64_t c) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(c, 0, s.width - 1)); };
    const auto row = [&](std::int64_t r) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, 0, s.rows - 1)); };
    const auto at = [&](std::int32_t x, std::int32_t y, int ch) -> std::uint64_t {
        return s.bytes[static_cast<std::ptrdiff_t>(y) * s.stride + 4 * x + ch];
    };
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                std::uint8_t& d = out[(static_cast<std::size_t>(y) * w + x) * 4 + ch];
                const double px = (x + column_offset) * xr + src_x;
                if (!bilinear) {
                    d = static_cast<std::uint8_t>(at(col(static_cast<std::int64_t>(std::floor(px))),
                                                     row(static_cast<std::int64_t>(std::floor(y * yr)) + bottom), ch));
                    continue;
                }
                const double py = y * yr + bottom;
                const std::int32_t x0 = col(static_cast<std::int64_t>(std::floor(px)));
                const std::int32_t y0 = row(static_cast<std::int64_t>(std::floor(py)));
                std::uint64_t fx = static_cast<std::uint64_t>(std::llround((px - std::floor(px)) * 65536.0));
                std::uint64_t fy = static_cast<std::uint64_t>(std::llround((py - std::floor(py)) * 65536.0));
                // Rounding can lift a fraction just below 1 to 65536; it then counts as 0 and the
                // pixel at the floor is taken alone.
                if (x0 >= last_col || fx >= 65536) fx = 0;
                if (y0 >= top_row || fy >= 65536) fy = 0;
                // A fraction left above 0 means x0 is below last_col and y0 below top_row, so the
                // neighbours at + 1 exist.
                const std::int32_t x1 = fx ? x0 + 1 : x0, y1 = fy ? y0 + 1 : y0;
                // The four weights add up to 2^32, hence the shift by 32. Halfway between 10 and
                // 21 in one row (fx 32768, fy 0) the sum is 15.5 · 2^32, which gives 15.
                const std::uint64_t sum = at(x0, y0, ch) * (65536 - fx) * (65536 - fy) +
                                          at(x1, y0, ch) * fx * (65536 - fy) +
                                          at(x0, y1, ch) * (65536 - fx) * fy + at(x1, y1, ch) * fx * fy;
                d = static_cast<std::uint8_t>(sum >> 32);
            }
    return out;
}

}  // namespace gdiplus::testing
