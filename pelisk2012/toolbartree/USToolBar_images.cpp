// USToolBar: icons from an image list (DrawButtonsEx).

#include <algorithm>
#include <vector>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/toolbar_drawing.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// Each lookup step can fail: the object is no USImageList, it has no ImageLists, or Item finds no
// list for the key. All of these come back as null, so callers have a single test to make.
vb::Ref<cListImages> images_of(const com::Ref<com::Object>& source, const std::string& key) {
    auto holder = vb::ref_cast<USImageList>(source);
    if (!holder || !holder->ImageLists()) return nullptr;
    vb::Ref<cImageList> list = holder->ImageLists()->Item(vb::Variant(key));
    return list ? list->Images() : nullptr;
}

}  // namespace

// Lays the toolbar's gradient into the scratch strip, so an icon rendered next gets that gradient
// behind its transparent parts. Callers that render on top call store() again themselves.
void USToolBar::PrepareScratchPicture() {
    PaintGradientBox(scratch_.dc, colours_[GradientColor1], colours_[GradientColor2], 0, center_.y - 12, center_.w,
                     center_.h, false, 0);
    scratch_.store();
}

com::Ref<com::Picture> USToolBar::scratch_picture() {
    // One 32-bit value per pixel, so rows need no padding.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(scratch_.w) * scratch_.h);
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = scratch_.w;
    // The negative height asks for rows from top to bottom.
    bi.bmiHeader.biHeight = -scratch_.h;
    bi.bmiHeader.biBitCount = 32;
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // for the read and put back afterwards.
    win::SelectObject(scratch_.dc, scratch_.old);
    win::GetDIBits(scratch_.dc, scratch_.bitmap, 0, static_cast<win::UINT>(scratch_.h), px.data(), &bi, win::DIB_RGB_COLORS);
    win::SelectObject(scratch_.dc, scratch_.bitmap);
    // Clears the top byte, which carries no colour.
    for (auto& p : px) p &= 0xFFFFFF;
    return com::Picture::from_pixels(scratch_.w, scratch_.h, px.data());
}

// Gives false when no source is set, the list can't be found or the index lies outside 1 to Count.
// PaintButton then falls back to the button's own picture.
bool USToolBar::render_from_list(std::int32_t index, win::HDC dc, int x, int y, int w, int h, bool grey) {
    if (!image_list_source_) return false;
    bool drawn = false;
    step([&] {
        vb::Ref<cListImages> images = images_of(image_list_source_, image_list_key_);
        if (!images || index < 1 || index > images->Count()) return;
        drawn = images->Render(vb::Variant(index), dc, x, y, w, h, 0, 0, 0, 0, 100,
                               grey ? ENUM_GRAY_SCALE_FORMULAS::GrayScale_NTSCPAL : ENUM_GRAY_SCALE_FORMULAS::GrayScale_None);
    });
    return drawn;
}

// Works in two passes. The first gives each button its IconSize and a provisional icon, then width
// and layout are worked out, and the second renders the icons again at IconSize. The source and
// key are kept because PaintButton renders from the same list later.
void USToolBar::DrawButtonsEx(const com::Ref<com::Object>& objUSImageList, const std::string& ImageKey,
                              std::int32_t ImageIconSize, bool PictureRedraw) {
    require_live("DrawButtonsEx");
    if (!objUSImageList) return;
    // A size of 10 becomes 16 and one of 64 becomes 48.
    const std::int32_t size = std::clamp(ImageIconSize, 16, 48);
    std::int32_t n = 0;
    step([&] {
        if (vb::Ref<cListImages> images = images_of(objUSImageList, ImageKey)) n = images->Count();
    });
    image_list_key_ = ImageKey;
    image_list_source_ = objUSImageList;
    for (std::int32_t i = 1; i <= count_; ++i) {
        step([&] {
            const bool grey = buttons_[static_cast<std::size_t>(i)].State == 5;
            if (PictureRedraw) {
                PrepareScratchPicture();
                // Buttons beyond the end of the list get the bare gradient as their icon.
                if (i <= n) render_from_list(i, scratch_.dc, 0, 0, 0, 0, grey);
                scratch_.store();
            }
            ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
            b.IconSize = static_cast<std::int16_t>(size);
            b.Icon = scratch_picture();
            states_[static_cast<std::size_t>(i)].PreparedIcon = b.Icon;
        });
    }
    set_width_twips(required_width_);
    MeasureButtons(1, false);
    for (std::int32_t i = 1; i <= count_; ++i) {
        step([&] {
            ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
            PrepareScratchPicture();
            if (i <= n) render_from_list(i, scratch_.dc, 0, 0, b.IconSize, b.IconSize, b.State == 5);
            scratch_.store();
            b.Icon = scratch_picture();
            states_[static_cast<std::size_t>(i)].PreparedIcon = b.Icon;
        });
    }
}

}  // namespace pelisk
