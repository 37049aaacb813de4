#pragma once
// ppgToolbar ("Toolbar buttons"): the run-time buttons of a USToolBar, one at a time. The
// scroll bar steps through the buttons; Insert, Remove, Move Left and Move Right change the
// toolbar at once; the fields of the shown button reach it when the page is applied, and also
// before the page shows another button, inserts one, moves the shown one or turns to another
// toolbar. The page keeps no copy of the button list: the fields hold the shown button only.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/com/event.h"
#include "platform/com/font.h"
#include "platform/vb/property_page.h"

namespace pelisk {

class USToolBar;

class ppgToolbar : public vb::PropertyPage {
public:
    ppgToolbar();
    void Form_Load() override;
    void PropertyPage_Initialize() override;
    void PropertyPage_SelectionChanged() override;
    void PropertyPage_ApplyChanges() override;

    // The page's handlers, as the controls raise them.
    void ShowButton();
    void ButtonAction_Click(int Index);
    void ButtonBrowse_Click(int Index);
    void ButtonClear_Click();
    void cmdBrowse_Click();
    void cmdBrowseFont_Click();
    void cboType_Click();
    void cboStyle_Click();
    void txtField_KeyPress(int Index, std::int16_t& KeyAscii);

    void ClearFields();
    void EnableFields(bool enabled);
    void EnableTagged(const std::string& tag, bool enabled);
    void CenterPreview();
    std::int16_t IconSizeToListIndex(std::int16_t size) const;

    USToolBar* EditedToolBar() const { return edited_.get(); }
    std::int16_t ShownIndex() const { return shown_index_; }
    const com::Ref<com::Font>& ShownFont() const { return shown_font_; }

private:
    // The fields of the shown button, as the table in the page's source lists them.
    enum class Field { Type, Key, Caption, ToolTip, Font, IconSize, Alignment, State, UseMask, MaskColour, Icon, Value, Style };
    static constexpr int field_count = 13;
    struct ButtonField {
        void (*load)(ppgToolbar&, USToolBar&, std::int16_t);
        void (*apply)(ppgToolbar&, USToolBar&, std::int16_t);
    };
    static const std::array<ButtonField, field_count>& button_fields();
    static const Field load_order[field_count];
    static const Field apply_order[field_count];
    // ApplyChanges' writes (without the designer's cycle): the fields to button ShownIndex,
    // then the toolbar's Refresh.
    void apply_fields();
    // The fields applied on the page's own initiative (before another button shows): the
    // designer hears that the form changed.
    void apply_pending();
    com::Ref<USToolBar> edited_;
    std::int16_t shown_index_ = 0;
    com::Ref<com::Font> shown_font_;
    std::vector<com::ScopedConnection> handlers_;
};

}  // namespace pelisk
