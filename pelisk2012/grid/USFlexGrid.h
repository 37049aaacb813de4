/*
 * Keeps the rows, columns and cell formats of a grid control in vectors and answers its host
 * through overloaded property methods. Data is reached in two steps: a display row goes through
 * row_order_ to a record in rows_, and a display position goes through column_order_ to an index
 * into columns_. Row and Col both move the current cell through RowColSet, and plain settings go
 * through one shared property table. The paint, scroll, edit and input helpers share the private
 * fields, and repaint() hands paint_enabled_ to PaintGrid to say whether it may draw now.
 */
#pragma once
// USFlexGrid: the data grid. It keeps columns, rows and cells in plain records
// (grid_records.h): sorting permutes a row-order map and filtering only hides rows, column
// dragging permutes a column-order map, and cells share their colours, font name, hand
// pointer and image through a reference-counted format pool. It draws everything itself on
// its retained surface in one pass (caption band, headers with sort arrows, row numbers,
// row bands with even-row colours and selection looks, cells of every column type, totals
// line, grid lines, focus rectangle), scrolls in whole rows and columns with its window's
// standard scroll bars, edits cells in place in its text box txtEdit or in a control the
// host binds to a column, sorts, totals, searches, filters, shows tips for clipped cells
// and exports CSV.
//
// Addressing: rows are display indexes (the row-order map turns them into records), column
// arguments named vCol are column indexes; only the current column Col is a display
// position. A negative row means the current row, a row past the end the last row.
//
// Repainting goes through one switch: Redraw (the host's), PaintEnabled (Redraw, or off
// while the grid makes bulk changes) and RedrawPending (a change seen while off).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pelisk2012/foundation/self_sub.h"
#include "pelisk2012/foundation/taskbar.h"
#include "pelisk2012/grid/grid_records.h"
#include "pelisk2012/grid/grid_text.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace ado {
// FillGridFromQuery takes the recordset by reference, so a declaration is enough here; code that
// makes or reads one has to include the full definition itself.
class Recordset;
}

namespace pelisk {

// The events of the control's event interface, with their dispatch ids.
struct GridEventId {
    // A plain pointer that owns nothing: the text it points to has to outlive the table, as a
    // string literal does.
    const char* name;
    std::int32_t dispid;
};
// The grid class has 33 event members, the same number as this bound. The bound is part of the
// array's type, so adding an event means changing the member list, the table and this number
// together; otherwise the definition no longer matches the declaration.
extern const GridEventId grid_events[33];

// Both bases are public, so a pointer to the grid converts to UserControl for a container and to
// ISelfSubCallback for the code that delivers window messages to zWndProc.
class USFlexGrid : public vb::UserControl, public ISelfSubCallback {
public:
    // Takes no settings: the member initialisers at the end of the class supply the starting
    // values, and other values arrive later through the property methods. Before the constructor's
    // body runs there are no rows and no columns, and painting is off.
    USFlexGrid();
    ~USFlexGrid() override;

    std::string class_name() const override { return "USFlexGrid"; }
    const com::DispatchTable* dispatch_table() const override;
    // Static, so that the class can be registered before a first grid exists.
    static void register_class();
    // Binds a handler to an event by its dispatch id (grid_events), as a late-bound
    // container does: the arguments come as Variants and those passed by reference are
    // taken back as the handler leaves them. Error 438 for an id the grid does not raise.
    com::Connection connect_event(com::DispId dispid, std::function<void(com::Args&)> handler);
    // The stored and published properties, each declared once (grid_persist.cpp).
    static const com::PropertyTable<USFlexGrid>& properties();

    // ---- events (dispatch ids in grid_events) -------------------------------------------------
    com::Event<> Click, DblClick;
    // The arguments are references, so a handler that assigns to them changes the raiser's own
    // variable. Code that raises the event has to go on with the values as they stand after the
    // call, not with copies taken before it.
    com::Event<std::int16_t&, std::int16_t&> KeyDown;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&> KeyUp;
    vb::MouseEvent MouseDown, MouseMove, MouseUp;
    com::Event<std::int32_t, std::int32_t> CellButtonClick, CellImageClick;
    // Unlike the two events above, these carry a third argument by reference through which a
    // handler can answer. The first two go by value, so changing them in a handler has no effect
    // on the grid.
    com::Event<std::int32_t, std::int32_t, std::int16_t&> CellHandClick, CellClick;
    com::Event<std::int32_t> ColumnClick;
    com::Event<std::int32_t, std::int32_t> ColumnSizeChanged;
    // Any of the five arguments can be rewritten by a handler. The raiser has to load them with
    // usable values first and read them again afterwards, since with no handler connected they
    // come back as they went in.
    com::Event<bool&, std::int32_t&, std::string&, std::string&, bool&> CustomSort;
    com::Event<std::int32_t, std::int32_t> ColumnOrderChanged;
    com::Event<win::DataObject&, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&> OLEDragDrop;
    // RowChecked (18): the event's member name differs from the RowChecked property's.
    com::Event<std::int32_t> RowCheckedEvent;
    com::Event<> RowCountChanged, MouseEnter, MouseExit, RowColChanged, Scroll, SelectionChanged, SortComplete;
    com::Event<std::int32_t, std::int16_t&> EditKeyPress;
    com::Event<std::int32_t, std::int32_t, bool&> BeforeEdit;
    // Like BeforeEdit this ends in a writable flag, but the text is passed by reference too. The
    // text to go on with is therefore the one found after the event, which may differ from what
    // the raiser put in.
    com::Event<std::int32_t, std::int32_t, std::string&, bool&> AfterEdit;
    com::Event<std::int32_t, bool&> BeforeDelete;
    com::Event<> AfterDelete;
    com::Event<std::int32_t, bool&> BeforeInsert;
    com::Event<std::int32_t> AfterInsert;
    com::Event<std::int32_t> RequestRowData;

    // ---- columns --------------------------------------------------------------------------------
    std::int32_t AddColumn(const std::string& Caption, float Width = 500, std::int32_t Alignment = 4,
                           std::int32_t DataType = 0, const std::string& Format = {},
                           const std::string& InputFilter = {}, std::int32_t ImageAlignment = 4,
                           bool WordWrap = false, std::int32_t Index = 0, bool bVisible = true, bool bLocked = false);
    // Properties come as overloads told apart by the number of arguments: without a value the call
    // reads, with a value in last place it writes. An index counts as an argument, so ColWidth(2)
    // reads column 2 and ColWidth(2, 900) sets it.
    std::string HeaderFormatString() const;
    void HeaderFormatString(const std::string& v);
    // Counts the records in columns_ without looking at their visible flag, so hidden columns are
    // included. Valid column indexes run from 0 to Cols() - 1, and an empty grid gives 0.
    std::int32_t Cols() const { return static_cast<std::int32_t>(columns_.size()); }
    std::int32_t Col() const { return col_; }
    // Goes through RowColSet with -1 in the place of the row, so Col(3) becomes RowColSet(-1, 3).
    // Writing col_ directly would bypass the one method that handles moves of the current cell.
    // Col(-1) sends -1 for both and is the same call as RowColSet() without arguments.
    void Col(std::int32_t v) { RowColSet(-1, v); }
    std::int32_t ColAlignment(std::int32_t vCol) const;
    void ColAlignment(std::int32_t vCol, std::int32_t v);
    std::int32_t ColImageAlignment(std::int32_t vCol) const;
    void ColImageAlignment(std::int32_t vCol, std::int32_t v);
    std::string ColFormat(std::int32_t vCol) const;
    void ColFormat(std::int32_t vCol, const std::string& v);
    std::string ColHeading(std::int32_t vCol) const;
    void ColHeading(std::int32_t vCol, const std::string& v);
    std::string ColInputFilter(std::int32_t vCol) const;
    void ColInputFilter(std::int32_t vCol, const std::string& v);
    std::string ColTag(std::int32_t vCol) const;
    void ColTag(std::int32_t vCol, const std::string& v);
    std::int32_t ColType(std::int32_t vCol) const;
    void ColType(std::int32_t vCol, std::int32_t v);
    bool ColVisible(std::int32_t vCol) const;
    void ColVisible(std::int32_t vCol, bool v);
    bool ColLocked(std::int32_t vCol) const;
    void ColLocked(std::int32_t vCol, bool v);
    float ColWidth(std::int32_t vCol) const;
    void ColWidth(std::int32_t vCol, float v);
    bool ColWordWrap(std::int32_t vCol) const;
    void ColWordWrap(std::int32_t vCol, bool v);
    bool ColumnHeaders() const { return show_column_headers_; }
    void ColumnHeaders(bool v);
    bool ColumnHeaderSmall() const { return column_header_small_; }
    void ColumnHeaderSmall(bool v);
    std::int16_t ColumnHeaderLines() const { return column_header_lines_; }
    void ColumnHeaderLines(std::int16_t v);
    bool DisplayEllipsis() const { return display_ellipsis_; }
    void DisplayEllipsis(bool v);
    void ColumnsForceFit();
    void SetColumnWidthAutoSize(std::int32_t vCol = -1);
    // The width (twips) at which the column shows its heading whole on one line, as the header
    // paints it: the text in the header font, its margins and, in a sort column, the arrow.
    float HeadingWidth(std::int32_t vCol);
    // The control arrives as a Ref by value, so the binding can keep a reference of its own and
    // does not depend on the caller's variable staying alive.
    void BindControl(std::int32_t vCol, com::Ref<com::Object> Ctrl, std::int32_t MoveControl = 15);

    // ---- rows -----------------------------------------------------------------------------------
    std::int32_t AddItem(const std::string& vstrItem, std::int32_t vRow = -1, bool vbRowChecked = false,
                         bool vbMarkAsNew = false, bool vbRowLocked = false, bool vbRowVisible = true,
                         std::int32_t vRowData = 0);
    // Fills the grid from the recordset's current record on; the recordset's position is
    // put back afterwards, also when a read fails (the error then reaches the caller).
    void FillGridFromQuery(ado::Recordset& ActiveRecordset, bool AddColumns, bool AddedColumnWidthAutoSize,
                           bool FitColumnWidth);
    void WindowUpdate(bool bUpdate);
    void SelectAllRows();
    void UnselectAllRows();
    std::int32_t CheckedCount() const;
    // last_row_ is the display index of the last row, so the count is one more: -1 on an empty
    // grid gives 0, and 9 gives 10. Rows hidden by a filter are still counted. The size of rows_
    // is not used, because that is the number of records held and not of rows in use.
    std::int32_t ListCount() const { return last_row_ + 1; }
    std::int32_t Rows() const { return last_row_ + 1; }
    void Clear();
    void ClearAll();
    void ClearEx(bool ForceFit = true);
    void DeleteSelected();
    void RemoveRow(std::int32_t vRow = -1);
    // The row defaults to -1, the current row, and a lone argument is taken as a row and not as a
    // value. RowData(5) reads row 5 and stores nothing; RowChecked(true) compiles as well,
    // converts true to 1 and reads row 1. A write needs both arguments.
    std::int32_t RowData(std::int32_t vRow = -1) const;
    void RowData(std::int32_t vRow, std::int32_t v);
    std::string RowTag(std::int32_t vRow = -1) const;
    void RowTag(std::int32_t vRow, const std::string& v);
    bool RowChecked(std::int32_t vRow = -1) const;
    void RowChecked(std::int32_t vRow, bool v);
    bool RowSelected(std::int32_t vRow = -1) const;
    void RowSelected(std::int32_t vRow, bool v);
    bool RowLocked(std::int32_t vRow = -1) const;
    void RowLocked(std::int32_t vRow, bool v);
    // This reader and RowChanged have neither a default row nor a writing overload: the row must
    // be named, and a host cannot set the marks through a property of the same name.
    bool RowAdded(std::int32_t vRow) const;
    bool RowChanged(std::int32_t vRow) const;
    bool RowGroupHeader(std::int32_t vRow = -1) const;
    void RowGroupHeader(std::int32_t vRow, bool v);
    bool RowVisible(std::int32_t vRow = -1) const;
    void RowVisible(std::int32_t vRow, bool v);
    float RowHeight(std::int32_t vRow = -1) const;
    void RowHeight(std::int32_t vRow, float v);
    vb::Variant RowImage(std::int32_t vRow = -1) const;
    void RowImage(std::int32_t vRow, const vb::Variant& v);
    // The six colour and font setters that start here have no reading overload for a row. Readers
    // exist per cell, so the result is looked up with calls such as CellBackColor(row, col) or
    // CellFontBold(row, col).
    void RowBackColor(std::int32_t vRow, std::uint32_t v);
    void RowForeColor(std::int32_t vRow, std::uint32_t v);
    void RowFontBold(std::int32_t vRow, bool v);
    void RowFontItalic(std::int32_t vRow, bool v);
    void RowFontUnderline(std::int32_t vRow, bool v);
    void RowFontStrikethrough(std::int32_t vRow, bool v);
    bool RowCheckBoxes() const { return row_check_boxes_; }
    void RowCheckBoxes(bool v);
    // This and RowLastVisible both return fields that start at 0, so the pair 0, 0 does not prove
    // that a row exists. Check Rows() before using either as an index.
    std::int32_t RowFirstVisible() const { return row_first_visible_; }
    std::int32_t RowLastVisible() const { return row_last_visible_; }
    std::int32_t Row() const { return row_; }
    // The counterpart of Col: the row is named and the column goes as -1. To change both, call
    // RowColSet once. Going from row 0, column 0 to row 4, column 2 with Row(4) and then Col(2)
    // makes two moves, with row 4, column 0 in between.
    void Row(std::int32_t v) { RowColSet(v, -1); }
    void RowColSet(std::int32_t lNewRow = -1, std::int32_t lNewCol = -1);
    std::int32_t MultiSelect() const { return multi_select_; }
    void MultiSelect(std::int32_t v);
    // Starts at -1, when no row has been recorded under the mouse. Test for that before passing
    // the result on: the cell and row properties take a negative row as the current row, so an
    // unchecked -1 would read or change a row the mouse is not over.
    std::int32_t MouseRow() const { return mouse_row_; }
    std::int32_t MouseCol() const;
    std::int32_t SelectedCount() const;
    void SelectedClearAll();

    // ---- cells ----------------------------------------------------------------------------------
    std::int32_t CellAlignment(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    // Cell setters have no defaults, so row, column and value must all be written, while the
    // readers default both indexes to -1. Two numbers read and three write: CellData(1, 2) returns
    // the number kept for that cell, CellData(1, 2, 7) replaces it.
    void CellAlignment(std::int32_t vRow, std::int32_t vCol, std::int32_t v);
    std::uint32_t CellBackColor(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellBackColor(std::int32_t vRow, std::int32_t vCol, std::uint32_t v);
    std::uint32_t CellForeColor(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellForeColor(std::int32_t vRow, std::int32_t vCol, std::uint32_t v);
    std::string CellFontName(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellFontName(std::int32_t vRow, std::int32_t vCol, const std::string& v);
    bool CellHandPointer(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellHandPointer(std::int32_t vRow, std::int32_t vCol, bool v);
    vb::Variant CellImage(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellImage(std::int32_t vRow, std::int32_t vCol, const vb::Variant& v);
    bool CellFontBold(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellFontBold(std::int32_t vRow, std::int32_t vCol, bool v);
    bool CellFontItalic(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellFontItalic(std::int32_t vRow, std::int32_t vCol, bool v);
    bool CellFontUnderline(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellFontUnderline(std::int32_t vRow, std::int32_t vCol, bool v);
    bool CellFontStrikethrough(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellFontStrikethrough(std::int32_t vRow, std::int32_t vCol, bool v);
    bool CellWordWrap(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellWordWrap(std::int32_t vRow, std::int32_t vCol, bool v);
    bool CellChanged(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    bool CellChecked(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellChecked(std::int32_t vRow, std::int32_t vCol, bool v);
    std::string CellText(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellText(std::int32_t vRow, std::int32_t vCol, const std::string& v);
    vb::Variant CellValue(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellValue(std::int32_t vRow, std::int32_t vCol, const vb::Variant& v);
    // Returns 16 bits although the setter takes 32, since the value shares the cell's flag word
    // (see holds_progress). A number above 32767 therefore cannot come back unchanged through this
    // reader.
    std::int16_t CellProgressValue(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellProgressValue(std::int32_t vRow, std::int32_t vCol, std::int32_t v);
    std::string CellTag(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellTag(std::int32_t vRow, std::int32_t vCol, const std::string& v);
    std::int32_t CellData(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    void CellData(std::int32_t vRow, std::int32_t vCol, std::int32_t v);
    // The value stands first here because row and column have defaults, and C++ allows defaults at
    // the end of a parameter list. This reverses the order of the other cell setters, so take care
    // when changing a call from one to the other. Reading has its own name, CellPictureGet.
    void CellPicture(com::Ref<com::Picture> vNewValue, std::int32_t vRow = -1, std::int32_t vCol = -1);
    com::Ref<com::Picture> CellPictureGet(std::int32_t vRow = -1, std::int32_t vCol = -1) const;
    // One flag for the whole grid, where CellChanged asks about a single cell. It can tell that
    // something changed but not where.
    bool CellsChanged() const { return cells_changed_; }
    // The new value travels as text whatever Mode selects, while an alignment has its own numeric
    // argument at the end. FormatCellsAlignment takes the same four range arguments with the
    // alignment alone, which spares the caller the Mode and the empty text.
    void FormatCells(std::int32_t RowFrom = 0, std::int32_t RowTo = -1, std::int32_t ColFrom = 0,
                     std::int32_t ColTo = -1, std::int32_t Mode = 8, const std::string& vNewValue = {},
                     std::int32_t vNewAlign = 4);
    void FormatCellsAlignment(std::int32_t RowFrom = 0, std::int32_t RowTo = -1, std::int32_t ColFrom = 0,
                              std::int32_t ColTo = -1, std::int32_t vAlignment = 4);

    // ---- totals ---------------------------------------------------------------------------------
    double TotalColumns(std::int32_t vCol) const;
    // The same total in exact ten-thousandths, for amounts (its sign chooses a colour without
    // a double between); nothing while a number of the column is not exact.
    std::optional<__int128> TotalColumnsUnits(std::int32_t vCol) const;
    bool TotalLineShow() const { return total_line_show_; }
    void TotalLineShow(bool v);
    std::string TotalLineCaption(std::int32_t Index) const;
    void TotalLineCaption(std::int32_t Index, const std::string& v);
    bool TotalLineColAvg(std::int32_t Index) const;
    void TotalLineColAvg(std::int32_t Index, bool v);
    bool TotalLineColInvisible(std::int32_t Index) const;
    void TotalLineColInvisible(std::int32_t Index, bool v);
    std::int32_t TotalLineColAlignment(std::int32_t Index) const;
    void TotalLineColAlignment(std::int32_t Index, std::int32_t v);
    std::uint32_t TotalLineForeColor(std::int32_t Index) const;
    void TotalLineForeColor(std::int32_t Index, std::uint32_t v);

    // ---- sorting, searching, export -------------------------------------------------------------
    void Sort(std::int32_t vCol1 = -1, std::int32_t vCol1SortType = -1, std::int32_t vCol2 = -1,
              std::int32_t vCol2SortType = -1);
    std::int32_t FindItem(const std::string& SearchText, std::int32_t SearchColumn = -1, std::int32_t SearchMode = 0,
                          bool MatchCase = false, std::int32_t StartingRow = 0);
    // Takes the same search arguments as FindItem, but here SearchColumn has no default and must
    // be named. Nothing is returned either: a caller who needs the number of a matching row has to
    // use FindItem.
    void FilterOn(const std::string& FilterText, std::int32_t SearchColumn, std::int32_t SearchMode = 0,
                  bool MatchCase = false, std::int32_t StartingRow = 0);
    void FilterOff(std::int32_t StartingRow = 0);
    void ExportGridToCsv(const std::string& strGridName, bool vbVisibleColsOnly = true,
                         bool vbVisibleRowsOnly = false, bool vbBooleanAsText = true);

    // ---- editing --------------------------------------------------------------------------------
    bool EditPending() const { return edit_pending_; }
    std::int32_t EditTrigger() const { return edit_trigger_; }
    void EditTrigger(std::int32_t v);
    std::int32_t EditMove() const { return edit_move_; }
    void EditMove(std::int32_t v);
    void ForceCellEdit(std::int32_t lNewRow = -1, std::int32_t lNewCol = -1, bool bBlankCell = false);
    bool UpdateCell(bool bAllowMove = false);

    // ---- column layout store --------------------------------------------------------------------
    void SaveColumnWidthsToRegistry(const std::string& UniqueGridName, std::string& ErrDescription);
    // The eight save and load methods return nothing; a description of a failure comes back
    // through ErrDescription, which therefore has to be a string variable and not a literal. Pass
    // an empty one, so that text left from an earlier call is not taken for a new error.
    void LoadColumnWidthsFromRegistry(const std::string& UniqueGridName, std::string& ErrDescription);
    void SaveColumnOrderToRegistry(const std::string& UniqueGridName, std::string& ErrDescription);
    void LoadColumnOrderFromRegistry(const std::string& UniqueGridName, std::string& ErrDescription);
    void SaveColumnWidthsToFile(const std::string& FileName, std::string& ErrDescription);
    void LoadColumnWidthsFromFile(const std::string& FileName, std::string& ErrDescription);
    void SaveColumnOrderToFile(const std::string& FileName, std::string& ErrDescription);
    void LoadColumnOrderFromFile(const std::string& FileName, std::string& ErrDescription);
    void RestoreColumnOrder();

    // ---- appearance and behaviour ---------------------------------------------------------------
    bool Redraw() const { return redraw_; }
    // The host's choice has a field apart from paint_enabled_, so the grid can stop its own
    // painting for a while and still report and restore what the host asked for.
    void Redraw(bool v);
    void Refresh();
    std::int32_t VisibleWidth();
    std::int32_t VisibleHeight();
    float RowNumberWidth() const { return row_number_width_; }
    bool VerticalScrollBarVisible();
    bool HorizontalScrollBarVisible();
    // Differs from the inherited hDC() in the case of one letter, and forwards to it. The two
    // return the same device context.
    win::HDC hDc() { return hDC(); }
    // The getter is declared again although it just calls the base. A setter named Enabled in this
    // class would otherwise hide the base's getter by name, and grid.Enabled() would not compile.
    // Note that it reads the base's state and not enabled_member_.
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override;

    bool AllowColumnDrag() const { return allow_column_drag_; }
    // The short setters hand the member itself to the property table instead of assigning to it.
    // The table is static and shared by all grids, so the object has to be passed along as *this.
    // A new simple property should take the same route, since a direct assignment would leave out
    // whatever the table does on a change.
    void AllowColumnDrag(bool v) { properties().set(*this, allow_column_drag_, v); }
    bool AllowColumnSwap() const { return allow_column_swap_; }
    void AllowColumnSwap(bool v) { properties().set(*this, allow_column_swap_, v); }
    bool AllowColumnHover() const { return allow_column_hover_; }
    void AllowColumnHover(bool v) { properties().set(*this, allow_column_hover_, v); }
    bool AllowColumnResizing() const { return allow_column_resizing_; }
    void AllowColumnResizing(bool v) { properties().set(*this, allow_column_resizing_, v); }
    bool AllowColumnSort() const { return allow_column_sort_; }
    void AllowColumnSort(bool v) { properties().set(*this, allow_column_sort_, v); }
    bool AllowDelete() const { return allow_delete_; }
    void AllowDelete(bool v) { properties().set(*this, allow_delete_, v); }
    bool AllowEdit() const { return allow_edit_; }
    void AllowEdit(bool v) { properties().set(*this, allow_edit_, v); }
    bool AllowInsert() const { return allow_insert_; }
    void AllowInsert(bool v) { properties().set(*this, allow_insert_, v); }
    bool AllowRowResizing() const { return allow_row_resizing_; }
    void AllowRowResizing(bool v) { properties().set(*this, allow_row_resizing_, v); }
    bool AllowWordWrap() const { return allow_word_wrap_; }
    void AllowWordWrap(bool v) { properties().set(*this, allow_word_wrap_, v); }
    bool AlphaBlendSelection() const { return alpha_blend_selection_; }
    void AlphaBlendSelection(bool v) { properties().set(*this, alpha_blend_selection_, v); }
    bool ApplySelectionToImages() const { return apply_selection_to_images_; }
    void ApplySelectionToImages(bool v) { properties().set(*this, apply_selection_to_images_, v); }
    bool AutoToolTips() const { return auto_tool_tips_; }
    void AutoToolTips(bool v) { properties().set(*this, auto_tool_tips_, v); }
    bool BackColorEvenRowsEnabled() const { return back_color_even_rows_enabled_; }
    void BackColorEvenRowsEnabled(bool v) { properties().set(*this, back_color_even_rows_enabled_, v); }
    bool CaptionWordWrap() const { return caption_word_wrap_; }
    void CaptionWordWrap(bool v) { properties().set(*this, caption_word_wrap_, v); }
    bool CenterRowImage() const { return center_row_image_; }
    void CenterRowImage(bool v) { properties().set(*this, center_row_image_, v); }
    bool FocusRectHide() const { return focus_rect_hide_; }
    void FocusRectHide(bool v) { properties().set(*this, focus_rect_hide_, v); }
    bool FocusRowHighlight() const { return focus_row_highlight_; }
    void FocusRowHighlight(bool v) { properties().set(*this, focus_row_highlight_, v); }
    bool FocusRowHighlightKeepTextForeColor() const { return focus_row_highlight_keep_text_fore_color_; }
    void FocusRowHighlightKeepTextForeColor(bool v) {
        properties().set(*this, focus_row_highlight_keep_text_fore_color_, v);
    }
    bool ScrollTrack() const { return scroll_track_; }
    void ScrollTrack(bool v) { properties().set(*this, scroll_track_, v); }
    bool ShowRowNumbers() const { return show_row_numbers_; }
    void ShowRowNumbers(bool v);
    bool ShowRowNumbersVary() const { return show_row_numbers_vary_; }
    void ShowRowNumbersVary(bool v);
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v) { properties().set(*this, back_color_, v); }
    std::uint32_t BackColorBackground() const { return back_color_background_; }
    void BackColorBackground(std::uint32_t v) { properties().set(*this, back_color_background_, v); }
    std::uint32_t BackColorEdit() const { return back_color_edit_; }
    void BackColorEdit(std::uint32_t v) { properties().set(*this, back_color_edit_, v); }
    std::uint32_t BackColorEvenRows() const { return back_color_even_rows_; }
    void BackColorEvenRows(std::uint32_t v) { properties().set(*this, back_color_even_rows_, v); }
    std::uint32_t BackColorSelected1() const { return back_color_selected1_; }
    void BackColorSelected1(std::uint32_t v) { properties().set(*this, back_color_selected1_, v); }
    std::uint32_t BackColorSelected2() const { return back_color_selected2_; }
    void BackColorSelected2(std::uint32_t v) { properties().set(*this, back_color_selected2_, v); }
    std::uint32_t BorderColor() const { return border_color_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_color_, v); }
    std::uint32_t ProgressBarColor1() const { return progress_bar_color1_; }
    void ProgressBarColor1(std::uint32_t v) { properties().set(*this, progress_bar_color1_, v); }
    std::uint32_t ProgressBarColor2() const { return progress_bar_color2_; }
    void ProgressBarColor2(std::uint32_t v) { properties().set(*this, progress_bar_color2_, v); }
    std::uint32_t ProgressBarBorderColor() const { return progress_bar_border_color_; }
    void ProgressBarBorderColor(std::uint32_t v) { properties().set(*this, progress_bar_border_color_, v); }
    std::uint32_t FocusRectColor() const { return focus_rect_color_; }
    void FocusRectColor(std::uint32_t v) { properties().set(*this, focus_rect_color_, v); }
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { properties().set(*this, fore_color_, v); }
    std::uint32_t ForeColorEdit() const { return fore_color_edit_; }
    void ForeColorEdit(std::uint32_t v) { properties().set(*this, fore_color_edit_, v); }
    std::uint32_t ForeColorHeader() const { return fore_color_header_; }
    void ForeColorHeader(std::uint32_t v) { properties().set(*this, fore_color_header_, v); }
    std::uint32_t ForeColorHeaderOver() const { return fore_color_header_over_; }
    void ForeColorHeaderOver(std::uint32_t v) { properties().set(*this, fore_color_header_over_, v); }
    std::uint32_t ForeColorSelected() const { return fore_color_selected_; }
    void ForeColorSelected(std::uint32_t v) { properties().set(*this, fore_color_selected_, v); }
    std::uint32_t GridColor() const { return grid_color_; }
    void GridColor(std::uint32_t v) { properties().set(*this, grid_color_, v); }
    std::uint32_t CaptionGradientColor1() const { return caption_gradient_color1_; }
    void CaptionGradientColor1(std::uint32_t v);
    std::uint32_t CaptionGradientColor2() const { return caption_gradient_color2_; }
    void CaptionGradientColor2(std::uint32_t v);
    std::uint32_t HeaderGradientColor1() const { return header_gradient_color1_; }
    void HeaderGradientColor1(std::uint32_t v);
    std::uint32_t HeaderGradientColor2() const { return header_gradient_color2_; }
    void HeaderGradientColor2(std::uint32_t v);
    std::int32_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int32_t v) { properties().set(*this, border_style_, v); }
    std::int32_t CacheIncrement() const { return cache_increment_; }
    void CacheIncrement(std::int32_t v);
    std::int32_t CaptionHeight() const { return caption_height_; }
    void CaptionHeight(std::int32_t v);
    std::int32_t CaptionAlignment() const { return caption_alignment_; }
    void CaptionAlignment(std::int32_t v) { properties().set(*this, caption_alignment_, v); }
    std::int32_t Theme() const { return theme_; }
    void Theme(std::int32_t v) { properties().set(*this, theme_, v); }
    std::int32_t FocusRectMode() const { return focus_rect_mode_; }
    void FocusRectMode(std::int32_t v) { properties().set(*this, focus_rect_mode_, v); }
    std::int32_t FocusRectStyle() const { return focus_rect_style_; }
    void FocusRectStyle(std::int32_t v) { properties().set(*this, focus_rect_style_, v); }
    std::int32_t FocusRowHighlightStyle() const { return focus_row_highlight_style_; }
    void FocusRowHighlightStyle(std::int32_t v) { properties().set(*this, focus_row_highlight_style_, v); }
    std::int32_t GridLines() const { return grid_lines_; }
    void GridLines(std::int32_t v) { properties().set(*this, grid_lines_, v); }
    std::int32_t GridLineWidth() const { return grid_line_width_; }
    void GridLineWidth(std::int32_t v) { properties().set(*this, grid_line_width_, v); }
    std::int32_t MaxLineCount() const { return max_line_count_; }
    void MaxLineCount(std::int32_t v) { properties().set(*this, max_line_count_, v); }
    std::int32_t SearchColumn() const { return search_column_; }
    void SearchColumn(std::int32_t v) { properties().set(*this, search_column_, v); }
    std::int32_t MinRowHeight() const { return min_row_height_; }
    void MinRowHeight(std::int32_t v);
    std::int32_t MinVerticalOffset() const { return min_vertical_offset_; }
    void MinVerticalOffset(std::int32_t v);
    std::int32_t FreezeAtCol() const { return freeze_at_col_; }
    void FreezeAtCol(std::int32_t v);
    std::int32_t ScrollBars() const { return scroll_bars_; }
    void ScrollBars(std::int32_t v);
    // Returns a reference to the stored text, without a copy. A caller that wants to keep the old
    // caption across a call of Caption(v) must copy it first, because the reference then shows the
    // new text. ColHeading and CellText return strings of their own.
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& v) { properties().set(*this, caption_, v); }
    // Hands out the reference the grid itself holds, not a duplicate font. Changing the size or
    // face of the returned object changes the font the grid uses, without the setter being called.
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    com::Ref<com::Font> FontHeader() const { return font_header_; }
    void FontHeader(com::Ref<com::Font> f);
    com::Ref<com::Object> ImageList() const { return image_list_; }
    void ImageList(com::Ref<com::Object> list);
    vb::Variant ExpandRowImage() const;
    void ExpandRowImage(const vb::Variant& v);

    // Task-bar pass-through (0: nothing was called).
    std::int32_t TaskBar_SetProgressState(win::HWND hWnd, std::int32_t Flags);
    std::int32_t TaskBar_SetProgressValue(win::HWND hWnd, std::int32_t Percent);
    std::int32_t TaskBar_SetOverlayIcon(win::HWND hWnd, win::HICON hIcon, std::string Description);
    std::int32_t TaskBar_SetThumbnailClip(win::HWND hWnd, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                                          std::int32_t Bottom);
    std::int32_t TaskBar_SetThumbnailTooltip(win::HWND hWnd, std::string Tip);
    // Copying the vector copies the icon handles, not the icons behind them, so the icons must
    // stay valid at least until the call returns.
    std::int32_t TaskBar_ThumbBarAddButtons(win::HWND hWnd, std::int32_t Buttons, std::vector<win::HICON> icons);

    // ---- life cycle -----------------------------------------------------------------------------
    void UserControl_Initialize() override;
    // In the usual life of such a control, Initialize comes first, then InitProperties when the
    // control is newly placed, or ReadProperties when it is loaded with stored settings. The two
    // are alternatives, so work that both cases need belongs in a helper called from both and not
    // in one of them.
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Show() override;
    void UserControl_Terminate() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                 std::int16_t& Shift, float& X, float& Y) override;
    // Answers through its references and not through a return value: bHandled and lReturn belong
    // to the caller, who reads them after the call. bBefore is part of the question, so code for a
    // message has to look at it as well as at uMsg.
    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

    // ---- what tests, benchmarks and the gallery look at -----------------------------------------
    vb::TextBox* editor() const { return txtEdit; }
    vb::PictureBox* tool_tip() const { return picToolTip; }
    std::int32_t last_row() const { return last_row_; }
    // The number of records held in rows_, not the number of rows. The rows in use end at
    // last_row_, so a loop over the data must run to last_row() and not to this value.
    std::int32_t row_capacity() const { return static_cast<std::int32_t>(rows_.size()); }
    // Maps a display row to its record number: with row_order_ holding 2, 0, 1, display row 0
    // gives record 2. It uses at(), so an index outside the map throws, and -1 does too because
    // the cast turns it into a huge unsigned number. row_at makes the same step without a check.
    std::int32_t row_record(std::int32_t display) const { return row_order_.at(static_cast<std::size_t>(display)); }
    // The same mapping for columns, from display position to column index. The current column is a
    // position, so column_at(Col()) gives the vCol that the column and cell properties expect;
    // with no current column, Col() is -1 and the call throws.
    std::int32_t column_at(std::int32_t position) const { return column_order_.at(static_cast<std::size_t>(position)); }
    const grid::FormatPool& format_pool() const { return pool_; }
    std::int32_t cell_format_index(std::int32_t vRow, std::int32_t vCol) const;
    std::int32_t default_row_height() const { return default_row_height_; }
    // A plain assignment, with no property table, measuring or repaint behind it. Rows that
    // already have a height do not change through this call.
    void default_row_height(std::int32_t v) { default_row_height_ = v; }
    bool paint_enabled() const { return paint_enabled_; }
    bool redraw_pending() const { return repaint_pending_; }
    bool run_mode() const { return run_mode_; }
    bool painting() const { return painting_; }
    // Useful as a difference: read it before and after an action, and an equal value means that no
    // pass drew in between. The number itself depends on everything that happened earlier.
    std::uint32_t paint_passes() const { return paint_passes_; }
    std::int32_t rows_top() const { return rows_top_; }
    std::int32_t header_text_height() const { return header_text_height_; }
    std::int32_t check_box_size() const { return check_box_size_; }
    std::int32_t check_indent() const { return check_indent_; }
    std::int32_t text_indent() const { return text_indent_; }
    std::int32_t caption_band_height() const { return caption_band_height_; }
    std::int32_t header_right() const { return header_right_; }
    std::int32_t sort_column1() const { return sort_column1_; }
    std::int32_t sort_column2() const { return sort_column2_; }
    std::int32_t column_sort_state(std::int32_t vCol) const;
    std::int32_t column_left(std::int32_t vCol) const;
    std::int32_t column_pixel_width(std::int32_t vCol) const;
    // Whether the cell's text (as its column formats it, in its own font) is drawn whole in the
    // room the paint leaves it on one line: a caller may shorten a text that is not.
    bool cell_text_whole(std::int32_t vRow, std::int32_t vCol);
    std::int32_t edit_row() const { return edit_row_; }
    std::int32_t edit_col() const { return edit_col_; }
    std::int32_t hot_header() const { return hot_header_; }
    std::int32_t scroll_pos(int bar) { return ScrollBarPos(bar); }
    void scroll_to(int bar, std::int32_t pos) { SetScrollBarPos(bar, pos); }
    // Bar 0 is the horizontal one, and any other number is taken as the vertical one, with no
    // range check. It reads the grid's own record of the state and does not ask the window.
    bool scroll_bar_shown(int bar) const { return bar == 0 ? hbar_shown_ : vbar_shown_; }
    std::int32_t row_from_y(float y) const { return RowFromY(y); }
    std::int32_t column_from_x(float x) const { return ColumnFromX(x); }
    std::int32_t rows_per_page() const { return RowsPerPage(); }
    // first is the row that heads the page for this calculation. The default -1 is not a row and
    // is passed on to RowTop unchanged, so any special treatment of it has to stay there.
    std::int32_t row_top(std::int32_t row, std::int32_t first = -1) const { return RowTop(row, first); }
    // ColumnRect fills its second argument and returns nothing, so this wrapper supplies the
    // rectangle. It is zeroed first, so that the result is defined even for fields the call does
    // not write.
    win::RECT column_rect(std::int32_t col) const {
        win::RECT r{};
        ColumnRect(col, r);
        return r;
    }
    // The paint pass as its callers start it (the benchmark's page repaint).
    void paint(bool paint_now = true, bool hide_focus = false) { PaintGrid(paint_now, hide_focus); }
    // Passes true for apply each time; a layout calculation without applying it can be had from
    // inside the class only.
    void recalc_layout() { RecalcLayout(true); }
    void recalc_metrics() { RecalcMetrics(); }
    void measure_row_height(std::int32_t display_row) { MeasureRowHeight(display_row); }
    std::string wrap_heading(const std::string& text, int width, int lines);
    // The tick source of the hover wait and the type-ahead window (tests advance it).
    static std::uint32_t tick_count();

private:
    // Names a struct of namespace pelisk, which is a different type from the nested PaintPass
    // declared further down. The friendship opens the private fields to GridPaintPass alone.
    friend struct GridPaintPass;

    // ---- model (grid_model.cpp) -----------------------------------------------------------------
    bool NormalizeCellIndex(std::int32_t& row, std::int32_t& col) const;
    // Goes from display row to record without a check on either vector, so the caller must have
    // made sure that display lies between 0 and last_row_. With row_order_ holding 2, 0, 1,
    // row_at(0) is rows_[2]. The reference points into a vector: do not keep it across anything
    // that can add records, since growing rows_ moves them.
    grid::GridRow& row_at(std::int32_t display) { return rows_[static_cast<std::size_t>(row_order_[static_cast<std::size_t>(display)])]; }
    const grid::GridRow& row_at(std::int32_t display) const {
        return rows_[static_cast<std::size_t>(row_order_[static_cast<std::size_t>(display)])];
    }
    // Returns a pointer where row_at returns a reference, and a pointer can be null, so look at it
    // before using it. Like a row reference it must not be kept across a change to the stored rows
    // or cells.
    grid::GridCell* cell_at(std::int32_t display, std::int32_t col);
    const grid::GridCell* cell_at(std::int32_t display, std::int32_t col) const;
    // The total of column `col`, worked out from its cells the first time it is asked.
    const grid::ColumnTotal& total_of(std::int32_t col) const;
    const grid::GridColumn& column(std::int32_t vCol) const;
    grid::GridColumn& column(std::int32_t vCol);
    grid::CellFormat grid_default_format() const;
    // Takes a record number, not a display row, so a caller holding a display row has to go
    // through row_order_ first. While the map still runs 0, 1, 2 the two numbers agree and a
    // mix-up goes unnoticed; after a sort it formats the wrong row.
    void SetCellFormat(std::int32_t record, std::int32_t col, std::int32_t mode, const vb::Variant& value);
    // The pool entry of the grid's own back colour, text colour and font.
    std::int32_t default_format_entry();
    // The new state is an argument, so the same method both sets and clears the mark. Progress-bar
    // columns are the exception described below, where the word holds a value instead.
    void MarkCellChanged(std::int32_t row, std::int32_t col, bool changed);
    // In a progress-bar column a cell's flag word holds its progress value, so the flag
    // lets (changed mark, font styles, word wrap) leave it alone there.
    bool holds_progress(std::int32_t col) const {
        // The two range tests must stand before the index: && stops at the first false one, so -1
        // or Cols() answers false and never reaches columns_. Callers may therefore ask about a
        // column that does not exist.
        return col >= 0 && col < Cols() && columns_[static_cast<std::size_t>(col)].DataType == grid::TypeProgressBar;
    }
    void ParseHeaderFormatString();
    void erase_columns();
    // Reads paint_enabled_ at the moment of the call and passes it as PaintNow, with the focus
    // rectangle not hidden. PaintGrid is called even while painting is off and has to deal with
    // that case itself, so callers need no test of their own.
    void repaint() { PaintGrid(paint_enabled_, false); }
    void SetRedraw(bool on);
    void RefreshIfRedraw();
    std::int32_t ColumnDisplayIndex(std::int32_t col) const;
    grid::CellExtras& extras_of(grid::GridRow& r);
    std::string bool_text(bool v) const;

    // ---- metrics and geometry (grid_metrics.cpp) ---------------------------------------------
    void RecalcMetrics();
    void AutoSizeColumn(std::int32_t c);
    std::int32_t CalcHeaderHeight();
    std::int32_t measure_height(const std::string& text, win::HFONT font);
    std::int32_t measure_width(const std::string& text, win::HFONT font);
    // Delivers the result through rect, which the caller has to supply. The argument is a column,
    // as in column_rect above, and not an x coordinate; ColumnFromX goes the other way.
    void ColumnRect(std::int32_t col, win::RECT& rect) const;
    std::int32_t RowTop(std::int32_t row, std::int32_t first) const;
    std::int32_t RowsPerPage() const;
    std::int32_t VisibleRowCount() const;
    void MeasureRowHeight(std::int32_t row);
    std::int32_t ColumnLeft(std::int32_t position) const;
    void HitTest(std::int32_t row, std::int32_t position, std::int32_t y, win::RECT& rect, std::int32_t kind) const;
    // The marker width starts at 3, so with the starting value no column qualifies, and a width of
    // 4 or more makes the column at display position 0 the marker column. The comparison and the
    // initial value of row_marker_width_ belong together: raising one without the other would
    // change the answer for a default grid.
    bool IsMarkerColumn(std::int32_t display_col) const { return row_marker_width_ > 3 && display_col == 0; }
    std::int32_t first_on_screen_column() const;
    float scale_width() const;
    float scale_height() const;
    // A GDI font of the grid's size with this face and these styles (kept, made once).
    win::HFONT cell_font(const std::string& face, std::int16_t flags);
    win::HFONT base_font();
    win::HFONT header_font();

    // ---- scrolling (grid_scroll.cpp) -------------------------------------------------------------
    std::int32_t ScrollBarPos(int bar) const;
    void SetScrollBarPos(int bar, std::int32_t pos);
    std::int32_t ScrollBarMin(int bar) const;
    std::int32_t ScrollBarMax(int bar) const;
    void ShowGridScrollBar(int bar, bool show);
    void UpdateScrollBars(bool apply);
    void RecalcLayout(bool apply);
    void set_bar_range(int bar, std::int32_t max, bool reset_pos);
    // The return value and result are separate answers, so a search can report that it found
    // nothing without a special row number. Test the bool before using result; the same goes for
    // PrevEditableRow.
    bool NextEditableRow(std::int32_t step, bool includeLocked, std::int32_t& result) const;
    bool PrevEditableRow(std::int32_t step, bool includeLocked, std::int32_t& result) const;
    bool column_editable_at(std::int32_t position) const;
    // Unlike the row searches this returns nothing, so a column comes back through result alone.
    // The caller has to set it before the call and compare it afterwards to learn whether there
    // was another column to go to.
    void NextEditableCol(bool fromStart, std::int32_t& result);
    void PrevEditableCol(bool fromStart, std::int32_t& result);
    std::int32_t KeyNavigationRow(bool up);
    bool EnsureVisible(std::int32_t row, std::int32_t col, bool scroll, bool makeCurrent);
    void AutoScrollRows(std::int32_t direction);
    void auto_scroll_tick();
    void handle_scroll(win::UINT msg, win::WPARAM wParam);
    // first and last are references and may come back changed, so pass variables and go on with
    // their new values. A caller that still needs the range it asked for has to copy it
    // beforehand.
    bool SelectRowRange(bool select, std::int32_t& first, std::int32_t& last);
    std::int32_t ColumnFromX(float x) const;
    std::int32_t RowFromY(float y) const;
    bool hits_glyph(std::int32_t row, std::int32_t col, std::int32_t kind, float x, float y) const;

    // ---- painting (grid_paint.cpp) ----------------------------------------------------------------
    void PaintGrid(bool PaintNow, bool HideFocus);
    void PaintCaption();
    std::int32_t LayoutHeaders(bool forceSingleLine);
    void PaintHeaders(std::int32_t position, std::int32_t state, bool forceSingleLine, bool rowNumberCell);
    void PaintHeaderBackground(win::HDC dc, win::RECT& rect, std::int32_t state, bool captionColors);
    void DrawSortArrow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t direction);
    void PaintBorder();
    void RepaintHeaders(bool singleLine);
    bool DrawButton(win::RECT& rect, std::int32_t state);
    // One pass, in its numbered steps.
    struct PaintPass;
    void paint_pass(bool HideFocus, bool& request);
    void start_columns();
    // The pass object carries the state of one paint from step to step: this method gets it
    // writable, and the rows, bands, cells and totals receive the same object after it. Values
    // that must last beyond a single pass belong in the grid's fields.
    void prepare_pass(PaintPass& p);
    std::int32_t start_rows();
    void measure_row_numbers(std::int32_t last);
    std::int32_t paint_rows(PaintPass& p);
    void paint_row_number(PaintPass& p, std::int32_t i, const grid::GridRow& row);
    bool paint_row_band(PaintPass& p, const grid::GridRow& row, bool parity);
    void paint_cell(PaintPass& p, std::int32_t i, std::int32_t c, const grid::GridRow& row, std::int32_t x,
                    bool selected_look);
    // tr is passed by value, so the text code can narrow it for margins, a tick or an image
    // without disturbing the rectangle its caller goes on using.
    void paint_cell_text(PaintPass& p, std::int32_t i, std::int32_t c, const grid::GridRow& row, win::RECT tr,
                         bool selected_look);
    void paint_totals(PaintPass& p);
    // Takes the pass as const, so drawing the lines cannot alter it, and learns from totals_drawn
    // whether the totals line is there. That flag has to be known first, which puts this step
    // after paint_totals.
    void paint_grid_lines(const PaintPass& p, bool totals_drawn);
    void paint_focus_rect(win::HDC dc);
    std::string wrap_text_cell(const std::string& s, std::int32_t width);

    // ---- editing (grid_edit.cpp) -------------------------------------------------------------------
    bool CanEdit() const { return allow_edit_ && last_row_ >= 0; }
    bool StartEdit(bool bAllowMove = false);
    void BeginEdit(std::int32_t row, std::int32_t col);
    void PositionEditor();
    void close_editor_discard();
    // KeyAscii is a reference because the text box goes on with the value left in it: by the rule
    // of this event, setting it to 0 drops the key. The same holds for editor_filter, which takes
    // the key in the same way.
    void txtEdit_KeyPress(std::int16_t& KeyAscii);
    void editor_filter(std::int16_t& KeyAscii);

    // ---- sorting (grid_sort.cpp) --------------------------------------------------------------------
    void SortRange(std::int32_t first, std::int32_t last, std::int32_t col, std::int32_t direction);
    void SortSecondary();

    // ---- input (grid_input.cpp) ----------------------------------------------------------------------
    void HoverToolTip(std::int32_t row, std::int32_t col);
    void hover_tick();
    void ShowCellToolTip(std::int32_t row, std::int32_t col);
    void hide_tip();
    void ShowHandPointer(bool show);
    // Besides the key itself, this gives two answers back through its references. The caller has
    // to initialise both flags, since a path that has nothing to say about them may leave them as
    // they were.
    void handle_space(std::int16_t& KeyCode, bool& repaint_flag, bool& replace);
    void handle_delete(std::int16_t& KeyCode, bool& repaint_flag, std::int32_t& target_row);

    // ---- persistence (grid_persist.cpp) ------------------------------------------------------------
    void ApplyThemeColors();
    void header_tail();
    void rebuild_in_design();
    void runtime_startup();
    std::int32_t text_height_of(const std::string& sample);

    // constituents
    vb::TextBox* txtEdit = nullptr;
    // Plain pointers without ownership, null until the controls have been made. Destroying the
    // grid's fields does not delete what they point to, and code that can run early has to test
    // them first.
    vb::PictureBox* picToolTip = nullptr;
    vb::TimerControl* tmrHover = nullptr;
    vb::TimerControl* tmrAutoScroll = nullptr;
    // Holds the connections for as long as the grid lives. A scoped connection ends when its
    // object goes, so a link that is made but not stored here would be cut at the end of the
    // statement or block that made it.
    std::vector<com::ScopedConnection> links_;
    com::Ref<cSelfSub> cSub;
    com::Ref<ITaskBarList3> task_bar_;
    win::HRGN clip_region_;
    std::int32_t editor_base_style_ = 0;

    // the model
    std::vector<grid::GridColumn> columns_;
    // Entry p is the index of the column shown at position p, so 2, 0, 1 shows column 2 first. The
    // entries must stay a permutation of the indexes into columns_: adding or erasing a column has
    // to update both vectors, or a position would lead past the end.
    std::vector<std::int32_t> column_order_;
    std::vector<grid::TotalLineColumn> total_line_columns_;
    // Mutable because total_of is const and still stores the total it works out on the first
    // request. A stored total does not follow the cells by itself, so code that changes a cell
    // must also drop or correct the entry of its column, or the old sum would be shown.
    mutable std::vector<grid::ColumnTotal> column_totals_;
    // Indexed by record number, not by display row. Sorting leaves the records where they are, so
    // a record number stays good across a sort while a display row does not.
    std::vector<grid::GridRow> rows_;
    // Entry d is the record shown as display row d. Swapping two entries swaps two rows on screen
    // without moving their cells, which keeps sorting cheap for wide rows. Each number in use must
    // be a valid index into rows_ and occur once, or one row would show twice and another not at
    // all.
    std::vector<std::int32_t> row_order_;
    // Cells refer to entries by index, and one entry may serve many cells. Changing an entry in
    // place for the sake of one cell would restyle all the others that share it, so a cell with a
    // new look has to move to another entry and the reference counts have to follow.
    grid::FormatPool pool_;
    std::int32_t default_format_ = grid::no_format;  // the entry of the grid's own colours and font
    // The last colour change of a cell's format: from which entry, to which.
    struct FormatStep {
        // from, mode and value together describe the change, and to is where it led; all three
        // have to match before to can be used again. One step is kept, which helps when a run of
        // cells gets the same colour one after the other.
        std::int32_t from = grid::no_format, mode = 0, value = 0, to = grid::no_format;
        std::uint64_t rewrites = 0;
    };
    FormatStep last_format_step_;
    // The display index of the last row in use, -1 when there is none. Rows(), ListCount() and
    // CanEdit() all rest on it, so it has to be brought up to date with every row added or
    // removed.
    std::int32_t last_row_ = -1;
    std::int32_t cache_increment_ = 10;
    std::int32_t default_row_height_ = 0;
    // row_ is a display index and col_ a display position, with -1 for no current cell. Neither
    // may be used directly as an index into rows_ or columns_; each goes through its order map
    // first.
    std::int32_t row_ = -1, col_ = -1;
    bool cells_changed_ = false;
    // All three start false, so a new grid does not draw on repaint() until painting has been
    // switched on. repaint_pending_ remembers a change made meanwhile, so that switching on can
    // tell whether a repaint is due.
    bool paint_enabled_ = false, redraw_ = false, repaint_pending_ = false;
    // A paint pass can let window messages run, as the held wheel notches below show, so grid
    // methods may be entered again while one is under way. Code on such a path has to look at
    // these flags before it starts another pass.
    bool run_mode_ = false, painting_ = false, paint_blocked_ = false, subclassed_ = false;
    bool mouse_move_armed_ = false;
    std::uint32_t paint_passes_ = 0;  // passes that drew (Sort repaints when none did)
    bool terminated_ = false;
    std::string header_format_string_;

    // metrics
    std::int32_t text_draw_flags_ = 0, check_box_size_ = 0, image_height_ = 0, image_width_ = 0;
    std::int32_t check_indent_ = 0, text_indent_ = 3, rows_top_ = 0, header_text_height_ = 0;
    // The marker width and the image's left edge both rest at 3, the same as text_indent_ above.
    // IsMarkerColumn compares with that number, so treat it as the width without markers and not
    // as zero.
    std::int32_t caption_band_height_ = 0, row_marker_width_ = 3, row_image_left_ = 3;
    bool has_image_list_ = false;
    float row_number_width_ = 0;
    std::int32_t row_first_visible_ = 0, row_last_visible_ = 0;
    std::int32_t header_right_ = 0;
    std::int32_t first_column_ = 0;
    std::int32_t last_header_state_ = 1;
    // Keeps the font objects so that a face and style used by many cells is made once. The fonts
    // have the size of the grid's own font, so a change of that size has to empty the map or be
    // part of the key; otherwise cells would go on using the old size.
    std::map<std::string, com::Ref<com::Font>> font_cache_;
    // Two scoped connections, one for each font. Assigning a new connection ends the old one, so
    // when a font is replaced its watch has to be replaced too, or the grid would still listen to
    // a font it no longer uses.
    com::ScopedConnection font_watch_, header_font_watch_;

    // scroll bars
    bool hbar_shown_ = false, vbar_shown_ = false;
    // Kept apart from the two shown flags, because a bar can be attached to the window and still
    // be hidden.
    bool bars_attached_ = false;

    // properties
    com::Ref<com::Font> font_, font_header_;
    // The name and the two styles below are copies of values that also live in font_. They do not
    // follow it on their own and must be refreshed when the font changes.
    std::string base_font_name_;
    bool base_font_bold_ = false, base_font_italic_ = false;
    com::Ref<com::Object> image_list_;
    std::int16_t image_scale_mode_ = 1;
    std::int16_t expand_row_image_ = 0;
    std::string caption_;
    // Starting values of the switches. allow_edit_, allow_insert_ and allow_delete_ are false, so
    // a grid is read-only until the host turns them on: CanEdit() answers false even when there
    // are rows. Column resizing starts on, while dragging, swapping and sorting columns start off.
    bool allow_column_drag_ = false, allow_column_swap_ = false, allow_column_hover_ = true,
         allow_column_resizing_ = true, allow_column_sort_ = false, allow_delete_ = false, allow_edit_ = false,
         allow_insert_ = false, allow_row_resizing_ = false, allow_word_wrap_ = false, alpha_blend_selection_ = false,
         apply_selection_to_images_ = false, auto_tool_tips_ = true, back_color_even_rows_enabled_ = true,
         caption_word_wrap_ = false, center_row_image_ = true, focus_rect_hide_ = false,
         focus_row_highlight_ = true, focus_row_highlight_keep_text_fore_color_ = true, scroll_track_ = true,
         show_row_numbers_ = false, show_row_numbers_vary_ = false, show_column_headers_ = true,
         column_header_small_ = true, display_ellipsis_ = true, total_line_show_ = false, row_check_boxes_ = false,
         enabled_member_ = true;
    // The caption pair and the header pair start with the same two colours but are separate fields
    // with separate setters, so changing one leaves the other alone. The two selection colours
    // also start equal and are set one by one.
    std::uint32_t back_color_ = 0x80000005u, back_color_background_ = 0xFFFFFF, back_color_edit_ = 0xD7FCFE,
                  back_color_even_rows_ = 0xF9F9F9, back_color_selected1_ = 0xFDF4E2,
                  back_color_selected2_ = 0xFDF4E2, border_color_ = 0xDBC9BA, progress_bar_color1_ = 0xFFFFFF,
                  progress_bar_color2_ = 0xE7A665, progress_bar_border_color_ = 0xDBC9BA,
                  focus_rect_color_ = 0xE7A665, fore_color_ = 0, fore_color_edit_ = 0x80,
                  fore_color_header_ = 0x917069, fore_color_header_over_ = 0x917069, fore_color_selected_ = 0x80,
                  grid_color_ = 0xF7EADF, caption_gradient_color1_ = 0xFDF7F2, caption_gradient_color2_ = 0xF9F3EF,
                  header_gradient_color1_ = 0xFDF7F2, header_gradient_color2_ = 0xF9F3EF;
    // freeze_at_col_ starts at -1, which is no column, while search_column_ starts at 0, the first
    // one. A zero therefore means a real column in both and must not be read as unset.
    std::int32_t border_style_ = 1, caption_height_ = 0, caption_alignment_ = 5, theme_ = 2, focus_rect_mode_ = 1,
                 focus_rect_style_ = 0, focus_row_highlight_style_ = 1, grid_lines_ = 1, grid_line_width_ = 1,
                 max_line_count_ = 0, search_column_ = 0, min_row_height_ = 0, min_vertical_offset_ = 2,
                 freeze_at_col_ = -1, scroll_bars_ = 2, multi_select_ = 0, edit_trigger_ = 52, edit_move_ = 0;
    std::int16_t column_header_lines_ = 2;

    // sorting
    std::int32_t sort_column1_ = -1, sort_column2_ = -1;

    // editing
    bool edit_pending_ = false;
    // The edited cell is remembered apart from row_ and col_, so the text can still be stored in
    // the right cell if the current cell moves before the edit ends. Both are -1 while no cell is
    // named.
    std::int32_t edit_row_ = -1, edit_col_ = -1;
    win::HWND bound_parent_window_;

    // input
    std::int32_t mouse_row_ = -1, mouse_col_ = -1;
    // The row has -1 for none, but press_x_ has no such value, since 0 is an ordinary coordinate.
    // Look at pressed_row_ or button_down_ to learn whether the position means anything.
    std::int32_t pressed_row_ = -1, press_x_ = 0;
    bool button_down_ = false;
    // Four separate header states, each -1 when it does not apply, because 0 is the first header.
    // A test such as if (hot_header_) would be wrong both ways: false for the first header and
    // true for none.
    std::int32_t pressed_header_ = -1, swap_header_ = -1, drag_header_ = -1, hot_header_ = -1;
    // Each index is paired with an anchor that is meaningful only while a resize is going on.
    // Compare resize_col_ or resize_row_ with -1 to find out, as an anchor of 0 can be a real one.
    std::int32_t resize_col_ = -1, col_anchor_ = 0, resize_row_ = -1, row_anchor_ = 0;
    std::int32_t auto_scroll_dir_ = 0;
    std::int32_t last_clicked_col_ = -1;
    std::int32_t navigation_column_ = 0;
    bool row_refused_ = false, col_refused_ = false;
    bool busy_ = false;
    // Wheel notches that came while a paint pass ran its messages, scrolled after it.
    std::vector<win::WPARAM> held_wheel_;
    // Scrolling a held notch can paint, and painting can hold further notches. The flag marks that
    // the list is already being worked off, so that a nested call need not start on the same list
    // again.
    bool wheel_draining_ = false;
    bool mouse_inside_ = false;
    bool mouse_captured_ = false;
    std::int16_t last_key_code_ = 0;
    std::int16_t shift_state_ = 0;
    bool key_held_ = false;
    std::string search_text_;
    // Ticks are unsigned 32-bit numbers that wrap to 0, so work out the time passed as now minus
    // this value, in unsigned arithmetic. From 0xFFFFFFF6 to 4 that gives 14, while comparing now
    // with a start plus a wait would fail at the wrap.
    std::uint32_t search_time_ = 0;
    std::int32_t mouse_down_row_ = -1;
    // the tool tip's hover wait
    bool hover_waiting_ = false, hover_cancel_ = false;
    // Zero is a possible tick, so this field cannot tell whether a wait is on; hover_waiting_
    // does. The time passed is taken by the same unsigned subtraction as for search_time_.
    std::uint32_t hover_start_ = 0;
};

}  // namespace pelisk
