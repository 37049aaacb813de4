/*
 * Shows the buttons of a USToolBar one at a time on a property page and writes the edits back.
 * PropertyPage_SelectionChanged binds the selected toolbar to edited_; the scroll bar's value then
 * picks the button that ShowButton loads through a table of fields, and apply_fields walks the
 * same table the other way. shown_index_ records which button the controls describe, and the
 * Changed flag tells whether they hold edits. Edits go to the shown button before scrolling,
 * selecting another toolbar, inserting or moving. Loading a list runs its Click handler, so
 * ShowButton clears the flag last.
 */
#include "pelisk2012/propertypages/ppgToolbar.h"

#include <algorithm>
#include <array>
#include <string>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/propertypages/page_icons.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/system/sound.h"
#include "platform/user/user.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/frame.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"
#include "platform/vb/runtime.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// Tag "E" marks the controls that EnableTagged switches off when the toolbar has no buttons.
// ButtonAction(0) carries no tag, so a first button can still be inserted into an empty toolbar.
// chkCheck carries none either: EnableFields and cboStyle_Click decide whether it can be used.
// hsbIDX starts at 1, so its value is a one-based button position.
constexpr const char* layout = R"(PeliskForm 1
Begin Form ppgToolbar
    Caption = "Toolbar buttons"
    ClientWidth = 6315
    ClientHeight = 4155
    BorderStyle = 0
    Font = Font(Name="Verdana", Size=8.25)
    Begin Frame Frame3
        Caption = "Button creation:"
        Left = 0
        Top = 0
        Width = 6315
        Height = 735
        Font = Font(Name="Verdana", Size=8.25)
        Begin Label lblHdr(0)
            Caption = "Index:"
            Alignment = 1
            Left = 270
            Top = 330
            Width = 1065
            Height = 195
            Font = Font(Name="Verdana", Size=8.25)
        End
        Begin TextBox txtField(0)
            Locked = True
            Tag = "E"
            Left = 1440
            Top = 285
            Width = 800
            Height = 285
            TabIndex = 0
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin HScrollBar hsbIDX
            Min = 1
            Max = 1
            Value = 1
            Tag = "E"
            Left = 2205
            Top = 285
            Width = 465
            Height = 285
            TabIndex = 1
        End
        Begin CommandButton ButtonAction(0)
            Caption = "&Insert"
            Style = 1
            ToolTipText = "Add Button"
            Left = 2790
            Top = 285
            Width = 1050
            Height = 285
            TabIndex = 2
            Font = Font(Name="Verdana", Size=8.25)
        End
        Begin CommandButton ButtonAction(1)
            Caption = ""
            Style = 1
            Tag = "E"
            ToolTipText = "Remove Button"
            Left = 3840
            Top = 285
            Width = 375
            Height = 285
            TabIndex = 3
        End
        Begin CommandButton ButtonAction(2)
            Caption = ""
            Style = 1
            Tag = "E"
            ToolTipText = "Move Button Left"
            Left = 4200
            Top = 285
            Width = 375
            Height = 285
            TabIndex = 4
        End
        Begin CommandButton ButtonAction(3)
            Caption = ""
            Style = 1
            Tag = "E"
            ToolTipText = "Move Button Right"
            Left = 4560
            Top = 285
            Width = 375
            Height = 285
            TabIndex = 5
        End
    End
    Begin Frame Frame1
        Caption = "Button properties:"
        Left = 0
        Top = 840
        Width = 6315
        Height = 3315
        Font = Font(Name="Verdana", Size=8.25)
@LABELS@        Begin ComboBox cboType
            Style = 2
            Tag = "E"
            Left = 1440
            Top = 330
            Width = 1320
            Height = 315
            TabIndex = 6
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin TextBox txtField(1)
            Tag = "E"
            Left = 1440
            Top = 660
            Width = 1320
            Height = 285
            TabIndex = 7
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin TextBox txtField(2)
            Tag = "E"
            Left = 1440
            Top = 960
            Width = 1320
            Height = 285
            TabIndex = 8
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin TextBox txtField(3)
            Tag = "E"
            Left = 1440
            Top = 1260
            Width = 1890
            Height = 285
            TabIndex = 9
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin ComboBox CboIconSize
            Style = 2
            Tag = "E"
            Left = 1440
            Top = 1560
            Width = 810
            Height = 315
            TabIndex = 10
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin ComboBox CboButtonAlign
            Style = 2
            Tag = "E"
            ToolTipText = "Button and icon aligment"
            Left = 1440
            Top = 1890
            Width = 1860
            Height = 315
            TabIndex = 11
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin ComboBox CboState
            Style = 2
            Tag = "E"
            ToolTipText = "Button state"
            Left = 1440
            Top = 2220
            Width = 1320
            Height = 315
            TabIndex = 12
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin TextBox txtField(4)
            Locked = True
            Tag = "E"
            Left = 1440
            Top = 2550
            Width = 1860
            Height = 285
            TabIndex = 13
            Font = Font(Name="MS Sans Serif", Size=8.25)
        End
        Begin CommandButton cmdBrowseFont
            Caption = "..."
            Tag = "E"
            Left = 3300
            Top = 2550
            Width = 285
            Height = 285
            TabIndex = 14
            Font = Font(Name="Arial Black", Size=8.25, Weight=900)
        End
        Begin Frame Frame4
            Caption = "Style:"
            Left = 3705
            Top = 330
            Width = 2415
            Height = 735
            Font = Font(Name="Verdana", Size=8.25)
            Begin ComboBox cboStyle
                Style = 2
                Tag = "E"
                Left = 600
                Top = 0
                Width = 1710
                Height = 315
                TabIndex = 15
                Font = Font(Name="MS Sans Serif", Size=8.25)
            End
            Begin CheckBox chkCheck
                Caption = "Checked"
                Left = 660
                Top = 360
                Width = 1125
                Height = 225
                TabIndex = 16
                Font = Font(Name="MS Sans Serif", Size=8.25)
            End
        End
        Begin Frame Frame5
            Caption = ""
            Tag = "E"
            Left = 3705
            Top = 1100
            Width = 1920
            Height = 870
            Font = Font(Name="MS Sans Serif", Size=8.25)
            Begin CheckBox chkUseMask
                Caption = "&UseMaskColor"
                Tag = "E"
                Left = 180
                Top = 0
                Width = 1365
                Height = 285
                TabIndex = 17
                Font = Font(Name="MS Sans Serif", Size=8.25)
            End
            Begin Label lblHdr(8)
                Caption = "C&olour:"
                Tag = "E"
                Left = 315
                Top = 405
                Width = 495
                Height = 195
                Font = Font(Name="MS Sans Serif", Size=8.25)
            End
            Begin Shape shpCol
                Shape = 0
                FillStyle = 0
                FillColor = &HFF00FF
                Left = 945
                Top = 360
                Width = 555
                Height = 285
            End
            Begin CommandButton cmdBrowse
                Caption = "..."
                Tag = "E"
                Left = 1500
                Top = 360
                Width = 285
                Height = 285
                TabIndex = 18
                Font = Font(Name="Arial Black", Size=8.25, Weight=900)
            End
        End
        Begin Frame Frame2
            Caption = "&Picture:"
            Tag = "E"
            Left = 3705
            Top = 2010
            Width = 1830
            Height = 1050
            Font = Font(Name="MS Sans Serif", Size=8.25)
            Begin PictureBox picImg
                AutoRedraw = True
                BorderStyle = 0
                Left = 270
                Top = 360
                Width = 480
                Height = 480
                TabIndex = 19
            End
            Begin CommandButton ButtonBrowse(0)
                Caption = ""
                Style = 1
                Tag = "E"
                ToolTipText = "Browse Picture"
                Left = 945
                Top = 435
                Width = 375
                Height = 375
                TabIndex = 20
            End
            Begin CommandButton ButtonClear
                Caption = ""
                Style = 1
                Tag = "E"
                ToolTipText = "Clear Picture"
                Left = 1320
                Top = 435
                Width = 375
                Height = 375
                TabIndex = 21
            End
        End
    End
End
)";

// lblHdr(1) to lblHdr(7) and lblHdr(9): the right-aligned labels of Frame1.
std::string layout_text() {
    // The three arrays run in parallel: entry i gives the caption, control index and top of one
    // label. For i = 7 that is lblHdr(9), "Font:", at 2550, level with txtField(4). Another label
    // needs an entry in each array and a higher loop bound.
    static const char* captions[] = {"Type:", "Key:", "Caption:", "ToolTipText:", "Icon size:", "Alignment:", "State:",
                                     "Font:"};
    // 0 and 8 are left out because the layout text declares lblHdr(0) in Frame3 and lblHdr(8) in
    // Frame5 itself.
    static const int indexes[] = {1, 2, 3, 4, 5, 6, 7, 9};
    static const int tops[] = {390, 660, 960, 1260, 1560, 1890, 2220, 2550};
    std::string labels;
    for (int i = 0; i < 8; ++i)
        labels += "        Begin Label lblHdr(" + std::to_string(indexes[i]) + ")\n            Caption = \"" +
                  captions[i] +
                  "\"\n            Alignment = 1\n            Tag = \"E\"\n            Left = 270\n            Top = " +
                  std::to_string(tops[i]) +
                  "\n            Width = 1065\n            Height = 195\n"
                  "            Font = Font(Name=\"Verdana\", Size=8.25)\n        End\n";
    std::string s = layout;
    // 8 is the length of the marker. Each generated block ends with a newline, so the cboType line
    // that follows the marker keeps its own indentation. Without the marker in the layout, find
    // would return npos and replace would throw std::out_of_range.
    s.replace(s.find("@LABELS@"), 8, labels);
    return s;
}

// The pointer shows the hourglass while the fields load.
struct Hourglass {
    Hourglass() { step([] { vb::Screen().MousePointer = vb::vbHourglass; }); }
    // The destructor runs on each way out of the scope, so ShowButton's early return also gives
    // the pointer back. It sets the default pointer, not the one found at construction, so with
    // nested objects the inner one already ends the hourglass.
    ~Hourglass() { step([] { vb::Screen().MousePointer = vb::vbDefault; }); }
};

}  // namespace

// ---- the page's controls ------------------------------------------------------------------

namespace {

// Index 0 is the button's position, 1 the key, 2 the caption, 3 the tooltip and 4 the font name.
// The reference cast throws std::bad_cast when the control is of another class, so the names and
// classes used here must match the layout.
vb::TextBox& field(const vb::PropertyPage& p, int i) {
    return dynamic_cast<vb::TextBox&>(p.controls().Item("txtField", i));
}
vb::ComboBox& list(const vb::PropertyPage& p, const char* n) { return dynamic_cast<vb::ComboBox&>(p.controls().Item(n)); }
vb::CheckBox& check_box(const vb::PropertyPage& p, const char* n) { return dynamic_cast<vb::CheckBox&>(p.controls().Item(n)); }
vb::HScrollBar& scroll(const vb::PropertyPage& p) { return dynamic_cast<vb::HScrollBar&>(p.controls().Item("hsbIDX")); }
// Index 0 inserts, 1 removes, 2 moves left and 3 moves right, as ButtonAction_Click switches on
// them.
vb::CommandButton& action(const vb::PropertyPage& p, int i) {
    return dynamic_cast<vb::CommandButton&>(p.controls().Item("ButtonAction", i));
}
vb::PictureBox& preview(const vb::PropertyPage& p) { return dynamic_cast<vb::PictureBox&>(p.controls().Item("picImg")); }
vb::Shape& swatch(const vb::PropertyPage& p) { return dynamic_cast<vb::Shape&>(p.controls().Item("shpCol")); }

}  // namespace

ppgToolbar::ppgToolbar() {
    // A function-local static is built on first use, so the text is put together once and shared
    // by later pages.
    static const std::string text = layout_text();
    form_text("ppgToolbar", text);
}

// The lists are filled before the handlers are connected, so filling them cannot mark the page as
// changed. The order of the entries matters: the field table casts a list index straight to the
// toolbar's value, and cboType_Click takes index 1 as the separator. Reordering or inserting
// entries would change what is written to the buttons.
void ppgToolbar::Form_Load() {
    auto fill = [&](const char* name, std::initializer_list<const char*> items) {
        for (const char* i : items) list(*this, name).AddItem(i);
    };
    fill("cboType", {"Button", "Separator"});
    fill("CboButtonAlign", {"IconLeftTextRight", "IconRightTextLeft", "IconTopTextBottom", "IconBottomTextTop"});
    fill("CboState", {"Normal", "Over", "Pressed", "OverDown", "Selected", "Disabled"});
    fill("cboStyle", {"Normal button", "Check button", "Dropdown button"});
    for (int size : {16, 24, 32, 48}) {
        vb::ComboBox& sizes = list(*this, "CboIconSize");
        sizes.AddItem(std::to_string(size));
        // ItemData keeps the size as a number beside its text, so entry 2 reads "32" and carries
        // 32. IconSizeToListIndex searches these numbers and the apply step reads them back;
        // NewIndex is the entry just added.
        sizes.ItemData(sizes.NewIndex(), size);
    }
    set_button_icon(action(*this, 1), "CROSS");
    set_button_icon(action(*this, 2), "LEFT");
    set_button_icon(action(*this, 3), "RIGHT");
    set_button_icon(dynamic_cast<vb::CommandButton&>(controls().Item("ButtonBrowse", 0)), "FOLDER");
    set_button_icon(dynamic_cast<vb::CommandButton&>(controls().Item("ButtonClear")), "CROSS");

    auto changed = [this] { Changed(true); };
    vb::HScrollBar& bar = scroll(*this);
    handlers_.emplace_back(bar.Change.connect([this] { ShowButton(); }));
    // Scroll fires while the thumb is dragged and Change when the value has settled, so the fields
    // follow the drag. A second event for the same position finds shown_index_ equal to it and
    // applies nothing.
    handlers_.emplace_back(bar.Scroll.connect([this] { ShowButton(); }));
    controls().Array("ButtonAction").on(&vb::CommandButton::Click, [this](int i) { ButtonAction_Click(i); });
    controls().Array("ButtonBrowse").on(&vb::CommandButton::Click, [this](int i) { ButtonBrowse_Click(i); });
    auto button = [&](const char* n) -> vb::CommandButton& { return dynamic_cast<vb::CommandButton&>(controls().Item(n)); };
    handlers_.emplace_back(button("ButtonClear").Click.connect([this] { ButtonClear_Click(); }));
    handlers_.emplace_back(button("cmdBrowse").Click.connect([this] { cmdBrowse_Click(); }));
    handlers_.emplace_back(button("cmdBrowseFont").Click.connect([this] { cmdBrowseFont_Click(); }));
    handlers_.emplace_back(list(*this, "cboType").Click.connect([this] { cboType_Click(); }));
    handlers_.emplace_back(list(*this, "cboStyle").Click.connect([this] { cboStyle_Click(); }));
    for (const char* n : {"CboIconSize", "CboButtonAlign", "CboState"})
        handlers_.emplace_back(list(*this, n).Click.connect(changed));
    for (const char* n : {"chkCheck", "chkUseMask"}) handlers_.emplace_back(check_box(*this, n).Click.connect(changed));
    vb::ControlArray fields = controls().Array("txtField");
    fields.on(&vb::TextBox::Change, [this](int i) {
        // Field 0 holds the position that ShowButton writes, so a change there is not an edit of
        // the button.
        if (i != 0) Changed(true);
    });
    fields.on(&vb::TextBox::GotFocus, [this](int i) {
        vb::TextBox& f = field(*this, i);
        // Setting SelStart drops the present selection, so it has to come before SelLength. The
        // whole text ends up selected, and typing replaces it.
        f.SelStart(0);
        f.SelLength(static_cast<std::int32_t>(vb::Len(f.Text())));
    });
    fields.on(&vb::TextBox::KeyPress, [this](int i, std::int16_t& k) { txtField_KeyPress(i, k); });
}

// Index 2 is "IconTopTextBottom" in the one list and 32 in the other, the same choices ClearFields
// falls back to. Both lists must already have their entries.
void ppgToolbar::PropertyPage_Initialize() {
    step([&] { list(*this, "CboButtonAlign").ListIndex(2); });
    step([&] { list(*this, "CboIconSize").ListIndex(2); });
}

// ---- the fields of a button -----------------------------------------------------------------

namespace {

// A list left without a selection (a separator's cleared fields) gives its first entry: the
// toolbar only ever holds states and styles it can draw.
int chosen(const vb::PropertyPage& p, const char* n) { return std::max(list(p, n).ListIndex(), 0); }

}  // namespace

// Each field of the shown button: how the page shows it and how it goes back to the toolbar.
const std::array<ppgToolbar::ButtonField, ppgToolbar::field_count>& ppgToolbar::button_fields() {
    using B = USToolBar;
    // ShowButton and apply_fields index this table with the numeric value of a Field, so the
    // entries must stand in the order of the enumerators. The lambdas capture nothing and get the
    // page, toolbar and position as arguments, which lets one static table serve every page
    // object.
    static const std::array<ButtonField, field_count> fields{{
        {[](ppgToolbar& p, B& tb, std::int16_t i) { list(p, "cboType").ListIndex(static_cast<int>(tb.ButtonType(i))); },
         [](ppgToolbar& p, B& tb, std::int16_t i) {
             tb.ButtonType(i, static_cast<ENUM_BUTTON_TYPE>(chosen(p, "cboType")));
         }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { field(p, 1).Text(tb.ButtonKey(i)); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonKey(i, field(p, 1).Text()); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { field(p, 2).Text(tb.ButtonCaption(i)); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonCaption(i, field(p, 2).Text()); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { field(p, 3).Text(tb.ButtonToolTipText(i)); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonToolTipText(i, field(p, 3).Text()); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) {
             step([&] {
                 com::Ref<com::Font> f = tb.ButtonFont(i);
                 // A button without a font shows an empty name.
                 field(p, 4).Text(f ? f->Name() : std::string());
             });
             // The font object itself is kept, since the name in the text box could not bring back
             // its size or weight. Applying uses this object and never reads the text box.
             step([&] { p.shown_font_ = tb.ButtonFont(i); });
         },
         [](ppgToolbar& p, B& tb, std::int16_t i) {
             // With no font loaded, the button keeps the one it has.
             if (p.shown_font_) tb.ButtonFont(i, p.shown_font_);
         }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) {
             list(p, "CboIconSize").ListIndex(p.IconSizeToListIndex(tb.ButtonIconSize(i)));
         },
         [](ppgToolbar& p, B& tb, std::int16_t i) {
             vb::ComboBox& sizes = list(p, "CboIconSize");
             // This reads the stored number and not the list index, so it needs a selected entry.
             // Loading provides one, as IconSizeToListIndex falls back to 0, and ClearFields
             // selects entry 2, which gives 32.
             tb.ButtonIconSize(i, static_cast<std::int16_t>(sizes.ItemData(sizes.ListIndex())));
         }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) {
             list(p, "CboButtonAlign").ListIndex(static_cast<int>(tb.ButtonAlignment(i)));
         },
         [](ppgToolbar& p, B& tb, std::int16_t i) {
             tb.ButtonAlignment(i, static_cast<ENUM_ICON_ALIGNMENT>(chosen(p, "CboButtonAlign")));
         }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { list(p, "CboState").ListIndex(tb.ButtonState(i)); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonState(i, static_cast<std::int16_t>(chosen(p, "CboState"))); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { check_box(p, "chkUseMask").Value(tb.ButtonUseMaskColor(i) ? 1 : 0); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonUseMaskColor(i, check_box(p, "chkUseMask").Value() == 1); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { swatch(p).FillColor(tb.ButtonMaskColor(i)); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonMaskColor(i, swatch(p).FillColor()); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) {
             step([&] { preview(p).Picture(tb.ButtonIcon(i)); });
             p.CenterPreview();
         },
         [](ppgToolbar& p, B& tb, std::int16_t i) {
             com::Ref<com::Picture> pic = preview(p).Picture();
             // A picture object whose handle is 0 counts as no picture, so the button gets an
             // empty reference, just as after ButtonClear_Click.
             tb.ButtonIcon(i, pic && pic->Handle() != 0 ? pic : com::Ref<com::Picture>());
         }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { check_box(p, "chkCheck").Value(tb.ButtonValue(i) ? 1 : 0); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonValue(i, check_box(p, "chkCheck").Value() == 1); }},
        {[](ppgToolbar& p, B& tb, std::int16_t i) { list(p, "cboStyle").ListIndex(static_cast<int>(tb.ButtonStyle(i))); },
         [](ppgToolbar& p, B& tb, std::int16_t i) { tb.ButtonStyle(i, static_cast<ButtonStyle>(chosen(p, "cboStyle"))); }},
    }};
    return fields;
}

// Loading shows the font beside the texts and the checked value before the style (whose rule
// may clear it); applying hands the font over after the mask and the value after the style.
const ppgToolbar::Field ppgToolbar::load_order[field_count] = {
    Field::Type, Field::Key, Field::Caption, Field::ToolTip, Field::Font, Field::IconSize, Field::Alignment, Field::State, Field::UseMask, Field::MaskColour,
    Field::Icon, Field::Value, Field::Style};
// Both lists name the same thirteen fields, each once; a field left out of one would not be shown,
// or not be written back. Type comes first in loading because a separator's Click handler clears
// the other fields, and the later steps then fill in what the toolbar holds.
const ppgToolbar::Field ppgToolbar::apply_order[field_count] = {
    Field::Type, Field::Key, Field::Caption, Field::ToolTip, Field::IconSize, Field::Alignment, Field::State, Field::UseMask, Field::MaskColour, Field::Font,
    Field::Icon, Field::Style, Field::Value};

// ---- binding and showing ------------------------------------------------------------------

void ppgToolbar::PropertyPage_SelectionChanged() {
    // The pointer stays null unless the lookup sets it, and dynamic_cast turns a null pointer, or
    // a control of another class, into null. In either case the page goes on describing the
    // toolbar it already had.
    vb::Control* selected = nullptr;
    step([&] { selected = &SelectedControls(0); });
    auto* toolbar = dynamic_cast<USToolBar*>(selected);
    if (!toolbar) return;
    if (edited_) {
        std::int32_t hwnd = 0;
        step([&] { hwnd = com::call(*selected, "hWnd").to_int32(); });
        // The same window handle means the same toolbar: the fields and any edits not yet applied
        // stay as they are instead of being loaded again.
        if (hwnd == edited_->hWnd()) return;
        // What was typed for the toolbar shown until now goes to it, not to the next one.
        if (Changed()) apply_pending();
    }
    edited_ = com::Ref<USToolBar>(toolbar);
    // No button of the new toolbar is on show yet. Resetting this before the scroll bar is touched
    // matters, because ShowButton may still find Changed() set from the previous toolbar;
    // apply_pending refuses index 0, so those fields cannot reach the new one.
    shown_index_ = 0;
    if (edited_->ButtonCount() != 0) {
        step([&] { scroll(*this).Max(edited_->ButtonCount()); });
        // Called directly, because a scroll bar that already stands at the wanted position has no
        // change to report.
        ShowButton();
    } else {
        EnableTagged("E", false);
    }
    // Binding a toolbar is not an edit, so whatever the handlers flagged on the way is dropped.
    Changed(false);
}

// Gives the list entry whose ItemData equals the size: 24 gives 1 and 48 gives 3. A size that is
// not listed, such as 20, gives 0, so the page shows 16 for it.
std::int16_t ppgToolbar::IconSizeToListIndex(std::int16_t size) const {
    const vb::ComboBox& sizes = list(*this, "CboIconSize");
    for (int i = 0; i < sizes.ListCount(); ++i)
        if (sizes.ItemData(i) == size) return static_cast<std::int16_t>(i);
    return 0;
}

// Runs from both scroll bar events and directly after binding, inserting and deleting. Order
// matters throughout: old edits are written while shown_index_ still names their button, then the
// index moves, then the fields are loaded.
void ppgToolbar::ShowButton() {
    if (!edited_) return;
    Hourglass hourglass;
    const auto position = static_cast<std::int16_t>(scroll(*this).Value());
    // Edits are written only when the position really moves on. If it is the same, the fields are
    // simply loaded again and anything typed is lost, so a caller that wants to keep it has to
    // apply first, as the insert action does.
    if (Changed() && position != shown_index_) apply_pending();
    shown_index_ = position;
    step([&] { field(*this, 0).Text(std::to_string(position)); });
    USToolBar& tb = *edited_;
    // The scroll bar's minimum is 1, so with an empty toolbar position 1 is already beyond the
    // count of 0 and nothing is loaded.
    if (position > tb.ButtonCount()) return;
    // Everything tagged is switched on first, and the steps below then narrow it down: the move
    // buttons at the two ends, and a separator's fields when the type loads. The other way round,
    // this call would undo them. With a single button, position 1 is both ends and neither move is
    // offered.
    EnableTagged("E", true);
    step([&] { action(*this, 2).Enabled(position != 1); });
    step([&] { action(*this, 3).Enabled(position != tb.ButtonCount()); });
    // The lists' Click handlers run as they load: the type and style rules take effect.
    for (Field f : load_order) step([&] { button_fields()[static_cast<std::size_t>(f)].load(*this, tb, position); });
    // The Click and Change handlers have set the flag while the fields were loading. Callers that
    // did alter the toolbar set it again after this method returns.
    Changed(false);
}

void ppgToolbar::CenterPreview() {
    step([&] {
        vb::PictureBox& pic = preview(*this);
        const float browse_left = controls().Item("ButtonBrowse", 0).Left();
        const float frame_height = controls().Item("Frame2").Height();
        // Centres the preview between the frame's left edge and the browse button, and vertically
        // in the frame with an extra 75 units down. With the sizes in the layout that is (945 -
        // 480) / 2 = 232.5 from the left and (1050 - 480 + 150) / 2 = 360 from the top.
        pic.Move((browse_left - pic.Width()) / 2, (frame_height - pic.Height() + 150) / 2);
    });
}

// ---- enabling -----------------------------------------------------------------------------

void ppgToolbar::ClearFields() {
    // Starts at 1 to leave the position in field 0 alone. shown_font_ and the mask controls are
    // not reset either.
    for (int i = 1; i <= 4; ++i) step([&] { field(*this, i).Text(""); });
    step([&] { list(*this, "CboIconSize").ListIndex(2); });
    step([&] { list(*this, "CboButtonAlign").ListIndex(2); });
    // -1 means no selection; chosen() turns it into 0 when the fields are applied, so the state
    // written is "Normal".
    step([&] { list(*this, "CboState").ListIndex(-1); });
    step([&] { preview(*this).Picture(nullptr); });
    step([&] { list(*this, "cboStyle").ListIndex(-1); });
    step([&] { check_box(*this, "chkCheck").Value(0); });
}

void ppgToolbar::EnableFields(bool enabled) {
    // The range takes in lblHdr(8), the colour label inside Frame5.
    for (int i = 3; i <= 9; ++i) step([&] { controls().Item("lblHdr", i).Enabled(enabled); });
    for (int i = 1; i <= 4; ++i) step([&] { field(*this, i).Enabled(enabled); });
    // cboType is not in this list, so a separator can be turned back into a button. Unlike
    // EnableTagged, this also reaches chkCheck and Frame4, which carry no tag.
    for (const char* n : {"CboIconSize", "CboButtonAlign", "CboState", "cboStyle", "chkCheck", "Frame4", "Frame5",
                          "Frame2", "chkUseMask", "ButtonClear", "cmdBrowse"})
        step([&] { controls().Item(n).Enabled(enabled); });
    step([&] { controls().Item("ButtonBrowse", 0).Enabled(enabled); });
}

// Walks all the page's controls, so a new control joins in just by having the tag in the layout.
void ppgToolbar::EnableTagged(const std::string& tag, bool enabled) {
    for (const auto& c : controls().items())
        if (c->Tag == tag) step([&] { c->Enabled(enabled); });
}

// Runs on a user's choice and also while ShowButton loads the type. In the second case the flag
// set here is cleared again at the end of loading.
void ppgToolbar::cboType_Click() {
    Changed(true);
    if (list(*this, "cboType").ListIndex() == 1) {
        ClearFields();
        EnableFields(false);
    } else {
        EnableFields(true);
    }
}

void ppgToolbar::cboStyle_Click() {
    Changed(true);
    const int style = list(*this, "cboStyle").ListIndex();
    vb::CheckBox& check = check_box(*this, "chkCheck");
    // A normal button has no checked state, so the box is emptied as well as disabled. This is why
    // the style loads last: the type's handler may have just enabled the box. An index of -1, left
    // by ClearFields, matches neither branch and leaves the box as it is.
    if (style == 0) {
        check.Enabled(false);
        check.Value(0);
    } else if (style > 0) {
        check.Enabled(true);
    }
}

void ppgToolbar::txtField_KeyPress(int Index, std::int16_t& KeyAscii) {
    if (Index != 4) return;
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == win::VK_BACK) return;
    win::MessageBeep(0);
    // KeyAscii is passed by reference, and setting it to 0 cancels the keystroke. In field 4 a
    // letter is thus dropped with a beep, while digits and backspace pass.
    KeyAscii = 0;
}

// ---- applying -----------------------------------------------------------------------------

void ppgToolbar::PropertyPage_ApplyChanges() { apply_fields(); }

void ppgToolbar::apply_pending() {
    // Only a button on show has fields to give (a fresh page has shown none yet).
    if (!edited_ || shown_index_ < 1 || shown_index_ > edited_->ButtonCount()) return;
    // The Changed flag is not cleared here. PropertyPage_SelectionChanged and ShowButton do that
    // once the new fields are in place.
    apply_fields();
    ImmediateChange();
}

void ppgToolbar::apply_fields() {
    if (!edited_) return;
    USToolBar& tb = *edited_;
    // Uses the button the fields were loaded from and not the scroll bar's value: when ShowButton
    // gets here through apply_pending, the bar already stands at the next position.
    const std::int16_t i = shown_index_;
    if (i >= 1 && i <= tb.ButtonCount()) {
        for (Field f : apply_order) step([&] { button_fields()[static_cast<std::size_t>(f)].apply(*this, tb, i); });
    }
    // Refreshes the toolbar even when no button was in range.
    step([&] { tb.Refresh(); });
}

// ---- the buttons --------------------------------------------------------------------------

void ppgToolbar::ButtonAction_Click(int Index) {
    if (!edited_) return;
    USToolBar& tb = *edited_;
    vb::HScrollBar& bar = scroll(*this);
    switch (Index) {
    case 0: {
        // The shown button's edits are kept before the fields are loaded again.
        if (Changed()) apply_pending();
        AddButtonArgs a;  // a plain button: no caption, key or icon, 16 pixels, magenta mask
        const std::int16_t n = tb.AddButton(a);
        // Only the maximum grows. The value is not set, so ShowButton loads whatever button stands
        // at the present position.
        if (n != 0) step([&] { bar.Max(n); });
        ShowButton();
        Changed(true);
        ImmediateChange();
        return;
    }
    case 1: {
        // The fields are not applied first, since they describe the button being removed.
        const std::int16_t r = tb.DeleteButton(static_cast<std::int16_t>(bar.Value()));
        ImmediateChange();
        step([&] { bar.Max(r); });
        if (tb.ButtonCount() == 0) {
            EnableTagged("E", false);
            return;
        }
        // When the last of three buttons goes and r is 2, the value steps back from 3 to 2. The
        // Change handler then finds shown_index_ at 3, above the new count, so apply_pending
        // refuses to put the removed button's fields on its neighbour.
        if (bar.Value() >= r) step([&] { bar.Value(r); });
        // Needed even if the value stays put: after removing button 1 of 3, position 1 holds a
        // different button and the bar reports no change.
        ShowButton();
        Changed(true);
        return;
    }
    case 2:
    case 3: {
        const std::int32_t position = bar.Value();
        if (Index == 2 ? position <= 1 : position >= tb.ButtonCount()) return;
        // Edits are written before the move, while shown_index_ still points to the button they
        // belong to.
        apply_fields();
        ENUM_MOVE direction = Index == 2 ? ENUM_MOVE::ToLeft : ENUM_MOVE::ToRight;
        const std::int16_t r = tb.MoveButton(static_cast<std::int16_t>(position), direction);
        ImmediateChange();
        if (r != 0) {
            // Must come before the bar moves. Take button 2 moved right, with r = 3: setting the
            // bar runs ShowButton, and with shown_index_ still at 2 and Changed() set, it would
            // write the moved button's fields onto the neighbour now standing at 2.
            shown_index_ = r;
            step([&] { bar.Value(r); });
        }
        Changed(true);
        return;
    }
    default:
        return;
    }
}

void ppgToolbar::ButtonBrowse_Click(int) {
    // The filter is a description and a pattern, each closed by a NUL. The NULs are added as
    // single characters, because one inside a plain string literal would end the text there when
    // it is converted to std::string.
    if (!edited_) return;
    const std::string path = edited_->ShowOpen(std::string("Supported files") + '\0' + "*.bmp;*.jpg;*.gif;*.ico" + '\0', 5, "",
                                               "Open File");
    // An empty path means there is no file to load, so the preview and the Changed flag stay
    // untouched.
    if (path.empty()) return;
    com::Ref<com::Picture> picture;
    try {
        picture = com::Picture::load_file(path);
    } catch (const vb::Error&) {
        // A file the loader refuses leaves the preview as it was: the button keeps its icon.
        return;
    }
    if (!picture || picture->empty()) return;
    vb::PictureBox& pic = preview(*this);
    pic.Picture(nullptr);
    pic.Cls();
    // The background has to be set before Image() is read below, because parts of the preview the
    // picture does not cover take this colour in the copy.
    pic.BackColor(swatch(*this).FillColor());
    pic.Picture(picture);
    // The icon the toolbar gets is what the preview shows: the picture on the mask colour.
    pic.Picture(pic.Image());
    CenterPreview();
    Changed(true);
}

void ppgToolbar::ButtonClear_Click() {
    // Only the preview is emptied; the button loses its icon when the fields are applied.
    step([&] { preview(*this).Picture(nullptr); });
    Changed(true);
}

void ppgToolbar::cmdBrowse_Click() {
    if (!edited_) return;
    // The colour dialog of the toolbar keeps its custom colours between calls.
    const std::int32_t c =
        edited_->ShowColor(static_cast<std::int32_t>(hWnd().id), static_cast<std::int32_t>(swatch(*this).FillColor()));
    // -1 is the result that carries no colour, and it leaves the swatch alone.
    if (c == -1) return;
    // The swatch is also where the value is stored: the mask colour field reads FillColor when it
    // is applied.
    swatch(*this).FillColor(static_cast<std::uint32_t>(c));
    preview(*this).BackColor(static_cast<std::uint32_t>(c));
    Changed(true);
}

void ppgToolbar::cmdBrowseFont_Click() {
    if (!edited_ || !shown_font_) return;
    // The dialog writes into the font it is given. The button's font object is shared (a new
    // button holds its container's font): a copy takes the choice, and the button gets it
    // when the page is applied.
    com::Ref<com::Font> chosen = shown_font_->clone();
    // If the dialog reports false, the copy is dropped and shown_font_ still holds the button's
    // own font.
    if (!edited_->ShowFont(chosen)) return;
    shown_font_ = chosen;
    step([&] { field(*this, 4).Text(chosen->Name()); });
    Changed(true);
}

}  // namespace pelisk
