#pragma once
// USTreeView: the owner-drawn tree. The host fills the node model (Nodes/TreeNode) and calls
// RefreshData; the control lists the visible rows depth first, lays them out and draws them
// (glyph, icon, caption, themed selection) on its own persistent surface, scrolls them with
// its window's own scroll bars (IAPP_ScrollBars, present only while the program runs) and
// reports selection and expansion through events. Pixels of the client area throughout.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/toolbartree/IAPP_BitMapTiler.h"
#include "pelisk2012/toolbartree/IAPP_ScrollBars.h"
#include "pelisk2012/toolbartree/TreeNode.h"
#include "platform/base/variant.h"
#include "platform/com/picture.h"
#include "platform/com/property_table.h"
#include "platform/user/imagelist.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USTreeView : public vb::UserControl {
public:
    USTreeView();
    ~USTreeView() override;

    std::string class_name() const override { return "USTreeView"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USTreeView>& properties();
    static void register_class();

    // ---- public members, in interface order -----------------------------------------------
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    std::uint32_t FocusRectColor() const { return focus_rect_color_; }
    void FocusRectColor(std::uint32_t v) { properties().set(*this, focus_rect_color_, v); }
    std::uint32_t BackColorSelected1() const { return back_selected1_; }
    void BackColorSelected1(std::uint32_t v) { properties().set(*this, back_selected1_, v); }
    std::uint32_t BackColorSelected2() const { return back_selected2_; }
    void BackColorSelected2(std::uint32_t v) { properties().set(*this, back_selected2_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    std::uint32_t BorderColorDisabled() const { return border_color_disabled_; }
    void BorderColorDisabled(std::uint32_t v) { properties().set(*this, border_color_disabled_, v); }
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::Control::hWnd().id); }
    std::int32_t hDc() const { return static_cast<std::int32_t>(const_cast<USTreeView*>(this)->hDC().id); }
    com::Ref<com::Picture> BackGroundPicture() const { return background_; }
    void BackGroundPicture(com::Ref<com::Picture> p) { properties().set(*this, background_, std::move(p)); }
    vb::Variant Clear();
    vb::Variant DeleteNode(com::Ref<TreeNode>& Node);
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    vb::Variant EnsureVisible(com::Ref<TreeNode>& Node);
    void ExpandAllNodes(bool& bValue);
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", f); }
    std::uint32_t ForeColor() const { return vb::UserControl::ForeColor(); }
    void ForeColor(std::uint32_t v) { properties().set(*this, "ForeColor", v); }
    com::Ref<TreeNode> GetNode(std::string& strKey);
    com::Ref<TreeNode> GetNodebyCaption(const std::string& Caption);
    void MoveFirst();
    void MoveLast();
    com::Ref<pelisk::Nodes> Nodes();
    vb::Variant Redraw();
    void RefreshData();
    std::uint32_t ForeColorSelected() const { return fore_color_selected_; }
    void ForeColorSelected(std::uint32_t v) { properties().set(*this, fore_color_selected_, v); }
    com::Ref<TreeNode> SelectedNode() const { return selected_; }
    // An image-list handle (a whole number) or an image-list object reached by member names.
    void ImageList(vb::Variant& source);
    bool ShowHorizontalScrollbar() const { return show_horizontal_; }
    void ShowHorizontalScrollbar(bool v) { properties().set(*this, show_horizontal_, v); }
    std::int16_t IncrementalScrollBarHeight() const { return incremental_height_; }
    void IncrementalScrollBarHeight(std::int16_t v) { properties().set(*this, incremental_height_, v); }

    // ---- events --------------------------------------------------------------------------------
    com::Event<com::Ref<TreeNode>&, bool&> BeforeExpand;
    com::Event<com::Ref<TreeNode>&> NodeChange;  // declared for hosts; never raised
    com::Event<> Cleared;
    com::Event<com::Ref<TreeNode>&> NodeSelected;
    com::Event<com::Ref<TreeNode>&> BeforeNodeChange;

    // ---- what tests and the library look at ----------------------------------------------------
    std::int32_t RowCount() const { return static_cast<std::int32_t>(rows_.size()) - 1; }
    com::Ref<TreeNode> row(std::int32_t i) const;
    const std::string& SelectedKey() const { return selected_key_; }
    std::int32_t SelectedRow() const { return selected_row_; }
    std::int32_t FirstRow() const { return first_row_; }
    std::int32_t LastRow() const { return last_row_; }
    std::int32_t MaxRight() const { return max_right_; }
    std::int32_t IconWidth() const { return icon_width_; }
    std::int32_t IconHeight() const { return icon_height_; }
    bool GlyphHit() const { return glyph_hit_; }
    IAPP_ScrollBars* scroll_bars() const { return scroll_bar_.get(); }
    win::HIMAGELIST image_list_handle() const { return image_list_; }
    bool icons_through_object() const { return image_object_ != nullptr; }
    // The hit test as a press would run it (selects, raises the selection events).
    com::Ref<TreeNode> NodeFromPoint(float X, float Y);

    // ---- life cycle --------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_DblClick() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_EnterFocus() override;
    void UserControl_ExitFocus() override;

private:
    void BuildVisibleRows();
    void add_rows(const pelisk::Nodes& level);
    void UpdateScrollBars();
    void DrawBorder();
    void ApplyTreeThemeColors();
    void select_row(std::int32_t t);
    // Scrolls so that the selected row shows whole, and draws.
    void keep_selection_in_view();
    void toggle(com::Ref<TreeNode> node);
    void clear_client();
    std::int32_t bar_value(std::int32_t bar) const { return scroll_bar_ ? scroll_bar_->Value(bar) : 0; }
    void set_bar_value(std::int32_t bar, std::int32_t v) {
        if (scroll_bar_) scroll_bar_->Value(bar, v);
    }
    void attach_scroll_bars();
    win::HFONT style_font(const TreeNode& n);
    win::RECT client() const;
    void DrawNodeIcon(win::HDC dc, std::int32_t index, int x, int y, bool selected, bool focused);
    void DrawDisabledNodeIcon(win::HDC dc, std::int32_t index, int x, int y, int size);
    static void find_by_key(const pelisk::Nodes& level, const std::string& key, com::Ref<TreeNode>& found);
    static void find_by_caption(const pelisk::Nodes& level, const std::string& caption, com::Ref<TreeNode>& found);
    static void expand_subtree(const pelisk::Nodes& level, bool value);

    com::Ref<pelisk::Nodes> nodes_;
    std::vector<com::Ref<TreeNode>> rows_{com::Ref<TreeNode>()};  // index 0 is a placeholder
    com::Ref<TreeNode> selected_;
    std::string selected_key_;
    std::int32_t selected_row_ = 0;
    std::int32_t first_row_ = 1;
    std::int32_t last_row_ = 0;         // the last row laid out (every row is)
    std::int32_t last_drawn_row_ = 0;   // the last row that shows, if only in part
    std::int32_t last_whole_row_ = 0;   // the last row that shows whole
    std::int32_t max_right_ = 0;
    std::int32_t icon_width_ = 0, icon_height_ = 0;
    bool glyph_hit_ = false;
    std::int16_t last_button_ = 0;
    float last_x_ = 0, last_y_ = 0;
    com::Ref<IAPP_ScrollBars> scroll_bar_;
    std::array<com::ScopedConnection, 4> bar_events_;

    std::int32_t theme_ = 2;
    std::uint32_t focus_rect_color_ = 0xE7A665;
    std::uint32_t back_selected1_ = 0xFDF4E2;
    std::uint32_t back_selected2_ = 0xFDF4E2;
    std::uint32_t border_color_ = 0xDBC9BA;
    std::uint32_t border_color_disabled_ = 0xC0C0C0;
    std::uint32_t fore_color_selected_ = 0x80000008;
    com::Ref<com::Picture> background_;
    bool display_horizontal_ = false;
    bool show_horizontal_ = false;
    std::int16_t incremental_height_ = 8;

    com::Ref<IAPP_BitMapTiler> tiler_;
    win::HIMAGELIST image_list_;
    com::Object* image_object_ = nullptr;  // kept alive by image_source_
    vb::Variant image_source_;

    // Fonts of the four style flags, made from the control's font for one redraw.
    std::array<com::Ref<com::Font>, 16> style_fonts_;
    bool refreshing_ = false;
    bool resize_pending_ = false;
};

}  // namespace pelisk
