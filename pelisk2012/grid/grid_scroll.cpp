// USFlexGrid: the window's scroll bars in whole rows and columns, their ranges, the window
// messages the grid follows, usable rows and columns, making a cell current and visible,
// hit testing of rows and columns, and the row selection.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/user/scrollbar.h"
#include "platform/vb/runtime.h"

namespace pelisk {

using namespace grid;

namespace {
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
int sb(int bar) { return bar == 0 ? win::SB_HORZ : win::SB_VERT; }
}  // namespace

// ---- the bars ----------------------------------------------------------------------------------

std::int32_t USFlexGrid::ScrollBarPos(int bar) const {
    // Without bars the vertical position is 0, or -1 for an empty grid, where last_row_ is -1.
    if (!bars_attached_ || !hWnd()) return bar == 1 ? std::min(0, last_row_) : 0;
    win::SCROLLINFO si;
    si.fMask = win::SIF_POS;
    if (!win::GetScrollInfo(hWnd(), sb(bar), &si)) si.nPos = 0;
    // The bar may still hold a position from when there were more rows; callers use the result as
    // a row number, so it is cut to the last row.
    if (bar == 1 && si.nPos > last_row_) return last_row_;
    return si.nPos;
}

std::int32_t USFlexGrid::ScrollBarMin(int bar) const {
    win::SCROLLINFO si;
    si.fMask = win::SIF_RANGE;
    if (!bars_attached_ || !win::GetScrollInfo(hWnd(), sb(bar), &si)) return 0;
    return si.nMin;
}

std::int32_t USFlexGrid::ScrollBarMax(int bar) const {
    win::SCROLLINFO si;
    si.fMask = win::SIF_RANGE | win::SIF_PAGE;
    if (!bars_attached_ || !win::GetScrollInfo(hWnd(), sb(bar), &si)) return 0;
    return si.nMax;
}

// Moves the bar only; apart from the headers of an empty grid nothing is painted here, so callers
// repaint. The position can end up different from the one asked for, which is why callers read it
// back with ScrollBarPos.
void USFlexGrid::SetScrollBarPos(int bar, std::int32_t pos) {
    if (bars_attached_ && hWnd() && scroll_bar_shown(bar)) {
        const std::int32_t max = ScrollBarMax(bar);
        if (pos > max) pos = max;
        // Columns up to freeze_at_col_ stay on screen, so scrolling to one of them means nothing.
        // With freeze_at_col_ at 1, positions 0 and 1 are ignored and 2 is the first one accepted.
        if (bar == 0 && pos <= freeze_at_col_) return;
        win::SCROLLINFO si;
        si.fMask = win::SIF_POS;
        win::GetScrollInfo(hWnd(), sb(bar), &si);
        if (si.nPos != pos) {
            si.fMask = win::SIF_POS;
            si.nPos = pos;
            win::SetScrollInfo(hWnd(), sb(bar), &si, win::TRUE);
        }
    }
    if (last_row_ == -1) step([&] { RepaintHeaders(false); });
}

void USFlexGrid::set_bar_range(int bar, std::int32_t max, bool reset_pos) {
    if (!bars_attached_ || !hWnd()) return;
    // A bar that ScrollBars leaves out is not shown by its range either: shown by the range
    // and hidden again, it would change the client area each time and the resize that
    // follows would start the layout over, without end.
    const bool allowed = bar == 0 ? (scroll_bars_ == 0 || scroll_bars_ == 2) : (scroll_bars_ == 1 || scroll_bars_ == 2);
    // The values that matter here are 0 for the horizontal bar alone, 1 for the vertical bar alone
    // and 2 for both.
    if (!allowed) return;
    win::SCROLLINFO si;
    // nPos below counts only when SIF_POS is in the mask; otherwise the user's position survives a
    // new range.
    si.fMask = win::SIF_RANGE | win::SIF_PAGE | (reset_pos ? win::SIF_POS : 0u);
    si.nMin = 0;
    si.nMax = max;
    // Windows lets a bar travel to nMax - nPage + 1, so with a page of 1 the position max itself
    // can be reached.
    si.nPage = 1;
    si.nPos = 0;
    win::SetScrollInfo(hWnd(), sb(bar), &si, win::TRUE);
}

void USFlexGrid::ShowGridScrollBar(int bar, bool show) {
    // The flag is stored even without a window. The layout code reads it to set aside 13 pixels
    // for the bar.
    bool& remembered = bar == 0 ? hbar_shown_ : vbar_shown_;
    remembered = show;
    if (!hWnd()) return;
    // Setting a range may have shown or hidden the bar meanwhile: the window's own state
    // decides whether it must change.
    const win::DWORD bit = bar == 0 ? win::WS_HSCROLL : win::WS_VSCROLL;
    const bool now = (static_cast<win::DWORD>(win::GetWindowLong(hWnd(), win::GWL_STYLE)) & bit) != 0;
    if (now != show) win::ShowScrollBar(hWnd(), sb(bar), show ? win::TRUE : win::FALSE);
}

// Finds how many columns must be scrolled away before the rest fits, and makes that number the end
// of the horizontal range. Widths are added in twips, so the pixel measures are converted first.
// With apply false the range stays as it is and only the bar's visibility is settled.
void USFlexGrid::UpdateScrollBars(bool apply) {
    if (!run_mode_) return;
    bool needed = false;
    std::int32_t count = 0;
    if (Cols() >= 1) {
        double avail = (bounds().right - bounds().left) * static_cast<double>(vb::twips_per_pixel);
        if (border_style_ == 1) avail -= 2 * vb::twips_per_pixel;
        // vbar_shown_ is the state left by the layout before, as RecalcLayout decides on the
        // vertical bar only after this call.
        if (vbar_shown_) avail -= 13 * vb::twips_per_pixel;
        if (show_row_numbers_) avail -= row_number_width_ * vb::twips_per_pixel;
        const double a = vbar_shown_ ? 20 : -20;
        // Each round takes column i as the first one shown and adds up the visible widths from
        // there to the end. With 3000 twips available, no vertical bar and widths 2000, 1500 and
        // 1200, the sums less 20 are 4680 and 2680: the first is too wide, the second fits, so
        // count is 1.
        for (std::int32_t i = 0; i < Cols(); ++i) {
            double sum = 0;
            for (std::int32_t j = i; j < Cols(); ++j) {
                const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(j)])];
                if (c.Visible) sum += c.Width;
            }
            if (sum + a <= avail) break;
            ++count;
            needed = true;
        }
    }
    if (apply) set_bar_range(0, needed ? count : 0, !needed);
    ShowGridScrollBar(0, needed && (scroll_bars_ == 0 || scroll_bars_ == 2));
}

// Settles the horizontal bar first, because the height left for rows depends on hbar_shown_. The
// vertical bar is then decided in two passes: one asks whether the rows overflow at all, the other
// counts how many fit from the top to get the range.
void USFlexGrid::RecalcLayout(bool apply) {
    if (!run_mode_) return;
    // Until this is set the range and position methods do nothing, so it has to come before the
    // first range is written.
    if (!bars_attached_ && hWnd()) bars_attached_ = true;
    UpdateScrollBars(apply);
    bool needed = false;
    // A grid with a single row gets no vertical bar, however tall that row is.
    if (last_row_ >= 1) {
        const double avail = scale_height() - (border_style_ == 1 ? 2 : 0) - (hbar_shown_ ? 13 : 0);
        double y = rows_top_ - 1;
        for (std::int32_t i = 0; i <= last_row_ && !needed; ++i) {
            const GridRow& r = row_at(i);
            if (r.Visible) y += r.Height;
            if (y > avail) needed = true;
        }
        if (!needed) {
            if (total_line_show_) y += default_row_height_;
            if (hbar_shown_) y -= 13;
            if (y > avail) needed = true;
        }
        if (needed) {
            double yy = rows_top_ + (total_line_show_ ? default_row_height_ : 0) - (hbar_shown_ ? 13 : 0);
            // fit is the index of the last row that fits when the first row is at the top, and
            // stays -1 if not even that one does.
            std::int32_t fit = -1;
            bool over = false;
            for (std::int32_t i = 0; i <= last_row_; ++i) {
                const GridRow& r = row_at(i);
                if (r.Visible) yy += r.Height;
                if (yy > avail) {
                    over = true;
                    break;
                }
                ++fit;
            }
            if (apply) {
                // The range ends where the last page begins. With rows_top_ 20, ten rows of 20
                // pixels, 100 pixels available and neither totals line nor horizontal bar, rows 0
                // to 3 fit, so fit is 3 and max is 9 - 3 = 6, which shows rows 6 to 9.
                std::int32_t max = last_row_ - fit;
                // The count was made with the heights of the top rows. Where heights can differ,
                // the last rows may need more room, so one more position is allowed.
                if (allow_row_resizing_ || (allow_word_wrap_ && over)) ++max;
                set_bar_range(1, max, false);
            }
        }
    }
    // When all rows fit, the position also goes back to 0; otherwise rows above the old position
    // would stay out of sight with no bar to reach them.
    if (!needed && apply) set_bar_range(1, 0, true);
    ShowGridScrollBar(1, needed && (scroll_bars_ == 1 || scroll_bars_ == 2));
}

// Asking is not free of effects: the layout is worked out again, ranges included, so that the
// answer matches the present rows and columns.
bool USFlexGrid::VerticalScrollBarVisible() {
    const auto keep = com::hold(this);
    require_live("VerticalScrollBarVisible");
    step([&] { RecalcLayout(true); });
    return vbar_shown_;
}

bool USFlexGrid::HorizontalScrollBarVisible() {
    const auto keep = com::hold(this);
    require_live("HorizontalScrollBarVisible");
    step([&] { RecalcLayout(true); });
    return hbar_shown_;
}

void USFlexGrid::ScrollBars(std::int32_t v) { properties().set(*this, scroll_bars_, v); }

// ---- usable rows and columns -------------------------------------------------------------------

bool USFlexGrid::NextEditableRow(std::int32_t step, bool includeLocked, std::int32_t& result) const {
    // The search starts from row_, so the scrolling code puts its own row there for the length of
    // the call. False means there was no row to start from; true does not promise a usable row.
    if (row_ < 0 || last_row_ < 0) {
        result = 0;
        return false;
    }
    auto usable = [&](std::int32_t r) {
        const GridRow& row = row_at(r);
        return row.Visible && (includeLocked || !row.has(grid::RowLocked));
    };
    // Steps that land on an unusable row go on by the same step, which must be positive for the
    // search to end. From row 4 with step 3 and last row 9, a hidden row 7 leads to 10, which is
    // cut to 9 below.
    std::int32_t r = row_ < last_row_ ? row_ + step : row_;
    while (r <= last_row_ && !usable(r)) r += step;
    result = std::min(r, last_row_);
    return true;
}

bool USFlexGrid::PrevEditableRow(std::int32_t step, bool includeLocked, std::int32_t& result) const {
    if (row_ < 0 || last_row_ < 0) {
        result = 0;
        return false;
    }
    auto usable = [&](std::int32_t r) {
        const GridRow& row = row_at(r);
        return row.Visible && (includeLocked || !row.has(grid::RowLocked));
    };
    // The mirror of NextEditableRow: running past the top yields row 0, usable or not.
    std::int32_t r = std::max(row_ - step, 0);
    while (r >= 0 && !usable(r)) r -= step;
    result = std::max(r, 0);
    return true;
}

// p is a position on screen; column_order_ turns it into the index of the stored column. The
// caller keeps p between 0 and Cols() - 1, as nothing is checked here.
bool USFlexGrid::column_editable_at(std::int32_t p) const {
    const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
    return c.Visible && !c.Locked;
}

void USFlexGrid::NextEditableCol(bool fromStart, std::int32_t& result) {
    const std::int32_t n = Cols();
    if (n == 0) {
        result = 0;
        return;
    }
    auto usable = [&](std::int32_t p) { return column_editable_at(p); };
    // The search wraps round the end. With four columns, col_ at 2 and position 3 locked, it tries
    // 3 and then 0.
    const std::int32_t start = fromStart ? 0 : (col_ + 1) % n;
    std::int32_t p = start;
    while (!usable(p)) {
        p = (p + 1) % n;
        // Back at the start means no column is usable. The start is then the result, so a caller
        // cannot take the result as proof of an editable column.
        if (p == start) break;
    }
    result = p;
    last_clicked_col_ = p;
}

void USFlexGrid::PrevEditableCol(bool fromStart, std::int32_t& result) {
    const std::int32_t n = Cols();
    if (n == 0) {
        result = 0;
        return;
    }
    auto usable = [&](std::int32_t p) { return column_editable_at(p); };
    // Going left from the first column continues at the last one, n - 1.
    const std::int32_t start = fromStart ? n - 1 : (col_ - 1 < 0 ? n - 1 : col_ - 1);
    std::int32_t p = start;
    while (!usable(p)) {
        p = p - 1 < 0 ? n - 1 : p - 1;
        if (p == start) break;
    }
    result = p;
    last_clicked_col_ = p;
}

// Gives the row an arrow key leads to. The searches may stop at an end row that is locked, so
// locked rows are stepped over once more and the result is brought back into range. If the end row
// itself is locked it is still returned. An empty grid gives -1.
std::int32_t USFlexGrid::KeyNavigationRow(bool up) {
    std::int32_t r = 0;
    if (up) PrevEditableRow(1, false, r);
    else NextEditableRow(1, false, r);
    while (r >= 0 && r <= last_row_ && row_at(r).has(grid::RowLocked)) r += up ? -1 : 1;
    if (r < 0) r = 0;
    if (r > last_row_) r = last_row_;
    return r;
}

// ---- current cell ------------------------------------------------------------------------------

bool USFlexGrid::EnsureVisible(std::int32_t row, std::int32_t col, bool scroll, bool makeCurrent) {
    // False means that nothing was done: the row is locked, or the cell is already the current
    // one.
    if (RowLocked(row)) return false;
    if (row < 0) row = row_;
    else if (row > last_row_) row = last_row_;
    // A column of -1 stands for the current one, as a row of -1 does: RowColSet(row, -1)
    // and the Row let keep the current column. The horizontal position is then left alone.
    const bool same_col = col == -1;
    if (same_col) col = col_;
    if (row == row_ && col == col_) return false;
    if (!same_col && col >= 0 && col < Cols()) {
        const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(col)])];
        // A hidden or locked column is replaced by the current one instead of failing the call, so
        // the row part still takes effect; col_refused_ records it. A hidden row is treated the
        // same way below.
        if (!c.Visible || c.Locked) {
            col = col_;
            col_refused_ = true;
        }
    }
    if (row != -1 && row >= 0 && !row_at(row).Visible) {
        row = row_;
        row_refused_ = true;
    }
    if (makeCurrent) {
        // Both fields are set before the event, so a handler reads the new cell.
        col_ = col;
        row_ = row;
        RowColChanged.raise();
    }
    if (!scroll) return true;
    if (!same_col && col >= 0 && col < Cols()) {
        win::RECT r{};
        ColumnRect(col, r);
        const float width = scale_width();
        if (r.left < row_number_width_) {
            const std::int32_t p = ScrollBarPos(0);
            // Columns differ in width, so the bar moves one position at a time and the column is
            // measured again after each move. The count k ends the loop even if the column cannot
            // be brought into view, for example because SetScrollBarPos refuses the frozen
            // positions.
            for (std::int32_t k = p; k >= ScrollBarMin(0) && r.left <= row_number_width_; --k) {
                SetScrollBarPos(0, ScrollBarPos(0) - 1);
                ColumnRect(col, r);
            }
        } else {
            const std::int32_t p = ScrollBarPos(0);
            const std::int32_t w = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(col)])].PixelWidth;
            for (std::int32_t k = p; k <= ScrollBarMax(0) && r.left + w >= width; ++k) {
                SetScrollBarPos(0, ScrollBarPos(0) + 1);
                ColumnRect(col, r);
            }
        }
    }
    const std::int32_t pos = ScrollBarPos(1);
    if (row >= 0) {
        // The vertical bar moves by one row at most. With position 10 and five rows per page, rows
        // 10 to 14 are shown, and asking for row 15 or row 30 both give position 11. RowColSet
        // makes the longer jump itself.
        if (row < pos) SetScrollBarPos(1, pos - 1);
        else if (row > pos + RowsPerPage() - 1) SetScrollBarPos(1, pos + 1);
    }
    Scroll.raise();
    return true;
}

void USFlexGrid::RowColSet(std::int32_t lNewRow, std::int32_t lNewCol) {
    const auto keep = com::hold(this);
    require_live("RowColSet");
    // Errors from here on are swallowed, and whatever was changed before them stays changed.
    // require_live stands outside, so an error it raises reaches the caller.
    try {
        std::int32_t R = lNewRow, C = lNewCol;
        if (C != -1) {
            if (C < 0 || C >= Cols()) return;
            if (!columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(C)])].Visible) return;
            C = std::min(ColumnDisplayIndex(C), Cols() - 1);
            col_ = C;
        }
        // Only the row is still open at this point; c0 just fills the column argument.
        std::int32_t c0 = 0;
        if (!NormalizeCellIndex(R, c0)) return;
        if (R < 0 || R > last_row_ || !row_at(R).Visible) return;
        bool changed = false;
        if (R != row_) {
            // Two values of -1 mean the whole grid, so moving to another row drops the old
            // selection first. Staying on the same row keeps it.
            std::int32_t a = -1, b = -1;
            changed = SelectRowRange(false, a, b);
        }
        EnsureVisible(R, C, false, true);
        if (!row_at(R).has(grid::RowSelected)) {
            row_at(R).set(grid::RowSelected, true);
            changed = true;
            SelectionChanged.raise();
        }
        const bool moved = EnsureVisible(R, C, true, true);
        if (moved || changed) {
            row_ = R;
            // A row outside the painted range is put at the top of the page, or as near to it as
            // the end of the bar's range allows.
            if (R < row_first_visible_ || R > row_last_visible_) SetScrollBarPos(1, R);
            repaint();
        }
    } catch (...) {
    }
}

void USFlexGrid::MultiSelect(std::int32_t v) {
    const auto keep = com::hold(this);
    multi_select_ = v;
    PropertyChanged("MultiSelect");
    if (v == 0) {
        // The order matters: all rows are cleared first, then RowColSet selects the current row
        // again. The other way round, no row would stay selected.
        SelectedClearAll();
        RowColSet(-1, -1);
        RefreshIfRedraw();
    }
}

// mouse_col_ is a position on screen, while the result is the index of the stored column. Without
// columns the result is 0, and with the mouse over none of them -1.
std::int32_t USFlexGrid::MouseCol() const {
    if (columns_.empty()) return 0;
    if (mouse_col_ < 0 || mouse_col_ >= Cols()) return -1;
    return column_order_[static_cast<std::size_t>(mouse_col_)];
}

std::int32_t USFlexGrid::SelectedCount() const {
    std::int32_t n = 0;
    // Counting does not depend on display order, so the records are read directly. rows_ can hold
    // spare records, hence the limit at last_row_.
    for (std::int32_t r = 0; r <= last_row_; ++r) n += rows_[static_cast<std::size_t>(r)].has(grid::RowSelected) ? 1 : 0;
    return n;
}

// Raises no event and paints nothing; callers do both where they need it.
void USFlexGrid::SelectedClearAll() {
    const auto keep = com::hold(this);
    require_live("SelectedClearAll");
    for (std::int32_t r = 0; r <= last_row_; ++r) rows_[static_cast<std::size_t>(r)].set(grid::RowSelected, false);
}

// Sets or clears the selection from first to last, both included and in either order. A -1 is
// replaced in the caller's variables by the first or last row. The result tells whether any row
// changed, so callers can skip needless events and painting.
bool USFlexGrid::SelectRowRange(bool select, std::int32_t& first, std::int32_t& last) {
    if (first == -1) first = 0;
    if (last == -1) last = last_row_;
    if (last_row_ < 0) return false;
    bool changed = false;
    if (first == 0 && last == last_row_) {
        // Every row: the records in stored order are the same rows, read without the map.
        for (std::int32_t r = 0; r <= last_row_; ++r) {
            GridRow& row = rows_[static_cast<std::size_t>(r)];
            if (row.has(grid::RowSelected) != select) {
                row.set(grid::RowSelected, select);
                changed = true;
            }
        }
        return changed;
    }
    // From 5 to 2 the loop visits 5, 4, 3, 2. When first equals last it runs once, as the end is
    // tested after the work. Positions outside the grid are passed over.
    const std::int32_t step = first < last ? 1 : -1;
    for (std::int32_t d = first;; d += step) {
        if (d >= 0 && d <= last_row_) {
            GridRow& r = row_at(d);
            if (r.has(grid::RowSelected) != select) {
                r.set(grid::RowSelected, select);
                changed = true;
            }
        }
        if (d == last) break;
    }
    return changed;
}

// ---- what lies under a point ----------------------------------------------------------------------

std::int32_t USFlexGrid::ColumnFromX(float x) const {
    if (columns_.empty()) return 0;
    const std::int32_t first = first_on_screen_column();
    double acc = 0;
    for (std::int32_t p = 0; p < Cols(); ++p) {
        // Frozen columns are on screen whatever the scroll position is; the others only from the
        // first scrolled one on. Skipped columns add no width.
        if (!(p <= freeze_at_col_ || p >= first)) continue;
        const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
        if (!c.Visible) continue;
        // Neighbouring ranges overlap and the left column wins, so a point up to 4 pixels past a
        // column's right edge still belongs to it. With a row-number width of 30 and columns of
        // 100 and 80 pixels, x = 134 gives position 0 and x = 135 gives position 1.
        if (x > acc && x <= row_number_width_ + acc + c.PixelWidth + 4) return p;
        acc += c.PixelWidth;
    }
    return -1;
}

std::int32_t USFlexGrid::RowFromY(float y) const {
    if (last_row_ < 0) return -1;
    if (rows_top_ > 0 && y <= rows_top_) return -1;
    double bottom = rows_top_;
    // Rows are added up from the scroll position, the first one drawn under the header. With
    // rows_top_ 20, position 3 and rows of 18 pixels, y = 38 is row 3 and y = 39 is row 4. A point
    // below the last row gives -1.
    for (std::int32_t d = std::max(0, ScrollBarPos(1)); d <= last_row_; ++d) {
        const GridRow& r = row_at(d);
        if (r.Visible) bottom += r.Height;
        if (y <= bottom) return d;
    }
    return -1;
}

// Tells whether a point lies on a cell's check box (kind 1) or on its image (any other kind), by
// working out the glyph's rectangle from the alignment. col is a position on screen. A check box
// follows the cell's alignment, an image that of the column.
bool USFlexGrid::hits_glyph(std::int32_t row, std::int32_t col, std::int32_t kind, float x, float y) const {
    const std::int32_t y0 = RowTop(row, -1);
    if (y0 < 0) return false;
    const std::int32_t ci = column_order_[static_cast<std::size_t>(col)];
    const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
    const GridRow& r = row_at(row);
    std::int32_t align = kind == 1 ? r.Cells.at(static_cast<std::size_t>(ci)).Alignment : c.ImageAlignment;
    const double w = kind == 1 ? check_box_size_ : image_width_, h = kind == 1 ? check_box_size_ : image_height_;
    const double L = c.Left, W = c.PixelWidth, H = r.Height;
    double gx = 0, gy = 0;
    // The alignment is two fields in one number: the low two bits are left, centre or right, and
    // the next two are top, centre or bottom. So 6 is 2 + 4, right and centred in height. The
    // values 3 and 7 have no horizontal meaning and are not known.
    const int horiz = align & 3, vert = align & 12;
    const bool known = align >= 0 && align <= 10 && horiz != 3 && vert != 12;
    if (known) {
        // For a cell at L = 100 with W = 60 and a glyph 13 wide, left gives 101, centre 123.5,
        // rounded to 124, and right 146.
        gx = horiz == 0 ? L + 1 : horiz == 1 ? L + W / 2 - w / 2 : L + W - (w + 1);
        gy = vert == 0 ? y0 + 2 : vert == 4 ? y0 + H / 2 - h / 2 : y0 + H - (h + 2);
        gx = nearest(gx);
        gy = nearest(gy);
    }
    const double left = nearest(row_number_width_ + gx), top = gy;
    return left <= x && x <= left + w && top <= y && y <= top + h;
}

// ---- window messages ------------------------------------------------------------------------------

void USFlexGrid::zWndProc(bool bBefore, bool&, win::LRESULT&, win::HWND, win::UINT uMsg, win::WPARAM wParam,
                          win::LPARAM, win::LONG_PTR&) {
    // The messages a paint pass runs come in here too: a quick turn of the wheel sends its
    // notches while the first one's pass draws, and dropping them lost all but that one.
    if (!bBefore && run_mode_ && painting_ && !terminated_ && uMsg == win::WM_MOUSEWHEEL) held_wheel_.push_back(wParam);
    // Everything else is handled only in the call with bBefore false, and not while the grid is
    // painting.
    if (bBefore || !run_mode_ || painting_ || terminated_) return;
    // The events raised below run the caller's code, which may drop its last reference to the
    // grid; this one keeps it alive until the method returns.
    com::Ref<USFlexGrid> keep(this);
    switch (uMsg) {
        case win::WM_MOUSEMOVE:
            if (!mouse_inside_) {
                mouse_inside_ = true;
                // Windows reports the mouse leaving once per request, so tracking is asked for
                // again on each entry.
                TrackMouseLeave(hWnd());
                MouseEnter.raise();
            }
            break;
        case win::WM_MOUSELEAVE:
            if (mouse_inside_) {
                mouse_inside_ = false;
                step([&] { hide_tip(); });
                step([&] { ShowHandPointer(false); });
                vb::UserControl::MousePointer(vb::vbDefault);
                step([&] { RepaintHeaders(false); });
                step([&] { vb::UserControl::Refresh(); });
                MouseExit.raise();
            }
            break;
        case win::WM_SETFOCUS:
            if (focus_rect_hide_ && mouse_inside_) PaintGrid(paint_enabled_, false);
            break;
        case win::WM_KILLFOCUS:
            if (!mouse_inside_ && edit_pending_) step([&] { UpdateCell(false); });
            if (focus_rect_hide_ && !mouse_inside_) PaintGrid(paint_enabled_, true);
            // Cleared last, because both tests above still need to know where the mouse was. The
            // next mouse move then counts as a new entry.
            mouse_inside_ = false;
            break;
        case win::WM_HSCROLL:
        case win::WM_VSCROLL:
        case win::WM_MOUSEWHEEL: step([&] { handle_scroll(uMsg, wParam); }); break;
        default: break;
    }
}

// Turns a scroll or wheel message into a target position, moves the bar and repaints.
// SetScrollBarPos may cut or refuse the target, so the positions from before are compared with
// those afterwards, and only a real move paints and raises Scroll.
void USFlexGrid::handle_scroll(win::UINT msg, win::WPARAM wParam) {
    vb::UserControl::MousePointer(vb::vbDefault);
    busy_ = true;
    // The destructor clears busy_ on each way out, including an exception from a handler or a
    // paint.
    struct Idle {
        bool& b;
        ~Idle() { b = false; }
    } idle{busy_};
    last_key_code_ = 0;
    const std::int32_t h0 = ScrollBarPos(0), v0 = ScrollBarPos(1);
    int bar = msg == win::WM_HSCROLL ? 0 : 1;
    int code = static_cast<int>(wParam & 0xFFFF);
    const bool wheel = msg == win::WM_MOUSEWHEEL;
    if (wheel) {
        // A wheel message carries key flags in its low word, not a scroll code; bit 8 among them
        // turns the wheel to the horizontal bar.
        if (wParam & 8) bar = 0;
        // The distance is signed, so the high word must be read as 16 bits with sign: 0xFF88 is
        // -120 and scrolls down. Only the sign counts, and each message is one step.
        const auto delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
        code = delta < 0 ? win::SB_LINEDOWN : win::SB_LINEUP;
    }
    hide_tip();
    bool final_repaint = true;
    const std::int32_t pos = ScrollBarPos(bar);
    std::int32_t target = pos;
    switch (code) {
        case win::SB_LINEUP:
            if (!scroll_bar_shown(bar)) break;
            if (bar == 1) {
                // PrevEditableRow starts from row_, so the top row shown stands in for it during
                // the call and the current row comes back right after. Locked rows are included,
                // since they can be scrolled to; hidden ones are skipped. A wheel step from row 10
                // tries row 7 first.
                const std::int32_t keep_row = row_;
                row_ = pos;
                std::int32_t r = 0;
                PrevEditableRow(wheel ? 3 : 1, true, r);
                row_ = keep_row;
                target = r > pos ? 0 : r;
            } else {
                const std::int32_t keep_col = col_;
                col_ = pos;
                std::int32_t c = 0;
                PrevEditableCol(false, c);
                col_ = keep_col;
                // PrevEditableCol wraps from the first column to the last. A result to the right
                // of pos is such a wrap and means the left end.
                target = c > pos ? 0 : c;
            }
            target = std::max(target, ScrollBarMin(bar));
            break;
        case win::SB_LINEDOWN:
            if (!scroll_bar_shown(bar)) break;
            if (bar == 1) {
                const std::int32_t keep_row = row_;
                row_ = pos;
                std::int32_t r = 0;
                NextEditableRow(wheel ? 3 : 1, true, r);
                row_ = keep_row;
                target = r < pos ? ScrollBarMax(bar) : r;
            } else {
                const std::int32_t keep_col = col_;
                col_ = pos;
                std::int32_t c = 0;
                NextEditableCol(false, c);
                col_ = keep_col;
                // Here a wrap shows as a result to the left of pos, and the bar goes to its end
                // instead of jumping back to the start.
                target = c < pos ? ScrollBarMax(bar) : c;
            }
            target = std::min(target, ScrollBarMax(bar));
            break;
        // A page is one row or column here, in line with the nPage of 1 that set_bar_range writes.
        case win::SB_PAGEUP: target = pos - 1; break;
        case win::SB_PAGEDOWN: target = pos + 1; break;
        // The tracking messages have already moved the bar while the thumb was dragged.
        case win::SB_THUMBPOSITION: break;
        case win::SB_THUMBTRACK: {
            win::SCROLLINFO si;
            // The message itself carries the thumb position in only 16 bits; asking the bar gives
            // the full number in grids with more than 65535 rows.
            si.fMask = win::SIF_TRACKPOS;
            win::GetScrollInfo(hWnd(), sb(bar), &si);
            target = si.nTrackPos;
            // With scroll_track_ off, the bar and the Scroll event follow the thumb but the cells
            // are not painted; SB_ENDSCROLL below paints them once at the end.
            final_repaint = scroll_track_;
            break;
        }
        case win::SB_TOP: target = ScrollBarMin(bar); break;
        case win::SB_BOTTOM: target = ScrollBarMax(bar); break;
        case win::SB_ENDSCROLL:
            if (!scroll_track_) PaintGrid(paint_enabled_, false);
            final_repaint = false;
            break;
        default: break;
    }
    if (target != pos) SetScrollBarPos(bar, target);
    if (ScrollBarPos(0) != h0 || ScrollBarPos(1) != v0) {
        // The pending edit is dealt with before the paint, so that the paint shows the cell as it
        // is afterwards.
        if (edit_pending_) UpdateCell(false);
        if (final_repaint) PaintGrid(paint_enabled_, false);
        Scroll.raise();
    }
}

// ---- automatic scrolling while a selection is dragged past an edge -------------------------------

void USFlexGrid::AutoScrollRows(std::int32_t direction) {
    // Repeated calls while the timer already runs in this direction change nothing; otherwise each
    // of them would add a step and scrolling would speed up.
    if (auto_scroll_dir_ == direction && tmrAutoScroll && tmrAutoScroll->Enabled()) return;
    auto_scroll_dir_ = direction;
    // The first step is made at once, later ones by the timer every 25 milliseconds. Direction 0
    // makes the tick switch the timer off, and the test below then leaves it off.
    auto_scroll_tick();
    if (auto_scroll_dir_ != 0 && tmrAutoScroll) {
        tmrAutoScroll->Interval(25);
        tmrAutoScroll->Enabled(true);
    }
}

void USFlexGrid::auto_scroll_tick() {
    const std::int32_t dir = auto_scroll_dir_;
    auto stop = [&] {
        auto_scroll_dir_ = dir == auto_scroll_dir_ ? auto_scroll_dir_ : auto_scroll_dir_;
        if (tmrAutoScroll) tmrAutoScroll->Enabled(false);
    };
    if (dir == 0 || last_row_ < 0) {
        stop();
        return;
    }
    const std::int32_t pos = ScrollBarPos(1);
    // Direction 1 goes towards the first row, any other value except 0 towards the last.
    if (dir == 1) {
        if (pos <= ScrollBarMin(1)) return stop();
        const std::int32_t keep = row_;
        row_ = pos;
        std::int32_t r = 0;
        PrevEditableRow(1, false, r);
        row_ = keep;
        SetScrollBarPos(1, r);
        // The bar may have cut the position, so the row to select is read back from it.
        const std::int32_t now = ScrollBarPos(1);
        // With multiple selection the rows passed are added to those already selected; otherwise
        // the selection moves along with the current row.
        if (multi_select_ != 0) {
            row_at(now).set(grid::RowSelected, true);
        } else {
            row_ = now;
            SelectedClearAll();
            row_at(row_).set(grid::RowSelected, true);
        }
    } else {
        if (pos >= ScrollBarMax(1)) return stop();
        const std::int32_t n = RowsPerPage();
        const std::int32_t keep = row_;
        row_ = pos;
        std::int32_t r = 0;
        NextEditableRow(1, false, r);
        row_ = keep;
        SetScrollBarPos(1, r);
        const std::int32_t now = ScrollBarPos(1);
        if (multi_select_ != 0) {
            // Takes the page and one row beyond it, up to the last row: with now = 10, n = 5 and
            // last_row_ = 12, rows 10, 11 and 12 are selected.
            for (std::int32_t d = now; d <= std::min(now + n, last_row_); ++d) row_at(d).set(grid::RowSelected, true);
        } else {
            // The current row is the last one of the page: with now = 10 and n = 5 it is row 14,
            // or the last row if the grid ends sooner.
            row_ = std::min(now + n - 1, last_row_);
            SelectedClearAll();
            row_at(row_).set(grid::RowSelected, true);
        }
    }
    // The events come after position, current row and selection agree, so handlers see the
    // finished step; the repaint follows and includes what they change.
    RowColChanged.raise();
    SelectionChanged.raise();
    Scroll.raise();
    repaint();
}

}  // namespace pelisk
