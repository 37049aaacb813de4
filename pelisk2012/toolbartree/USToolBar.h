#pragma once
// USToolBar: a themed bar of run-time buttons. Three strips side by side - the gripper at the
// left, the button strip, the end panel at the right - each a retained surface of its own on
// the control; the buttons are records laid out and painted onto the button strip, not
// windows. The button strip keeps a stored image (its resting look); hover and press looks
// are drawn over it and taken away by restoring it.
//
// Records 1..ButtonCount are the buttons; record 0 exists and is never a button.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/tooltip.h"
#include "platform/com/font.h"
#include "platform/com/picture.h"
#include "platform/com/property_table.h"
#include "platform/gdi/gdi.h"
#include "platform/system/common_dialogs.h"
#include "platform/vb/user_control.h"

namespace pelisk {

struct ToolbarButton {
    std::string Caption;
    bool Enabled = false;
    std::string Key;
    com::Ref<com::Picture> Icon;
    std::int16_t IconSize = 0;
    std::int32_t Alignment = 0;
    std::string ToolTipText;
    std::uint32_t ForeColor = 0;
    com::Ref<com::Font> Font;
    std::int16_t Left = 0, Top = 0, Width = 0, Height = 0, RHeight = 0;
    std::int32_t Type = 0;
    std::int32_t State = 0;
    std::int32_t Style = 0;
    std::uint32_t MaskColor = 0;
    bool UseMaskColor = false;
    bool Value = false;
};

struct ButtonRuntimeState {
    std::int32_t CurrentState = 0;
    bool IsDown = false;
    com::Ref<com::Picture> PreparedIcon;
    bool IsShown = false;
};

// One strip: a retained surface placed on the control, and the image it falls back to.
struct ToolbarStrip {
    int x = 0, y = 0, w = 0, h = 0;
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ old;
    win::HBITMAP stored;  // the stored image, same size
    void resize(int width, int height);
    void release();
    void store();    // the current drawing becomes the stored image
    void restore();  // the stored image is copied back
    void drop_stored();
    ~ToolbarStrip() { release(); }
};

struct AddButtonArgs {
    ENUM_BUTTON_TYPE TypeAdd = ENUM_BUTTON_TYPE::Button;
    std::string CaptionAdd;
    std::string KeyAdd;
    com::Ref<com::Picture> IconAdd;
    std::int16_t IconSizeAdd = 16;
    ENUM_ICON_ALIGNMENT ButtonAlignmentAdd = ENUM_ICON_ALIGNMENT::IconLeftTextRight;
    std::string ToolTipTextAdd;
    std::uint32_t ForeColorAdd = 0xB75F31;  // red 49, green 95, blue 183
    com::Ref<com::Font> FontAdd;
    ButtonStyle StyleAdd = ButtonStyle::Normal_button;
    ENUM_BUTTON_STATE StateAdd = ENUM_BUTTON_STATE::State_Normal;
    bool UseMaskColorAdd = true;
    std::uint32_t MaskColorAdd = 0xFF00FF;
};

class USToolBar : public vb::UserControl {
public:
    USToolBar();
    ~USToolBar() override;
    std::string class_name() const override { return "USToolBar"; }
    const com::DispatchTable* dispatch_table() const override;
    // The bar's own stored and published properties, each declared once (the buttons' keys
    // are the bar's own step).
    static const com::PropertyTable<USToolBar>& properties();
    static void register_class();

    // ---- public members, in interface order ---------------------------------------------------
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    // The fourteen colours, by their position in `colour_names`.
    enum Colour {
        RightColor1, RightColor2, GripperColor, BorderPicture, GradientColorPressRight1, GradientColorPressRight2,
        GradientColorOverRight2, GradientColorOverRight1, GradientColorDown1, GradientColorDown2, GradientColorOver1,
        GradientColorOver2, GradientColor2, GradientColor1, ColourCount
    };
    static const char* const colour_names[ColourCount];
    std::uint32_t colour(Colour c) const { return colours_[c]; }
    void colour(Colour c, std::uint32_t v);

    std::int16_t AddButton(const AddButtonArgs& a = {});
    ENUM_ICON_ALIGNMENT ButtonAlignment(std::int16_t i) const;
    void ButtonAlignment(std::int16_t i, ENUM_ICON_ALIGNMENT v);
    std::string ButtonCaption(std::int16_t i) const;
    void ButtonCaption(std::int16_t i, const std::string& v);
    std::int16_t ButtonCount() const { return static_cast<std::int16_t>(count_); }
    bool ButtonEnabled(std::int16_t i) const;
    void ButtonEnabled(std::int16_t i, bool v);
    com::Ref<com::Font> ButtonFont(std::int16_t i) const;
    void ButtonFont(std::int16_t i, const com::Ref<com::Font>& v);
    std::uint32_t ButtonForeColor(std::int16_t i) const;
    void ButtonForeColor(std::int16_t i, std::uint32_t v);
    std::int16_t ButtonHeight(std::int16_t i) const;
    void ButtonHeight(std::int16_t i, std::int16_t v);
    com::Ref<com::Picture> ButtonIcon(std::int16_t i) const;
    void ButtonIcon(std::int16_t i, const com::Ref<com::Picture>& v);
    std::int16_t ButtonIconSize(std::int16_t i) const;
    void ButtonIconSize(std::int16_t i, std::int16_t v);
    std::string ButtonKey(std::int16_t i) const;
    void ButtonKey(std::int16_t i, const std::string& v);
    std::int16_t ButtonLeft(std::int16_t i) const;
    void ButtonLeft(std::int16_t i, std::int16_t v);
    std::uint32_t ButtonMaskColor(std::int16_t i) const;
    void ButtonMaskColor(std::int16_t i, std::uint32_t v);
    std::int16_t ButtonRHeight(std::int16_t i) const;
    void ButtonRHeight(std::int16_t i, std::int16_t v);
    std::int16_t ButtonState(std::int16_t i) const;
    void ButtonState(std::int16_t i, std::int16_t v);
    pelisk::ButtonStyle ButtonStyle(std::int16_t i) const;
    void ButtonStyle(std::int16_t i, pelisk::ButtonStyle v);
    std::string ButtonToolTipText(std::int16_t i) const;
    void ButtonToolTipText(std::int16_t i, const std::string& v);
    std::int16_t ButtonTop(std::int16_t i) const;
    void ButtonTop(std::int16_t i, std::int16_t v);
    ENUM_BUTTON_TYPE ButtonType(std::int16_t i) const;
    void ButtonType(std::int16_t i, ENUM_BUTTON_TYPE v);
    bool ButtonUseMaskColor(std::int16_t i) const;
    void ButtonUseMaskColor(std::int16_t i, bool v);
    bool ButtonValue(std::int16_t i) const;
    void ButtonValue(std::int16_t i, bool v);
    std::int16_t ButtonWidth(std::int16_t i) const;
    void ButtonWidth(std::int16_t i, std::int16_t v);
    std::int16_t DeleteButton(std::int16_t i);
    std::int32_t hDc() const { return static_cast<std::int32_t>(const_cast<USToolBar*>(this)->hDC().id); }
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::Control::hWnd().id); }
    bool IsStrech() const { return is_strech_; }
    void IsStrech(bool v) { properties().set(*this, is_strech_, v); }
    std::int16_t MoveButton(std::int16_t i, ENUM_MOVE& lDirection);
    void Refresh();
    // The colour dialog owned by `hWndParent`, with the bar's 16 custom colours (kept between
    // calls); the chosen colour, -1 when cancelled.
    std::int32_t ShowColor(std::int32_t hWndParent, std::int32_t DefColor);
    bool ShowEndPanel() const { return show_end_panel_; }
    void ShowEndPanel(bool v) { properties().set(*this, show_end_panel_, v); }
    // The font dialog on `MyFont`'s name and size; when confirmed the font object itself takes
    // the face, size, bold, italic, underline and strike-out chosen.
    bool ShowFont(com::Ref<com::Font>& MyFont);
    bool ShowGripper() const { return show_gripper_; }
    void ShowGripper(bool v) { properties().set(*this, show_gripper_, v); }
    // The open-file dialog; the chosen path up to its first NUL, empty when cancelled.
    std::string ShowOpen(const std::string& mFILTER = {}, std::int32_t mFlags = 0, const std::string& mINITDIR = {},
                         const std::string& mTitle = {});
    // Every button gets an icon from the image list `ImageKey` of a USImageList.
    void DrawButtonsEx(const com::Ref<com::Object>& objUSImageList, const std::string& ImageKey = "key",
                       std::int32_t ImageIconSize = 32, bool PictureRedraw = false);

    // ---- events ----------------------------------------------------------------------------------
    com::Event<> EndPanelClick;
    com::Event<> GripperClick;
    com::Event<std::int16_t, std::string, std::int16_t, std::int16_t, std::int16_t, std::int16_t, bool> ButtonClick;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseMove, MouseUp, MouseDown;

    // ---- what tests and the library look at -----------------------------------------------------
    const ToolbarButton& record(std::int16_t i) const { return buttons_[static_cast<std::size_t>(i)]; }
    const ButtonRuntimeState& runtime(std::int16_t i) const { return states_[static_cast<std::size_t>(i)]; }
    std::int16_t RequiredWidth() const { return required_width_; }
    std::int32_t RequiredHeight() const;
    std::int16_t HitTestButton(std::int16_t x, std::int16_t y) const;
    bool FitButtons();
    void MeasureButtons(std::int16_t from, bool then_resize);
    const ToolbarStrip& strip_left() const { return left_; }
    const ToolbarStrip& strip_center() const { return center_; }
    const ToolbarStrip& strip_right() const { return right_; }
    std::int16_t HotIndex() const { return hot_index_; }
    std::int32_t HotState() const { return hot_state_; }
    const std::string& strip_tooltip() const { return strip_tooltip_; }
    // The tip window that shows the strip's tooltip text (null before a first text).
    win::HWND tooltip_window() const { return tip_ ? tip_->hwnd() : win::HWND{}; }
    const std::array<win::COLORREF, 16>& custom_colors() const { return custom_colors_; }
    std::int16_t EndPanelState() const { return end_panel_state_; }
    bool run_mode() const { return run_mode_; }
    static std::uint32_t MixColors(std::uint32_t a, std::uint32_t b);

    // ---- life cycle ------------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;

    // Painting (also reached by the tests).
    void PaintButton(ToolbarStrip& s, std::int32_t look, int x, int y, int w, int h, std::int16_t index);
    void PaintAllButtons(bool wipe, std::int16_t from, std::int16_t to);
    void PaintEndPanel(std::uint32_t first, std::uint32_t second);
    void PaintGripper();
    void RepaintStripBackground();

private:
    bool valid(std::int16_t i) const { return i >= 0 && i <= count_; }
    void grow(std::int32_t count);
    void ApplyThemeColors();
    void RelayoutAndRepaint();
    void ButtonPropertyChanged(std::int32_t id, std::int16_t index);
    void Arrange();
    void set_width_twips(std::int32_t twips);
    void PrepareButtonIcon(std::int16_t index);
    void PaintSeparator(std::uint32_t colour, int left, int top, int row_height);
    void PaintIcon(win::HDC dc, int x, int y, int w, int h, const com::Picture& picture, std::uint32_t mask, bool disabled);
    void PlaceButtonContent(std::int16_t index, int x, int y, int w, int h, win::RECT& caption, int& ix, int& iy);
    void RepaintToggledButton(std::int16_t index);
    void present(ToolbarStrip& s);
    void present_all();
    com::Ref<com::Font> measuring_font(const ToolbarButton& b) const;
    // Strip events.
    enum class Part { Left, Center, Right, None };
    Part part_at(float x) const;
    void center_move(std::int16_t button, float x, float y);
    void center_down(std::int16_t button);
    void center_up(std::int16_t button);

    std::vector<ToolbarButton> buttons_;
    std::vector<ButtonRuntimeState> states_;
    std::int32_t count_ = 0;
    std::int32_t theme_ = 2;
    std::array<std::uint32_t, ColourCount> colours_{};
    bool show_gripper_ = true, show_end_panel_ = true, is_strech_ = false;
    bool run_mode_ = false;
    std::int16_t hot_index_ = 0;
    std::int32_t hot_state_ = 0;
    win::RECT hot_rect_{0, 0, 0, 0};
    std::int16_t end_panel_state_ = 0;
    bool end_panel_pressed_ = false;
    bool tracking_leave_ = false;
    std::int16_t required_width_ = 400;
    std::int16_t base_height_ = 435;
    std::string strip_tooltip_;
    // Shows `text` (the button strip's tooltip text, or none) in the tip window over the
    // control (run mode only); `x`, `y` the pointer in control pixels, where the delay starts.
    void show_tip(const std::string& text, float x, float y);
    com::Ref<CTooltip> tip_;
    std::string tip_text_;
    Part pressed_part_ = Part::None;
    Part last_part_ = Part::None;
    bool use_mask_now_ = true;
    ToolbarStrip left_, center_, right_, scratch_;
    win::OPENFILENAME open_record_;
    std::array<win::COLORREF, 16> custom_colors_{};
    com::Ref<com::Object> image_list_source_;
    std::string image_list_key_;
    void PrepareScratchPicture();
    com::Ref<com::Picture> scratch_picture();
    // Renders image `index` of the kept image list; false when there is none.
    bool render_from_list(std::int32_t index, win::HDC dc, int x, int y, int w, int h, bool grey);
    bool arranging_ = false;
};

}  // namespace pelisk
