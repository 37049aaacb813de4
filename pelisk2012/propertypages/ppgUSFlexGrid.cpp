/*
 * Edits a grid's yes/no options, its caption and its column definitions on one page. The layout
 * text is built from tables, Form_Load fills the lists and connects the inputs, and then a
 * selection reads the grid into the inputs and an apply writes them back. The columns stay in the
 * grid's HeaderFormatString, with "|" between columns and ";" between fields; the editor reads it
 * afresh and replaces one column. Two hidden labels hold the shown and the last column index, and
 * column_edited_ tells whether the shown column has unsaved typing. Insert and Remove change the
 * grid at once, while options and caption wait for Apply.
 */
#include "pelisk2012/propertypages/ppgUSFlexGrid.h"

#include <algorithm>
#include <map>
#include <string>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/propertypages/page_icons.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/frame.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// The boxes of the frame: left column top to bottom, then the right column.
const char* const left_column[] = {"AllowColumnDrag", "AllowColumnHover", "AllowColumnResizing", "AllowColumnSort",
                                   "AllowColumnSwap", "AllowDelete", "AllowEdit", "AllowInsert",
                                   "AllowRowResizing", "AllowWordWrap"};
// A name here serves three times: as the box's caption, after "chk" as the control's name, and as
// the grid property that is read and written. Names in these two tables must also stand in
// first_members or second_members, or the box shows but is neither loaded nor saved.
const char* const right_column[] = {"AlphaBlendSelection", "ApplySelectionToImages", "ColumnHeaders",
                                    "ColumnHeaderSmall", "Enabled", "FocusRectHide", "ShowRowNumbers",
                                    "ScrollTrack", "TotalLineShow"};

// Positions and sizes are in twips. The member name goes into the text unescaped, so it must hold
// no quote.
std::string check_block(const char* member, int left, int top, int tab) {
    return std::string("        Begin CheckBox chk") + member + "\n            Caption = \"" + member +
           "\"\n            Left = " + std::to_string(left) + "\n            Top = " + std::to_string(top) +
           "\n            Width = 2280\n            Height = 255\n            TabIndex = " + std::to_string(tab) +
           "\n        End\n";
}

// The column editor's inputs: a right-aligned label and its input, one row each.
struct EditorRow {
    // The first three letters are cut off to name the label: "txtItemWidth" gives "lblItemWidth".
    // The lists carry the "txt" prefix too, so the name does not tell the control's type.
    const char* input;
    // The control class written into the layout. Form_Load tests it again to choose the cast and
    // the event.
    const char* kind;
    const char* label;
    int width;
};
const EditorRow editor_rows[] = {
    {"txtItemCaption", "TextBox", "Caption:", 2760},  {"txtItemWidth", "TextBox", "Width:", 900},
    {"txtItemAlignment", "ComboBox", "Alignment:", 2400}, {"txtItemDataType", "ComboBox", "Data type:", 2400},
    {"txtItemFormat", "TextBox", "Format:", 2760},    {"txtItemImageAlign", "ComboBox", "Image Align:", 2400},
    {"txtItemIndex", "TextBox", "Index:", 900}};
// Runs in step with the captions below. The middle one, chkItemVisible, is the one the layout
// starts checked, by its position.
const char* const editor_checks[] = {"chkItemWordWrap", "chkItemVisible", "chkItemLocked"};
const char* const editor_check_captions[] = {"WordWrap", "Visible", "Locked"};

// The alignment entries, in list order, with their GRID_ALIGNMENT values.
const std::pair<const char*, int> alignments[] = {
    {"AlignLeftTop", 0},    {"AlignLeftCenter", 4},   {"AlignLeftBottom", 8},
    {"AlignCenterTop", 1},  {"AlignCenterCenter", 5}, {"AlignCenterBottom", 9},
    {"AlignRightTop", 2},   {"AlignRightCenter", 6},  {"AlignRightBottom", 10}};
// Here value and list position agree, but in the alignments they do not: the second entry,
// AlignLeftCenter, has the value 4. That is why columns are stored by ItemData and not by
// ListIndex. In both tables the first entry has the value 0, on which select_value relies for
// missing fields.
const std::pair<const char*, int> data_types[] = {{"String", 0},      {"Numeric", 1}, {"Date", 2},  {"Boolean", 3},
                                                  {"ProgressBar", 4}, {"Custom", 5},  {"Button", 6}};

// Lays out the seven rows, the three boxes and the four buttons from top to bottom. Starting at
// 360 and adding 390 a row, top ends at 3090, which puts the boxes at 3150 and the buttons at
// 3630, inside the 4560 high frame.
std::string editor_layout() {
    std::string s;
    int top = 360, tab = 0;
    auto num = [](int v) { return std::to_string(v); };
    for (const EditorRow& r : editor_rows) {
        const bool list = std::string_view(r.kind) == "ComboBox";
        // The label sits 45 twips lower than its input so that the two texts line up.
        s += std::string("        Begin Label lbl") + (r.input + 3) + "\n            Caption = \"" + r.label +
             "\"\n            Alignment = 1\n            Left = 60\n            Top = " + num(top + 45) +
             "\n            Width = 1260\n            Height = 225\n            Font = Font(Name=\"Verdana\", Size=8.25)\n"
             "        End\n";
        s += std::string("        Begin ") + r.kind + " " + r.input + "\n            Left = 1440\n            Top = " +
             num(top) + "\n            Width = " + num(r.width) + "\n            Height = " + num(list ? 315 : 300) +
             "\n            TabIndex = " + num(tab++) + "\n            Font = Font(Name=\"Verdana\", Size=8.25)\n";
        // Style 2 is the drop-down list without typing, so a choice is one of the table's entries
        // or none.
        if (list) s += "            Style = 2\n";
        if (std::string_view(r.input) == "txtItemWidth") s += "            Text = \"3000\"\n";
        if (std::string_view(r.input) == "txtItemIndex") s += "            Text = \"0\"\n";
        s += "        End\n";
        top += 390;
    }
    // The boxes start at 240, 1620 and 3000; at 1320 wide they leave 60 between them.
    int left = 240;
    for (int i = 0; i < 3; ++i) {
        s += std::string("        Begin CheckBox ") + editor_checks[i] + "\n            Caption = \"" +
             editor_check_captions[i] + "\"\n            Left = " + num(left) + "\n            Top = " + num(top + 60) +
             "\n            Width = 1320\n            Height = 255\n            TabIndex = " + num(tab++) +
             (i == 1 ? "\n            Value = 1" : "") + "\n            Font = Font(Name=\"Verdana\", Size=8.25)\n        End\n";
        left += 1380;
    }
    // The four buttons, left to right 0 to 3; in the tab order after every input, as 1, 0, 2, 3.
    const int tabs[] = {31, 30, 32, 33};
    const int lefts[] = {240, 1500, 1980, 2460};
    const int widths[] = {1200, 420, 420, 420};
    const char* tips[] = {"Add Button", "Remove Button", "Move Button Left", "Move Button Right"};
    for (int i = 0; i < 4; ++i)
        s += "        Begin CommandButton ButtonAction(" + num(i) + ")\n            Caption = \"" +
             (i == 0 ? "&Insert" : "") + "\"\n            Style = 1\n            Left = " + num(lefts[i]) +
             "\n            Top = " + num(top + 540) + "\n            Width = " + num(widths[i]) +
             "\n            Height = 375\n            TabIndex = " + num(tabs[i]) + "\n            ToolTipText = \"" +
             tips[i] + "\"\n            Font = Font(Name=\"Verdana\", Size=8.25)\n        End\n";
    return s;
}

// Puts the page together in three parts: the fixed text, the column editor in place of its marker,
// and the option boxes with the grid caption appended at the end. The frame Frame1 is left open by
// the fixed text and closed by the last block. Both hidden index labels start at -1, meaning no
// column.
std::string layout_text() {
    std::string s = R"(PeliskForm 1
Begin Form ppgUSFlexGrid
    Caption = "General"
    ClientWidth = 9600
    ClientHeight = 4800
    BorderStyle = 0
    Font = Font(Name="Verdana", Size=8.25)
    Begin Frame fraColumn
        Caption = "Columns"
        Left = 120
        Top = 120
        Width = 4440
        Height = 4560
        Font = Font(Name="Verdana", Size=8.25, Bold=True)
@EDITOR@        Begin Label lblIni
            Caption = "-1"
            Visible = False
            Left = 120
            Top = 4200
            Width = 600
            Height = 255
        End
        Begin Label lblFim
            Caption = "-1"
            Visible = False
            Left = 840
            Top = 4200
            Width = 600
            Height = 255
        End
    End
    Begin Frame Frame1
        Caption = "Grid properties"
        Left = 4680
        Top = 120
        Width = 4800
        Height = 4560
        Font = Font(Name="Verdana", Size=8.25, Bold=True)
)";
    int tab = 10;  // after the column editor's ten inputs
    // The 8 is the length of the marker, which stands at the start of its line because the
    // inserted blocks bring their own indentation.
    s.replace(s.find("@EDITOR@"), 8, editor_layout());
    int i = 0;
    // Ten boxes 300 apart run from 300 to 3000 and end at 3255, which leaves the caption label at
    // 3420 clear.
    for (const char* m : left_column) s += check_block(m, 120, 300 + 300 * i++, tab++);
    // The second column starts again at the top, while the tab order runs on from the first.
    i = 0;
    for (const char* m : right_column) s += check_block(m, 2460, 300 + 300 * i++, tab++);
    s += R"(        Begin Label lblCaption
            Caption = "Grid caption:"
            Left = 120
            Top = 3420
            Width = 2000
            Height = 255
        End
        Begin TextBox txtCaption
            Left = 120
            Top = 3690
            Width = 4560
            Height = 315
            TabIndex = )" + std::to_string(tab) + R"(
        End
    End
End
)";
    return s;
}

vb::CheckBox& option_box(vb::PropertyPage& p, const char* member) {
    return dynamic_cast<vb::CheckBox&>(p.controls().Item(std::string("chk") + member));
}

// The grid's options by name: the grid publishes each one from its property table.
std::int32_t read_option(vb::Control& c, const char* name) { return com::call(c, name).to_int32(); }

// Passed as a Boolean, so the grid receives True or False and not the check box's 0 or 1.
void write_option(vb::Control& c, const char* name, bool v) { com::let_property(c, name, vb::Variant(v)); }

vb::TextBox& caption_box(vb::PropertyPage& p) { return dynamic_cast<vb::TextBox&>(p.controls().Item("txtCaption")); }
vb::TextBox& text_box(const vb::PropertyPage& p, const char* n) {
    return dynamic_cast<vb::TextBox&>(p.controls().Item(n));
}
vb::ComboBox& combo(const vb::PropertyPage& p, const char* n) { return dynamic_cast<vb::ComboBox&>(p.controls().Item(n)); }
vb::CheckBox& check(const vb::PropertyPage& p, const char* n) { return dynamic_cast<vb::CheckBox&>(p.controls().Item(n)); }
vb::Label& index_label(const vb::PropertyPage& p, const char* n) { return dynamic_cast<vb::Label&>(p.controls().Item(n)); }

// The definition string's columns (one empty part for an empty string), and a column's fields.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    // There is one more part than separators, and empty parts are kept: "a;;b" gives "a", "" and
    // "b". Dropping the empty ones would shift the later fields to wrong positions.
    for (std::size_t start = 0;;) {
        std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Undoes split exactly, so columns that were not edited go back to the grid character for
// character.
std::string join(const std::vector<std::string>& parts, char sep) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? std::string(1, sep) : std::string()) + parts[i];
    return s;
}

// Zero-based, so the number of separators is the answer: "a|b|c" gives 2, and a single column
// gives 0. The empty string needs its own case, or it would count as one column.
int last_index_of(const std::string& header) {
    return header.empty() ? -1 : static_cast<int>(std::count(header.begin(), header.end(), '|'));
}

std::string header_of(vb::Control& grid) { return com::call(grid, "HeaderFormatString").to_string(); }
void set_header(vb::Control& grid, const std::string& v) {
    com::let_property(grid, "HeaderFormatString", vb::Variant(v));
}

// The list's entry whose value the field names; "first entry" for a field that is no number
// (its value reads as 0), the selection kept for a number no entry has.
void select_value(vb::ComboBox& list, const std::vector<std::string>& fields, std::size_t field) {
    // Val reads the leading number, so "4" finds the entry with ItemData 4 whatever its position.
    // A field past the end counts as 0 and picks the first entry; an alignment of 3 matches no
    // entry and changes nothing.
    const double value = field < fields.size() ? vb::Val(fields[field]) : 0;
    for (int i = 0; i < list.ListCount(); ++i)
        if (list.ItemData(i) == value) {
            list.ListIndex(i);
            return;
        }
}

// Visual Basic's True is -1, and this is the form in which the column string holds it; ShowColumn
// reads it back with CBool.
std::string checked_field(const vb::CheckBox& box) { return box.Value() != 0 ? "-1" : "0"; }

}  // namespace

// The two lists fix the order in which options are read and written: these seven, then the grid's
// caption, then the second list. A setter in the grid that depends on another would notice a
// change of this order.
const std::vector<const char*>& ppgUSFlexGrid::first_members() {
    static const std::vector<const char*> m{"TotalLineShow", "ShowRowNumbers", "ScrollTrack", "FocusRectHide",
                                            "Enabled", "ColumnHeaderSmall", "ColumnHeaders"};
    return m;
}

// The part after the caption. Together with the first list it covers the nineteen boxes of the
// layout once each.
const std::vector<const char*>& ppgUSFlexGrid::second_members() {
    static const std::vector<const char*> m{"ApplySelectionToImages", "AlphaBlendSelection", "AllowWordWrap",
                                            "AllowRowResizing", "AllowInsert", "AllowEdit", "AllowDelete",
                                            "AllowColumnSwap", "AllowColumnSort", "AllowColumnResizing",
                                            "AllowColumnHover", "AllowColumnDrag"};
    return m;
}

ppgUSFlexGrid::ppgUSFlexGrid() {
    // Built on the first use and shared by later pages; the layout does not depend on the selected
    // grid.
    static const std::string text = layout_text();
    form_text("ppgUSFlexGrid", text);
}

// Connects the inputs and fills the lists; no grid is read yet. The options and the grid caption
// mark just the page as changed, while the column inputs also set column_edited_, so that stepping
// to another column knows whether it has to save.
void ppgUSFlexGrid::Form_Load() {
    for (const auto* group : {&first_members(), &second_members()})
        for (const char* m : *group) inputs_.emplace_back(option_box(*this, m).Click.connect([this] { Changed(true); }));
    inputs_.emplace_back(caption_box(*this).Change.connect([this] { Changed(true); }));

    // The column editor: its lists, and every input marking the page (and the shown column)
    // changed.
    auto fill = [&](const char* name, const auto& entries) {
        vb::ComboBox& list = combo(*this, name);
        // NewIndex is the place where AddItem has just put the entry, so the value is tied to its
        // own text even if the list were sorted.
        for (const auto& [text, value] : entries) {
            list.AddItem(text);
            list.ItemData(list.NewIndex(), value);
        }
    };
    fill("txtItemAlignment", alignments);
    fill("txtItemImageAlign", alignments);
    fill("txtItemDataType", data_types);
    // Also runs when code fills the inputs, since setting Text, Value or ListIndex raises the same
    // events. ShowColumn therefore clears column_edited_ as its last act.
    auto edited = [this] {
        column_edited_ = true;
        Changed(true);
    };
    for (const EditorRow& r : editor_rows) {
        // A drop-down list reports a choice by Click, not by Change.
        if (std::string_view(r.kind) == "ComboBox") inputs_.emplace_back(combo(*this, r.input).Click.connect(edited));
        else inputs_.emplace_back(text_box(*this, r.input).Change.connect(edited));
    }
    for (const char* c : editor_checks)
        inputs_.emplace_back(dynamic_cast<vb::CheckBox&>(controls().Item(c)).Click.connect(edited));
    vb::ControlArray actions = controls().Array("ButtonAction");
    // One handler serves the four buttons and receives the array index, which ButtonAction_Click
    // switches on.
    actions.on(&vb::CommandButton::Click, [this](int index) { ButtonAction_Click(index); });
    // Entry 0 is empty because Insert has a text caption; the loop starts at 1.
    const char* icons[] = {nullptr, "CROSS", "LEFT", "RIGHT"};
    for (int i = 1; i < 4; ++i) set_button_icon(dynamic_cast<vb::CommandButton&>(actions.Item(i)), icons[i]);
}

// The starting choices are AlignLeftCenter and String, the same that ShowColumn sets when the grid
// has no column.
void ppgUSFlexGrid::PropertyPage_Initialize() {
    step([&] { combo(*this, "txtItemAlignment").ListIndex(1); });
    step([&] { combo(*this, "txtItemDataType").ListIndex(0); });
    step([&] { combo(*this, "txtItemImageAlign").ListIndex(1); });
}

// Fills the page from the first selected control and leaves it alone if there is none. The editor
// opens on the last column, not the first: for "A|B|C" both indexes become 2 and the frame reads
// "Column 2 of 2".
void ppgUSFlexGrid::PropertyPage_SelectionChanged() {
    vb::Control* grid = nullptr;
    step([&] { grid = &SelectedControls(0); });
    if (!grid) return;
    auto load = [&](const char* m) {
        // Checked when the member's lowest bit is set (True).
        step([&] { option_box(*this, m).Value((read_option(*grid, m) & 1) ? 1 : 0); });
    };
    for (const char* m : first_members()) load(m);
    step([&] { caption_box(*this).Text(com::call(*grid, "Caption").to_string()); });
    for (const char* m : second_members()) load(m);
    // Stays -1 when the definition string cannot be read, and the editor then shows its defaults.
    int last = -1;
    step([&] { last = last_index_of(header_of(*grid)); });
    // Comes before ShowColumn, which takes the numbers in the frame's caption from these labels.
    set_indexes(last, last);
    ShowColumn(last);
}

// Writes the options and the caption first and the shown column last. SaveColumn is called here
// whether or not the column was edited, and it may show a message box.
void ppgUSFlexGrid::PropertyPage_ApplyChanges() {
    vb::Control* grid = nullptr;
    step([&] { grid = &SelectedControls(0); });
    if (!grid) return;
    auto write = [&](const char* m) {
        // Compared with 1, so a greyed box, Value 2, is written as False.
        step([&] { write_option(*grid, m, option_box(*this, m).Value() == 1); });
    };
    for (const char* m : first_members()) write(m);
    step([&] { com::let_property(*grid, "Caption", vb::Variant(caption_box(*this).Text())); });
    for (const char* m : second_members()) write(m);
    // A column the editor cannot write keeps the page changed, so that Apply stays on.
    if (!SaveColumn()) Changed(true);
}

// ---- the column editor ------------------------------------------------------------------

vb::Control* ppgUSFlexGrid::grid() const {
    // Nothing selected gives null, and so does a control without the definition string. For the
    // callers null means that there is no column to work on: the buttons do nothing and SaveColumn
    // reports success.
    if (SelectedCount() == 0) return nullptr;
    vb::Control& c = SelectedControls(0);
    // Only a control whose definition string can be read.
    const com::DispatchTable* t = c.dispatch_table();
    if (!t || !t->find("HeaderFormatString", com::InvokeKind::PropertyGet)) return nullptr;
    return &c;
}

// The shown column's index lives in a hidden label's caption, not in a member. It is zero-based,
// and -1 stands for no column.
int ppgUSFlexGrid::current_index() const {
    return static_cast<int>(vb::Val(index_label(*this, "lblIni").Caption()));
}

int ppgUSFlexGrid::last_index() const { return static_cast<int>(vb::Val(index_label(*this, "lblFim").Caption())); }

// Sets the two indexes but loads nothing; the callers follow it with ShowColumn to bring the
// inputs into line.
void ppgUSFlexGrid::set_indexes(int current, int last) {
    index_label(*this, "lblIni").Caption(std::to_string(current));
    index_label(*this, "lblFim").Caption(std::to_string(last));
}

// Loads one column into the editor, or the defaults for a negative index. It does not save what
// was there: a caller that wants to keep typed text calls SaveColumn first.
void ppgUSFlexGrid::ShowColumn(int index) {
    auto& frame = dynamic_cast<vb::Frame&>(controls().Item("fraColumn"));
    if (index < 0) {
        step([&] { text_box(*this, "txtItemCaption").Text(""); });
        step([&] { text_box(*this, "txtItemWidth").Text("3000"); });
        step([&] { combo(*this, "txtItemAlignment").ListIndex(1); });
        step([&] { combo(*this, "txtItemDataType").ListIndex(0); });
        step([&] { text_box(*this, "txtItemFormat").Text(""); });
        step([&] { combo(*this, "txtItemImageAlign").ListIndex(1); });
        step([&] { text_box(*this, "txtItemIndex").Text("0"); });
        step([&] { check(*this, "chkItemWordWrap").Value(0); });
        step([&] { check(*this, "chkItemVisible").Value(1); });
        step([&] { check(*this, "chkItemLocked").Value(0); });
        frame.Caption("Columns");
        // Must come after the assignments above, whose events have just set the flag.
        column_edited_ = false;
        return;
    }
    // Stays empty if the string cannot be read or has no such column. The texts and boxes then
    // keep their values, while the lists go to their entry for 0.
    std::vector<std::string> f;
    step([&] {
        if (vb::Control* g = grid()) {
            std::vector<std::string> columns = split(header_of(*g), '|');
            if (static_cast<std::size_t>(index) < columns.size()) f = split(columns[static_cast<std::size_t>(index)], ';');
        }
    });
    // Each field stands alone: a missing or unreadable one leaves its input as it was.
    auto text = [&](const char* box, std::size_t field) {
        if (field < f.size()) step([&] { text_box(*this, box).Text(f[field]); });
    };
    // CBool takes "-1" as True and "0" as False. A text it cannot convert raises an error, which
    // ends this step alone.
    auto boolean = [&](const char* box, std::size_t field) {
        if (field < f.size()) step([&] { check(*this, box).Value(vb::CBool(vb::Variant(f[field])) ? 1 : 0); });
    };
    // For example, "Name;1200;4;0;;;5;0;1;-1;0" shows the caption Name, width 1200,
    // AlignLeftCenter, String, no format, images at AlignCenterCenter, no word wrap, index 1,
    // visible and not locked. Field 5, the input filter, has no control and is skipped.
    text("txtItemCaption", 0);
    text("txtItemWidth", 1);
    step([&] { select_value(combo(*this, "txtItemAlignment"), f, 2); });
    step([&] { select_value(combo(*this, "txtItemDataType"), f, 3); });
    text("txtItemFormat", 4);
    step([&] { select_value(combo(*this, "txtItemImageAlign"), f, 6); });
    boolean("chkItemWordWrap", 7);
    text("txtItemIndex", 8);
    boolean("chkItemVisible", 9);
    boolean("chkItemLocked", 10);
    frame.Caption("Column " + index_label(*this, "lblIni").Caption() + " of " + index_label(*this, "lblFim").Caption());
    column_edited_ = false;
}

// Writes the eleven fields in the order ShowColumn reads them, so the two must change together.
// The filter is handed in because the editor cannot show it. The texts go in as typed;
// editor_problem has to be asked beforehand.
std::string ppgUSFlexGrid::ColumnString(const std::string& input_filter) const {
    auto value = [&](const char* name) {
        const vb::ComboBox& list = combo(*this, name);
        // No choice gives an empty field, which reads back as 0 and so as the list's first entry.
        return list.ListIndex() < 0 ? std::string() : std::to_string(list.ItemData(list.ListIndex()));
    };
    return text_box(*this, "txtItemCaption").Text() + ";" + text_box(*this, "txtItemWidth").Text() + ";" +
           value("txtItemAlignment") + ";" + value("txtItemDataType") + ";" + text_box(*this, "txtItemFormat").Text() +
           ";" + input_filter + ";" + value("txtItemImageAlign") + ";" + checked_field(check(*this, "chkItemWordWrap")) +
           ";" + text_box(*this, "txtItemIndex").Text() + ";" + checked_field(check(*this, "chkItemVisible")) + ";" +
           checked_field(check(*this, "chkItemLocked"));
}

// Returns the message to show, or an empty string if the column can be written. Separators are
// looked for first, then the width and the index.
std::string ppgUSFlexGrid::editor_problem() const {
    // The string has no quoting: a separator typed into a text would split the column.
    for (const char* box : {"txtItemCaption", "txtItemFormat", "txtItemWidth", "txtItemIndex"}) {
        const std::string t = text_box(*this, box).Text();
        if (t.find_first_of(";|") != std::string::npos)
            return "The column's texts cannot hold \";\" or \"|\": they separate the columns and their fields.";
    }
    // IsNumeric alone is not enough: "99999999999" is numeric but overflows CLng, so the
    // conversion is tried and its error taken as a no. An empty box is no number either.
    auto number = [](const std::string& t, bool whole) {
        try {
            if (!vb::IsNumeric(vb::Variant(t))) return false;
            if (whole) (void)vb::CLng(vb::Variant(t));
            else (void)vb::CSng(vb::Variant(t));
            return true;
        } catch (const vb::Error&) {
            return false;
        }
    };
    if (!number(text_box(*this, "txtItemWidth").Text(), false)) return "The column's width must be a number.";
    if (!number(text_box(*this, "txtItemIndex").Text(), true)) return "The column's index must be a whole number.";
    return {};
}

// Returns false just when the inputs cannot be written, after telling the user. With no grid or no
// column there is nothing to save, and that counts as success, so the callers may go on.
bool ppgUSFlexGrid::SaveColumn() {
    vb::Control* g = nullptr;
    step([&] { g = grid(); });
    const int last = last_index();
    if (!g || last < 0) return true;
    // Checked before the string is touched, so a refused column leaves the grid as it was and
    // column_edited_ as it stood.
    if (std::string problem = editor_problem(); !problem.empty()) {
        vb::MsgBox(problem, vb::vbExclamation, "Columns");
        return false;
    }
    step([&] {
        // Read from the grid again, so the other columns go back as they are now and not as they
        // were when the editor loaded.
        std::vector<std::string> columns = split(header_of(*g), '|');
        const int current = current_index();
        // Leaves this step without writing if the string has become shorter than the shown index.
        if (current < 0 || static_cast<std::size_t>(current) >= columns.size()) return;
        // The editor has no input for the filter: the column keeps the one it has.
        std::vector<std::string> fields = split(columns[static_cast<std::size_t>(current)], ';');
        // Field 5 is the sixth, so a column with five fields or fewer gets an empty filter.
        const std::string filter = fields.size() > 5 ? fields[5] : std::string();
        // With a single column the whole string is the column, so there is nothing to join.
        if (last == 0) set_header(*g, ColumnString(filter));
        else {
            columns[static_cast<std::size_t>(current)] = ColumnString(filter);
            set_header(*g, join(columns, '|'));
        }
    });
    column_edited_ = false;
    return true;
}

void ppgUSFlexGrid::ButtonAction_Click(int Index) {
    vb::Control* g = grid();
    if (!g) return;
    switch (Index) {
    case 0: {  // append the editor as a new column
        // Tested before the caption is renumbered, so a refusal leaves the inputs as the user
        // typed them.
        if (std::string problem = editor_problem(); !problem.empty()) {
            vb::MsgBox(problem, vb::vbExclamation, "Columns");
            return;
        }
        const std::string header = header_of(*g);
        const std::string caption = text_box(*this, "txtItemCaption").Text();
        // An empty caption, or one starting with "Column ", is renumbered with the new column's
        // zero-based index: with "A|B" in the grid it becomes "Column 2". The editor usually still
        // holds the last column's caption, so repeated inserts count upwards instead of repeating
        // it.
        if (caption.empty() || caption.rfind("Column ", 0) == 0)
            text_box(*this, "txtItemCaption").Text("Column " + std::to_string(last_index_of(header) + 1));
        // Built from the inputs as they stand, so typing not yet saved goes into the new column
        // and the shown one keeps its stored fields. A first column gets no leading "|", which
        // would add an empty one before it.
        set_header(*g, (header.empty() ? std::string() : header + "|") + ColumnString());
        const int last = last_index_of(header_of(*g));
        set_indexes(last, last);
        ShowColumn(last);
        Changed(true);
        ImmediateChange();
        return;
    }
    case 1: {  // remove the shown column
        // Taken from the label, so 0 means that the last remaining column goes and the string is
        // emptied; with -1 the string is left alone.
        const int last = last_index();
        if (last == 0) set_header(*g, "");
        else if (last > 0) {
            std::vector<std::string> columns = split(header_of(*g), '|'), kept;
            const int current = current_index();
            // Drops the shown position and keeps the order of the rest: removing index 1 from
            // "A|B|C" leaves "A|C".
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (static_cast<int>(i) != current) kept.push_back(columns[i]);
            set_header(*g, join(kept, '|'));
        }
        // The editor goes to the last remaining column, not to the neighbour of the removed one.
        // For "A|C" that is index 1; for an empty string it is -1, and the defaults appear.
        const int now = last_index_of(header_of(*g));
        set_indexes(now, now);
        ShowColumn(now);
        Changed(true);
        // Without a column nothing was written to the grid, so there is no immediate change to
        // report.
        if (last >= 0) ImmediateChange();
        return;
    }
    case 2:
    case 3: {
        // These two buttons step the editor to the column before or after; the order of the
        // columns in the string does not change.
        const int current = current_index();
        const int next = Index == 2 ? current - 1 : current + 1;
        // Stops at 0 on the left and at the last index on the right. With no column both indexes
        // are -1, and both directions stop here.
        if (Index == 2 ? current <= 0 : current >= last_index()) return;
        // What was typed into the shown column goes to it before the editor moves on; a
        // column that cannot be written keeps the editor where it is.
        if (column_edited_) {
            // Has to happen before lblIni changes, because SaveColumn writes to the column that
            // label names; afterwards the typed text would overwrite the neighbour.
            if (!SaveColumn()) return;
            ImmediateChange();
        }
        // The number of columns is unchanged, so lblFim stays. ShowColumn reads this label for the
        // frame's caption and must come after it.
        index_label(*this, "lblIni").Caption(std::to_string(next));
        ShowColumn(next);
        return;
    }
    default:
        return;
    }
}

}  // namespace pelisk
