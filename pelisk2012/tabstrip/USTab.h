/*
 * Holds the state, published properties, events and window hooks of the tab strip control.
 * Property setters pass their field to one shared table, while the tabs sit in a vector whose size
 * is the tab count and whose positions serve as tab numbers. Mouse and key handlers work on those
 * numbers, a tab switch shifts the contained controls, and the host hears of it through events.
 * Painting reads the same tab records and keeps the hover state between calls, so input and
 * drawing depend on one shared set of fields.
 */
#pragma once
// USTab: a strip of tabs along the control's top edge over a framed page, and a container
// whose controls belong to its tabs. The controls of the active tab lie in the page; those
// of the other tabs stand whole multiples of TabOffset to the side, so switching a tab moves
// controls instead of showing and hiding them. Two looks: "Tabbed Dialog" (equal tabs
// across the width) and "Tabbed PropertyPages" (tabs as wide as their captions), in three
// theme palettes; captions with access keys, disabled tabs, pictures and close boxes.
//
// The strip is painted with GDI on the control's persistent image in pixels. The hover band
// is drawn there in exclusive-or, so drawing it again takes it away; a repaint draws the
// strip and the band of the tab last marked again, so the two stay in step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/self_sub.h"
#include "platform/com/event.h"
#include "platform/com/font.h"
#include "platform/com/picture.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

// One record per tab, held by value in tabs_, so a reference to it is good only until a tab is
// inserted or removed. Both rectangles start with zero size, and PtInRect finds no point in such a
// rectangle because it leaves out the right and bottom edges.
struct TabInfo {
    win::RECT ControlBoxRect{0, 0, 0, 0};
    std::string Caption;
    win::RECT TabRect{0, 0, 0, 0};
    bool Enabled = true;
    std::int32_t AccessKey = 0;
    com::Ref<com::Picture> Picture;
};

// The three bases have separate jobs: vb::UserControl supplies the UserControl_ handlers,
// ISelfSubCallback the zWndProc entry and TabWindowProcTarget the TabWindowProc entry. Both window
// hooks call back into this object, so they must be undone before it is destroyed.
class USTab : public vb::UserControl, public ISelfSubCallback, public TabWindowProcTarget {
public:
    USTab();
    ~USTab() override;

    std::string class_name() const override { return "USTab"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USTab>& properties();
    // Registers the class with the form runtime under "USTab".
    static void register_class();

    // ---- look (themes and colours) ------------------------------------------------------------
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    // Passes the object, the field itself and the new value to the table instead of assigning
    // here. The table is static and shared by all instances, which is why *this goes along. The
    // setters below follow the same pattern, and writing a field directly would bypass whatever
    // the table does on a change.
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    bool ShowTabsCorner() const { return show_tabs_corner_; }
    void ShowTabsCorner(bool v) { properties().set(*this, show_tabs_corner_, v); }
    std::uint32_t ActiveTabBackEndColor() const { return active_back_end_; }
    void ActiveTabBackEndColor(std::uint32_t v) { properties().set(*this, active_back_end_, v); }
    std::uint32_t ActiveTabBackStartColor() const { return active_back_start_; }
    void ActiveTabBackStartColor(std::uint32_t v) { properties().set(*this, active_back_start_, v); }
    com::Ref<com::Font> ActiveTabFont() const { return active_font_; }
    // The font arrives by value and is moved on, so the caller keeps its own reference and no
    // second copy is made on the way to the table.
    void ActiveTabFont(com::Ref<com::Font> v) { properties().set(*this, active_font_, std::move(v)); }
    std::uint32_t ActiveTabForeColor() const { return active_fore_; }
    void ActiveTabForeColor(std::uint32_t v) { properties().set(*this, active_fore_, v); }
    std::int32_t ActiveTabHeight() const { return active_height_; }
    void ActiveTabHeight(std::int32_t v) { properties().set(*this, active_height_, v); }
    std::uint32_t DisabledTabBackColor() const { return disabled_back_; }
    void DisabledTabBackColor(std::uint32_t v) { properties().set(*this, disabled_back_, v); }
    std::uint32_t DisabledTabForeColor() const { return disabled_fore_; }
    void DisabledTabForeColor(std::uint32_t v) { properties().set(*this, disabled_fore_, v); }
    std::uint32_t FocusedColor() const { return focused_color_; }
    void FocusedColor(std::uint32_t v) { properties().set(*this, focused_color_, v); }
    std::uint32_t HoverColor() const { return hover_color_; }
    void HoverColor(std::uint32_t v) { properties().set(*this, hover_color_, v); }
    std::uint32_t InActiveTabBackEndColor() const { return inactive_back_end_; }
    void InActiveTabBackEndColor(std::uint32_t v) { properties().set(*this, inactive_back_end_, v); }
    std::uint32_t InActiveTabBackStartColor() const { return inactive_back_start_; }
    void InActiveTabBackStartColor(std::uint32_t v) { properties().set(*this, inactive_back_start_, v); }
    com::Ref<com::Font> InActiveTabFont() const { return inactive_font_; }
    void InActiveTabFont(com::Ref<com::Font> v) { properties().set(*this, inactive_font_, std::move(v)); }
    std::uint32_t InActiveTabForeColor() const { return inactive_fore_; }
    void InActiveTabForeColor(std::uint32_t v) { properties().set(*this, inactive_fore_, v); }
    std::int32_t InActiveTabHeight() const { return inactive_height_; }
    void InActiveTabHeight(std::int32_t v) { properties().set(*this, inactive_height_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    // The field is a plain 32-bit integer and the cast checks nothing, so a stored number outside
    // the enumeration comes out unchanged. Code that switches on the result has to cope with that.
    ENUM_PICTURE_ALIGNMENT PictureAlignment() const { return static_cast<ENUM_PICTURE_ALIGNMENT>(picture_alignment_); }
    void PictureAlignment(ENUM_PICTURE_ALIGNMENT v) { properties().set(*this, picture_alignment_, v); }
    std::uint32_t PictureMaskColor() const { return MaskColor(); }
    // Named by string because there is no field to pass: the getter reads the base control's
    // MaskColor. The text must match the table's entry exactly, and the compiler can't check it.
    void PictureMaskColor(std::uint32_t v) { properties().set(*this, "PictureMaskColor", v); }
    ENUM_PICTURE_SIZE PictureSize() const { return static_cast<ENUM_PICTURE_SIZE>(picture_size_); }
    void PictureSize(ENUM_PICTURE_SIZE v) { properties().set(*this, picture_size_, v); }
    bool ShowFocusRect() const { return show_focus_rect_; }
    void ShowFocusRect(bool v) { properties().set(*this, show_focus_rect_, v); }
    std::uint32_t TabStripBackColor() const { return tab_strip_back_; }
    void TabStripBackColor(std::uint32_t v) { properties().set(*this, tab_strip_back_, v); }
    ENUM_TAB_STYLE TabStyle() const { return static_cast<ENUM_TAB_STYLE>(tab_style_); }
    void TabStyle(ENUM_TAB_STYLE v) { properties().set(*this, tab_style_, v); }
    std::uint32_t TopLeftInnerBorderColor() const { return top_left_inner_border_; }
    void TopLeftInnerBorderColor(std::uint32_t v) { properties().set(*this, top_left_inner_border_, v); }
    bool UseControlBox() const { return use_control_box_; }
    void UseControlBox(bool v) { properties().set(*this, use_control_box_, v); }
    bool UseFocusedColor() const { return use_focused_color_; }
    void UseFocusedColor(bool v) { properties().set(*this, use_focused_color_, v); }
    bool UseMaskColor() const { return use_mask_color_; }
    void UseMaskColor(bool v) { properties().set(*this, use_mask_color_, v); }
    std::int32_t XRadius() const { return x_radius_; }
    void XRadius(std::int32_t v) { properties().set(*this, x_radius_, v); }
    std::int32_t YRadius() const { return y_radius_; }
    void YRadius(std::int32_t v) { properties().set(*this, y_radius_, v); }
    // Declaring the setter below hides every Enabled of the base class, so the getter is declared
    // again here. The qualified call matters, since a plain Enabled() would call itself without
    // end. The answer comes from the base, not from enabled_.
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override;
    // The surface's font only (not stored).
    void Font(com::Ref<com::Font> f);

    // ---- tabs -----------------------------------------------------------------------------------
    std::int32_t ActiveTab() const { return active_tab_; }
    void ActiveTab(std::int32_t n);
    std::int32_t LastActiveTab() const { return last_active_tab_; }
    // Derived from the vector, so there is no second counter to keep in step. The highest valid
    // tab number is one less: with 3 tabs, 0 to 2.
    std::int32_t TabCount() const { return static_cast<std::int32_t>(tabs_.size()); }
    void TabCount(std::int32_t n);
    std::string TabCaption(std::int32_t i) const;
    void TabCaption(std::int32_t i, const std::string& s);
    bool TabEnabled(std::int32_t i) const;
    void TabEnabled(std::int32_t i, bool v);
    com::Ref<com::Picture> TabPicture(std::int32_t i) const;
    void TabPicture(std::int32_t i, com::Ref<com::Picture> p);
    std::int32_t TabOffset() const { return tab_offset_; }
    // The offset is built into the positions of the contained controls, so a new value changes how
    // old positions read. A control 20000 to the side is two tabs away with an offset of 10000,
    // but four tabs away with 5000.
    void TabOffset(std::int32_t v) { properties().set(*this, tab_offset_, v); }
    void CopyTabImagesFromImageList(com::Object* oIml);
    void RemoveTabImages(std::int32_t Index, bool bRemoveAll);
    void InsertTab(std::int32_t lAfterIndex, const std::string& sCaption);
    void RemoveTab(std::int32_t lIndex);
    // A control (Ctrl) or a bare window (lHwnd) put on tab lTabIndex (-1: the active one).
    void AddControl(vb::Control* Ctrl, win::HWND lHwnd, float lLeft, float lTop, float lWidth, float lHeight,
                    std::int32_t lTabIndex);

    // ---- drawing --------------------------------------------------------------------------------
    void Refresh();
    void Cls();
    void DrawTabs();
    void ShowHideFocus();
    std::int32_t ScaleHeightPx() const;
    std::int32_t ScaleWidthPx() const;

    // ---- events -----------------------------------------------------------------------------------
    com::Event<std::int32_t> TabClick;
    // The bool goes by reference so that a handler can answer before the switch takes place.
    // TabSwitch has no such argument, so its handlers can't object. Both carry 16-bit numbers,
    // while TabClick carries 32 bits.
    com::Event<std::int16_t, bool&> BeforeTabSwitch;
    com::Event<std::int16_t> TabSwitch;
    com::Event<> Click, DblClick, ControlBoxEnter, ControlBoxExit, AfterCompleteInit, MouseEnter, MouseExit;
    com::Event<float&, float&> ControlBoxHover, ControlBoxMouseDown, ControlBoxMouseUp;
    // The references let a handler write back into the variables of whoever raised the event. Code
    // that raises one of these must expect its values to differ afterwards.
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;
    com::Event<std::int32_t&, float&, float&> MouseHover;
    com::Event<std::int32_t&> TabInsert, TabRemove;

    // ---- what tests look at -------------------------------------------------------------------
    const TabInfo& tab(int i) const { return tabs_.at(static_cast<std::size_t>(i)); }
    bool user_mode() const { return user_mode_; }
    bool busy() const { return busy_; }
    bool hover_shown() const { return hover_shown_; }
    std::int32_t hover_tab() const { return hover_tab_; }
    bool subclassed() const { return subclassed_; }
    bool focused() const { return is_focused_; }
    // Null until a procedure has been saved, so it also tells whether the design-time hook has
    // ever been set.
    win::WNDPROC design_proc_saved() const { return prev_wndproc_; }
    // The tab a contained control belongs to by its position while tab 0 is active; -1: none.
    std::int32_t tab_of_left(float left) const;
    // Drawing pieces, as the renderers use them.
    void GradientFill(int left, int top, int right, int bottom, std::uint32_t top_color, std::uint32_t bottom_color,
                      int cut, bool cut_left, bool cut_right);
    void SolidFill(int x1, int y1, int x2, int y2, std::uint32_t color, int cut, bool cut_left, bool cut_right);
    // Static, so the result depends on the arguments alone and not on the theme or any other state
    // of the control.
    static std::uint32_t OffsetColor(std::uint32_t color, int amount);

    // ---- life cycle ---------------------------------------------------------------------------
    void UserControl_Initialize() override;
    // Runs for a newly placed control, whereas UserControl_ReadProperties runs for one loaded from
    // storage. An instance gets one or the other after UserControl_Initialize, so setup that both
    // need must be reachable from both.
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;

    // The run-time subclass (after the window's own procedure) and the design-time procedure.
    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;
    // Unlike zWndProc, which runs once the window's own procedure has finished, this one stands in
    // its place and its return value is the answer to the message. Messages it doesn't deal with
    // have to go on to the saved procedure, or the window loses its normal behaviour.
    win::LRESULT TabWindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    // Model.
    void mark(const char* name) { PropertyChanged(name); }
    void UpdateAccessKeys();
    void ShiftContainedControls(std::int32_t n);
    // Returns a fresh list by value, so a loop over it is not upset when the control's own
    // collection changes. The pointers own nothing and should not be kept beyond the current
    // operation.
    std::vector<vb::Control*> contained_controls() const;
    void set_caption(std::int32_t i, const std::string& s, bool refresh);
    void select_tab(std::int32_t n);
    // The theme's palette, through the colours' own setters.
    void apply_theme();

    // Input.
    void SelectTabAt(float X, float Y);
    void HoverTabAt(float X, float Y);
    void StartHover();
    void CheckHoverLeave();
    void SetHoverTimer(win::UINT interval);
    void RedrawAll();
    void TabSubclassProc(win::HWND hwnd, win::UINT msg);
    win::POINT cursor_point() const;
    // The taller of the two tab heights, so the strip has room for either kind: 22 for active and
    // 18 for inactive tabs gives 22, and so does the reverse.
    int strip_height() const { return std::max(active_height_, inactive_height_); }
    int close_box_at(win::POINT p) const;

    // Drawing.
    void SyncDrawState();
    void DrawTabBody();
    // Tabs, hover mark and focus rectangle each have one routine per look. A further look would
    // need its own version of all three, with matching geometry.
    void DrawTabsDialogStyle();
    void DrawTabsPropertyPageStyle();
    void DrawHoverMark();
    void DrawHoverMarkDialog();
    void DrawHoverMarkPropertyPages();
    void DrawFocusRectDialog();
    void DrawFocusRectPropertyPages();
    void DrawControlBox(int state, int index);
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t color);
    // Takes a size, whereas SolidFill takes two corners. A box from x 10 to x 30 is passed here as
    // x 10 and width 20.
    void FillRectangle(int x, int y, int width, int height, std::uint32_t color);
    void GradientFillRect(win::RECT r, std::uint32_t top_color, std::uint32_t bottom_color, int cut, bool cut_left,
                          bool cut_right);
    void SolidFillRect(win::RECT r, std::uint32_t color, int cut, bool cut_left, bool cut_right);
    void draw_tab_picture(const com::Picture& picture, int x, int y, int side);
    void select_font(const com::Ref<com::Font>& f);
    // The rectangle is a non-const reference and may come back changed, so pass a copy if the
    // original bounds are needed afterwards.
    void draw_caption(const std::string& caption, win::RECT& rc, win::UINT flags);
    void focus_fore_color();

    // Properties (their defaults are the table's).
    std::int32_t theme_{};
    bool show_tabs_corner_{};
    std::uint32_t active_back_end_{}, active_back_start_{};
    com::Ref<com::Font> active_font_, inactive_font_;
    std::uint32_t active_fore_{};
    std::int32_t active_height_{}, inactive_height_{};
    std::uint32_t disabled_back_{}, disabled_fore_{};
    bool enabled_{};
    std::uint32_t focused_color_{}, hover_color_{};
    std::uint32_t inactive_back_end_{}, inactive_back_start_{}, inactive_fore_{};
    std::uint32_t border_color_{};
    std::int32_t picture_alignment_{}, picture_size_{};
    bool show_focus_rect_{};
    std::int32_t tab_offset_{};
    std::uint32_t tab_strip_back_ = 0x8000000F;
    std::int32_t tab_style_{};
    std::uint32_t top_left_inner_border_{};
    bool use_control_box_{}, use_focused_color_{}, use_mask_color_{};
    std::int32_t x_radius_{}, y_radius_{};

    // State.
    std::vector<TabInfo> tabs_;
    // Positions in tabs_, not identities, and both are 0 even while there are no tabs. Inserting
    // or removing an earlier tab changes which tab a number means: with A, B, C and 1 active,
    // removing A leaves 1 pointing at C unless it is lowered to 0.
    std::int32_t active_tab_ = 0, last_active_tab_ = 0;
    bool cancel_switch_ = false;
    // Starts at 0, which is also a real tab, so it can't say by itself that nothing is marked.
    // Read it together with hover_shown_.
    std::int32_t hover_tab_ = 0;
    win::RECT hover_rect_{0, 0, 0, 0};
    // hover_shown_ has to flip with each exclusive-or drawing of the band. If the two disagree,
    // the next attempt to erase the band draws it instead.
    bool hover_shown_ = false, hover_init_ = false, mouse_inside_ = false, control_box_hot_ = false;
    bool busy_ = false, init_done_ = false, user_mode_ = false, subclassed_ = false;
    bool is_focused_ = false;
    win::WNDPROC prev_wndproc_ = nullptr;
    // Declared after tabs_ and prev_wndproc_, so this reference is let go first when the object is
    // destroyed, while the tab records still exist.
    com::Ref<cSelfSub> sub_;
    // The close box pressed (tab index), so that only a press and release on the same box
    // removes its tab; -1: none.
    std::int32_t pressed_box_ = -1;
    // Drawing caches.
    win::HDC dc_;
    // Pixel measures kept for drawing. They describe the control at the time they were taken, so
    // they must be taken again after a resize before anything is drawn from them.
    int scale_width_ = 0, scale_height_ = 0, picture_px_ = 16;
};

}  // namespace pelisk
