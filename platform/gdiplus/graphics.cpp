// Drawing: a graphics object on a DC, its world transform and interpolation mode, image
// attributes with a colour matrix, and the one drawing call the image engine makes.
//
// The pixels under the drawing are read back from the DC into a 32-bpp section, composed
// there and written back, so the DC's clipping and viewport apply as for any other blit.
// Sampling: an upright draw scaled by positive factors maps a destination pixel's top-left
// corner to the source, as the image engine's own software ways do, so both agree to the
// byte; a turned or mirrored draw maps the pixel's centre (a corner would fall on the far
// edge of a source pixel there and lose a line). Nearest neighbour takes the pixel under
// the point, every other mode interpolates bilinearly between it and its right and lower
// neighbours.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/gdiplus_internal.h"
#include "platform/gdiplus/over_line.h"
#include "platform/gdiplus/scaled_rows.h"

namespace gdiplus {

Status GdipCreateFromHDC(win::HDC dc, GpGraphics** graphics) {
    if (!graphics) return InvalidParameter;
    *graphics = nullptr;
    if (!session_open()) return GdiplusNotInitialized;
    if (!dc) return InvalidParameter;
    auto made = std::make_unique<GpGraphics>();
    made->dc = dc;
    *graphics = made.release();
    return Ok;
}

Status GdipDeleteGraphics(GpGraphics* graphics) {
    if (!graphics) return InvalidParameter;
    delete graphics;
    return Ok;
}

Status GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
    if (!graphics || mode < 0 || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
    graphics->mode = mode;
    return Ok;
}

namespace {

// this = a·b (row vectors: first a, then b).
void multiply(GpGraphics& g, double a11, double a12, double a21, double a22, double adx, double ady,
              double b11, double b12, double b21, double b22, double bdx, double bdy) {
    g.m11 = a11 * b11 + a12 * b21;
    g.m12 = a11 * b12 + a12 * b22;
    g.m21 = a21 * b11 + a22 * b21;
    g.m22 = a21 * b12 + a22 * b22;
    g.dx = adx * b11 + ady * b21 + bdx;
    g.dy = adx * b12 + ady * b22 + bdy;
}

void apply(GpGraphics& g, double r11, double r12, double r21, double r22, double rdx, double rdy,
           MatrixOrder order) {
    const GpGraphics old = g;
    if (order == MatrixOrderPrepend)
        multiply(g, r11, r12, r21, r22, rdx, rdy, old.m11, old.m12, old.m21, old.m22, old.dx, old.dy);
    else
        multiply(g, old.m11, old.m12, old.m21, old.m22, old.dx, old.dy, r11, r12, r21, r22, rdx, rdy);
}

}  // namespace

Status GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) {
    if (!graphics || !std::isfinite(angle)) return InvalidParameter;
    // Positive angles turn clockwise on the screen (y grows downward).
    const double t = static_cast<double>(angle) * std::numbers::pi / 180.0;
    double c = std::cos(t);
    double s = std::sin(t);
    // Whole quarter turns come out exact.
    if (std::fabs(c) < 1e-12) c = 0;
    if (std::fabs(s) < 1e-12) s = 0;
    apply(*graphics, c, s, -s, c, 0, 0, order);
    return Ok;
}

Status GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) {
    if (!graphics || !std::isfinite(dx) || !std::isfinite(dy)) return InvalidParameter;
    apply(*graphics, 1, 0, 0, 1, dx, dy, order);
    return Ok;
}

Status GdipResetWorldTransform(GpGraphics* graphics) {
    if (!graphics) return InvalidParameter;
    graphics->m11 = graphics->m22 = 1;
    graphics->m12 = graphics->m21 = graphics->dx = graphics->dy = 0;
    return Ok;
}

Status GdipCreateImageAttributes(GpImageAttributes** attributes) {
    if (!attributes) return InvalidParameter;
    *attributes = new GpImageAttributes();
    return Ok;
}

Status GdipDisposeImageAttributes(GpImageAttributes* attributes) {
    if (!attributes) return InvalidParameter;
    delete attributes;
    return Ok;
}

Status GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type,
                                         win::BOOL enable, const ColorMatrix* matrix,
                                         const ColorMatrix* /*gray_matrix*/, ColorMatrixFlags flags) {
    if (!attributes) return InvalidParameter;
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap) return InvalidParameter;
    if (flags != ColorMatrixFlagsDefault) return NotImplemented;
    if (!enable) {
        attributes->has_matrix = false;
        return Ok;
    }
    if (!matrix) return InvalidParameter;
    for (const auto& row : matrix->m)
        for (REAL v : row)
            if (!std::isfinite(v)) return InvalidParameter;
    attributes->matrix = *matrix;
    attributes->has_matrix = true;
    return Ok;
}

namespace {

// What the colour matrix does to one premultiplied pixel, and the opacity it carries.
struct ColourStep {
    bool active = false;   // colours change
    int alpha = 255;       // opacity 0-255, from the alpha diagonal
    float w[3][3] = {};    // output channel (B, G, R) from input channel (B, G, R)
    float from_alpha[3] = {};  // alpha row and constant row: a multiple of the pixel's alpha
};

ColourStep colour_step(const GpImageAttributes* attributes) {
    ColourStep step;
    if (!attributes || !attributes->has_matrix) return step;
    const auto& m = attributes->matrix.m;
    // Rows and columns are red, green, blue; ours run blue, green, red.
    for (int out = 0; out < 3; ++out) {
        for (int in = 0; in < 3; ++in) step.w[out][in] = m[2 - in][2 - out];
        step.from_alpha[out] = m[3][2 - out] + m[4][2 - out];
    }
    bool identity = true;
    for (int out = 0; out < 3; ++out)
        for (int in = 0; in < 3; ++in)
            if (step.w[out][in] != (out == in ? 1.0f : 0.0f)) identity = false;
    for (float f : step.from_alpha)
        if (f != 0.0f) identity = false;
    step.active = !identity;
    const double a = std::clamp(static_cast<double>(m[3][3]), 0.0, 1.0);
    step.alpha = static_cast<int>(std::floor(a * 255.0 + 1e-4));
    return step;
}

inline void apply_colour(const ColourStep& step, std::uint8_t* p) {
    const int a = p[3];
    float c[3];
    for (int out = 0; out < 3; ++out) {
        float sum = step.from_alpha[out] * static_cast<float>(a);
        for (int in = 0; in < 3; ++in) sum += step.w[out][in] * static_cast<float>(p[in]);
        c[out] = sum;
    }
    for (int out = 0; out < 3; ++out) {
        const float v = std::nearbyint(c[out]);
        p[out] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > a ? a : v));
    }
}

// Premultiplied source over destination, with the opacity alpha (the image engine's rule,
// so both ways agree to the byte where they sample alike).
inline void compose(std::uint8_t* d, const std::uint8_t* s, int alpha) {
    over_line_plain(s, d, 1, static_cast<unsigned>(alpha), Overflow::Saturate);
}

struct SourceRect {
    int x0, y0, x1, y1;  // seen pixels, x1 and y1 exclusive
};

inline void sample_nearest(const GpImage& image, int x, int y, std::uint8_t* out) {
    const int sx = image.flip_x ? image.width - 1 - x : x;
    std::memcpy(out, image.seen_row(y) + 4 * sx, 4);
}

// u and v are never negative here (they lie in the source rectangle), so truncation is the
// floor. The weights and sums are the same double operations in the same order for every
// channel, two channels to a register, so the bytes are those of the one-channel form.
inline void sample_bilinear(const GpImage& image, const SourceRect& r, double u, double v,
                            std::uint8_t* out) {
    const int x0 = static_cast<int>(u);
    const int y0 = static_cast<int>(v);
    double fx = u - x0;
    double fy = v - y0;
    if (x0 + 1 >= r.x1) fx = 0;
    if (y0 + 1 >= r.y1) fy = 0;
    const std::uint8_t* row0 = image.seen_row(y0);
    const std::uint8_t* row1 = fy != 0 ? image.seen_row(y0 + 1) : row0;
    const int c0 = image.flip_x ? image.width - 1 - x0 : x0;
    const int c1 = fx != 0 ? (image.flip_x ? c0 - 1 : c0 + 1) : c0;
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const std::uint8_t* p00 = row0 + 4 * c0;
    const std::uint8_t* p10 = row0 + 4 * c1;
    const std::uint8_t* p01 = row1 + 4 * c0;
    const std::uint8_t* p11 = row1 + 4 * c1;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Channels 0 and 1 (lo) and 2 and 3 (hi) of a pixel as doubles.
    const auto widen = [&](const std::uint8_t* p, __m128d& lo, __m128d& hi) {
        std::int32_t bytes;
        std::memcpy(&bytes, p, 4);
        const __m128i x = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        lo = _mm_cvtepi32_pd(x);
        hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    };
    __m128d a_lo, a_hi, b_lo, b_hi, c_lo, c_hi, d_lo, d_hi;
    widen(p00, a_lo, a_hi);
    widen(p10, b_lo, b_hi);
    widen(p01, c_lo, c_hi);
    widen(p11, d_lo, d_hi);
    const __m128d k00 = _mm_set1_pd(w00), k10 = _mm_set1_pd(w10), k01 = _mm_set1_pd(w01), k11 = _mm_set1_pd(w11);
    const __m128d nudge = _mm_set1_pd(1e-9);
    const auto sum = [&](__m128d a, __m128d b, __m128d c, __m128d d) {
        const __m128d t = _mm_add_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(k00, a), _mm_mul_pd(k10, b)), _mm_mul_pd(k01, c)),
                                     _mm_mul_pd(k11, d));
        return _mm_cvttpd_epi32(_mm_add_pd(t, nudge));
    };
    const __m128i ints = _mm_unpacklo_epi64(sum(a_lo, b_lo, c_lo, d_lo), sum(a_hi, b_hi, c_hi, d_hi));
    const __m128i words = _mm_min_epi16(_mm_packs_epi32(ints, zero), _mm_set1_epi16(255));
    const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
    std::memcpy(out, &packed, 4);
#else
    for (int ch = 0; ch < 4; ++ch) {
        const double sum = w00 * p00[ch] + w10 * p10[ch] + w01 * p01[ch] + w11 * p11[ch];
        out[ch] = static_cast<std::uint8_t>(std::min(255.0, std::floor(sum + 1e-9)));
    }
#endif
}

// A 32-bpp bottom-up section holding a copy of the DC's pixels under a rectangle.
class ReadBack {
public:
    ReadBack(win::HDC dc, int x, int y, int w, int h) : dc_(dc), x_(x), y_(y), w_(w), h_(h) {
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = win::BI_RGB;
        void* bits = nullptr;
        memory_dc_ = win::CreateCompatibleDC(win::HDC{});
        if (!memory_dc_) return;
        section_ = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section_ || !bits) return;
        bits_ = static_cast<std::uint8_t*>(bits);
        previous_ = win::SelectObject(memory_dc_, section_);
        win::BitBlt(memory_dc_, 0, 0, w, h, dc, x, y, win::SRCCOPY);
    }
    ~ReadBack() {
        if (previous_) win::SelectObject(memory_dc_, previous_);
        if (section_) win::DeleteObject(section_);
        if (memory_dc_) win::DeleteDC(memory_dc_);
    }
    bool ok() const { return bits_ != nullptr; }
    // Device line y (from the rectangle's top) in the section.
    std::uint8_t* line(int y) { return bits_ + static_cast<std::size_t>(h_ - 1 - y) * w_ * 4; }
    void write_back() { win::BitBlt(dc_, x_, y_, w_, h_, memory_dc_, 0, 0, win::SRCCOPY); }

private:
    win::HDC dc_;
    int x_, y_, w_, h_;
    win::HDC memory_dc_{};
    win::HBITMAP section_{};
    win::HGDIOBJ previous_{};
    std::uint8_t* bits_ = nullptr;
};

// The output positions [first, last) among [0, n) whose source position
// floor(i · scale + start) lies in [lo, hi); the positions grow with i.
std::pair<long long, long long> inside(double scale, int start, int lo, int hi, long long n) {
    const auto at = [&](long long i) { return std::floor(static_cast<double>(i) * scale + start); };
    const auto guess = [&](int edge) {
        return static_cast<long long>(std::clamp((edge - start) / scale, 0.0, static_cast<double>(n)));
    };
    long long first = guess(lo);
    while (first > 0 && at(first - 1) >= lo) --first;
    while (first < n && at(first) < lo) ++first;
    long long last = std::max(guess(hi), first);
    while (last > first && at(last - 1) >= hi) --last;
    while (last < n && at(last) < hi) ++last;
    return {first, last};
}

// An upright draw (the world transform at most a whole-pixel translation, positive sizes)
// whose colours stay as they are (opacity aside) onto a 24- or 32-bpp DC, composed straight
// into the DC's pixels, band by band of its clip, with no read-back. At 1:1 every device
// pixel takes the source pixel under it (bilinear sampling at whole positions is that pixel
// too), so the source lines go in as they lie, with the general way's bytes. Scaled, each
// device line is made once by the scaled rows (the image engine's resampler), sampled where
// the general way samples: the device pixel's top-left corner, from the top line as this
// bitmap is seen. False leaves the draw to the general way.
bool draw_upright(const GpGraphics& g, const GpImage& image, const SourceRect& r, int dst_x,
                  int dst_y, int dst_width, int dst_height, int src_x, int src_y, int src_width,
                  int src_height, const ColourStep& colour) {
    if (colour.active || image.flip_x || dst_width <= 0 || dst_height <= 0) return false;
    if (g.m11 != 1 || g.m22 != 1 || g.m12 != 0 || g.m21 != 0) return false;
    if (std::fabs(g.dx) > 1e9 || std::fabs(g.dy) > 1e9 || g.dx != std::floor(g.dx) || g.dy != std::floor(g.dy))
        return false;
    win::detail::DcObject* dc = win::detail::find_dc(g.dc);
    if (!dc) return false;
    const win::detail::PixelView& view = dc->view;
    if (!view.valid() || view.mono_ddb || (view.bpp != 24 && view.bpp != 32)) return false;

    const int bytes = view.bpp / 8;
    const win::POINT origin = dc->surface_origin;
    const auto alpha = static_cast<unsigned>(colour.alpha);
    const auto compose = [&](const std::uint8_t* s, int x, int y, int n) {
        std::uint8_t* d = view.row(y + origin.y) + static_cast<std::ptrdiff_t>(x + origin.x) * bytes;
        if (bytes == 4) over_line(s, d, n, alpha, Overflow::Saturate);
        else over_line_24(s, d, n, alpha, Overflow::Saturate);
    };
    const win::RECT box = dc->clip_region.box();
    const auto visible = [](long long left, long long top, long long right, long long bottom) {
        return win::RECT{static_cast<win::LONG>(left), static_cast<win::LONG>(top), static_cast<win::LONG>(right),
                         static_cast<win::LONG>(bottom)};
    };

    if (dst_width == src_width && dst_height == src_height) {
        // Device column of source column u is u + ox, device line of source line v is v + oy.
        const long long ox = static_cast<long long>(dst_x) + static_cast<long long>(g.dx) - src_x + dc->viewport_origin.x;
        const long long oy = static_cast<long long>(dst_y) + static_cast<long long>(g.dy) - src_y + dc->viewport_origin.y;
        const long long left = std::max<long long>(r.x0 + ox, box.left);
        const long long top = std::max<long long>(r.y0 + oy, box.top);
        const long long right = std::min<long long>(r.x1 + ox, box.right);
        const long long bottom = std::min<long long>(r.y1 + oy, box.bottom);
        if (left >= right || top >= bottom) return true;
        dc->clip_region.for_each_in(visible(left, top, right, bottom), [&](int y0, int y1, int x0, int x1) {
            const auto u = static_cast<std::ptrdiff_t>(x0 - ox);
            for (int y = y0; y < y1; ++y)
                compose(image.seen_row(static_cast<int>(y - oy)) + 4 * u, x0, y, x1 - x0);
        });
        return true;
    }

    // Output column i and line j (from the destination's corner) sit at device (ox + i, oy + j).
    const long long ox = static_cast<long long>(dst_x) + static_cast<long long>(g.dx) + dc->viewport_origin.x;
    const long long oy = static_cast<long long>(dst_y) + static_cast<long long>(g.dy) + dc->viewport_origin.y;
    const double sx = static_cast<double>(src_width) / dst_width, sy = static_cast<double>(src_height) / dst_height;
    auto [c0, c1] = inside(sx, src_x, r.x0, r.x1, dst_width);
    auto [j0, j1] = inside(sy, src_y, r.y0, r.y1, dst_height);
    c0 = std::max<long long>(c0, box.left - ox);
    c1 = std::min<long long>(c1, box.right - ox);
    j0 = std::max<long long>(j0, box.top - oy);
    j1 = std::min<long long>(j1, box.bottom - oy);
    if (c0 >= c1 || j0 >= j1) return true;

    struct Band {
        int y0, y1, x0, x1;
    };
    std::vector<Band> bands;
    dc->clip_region.for_each_in(visible(ox + c0, oy + j0, ox + c1, oy + j1),
                                [&](int y0, int y1, int x0, int x1) { bands.push_back(Band{y0, y1, x0, x1}); });
    const ScaleGeometry geometry{.src = image.seen_row(0),
                                 .src_stride = image.flip_y ? -static_cast<std::ptrdiff_t>(image.stride) : image.stride,
                                 .src_rows = image.height,
                                 .src_width = image.width,
                                 .width = static_cast<std::int32_t>(c1 - c0),
                                 .height = static_cast<std::int32_t>(j1),
                                 .column_offset = c0,
                                 .xr = sx,
                                 .yr = sy,
                                 .src_x = src_x,
                                 .bottom = src_y,
                                 .src_width_used = src_width,
                                 .src_height_used = src_height};
    ScaledRows rows(geometry, g.mode != InterpolationModeNearestNeighbor);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(c1 - c0) * 4);
    for (long long j = j0; j < j1; ++j) {
        const auto y = static_cast<int>(oy + j);
        bool made = false;
        for (const Band& b : bands) {
            if (y < b.y0 || y >= b.y1) continue;
            if (!made) rows.row(static_cast<std::int32_t>(j), line.data());
            made = true;
            compose(line.data() + 4 * (b.x0 - ox - c0), b.x0, y, b.x1 - b.x0);
        }
    }
    return true;
}

}  // namespace

Status GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, int dst_x, int dst_y,
                              int dst_width, int dst_height, int src_x, int src_y, int src_width,
                              int src_height, Unit src_unit, const GpImageAttributes* attributes,
                              void* /*callback*/, void* /*callback_data*/) {
    if (!graphics || !image) return InvalidParameter;
    if (!session_open()) return GdiplusNotInitialized;
    if (src_unit != UnitPixel) return NotImplemented;
    if (src_width <= 0 || src_height <= 0) return InvalidParameter;
    if (dst_width == 0 || dst_height == 0) return Ok;

    // The part of the source rectangle that lies in the picture.
    const SourceRect r{std::max(src_x, 0), std::max(src_y, 0),
                       static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(src_x) + src_width, image->width)),
                       static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(src_y) + src_height, image->height))};
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return Ok;

    const GpGraphics& g = *graphics;
    const ColourStep colour = colour_step(attributes);
    if (draw_upright(g, *image, r, dst_x, dst_y, dst_width, dst_height, src_x, src_y, src_width,
                     src_height, colour))
        return Ok;
    const double det = g.m11 * g.m22 - g.m12 * g.m21;
    if (std::fabs(det) < 1e-12) return Ok;

    // Device bounds of the destination rectangle.
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
        const double px = dst_x + ((corner & 1) ? static_cast<double>(dst_width) : 0.0);
        const double py = dst_y + ((corner & 2) ? static_cast<double>(dst_height) : 0.0);
        const double X = px * g.m11 + py * g.m21 + g.dx;
        const double Y = px * g.m12 + py * g.m22 + g.dy;
        min_x = std::min(min_x, X);
        min_y = std::min(min_y, Y);
        max_x = std::max(max_x, X);
        max_y = std::max(max_y, Y);
    }
    double bx0 = std::floor(min_x + 1e-9), by0 = std::floor(min_y + 1e-9);
    double bx1 = std::ceil(max_x - 1e-9), by1 = std::ceil(max_y - 1e-9);
    win::RECT clip{};
    if (win::GetClipBox(g.dc, &clip) != 0) {
        bx0 = std::max(bx0, static_cast<double>(clip.left));
        by0 = std::max(by0, static_cast<double>(clip.top));
        bx1 = std::min(bx1, static_cast<double>(clip.right));
        by1 = std::min(by1, static_cast<double>(clip.bottom));
    }
    if (bx1 <= bx0 || by1 <= by0) return Ok;
    if ((bx1 - bx0) * (by1 - by0) > 1.0e9) return OutOfMemory;
    const int x0 = static_cast<int>(bx0), y0 = static_cast<int>(by0);
    const int w = static_cast<int>(bx1 - bx0), h = static_cast<int>(by1 - by0);

    const bool nearest = g.mode == InterpolationModeNearestNeighbor;
    // Inverse of the world transform, then of the rectangle mapping.
    const double i11 = g.m22 / det, i12 = -g.m12 / det, i21 = -g.m21 / det, i22 = g.m11 / det;
    const double sx_scale = static_cast<double>(src_width) / dst_width;
    const double sy_scale = static_cast<double>(src_height) / dst_height;
    const auto to_source = [&](double X, double Y, double& u, double& v) {
        const double qx = X - g.dx, qy = Y - g.dy;
        const double px = qx * i11 + qy * i21;
        const double py = qx * i12 + qy * i22;
        u = src_x + (px - dst_x) * sx_scale;
        v = src_y + (py - dst_y) * sy_scale;
    };
    bool axis_aligned = g.m12 == 0 && g.m21 == 0;
    if (axis_aligned) {
        double ua, va, ub, vb, uc, vc;
        to_source(0, 0, ua, va);
        to_source(1, 0, ub, vb);
        to_source(0, 1, uc, vc);
        // Mirrored on an axis: sampled at pixel centres like a turned draw.
        if (ub < ua || vc < va) axis_aligned = false;
    }

    if (axis_aligned) {
        ReadBack target(g.dc, x0, y0, w, h);
        if (!target.ok()) return OutOfMemory;
        std::uint8_t pixel[4];
        // A column table, computed once; per line only the source line.
        std::vector<double> columns(static_cast<std::size_t>(w));
        double v_unused = 0;
        for (int i = 0; i < w; ++i) to_source(x0 + i, y0, columns[static_cast<std::size_t>(i)], v_unused);
        for (int j = 0; j < h; ++j) {
            double u_unused = 0, v = 0;
            to_source(x0, y0 + j, u_unused, v);
            const double fv = std::floor(v);
            if (fv < r.y0 || fv >= r.y1) continue;
            const int sy = static_cast<int>(fv);
            std::uint8_t* d = target.line(j);
            for (int i = 0; i < w; ++i, d += 4) {
                const double u = columns[static_cast<std::size_t>(i)];
                const double fu = std::floor(u);
                if (fu < r.x0 || fu >= r.x1) continue;
                if (nearest) sample_nearest(*image, static_cast<int>(fu), sy, pixel);
                else sample_bilinear(*image, r, u, v, pixel);
                if (pixel[3] == 0) continue;
                if (colour.active) apply_colour(colour, pixel);
                compose(d, pixel, colour.alpha);
            }
        }
        target.write_back();
        return Ok;
    }
    {
        // Turned: the source point moves by a fixed step along a device line; fixed point
        // with 32 fraction bits keeps it exact enough over any line a DC can hold.
        constexpr double one = 4294967296.0;
        double du_dx = 0, dv_dx = 0;
        {
            double ua, va, ub, vb;
            to_source(0, 0, ua, va);
            to_source(1, 0, ub, vb);
            du_dx = ub - ua;
            dv_dx = vb - va;
        }
        const std::int64_t step_u = std::llround(du_dx * one);
        const std::int64_t step_v = std::llround(dv_dx * one);
        const std::int64_t lo_u = static_cast<std::int64_t>(r.x0) << 32, hi_u = static_cast<std::int64_t>(r.x1) << 32;
        const std::int64_t lo_v = static_cast<std::int64_t>(r.y0) << 32, hi_v = static_cast<std::int64_t>(r.y1) << 32;
        // Each device line j is sampled into a line of its own, clear where the source is not
        // under it, and composed in one go: a clear pixel leaves the destination alone, as
        // skipping it would. The pixels sampled are [first, last].
        std::vector<std::uint8_t> line(static_cast<std::size_t>(w) * 4);
        const auto sample_line = [&](int j, int& first, int& last) {
            double u = 0, v = 0;
            to_source(x0 + 0.5, y0 + j + 0.5, u, v);
            std::int64_t U = std::llround(u * one);
            std::int64_t V = std::llround(v * one);
            first = last = -1;
            // Where the point is in the source rectangle along the line, widened by one on
            // each side for rounding; the exact test is made per pixel.
            double from = 0, to = w - 1;
            const auto narrow = [&](std::int64_t start, std::int64_t step, std::int64_t lo, std::int64_t hi) {
                if (step == 0) {
                    if (start < lo || start >= hi) to = -1;
                    return;
                }
                double a = static_cast<double>(lo - start) / static_cast<double>(step);
                double b = static_cast<double>(hi - start) / static_cast<double>(step);
                if (a > b) std::swap(a, b);
                from = std::max(from, std::floor(a) - 1);
                to = std::min(to, std::ceil(b) + 1);
            };
            narrow(U, step_u, lo_u, hi_u);
            narrow(V, step_v, lo_v, hi_v);
            if (from > to) return;
            const int i0 = static_cast<int>(from), i1 = static_cast<int>(to);
            U += step_u * i0;
            V += step_v * i0;
            for (int i = i0; i <= i1; ++i, U += step_u, V += step_v) {
                if (U < lo_u || U >= hi_u || V < lo_v || V >= hi_v) continue;
                std::uint8_t* p = line.data() + 4 * static_cast<std::size_t>(i);
                if (first < 0) {
                    first = i;
                } else if (last + 1 < i) {
                    std::memset(line.data() + 4 * static_cast<std::size_t>(last + 1), 0,
                                4 * static_cast<std::size_t>(i - last - 1));
                }
                last = i;
                if (nearest) {
                    sample_nearest(*image, static_cast<int>(U >> 32), static_cast<int>(V >> 32), p);
                } else {
                    const double cu = std::max(static_cast<double>(U) / one - 0.5, static_cast<double>(r.x0));
                    const double cv = std::max(static_cast<double>(V) / one - 0.5, static_cast<double>(r.y0));
                    sample_bilinear(*image, r, cu, cv, p);
                }
                if (colour.active && p[3] != 0) apply_colour(colour, p);
            }
        };
        const auto alpha = static_cast<unsigned>(colour.alpha);

        // Onto a 24- or 32-bpp DC the lines go straight into its pixels, band by band of its
        // clip: what reading the pixels back, composing there and writing them back through
        // the clip gives, without the two copies and the picture-sized section.
        win::detail::DcObject* dc = win::detail::find_dc(g.dc);
        if (dc && dc->view.valid() && !dc->view.mono_ddb && (dc->view.bpp == 24 || dc->view.bpp == 32)) {
            const win::detail::PixelView& view = dc->view;
            const int bytes = view.bpp / 8;
            const win::POINT origin = dc->surface_origin;
            // Line j, column i of the box lie at device (ox + i, oy + j).
            const long long ox = static_cast<long long>(x0) + dc->viewport_origin.x;
            const long long oy = static_cast<long long>(y0) + dc->viewport_origin.y;
            struct Band {
                int y0, y1, x0, x1;
            };
            std::vector<Band> bands;
            const win::RECT box{static_cast<win::LONG>(ox), static_cast<win::LONG>(oy), static_cast<win::LONG>(ox + w),
                                static_cast<win::LONG>(oy + h)};
            dc->clip_region.for_each_in(box, [&](int by0, int by1, int bx0, int bx1) { bands.push_back(Band{by0, by1, bx0, bx1}); });
            int top = INT_MAX, bottom = INT_MIN;
            for (const Band& b : bands) {
                top = std::min(top, b.y0);
                bottom = std::max(bottom, b.y1);
            }
            for (int y = top; y < bottom; ++y) {
                bool sampled = false;
                int first = -1, last = -1;
                for (const Band& b : bands) {
                    if (y < b.y0 || y >= b.y1) continue;
                    if (!sampled) sample_line(static_cast<int>(y - oy), first, last);
                    sampled = true;
                    if (first < 0) break;
                    const long long from = std::max<long long>(b.x0 - ox, first);
                    const long long to = std::min<long long>(b.x1 - ox, last + 1);
                    if (from >= to) continue;
                    std::uint8_t* d = view.row(y + origin.y) + (ox + from + origin.x) * bytes;
                    const std::uint8_t* s = line.data() + 4 * from;
                    const int n = static_cast<int>(to - from);
                    if (bytes == 4) over_line(s, d, n, alpha, Overflow::Saturate);
                    else over_line_24(s, d, n, alpha, Overflow::Saturate);
                }
            }
            return Ok;
        }

        ReadBack target(g.dc, x0, y0, w, h);
        if (!target.ok()) return OutOfMemory;
        for (int j = 0; j < h; ++j) {
            int first = -1, last = -1;
            sample_line(j, first, last);
            if (first < 0) continue;
            over_line(line.data() + 4 * static_cast<std::size_t>(first), target.line(j) + 4 * static_cast<std::size_t>(first),
                      last - first + 1, alpha, Overflow::Saturate);
        }
        target.write_back();
        return Ok;
    }
}

Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, int x, int y, int width, int height) {
    if (!image) return InvalidParameter;
    return GdipDrawImageRectRectI(graphics, image, x, y, width, height, 0, 0, image->width,
                                  image->height, UnitPixel, nullptr);
}

}  // namespace gdiplus
