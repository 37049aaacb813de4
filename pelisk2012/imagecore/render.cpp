// Render: the one drawing operation of the image, and the two pixel steps that the software
// ways share (light adjustment and mirroring).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "pelisk2012/imagecore/render_lines.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace pelisk {

namespace {

std::int32_t half_of_abs(std::int32_t v) {
    // |v| ÷ 2 truncated; |INT_MIN| does not fit, as in the original arithmetic.
    if (v == std::numeric_limits<std::int32_t>::min()) vb::raise(vb::ErrorNumber::Overflow);
    return (v < 0 ? -v : v) / 2;
}

std::int32_t negate(std::int32_t v) {
    return vb::checked_sub(0, v);
}

// Work memory that a software way cannot get ends the draw with the runtime's "out of
// memory" error, as every other allocation failure does.
template <typename Draw>
bool memory_failure_as_error(Draw draw) {
    try {
        return draw();
    } catch (const std::bad_alloc&) {
        vb::raise(vb::ErrorNumber::OutOfMemory);
    }
}

}  // namespace

bool c32bppDIB::Render(win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                       std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                       std::int32_t Opacity, bool /*Blend*/, bool SetHalfTone,
                       c32bppDIB* destHostDIB, ENUM_GRAY_SCALE_FORMULAS grayScale,
                       float LightAdjustment, float Angle, bool CenterOnDestXY) {
    if (Opacity < 1) return static_cast<bool>(dib_);
    if (!dib_) return false;
    if (!destinationDC && !destHostDIB) return false;

    if (destWidth == 0) destWidth = width_;
    if (destHeight == 0) destHeight = height_;
    if (SrcX < 0) SrcX = 0;
    if (SrcY < 0) SrcY = 0;
    if (SrcWidth == 0) {
        SrcWidth = width_;
    } else if (SrcWidth < 0) {
        SrcWidth = negate(SrcWidth);
        destWidth = negate(destWidth);
    }
    if (SrcHeight == 0) {
        SrcHeight = height_;
    } else if (SrcHeight < 0) {
        SrcHeight = negate(SrcHeight);
        destHeight = negate(destHeight);
    }
    if (vb::checked_add(SrcX, SrcWidth) > width_) SrcWidth = width_ - SrcX;
    if (vb::checked_add(SrcY, SrcHeight) > height_) SrcHeight = height_ - SrcY;

    bool rotated = false;
    if (std::trunc(Angle) != Angle) {
        rotated = true;
    } else {
        rotated = vb::to_int32(Angle) % 360 != 0;
    }

    std::int32_t opacity = Opacity % 100;
    if (opacity == 0) opacity = 100;
    if (LightAdjustment > 100.0f || LightAdjustment < -100.0f) LightAdjustment = 0.0f;

    // A source rectangle that starts beyond the picture leaves nothing to draw.
    if (SrcWidth <= 0 || SrcHeight <= 0) return false;

    if (CenterOnDestXY) {
        destX = vb::checked_sub(destX, half_of_abs(destWidth));
        destY = vb::checked_sub(destY, half_of_abs(destHeight));
    }

    if (rotated) {
        if (destHostDIB) destinationDC = destHostDIB->LoadDIBinDC(true);
        const bool result = memory_failure_as_error([&] {
            return RenderRotated(destinationDC, Angle, destX, destY, destWidth, destHeight, SrcX, SrcY,
                                 SrcWidth, SrcHeight, opacity, destHostDIB, grayScale, LightAdjustment);
        });
        if (destHostDIB) destHostDIB->LoadDIBinDC(false);
        return result;
    }

    const bool mirrored = destWidth < 0 || destHeight < 0;
    const bool scaled = std::abs(static_cast<std::int64_t>(destWidth)) != SrcWidth ||
                        std::abs(static_cast<std::int64_t>(destHeight)) != SrcHeight;
    bool alpha_blend_usable = false;
    if (!keep_gdiplus_ && !(isGDIplusEnabled() && gdi_token_ != 0)) {
        alpha_blend_usable = isAlphaBlendFriendly() && !mirrored &&
                             grayScale == ENUM_GRAY_SCALE_FORMULAS::GrayScale_None &&
                             LightAdjustment == 0.0f && (!scaled || !high_quality_);
    }

    if (isGDIplusEnabled() && !alpha_blend_usable) {
        vb::Ref<cGDIPlus> gdip = kept_bridge_;
        if (!gdip) {
            gdip = vb::make_ref<cGDIPlus>();
            if (keep_gdiplus_) kept_bridge_ = gdip;
        }
        if (destHostDIB) destinationDC = destHostDIB->LoadDIBinDC(true);
        const bool result = gdip->RenderDIB(*this, destinationDC, 0.0f, opacity, destX, destY, destWidth,
                                            destHeight, SrcX, SrcY, SrcWidth, SrcHeight, high_quality_,
                                            grayScale, gdi_token_, LightAdjustment);
        if (destHostDIB) destHostDIB->LoadDIBinDC(false);
        return result;
    }
    if (alpha_blend_usable)
        return render_alpha_blend(destinationDC, destX, destY, destWidth, destHeight, SrcX, SrcY,
                                  SrcWidth, SrcHeight, opacity, SetHalfTone, destHostDIB);
    return memory_failure_as_error([&] {
        return render_software(destinationDC, destX, destY, destWidth, destHeight, SrcX, SrcY, SrcWidth,
                               SrcHeight, opacity, destHostDIB, grayScale, LightAdjustment);
    });
}

bool c32bppDIB::render_alpha_blend(win::HDC destinationDC, std::int32_t destX,
                                   std::int32_t destY, std::int32_t destWidth,
                                   std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY,
                                   std::int32_t SrcWidth, std::int32_t SrcHeight,
                                   std::int32_t opacity, bool SetHalfTone,
                                   c32bppDIB* destHostDIB) {
    // The picture must sit in a memory DC: the own one, or one made for this call.
    win::HDC source_dc = own_dc_;
    bool made_dc = false;
    win::HGDIOBJ previous{};
    bool selected_here = false;
    if (!source_dc) {
        source_dc = win::CreateCompatibleDC(win::HDC{});
        made_dc = true;
        previous = win::SelectObject(source_dc, dib_);
        selected_here = true;
    } else if (!displaced_) {
        previous = win::SelectObject(source_dc, dib_);
        selected_here = true;
    }

    if (destHostDIB) destinationDC = destHostDIB->LoadDIBinDC(true);

    int previous_mode = 0;
    const bool set_mode = SetHalfTone && (flags_ & ability_nt);
    if (set_mode) previous_mode = win::SetStretchBltMode(destinationDC, win::HALFTONE);

    win::BLENDFUNCTION blend;
    blend.BlendOp = win::AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = static_cast<win::BYTE>(opacity * 255 / 100);
    blend.AlphaFormat = alpha_ > ENUM_ALPHA_TYPE::Alpha_None ? win::AC_SRC_ALPHA : 0;
    const bool result = win::AlphaBlend(destinationDC, destX, destY, destWidth, destHeight,
                                        source_dc, SrcX, SrcY, SrcWidth, SrcHeight, blend) != 0;

    if (set_mode) win::SetStretchBltMode(destinationDC, previous_mode);
    if (destHostDIB) destHostDIB->LoadDIBinDC(false);
    if (selected_here) win::SelectObject(source_dc, previous);
    if (made_dc) win::DeleteDC(source_dc);
    return result;
}

bool c32bppDIB::render_software(win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                                std::int32_t destWidth, std::int32_t destHeight,
                                std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                                std::int32_t SrcHeight, std::int32_t opacity,
                                c32bppDIB* destHostDIB, ENUM_GRAY_SCALE_FORMULAS grayScale,
                                float LightAdjustment) {
    const std::int32_t alpha = opacity * 255 / 100;
    const bool scaled = std::abs(static_cast<std::int64_t>(destWidth)) != SrcWidth ||
                        std::abs(static_cast<std::int64_t>(destHeight)) != SrcHeight;
    WorkBlock mirrored;
    if (destWidth < 0 || destHeight < 0)
        PrepareMirror(SrcX, SrcY, SrcWidth, SrcHeight, destWidth, destHeight, mirrored, nullptr,
                      LightAdjustment);
    if (scaled && LightAdjustment == 0.0f) {
        // RenderScaled into a work block, then BlendToDC of the block, a line at a time: each
        // scaled line is blended as soon as it is made, so no picture-sized block is made.
        render_lines::ScaleGeometry g;
        if (!render_lines::scale_geometry(*this, mirrored, nullptr, SrcX, SrcY, SrcWidth, SrcHeight, destX,
                                          destY, destWidth, destHeight, g))
            return false;
        render_lines::ScaledRows rows(g, high_quality_);
        std::vector<std::uint8_t> line(static_cast<std::size_t>(g.width) * 4);
        return render_lines::blend_lines(destinationDC, destHostDIB, std::max(destX, 0), std::max(destY, 0),
                                         g.width, g.height, alpha, grayScale, [&](std::int32_t j) {
                                             rows.row(g.height - 1 - j, line.data());
                                             return static_cast<const std::uint8_t*>(line.data());
                                         });
    }
    if (scaled) {
        WorkBlock block;
        if (!RenderScaled(block, mirrored, nullptr, SrcX, SrcY, SrcWidth, SrcHeight, destX, destY,
                          destWidth, destHeight, LightAdjustment))
            return false;
        return BlendToDC(destinationDC, block, SrcX, SrcY, std::max(destX, 0), std::max(destY, 0),
                         destWidth, destHeight, alpha, destHostDIB, grayScale, LightAdjustment);
    }
    return BlendToDC(destinationDC, mirrored, SrcX, SrcY, destX, destY, destWidth, destHeight,
                     alpha, destHostDIB, grayScale, LightAdjustment);
}

void c32bppDIB::AdjustPixels(const c32bppDIB* source, float light, WorkBlock& block,
                             std::int32_t& X, std::int32_t& Y, std::int32_t& width,
                             std::int32_t& height) const {
    if (light == 0.0f) return;
    if (source && !source->handle()) return;

    const std::uint8_t* src_base = nullptr;
    std::int32_t src_rows = 0;
    std::int32_t src_stride = 0;
    std::int32_t src_width = 0;
    if (source) {
        if (width <= 0 || height <= 0) return;
        src_base = source->BitsPointer();
        src_rows = source->Height();
        src_stride = source->scanWidth();
        src_width = source->Width();
        block.make_2d(width * 4, height);
    } else {
        if (block.empty()) return;
        src_base = block.data.data();
        src_rows = block.rows;
        src_stride = block.row_bytes;
        src_width = block.pixel_width();
    }

    const float f = static_cast<float>(static_cast<double>(light) / 100.0 * 255.0);
    const std::int32_t dst_width = block.pixel_width();
    for (std::int32_t j = 0; j < height; ++j) {
        const std::int32_t src_row = src_rows - 1 - Y - j;
        const std::int32_t dst_row = block.rows - 1 - j;
        if (src_row < 0 || src_row >= src_rows || dst_row < 0) continue;
        const std::uint8_t* s = src_base + static_cast<std::size_t>(src_row) * src_stride;
        std::uint8_t* d = block.row(dst_row);
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int32_t sx = X + i;
            if (sx < 0 || sx >= src_width || i >= dst_width) continue;
            const std::uint8_t* sp = s + 4 * sx;
            std::uint8_t* dp = d + 4 * i;
            const int a = sp[3];
            if (a == 0) continue;
            const int delta =
                static_cast<int>(std::nearbyint(static_cast<double>(a) * static_cast<double>(f))) / 255;
            if (f > 0.0f) {
                for (int c = 0; c < 3; ++c) dp[c] = static_cast<std::uint8_t>(std::min(sp[c] + delta, a));
            } else {
                for (int c = 0; c < 3; ++c) dp[c] = static_cast<std::uint8_t>(std::max(sp[c] + delta, 0));
            }
            dp[3] = static_cast<std::uint8_t>(a);
        }
    }
    X = 0;
    Y = 0;
}

bool c32bppDIB::PrepareMirror(std::int32_t& SrcX, std::int32_t& SrcY, std::int32_t SrcWidth,
                              std::int32_t SrcHeight, std::int32_t& destWidth,
                              std::int32_t& destHeight, WorkBlock& block, c32bppDIB* target,
                              float& LightAdjustment) const {
    if (destWidth > 0 && destHeight > 0) return false;

    const bool copy = SrcWidth > 0 && SrcHeight > 0 && bits_;
    std::uint8_t* out = nullptr;
    std::int32_t out_width = 0;
    std::int32_t out_rows = 0;
    if (copy) {
        if (target) {
            out = target->BitsPointer();
            out_width = target->Width();
            out_rows = target->Height();
        } else {
            block.make_2d(SrcWidth * 4, SrcHeight);
            out = block.data.data();
            out_width = SrcWidth;
            out_rows = SrcHeight;
        }
    }
    if (copy && out) {
        const std::int32_t h = height_;
        const bool flip_y = destHeight < 0;
        const bool straight_columns = destHeight < 0 && destWidth > 0;
        // A top-to-bottom mirror reads its lines from the picture mirrored as a whole.
        for (std::int32_t j = 0; j < SrcHeight && j < out_rows; ++j) {
            const std::int32_t line = flip_y ? h - 1 - SrcY - j : SrcY + j;
            if (line < 0 || line >= h) continue;
            const std::uint8_t* s = bits_ + static_cast<std::size_t>(h - 1 - line) * width_ * 4;
            std::uint8_t* d = out + static_cast<std::size_t>(out_rows - 1 - j) * out_width * 4;
            if (straight_columns) {
                const std::int32_t count = std::min({SrcWidth, out_width, width_ - SrcX});
                if (count > 0 && SrcX >= 0) std::memcpy(d, s + 4 * SrcX, static_cast<std::size_t>(count) * 4);
            } else {
                for (std::int32_t i = 0; i < SrcWidth && i < out_width; ++i) {
                    const std::int32_t px = SrcX + SrcWidth - 1 - i;
                    if (px < 0 || px >= width_) continue;
                    std::memcpy(d + 4 * i, s + 4 * px, 4);
                }
            }
        }
    }

    SrcX = 0;
    SrcY = 0;
    destWidth = destWidth < 0 ? negate(destWidth) : destWidth;
    destHeight = destHeight < 0 ? negate(destHeight) : destHeight;
    if (LightAdjustment != 0.0f && !target) {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t w = SrcWidth;
        std::int32_t hh = SrcHeight;
        AdjustPixels(nullptr, LightAdjustment, block, x, y, w, hh);
        LightAdjustment = 0.0f;
    }
    return true;
}

}  // namespace pelisk
