// Geometry effects: resizing, trimming transparent borders, tiling over a DC, mirroring.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/cGDIPlus.h"

namespace pelisk {

// Scales, trims, mirrors and tiles by preparing the new pixels apart from the old ones and putting
// them in place at the end. Resize and the cropping in TrimImage fill a new image and swap it with
// this one; MirrorImage copies a finished block back over its pixels. TileImage leaves the stored
// pixels alone and composes an off-screen picture that is drawn once. Rows are stored bottom up,
// so row r from the top lies at height - 1 - r. Negative sizes ask for mirroring.
bool c32bppDIB::Resize(std::int32_t newWidth, std::int32_t newHeight) {
    if (!dib_) return false;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    // A mirrored size such as -8 for a width of 8 is not equal to the current one, so it passes on
    // and is drawn.
    if (newWidth == width_ && newHeight == height_) return true;
    const std::int32_t w = newWidth < 0 ? -newWidth : newWidth;
    const std::int32_t h = newHeight < 0 ? -newHeight : newHeight;

    auto target = vb::make_ref<c32bppDIB>();
    // The settings, type, alpha kind and tag are copied because this image takes over the target's
    // contents in the swap.
    target->gdiToken(gdi_token_);
    if (!target->InitializeDIB(w, h)) return false;
    target->isGDIplusEnabled(isGDIplusEnabled());
    target->HighQualityInterpolation(high_quality_);
    target->SetImageType(image_type_);
    target->Alpha(alpha_);
    target->SetOriginalBytes(original_bytes_);
    target->Tag(tag_);

    if (isGDIplusEnabled() && high_quality_) {
        const bool was_selected = static_cast<bool>(displaced_);
        // RenderDIB reads from this image while drawing into the target's DC, so both are selected
        // first; this one is released only if it was not selected before.
        LoadDIBinDC(true);
        const win::HDC dc = target->LoadDIBinDC(true);
        bridge()->RenderDIB(*this, dc, 0.0f, 100, 0, 0, newWidth, newHeight, 0, 0, width_, height_, true,
                            ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, gdi_token_, 0.0f);
        target->LoadDIBinDC(false);
        if (!was_selected) LoadDIBinDC(false);
    } else if (newWidth < 0 || newHeight < 0) {
        mirrored_resize_into(*target, newWidth, newHeight);
    } else if (isAlphaBlendFriendly() && !high_quality_) {
        isAlphaBlendFriendly(false);
        const win::HDC dc = target->LoadDIBinDC(true);
        Render(dc, 0, 0, newWidth, newHeight, 0, 0, 0, 0, 100, true, false, target.get(),
               ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
        target->LoadDIBinDC(false);
        // The flag was true on entry to this branch, so setting it back to true restores it.
        isAlphaBlendFriendly(true);
    } else {
        WorkBlock unused, none;
        std::int32_t dw = w, dh = h;
        float light = 0.0f;
        RenderScaled(unused, none, target.get(), 0, 0, 0, 0, 0, 0, dw, dh, light);
    }
    // The target keeps this image's tag; the swap leaves each object its own.
    SwapDIBs(target.get());
    return true;
}

// Finds the smallest rectangle that holds every pixel with non-zero alpha, trimming only the sides
// named in options: 1 left, 2 top, 4 right, 8 bottom, and 0 for all four. Without update only the
// rectangle is reported. A 10 by 10 image with one visible pixel at column 9, row 0 gives 9, 0, 1,
// 1.
bool c32bppDIB::TrimImage(bool update, std::int32_t options, std::int32_t& x, std::int32_t& y,
                          std::int32_t& width, std::int32_t& height) {
    if (!dib_ || options < 0) return false;
    if (options == 0) options = 15;
    const auto visible = [this](std::int32_t col, std::int32_t row) {
        return bits_[(static_cast<std::size_t>(height_ - 1 - row) * width_ + col) * 4 + 3] != 0;
    };
    const auto row_visible = [&](std::int32_t row) {
        for (std::int32_t c = 0; c < width_; ++c)
            if (visible(c, row)) return true;
        return false;
    };
    // When nothing is visible the rectangle is zeroed and the image left uncropped, even with
    // update set.
    const auto nothing = [&] {
        x = y = width = height = 0;
        return false;
    };
    std::int32_t top = 0, bottom = height_ - 1, left = 0, right = width_ - 1;
    // Top and bottom are settled first, so the column scans below look only at the remaining rows.
    if (options & 2) {
        while (top < height_ && !row_visible(top)) ++top;
        if (top == height_) return nothing();
    }
    if (options & 8) {
        bottom = height_ - 1;
        while (bottom >= top && !row_visible(bottom)) --bottom;
        if (bottom < top) return nothing();
    }
    if (options & 1) {
        left = width_;
        // Each row is searched only up to the best column so far, and the search ends once column
        // 0 is reached.
        for (std::int32_t r = top; r <= bottom && left > 0; ++r)
            for (std::int32_t c = 0; c < left; ++c)
                if (visible(c, r)) {
                    left = c;
                    break;
                }
        // No visible pixel was met, so the left side is not trimmed. If the right side is also
        // being trimmed, its scan finds nothing either and reports failure.
        if (left == width_) left = 0;
    }
    if (options & 4) {
        right = -1;
        for (std::int32_t r = top; r <= bottom; ++r)
            for (std::int32_t c = width_ - 1; c > right && c >= left; --c)
                if (visible(c, r)) {
                    right = c;
                    break;
                }
        if (right < left) return nothing();
    }
    x = left;
    y = top;
    width = right - left + 1;
    height = bottom - top + 1;
    if (!update || (width == width_ && height == height_)) return true;

    auto cropped = vb::make_ref<c32bppDIB>();
    cropped->gdiToken(gdi_token_);
    if (!cropped->InitializeDIB(width, height)) return false;
    cropped->Alpha(alpha_);
    cropped->SetImageType(image_type_);
    cropped->SetOriginalBytes(original_bytes_);
    cropped->Tag(tag_);
    for (std::int32_t j = 0; j < height; ++j) {
        // Both images are bottom up, so both rows are flipped. With height 10, top 3 and a cropped
        // height of 4, the first row goes from stored row 6 to stored row 3.
        const std::uint8_t* s = bits_ + (static_cast<std::size_t>(height_ - 1 - (top + j)) * width_ + left) * 4;
        std::uint8_t* d = cropped->BitsPointer() + static_cast<std::size_t>(height - 1 - j) * width * 4;
        std::memcpy(d, s, static_cast<std::size_t>(width) * 4);
    }
    SwapDIBs(cropped.get());
    // The reported rectangle now refers to the cropped image, so its origin moves to 0, 0.
    x = 0;
    y = 0;
    return true;
}

// Passes a negative width or height to PrepareMirror for each direction to be turned. The result
// is gathered in a block first, so the source is not overwritten while it is being read. With
// neither direction asked for, it returns false.
bool c32bppDIB::MirrorImage(bool horizontal, bool vertical) {
    if (!dib_ || (!horizontal && !vertical)) return false;
    std::int32_t sx = 0, sy = 0;
    std::int32_t dw = horizontal ? -width_ : width_;
    std::int32_t dh = vertical ? -height_ : height_;
    WorkBlock block;
    float light = 0.0f;
    PrepareMirror(sx, sy, width_, height_, dw, dh, block, nullptr, light);
    if (block.empty()) return false;
    std::memcpy(bits_, block.data.data(), static_cast<std::size_t>(width_) * height_ * 4);
    return true;
}

// Lays the first tiles into a work image of the destination's size, then doubles the filled part
// across and down. A tile size of 0 means the image's own size, and spacing signs are ignored.
bool c32bppDIB::TileImage(win::HDC destinationDC, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::int32_t tileWidth, std::int32_t tileHeight,
                          std::int32_t hSpacing, std::int32_t vSpacing, bool staggered, bool mirrorH,
                          bool mirrorV, std::int32_t opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                          float light) {
    if (!destinationDC || !dib_ || width <= 0 || height <= 0) return false;
    if (tileWidth == 0) tileWidth = width_;
    if (tileHeight == 0) tileHeight = height_;
    hSpacing = std::abs(hSpacing);
    vSpacing = std::abs(vSpacing);
    const std::int32_t tw = std::abs(tileWidth), th = std::abs(tileHeight);

    if (tw > width && th > height)
        return Render(destinationDC, x, y, width, height, 0, 0, 0, 0, opacity, true, true, nullptr, grayScale,
                      light, 0.0f, false);

    // Draws with HighQualityInterpolation off for a picture without alpha, on again after.
    const auto draw_into = [&](c32bppDIB& into, std::int32_t w, std::int32_t h) {
        const bool plain = alpha_ == ENUM_ALPHA_TYPE::Alpha_None;
        if (plain) high_quality_ = false;
        const win::HDC dc = into.LoadDIBinDC(true);
        Render(dc, 0, 0, w, h, 0, 0, 0, 0, 100, true, true, &into, grayScale, light, 0.0f, false);
        into.LoadDIBinDC(false);
        if (plain) high_quality_ = true;
    };

    vb::Ref<c32bppDIB> second;
    const bool mirrored = mirrorH || mirrorV;
    // The second tile is the mirrored partner. Staggering also needs it when the area is narrower
    // than a tile, because the work image then lacks the tile's right half.
    if (mirrored || (staggered && width < tw)) {
        second = vb::make_ref<c32bppDIB>();
        if (!second->InitializeDIB(tw, th)) return false;
        draw_into(*second, mirrorH ? -tw : tw, mirrorV ? -th : th);
    }
    auto work = vb::make_ref<c32bppDIB>();
    if (!work->InitializeDIB(width, height)) return false;
    draw_into(*work, tileWidth, tileHeight);

    std::uint8_t* bits = work->BitsPointer();
    const std::int32_t stride = width * 4;
    // Line l (from the top) of the work image.
    const auto line = [&](std::int32_t l) { return bits + static_cast<std::size_t>(height - 1 - l) * stride; };

    std::int32_t filled_w = tw + hSpacing;
    const std::int32_t band_h = th + vSpacing;
    const std::int32_t rows = std::min(th, height);
    // A mirrored layout repeats in pairs, so the partner must be placed before the doubling
    // starts; otherwise only the first tile would repeat.
    if (mirrored && second && filled_w < width) {
        const std::int32_t cols = std::min(tw, width - filled_w);
        for (std::int32_t l = 0; l < rows; ++l)
            std::memcpy(line(l) + 4 * filled_w,
                        second->BitsPointer() + static_cast<std::size_t>(th - 1 - l) * tw * 4,
                        static_cast<std::size_t>(cols) * 4);
        filled_w += cols + hSpacing;
    }
    const std::int32_t half = tw / 2;
    // A staggered second band opens with the right half of a tile: for a tile 8 wide, columns 4 to
    // 7 go to columns 0 to 3.
    if (staggered && band_h < height) {
        const std::int32_t second_rows = std::min(th, height - band_h);
        const std::int32_t cols = std::min(half, width);
        for (std::int32_t l = 0; l < second_rows; ++l) {
            const std::uint8_t* src_row = second ? second->BitsPointer() + static_cast<std::size_t>(th - 1 - l) * tw * 4
                                                 : line(l);
            std::memcpy(line(band_h + l), src_row + 4 * static_cast<std::size_t>(tw - cols), static_cast<std::size_t>(cols) * 4);
        }
    }
    const std::int32_t band_rows = std::min(band_h, height);
    // Copies what is already filled, at most doubling it each time. Width 100 with tiles of 30 and
    // no spacing grows 30, 60, 100, the last copy being cut to 40 columns.
    while (filled_w < width) {
        const std::int32_t cols = std::min(width - filled_w, filled_w);
        for (std::int32_t l = 0; l < band_rows; ++l)
            std::memmove(line(l) + 4 * filled_w, line(l), static_cast<std::size_t>(cols) * 4);
        filled_w += cols;
    }
    std::int32_t filled_h = band_rows;
    // The rest of the staggered band is the finished first band shifted right by half a tile plus
    // the spacing, so the first band must be full width by now. Both bands then form the unit
    // repeated downwards.
    if (staggered && band_h < height) {
        const std::int32_t second_rows = std::min(band_h, height - band_h);
        const std::int32_t start = half + hSpacing;
        const std::int32_t cols = std::max(0, std::min(width - half, width - start));
        for (std::int32_t l = 0; l < second_rows; ++l)
            if (cols > 0) std::memmove(line(band_h + l) + 4 * start, line(l), static_cast<std::size_t>(cols) * 4);
        filled_h = band_h + second_rows;
    }
    while (filled_h < height) {
        const std::int32_t count = std::min(height - filled_h, filled_h);
        for (std::int32_t l = 0; l < count; ++l) std::memcpy(line(filled_h + l), line(l), static_cast<std::size_t>(stride));
        filled_h += count;
    }
    // Grey and light were applied while drawing the tiles, so they are neutral here; opacity was
    // held at 100 there and is applied once now.
    return work->Render(destinationDC, x, y, width, height, 0, 0, 0, 0, opacity, true, true, nullptr,
                        ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
}

}  // namespace pelisk
