// USFlexGrid: keys, the mouse, and the tips of clipped cells.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/gdi/text.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace pelisk {

using namespace grid;

namespace {

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
constexpr std::int16_t vbShiftMask = 1, vbCtrlMask = 2;

// IsCharAlphaNumericA of a character code taken as a byte, in the Windows-1252 code page.
bool alpha_numeric(std::int16_t key_ascii) {
    const auto code = static_cast<std::uint8_t>(key_ascii & 0xFF);
    const char32_t c = vb::cp1252_char(code);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // The range from 0xC0 holds the accented letters, less the multiplication and division signs
    // at 0xD7 and 0xF7. The single values are letters that cp1252 keeps below 0xC0, some of which
    // map to code points above 0xFF, such as 0x160.
    return c >= 0xC0 && c != 0xD7 && c != 0xF7 && c <= 0xFF || c == 0x160 || c == 0x161 || c == 0x152 ||
           c == 0x153 || c == 0x17D || c == 0x17E || c == 0x178 || c == 0xAA || c == 0xB5 || c == 0xBA;
}

}  // namespace

// ---- keys ---------------------------------------------------------------------------------------

void USFlexGrid::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    // The extra reference keeps the grid alive to the end of the handler, even if an event raised
    // below drops the last outside one. The switch mostly gathers a target row and column; the
    // move, the selection and the repaint follow after it. Setting KeyCode to 0 marks the key as
    // used, and without that no move is made.
    com::Ref<USFlexGrid> keep(this);
    try {
        std::int32_t target_row = row_, target_col = col_;
        const std::int16_t pressed = KeyCode;
        hide_tip();
        row_refused_ = col_refused_ = false;
        shift_state_ = Shift;
        // Drawing stays off while the switch changes rows and scroll positions. Both ways out, the
        // normal one and the catch, turn it on again.
        SetRedraw(false);
        bool replace = true, repaint_flag = false;
        // Taken before the switch, because StartEdit, UpdateCell or closing the editor can change
        // edit_pending_ on the way.
        const bool editing = edit_pending_;
        switch (KeyCode) {
            case win::VK_RETURN:
            case win::VK_ESCAPE:
                // With bit 32 of edit_trigger_ set, Return and Escape are just noted and used up
                // here; UserControl_KeyPress tests the same bit and does the work. Without it,
                // Escape discards the edit, and Return counts as used only if StartEdit succeeds.
                if (edit_trigger_ & 32) {
                    last_key_code_ = KeyCode;
                    replace = false;
                    KeyCode = 0;
                } else if (KeyCode == win::VK_ESCAPE) {
                    close_editor_discard();
                    last_key_code_ = win::VK_ESCAPE;
                    replace = false;
                    KeyCode = 0;
                } else {
                    last_key_code_ = win::VK_RETURN;
                    replace = false;
                    if (StartEdit(false)) KeyCode = 0;
                }
                break;
            case win::VK_INSERT:
                if (allow_insert_ && !editing) {
                    last_key_code_ = 45;
                    bool cancel = false;
                    BeforeInsert.raise(row_, cancel);
                    if (!cancel) {
                        if (row_ == -1) row_ = 0;
                        AddItem("", row_, false, true, false, true, 0);
                        // With row_ at 3 the new row goes in at 3, row_ is raised to 4 and
                        // RowColSet(3, -1) is then called, so the call is given a row that differs
                        // from the current one.
                        const std::int32_t before = row_;
                        ++row_;
                        RowColSet(before, -1);
                        AfterInsert.raise(row_);
                        repaint_flag = true;
                    }
                }
                KeyCode = 0;
                break;
            case win::VK_DELETE:
                // If deleting is not allowed, an editor is open or the grid has no rows, KeyCode
                // keeps its value and the key is not used up. Once handle_delete has run the key
                // is used up, even if an event cancelled the deletion.
                if (allow_delete_ && !editing && last_row_ >= 0) {
                    handle_delete(KeyCode, repaint_flag, target_row);
                    KeyCode = 0;
                }
                break;
            case win::VK_F2:
                last_key_code_ = 113;
                replace = false;
                if (edit_trigger_ & 4) {
                    if (StartEdit(false)) KeyCode = 0;
                }
                break;
            case win::VK_SPACE:
                // handle_space uses col_ as an index into column_order_, so it must not be entered
                // without a current column.
                if (col_ != -1) {
                    replace = false;
                    handle_space(KeyCode, repaint_flag, replace);
                }
                break;
            case 'A':
                // Both masks must share bit 2: Ctrl has to be held and multi_select_ has to
                // contain that bit. With multi_select_ at 1, Ctrl+A gives 1 & 2 = 0 and nothing is
                // selected.
                if ((multi_select_ & Shift & 2) != 0) {
                    key_held_ = true;
                    std::int32_t a = -1, b = -1;
                    SelectRowRange(true, a, b);
                    SelectionChanged.raise();
                    replace = false;
                    KeyCode = 0;
                }
                break;
            case 'C':
            case 'V':
                // key_held_ keeps the letter of a Ctrl shortcut out of the type-to-search in
                // UserControl_KeyPress; UserControl_KeyUp clears it. KeyCode is left as it is.
                if (Shift & vbCtrlMask) key_held_ = true;
                break;
            case win::VK_UP:
            case win::VK_DOWN: {
                last_key_code_ = KeyCode;
                // With Shift held and bit 1 in multi_select_, the rows already marked stay marked,
                // so the arrow extends the selection.
                if ((multi_select_ & Shift & 1) != 0) replace = false;
                // A pending edit has to be accepted before the row may change. If it is not,
                // KeyCode stays non-zero and the move after the switch is skipped.
                if (!UpdateCell(false)) break;
                std::int32_t r = KeyNavigationRow(KeyCode == win::VK_UP);
                target_row = r;
                // A target outside the rows on screen is scrolled to when there is a vertical bar;
                // without one the current row stays the target.
                if (r < row_first_visible_ || r > row_last_visible_) {
                    if (vbar_shown_) SetScrollBarPos(1, r);
                    else target_row = row_;
                }
                KeyCode = 0;
                break;
            }
            case win::VK_LEFT:
                // In an open editor, Left reaches StartEdit only with the caret before the first
                // character and when the last noted key is not F2. Otherwise the key is left to
                // the text box, and as long as the edit is pending the column does not change.
                if (edit_pending_ && last_key_code_ != win::VK_F2 && txtEdit && txtEdit->SelStart() == 0) {
                    last_key_code_ = 37;
                    if (StartEdit(false)) KeyCode = 0;
                }
                if (edit_pending_) break;
                PrevEditableCol(false, target_col);
                // The move after the switch is skipped while last_key_code_ holds a page key.
                // Without this reset, Left pressed after Page Up would find the old code there and
                // not move.
                last_key_code_ = 0;
                KeyCode = 0;
                break;
            case win::VK_RIGHT:
            case win::VK_TAB:
                // The mirror of the Left case: the caret must stand behind the last character,
                // which is when SelStart equals the text length. Tab shares this path with Right.
                if (edit_pending_ && last_key_code_ != win::VK_F2 && txtEdit &&
                    txtEdit->SelStart() == static_cast<std::int32_t>(vb::Len(txtEdit->Text()))) {
                    last_key_code_ = KeyCode;
                    if (StartEdit(false)) KeyCode = 0;
                }
                if (edit_pending_) break;
                NextEditableCol(false, target_col);
                last_key_code_ = 0;
                KeyCode = 0;
                break;
            case win::VK_PRIOR: {
                last_key_code_ = 33;
                KeyCode = 0;
                if (editing) break;
                if (!UpdateCell(false) || row_ < 0) break;
                // Walks up from the first visible row, adding the heights of visible rows to the
                // header height until the window is full. With a header of 20, rows of 20, a
                // height of 100 and row 10 on top, the sum passes 100 at row 6; rows 6 to 9 then
                // fill the view, just above the old top row.
                std::int32_t r = row_first_visible_;
                std::int32_t sum = rows_top_;
                const float h = scale_height();
                while (r >= 0) {
                    if (row_at(r).Visible) sum += row_at(r).Height;
                    if (sum > h) break;
                    --r;
                }
                // The walk ran past the first row without filling the window, so the view starts
                // at row 0.
                if (r < 0) r = 0;
                repaint_flag = true;
                SetScrollBarPos(1, r);
                break;
            }
            case win::VK_NEXT: {
                last_key_code_ = 34;
                KeyCode = 0;
                if (editing) break;
                if (!UpdateCell(false) || row_ == last_row_) break;
                repaint_flag = true;
                // The last row on screen becomes the scroll position, so it stays in sight as the
                // link between the two pages.
                SetScrollBarPos(1, std::min(row_last_visible_, last_row_));
                break;
            }
            case win::VK_HOME:
            case win::VK_END: {
                last_key_code_ = KeyCode;
                const bool home = KeyCode == win::VK_HOME;
                // Shift is tested first, so Ctrl+Shift acts as Shift does. With row_ at 5,
                // Shift+Home marks rows 0 to 5 and Shift+End marks 5 to last_row_; with Ctrl alone
                // the target row moves without a range being marked.
                if (Shift & vbShiftMask) {
                    if (!UpdateCell(false)) break;
                    if (multi_select_ != 0) {
                        replace = false;
                        SelectedClearAll();
                        std::int32_t a = home ? 0 : row_, b = home ? row_ : last_row_;
                        SelectRowRange(true, a, b);
                        SelectionChanged.raise();
                    }
                    target_row = home ? 0 : last_row_;
                    SetScrollBarPos(1, home ? ScrollBarMin(1) : ScrollBarMax(1));
                    KeyCode = 0;
                } else if (Shift & vbCtrlMask) {
                    if (!UpdateCell(false)) break;
                    target_row = home ? 0 : last_row_;
                    SetScrollBarPos(1, home ? ScrollBarMin(1) : ScrollBarMax(1));
                    KeyCode = 0;
                } else {
                    // Without Shift or Ctrl the keys move along the row. While an editor is open
                    // they are left to it, with KeyCode unchanged.
                    if (editing) break;
                    if (home) NextEditableCol(true, target_col);
                    else PrevEditableCol(true, target_col);
                    SetScrollBarPos(0, home ? ScrollBarMin(0) : ScrollBarMax(0));
                    KeyCode = 0;
                }
                break;
            }
            default: break;
        }
        SetRedraw(true);
        // The page keys are kept out of this block: they scroll the view but leave the current row
        // and the selection where they were.
        if (KeyCode == 0 && last_key_code_ != win::VK_PRIOR && last_key_code_ != win::VK_NEXT) {
            if (target_row != -1 && target_row <= last_row_) {
                // Reached with replace still true only when no key asked for the existing marks to
                // stay. The old selection is dealt with before the target row is marked, so the
                // new mark is not lost.
                if (replace && target_row != row_) {
                    std::int32_t a = -1, b = -1;
                    if (SelectRowRange(false, a, b)) repaint_flag = true;
                }
                // SelectionChanged is raised here only when the target row was not marked before,
                // so moving along one row raises nothing.
                if (!row_at(target_row).has(grid::RowSelected)) {
                    row_at(target_row).set(grid::RowSelected, true);
                    repaint_flag = true;
                    SelectionChanged.raise();
                }
            }
            // EnsureVisible stands first in the condition because it must run in every case;
            // behind repaint_flag it would be skipped as soon as a repaint was already due.
            if (EnsureVisible(target_row, target_col, true, true) || repaint_flag) repaint();
        } else if (KeyCode == 0 && repaint_flag) {
            repaint();
        }
        // Listeners get the key that was pressed, even when KeyCode has been set to 0. As they
        // receive a copy, a change they make to it has no effect on KeyCode.
        std::int16_t copy = pressed;
        KeyDown.raise(copy, Shift);
    } catch (...) {
        SetRedraw(true);
    }
}

// Works in one of two ways: with focus_rect_mode_ at 2 it empties the current cell, otherwise it
// deletes the selected rows. The caller's target_row is corrected here, as rows may vanish below
// it.
void USFlexGrid::handle_delete(std::int16_t&, bool& repaint_flag, std::int32_t& target_row) {
    if (focus_rect_mode_ == 2) {
        if (col_ < 0 || row_ < 0) return;
        // col_ is a display position, and column_order_ turns it into a column index. Cells,
        // columns_ and the events of cells use the index. With an order of 2, 0, 1, display
        // position 0 is column 2.
        const std::int32_t ci = column_order_[static_cast<std::size_t>(col_)];
        const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
        if (c.DataType == TypeBoolean || c.Locked) return;
        bool cancel = false;
        BeforeEdit.raise(row_, ci, cancel);
        BeforeDelete.raise(row_, cancel);
        if (cancel) return;
        GridCell* cell = cell_at(row_, ci);
        if (!cell) return;
        // The total must give up the old text before it is cleared; afterwards the value to take
        // out would be gone.
        column_totals_[static_cast<std::size_t>(ci)].remove(cell->Text);
        cell->Text.clear();
        std::string empty;
        AfterEdit.raise(row_, ci, empty, cancel);
        AfterDelete.raise();
        repaint_flag = true;
        return;
    }
    if (row_ < 0) return;
    bool cancel = false;
    BeforeDelete.raise(row_, cancel);
    if (cancel) return;
    DeleteSelected();
    AfterDelete.raise();
    repaint_flag = true;
    // If the last of rows 0 to 4 is deleted, last_row_ becomes 3 and a target of 4 no longer
    // exists; -1 makes UserControl_KeyDown select no row.
    if (target_row > last_row_) target_row = -1;
}

// The cases are tried in a fixed order: row check boxes take the key for the whole grid, then come
// the hand pointer, button columns and Boolean columns. The key is used up only where a check is
// toggled.
void USFlexGrid::handle_space(std::int16_t& KeyCode, bool& repaint_flag, bool&) {
    if (row_check_boxes_) {
        if (row_ < 0) return;
        key_held_ = true;
        repaint_flag = true;
        GridRow& r = row_at(row_);
        r.set(grid::RowChecked, !r.has(grid::RowChecked));
        RowCheckedEvent.raise(row_);
        KeyCode = 0;
        return;
    }
    const std::int32_t ci = column_order_[static_cast<std::size_t>(col_)];
    const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
    if (vb::UserControl::MousePointer() == 99) {
        // The event gets a copy of the shift state, and what its listeners leave in it is stored
        // back.
        std::int16_t s = shift_state_;
        CellHandClick.raise(mouse_row_, ci, s);
        shift_state_ = s;
    } else if (c.DataType == TypeButton) {
        CellButtonClick.raise(mouse_row_, ci);
    } else if (c.DataType == TypeBoolean && CanEdit() && row_ >= 0) {
        repaint_flag = true;
        bool cancel = false;
        BeforeEdit.raise(row_, ci, cancel);
        if (cancel) return;
        GridCell* cell = cell_at(row_, ci);
        if (!cell) return;
        // The new state is the opposite of the flag, not of the text. Flag and text are then
        // written together, as both stand for the same check.
        const bool now = (cell->Flags & grid::CellChecked) == 0;
        cell->Flags = static_cast<std::int16_t>(now ? (cell->Flags | grid::CellChecked) : (cell->Flags & ~grid::CellChecked));
        // The total goes on counting the text the cell had (a check changes no total).
        total_of(ci);
        cell->Text = now ? "True" : "False";
        MarkCellChanged(row_, ci, true);
        std::string text = cell->Text;
        AfterEdit.raise(row_, ci, text, cancel);
        PaintGrid(true, false);
        KeyCode = 0;
    }
}

// Handles a typed character in turn: opening or closing the editor when bit 32 of edit_trigger_ is
// set, swallowing Return and Escape when bit 2 is set, then type-to-search. A key that none of the
// first steps marked as handled is passed on through KeyPress.
void USFlexGrid::UserControl_KeyPress(std::int16_t& KeyAscii) {
    com::Ref<USFlexGrid> keep(this);
    try {
        if (!vb::UserControl::Enabled()) return;
        bool handled = false;
        if (edit_trigger_ & 32) {
            if (!edit_pending_) {
                // Escape never opens the editor: it is the key that just closed it, and opening
                // it again would leave a keyboard user no way out of the cell.
                if (KeyAscii != win::VK_ESCAPE && StartEdit(false)) {
                    // The editor's own handler sees the key first. If a character is left after
                    // that, it replaces the text in the editor, so typing over a cell starts
                    // afresh.
                    txtEdit_KeyPress(KeyAscii);
                    if (KeyAscii != 0 && KeyAscii != win::VK_RETURN && edit_pending_ && txtEdit) {
                        const auto code = static_cast<std::uint16_t>(KeyAscii);
                        std::string ch;
                        // Codes up to 255 are cp1252 bytes and need mapping: 0x80 becomes U+20AC.
                        // Larger codes are taken as code points as they are.
                        vb::append_utf8(ch, code <= 255 ? vb::cp1252_char(static_cast<std::uint8_t>(code)) : code);
                        txtEdit->Text(ch);
                        // Puts the caret behind the character just set, so that the next one is
                        // added after it and not before.
                        txtEdit->SelStart(1);
                    }
                }
            } else if (KeyAscii == win::VK_ESCAPE) {
                close_editor_discard();
                KeyAscii = 0;
                handled = true;
            } else if (KeyAscii == win::VK_RETURN) {
                // Return hands over to StartEdit(true). If that fails, the key is not marked as
                // handled and can still be swallowed by bit 2 below or go out through KeyPress.
                if (StartEdit(true)) {
                    KeyAscii = 0;
                    handled = true;
                }
            }
        }
        if (!handled && (KeyAscii == win::VK_ESCAPE || KeyAscii == win::VK_RETURN) && (edit_trigger_ & 2)) {
            KeyAscii = 0;
            handled = true;
        } else if (!handled && !key_held_ && !edit_pending_ && KeyAscii != 0 && alpha_numeric(KeyAscii)) {
            const std::uint32_t now = tick_count();
            std::string ch;
            const auto code = static_cast<std::uint16_t>(KeyAscii);
            vb::append_utf8(ch, code <= 255 ? vb::cp1252_char(static_cast<std::uint8_t>(code)) : code);
            // Keys less than 1000 ms apart build up one search text: "a" and then "b" after 400 ms
            // looks for "ab", while "b" after 1200 ms starts again with "b".
            if (now - search_time_ < 1000) search_text_ += ch;
            else search_text_ = ch;
            search_time_ = now;
            const std::int32_t found = FindItem(search_text_, search_column_, SearchNavigate, false, 0);
            if (found >= 0) {
                // A row near the end may lie beyond the largest scroll position, so the position
                // is capped; EnsureVisible then deals with the row itself.
                SetScrollBarPos(1, std::min(found, ScrollBarMax(1)));
                EnsureVisible(found, col_, true, true);
                repaint();
            }
        }
        if (!handled) KeyPress.raise(KeyAscii);
    } catch (...) {
    }
}

void USFlexGrid::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) {
    try {
        // Releasing any key ends the block on type-to-search that a shortcut set in
        // UserControl_KeyDown.
        key_held_ = false;
        KeyUp.raise(KeyCode, Shift);
        shift_state_ = Shift;
    } catch (...) {
    }
}

// ---- mouse --------------------------------------------------------------------------------------

void USFlexGrid::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // Records where the press began and leaves the rest to UserControl_MouseMove and
    // UserControl_MouseUp: pressed_header_ for a press on a header, pressed_row_ for one on a row.
    // The left button can check, toggle or select; other buttons select at most the row under the
    // pointer.
    com::Ref<USFlexGrid> keep(this);
    try {
        if (Button == 0) {
            MouseDown.raise(Button, Shift, X, Y);
            return;
        }
        hide_tip();
        // Tells hover_tick to drop a tip that is still waiting, so it does not appear after the
        // click.
        hover_cancel_ = true;
        row_refused_ = col_refused_ = false;
        shift_state_ = Shift;
        last_key_code_ = 0;
        auto_scroll_dir_ = 0;
        const std::int32_t c = ColumnFromX(X);
        // When the pointer was on a row divider, resize_row_ already names the row to resize, and
        // that row counts as pressed even if the pointer lies a few pixels inside the next one.
        const std::int32_t r = resize_row_ != -1 ? resize_row_ : RowFromY(Y);
        press_x_ = nearest(X);
        bool changed = false;
        if (Button == 1) {
            // A locked row ends the press before the mouse is captured or any press state is set,
            // and MouseDown is not raised.
            if (r != -1 && row_at(r).has(grid::RowLocked)) {
                row_refused_ = col_refused_ = true;
                return;
            }
            pressed_row_ = r;
            mouse_down_row_ = r;
            // With the capture, moves go on arriving when the pointer leaves the control; dragging
            // above or below the grid to scroll depends on that. UserControl_MouseUp releases it.
            win::SetCapture(hWnd());
            mouse_captured_ = true;
            button_down_ = true;
            if (Y < rows_top_) {
                // Pointer 9 is set by UserControl_MouseMove over a column divider, so a press
                // there starts a resize and does not press the header.
                if ((allow_column_sort_ || allow_column_swap_ || allow_column_drag_) && vb::UserControl::MousePointer() != 9) {
                    pressed_header_ = c;
                    if (c != -1) {
                        PaintHeaders(mouse_col_ >= 0 ? mouse_col_ : c, 3, false, false);
                        vb::UserControl::Refresh();
                    }
                }
            } else if (pressed_row_ != -1) {
                bool handled = false;
                // A pending edit must be accepted before the press may check or select anything.
                // CellClick below is raised either way.
                if (UpdateCell(false)) {
                    if (X <= row_number_width_ + 15 && row_check_boxes_) {
                        // Clearing button_down_ keeps a small move after the check from being
                        // taken for a drag that selects rows.
                        button_down_ = false;
                        GridRow& row = row_at(pressed_row_);
                        row.set(grid::RowChecked, !row.has(grid::RowChecked));
                        RowCheckedEvent.raise(pressed_row_);
                        handled = true;
                    } else {
                        if (c != -1 && c < Cols()) {
                            const std::int32_t ci = column_order_[static_cast<std::size_t>(c)];
                            // Only a hit on the check glyph toggles a Boolean cell; a click
                            // elsewhere in it just selects. Both events come before the cell is
                            // written, so AfterEdit can still cancel the change here. A null cell
                            // is left alone.
                            if (columns_[static_cast<std::size_t>(ci)].DataType == TypeBoolean && CanEdit() &&
                                hits_glyph(pressed_row_, c, 1, X, Y)) {
                                handled = true;
                                bool cancel = false;
                                BeforeEdit.raise(pressed_row_, ci, cancel);
                                if (!cancel) {
                                    GridCell* cell = cell_at(pressed_row_, ci);
                                    const bool now = cell && (cell->Flags & grid::CellChecked) == 0;
                                    std::string text = now ? "True" : "False";
                                    AfterEdit.raise(pressed_row_, ci, text, cancel);
                                    if (!cancel && cell) {
                                        cell->Flags = static_cast<std::int16_t>(now ? (cell->Flags | grid::CellChecked)
                                                                                    : (cell->Flags & ~grid::CellChecked));
                                        total_of(ci);  // counting the text it had, as above
                                        cell->Text = now ? "True" : "False";
                                        MarkCellChanged(pressed_row_, ci, true);
                                    }
                                }
                            }
                        }
                        GridRow& row = row_at(pressed_row_);
                        const bool earlier = row.has(grid::RowSelected);
                        if (multi_select_ != 0) {
                            // In mode 2, or with Ctrl held, the click flips the mark of this one
                            // row and leaves the others as they are.
                            if (multi_select_ == 2 || (Shift & vbCtrlMask)) {
                                row.set(grid::RowSelected, !earlier);
                                changed = true;
                            } else {
                                // Only the rows whose mark really changes count: a click on
                                // the one selected row changes no selection.
                                std::vector<bool> was(static_cast<std::size_t>(last_row_ + 1));
                                for (std::int32_t d = 0; d <= last_row_; ++d) was[static_cast<std::size_t>(d)] = row_at(d).has(grid::RowSelected);
                                SelectedClearAll();
                                // With Shift the range starts at the current row, which still is
                                // the earlier one because EnsureVisible runs later. With row_ at
                                // 2, a Shift+click on row 5 marks 2 to 5; without Shift both ends
                                // are the pressed row.
                                std::int32_t a = (Shift & vbShiftMask) && row_ >= 0 ? row_ : pressed_row_, b = pressed_row_;
                                SelectRowRange(true, a, b);
                                for (std::int32_t d = 0; d <= last_row_ && !changed; ++d)
                                    changed = was[static_cast<std::size_t>(d)] != row_at(d).has(grid::RowSelected);
                            }
                        } else if (Shift & vbCtrlMask) {
                            // With single selection, Ctrl clears all marks and then flips the
                            // row's former state, so a Ctrl+click on the selected row leaves none
                            // selected.
                            SelectedClearAll();
                            row.set(grid::RowSelected, !earlier);
                            changed = true;
                        } else if (!earlier) {
                            SelectedClearAll();
                            row.set(grid::RowSelected, true);
                            changed = true;
                        }
                        if (EnsureVisible(pressed_row_, c, false, true)) handled = true;
                    }
                    if (c != -1 && c < Cols() &&
                        (columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(c)])].DataType == TypeButton ||
                         handled || changed))
                        repaint();
                }
                std::int16_t s = Shift;
                CellClick.raise(pressed_row_, c, s);
                Shift = s;
            }
        } else {
            pressed_row_ = r;
            // With multiple selection, another button pressed on a selected row keeps the whole
            // selection; on an unselected row it makes that row the selection.
            if (r != -1 && !(row_at(r).has(grid::RowSelected) && multi_select_ != 0)) {
                if (UpdateCell(false)) {
                    bool moved = EnsureVisible(r, c, false, true);
                    std::int32_t a = -1, b = -1;
                    changed = SelectRowRange(false, a, b);
                    if (!row_at(r).has(grid::RowSelected)) {
                        row_at(r).set(grid::RowSelected, true);
                        changed = true;
                    }
                    (void)moved;
                    repaint();
                }
            }
        }
        // Raised once, after all marks are set, so listeners see the finished selection.
        if (changed) SelectionChanged.raise();
        MouseDown.raise(Button, Shift, X, Y);
    } catch (...) {
    }
}

// Without a button it looks for dividers under the pointer and stores what a later drag needs.
// With the left button down it carries out that drag: resizing a row or column, moving a header,
// or selecting and scrolling rows, in that order of precedence.
void USFlexGrid::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<USFlexGrid> keep(this);
    try {
        col_refused_ = false;
        // Moves that arrive while the divider search or painting is under way are dropped.
        if (busy_ || painting_ || !mouse_move_armed_) return;
        const std::int32_t c = ColumnFromX(X), r = RowFromY(Y);
        // Tips are touched only when the pointer enters another cell, not on each pixel of
        // movement.
        if (c != mouse_col_ || r != mouse_row_) {
            hide_tip();
            mouse_col_ = c;
            mouse_row_ = r;
            if (r != -1) HoverToolTip(r, c);
        }
        if (allow_column_sort_ || allow_column_swap_ || allow_column_drag_) {
            if (pressed_header_ != -1) {
                // The pressed header is drawn in state 3 while the pointer is on it and in state 1
                // once it has left, as releasing elsewhere will not sort.
                PaintHeaders(pressed_header_, (mouse_row_ == -1 && mouse_col_ == pressed_header_) ? 3 : 1, false, false);
                vb::UserControl::Refresh();
            } else if (Button == 0 && allow_column_hover_) {
                if (Y < rows_top_ && mouse_col_ != hot_header_) {
                    RepaintHeaders(false);
                    if (mouse_col_ != -1) PaintHeaders(mouse_col_, 2, false, false);
                    hot_header_ = mouse_col_;
                    vb::UserControl::Refresh();
                } else if (Y >= rows_top_ && hot_header_ != -1) {
                    RepaintHeaders(false);
                    vb::UserControl::Refresh();
                }
            }
        }
        if (Button == 1) {
            if (resize_row_ != -1 && resize_row_ <= last_row_) {
                // row_anchor_ was set to the pointer position less the row height, so the
                // difference is the new height. For a row 20 high grabbed at Y 103 the anchor is
                // 83; dragged to 110 it becomes 27. min_row_height_ is divided by 15 to compare it
                // in pixels.
                const std::int32_t h = std::max(nearest(Y - row_anchor_), nearest(min_row_height_ / 15.0));
                row_at(resize_row_).Height = h;
                repaint();
            } else if (resize_col_ != -1 && resize_col_ < Cols()) {
                // Dragged past the widest column the grid keeps, the divider stops there.
                const std::int32_t w = std::min(nearest(X - col_anchor_), grid::max_column_pixels);
                // At 4 pixels or less the change is ignored and the column keeps its last width,
                // so it cannot be dragged shut.
                if (w > 4) {
                    const std::int32_t ci = column_order_[static_cast<std::size_t>(resize_col_)];
                    GridColumn& col = columns_[static_cast<std::size_t>(ci)];
                    col.PixelWidth = w;
                    // PixelWidth and Width hold the same width in pixels and twips and must be
                    // changed together.
                    col.Width = static_cast<float>(w * vb::twips_per_pixel);
                    repaint();
                    ColumnSizeChanged.raise(ci, col.MoveControl);
                    // An open editor has to follow the column; an error while placing it is
                    // ignored and does not stop the drag.
                    if (edit_pending_) step([&] { PositionEditor(); });
                }
            } else if (pressed_row_ == -1) {
                if (!edit_pending_) {
                    const bool swap = allow_column_swap_;
                    if (swap || allow_column_drag_) {
                        // Swapping wins over dragging when both are allowed. The first move just
                        // records the pressed header as the moving one; later moves shift its Left
                        // by the distance from press_x_.
                        std::int32_t& moving = swap ? swap_header_ : drag_header_;
                        RepaintHeaders(swap);
                        if (pressed_header_ != -1 && moving == -1) {
                            moving = pressed_header_;
                        } else if (moving != -1) {
                            GridColumn& col = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(moving)])];
                            col.Left = nearest(col.Left + X - press_x_);
                        }
                    }
                }
            } else {
                // A pointer above the control scrolls in direction 1, one below it in direction 2.
                // In between, the rows from the pressed one to the one under the pointer are
                // selected.
                if (Y < 0 && button_down_) {
                    AutoScrollRows(1);
                } else if (Y > scale_height() && button_down_) {
                    AutoScrollRows(2);
                } else if (Shift == 0 && button_down_ && mouse_row_ != -1) {
                    if (auto_scroll_dir_ == 0) {
                        SelectedClearAll();
                        if (multi_select_ != 0) {
                            std::int32_t a = pressed_row_, b = mouse_row_;
                            SelectRowRange(true, a, b);
                        } else {
                            row_at(mouse_row_).set(grid::RowSelected, true);
                        }
                        if (EnsureVisible(mouse_row_, mouse_col_, false, true)) {
                            SelectionChanged.raise();
                            repaint();
                        }
                    } else {
                        // The first move back inside the grid only stops the automatic scrolling;
                        // the next one selects again.
                        auto_scroll_dir_ = 0;
                        if (tmrAutoScroll) tmrAutoScroll->Enabled(false);
                    }
                }
            }
        } else if (Button == 0) {
            std::int16_t wanted = 0;
            if (mouse_row_ == -1 && allow_column_resizing_) {
                busy_ = true;
                // During the search col_anchor_ is the running right edge of the columns; on a hit
                // it becomes the pointer position less the width. With a start of 20 and widths 60
                // and 80 the edges are 80 and 160: at X 158 column 1 is hit and the anchor is 78,
                // so dragging to 170 gives 92.
                col_anchor_ = nearest(row_number_width_);
                resize_col_ = -1;
                const std::int32_t first = first_on_screen_column();
                for (std::int32_t p = 0; p < Cols(); ++p) {
                    // Frozen columns and those from the first one on screen take up room; columns
                    // scrolled off in between must not be added.
                    if (!(p <= freeze_at_col_ || p >= first)) continue;
                    const GridColumn& col = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
                    if (!col.Visible) continue;
                    col_anchor_ += col.PixelWidth;
                    const std::int32_t E = col_anchor_;
                    if (E - 4 < X && X < E + 4) {
                        wanted = 9;
                        resize_col_ = p;
                        col_anchor_ = nearest(X - col.PixelWidth);
                        break;
                    }
                }
                busy_ = false;
            } else if (mouse_row_ != -1 && allow_row_resizing_) {
                busy_ = true;
                row_anchor_ = rows_top_;
                resize_row_ = -1;
                std::int32_t bottom = rows_top_;
                for (std::int32_t d = std::max(0, ScrollBarPos(1)); d <= last_row_; ++d) {
                    const GridRow& row = row_at(d);
                    if (!row.Visible) continue;
                    bottom += row.Height;
                    if (bottom - 4 < Y && Y < bottom + 4) {
                        wanted = 7;
                        // The pointer may be up to 3 pixels below the edge and so already in the
                        // next row. Looking 8 pixels higher finds the row that ends there: with an
                        // edge at 100 and Y at 103, the lookup is at 95.
                        resize_row_ = RowFromY(Y - 8);
                        if (resize_row_ >= 0) row_anchor_ = nearest(Y - row_at(resize_row_).Height);
                        break;
                    }
                }
                busy_ = false;
            }
            // Pointer 99, the hand, is not reset here when no divider is near; ShowHandPointer
            // below decides on it.
            if (vb::UserControl::MousePointer() != wanted && (wanted != 0 || vb::UserControl::MousePointer() != 99))
                vb::UserControl::MousePointer(wanted);
        }
        if (mouse_row_ != -1 && mouse_col_ != -1 && mouse_col_ < Cols() && resize_row_ == -1 && resize_col_ == -1) {
            const GridCell* cell = cell_at(mouse_row_, column_order_[static_cast<std::size_t>(mouse_col_)]);
            bool hand = false;
            if (cell && cell->FormatIndex != no_format) hand = pool_.at(cell->FormatIndex).HandPointer;
            ShowHandPointer(hand);
        }
        MouseMove.raise(Button, Shift, X, Y);
    } catch (...) {
        // An error during the divider search would otherwise leave busy_ set, and every later move
        // would be dropped.
        busy_ = false;
    }
}

// Shows the hand only if a mouse icon is set, and writes the pointer only when it changes. The
// other branch resets any pointer, resize pointers included, so the caller must not come here
// while a divider is under the mouse.
void USFlexGrid::ShowHandPointer(bool show) {
    if (show) {
        if (vb::UserControl::MouseIcon() && vb::UserControl::MousePointer() != vb::vbCustom) vb::UserControl::MousePointer(vb::vbCustom);
    } else if (vb::UserControl::MousePointer() != 0) {
        vb::UserControl::MousePointer(vb::vbDefault);
    }
}

// Finishes what the press and the moves began. The possible endings are tried in turn: locked row,
// header swap, header drag, resize, click on a header, press on a header released over a row,
// click on a cell. Apart from the locked row, they end in the closing step below.
void USFlexGrid::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<USFlexGrid> keep(this);
    try {
        auto closing = [&] {
            button_down_ = false;
            if (mouse_row_ != -1 && mouse_col_ != -1 && mouse_col_ < Cols()) {
                const std::int32_t ci = column_order_[static_cast<std::size_t>(mouse_col_)];
                if (columns_[static_cast<std::size_t>(ci)].DataType == TypeButton) {
                    repaint();
                    CellButtonClick.raise(mouse_row_, ci);
                }
                if (vb::UserControl::MousePointer() == 99) {
                    std::int16_t s = shift_state_;
                    CellHandClick.raise(mouse_row_, col_ >= 0 && col_ < Cols() ? column_order_[static_cast<std::size_t>(col_)] : ci, s);
                    shift_state_ = s;
                }
            } else if (pressed_row_ == -1) {
                repaint();
            }
            // These markers must go back to -1, or the next move with the button down would
            // continue the old drag or resize.
            pressed_header_ = swap_header_ = drag_header_ = resize_col_ = -1;
            auto_scroll_dir_ = 0;
            if (tmrAutoScroll) tmrAutoScroll->Enabled(false);
            if (pressed_row_ == -1) {
                RepaintHeaders(false);
                vb::UserControl::Refresh();
            }
            MouseUp.raise(Button, Shift, X, Y);
            shift_state_ = Shift;
        };
        if (Button != 1) return closing();
        // The capture is given back before any of the early returns, so no ending can keep the
        // mouse.
        win::ReleaseCapture();
        mouse_captured_ = false;
        const std::int32_t c = ColumnFromX(X), r = RowFromY(Y);
        if (r != -1 && row_at(r).has(grid::RowLocked)) {
            row_refused_ = col_refused_ = true;
            SelectedClearAll();
            RowColSet(-1, -1);
            if (c != -1 && c < Cols()) ColumnClick.raise(column_order_[static_cast<std::size_t>(c)]);
            return;
        }
        if (swap_header_ != -1) {
            if (c != -1) {
                std::swap(column_order_[static_cast<std::size_t>(swap_header_)], column_order_[static_cast<std::size_t>(c)]);
                repaint();
                ColumnOrderChanged.raise(c, swap_header_);
            }
            return closing();
        }
        if (drag_header_ != -1) {
            if (c != -1 && c != drag_header_) {
                // The dragged column is taken out, the entries between shift by one and it goes in
                // at the target. With the order 0, 1, 2, 3, dragging position 0 to 2 gives 1, 2,
                // 0, 3; dragging 3 to 1 gives 0, 3, 1, 2.
                const std::int32_t taken = column_order_[static_cast<std::size_t>(drag_header_)];
                if (drag_header_ > c) {
                    for (std::int32_t p = drag_header_; p > c; --p)
                        column_order_[static_cast<std::size_t>(p)] = column_order_[static_cast<std::size_t>(p - 1)];
                } else {
                    for (std::int32_t p = drag_header_; p < c; ++p)
                        column_order_[static_cast<std::size_t>(p)] = column_order_[static_cast<std::size_t>(p + 1)];
                }
                column_order_[static_cast<std::size_t>(c)] = taken;
                RowColSet(-1, last_clicked_col_);
                repaint();
                ColumnOrderChanged.raise(c, drag_header_);
            }
            return closing();
        }
        if (resize_col_ != -1 || resize_row_ != -1) {
            // While dragging, only the size itself changes; the full layout is worked out once, on
            // release.
            RecalcLayout(true);
            repaint();
            return closing();
        }
        if (r == -1) {
            // Sorting needs press and release on the same header. ColumnClick below is raised for
            // the header under the pointer even if the press was on another.
            if (c == pressed_header_ && c != -1) {
                if (allow_column_sort_) {
                    const std::int32_t shown = column_order_[static_cast<std::size_t>(pressed_header_)];
                    if ((Shift & vbCtrlMask) && sort_column1_ != -1) {
                        // Before Sort is called, sort_column1_ and sort_column2_ are compared as
                        // column indexes, hence with shown. They are then given display positions,
                        // like pressed_header_, for Sort to read. A column that was not yet the
                        // second key starts with its SortType at 0.
                        if (sort_column2_ != shown) columns_[static_cast<std::size_t>(shown)].SortType = 0;
                        sort_column2_ = pressed_header_;
                        // The primary keeps its direction: its state (2 ascending, 1
                        // descending) goes back as the sort type that sets it again, and its
                        // column index as the display position Sort reads.
                        const std::int32_t primary = sort_column1_ >= 0 && sort_column1_ < Cols() ? sort_column1_ : 0;
                        const std::int32_t state = columns_[static_cast<std::size_t>(primary)].SortType;
                        sort_column1_ = ColumnDisplayIndex(primary);
                        Sort(-1, state == 2 ? SortAscending : state == 1 ? SortDescending : SortNormal, -1, -1);
                    } else {
                        // A new first key drops the second one. Clicking the same first key again
                        // keeps the second, whose state is handed to Sort as the last argument.
                        if (sort_column1_ != shown) {
                            columns_[static_cast<std::size_t>(shown)].SortType = 0;
                            sort_column2_ = -1;
                        }
                        sort_column1_ = pressed_header_;
                        if (sort_column2_ != -1) {
                            const std::int32_t state = columns_[static_cast<std::size_t>(sort_column2_)].SortType;
                            sort_column2_ = ColumnDisplayIndex(sort_column2_);
                            Sort(-1, -1, -1, state);
                        } else {
                            Sort(-1, -1, -1, -1);
                        }
                    }
                    RowColSet(-1, pressed_header_);
                } else {
                    RepaintHeaders(false);
                    vb::UserControl::Refresh();
                }
            }
            if (c != -1 && c < Cols()) ColumnClick.raise(column_order_[static_cast<std::size_t>(c)]);
            return closing();
        }
        if (pressed_row_ == -1) {
            RepaintHeaders(false);
            vb::UserControl::Refresh();
            return closing();
        }
        if (mouse_row_ == -1 || mouse_col_ == -1 || mouse_col_ >= Cols()) return closing();
        last_clicked_col_ = mouse_col_;
        const std::int32_t ci = column_order_[static_cast<std::size_t>(mouse_col_)];
        const GridCell* cell = cell_at(mouse_row_, ci);
        // Two kinds of column number are at work here: cell_at and the event take the column
        // index, hits_glyph the display position.
        if (cell && cell->FormatIndex != no_format && pool_.at(cell->FormatIndex).Image != 0 &&
            hits_glyph(mouse_row_, mouse_col_, 2, X, Y))
            CellImageClick.raise(mouse_row_, ci);
        if (cell && (cell->Flags & grid::CellWordWrap) && allow_word_wrap_ && expand_row_image_ > 0 &&
            hits_glyph(mouse_row_, mouse_col_, 2, X, Y)) {
            // The height of a row with one line of text: with an offset of 2 and a text height of
            // 13 it is 19. A row of exactly that height is given -1, any other is set to one line,
            // so clicks on the image switch between the two.
            const std::int32_t one_line = 2 * min_vertical_offset_ + header_text_height_ + 2;
            if (row_at(mouse_row_).Height == one_line) RowHeight(row_, -1);
            else RowHeight(row_, static_cast<float>(one_line));
        }
        ColumnClick.raise(ci);
        closing();
    } catch (...) {
    }
}

// Bit 8 of edit_trigger_ lets a single click open the editor, except on a locked row. Click is
// raised only when the press began on a row, so header clicks do not count.
void USFlexGrid::UserControl_Click() {
    try {
        if (mouse_row_ == -1) return;
        if (!row_at(mouse_row_).has(grid::RowLocked) && (edit_trigger_ & 8)) StartEdit(false);
        if (pressed_row_ != -1) Click.raise();
    } catch (...) {
    }
}

void USFlexGrid::UserControl_DblClick() {
    try {
        if (mouse_row_ != -1 && mouse_row_ <= last_row_ && !row_at(mouse_row_).has(grid::RowLocked) && (edit_trigger_ & 16)) {
            // 113 is the code of F2. The editor then behaves as if opened by that key, and Left,
            // Right and Tab do not try to leave it at the ends of the text.
            last_key_code_ = 113;
            StartEdit(false);
        }
        if (pressed_row_ == -1) {
            // Pointer 9 means the double click fell on a column divider; the column is then fitted
            // to its content width. A press that began outside the rows raises no DblClick.
            if (vb::UserControl::MousePointer() == 9 && allow_column_resizing_ && mouse_col_ >= 0 && mouse_col_ < Cols())
                SetColumnWidthAutoSize(column_order_[static_cast<std::size_t>(mouse_col_)]);
            return;
        }
        if (mouse_row_ != -1) DblClick.raise();
    } catch (...) {
    }
}

void USFlexGrid::UserControl_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                         std::int16_t& Shift, float& X, float& Y) {
    OLEDragDrop.raise(Data, Effect, Button, Shift, X, Y);
}

// ---- tips of clipped cells ----------------------------------------------------------------------

void USFlexGrid::hide_tip() {
    if (picToolTip && picToolTip->Visible()) picToolTip->Visible(false);
}

// Does not show a tip but starts the wait for one, for cells that have text and are not Boolean.
// One wait runs at a time: entering another cell meanwhile does not restart it, and hover_tick
// uses the cell under the mouse when the time is up.
void USFlexGrid::HoverToolTip(std::int32_t row, std::int32_t col) {
    if (!auto_tool_tips_ || hover_waiting_) return;
    if (row < 0 || col < 0 || edit_pending_ || col >= Cols()) return;
    const std::int32_t ci = column_order_[static_cast<std::size_t>(col)];
    if (columns_[static_cast<std::size_t>(ci)].DataType == TypeBoolean) return;
    const GridCell* cell = cell_at(row, ci);
    if (!cell || cell->Text.empty()) return;
    hover_waiting_ = true;
    hover_start_ = tick_count();
    // The wait runs on a timer: the pump goes on as usual meanwhile.
    if (tmrHover) {
        tmrHover->Interval(50);
        tmrHover->Enabled(true);
    }
}

// Called repeatedly while a wait runs. It returns until 1500 ms have passed since hover_start_ or
// the wait is cancelled, then stops the timer before doing anything else, so one wait leads to one
// tip at most.
void USFlexGrid::hover_tick() {
    if (!hover_waiting_) {
        if (tmrHover) tmrHover->Enabled(false);
        return;
    }
    if (!hover_cancel_ && tick_count() < hover_start_ + 1500) return;
    if (tmrHover) tmrHover->Enabled(false);
    hover_waiting_ = false;
    // A cancelled wait ends without a tip, and the flag is cleared so that the next hover can run
    // its full time.
    if (hover_cancel_) {
        hover_cancel_ = false;
        return;
    }
    ShowCellToolTip(mouse_row_, mouse_col_);
    hover_cancel_ = false;
}

// Measures the text as the cell draws it, in its own font and format, and stops if it fits.
// Otherwise it sizes the tip, places it over the cell in screen coordinates and draws the text
// into it.
void USFlexGrid::ShowCellToolTip(std::int32_t row, std::int32_t col) {
    if (row == -1 || !picToolTip) return;
    auto base_back = [&] {};
    hide_tip();
    step([&] {
        com::Ref<com::Font> f = com::make_ref<com::Font>(base_font_name_.empty() ? font_->Name() : base_font_name_,
                                                         font_ ? font_->Size() : 8.25, base_font_bold_, base_font_italic_);
        picToolTip->Font(f);
    });
    if (edit_pending_ || row < 0 || col < 0 || row > last_row_ || col >= Cols()) return;
    const std::int32_t ci = column_order_[static_cast<std::size_t>(col)];
    const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
    const GridRow& r = row_at(row);
    const GridCell& cell = r.Cells.at(static_cast<std::size_t>(ci));
    if (cell.Text.empty() || c.DataType == TypeBoolean) return;
    std::string face = font_ ? font_->Name() : std::string();
    std::int16_t image = 0;
    if (cell.FormatIndex != no_format) {
        face = pool_.at(cell.FormatIndex).FontName;
        image = pool_.at(cell.FormatIndex).Image;
    }
    const std::int16_t styles = cell.Flags & (grid::CellBold | grid::CellItalic);
    win::HFONT font = cell_font(face, styles);
    step([&] {
        com::Ref<com::Font> f = com::make_ref<com::Font>(face, font_ ? font_->Size() : 8.25, (styles & grid::CellBold) != 0,
                                                         (styles & grid::CellItalic) != 0);
        picToolTip->Font(f);
    });
    std::string text = cell.Text;
    // What counts is the formatted text, as it can be longer or shorter than the stored one.
    if (!c.Format.empty()) text = SafeFormat(vb::Variant(cell.Text), vb::Variant(c.Format), 1, 1);
    // This device context serves only to measure. Both ways out select the old font back before
    // deleting it.
    win::HDC mdc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(mdc, font);
    auto calc = [&](int width, win::UINT flags) {
        win::RECT m{0, 0, width, 0};
        DrawTextAuto(mdc, text, -1, m, flags | static_cast<win::UINT>(text_draw_flags_));
        return m;
    };
    // A side margin taken from the font: if the eight letters measure 84 pixels, it is 6.
    const std::int32_t pad = nearest(measure_width("ABCDWXYZ", font) / 14.0);
    const std::int32_t vpad = 2 * min_vertical_offset_ + 2;
    const std::int32_t rowH = r.Height;
    std::int32_t tipW = 0;
    {
        std::size_t start = 0;
        // Finds the widest line, splitting at each carriage return and dropping a line feed that
        // follows it: "ab\r\nabcd" gives "ab" and "abcd". The loop ends at the last piece, even an
        // empty one.
        while (start <= text.size()) {
            std::size_t e = text.find('\r', start);
            std::string line = text.substr(start, e == std::string::npos ? std::string::npos : e - start);
            if (!line.empty() && line.front() == '\n') line.erase(0, 1);
            tipW = std::max(tipW, measure_width(line, font));
            if (e == std::string::npos) break;
            start = e + 1;
        }
    }
    // The row marker takes its room from column 0, so less is left there for text.
    std::int32_t cellW = c.PixelWidth - ((row_marker_width_ > 3 && ci == 0) ? row_marker_width_ : 0);
    if (tipW < cellW) tipW = cellW;
    std::int32_t avail = cellW - pad - (image != 0 ? image_width_ : 0);
    bool fits;
    if ((cell.Flags & grid::CellWordWrap) && allow_word_wrap_) {
        // A wrapped cell in a row taller than one line also gives up room for the expand image.
        if (rowH > header_text_height_ + vpad && expand_row_image_ > 0) avail = avail - pad - image_width_;
        avail -= 2;
        win::RECT m = calc(c.PixelWidth, 3088);
        // Wrapped text must fit in height and width; unwrapped text below is judged by width
        // alone.
        fits = m.bottom + vpad <= rowH && m.right + pad <= avail;
    } else {
        win::RECT m = calc(c.PixelWidth, 3104);
        fits = m.right + pad <= avail;
    }
    if (fits) {
        win::SelectObject(mdc, old);
        win::DeleteDC(mdc);
        hide_tip();
        return;
    }
    const std::int32_t pad2 = 2 * pad;
    win::RECT m = calc(tipW, 3088);
    win::RECT cr{};
    ColumnRect(col, cr);
    const std::int32_t cell_left = cr.left;
    const std::int32_t row_top = RowTop(row, -1);
    win::RECT win_rect{};
    win::GetWindowRect(hWnd(), &win_rect);
    const std::int32_t screen_w = win::GetSystemMetrics(win::SM_CXSCREEN);
    // The room from the cell's left edge to the right edge of the screen. With a screen of 1920,
    // the window at 1500 and the cell at 200 it is 220; a tip of 300 is then cut to 208 with a
    // margin of 6, and measured again because the narrower text grows taller.
    const std::int32_t room = screen_w - (win_rect.left + cell_left);
    bool forced = false;
    if (room < tipW) {
        tipW = room - pad2;
        m = calc(tipW, 3088);
        forced = true;
    }
    win::SelectObject(mdc, old);
    win::DeleteDC(mdc);
    m.left = col == 0 ? m.left + 2 : m.left - 1;
    m.top -= 1;
    m.right += pad2 + 3;
    // The tip is at least as tall as the row, so it covers the clipped cell completely.
    m.bottom = m.bottom < rowH ? rowH : m.bottom + vpad;
    win::RECT t = m;
    win::MoveWindow(picToolTip->hWnd(), win_rect.left + cell_left, win_rect.top + row_top, m.right, m.bottom, win::TRUE);
    picToolTip->Cls();
    t.left += 3;
    t.right -= 6;
    // Text with line breaks, or narrowed to fit the screen, is drawn without the cell's alignment;
    // other text keeps it, so it appears as it does in the cell.
    win::UINT flags = (text.find('\r') != std::string::npos || forced) ? 16u : static_cast<win::UINT>(cell.Alignment) + 48u;
    flags |= 2048u | static_cast<win::UINT>(text_draw_flags_);
    win::HDC pdc = picToolTip->hDC();
    win::HGDIOBJ pold = win::SelectObject(pdc, font);
    win::SetBkMode(pdc, win::TRANSPARENT);
    win::SetTextColor(pdc, win::GetSysColor(win::COLOR_INFOTEXT) & 0xFFFFFF);
    DrawTextAuto(pdc, text, -1, t, flags);
    // The tip's device context gets its former font back, as the cell font was selected for this
    // one drawing.
    win::SelectObject(pdc, pold);
    picToolTip->Visible(true);
    // Raises the tip above other windows without activating it, so the keyboard focus is not taken
    // away. Position and size are left as MoveWindow set them; the zeros are ignored.
    win::SetWindowPos(picToolTip->hWnd(), win::HWND_TOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    (void)base_back;
}

}  // namespace pelisk
