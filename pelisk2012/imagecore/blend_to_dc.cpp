// BlendToDC: the software blend. Premultiplied source pixels are composed over a DC (read
// back into a section, blended there, written back) or into a host image's pixels,
// with a global opacity and an optional grey scale.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "pelisk2012/imagecore/render_lines.h"
#include "platform/gdiplus/over_line.h"

namespace pelisk {

namespace {

struct GreyWeights {
    double red = 0, green = 0, blue = 0;
};

inline unsigned grey_of(const std::uint8_t* s, const GreyWeights& w) {
    return static_cast<unsigned>(
        std::nearbyint(s[0] * w.blue + s[1] * w.green + s[2] * w.red));
}

// A channel result above 255 (only possible with pixels that are not premultiplied) leaves
// that one byte as it was.
inline void put(std::uint8_t& d, unsigned v) {
    if (v <= 255) d = static_cast<std::uint8_t>(v);
}

// One grey line: the grey level takes the place of the source's colours. Stride 3 for a
// 24-bpp section, 4 (alpha written too) for a host image or a 32-bpp section.
template <int Stride, bool Opaque>
void grey_line(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, unsigned alpha,
               const GreyWeights& weights) {
    constexpr bool four = Stride == 4;
    for (std::int32_t i = 0; i < count; ++i, s += 4, d += Stride) {
        const unsigned a = s[3];
        if (a == 0) continue;
        if constexpr (Opaque) {
            if (a == 255) {
                const auto g = static_cast<std::uint8_t>(std::min(255u, grey_of(s, weights)));
                d[0] = g;
                d[1] = g;
                d[2] = g;
                if constexpr (four) d[3] = 255;
                continue;
            }
            const unsigned k = 255 - a;
            const unsigned g = grey_of(s, weights);
            put(d[0], k * d[0] / 255 + g);
            put(d[1], k * d[1] / 255 + g);
            put(d[2], k * d[2] / 255 + g);
            if constexpr (four) put(d[3], k * d[3] / 255 + a);
        } else {
            const unsigned k = 255 - a * alpha / 255;
            const unsigned g = grey_of(s, weights);
            put(d[0], (k * d[0] + g * alpha) / 255);
            put(d[1], (k * d[1] + g * alpha) / 255);
            put(d[2], (k * d[2] + g * alpha) / 255);
            if constexpr (four) put(d[3], (k * d[3] + a * alpha) / 255);
        }
    }
}

// One line of the blend; colours kept go through the shared compositing line, whose rule
// for a result above 255 is this blend's: that byte keeps its value.
template <int Stride>
void blend_line(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, unsigned alpha,
                bool grey, const GreyWeights& weights) {
    if (!grey) {
        if constexpr (Stride == 3) gdiplus::over_line_24(s, d, count, alpha, gdiplus::Overflow::Keep);
        else gdiplus::over_line(s, d, count, alpha, gdiplus::Overflow::Keep);
    } else if (alpha >= 255) {
        grey_line<Stride, true>(s, d, count, 255, weights);
    } else {
        grey_line<Stride, false>(s, d, count, alpha, weights);
    }
}

// The depth of the section the DC is read back into. The 24 bits the blend works in lose a
// 32-bpp pixel's fourth byte on the way back and forth, so a 32-bpp section whose fourth
// bytes are cleared before the write-back leaves every DC exactly as a 24-bpp one does;
// it is taken where the DC's own pixels have 32 bits (bitmaps of 32 bits, and the window
// and screen DCs, which have no bitmap), so that neither copy converts.
int section_depth(win::HDC dc) {
    const win::HGDIOBJ bitmap = win::GetCurrentObject(dc, win::OBJ_BITMAP);
    if (!bitmap) return 32;
    win::BITMAP bm{};
    if (win::GetObject(bitmap, sizeof bm, &bm) == 0) return 24;
    return bm.bmBitsPixel == 32 ? 32 : 24;
}

}  // namespace

bool c32bppDIB::BlendToDC(win::HDC destinationDC, WorkBlock& block, std::int32_t srcX,
                          std::int32_t srcY, std::int32_t destX, std::int32_t destY,
                          std::int32_t width, std::int32_t height, std::int32_t alpha,
                          c32bppDIB* hostDIB, ENUM_GRAY_SCALE_FORMULAS grayScale,
                          float LightAdjustment) const {
    // 1. The source, clipped at the left and top edges.
    const std::uint8_t* src = nullptr;
    std::int32_t src_stride = 0;
    std::int32_t src_pixels = 0;  // pixels a source row
    std::int32_t first_col = 0;
    std::int32_t top_row = 0;
    if (block.empty() && LightAdjustment == 0.0f) {
        if (!bits_) return false;
        if (destX < 0) {
            srcX -= destX;
            width += destX;
            destX = 0;
        }
        if (destY < 0) {
            srcY -= destY;
            height += destY;
            destY = 0;
        }
        src = bits_;
        src_stride = width_ * 4;
        src_pixels = width_;
        first_col = srcX;
        top_row = height_ - 1 - srcY;
    } else if (block.empty()) {
        // A light-adjusted copy of the source rectangle; what falls left of or above the
        // destination's origin is dropped by the DC or skipped in the host.
        AdjustPixels(this, LightAdjustment, block, srcX, srcY, width, height);
        if (block.empty()) return false;
        src = block.data.data();
        src_stride = block.row_bytes;
        src_pixels = block.pixel_width();
        first_col = 0;
        top_row = block.rows - 1;
    } else {
        src = block.data.data();
        src_stride = block.row_bytes;
        src_pixels = block.pixel_width();
        top_row = block.rows - 1;
        if (destX < 0) {
            first_col = -destX;
            width += destX;
            destX = 0;
        }
        if (destY < 0) {
            top_row = block.rows + destY - 1;
            height += destY;
            destY = 0;
        }
    }

    // Never read outside the source.
    if (first_col < 0 || top_row >= (block.empty() ? height_ : block.rows)) return false;
    width = std::min(width, src_pixels - first_col);
    height = std::min(height, top_row + 1);

    const bool drawn = render_lines::blend_lines(
        destinationDC, hostDIB, destX, destY, width, height, alpha, grayScale, [&](std::int32_t j) {
            return src + static_cast<std::size_t>(top_row - j) * src_stride + 4 * static_cast<std::size_t>(first_col);
        });
    // 6. The work block is consumed once the blend has run.
    if (drawn) block.release();
    return drawn;
}

namespace render_lines {

bool blend_lines(win::HDC destinationDC, c32bppDIB* hostDIB, std::int32_t destX, std::int32_t destY,
                 std::int32_t width, std::int32_t height, std::int32_t alpha,
                 ENUM_GRAY_SCALE_FORMULAS grayScale, const LineSource& line) {
    // 2. A host image holds at most its own size.
    if (hostDIB) {
        width = std::min(width, hostDIB->Width());
        height = std::min(height, hostDIB->Height());
    }
    // 3.
    if (width < 1 || height < 1) return false;

    GreyWeights weights;
    const bool grey = grayScale != ENUM_GRAY_SCALE_FORMULAS::GrayScale_None;
    if (grey) {
        float r = 0, g = 0, b = 0;
        GrayScaleWeights(grayScale, r, g, b);
        weights = {r, g, b};
    }
    const auto opacity = static_cast<unsigned>(std::clamp(alpha, 0, 255));

    if (hostDIB) {
        // 4-5. Into the host's own pixels; lines and columns outside it are skipped.
        std::uint8_t* host_bits = hostDIB->BitsPointer();
        const std::int32_t host_w = hostDIB->Width();
        const std::int32_t host_h = hostDIB->Height();
        if (!host_bits) return false;
        const std::int64_t col_from = std::max<std::int64_t>(0, -static_cast<std::int64_t>(destX));
        const std::int64_t col_to = std::min<std::int64_t>(width, static_cast<std::int64_t>(host_w) - destX);
        for (std::int32_t j = 0; j < height; ++j) {
            const std::int64_t host_line = static_cast<std::int64_t>(destY) + j;
            if (host_line < 0 || host_line >= host_h || col_from >= col_to) continue;
            const std::uint8_t* s = line(j) + 4 * static_cast<std::size_t>(col_from);
            std::uint8_t* d = host_bits + static_cast<std::size_t>(host_h - 1 - host_line) * host_w * 4 +
                              4 * static_cast<std::size_t>(destX + col_from);
            blend_line<4>(s, d, static_cast<std::int32_t>(col_to - col_from), opacity, grey, weights);
        }
        return true;
    }

    // 4. Read the DC back into a section (24 bits, or 32 where the DC has them).
    const win::HDC memory_dc = win::CreateCompatibleDC(win::HDC{});
    if (!memory_dc) return false;
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    const int depth = section_depth(destinationDC);
    info.bmiHeader.biBitCount = static_cast<win::WORD>(depth);
    info.bmiHeader.biCompression = win::BI_RGB;
    void* section_bits = nullptr;
    const win::HBITMAP section =
        win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &section_bits, nullptr, 0);
    if (!section || !section_bits) {
        if (section) win::DeleteObject(section);
        win::DeleteDC(memory_dc);
        return false;
    }
    const win::HGDIOBJ previous = win::SelectObject(memory_dc, section);
    win::BitBlt(memory_dc, 0, 0, width, height, destinationDC, destX, destY, win::SRCCOPY);
    win::SelectObject(memory_dc, previous);
    win::DeleteDC(memory_dc);

    // 5. Blend, line by line from the top.
    const std::int32_t dst_stride = ScanLineBytes(depth, width);
    auto* dst = static_cast<std::uint8_t*>(section_bits);
    for (std::int32_t j = 0; j < height; ++j) {
        const std::uint8_t* s = line(j);
        std::uint8_t* d = dst + static_cast<std::size_t>(height - 1 - j) * dst_stride;
        if (depth == 24) {
            blend_line<3>(s, d, width, opacity, grey, weights);
        } else {
            blend_line<4>(s, d, width, opacity, grey, weights);
            for (std::int32_t i = 0; i < width; ++i) {
                std::uint32_t v;
                std::memcpy(&v, d + 4 * i, 4);
                v &= 0x00FFFFFFu;
                std::memcpy(d + 4 * i, &v, 4);
            }
        }
    }

    // 6. Write back and clean up.
    win::SetDIBitsToDevice(destinationDC, destX, destY, static_cast<win::DWORD>(width),
                           static_cast<win::DWORD>(height), 0, 0, 0, static_cast<win::UINT>(height),
                           section_bits, &info, win::DIB_RGB_COLORS);
    win::DeleteObject(section);
    return true;
}

}  // namespace render_lines

}  // namespace pelisk
