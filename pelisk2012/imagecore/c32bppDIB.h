#pragma once
// c32bppDIB: the library's one image type. A 32-bpp bottom-up DIB section of premultiplied
// pixels (bytes blue, green, red, alpha; no colour byte above its alpha; rows of Width × 4
// bytes without padding, the first row in memory being the bottom line of the picture),
// with what the library knows of it (source format, alpha kind, the original file bytes)
// and the switches that decide how it is drawn (AlphaBlend, GDI+, interpolation quality,
// an own memory DC).
//
// Coordinates given to the members count X from the left and Y from the top: picture line
// y is memory row Height − 1 − y.
//
// The codecs fill an image through InitializeDIB, BitsPointer, scanWidth, Width, Height,
// Alpha and SetImageType, and read it through handle, Width, Height, BitsPointer, scanWidth
// and GetDIBbits.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecore/byte_view.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "platform/base/object_base.h"
#include "platform/base/variant.h"
#include "platform/gdi/gdi.h"

namespace com {
class Font;
}

namespace pelisk {

class cPNGwriter;

// A GDI+ session token as the owner hands it in: 0 none, -1 a session another object holds.
using GdiToken = std::intptr_t;

class cGDIPlus;

class c32bppDIB : public vb::ObjectBase {
public:
    // Ability flags (mask values), fixed at creation from the system, except 1 and 2.
    enum AbilityFlag : std::uint32_t {
        ability_alpha_blend = 1,    // AlphaBlend may be used for rendering
        ability_gdiplus = 2,        // GDI+ is available and enabled
        ability_win2000 = 8,        // a system of the NT family from version 5 on
        ability_win98 = 16,         // Windows 98 or Me
        ability_no_gdiplus = 32,    // GDI+ cannot run on this system
        ability_nt = 64,            // a system of the NT family
    };

    c32bppDIB();
    ~c32bppDIB() override;

    // --- Properties -----------------------------------------------------------------------
    ENUM_ALPHA_TYPE Alpha() const noexcept { return alpha_; }
    void Alpha(ENUM_ALPHA_TYPE kind) noexcept { alpha_ = kind; }

    bool HighQualityInterpolation() const noexcept { return high_quality_; }
    void HighQualityInterpolation(bool on) noexcept { high_quality_ = on; }

    ENUM_IMAGE_FORMAT ImageType() const noexcept { return image_type_; }

    bool ManageOwnDC() const noexcept { return manage_own_dc_; }
    void ManageOwnDC(bool on);

    bool isAlphaBlendFriendly() const noexcept { return (flags_ & ability_alpha_blend) != 0; }
    void isAlphaBlendFriendly(bool on) noexcept;

    bool isGDIplusEnabled() const noexcept { return (flags_ & ability_gdiplus) != 0; }
    void isGDIplusEnabled(bool on);

    GdiToken gdiToken() const noexcept { return gdi_token_; }
    void gdiToken(GdiToken token);

    const vb::Variant& Tag() const noexcept { return tag_; }
    void Tag(vb::Variant value) { tag_ = std::move(value); }

    bool KeepGDIplusActive() const noexcept { return keep_gdiplus_; }
    void KeepGDIplusActive(bool on);

    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    // First byte of the pixel memory (the bottom scan line); null without image.
    std::uint8_t* BitsPointer() const noexcept { return bits_; }
    std::int32_t scanWidth() const noexcept { return width_ * 4; }
    // The DIB section; a null handle without image.
    win::HBITMAP handle() const noexcept { return dib_; }

    // zlib present (asked every time, not cached).
    bool isZlibEnabled() const;

    // The ability flags (see AbilityFlag).
    std::uint32_t ability_flags() const noexcept { return flags_; }

    // --- Life cycle -------------------------------------------------------------------------
    // A blank image (all bytes 0, ImageType Image_None, Alpha Alpha_Simple). A negative height
    // is taken as its absolute value (the image is always bottom-up). False, and the object
    // empty, for width <= 0, height 0, a byte size beyond 32 bits or a failed allocation.
    bool InitializeDIB(std::int32_t width, std::int32_t height);
    // Frees the image; never fails. Tag, PNG properties, token, flags and switches stay.
    void DestroyDIB() noexcept;
    // All pixel bytes 0, ImageType Image_None, Alpha Alpha_Simple; nothing without image.
    void EraseDIB() noexcept;

    // With select: the own DC with the DIB selected into it (made when needed). Without:
    // deselects the DIB, and deletes the own DC unless ManageOwnDC keeps it. Null without
    // image and when deselecting.
    win::HDC LoadDIBinDC(bool select);

    // --- Copies -----------------------------------------------------------------------------
    // The kept original bytes; true when there are some.
    bool GetOrginalFormat(std::vector<std::uint8_t>& bytes) const;
    // Copies this image into `destination` (created when empty), resized to the new size
    // (0: this image's size; negative: mirrored on that axis). The destination holds the copy
    // alone afterwards: an existing one of the new size is cleared before a resized copy.
    void CopyImageTo(vb::Ref<c32bppDIB>& destination, std::int32_t newWidth = 0,
                     std::int32_t newHeight = 0, bool copyOriginalBytes = false);
    void CopyImageTo(c32bppDIB& destination, std::int32_t newWidth = 0,
                     std::int32_t newHeight = 0, bool copyOriginalBytes = false);
    // Exchanges the images (pixels, size, type, alpha kind, original bytes) of two objects.
    void SwapDIBs(c32bppDIB* other);

    // --- GDI+ sessions ----------------------------------------------------------------------
    GdiToken CreateGDIplusToken();
    bool DestroyGDIplusToken(GdiToken token);

    // --- Text ---------------------------------------------------------------------------------
    // Draws text (lines split at CR LF) with alpha onto the image through Render (opacity,
    // grey, angle, centring as Render takes them), or makes an image of the text block when
    // there is none. A negative background colour means a transparent block. False, and
    // nothing changed, without font or text.
    bool DrawText_stdFont(const com::Font* font, std::string_view text, std::int32_t alignment,
                          std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t textColor, std::int32_t backColor = -1, std::int32_t opacity = 100,
                          ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                          float angle = 0.0f, bool centerOnXY = false);
    bool DrawText_hFont(win::HFONT font, std::string_view text, std::int32_t alignment, std::int32_t x,
                        std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t textColor,
                        std::int32_t backColor = -1, std::int32_t opacity = 100,
                        ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                        float angle = 0.0f, bool centerOnXY = false);
    bool DrawTextOnDIB(win::HFONT font, std::string_view text, std::int32_t alignment, std::int32_t x,
                       std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t textColor,
                       std::int32_t backColor, std::int32_t opacity, ENUM_GRAY_SCALE_FORMULAS grayScale,
                       float angle, bool centerOnXY);

    // --- Pixel access -------------------------------------------------------------------------
    // Width and height of the image fitted into a box by the option.
    void ScaleImage(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t& outWidth,
                    std::int32_t& outHeight, ENUM_SCALE_OPTIONS option) const;
    // RGB (red in the low byte) of pixel (x, y) from the top; -1 outside the image.
    std::int32_t GetPixel(std::int32_t x, std::int32_t y, std::int32_t& alpha,
                          bool returnPremultiplied = false) const;
    // Non-zero when the pixel was written.
    std::int32_t SetPixel(std::int32_t x, std::int32_t y, std::int32_t color, std::int32_t alpha = 255,
                          bool colorIsPremultiplied = false);
    bool SetDIBbits(const ByteBlock& bytes, bool isBGRformat = true, bool is32bit = true,
                    bool padded = false, bool isBottomUp = true, std::int32_t x = 0,
                    std::int32_t y = 0, std::int32_t width = 0, std::int32_t height = 0);
    bool GetAlphaMask(ByteBlock& bytes, bool asArray2D = false, bool padded = false,
                      bool asBottomUp = true, std::int32_t x = 0, std::int32_t y = 0,
                      std::int32_t width = 0, std::int32_t height = 0) const;
    // A region of the caller's from the alpha channel, moved by the offsets; null for none.
    win::HRGN CreateRegion(ENUM_REGION_STYLES style, std::int32_t xOffset = 0,
                           std::int32_t yOffset = 0) const;

    // --- Effects ------------------------------------------------------------------------------
    bool Resize(std::int32_t newWidth, std::int32_t newHeight);
    bool TrimImage(bool update, std::int32_t options, std::int32_t& x, std::int32_t& y,
                   std::int32_t& width, std::int32_t& height);
    bool TileImage(win::HDC destinationDC, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, std::int32_t tileWidth = 0, std::int32_t tileHeight = 0,
                   std::int32_t hSpacing = 0, std::int32_t vSpacing = 0, bool staggered = false,
                   bool mirrorH = false, bool mirrorV = false, std::int32_t opacity = 100,
                   ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                   float light = 0.0f);
    bool MirrorImage(bool horizontal, bool vertical);
    bool CreateCheckerBoard(std::int32_t squareSize = 12, std::int32_t firstColor = 0xFFFFFF,
                            std::int32_t secondColor = 0xC0C0C0);
    bool MakeGrayScale(ENUM_GRAY_SCALE_FORMULAS formula);
    bool MakeImageInverse();
    bool MakeTransparent(std::int32_t color, bool restore = false);
    bool MakeLighterDarker(float percent);
    bool BlendToColor(std::int32_t color, std::int32_t percent);
    vb::Ref<c32bppDIB> CreateDropShadow(std::int32_t depth, std::int32_t color) const;
    bool RenderDropShadow_JIT(win::HDC destinationDC, std::int32_t x, std::int32_t y,
                              std::int32_t depth, std::int32_t color, std::int32_t opacity = 100,
                              float light = 0.0f, c32bppDIB* hostDIB = nullptr) const;

    // --- Pixel export -----------------------------------------------------------------------
    // A rectangle of the picture in the layout the flags choose (two-dimensional or one, BGR
    // or RGB order, 4 or 3 bytes a pixel, padded 3-byte rows, bottom-up or top-down,
    // premultiplied or straight colours). Width or height 0: to the image's edge. False
    // without image or with a negative corner; error 9 when the clipped rectangle is empty.
    bool GetDIBbits(ByteBlock& bytes, bool asArray2D = false, bool asBGRformat = true,
                    bool as32bit = true, bool padded = false, bool asBottomUp = true,
                    std::int32_t x = 0, std::int32_t y = 0, std::int32_t width = 0,
                    std::int32_t height = 0, bool asPreMultiplied = true) const;

    // --- Drawing ----------------------------------------------------------------------------
    // Draws a rectangle of the picture onto a DC, or into `destHostDIB` when given, scaled to
    // the destination rectangle, mirrored by negative sizes, with opacity in percent, a grey
    // scale, a light adjustment in percent and a rotation in degrees.
    bool Render(win::HDC destinationDC, std::int32_t destX = 0, std::int32_t destY = 0,
                std::int32_t destWidth = 0, std::int32_t destHeight = 0, std::int32_t SrcX = 0,
                std::int32_t SrcY = 0, std::int32_t SrcWidth = 0, std::int32_t SrcHeight = 0,
                std::int32_t Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                c32bppDIB* destHostDIB = nullptr,
                ENUM_GRAY_SCALE_FORMULAS grayScale = ENUM_GRAY_SCALE_FORMULAS::GrayScale_None,
                float LightAdjustment = 0.0f, float Angle = 0.0f, bool CenterOnDestXY = false);

    // --- For the library's own classes (codecs, GDI+ bridge, image controls) ---------------
    void SetImageType(ENUM_IMAGE_FORMAT type) noexcept { image_type_ = type; }
    void SetOriginalBytes(std::vector<std::uint8_t> bytes) { original_bytes_ = std::move(bytes); }
    const std::vector<std::uint8_t>& original_bytes() const noexcept { return original_bytes_; }
    // The PNG properties the image keeps for its next PNG save (none until one is set); the
    // saving functions above the codecs fill and read them, the image only carries them.
    std::shared_ptr<cPNGwriter>& png_properties() noexcept { return png_properties_; }
    const std::shared_ptr<cPNGwriter>& png_properties() const noexcept { return png_properties_; }

    // --- Engine steps shared by the render and effect members -------------------------------
    // Lightens (positive) or darkens (negative) premultiplied pixels by `light` percent. With
    // `source` (this image), its rectangle (X, Y from the top, width × height) is read into a
    // new `block`; without, `block` is adjusted in place. X and Y come back 0.
    void AdjustPixels(const c32bppDIB* source, float light, WorkBlock& block, std::int32_t& X,
                      std::int32_t& Y, std::int32_t& width, std::int32_t& height) const;
    // A mirrored copy of the source rectangle (never scaled) into `target`'s pixels or a new
    // `block`; false (nothing done) when neither destination size is negative or zero.
    bool PrepareMirror(std::int32_t& SrcX, std::int32_t& SrcY, std::int32_t SrcWidth,
                       std::int32_t SrcHeight, std::int32_t& destWidth, std::int32_t& destHeight,
                       WorkBlock& block, c32bppDIB* target, float& LightAdjustment) const;
    // Resamples the source rectangle (from `input` when it holds pixels, else this image) to
    // the destination size into `output` or `target`'s pixels.
    bool RenderScaled(WorkBlock& output, WorkBlock& input, c32bppDIB* target, std::int32_t SrcX,
                      std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                      std::int32_t destX, std::int32_t destY, std::int32_t& destWidth,
                      std::int32_t& destHeight, float& LightAdjustment) const;
    // Composites premultiplied pixels over a DC or into a host image, with opacity `alpha`
    // (0-255) and an optional grey scale.
    bool BlendToDC(win::HDC destinationDC, WorkBlock& block, std::int32_t srcX, std::int32_t srcY,
                   std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                   std::int32_t alpha, c32bppDIB* hostDIB, ENUM_GRAY_SCALE_FORMULAS grayScale,
                   float LightAdjustment) const;
    // A draw turned by Angle degrees (clockwise on screen) about the destination's centre:
    // through GDI+ when it is enabled and draws, else sampled into a transparent square as
    // wide as the destination's diagonal and blended centred on the destination.
    bool RenderRotated(win::HDC destinationDC, float Angle, std::int32_t destX, std::int32_t destY,
                       std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                       std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                       std::int32_t opacity, c32bppDIB* destHostDIB,
                       ENUM_GRAY_SCALE_FORMULAS grayScale, float LightAdjustment);

    // The kept GDI+ bridge, or a new one for the caller's call.
    vb::Ref<cGDIPlus> bridge();

    // The kept bridge (none unless KeepGDIplusActive made one).
    const vb::Ref<cGDIPlus>& kept_bridge() const noexcept { return kept_bridge_; }

private:
    bool render_alpha_blend(win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                            std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                            std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                            std::int32_t opacity, bool SetHalfTone, c32bppDIB* destHostDIB);
    bool render_software(win::HDC destinationDC, std::int32_t destX, std::int32_t destY,
                         std::int32_t destWidth, std::int32_t destHeight, std::int32_t SrcX,
                         std::int32_t SrcY, std::int32_t SrcWidth, std::int32_t SrcHeight,
                         std::int32_t opacity, c32bppDIB* destHostDIB,
                         ENUM_GRAY_SCALE_FORMULAS grayScale, float LightAdjustment);
    void release_kept_bridge() noexcept;
    void mirrored_resize_into(c32bppDIB& destination, std::int32_t newWidth,
                              std::int32_t newHeight) const;

    vb::Variant tag_;
    bool high_quality_ = false;
    win::HBITMAP dib_{};
    std::uint8_t* bits_ = nullptr;
    std::int32_t height_ = 0;
    std::int32_t width_ = 0;
    win::HDC own_dc_{};
    win::HGDIOBJ displaced_{};
    std::uint32_t flags_ = 0;
    ENUM_IMAGE_FORMAT image_type_ = ENUM_IMAGE_FORMAT::Image_Error;
    bool manage_own_dc_ = false;
    ENUM_ALPHA_TYPE alpha_ = ENUM_ALPHA_TYPE::Alpha_None;
    GdiToken gdi_token_ = 0;
    std::vector<std::uint8_t> original_bytes_;
    vb::Ref<cGDIPlus> kept_bridge_;
    bool keep_gdiplus_ = false;
    std::shared_ptr<cPNGwriter> png_properties_;
};

}  // namespace pelisk
