#pragma once
// USProgressBar: the themed progress bar. It paints itself (background, the filled part as
// blocks, solid or a three-block marquee, the caption, the frame with its corner pixels and
// the inner sunken lines) into a memory surface that one block transfer puts on the control.
// Task-bar progress goes through ITaskBarList3, which does nothing on this platform.
//
// The value model: Value V sets Percent = (V − Min) × 100 / (Max − Min) (a range below 1 counts
// as 1), formed in 64 bits, so byte counts of any size drive it; Value reads back
// Min + Percent / 100 × (Max − Min). Percent can also be set directly.

#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/font_members.h"
#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/taskbar.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USProgressBar : public vb::UserControl, public FontMembers<USProgressBar> {
public:
    USProgressBar();
    ~USProgressBar() override;

    std::string class_name() const override { return "USProgressBar"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USProgressBar>& properties();
    // Registers the class with the form runtime under "USProgressBar".
    static void register_class();

    // ---- task bar (nothing on this platform: each returns 0) --------------------------------
    std::int32_t TaskBar_SetProgressState(std::int32_t hWnd, ENUM_TASKBAR Flags);
    std::int32_t TaskBar_SetProgressValue(std::int32_t hWnd, std::int32_t Percent);
    std::int32_t TaskBar_SetOverlayIcon(std::int32_t hWnd, std::int32_t hIcon, std::string& Description);
    std::int32_t TaskBar_SetThumbnailClip(std::int32_t hWnd, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                                          std::int32_t Bottom);
    std::int32_t TaskBar_SetThumbnailTooltip(std::int32_t hWnd, std::string& Tip);
    std::int32_t TaskBar_ThumbBarAddButtons(std::int32_t hWnd, std::int32_t Buttons, std::vector<std::int32_t>& icons);

    // ---- properties --------------------------------------------------------------------------
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    bool ShowInTaskBar() const { return show_in_taskbar_; }
    void ShowInTaskBar(bool v) { properties().set(*this, show_in_taskbar_, v); }
    bool ShowBorder() const { return show_border_; }
    void ShowBorder(bool v) { properties().set(*this, show_border_, v); }
    void DrawProgressBar();
    const std::string& SearchText() const { return search_text_; }
    void SearchText(std::string v) { properties().set(*this, search_text_, std::move(v)); }
    std::uint32_t Color() const { return color_; }
    void Color(std::uint32_t v);
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", f); }
    // FontBold, FontItalic, FontSize, FontStrikeThru and FontUnderline: FontMembers (they
    // need a font: without one they fail with "object variable not set").
    using FontMembers::FontBold, FontMembers::FontItalic, FontMembers::FontSize, FontMembers::FontStrikeThru,
        FontMembers::FontUnderline;  // rather than the drawing surface's own
    std::int32_t hWnd() const { return hwnd_value_; }
    void hWnd(std::int32_t v);
    std::int32_t hDc() const { return hdc_value_; }
    void hDc(std::int32_t ignored);
    std::int32_t Min() const { return min_; }
    void Min(std::int32_t v);
    std::int32_t Max() const { return max_; }
    void Max(std::int32_t v);
    ENUM_POSITION Orientation() const { return static_cast<ENUM_POSITION>(orientation_); }
    void Orientation(ENUM_POSITION v) { properties().set(*this, orientation_, v); }
    ENUM_SCROLLING Scrolling() const { return static_cast<ENUM_SCROLLING>(scrolling_); }
    void Scrolling(ENUM_SCROLLING v) { properties().set(*this, scrolling_, v); }
    bool ShowText() const { return show_text_; }
    void ShowText(bool v) { properties().set(*this, show_text_, v); }
    std::int32_t Value() const;
    void Value(std::int32_t v);
    std::int32_t Percent() const { return percent_; }
    void Percent(std::int32_t v) { properties().set(*this, percent_, v); }
    std::uint32_t ForeColor1() const { return fore1_; }
    void ForeColor1(std::uint32_t v) { properties().set(*this, fore1_, v); }
    std::uint32_t ForeColor2() const { return fore2_; }
    void ForeColor2(std::uint32_t v) { properties().set(*this, fore2_, v); }

    // ---- what tests look at ---------------------------------------------------------------
    win::RECT bar_rect() const { return bar_rect_; }
    win::RECT caption_rect() const { return caption_rect_; }
    bool user_mode() const { return user_mode_; }
    bool draws_to_mem_dc() const { return draws_to_mem_dc_; }
    int surface_width() const { return mem_w_; }
    int surface_height() const { return mem_h_; }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Paint() override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;

private:
    friend class FontMembers<USProgressBar>;
    com::Font* member_font() const { return &font_object(); }
    void font_member_changed(const char* name) {
        notify(name);
        DrawProgressBar();
    }
    void ApplyTheme();
    void CalcBarRect();
    void DrawFill();
    void DrawMarquee(bool horizontal);
    void DrawCaption();
    void CalcCaptionRect(const std::string& text);
    void DrawBlockGaps();
    void DrawBorder(bool inner);
    void SetRoundRegion(const win::RECT& r);
    void DrawGradient(std::uint32_t& c1, std::uint32_t& c2, int x, int y, int a, int b, bool horizontal);
    win::HDC EnsureMemDC(int width, int height);
    void CreateMemDC(int width, int height);
    void DestroyMemDC();
    void after_layout_change();
    void mirror_on_taskbar();
    ITaskBarList3& taskbar();
    win::HWND form_window() const;
    void notify(const char* name) { PropertyChanged(name); }
    // The control's font object; error 91 when it has none.
    com::Font& font_object() const;

    // Stored state.
    std::int32_t percent_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t orientation_ = 0;
    std::int32_t scrolling_ = 1;
    bool show_text_ = true;
    bool show_border_ = false;
    bool show_in_taskbar_ = false;
    std::int32_t theme_ = 0;
    std::uint32_t color_ = 0x22C203;
    std::uint32_t fore1_ = 0xC56A31;
    std::uint32_t fore2_ = 0xFFFFFF;
    std::string search_text_ = "Procurando...";
    std::int32_t hwnd_value_ = 0;
    std::int32_t hdc_value_ = 0;
    bool user_mode_ = false;
    com::Ref<ITaskBarList3> taskbar_;

    // Drawing state.
    win::RECT client_{0, 0, 0, 0};
    win::RECT bar_rect_{0, 0, 0, 0};
    win::RECT caption_rect_{0, 0, 0, 0};
    double fill_fraction_ = 0;
    int block_width_ = 0;
    int block_gap_ = 2;
    win::HDC mem_dc_;
    win::HBITMAP mem_bitmap_;
    win::HGDIOBJ mem_old_;
    int mem_w_ = 0, mem_h_ = 0;
    bool draws_to_mem_dc_ = false;
    win::HDC draw_dc_;  // where the drawing goes: the memory surface, else the control's DC
};

}  // namespace pelisk
