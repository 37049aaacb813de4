#pragma once
// USRibbon: the command band along the top of a window. A row of tabs, under it the
// categories of the active tab with their large buttons (icon over a one- or two-line
// caption) and dialog launchers, and small tab buttons at the right end of the tab row.
//
// Everything it shows is made of constituent element arrays (windowless images and labels
// and USAlphaImage icons) that the layouts load, place, show and stack; the host fills four
// tables of 100 records through AddTab, AddCat, AddButton and AddTabButton and lays them out
// with Refresh (or BindPictureArray). Members, handlers and layouts skip a step that fails
// and go on; nothing reaches the host.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USAlphaImage;
class cSelfSub;

class USRibbon : public vb::UserControl {
public:
    enum ENUM_THEME : std::int32_t { Office_Blue = 0, Office_Silver = 1, Windows_8 = 2 };
    static constexpr int max_records = 100;

    USRibbon();
    ~USRibbon() override;
    static void register_class();
    std::string class_name() const override { return "USRibbon"; }
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USRibbon>& properties();

    // ---- building (the tables) ----------------------------------------------------------
    void AddTab(std::int16_t Index, std::string& Caption);
    void AddCat(std::int16_t Index, std::int16_t TabIndex, std::string& Caption, bool ShowDglButton = false);
    void AddButton(std::int16_t Index, std::int16_t CatIndex, std::string& Caption, com::Object* Picture = nullptr,
                   std::int16_t ImageIndex = 0, bool ShowDglButton = false);
    void AddButton(std::int16_t Index, std::int16_t CatIndex, std::string& Caption, com::Object* Picture,
                   std::int16_t ImageIndex, bool ShowDglButton, std::string& ToolTipText);
    void AddTabButton(std::int16_t Index, com::Object* Picture = nullptr, std::int16_t ImageIndex = 0);
    void AddTabButton(std::int16_t Index, com::Object* Picture, std::int16_t ImageIndex, std::string& ToolTipText);
    void RemoveButton();
    void RemoveCat();
    void RemoveTab();
    void Clear();
    void ActivateTab(std::int16_t Index);
    bool ButtonEnabled(std::int16_t Index) const;
    void ButtonEnabled(std::int16_t Index, bool value);

    // ---- properties ---------------------------------------------------------------------
    bool ButtonHandPointer() const { return ButtonHandPointer_; }
    void ButtonHandPointer(bool v) { properties().set(*this, ButtonHandPointer_, v); }
    bool TabButtonHandPointer() const { return TabButtonHandPointer_; }
    void TabButtonHandPointer(bool v) { properties().set(*this, TabButtonHandPointer_, v); }
    bool ShowButtonFocus() const { return ShowButtonFocus_; }
    void ShowButtonFocus(bool v) { properties().set(*this, ShowButtonFocus_, v); }
    bool ShowTabs() const { return ShowTabs_; }
    void ShowTabs(bool v) { properties().set(*this, ShowTabs_, v); }
    std::uint32_t ForeColorCat() const { return ForeColorCat_; }
    void ForeColorCat(std::uint32_t v) { properties().set(*this, ForeColorCat_, v); }
    std::uint32_t ForeColorTabNormal() const { return ForeColorTabNormal_; }
    void ForeColorTabNormal(std::uint32_t v) { properties().set(*this, ForeColorTabNormal_, v); }
    std::uint32_t ForeColorTabSelected() const { return ForeColorTabSelected_; }
    void ForeColorTabSelected(std::uint32_t v) { properties().set(*this, ForeColorTabSelected_, v); }
    std::uint32_t ForeColorButton() const { return ForeColorButton_; }
    void ForeColorButton(std::uint32_t v) { properties().set(*this, ForeColorButton_, v); }
    com::Ref<com::Object> ImageList() const { return ImageList_; }
    void ImageList(com::Ref<com::Object> v) { properties().set(*this, ImageList_, std::move(v)); }
    const std::string& ImageListKey() const { return ImageListKey_; }
    void ImageListKey(const std::string& v);
    std::int32_t Theme() const { return Theme_; }
    void Theme(std::int32_t v) { properties().set(*this, Theme_, v); }
    bool ButtonCenter() const { return ButtonCenter_; }
    void ButtonCenter(bool v) { properties().set(*this, ButtonCenter_, v); }
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f);
    std::uint32_t hDc() const;
    std::uint32_t hWnd_() const { return hWnd().id; }

    // Lays everything out again (tabs, categories with their buttons, tab buttons).
    void Refresh();
    // Host picture controls placed over the icons of the laid-out buttons, in layout order.
    void BindPictureArray(const std::vector<vb::Control*>& ImgButton);
    void RemovePictureArray(const std::vector<vb::Control*>& ImgButton);

    // ---- events ------------------------------------------------------------------------
    com::Event<std::int16_t> TabClick;
    com::Event<std::int16_t, std::int32_t, std::int32_t> CatClick;
    com::Event<std::int16_t, std::int32_t, std::int32_t> ButtonClick;
    com::Event<std::int16_t, std::int32_t, std::int32_t> TabButtonClick;

    // ---- life cycle ----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    const com::DispatchTable* dispatch_table() const override;

    // ---- what tests and the layouts look at -----------------------------------------------
    // The text width and height (twips) of a button caption line in the control's font; the
    // button layout measures through it, and tests may put their own in.
    using TextMeasurer = std::function<void(const std::string& text, float& width, float& height)>;
    void set_text_measurer(TextMeasurer m) { measurer_ = std::move(m); }
    float measure_text_width(const std::string& text);
    float measure_text_height(const std::string& text);

    std::int16_t TabCount() const { return TabCount_; }
    std::int16_t CatCount() const { return CatCount_; }
    std::int16_t ButtonCount() const { return ButtonCount_; }
    std::int16_t TabButtonCount() const { return TabButtonCount_; }
    const std::string& ActiveTabId() const { return ActiveTabId_; }
    std::int16_t FocusButton() const { return FocusButton_; }
    bool HasFocus() const { return HasFocus_; }
    bool MouseInside() const { return MouseInside_; }
    bool TabStripFocus() const { return TabStripFocus_; }
    bool ButtonPressed() const { return ButtonPressed_; }
    bool UserMode() const { return UserMode_; }
    bool LayoutDone() const { return LayoutDone_; }

    struct TabRecord {
        std::string TabId, TabCaption;
    };
    struct CatRecord {
        std::string CatId, CatTabId, CatCaption;
        bool CatDialog = false;
    };
    struct ButtonRecord {
        std::int16_t ButtonId = 0, ButtonCatId = 0;
        std::string ButtonCaption, ButtonToolTip;
        com::Ref<com::Object> ButtonPicture;
        bool ButtonDialog = false;
    };
    struct TabButtonRecord {
        std::int16_t TabButtonId = 0;
        std::string TabButtonToolTip;
        com::Ref<com::Object> TabButtonPicture;
    };
    const TabRecord& tab(int slot) const { return tabs_.at(slot); }
    const CatRecord& cat(int slot) const { return cats_.at(slot); }
    const ButtonRecord& button(int slot) const { return buttons_.at(slot); }
    const TabButtonRecord& tab_button(int slot) const { return tab_buttons_.at(slot); }
    std::int16_t button_image_index(int index) const { return ButtonImageIndex_.at(index); }
    std::int16_t tab_button_image_index(int index) const { return TabButtonImageIndex_.at(index); }

    // The constituent element arrays by name ("Tab_left", "ButMouse" ...).
    vb::ControlArray elements(const char* name) { return controls().Array(name); }
    vb::Image& image(const char* name, int i);
    vb::Label& label(const char* name, int i);
    USAlphaImage& icon(const char* name, int i);
    // The highest loaded element of an array; -1 when it has none.
    int top_element(const char* name);

    // The mouse handlers, as the element arrays raise them (public for tests).
    void element_mouse_move(const std::string& array, int index);
    void element_mouse_down(const std::string& array, int index);
    void element_mouse_up(const std::string& array, int index);
    void element_click(const std::string& array, int index);
    // The window's subclass, after the window's own procedure.
    void SubclassProc(win::UINT msg, win::WPARAM w, win::LPARAM l);

    // The resets of the looks (-1: none).
    void ResetTabStates(int Index);
    void ResetCatStates(int Index);
    void ResetButtonStates(int Index);
    void ResetTabButtonStates(int Index);

private:
    void make_elements();
    void load_skin();
    void connect_element_events();
    void ApplyTheme();
    void ApplyCaptionColors();
    void SelectTab(int slot);
    void LayoutTabs(bool show_tabs);
    void LayoutTabButtons();
    void LayoutCats(std::int16_t top);
    std::int16_t LayoutButtons(const std::string& cat_id, std::int16_t left, std::int16_t k);
    void set_caption(vb::Label& l, const std::string& text);
    void load_element(const char* name, int i);
    void unload_element(const char* name, int i);
    void front(const char* name, int i);
    bool visible(const char* name, int i);
    void show(const char* name, int i, bool v);
    // The icon of a button or tab button: its own picture, else the image list's icon n.
    void load_icon(USAlphaImage& target, com::Object* picture, int n);
    void raise_with_position(int which, std::int16_t index, vb::Control& at);
    void draw_tab_focus();
    void notify(const char* key) { PropertyChanged(key); }

    // Content.
    std::array<TabRecord, max_records> tabs_;
    std::array<CatRecord, max_records> cats_;
    std::array<ButtonRecord, max_records> buttons_;
    std::array<TabButtonRecord, max_records> tab_buttons_;
    std::array<std::int16_t, max_records> ButtonImageIndex_{};
    std::array<std::int16_t, max_records> TabButtonImageIndex_{};
    std::array<bool, max_records> ButtonEnabledState_{};
    std::int16_t TabCount_ = 0, CatCount_ = 0, ButtonCount_ = 0, TabButtonCount_ = 0;
    std::string ActiveTabId_;

    // State.
    bool UserMode_ = false;
    bool MouseInside_ = false;
    bool ButtonPressed_ = false;
    bool TabButtonPressed_ = false;
    bool LayoutDone_ = false;
    bool HasFocus_ = false;
    bool Subclassed_ = false;
    std::int16_t FocusButton_ = 0;
    bool TabStripFocus_ = false;
    bool in_resize_ = false;

    // Properties.
    bool ButtonHandPointer_ = false;
    bool TabButtonHandPointer_ = false;
    bool ShowButtonFocus_ = false;
    bool ShowTabs_ = false;
    bool ButtonCenter_ = false;
    std::int32_t Theme_ = 0;
    std::uint32_t ForeColorCat_ = 0, ForeColorButton_ = 0, ForeColorTabNormal_ = 0, ForeColorTabSelected_ = 0;
    std::uint32_t TabCaptionColor_ = 0, TabCaptionColorActive_ = 0;
    com::Ref<com::Object> ImageList_;
    std::string ImageListKey_;

    // The skin: 17 pictures a theme, the six button pieces of each theme, the fixed ones.
    std::array<com::Ref<com::Picture>, 51> imgThemeA_;
    std::array<std::array<com::Ref<com::Picture>, 3>, 6> button_theme_;
    com::Ref<com::Picture> hand_cursor_;

    TextMeasurer measurer_;
    vb::Label* measure_label_ = nullptr;
    com::Ref<cSelfSub> subclass_;
    std::vector<com::ScopedConnection> links_;
};

}  // namespace pelisk
