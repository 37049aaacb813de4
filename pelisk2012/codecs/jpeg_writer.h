#pragma once
// The baseline JPEG writer: JFIF 1.01, Y, Cb and Cr without subsampling, quantisation
// tables from T.81 Annex K scaled by a quality, a floating-point AAN forward DCT (four
// columns at a time, every rounding as in the one-at-a-time form), and Huffman tables fitted
// to the image from the symbols counted as each block's coefficients are made.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pelisk2012/codecs/bmp_raster.h"

namespace pelisk::jpeg {

// Thrown by the table builders' own checks (number 1 with its description); it never
// leaves `encode`, which answers an empty result instead.
struct TableError {
    const char* description;
};

// The coefficient steps of one 8 x 8 block, in their fast forms and the plain ones they
// stand for (every result the same to the last bit): the colour conversion of its pixels
// (red, green and blue planes from the top left) into the Y, Cb and Cr blocks, and the
// forward DCT with the quantisation into zigzag order (false when a coefficient leaves the
// signed 16-bit range; the block is used up).
namespace detail {
struct Planes {
    alignas(16) std::int32_t r[64], g[64], b[64];
};
struct Divisors {
    alignas(16) float natural[64];     // row x 8 + column
    alignas(16) float transposed[64];  // column x 8 + row
};
void colour_block(const Planes& pixels, float (*out)[64]);
void colour_block_plain(const Planes& pixels, float (*out)[64]);
bool transform_quantize(float* block, const Divisors& divisors, std::int16_t* zigzag);
bool transform_quantize_plain(float* block, const Divisors& divisors, std::int16_t* zigzag);
}  // namespace detail

class Writer {
public:
    Writer();

    // The JPEG bytes of the image: translucent pixels are composited onto `fill_color`
    // (RGB, red in the low byte). Empty on any failure (no image, quality 0, a size above
    // 65535, pixels that are not premultiplied).
    std::vector<std::uint8_t> encode(const RasterView& image, std::uint8_t quality, std::uint32_t fill_color);

    // Exposed for tests: the quantisation values (zigzag order) after `scale_quant_tables`.
    void scale_quant_tables(int quality);
    const std::array<std::int16_t, 64>& quant_values(int table) const { return quant_[table].values; }

    struct HuffmanTable {
        std::array<std::uint8_t, 17> bits{};  // [1..16]
        std::array<std::uint8_t, 256> huffval{};
        std::array<std::uint32_t, 256> size_mask{};
        std::array<std::int32_t, 256> code{};
        std::array<std::uint8_t, 256> length{};
    };
    // Builds an optimal table from 257 counts (zeroed afterwards), then its codes.
    static void build_optimal_table(HuffmanTable& table, std::array<std::int32_t, 257>& freq);
    static void build_codes(HuffmanTable& table, int largest_symbol);

private:
    struct Quant {
        std::array<std::int16_t, 64> values{};
        std::array<float, 64> divisors{};  // zigzag order
        detail::Divisors blocks{};         // the same for the block steps
    };
    struct Component {
        std::int32_t id = 0;
        std::unique_ptr<std::int16_t[]> coefficients;  // 64 a block, zigzag order
    };
    // Symbol counts of the four tables (DC and AC of luminance, then of chrominance).
    using Counts = std::array<std::int32_t, 257>;

    void compute_divisors(int table);
    void prepare_coefficients(const RasterView& image, std::uint32_t fill_color);
    std::size_t optimize_huffman_tables();
    void encode_block(const std::int16_t* block, std::int32_t& predictor, const HuffmanTable& dc,
                      const HuffmanTable& ac);
    void put_bits(std::uint32_t value, int count);
    void drain_bits();
    void flush_bits();
    void put_byte(std::uint8_t b);
    void write_dqt(int table);
    void write_dht(int klass, int number, const HuffmanTable& t);

    std::array<int, 64> zigzag_{};
    std::array<std::int16_t, 64> luminance_base_{}, chrominance_base_{};
    std::array<double, 8> aan_{};
    std::array<Quant, 2> quant_;
    std::array<HuffmanTable, 2> dc_, ac_;
    std::array<Component, 3> components_;
    std::array<Counts, 4> counts_{};
    std::size_t blocks_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::uint8_t> out_;
    std::size_t out_pos_ = 0;
    std::uint64_t bit_acc_ = 0;
    int bit_count_ = 0;
};

}  // namespace pelisk::jpeg
