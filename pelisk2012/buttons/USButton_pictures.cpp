// USButton's pictures: the 32-bpp picture (loads, its kept bytes, drawing) and the plain
// pictures with their sizes and opacity.
#include <cmath>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/button_paint.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"

namespace pelisk {

// ---- the 32-bpp picture -----------------------------------------------------------------------

void USButton::complete_load(c32bppDIB& loaded) {
    // Only a load that succeeded gets here, so a failed one leaves dib_ as it was. After the swap
    // the caller's local image holds the old picture and drops it on return.
    dib_->SwapDIBs(&loaded);
    has_dib_ = true;
    // The field is written directly, not through Picture(), so no "Picture" notice goes out and
    // the sizes are not worked out again.
    picture_ = nullptr;
    // PictureSizeX sets the height, so a height of 0 takes the width: width 24 and height 0 give
    // 24 x 24. The size also becomes Picture_Custom.
    if (pic_height_ == 0) PictureSizeX(pic_width_);
    Refresh();
}

// Replaces each argument below 1 in place, so the caller reads back the values used. On a 100 x 30
// button, 0, 5 and -2 become 100, 5 and 32.
void USButton::default_load_size(std::int32_t& width, std::int32_t& height, std::int32_t& depth) const {
    if (height < 1) height = client_h_;
    if (width < 1) width = client_w_;
    if (depth < 1) depth = 32;
}

bool USButton::LoadImage_FromStdPicture(const com::Picture* stdPic) {
    require_live("LoadImage_FromStdPicture");
    c32bppDIB loaded;
    if (!LoadPicture_StdPicture(loaded, stdPic)) return false;
    // Kept as PNG, so the picture is saved with the button.
    std::vector<std::uint8_t> png;
    if (!SaveToStream_PNG(loaded, png)) return false;
    // The bytes go onto the local image before the swap, so picture and bytes reach dib_ together
    // and Picture32Dib() can hand them out.
    loaded.SetOriginalBytes(std::move(png));
    complete_load(loaded);
    return true;
}

// The handle stays the caller's: nothing here frees it, and LoadImage_FromUSImageList destroys its
// icon itself after this returns.
bool USButton::LoadImage_FromHandle(std::uint32_t handle) {
    require_live("LoadImage_FromHandle");
    c32bppDIB loaded;
    if (!LoadPicture_ByHandle(loaded, handle)) return false;
    std::vector<std::uint8_t> png;
    if (!SaveToStream_PNG(loaded, png)) return false;
    loaded.SetOriginalBytes(std::move(png));
    complete_load(loaded);
    return true;
}

bool USButton::LoadImage_FromArray(vb::ByteArray& Bytes, std::int32_t& desiredIconWidth,
                                   std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromArray");
    default_load_size(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    c32bppDIB loaded;
    // The loader gets a copy, so the caller's array stays as it was passed.
    std::vector<std::uint8_t> bytes = Bytes;
    if (!LoadPicture_Stream(loaded, bytes, desiredIconWidth, desiredIconHeight, 0, 0, false, desiredIconBitDepth))
        return false;
    complete_load(loaded);
    return true;
}

bool USButton::LoadImage_FromFile(const std::string& FileName, std::int32_t& desiredIconWidth,
                                  std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromFile");
    default_load_size(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    c32bppDIB loaded;
    if (!LoadPicture_File(loaded, FileName, desiredIconWidth, desiredIconHeight, false, desiredIconBitDepth)) return false;
    complete_load(loaded);
    return true;
}

bool USButton::LoadImage_FromResource(com::Object* VBglobal, const vb::Variant& ResSection, const vb::Variant& ResID,
                                      std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                      std::int32_t& desiredIconBitDepth) {
    require_live("LoadImage_FromResource");
    // The library's own resources stand for every module's.
    (void)VBglobal;
    default_load_size(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    c32bppDIB loaded;
    if (!LoadPicture_Resource(loaded, ResID, ResSection, desiredIconWidth, desiredIconHeight, 0, 0, desiredIconBitDepth))
        return false;
    complete_load(loaded);
    return true;
}

// Follows ImageLists(Key), Images and ExtractIcon(Index) by late binding, then loads the icon by
// its handle. A handle of 0 is still passed to the load but is not destroyed.
bool USButton::LoadImage_FromUSImageList(com::Object* objUSImageList, const vb::Variant& Index, const vb::Variant& Key) {
    require_live("LoadImage_FromUSImageList");
    // Errors of the late-bound calls (no such member, no list of that key) reach the caller.
    if (!objUSImageList) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USButton.LoadImage_FromUSImageList");
    vb::Variant list = com::call(*objUSImageList, "ImageLists", {Key});
    vb::Variant images = com::call(com::object_of(list), "Images");
    vb::Variant icon = com::call(com::object_of(images), "ExtractIcon", {Index});
    auto handle = static_cast<std::uint32_t>(icon.to_int32());
    bool loaded = LoadImage_FromHandle(handle);
    // The icon was made for this call; the load took a copy of it.
    if (handle) win::DestroyIcon(win::HICON{handle});
    return loaded;
}

// Reading is not passive: when there are kept bytes, dib_ is loaded again from them at the present
// sizes and has_dib_ takes the result. A checker-board image or one without kept bytes gives an
// empty array and leaves dib_ alone.
vb::ByteArray USButton::Picture32Dib() {
    vb::ByteArray bytes;
    step([&] {
        if (dib_->ImageType() == ENUM_IMAGE_FORMAT::Image_Checker_Board) return;
        if (!dib_->GetOrginalFormat(bytes)) return;
        std::vector<std::uint8_t> again = bytes;
        has_dib_ = LoadPicture_Stream(*dib_, again, pic_height_, pic_width_, 0, 0, true, 32);
    });
    return bytes;
}

// The notice and the refresh follow whether or not the bytes load. Bytes that do not load, an
// empty array among them, set has_dib_ to false, and DrawPicture32 then draws nothing.
void USButton::Picture32Dib(vb::ByteArray v) {
    step([&] {
        if (pic_height_ == 0) PictureSizeX(pic_width_);
    });
    step([&] {
        has_dib_ = LoadPicture_Stream(*dib_, v, pic_height_, pic_width_, 0, 0, true, 32);
        // The plain picture is dropped only once the new one has loaded; after a failure it is
        // still there to show.
        if (has_dib_) picture_ = nullptr;
    });
    notify("DibPicture");
    Refresh();
}

void USButton::ClearPicture32Dib() {
    require_live("ClearPicture32Dib");
    step([&] { Picture32Dib(vb::ByteArray{}); });
    step([&] { dib_->DestroyDIB(); });
    // Set outside the steps, so the flag is off whatever became of the empty assignment and of
    // DestroyDIB.
    has_dib_ = false;
    notify("DibPicture");
    Refresh();
}

// The place comes from picture_rect_ but the size from pic_width_ and pic_height_, so the
// rectangle must be laid out for the present sizes before drawing.
void USButton::DrawPicture32() {
    if (!has_dib_) return;
    dib_->Render(hDC(), picture_rect_.left, picture_rect_.top, pic_width_, pic_height_, 0, 0, 0, 0, PictureOpacity(),
                 true, true, nullptr, ENUM_GRAY_SCALE_FORMULAS::GrayScale_None, 0.0f, 0.0f, false);
}

// ---- the plain pictures -----------------------------------------------------------------------

namespace {
// Compares the pictures' own units, not pixels; PictureSize converts the same values from
// himetric.
bool same_size(const com::Picture& a, const com::Picture& b) {
    return a.Width() == b.Width() && a.Height() == b.Height();
}
// A null reference and an empty picture object both count as no picture.
bool is_set(const com::Ref<com::Picture>& p) { return p && !p->empty(); }
}  // namespace

// PictureSize runs first and sends its own notice, so listeners hear "PictureSize" before
// "Picture".
void USButton::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    // With Picture Normal the sizes follow the new picture.
    step([&] { PictureSize(pic_size_); });
    notify("Picture");
    Refresh();
}

// Returns true when the slot was written, cleared slots included, and false when the picture went
// to Picture() instead; the setters then send no notice of their own.
bool USButton::assign_state_picture(com::Ref<com::Picture>& slot, com::Ref<com::Picture> p) {
    if (!is_set(p)) {
        slot = nullptr;
        return true;
    }
    if (!is_set(picture_)) {
        // Without a normal picture the one given becomes it, and the state's stays.
        step([&] { Picture(std::move(p)); });
        return false;
    }
    step([&] {
        // Picture_Custom leaves width and height alone, so a 20 x 20 state picture beside a 16 x
        // 16 normal one is given 16 x 16.
        if (pic_size_ == ENUM_PICTURE_SIZES::Picture_Normal && !same_size(*p, *picture_))
            PictureSize(ENUM_PICTURE_SIZES::Picture_Custom);
    });
    slot = std::move(p);
    return true;
}

void USButton::PictureOn(com::Ref<com::Picture> p) {
    if (!assign_state_picture(picture_on_, std::move(p))) return;
    notify("PictureOn");
    if (mouse_over_) repaint();
}

void USButton::PictureOver(com::Ref<com::Picture> p) {
    if (!assign_state_picture(picture_over_, std::move(p))) return;
    notify("PictureOver");
    if (press_active_) repaint();
}

void USButton::PictureToChange(com::Ref<com::Picture> p) {
    properties().set(*this, picture_to_change_, std::move(p));
}

void USButton::PictureAlignment(ENUM_PIC_ALIGNMENTS v) { properties().set(*this, pic_align_, v); }

// Rounds before the cast, which would otherwise cut a product just under a whole number down by
// one percent.
std::int32_t USButton::PictureOpacity() const {
    return static_cast<std::int32_t>(std::nearbyint(pic_opacity_ * 100.0f));
}

void USButton::PictureOpacity(std::int32_t v) {
    // Kept as a fraction from 0.1 to 1.0.
    if (v < 10) v = 10;
    if (v > 100) v = 100;
    // 5 is stored as 0.1, 55 as 0.55 and 150 as 1.0.
    pic_opacity_ = static_cast<float>(v) / 100.0f;
    notify("PictureOpacity");
    repaint();
}

// The notice goes out before the sizes change, so a listener that reads them then sees the old
// ones. Picture_Custom, and Picture_Normal without a plain picture, keep the present sizes.
void USButton::PictureSize(ENUM_PICTURE_SIZES v) {
    pic_size_ = v;
    notify("PictureSize");
    step([&] {
        switch (v) {
        case ENUM_PICTURE_SIZES::Picture_16x16: pic_width_ = pic_height_ = 16; break;
        case ENUM_PICTURE_SIZES::Picture_24x24: pic_width_ = pic_height_ = 24; break;
        case ENUM_PICTURE_SIZES::Picture_32x32: pic_width_ = pic_height_ = 32; break;
        case ENUM_PICTURE_SIZES::Picture_48x48: pic_width_ = pic_height_ = 48; break;
        case ENUM_PICTURE_SIZES::Picture_Normal:
            // The plain picture's own size; the 32-bpp picture's is never used.
            if (is_set(picture_)) {
                pic_height_ = com::himetric_to_pixels(picture_->Height());
                pic_width_ = com::himetric_to_pixels(picture_->Width());
            }
            break;
        default: break;
        }
    });
    Refresh();
}

// Sets the height, despite the X; PictureSizeY sets the width. A value of 0 is kept until the next
// 32-bpp load replaces it with the width.
void USButton::PictureSizeX(std::int32_t v) {
    pic_size_ = ENUM_PICTURE_SIZES::Picture_Custom;
    pic_height_ = v;
    notify("PictureSizeX");
    Refresh();
}

void USButton::PictureSizeY(std::int32_t v) {
    pic_size_ = ENUM_PICTURE_SIZES::Picture_Custom;
    pic_width_ = v;
    notify("PictureSizeY");
    Refresh();
}

}  // namespace pelisk
