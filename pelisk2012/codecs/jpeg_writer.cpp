/*
 * Compresses a bottom-up B, G, R, A raster into a baseline JPEG in memory, with Huffman tables
 * fitted to the picture. Writer::encode runs the steps in a fixed order: scale the quantisation
 * tables, turn each 8 x 8 block into quantised coefficients while counting its symbols, build
 * codes from the counts, then write headers and coded blocks. The counting pass and the coding
 * pass must derive the same symbols, because a symbol that was not counted has no code. The SSE2
 * and plain forms of the arithmetic follow the same steps so that their rounding agrees. Failures
 * are thrown inside and reach the caller as an empty vector.
 */
#include "pelisk2012/codecs/jpeg_writer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/numeric.h"

namespace pelisk::jpeg {
namespace {

// Natural position (row x 8 + column) to zigzag position.
constexpr int kZigZag[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                             3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                             10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                             21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// Position column x 8 + row of the transposed block to zigzag position.
constexpr std::array<int, 64> kZigZagTransposed = [] {
    std::array<int, 64> t{};
    // For example n = 8 (row 1, column 0) stores its zigzag place 2 at index 1.
    for (int n = 0; n < 64; ++n) t[std::size_t((n % 8) * 8 + n / 8)] = kZigZag[n];
    return t;
}();

// T.81 Tables K.1 and K.2 in natural order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Thrown by put_byte when the output buffer has no room left; encode turns it into an empty
// result.
struct OutputFull {};

// Number of bits in the magnitude of v, which is also how many extra bits follow its Huffman code:
// 0 gives 0, -5 gives 3, 255 gives 8.
int category(std::int32_t v) { return int(std::bit_width(std::uint32_t(v < 0 ? -v : v))); }

// The colour formulas' coefficients (single floats) and level shifts.
constexpr float kFormulas[3][3] = {{0.299f, 0.587f, 0.114f}, {-0.16874f, -0.33126f, 0.5f}, {0.5f, -0.41869f, -0.08131f}};
// Luminance runs from 0 to 255 and is moved down to centre on zero; the two chrominance formulas
// have coefficients that sum to about zero, so they are centred already.
constexpr double kShift[3] = {-128.0, 0.0, 0.0};

// The AAN transform's constants.
constexpr double kC707 = 0.707106781186548, kC382 = 0.382683432365091, kC541 = 0.541196100146196,
                 kC1306 = 1.30656296487638;

// One eight-point transform, as the plain form computes it.
void dct_pass(float* d0p, int step) {
    // The step lets the same code transform a column (step 8) or a row (step 1) in place.
    float* d[8];
    for (int i = 0; i < 8; ++i) d[i] = d0p + i * step;
    const float t0 = *d[0] + *d[7], t7 = *d[0] - *d[7];
    const float t1 = *d[1] + *d[6], t6 = *d[1] - *d[6];
    const float t2 = *d[2] + *d[5], t5 = *d[2] - *d[5];
    const float t3 = *d[3] + *d[4], t4 = *d[3] - *d[4];
    const float t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2;
    // Kept in double so that z1 is rounded to a single float once, after the multiplication.
    // Rounding this difference earlier could change the last bit of the result.
    const double t12 = double(t1) - double(t2);
    *d[0] = t10 + t11;
    *d[4] = t10 - t11;
    const float z1 = float((t12 + double(t13)) * kC707);
    *d[2] = t13 + z1;
    *d[6] = t13 - z1;
    // These two sums are rounded to single floats at once, while q below stays in double until z3.
    // dct_pass4 repeats exactly this mix, so a change of precision here has to be made there as
    // well.
    const float p = t4 + t5, r = t6 + t7;
    const double q = double(t5) + double(t6);
    const float z5 = float((double(p) - double(r)) * kC382);
    const float z2 = float(kC541 * double(p) + double(z5));
    const float z4 = float(kC1306 * double(r) + double(z5));
    const float z3 = float(q * kC707);
    const float z11 = t7 + z3, z13 = t7 - z3;
    *d[5] = z13 + z2;
    *d[3] = z13 - z2;
    *d[1] = z11 + z4;
    *d[7] = z11 - z4;
}

#if defined(__SSE2__)
// Four lanes of single floats widened to doubles and back: the steps the plain form takes
// in double precision take it here too, lane by lane, so every rounding is the same.
struct Wide {
    // lo holds lanes 0 and 1, hi holds lanes 2 and 3.
    __m128d lo, hi;
};
// The conversion reads just the two low lanes, so the upper pair is moved down first for hi.
inline Wide wide(__m128 x) { return {_mm_cvtps_pd(x), _mm_cvtps_pd(_mm_movehl_ps(x, x))}; }
// The place where each lane is rounded back to single precision, matching a float(...) cast in
// dct_pass.
inline __m128 narrow(const Wide& v) { return _mm_movelh_ps(_mm_cvtpd_ps(v.lo), _mm_cvtpd_ps(v.hi)); }
inline Wide operator+(const Wide& a, const Wide& b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
inline Wide operator-(const Wide& a, const Wide& b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
inline Wide operator*(const Wide& a, double c) {
    const __m128d k = _mm_set1_pd(c);
    return {_mm_mul_pd(a.lo, k), _mm_mul_pd(a.hi, k)};
}

// The eight-point transform of four columns at once: d[k] holds value k of each.
void dct_pass4(__m128* d) {
    const __m128 t0 = _mm_add_ps(d[0], d[7]), t7 = _mm_sub_ps(d[0], d[7]);
    const __m128 t1 = _mm_add_ps(d[1], d[6]), t6 = _mm_sub_ps(d[1], d[6]);
    const __m128 t2 = _mm_add_ps(d[2], d[5]), t5 = _mm_sub_ps(d[2], d[5]);
    const __m128 t3 = _mm_add_ps(d[3], d[4]), t4 = _mm_sub_ps(d[3], d[4]);
    const __m128 t10 = _mm_add_ps(t0, t3), t13 = _mm_sub_ps(t0, t3), t11 = _mm_add_ps(t1, t2);
    d[0] = _mm_add_ps(t10, t11);
    d[4] = _mm_sub_ps(t10, t11);
    // Evaluated left to right, this is (t1 - t2) + t13 in double, the same order as t12 + t13 in
    // dct_pass.
    const __m128 z1 = narrow((wide(t1) - wide(t2) + wide(t13)) * kC707);
    d[2] = _mm_add_ps(t13, z1);
    d[6] = _mm_sub_ps(t13, z1);
    const __m128 p = _mm_add_ps(t4, t5), r = _mm_add_ps(t6, t7);
    const Wide wp = wide(p), wr = wide(r);
    const __m128 z5 = narrow((wp - wr) * kC382);
    const Wide w5 = wide(z5);
    const __m128 z2 = narrow(wp * kC541 + w5);
    const __m128 z4 = narrow(wr * kC1306 + w5);
    const __m128 z3 = narrow((wide(t5) + wide(t6)) * kC707);
    const __m128 z11 = _mm_add_ps(t7, z3), z13 = _mm_sub_ps(t7, z3);
    d[5] = _mm_add_ps(z13, z2);
    d[3] = _mm_sub_ps(z13, z2);
    d[1] = _mm_add_ps(z11, z4);
    d[7] = _mm_sub_ps(z11, z4);
}

// Whole numbers of the products of 64 coefficients and their divisors, into zigzag order by
// `to_zigzag`. The products of two single floats are exact in double precision; the
// conversion rounds to the nearest, halves to even (the processor's rounding), and a
// product outside -32768.5 .. 32767.5 (or not a number) lands outside the 16-bit range.
bool quantize4(const float* block, const float* divisors, const int* to_zigzag, std::int16_t* zigzag) {
    alignas(16) std::int16_t whole[64];
    // Collects range failures from all 64 products and is tested once after the loop, so zigzag is
    // left untouched when the block is refused.
    __m128i outside = _mm_setzero_si128();
    // The conversion to 32-bit integers yields the smallest integer for a NaN or a value too large
    // for it, and that falls below low, so these cases are caught too.
    const __m128i low = _mm_set1_epi32(-32768), high = _mm_set1_epi32(32767);
    for (int n = 0; n < 64; n += 8) {
        __m128i q[2];
        for (int h = 0; h < 2; ++h) {
            // Aligned loads: block and divisors must both start on a 16-byte boundary.
            const __m128 b = _mm_load_ps(block + n + 4 * h), d = _mm_load_ps(divisors + n + 4 * h);
            const __m128i lo = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(d), _mm_cvtps_pd(b)));
            const __m128i hi = _mm_cvtpd_epi32(
                _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), _mm_cvtps_pd(_mm_movehl_ps(b, b))));
            // Each conversion leaves its two integers in the low half of the register; this joins
            // them into four in order.
            q[h] = _mm_unpacklo_epi64(lo, hi);
            outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmplt_epi32(q[h], low), _mm_cmpgt_epi32(q[h], high)));
        }
        // Packing saturates, so 40000 would silently become 32767. The range test therefore has to
        // look at the 32-bit values before this step.
        _mm_store_si128(reinterpret_cast<__m128i*>(whole + n), _mm_packs_epi32(q[0], q[1]));
    }
    if (_mm_movemask_epi8(outside) != 0) return false;
    for (int n = 0; n < 64; ++n) zigzag[to_zigzag[n]] = whole[n];
    return true;
}
#endif

// Bit k set for every non-zero coefficient k of a block in zigzag order.
std::uint64_t nonzero_mask(const std::int16_t* z) {
    std::uint64_t m = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i)), zero);
        const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i + 8)), zero);
        // A zero coefficient compares as all ones and packs to a byte with its top bit set, so
        // movemask marks the zeros and the inversion marks the rest. The 0xFFFF drops the upper
        // bits that the inversion also sets.
        m |= std::uint64_t(~_mm_movemask_epi8(_mm_packs_epi16(a, b)) & 0xFFFF) << i;
    }
#else
    for (int i = 0; i < 64; ++i)
        if (z[i]) m |= std::uint64_t{1} << i;
#endif
    return m;
}

}  // namespace

namespace detail {

// Sums in double and rounds to a single float once per value. A white pixel (255, 255, 255) gives
// about 127 in the first component and about 0 in the other two.
void colour_block_plain(const Planes& pixels, float (*out)[64]) {
    for (int comp = 0; comp < 3; ++comp) {
        const float* f = kFormulas[comp];
        for (int n = 0; n < 64; ++n)
            out[comp][n] = float(double(f[0]) * pixels.r[n] + double(f[1]) * pixels.g[n] + double(f[2]) * pixels.b[n] +
                                 kShift[comp]);
    }
}

void colour_block(const Planes& pixels, float (*out)[64]) {
#if defined(__SSE2__)
    // Every product of a single-float coefficient and a byte is a multiple of 2^-27 below
    // 2^8, and so is every partial sum: all exact in double precision, whatever the order,
    // and rounded to a single float once, as the plain form does.
    for (int comp = 0; comp < 3; ++comp) {
        const __m128d kr = _mm_set1_pd(double(kFormulas[comp][0])), kg = _mm_set1_pd(double(kFormulas[comp][1])),
                      kb = _mm_set1_pd(double(kFormulas[comp][2])), shift = _mm_set1_pd(kShift[comp]);
        for (int n = 0; n < 64; n += 4) {
            __m128d v[2];
            for (int h = 0; h < 2; ++h) {
                // Loads two 32-bit samples and widens them to doubles, so two calls cover the four
                // pixels of one output vector.
                const auto lanes = [&](const std::int32_t* plane) {
                    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane + n + 2 * h)));
                };
                v[h] = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(kr, lanes(pixels.r)), _mm_mul_pd(kg, lanes(pixels.g))),
                                             _mm_mul_pd(kb, lanes(pixels.b))),
                                  shift);
            }
            _mm_storeu_ps(&out[comp][n], _mm_movelh_ps(_mm_cvtpd_ps(v[0]), _mm_cvtpd_ps(v[1])));
        }
    }
#else
    colour_block_plain(pixels, out);
#endif
}

// Reference form of the transform: columns first, then rows, overwriting block with the
// unquantised coefficients. When it returns false, part of zigzag may already have been written.
bool transform_quantize_plain(float* block, const Divisors& divisors, std::int16_t* zigzag) {
    for (int i = 0; i < 8; ++i) dct_pass(block + i, 8);
    for (int i = 0; i < 8; ++i) dct_pass(block + 8 * i, 1);
    for (int n = 0; n < 64; ++n) {
        const double product = double(divisors.natural[n]) * double(block[n]);
        // Written as a negated test so that a NaN fails it as well. The upper bound is excluded
        // because 32767.5 would round to the even 32768, which does not fit; -32768.5 rounds to
        // -32768, which does.
        if (!(product >= -32768.5 && product < 32767.5)) return false;
        // Adding and taking away 1.5 x 2^52 rounds to the nearest whole number, halves to even.
        const double v = (product + 6755399441055744.0) - 6755399441055744.0;
        zigzag[kZigZag[n]] = std::int16_t(v);
    }
    return true;
}

// Returns false when a quantised coefficient would not fit in 16 bits. The plain form overwrites
// block and the SSE2 form leaves it alone, so callers should treat its contents as lost.
bool transform_quantize(float* block, const Divisors& divisors, std::int16_t* zigzag) {
#if defined(__SSE2__)
    // The columns four at a time; the rows as the columns of the transposed block, which
    // stays transposed for the quantisation (its divisors and zigzag places are too).
    __m128 left[8], right[8];
    // left[k] takes columns 0 to 3 of row k and right[k] columns 4 to 7, so dct_pass4 runs down
    // four columns at a time.
    for (int k = 0; k < 8; ++k) {
        left[k] = _mm_loadu_ps(block + 8 * k);
        right[k] = _mm_loadu_ps(block + 8 * k + 4);
    }
    dct_pass4(left);
    dct_pass4(right);
    __m128 top[8], bottom[8];  // the transposed block's left and right halves
    for (int k = 0; k < 4; ++k) {
        // After the transposition below, top[k] holds column k of rows 0 to 3 and bottom[k] column
        // k of rows 4 to 7. That is the layout dct_pass4 needs to transform four rows at once.
        top[k] = left[k];
        top[k + 4] = right[k];
        bottom[k] = left[k + 4];
        bottom[k + 4] = right[k + 4];
    }
    _MM_TRANSPOSE4_PS(top[0], top[1], top[2], top[3]);
    _MM_TRANSPOSE4_PS(top[4], top[5], top[6], top[7]);
    _MM_TRANSPOSE4_PS(bottom[0], bottom[1], bottom[2], bottom[3]);
    _MM_TRANSPOSE4_PS(bottom[4], bottom[5], bottom[6], bottom[7]);
    dct_pass4(top);
    dct_pass4(bottom);
    alignas(16) float transposed[64];
    for (int k = 0; k < 8; ++k) {
        // The coefficient of column k and row r ends up at 8 * k + r, the index that
        // divisors.transposed and kZigZagTransposed use.
        _mm_store_ps(transposed + 8 * k, top[k]);
        _mm_store_ps(transposed + 8 * k + 4, bottom[k]);
    }
    return quantize4(transposed, divisors.transposed, kZigZagTransposed.data(), zigzag);
#else
    return transform_quantize_plain(block, divisors, zigzag);
#endif
}

}  // namespace detail

Writer::Writer() {
    for (int n = 0; n < 64; ++n) {
        zigzag_[std::size_t(n)] = kZigZag[n];
        // The base tables are kept in zigzag order, the order in which write_dqt sends them.
        // Natural position 8, with luminance step 12, goes to slot 2.
        luminance_base_[std::size_t(kZigZag[n])] = std::int16_t(kLuminance[n]);
        chrominance_base_[std::size_t(kZigZag[n])] = std::int16_t(kChrominance[n]);
    }
    // The transform leaves a separate scale on each row and column; these factors remove it. For
    // the first coefficient the product aan_[0] * aan_[0] is 1/8, so a flat block of value v,
    // which the transform sums to 64v, becomes 8v.
    aan_ = {0.353553390593273, 0.25489778955208, 0.270598050073098, 0.300672443467523,
            0.353553390593273, 0.449988111568207, 0.653281482438186, 1.28145772387074};
    for (int c = 0; c < 3; ++c) components_[std::size_t(c)].id = c + 1;
}

// Turns quality into a percentage s applied to the base tables: 25 gives 200, 50 gives 100, 75
// gives 50, and 100 or more gives 0. At quality 75 a base step of 11 becomes (11 * 50 + 50) / 100
// = 6.
void Writer::scale_quant_tables(int quality) {
    double s;
    // Guards the division below; encode catches this, so quality 0 produces an empty result.
    if (quality <= 0) throw std::domain_error("division by zero");
    if (quality < 50) s = vb::round_half_even(5000.0 / quality);
    else if (quality <= 100) s = 200 - 2 * quality;
    else s = 0;
    for (int t = 0; t < 2; ++t) {
        const auto& base = t == 0 ? luminance_base_ : chrominance_base_;
        for (int i = 0; i < 64; ++i) {
            double v = vb::round_half_even((base[std::size_t(i)] * s + 50) / 100);
            // The lower limit keeps compute_divisors from dividing by zero, and matters at quality
            // 100, where every entry comes out near 0.5 and must become 1. The upper limit keeps
            // each entry within the single byte write_dqt gives it.
            if (v < 1) v = 1;
            if (v > 255) v = 255;
            quant_[std::size_t(t)].values[std::size_t(i)] = std::int16_t(v);
        }
        // Must follow the loop, since it reads the finished table values.
        compute_divisors(t);
    }
}

// Folds the quantisation step and the transform's scale into one factor per coefficient, so
// quantising is a single multiplication. With a first step of 16 the factor is 0.125 / 16 =
// 0.0078125; a flat block of 100 transforms to 6400 and is stored as 50.
void Writer::compute_divisors(int t) {
    Quant& q = quant_[std::size_t(t)];
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const int z = zigzag_[std::size_t(row * 8 + col)];
            const int value = q.values[std::size_t(z)];
            if (value < 1 || value > 255) throw TableError{"Bad Quantization Table"};
            q.divisors[std::size_t(z)] = float(aan_[std::size_t(col)] * aan_[std::size_t(row)] / value);
            // The same factor is stored in two layouts: natural for the plain form, transposed for
            // the SSE2 form, which does not turn its block back.
            q.blocks.natural[row * 8 + col] = q.divisors[std::size_t(z)];
            q.blocks.transposed[col * 8 + row] = q.divisors[std::size_t(z)];
        }
}

// Fills the coefficient arrays of the three components and the four symbol counts. It uses the
// tables from scale_quant_tables, so that has to run first.
void Writer::prepare_coefficients(const RasterView& image, std::uint32_t fill_color) {
    width_ = image.width;
    height_ = image.height;
    // Sizes rounded up to whole blocks: a width of 17 becomes 24, three blocks across.
    const std::int32_t pw = (width_ + 7) / 8 * 8, ph = (height_ + 7) / 8 * 8;
    blocks_ = std::size_t(pw / 8) * std::size_t(ph / 8);
    // Every entry is written below, so the arrays are not cleared first.
    for (auto& c : components_) c.coefficients = std::make_unique_for_overwrite<std::int16_t[]>(blocks_ * 64);
    for (auto& c : counts_) c.fill(0);
    // The first coefficient of a block is coded as its difference from the previous block of the
    // same component. These start at zero and advance in the same block order as in encode;
    // otherwise the counts would not match what is coded.
    std::int32_t predictors[3] = {0, 0, 0};
    std::size_t position = 0;
    // The fill colour carries red in its lowest byte, then green, then blue; the top byte is
    // ignored.
    const int fill_r = int(fill_color & 0xFF), fill_g = int((fill_color & 0xFF00) >> 8), fill_b = int((fill_color >> 16) & 0xFF);
    detail::Planes pixels;
    alignas(16) float blocks[3][64];
    const auto put = [&](int n, int r, int g, int b) {
        pixels.r[n] = r;
        pixels.g[n] = g;
        pixels.b[n] = b;
    };
    for (std::int32_t by = 0; by < ph; by += 8) {
        for (std::int32_t bx = 0; bx < pw; bx += 8, position += 64) {
            // Gather the block, composited over the fill colour and padded by repeating the
            // last column and row.
            int filled_rows = 0;
            // At least 1, because bx stays below width_; at width 17 the third block has one real
            // column and seven padded ones.
            const int columns = std::min(8, width_ - bx);
            for (int r = 0; r < 8 && by + r < height_; ++r, ++filled_rows) {
                // The raster stores its bottom row first while JPEG runs from the top, so picture
                // row 0 is read from raster row height_ - 1.
                const std::uint8_t* src = image.row(height_ - 1 - (by + r)) + 4 * bx;
                const int n0 = 8 * r;
#if defined(__SSE2__)
                if (columns == 8) {
                    // A row of opaque pixels goes in as it is.
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
                    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
                    // Combining both halves with AND leaves an alpha of 255 in a lane just when
                    // both of its pixels have it, so one comparison covers all eight pixels.
                    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(a, b), opaque), opaque)) == 0xFFFF) {
                        const __m128i byte = _mm_set1_epi32(0xFF);
                        for (int h = 0; h < 2; ++h) {
                            const __m128i v = h ? b : a;
                            // Aligned store: the planes need 16-byte alignment, and n0 + 4 * h
                            // keeps to it.
                            _mm_store_si128(reinterpret_cast<__m128i*>(pixels.b + n0 + 4 * h), _mm_and_si128(v, byte));
                            _mm_store_si128(reinterpret_cast<__m128i*>(pixels.g + n0 + 4 * h),
                                            _mm_and_si128(_mm_srli_epi32(v, 8), byte));
                            _mm_store_si128(reinterpret_cast<__m128i*>(pixels.r + n0 + 4 * h),
                                            _mm_and_si128(_mm_srli_epi32(v, 16), byte));
                        }
                        // Skips the column padding too, which a full row does not need; the loop
                        // header still counts the row in filled_rows.
                        continue;
                    }
                }
#endif
                for (int c = 0; c < columns; ++c, src += 4) {
                    const int a = src[3];
                    if (a == 255) {
                        put(n0 + c, src[2], src[1], src[0]);
                    } else if (a == 0) {
                        put(n0 + c, fill_r, fill_g, fill_b);
                    } else {
                        // In the byte order of the source pixel, so that index k means the same
                        // channel in both.
                        const int fills[3] = {fill_b, fill_g, fill_r};
                        int v[3];
                        for (int k = 0; k < 3; ++k) {
                            // The source colour is already multiplied by its alpha, so just the
                            // fill is weighted. With alpha 128, fill 255 and source 128 this gives
                            // 255 * 127 / 255 + 128 = 255.
                            v[k] = fills[k] * (255 - a) / 255 + src[k];
                            // A colour larger than its alpha allows can exceed a byte here; the
                            // throw abandons the whole picture and encode returns an empty vector.
                            if (v[k] > 255) throw std::overflow_error("pixel not premultiplied");
                        }
                        put(n0 + c, v[2], v[1], v[0]);
                    }
                }
                for (int c = columns; c < 8; ++c)
                    put(n0 + c, pixels.r[n0 + columns - 1], pixels.g[n0 + columns - 1], pixels.b[n0 + columns - 1]);
            }
            // filled_rows is at least 1, since by stays below height_, so the row being repeated
            // exists.
            for (int r = filled_rows; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    put(8 * r + c, pixels.r[8 * (filled_rows - 1) + c], pixels.g[8 * (filled_rows - 1) + c],
                        pixels.b[8 * (filled_rows - 1) + c]);

            detail::colour_block(pixels, blocks);
            for (int comp = 0; comp < 3; ++comp) {
                // Blocks lie one after another, 64 coefficients each, left to right and top to
                // bottom; encode reads them back in that order.
                std::int16_t* z = components_[std::size_t(comp)].coefficients.get() + position;
                if (!detail::transform_quantize(blocks[comp], quant_[comp == 0 ? 0 : 1].blocks, z))
                    throw std::overflow_error("coefficient overflow");
                // The symbols the block will be coded with, counted while it is at hand.
                Counts& dc = counts_[comp == 0 ? 0 : 2];
                // counts_ holds luminance DC, luminance AC, chrominance DC and chrominance AC in
                // that order, which optimize_huffman_tables relies on. Both chrominance components
                // share one pair.
                Counts& ac = counts_[comp == 0 ? 1 : 3];
                ++dc[std::size_t(category(z[0] - predictors[comp]))];
                predictors[comp] = z[0];
                // Bit 0 is the DC coefficient, already counted above.
                std::uint64_t rest = nonzero_mask(z) & ~std::uint64_t{1};
                int last = 0;
                while (rest) {
                    const int k = std::countr_zero(rest);
                    const int run = k - last - 1;
                    // A symbol can carry a run of at most 15 zeros, so each full 16 is counted as
                    // 0xF0. If the next non-zero value after position 0 is a 5 at position 21, the
                    // run is 20: one 0xF0, then symbol 4 * 16 + 3.
                    ac[0xF0] += run >> 4;
                    ++ac[std::size_t((run & 15) * 16 + category(z[k]))];
                    last = k;
                    // Clears the lowest set bit, moving on to the next non-zero coefficient.
                    rest &= rest - 1;
                }
                // Symbol 0 ends the block early; it is not sent when the last coefficient, 63, is
                // itself non-zero.
                if (last != 63) ++ac[0];
            }
        }
    }
}

// Derives Huffman code lengths from the symbol counts, limits them to 16 bits and lists the
// symbols by length. It uses up freq while merging, so a caller that needs the counts must copy
// them first.
void Writer::build_optimal_table(HuffmanTable& table, std::array<std::int32_t, 257>& freq) {
    std::array<int, 257> codesize{};
    std::array<int, 257> others;
    others.fill(-1);
    // An extra symbol outside the byte range takes up one code, so that no real symbol receives
    // the code made of all ones.
    freq[256] = 1;
    for (;;) {
        int c1 = -1, c2 = -1;
        std::int64_t k1 = INT_MAX, k2 = INT_MAX;
        // Finds the two smallest non-zero counts, c1 the smallest and c2 the next. On equal counts
        // the higher symbol becomes c1, which lets the reserved symbol 256 be merged first when
        // its count of 1 is the minimum.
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
        // One tree is left, so the merging is done.
        if (c2 == -1) {
            freq[std::size_t(c1)] = 0;
            break;
        }
        freq[std::size_t(c1)] += freq[std::size_t(c2)];
        freq[std::size_t(c2)] = 0;
        // Every symbol in either merged tree moves one level deeper. others links the members of a
        // tree in a chain, and the walks here lengthen each member's code by one bit.
        ++codesize[std::size_t(c1)];
        while (others[std::size_t(c1)] >= 0) {
            c1 = others[std::size_t(c1)];
            ++codesize[std::size_t(c1)];
        }
        // c1 now stands at the end of its chain, so the second tree is appended there.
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
    // Shortens codes longer than 16 bits without changing how many codes there are or overfilling
    // the code space. Two codes of length i give way to one of length i - 1, and a shorter code of
    // length j is split into two of length j + 1. With i = 17 and j = 15, two 17-bit codes and one
    // 15-bit code become three 16-bit codes.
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
    // Takes the reserved symbol 256 back out of the longest length; its code stays unused.
    bits[std::size_t(std::min(largest, 16))] -= 1;
    table.bits.fill(0);
    for (int i = 1; i <= 16; ++i) table.bits[std::size_t(i)] = std::uint8_t(bits[std::size_t(i)]);
    std::size_t k = 0;
    // Orders symbols by their length before the limit was applied, then by value. build_codes
    // hands out the limited lengths in this order, so frequent symbols keep the shorter codes.
    for (int size = 1; size <= largest; ++size)
        for (int s = 0; s <= 255; ++s)
            if (codesize[std::size_t(s)] == size && k < 256) table.huffval[k++] = std::uint8_t(s);
}

// Assigns consecutive codes within each length and doubles the next code when the length grows,
// the same rule a decoder uses to rebuild them from bits and huffval.
void Writer::build_codes(HuffmanTable& table, int largest_symbol) {
    table.size_mask.fill(0);
    // -1 marks a symbol without a code, which is how a repeated symbol is detected below.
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
        // mask is now 2 to the power of length, so reaching it means the codes of this length ran
        // out or the all-ones code was used. Two codes of length 1 would leave code at 2 and be
        // refused.
        if (code >= mask) throw TableError{"Bad Huffman Table"};
        code <<= 1;
    }
    if (!any) throw TableError{"Bad Huffman Table"};
}

// Builds the four tables and returns the size of the coded data in bytes, rounded up, without
// headers or the zero bytes inserted after 0xFF.
std::size_t Writer::optimize_huffman_tables() {
    // The symbols were counted as the coefficients were made.
    std::uint64_t total_bits = 0;
    for (int t = 0; t < 2; ++t) {
        for (const bool ac : {false, true}) {
            Counts& freq = counts_[std::size_t(2 * t + (ac ? 1 : 0))];
            HuffmanTable& table = ac ? ac_[std::size_t(t)] : dc_[std::size_t(t)];
            // build_optimal_table destroys the counts, and the size sum below still needs them.
            const Counts copy = freq;
            build_optimal_table(table, freq);
            // Symbols above 11 are refused in a DC table, so a DC difference of 2048 or more makes
            // the encoding fail.
            build_codes(table, ac ? 255 : 11);
            for (int s = 0; s < 256; ++s)
                if (copy[std::size_t(s)] > 0)
                    total_bits += std::uint64_t(copy[std::size_t(s)]) * (table.length[std::size_t(s)] + (ac ? s & 15 : s));
        }
    }
    return std::size_t((total_bits + 7) / 8);
}

void Writer::put_byte(std::uint8_t b) {
    // Checked on every byte because the buffer size set in encode is an estimate.
    if (out_pos_ >= out_.size()) throw OutputFull{};
    out_[out_pos_++] = b;
}

// Appends the low `count` bits (at most 32) of `value`, most significant first; whole bytes
// go out once 32 bits are waiting, a 0 byte after every 0xFF of the coded data.
void Writer::put_bits(std::uint32_t value, int count) {
    // The mask is computed in 64 bits so that a count of 32 is a valid shift. Up to 31 bits may be
    // waiting before the call, so bit_acc_ must be able to hold 63.
    bit_acc_ = (bit_acc_ << count) | (value & std::uint32_t((std::uint64_t{1} << count) - 1));
    bit_count_ += count;
    if (bit_count_ >= 32) drain_bits();
}

void Writer::drain_bits() {
    while (bit_count_ >= 8) {
        // Takes the oldest eight waiting bits. Bits already sent stay above them in bit_acc_ and
        // are cut off by the cast.
        const std::uint8_t b = std::uint8_t(bit_acc_ >> (bit_count_ - 8));
        bit_count_ -= 8;
        put_byte(b);
        if (b == 0xFF) put_byte(0);
    }
}

// The last partial byte is filled with 1 bits.
void Writer::flush_bits() {
    drain_bits();
    if (bit_count_ > 0) {
        // With 3 bits waiting, five 1 bits complete the byte; put_bits masks 0xFF down to the
        // count.
        put_bits(0xFF, 8 - bit_count_);
        drain_bits();
    }
    bit_acc_ = 0;
    bit_count_ = 0;
}

// Codes one block and updates predictor for the next block of the same component. Its walk over
// the coefficients must stay the same as the counting in prepare_coefficients.
void Writer::encode_block(const std::int16_t* z, std::int32_t& predictor, const HuffmanTable& dc,
                          const HuffmanTable& ac) {
    std::int32_t d = z[0] - predictor;
    predictor = z[0];
    int n = category(d);
    // Negative values are sent as the low n bits of the value minus one, so their first extra bit
    // is 0. For -5, n is 3 and -6 ends in 010, while +5 is sent as 101.
    if (d < 0) d -= 1;
    put_bits((std::uint32_t(dc.code[std::size_t(n)]) << n) | (std::uint32_t(d) & ((1u << n) - 1)),
             dc.length[std::size_t(n)] + n);
    std::uint64_t rest = nonzero_mask(z) & ~std::uint64_t{1};
    int last = 0;
    while (rest) {
        const int k = std::countr_zero(rest);
        int run = k - last - 1;
        // Each 0xF0 stands for sixteen zeros; what remains of the run fits the upper four bits of
        // the next symbol.
        for (; run > 15; run -= 16) put_bits(std::uint32_t(ac.code[0xF0]), ac.length[0xF0]);
        std::int32_t v = z[k];
        n = category(v);
        if (v < 0) v -= 1;
        const std::size_t symbol = std::size_t(run * 16 + n);
        put_bits((std::uint32_t(ac.code[symbol]) << n) | (std::uint32_t(v) & ((1u << n) - 1)), ac.length[symbol] + n);
        last = k;
        rest &= rest - 1;
    }
    if (last != 63) put_bits(std::uint32_t(ac.code[0]), ac.length[0]);
}

void Writer::write_dqt(int table) {
    // The segment length 0x43 is 67: two length bytes, the table number and 64 values. The zero
    // upper half of the last byte announces 8-bit entries.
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
    // 19 covers two length bytes, the class and number byte and the sixteen length counts; the n
    // symbols come on top.
    const int length = 19 + n;
    const std::uint8_t head[] = {0xFF, 0xC4, std::uint8_t(length >> 8), std::uint8_t(length), std::uint8_t(klass * 16 + number)};
    for (auto b : head) put_byte(b);
    for (int i = 1; i <= 16; ++i) put_byte(t.bits[std::size_t(i)]);
    for (int i = 0; i < n; ++i) put_byte(t.huffval[std::size_t(i)]);
}

// fill_color shows through transparent pixels. The result is empty for an empty image, a side over
// 65535, quality 0 or a failure along the way.
std::vector<std::uint8_t> Writer::encode(const RasterView& image, std::uint8_t quality, std::uint32_t fill_color) {
    std::vector<std::uint8_t> result;
    if (image.empty()) return result;
    try {
        scale_quant_tables(quality);
        // The frame header stores each side in 16 bits.
        if (image.width > 65535 || image.height > 65535) return result;
        prepare_coefficients(image, fill_color);
        const std::size_t coded = optimize_huffman_tables();
        // Leaves room for headers and inserted zero bytes: 10000 coded bytes reserve 14000. If
        // that falls short, put_byte throws.
        out_.assign(std::size_t(vb::round_half_even(double(coded) * 1.3 + 1000)), 0);
        out_pos_ = 0;
        bit_acc_ = 0;
        bit_count_ = 0;
        const std::uint8_t soi_app0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00,
                                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
        for (auto b : soi_app0) put_byte(b);
        write_dqt(0);
        write_dqt(1);
        // Baseline frame with 8-bit samples, height before width. Each component has sampling
        // 0x11, so none is reduced, and the first uses quantisation table 0 while the others use
        // table 1, as in prepare_coefficients.
        const std::uint8_t sof[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, std::uint8_t(height_ >> 8), std::uint8_t(height_),
                                    std::uint8_t(width_ >> 8), std::uint8_t(width_), 0x03, 0x01, 0x11, 0x00,
                                    0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
        for (auto b : sof) put_byte(b);
        write_dht(0, 0, dc_[0]);
        write_dht(1, 0, ac_[0]);
        write_dht(0, 1, dc_[1]);
        write_dht(1, 1, ac_[1]);
        // Component 1 is coded with DC and AC table 0, components 2 and 3 with table 1, which must
        // agree with the choice in the block loop below.
        const std::uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
        for (auto b : sos) put_byte(b);
        // Starts from zero again, as the counting pass did. Without subsampling, one block of each
        // component in turn forms a coding unit.
        std::int32_t predictors[3] = {0, 0, 0};
        for (std::size_t b = 0; b < blocks_; ++b)
            for (int c = 0; c < 3; ++c)
                encode_block(components_[std::size_t(c)].coefficients.get() + 64 * b, predictors[c], dc_[c == 0 ? 0 : 1],
                             ac_[c == 0 ? 0 : 1]);
        // The end marker has to start on a byte boundary. It goes out through put_byte, since
        // drain_bits would insert a zero after its 0xFF.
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
    // Gives up the large working buffer; result already holds its own copy of the bytes that were
    // written.
    out_.clear();
    out_.shrink_to_fit();
    return result;
}

}  // namespace pelisk::jpeg
