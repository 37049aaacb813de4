#include "pelisk2012/codecs/jpeg_writer.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/base/numeric.h"

namespace pelisk::jpeg {
namespace {

// Natural position (row x 8 + column) to zigzag position.
constexpr int kZigZag[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                             3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                             10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                             21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// T.81 Tables K.1 and K.2 in natural order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

struct OutputFull {};

int category(std::int32_t v) { return int(std::bit_width(std::uint32_t(v < 0 ? -v : v))); }

// The products of the colour formulas' single-precision coefficients with every byte value,
// as the conversion forms them (in double precision).
struct ColourTables {
    double t[3][3][256];
    ColourTables() {
        static constexpr float kFormulas[3][3] = {
            {0.299f, 0.587f, 0.114f}, {-0.16874f, -0.33126f, 0.5f}, {0.5f, -0.41869f, -0.08131f}};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                for (int v = 0; v < 256; ++v) t[c][k][v] = double(kFormulas[c][k]) * v;
    }
};
const ColourTables& colour_tables() {
    static const ColourTables tables;
    return tables;
}

}  // namespace

Writer::Writer() {
    for (int n = 0; n < 64; ++n) {
        zigzag_[std::size_t(n)] = kZigZag[n];
        luminance_base_[std::size_t(kZigZag[n])] = std::int16_t(kLuminance[n]);
        chrominance_base_[std::size_t(kZigZag[n])] = std::int16_t(kChrominance[n]);
    }
    aan_ = {0.353553390593273, 0.25489778955208, 0.270598050073098, 0.300672443467523,
            0.353553390593273, 0.449988111568207, 0.653281482438186, 1.28145772387074};
    for (int c = 0; c < 3; ++c) components_[std::size_t(c)].id = c + 1;
}

void Writer::scale_quant_tables(int quality) {
    double s;
    if (quality <= 0) throw std::domain_error("division by zero");
    if (quality < 50) s = vb::round_half_even(5000.0 / quality);
    else if (quality <= 100) s = 200 - 2 * quality;
    else s = 0;
    for (int t = 0; t < 2; ++t) {
        const auto& base = t == 0 ? luminance_base_ : chrominance_base_;
        for (int i = 0; i < 64; ++i) {
            double v = vb::round_half_even((base[std::size_t(i)] * s + 50) / 100);
            if (v < 1) v = 1;
            if (v > 255) v = 255;
            quant_[std::size_t(t)].values[std::size_t(i)] = std::int16_t(v);
        }
        compute_divisors(t);
    }
}

void Writer::compute_divisors(int t) {
    Quant& q = quant_[std::size_t(t)];
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const int z = zigzag_[std::size_t(row * 8 + col)];
            const int value = q.values[std::size_t(z)];
            if (value < 1 || value > 255) throw TableError{"Bad Quantization Table"};
            q.divisors[std::size_t(z)] = float(aan_[std::size_t(col)] * aan_[std::size_t(row)] / value);
        }
}

void Writer::forward_dct() {
    auto pass = [](float* d0p, int step) {
        float* d[8];
        for (int i = 0; i < 8; ++i) d[i] = d0p + i * step;
        const float t0 = *d[0] + *d[7], t7 = *d[0] - *d[7];
        const float t1 = *d[1] + *d[6], t6 = *d[1] - *d[6];
        const float t2 = *d[2] + *d[5], t5 = *d[2] - *d[5];
        const float t3 = *d[3] + *d[4], t4 = *d[3] - *d[4];
        const float t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2;
        const double t12 = double(t1) - double(t2);
        *d[0] = t10 + t11;
        *d[4] = t10 - t11;
        const float z1 = float((t12 + double(t13)) * 0.707106781186548);
        *d[2] = t13 + z1;
        *d[6] = t13 - z1;
        const float p = t4 + t5, r = t6 + t7;
        const double q = double(t5) + double(t6);
        const float z5 = float((double(p) - double(r)) * 0.382683432365091);
        const float z2 = float(0.541196100146196 * double(p) + double(z5));
        const float z4 = float(1.30656296487638 * double(r) + double(z5));
        const float z3 = float(q * 0.707106781186548);
        const float z11 = t7 + z3, z13 = t7 - z3;
        *d[5] = z13 + z2;
        *d[3] = z13 - z2;
        *d[1] = z11 + z4;
        *d[7] = z11 - z4;
    };
    for (int i = 0; i < 8; ++i) pass(block_.data() + i, 8);
    for (int i = 0; i < 8; ++i) pass(block_.data() + 8 * i, 1);
}

void Writer::quantize_block(std::vector<std::int16_t>& coefficients, std::size_t& position, const Quant& q) {
    for (int n = 0; n < 64; ++n) {
        const int z = zigzag_[std::size_t(n)];
        const double product = double(q.divisors[std::size_t(z)]) * double(block_[std::size_t(n)]);
        if (!(product >= -32768.5 && product < 32767.5)) throw std::overflow_error("coefficient overflow");
        // Adding and taking away 1.5 x 2^52 rounds to the nearest whole number, halves to even.
        const double v = (product + 6755399441055744.0) - 6755399441055744.0;
        coefficients[position + std::size_t(z)] = std::int16_t(v);
    }
    position += 64;
}

bool Writer::prepare_coefficients(const RasterView& image, std::uint32_t fill_color) {
    width_ = image.width;
    height_ = image.height;
    const std::int32_t pw = (width_ + 7) / 8 * 8, ph = (height_ + 7) / 8 * 8;
    const std::size_t total = std::size_t(pw) * std::size_t(ph);
    for (auto& c : components_) c.coefficients.assign(total, 0);
    std::size_t positions[3] = {0, 0, 0};
    const int fill_r = int(fill_color & 0xFF), fill_g = int((fill_color & 0xFF00) >> 8), fill_b = int((fill_color >> 16) & 0xFF);
    std::uint8_t pixels[8][24];
    static constexpr double kShift[3] = {-128.0, 0.0, 0.0};
    const ColourTables& tables = colour_tables();
    for (std::int32_t by = 0; by < ph; by += 8) {
        for (std::int32_t bx = 0; bx < pw; bx += 8) {
            // Gather the block (B, G, R from the top), composited over the fill colour and
            // padded by repeating the last column and row.
            int filled_rows = 0;
            for (int r = 0; r < 8 && by + r < height_; ++r, ++filled_rows) {
                const std::uint8_t* src = image.row(height_ - 1 - (by + r)) + 4 * bx;
                const int columns = std::min(8, width_ - bx);
                for (int c = 0; c < columns; ++c, src += 4) {
                    const int a = src[3];
                    std::uint8_t* d = &pixels[r][3 * c];
                    if (a == 255) {
                        d[0] = src[0];
                        d[1] = src[1];
                        d[2] = src[2];
                    } else if (a == 0) {
                        d[0] = std::uint8_t(fill_b);
                        d[1] = std::uint8_t(fill_g);
                        d[2] = std::uint8_t(fill_r);
                    } else {
                        const int fills[3] = {fill_b, fill_g, fill_r};
                        for (int k = 0; k < 3; ++k) {
                            const int v = fills[k] * (255 - a) / 255 + src[k];
                            if (v > 255) throw std::overflow_error("pixel not premultiplied");
                            d[k] = std::uint8_t(v);
                        }
                    }
                }
                for (int c = columns; c < 8; ++c) std::memcpy(&pixels[r][3 * c], &pixels[r][3 * (columns - 1)], 3);
            }
            for (int r = filled_rows; r < 8; ++r) std::memcpy(pixels[r], pixels[filled_rows - 1], 24);

            for (int comp = 0; comp < 3; ++comp) {
                const auto& f = tables.t[comp];
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c) {
                        const std::uint8_t* p = &pixels[r][3 * c];
                        block_[std::size_t(r * 8 + c)] = float(f[0][p[2]] + f[1][p[1]] + f[2][p[0]] + kShift[comp]);
                    }
                forward_dct();
                quantize_block(components_[std::size_t(comp)].coefficients, positions[comp], quant_[comp == 0 ? 0 : 1]);
            }
        }
    }
    return true;
}

void Writer::build_optimal_table(HuffmanTable& table, std::array<std::int32_t, 257>& freq) {
    std::array<int, 257> codesize{};
    std::array<int, 257> others;
    others.fill(-1);
    freq[256] = 1;
    for (;;) {
        int c1 = -1, c2 = -1;
        std::int64_t k1 = INT_MAX, k2 = INT_MAX;
        for (int i = 0; i <= 256; ++i) {
            const std::int64_t f = freq[std::size_t(i)];
            if (f == 0 || f > k2) continue;
            if (f > k1) {
                c2 = i;
                k2 = f;
            } else {
                c2 = c1;
                k2 = k1;
                c1 = i;
                k1 = f;
            }
        }
        if (c2 == -1) {
            freq[std::size_t(c1)] = 0;
            break;
        }
        freq[std::size_t(c1)] += freq[std::size_t(c2)];
        freq[std::size_t(c2)] = 0;
        ++codesize[std::size_t(c1)];
        while (others[std::size_t(c1)] >= 0) {
            c1 = others[std::size_t(c1)];
            ++codesize[std::size_t(c1)];
        }
        others[std::size_t(c1)] = c2;
        ++codesize[std::size_t(c2)];
        while (others[std::size_t(c2)] >= 0) {
            c2 = others[std::size_t(c2)];
            ++codesize[std::size_t(c2)];
        }
    }
    std::array<int, 64> bits{};
    int largest = 0;
    for (int i = 0; i <= 256; ++i)
        if (codesize[std::size_t(i)]) {
            ++bits[std::size_t(codesize[std::size_t(i)])];
            largest = std::max(largest, codesize[std::size_t(i)]);
        }
    for (int i = largest; i >= 17; --i) {
        while (bits[std::size_t(i)] > 0) {
            int j = i - 2;
            while (j >= 1 && bits[std::size_t(j)] == 0) --j;
            bits[std::size_t(i)] -= 2;
            bits[std::size_t(i - 1)] += 1;
            bits[std::size_t(j + 1)] += 2;
            bits[std::size_t(j)] -= 1;
        }
    }
    bits[std::size_t(std::min(largest, 16))] -= 1;
    table.bits.fill(0);
    for (int i = 1; i <= 16; ++i) table.bits[std::size_t(i)] = std::uint8_t(bits[std::size_t(i)]);
    std::size_t k = 0;
    for (int size = 1; size <= largest; ++size)
        for (int s = 0; s <= 255; ++s)
            if (codesize[std::size_t(s)] == size && k < 256) table.huffval[k++] = std::uint8_t(s);
}

void Writer::build_codes(HuffmanTable& table, int largest_symbol) {
    table.size_mask.fill(0);
    table.code.fill(-1);
    table.length.fill(0);
    std::size_t k = 0;
    std::uint32_t code = 0, mask = 1;
    bool any = false;
    for (int length = 1; length <= 16; ++length) {
        const std::size_t count = table.bits[std::size_t(length)];
        if (k + count > 256) throw TableError{"Bad Huffman Table"};
        for (std::size_t i = 0; i < count; ++i) {
            const int s = table.huffval[k];
            if (s > largest_symbol || table.code[std::size_t(s)] != -1) throw TableError{"Bad Huffman Table"};
            table.size_mask[std::size_t(s)] = mask;
            table.code[std::size_t(s)] = std::int32_t(code);
            table.length[std::size_t(s)] = std::uint8_t(length);
            ++code;
            ++k;
            any = true;
        }
        mask <<= 1;
        if (code >= mask) throw TableError{"Bad Huffman Table"};
        code <<= 1;
    }
    if (!any) throw TableError{"Bad Huffman Table"};
}

std::size_t Writer::optimize_huffman_tables() {
    std::array<std::int32_t, 257> freq{};
    std::uint64_t total_bits = 0;
    for (int t = 0; t < 2; ++t) {
        const int first = t == 0 ? 0 : 1, last = t == 0 ? 0 : 2;
        // DC symbols.
        for (int c = first; c <= last; ++c) {
            const auto& co = components_[std::size_t(c)].coefficients;
            std::int32_t predictor = 0;
            for (std::size_t b = 0; b < co.size(); b += 64) {
                ++freq[std::size_t(category(co[b] - predictor))];
                predictor = co[b];
            }
        }
        auto copy = freq;
        build_optimal_table(dc_[std::size_t(t)], freq);
        build_codes(dc_[std::size_t(t)], 11);
        for (int k = 0; k < 256; ++k)
            if (copy[std::size_t(k)] > 0) total_bits += std::uint64_t(copy[std::size_t(k)]) * (dc_[std::size_t(t)].length[std::size_t(k)] + k);
        // AC symbols.
        for (int c = first; c <= last; ++c) {
            const auto& co = components_[std::size_t(c)].coefficients;
            for (std::size_t b = 0; b < co.size(); b += 64) {
                int run = 0;
                for (int i = 1; i < 64; ++i) {
                    const int v = co[b + std::size_t(i)];
                    if (v == 0) {
                        ++run;
                        continue;
                    }
                    while (run > 15) {
                        ++freq[0xF0];
                        run -= 16;
                    }
                    ++freq[std::size_t(run * 16 + category(v))];
                    run = 0;
                }
                if (run > 0) ++freq[0];
            }
        }
        copy = freq;
        build_optimal_table(ac_[std::size_t(t)], freq);
        build_codes(ac_[std::size_t(t)], 255);
        for (int s = 0; s < 256; ++s)
            if (copy[std::size_t(s)] > 0) total_bits += std::uint64_t(copy[std::size_t(s)]) * (ac_[std::size_t(t)].length[std::size_t(s)] + (s & 15));
    }
    return std::size_t((total_bits + 7) / 8);
}

void Writer::put_byte(std::uint8_t b) {
    if (out_pos_ >= out_.size()) throw OutputFull{};
    out_[out_pos_++] = b;
}

// Appends the low `count` bits of `value`, most significant first; a 0 byte follows every
// 0xFF of the coded data.
void Writer::put_bits(std::uint32_t value, int count) {
    if (count == 0) return;
    bit_acc_ = (bit_acc_ << count) | (value & ((1u << count) - 1));
    bit_count_ += count;
    while (bit_count_ >= 8) {
        const std::uint8_t b = std::uint8_t(bit_acc_ >> (bit_count_ - 8));
        bit_count_ -= 8;
        put_byte(b);
        if (b == 0xFF) put_byte(0);
    }
}

void Writer::flush_bits() {
    if (bit_count_ > 0) put_bits(0xFF, 8 - bit_count_);
    bit_acc_ = 0;
    bit_count_ = 0;
}

void Writer::encode_block(const std::vector<std::int16_t>& co, std::size_t& position, std::int32_t& predictor,
                          const HuffmanTable& dc, const HuffmanTable& ac) {
    std::int32_t d = co[position] - predictor;
    predictor = co[position];
    int n = category(d);
    if (d < 0) d -= 1;
    put_bits(std::uint32_t(dc.code[std::size_t(n)]), dc.length[std::size_t(n)]);
    put_bits(std::uint32_t(d), n);
    int run = 0;
    for (int i = 1; i < 64; ++i) {
        std::int32_t v = co[position + std::size_t(i)];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run > 15) {
            put_bits(std::uint32_t(ac.code[0xF0]), ac.length[0xF0]);
            run -= 16;
        }
        n = category(v);
        if (v < 0) v -= 1;
        const std::size_t symbol = std::size_t(run * 16 + n);
        put_bits(std::uint32_t(ac.code[symbol]), ac.length[symbol]);
        put_bits(std::uint32_t(v), n);
        run = 0;
    }
    if (run > 0) put_bits(std::uint32_t(ac.code[0]), ac.length[0]);
    position += 64;
}

void Writer::write_dqt(int table) {
    const std::uint8_t head[] = {0xFF, 0xDB, 0x00, 0x43, std::uint8_t(table)};
    for (auto b : head) put_byte(b);
    for (int i = 0; i < 64; ++i) {
        const int v = quant_[std::size_t(table)].values[std::size_t(i)];
        if (v > 255) throw TableError{"Illegal precission in Quantization Table"};
        put_byte(std::uint8_t(v));
    }
}

void Writer::write_dht(int klass, int number, const HuffmanTable& t) {
    int n = 0;
    for (int i = 1; i <= 16; ++i) n += t.bits[std::size_t(i)];
    const int length = 19 + n;
    const std::uint8_t head[] = {0xFF, 0xC4, std::uint8_t(length >> 8), std::uint8_t(length), std::uint8_t(klass * 16 + number)};
    for (auto b : head) put_byte(b);
    for (int i = 1; i <= 16; ++i) put_byte(t.bits[std::size_t(i)]);
    for (int i = 0; i < n; ++i) put_byte(t.huffval[std::size_t(i)]);
}

std::vector<std::uint8_t> Writer::encode(const RasterView& image, std::uint8_t quality, std::uint32_t fill_color) {
    std::vector<std::uint8_t> result;
    if (image.empty()) return result;
    try {
        scale_quant_tables(quality);
        if (image.width > 65535 || image.height > 65535) return result;
        prepare_coefficients(image, fill_color);
        const std::size_t coded = optimize_huffman_tables();
        out_.assign(std::size_t(vb::round_half_even(double(coded) * 1.3 + 1000)), 0);
        out_pos_ = 0;
        bit_acc_ = 0;
        bit_count_ = 0;
        const std::uint8_t soi_app0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
        for (auto b : soi_app0) put_byte(b);
        write_dqt(0);
        write_dqt(1);
        const std::uint8_t sof[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, std::uint8_t(height_ >> 8), std::uint8_t(height_),
                                    std::uint8_t(width_ >> 8), std::uint8_t(width_), 0x03, 0x01, 0x11, 0x00,
                                    0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
        for (auto b : sof) put_byte(b);
        write_dht(0, 0, dc_[0]);
        write_dht(1, 0, ac_[0]);
        write_dht(0, 1, dc_[1]);
        write_dht(1, 1, ac_[1]);
        const std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
        for (auto b : sos) put_byte(b);
        std::size_t positions[3] = {0, 0, 0};
        std::int32_t predictors[3] = {0, 0, 0};
        const std::size_t blocks = components_[0].coefficients.size() / 64;
        for (std::size_t b = 0; b < blocks; ++b)
            for (int c = 0; c < 3; ++c)
                encode_block(components_[std::size_t(c)].coefficients, positions[c], predictors[c], dc_[c == 0 ? 0 : 1],
                             ac_[c == 0 ? 0 : 1]);
        flush_bits();
        put_byte(0xFF);
        put_byte(0xD9);
        result.assign(out_.begin(), out_.begin() + std::ptrdiff_t(out_pos_));
    } catch (const TableError&) {
        result.clear();
    } catch (const OutputFull&) {
        result.clear();
    } catch (const std::exception&) {
        result.clear();
    }
    out_.clear();
    out_.shrink_to_fit();
    return result;
}

}  // namespace pelisk::jpeg
