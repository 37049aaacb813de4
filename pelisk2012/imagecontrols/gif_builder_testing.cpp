/*
 * Writes a GIF by appending each block in file order to one byte vector: header and screen
 * descriptor, optional global table and loop block, then every frame's descriptor, optional tables
 * and LZW data. Layout values go out without validation, so a layout can describe a damaged file.
 * The other public helpers only prepare layouts, and moving_gif passes its finished layout to
 * build_gif.
 */
#include "pelisk2012/imagecontrols/gif_builder_testing.h"

#include <algorithm>

#include "pelisk2012/codecs/gif_codec.h"

namespace pelisk::gifanim::testing {

namespace {

void put16(std::vector<std::uint8_t>& out, std::int32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Smallest b of at least 1 with 2^b >= n: 2 gives 1, 5 gives 3, 256 gives 8. The format's table
// size fields store b - 1.
int bits_of(std::size_t n) {
    int b = 1;
    while ((std::size_t(1) << b) < n) ++b;
    return b;
}

// Pads with black to the next power of two, the only sizes the flags can express: 5 entries are
// written as 8, that is 24 bytes.
void put_table(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& t) {
    const std::size_t n = std::size_t(1) << bits_of(t.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t c = i < t.size() ? t[i] : 0;
        out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
}

}  // namespace

std::vector<std::uint8_t> build_gif(const GifLayout& layout) {
    std::vector<std::uint8_t> g(layout.signature.begin(), layout.signature.end());
    std::int32_t w = layout.screen_width, h = layout.screen_height;
    // The bounding box applies only when both sizes are zero; a single zero is written as it
    // stands.
    if (w == 0 && h == 0)
        for (const auto& f : layout.frames) {
            w = std::max(w, f.left + f.width);
            h = std::max(h, f.top + f.height);
        }
    put16(g, w);
    put16(g, h);
    // Bit 7 announces the table and the low bits hold its size exponent less one, so 256 entries
    // give 0x87.
    g.push_back(layout.global_table.empty() ? 0x00
                                          : static_cast<std::uint8_t>(0x80 | (bits_of(layout.global_table.size()) - 1)));
    g.push_back(0);
    g.push_back(0);
    if (!layout.global_table.empty()) put_table(g, layout.global_table);
    if (layout.loops >= 0) {
        const std::uint8_t app[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
        g.insert(g.end(), app, app + sizeof app);
        put16(g, layout.loops);
        g.push_back(0);
    }
    for (const FrameLayout& f : layout.frames) {
        // A transparent index forces the extension even without `control`, because the image
        // descriptor has no place for it.
        if (f.control || f.transparent >= 0) {
            // Disposal starts at bit 2: disposal 2 with transparency gives 0x09.
            const std::uint8_t packed =
                static_cast<std::uint8_t>(((f.disposal & 7) << 2) | (f.transparent >= 0 ? 1 : 0));
            g.insert(g.end(), {0x21, 0xF9, 4, packed});
            put16(g, f.delay);
            g.push_back(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            g.push_back(0);
        }
        g.push_back(0x2C);
        put16(g, f.left);
        put16(g, f.top);
        put16(g, f.width);
        put16(g, f.height);
        std::uint8_t packed = f.interlaced ? 0x40 : 0;
        if (!f.local_table.empty()) packed |= static_cast<std::uint8_t>(0x80 | (bits_of(f.local_table.size()) - 1));
        g.push_back(packed);
        if (!f.local_table.empty()) put_table(g, f.local_table);
        // The automatic code size follows the highest index used, with the format's minimum of 2:
        // a highest index of 4 gives 3 bits.
        std::uint8_t top = 0;
        for (std::uint8_t v : f.indexes) top = std::max(top, v);
        int code = f.code_size;
        if (code == 0) code = std::max(2, bits_of(std::size_t(top) + 1));
        g.push_back(static_cast<std::uint8_t>(code));
        std::vector<std::uint8_t> stored = f.indexes;
        // rows[r] names the picture row stored at place r; eight rows are stored as 0, 4, 2, 6, 1,
        // 3, 5, 7. `indexes` must hold width x height entries, since the copy does not check.
        if (f.interlaced && f.width > 0) {
            const auto rows = gif::row_order(f.height, true);
            for (std::size_t r = 0; r < rows.size(); ++r)
                std::copy_n(f.indexes.begin() + std::size_t(rows[r]) * f.width, f.width, stored.begin() + r * f.width);
        }
        const auto data = gif::lzw_encode(stored, code);
        g.insert(g.end(), data.begin(), data.end());
    }
    if (layout.trailer) g.push_back(0x3B);
    return g;
}

FrameLayout solid_frame(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                      std::uint8_t index) {
    FrameLayout f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indexes.assign(std::size_t(width) * std::size_t(height), index);
    return f;
}

std::vector<std::int32_t> grey_table(std::int32_t n) {
    std::vector<std::int32_t> t;
    for (std::int32_t i = 0; i < n; ++i) {
        // Four levels give 0, 85, 170 and 255; the test on n avoids dividing by zero for a single
        // entry.
        const std::int32_t v = n > 1 ? i * 255 / (n - 1) : 0;
        t.push_back(v << 16 | v << 8 | v);
    }
    return t;
}

std::vector<std::uint8_t> moving_gif(std::int32_t frames, std::int32_t width, std::int32_t height) {
    GifLayout layout;
    // The multiplier is odd, so the 256 products stay distinct after the cut to 24 bits.
    for (int i = 0; i < 256; ++i) layout.global_table.push_back((i * 0x3F1D27) & 0xFFFFFF);
    layout.loops = 0;
    // Bands 8 pixels wide move left by 3 pixels a frame, and each 8 rows add 5 to the index: x 16,
    // y 8 in the first frame gives 2 + 5 = 7.
    for (std::int32_t k = 0; k < frames; ++k) {
        FrameLayout f;
        f.width = width;
        f.height = height;
        f.control = true;
        f.disposal = 1;
        f.delay = 4;
        f.indexes.resize(std::size_t(width) * std::size_t(height));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                f.indexes[std::size_t(y) * width + x] = static_cast<std::uint8_t>(((x + k * 3) / 8 + (y / 8) * 5) & 0xFF);
        layout.frames.push_back(std::move(f));
    }
    return build_gif(layout);
}

}  // namespace pelisk::gifanim::testing
