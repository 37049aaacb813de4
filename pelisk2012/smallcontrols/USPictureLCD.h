#pragma once
// USPictureLCD: the header panel for a form's top edge. Over a vertical three-stop gradient
// (top colour, their average at half height, bottom colour) it shows one of two 32-bpp
// pictures, a bold title and a wrapped description beside it, and a thin line near its
// bottom. The captions, the line and the pictures live in constituent controls; the members
// read and write them directly.

#include <cstdint>
#include <memory>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/mem_dc.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace vb {
class Label;
class LineControl;
}  // namespace vb

namespace pelisk {

class USAlphaImage;

class USPictureLCD : public vb::UserControl {
public:
    USPictureLCD();
    ~USPictureLCD() override;

    std::string class_name() const override { return "USPictureLCD"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USPictureLCD>& properties();
    // Registers the class (and the image control it is made of) under "USPictureLCD".
    static void register_class();

    // Raised when a picture was loaded, cleared or shown again (dispatch id 1).
    com::Event<> PictureChanged;

    // ---- pictures --------------------------------------------------------------------------
    // `ActivePicure` 1 or 2 names the picture to load; any other value loads into the one
    // ActivePicture shows. The wanted sizes are written back as the image control sets them.
    bool LoadImage_FromArray(std::int16_t ActivePicure, vb::ByteArray& Bytes, std::int32_t& desiredIconWidth,
                             std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromFile(std::int16_t ActivePicure, std::string& FileName, std::int32_t& desiredIconWidth,
                            std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromResource(std::int16_t ActivePicure, com::Object* VBglobal, vb::Variant& ResSection,
                                vb::Variant& ResID, std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                std::int32_t& desiredIconBitDepth);
    void ClearPicture32Dib(std::int16_t Index);
    // The PNG encoding of picture Index (0 or 1); empty for an empty picture or another index.
    vb::ByteArray Picture32Dib(std::int16_t Index);
    void Picture32Dib(std::int16_t Index, const vb::ByteArray& Bytes);

    // ---- properties ------------------------------------------------------------------------
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::Control::hWnd().id); }
    std::int32_t hDc();
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(std::int32_t v) { properties().set(*this, theme_, v); }
    bool ShowButtonLine() const;
    void ShowButtonLine(bool v) { properties().set(*this, "ShowButtonLine", v); }
    std::uint32_t ButtonLineColor() const;
    void ButtonLineColor(std::uint32_t v) { properties().set(*this, "ButtonLineColor", v); }
    std::uint32_t GradientColor1() const { return gradient1_; }
    void GradientColor1(std::uint32_t v) { properties().set(*this, gradient1_, v); }
    std::uint32_t GradientColor2() const { return gradient2_; }
    void GradientColor2(std::uint32_t v) { properties().set(*this, gradient2_, v); }
    std::string CaptionDescription() const;
    void CaptionDescription(std::string v) { properties().set(*this, "CaptionDescription", v); }
    std::string CaptionTitle() const;
    void CaptionTitle(std::string v) { properties().set(*this, "CaptionTitle", v); }
    std::uint32_t DescriptionForeColor() const;
    void DescriptionForeColor(std::uint32_t v) { properties().set(*this, "DescriptionForeColor", v); }
    std::uint32_t TitleForeColor() const;
    void TitleForeColor(std::uint32_t v) { properties().set(*this, "TitleForeColor", v); }
    std::int16_t DescriptionLeft() const;
    void DescriptionLeft(std::int16_t v) { properties().set(*this, "DescriptionLeft", v); }
    std::int16_t DescriptionTop() const;
    void DescriptionTop(std::int16_t v) { properties().set(*this, "DescriptionTop", v); }
    std::int16_t TitleLeft() const;
    void TitleLeft(std::int16_t v) { properties().set(*this, "TitleLeft", v); }
    std::int16_t TitleTop() const;
    void TitleTop(std::int16_t v) { properties().set(*this, "TitleTop", v); }
    com::Ref<com::Font> FontDescription() const;
    void FontDescription(com::Ref<com::Font> f) { properties().set(*this, "FontDescription", f); }
    com::Ref<com::Font> FontTitle() const;
    void FontTitle(com::Ref<com::Font> f) { properties().set(*this, "FontTitle", f); }
    std::int32_t PictureLeft() const { return picture_left_; }
    void PictureLeft(std::int32_t v) { properties().set(*this, picture_left_, v); }
    std::int32_t PictureTop() const { return picture_top_; }
    void PictureTop(std::int32_t v) { properties().set(*this, picture_top_, v); }
    std::int16_t ActivePicture() const { return active_picture_; }
    void ActivePicture(std::int16_t v);

    // ---- what tests look at ----------------------------------------------------------------
    USAlphaImage* picture(int index) const { return index == 0 ? pic0_ : index == 1 ? pic1_ : nullptr; }
    vb::Label* caption_label(int index) const { return index == 0 ? title_ : index == 1 ? description_ : nullptr; }
    vb::LineControl* line() const { return line_; }
    // The gradient canvas (its rows as the last painting left them).
    const pcMemDC& canvas() const { return *canvas_; }

    // ---- life cycle ------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;

private:
    void ApplyTheme();
    void FillGradientPixels(std::uint32_t color1, std::uint32_t color2, std::int32_t middle_percent);
    void ShowActivePicture();
    USAlphaImage* target(std::int16_t ActivePicure) const;
    std::string display_name() const;

    std::int32_t theme_ = 2;
    std::int32_t picture_left_ = 16;
    std::int32_t picture_top_ = 5;
    std::int16_t active_picture_ = 1;
    std::uint32_t gradient1_ = 0xF9F9F9;
    std::uint32_t gradient2_ = 0xFFFFFF;

    USAlphaImage* pic0_ = nullptr;
    USAlphaImage* pic1_ = nullptr;
    vb::Label* title_ = nullptr;
    vb::Label* description_ = nullptr;
    vb::LineControl* line_ = nullptr;
    std::unique_ptr<pcMemDC> canvas_;
};

}  // namespace pelisk
