#pragma once
// USGroupBox: the themed container frame. Two looks: GroupBox (a rounded outline on the
// container's colour, its top edge broken by the caption) and Frame (a gradient header band
// with the caption, a separator, a gradient body and a square or rounded border). One
// 32-bpp picture goes over either look at its opacity. Controls placed on it are its
// children; it takes no input of its own and raises no events.
//
// It draws into the persistent image of its surface on property changes, Resize and Show.

#include <cstdint>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USGroupBox : public vb::UserControl {
public:
    USGroupBox();
    ~USGroupBox() override;

    std::string class_name() const override { return "USGroupBox"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USGroupBox>& properties();
    // Registers the class with the form runtime under "USGroupBox".
    static void register_class();

    // Any value is stored; 0, 1 and 2 set the theme's six colours, one setter after the other.
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    ENUM_ALIGNMENTS Alignment() const { return static_cast<ENUM_ALIGNMENTS>(alignment_); }
    void Alignment(ENUM_ALIGNMENTS v) { properties().set(*this, alignment_, v); }
    // 0 GroupBox: GradientColor1 becomes the container's colour; 1 Frame: white; any other
    // value draws the Frame look and leaves GradientColor1.
    ENUM_FRAME_APPEARANCE Appearance() const { return static_cast<ENUM_FRAME_APPEARANCE>(appearance_); }
    void Appearance(ENUM_FRAME_APPEARANCE v);
    bool RoundBorder() const { return round_border_; }
    void RoundBorder(bool v) { properties().set(*this, round_border_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { properties().set(*this, caption_, std::move(v)); }
    std::int32_t CaptionDistance() const { return caption_distance_; }
    void CaptionDistance(std::int32_t v) { properties().set(*this, caption_distance_, v); }
    bool HeaderVerticalGradient() const { return header_vertical_; }
    void HeaderVerticalGradient(bool v) { properties().set(*this, header_vertical_, v); }
    bool BodyVerticalGradient() const { return body_vertical_; }
    void BodyVerticalGradient(bool v) { properties().set(*this, body_vertical_, v); }
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", std::move(f)); }
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { properties().set(*this, fore_color_, v); }
    // Also the surface's back colour: what a clear fills with.
    std::uint32_t GradientColor1() const { return gradient1_; }
    void GradientColor1(std::uint32_t v) { properties().set(*this, gradient1_, v); }
    std::uint32_t GradientColor2() const { return gradient2_; }
    void GradientColor2(std::uint32_t v) { properties().set(*this, gradient2_, v); }
    std::uint32_t GradientHeader1() const { return header1_; }
    void GradientHeader1(std::uint32_t v) { properties().set(*this, header1_, v); }
    std::uint32_t GradientHeader2() const { return header2_; }
    void GradientHeader2(std::uint32_t v) { properties().set(*this, header2_, v); }
    win::HDC hDc() { return hDC(); }
    std::int32_t HeaderHeight() const { return header_height_; }
    void HeaderHeight(std::int32_t v) { properties().set(*this, header_height_, v); }
    // The picture's file bytes; fewer than 20 bytes load nothing and keep the picture.
    vb::ByteArray Picture32Dib() const;
    void Picture32Dib(vb::ByteArray v);
    void ClearPicture32Dib();
    std::int32_t PictureLeft() const { return picture_left_; }
    void PictureLeft(std::int32_t v) { properties().set(*this, picture_left_, v); }
    // Kept within 0 to 100.
    std::int32_t PictureOpacityLevel() const { return picture_opacity_; }
    void PictureOpacityLevel(std::int32_t v) {
        properties().set(*this, picture_opacity_, v < 0 ? 0 : v > 100 ? 100 : v);
    }
    std::int32_t PictureTop() const { return picture_top_; }
    void PictureTop(std::int32_t v) { properties().set(*this, picture_top_, v); }
    // Puts the drawn image on screen again; nothing is drawn anew.
    void Refresh() { vb::UserControl::Refresh(); }

    // ---- what tests look at ---------------------------------------------------------------
    win::RECT caption_rect() const { return caption_rect_; }
    bool user_mode() const { return user_mode_; }
    const c32bppDIB& picture() const { return *picture_; }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;

private:
    void ApplyTheme();
    void PaintGroupBox();
    void DrawGradient(win::HDC dc, std::uint32_t c1, std::uint32_t c2, int x, int y, int w, int h, bool vertical);
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t ole_colour);
    void DrawPicture32();
    void SetRoundRegion(int corner_w, int corner_h);
    void redraw();
    void notify(const char* name) { PropertyChanged(name); }

    win::RECT caption_rect_{0, 0, 0, 0};
    vb::Ref<c32bppDIB> picture_;
    bool user_mode_ = false;
    std::int32_t theme_ = 2;
    std::int32_t alignment_ = 0;
    std::int32_t appearance_ = 1;
    bool header_vertical_ = true;
    bool body_vertical_ = true;
    bool round_border_ = false;
    std::string caption_;
    std::uint32_t border_color_ = 0xE2A981;
    std::uint32_t fore_color_ = 0xB75F31;
    std::uint32_t gradient1_ = 0xFCEDE1;
    std::uint32_t gradient2_ = 0xFFFFFF;
    std::uint32_t header1_ = 0xFFEADA;
    std::uint32_t header2_ = 0xFFD7B8;
    std::int32_t header_height_ = 21;
    std::int32_t picture_opacity_ = 75;
    std::int32_t picture_top_ = 0;
    std::int32_t picture_left_ = 0;
    std::int32_t caption_distance_ = 8;
};

}  // namespace pelisk
