#pragma once
// USListBox: the owner-drawn list. Items carry a value, data, icons from a bound image list,
// a colour, an enabled flag, a separator line, a text shadow, a tag, a tooltip text and a
// cursor for the caller; the list draws the visible rows itself on its drawing surface iScr
// (stripes, selection gradient, rounded selection frame, border), scrolls with its skinned
// scroll bar Bar, selects by press, drag, hover and keys in single or multiple mode, finds
// and sorts its items and edits the current item's text in place (txtEdit).
//
// The combo box drives a list box as its drop-down through the DISPIDs of its dispatch table
// and follows its events (Click 1, DblClick 2, KeyDown 3, KeyPress 4, KeyUp 5,
// ListIndexChange 6, MouseDown 7, MouseMove 8, MouseUp 9, Scroll 10, TopIndexChange 11).
//
// Every member runs with errors ignored: an index outside the items reads as the empty value
// of its type and writes nothing; no error reaches the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/self_sub.h"
#include "pelisk2012/imaging/image_lists.h"
#include "pelisk2012/lists/USScrollBar.h"
#include "pelisk2012/lists/list_items.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USListBox : public vb::UserControl, public ISelfSubCallback {
public:
    USListBox();
    ~USListBox() override;

    std::string class_name() const override { return "USListBox"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USListBox>& properties();
    // Registers USListBox (and the scroll bar it holds) with the form runtime.
    static void register_class();

    // ---- events ------------------------------------------------------------------------------
    com::Event<> Click, DblClick;
    com::Event<std::int16_t&, std::int16_t&> KeyDown;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&> KeyUp;
    com::Event<> ListIndexChange;
    vb::MouseEvent MouseDown, MouseMove, MouseUp;
    com::Event<> Scroll, TopIndexChange;

    // ---- the item store ------------------------------------------------------------------------
    void AddItem(const vb::Variant& Item, std::int32_t ItemData = 0, std::int32_t ItemIcon = -1,
                 std::int32_t ItemIconSelected = -1, std::uint32_t ItemForeColor = 0, bool ItemEnabled = true,
                 std::string ItemToolTip = {}, com::Ref<com::Picture> ItemMouseIcon = nullptr,
                 bool ItemSeparatorLine = false, bool ItemTextShadow = false, std::string ItemTag = {});
    void ModifyItem(std::int32_t Index, const vb::Variant& Item, std::int32_t ItemData = 0, std::int32_t ItemIcon = -1,
                    std::int32_t ItemIconSelected = -1, std::uint32_t ItemForeColor = 0, bool ItemEnabled = true,
                    std::string ItemToolTip = {}, com::Ref<com::Picture> ItemMouseIcon = nullptr,
                    bool ItemSeparatorLine = false, bool ItemTextShadow = false, std::string ItemTag = {});
    void Clear();

    // ---- selection and item properties -------------------------------------------------------------
    std::int32_t ListIndex() const { return list_index_; }
    void ListIndex(std::int32_t v);
    std::int32_t ListCount() const { return store_.count(); }
    ENUM_SELECT_MODE SelectMode() const { return select_mode_; }
    void SelectMode(ENUM_SELECT_MODE v);
    std::int32_t SelectedCount() const { return store_.selected_count(); }
    std::int32_t CurrentItemData() const;
    std::string CurrentItemTag() const;
    void RemoveItem(std::int32_t Index);

    vb::Variant Item(std::int32_t Index) const;
    void Item(std::int32_t Index, const vb::Variant& v);
    std::int32_t ItemData(std::int32_t Index) const;
    void ItemData(std::int32_t Index, std::int32_t v);
    std::int32_t ItemIcon(std::int32_t Index) const;
    void ItemIcon(std::int32_t Index, std::int32_t v);
    std::int32_t ItemIconSelected(std::int32_t Index) const;
    void ItemIconSelected(std::int32_t Index, std::int32_t v);
    std::uint32_t ItemForeColor(std::int32_t Index) const;
    void ItemForeColor(std::int32_t Index, std::uint32_t v);
    bool ItemEnabled(std::int32_t Index) const;
    void ItemEnabled(std::int32_t Index, bool v);
    std::string ItemToolTip(std::int32_t Index) const;
    void ItemToolTip(std::int32_t Index, const std::string& v);
    com::Ref<com::Picture> ItemMouseIcon(std::int32_t Index) const;
    void ItemMouseIcon(std::int32_t Index, com::Ref<com::Picture> v);
    bool ItemSeparatorLine(std::int32_t Index) const;
    void ItemSeparatorLine(std::int32_t Index, bool v);
    bool ItemTextShadow(std::int32_t Index) const;
    void ItemTextShadow(std::int32_t Index, bool v);
    std::string ItemTag(std::int32_t Index) const;
    void ItemTag(std::int32_t Index, const std::string& v);
    bool ItemSelected(std::int32_t Index) const;
    void ItemSelected(std::int32_t Index, bool v);

    // ---- finding and sorting ---------------------------------------------------------------------
    std::int32_t FindFirst(const std::string& FindString, std::int32_t StartIndex = 0, bool StartWith = false) const;
    void Order();
    ENUM_ORDER_TYPE OrderType() const { return order_type_; }
    void OrderType(ENUM_ORDER_TYPE v) { properties().set(*this, order_type_, v); }

    // ---- scrolling -------------------------------------------------------------------------------
    std::int32_t TopIndex() const { return m_TopIndex; }
    void TopIndex(std::int32_t v);
    std::int32_t VisibleRows() const { return visible_rows_; }
    void VisibleRows(std::int32_t v) { properties().set(*this, visible_rows_, v); }
    std::int32_t ScrollBarWidth() const { return scroll_bar_width_; }
    void ScrollBarWidth(std::int32_t v);

    // ---- inline edit -----------------------------------------------------------------------------
    void StartEdit();
    void EndEdit(bool Modify = false);
    bool WordWrap() const { return word_wrap_; }
    void WordWrap(bool v) { properties().set(*this, word_wrap_, v); }

    // ---- theme and colours -----------------------------------------------------------------------
    ENUM_THEME Theme() const { return theme_; }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    std::uint32_t SelectedListBorderColor() const { return sel_border_color_; }
    void SelectedListBorderColor(std::uint32_t v) { properties().set(*this, sel_border_color_, v); }
    std::uint32_t SelectedListColor1() const { return sel_color1_; }
    void SelectedListColor1(std::uint32_t v) { properties().set(*this, sel_color1_, v); }
    std::uint32_t SelectedListColor2() const { return sel_color2_; }
    void SelectedListColor2(std::uint32_t v) { properties().set(*this, sel_color2_, v); }
    ENUM_POSITION GradientMode() const { return gradient_mode_; }
    void GradientMode(ENUM_POSITION v) { properties().set(*this, gradient_mode_, v); }
    ENUM_BORDER_STYLE BorderStyle() const { return border_style_; }
    void BorderStyle(ENUM_BORDER_STYLE v) { properties().set(*this, border_style_, v); }
    ENUM_ALIGNMENTS Alignment() const { return alignment_; }
    void Alignment(ENUM_ALIGNMENTS v) { properties().set(*this, alignment_, v); }
    std::uint32_t BackNormal() const { return back_normal_; }
    void BackNormal(std::uint32_t v);
    std::uint32_t BackSelected() const { return back_selected_; }
    void BackSelected(std::uint32_t v) { properties().set(*this, back_selected_, v); }
    std::uint32_t BackSelectedG1() const { return back_g1_; }
    void BackSelectedG1(std::uint32_t v) { properties().set(*this, back_g1_, v); }
    std::uint32_t BackSelectedG2() const { return back_g2_; }
    void BackSelectedG2(std::uint32_t v) { properties().set(*this, back_g2_, v); }

    // ---- appearance and control properties -------------------------------------------------------
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override;
    bool Focus() const { return focus_; }
    void Focus(bool v) { properties().set(*this, focus_, v); }
    com::Ref<com::Font> Font() const { return m_Font; }
    void Font(com::Ref<com::Font> f);
    std::uint32_t ForeColorNormal() const { return fore_normal_; }
    void ForeColorNormal(std::uint32_t v);
    std::uint32_t ForeColorSelected() const { return fore_selected_; }
    void ForeColorSelected(std::uint32_t v) { properties().set(*this, fore_selected_, v); }
    bool HoverSelection() const { return hover_selection_; }
    void HoverSelection(bool v) { properties().set(*this, hover_selection_, v); }
    win::HDC hDc() { return hDC(); }
    std::int32_t ItemHeight() const { return item_height_; }
    void ItemHeight(std::int32_t v) { properties().set(*this, item_height_, v); }
    bool ItemHeightAuto() const { return item_height_auto_; }
    void ItemHeightAuto(bool v) { properties().set(*this, item_height_auto_, v); }
    std::int32_t ItemOffset() const { return item_offset_; }
    void ItemOffset(std::int32_t v) { properties().set(*this, item_offset_, v); }
    std::int32_t ItemTextLeft() const { return item_text_left_; }
    void ItemTextLeft(std::int32_t v) { properties().set(*this, item_text_left_, v); }
    bool ListGradient() const { return list_gradient_; }
    void ListGradient(bool v) { properties().set(*this, list_gradient_, v); }
    std::int16_t MousePointer() const;
    void MousePointer(std::int16_t v);
    com::Ref<com::Picture> MouseIcon() const;
    void MouseIcon(com::Ref<com::Picture> p);
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    com::Ref<com::Picture> SelectionPicture() const { return selection_picture_; }
    void SelectionPicture(com::Ref<com::Picture> p) { properties().set(*this, selection_picture_, std::move(p)); }
    std::uint32_t ShadowColorText() const { return shadow_color_; }
    void ShadowColorText(std::uint32_t v) { properties().set(*this, shadow_color_, v); }
    // Binds the image list `Key` of a USImageList control; anything else changes nothing.
    void SetUSImageList(com::Object* ImageListControl, const vb::Variant& Key = vb::Variant(std::string("Key")));
    void Refresh();

    // ---- what tests, the combo box and the gallery look at --------------------------------------
    vb::PictureBox* surface() const { return iScr; }
    USScrollBar* scroll_bar() const { return Bar; }
    vb::TextBox* editor() const { return txtEdit; }
    std::int32_t row_height() const { return m_RowHeight; }
    std::int32_t first_visible() const { return m_FirstVisible; }
    const std::vector<win::RECT>& row_rects() const { return m_RowRects; }
    const std::vector<win::RECT>& text_rects() const { return m_TextRects; }
    bool user_mode() const { return m_UserMode; }
    bool subclassed() const { return m_Subclassed; }
    bool has_focus() const { return m_HasFocus; }
    bool drag_scrolling() const { return drag_direction_ != 0; }

    // ---- life cycle -------------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_EnterFocus() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_Terminate() override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    // The runs of properties the interface lists between its other members.
    enum PropertyRun : int { look = 1, selection, ordering, rows, editing, control, items };

    // drawing (USListBox_render.cpp)
    void MeasureItems();
    void RedrawList();
    void DrawItem(std::int32_t Index);
    void DrawSelectionFrame(std::int32_t Index);
    void FillSelectionGradient(win::HDC dc, const win::RECT& r);
    void PaintListGradient();
    void GradientFillRect(win::HDC dc, const win::RECT& r, std::uint32_t c1, std::uint32_t c2, ENUM_POSITION direction);
    void DrawRectangle(win::HDC dc, int x, int y, int w, int h, std::uint32_t colour);
    void Bar_Change();
    void Bar_Scroll();
    void repaint();
    void paint_design_surface();
    void draw_border();
    void iScr_Paint();
    win::HDC surface_dc();
    cImageList* bound_image_list() const;

    // selection and input (USListBox_input.cpp)
    void item_changed(std::int32_t index, const char* name);
    bool accepts(std::int32_t index, bool spare_when_empty = true) const;
    void UpdateScrollBar();
    void SetRowRightEdges(std::int32_t w);
    bool bar_shows() const { return store_.count() > visible_rows_; }
    std::int32_t bar_value() const;
    std::int32_t bar_width() const;
    void iScr_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y);
    void iScr_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y);
    void iScr_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y);
    void iScr_GotFocus();
    void iScr_LostFocus();
    void drag_scroll(int direction);
    void drag_scroll_tick();
    void stop_drag_scroll();
    std::int32_t drag_interval() const;
    bool drag_step();
    void txtEdit_KeyPress(std::int16_t& KeyAscii);
    void close_editor(bool store);

    // layout and persistence (USListBox.cpp)
    void layout();
    // The rows laid out again after a margin changed, then the list repainted.
    void remeasure_rows();
    void rebuild_vertices();
    void rebuild_vertex(std::uint32_t colour, std::uint16_t (&rgb)[3]);
    void ApplyThemeColors();
    void notify(const char* name) { PropertyChanged(name); }
    int inner_width() const;
    int inner_height() const;

    // constituents
    vb::PictureBox* iScr = nullptr;
    vb::TextBox* txtEdit = nullptr;
    USScrollBar* Bar = nullptr;
    vb::TimerControl* tmrDragScroll = nullptr;
    com::Ref<cSelfSub> cSub;
    std::vector<com::ScopedConnection> links_;

    // the store and the selection
    ListItemStore store_;
    std::int32_t list_index_ = -1;
    std::int32_t m_PrevIndex = -1;
    bool m_ScrollIntoView = true;
    ENUM_SELECT_MODE select_mode_ = ENUM_SELECT_MODE::Single;
    ENUM_ORDER_TYPE order_type_ = ENUM_ORDER_TYPE::Ascendent;

    // rows and scrolling
    std::int32_t m_TopIndex = 0;
    std::int32_t m_FirstVisible = 0;
    std::int32_t visible_rows_ = 8;
    std::int32_t m_RowHeight = 21;
    std::vector<win::RECT> m_RowRects, m_TextRects;
    std::int32_t scroll_bar_width_ = 13;

    // input state
    bool m_MouseDown = false;
    bool m_DragState = false;
    float m_SelectY = -1;
    std::int32_t m_HoverRow = -1;
    std::int32_t m_MouseY = 0;
    bool m_HasFocus = false;
    int drag_direction_ = 0;  // -1 upward, 1 downward, 0 none
    std::uint32_t last_drag_step_ = 0;

    // life cycle
    bool m_UserMode = false;
    bool m_Resizing = false;
    bool m_Subclassed = false;
    int layout_depth_ = 0;

    // properties
    com::Ref<com::Font> m_Font;
    ENUM_THEME theme_ = ENUM_THEME::Windows_8;
    ENUM_BORDER_STYLE border_style_ = ENUM_BORDER_STYLE::Fixed_Single;
    ENUM_ALIGNMENTS alignment_ = ENUM_ALIGNMENTS::To_Left_Justify;
    ENUM_POSITION gradient_mode_ = ENUM_POSITION::Horizontal;
    std::uint32_t back_normal_ = 0x80000005u, back_selected_ = 0xC0FFFF, back_g1_ = 0xF9F9F9, back_g2_ = 0xF9F9F9;
    std::uint32_t sel_color1_ = 0xFDE6CF, sel_color2_ = 0xFDE6CF, sel_border_color_ = 0xE7A665;
    std::uint32_t fore_normal_ = 0, fore_selected_ = 0x4080, border_color_ = 0xDBC9BA, shadow_color_ = 0x80000015u;
    bool list_gradient_ = true, focus_ = true, hover_selection_ = false, word_wrap_ = false;
    std::int32_t item_height_ = 21, item_offset_ = 0, item_text_left_ = 3;
    bool item_height_auto_ = false;
    com::Ref<com::Picture> selection_picture_;
    // The stripe gradient's colours as vertex channels.
    std::uint16_t g1_rgb_[3] = {0xF9, 0xF9, 0xF9}, g2_rgb_[3] = {0xF9, 0xF9, 0xF9};
    // The bound image list, and the list of its key as the last drawing found it.
    com::Ref<com::Object> m_ImageList;
    vb::Variant m_ImageListKey;
    mutable com::Ref<cImageList> bound_list_;
    // The surface's font without its underline, when it has one.
    com::Ref<com::Font> plain_font_;
};

// TranslateSysColor of the list box: a system colour (top bit set) becomes the colour the
// system reports for its index; any other value is an RGB value already.
std::uint32_t TranslateSysColor(std::uint32_t c);
// An RGB value's three channels, red first.
void ColorToComponents(std::uint32_t c, std::uint16_t (&rgb)[3]);

}  // namespace pelisk
