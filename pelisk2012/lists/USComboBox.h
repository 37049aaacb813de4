#pragma once
// USComboBox: the drop-down combo box. It is made of an edit part txtCombo (a text box,
// hidden in the Dropdown List style, where the control draws its text itself), the list
// picList (a USListBox that becomes an owned top-level tool window at run time and drops
// down under or over the control), the poll timer tmrRelease that closes the open list on a
// press elsewhere, the measuring label Label1, the image-list holder USImageList1 with the
// two arrow glyphs, and the subclasser cSub that gives the hover look, MouseEnter/MouseExit
// and the wheel.
//
// The combo box keeps no items of its own: its item members reach the list through the
// list's dispatch table by DISPID, and the list's events come back as the combo box's.
//
// The drop-down never takes the activation or the focus: the form stays active and the keys
// keep coming to the combo box, which moves the list's selection itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/self_sub.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USListBox;
class USImageList;

class USComboBox : public vb::UserControl, public ISelfSubCallback {
public:
    USComboBox();
    ~USComboBox() override;

    std::string class_name() const override { return "USComboBox"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USComboBox>& properties();
    // Registers USComboBox (and the list box and image-list holder it holds) with the form
    // runtime.
    static void register_class();

    // ---- events, by their DISPIDs ------------------------------------------------------------
    com::Event<std::string&, std::int32_t&> SelectionMade;  // 1
    com::Event<std::int32_t&> TotalItems;                   // 2
    com::Event<> Click, DblClick, Change;                   // 3, 4, 5
    com::Event<std::int16_t&, std::int16_t&> KeyDown;       // 6
    com::Event<std::int16_t&> KeyPress;                     // 7
    com::Event<std::int16_t&, std::int16_t&> KeyUp;         // 8
    com::Event<> ListIndexChange;                           // 9
    vb::MouseEvent MouseDown, MouseMove, MouseUp;           // 10, 11, 12
    com::Event<> Scroll, TopIndexChange;                    // 13, 14
    com::Event<> MouseEnter, MouseExit;                     // 15, 16

    // ---- items (forwarded to the list) -------------------------------------------------------
    void AddItem(const vb::Variant& Item, std::int32_t ItemData = 0, std::int32_t ItemIcon = -1,
                 std::int32_t ItemIconSelected = -1, std::uint32_t ItemForeColor = 0, bool ItemEnabled = true,
                 std::string ItemToolTip = {}, com::Ref<com::Picture> ItemMouseIcon = nullptr,
                 bool ItemSeparatorLine = false, bool ItemTextShadow = false, std::string ItemTag = {});
    void ModifyItem(std::int32_t Index, const vb::Variant& Item, std::int32_t ItemData = 0, std::int32_t ItemIcon = -1,
                    std::int32_t ItemIconSelected = -1, std::uint32_t ItemForeColor = 0, bool ItemEnabled = true,
                    std::string ItemToolTip = {}, com::Ref<com::Picture> ItemMouseIcon = nullptr,
                    bool ItemSeparatorLine = false, bool ItemTextShadow = false, std::string ItemTag = {});
    vb::Variant Item(std::int32_t Index) const;
    void Item(std::int32_t Index, const vb::Variant& v);
    std::int32_t ItemData(std::int32_t Index) const;
    void ItemData(std::int32_t Index, std::int32_t v);
    std::int32_t CurrentItemData() const;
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
    std::string CurrentItemTag() const;
    std::int32_t ListCount() const;
    std::int32_t ListIndex() const;
    void ListIndex(std::int32_t v);
    void Clear();
    void RemoveItem(std::int32_t Index);
    // Binds an image list of a USImageList to the list; any other object is ignored.
    void SetUSImageList(com::Object* ImageListControl, const vb::Variant& Key = vb::Variant(std::string("Key")));
    void Order();
    // Fills the list again through `fill` (a Clear and its AddItems) without taking from the
    // person what the box holds: the item chosen or highlighted, found again by its ItemData
    // (and text, where two share it); a text typed in the edit part, with its selection; and a
    // dropped-down list, which stays open, sized to its new count, the chosen row where it was.
    void refill(const std::function<void()>& fill);

    // ---- text ----------------------------------------------------------------------------------
    const std::string& Text() const { return StoredText; }
    void Text(const std::string& s);
    std::string TextTrim() const;
    std::int32_t TextLen() const;
    std::int32_t TextLenEx() const;
    std::string TextLCase() const;
    std::string TextUCase() const;
    std::int32_t SelStart() const;
    void SelStart(std::int32_t v);
    std::int32_t SelLength() const;
    void SelLength(std::int32_t v);
    std::string SelText() const;
    void SelText(const std::string& v);
    std::int32_t FindFirst(const std::string& FindString, std::int32_t StartIndex = 0, bool StartWith = false) const;
    void RestartCombo();

    // ---- behaviour switches --------------------------------------------------------------------
    bool AutoComplete() const { return auto_complete_; }
    void AutoComplete(bool v) { properties().set(*this, auto_complete_, v); }
    bool AutoOpenOnChange() const { return auto_open_on_change_; }
    void AutoOpenOnChange(bool v) { properties().set(*this, auto_open_on_change_, v); }
    bool ShowEmptyList() const { return show_empty_list_; }
    void ShowEmptyList(bool v) { properties().set(*this, show_empty_list_, v); }
    std::int32_t ItemHeight() const { return item_height_; }
    void ItemHeight(std::int32_t v) { properties().set(*this, item_height_, v); }
    std::int32_t NumberItemsToShow() const { return number_items_ < 1 ? 1 : number_items_; }
    void NumberItemsToShow(std::int32_t v);
    ENUM_COMBO_STYLE Style() const { return style_; }
    void Style(ENUM_COMBO_STYLE v) { properties().set(*this, style_, v); }

    // ---- appearance ----------------------------------------------------------------------------
    ENUM_THEME Theme() const { return theme_; }
    void Theme(ENUM_THEME v) { properties().set(*this, theme_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    std::uint32_t BorderColorOver() const { return border_color_over_; }
    void BorderColorOver(std::uint32_t v) { properties().set(*this, border_color_over_, v); }
    bool ShowCorner() const { return show_corner_; }
    void ShowCorner(bool v) { properties().set(*this, show_corner_, v); }
    bool UseGradient() const { return use_gradient_; }
    void UseGradient(bool v) { properties().set(*this, use_gradient_, v); }
    ENUM_POSITION GradientMode() const { return gradient_mode_; }
    void GradientMode(ENUM_POSITION v) { properties().set(*this, gradient_mode_, v); }
    ENUM_ALIGNMENTS Alignment() const { return alignment_; }
    void Alignment(ENUM_ALIGNMENTS v);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t BackColorOver() const { return back_color_over_; }
    void BackColorOver(std::uint32_t v);
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v);
    std::uint32_t GradientColor1() const { return gradient1_; }
    void GradientColor1(std::uint32_t v);
    std::uint32_t GradientColor2() const { return gradient2_; }
    void GradientColor2(std::uint32_t v);
    std::uint32_t HighLightColorText() const { return highlight_text_; }
    void HighLightColorText(std::uint32_t v);
    std::uint32_t ListColor() const { return list_color_; }
    void ListColor(std::uint32_t v);
    bool ListGradient() const { return list_gradient_; }
    void ListGradient(bool v) { properties().set(*this, list_gradient_, v); }
    std::uint32_t SelectListBorderColor() const { return select_list_border_; }
    void SelectListBorderColor(std::uint32_t v);
    std::uint32_t SelectListColor() const { return select_list_color_; }
    void SelectListColor(std::uint32_t v);
    std::uint32_t ShadowColorText() const { return shadow_text_; }
    void ShadowColorText(std::uint32_t v);
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { properties().set(*this, mouse_pointer_, v); }
    com::Ref<com::Picture> MouseIcon() const { return mouse_icon_; }
    void MouseIcon(com::Ref<com::Picture> p) { properties().set(*this, mouse_icon_, std::move(p)); }
    // Kept, returned and saved only: nothing draws them.
    com::Ref<com::Picture> DisabledPictureUser() const { return disabled_picture_; }
    void DisabledPictureUser(com::Ref<com::Picture> p) { properties().set(*this, disabled_picture_, std::move(p)); }
    com::Ref<com::Picture> FocusPictureUser() const { return focus_picture_; }
    void FocusPictureUser(com::Ref<com::Picture> p) { properties().set(*this, focus_picture_, std::move(p)); }
    com::Ref<com::Picture> HighLightPictureUser() const { return highlight_picture_; }
    void HighLightPictureUser(com::Ref<com::Picture> p) { properties().set(*this, highlight_picture_, std::move(p)); }
    com::Ref<com::Picture> NormalPictureUser() const { return normal_picture_; }
    void NormalPictureUser(com::Ref<com::Picture> p) { properties().set(*this, normal_picture_, std::move(p)); }
    win::HDC hDc() { return hDC(); }

    // ---- what tests, benchmarks and the gallery look at -----------------------------------------
    vb::TextBox* edit_part() const { return txtCombo; }
    USListBox* list() const { return picList; }
    vb::TimerControl* poll_timer() const { return tmrRelease; }
    vb::Label* measure_label() const { return Label1; }
    USImageList* arrow_images() const { return USImageList1; }
    bool list_open() const { return ListOpen; }
    bool hot() const { return Hot; }
    bool focused() const { return Focused; }
    bool list_overflows() const { return ListOverflows; }
    std::int32_t current_index() const { return CurrentIndex; }
    std::int32_t open_index() const { return OpenIndex; }
    bool user_mode() const { return UserMode; }
    bool subclassed() const { return Subclassed; }
    win::RECT arrow_rect() const { return ArrowRect; }
    // The state of the last PaintCombo (0 before the first) and how many have run.
    std::int32_t last_paint_state() const { return last_paint_state_; }
    int paint_count() const { return paint_count_; }
    // The text the last paint drew in the Dropdown List style.
    const std::string& drawn_text() const { return drawn_text_; }

    // ---- life cycle and input -------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;
    void UserControl_GotFocus() override;
    void UserControl_ExitFocus() override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;

    // The hover, leave and wheel messages of the three windows, after their own handling.
    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    // The runs of properties the interface lists between its other members.
    enum PropertyRun : int { text_run = 1, switches_run, last_run };

    // the list, late-bound (USComboBox_list.cpp)
    vb::Variant list_get(com::DispId id, com::Args args = {}) const;
    void list_let(com::DispId id, com::Args args);
    void list_set(com::DispId id, com::Args args);
    vb::Variant list_call(com::DispId id, com::Args args = {}) const;
    std::int32_t list_index() const;
    std::int32_t list_count() const;
    bool list_visible() const;
    void add_item(com::Args& args);
    void modify_item(com::Args& args);

    // the drop-down (USComboBox_list.cpp)
    void open_list();
    void ShowList(std::int32_t start_index);
    void place_list();
    void hide_list();
    void close_list(bool clear_focus, std::int32_t state);
    void close_on_focus_loss();
    void tmrRelease_Timer();
    void picList_Click();
    void FocusEdit();
    bool owns_window(win::HWND hwnd) const;
    void focus_left(win::HWND new_focus);

    // keys and the edit part (USComboBox_keys.cpp)
    bool type_ahead(std::int16_t key_code);
    void txtCombo_Change();
    void txtCombo_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
    void txtCombo_KeyPress(std::int16_t& KeyAscii);
    void txtCombo_LostFocus();
    void txtCombo_Click();
    bool IsMouseOver(win::HWND hwnd);

    // painting (USComboBox_paint.cpp)
    void PaintCombo(std::int32_t state);
    void Redraw(bool enabled) { PaintCombo(enabled ? 1 : -1); }
    void DrawComboBody(win::HDC dc, std::int32_t state);
    void DrawGradient(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour1, std::uint32_t colour2);
    void DrawArrow(win::HDC dc);
    void SetComboRegion(int a, int b);
    void DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour);
    void DrawRectangle(win::HDC dc, int x, int y, int width, int height, std::uint32_t colour);
    void draw_list_text(win::HDC dc);
    void place_edit_part(std::int32_t reserve, std::uint32_t background);
    void load_arrow_glyphs();
    int scale_width() const;
    int scale_height() const;

    // properties (USComboBox.cpp)
    void ApplyTheme();
    void mark(const char* name) { PropertyChanged(name); }
    void repaint_and_refresh();

    // constituents
    vb::TextBox* txtCombo = nullptr;
    USListBox* picList = nullptr;
    vb::TimerControl* tmrRelease = nullptr;
    vb::Label* Label1 = nullptr;
    USImageList* USImageList1 = nullptr;
    com::Ref<cSelfSub> cSub;
    std::vector<com::ScopedConnection> links_;

    // the state of the drop-down, the text and the hover look
    bool UserMode = false;
    bool ListOpen = false;
    bool Hot = false;
    bool Focused = false;
    bool SettingText = false;
    bool ListOverflows = false;
    bool Subclassed = false;
    std::int32_t CurrentIndex = -1;
    std::int32_t OpenIndex = -1;
    std::string EditText;
    std::string StoredText;
    std::int32_t TextLeft = 8;
    win::RECT ArrowRect{0, 0, 0, 0};
    std::int32_t last_paint_state_ = 0;
    int paint_count_ = 0;
    std::string drawn_text_;
    bool painting_ = false;

    // properties
    bool show_empty_list_ = false;
    ENUM_THEME theme_ = ENUM_THEME::Windows_8;
    std::uint32_t border_color_ = 0xDBC9BA, border_color_over_ = 0x80C0FF;
    std::int32_t item_height_ = 21;
    ENUM_POSITION gradient_mode_ = ENUM_POSITION::Horizontal;
    bool auto_complete_ = true;
    ENUM_ALIGNMENTS alignment_ = ENUM_ALIGNMENTS::To_Left_Justify;
    std::uint32_t back_color_ = 0xFFFFFF, back_color_over_ = 0xD7FCFE;
    com::Ref<com::Picture> disabled_picture_, focus_picture_, highlight_picture_, normal_picture_, mouse_icon_;
    com::Ref<com::Font> font_;
    std::uint32_t gradient1_ = 0xFEF9F4, gradient2_ = 0xF5E7DC, highlight_text_ = 0x004080;
    std::uint32_t list_color_ = 0xFFFFFF;
    bool list_gradient_ = true;
    std::int16_t mouse_pointer_ = 0;
    std::uint32_t fore_color_ = 0xC56A31;
    std::int32_t number_items_ = 7;
    std::uint32_t select_list_border_ = 0xE7A665, select_list_color_ = 0xFDF4E2, shadow_text_ = 0x80000015u;
    ENUM_COMBO_STYLE style_ = ENUM_COMBO_STYLE::Dropdown_Combo;
    bool auto_open_on_change_ = false;
    bool show_corner_ = false;
    bool use_gradient_ = true;
};

}  // namespace pelisk
