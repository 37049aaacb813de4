// cListImages: drawing list images and handing them out as icons.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/imaging/image_lists_internal.h"
#include "platform/base/numeric.h"

namespace pelisk {

using namespace image_list_detail;

// Draws list images to a device context, singly or as a row, and turns them into icon handles. The
// methods resolve an index through FindImage and call PrepareStrip when the strip has no pixels.
// Render draws from a copy of one cell in the reusable cell_, while RenderRange draws straight
// from the strip. Both icon methods end in BuildIcon, which writes an icon image in memory at a
// depth chosen from the pixels; ExtractIconEx first draws the cell, mirrored, rotated or shaded,
// into a DIB of its own.
bool cListImages::Render(const vb::Variant& Index, win::HDC destinationDC, std::int32_t destX,
                         std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
                         std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                         std::int32_t SrcHeight, std::int32_t Opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                         float LightAdjustment, float Angle, bool CenterOnDestXY) {
    if (count_ == 0) return false;
    const std::int32_t n = FindImage(Index);
    if (n == 0) {
        vb::raise(image_list_errors::invalid_key_or_index, text_invalid_key_or_index, "Images.Render");
    }
    if (!strip_->handle() && !PrepareStrip(0, 0, 0)) return false;
    if (!cell_ || !cell_->handle()) {
        if (!cell_) cell_ = vb::make_ref<c32bppDIB>();
        if (!cell_->InitializeDIB(width_, height_)) return false;
    }
    const std::int32_t W = width_, H = height_;
    if (destWidth == 0) destWidth = W;
    if (destHeight == 0) destHeight = H;
    // A negative source width means mirrored, and the sign is moved to the destination: SrcWidth
    // -16 with destWidth 32 becomes 16 and -32. Zero, or more than the cell, means the whole
    // width. Height follows the same rules.
    if (SrcWidth == 0 || SrcWidth > W) SrcWidth = W;
    else if (SrcWidth < 0) {
        destWidth = -destWidth;
        SrcWidth = -SrcWidth;
        if (SrcWidth > W) SrcWidth = W;
    }
    if (SrcHeight == 0 || SrcHeight > H) SrcHeight = H;
    else if (SrcHeight < 0) {
        destHeight = -destHeight;
        SrcHeight = -SrcHeight;
        if (SrcHeight > H) SrcHeight = H;
    }
    if (SrcX < 0) SrcX = 0;
    if (SrcY < 0) SrcY = 0;
    // In a 32-pixel cell, SrcX 20 with width 32 is cut to 12, while SrcX 32 leaves nothing and
    // ends the call.
    if (SrcX + SrcWidth > W) SrcWidth = W - SrcX;
    if (SrcY + SrcHeight > H) SrcHeight = H - SrcY;
    if (SrcWidth <= 0 || SrcHeight <= 0) return false;

    // Drawing from a copy of the one cell keeps a scaled or rotated draw from picking up its
    // neighbours' pixels. Rows of cell_ need no padding, as 32-bit pixels fill whole words.
    const std::size_t cell_bytes = static_cast<std::size_t>(W) * 4;
    const std::size_t scan = static_cast<std::size_t>(strip_->scanWidth());
    for (std::int32_t r = 0; r < H; ++r) {
        std::memcpy(cell_->BitsPointer() + r * cell_bytes,
                    strip_->BitsPointer() + r * scan + (n - 1) * cell_bytes, cell_bytes);
    }
    cell_->Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    return cell_->Render(destinationDC, destX, destY, destWidth, destHeight, SrcX, SrcY, SrcWidth, SrcHeight,
                         Opacity, true, true, nullptr, grayScale, LightAdjustment, Angle, CenterOnDestXY);
}

void cListImages::RenderRange(const vb::Variant& StartIndex, const vb::Variant& StopIndex,
                              win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                              std::int32_t imageWidth, std::int32_t imageHeight) {
    if (count_ == 0) return;
    // An unknown start draws nothing, while an unknown stop means the last image. Unlike Render, a
    // strip that cannot be prepared ends the call quietly.
    const std::int32_t s = FindImage(StartIndex);
    if (s == 0) return;
    std::int32_t e = FindImage(StopIndex);
    if (e == 0) e = count_;
    else if (e < s) return;
    try {
        if (!strip_->handle() && !PrepareStrip(0, 0, 0)) return;
    } catch (const vb::Error&) {
        return;
    }
    // The two ManageOwnDC calls form a pair around the loop. No return lies between them, and a
    // vb::Error from one image is caught inside, so the second call is still reached.
    const bool own_dc = !strip_->isGDIplusEnabled();
    if (own_dc) strip_->ManageOwnDC(true);
    const std::int32_t W = width_, H = height_;
    std::int32_t x = destX;
    for (std::int32_t i = s; i <= e; ++i, x += imageWidth) {
        try {
            // The width alone chooses: cells at least as wide as the slot are fitted to it, and
            // narrower ones keep their size and are centred, so 16 pixels in a slot of 24 start 4
            // pixels in.
            if (W >= imageWidth) {
                strip_->Render(destinationDC, x, destY, imageWidth, imageHeight, (i - 1) * W, 0, W, H, 100, true,
                               true, nullptr);
            } else {
                strip_->Render(destinationDC, x + (imageWidth - W) / 2, destY + (imageHeight - H) / 2, W, H,
                               (i - 1) * W, 0, W, H, 100, true, true, nullptr);
            }
        } catch (const vb::Error&) {
            // One image that does not draw does not stop the run.
        }
    }
    if (own_dc) strip_->ManageOwnDC(false);
}

win::HICON cListImages::ExtractIcon(const vb::Variant& Index, std::int32_t* Rtn_BitDepth) {
    if (count_ == 0) return {};
    if (!strip_->handle() && !PrepareStrip(0, 0, 0)) return {};
    const std::int32_t n = FindImage(Index);
    // An unknown index gives an empty handle here, whereas ExtractIconEx raises. The list keeps no
    // record of the icon, so destroying it is up to the caller.
    if (n == 0) return {};
    std::int32_t depth = 0;
    const win::HICON icon = BuildIcon(*strip_, n, depth, width_, height_);
    if (Rtn_BitDepth) *Rtn_BitDepth = depth;
    return icon;
}

win::HICON cListImages::ExtractIconEx(const vb::Variant& Index, bool MirrorAxisX, bool /*MirrorAxisY*/,
                                      std::int32_t Opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                                      float LightAdjustment, float Angle, std::int32_t* Rtn_iconWidth,
                                      std::int32_t* Rtn_iconHeight, std::int32_t* Rtn_BitDepth) {
    if (count_ == 0) return {};
    if (!strip_->handle() && !PrepareStrip(0, 0, 0)) return {};
    std::int32_t n = FindImage(Index);
    if (n == 0) {
        vb::raise(image_list_errors::invalid_key_or_index, text_invalid_key_or_index, "Images.ExtractIconEx");
    }
    const std::int32_t W = width_, H = height_;
    const std::int32_t source_width = MirrorAxisX ? -W : W;
    // In this case the cell is counted from the right end of the strip, spare cells included: in 5
    // cells, image 2 becomes cell 4.
    if (MirrorAxisX && strip_->isGDIplusEnabled()) n = strip_->Width() / W - n + 1;
    const std::int32_t src_x = (n - 1) * W;

    std::int32_t icon_w = W, icon_h = H, x = 0, y = 0;
    // x and y are the top-left corner without rotation and the centre otherwise, matching the last
    // argument of Render below. A quarter turn swaps the sides: a 32 by 16 cell gives a 16 by 32
    // icon centred at 8, 16. The test for 360 comes first because its multiples pass the other two
    // as well.
    const bool whole = std::trunc(Angle) == Angle;
    const auto whole_angle = static_cast<std::int64_t>(Angle);
    if (whole && whole_angle % 360 == 0) {
        Angle = 0;
    } else if (whole && whole_angle % 180 == 0) {
        x = W / 2;
        y = H / 2;
    } else if (whole && whole_angle % 90 == 0) {
        icon_w = H;
        icon_h = W;
        x = H / 2;
        y = W / 2;
    } else {
        // Other angles get a square about as wide as the diagonal, to hold the turned corners: 32
        // by 32 gives 45.25, hence 45 with the centre at 22.
        const double diagonal = std::sqrt(double(W) * W + double(H) * H);
        const auto D = static_cast<std::int32_t>(std::nearbyint(diagonal));  // halves to even
        icon_w = icon_h = D;
        x = y = D / 2;
    }
    c32bppDIB icon;
    if (!icon.InitializeDIB(icon_w, icon_h)) return {};
    icon.gdiToken(strip_->gdiToken());
    strip_->Render(win::HDC{}, x, y, W, H, src_x, 0, source_width, H, Opacity, true, true, &icon, grayScale,
                   LightAdjustment, Angle, Angle != 0.0f);
    if (Rtn_iconWidth) *Rtn_iconWidth = icon.Width();
    if (Rtn_iconHeight) *Rtn_iconHeight = icon.Height();
    std::int32_t depth = 0;
    const win::HICON result = BuildIcon(icon, 1, depth, icon.Width(), icon.Height());
    if (Rtn_BitDepth) *Rtn_BitDepth = depth;
    return result;
}

namespace {

std::int32_t scan_line_bytes(std::int32_t bits, std::int32_t width) {
    // Rounds a row up to whole 32-bit words, as DIB rows must be: 5 pixels of 24 bits are 120
    // bits, rounded to 128, or 16 bytes.
    return static_cast<std::int32_t>(((std::int64_t(bits) * width + 31) & ~std::int64_t(31)) / 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

// An icon resource of the smallest depth that holds the cell's pixels, made into an icon by
// the platform.
win::HICON cListImages::BuildIcon(const c32bppDIB& source, std::int32_t cell, std::int32_t& depth,
                                  std::int32_t cx, std::int32_t cy) const {
    depth = 0;
    if (!source.handle() || cx <= 0 || cy <= 0 || std::int64_t(cell) * cx > source.Width() ||
        cy > source.Height()) {
        return {};
    }
    const std::size_t scan = static_cast<std::size_t>(source.scanWidth());
    const std::uint8_t* base = source.BitsPointer() + static_cast<std::size_t>(cell - 1) * cx * 4;
    auto pixel = [&](std::int32_t x, std::int32_t row) -> const std::uint8_t* {
        return base + static_cast<std::size_t>(row) * scan + static_cast<std::size_t>(x) * 4;
    };
    // The alpha byte lands on top, so opaque pixels become negative numbers. Both searches of the
    // colour table must compare as signed values, the order in which it is built.
    auto value_of = [](const std::uint8_t* p) -> std::int32_t {
        return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                         std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    };

    bool partial = false;
    for (std::int32_t r = 0; r < cy && !partial; ++r) {
        for (std::int32_t x = 0; x < cx; ++x) {
            const std::uint8_t a = pixel(x, r)[3];
            if (a != 0 && a != 255) {
                partial = true;
                break;
            }
        }
    }
    std::vector<std::int32_t> colours;  // sorted as signed numbers
    bool table_kept = !partial;
    // Values are compared with their alpha, so a transparent and an opaque black count as two. The
    // 257th distinct value ends the table.
    for (std::int32_t r = 0; r < cy && table_kept; ++r) {
        for (std::int32_t x = 0; x < cx; ++x) {
            const std::int32_t v = value_of(pixel(x, r));
            std::int32_t at = 0;
            if (binary_search_1(static_cast<std::int32_t>(colours.size()), at, [&](std::int32_t mid) {
                    const std::int32_t other = colours[static_cast<std::size_t>(mid - 1)];
                    return v < other ? -1 : v > other ? 1 : 0;
                })) {
                continue;
            }
            if (colours.size() == 256) {
                table_kept = false;
                break;
            }
            colours.insert(colours.begin() + (at - 1), v);
        }
    }
    // Partial alpha needs 32 bits. Otherwise alpha is 0 or 255 and the mask can carry it, so the
    // number of values decides: 3 take 4 bits, 17 take 8, and more than 256 take 24.
    if (partial) depth = 32;
    else if (!table_kept) depth = 24;
    else if (colours.size() <= 2) depth = 1;
    else if (colours.size() <= 16) depth = 4;
    else depth = 8;

    const std::int32_t palette_entries = depth <= 8 ? (1 << depth) : 0;
    const std::int32_t xor_scan = scan_line_bytes(depth, cx);
    const std::int32_t and_scan = scan_line_bytes(1, cx);
    // Header, palette, colour rows, then mask rows: 32 by 32 at 4 bits takes 40 + 64 + 32 * (16 +
    // 4) = 744 bytes. The zero fill below is relied on for unset header fields, row padding and
    // opaque mask bits.
    const std::size_t total = 40 + std::size_t(palette_entries) * 4 +
                              std::size_t(cy) * (std::size_t(xor_scan) + std::size_t(and_scan));
    std::vector<std::uint8_t> res(total, 0);
    std::uint8_t* h = res.data();
    put32(h + 0, 40);
    put32(h + 4, static_cast<std::uint32_t>(cx));
    put32(h + 8, static_cast<std::uint32_t>(cy * 2));
    h[12] = 1;
    h[14] = static_cast<std::uint8_t>(depth);
    put32(h + 20, static_cast<std::uint32_t>(total - 40));
    if (palette_entries) {
        put32(h + 32, static_cast<std::uint32_t>(palette_entries));
        put32(h + 36, static_cast<std::uint32_t>(colours.size()));
        for (std::size_t i = 0; i < colours.size(); ++i) {
            put32(h + 40 + i * 4, static_cast<std::uint32_t>(colours[i]));
        }
    }
    std::uint8_t* xor_bits = h + 40 + palette_entries * 4;
    std::uint8_t* and_bits = xor_bits + std::size_t(cy) * xor_scan;
    for (std::int32_t r = 0; r < cy; ++r) {
        std::uint8_t* out = xor_bits + std::size_t(r) * xor_scan;
        std::uint8_t* mask = and_bits + std::size_t(r) * and_scan;
        for (std::int32_t x = 0; x < cx; ++x) {
            const std::uint8_t* p = pixel(x, r);
            if (p[3] == 0) mask[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            switch (depth) {
            case 32:
                if (p[3] == 255) {
                    std::memcpy(out + x * 4, p, 4);
                } else if (p[3] != 0) {
                    // The stored colours are premultiplied and the icon takes them plain, so they
                    // are divided by alpha: 64 at alpha 128 becomes 127. The limit of 255 stops a
                    // colour larger than its alpha from wrapping in the byte.
                    for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<std::uint8_t>(std::min(255, p[c] * 255 / p[3]));
                    out[x * 4 + 3] = p[3];
                }
                break;
            case 24: std::memcpy(out + x * 3, p, 3); break;
            default: {
                const std::int32_t v = value_of(p);
                std::int32_t at = 0;
                binary_search_1(static_cast<std::int32_t>(colours.size()), at, [&](std::int32_t mid) {
                    const std::int32_t other = colours[static_cast<std::size_t>(mid - 1)];
                    return v < other ? -1 : v > other ? 1 : 0;
                });
                const unsigned index = static_cast<unsigned>(at - 1);
                // Pixels are packed from the high bits down: at 4 bits, x = 3 starts at bit 12,
                // which is byte 1 with shift 0, the low half.
                const std::int32_t bit = x * depth;
                const int shift = 8 - depth - (bit & 7);
                out[bit >> 3] |= static_cast<std::uint8_t>(index << shift);
                break;
            }
            }
        }
    }
    // The 1 asks for an icon rather than a cursor, and zero sizes without flags keep the size
    // given in the header.
    return win::CreateIconFromResourceEx(res.data(), static_cast<win::DWORD>(total), 1, 0x00030000, 0, 0, 0);
}

}  // namespace pelisk
