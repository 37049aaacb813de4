#pragma once
// USForm: the skinned window frame a form carries as a control. It takes the host form's
// system frame away and draws its own: a title bar with the skin's left end, background,
// caption in two colours and the caption-button strip, three resize borders, notched top
// corners; it moves the host by the title bar, sizes it by the rim and the borders, and
// minimises, maximises, restores and closes it through WM_SYSCOMMAND.

#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/self_sub.h"
#include "pelisk2012/foundation/taskbar.h"
#include "pelisk2012/foundation/tooltip.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USForm : public vb::UserControl, public ISelfSubCallback {
public:
    USForm();
    ~USForm() override;

    std::string class_name() const override { return "USForm"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USForm>& properties();
    // Registers the class with the form runtime under "USForm".
    static void register_class();

    // ---- events --------------------------------------------------------------------------
    com::Event<std::string&> ClipboardGetText;
    com::Event<bool&> FormActivated;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;
    com::Event<> Click, DblClick;

    // ---- members -------------------------------------------------------------------------
    void DrawForm();
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v);
    bool FadeIn() const { return fade_in_; }
    void FadeIn(bool v) { properties().set(*this, fade_in_, v); }
    bool FadeOut() const { return fade_out_; }
    void FadeOut(bool v) { properties().set(*this, fade_out_, v); }
    std::uint32_t GradientColor1() const { return gradient1_; }
    void GradientColor1(std::uint32_t v) { properties().set(*this, gradient1_, v); }
    std::uint32_t GradientColor2() const { return gradient2_; }
    void GradientColor2(std::uint32_t v) { properties().set(*this, gradient2_, v); }
    // The host form's window; 0 at design time.
    win::HWND hWnd() const { return run_mode_ ? host_hwnd_ : win::HWND{}; }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v);
    const std::string& CaptionDelimiter() const { return caption_delimiter_; }
    void CaptionDelimiter(std::string v) { properties().set(*this, caption_delimiter_, std::move(v)); }
    bool EnableCloseButton() const { return enable_close_; }
    void EnableCloseButton(bool v) { properties().set(*this, enable_close_, v); }
    bool EnableMaximizeButton() const { return enable_max_; }
    void EnableMaximizeButton(bool v) { properties().set(*this, enable_max_, v); }
    bool EnableMinimizeButton() const { return enable_min_; }
    void EnableMinimizeButton(bool v) { properties().set(*this, enable_min_, v); }
    com::Ref<com::Font> Font() const;
    void Font(com::Ref<com::Font> f);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { properties().set(*this, fore_color_, v); }
    std::uint32_t ForeColorDelimiter() const { return fore_delimiter_; }
    void ForeColorDelimiter(std::uint32_t v) { properties().set(*this, fore_delimiter_, v); }
    com::Ref<com::Picture> Icon() const { return icon_; }
    void Icon(com::Ref<com::Picture> p);
    bool AllowMove() const { return allow_move_; }
    void AllowMove(bool v) { properties().set(*this, allow_move_, v); }
    bool AllowResize() const { return allow_resize_; }
    void AllowResize(bool v) { properties().set(*this, allow_resize_, v); }
    bool ShowControlBox() const { return control_box_; }
    void ShowControlBox(bool v) { properties().set(*this, control_box_, v); }
    bool ShowClose() const { return show_close_; }
    void ShowClose(bool v) { properties().set(*this, show_close_, v); }
    bool ShowMaximize() const { return show_max_; }
    void ShowMaximize(bool v) { properties().set(*this, show_max_, v); }
    bool ShowMinimize() const { return show_min_; }
    void ShowMinimize(bool v) { properties().set(*this, show_min_, v); }
    const std::string& ToolTipClose() const { return tt_close_; }
    void ToolTipClose(std::string v) { properties().set(*this, tt_close_, std::move(v)); }
    const std::string& ToolTipMaximize() const { return tt_max_; }
    void ToolTipMaximize(std::string v) { properties().set(*this, tt_max_, std::move(v)); }
    const std::string& ToolTipMinimize() const { return tt_min_; }
    void ToolTipMinimize(std::string v) { properties().set(*this, tt_min_, std::move(v)); }
    bool AutoRedraw() const { return auto_redraw_; }
    void AutoRedraw(bool v) { properties().set(*this, auto_redraw_, v); }
    bool ChangeThemeControls() const { return change_theme_controls_ != 0; }
    void ChangeThemeControls(bool v) { properties().set(*this, change_theme_controls_, v ? -1 : 0); }
    bool UseGradient() const { return use_gradient_; }
    void UseGradient(bool v) { properties().set(*this, use_gradient_, v); }
    // The frame control's own size in twips.
    std::int32_t Height() const;
    std::int32_t Width() const;
    void CenterOnScreenEx();
    void DeactivateForm();
    void TranslucentForm(std::uint8_t TranslucentLevel);
    void UnloadSubClass();
    // Sizes the host to the work area (when it is in its normal state) and maximises it on
    // request.
    void FullScreen(bool Maximize = false);
    // Paints the host's background now: a vertical blend from GradientColor1 at the top to
    // GradientColor2 at the bottom, given to the host as its Picture.
    void DrawGradient();
    // Centres any form (an object with WindowState, Left, Top, Width and Height) on the
    // screen, plus the offsets in twips; Top is set before Left.
    void CenterOnScreen(com::Object* objForm, std::int32_t lLeft = 0, std::int32_t lTop = 0);
    // The backdrop: shows it over objParent (once; a second call while it is shown does
    // nothing) and removes it.
    void BackInicalize(com::Object* objParent, std::uint32_t objBackColor = 0);
    void BackKill();

    // The task bar: 0 where the system has no task-bar list (before Windows 7, as here).
    std::int32_t TaskBar_SetProgressState(win::HWND hWnd, ENUM_TASKBAR Flags);
    std::int32_t TaskBar_SetProgressValue(win::HWND hWnd, std::int32_t Percent);
    std::int32_t TaskBar_SetOverlayIcon(win::HWND hWnd, win::HICON hIcon, std::string& Description);
    std::int32_t TaskBar_SetThumbnailClip(win::HWND hWnd, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                                          std::int32_t Bottom);
    std::int32_t TaskBar_SetThumbnailTooltip(win::HWND hWnd, std::string& Tip);
    std::int32_t TaskBar_ThumbBarAddButtons(win::HWND hWnd, std::int32_t Buttons, std::vector<win::HICON>& icons);

    // ---- what tests and the gallery look at -----------------------------------------------
    vb::PictureBox* title_bar() const { return title_.get(); }
    vb::PictureBox* border(int which) const;  // 0 left, 1 right, 2 bottom
    bool run_mode() const { return run_mode_; }
    bool borders_created() const { return borders_created_; }
    bool host_active() const { return host_active_; }
    bool container_lost() const { return container_lost_; }
    bool closing() const { return closing_; }
    int button_under_mouse() const { return button_under_mouse_; }
    int last_hovered() const { return last_hovered_; }
    std::int16_t last_strip() const { return last_strip_; }
    win::HWND title_tip_window() const { return title_tip_ ? title_tip_->hwnd() : win::HWND{}; }
    vb::PictureBox* gradient_surface() const { return pic_gradient_.get(); }
    bool has_taskbar_list() const { return static_cast<bool>(taskbar_); }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    // The host form while it is there; sets container lost when it is not.
    vb::Form* host();
    void FormWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    void PrepareFramePicture(vb::PictureBox& pic, bool visible, bool dock_top);
    void CreateBorderPictures();
    void SetParentWindowStyle(vb::Form& host, bool force);
    void SetWindowRegion();
    void RefreshFrame();
    void SubclassParent();
    void SubclassTitleBar();
    void CreateTitleBar();
    void PaintTitleBar(std::int16_t& strip);
    void repaint_title() {
        std::int16_t s = 0;
        PaintTitleBar(s);
    }
    void DrawCaptionText();
    void HitTestCaptionButtons(int x, int y);
    void PaintFrameBorders();
    void ReadWorkArea();
    void SplitMousePosition(win::LPARAM lParam, std::int32_t& x, std::int32_t& y);
    void ResetCaptionHover(bool reset);
    std::int16_t CaptionStripId(std::int32_t pressed);
    std::int16_t GetParentWindowState();
    bool SetParentScaleTwips(bool enable);
    void FadeInWindow();
    void FadeOutWindow();
    // The window procedure calls it at every size change that does not minimise the host.
    void RefreshGradient();
    void PaintGradient(std::uint32_t& Color1, std::uint32_t& Color2, float& Position, std::int32_t X, std::int32_t Y,
                       std::int32_t X2, std::int32_t Y2);
    // The task-bar list, made at the first task-bar call; null before Windows 7.
    ITaskBarList3* taskbar_list();
    void release_frame();
    void tfim_timer();
    int title_width() const;
    void set_title_pointer(std::int16_t pointer);
    // The title bar's tooltip text, and the tip that shows it while the pointer rests there.
    void set_title_tip(const std::string& text);

    // settings: their values come from the property table
    std::int32_t theme_{};
    std::int32_t change_theme_controls_{};  // -1 or 0
    std::uint32_t gradient1_{}, gradient2_{};
    std::uint32_t fore_color_{}, fore_delimiter_{};
    std::string caption_, caption_delimiter_;
    std::string tt_max_, tt_min_, tt_close_;
    bool show_min_{}, show_max_{}, show_close_{}, control_box_{};
    bool enable_max_{}, enable_min_{}, enable_close_{};
    bool allow_move_{}, allow_resize_{};
    bool auto_redraw_{}, use_gradient_{}, fade_in_{}, fade_out_{};
    com::Ref<com::Picture> icon_;

    // run state
    win::HWND host_hwnd_;
    bool run_mode_ = false;
    bool container_lost_ = false;
    bool closing_ = false;
    bool title_created_ = false;
    bool borders_created_ = false;
    bool host_active_ = true;
    float host_height_ = 0, host_width_ = 0;
    std::int16_t saved_scale_ = 1;
    std::int32_t mouse_x_ = 0, mouse_y_ = 0;
    int button_under_mouse_ = 0;
    int last_hovered_ = 0;
    std::int16_t last_strip_ = 0;
    win::RECT work_area_{0, 0, 0, 0};
    com::Ref<vb::PictureBox> title_;
    com::Ref<vb::PictureBox> pic_l_, pic_r_, pic_b_;
    com::Ref<vb::TimerControl> tfim_;
    com::Ref<vb::PictureBox> pic_gradient_;
    float gradient_width_ = 0, gradient_height_ = 0;
    com::Ref<ITaskBarList3> taskbar_;
    com::Ref<cSelfSub> sub_;
    com::Ref<CTooltip> title_tip_;
    std::vector<com::ScopedConnection> title_events_;
};

}  // namespace pelisk
