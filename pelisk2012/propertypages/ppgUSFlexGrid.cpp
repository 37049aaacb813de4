#include "pelisk2012/propertypages/ppgUSFlexGrid.h"

#include <string>

#include "pelisk2012/propertypages/picture_sources.h"
#include <algorithm>
#include <map>

#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// The boxes of the frame: left column top to bottom, then the right column.
const char* const left_column[] = {"AllowColumnDrag", "AllowColumnHover", "AllowColumnResizing", "AllowColumnSort",
                                   "AllowColumnSwap", "AllowDelete", "AllowEdit", "AllowInsert",
                                   "AllowRowResizing", "AllowWordWrap"};
const char* const right_column[] = {"AlphaBlendSelection", "ApplySelectionToImages", "ColumnHeaders",
                                    "ColumnHeaderSmall", "Enabled", "FocusRectHide", "ShowRowNumbers",
                                    "ScrollTrack", "TotalLineShow"};

std::string check_block(const char* member, int left, int top, int tab) {
    return std::string("        Begin CheckBox chk") + member + "\n            Caption = \"" + member +
           "\"\n            Left = " + std::to_string(left) + "\n            Top = " + std::to_string(top) +
           "\n            Width = 2280\n            Height = 255\n            TabIndex = " + std::to_string(tab) +
           "\n        End\n";
}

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
        Begin Label lblIni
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
    int i = 0;
    for (const char* m : left_column) s += check_block(m, 120, 300 + 300 * i++, tab++);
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

// The grid's options by name. Members its dispatch table does not publish (yet) are reached
// through the grid's own accessors, so the page works either way.
using GridBool = std::pair<bool (USFlexGrid::*)() const, void (USFlexGrid::*)(bool)>;
#define PELISK_PAGE_OPTION(Name) {#Name, GridBool{&USFlexGrid::Name, &USFlexGrid::Name}}
const std::map<std::string, GridBool, std::less<>>& grid_options() {
    static const std::map<std::string, GridBool, std::less<>> m{
        PELISK_PAGE_OPTION(AllowColumnDrag), PELISK_PAGE_OPTION(AllowColumnHover),
        PELISK_PAGE_OPTION(AllowColumnResizing), PELISK_PAGE_OPTION(AllowColumnSort),
        PELISK_PAGE_OPTION(AllowColumnSwap), PELISK_PAGE_OPTION(AllowDelete), PELISK_PAGE_OPTION(AllowEdit),
        PELISK_PAGE_OPTION(AllowInsert), PELISK_PAGE_OPTION(AllowRowResizing), PELISK_PAGE_OPTION(AllowWordWrap),
        PELISK_PAGE_OPTION(AlphaBlendSelection), PELISK_PAGE_OPTION(ApplySelectionToImages),
        PELISK_PAGE_OPTION(ColumnHeaders), PELISK_PAGE_OPTION(ColumnHeaderSmall), PELISK_PAGE_OPTION(Enabled),
        PELISK_PAGE_OPTION(FocusRectHide), PELISK_PAGE_OPTION(ShowRowNumbers), PELISK_PAGE_OPTION(ScrollTrack),
        PELISK_PAGE_OPTION(TotalLineShow)};
    return m;
}
#undef PELISK_PAGE_OPTION

bool published(vb::Control& c, const char* name) {
    const com::DispatchTable* t = c.dispatch_table();
    return t && t->find(name, com::InvokeKind::PropertyGet | com::InvokeKind::PropertyLet);
}

std::int32_t read_option(vb::Control& c, const char* name) {
    auto* grid = dynamic_cast<USFlexGrid*>(&c);
    if (grid && !published(c, name)) {
        auto it = grid_options().find(name);
        if (it != grid_options().end()) return ((*grid).*(it->second.first))() ? -1 : 0;
    }
    return com::call(c, name).to_int32();
}

void write_option(vb::Control& c, const char* name, bool v) {
    auto* grid = dynamic_cast<USFlexGrid*>(&c);
    if (grid && !published(c, name)) {
        auto it = grid_options().find(name);
        if (it != grid_options().end()) return ((*grid).*(it->second.second))(v);
    }
    com::let_property(c, name, vb::Variant(v));
}

vb::TextBox& caption_box(vb::PropertyPage& p) { return dynamic_cast<vb::TextBox&>(p.controls().Item("txtCaption")); }

}  // namespace

const std::vector<const char*>& ppgUSFlexGrid::first_members() {
    static const std::vector<const char*> m{"TotalLineShow", "ShowRowNumbers", "ScrollTrack", "FocusRectHide",
                                            "Enabled", "ColumnHeaderSmall", "ColumnHeaders"};
    return m;
}

const std::vector<const char*>& ppgUSFlexGrid::second_members() {
    static const std::vector<const char*> m{"ApplySelectionToImages", "AlphaBlendSelection", "AllowWordWrap",
                                            "AllowRowResizing", "AllowInsert", "AllowEdit", "AllowDelete",
                                            "AllowColumnSwap", "AllowColumnSort", "AllowColumnResizing",
                                            "AllowColumnHover", "AllowColumnDrag"};
    return m;
}

ppgUSFlexGrid::ppgUSFlexGrid() {
    static const std::string text = layout_text();
    form_text("ppgUSFlexGrid", text);
}

void ppgUSFlexGrid::Form_Load() {
    for (const auto* group : {&first_members(), &second_members()})
        for (const char* m : *group) inputs_.emplace_back(option_box(*this, m).Click.connect([this] { Changed(true); }));
    inputs_.emplace_back(caption_box(*this).Change.connect([this] { Changed(true); }));
}

void ppgUSFlexGrid::PropertyPage_SelectionChanged() {
    vb::Control* grid = nullptr;
    ignore_errors([&] { grid = &SelectedControls(0); });
    if (!grid) return;
    auto load = [&](const char* m) {
        // Checked when the member's lowest bit is set (True).
        ignore_errors([&] { option_box(*this, m).Value((read_option(*grid, m) & 1) ? 1 : 0); });
    };
    for (const char* m : first_members()) load(m);
    ignore_errors([&] { caption_box(*this).Text(com::call(*grid, "Caption").to_string()); });
    for (const char* m : second_members()) load(m);
    ignore_errors([&] {
        const std::string header = com::call(*grid, "HeaderFormatString").to_string();
        const int last = header.empty() ? -1 : static_cast<int>(std::count(header.begin(), header.end(), '|'));
        dynamic_cast<vb::Label&>(controls().Item("lblFim")).Caption(std::to_string(last));
        dynamic_cast<vb::Label&>(controls().Item("lblIni")).Caption(std::to_string(last));
    });
}

void ppgUSFlexGrid::PropertyPage_ApplyChanges() {
    vb::Control* grid = nullptr;
    ignore_errors([&] { grid = &SelectedControls(0); });
    if (!grid) return;
    auto write = [&](const char* m) {
        ignore_errors([&] { write_option(*grid, m, option_box(*this, m).Value() == 1); });
    };
    for (const char* m : first_members()) write(m);
    ignore_errors([&] { com::let_property(*grid, "Caption", vb::Variant(caption_box(*this).Text())); });
    for (const char* m : second_members()) write(m);
}

}  // namespace pelisk
