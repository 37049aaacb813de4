/*
 * Shows the Caption of the first selected control in one text box and writes the text back on
 * apply, both through late-bound access by member name. Form_Load ties the box's Change event to
 * the page's changed flag, and change_ holds that connection as a member of the page.
 */
#include "pelisk2012/propertypages/ppgLabel.h"

#include "platform/com/dispatch.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

constexpr const char* layout = R"(PeliskForm 1
Begin Form ppgLabel
    Caption = "Caption"
    ClientWidth = 11205
    ClientHeight = 4260
    BorderStyle = 0
    Begin TextBox txtCaption
        Left = 180
        Top = 180
        Width = 10845
        Height = 3915
        MultiLine = True
        ScrollBars = 2
        Font = Font(Name="Verdana", Size=8.25)
        TabIndex = 0
    End
End
)";

// The cast is to a reference, so a control of another type under this name throws std::bad_cast.
vb::TextBox& caption_box(vb::PropertyPage& p) { return dynamic_cast<vb::TextBox&>(p.controls().Item("txtCaption")); }

}  // namespace

ppgLabel::ppgLabel() { form_text("ppgLabel", layout); }

void ppgLabel::Form_Load() {
    // No loading guard: filling the box from the control counts as an edit, as typing does.
    change_ = caption_box(*this).Change.connect([this] { Changed(true); });
}

void ppgLabel::PropertyPage_SelectionChanged() {
    caption_box(*this).Text(com::call(SelectedControls(0), "Caption").to_string());
}

void ppgLabel::PropertyPage_ApplyChanges() {
    com::let_property(SelectedControls(0), "Caption", vb::Variant(caption_box(*this).Text()));
}

}  // namespace pelisk
