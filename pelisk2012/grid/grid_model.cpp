// USFlexGrid: the records and the members that read and change them (columns, rows,
// cells, formats, totals), emptying the grid, and the redraw switch.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/data/recordset.h"

namespace pelisk {

using namespace grid;

namespace {

// Holds the grid's data and changes it on the caller's behalf. Rows sit in rows_ in the order they
// were added, and row_order_ turns a display position into a record; columns_ and column_order_ do
// the same for columns. Cells share looks through indexes into the counted pool_, and column
// totals are started on first reading, then kept up by the edits. A let resolves its address,
// changes the record, then asks for a repaint, which waits while paint_enabled_ is off. Clear
// drops rows, formats and totals together and leaves Redraw off, so a caller turns it on again
// afterwards.
[[noreturn]] void out_of_range() { vb::raise(vb::ErrorNumber::SubscriptOutOfRange); }

// Rounds to the nearest whole pixel, with halves going to the even one in the default rounding
// mode. At 15 twips a pixel, 1001 twips are 66.73 pixels and give 67.
std::int32_t px_of_twips(double twips) { return static_cast<std::int32_t>(std::nearbyint(twips / vb::twips_per_pixel)); }

// The parts are views into text, so text must outlive them. Empty fields are kept, since the
// fields are read by position: "a;;b" gives three parts and "a;" gives two, the last one empty.
// Only a wholly empty text gives no parts, so an empty header string makes no columns.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    for (std::size_t start = 0;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// One column of HeaderFormatString: its eleven fields (or more) and its width read as a
// Single; nothing for an entry that is malformed (too few fields, a width that is no number),
// which ends the reading of the text.
struct HeaderEntry {
    // In AddColumn's argument order: caption, width, alignment, data type, format, input filter,
    // image alignment, word wrap, index, visible, locked. Fields after the eleventh are kept here
    // but not read.
    std::vector<std::string> fields;
    // In twips, as written in the text, before the extra twip that AddColumn adds.
    float width = 0;
};

// Both the check in the HeaderFormatString let and the reading in ParseHeaderFormatString go
// through here, so they agree on where the text stops being readable. Only the field count and the
// width are tested; the other numbers are converted later and can still raise an error there.
std::optional<HeaderEntry> header_entry(std::string_view entry) {
    HeaderEntry e;
    for (std::string_view f : split(entry, ';')) e.fields.emplace_back(f);
    if (e.fields.size() < 11) return std::nullopt;
    try {
        e.width = vb::CSng(vb::Variant(e.fields[1]));
    } catch (const vb::Error&) {
        return std::nullopt;
    }
    // A NaN must stop here: it compares false with both bounds, so the std::clamp in
    // ParseHeaderFormatString would hand it on unchanged.
    if (std::isnan(e.width)) return std::nullopt;
    return e;
}

}  // namespace

// Tests the rounded pixel count, the same figure px_of_twips stores, so a width that passes cannot
// exceed max_column_pixels once laid out. Infinity and NaN fail at isfinite, before the conversion
// to an integer. AddColumn passes its width plus one, ColWidth the bare width.
bool grid::column_width_fits(double twips) {
    return std::isfinite(twips) && twips >= 0 && std::nearbyint(twips / vb::twips_per_pixel) <= max_column_pixels;
}

// ---- addressing ------------------------------------------------------------------------------

bool USFlexGrid::NormalizeCellIndex(std::int32_t& row, std::int32_t& col) const {
    // Turns a caller's address into an existing display row and a column index, writing both back.
    // With last_row_ at 4 and row_ at 2, row -1 becomes 2 and row 9 becomes 4. A column past the
    // end is not clamped but refused. The result must be tested before use, because row may have
    // been rewritten even when the answer is false.
    if (last_row_ == -1) return false;
    if (row < 0) row = row_ == -1 ? 0 : row_;
    else if (row > last_row_) row = last_row_;
    if (col < 0) {
        if (columns_.empty()) return false;
        // The current column col_ is a display position while callers need a column index, hence
        // the step through column_order_. With the order {2,0,1} and col_ at 0, the answer is
        // column 2.
        col = col_ == -1 ? 0 : column_order_[static_cast<std::size_t>(col_)];
        return true;
    }
    return col < Cols();
}

// A let addresses an existing cell only: a row past the end, or -1 without a current row,
// changes nothing (a get reads the clamped cell).
static bool let_address_ok(std::int32_t row, std::int32_t current_row, std::int32_t last_row) {
    if (row > last_row) return false;
    if (row < 0 && current_row == -1) return false;
    return true;
}

// Null means that the row has no cell in that column. The pointer goes into the row's own vector,
// so it must not be kept across anything that resizes rows_ or Cells, such as AddItem, AddColumn
// or RemoveRow.
GridCell* USFlexGrid::cell_at(std::int32_t display, std::int32_t col) {
    GridRow& r = row_at(display);
    if (col < 0 || static_cast<std::size_t>(col) >= r.Cells.size()) return nullptr;
    return &r.Cells[static_cast<std::size_t>(col)];
}

const GridCell* USFlexGrid::cell_at(std::int32_t display, std::int32_t col) const {
    const GridRow& r = row_at(display);
    if (col < 0 || static_cast<std::size_t>(col) >= r.Cells.size()) return nullptr;
    return &r.Cells[static_cast<std::size_t>(col)];
}

// Columns are strict where rows are lenient: there is no clamping and -1 does not mean the current
// column, so a bad index raises SubscriptOutOfRange. The index is the column's place in columns_,
// not its position on screen.
const GridColumn& USFlexGrid::column(std::int32_t vCol) const {
    if (vCol < 0 || vCol >= Cols()) out_of_range();
    return columns_[static_cast<std::size_t>(vCol)];
}

GridColumn& USFlexGrid::column(std::int32_t vCol) {
    if (vCol < 0 || vCol >= Cols()) out_of_range();
    return columns_[static_cast<std::size_t>(vCol)];
}

std::int32_t USFlexGrid::ColumnDisplayIndex(std::int32_t col) const {
    // The test for empty columns_ is needed because erase_columns leaves a single 0 in
    // column_order_, which would otherwise match column 0 of a grid without columns. An unknown
    // column also gives 0, so a 0 does not prove that the column exists.
    for (std::size_t p = 0; p < column_order_.size() && !columns_.empty(); ++p)
        if (column_order_[p] == col) return static_cast<std::int32_t>(p);
    return 0;
}

// Tags, data and pictures are rare, so a row gets this block on the first write to one of them.
// The gets test for a null Extras instead of calling this, which keeps reading free of allocation.
CellExtras& USFlexGrid::extras_of(GridRow& r) {
    if (!r.Extras) r.Extras = std::make_unique<CellExtras>();
    return *r.Extras;
}

std::string USFlexGrid::bool_text(bool v) const { return vb::CStr(vb::Variant(v)); }

std::int32_t USFlexGrid::cell_format_index(std::int32_t vRow, std::int32_t vCol) const {
    if (!NormalizeCellIndex(vRow, vCol)) return no_format;
    const GridCell* c = cell_at(vRow, vCol);
    return c ? c->FormatIndex : no_format;
}

// ---- formats ---------------------------------------------------------------------------------

CellFormat USFlexGrid::grid_default_format() const {
    // Fields not set here keep CellFormat's own defaults. Without a font the name is empty.
    CellFormat f;
    f.BackColor = back_color_;
    f.ForeColor = fore_color_;
    f.FontName = font_ ? font_->Name() : std::string();
    return f;
}

// Takes a record, not a display position, so callers pass row_order_[row]. A pool entry may be
// shared by many cells and is never edited in place: the cell's values are copied, one is changed,
// and the cell moves to the entry holding the result. A record or column out of range throws from
// at().
void USFlexGrid::SetCellFormat(std::int32_t record, std::int32_t col, std::int32_t mode, const vb::Variant& value) {
    if (last_row_ == -1) return;
    GridCell& cell = rows_.at(static_cast<std::size_t>(record)).Cells.at(static_cast<std::size_t>(col));
    const std::int32_t old = cell.FormatIndex;
    // A colour given to row after row (a statement's rows of one kind) goes from one entry to
    // the same other entry each time: remembered, without building and hashing the values.
    const bool colour = mode == FormatBackColor || mode == FormatForeColor;
    const std::int32_t wanted = colour ? value.to_int32() : 0;
    // Holds one step: from entry, mode, colour and resulting entry. If a thousand cells at entry 3
    // are turned red, the first builds the values and finds, say, entry 7, and the others go
    // straight from 3 to 7. The step counts only while pool_.rewrites() is what it was when the
    // step was stored, as otherwise the remembered index might stand for other values.
    FormatStep& last = last_format_step_;
    if (colour && old != no_format && last.from == old && last.mode == mode && last.value == wanted &&
        last.rewrites == pool_.rewrites()) {
        // The cell's count moves from the old entry to the new one. When the colour is the one the
        // cell already has, both are the same entry and the counts stay as they are.
        if (last.to != old) {
            pool_.add_ref(last.to);
            pool_.release(old);
        }
        cell.FormatIndex = last.to;
        return;
    }
    // A copy on purpose, so that the change below does not reach the other cells using this entry.
    // A cell without a format starts from the grid's colours and font name.
    CellFormat attrs = old != no_format ? pool_.at(old) : grid_default_format();
    switch (mode) {
        case FormatBackColor: attrs.BackColor = static_cast<std::uint32_t>(value.to_int32()); break;
        case FormatForeColor: attrs.ForeColor = static_cast<std::uint32_t>(value.to_int32()); break;
        case FormatImage: attrs.Image = value.to_int16(); break;
        case FormatFontName: attrs.FontName = value.to_string(); break;
        case FormatHandPointer: attrs.HandPointer = value.to_bool(); break;
        default: break;
    }
    // The new entry is counted before the old one is released, and a cell that had no format has
    // nothing to release. RemoveRow later gives back the one count a cell holds, so each change of
    // FormatIndex must keep the counts in step.
    const std::int32_t now = pool_.find_or_make(attrs);
    if (now != old) {
        pool_.add_ref(now);
        if (old != no_format) pool_.release(old);
    }
    cell.FormatIndex = now;
    if (colour && old != no_format) last = FormatStep{old, mode, wanted, now, pool_.rewrites()};
}

// What AddItem's three format steps (back colour, text colour, font name of the grid) give
// a new cell: the entry of the grid's own look, looked up once while that look stays.
std::int32_t USFlexGrid::default_format_entry() {
    // Compares with the grid's present colours and font name on each call, so a change of those
    // reaches the next row added without anyone resetting default_format_. The index is not
    // counted here; AddItem adds one count per cell.
    CellFormat want = grid_default_format();
    if (default_format_ == no_format || !pool_.equal_values(default_format_, want))
        default_format_ = pool_.find_or_make(want);
    return default_format_;
}

// ---- redraw switch ---------------------------------------------------------------------------

void USFlexGrid::SetRedraw(bool on) { paint_enabled_ = on ? redraw_ : false; }

void USFlexGrid::RefreshIfRedraw() {
    const auto keep = com::hold(this);
    if (paint_enabled_) {
        // Rows added or removed while painting is on change the scroll range too; without
        // this a grid filled row by row with Redraw on never showed its vertical bar.
        step([&] { RecalcLayout(true); });
        Refresh();
    } else {
        // The missed repaint is remembered for Redraw(true), which paints only when something is
        // pending.
        repaint_pending_ = true;
    }
}

void USFlexGrid::Refresh() {
    const auto keep = com::hold(this);
    require_live("Refresh");
    step([&] { RecalcMetrics(); });
    PaintGrid(paint_enabled_, false);
}

// This is the caller's switch and sets both flags, where SetRedraw sets just one. Turning it on
// recalculates the layout in any case and paints if a refresh was put off meanwhile; turning it
// off forgets an older pending repaint, so that only changes made from then on count.
void USFlexGrid::Redraw(bool v) {
    const auto keep = com::hold(this);
    redraw_ = v;
    paint_enabled_ = v;
    PropertyChanged("Redraw");
    if (v) {
        step([&] { RecalcLayout(true); });
        if (repaint_pending_) {
            step([&] { RecalcMetrics(); });
            PaintGrid(paint_enabled_, false);
            repaint_pending_ = false;
        }
    } else {
        repaint_pending_ = false;
    }
    step([&] {
        // Keeps the horizontal position past the frozen columns, which are shown anyway. With
        // freeze_at_col_ at 0 the first scrollable position is 1, so a bar standing at 0 moves to
        // 1.
        if (ScrollBarPos(0) < freeze_at_col_ + 1) SetScrollBarPos(0, freeze_at_col_ + 1);
    });
    mouse_move_armed_ = true;
}

// ---- columns ---------------------------------------------------------------------------------

std::int32_t USFlexGrid::AddColumn(const std::string& Caption, float Width, std::int32_t Alignment,
                                   std::int32_t DataType, const std::string& Format, const std::string& InputFilter,
                                   std::int32_t ImageAlignment, bool WordWrap, std::int32_t Index, bool bVisible,
                                   bool bLocked) {
    // The new column always takes the next index in columns_, so the indexes of existing columns
    // stay valid; Index affects only where it is shown. The value returned is that display
    // position, not the column index, and the two differ after an insertion.
    const auto keep = com::hold(this);
    require_live("AddColumn");
    // Checked before anything changes: a refused column leaves the grid as it was.
    if (!column_width_fits(static_cast<double>(Width) + 1))
        vb::raise(vb::ErrorNumber::InvalidProcedureCall, "Invalid procedure call or argument: column width " + vb::CStr(vb::Variant(Width)), "AddColumn");
    if (Cols() >= max_columns)
        vb::raise(vb::ErrorNumber::OutOfMemory, "Out of memory: a grid holds at most " + std::to_string(max_columns) + " columns", "AddColumn");
    // Starts from an empty state, which also replaces the placeholder in column_order_ and removes
    // rows left without columns. Clear, called from there, turns Redraw off, so a grid getting its
    // first column stays unpainted until Redraw(true).
    if (Cols() == 0) ClearAll();
    const std::int32_t n = Cols();
    // columns_, total_line_columns_, column_totals_ and column_order_ are indexed side by side and
    // have to grow together.
    columns_.emplace_back();
    total_line_columns_.emplace_back();
    column_totals_.emplace_back();
    column_order_.resize(static_cast<std::size_t>(n) + 1);
    std::int32_t position;
    // Only positions 1 to n - 1 insert; 0, a negative number or anything from n up appends. With
    // the order {0,1,2} and Index 1, the entries from position 1 shift right and the new column 3
    // goes in, giving {0,3,1,2}.
    if (Index > 0 && Index < n) {
        for (std::int32_t p = n; p > Index; --p) column_order_[static_cast<std::size_t>(p)] = column_order_[static_cast<std::size_t>(p - 1)];
        column_order_[static_cast<std::size_t>(Index)] = n;
        position = Index;
    } else {
        column_order_[static_cast<std::size_t>(n)] = n;
        position = n;
    }
    GridColumn& c = columns_.back();
    c.Heading = Caption;
    // One twip is added to the width asked for, so 500 is stored as 501 and laid out as 33 pixels.
    // PixelWidth is derived from the stored Width and must be set again whenever Width changes.
    c.Width = Width + 1;
    c.PixelWidth = px_of_twips(c.Width);
    c.Alignment = Alignment;
    c.ImageAlignment = ImageAlignment;
    c.DataType = static_cast<std::int16_t>(DataType);
    c.SortType = 0;
    c.Format = Format;
    // A filter given by the caller wins. Otherwise numeric and date columns get the characters
    // their values are typed with, and other types keep the column's initial filter.
    if (!InputFilter.empty()) c.InputFilter = InputFilter;
    else if (DataType == TypeNumeric) c.InputFilter = "1234567890.-,";
    else if (DataType == TypeDate) c.InputFilter = "1234567890./-";
    c.DefaultCellFlags = WordWrap ? grid::CellWordWrap : 0;
    c.Visible = bVisible;
    c.Locked = bLocked;
    if (last_row_ != -1) {
        SetRedraw(false);
        // Rows already present need a cell for the new column, otherwise cell_at would find none
        // there. Spare records past last_row_ are left alone, since AddItem rebuilds a record
        // before using it. Painting is off meanwhile because FormatCells asks for a repaint cell
        // by cell.
        for (std::int32_t r = 0; r <= last_row_; ++r) {
            GridCell cell;
            cell.Alignment = static_cast<std::int16_t>(Alignment);
            rows_[static_cast<std::size_t>(r)].Cells.push_back(std::move(cell));
        }
        // The colours go as the Long a caller would write: a system colour's high bit makes it
        // negative there, where its unsigned value overflowed the Long that FormatCells reads.
        FormatCells(0, last_row_, n, n, FormatBackColor, std::to_string(static_cast<std::int32_t>(back_color_)), 4);
        FormatCells(0, last_row_, n, n, FormatForeColor, std::to_string(static_cast<std::int32_t>(fore_color_)), 4);
        FormatCells(0, last_row_, n, n, FormatFontName, font_ ? font_->Name() : std::string(), 4);
        SetRedraw(true);
    }
    RefreshIfRedraw();
    return position;
}

// A text that was set is returned as it stands; otherwise one is built from the columns. A
// visible, unlocked column "Nome" of width 501 with zeros elsewhere gives
// "Nome;501;0;0;;;0;0;0;-1;0". Booleans are written as -1 and 0, which CBool reads back, and the
// index is written as 0, so columns read back are appended in turn. A failure gives an empty text.
std::string USFlexGrid::HeaderFormatString() const {
    if (!header_format_string_.empty()) return header_format_string_;
    try {
        std::string out;
        for (std::int32_t i = 0; i < Cols(); ++i) {
            const GridColumn& c = columns_[static_cast<std::size_t>(i)];
            if (i) out += "|";
            out += c.Heading + ";" + vb::CStr(vb::Variant(c.Width)) + ";" + std::to_string(c.Alignment) + ";" +
                   std::to_string(c.DataType) + ";" + c.Format + ";" + c.InputFilter + ";" +
                   std::to_string(c.ImageAlignment) + ";" + std::to_string(c.DefaultCellFlags) + ";0;" +
                   (c.Visible ? "-1" : "0") + ";" + (c.Locked ? "-1" : "0");
        }
        return out;
    } catch (...) {
        return {};
    }
}

void USFlexGrid::HeaderFormatString(const std::string& v) {
    const auto keep = com::hold(this);
    // A width the grid cannot lay out is refused as ColWidth refuses it, and the text stays
    // as it was.
    for (std::string_view e : split(v, '|')) {
        const std::optional<HeaderEntry> entry = header_entry(e);
        // Stops where the parser will stop, so a width after a malformed entry is not held against
        // the text: that entry would never become a column.
        if (!entry) break;
        if (!column_width_fits(static_cast<double>(entry->width) + 1))
            vb::raise(vb::ErrorNumber::InvalidPropertyValue,
                      "Invalid property value: column \"" + entry->fields[0] + "\" is " + entry->fields[1] + " twips wide",
                      "HeaderFormatString");
    }
    header_format_string_ = v;
    PropertyChanged("HeaderFormatString");
    // In run mode the new text is only stored here and the columns stay as they are; otherwise
    // they are rebuilt from it.
    if (!run_mode_) ParseHeaderFormatString();
    step([&] { RecalcMetrics(); });
    PaintGrid(true, false);
}

void USFlexGrid::erase_columns() {
    columns_.clear();
    total_line_columns_.clear();
    column_totals_.clear();
    // One 0 remains as a placeholder, so the size of column_order_ does not tell how many columns
    // there are; Cols() does.
    column_order_.assign(1, 0);
    pool_.reset();
    // An index into the pool means nothing once the pool has been reset, so the remembered default
    // entry has to go with it.
    default_format_ = no_format;
}

void USFlexGrid::ParseHeaderFormatString() {
    try {
        erase_columns();
        // The columns are laid out and painted once, after the last: a repaint per column
        // made a long string quadratic.
        struct PaintBack {
            // The flag is a reference and was a copy, so the destructor restores painting on the
            // early return and on an exception as well as at the end. It also undoes the switching
            // off done by Clear when the first AddColumn empties the grid.
            bool& flag;
            bool was;
            ~PaintBack() { flag = was; }
        } paint_back{paint_enabled_, paint_enabled_};
        paint_enabled_ = false;
        for (std::string_view e : split(header_format_string_, '|')) {
            std::optional<HeaderEntry> entry = header_entry(e);
            if (!entry) return;  // a malformed entry ends the reading, as an error does below
            const std::vector<std::string>& f = entry->fields;
            auto lng = [](const std::string& s) { return vb::CLng(vb::Variant(s)); };
            auto boolean = [](const std::string& s) { return vb::CBool(vb::Variant(s)); };
            // A stored width the grid cannot lay out (a damaged form) makes its column as
            // wide as a column can be, or 0: dropping the column, or every column after it,
            // would move the later columns to the indexes the program's code gives others.
            const float widest = static_cast<float>(max_column_pixels) * vb::twips_per_pixel - 1;
            // AddColumn adds one twip, which is why widest stops one short: the widest column then
            // comes to max_column_pixels * 15 twips at 15 twips a pixel, exactly the limit.
            // Without the clamp AddColumn would raise and the reading would end at this column.
            const float width = std::clamp(entry->width, 0.0f, widest);
            AddColumn(f[0], width, lng(f[2]), lng(f[3]), f[4], f[5], lng(f[6]), boolean(f[7]), lng(f[8]), boolean(f[9]),
                      boolean(f[10]));
        }
        paint_blocked_ = false;
        LayoutHeaders(true);
    } catch (...) {
        // A malformed entry ends the reading: the columns made so far stay.
    }
}

// These gets go through column(), so a bad index raises an error instead of giving a default as
// the row and cell gets do. The expression sees the column as c.
#define PELISK_COL_GET(T, Name, expr) \
    T USFlexGrid::Name(std::int32_t vCol) const { \
        const GridColumn& c = column(vCol); \
        return expr; \
    }
PELISK_COL_GET(std::int32_t, ColAlignment, c.Alignment)
PELISK_COL_GET(std::int32_t, ColImageAlignment, c.ImageAlignment)
PELISK_COL_GET(std::string, ColFormat, c.Format)
PELISK_COL_GET(std::string, ColHeading, c.Heading)
PELISK_COL_GET(std::string, ColInputFilter, c.InputFilter)
PELISK_COL_GET(std::string, ColTag, c.Tag)
PELISK_COL_GET(std::int32_t, ColType, c.DataType)
PELISK_COL_GET(bool, ColVisible, c.Visible)
PELISK_COL_GET(float, ColWidth, c.Width)
PELISK_COL_GET(bool, ColWordWrap, (c.DefaultCellFlags & grid::CellWordWrap) != 0)
#undef PELISK_COL_GET

void USFlexGrid::ColAlignment(std::int32_t vCol, std::int32_t v) {
    const auto keep = com::hold(this);
    // AddItem copies the column's alignment into each new cell, so cells already there keep their
    // own; FormatCells or FormatCellsAlignment changes those.
    column(vCol).Alignment = v;
    repaint();
}
void USFlexGrid::ColImageAlignment(std::int32_t vCol, std::int32_t v) {
    const auto keep = com::hold(this);
    column(vCol).ImageAlignment = v;
    repaint();
}
void USFlexGrid::ColFormat(std::int32_t vCol, const std::string& v) {
    const auto keep = com::hold(this);
    column(vCol).Format = v;
    repaint();
}
void USFlexGrid::ColHeading(std::int32_t vCol, const std::string& v) {
    const auto keep = com::hold(this);
    column(vCol).Heading = v;
    repaint();
}
void USFlexGrid::ColInputFilter(std::int32_t vCol, const std::string& v) { column(vCol).InputFilter = v; }
void USFlexGrid::ColTag(std::int32_t vCol, const std::string& v) { column(vCol).Tag = v; }
void USFlexGrid::ColType(std::int32_t vCol, std::int32_t v) {
    GridColumn& c = column(vCol);
    // DataType is stored in 16 bits, so a larger value is refused instead of being cut to some
    // other type. The column index is checked first and its error wins.
    if (v < -32768 || v > 32767) vb::raise(vb::ErrorNumber::Overflow);
    c.DataType = static_cast<std::int16_t>(v);
}
void USFlexGrid::ColVisible(std::int32_t vCol, bool v) {
    const auto keep = com::hold(this);
    column(vCol).Visible = v;
    repaint();
}
bool USFlexGrid::ColLocked(std::int32_t vCol) const {
    // Both tests come before column(): -1 and a refused column answer locked instead of raising
    // SubscriptOutOfRange.
    if (vCol == -1 || col_refused_) return true;
    return column(vCol).Locked;
}
void USFlexGrid::ColLocked(std::int32_t vCol, bool v) {
    const auto keep = com::hold(this);
    column(vCol).Locked = v;
    repaint();
}
void USFlexGrid::ColWidth(std::int32_t vCol, float v) {
    const auto keep = com::hold(this);
    GridColumn& c = column(vCol);
    // Checked before either field is written, so a refused width leaves Width and PixelWidth in
    // step. The width is stored as given, without AddColumn's extra twip: 500 stays 500.
    if (!column_width_fits(v)) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ColWidth");
    c.Width = v;
    c.PixelWidth = px_of_twips(v);
    repaint();
}
void USFlexGrid::ColWordWrap(std::int32_t vCol, bool v) {
    GridColumn& c = column(vCol);
    // Changes just the default that AddItem gives to new cells. Existing cells keep their flag, so
    // nothing needs repainting.
    c.DefaultCellFlags = static_cast<std::int16_t>(v ? (c.DefaultCellFlags | grid::CellWordWrap) : (c.DefaultCellFlags & ~grid::CellWordWrap));
}

std::int32_t USFlexGrid::column_sort_state(std::int32_t vCol) const { return column(vCol).SortType; }
std::int32_t USFlexGrid::column_left(std::int32_t vCol) const { return column(vCol).Left; }
std::int32_t USFlexGrid::column_pixel_width(std::int32_t vCol) const { return column(vCol).PixelWidth; }

void USFlexGrid::ColumnHeaders(bool v) { properties().set(*this, show_column_headers_, v); }
void USFlexGrid::ColumnHeaderSmall(bool v) { properties().set(*this, column_header_small_, v); }
void USFlexGrid::ColumnHeaderLines(std::int16_t v) {
    const auto keep = com::hold(this);
    if (v >= 1) {
        column_header_lines_ = v;
        PropertyChanged("ColumnHeaderLines");
    } else {
        // Anything below 1 becomes a single line, and in that case no PropertyChanged is sent.
        column_header_lines_ = 1;
    }
    header_tail();
}
void USFlexGrid::DisplayEllipsis(bool v) { properties().set(*this, display_ellipsis_, v); }

void USFlexGrid::header_tail() {
    if (!run_mode_) ParseHeaderFormatString();
    step([&] { RecalcMetrics(); });
    RefreshIfRedraw();
}

void USFlexGrid::BindControl(std::int32_t vCol, com::Ref<com::Object> Ctrl, std::int32_t MoveControl) {
    require_live("BindControl");
    GridColumn& c = column(vCol);
    c.BoundControl = std::move(Ctrl);
    c.MoveControl = static_cast<std::int16_t>(MoveControl);
}

// ---- rows ------------------------------------------------------------------------------------

std::int32_t USFlexGrid::AddItem(const std::string& vstrItem, std::int32_t vRow, bool vbRowChecked,
                                 bool vbMarkAsNew, bool vbRowLocked, bool vbRowVisible, std::int32_t vRowData) {
    // The record always goes to the end of the used part of rows_, and vRow decides only its place
    // in row_order_, so inserting never moves records. The text is split at tabs, one field to a
    // column by column index. The result is the display position, which RowCountChanged handlers
    // find already in place.
    const auto keep = com::hold(this);
    require_live("AddItem");
    // A grid without columns gets one untitled column, so the row has somewhere to put its text.
    if (Cols() == 0) AddColumn("");
    const std::int32_t c = Cols() - 1;
    const std::int32_t r = last_row_ + 1;
    if (r == std::numeric_limits<std::int32_t>::max()) vb::raise(vb::ErrorNumber::OutOfMemory, "AddItem");
    if (static_cast<std::size_t>(r) >= rows_.size()) {
        // The spare records are a wish, not a need: never more than the 32-bit row numbers
        // reach, nor more than the rows already there (or a small start): a stored step of
        // millions made the first row of an empty grid take most of a gigabyte, while steps
        // that double the rows still add them in amortised constant time. When the memory is
        // not there the grid stays as it was and says so.
        const std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        // With 5000 rows and a cache_increment_ of 1000, 6001 records are allotted; with an
        // increment of 100000 the step is held to 5000 and the total to 10001, provided
        // min_spare_rows is no larger than 5000. A negative increment counts as 0, and then the
        // floor of one new record remains.
        const std::size_t step = std::min(static_cast<std::size_t>(std::max(0, cache_increment_)),
                                          std::max(static_cast<std::size_t>(r), grid::min_spare_rows));
        const std::size_t cap = std::min(limit, static_cast<std::size_t>(r) + step + 1);
        const std::size_t rows_before = rows_.size();
        try {
            rows_.resize(cap);
            row_order_.resize(cap);
        } catch (const std::exception&) {  // bad_alloc, length_error
            // Both arrays return to the size they shared before. last_row_ has not moved yet, so
            // the grid still shows the same rows after the error.
            rows_.resize(rows_before);
            rows_.shrink_to_fit();
            row_order_.resize(rows_before);
            vb::raise(vb::ErrorNumber::OutOfMemory, "AddItem");
        }
    }
    last_row_ = r;
    std::int32_t result;
    if (vRow >= 0 && vRow < r) {
        // The ranges overlap with the target to the right, so the copy must run from the back.
        // Inserting record 3 at position 1 of {0,1,2} first gives {0,1,1,2}, then {0,3,1,2}.
        std::copy_backward(row_order_.begin() + vRow, row_order_.begin() + r, row_order_.begin() + r + 1);
        row_order_[static_cast<std::size_t>(vRow)] = r;
        result = vRow;
    } else {
        row_order_[static_cast<std::size_t>(r)] = r;
        result = r;
    }
    GridRow& row = rows_[static_cast<std::size_t>(r)];
    row = GridRow{};
    row.Height = default_row_height_;
    row.Cells.resize(static_cast<std::size_t>(c) + 1);
    std::string_view rest = vstrItem;
    bool more = true;
    // Every cell of the new row takes the grid's own look: one entry, looked up once a row.
    const std::int32_t look = default_format_entry();
    for (std::int32_t k = 0; k <= c; ++k) {
        const GridColumn& col = columns_[static_cast<std::size_t>(k)];
        GridCell& cell = row.Cells[static_cast<std::size_t>(k)];
        cell.Alignment = static_cast<std::int16_t>(col.Alignment);
        // In a progress-bar column Flags holds the progress value itself, not flag bits, so it
        // starts at 0; the column's word-wrap bit would show up as progress.
        cell.Flags = col.DataType == TypeProgressBar ? std::int16_t{0} : col.DefaultCellFlags;
        // One count per cell, matched by the release per cell in RemoveRow.
        pool_.add_ref(look);
        cell.FormatIndex = look;
        // With fewer fields than columns the remaining cells stay empty, but they still had to get
        // their alignment, flags and format above. "a\tb" in a grid of four columns fills two
        // cells; fields beyond the last column are dropped.
        if (!more) continue;
        std::size_t tab = rest.find('\t');
        std::string_view text = rest.substr(0, tab);
        if (tab == std::string_view::npos) more = false;
        else rest.remove_prefix(tab + 1);
        cell.Text.assign(text);
        grid::ColumnTotal& total = column_totals_[static_cast<std::size_t>(k)];
        // Parsing is skipped when nobody needs the number: a total that was never read is not
        // kept, and total_of sums the texts when it is first asked for. Boolean columns still
        // parse, because a nonzero number sets the check mark.
        if (col.DataType != TypeBoolean && !total.kept()) continue;
        const grid::ParsedNumber n = ParseNumberExact(text);
        if (col.DataType == TypeBoolean) cell.Flags = static_cast<std::int16_t>(n.value != 0 ? (cell.Flags | grid::CellChecked) : (cell.Flags & ~grid::CellChecked));
        total.add(n);
    }
    row.RowData = vRowData;
    row.set(grid::RowChecked, vbRowChecked);
    row.set(grid::RowLocked, vbRowLocked);
    row.set(grid::RowNew, vbMarkAsNew);
    row.Visible = vbRowVisible;
    // Measured once all texts and flags are in, and by display position, which is what result
    // holds.
    if (allow_word_wrap_) step([&] { MeasureRowHeight(result); });
    RefreshIfRedraw();
    RowCountChanged.raise();
    return result;
}

void USFlexGrid::FillGridFromQuery(ado::Recordset& rs, bool AddColumns, bool AddedColumnWidthAutoSize,
                                   bool FitColumnWidth) {
    const auto keep = com::hold(this);
    require_live("FillGridFromQuery");
    if (AddColumns) ClearAll();
    else Clear();
    // Both true at once means an empty recordset. The old contents are gone by then, so an empty
    // result shows an empty grid.
    if (rs.EOF_() && rs.BOF()) return;
    const std::int64_t mark = rs.Bookmark();
    // The caller's record position comes back whatever happens while reading.
    struct Restore {
        ado::Recordset& rs;
        std::int64_t mark;
        ~Restore() {
            // A destructor that lets an exception out while another is in flight ends the program,
            // so a failure to go back is dropped here.
            try {
                rs.Bookmark(mark);
            } catch (...) {
            }
        }
    } restore{rs, mark};
    const std::size_t n = rs.FieldCount();
    if (AddColumns) {
        for (std::size_t i = 0; i < n; ++i) {
            AddColumn(rs.Fields(i).Name());
            if (AddedColumnWidthAutoSize) AutoSizeColumn(Cols() - 1);
        }
    }
    // Reads from the caller's current record to the end, not from the first record. Fields are
    // joined with tabs because AddItem splits on them, and a null becomes an empty field so that
    // later fields stay in their columns.
    while (!rs.EOF_()) {
        std::string line;
        for (std::size_t i = 0; i < n; ++i) {
            vb::Variant v = rs.Fields(i).Value();
            if (!v.is_null()) line += vb::CStr(v);
            if (i + 1 < n) line += '\t';
        }
        AddItem(line);
        rs.MoveNext();
    }
    if (FitColumnWidth) ColumnsForceFit();
}

void USFlexGrid::WindowUpdate(bool bUpdate) {
    const auto keep = com::hold(this);
    require_live("WindowUpdate");
    step([&] {
        if (!hWnd()) return;
        win::SendMessage(hWnd(), win::WM_SETREDRAW, bUpdate ? 1 : 0, 0);
        // Switching WM_SETREDRAW back on does not repaint what changed in the meantime, so the
        // window is invalidated too, without erasing its background.
        if (bUpdate) win::InvalidateRect(hWnd(), nullptr, win::FALSE);
    });
}

void USFlexGrid::SelectAllRows() {
    const auto keep = com::hold(this);
    require_live("SelectAllRows");
    if (last_row_ < 0) return;
    for (std::int32_t d = 0; d <= last_row_; ++d) row_at(d).set(grid::RowSelected, true);
    repaint();
}

void USFlexGrid::UnselectAllRows() {
    const auto keep = com::hold(this);
    require_live("UnselectAllRows");
    if (last_row_ < 0) return;
    for (std::int32_t d = 0; d <= last_row_; ++d) row_at(d).set(grid::RowSelected, false);
    repaint();
}

std::int32_t USFlexGrid::CheckedCount() const {
    std::int32_t n = 0;
    // Goes by record, as order makes no difference to a count, and stops at last_row_ because the
    // records after it are spares. An empty grid, with last_row_ at -1, gives 0.
    for (std::int32_t r = 0; r <= last_row_; ++r) n += rows_[static_cast<std::size_t>(r)].has(grid::RowChecked) ? 1 : 0;
    return n;
}

// Empties the rows and keeps the columns. One spare record stays behind, so rows_.size() is no row
// count; last_row_ at -1 is what marks the grid as empty. The pool is reset after the cells that
// index into it are gone.
void USFlexGrid::Clear() {
    const auto keep = com::hold(this);
    require_live("Clear");
    rows_.clear();
    rows_.resize(1);
    row_order_.assign(1, 0);
    pool_.reset();
    default_format_ = no_format;
    column_totals_.assign(columns_.size(), grid::ColumnTotal{});
    last_row_ = row_ = col_ = -1;
    sort_column1_ = sort_column2_ = -1;
    hot_header_ = drag_header_ = swap_header_ = pressed_header_ = -1;
    mouse_row_ = pressed_row_ = resize_col_ = resize_row_ = -1;
    auto_scroll_dir_ = 0;
    // Redraw itself goes off here, not just the internal switch, so a later SetRedraw(true) does
    // not bring painting back; the caller has to set Redraw(true), as ClearEx does.
    paint_enabled_ = redraw_ = false;
    // An open bound-control edit is closed as a commit closes it, without storing anything.
    if (edit_pending_) step([&] { close_editor_discard(); });
    edit_pending_ = false;
    cells_changed_ = false;
    step([&] {
        if (txtEdit) txtEdit->Visible(false);
    });
    step([&] { hide_tip(); });
    step([&] { RecalcLayout(true); });
    step([&] { RecalcMetrics(); });
    step([&] { LayoutHeaders(true); });
}

void USFlexGrid::ClearAll() {
    const auto keep = com::hold(this);
    require_live("ClearAll");
    // Columns go first, so that Clear sizes the totals for no columns and lays out a grid that has
    // none.
    erase_columns();
    Clear();
}

void USFlexGrid::ClearEx(bool ForceFit) {
    const auto keep = com::hold(this);
    require_live("ClearEx");
    // Without rows nothing happens at all, not even the fitting of columns that ForceFit asks for.
    if (ListCount() <= 0) return;
    Redraw(false);
    Clear();
    Redraw(true);
    if (ForceFit) ColumnsForceFit();
}

void USFlexGrid::DeleteSelected() {
    const auto keep = com::hold(this);
    require_live("DeleteSelected");
    if (multi_select_ != 0) {
        SetRedraw(false);
        // After a removal the next row slides into position i, so i advances only past a row that
        // stays. With rows 1 and 2 selected, removing 1 brings the other to position 1, where it
        // is tested next. last_row_ is read again each turn because RemoveRow lowers it.
        for (std::int32_t i = 0; i <= last_row_;) {
            if (RowSelected(i)) RemoveRow(i);
            else ++i;
        }
        RowColSet(0, -1);
        SetRedraw(true);
        repaint();
    } else {
        // Without a current row nothing is the row to delete.
        if (row_ < 0) return;
        RemoveRow(-1);
    }
}

// The vRow argument is a display position, -1 being the current row; a row past the end removes
// nothing. Formats and totals are given back while the record still exists, then record and
// position are taken out of their arrays, and last the selection is dealt with.
void USFlexGrid::RemoveRow(std::int32_t vRow) {
    const auto keep = com::hold(this);
    require_live("RemoveRow");
    if (!let_address_ok(vRow, row_, last_row_)) return;
    std::int32_t c0 = 0;
    if (!NormalizeCellIndex(vRow, c0)) return;
    const std::int32_t display = vRow;
    const std::int32_t record = row_order_[static_cast<std::size_t>(display)];
    GridRow& gone = rows_[static_cast<std::size_t>(record)];
    const bool was_selected = gone.has(grid::RowSelected);
    for (std::size_t k = 0; k < gone.Cells.size() && k < column_totals_.size(); ++k) {
        if (gone.Cells[k].FormatIndex != no_format) pool_.release(gone.Cells[k].FormatIndex);
        column_totals_[k].remove(gone.Cells[k].Text);
    }
    // The records above move down one place; the array keeps its size until the spare
    // records grow too many.
    rows_.erase(rows_.begin() + record);
    rows_.emplace_back();
    row_order_.erase(row_order_.begin() + display);
    row_order_.push_back(0);
    // Erasing a record renumbers those behind it, so the order must follow. Removing position 1
    // from {2,0,1} erases record 0 and leaves {2,1} plus a spare 0, which becomes {1,0,0}. The
    // spare's value does not matter, since AddItem writes that place before it is used.
    for (std::int32_t& e : row_order_)
        if (e > record) --e;
    --last_row_;
    if (last_row_ == -1) {
        Clear();
    } else {
        // Spares are dropped when they exceed cache_increment_. With an increment of 100, 500
        // records and last_row_ now 398, 498 is below 499 and both arrays shrink to the 399 rows
        // in use.
        if (last_row_ + cache_increment_ < static_cast<std::int32_t>(rows_.size()) - 1) {
            rows_.resize(static_cast<std::size_t>(last_row_) + 1);
            row_order_.resize(static_cast<std::size_t>(last_row_) + 1);
        }
        if (was_selected) {
            // Without multiple selection the mark passes to the row that moved into the gap, or to
            // the new last row when the last one was removed. With it, no row inherits the mark
            // and listeners are told instead.
            if (multi_select_ != 0) SelectionChanged.raise();
            else row_at(std::min(display, last_row_)).set(grid::RowSelected, true);
        }
        if (display > last_row_) step([&] { EnsureVisible(row_ - 1, col_, true, true); });
    }
    SetRedraw(true);
    RefreshIfRedraw();
    RowCountChanged.raise();
}

// A row get is lenient: a negative row means the current one, a row past the end reads the last,
// and a grid without rows or columns gives the empty value. The column is set to 0 merely to
// satisfy NormalizeCellIndex.
#define PELISK_ROW_GET(T, Name, empty, expr) \
    T USFlexGrid::Name(std::int32_t vRow) const { \
        std::int32_t c = 0; \
        if (!NormalizeCellIndex(vRow, c)) return empty; \
        const GridRow& r = row_at(vRow); \
        return expr; \
    }
PELISK_ROW_GET(std::int32_t, RowData, 0, r.RowData)
PELISK_ROW_GET(std::string, RowTag, std::string(), r.Tag)
PELISK_ROW_GET(bool, RowChecked, false, r.has(grid::RowChecked))
PELISK_ROW_GET(bool, RowSelected, false, r.has(grid::RowSelected))
PELISK_ROW_GET(bool, RowGroupHeader, false, r.GroupHeader)
PELISK_ROW_GET(bool, RowVisible, false, r.Visible)
PELISK_ROW_GET(float, RowHeight, 0.0f, static_cast<float>(r.Height))
#undef PELISK_ROW_GET

bool USFlexGrid::RowLocked(std::int32_t vRow) const {
    std::int32_t c = 0;
    // With no row to ask about, the answer is locked, the opposite of the false the other row
    // flags give.
    if (!NormalizeCellIndex(vRow, c) || row_refused_) return true;
    return row_at(vRow).has(grid::RowLocked);
}

// A row let resolves the row as the gets do, but never a row past the end or -1 without a
// current row.
#define PELISK_ROW_LET(T, Name, body) \
    void USFlexGrid::Name(std::int32_t vRow, T v) { \
        const auto keep = com::hold(this); \
        if (!let_address_ok(vRow, row_, last_row_)) return; \
        std::int32_t c = 0; \
        if (!NormalizeCellIndex(vRow, c)) return; \
        GridRow& r = row_at(vRow); \
        body \
    }
// RowData, RowTag and RowGroupHeader are stored without a repaint; the others ask for one,
// RowVisible only when the value really changes. A RowHeight of -1 is a request to measure the
// row, not a height.
PELISK_ROW_LET(std::int32_t, RowData, r.RowData = v;)
PELISK_ROW_LET(const std::string&, RowTag, r.Tag = v;)
PELISK_ROW_LET(bool, RowChecked, r.set(grid::RowChecked, v); repaint();)
PELISK_ROW_LET(bool, RowSelected, r.set(grid::RowSelected, v); repaint();)
PELISK_ROW_LET(bool, RowLocked, r.set(grid::RowLocked, v); repaint();)
PELISK_ROW_LET(bool, RowGroupHeader, r.GroupHeader = v;)
PELISK_ROW_LET(bool, RowVisible, if (r.Visible != v) {
    r.Visible = v;
    repaint();
})
PELISK_ROW_LET(float, RowHeight, {
    if (v == -1) MeasureRowHeight(vRow);
    else r.Height = vb::to_int32(v);
    repaint();
})
#undef PELISK_ROW_LET

bool USFlexGrid::RowAdded(std::int32_t vRow) const {
    // Unlike the other row gets, this one and RowChanged neither clamp nor read -1 as the current
    // row; they raise an error.
    if (vRow < 0 || vRow > last_row_) out_of_range();
    return row_at(vRow).has(grid::RowNew);
}

bool USFlexGrid::RowChanged(std::int32_t vRow) const {
    if (vRow < 0 || vRow > last_row_) out_of_range();
    return row_at(vRow).has(grid::RowChanged);
}

// Without an image list the error is ObjectVariableNotSet. The list is reached by member name at
// run time, so a key that it does not know fails inside the call.
static com::Object& image_item(const com::Ref<com::Object>& list, const vb::Variant& key) {
    if (!list) vb::raise(vb::ErrorNumber::ObjectVariableNotSet);
    vb::Variant images = com::call(*list, "ListImages");
    return com::object_of(com::call(com::object_of(images), "Item", {key}));
}

vb::Variant USFlexGrid::RowImage(std::int32_t vRow) const {
    std::int32_t c = 0;
    if (!NormalizeCellIndex(vRow, c)) return vb::Variant(std::int32_t{0});
    const std::int32_t image = row_at(vRow).Image;
    // The sign tells how the image was given: a key is stored as the negated Index, a number as it
    // is. A key whose image has Index 3 is stored as -3 and read back as that image's Key, while
    // the number 3 reads back as 3.
    if (image < 0) return com::call(image_item(image_list_, vb::Variant(-image)), "Key");
    return vb::Variant(image);
}

void USFlexGrid::RowImage(std::int32_t vRow, const vb::Variant& v) {
    const auto keep = com::hold(this);
    if (!let_address_ok(vRow, row_, last_row_)) return;
    std::int32_t c = 0;
    if (!NormalizeCellIndex(vRow, c)) return;
    GridRow& r = row_at(vRow);
    if (vb::IsNumeric(v)) {
        r.Image = vb::CLng(v);
    } else {
        try {
            r.Image = -com::call(image_item(image_list_, v), "Index").to_int32();
        } catch (...) {
            // An unknown key or a missing list leaves the row without an image rather than raising
            // an error.
            r.Image = 0;
            return;
        }
    }
    repaint();
}

// The address is resolved once, so -1 already stands for a fixed row when the loop hands it to the
// cell let for each column.
#define PELISK_ROW_ALL(Name, T, Cell, after) \
    void USFlexGrid::Name(std::int32_t vRow, T v) { \
        const auto keep = com::hold(this); \
        if (!let_address_ok(vRow, row_, last_row_)) return; \
        std::int32_t c = 0; \
        if (!NormalizeCellIndex(vRow, c)) return; \
        for (std::int32_t k = 0; k < Cols(); ++k) Cell(vRow, k, v); \
        after; \
    }
PELISK_ROW_ALL(RowBackColor, std::uint32_t, CellBackColor, repaint())
PELISK_ROW_ALL(RowForeColor, std::uint32_t, CellForeColor, RefreshIfRedraw())
PELISK_ROW_ALL(RowFontBold, bool, CellFontBold, RefreshIfRedraw())
PELISK_ROW_ALL(RowFontItalic, bool, CellFontItalic, RefreshIfRedraw())
PELISK_ROW_ALL(RowFontUnderline, bool, CellFontUnderline, RefreshIfRedraw())
PELISK_ROW_ALL(RowFontStrikethrough, bool, CellFontStrikethrough, RefreshIfRedraw())
#undef PELISK_ROW_ALL

void USFlexGrid::RowCheckBoxes(bool v) {
    const auto keep = com::hold(this);
    row_check_boxes_ = v;
    PropertyChanged("CheckBoxes");
    RefreshIfRedraw();
}

// ---- cells -----------------------------------------------------------------------------------

#define PELISK_CELL_GET(T, Name, empty, expr) \
    T USFlexGrid::Name(std::int32_t vRow, std::int32_t vCol) const { \
        if (!NormalizeCellIndex(vRow, vCol)) return empty; \
        const GridCell* cell = cell_at(vRow, vCol); \
        if (!cell) return empty; \
        return expr; \
    }
// Colours, font name, pointer and image are read from the shared pool entry, while alignment, text
// and font style belong to the cell itself. A missing cell gives the empty value, not an error.
PELISK_CELL_GET(std::int32_t, CellAlignment, 0, cell->Alignment)
PELISK_CELL_GET(std::uint32_t, CellBackColor, 0u, pool_.at(cell->FormatIndex).BackColor)
PELISK_CELL_GET(std::uint32_t, CellForeColor, 0u, pool_.at(cell->FormatIndex).ForeColor)
PELISK_CELL_GET(std::string, CellFontName, std::string(), pool_.at(cell->FormatIndex).FontName)
PELISK_CELL_GET(bool, CellHandPointer, false, pool_.at(cell->FormatIndex).HandPointer)
PELISK_CELL_GET(vb::Variant, CellImage, vb::Variant(), vb::Variant(pool_.at(cell->FormatIndex).Image))
PELISK_CELL_GET(bool, CellFontBold, false, (cell->Flags & grid::CellBold) != 0)
PELISK_CELL_GET(bool, CellFontItalic, false, (cell->Flags & grid::CellItalic) != 0)
PELISK_CELL_GET(bool, CellFontUnderline, false, (cell->Flags & grid::CellUnderline) != 0)
PELISK_CELL_GET(bool, CellFontStrikethrough, false, (cell->Flags & grid::CellStrikethrough) != 0)
PELISK_CELL_GET(bool, CellWordWrap, false, (cell->Flags & grid::CellWordWrap) != 0)
PELISK_CELL_GET(bool, CellChanged, false, (cell->Flags & grid::CellChanged) != 0)
PELISK_CELL_GET(bool, CellChecked, false, (cell->Flags & grid::CellChecked) != 0)
PELISK_CELL_GET(std::string, CellText, std::string(), cell->Text)
PELISK_CELL_GET(std::int16_t, CellProgressValue, std::int16_t{0},
                columns_[static_cast<std::size_t>(vCol)].DataType == TypeProgressBar ? cell->Flags : std::int16_t{0})
#undef PELISK_CELL_GET

std::string USFlexGrid::CellTag(std::int32_t vRow, std::int32_t vCol) const {
    if (!NormalizeCellIndex(vRow, vCol)) return {};
    const GridRow& r = row_at(vRow);
    // Tags may be shorter than the row, since it grows only as far as the highest column written;
    // a column past its end simply has no tag. CellData and CellPictureGet follow the same rule.
    if (!r.Extras || static_cast<std::size_t>(vCol) >= r.Extras->Tags.size()) return {};
    return r.Extras->Tags[static_cast<std::size_t>(vCol)];
}

std::int32_t USFlexGrid::CellData(std::int32_t vRow, std::int32_t vCol) const {
    if (!NormalizeCellIndex(vRow, vCol)) return 0;
    const GridRow& r = row_at(vRow);
    if (!r.Extras || static_cast<std::size_t>(vCol) >= r.Extras->Data.size()) return 0;
    return r.Extras->Data[static_cast<std::size_t>(vCol)];
}

com::Ref<com::Picture> USFlexGrid::CellPictureGet(std::int32_t vRow, std::int32_t vCol) const {
    if (!NormalizeCellIndex(vRow, vCol)) return nullptr;
    const GridRow& r = row_at(vRow);
    if (!r.Extras || static_cast<std::size_t>(vCol) >= r.Extras->Pictures.size()) return nullptr;
    return r.Extras->Pictures[static_cast<std::size_t>(vCol)];
}

vb::Variant USFlexGrid::CellValue(std::int32_t vRow, std::int32_t vCol) const {
    try {
        if (!NormalizeCellIndex(vRow, vCol)) return {};
        const GridCell* cell = cell_at(vRow, vCol);
        if (!cell) return {};
        // A Boolean cell answers from its check bit, other cells with the number read from their
        // text. A failure gives an empty Variant.
        if (columns_[static_cast<std::size_t>(vCol)].DataType == TypeBoolean)
            return vb::Variant((cell->Flags & grid::CellChecked) != 0);
        return vb::Variant(ParseNumber(cell->Text));
    } catch (...) {
        return {};
    }
}

// The address of a cell let: the cell, or null when the let must change nothing.
#define PELISK_CELL_LET_BEGIN \
    const auto keep = com::hold(this); \
    if (!let_address_ok(vRow, row_, last_row_)) return; \
    if (!NormalizeCellIndex(vRow, vCol)) return; \
    GridCell* cell = cell_at(vRow, vCol); \
    if (!cell) return;

static void set_bit(std::int16_t& flags, std::int16_t bit, bool on) {
    flags = static_cast<std::int16_t>(on ? (flags | bit) : (flags & ~bit));
}

void USFlexGrid::CellAlignment(std::int32_t vRow, std::int32_t vCol, std::int32_t v) {
    PELISK_CELL_LET_BEGIN
    cell->Alignment = static_cast<std::int16_t>(v);
    repaint();
}

// The macro has already resolved vRow, so it can index row_order_ to get the record SetCellFormat
// wants. The cell pointer serves only as proof that the cell exists. Colours travel as signed
// Longs and are cast back there: 0x8000000F goes as -2147483633 and returns unchanged.
#define PELISK_CELL_FORMAT_LET(Name, T, mode, conv) \
    void USFlexGrid::Name(std::int32_t vRow, std::int32_t vCol, T v) { \
        PELISK_CELL_LET_BEGIN \
        (void)cell; \
        SetCellFormat(row_order_[static_cast<std::size_t>(vRow)], vCol, mode, conv); \
        repaint(); \
    }
PELISK_CELL_FORMAT_LET(CellBackColor, std::uint32_t, FormatBackColor, vb::Variant(static_cast<std::int32_t>(v)))
PELISK_CELL_FORMAT_LET(CellForeColor, std::uint32_t, FormatForeColor, vb::Variant(static_cast<std::int32_t>(v)))
PELISK_CELL_FORMAT_LET(CellFontName, const std::string&, FormatFontName, vb::Variant(v))
PELISK_CELL_FORMAT_LET(CellHandPointer, bool, FormatHandPointer, vb::Variant(v))
#undef PELISK_CELL_FORMAT_LET

void USFlexGrid::CellImage(std::int32_t vRow, std::int32_t vCol, const vb::Variant& v) {
    PELISK_CELL_LET_BEGIN
    (void)cell;
    // A number is taken as the image's index and a key is looked up for its Index. What is stored
    // is the index in either case, so the get returns a number even after a key was given. A
    // failed lookup raises an error here, where RowImage falls back to 0.
    std::int16_t index = vb::IsNumeric(v) ? vb::CInt(v) : com::call(image_item(image_list_, v), "Index").to_int16();
    SetCellFormat(row_order_[static_cast<std::size_t>(vRow)], vCol, FormatImage, vb::Variant(index));
    repaint();
}

// In a progress-bar column Flags is the progress value, so setting a style bit there would change
// the bar; such columns ignore these lets.
#define PELISK_CELL_FLAG_LET(Name, bit) \
    void USFlexGrid::Name(std::int32_t vRow, std::int32_t vCol, bool v) { \
        PELISK_CELL_LET_BEGIN \
        if (holds_progress(vCol)) return; \
        set_bit(cell->Flags, bit, v); \
        repaint(); \
    }
PELISK_CELL_FLAG_LET(CellFontBold, grid::CellBold)
PELISK_CELL_FLAG_LET(CellFontItalic, grid::CellItalic)
PELISK_CELL_FLAG_LET(CellFontUnderline, grid::CellUnderline)
PELISK_CELL_FLAG_LET(CellFontStrikethrough, grid::CellStrikethrough)
PELISK_CELL_FLAG_LET(CellWordWrap, grid::CellWordWrap)
#undef PELISK_CELL_FLAG_LET

void USFlexGrid::CellText(std::int32_t vRow, std::int32_t vCol, const std::string& v) {
    PELISK_CELL_LET_BEGIN
    grid::ColumnTotal& total = column_totals_[static_cast<std::size_t>(vCol)];
    // The old text leaves the total before it is overwritten, as the total can only take out a
    // value it is given. The row is measured after the new text is stored.
    total.remove(cell->Text);
    total.add(v);
    cell->Text = v;
    if (columns_[static_cast<std::size_t>(vCol)].DataType == TypeBoolean) set_bit(cell->Flags, grid::CellChecked, ParseNumber(v) != 0);
    step([&] { MeasureRowHeight(vRow); });
    MarkCellChanged(vRow, vCol, true);
    repaint();
}

// Stores the number read from the value, not the text as given, so what CellText returns
// afterwards may be written differently. Null and Empty are parsed as an empty text. The parsed
// number is reused for the total instead of parsing the new text again.
void USFlexGrid::CellValue(std::int32_t vRow, std::int32_t vCol, const vb::Variant& value) {
    PELISK_CELL_LET_BEGIN
    const grid::ParsedNumber n = ParseNumberExact(value.is_null() || value.is_empty() ? std::string() : vb::CStr(value));
    const double v = n.value;
    grid::ColumnTotal& total = column_totals_[static_cast<std::size_t>(vCol)];
    total.remove(cell->Text);
    // An amount keeps every digit; a double would write a long one in exponent form.
    cell->Text = n.exact ? grid::UnitsText(n.units) : vb::CStr(vb::Variant(v));
    total.add(n);
    if (columns_[static_cast<std::size_t>(vCol)].DataType == TypeBoolean) set_bit(cell->Flags, grid::CellChecked, v != 0);
    step([&] { MeasureRowHeight(vRow); });
    MarkCellChanged(vRow, vCol, true);
    repaint();
}

void USFlexGrid::CellChecked(std::int32_t vRow, std::int32_t vCol, bool v) {
    PELISK_CELL_LET_BEGIN
    if (!holds_progress(vCol)) set_bit(cell->Flags, grid::CellChecked, v);
    if (columns_[static_cast<std::size_t>(vCol)].DataType == TypeBoolean) {
        // The total goes on counting the text the cell had (a check changes no total).
        total_of(vCol);
        cell->Text = bool_text(v);
        step([&] { MeasureRowHeight(vRow); });
    }
    MarkCellChanged(vRow, vCol, true);
    repaint();
}

void USFlexGrid::CellProgressValue(std::int32_t vRow, std::int32_t vCol, std::int32_t v) {
    PELISK_CELL_LET_BEGIN
    if (columns_[static_cast<std::size_t>(vCol)].DataType != TypeProgressBar) return;
    // Values outside 0 to 100 are brought to the nearer end: 140 is stored as 100 and -5 as 0.
    cell->Flags = static_cast<std::int16_t>(std::clamp(v, 0, 100));
    repaint();
}

void USFlexGrid::CellTag(std::int32_t vRow, std::int32_t vCol, const std::string& v) {
    PELISK_CELL_LET_BEGIN
    (void)cell;
    CellExtras& x = extras_of(row_at(vRow));
    // Grows only as far as this column, so a tag in column 3 gives four entries, the first three
    // empty if they were unset. An existing longer vector is never cut.
    if (x.Tags.size() <= static_cast<std::size_t>(vCol)) x.Tags.resize(static_cast<std::size_t>(vCol) + 1);
    x.Tags[static_cast<std::size_t>(vCol)] = v;
}

void USFlexGrid::CellData(std::int32_t vRow, std::int32_t vCol, std::int32_t v) {
    PELISK_CELL_LET_BEGIN
    (void)cell;
    CellExtras& x = extras_of(row_at(vRow));
    if (x.Data.size() <= static_cast<std::size_t>(vCol)) x.Data.resize(static_cast<std::size_t>(vCol) + 1);
    x.Data[static_cast<std::size_t>(vCol)] = v;
}

void USFlexGrid::CellPicture(com::Ref<com::Picture> vNewValue, std::int32_t vRow, std::int32_t vCol) {
    require_live("CellPicture");
    PELISK_CELL_LET_BEGIN
    (void)cell;
    CellExtras& x = extras_of(row_at(vRow));
    if (x.Pictures.size() <= static_cast<std::size_t>(vCol)) x.Pictures.resize(static_cast<std::size_t>(vCol) + 1);
    x.Pictures[static_cast<std::size_t>(vCol)] = std::move(vNewValue);
    repaint();
}
#undef PELISK_CELL_LET_BEGIN

void USFlexGrid::MarkCellChanged(std::int32_t row, std::int32_t col, bool changed) {
    if (!NormalizeCellIndex(row, col)) return;
    GridRow& r = row_at(row);
    if (static_cast<std::size_t>(col) >= r.Cells.size()) return;
    // Progress columns have no room for the changed bit, so there only the row and the grid record
    // the change.
    if (!holds_progress(col)) set_bit(r.Cells[static_cast<std::size_t>(col)].Flags, grid::CellChanged, changed);
    cells_changed_ = true;
    r.set(grid::RowChanged, true);
}

// Works through the cell lets, so rows are display positions and cells past the end are passed
// over without an error. -1 as an end means the last row or column. The value comes as text and is
// parsed once; alignment alone takes its value from vNewAlign. Each cell may ask for a repaint, so
// a large range is best done with painting off, as AddColumn does.
void USFlexGrid::FormatCells(std::int32_t RowFrom, std::int32_t RowTo, std::int32_t ColFrom, std::int32_t ColTo,
                             std::int32_t Mode, const std::string& vNewValue, std::int32_t vNewAlign) {
    const auto keep = com::hold(this);
    require_live("FormatCells");
    if (last_row_ == -1) return;
    if (RowTo == -1) RowTo = last_row_;
    if (ColTo == -1) ColTo = Cols() - 1;
    const double n = ParseNumber(vNewValue);
    const bool blank = vb::Trim(vNewValue).empty();
    for (std::int32_t r = RowFrom; r <= RowTo; ++r) {
        for (std::int32_t c = ColFrom; c <= ColTo; ++c) {
            switch (Mode) {
                case FormatBackColor: CellBackColor(r, c, static_cast<std::uint32_t>(vb::to_int32(n))); break;
                case FormatForeColor: CellForeColor(r, c, static_cast<std::uint32_t>(vb::to_int32(n))); break;
                case FormatImage: CellImage(r, c, vb::Variant(n)); break;
                case FormatFontName:
                    // A blank name is ignored, so a grid without a font does not blank the cells'
                    // font names when AddColumn calls this.
                    if (!blank) CellFontName(r, c, vNewValue);
                    break;
                case FormatFontBold: CellFontBold(r, c, n != 0); break;
                case FormatFontItalic: CellFontItalic(r, c, n != 0); break;
                case FormatFontUnderline: CellFontUnderline(r, c, n != 0); break;
                case FormatFontStrikethrough: CellFontStrikethrough(r, c, n != 0); break;
                case FormatHandPointer: CellHandPointer(r, c, n != 0); break;
                case FormatAlignment: CellAlignment(r, c, vNewAlign); break;
                default: return;
            }
        }
    }
}

void USFlexGrid::FormatCellsAlignment(std::int32_t RowFrom, std::int32_t RowTo, std::int32_t ColFrom,
                                      std::int32_t ColTo, std::int32_t vAlignment) {
    const auto keep = com::hold(this);
    require_live("FormatCellsAlignment");
    if (last_row_ == -1) return;
    if (RowTo == -1) RowTo = last_row_;
    if (ColTo == -1) ColTo = Cols() - 1;
    if (RowFrom > RowTo) {
        repaint();
        return;
    }
    for (std::int32_t r = RowFrom; r <= RowTo; ++r) {
        // An address outside the grid raises an error here, unlike in FormatCells, and the cells
        // handled before it keep their new alignment.
        if (r < 0 || r > last_row_) out_of_range();
        GridRow& row = rows_[static_cast<std::size_t>(r)];
        for (std::int32_t c = ColFrom; c <= ColTo; ++c) {
            if (c < 0 || static_cast<std::size_t>(c) >= row.Cells.size()) out_of_range();
            row.Cells[static_cast<std::size_t>(c)].Alignment = static_cast<std::int16_t>(vAlignment);
        }
    }
    repaint();
}

// ---- totals ----------------------------------------------------------------------------------

const grid::ColumnTotal& USFlexGrid::total_of(std::int32_t col) const {
    grid::ColumnTotal& total = column_totals_[static_cast<std::size_t>(col)];
    // Totals are lazy: the first reading sums the column, and after that AddItem, CellText,
    // CellValue and RemoveRow adjust the result. Clear replaces the totals, so the next reading
    // sums again. The order of adding matters because sums of doubles can differ in their last
    // digits when the order changes.
    if (!total.kept()) {
        total.start();
        // In the order the rows were added, as the running total would have summed them.
        for (std::int32_t r = 0; r <= last_row_; ++r) {
            const std::vector<GridCell>& cells = rows_[static_cast<std::size_t>(r)].Cells;
            if (static_cast<std::size_t>(col) < cells.size()) total.add(cells[static_cast<std::size_t>(col)].Text);
        }
    }
    return total;
}

double USFlexGrid::TotalColumns(std::int32_t vCol) const {
    if (vCol < 0 || static_cast<std::size_t>(vCol) >= column_totals_.size()) out_of_range();
    return total_of(vCol).value();
}

// Gives the total in exact units where TotalColumns gives a double. The result is optional, so a
// caller has to test it before use.
std::optional<__int128> USFlexGrid::TotalColumnsUnits(std::int32_t vCol) const {
    if (vCol < 0 || static_cast<std::size_t>(vCol) >= column_totals_.size()) out_of_range();
    return total_of(vCol).units();
}

void USFlexGrid::TotalLineShow(bool v) { properties().set(*this, total_line_show_, v); }

// The index is a column index, since AddColumn adds one entry here per column. Both get and let
// raise SubscriptOutOfRange for a bad one, and the let repaints even if the value is the same.
#define PELISK_TOTAL_MEMBER(T, Name, field, cast) \
    T USFlexGrid::Name(std::int32_t Index) const { \
        if (Index < 0 || static_cast<std::size_t>(Index) >= total_line_columns_.size()) out_of_range(); \
        return total_line_columns_[static_cast<std::size_t>(Index)].field; \
    } \
    void USFlexGrid::Name(std::int32_t Index, cast v) { \
        if (Index < 0 || static_cast<std::size_t>(Index) >= total_line_columns_.size()) out_of_range(); \
        total_line_columns_[static_cast<std::size_t>(Index)].field = v; \
        repaint(); \
    }
PELISK_TOTAL_MEMBER(std::string, TotalLineCaption, Caption, const std::string&)
PELISK_TOTAL_MEMBER(bool, TotalLineColAvg, Average, bool)
PELISK_TOTAL_MEMBER(bool, TotalLineColInvisible, Invisible, bool)
PELISK_TOTAL_MEMBER(std::int32_t, TotalLineColAlignment, Alignment, std::int32_t)
PELISK_TOTAL_MEMBER(std::uint32_t, TotalLineForeColor, ForeColor, std::uint32_t)
#undef PELISK_TOTAL_MEMBER

}  // namespace pelisk
