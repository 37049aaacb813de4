/*
 * Owns one 32-bit DIB section and the memory DC it is drawn through, and copies, resizes, mirrors
 * or exchanges whole images. InitializeDIB first tears down what the object held, then builds a
 * new section; DestroyDIB is the single way back to the empty state and also runs on destruction.
 * The handle kept in displaced_ doubles as the sign that the DIB sits in the own DC, so selecting
 * and deselecting go through it. CopyImageTo sizes the destination, then takes one of four routes:
 * plain memory copy, GDI+, mirrored resampling or plain resampling.
 */
#include "pelisk2012/imagecore/c32bppDIB.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "pelisk2012/imagecore/mod_parsers.h"

namespace pelisk {

namespace {

// Widens before negating, so -2147483648 gives 2147483648 instead of overflowing 32 bits.
std::int64_t abs64(std::int32_t v) { return v < 0 ? -static_cast<std::int64_t>(v) : v; }

}  // namespace

c32bppDIB::c32bppDIB() {
    // This system stands where Windows 2000 and later stand: AlphaBlend is usable, GDI+
    // could run, and the NT rules apply.
    flags_ = ability_alpha_blend | ability_win2000 | ability_nt;
    // The assignment above leaves the GDI+ bit clear, so this call gets past the setter's "no
    // change" test and really probes.
    isGDIplusEnabled(true);
    if (isGDIplusEnabled()) high_quality_ = true;
    image_type_ = ENUM_IMAGE_FORMAT::Image_Error;
}

c32bppDIB::~c32bppDIB() {
    DestroyDIB();
}

// Switching on makes a DC at once only if there is an image; otherwise InitializeDIB makes it
// later. Switching off deletes the DC even while the DIB is selected in it.
void c32bppDIB::ManageOwnDC(bool on) {
    if (!on && own_dc_) {
        if (dib_ && displaced_) win::SelectObject(own_dc_, displaced_);
        displaced_ = {};
        win::DeleteDC(own_dc_);
        own_dc_ = {};
    } else if (on && !own_dc_ && dib_) {
        own_dc_ = win::CreateCompatibleDC(win::HDC{});
    }
    manage_own_dc_ = on;
}

void c32bppDIB::isAlphaBlendFriendly(bool on) noexcept {
    if (on) {
        // The bit can come back only on a system flagged as able to blend; elsewhere the request
        // is ignored.
        if (flags_ & (ability_win2000 | ability_win98)) flags_ |= ability_alpha_blend;
    } else {
        flags_ &= ~static_cast<std::uint32_t>(ability_alpha_blend);
    }
}

// Asking for GDI+ is only a request: the bit is cleared first and set again only if the probe
// succeeds, so callers must read the property back.
void c32bppDIB::isGDIplusEnabled(bool on) {
    if (on == isGDIplusEnabled()) return;
    flags_ &= ~static_cast<std::uint32_t>(ability_gdiplus);
    if (on && !(flags_ & ability_no_gdiplus)) {
        GdiToken probe = 0;
        if (bridge()->isGDIplusOk(probe, false)) flags_ |= ability_gdiplus;
    }
}

// Without a kept bridge each call makes a new one, which lives only as long as the caller's
// reference.
vb::Ref<cGDIPlus> c32bppDIB::bridge() {
    if (kept_bridge_) return kept_bridge_;
    return vb::make_ref<cGDIPlus>();
}

// A kept bridge is dropped before the token changes, so it does not outlive the token it was used
// with.
void c32bppDIB::gdiToken(GdiToken token) {
    if (keep_gdiplus_) release_kept_bridge();
    gdi_token_ = token;
}

void c32bppDIB::KeepGDIplusActive(bool on) {
    keep_gdiplus_ = on && isGDIplusEnabled();
    if (!on) release_kept_bridge();
}

void c32bppDIB::release_kept_bridge() noexcept {
    kept_bridge_.reset();
}

bool c32bppDIB::isZlibEnabled() const {
    return DllExportsFunction("zlibwapi.dll", "crc32");
}

bool c32bppDIB::InitializeDIB(std::int32_t width, std::int32_t height) {
    DestroyDIB();
    if (width < 0 || height == 0) return false;
    const std::int64_t rows = abs64(height);
    if (width == 0) return false;
    // The byte size is a 32-bit field of the bitmap header; asked for in steps, so that the
    // question itself cannot overflow.
    constexpr std::int64_t max_bytes = std::numeric_limits<std::int32_t>::max();
    // Dividing keeps the test itself in range. With width 1000 the limit is 536870 rows, which is
    // 2147480000 bytes and still fits. The extreme height -2147483648 also ends here.
    if (rows > max_bytes / 4 / width) return false;
    const std::int64_t bytes = static_cast<std::int64_t>(width) * rows * 4;

    win::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = static_cast<win::LONG>(rows);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win::BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<win::DWORD>(bytes);

    void* bits = nullptr;
    win::HBITMAP section{};
    try {
        section = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    } catch (...) {
        section = {};
    }
    // A section without a pixel pointer is useless here, so it is deleted rather than leaked and
    // counts as a failure.
    if (section && !bits) {
        win::DeleteObject(section);
        section = {};
    }
    // DestroyDIB above deleted the previous own DC, so a managed one has to be made anew for each
    // image.
    if (manage_own_dc_ && !own_dc_) own_dc_ = win::CreateCompatibleDC(win::HDC{});
    if (!section) return false;

    dib_ = section;
    bits_ = static_cast<std::uint8_t*>(bits);
    width_ = width;
    height_ = static_cast<std::int32_t>(rows);
    // A new section is zero-filled already; touching every byte again would only commit
    // the memory of a large image at once.
    image_type_ = ENUM_IMAGE_FORMAT::Image_None;
    alpha_ = ENUM_ALPHA_TYPE::Alpha_Simple;
    return true;
}

// The order matters: GDI will not delete a bitmap that is still selected into a DC, so the
// displaced object goes back first, then the DC goes, then the section. Handles are nulled, so a
// second call does nothing harmful.
void c32bppDIB::DestroyDIB() noexcept {
    release_kept_bridge();
    if (own_dc_) {
        if (displaced_) win::SelectObject(own_dc_, displaced_);
        win::DeleteDC(own_dc_);
        own_dc_ = {};
    }
    if (dib_) {
        win::DeleteObject(dib_);
        // Swapping with a temporary gives the memory back, which clear() need not do.
        std::vector<std::uint8_t>().swap(original_bytes_);
    }
    width_ = 0;
    height_ = 0;
    dib_ = {};
    bits_ = nullptr;
    displaced_ = {};
    alpha_ = ENUM_ALPHA_TYPE::Alpha_None;
    image_type_ = ENUM_IMAGE_FORMAT::Image_Error;
}

void c32bppDIB::EraseDIB() noexcept {
    if (!dib_) return;
    std::memset(bits_, 0, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    image_type_ = ENUM_IMAGE_FORMAT::Image_None;
    alpha_ = ENUM_ALPHA_TYPE::Alpha_Simple;
}

// Selections are not counted: one call with false undoes any number of calls with true. Code that
// borrows the DC must note beforehand whether the DIB was already selected.
win::HDC c32bppDIB::LoadDIBinDC(bool select) {
    if (select) {
        if (!dib_) return {};
        if (!own_dc_) own_dc_ = win::CreateCompatibleDC(win::HDC{});
        if (!own_dc_) return {};
        // Selecting twice would return the DIB itself and lose the object that has to be put back
        // before the DC is deleted.
        if (!displaced_) displaced_ = win::SelectObject(own_dc_, dib_);
        return own_dc_;
    }
    if (displaced_) {
        win::SelectObject(own_dc_, displaced_);
        displaced_ = {};
    }
    if (!manage_own_dc_ && own_dc_) {
        win::DeleteDC(own_dc_);
        own_dc_ = {};
    }
    return {};
}

bool c32bppDIB::GetOrginalFormat(std::vector<std::uint8_t>& bytes) const {
    bytes = original_bytes_;
    return !bytes.empty();
}

void c32bppDIB::CopyImageTo(vb::Ref<c32bppDIB>& destination, std::int32_t newWidth,
                            std::int32_t newHeight, bool copyOriginalBytes) {
    if (!dib_) return;
    if (!destination) {
        const std::int32_t w = newWidth == 0 ? width_ : newWidth;
        const std::int32_t h = newHeight == 0 ? height_ : newHeight;
        auto made = vb::make_ref<c32bppDIB>();
        made->gdiToken(gdi_token_);
        made->isGDIplusEnabled(isGDIplusEnabled());
        made->HighQualityInterpolation(high_quality_);
        // Fails only for -2147483648, whose absolute value is one too large. The new object is
        // then handed out empty.
        if (abs64(w) <= std::numeric_limits<std::int32_t>::max() &&
            abs64(h) <= std::numeric_limits<std::int32_t>::max())
            made->InitializeDIB(static_cast<std::int32_t>(abs64(w)),
                                static_cast<std::int32_t>(abs64(h)));
        destination = std::move(made);
    }
    CopyImageTo(*destination, newWidth, newHeight, copyOriginalBytes);
}

void c32bppDIB::CopyImageTo(c32bppDIB& destination, std::int32_t newWidth,
                            std::int32_t newHeight, bool copyOriginalBytes) {
    if (!dib_ || &destination == this) return;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    const std::int64_t w = abs64(newWidth);
    const std::int64_t h = abs64(newHeight);
    if (w > std::numeric_limits<std::int32_t>::max() || h > std::numeric_limits<std::int32_t>::max())
        return;

    destination.gdiToken(gdi_token_);
    // Compares signed sizes, so a pure mirror is not a plain copy: for a 100 × 50 image, newWidth
    // -100 gives w = 100 but same_size false.
    const bool same_size = newWidth == width_ && newHeight == height_;
    if (destination.Width() != w || destination.Height() != h || !destination.handle()) {
        destination.InitializeDIB(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    } else if (!same_size) {
        // The resized ways compose onto the destination: what it held before must not show
        // through the copy's transparent pixels.
        destination.EraseDIB();
    }
    if (!destination.handle()) return;

    // Must follow InitializeDIB or EraseDIB, since both reset the alpha kind and image type.
    destination.Alpha(alpha_);
    destination.SetImageType(image_type_);

    if (same_size) {
        // Both images have rows of width × 4 bytes without padding, so one block copy covers
        // everything.
        std::memcpy(destination.BitsPointer(), bits_,
                    static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    } else {
        const bool alpha_blend = isAlphaBlendFriendly();
        isAlphaBlendFriendly(false);
        if (isGDIplusEnabled()) {
            // Remembered so that a caller who had this image selected still finds it selected
            // afterwards.
            const bool was_selected = static_cast<bool>(displaced_);
            const win::HDC source_dc = LoadDIBinDC(true);
            const win::HDC dc = destination.LoadDIBinDC(true);
            (void)source_dc;
            bridge()->RenderDIB(*this, dc, 0.0f, 100, 0, 0, newWidth, newHeight, 0, 0, width_,
                                height_, true, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, gdi_token_,
                                0.0f);
            destination.LoadDIBinDC(false);
            if (!was_selected) LoadDIBinDC(false);
        } else if (newWidth < 0 || newHeight < 0) {
            mirrored_resize_into(destination, newWidth, newHeight);
        } else {
            WorkBlock unused;
            WorkBlock none;
            std::int32_t dw = newWidth;
            std::int32_t dh = newHeight;
            float light = 0.0f;
            RenderScaled(unused, none, &destination, 0, 0, 0, 0, 0, 0, dw, dh, light);
        }
        if (alpha_blend) isAlphaBlendFriendly(true);
    }
    if (copyOriginalBytes) destination.SetOriginalBytes(original_bytes_);
}

// Expects a destination already sized to the absolute new size. If resampling fails, it returns
// without writing any pixels.
void c32bppDIB::mirrored_resize_into(c32bppDIB& destination, std::int32_t newWidth,
                                     std::int32_t newHeight) const {
    const std::int32_t w = destination.Width();
    const std::int32_t h = destination.Height();
    // Resample first (no mirroring yet), then lay the rows and columns down reversed on the
    // axes asked for.
    WorkBlock scaled;
    const std::uint8_t* src = bits_;
    std::int32_t src_stride = width_ * 4;
    // At unchanged size the rows are read straight from this image, with no intermediate block.
    if (w != width_ || h != height_) {
        WorkBlock none;
        std::int32_t dw = w;
        std::int32_t dh = h;
        float light = 0.0f;
        if (!RenderScaled(scaled, none, nullptr, 0, 0, width_, height_, 0, 0, dw, dh, light)) return;
        src = scaled.data.data();
        src_stride = scaled.row_bytes;
    }
    const bool flip_x = newWidth < 0;
    const bool flip_y = newHeight < 0;
    std::uint8_t* dst = destination.BitsPointer();
    for (std::int32_t r = 0; r < h; ++r) {
        // With h = 3 and a vertical flip, rows 0, 1, 2 read source rows 2, 1, 0.
        const std::uint8_t* s = src + static_cast<std::size_t>(flip_y ? h - 1 - r : r) * src_stride;
        std::uint8_t* d = dst + static_cast<std::size_t>(r) * w * 4;
        if (!flip_x) {
            std::memcpy(d, s, static_cast<std::size_t>(w) * 4);
        } else {
            // Moves whole 4-byte pixels, so the channel order inside each survives. With w = 4,
            // pixel 0 comes from pixel 3, at byte 12.
            for (std::int32_t x = 0; x < w; ++x) std::memcpy(d + 4 * x, s + 4 * (w - 1 - x), 4);
        }
    }
}

// Exchanges handles and descriptions without copying pixels. DCs, token, flags, tag and PNG
// properties stay with their objects.
void c32bppDIB::SwapDIBs(c32bppDIB* other) {
    if (!other || other == this) return;
    release_kept_bridge();
    other->release_kept_bridge();
    const bool mine_selected = static_cast<bool>(displaced_);
    const bool theirs_selected = static_cast<bool>(other->displaced_);
    // Deselect only: the own DCs stay, to take the new pictures.
    if (mine_selected) {
        win::SelectObject(own_dc_, displaced_);
        displaced_ = {};
    }
    if (theirs_selected) {
        win::SelectObject(other->own_dc_, other->displaced_);
        other->displaced_ = {};
    }

    std::swap(dib_, other->dib_);
    std::swap(bits_, other->bits_);
    std::swap(width_, other->width_);
    std::swap(height_, other->height_);
    std::swap(image_type_, other->image_type_);
    std::swap(alpha_, other->alpha_);
    std::swap(original_bytes_, other->original_bytes_);

    // An object that had its image selected gets the new one selected; if it received no image,
    // displaced_ stays null.
    if (mine_selected && own_dc_ && dib_) displaced_ = win::SelectObject(own_dc_, dib_);
    if (theirs_selected && other->own_dc_ && other->dib_)
        other->displaced_ = win::SelectObject(other->own_dc_, other->dib_);
}

// The token is returned, not stored: the caller passes it to gdiToken for use and later to
// DestroyGDIplusToken. Zero means the session could not be started.
GdiToken c32bppDIB::CreateGDIplusToken() {
    GdiToken token = 0;
    if (bridge()->isGDIplusOk(token, true)) return token;
    return 0;
}

bool c32bppDIB::DestroyGDIplusToken(GdiToken token) {
    if (token != 0) return bridge()->GDIplusStartStop(token, true);
    return false;
}

}  // namespace pelisk
