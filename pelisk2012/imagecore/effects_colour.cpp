// Colour, transparency and shadow effects, in place on the premultiplied pixels unless said
// otherwise.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

namespace {

// Recolours, keys out or fills an image's pixels in place, and builds a blurred shadow as a
// separate image. With no bitmap held, the methods fail without drawing. Pixels are blue, green,
// red, alpha bytes with premultiplied colour, so a channel should not exceed its pixel's alpha.
// Colours passed in carry red in the low byte, the reverse of pixel order, hence the shift by 16
// for blue. Where an effect changes the kind of transparency, alpha_ and image_type_ are updated
// along with the pixels.
inline std::uint32_t pixel_value(int b, int g, int r, int a) {
    return static_cast<std::uint32_t>(b) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(a) << 24;
}

}  // namespace

bool c32bppDIB::CreateCheckerBoard(std::int32_t squareSize, std::int32_t firstColor, std::int32_t secondColor) {
    if (!dib_) return false;
    if (squareSize < 1) squareSize = 1;
    // Remembers whether the bitmap was already selected into its DC, so a caller in the middle of
    // drawing still finds it selected afterwards.
    const bool was_selected = static_cast<bool>(displaced_);
    const win::HDC dc = LoadDIBinDC(true);
    const win::HBRUSH first = win::CreateSolidBrush(static_cast<win::COLORREF>(firstColor) & 0xFFFFFF);
    const win::HBRUSH second = win::CreateSolidBrush(static_cast<win::COLORREF>(secondColor) & 0xFFFFFF);
    bool row_starts_first = true;
    for (std::int32_t y = 0; y < height_; y += squareSize) {
        bool use_first = row_starts_first;
        for (std::int32_t x = 0; x < width_; x += squareSize) {
            // The right and bottom edges are cut to the image. Width 30 with squares of 12 gives
            // columns 0-12, 12-24 and 24-30.
            const win::RECT rc{x, y, std::min(x + squareSize, width_), std::min(y + squareSize, height_)};
            win::FillRect(dc, &rc, use_first ? first : second);
            use_first = !use_first;
        }
        // Each row of squares starts with the other colour, whatever the number of squares across.
        row_starts_first = !row_starts_first;
    }
    win::DeleteObject(first);
    win::DeleteObject(second);
    if (!was_selected) LoadDIBinDC(false);
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    // GDI's FillRect does not produce opaque alpha in a 32-bit bitmap, so each pixel's alpha is
    // set to 255 by hand once the brushes are done.
    for (std::size_t i = 0; i < n; ++i) bits_[i * 4 + 3] = 255;
    alpha_ = ENUM_ALPHA_TYPE::Alpha_None;
    image_type_ = ENUM_IMAGE_FORMAT::Image_Checker_Board;
    return true;
}

// Replaces the three channels with their weighted sum, rounded to the nearest whole number. Alpha
// is untouched, and the weights apply to the premultiplied values directly, with no division by
// alpha. Returns false for GrayScale_None.
bool c32bppDIB::MakeGrayScale(ENUM_GRAY_SCALE_FORMULAS formula) {
    if (!dib_ || formula == ENUM_GRAY_SCALE_FORMULAS::GrayScale_None) return false;
    float wr = 0, wg = 0, wb = 0;
    GrayScaleWeights(formula, wr, wg, wb);
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* p = bits_ + i * 4;
        if (p[3] == 0) continue;
        const double g = static_cast<double>(p[0]) * wb + static_cast<double>(p[1]) * wg +
                         static_cast<double>(p[2]) * wr;
        const double v = std::nearbyint(g);
        // A channel that would leave the byte keeps its value (never with premultiplied pixels).
        if (v < 0 || v > 255) continue;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// Inverts against the pixel's own alpha rather than 255, which keeps the result premultiplied: at
// alpha 128 a channel of 128 becomes 0 and one of 28 becomes 100. A channel above its alpha is
// left alone, as the subtraction would go below zero.
bool c32bppDIB::MakeImageInverse() {
    if (!dib_) return false;
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* p = bits_ + i * 4;
        const int a = p[3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c)
            if (p[c] <= a) p[c] = static_cast<std::uint8_t>(a - p[c]);
    }
    return true;
}

bool c32bppDIB::MakeTransparent(std::int32_t color, bool restore) {
    if (!dib_) return false;
    // The key has alpha 255 and whole pixels are compared, so only a fully opaque pixel of exactly
    // this colour matches.
    const std::uint32_t key = pixel_value((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, 255);
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    auto* px = reinterpret_cast<std::uint32_t*>(bits_);
    if (!restore) {
        bool changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (px[i] == key) {
                px[i] = 0;
                changed = true;
            }
        }
        // With no match, the alpha kind and image type stay as they were, and the call still
        // returns true.
        if (changed) {
            alpha_ = ENUM_ALPHA_TYPE::Alpha_Simple;
            if (image_type_ == ENUM_IMAGE_FORMAT::Image_Bitmap) image_type_ = ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB;
        }
        return true;
    }
    // Restoring cannot tell keyed pixels from those that were wholly zero beforehand; both become
    // the opaque key colour.
    for (std::size_t i = 0; i < n; ++i)
        if (px[i] == 0) px[i] = key;
    ByteView view;
    OverlayDIBBits(view, this, true);
    ENUM_ALPHA_TYPE kind = ENUM_ALPHA_TYPE::Alpha_None;
    ENUM_IMAGE_FORMAT format = ENUM_IMAGE_FORMAT::Image_None;
    // Filling the holes may have removed the last transparency, so the alpha kind is worked out
    // again from the pixels instead of being assumed.
    AnalyzeAlphaChannel(view, false, kind, format);
    OverlayDIBBits(view, this, false);
    alpha_ = kind;
    if (kind == ENUM_ALPHA_TYPE::Alpha_None && (image_type_ == ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB ||
                                                image_type_ == ENUM_IMAGE_FORMAT::Image_Bitmap_ARGB))
        image_type_ = ENUM_IMAGE_FORMAT::Image_Bitmap;
    return true;
}

bool c32bppDIB::MakeLighterDarker(float percent) {
    if (!dib_) return false;
    // An out-of-range percentage is not held to the limit but becomes 0, so 150 changes nothing
    // and returns false, just as 0 does.
    if (percent > 100.0f || percent < -100.0f) percent = 0.0f;
    if (percent == 0.0f) return false;
    WorkBlock block;
    std::int32_t x = 0, y = 0, w = width_, h = height_;
    AdjustPixels(this, percent, block, x, y, w, h);
    if (block.empty()) return false;
    // The adjusted pixels arrive in a separate block, which must hold the whole image in the same
    // row order as bits_ because it is copied back in one piece.
    std::memcpy(bits_, block.data.data(), static_cast<std::size_t>(height_) * width_ * 4);
    return true;
}

bool c32bppDIB::BlendToColor(std::int32_t color, std::int32_t percent) {
    if (!dib_) return false;
    // Zero or less counts as a successful blend that changes nothing.
    if (percent < 1) return true;
    if (percent > 100) percent = 100;
    std::int32_t table[256];
    // Both parts of the mix are kept scaled by 100 and divided only at the end. The divisor 25500
    // is 100 for the percentage times 255 for alpha. At 50 percent, an opaque channel of 10
    // blended towards 255 gives (500 + 12750) * 255 / 25500 = 132.
    for (int c = 0; c < 256; ++c) table[c] = c * (100 - percent);
    const std::int32_t target[3] = {((color >> 16) & 0xFF) * percent, ((color >> 8) & 0xFF) * percent,
                                    (color & 0xFF) * percent};
    const std::size_t n = static_cast<std::size_t>(width_) * height_;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* p = bits_ + i * 4;
        const std::int64_t a = p[3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::min<std::int64_t>(255, (table[p[c]] + target[c]) * a / 25500));
    }
    return true;
}

// Each shadow pixel's alpha is the mean source alpha over a square of 2 * depth + 1 pixels a side,
// and the colour is premultiplied by it. The result is 2 * depth larger both ways to hold the soft
// edge. At depth 0 the square is one pixel, giving a sharp silhouette. Returns an empty reference
// when there is no bitmap or the new one cannot be made.
vb::Ref<c32bppDIB> c32bppDIB::CreateDropShadow(std::int32_t depth, std::int32_t color) const {
    if (!dib_) return {};
    depth = std::clamp(depth, 0, 10);
    const std::int32_t s = 2 * depth;
    auto shadow = vb::make_ref<c32bppDIB>();
    if (!shadow->InitializeDIB(width_ + s, height_ + s)) return {};
    const std::int32_t sw = width_ + s, sh = height_ + s;
    const std::int32_t area = (s + 1) * (s + 1);
    const int cb = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cr = color & 0xFF;
    std::uint8_t* out = shadow->BitsPointer();
    // Running box filter: for each shadow row, a ring of s + 1 column sums over the rows of
    // the window, and their total.
    std::vector<std::int32_t> ring(static_cast<std::size_t>(s) + 1);
    const auto column_sum = [&](std::int32_t c, std::int32_t y) {
        std::int32_t sum = 0;
        if (c < 0 || c >= width_) return 0;
        // The rows are held to the picture, so the part of the window above or below it adds
        // nothing.
        for (std::int32_t r = std::max(0, y - s); r <= std::min(y, height_ - 1); ++r)
            sum += bits_[(static_cast<std::size_t>(r) * width_ + c) * 4 + 3];
        return sum;
    };
    for (std::int32_t y = 0; y < sh; ++y) {
        std::fill(ring.begin(), ring.end(), 0);
        std::int32_t total = 0;
        // Columns c − s … c, with the columns left of the picture counting 0.
        for (std::int32_t k = 0; k <= s; ++k) {
            const std::int32_t c = k - s;
            ring[static_cast<std::size_t>(k)] = column_sum(c, y);
            total += ring[static_cast<std::size_t>(k)];
        }
        std::size_t oldest = 0;
        for (std::int32_t c = 0; c < sw; ++c) {
            // Dividing by the full window area, even at the borders, makes the edge fade. At depth
            // 3 a corner window covers one opaque pixel, so its alpha is 255 / 49 = 5.
            const std::int32_t a = total / area;
            std::uint8_t* p = out + (static_cast<std::size_t>(y) * sw + c) * 4;
            if (a >= 255) {
                p[0] = static_cast<std::uint8_t>(cb);
                p[1] = static_cast<std::uint8_t>(cg);
                p[2] = static_cast<std::uint8_t>(cr);
                p[3] = 255;
            } else if (a > 0) {
                p[0] = static_cast<std::uint8_t>(cb * a / 255);
                p[1] = static_cast<std::uint8_t>(cg * a / 255);
                p[2] = static_cast<std::uint8_t>(cr * a / 255);
                p[3] = static_cast<std::uint8_t>(a);
            }
            // Slides the window one column right by swapping the oldest sum for the next. With s =
            // 2 the ring starts with columns -2, -1 and 0; after the first pixel, column 1 takes
            // the slot of column -2.
            total -= ring[oldest];
            const std::int32_t next = column_sum(c + 1, y);
            ring[oldest] = next;
            total += next;
            oldest = (oldest + 1) % ring.size();
        }
    }
    shadow->Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    shadow->SetImageType(ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB);
    return shadow;
}

// Builds the shadow afresh on each call and draws it at its own size, with its top left corner at
// x, y. The shadow is 2 * depth wider and taller than this image.
bool c32bppDIB::RenderDropShadow_JIT(win::HDC destinationDC, std::int32_t x, std::int32_t y,
                                     std::int32_t depth, std::int32_t color, std::int32_t opacity,
                                     float light, c32bppDIB* hostDIB) const {
    const vb::Ref<c32bppDIB> shadow = CreateDropShadow(depth, color);
    if (!shadow) return false;
    return shadow->Render(destinationDC, x, y, shadow->Width(), shadow->Height(), 0, 0, 0, 0, opacity, true,
                          true, hostDIB, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, light, 0.0f, false);
}

}  // namespace pelisk
