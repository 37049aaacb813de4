#pragma once
// USStatusBar: the status bar a form carries along its bottom edge. It shows a row of panels
// that the host adds at run time (a caption, optionally a 16 x 16 icon before it, or another
// control of the form moved into the panel), a background strip of its theme, separators and
// the size gripper in the bottom-right corner that resizes the form through its USForm.
//
// Everything is painted again on each Refresh into the control's persistent image; panels
// live only at run time and nothing of them is stored.

#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/event.h"
#include "platform/com/font.h"
#include "platform/com/picture.h"
#include "platform/com/property_table.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace pelisk {

struct StatusBarPanel {
    std::uint32_t TextFormat = 0;
    bool AutoSize = false;
    com::Ref<com::Object> BoundObject;
    win::HWND BoundParent;
    ENUM_SIZE SizeMethod = ENUM_SIZE::Size_None;
    bool Editable = false;
    std::uint32_t ForeColor = 0;
    com::Ref<com::Font> Font;
    com::Ref<com::Picture> Icon;
    ENUM_STATE IconState = ENUM_STATE::State_Enabled;
    win::RECT Rect{0, 0, 0, 0};
    std::uint32_t MaskColor = 0;
    std::string Caption;
    bool UseMaskColor = false;
    std::int32_t Width = 0;
};

// The optional arguments of AddPanel; each member's initial value is the one a missing
// argument takes.
struct AddPanelArgs {
    std::string sCaption;
    ENUM_ALIGNMENTS uTextAlign = ENUM_ALIGNMENTS::To_Left_Justify;
    bool bAutoSize = false;
    bool bEditable = false;
    com::Ref<com::Picture> oIcon;
    ENUM_STATE bIconState = ENUM_STATE::State_Enabled;
    bool bUseMaskColor = false;
    std::uint32_t lMaskColor = 0xFF00FF;
    std::uint32_t lForeColor = 0xB75F31;
    com::Ref<com::Font> oFont;
    std::string sToolTipText;  // accepted, not shown
    std::int32_t lWidth = 40;
};

class USStatusBar : public vb::UserControl {
public:
    USStatusBar();
    ~USStatusBar() override;

    std::string class_name() const override { return "USStatusBar"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USStatusBar>& properties();
    // Registers the class with the form runtime under "USStatusBar".
    static void register_class();

    // ---- public interface -------------------------------------------------------------------
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::Control::hWnd().id); }
    void Clear();
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    std::int32_t PanelCount() const { return static_cast<std::int32_t>(panels_.size()); }
    ENUM_ALIGNMENTS PanelAlignment(std::int32_t Index) const;
    void PanelAlignment(std::int32_t Index, ENUM_ALIGNMENTS v);
    bool PanelAutoSize(std::int32_t Index) const;
    void PanelAutoSize(std::int32_t Index, bool v);
    bool PanelEditable(std::int32_t Index) const;
    void PanelEditable(std::int32_t Index, bool v);
    std::uint32_t PanelForeColor(std::int32_t Index) const;
    void PanelForeColor(std::int32_t Index, std::uint32_t v);
    com::Ref<com::Font> PanelFont(std::int32_t Index) const;
    void PanelFont(std::int32_t Index, com::Ref<com::Font> v);
    com::Ref<com::Picture> PanelIcon(std::int32_t Index) const;
    void PanelIcon(std::int32_t Index, com::Ref<com::Picture> v);
    std::string PanelCaption(std::int32_t Index) const;
    void PanelCaption(std::int32_t Index, std::string v);
    std::int32_t PanelWidth(std::int32_t Index) const;
    void PanelWidth(std::int32_t Index, std::int32_t v);
    void Refresh();
    bool ShowGripper() const { return show_gripper_; }
    void ShowGripper(bool v) { properties().set(*this, show_gripper_, v); }
    bool ShowSeperators() const { return show_seperators_; }
    void ShowSeperators(bool v) { properties().set(*this, show_seperators_, v); }
    bool ShowLastSeperators() const { return show_last_seperators_; }
    void ShowLastSeperators(bool v) { properties().set(*this, show_last_seperators_, v); }
    // Hosts `Control` in panel `Index` (clamped), or gives the hosted control back when
    // `Control` is nothing.
    void BoundControl(std::int32_t Index, com::Ref<com::Object>& Control, ENUM_SIZE SizeMethod);
    bool AddPanel(const AddPanelArgs& a = {});

    // ---- events -----------------------------------------------------------------------------
    com::Event<> Click, DblClick;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;
    com::Event<std::int32_t> PanelClick, PanelDblClick;
    com::Event<std::int32_t&, std::int16_t&, std::int16_t&, float&, float&> PanelMouseDown, PanelMouseMove,
        PanelMouseUp;

    // ---- what tests look at -------------------------------------------------------------------
    const StatusBarPanel& panel(int index) const { return panels_.at(static_cast<std::size_t>(index - 1)); }
    std::int32_t edit_index() const { return edit_index_; }
    win::RECT gripper_rect() const { return gripper_rect_; }
    bool user_mode() const { return user_mode_; }
    vb::TextBox* editor() const { return txt_edit_; }
    // The panel under the mouse pointer now (0: none), by the last layout's rectangles.
    std::int32_t PanelFromCursor();
    static bool PointInRect(const win::RECT& r, int x, int y) {
        return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
    }

    // ---- life cycle -------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_LostFocus() override;

private:
    void DrawBackground();
    void DrawGripper();
    void LayoutPanels();
    void PlaceBound(StatusBarPanel& p);
    void DrawLine(int x1, int y1, int x2, int y2, std::uint32_t color);
    std::uint32_t shadow_color() const;
    int clamp_index(std::int32_t index) const;  // 1..count; 0 with no panels
    StatusBarPanel* writable(std::int32_t index);  // null: the caller appends
    void give_back(StatusBarPanel& p);
    void give_all_back();
    void end_edit(bool write_back, bool redraw);
    vb::Control* form_frame() const;  // the first USForm on the form
    void make_editor();
    template <class V>
    V panel_get(std::int32_t Index, V StatusBarPanel::*field) const;
    template <class V>
    void panel_let(std::int32_t Index, V StatusBarPanel::*field, V AddPanelArgs::*arg, V v);

    // Properties (their defaults are the table's).
    std::int32_t theme_{};
    bool show_gripper_{};
    bool show_seperators_{};
    bool show_last_seperators_{};
    bool user_mode_ = false;
    std::int32_t edit_index_ = 0;
    win::RECT gripper_rect_{0, 0, 0, 0};
    std::vector<StatusBarPanel> panels_;
    vb::TextBox* txt_edit_ = nullptr;
    com::ScopedConnection edit_key_up_, edit_lost_focus_;
    bool resizing_ = false;
    bool focusing_editor_ = false;
};

}  // namespace pelisk
