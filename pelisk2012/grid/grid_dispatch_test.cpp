// The grid's late-bound face: every public member by name, the members the application
// reaches by number at their fixed identifiers, each stored property through its own
// procedure, and the 33 events bound by their identifiers.
#include <set>

#include "platform/base/text.h"

#include "pelisk2012/grid/grid_input_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/user/clipboard_data_object.h"

namespace {

using grid_testing::GridInput;
using pelisk::USFlexGrid;

// Drives the grid by name or number through its dispatch table and compares the outcome with the
// typed C++ accessors, so that a member wired to the wrong procedure shows up as a difference
// between the two. The fixture adds nothing to its base, which supplies the filled grid, the
// scratch directory and the list of event links. The two name tables above feed the first test,
// which looks for missing, misnumbered or colliding members before it invokes a few by number. The
// other tests cover property writes with their side effects, and event arguments that handlers
// change by reference.
class GridDispatch : public GridInput {};

// Members the application and the designer reach by number.
const std::pair<const char*, com::DispId> fixed_ids[] = {
    {"SelectAllRows", 0x60030098},   {"UnselectAllRows", 0x60030099}, {"FillGridFromQuery", 0x6003009B},
    {"AddItem", 0x6003009E},         {"CheckedCount", 0x600300A5},    {"ColumnsForceFit", 0x600300AA},
    {"DeleteSelected", 0x600300B7},  {"RowColSet", 0x600300EA},       {"UpdateCell", 0x6003010C},
    {"ClearEx", 0x60030136},         {"WindowUpdate", 0x6003013F},    {"CellValue", 0x6803005E},
    {"CellText", 0x6803005F},        {"CellForeColor", 0x68030067},   {"CellFontBold", 0x6803006C},
    {"CellChecked", 0x6803006D},     {"CellAlignment", 0x68030070},   {"CellData", 0x68030127},
};

// Every other public member of the grid.
const char* const other_members[] = {
    // methods
    "AddColumn", "BindControl", "Clear", "ClearAll", "Refresh", "RemoveRow", "SetColumnWidthAutoSize", "Sort",
    "FindItem", "FilterOn", "FilterOff", "ExportGridToCsv", "ForceCellEdit", "FormatCells", "FormatCellsAlignment",
    "SelectedClearAll", "SelectedCount", "CellsChanged", "VisibleWidth", "VisibleHeight", "RowAdded", "RowChanged",
    "CellPicture", "CellPictureGet", "SaveColumnWidthsToRegistry", "LoadColumnWidthsFromRegistry",
    "SaveColumnOrderToRegistry", "LoadColumnOrderFromRegistry", "SaveColumnWidthsToFile", "LoadColumnWidthsFromFile",
    "SaveColumnOrderToFile", "LoadColumnOrderFromFile", "RestoreColumnOrder", "TaskBar_SetProgressState",
    "TaskBar_SetProgressValue", "TaskBar_SetOverlayIcon", "TaskBar_SetThumbnailClip", "TaskBar_SetThumbnailTooltip",
    "TaskBar_ThumbBarAddButtons",
    // stored properties
    "Theme", "BorderColor", "BorderStyle", "ApplySelectionToImages", "AlphaBlendSelection", "BackColor",
    "BackColorBackground", "BackColorEdit", "BackColorSelected1", "BackColorSelected2", "BackColorEvenRows",
    "BackColorEvenRowsEnabled", "ForeColor", "ForeColorEdit", "ForeColorHeader", "ForeColorHeaderOver",
    "ForeColorSelected", "FocusRectColor", "FocusRectMode", "FocusRectStyle", "FocusRectHide", "FocusRowHighlight",
    "FocusRowHighlightStyle", "FocusRowHighlightKeepTextForeColor", "GridColor", "GridLines", "GridLineWidth",
    "ProgressBarColor1", "ProgressBarColor2", "ProgressBarBorderColor", "HeaderGradientColor1", "HeaderGradientColor2",
    "CaptionGradientColor1", "CaptionGradientColor2", "Caption", "CaptionHeight", "CaptionAlignment",
    "CaptionWordWrap", "ColumnHeaders", "ColumnHeaderSmall", "ColumnHeaderLines", "CenterRowImage", "DisplayEllipsis",
    "ScrollBars", "ScrollTrack", "MinVerticalOffset", "TotalLineShow", "ShowRowNumbers", "ShowRowNumbersVary",
    "AllowColumnResizing", "AllowRowResizing", "AllowWordWrap", "AllowDelete", "AllowInsert", "AllowEdit",
    "AllowColumnDrag", "AllowColumnSwap", "AllowColumnSort", "AllowColumnHover", "RowCheckBoxes", "EditTrigger",
    "EditMove", "MultiSelect", "AutoToolTips", "Enabled", "FreezeAtCol", "HeaderFormatString", "CacheIncrement",
    "MaxLineCount", "MinRowHeight", "SearchColumn", "Font", "FontHeader",
    // other properties
    "Rows", "ListCount", "Cols", "Row", "Col", "Redraw", "EditPending", "MouseRow", "MouseCol", "RowFirstVisible",
    "RowLastVisible", "RowNumberWidth", "VerticalScrollBarVisible", "HorizontalScrollBarVisible", "hDc", "hWnd",
    "TotalColumns", "ImageList", "ExpandRowImage", "RowData", "RowTag", "RowChecked", "RowSelected", "RowLocked",
    "RowGroupHeader", "RowVisible", "RowHeight", "RowImage", "RowBackColor", "RowForeColor", "RowFontBold",
    "RowFontItalic", "RowFontUnderline", "RowFontStrikethrough", "CellBackColor", "CellFontName", "CellHandPointer",
    "CellImage", "CellFontItalic", "CellFontUnderline", "CellFontStrikethrough", "CellWordWrap", "CellChanged",
    "CellProgressValue", "CellTag", "ColAlignment", "ColImageAlignment", "ColFormat", "ColHeading", "ColInputFilter",
    "ColTag", "ColType", "ColVisible", "ColLocked", "ColWidth", "ColWordWrap", "TotalLineCaption", "TotalLineColAvg",
    "TotalLineColInvisible", "TotalLineColAlignment", "TotalLineForeColor",
};

// Works in two passes over the table, then makes real calls. Fixed members must match their number
// in both directions, name to number and number to name, while the others need only exist and have
// a number nobody else uses.
TEST_F(GridDispatch, EveryMemberAtItsIdentifier) {
    USFlexGrid& g = ledger(3);
    const com::DispatchTable& t = *g.dispatch_table();
    for (const auto& [name, id] : fixed_ids) {
        EXPECT_EQ(t.id_of(name), id) << name;
        // Stops the test on a null result, because the next line dereferences it.
        ASSERT_NE(t.find(id, com::call_or_get), nullptr) << name;
        EXPECT_EQ(t.find(id, com::call_or_get)->name, name);
    }
    // Every member has an identifier of its own; a get and a let of one property share it.
    std::set<com::DispId> seen;
    // Seeding the set with the fixed numbers means that a member of the second list which lands on
    // one of them is caught too, not just clashes within that list.
    for (const auto& [name, id] : fixed_ids) seen.insert(id);
    for (const char* name : other_members) {
        const auto id = t.id_of(name);
        // The lookup yields an optional, so a missing name has to end the test here, before the
        // value is read below.
        ASSERT_TRUE(id.has_value()) << name;
        // The insert reports false when the number is already in the set, which is how a collision
        // is detected.
        EXPECT_TRUE(seen.insert(*id).second) << name << " shares its identifier";
        // Scans the whole table because one number may own several entries, such as a get and a
        // let. These may differ in letter case but not in name.
        for (const com::Member& m : t.members())
            if (m.dispid == *id) EXPECT_TRUE(vb::ascii_iequal(m.name, name)) << name << " and " << m.name;
    }
    // Reached by number as the application reaches them.
    com::Args none;
    // The tab separates cells, so "Nova" goes to column 0 of the new row. Rows count from 0: the
    // ledger's three rows are 0 to 2, hence the returned index 3 that the calls below use as their
    // row.
    com::Args item{vb::Variant("Nova\t5")};
    EXPECT_EQ(com::invoke(g, 0x6003009E, com::InvokeKind::Method, item).to_int32(), 3);
    com::Args text_args{vb::Variant(3), vb::Variant(0)};
    EXPECT_EQ(com::invoke(g, 0x6803005F, com::InvokeKind::PropertyGet, text_args).to_string(), "Nova");
    // A let carries its indexes first and the new value last: row 3, column 1, value 77.
    com::Args data_let{vb::Variant(3), vb::Variant(1), vb::Variant(77)};
    com::invoke(g, 0x68030127, com::InvokeKind::PropertyLet, data_let);
    EXPECT_EQ(g.CellData(3, 1), 77);
    com::Args align_let{vb::Variant(3), vb::Variant(1), vb::Variant(6)};
    com::invoke(g, 0x68030070, com::InvokeKind::PropertyLet, align_let);
    EXPECT_EQ(g.CellAlignment(3, 1), 6);
    EXPECT_EQ(com::invoke(g, 0x600300A5, com::call_or_get, none).to_int32(), g.CheckedCount());
}

// Most steps write by one route and read by the other, late-bound against typed, so both must
// reach the same stored value. The steps share one grid and build on each other, so their order
// matters.
TEST_F(GridDispatch, StoredPropertiesGoThroughTheirProcedures) {
    USFlexGrid& g = ledger(3);
    // A let notifies the stored key, not the property's name, and runs the procedure's rules.
    com::let_property(g, "FocusRectHide", vb::Variant(true));
    EXPECT_TRUE(g.FocusRectHide());
    com::let_property(g, "RowCheckBoxes", vb::Variant(true));
    EXPECT_TRUE(g.RowCheckBoxes());
    // Swap has to be switched on before drag. Only then does the false read afterwards show that
    // the drag procedure cleared it, not that it was never set.
    com::let_property(g, "AllowColumnSwap", vb::Variant(true));
    com::let_property(g, "AllowColumnDrag", vb::Variant(true));
    EXPECT_FALSE(g.AllowColumnSwap()) << "the drag let switches the swap off";
    com::let_property(g, "Theme", vb::Variant(1));
    EXPECT_EQ(g.BorderColor(), 0xBEBEBEu) << "the theme's palette is applied";
    // The high bit marks a system colour, with its index in the low bits, here 5. This property
    // resolves it when stored, so the read gives the plain 24-bit colour that GetSysColor returns
    // for 5.
    com::let_property(g, "CaptionGradientColor1", vb::Variant(static_cast<std::int32_t>(0x80000005u)));
    EXPECT_EQ(com::call(g, "CaptionGradientColor1").to_int32(), static_cast<std::int32_t>(win::GetSysColor(5) & 0xFFFFFF))
        << "stored translated";
    // Same input as above but the opposite rule: this property keeps the system colour reference
    // unresolved, so it reads back as the signed value -2147483643.
    com::let_property(g, "BackColor", vb::Variant(static_cast<std::int32_t>(0x80000005u)));
    EXPECT_EQ(com::call(g, "BackColor").to_int32(), static_cast<std::int32_t>(0x80000005u)) << "a colour's 32 bits";
    com::let_property(g, "ColumnHeaderLines", vb::Variant(3));
    EXPECT_EQ(g.ColumnHeaderLines(), 3);
    com::let_property(g, "Caption", vb::Variant("Contas"));
    EXPECT_EQ(com::call(g, "Caption").to_string(), "Contas");
    com::let_property(g, "Enabled", vb::Variant(false));
    EXPECT_FALSE(com::call(g, "Enabled").to_bool());
    EXPECT_EQ(com::call(g, "HeaderFormatString").to_string(), g.HeaderFormatString());
    // Collects the keys notified by the lets so far, so it is read after them. FocusRectHide, for
    // example, appears as HideSelection, and code that waits for the property's own name would
    // miss the change.
    const auto& notified = g.changed_properties();
    for (const char* key : {"HideSelection", "CheckBoxes", "ColumnDrag", "Theme", "Caption", "Enabled"})
        EXPECT_EQ(notified.count(key), 1u) << key;
    EXPECT_EQ(notified.count("FocusRectHide"), 0u) << "notified under the stored key";
    // Fonts are set as objects.
    auto f = com::make_ref<com::Font>("Verdana", 10);
    com::set_property(g, "FontHeader", vb::Variant(f));
    EXPECT_EQ(g.FontHeader()->Name(), "Verdana");
    // A plain number is not an object, so setting a font to it must raise an error.
    EXPECT_THROW(com::set_property(g, "Font", vb::Variant(5)), vb::Error);
    // Indexed members take their address first.
    com::Args row_let{vb::Variant(1), vb::Variant(4242)};
    com::invoke(g, "RowData", com::InvokeKind::PropertyLet, row_let);
    EXPECT_EQ(g.RowData(1), 4242);
    com::Args col{vb::Variant(0)};
    EXPECT_EQ(com::invoke(g, "ColHeading", com::call_or_get, col).to_string(), "Nome");
    EXPECT_DOUBLE_EQ(com::call(g, "TotalColumns", {vb::Variant(1)}).to_double(), 60);
    // The layout store hands its error text back by reference.
    com::Args store{vb::Variant((dir / "falta.txt").string()), vb::Variant("antes")};
    // The failure comes back through the argument and not as an exception, so the list must be a
    // named variable that can be read after the call.
    com::invoke(g, "LoadColumnWidthsFromFile", com::InvokeKind::Method, store);
    EXPECT_FALSE(store[1].to_string().empty());
    EXPECT_NE(store[1].to_string(), "antes");
}

// Connects one recording handler per identifier, then raises the events directly with made-up
// arguments. No real click, edit or deletion takes place, so the values only have to suit the
// parameter types.
TEST_F(GridDispatch, EventsByTheirIdentifiers) {
    USFlexGrid& g = ledger(3);
    std::vector<std::int32_t> fired;
    for (const pelisk::GridEventId& e : pelisk::grid_events) {
        const std::int32_t id = e.dispid;
        // The identifier is captured by value because it changes with each pass, while the record
        // is captured by reference so that all handlers append to the same list.
        links.emplace_back(g.connect_event(id, [&fired, id](com::Args& a) {
            fired.push_back(id);
            // Handlers change what they get by reference.
            for (vb::Variant& v : a)
                if (v.is_string()) v = vb::Variant("mudou");
            // Argument positions count from 0. For KeyPress, position 0 is the key code; for
            // CustomSort (15), position 4 is the swap flag; for AfterEdit (28), position 3 is the
            // cancel flag.
            if (id == 4) a[0] = vb::Variant(std::int16_t{'Z'});
            if (id == 15) a[4] = vb::Variant(true);
            if (id == 28) a[3] = vb::Variant(true);
        }));
    }
    // These are variables and not literals because handlers can write back into them. A change
    // stays for later raises: after KeyPress, k holds 'Z' for KeyUp and EditKeyPress.
    std::int16_t k = 'a', s = 0, b = 1;
    float x = 1, y = 2;
    bool flag = false, swap = false, cancel = false;
    std::int32_t col = 2, effect = 0;
    std::string v1 = "a", v2 = "b", value = "novo";
    win::DataObject data;
    g.Click.raise();
    g.DblClick.raise();
    g.KeyDown.raise(k, s);
    g.KeyPress.raise(k);
    EXPECT_EQ(k, 'Z') << "KeyAscii taken back";
    g.KeyUp.raise(k, s);
    g.MouseDown.raise(b, s, x, y);
    g.MouseMove.raise(b, s, x, y);
    g.MouseUp.raise(b, s, x, y);
    g.CellButtonClick.raise(1, 2);
    g.CellImageClick.raise(1, 2);
    g.CellHandClick.raise(1, 2, s);
    g.CellClick.raise(1, 2, s);
    g.ColumnClick.raise(1);
    g.ColumnSizeChanged.raise(1, 15);
    // The last three arguments are checked as outputs: the general rule turns both strings into
    // "mudou", and the rule for 15 sets swap.
    g.CustomSort.raise(flag, col, v1, v2, swap);
    EXPECT_TRUE(swap);
    EXPECT_EQ(v1, "mudou");
    g.ColumnOrderChanged.raise(0, 1);
    g.OLEDragDrop.raise(data, effect, b, s, x, y);
    g.RowCheckedEvent.raise(1);
    g.RowCountChanged.raise();
    g.MouseEnter.raise();
    g.MouseExit.raise();
    g.RowColChanged.raise();
    g.Scroll.raise();
    g.SelectionChanged.raise();
    g.SortComplete.raise();
    g.EditKeyPress.raise(1, k);
    // No handler rule touches this event's flag, so cancel is still false when AfterEdit is
    // raised, and the true found afterwards must come from there.
    g.BeforeEdit.raise(1, 1, cancel);
    g.AfterEdit.raise(1, 1, value, cancel);
    EXPECT_EQ(value, "mudou");
    EXPECT_TRUE(cancel);
    g.BeforeDelete.raise(1, cancel);
    g.AfterDelete.raise();
    g.BeforeInsert.raise(1, cancel);
    g.AfterInsert.raise(1);
    g.RequestRowData.raise(1);
    std::vector<std::int32_t> all;
    for (std::int32_t i = 1; i <= 33; ++i) all.push_back(i);
    // Compares order as well as content, so the raises above must stay in identifier order.
    // Exchanging Click and DblClick would record 2, 1 and fail, as would an event that fired twice
    // or not at all.
    EXPECT_EQ(fired, all) << "each event at the identifier of its place in the event interface";
    // The numbers just outside the valid range, 34 and 0, must be refused at connection time.
    EXPECT_THROW(g.connect_event(34, [](com::Args&) {}), vb::Error);
    EXPECT_THROW(g.connect_event(0, [](com::Args&) {}), vb::Error);
}

}  // namespace
