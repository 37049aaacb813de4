// USAlphaImage: the properties and their setters, the pixel effects, layout and painting.
#include "pelisk2012/imagecontrols/USAlphaImage.h"

#include <cmath>
#include <cstdlib>

#include "pelisk2012/foundation/guarded.h"
#include "platform/base/error.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// To the nearest whole number, a tie going to the even one.
std::int32_t round_even(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
// Halving for centring truncates towards zero.
std::int32_t half(std::int32_t n) { return n / 2; }

// The opaque premultiplied pixel (bytes blue, green, red, alpha) of an RGB colour.
std::uint32_t opaque_pixel(std::int32_t rgb) {
    // RGB keeps red in its low byte and the pixel keeps blue there, so the outer two bytes change
    // places: 0x0000FF (pure red) gives 0xFFFF0000. At full alpha, premultiplied and plain values
    // are the same, so nothing is scaled.
    const std::uint32_t c = static_cast<std::uint32_t>(rgb);
    return ((c >> 16) & 0xFF) | (((c >> 8) & 0xFF) << 8) | ((c & 0xFF) << 16) | 0xFF000000u;
}

// The cast checks no range. grayScale() admits 0 to 8 and stores one less, so the values it leaves
// here run from -1 to 7.
ENUM_GRAY_SCALE_FORMULAS formula(std::int32_t v) { return static_cast<ENUM_GRAY_SCALE_FORMULAS>(v); }

}  // namespace

USAlphaImage::USAlphaImage() : thunks_(*this, 2) {
    Windowless(true);
    // The runtime's HitResult is 3 over what the control painted.
    HitBehavior(2);
    ScaleMode(vb::ScaleMode::Pixels);
    vb::UserControl::BackStyle(0);
    // The methods below use ImageDib without a null test, so it must stay set for the control's
    // whole life. "No image" is expressed by an empty handle(), not by a null reference.
    ImageDib = vb::make_ref<c32bppDIB>();
}

USAlphaImage::~USAlphaImage() {
    // The control owns HitRegion, a GDI handle that nothing else releases when the control goes.
    if (HitRegion) win::DeleteObject(HitRegion);
}

void USAlphaImage::register_class() {
    vb::register_control("USAlphaImage", [] { return com::Ref<vb::Control>(com::make_ref<USAlphaImage>()); });
}

// Maps a timer ordinal to its procedure: 1 is the hover timer, 2 the fade timer, and any other
// number gets an empty handler. The lambdas capture this, so a handler must not be called after
// the control is destroyed.
TimerHandler USAlphaImage::ThunkTarget(std::int32_t Ordinal) {
    if (Ordinal == 1)
        return [this](win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) -> win::LRESULT {
            HoverTimerProc(hwnd, msg, id, time);
            return 0;
        };
    if (Ordinal == 2)
        return [this](win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) -> win::LRESULT {
            FadeTimerProc(hwnd, msg, id, time);
            return 0;
        };
    return {};
}

void USAlphaImage::repaint() { vb::UserControl::Refresh(); }

// For changes that keep the control's size. BuildRenderCache rebuilds the hit region itself when
// it succeeds; it returns false when the cache is off or there is no scaled width, and then the
// region is built here instead.
void USAlphaImage::cache_refresh() {
    if (!BuildRenderCache(false, true)) BuildHitRegion();
}

// ---- properties --------------------------------------------------------------------------------

void USAlphaImage::AutoRedraw(bool v) {
    // The bit is flipped with XOR below, so without this test setting the same value twice would
    // turn it off again. The other flag setters rely on the same guard.
    if (v == AutoRedraw()) return;
    Props ^= prop_auto_redraw;
    if (UserMode) {
        // The cache follows AutoRedraw at run time.
        if (v) Props |= prop_cache_in_use;
        else Props &= ~prop_cache_in_use;
        if (!v) RenderCache = nullptr;
    }
    PropertyChanged("AutoRedraw");
}

// 0 hits the whole client area, 1 the bounding box of the shape, and 2 and 3 the region itself;
// BuildHitRegion turns the number into a region style by taking one off.
void USAlphaImage::HitTest(std::int32_t v) {
    if (v < 0 || v > 3 || v == HitTestStyle) return;
    HitTestStyle = v;
    BuildHitRegion();
    PropertyChanged("HitTest");
}

void USAlphaImage::MaskColor(std::uint32_t v) {
    // The pixels need changing only while mode 1 is in force, since the corner modes take their
    // key from the image. Otherwise the colour is just stored for the next MaskUsed(1).
    if (MaskApplied && MaskUsed_ == 1) {
        // Must run before AppliedMaskColor is overwritten, because it paints the old key colour
        // back into the pixels that the old mask took.
        ApplyMaskColor();
        std::int32_t c = TranslateSysColor(v);
        // The stored pixels are already inverted, so the key has to be too: 0x0000FF is looked for
        // as 0xFFFF00.
        if (InversedImage()) c ^= 0xFFFFFF;
        make_key_transparent(c);
        AppliedMaskColor = v;
        cache_refresh();
        repaint();
    }
    MaskColor_ = v;
    PropertyChanged("MaskColor");
}

void USAlphaImage::MaskUsed(std::int32_t v) {
    // An image whose Alpha() is -1 is refused, unless a mask is already applied; that exception
    // lets an existing mask be changed or taken off.
    if (static_cast<std::int32_t>(ImageDib->Alpha()) == -1 && !MaskApplied) return;
    if (v < 0 || v > 5 || v == MaskUsed_) return;
    if (ImageDib->ImageType() == ENUM_IMAGE_FORMAT::Image_Checker_Board) return;
    // The old mask comes off before a corner is sampled, or GetPixel could read a pixel that the
    // old mask had made transparent. It also keeps two masks from piling up.
    if (MaskApplied) ApplyMaskColor();
    if (v == 0) {
        MaskApplied = false;
        masked_pixels_.clear();
    } else {
        std::int32_t key = 0;
        const bool inversed = InversedImage();
        if (v == 1) {
            AppliedMaskColor = MaskColor_;
            key = TranslateSysColor(MaskColor_);
            if (inversed) key ^= 0xFFFFFF;
        } else {
            const std::int32_t w = ImageDib->Width(), h = ImageDib->Height();
            std::int32_t alpha = 0;
            // Modes 2 to 5 take the key from a corner: 2 is (0, 0), 3 is (w-1, 0), 4 is (0, h-1)
            // and 5 is (w-1, h-1). For a 100 by 50 image, mode 5 reads (99, 49).
            const std::int32_t x = (v == 3 || v == 5) ? w - 1 : 0;
            const std::int32_t y = (v == 4 || v == 5) ? h - 1 : 0;
            key = ImageDib->GetPixel(x, y, alpha, false);
            // Kept in the terms of the image without inversion.
            AppliedMaskColor = static_cast<std::uint32_t>(inversed ? key ^ 0xFFFFFF : key);
        }
        MaskApplied = true;
        make_key_transparent(key);
    }
    cache_refresh();
    repaint();
    MaskUsed_ = v;
    PropertyChanged("MaskUsed");
}

void USAlphaImage::InversedImage(bool v) {
    if (v == InversedImage()) return;
    Props ^= prop_inversed;
    ImageDib->MakeImageInverse();
    PropertyChanged("InversedImage");
    // The second false leaves the hit region as it is; only the cached picture and the shadow are
    // made again.
    BuildRenderCache(false, false);
    repaint();
}

void USAlphaImage::AutoSize(bool v) {
    if (v == AutoSize()) return;
    Props ^= prop_auto_size;
    // RefreshLayout does the resizing when the property goes on. Going off, it lays the image out
    // again within the size the control has now.
    RefreshLayout();
    PropertyChanged("AutoSize");
}

void USAlphaImage::ScaleMethod(std::int32_t v) {
    if (v == ScaleMethod_) return;
    ScaleMethod_ = v;
    RefreshLayout();
    // The container knows this property as Stretch, so that is the name reported.
    PropertyChanged("Stretch");
}

void USAlphaImage::StretchQuality(bool v) {
    if (v == StretchQuality()) return;
    Props ^= prop_stretch_quality;
    ImageDib->HighQualityInterpolation(v);
    repaint();
    PropertyChanged("StretchQuality");
}

void USAlphaImage::Opacity(std::int32_t v) {
    step([&] {
        // Folds any number into 0 to 100: -30 becomes 30, 250 becomes 50, and 200 becomes 100
        // because a nonzero multiple of 100 must not end up as 0. Only 0 itself gives 0. The
        // 64-bit type keeps llabs valid for the lowest 32-bit value.
        std::int64_t o = v;
        if (o != 0) {
            o = std::llabs(o) % 100;
            if (o == 0) o = 100;
        }
        Opacity_ = static_cast<std::int32_t>(o);
        PropertyChanged("Opacity");
        repaint();
    });
}

void USAlphaImage::Mirror(std::int32_t v) {
    if (v < 0 || v > 3) return;
    // ApplyMirror flips by the difference from Mirror_, so Mirror_ may change only after it has
    // run.
    ApplyMirror(v);
    Mirror_ = v;
    cache_refresh();
    repaint();
    PropertyChanged("Mirror");
}

void USAlphaImage::KeepOriginalFormat(bool v) {
    if (v == KeepOriginalFormat()) return;
    Props ^= prop_keep_original;
    PropertyChanged("KeepOriginalFormat");
}

void USAlphaImage::grayScale(std::int32_t v) {
    if (v < 0 || v > 8) return;
    if (v - 1 != GrayScaleFormula) {
        // Stored one lower than the property value. The cache holds no gray scaling, so a repaint
        // is enough.
        GrayScaleFormula = v - 1;
        repaint();
    }
    PropertyChanged("GrayScale");
}

void USAlphaImage::RotateEnabled(bool v) {
    if (v == RotateEnabled()) return;
    Props ^= prop_rotate;
    RefreshLayout();
    PropertyChanged("RotateEnabled");
}

void USAlphaImage::Rotation(std::int32_t v) {
    // The remainder keeps its sign: 450 becomes 90, 360 becomes 0 and -90 stays -90.
    const std::int32_t r = v % 360;
    if (r == Rotation_) return;
    Rotation_ = r;
    if (RotateEnabled()) {
        // The layout need not run again, because the rotation box is sized from the diagonal and
        // is the same at every angle.
        cache_refresh();
        repaint();
        PropertyChanged("Rotation");
    }
}

void USAlphaImage::Enabled(bool v) {
    if (v == vb::UserControl::Enabled()) return;
    // Set before BuildHitRegion runs below, since that method asks the base class whether the
    // control is enabled.
    vb::UserControl::Enabled(v);
    if (UserMode) {
        if (!v) {
            // The text "Timer" in Tag_ marks a running hover timer. It is stopped and the mark
            // cleared, so that a disabled control gets no more hover ticks.
            if (Tag_ == "Timer") {
                kill_hover_timer();
                Tag_.clear();
            }
            if (CrossComm) CrossComm->RemoveRef(own_address());
        } else if (CrossComm) {
            CrossComm->AddRef(own_address());
        }
        BuildHitRegion();
    }
    PropertyChanged("Enabled");
}

void USAlphaImage::ShadowEnabled(bool v) {
    if (v == ShadowEnabled()) return;
    Props ^= prop_shadow;
    // Run after the flag has flipped: BuildShadow reads it, and releases ShadowDib when shadows
    // are off.
    BuildShadow();
    PropertyChanged("ShadowEnabled");
    repaint();
}

void USAlphaImage::ShadowColor(std::uint32_t v) {
    if (v == ShadowColor_) return;
    ShadowColor_ = v;
    // The colour is baked into ShadowDib, as is the depth, so a change means building it again.
    // Offset and opacity are applied while painting and need only a repaint.
    BuildShadow();
    PropertyChanged("ShadowColor");
    repaint();
}

void USAlphaImage::ShadowOffsetX(std::int32_t v) {
    if (v == ShadowOffsetX_) return;
    ShadowOffsetX_ = v;
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOffsetX");
}

void USAlphaImage::ShadowOffsetY(std::int32_t v) {
    if (v == ShadowOffsetY_) return;
    ShadowOffsetY_ = v;
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOffsetY");
}

void USAlphaImage::ShadowDepth(std::int32_t v) {
    if (v < 0 || v > 10 || v == ShadowDepth_) return;
    ShadowDepth_ = v;
    BuildShadow();
    PropertyChanged("ShadowDepth");
    repaint();
}

void USAlphaImage::ShadowOpacity(std::int32_t v) {
    if (v < 0 || v > 100 || v == ShadowOpacity_) return;
    ShadowOpacity_ = v;
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOpacity");
}

void USAlphaImage::MousePointer(std::int32_t v) {
    step([&] {
        if (v < -32768 || v > 32767) return;  // a value that does not fit has no effect
        vb::UserControl::MousePointer(static_cast<std::int16_t>(v));
        PropertyChanged("MousePointer");
    });
}

void USAlphaImage::MouseIcon(const com::Ref<com::Picture>& p) {
    step([&] {
        vb::UserControl::MouseIcon(p);
        PropertyChanged("MouseIcon");
    });
}

void USAlphaImage::OLEDropMode(std::int32_t v) {
    step([&] {
        if (v < -32768 || v > 32767) return;
        vb::UserControl::OLEDropMode(static_cast<std::int16_t>(v));
        PropertyChanged("OLEDropMode");
    });
}

void USAlphaImage::IntensityOffset(float v) {
    // Written as a negated range test so that NaN, which fails every comparison, is rejected along
    // with values outside -100 to 100.
    if (!(v >= -100.0f && v <= 100.0f) || v == IntensityOffset_) return;
    IntensityOffset_ = v;
    PropertyChanged("Intensity");
    repaint();
}

void USAlphaImage::OffsetShadow(std::int32_t X, std::int32_t Y) {
    require_live("OffsetShadow");
    ShadowOffsetX_ = X;
    ShadowOffsetY_ = Y;
    if (ShadowEnabled()) repaint();
}

// Works in two directions. With SetOffsets false the four arguments are outputs that receive the
// current offsets; with true they are inputs.
void USAlphaImage::OffsetImage(bool SetOffsets, std::int32_t& X, std::int32_t& Y, std::int32_t& ShadowX,
                               std::int32_t& ShadowY) {
    require_live("OffsetImage");
    if (!SetOffsets) {
        X = ImageOffsetX;
        Y = ImageOffsetY;
        ShadowX = ShadowOffsetX_;
        ShadowY = ShadowOffsetY_;
        return;
    }
    ImageOffsetX = X;
    ImageOffsetY = Y;
    // A zero shadow offset means "leave it as it is", so this call cannot set one back to 0;
    // OffsetShadow and the two properties can.
    if (ShadowX != 0) ShadowOffsetX_ = ShadowX;
    if (ShadowY != 0) ShadowOffsetY_ = ShadowY;
    if (HitRegion) {
        win::GetRgnBox(HitRegion, &HitBounds);
        win::OffsetRgn(HitRegion, X - HitBounds.left, Y - HitBounds.top);
    } else {
        win::OffsetRect(&HitBounds, X - HitBounds.left, Y - HitBounds.top);
    }
    repaint();
}

bool USAlphaImage::isMouseOver() const {
    return vb::UserControl::Enabled() && CrossComm && CrossComm->CapturedControl() == own_address();
}

// ---- pixel effects -----------------------------------------------------------------------------

std::int32_t USAlphaImage::TranslateSysColor(std::uint32_t Colour) const {
    // A colour with its top bit set names a system colour by index in the low byte: 0x8000000F
    // asks GetSysColor for index 15. Any other value is already RGB and passes through unchanged.
    if (static_cast<std::int32_t>(Colour) < 0) return static_cast<std::int32_t>(win::GetSysColor(static_cast<int>(Colour & 0xFF)));
    return static_cast<std::int32_t>(Colour);
}

void USAlphaImage::ApplyMirror(std::int32_t NewMirror) {
    // Bit 0 is the horizontal flip and bit 1 the vertical one; XOR leaves the flips still to be
    // made. From 1 to 3 the difference is 2, so only the vertical flip runs. The caller updates
    // Mirror_.
    const std::int32_t d = Mirror_ ^ NewMirror;
    const bool horizontal = (d & 1) != 0, vertical = (d & 2) != 0;
    ImageDib->MirrorImage(horizontal, vertical);
    mirror_mask_record(horizontal, vertical);
}

void USAlphaImage::make_key_transparent(std::int32_t rgb) {
    // Which pixels the engine is about to take, so that taking the mask off gives back those
    // and no pixel that was transparent in the image itself.
    masked_pixels_.clear();
    mask_image_ = 0;
    if (ImageDib->handle()) {
        const std::uint32_t key = opaque_pixel(rgb);
        const auto* px = reinterpret_cast<const std::uint32_t*>(ImageDib->BitsPointer());
        // Counts one 32-bit pixel per position with no padding between rows, so index i is y *
        // width + x, the same indexing mirror_mask_record uses.
        const std::size_t n = static_cast<std::size_t>(ImageDib->Width()) * static_cast<std::size_t>(ImageDib->Height());
        masked_pixels_.assign(n, false);
        for (std::size_t i = 0; i < n; ++i) masked_pixels_[i] = px[i] == key;
        // The handle ties the record to this very bitmap. ApplyMaskColor compares it, so a record
        // made for another image of equal size is not used.
        mask_image_ = ImageDib->handle().id;
    }
    // Comes last, because afterwards the matching pixels could no longer be told from those that
    // were transparent already.
    ImageDib->MakeTransparent(rgb, false);
}

// Flips the record the same way as the image, so that each mark stays with its pixel. A record
// whose size does not match the image is left alone.
void USAlphaImage::mirror_mask_record(bool horizontal, bool vertical) {
    const std::int32_t w = ImageDib->Width(), h = ImageDib->Height();
    if (masked_pixels_.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return;
    if (horizontal)
        for (std::int32_t y = 0; y < h; ++y) {
            auto row = masked_pixels_.begin() + static_cast<std::ptrdiff_t>(y) * w;
            std::reverse(row, row + w);
        }
    if (vertical)
        for (std::int32_t y = 0; y < h / 2; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t a = static_cast<std::size_t>(y) * w + x, b = static_cast<std::size_t>(h - 1 - y) * w + x;
                const bool t = masked_pixels_[a];
                masked_pixels_[a] = masked_pixels_[b];
                masked_pixels_[b] = t;
            }
    // Takes the handle the image has after mirroring, so that the comparison in ApplyMaskColor
    // still holds.
    if (ImageDib->handle()) mask_image_ = ImageDib->handle().id;
}

// Takes the mask off, in spite of its name: the recorded pixels get the key colour back at full
// alpha. AppliedMaskColor is held without inversion, so it is inverted here when the image is.
void USAlphaImage::ApplyMaskColor() {
    std::int32_t c = TranslateSysColor(AppliedMaskColor);
    if (InversedImage()) c ^= 0xFFFFFF;
    const std::uint32_t replacement = opaque_pixel(c);
    const std::size_t n = static_cast<std::size_t>(ImageDib->Width()) * static_cast<std::size_t>(ImageDib->Height());
    auto* px = reinterpret_cast<std::uint32_t*>(ImageDib->BitsPointer());
    // Only the pixels the mask took become opaque again; when it is not known which those
    // were (the image was replaced or resized behind the mask), none do.
    if (px && masked_pixels_.size() == n && mask_image_ == ImageDib->handle().id) {
        for (std::size_t i = 0; i < n; ++i)
            if (masked_pixels_[i] && (px[i] >> 24) == 0) px[i] = replacement;
    }
    // Cleared whether or not anything was restored, so a second call changes nothing.
    masked_pixels_.clear();
    mask_image_ = 0;
}

// Puts the control's settings onto a freshly loaded image. The order counts: mirror first, so the
// corners sampled are those of the mirrored picture, then the mask, then the inversion, and the
// layout at the end.
void USAlphaImage::AfterImageLoad() {
    masked_pixels_.clear();
    mask_image_ = 0;
    // The new image has no flips yet. Against a target of 0 the difference is Mirror_ itself, so
    // every flip in force is applied, and Mirror_ keeps its value.
    ApplyMirror(0);
    if (MaskApplied) {
        // The same refusal as in MaskUsed, but here the property itself is reset and the change
        // reported.
        if (static_cast<std::int32_t>(ImageDib->Alpha()) == -1) {
            MaskApplied = false;
            MaskUsed_ = 0;
            PropertyChanged("MaskUsed");
        } else {
            const std::int32_t w = ImageDib->Width(), h = ImageDib->Height();
            std::int32_t alpha = 0;
            // The corner modes read their key afresh from the new image; mode 1 keeps the colour
            // chosen before.
            switch (MaskUsed_) {
            case 2: AppliedMaskColor = static_cast<std::uint32_t>(ImageDib->GetPixel(0, 0, alpha, false)); break;
            case 3: AppliedMaskColor = static_cast<std::uint32_t>(ImageDib->GetPixel(w - 1, 0, alpha, false)); break;
            case 4: AppliedMaskColor = static_cast<std::uint32_t>(ImageDib->GetPixel(0, h - 1, alpha, false)); break;
            case 5: AppliedMaskColor = static_cast<std::uint32_t>(ImageDib->GetPixel(w - 1, h - 1, alpha, false)); break;
            default: break;
            }
            // No XOR for an inversed image here, because the pixels are inverted only after this
            // step.
            make_key_transparent(TranslateSysColor(AppliedMaskColor));
        }
    }
    if (InversedImage()) ImageDib->MakeImageInverse();
    RefreshLayout();
}

// ---- layout --------------------------------------------------------------------------------------

void USAlphaImage::GetImageScales(std::int32_t& Width, std::int32_t& Height, std::int32_t ScaleMethod,
                                  std::int32_t desiredWidth, std::int32_t desiredHeight, bool asRotatedImage) {
    require_live("GetImageScales");
    if (!ImageDib->handle()) return;
    const std::int32_t w = ImageDib->Width(), h = ImageDib->Height();
    std::int32_t m = ScaleMethod;
    // A negative method stands for the one the control uses now.
    if (m < 0) m = ScaleMethod_;
    if (m > 4) m = 4;
    if (m == 4) {
        Width = ScaledWidth;
        Height = ScaledHeight;
        return;
    }
    // A desired size below 1 stands for the client size.
    const std::int32_t dw = desiredWidth < 1 ? round_even(client_w()) : desiredWidth;
    const std::int32_t dh = desiredHeight < 1 ? round_even(client_h()) : desiredHeight;
    if (!asRotatedImage) {
        if (m == 1) {
            Width = dw;
            Height = dh;
        } else if (m == 3) {
            Width = w;
            Height = h;
        } else {
            // The smaller of the two ratios wins, so both sides fit. A 200 by 100 image in 100 by
            // 100 has ratios 0.5 and 1, giving 100 by 50. Method 2 caps the ratio at 1, so a 50 by
            // 50 image there stays 50 by 50.
            float r = static_cast<float>(double(dw) / w);
            const float ry = static_cast<float>(double(dh) / h);
            if (ry < r) r = ry;
            if (m == 2 && r > 1.0f) r = 1.0f;
            Width = round_even(double(r) * w);
            Height = round_even(double(r) * h);
        }
        return;
    }
    if (m == 3) {
        Width = w;
        Height = h;
        return;
    }
    // Summed in 64 bits so that a huge image raises the Overflow error instead of wrapping round.
    const std::int64_t sq = std::int64_t(w) * w + std::int64_t(h) * h;
    if (sq > INT32_MAX) vb::raise(vb::ErrorNumber::Overflow);
    const std::int32_t diag = round_even(std::sqrt(double(sq)));
    // Each side as a share of the diagonal. Scaling by these shares makes the diagonal, not the
    // sides, match the space, so the image fits at any angle. A 300 by 400 image has diagonal 500
    // and shares 0.6 and 0.8; in a 250 square it becomes 150 by 200, whose diagonal is 250.
    const float rx = static_cast<float>(double(w) / diag), ry = static_cast<float>(double(h) / diag);
    if (m == 1) {
        Width = round_even(double(rx) * dw);
        Height = round_even(double(ry) * dh);
        return;
    }
    const std::int32_t s = std::min(dw, dh);
    Width = round_even(double(rx) * s);
    Height = round_even(double(ry) * s);
    if (m == 2 && (Height > h || Width > w)) {
        Width = w;
        Height = h;
    }
}

void USAlphaImage::UserControl_Resize() { resize_handling(); }

void USAlphaImage::resize_handling() {
    // Holds a reference so that the control outlives whatever the resizing sets off.
    com::Ref<vb::Control> keep(this);
    // A negative width marks an AutoSize resize in progress, so this nested call leaves and the
    // outer one finishes the layout.
    if (ScaledWidth < 0) return;
    const double cw = client_w(), ch = client_h();
    // At design time an empty control shows a checkerboard of its own client size, which also
    // gives the steps below an image to measure.
    if (!UserMode && !ImageDib->handle()) {
        step([&] {
            if (ImageDib->InitializeDIB(round_even(cw), round_even(ch)))
                ImageDib->CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0);
        });
    }
    step([&] {
        GetImageScales(ScaledWidth, ScaledHeight, ScaleMethod_, round_even(cw), round_even(ch), RotateEnabled());
    });
    step([&] {
        if (!RotateEnabled()) {
            // Centres the image but pins it to the edge when it is too large: 60 in a client width
            // of 100 starts at 20, while 140 starts at 0.
            ImageLeft = std::max(0, half(round_even(cw - ScaledWidth)));
            ImageTop = std::max(0, half(round_even(ch - ScaledHeight)));
            // Tells painting that it can copy pixels one to one, and lets BuildShadow leave a
            // small shadow to the paint.
            NaturalSize = ScaledHeight == ImageDib->Height() && ScaledWidth == ImageDib->Width();
        } else {
            // The side of the square that holds the scaled image at every angle: 30 by 40 needs
            // 50.
            RotationBox = round_even(std::sqrt(double(ScaledWidth) * ScaledWidth + double(ScaledHeight) * ScaledHeight));
            if (ScaleMethod_ == 4) {
                ImageLeft = std::max(0, half(round_even(cw - ScaledWidth)));
                ImageTop = std::max(0, half(round_even(ch - ScaledHeight)));
            } else {
                // Not pinned at 0, because a rotated image is drawn about the centre of the client
                // area: a box of 140 in 100 starts at -20.
                ImageLeft = half(round_even(cw - RotationBox));
                ImageTop = half(round_even(ch - RotationBox));
            }
            NaturalSize = false;
        }
    });
    if (AutoSize()) {
        step([&] {
            const std::int32_t tw = RotateEnabled() ? RotationBox : ScaledWidth;
            const std::int32_t th = RotateEnabled() ? RotationBox : ScaledHeight;
            ImageLeft = 0;
            ImageTop = 0;
            ScaledWidth = -ScaledWidth;
            // The resize this makes comes back here and finds the layout under way.
            step([&] {
                UserWidth(static_cast<float>(tw) * vb::twips_per_pixel);
                UserHeight(static_cast<float>(th) * vb::twips_per_pixel);
            });
            // The sign has to be turned back, or later resizes and paints would all leave at their
            // first test.
            ScaledWidth = -ScaledWidth;
        });
    }
    step([&] {
        // Runs after AutoSize so that the cache, region and shadow are made for the final client
        // size.
        if (!BuildRenderCache(true, true)) BuildHitRegion();
    });
}

void USAlphaImage::RefreshLayout() {
    const double w0 = client_w(), h0 = client_h();
    resize_handling();
    // Repaints only when the client size stayed the same; a change of size is left to bring its
    // own paint.
    if (client_w() == w0 && client_h() == h0) repaint();
}

// Draws the scaled and rotated image into a bitmap the size of the client area. CheckSize false
// reuses an existing cache without comparing sizes, so it suits only changes that leave the client
// size alone. The result is true when the cache was handled here, and with RebuildRegion the hit
// region as well.
bool USAlphaImage::BuildRenderCache(bool CheckSize, bool RebuildRegion) {
    bool result = false;
    if (Props & prop_cache_in_use) {
        bool render = true;
        if (!CheckSize && RenderCache) {
            RenderCache->EraseDIB();
        } else {
            if (!RenderCache) {
                RenderCache = vb::make_ref<c32bppDIB>();
                RenderCache->gdiToken(ImageDib->gdiToken());
                RenderCache->ManageOwnDC(true);
            }
            if (ScaledWidth == 0) return false;
            if (double(RenderCache->Width()) == client_w() && double(RenderCache->Height()) == client_h())
                RenderCache->EraseDIB();
            else
                RenderCache->InitializeDIB(round_even(client_w()), round_even(client_h()));
        }
        if (render) {
            win::HDC dc = RenderCache->LoadDIBinDC(true);
            if (dc) {
                if (RotateEnabled()) {
                    RenderCache->Alpha(static_cast<ENUM_ALPHA_TYPE>(-1));
                    // Rendered at opacity 100 with no gray scale or intensity, because painting
                    // applies those when it copies the cache. That is why their setters need no
                    // rebuild. The position given is the centre of the cache, not a corner.
                    ImageDib->Render(dc, half(RenderCache->Width()), half(RenderCache->Height()), ScaledWidth,
                                     ScaledHeight, 0, 0, 0, 0, 100, true, true, RenderCache.get(),
                                     ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, static_cast<float>(Rotation_),
                                     true);
                } else {
                    RenderCache->Alpha(ImageDib->Alpha());
                    ImageDib->Render(dc, ImageLeft, ImageTop, ScaledWidth, ScaledHeight, 0, 0, 0, 0, 100, true, false,
                                     RenderCache.get(), ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
                }
            }
        }
        // Follows the drawing, since the region is read from the cached pixels. RenderCache is set
        // by now, so BuildHitRegion does not call back into this method.
        if (RebuildRegion) BuildHitRegion();
        result = true;
    }
    if (ShadowEnabled()) BuildShadow();
    return result;
}

void USAlphaImage::BuildShadow() {
    if (!ShadowEnabled()) {
        ShadowDib = nullptr;
        return;
    }
    // An unscaled, unrotated image up to 128 by 128 keeps no shadow bitmap. The null ShadowDib is
    // the signal for paint_to to render the shadow directly; at 129 by 100 a bitmap is built.
    if (NaturalSize && !RotateEnabled() && ImageDib->Width() <= 128 && ImageDib->Height() <= 128) {
        ShadowDib = nullptr;  // drawn on the fly by the paint
        return;
    }
    const std::int32_t colour = TranslateSysColor(ShadowColor_);
    if (RenderCache) {
        ShadowDib = RenderCache->CreateDropShadow(ShadowDepth_, colour);
    } else if (RotateEnabled()) {
        auto copy = vb::make_ref<c32bppDIB>();
        // Scaled before the shadow is made, so that the depth applies to the size shown.
        ImageDib->CopyImageTo(copy, ScaledWidth, ScaledHeight);
        ShadowDib = copy->CreateDropShadow(ShadowDepth_, colour);
    } else {
        ShadowDib = ImageDib->CreateDropShadow(ShadowDepth_, colour);
    }
    if (ShadowDib) ShadowDib->gdiToken(ImageDib->gdiToken());
}

void USAlphaImage::BuildHitRegion() {
    const win::RECT whole{0, 0, round_even(client_w()), round_even(client_h())};
    // Disabled or at design time only the bounds are reset; an existing HitRegion stays as it is.
    if (!vb::UserControl::Enabled() || !UserMode) {
        HitBounds = whole;
        return;
    }
    if (!ImageDib->handle() || HitTestStyle == 0) {
        if (HitRegion) win::DeleteObject(HitRegion);
        HitRegion = win::HRGN{};
        HitBounds = whole;
        return;
    }
    if (HitRegion) win::DeleteObject(HitRegion);
    // Cleared at once, so that an exception further down cannot leave a deleted handle to be
    // deleted again.
    HitRegion = win::HRGN{};
    const auto style = static_cast<ENUM_REGION_STYLES>(HitTestStyle - 1);
    if (RenderCache) {
        HitRegion = RenderCache->CreateRegion(style, 0, 0);
    } else {
        // A cache made for this region only. The cache bit is given back as it was, so that
        // AutoRedraw switched on just before keeps its cache (and the cache made here).
        const bool had_bit = (Props & prop_cache_in_use) != 0;
        Props |= prop_cache_in_use;
        try {
            // RebuildRegion must be false here, or the two methods would call each other without
            // end.
            BuildRenderCache(true, false);
        } catch (...) {
            // Undoes the borrowed cache bit and drops the cache before passing the exception on,
            // or the control would go on painting from a cache it was not meant to keep.
            if (!had_bit) {
                Props &= ~prop_cache_in_use;
                RenderCache = nullptr;
            }
            throw;
        }
        if (RenderCache) HitRegion = RenderCache->CreateRegion(style, 0, 0);
        if (!had_bit) {
            Props &= ~prop_cache_in_use;
            RenderCache = nullptr;
        }
    }
    // This style needs only a rectangle, so the region serves to measure HitBounds and is then
    // released. HitRegion ends up empty.
    if (HitTestStyle == 1) {
        if (HitRegion) {
            win::GetRgnBox(HitRegion, &HitBounds);
            win::DeleteObject(HitRegion);
        } else {
            HitBounds = win::RECT{};  // nothing visible: nothing to hit
        }
        HitRegion = win::HRGN{};
    }
}

// ---- painting ----------------------------------------------------------------------------------

void USAlphaImage::UserControl_Paint() { paint_to(hDC()); }

void USAlphaImage::paint_to(win::HDC dc) {
    com::Ref<vb::Control> keep(this);
    // A negative width means the layout is half done, with positions and sizes that do not belong
    // together yet.
    if (ScaledWidth < 0 || !dc) return;
    step([&] {
        win::RECT clip{};
        win::GetClipBox(dc, &clip);
        // A rotated image may cover any part of its square box, so the whole box is tested against
        // the clip.
        win::RECT box = RotateEnabled()
                            ? win::RECT{ImageLeft, ImageTop, ImageLeft + RotationBox, ImageTop + RotationBox}
                            : win::RECT{ImageLeft, ImageTop, ImageLeft + ScaledWidth, ImageTop + ScaledHeight};
        win::RECT dirty{};
        if (!win::IntersectRect(&dirty, &clip, &box)) return;
        const std::int32_t cw = round_even(client_w()), ch = round_even(client_h());
        const std::int32_t dw = dirty.right - dirty.left, dh = dirty.bottom - dirty.top;
        if (ShadowEnabled()) {
            step([&] {
                const std::int32_t colour = TranslateSysColor(ShadowColor_);
                // No shadow bitmap means the small unscaled case from BuildShadow, so the shadow
                // is rendered here, centred in the client area and then offset.
                if (!ShadowDib) {
                    ImageDib->RenderDropShadow_JIT(
                        dc, half(round_even(client_w() - ImageDib->Width())) + ShadowOffsetX_,
                        half(round_even(client_h() - ImageDib->Height())) + ShadowOffsetY_, ShadowDepth_, colour,
                        ShadowOpacity_, 0.0f, nullptr);
                } else if (RotateEnabled()) {
                    // Placed by its centre and turned by the same angle as the image, so that the
                    // two stay aligned.
                    ShadowDib->Render(dc, half(cw) + ShadowOffsetX_, half(ch) + ShadowOffsetY_, ScaledWidth,
                                      ScaledHeight, 0, 0, 0, 0, ShadowOpacity_, true, true, nullptr,
                                      formula(GrayScaleFormula), 0.0f, static_cast<float>(Rotation_), true);
                } else {
                    // Centred by the shadow bitmap's own width and height, not by those of the
                    // image.
                    ShadowDib->Render(dc, half(round_even(client_w() - ShadowDib->Width())) + ShadowOffsetX_,
                                      half(round_even(client_h() - ShadowDib->Height())) + ShadowOffsetY_, 0, 0, 0,
                                      0, 0, 0, ShadowOpacity_, true, false, nullptr,
                                      ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
                }
            });
        }
        const auto gray = formula(GrayScaleFormula);
        if (RenderCache) {
            // The cache is laid out in client coordinates, so the dirty rectangle serves as both
            // source and target. The angle is 0 because the rotation is already in the cache.
            RenderCache->Render(dc, dirty.left + ImageOffsetX, dirty.top + ImageOffsetY, dw, dh, dirty.left, dirty.top,
                                dw, dh, Opacity_, true, true, nullptr, gray, IntensityOffset_, 0.0f, false);
        } else if (RotateEnabled()) {
            ImageDib->Render(dc, half(cw) + ImageOffsetX, half(ch) + ImageOffsetY, ScaledWidth, ScaledHeight, 0, 0, 0,
                             0, Opacity_, true, true, nullptr, gray, IntensityOffset_, static_cast<float>(Rotation_),
                             true);
        } else if (NaturalSize) {
            // Copies just the dirty part. The source position is the dirty corner less the image's
            // corner: with ImageLeft 20 and a dirty left of 30, reading starts at column 10.
            ImageDib->Render(dc, dirty.left + ImageOffsetX, dirty.top + ImageOffsetY, dw, dh, dirty.left - ImageLeft,
                             dirty.top - ImageTop, dw, dh, Opacity_, true, true, nullptr, gray, IntensityOffset_, 0.0f,
                             false);
        } else {
            // A scaled image is drawn whole, and the clip of the device context cuts it to the
            // dirty part. This avoids converting the dirty rectangle back into source pixels,
            // which would need rounding.
            ImageDib->Render(dc, ImageLeft + ImageOffsetX, ImageTop + ImageOffsetY, ScaledWidth, ScaledHeight, 0, 0, 0,
                             0, Opacity_, true, true, nullptr, gray, IntensityOffset_, 0.0f, false);
        }
    });
}

}  // namespace pelisk
