// Pixel access from outside: single pixels, rectangles in a caller's layout, the alpha mask,
// a region from the alpha channel, and the size arithmetic that fits an image into a box.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/regions.h"
#include "platform/base/error.h"

namespace pelisk {

void c32bppDIB::ScaleImage(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t& outWidth,
                           std::int32_t& outHeight, ENUM_SCALE_OPTIONS option) const {
    if (!dib_) return;
    switch (option) {
    case ENUM_SCALE_OPTIONS::Scale_To_Size:
    case ENUM_SCALE_OPTIONS::Scale_Down_As_Needed: {
        float x_ratio = static_cast<float>(static_cast<double>(boxWidth) / width_);
        float y_ratio = static_cast<float>(static_cast<double>(boxHeight) / height_);
        if (option == ENUM_SCALE_OPTIONS::Scale_Down_As_Needed && x_ratio > 1.0f && y_ratio > 1.0f)
            x_ratio = y_ratio = 1.0f;
        const float ratio = x_ratio > y_ratio ? y_ratio : x_ratio;
        outWidth = static_cast<std::int32_t>(std::floor(static_cast<double>(ratio) * width_));
        outHeight = static_cast<std::int32_t>(std::floor(static_cast<double>(ratio) * height_));
        break;
    }
    case ENUM_SCALE_OPTIONS::Scale_Stretched:
        outWidth = boxWidth;
        outHeight = boxHeight;
        break;
    default:
        outWidth = width_;
        outHeight = height_;
        break;
    }
}

std::int32_t c32bppDIB::GetPixel(std::int32_t x, std::int32_t y, std::int32_t& alpha,
                                 bool returnPremultiplied) const {
    alpha = 0;
    if (!dib_ || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    const std::uint8_t* p = bits_ + (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
    const int a = p[3];
    alpha = a;
    int b = p[0], g = p[1], r = p[2];
    if (!returnPremultiplied && a != 0 && a != 255) {
        b = std::min(255, b * 255 / a);
        g = std::min(255, g * 255 / a);
        r = std::min(255, r * 255 / a);
    }
    return r + g * 256 + b * 65536;
}

std::int32_t c32bppDIB::SetPixel(std::int32_t x, std::int32_t y, std::int32_t color, std::int32_t alpha,
                                 bool colorIsPremultiplied) {
    if (!dib_ || alpha < 0 || alpha > 255 || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::size_t offset = (static_cast<std::size_t>(height_ - 1 - y) * width_ + x) * 4;
    std::uint8_t* p = bits_ + offset;
    if (alpha == 0) {
        std::memset(p, 0, 4);
    } else {
        int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
        if (!colorIsPremultiplied && alpha != 255) {
            r = r * alpha / 255;
            g = g * alpha / 255;
            b = b * alpha / 255;
        } else {
            // A component above its alpha cannot be premultiplied: it is scaled down.
            if (r > alpha) r = r * alpha / 255;
            if (g > alpha) g = g * alpha / 255;
            if (b > alpha) b = b * alpha / 255;
        }
        p[0] = static_cast<std::uint8_t>(b);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(r);
        p[3] = static_cast<std::uint8_t>(alpha);
    }
    if (alpha != 255) alpha_ = ENUM_ALPHA_TYPE::Alpha_Complex;
    return static_cast<std::int32_t>(offset) + 1;
}

bool c32bppDIB::SetDIBbits(const ByteBlock& bytes, bool isBGRformat, bool is32bit, bool padded,
                           bool isBottomUp, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height) {
    if (!dib_ || x < 0 || y < 0) return false;
    if (bytes.empty()) return false;
    if (width == 0) width = width_;
    if (height == 0) height = height_;
    if (static_cast<std::int64_t>(x) + width > width_) width = width_ - x;
    if (static_cast<std::int64_t>(y) + height > height_) height = height_ - y;
    const int pixel_bytes = is32bit ? 4 : 3;
    const std::int64_t row_bytes =
        is32bit ? static_cast<std::int64_t>(width) * 4
                : (padded ? ScanLineBytes(24, std::max(width, 0)) : static_cast<std::int64_t>(width) * 3);
    // The array must hold as many rows as the whole image, not only the rectangle.
    if (static_cast<std::int64_t>(bytes.data.size()) < row_bytes * height_) return false;
    const std::uint8_t* in = bytes.data.data();
    for (std::int32_t j = 0; j < height && width > 0; ++j) {
        const std::int32_t memory_row = height_ - 1 - y - j;
        const std::int32_t in_row = isBottomUp ? height - 1 - j : j;
        std::uint8_t* d = bits_ + static_cast<std::size_t>(memory_row) * width_ * 4 + 4 * static_cast<std::size_t>(x);
        const std::uint8_t* s = in + static_cast<std::size_t>(in_row) * static_cast<std::size_t>(row_bytes);
        for (std::int32_t i = 0; i < width; ++i, d += 4, s += pixel_bytes) {
            d[0] = isBGRformat ? s[0] : s[2];
            d[1] = s[1];
            d[2] = isBGRformat ? s[2] : s[0];
            if (is32bit) d[3] = s[3];
        }
    }
    ByteView view;
    OverlayDIBBits(view, this, true);
    ENUM_ALPHA_TYPE kind = ENUM_ALPHA_TYPE::Alpha_None;
    ENUM_IMAGE_FORMAT format = ENUM_IMAGE_FORMAT::Image_None;
    AnalyzeAlphaChannel(view, true, kind, format);
    OverlayDIBBits(view, this, false);
    alpha_ = kind;
    return true;
}

bool c32bppDIB::GetAlphaMask(ByteBlock& bytes, bool asArray2D, bool padded, bool asBottomUp,
                             std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const {
    if (!dib_ || x < 0 || y < 0) return false;
    if (width == 0) width = width_;
    if (height == 0) height = height_;
    if (static_cast<std::int64_t>(x) + width > width_) width = width_ - x;
    if (static_cast<std::int64_t>(y) + height > height_) height = height_ - y;
    if (width <= 0 || height <= 0) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    const std::int32_t row_bytes = padded ? ScanLineBytes(8, width) : width;
    if (asArray2D) bytes.make_2d(row_bytes, height);
    else bytes.make_1d(row_bytes * height);
    for (std::int32_t j = 0; j < height; ++j) {
        const std::uint8_t* s = bits_ + static_cast<std::size_t>(height_ - 1 - y - j) * width_ * 4 + 4 * static_cast<std::size_t>(x);
        std::uint8_t* d = bytes.data.data() + static_cast<std::size_t>(asBottomUp ? height - 1 - j : j) * row_bytes;
        for (std::int32_t i = 0; i < width; ++i) d[i] = s[4 * i + 3];
    }
    return true;
}

win::HRGN c32bppDIB::CreateRegion(ENUM_REGION_STYLES style, std::int32_t xOffset,
                                  std::int32_t yOffset) const {
    const auto s = static_cast<std::int32_t>(style);
    if (!dib_ || s < 0 || s > 2) return {};
    const win::HRGN region = RegionFromAlpha(*this, style);
    if (region && (xOffset != 0 || yOffset != 0)) win::OffsetRgn(region, xOffset, yOffset);
    return region;
}

}  // namespace pelisk
