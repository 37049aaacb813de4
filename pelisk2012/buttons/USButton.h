#pragma once
// USButton: the themed, owner-drawn push button (optionally a two-state toggle). It draws
// every pixel itself on its persistent surface (gradient by visual state, focus rectangle,
// picture, caption, border, corner pixels, window region), keeps its 63 persisted keys and
// turns mouse, keys, focus and access keys into its events.

#include <cstdint>
#include <memory>
#include <string>

#include "pelisk2012/foundation/font_members.h"
#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "pelisk2012/foundation/tooltip.h"
#include "pelisk2012/foundation/tooltip_members.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

// ButtonVisualState.
enum class ButtonVisualState : std::int32_t { Normal = 0, Over = 1, Down = 2, Disabled = 3 };

class USButton : public vb::UserControl, public ISelfSubCallback, public FontMembers<USButton>,
                 public TooltipMembers<USButton> {
public:
    USButton();
    ~USButton() override;

    std::string class_name() const override { return "USButton"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USButton>& properties();
    // Registers the class with the form runtime under "USButton".
    static void register_class();

    // ---- events --------------------------------------------------------------------------
    com::Event<> Click, DblClick, MouseEnter, MouseExit;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;

    // ---- properties ----------------------------------------------------------------------
    ENUM_THEME Theme() const { return theme_; }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    ENUM_GRADIENT_COLORS GradientColors() const { return gradient_colors_; }
    void GradientColors(ENUM_GRADIENT_COLORS v) { properties().set(*this, gradient_colors_, v); }

    // ToolTipBackColor, ToolTipForeColor, ToolTipIcon, ToolTipCentered, ToolTipVisibleTime,
    // ToolDelayTime, ToolTipStyle, ToolTipTitle and ToolTipDescription: TooltipMembers.

    // ---- the 32-bpp picture ---------------------------------------------------------------
    // Each load decodes into an image of its own and replaces the shown picture only when it
    // succeeded whole. The size arguments are by reference: a value below 1 becomes the
    // client width or height, a bit depth below 1 becomes 32, and the caller sees them.
    // From an image list holder (by late binding: ImageLists(Key).Images.ExtractIcon(Index)).
    bool LoadImage_FromUSImageList(com::Object* objUSImageList, const vb::Variant& Index,
                                   const vb::Variant& Key = vb::Variant(std::string("key")));
    // From a picture object or a bitmap, icon or cursor handle: kept as PNG bytes, so saved.
    bool LoadImage_FromStdPicture(const com::Picture* stdPic);
    bool LoadImage_FromHandle(std::uint32_t handle);
    // From image file bytes, a file or a resource: not kept, so not saved with the button.
    bool LoadImage_FromArray(vb::ByteArray& Bytes, std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                             std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromFile(const std::string& FileName, std::int32_t& desiredIconWidth,
                            std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth);
    bool LoadImage_FromResource(com::Object* VBglobal, const vb::Variant& ResSection, const vb::Variant& ResID,
                                std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                std::int32_t& desiredIconBitDepth);
    // The picture's kept file bytes (empty when it keeps none); reading reloads the picture
    // from them at the current picture size.
    vb::ByteArray Picture32Dib();
    // Loads the bytes of an image file as the picture and keeps them; fewer than 20 bytes
    // load nothing and stop the 32-bpp picture from being drawn.
    void Picture32Dib(vb::ByteArray v);
    void ClearPicture32Dib();

    // The colour properties, by their published names.
    enum class ColorProp : int {
        BorderColor, BorderColorOver, BorderColorDown, BorderColorDisabled,
        GradientColor1, GradientColor2, GradientColor3, GradientColor4,
        GradientColorOver1, GradientColorOver2, GradientColorOver3, GradientColorOver4,
        GradientColorDown1, GradientColorDown2, GradientColorDown3, GradientColorDown4,
        GradientColorDisabled1, GradientColorDisabled2, GradientColorDisabled3, GradientColorDisabled4,
        Count
    };
    std::uint32_t color(ColorProp p) const { return colors_[static_cast<int>(p)]; }
    // Stores, notifies under the property's name, repaints.
    void color(ColorProp p, std::uint32_t v);
    static const char* color_name(ColorProp p);

    std::uint32_t BorderColor() const { return color(ColorProp::BorderColor); }
    void BorderColor(std::uint32_t v) { color(ColorProp::BorderColor, v); }
    std::uint32_t BorderColorOver() const { return color(ColorProp::BorderColorOver); }
    void BorderColorOver(std::uint32_t v) { color(ColorProp::BorderColorOver, v); }
    std::uint32_t BorderColorDown() const { return color(ColorProp::BorderColorDown); }
    void BorderColorDown(std::uint32_t v) { color(ColorProp::BorderColorDown, v); }
    std::uint32_t BorderColorDisabled() const { return color(ColorProp::BorderColorDisabled); }
    void BorderColorDisabled(std::uint32_t v) { color(ColorProp::BorderColorDisabled, v); }
    std::uint32_t GradientColor1() const { return color(ColorProp::GradientColor1); }
    void GradientColor1(std::uint32_t v) { color(ColorProp::GradientColor1, v); }
    std::uint32_t GradientColor2() const { return color(ColorProp::GradientColor2); }
    void GradientColor2(std::uint32_t v) { color(ColorProp::GradientColor2, v); }

    bool Locked() const { return locked_; }
    void Locked(bool v) { properties().set(*this, locked_, v); }
    // The base colour of the toggled-on look (not the surface's colour).
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v) { properties().set(*this, back_color_, v); }
    ENUM_BUTTON_SHAPES ButtonShape() const { return shape_; }
    void ButtonShape(ENUM_BUTTON_SHAPES v) { properties().set(*this, shape_, v); }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { properties().set(*this, caption_, std::move(v)); }
    bool CheckBoxMode() const { return checkbox_mode_; }
    void CheckBoxMode(bool v);
    bool Enabled() const override { return enabled_; }
    void Enabled(bool v) override;
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", f); }
    // FontBold, FontItalic, FontSize, FontStrikeThru and FontUnderline: FontMembers.
    using FontMembers::FontBold, FontMembers::FontItalic, FontMembers::FontSize, FontMembers::FontStrikeThru,
        FontMembers::FontUnderline;  // rather than the drawing surface's own
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { properties().set(*this, fore_color_, v); }
    std::uint32_t ForeColorDown() const { return fore_down_; }
    void ForeColorDown(std::uint32_t v) { properties().set(*this, fore_down_, v); }
    std::uint32_t ForeColorOver() const { return fore_over_; }
    void ForeColorOver(std::uint32_t v) { properties().set(*this, fore_over_, v); }
    std::uint32_t ForeColorDisabled() const { return fore_disabled_; }
    void ForeColorDisabled(std::uint32_t v) { properties().set(*this, fore_disabled_, v); }
    bool HandPointer() const { return hand_pointer_; }
    void HandPointer(bool v);
    win::HDC hDc() { return hDC(); }
    std::uint32_t MaskColor() const { return mask_color_; }
    void MaskColor(std::uint32_t v);
    com::Ref<com::Picture> MouseIcon() const { return vb::UserControl::MouseIcon(); }
    void MouseIcon(com::Ref<com::Picture> p);
    std::int16_t MousePointer() const { return vb::UserControl::MousePointer(); }
    void MousePointer(std::int32_t v);
    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(com::Ref<com::Picture> p);
    ENUM_PIC_ALIGNMENTS PictureAlignment() const { return pic_align_; }
    void PictureAlignment(ENUM_PIC_ALIGNMENTS v);
    com::Ref<com::Picture> PictureOn() const { return picture_on_; }
    void PictureOn(com::Ref<com::Picture> p);
    std::int32_t PictureOpacity() const;
    void PictureOpacity(std::int32_t v);
    com::Ref<com::Picture> PictureOver() const { return picture_over_; }
    void PictureOver(com::Ref<com::Picture> p);
    ENUM_PICTURE_SIZES PictureSize() const { return pic_size_; }
    void PictureSize(ENUM_PICTURE_SIZES v);
    std::int32_t PictureSizeX() const { return pic_height_; }
    void PictureSizeX(std::int32_t v);
    std::int32_t PictureSizeY() const { return pic_width_; }
    void PictureSizeY(std::int32_t v);
    com::Ref<com::Picture> PictureToChange() const { return picture_to_change_; }
    void PictureToChange(com::Ref<com::Picture> p);
    // Recomputes region and layout, then draws again.
    void Refresh();
    bool ShowFocusRect() const { return show_focus_rect_; }
    void ShowFocusRect(bool v) { properties().set(*this, show_focus_rect_, v); }
    bool ShowFocusRectDown() const { return show_focus_rect_down_; }
    void ShowFocusRectDown(bool v) { properties().set(*this, show_focus_rect_down_, v); }
    bool UseMaskColor() const { return use_mask_; }
    void UseMaskColor(bool v) { properties().set(*this, use_mask_, v); }
    void DestroyToolTip();
    void CreateToolTip();
    bool Value() const { return value_; }
    void Value(bool v);
    ENUM_ALIGNMENTS Alignment() const { return alignment_; }
    void Alignment(ENUM_ALIGNMENTS v) { properties().set(*this, alignment_, v); }
    std::int16_t CaptionDistance() const { return caption_distance_; }
    void CaptionDistance(std::int16_t v) { properties().set(*this, caption_distance_, v); }

    // ---- what tests and the gallery look at -----------------------------------------------
    ButtonVisualState current_state() const { return static_cast<ButtonVisualState>(current_state_); }
    win::RECT caption_rect() const { return caption_rect_; }
    win::RECT picture_rect() const { return picture_rect_; }
    bool run_mode() const { return run_mode_; }
    int paint_count() const { return paint_count_; }
    bool has_dib() const { return has_dib_; }
    const c32bppDIB& picture32() const { return *dib_; }
    const CTooltip* tooltip() const { return tooltip_.get(); }
    bool default_look() const { return default_look_; }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_Terminate() override;
    void UserControl_AmbientChanged(const std::string& PropertyName) override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    friend class FontMembers<USButton>;
    com::Font* member_font() const { return Font().get(); }
    void font_member_changed(const char* name) {
        notify(name);
        Refresh();
    }
    static constexpr const char* font_strike_thru_notice = "FontStrikeThru";
    void RedrawState(int state, bool force);
    void PaintButton(int state);
    void LayoutContent(int marginY, int marginX);
    void SetButtonRegion(int cornerWidth, int cornerHeight);
    void DrawGradient(std::int32_t color1, std::int32_t color2, float ratio, int x1, int y1, int x2, int y2);
    // The DC's own pen selected for a run of one-pixel lines, each in its colour; the old
    // pen and pen colour come back when it goes.
    class DcPen {
    public:
        explicit DcPen(win::HDC dc);
        ~DcPen();
        DcPen(const DcPen&) = delete;
        DcPen& operator=(const DcPen&) = delete;
        // From (x1, y1) to (x2, y2), the end pixel included.
        void line(std::int32_t color, int x1, int y1, int x2, int y2);

    private:
        win::HDC dc_;
        win::HGDIOBJ old_;
        win::COLORREF old_color_;
    };
    void DrawRectangle(std::int32_t color, int left, int top, int right, int bottom);
    void DrawCaption(std::uint32_t color);
    void DrawButtonPicture();
    void DrawStdPicture(const com::Ref<com::Picture>& picture);
    void DrawPicture32();
    void DrawFocus(const win::RECT& r);
    void UpdateDerivedColors();
    void ApplyTheme();
    void ClickHandling();
    void capture_mouse();
    void release_capture();
    void notify(const char* name) { PropertyChanged(name); }
    void repaint() { RedrawState(-1, true); }
    void apply_hand_cursor();
    // The control may be released by a handler of its own event; the caller stops then.
    bool gone() const { return !alive(); }

    // The end of a successful 32-bpp load: the new image replaces the shown one.
    void complete_load(c32bppDIB& loaded);
    // PictureOn and PictureOver: false when the picture went to Picture instead.
    bool assign_state_picture(com::Ref<com::Picture>& slot, com::Ref<com::Picture> p);
    // The size arguments' defaults of the file, array and resource loads.
    void default_load_size(std::int32_t& width, std::int32_t& height, std::int32_t& depth) const;

    // properties
    ENUM_THEME theme_ = ENUM_THEME::Windows_8;
    ENUM_GRADIENT_COLORS gradient_colors_ = ENUM_GRADIENT_COLORS::Two_Colors;
    std::uint32_t colors_[static_cast<int>(ColorProp::Count)]{};
    bool locked_ = false;
    std::uint32_t back_color_ = 0xFFFFFF;
    ENUM_BUTTON_SHAPES shape_ = ENUM_BUTTON_SHAPES::Cut_Sides;
    std::string caption_;
    bool checkbox_mode_ = false;
    bool enabled_ = true;
    std::uint32_t fore_color_ = 0, fore_down_ = 0, fore_over_ = 0, fore_disabled_ = 0x80000011u;
    bool hand_pointer_ = true;
    std::uint32_t mask_color_ = 0xC0C0C0;
    com::Ref<com::Picture> picture_, picture_on_, picture_over_, picture_to_change_;
    ENUM_PIC_ALIGNMENTS pic_align_ = ENUM_PIC_ALIGNMENTS::Picture_LeftOfCaption;
    float pic_opacity_ = 1.0f;
    ENUM_PICTURE_SIZES pic_size_ = ENUM_PICTURE_SIZES::Picture_Normal;
    std::int32_t pic_height_ = 16, pic_width_ = 16;
    bool use_mask_ = true, value_ = false, show_focus_rect_ = true, show_focus_rect_down_ = false;
    ENUM_ALIGNMENTS alignment_ = ENUM_ALIGNMENTS::On_Center;
    std::int16_t caption_distance_ = 0;

    // run-time state
    com::Ref<CTooltip> tooltip_;
    LeaveSubclass leave_;
    com::Ref<com::Picture> hand_cursor_;
    bool run_mode_ = false;
    bool properties_loaded_ = false;
    bool hidden_ = false;
    bool layout_pending_ = false;
    bool has_dib_ = false;
    vb::Ref<c32bppDIB> dib_;
    std::int32_t back_rgb_ = 0xFFFFFF, mask_rgb_ = 0xC0C0C0;
    std::int16_t last_mouse_button_ = 0;
    win::RECT caption_rect_{0, 0, 0, 0}, picture_rect_{0, 0, 0, 0};
    int client_w_ = 0, client_h_ = 0;
    int current_state_ = 0;
    bool painted_focus_look_ = false;
    bool focus_look_ = false, default_look_ = false, focus_from_window_ = false;
    bool mouse_over_ = false, mouse_entered_ = false, mouse_held_ = false, space_held_ = false, press_active_ = false;
    int paint_count_ = 0;
};

}  // namespace pelisk
