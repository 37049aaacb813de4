// USAlphaImage: loading, saving, pixel access, and the properties kept with the form.
#include "pelisk2012/imagecontrols/USAlphaImage.h"

#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// Fills ImageDib from files, bytes, resources, pictures, handles and the clipboard, writes it out
// again, and keeps the control's state in the form's property bag. Most loaders fill ImageDib
// first and call AfterImageLoad only when that gave an image, so a failed load skips it. Saving
// takes either the plain ImageDib or a copy made by rendered_copy with the control's opacity, grey
// scale and rotation. In the property bag the image goes without its effects: stored_image_bytes
// takes them off around the encoding, and UserControl_ReadProperties applies them again once the
// other properties are known.
std::int32_t round_even(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// The checker board counts as no image because it is only the design-time filler that ClearImage
// draws.
bool is_no_image(ENUM_IMAGE_FORMAT t) {
    return t == ENUM_IMAGE_FORMAT::Image_None || t == ENUM_IMAGE_FORMAT::Image_Error ||
           t == ENUM_IMAGE_FORMAT::Image_Checker_Board;
}

// Wraps flat bytes as a block of a single row: 400 bytes give one dimension, row_bytes 400 and one
// row, whatever the picture's real scan width. An empty array gives zero dimensions and zero rows.
ByteBlock block_of(const vb::ByteArray& bytes) {
    ByteBlock b;
    b.data = bytes;
    b.dims = bytes.empty() ? 0 : 1;
    b.row_bytes = static_cast<std::int32_t>(bytes.size());
    b.rows = bytes.empty() ? 0 : 1;
    return b;
}

}  // namespace

// ---- loading -----------------------------------------------------------------------------------

void USAlphaImage::wanted_size_defaults(std::int32_t& w, std::int32_t& h, std::int32_t& depth) const {
    // Values below 1 ask for the defaults, which are the control's client size and 32 bits. The
    // parameters are references, so the caller sees what was filled in: a width of 0 in a control
    // 48 pixels wide comes back as 48.
    if (h < 1) h = round_even(client_h());
    if (w < 1) w = round_even(client_w());
    if (depth < 1) depth = 32;
}

void USAlphaImage::kept_bytes_substitute() {
    // Pictures, handles and the clipboard bring no file bytes, so a PNG encoding takes the place
    // of the original when the format is to be kept. The loaders call this before AfterImageLoad,
    // while ImageDib still holds the pixels as loaded.
    if (!KeepOriginalFormat()) return;
    std::vector<std::uint8_t> png;
    SaveToStream_PNG(*ImageDib, png);
    ImageDib->SetOriginalBytes(std::move(png));
}

bool USAlphaImage::LoadImage_FromFile(const std::string& FileName, std::int32_t& desiredIconWidth,
                                      std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromFile");
    wanted_size_defaults(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    // Success takes both the loader's word and a real DIB handle; without either, the method
    // leaves before AfterImageLoad.
    if (!LoadPicture_File(*ImageDib, FileName, desiredIconWidth, desiredIconHeight, KeepOriginalFormat(),
                                    desiredIconBitDepth) ||
        !ImageDib->handle())
        return false;
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromFile(const std::string& FileName) {
    require_live("LoadImage_FromFile");
    // Zeros make the full overload fill in the control's size and 32 bits; the filled-in values
    // are dropped with these locals.
    std::int32_t w = 0, h = 0, d = 0;
    return LoadImage_FromFile(FileName, w, h, d);
}

bool USAlphaImage::LoadImage_FromArray(vb::ByteArray& Bytes, std::int32_t& desiredIconWidth,
                                       std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromArray");
    wanted_size_defaults(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    if (!LoadPicture_Stream(*ImageDib, Bytes, desiredIconWidth, desiredIconHeight, 0, 0, KeepOriginalFormat(),
                                      desiredIconBitDepth) ||
        !ImageDib->handle())
        return false;
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromArray(vb::ByteArray& Bytes) {
    require_live("LoadImage_FromArray");
    std::int32_t w = 0, h = 0, d = 0;
    return LoadImage_FromArray(Bytes, w, h, d);
}

bool USAlphaImage::LoadImage_FromResource(const vb::Variant& ResSection, const vb::Variant& ResID,
                                          std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                          std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromResource");
    wanted_size_defaults(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    // The loader takes the id before the section, the reverse of this method's own parameters.
    if (!LoadPicture_Resource(*ImageDib, ResID, ResSection, desiredIconWidth, desiredIconHeight, 0, 0,
                                        desiredIconBitDepth) ||
        !ImageDib->handle())
        return false;
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromOrignalBytes(std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                              std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromOrignalBytes");
    wanted_size_defaults(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    // No bytes are passed in: the image is decoded again from the original that ImageDib kept,
    // which lets a caller ask for another icon size or depth.
    if (!LoadPicture_FromOrignalFormat(*ImageDib, desiredIconWidth, desiredIconHeight, desiredIconBitDepth) ||
        !ImageDib->handle())
        return false;
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromStdPicture(const com::Picture* stdPic) {
    require_live("LoadImage_FromStdPicture");
    if (!LoadPicture_StdPicture(*ImageDib, stdPic) || !ImageDib->handle()) return false;
    kept_bytes_substitute();
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromClipboard() {
    require_live("LoadImage_FromClipboard");
    if (!LoadPicture_ClipBoard(*ImageDib) || !ImageDib->handle()) return false;
    kept_bytes_substitute();
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromHandle(std::uint32_t handle) {
    require_live("LoadImage_FromHandle");
    if (!LoadPicture_ByHandle(*ImageDib, handle) || !ImageDib->handle()) return false;
    kept_bytes_substitute();
    AfterImageLoad();
    return true;
}

bool USAlphaImage::LoadImage_FromUSImageList(com::Object& objUSImageList, const vb::Variant& Index,
                                             const vb::Variant& Key) {
    require_live("LoadImage_FromUSImageList");
    // Late-bound calls walk the list object: ImageLists(Key), then Images, then
    // ExtractIcon(Index), whose result is read as an icon handle.
    const vb::Variant list = com::call(objUSImageList, "ImageLists", {Key});
    const vb::Variant images = com::call(com::object_of(list), "Images");
    const vb::Variant icon = com::call(com::object_of(images), "ExtractIcon", {Index});
    const std::uint32_t handle = static_cast<std::uint32_t>(icon.to_int32());
    // No icon (an index the list does not have): nothing to load, and the image stays.
    if (handle == 0) return false;
    bool ok = false;
    // The extracted icon belongs to this method, so it is destroyed on the way out of an exception
    // as well as after a normal load, once on each path.
    try {
        ok = LoadImage_FromHandle(handle);
    } catch (...) {
        win::DestroyIcon(win::HICON{handle});
        throw;
    }
    // The image holds its own pixels: the icon made for it is not needed any more.
    win::DestroyIcon(win::HICON{handle});
    return ok;
}

bool USAlphaImage::LoadImage_FromPastedFiles(std::int32_t FileIndex, std::int32_t iconCx, std::int32_t iconCy,
                                             bool SaveFormat, std::int32_t iconBitDepth, std::int32_t& FileCount) {
    require_live("LoadImage_FromPastedFiles");
    return LoadPicture_PastedFiles(*ImageDib, FileIndex, iconCx, iconCy, SaveFormat, iconBitDepth, FileCount);
}

bool USAlphaImage::LoadImage_FromDropedFiles(win::DataObject* DragDrop_DataObject, std::int32_t FileIndex,
                                             std::int32_t iconCx, std::int32_t iconCy, bool SaveFormat,
                                             std::int32_t iconBitDepth) {
    require_live("LoadImage_FromDropedFiles");
    return LoadPicture_DropedFiles(*ImageDib, DragDrop_DataObject, FileIndex, iconCx, iconCy, SaveFormat,
                                             iconBitDepth);
}

bool USAlphaImage::GetStream(vb::ByteArray& outStream) {
    require_live("GetStream");
    // The filler is not the user's picture, so it is reported as no stream.
    if (ImageDib->ImageType() == ENUM_IMAGE_FORMAT::Image_Checker_Board) return false;
    return ImageDib->GetOrginalFormat(outStream);
}

void USAlphaImage::SetStream(vb::ByteArray& inStream, std::int32_t& cX, std::int32_t& cY, std::int32_t& bitDepth) {
    require_live("SetStream");
    LoadPicture_Stream(*ImageDib, inStream, cX, cY, 0, 0, true, bitDepth);
    // Auto size and scale method 3 are forced just for this AfterImageLoad, so the old values are
    // remembered here and put back below.
    const std::int32_t method = ScaleMethod_;
    const bool auto_size = AutoSize();
    Props |= prop_auto_size;
    ScaleMethod_ = 3;
    AfterImageLoad();
    ScaleMethod_ = method;
    // The flag is cleared only if it was off before; a control that already sized itself keeps it.
    if (!auto_size) Props &= ~prop_auto_size;
    PropertyChanged("ScaleMethod");
}

// ---- saving ------------------------------------------------------------------------------------

bool USAlphaImage::SaveToBMP(const std::string& FileName, bool KeepPreMultipliedPixels,
                             std::int32_t TransparentFillColor) {
    require_live("SaveToBMP");
    return SaveToFile_Bitmap(*ImageDib, FileName, KeepPreMultipliedPixels, TransparentFillColor);
}
bool USAlphaImage::SaveToGIF(const std::string& FileName, bool& UseAdaptivePalette, std::uint8_t OpaquessTolerance) {
    require_live("SaveToGIF");
    return SaveToFile_GIF(*ImageDib, FileName, UseAdaptivePalette, OpaquessTolerance);
}
bool USAlphaImage::SaveToJPG(const std::string& FileName, std::int32_t& Quality, std::int32_t TransparentFillColor) {
    require_live("SaveToJPG");
    return SaveToFile_JPG(*ImageDib, FileName, Quality, TransparentFillColor);
}
bool USAlphaImage::SaveToPNG(const std::string& FileName) {
    require_live("SaveToPNG");
    return SaveToFile_PNG(*ImageDib, FileName);
}
bool USAlphaImage::SaveToTGA(const vb::Variant& FileName, bool Compress, bool ReduceBitDepth,
                             bool AllowPreMultipliedPixels) {
    require_live("SaveToTGA");
    return SaveToFile_TGA(*ImageDib, FileName.to_string(), Compress, ReduceBitDepth, AllowPreMultipliedPixels);
}
bool USAlphaImage::SaveToBMPStream(vb::ByteArray& Bytes, bool KeepPreMultipliedPixels,
                                   std::int32_t TransparentFillColor) {
    require_live("SaveToBMPStream");
    return SaveToStream_Bitmap(*ImageDib, Bytes, KeepPreMultipliedPixels, TransparentFillColor);
}
bool USAlphaImage::SaveToGIFStream(vb::ByteArray& Bytes, bool UseAdaptivePallet, std::int32_t OpaquenessTolerance) {
    require_live("SaveToGIFStream");
    // The file version takes the tolerance as a byte, while this one takes 32 bits. The check
    // keeps the same range, so 255 passes and 256 raises Overflow.
    if (OpaquenessTolerance < 0 || OpaquenessTolerance > 255) vb::raise(vb::ErrorNumber::Overflow);
    return SaveToStream_GIF(*ImageDib, Bytes, UseAdaptivePallet, OpaquenessTolerance);
}
bool USAlphaImage::SaveToJPGStream(vb::ByteArray& Bytes, std::int32_t& Quality) {
    require_live("SaveToJPGStream");
    return SaveToStream_JPG(*ImageDib, Bytes, Quality);
}
bool USAlphaImage::SaveToPNGStream(vb::ByteArray& Bytes) {
    require_live("SaveToPNGStream");
    return SaveToStream_PNG(*ImageDib, Bytes);
}
bool USAlphaImage::SaveToTGAStream(vb::ByteArray& Bytes, bool Compress, bool ReduceBitDepth,
                                   bool AllowPreMultipliedPixels) {
    require_live("SaveToTGAStream");
    return SaveToStream_TGA(*ImageDib, Bytes, Compress, ReduceBitDepth, AllowPreMultipliedPixels);
}

bool USAlphaImage::rendered_copy(vb::Ref<c32bppDIB>& out, float light) {
    const std::int32_t w = ImageDib->Width(), h = ImageDib->Height();
    // The object is made before anything can return false, so callers may use it even when the DIB
    // could not be set up.
    out = vb::make_ref<c32bppDIB>();
    if (!out->InitializeDIB(w, h)) return false;
    // Renders into the new DIB instead of a device context, which is why the HDC is empty. The
    // destination point is the centre, as the last argument asks: an image of 200 by 100 is placed
    // around 100, 50.
    ImageDib->Render(win::HDC{}, w / 2, h / 2, w, h, 0, 0, 0, 0, Opacity_, true, true, out.get(),
                     static_cast<ENUM_GRAY_SCALE_FORMULAS>(GrayScaleFormula), light, static_cast<float>(Rotation_),
                     true);
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    // Cuts the empty border off the copy itself; the bounds it reports are not needed here.
    out->TrimImage(true, 0, x, y, cx, cy);
    return true;
}

bool USAlphaImage::SaveRederedToBMP(const std::string& FileName, bool KeepPreMultipliedPixels,
                                    std::int32_t TransparentFillColor, float LightAdjustment) {
    require_live("SaveRederedToBMP");
    vb::Ref<c32bppDIB> r;
    // The effects go into a temporary DIB, so ImageDib and the picture on screen are untouched by
    // the save.
    rendered_copy(r, LightAdjustment);
    return SaveToFile_Bitmap(*r, FileName, KeepPreMultipliedPixels, TransparentFillColor);
}
bool USAlphaImage::SaveRederedToGIF(const std::string& FileName, bool& UseAdaptivePalette,
                                    std::uint8_t OpaquessTolerance, float LightAdjustment) {
    require_live("SaveRederedToGIF");
    vb::Ref<c32bppDIB> r;
    rendered_copy(r, LightAdjustment);
    return SaveToFile_GIF(*r, FileName, UseAdaptivePalette, OpaquessTolerance);
}
bool USAlphaImage::SaveRederedToJPG(const std::string& FileName, std::int32_t& Quality,
                                    std::int32_t TransparentFillColor, float LightAdjustment) {
    require_live("SaveRederedToJPG");
    vb::Ref<c32bppDIB> r;
    rendered_copy(r, LightAdjustment);
    return SaveToFile_JPG(*r, FileName, Quality, TransparentFillColor);
}
bool USAlphaImage::SaveRederedToPNG(const std::string& FileName, float LightAdjustment) {
    require_live("SaveRederedToPNG");
    vb::Ref<c32bppDIB> r;
    rendered_copy(r, LightAdjustment);
    return SaveToFile_PNG(*r, FileName);
}
bool USAlphaImage::SaveRederedToTGA(const std::string& FileName, bool Compress, bool ReduceBitDepth,
                                    bool AllowPreMultipliedPixels, float LightAdjustment) {
    require_live("SaveRederedToTGA");
    vb::Ref<c32bppDIB> r;
    rendered_copy(r, LightAdjustment);
    return SaveToFile_TGA(*r, FileName, Compress, ReduceBitDepth, AllowPreMultipliedPixels);
}

// ---- pixels and format -------------------------------------------------------------------------

ENUM_IMAGE_FORMAT USAlphaImage::ImageType() const {
    const ENUM_IMAGE_FORMAT t = ImageDib->ImageType();
    if (is_no_image(t)) return ENUM_IMAGE_FORMAT::Image_None;
    // With the original kept, its own format is reported. Otherwise the answer follows what can be
    // written: PNG when GDI+ or zlib is there, else a bitmap kind chosen by the alpha state.
    if (KeepOriginalFormat()) return t;
    if (ImageDib->isGDIplusEnabled() || ImageDib->isZlibEnabled()) return ENUM_IMAGE_FORMAT::Image_PNG;
    return static_cast<std::int32_t>(ImageDib->Alpha()) == -1 ? ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB
                                                                 : ENUM_IMAGE_FORMAT::Image_Bitmap;
}

bool USAlphaImage::GetImageBytes(vb::ByteArray& imgBytes, std::int32_t& scanWidth, bool asArray2D, bool asBGRformat,
                                 bool asBottomUp, bool asPreMultiplied, bool asFileFormat) {
    require_live("GetImageBytes");
    if (is_no_image(ImageDib->ImageType()) || !ImageDib->handle()) return false;
    if (asFileFormat) {
        // File bytes are sought in order: the kept original, then a fresh PNG if an encoder is
        // present, then a bitmap. scanWidth is not set on this path.
        if (ImageDib->GetOrginalFormat(imgBytes)) return true;
        if (ImageDib->isGDIplusEnabled() || ImageDib->isZlibEnabled()) return SaveToStream_PNG(*ImageDib, imgBytes);
        return SaveToStream_Bitmap(*ImageDib, imgBytes, false, 0);
    }
    scanWidth = ImageDib->scanWidth();
    ByteBlock block;
    if (!ImageDib->GetDIBbits(block, asArray2D, asBGRformat, true, false, asBottomUp, 0, 0, 0, 0, asPreMultiplied))
        return false;
    // The caller's array is replaced only after the pixels were read, so a failed read leaves it
    // as it was. The block's dimension fields are not handed on.
    imgBytes = std::move(block.data);
    return true;
}

bool USAlphaImage::SetImageBytes(const vb::ByteArray& imgBytes, bool isBGRformat, bool isBottomUp) {
    require_live("SetImageBytes");
    if (ImageDib->ImageType() == ENUM_IMAGE_FORMAT::Image_Error) return false;
    if (!ImageDib->SetDIBbits(block_of(imgBytes), isBGRformat, true, false, isBottomUp)) return false;
    // The cache is brought up to date before the repaint, so the new pixels are what gets painted.
    cache_refresh();
    repaint();
    return true;
}

bool USAlphaImage::TrimImage(bool UpdateDIB, std::int32_t Method, std::int32_t& X, std::int32_t& Y,
                             std::int32_t& Width, std::int32_t& Height) {
    require_live("TrimImage");
    return ImageDib->TrimImage(UpdateDIB, Method, X, Y, Width, Height);
}

bool USAlphaImage::ResizeImage(std::int32_t Height, std::int32_t Width) {
    require_live("ResizeImage");
    // Height comes first in this method and Width first in the DIB's, so the two are swapped on
    // purpose.
    return ImageDib->Resize(Width, Height);
}

bool USAlphaImage::Render(win::HDC destinationDC, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                          std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t SrcWidth,
                          std::int32_t SrcHeight, std::int32_t Opacity, bool Blend, bool SetHalfTone,
                          c32bppDIB* destHostDIB, std::int32_t grayScale, float LightAdjustment, float Angle,
                          bool CenterOnDestXY) {
    require_live("Render");
    // Draws with the caller's opacity, angle and grey scale only; the control's own settings for
    // these are not mixed in, unlike in rendered_copy.
    return ImageDib->Render(destinationDC, destX, destY, destWidth, destHeight, SrcX, SrcY, SrcWidth, SrcHeight,
                            Opacity, Blend, SetHalfTone, destHostDIB, static_cast<ENUM_GRAY_SCALE_FORMULAS>(grayScale),
                            LightAdjustment, Angle, CenterOnDestXY);
}

void USAlphaImage::ClearImage() {
    require_live("ClearImage");
    if (Props & prop_cache_in_use) RenderCache = nullptr;
    ImageDib->DestroyDIB();
    // These pixels belong to the image just destroyed and must not be put back into the next one.
    masked_pixels_.clear();
    if (UserMode) {
        repaint();
        return;
    }
    // At design time a checker board of the last laid-out size takes the image's place, so the
    // control stays visible on the form. At run time the method has already returned with an empty
    // control.
    if (ImageDib->InitializeDIB(ScaledWidth, ScaledHeight)) ImageDib->CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0);
    RefreshLayout();
}

void USAlphaImage::Refresh() {
    require_live("Refresh");
    // Reads the mode again so that a change made to the host's scale since loading reaches the
    // mouse events.
    step([&] { ContainerScaleMode = read_container_scale_mode(); });
    step([&] { vb::UserControl::Refresh(); });
}

std::int32_t USAlphaImage::read_container_scale_mode() const {
    const vb::ControlHost* h = host();
    // 9 lies outside the 1 to 8 that to_container accepts, so it makes each event look the mode up
    // afresh.
    if (!h) return 9;
    return static_cast<std::int32_t>(h->host_scale_mode());
}

// ---- the form's stored properties ----------------------------------------------------------------

void USAlphaImage::UserControl_InitProperties() {
    ConnectCrossComm();
    properties().init(*this);
    ImageDib->HighQualityInterpolation(true);
    ContainerScaleMode = read_container_scale_mode();
}

bool USAlphaImage::scale_mode_exempt() const {
    // A ribbon lays its icons out in pixels of its own and has no scale mode to read.
    if (const auto* uc = dynamic_cast<const vb::UserControl*>(host())) return uc->class_name() == "USRibbon";
    return false;
}

void USAlphaImage::UserControl_ReadProperties(com::PropertyBag& PropBag) {
    com::Ref<vb::Control> keep(this);
    bool failed = false;
    // Notes a failure and lets the remaining properties be read. The flag later matters only for
    // the scale mode, which falls back to 9.
    auto guarded = [&](auto&& f) {
        if (!step(f)) failed = true;
    };
    // Must come before ConnectCrossComm, which creates the hover callback only in user mode.
    UserMode = Ambient().UserMode;
    guarded([&] { ConnectCrossComm(); });
    // The image is loaded after every other key, with the effects they give.
    vb::ByteArray image;
    // The image key is only copied to a local while the others are applied; decoding waits until
    // size, mask, mirror and the flags are known.
    properties().read(*this, PropBag, [&](const std::string& key) { image = PropBag.read_bytes(key); }, guarded);
    if (!scale_mode_exempt()) guarded([&] { ContainerScaleMode = static_cast<std::int32_t>(host()->host_scale_mode()); });
    if (failed || !host()) ContainerScaleMode = 9;
    ImageDib->HighQualityInterpolation((Props & prop_stretch_quality) != 0);
    bool loaded = false;
    step([&] {
        loaded = !image.empty() &&
                 LoadPicture_Stream(*ImageDib, image, round_even(client_w()), round_even(client_h()), 0, 0,
                                              !UserMode || KeepOriginalFormat(), 32) &&
                 ImageDib->handle();
    });
    if (loaded) {
        step([&] {
            masked_pixels_.clear();
            ApplyMirror(0);
            // The mask colour must be matched before the inversion, which changes the pixel
            // colours it is compared with.
            if (MaskApplied) make_key_transparent(TranslateSysColor(AppliedMaskColor));
            if (InversedImage()) ImageDib->MakeImageInverse();
            if (AutoRedraw() && UserMode) {
                Props |= prop_cache_in_use;
                // When no render cache could be built, the hit region is built directly, so that
                // hover still has a shape to test.
                if (!BuildRenderCache(true, true)) BuildHitRegion();
            }
            // Comes last, so that the shadow is made from the image with its mask and mirror
            // already applied.
            if (ShadowEnabled()) BuildShadow();
        });
    } else {
        if (ScaleMethod_ == 4) ScaleMethod_ = 0;
        // Without an image only the stretch quality and keep-original flags survive; every other
        // flag is dropped, and rotation, opacity and mirror return to neutral values.
        Props &= prop_stretch_quality | prop_keep_original;
        Rotation_ = 0;
        Opacity_ = 100;
        Mirror_ = 0;
        ScaledWidth = 0;
        ScaledHeight = 0;
    }
    resize_handling();
}

bool USAlphaImage::stored_image_bytes(vb::ByteArray& bytes) {
    bytes.clear();
    const ENUM_IMAGE_FORMAT t = ImageDib->ImageType();
    // True with empty bytes means there is nothing to store, which is not a failure. A missing
    // original and a missing PNG encoder end the same way.
    if (t == ENUM_IMAGE_FORMAT::Image_Checker_Board) return true;
    // Formats other than plain bitmaps are stored as their original bytes, which carry no effects,
    // so nothing has to be taken off for them.
    if (t != ENUM_IMAGE_FORMAT::Image_Bitmap && t != ENUM_IMAGE_FORMAT::Image_Bitmap_ARGB &&
        t != ENUM_IMAGE_FORMAT::Image_Bitmap_PARGB) {
        if (!ImageDib->GetOrginalFormat(bytes)) bytes.clear();
        return true;
    }
    if (!ImageDib->isGDIplusEnabled() && !ImageDib->isZlibEnabled()) return true;
    // The stored bitmap carries none of the control's effects: they are taken off for the
    // encoding and put back afterwards, so that the image shown does not change.
    ApplyMirror(0);
    if (MaskApplied) ApplyMaskColor();
    if (InversedImage()) ImageDib->MakeImageInverse();
    bool ok = false;
    // An exception from the encoder is turned into false here, so that the effects below are put
    // back in any case.
    try {
        ok = SaveToStream_PNG(*ImageDib, bytes);
    } catch (...) {
        ok = false;
    }
    // Mirroring twice gives back the same picture, so the call that took it off also restores it.
    // Mask and inversion follow in the order used when the form is read.
    ApplyMirror(0);
    if (MaskApplied) make_key_transparent(TranslateSysColor(AppliedMaskColor));
    if (InversedImage()) ImageDib->MakeImageInverse();
    // A failed encoding may have left part of a file behind, which must not reach the form.
    if (!ok) bytes.clear();
    return ok;
}

void USAlphaImage::UserControl_WriteProperties(com::PropertyBag& PropBag) {
    vb::ByteArray image;
    // The image is encoded before the writing starts and in a step of its own; should that fail,
    // the other properties are still written.
    step([&] { stored_image_bytes(image); });
    properties().write(
        *this, PropBag, [&](const std::string& key) { PropBag.put(key, vb::Variant(std::move(image))); },
        com::each_step);
}

}  // namespace pelisk
