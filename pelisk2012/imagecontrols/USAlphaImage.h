#pragma once
// USAlphaImage: shows one 32-bit image with per-pixel alpha on its container, through the
// image engine (c32bppDIB) it owns. The control keeps the display settings: scaling method,
// rotation, mirror, opacity, grey scale, light, drop shadow, colour-key mask and hit-test
// style. Mirror, mask and inversion are applied to the engine's pixels once (in that order);
// the rest is handed to the engine at drawing time. It lays the image out on every resize,
// keeps a control-sized render cache while AutoRedraw is on, tracks the mouse over the
// image's shape (MouseEnter, MouseExit, one hovered control per parent through the shared
// cCrossComm), fades to an opacity, and loads and saves images in several formats.
//
// Windowless where the container allows it. Its two timers (the 100 ms hover poll and the
// fade) are window timers of the container's window, reaching this instance through its
// timer-callback block; Terminate stops both and releases the block.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecontrols/timer_thunks.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/cross_comm.h"
#include "platform/com/event.h"
#include "platform/vb/user_control.h"

namespace com {
template <class T>
class PropertyTable;
}

namespace pelisk {

class USAlphaImage : public vb::UserControl, public ICrossComm, public TimerThunkOwner {
public:
    // Props bits.
    enum : std::int32_t {
        prop_stretch_quality = 1,
        prop_auto_size = 4,
        prop_auto_redraw = 8,
        prop_keep_original = 16,
        prop_cache_in_use = 32,
        prop_inversed = 64,
        prop_shadow = 128,
        prop_rotate = 256,
    };

    USAlphaImage();
    ~USAlphaImage() override;

    std::string class_name() const override { return "USAlphaImage"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USAlphaImage>& properties();
    static void register_class();

    // ---- events (dispatch ids 1 to 11) ----------------------------------------------------
    com::Event<> MouseExit, MouseEnter;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseUp, MouseMove, MouseDown;
    com::Event<std::int16_t&, std::int16_t&> KeyDown;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&> KeyUp;
    com::Event<win::DataObject&, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&> OLEDragDrop;
    com::Event<win::DataObject&, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&, std::int16_t&> OLEDragOver;
    com::Event<std::int32_t> FadeTerminated;

    // ---- loading, saving and pixels ------------------------------------------------------
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::UserControl::hWnd().id); }
    bool ResizeImage(std::int32_t Height, std::int32_t Width);
    bool SaveRederedToBMP(const std::string& FileName, bool KeepPreMultipliedPixels = false,
                          std::int32_t TransparentFillColor = 0xFFFFFF, float LightAdjustment = 0.0f);
    bool SaveRederedToGIF(const std::string& FileName, bool& UseAdaptivePalette, std::uint8_t OpaquessTolerance = 128,
                          float LightAdjustment = 0.0f);
    bool SaveRederedToJPG(const std::string& FileName, std::int32_t& Quality, std::int32_t TransparentFillColor = 0xFFFFFF,
                          float LightAdjustment = 0.0f);
    bool SaveRederedToPNG(const std::string& FileName, float LightAdjustment = 0.0f);
    bool SaveRederedToTGA(const std::string& FileName, bool Compress = false, bool ReduceBitDepth = false,
                          bool AllowPreMultipliedPixels = false, float LightAdjustment = 0.0f);
    bool SaveToBMPStream(vb::ByteArray& Bytes, bool KeepPreMultipliedPixels = false,
                         std::int32_t TransparentFillColor = 0xFFFFFF);
    // Error 6 for a tolerance outside 0 to 255.
    bool SaveToGIFStream(vb::ByteArray& Bytes, bool UseAdaptivePallet = true, std::int32_t OpaquenessTolerance = 128);
    bool SaveToJPGStream(vb::ByteArray& Bytes, std::int32_t& Quality);
    bool SaveToPNGStream(vb::ByteArray& Bytes);
    bool SaveToTGAStream(vb::ByteArray& Bytes, bool Compress = false, bool ReduceBitDepth = false,
                         bool AllowPreMultipliedPixels = false);
    bool SaveToBMP(const std::string& FileName, bool KeepPreMultipliedPixels = false,
                   std::int32_t TransparentFillColor = 0xFFFFFF);
    bool SaveToGIF(const std::string& FileName, bool& UseAdaptivePalette, std::uint8_t OpaquessTolerance = 128);
    bool SaveToJPG(const std::string& FileName, std::int32_t& Quality, std::int32_t TransparentFillColor = 0xFFFFFF);
    bool SaveToPNG(const std::string& FileName);
    bool SaveToTGA(const vb::Variant& FileName, bool Compress = false, bool ReduceBitDepth = false,
                   bool AllowPreMultipliedPixels = false);
    void ClearImage();
    void Refresh();
    std::int32_t imageWidth() const { return ImageDib->Width(); }
    std::int32_t imageHeight() const { return ImageDib->Height(); }
    bool TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y, std::int32_t& Width,
                   std::int32_t& Height);
    // The engine's Render of the image; a host object that is no image engine is error 13.
    bool Render(win::HDC destinationDC, std::int32_t destX = 0, std::int32_t destY = 0, std::int32_t destWidth = 0,
                std::int32_t destHeight = 0, std::int32_t SrcX = 0, std::int32_t SrcY = 0, std::int32_t SrcWidth = 0,
                std::int32_t SrcHeight = 0, std::int32_t Opacity = 100, bool Blend = true, bool SetHalfTone = true,
                c32bppDIB* destHostDIB = nullptr, std::int32_t grayScale = -1, float LightAdjustment = 0.0f,
                float Angle = 0.0f, bool CenterOnDestXY = false);
    // Through the object's ImageLists (by Key), Images and ExtractIcon (by Index).
    bool LoadImage_FromUSImageList(com::Object& objUSImageList, const vb::Variant& Index,
                                   const vb::Variant& Key = vb::Variant(std::string("key")));
    bool LoadImage_FromPastedFiles(std::int32_t FileIndex, std::int32_t iconCx, std::int32_t iconCy, bool SaveFormat,
                                   std::int32_t iconBitDepth, std::int32_t& FileCount);
    bool LoadImage_FromDropedFiles(win::DataObject* DragDrop_DataObject, std::int32_t FileIndex = 1,
                                   std::int32_t iconCx = 32, std::int32_t iconCy = 32, bool SaveFormat = false,
                                   std::int32_t iconBitDepth = 32);
    bool LoadImage_FromArray(vb::ByteArray& Bytes, std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                             std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromArray(vb::ByteArray& Bytes);
    bool LoadImage_FromFile(const std::string& FileName, std::int32_t& desiredIconWidth,
                            std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromFile(const std::string& FileName);
    bool LoadImage_FromStdPicture(const com::Picture* stdPic);
    bool LoadImage_FromClipboard();
    bool LoadImage_FromHandle(std::uint32_t handle);
    bool LoadImage_FromResource(const vb::Variant& ResSection, const vb::Variant& ResID, std::int32_t& desiredIconWidth,
                                std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromOrignalBytes(std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                    std::int32_t& desiredIconBitDepth);
    bool GetImageBytes(vb::ByteArray& imgBytes, std::int32_t& scanWidth, bool asArray2D = false,
                       bool asBGRformat = true, bool asBottomUp = false, bool asPreMultiplied = false,
                       bool asFileFormat = false);
    bool SetImageBytes(const vb::ByteArray& imgBytes, bool isBGRformat = true, bool isBottomUp = false);
    void GetImageScales(std::int32_t& Width, std::int32_t& Height, std::int32_t ScaleMethod = -1,
                        std::int32_t desiredWidth = 0, std::int32_t desiredHeight = 0, bool asRotatedImage = false);
    ENUM_IMAGE_FORMAT ImageType() const;
    void FadeInOut(std::int32_t FinalOpacity, std::int32_t FadeStepPercent = 10, std::int32_t FadeDelayInterval = 30);

    // ---- properties ----------------------------------------------------------------------
    bool AutoRedraw() const { return (Props & prop_auto_redraw) != 0; }
    void AutoRedraw(bool v);
    ENUM_HITTEST_STYLE HitTest() const { return static_cast<ENUM_HITTEST_STYLE>(HitTestStyle); }
    void HitTest(std::int32_t v);
    std::uint32_t MaskColor() const { return MaskColor_; }
    void MaskColor(std::uint32_t v);
    ENUM_MASK_SOURCE MaskUsed() const { return static_cast<ENUM_MASK_SOURCE>(MaskUsed_); }
    void MaskUsed(std::int32_t v);
    bool InversedImage() const { return (Props & prop_inversed) != 0; }
    void InversedImage(bool v);
    bool AutoSize() const { return (Props & prop_auto_size) != 0; }
    void AutoSize(bool v);
    ENUM_SCALE_METHOD ScaleMethod() const { return static_cast<ENUM_SCALE_METHOD>(ScaleMethod_); }
    void ScaleMethod(std::int32_t v);
    bool StretchQuality() const { return (Props & prop_stretch_quality) != 0; }
    void StretchQuality(bool v);
    std::int32_t Opacity() const { return Opacity_; }
    void Opacity(std::int32_t v);
    ENUM_MIRROR Mirror() const { return static_cast<ENUM_MIRROR>(Mirror_); }
    void Mirror(std::int32_t v);
    bool KeepOriginalFormat() const { return (Props & prop_keep_original) != 0; }
    void KeepOriginalFormat(bool v);
    ENUM_GRAY_SCALES grayScale() const { return static_cast<ENUM_GRAY_SCALES>(GrayScaleFormula + 1); }
    void grayScale(std::int32_t v);
    bool RotateEnabled() const { return (Props & prop_rotate) != 0; }
    void RotateEnabled(bool v);
    std::int32_t Rotation() const { return Rotation_; }
    void Rotation(std::int32_t v);
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override;
    bool ShadowEnabled() const { return (Props & prop_shadow) != 0; }
    void ShadowEnabled(bool v);
    std::uint32_t ShadowColor() const { return ShadowColor_; }
    void ShadowColor(std::uint32_t v);
    std::int32_t ShadowOffsetX() const { return ShadowOffsetX_; }
    void ShadowOffsetX(std::int32_t v);
    std::int32_t ShadowOffsetY() const { return ShadowOffsetY_; }
    void ShadowOffsetY(std::int32_t v);
    std::int32_t ShadowDepth() const { return ShadowDepth_; }
    void ShadowDepth(std::int32_t v);
    std::int32_t ShadowOpacity() const { return ShadowOpacity_; }
    void ShadowOpacity(std::int32_t v);
    std::int16_t MousePointer() const { return vb::UserControl::MousePointer(); }
    void MousePointer(std::int32_t v);
    com::Ref<com::Picture> MouseIcon() const { return vb::UserControl::MouseIcon(); }
    void MouseIcon(const com::Ref<com::Picture>& p);
    std::int16_t OLEDropMode() const { return vb::UserControl::OLEDropMode(); }
    void OLEDropMode(std::int32_t v);
    void OffsetShadow(std::int32_t X, std::int32_t Y);
    void OffsetImage(bool SetOffsets, std::int32_t& X, std::int32_t& Y, std::int32_t& ShadowX, std::int32_t& ShadowY);
    bool isMouseOver() const;
    bool GDIplusInitialized() const { return CrossComm && CrossComm->gdiToken() != 0; }
    bool GDIplusEnabled() const { return ImageDib->isGDIplusEnabled(); }
    float IntensityOffset() const { return IntensityOffset_; }
    void IntensityOffset(float v);
    bool GetStream(vb::ByteArray& outStream);
    void SetStream(vb::ByteArray& inStream, std::int32_t& cX, std::int32_t& cY, std::int32_t& bitDepth);
    // The image object itself (not a copy).
    vb::Ref<c32bppDIB> dibClass() const { return ImageDib; }

    // ---- ICrossComm ------------------------------------------------------------------------
    vb::Ref<cCrossComm> CrossTalkClass() override { return CrossComm; }
    void ReleaseMouseCapture() override;

    // ---- what tests, benchmarks and the gallery look at ------------------------------------
    struct Layout {
        std::int32_t ImageLeft, ImageTop, ScaledWidth, ScaledHeight, RotationBox;
        bool NaturalSize;
    };
    Layout layout() const { return {ImageLeft, ImageTop, ScaledWidth, ScaledHeight, RotationBox, NaturalSize}; }
    std::int32_t props() const { return Props; }
    bool user_mode() const { return UserMode; }
    const vb::Ref<c32bppDIB>& render_cache() const { return RenderCache; }
    const vb::Ref<c32bppDIB>& shadow() const { return ShadowDib; }
    win::HRGN hit_region() const { return HitRegion; }
    win::RECT hit_bounds() const { return HitBounds; }
    bool mask_applied() const { return MaskApplied; }
    std::uint32_t applied_mask_color() const { return AppliedMaskColor; }
    std::int32_t fade_step() const { return FadeStep; }
    std::intptr_t own_address() const { return cross_key(const_cast<USAlphaImage*>(this)); }
    bool hovering() const { return Tag_ == "Timer"; }
    // Paints the control onto a DC (whose clip box is the part to paint), as its paint does.
    void paint_to(win::HDC dc);
    // The timer procedures (tests call them through the window timers).
    void HoverTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time);
    void FadeTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time);

    // ---- life cycle ------------------------------------------------------------------------
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_Terminate() override;
    void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button, std::int16_t& Shift,
                                 float& X, float& Y) override;
    void UserControl_OLEDragOver(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button, std::int16_t& Shift,
                                 float& X, float& Y, std::int16_t& State) override;

    TimerHandler ThunkTarget(std::int32_t Ordinal) override;

private:
    // Layout and painting.
    void AfterImageLoad();
    void ApplyMirror(std::int32_t NewMirror);
    void ApplyMaskColor();
    std::int32_t TranslateSysColor(std::uint32_t Colour) const;
    void resize_handling();
    void RefreshLayout();
    bool BuildRenderCache(bool CheckSize, bool RebuildRegion);
    void BuildShadow();
    void BuildHitRegion();
    void cache_refresh();
    void repaint();
    // The mask: makes the key colour transparent and remembers which pixels it took.
    void make_key_transparent(std::int32_t rgb);
    void mirror_mask_record(bool horizontal, bool vertical);
    // Input.
    void ConnectCrossComm();
    float to_container(float pixels) const;
    win::HWND timer_window();
    void share_gdi_token();
    void kill_hover_timer();
    void kill_fade_timer();
    // Loading.
    void wanted_size_defaults(std::int32_t& w, std::int32_t& h, std::int32_t& depth) const;
    void kept_bytes_substitute();
    bool rendered_copy(vb::Ref<c32bppDIB>& out, float light);
    std::int32_t read_container_scale_mode() const;
    bool scale_mode_exempt() const;
    // The bytes the form keeps of the image, without the control's effects.
    bool stored_image_bytes(vb::ByteArray& bytes);
    double client_w() const { return ScaleWidth(); }
    double client_h() const { return ScaleHeight(); }

    TimerThunks thunks_;
    bool UserMode = false;
    std::int32_t Props = 0;
    std::int32_t Rotation_ = 0;
    std::int32_t HitTestStyle = 0;
    win::HRGN HitRegion;
    win::RECT HitBounds{};
    std::int32_t GrayScaleFormula = -1;
    std::int32_t ContainerScaleMode = 9;
    std::int32_t ScaleMethod_ = 0;
    std::int32_t Mirror_ = 0;
    std::int32_t Opacity_ = 0;
    float IntensityOffset_ = 0.0f;
    std::uint32_t MaskColor_ = 0;
    bool MaskApplied = false;
    std::uint32_t AppliedMaskColor = 0;
    std::int32_t MaskUsed_ = 0;
    std::int32_t ImageLeft = 0, ImageTop = 0, ScaledWidth = 0, ScaledHeight = 0, RotationBox = 0;
    std::int32_t ImageOffsetX = 0, ImageOffsetY = 0;
    bool NaturalSize = false;
    vb::Ref<c32bppDIB> ImageDib;
    vb::Ref<c32bppDIB> RenderCache;
    win::HWND TimerWindow;
    win::TIMERPROC HoverCallback, FadeCallback;
    std::int32_t ControlLeft = 0, ControlTop = 0;
    std::int32_t FadeStep = 0, FadeInterval = 0, FadeTarget = 0;
    vb::Ref<c32bppDIB> ShadowDib;
    std::uint32_t ShadowColor_ = 0;
    std::int32_t ShadowOffsetX_ = 0, ShadowOffsetY_ = 0, ShadowDepth_ = 0, ShadowOpacity_ = 0;
    vb::Ref<cCrossComm> CrossComm;
    // The hover marker: "Timer" while the hover poll runs.
    std::string Tag_;
    // Which pixels (memory order of ImageDib) the applied mask made transparent, so that
    // taking the mask off restores only those; empty when unknown.
    std::vector<bool> masked_pixels_;
    // The image (its handle) that record belongs to.
    std::uint32_t mask_image_ = 0;
};

}  // namespace pelisk
