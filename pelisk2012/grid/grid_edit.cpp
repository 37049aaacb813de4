// USFlexGrid: in-place editing: opening the editor (txtEdit or a bound control) over a
// cell, placing it, filtering its keys, committing and abandoning the edit.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/user/edit.h"
#include "platform/vb/combobox.h"
#include "platform/vb/form.h"

namespace pelisk {

using namespace grid;

void USFlexGrid::EditTrigger(std::int32_t v) { properties().set(*this, edit_trigger_, v); }

void USFlexGrid::EditMove(std::int32_t v) { properties().set(*this, edit_move_, v); }

// True means only that CanEdit allowed it. With an edit already open the call commits that edit
// instead of opening one, and true comes back even when the commit is refused or BeginEdit opens
// nothing.
bool USFlexGrid::StartEdit(bool bAllowMove) {
    if (!CanEdit()) return false;
    if (edit_pending_) UpdateCell(bAllowMove);
    else if (row_ >= 0 && col_ >= 0) BeginEdit(row_, col_);
    return true;
}

// Opens the editor in a fixed order: resolve the cell, commit an edit still open, ask BeforeEdit,
// place the editor, dress it like the cell, then show it and give it the focus. A bound control is
// used where the column has one, otherwise txtEdit.
void USFlexGrid::BeginEdit(std::int32_t row, std::int32_t col) {
    // The column is a display position here; its column index comes from the order map.
    std::int32_t ci = col < 0 ? -1 : (col < Cols() ? column_order_[static_cast<std::size_t>(col)] : Cols());
    // A col at or past Cols() arrives as ci = Cols(), so the order map is never indexed beyond its
    // end and the range decision is left to this call.
    if (!NormalizeCellIndex(row, ci)) return;
    if (col < 0) col = ColumnDisplayIndex(ci);
    // A refused commit keeps the old editor open and drops the new request; two cells are never in
    // edit at once.
    if (edit_pending_ && !UpdateCell(false)) return;
    if (!CanEdit()) return;
    const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
    // Boolean columns leave before BeforeEdit, so the host hears nothing about them.
    if (c.DataType == TypeBoolean) return;
    bool cancel = false;
    // The event carries the column index ci, while edit_col_ below keeps the display position. The
    // two differ once columns are reordered.
    BeforeEdit.raise(row, ci, cancel);
    if (cancel) return;
    // Both must be set before PositionEditor, which takes its cell from them.
    edit_col_ = col;
    edit_row_ = row;
    step([&] { PositionEditor(); });
    const GridCell& cell = row_at(row).Cells.at(static_cast<std::size_t>(ci));
    const bool progress = c.DataType == TypeProgressBar;
    std::string face;
    step([&] { face = pool_.at(cell.FormatIndex).FontName; });
    const double size = font_ ? font_->Size() : 8.25;
    if (auto* ctrl = dynamic_cast<vb::Control*>(c.BoundControl.get())) {
        com::Object& o = *c.BoundControl;
        step([&] {
            win::HWND grid_parent = ContainerHwnd();
            win::HWND its = ctrl->Container() ? ctrl->Container()->hWnd() : ctrl->host()->host_window();
            if (its != grid_parent) {
                bound_parent_window_ = grid_parent;
                win::SetParent(ctrl->hWnd(), grid_parent);
            } else {
                // Null tells close_editor_discard that the control already lives in the grid's
                // container and needs no SetParent.
                bound_parent_window_ = win::HWND{};
            }
        });
        step([&] { com::let_property(o, "ForeColor", vb::Variant(static_cast<std::int32_t>(fore_color_edit_))); });
        step([&] { com::let_property(o, "BackColor", vb::Variant(static_cast<std::int32_t>(back_color_edit_))); });
        // Columns of progress bars leave the control's bold, italic, underline and strikethrough
        // alone; font name and size still follow below.
        if (!progress) {
            step([&] { com::let_property(o, "FontBold", vb::Variant((cell.Flags & grid::CellBold) != 0)); });
            step([&] { com::let_property(o, "FontItalic", vb::Variant((cell.Flags & grid::CellItalic) != 0)); });
            step([&] { com::let_property(o, "FontUnderline", vb::Variant((cell.Flags & grid::CellUnderline) != 0)); });
            step([&] { com::let_property(o, "FontStrikeThru", vb::Variant((cell.Flags & grid::CellStrikethrough) != 0)); });
        }
        step([&] { com::let_property(o, "FontName", vb::Variant(face)); });
        step([&] { com::let_property(o, "FontSize", vb::Variant(size)); });
        step([&] { ctrl->Enabled(true); });
        step([&] { ctrl->Visible(true); });
        step([&] { com::call(o, "ZOrder"); });
        // A combo box drops its list as soon as the edit opens, which saves the user a click.
        step([&] {
            if (vb::ascii_iequal(ctrl->class_name(), "ComboBox")) win::SendMessage(ctrl->hWnd(), win::CB_SHOWDROPDOWN, 1, 0);
        });
        step([&] { win::SetFocus(ctrl->hWnd()); });
        edit_pending_ = true;
        return;
    }
    if (!txtEdit) return;
    const int a = cell.Alignment;
    // Converts the cell's alignment to the text box's numbering: 4 gives 0 (left), 5 gives 2
    // (centred), 6 gives 1 (right). Values outside the two lists also end up right-aligned.
    const std::int16_t align = (a == 1 || a == 5 || a == 9) ? 2 : (a == 0 || a == 4 || a == 8) ? 0 : 1;
    // The text box rewrites its window style from its own properties when its alignment
    // changes, so the alignment goes first and the case style is added after it.
    step([&] { txtEdit->Alignment(align); });
    step([&] {
        // Starting from the base style each time removes the case style that the previously edited
        // column may have left.
        std::int32_t style = editor_base_style_;
        if (c.InputFilter == ">") style |= win::ES_UPPERCASE;
        else if (c.InputFilter == "<") style |= win::ES_LOWERCASE;
        win::SetWindowLong(txtEdit->hWnd(), win::GWL_STYLE, static_cast<win::LONG_PTR>(style));
    });
    step([&] { txtEdit->ForeColor(fore_color_edit_); });
    step([&] { txtEdit->BackColor(back_color_edit_); });
    step([&] {
        // The changes go to a clone that is assigned at the end, so other holders of the same font
        // object are not restyled.
        com::Ref<com::Font> f = txtEdit->Font() ? txtEdit->Font()->clone() : com::Font::default_font()->clone();
        if (!progress) {
            f->Bold((cell.Flags & grid::CellBold) != 0);
            f->Italic((cell.Flags & grid::CellItalic) != 0);
            f->Underline((cell.Flags & grid::CellUnderline) != 0);
            f->Strikethrough((cell.Flags & grid::CellStrikethrough) != 0);
        }
        if (!face.empty()) f->Name(face);
        f->Size(size);
        txtEdit->Font(f);
    });
    step([&] {
        txtEdit->Text(cell.Text);
        txtEdit->SelStart(0);
        // With the whole text selected, the first character typed replaces it.
        txtEdit->SelLength(static_cast<std::int32_t>(vb::Len(txtEdit->Text())));
    });
    step([&] {
        txtEdit->Visible(true);
        win::SetFocus(txtEdit->hWnd());
    });
    edit_pending_ = true;
}

// Places the editor over the cell in edit_row_ and edit_col_, and does nothing if that cell is out
// of range. txtEdit gets pixel bounds inside the grid; a bound control sits in the container, so
// the grid's own Left and Top are added and pixels become container units.
void USFlexGrid::PositionEditor() {
    if (edit_col_ < 0 || edit_col_ >= Cols() || edit_row_ < 0 || edit_row_ > last_row_) return;
    win::RECT cr{};
    ColumnRect(edit_col_, cr);
    std::int32_t left = cr.left, right = cr.right;
    // Only the left edge moves past the grid line, so the width shrinks by it: a column from 100
    // to 200 with a line of 1 gives 101 to 200.
    if (!IsMarkerColumn(edit_col_)) left += grid_line_width_;
    const std::int32_t top = RowTop(edit_row_, -1);
    const std::int32_t height = row_at(edit_row_).Height;
    const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(edit_col_)])];
    auto* ctrl = dynamic_cast<vb::Control*>(c.BoundControl.get());
    if (!ctrl) {
        // The line width cancels out in the bottom edge: top 40, height 17 and a line of 1 give a
        // box from 41 to 57, which ends with the row.
        if (txtEdit)
            txtEdit->set_bounds(win::RECT{left, top + grid_line_width_, left + (right - left),
                                          top + grid_line_width_ + height - grid_line_width_});
        return;
    }
    // Twips serve when there is no parent form, and also for a user-defined scale.
    vb::ScaleMode mode = vb::ScaleMode::Twips;
    if (vb::Form* form = Parent()) {
        mode = form->ScaleMode();
        if (mode == vb::ScaleMode::User) mode = vb::ScaleMode::Twips;
    }
    auto sx = [&](int px) { return vb::pixels_to_units(px, mode); };
    const int border = border_style_ == 1 ? 1 : 0;
    // Each bit frees one of left, top, width and height; a side whose bit is clear stays as the
    // host laid it out.
    const int flags = c.MoveControl;
    const bool combo = vb::ascii_iequal(ctrl->class_name(), "ComboBox");
    if (!combo) {
        if (flags & MoveLeft) step([&] { ctrl->Left(Left() + sx(left)); });
        if (flags & MoveTop) step([&] { ctrl->Top(Top() + sx(top + grid_line_width_)); });
        if (flags & MoveHeight) step([&] { ctrl->Height(sx(height - grid_line_width_)); });
        if (flags & MoveWidth) step([&] { ctrl->Width(sx(right - left)); });
    } else {
        if (flags & MoveLeft) step([&] { ctrl->Left(Left() + sx(left + border)); });
        if (flags & MoveTop) step([&] { ctrl->Top(Top() + sx(top + border)); });
        if (flags & MoveWidth) step([&] { ctrl->Width(sx(right - left)); });
        if (flags & MoveHeight)
            step([&] {
                // A combo box takes its closed height from its selection field, addressed by item
                // -1, so that field is sized instead of Height. A row of 28 with lines of 2 gives
                // 24.
                win::SendMessage(ctrl->hWnd(), win::CB_SETITEMHEIGHT, static_cast<win::WPARAM>(-1),
                                 static_cast<win::LPARAM>(height - 2 * grid_line_width_));
            });
    }
}

// Closes the editor as a commit closes it: the text box hidden, a bound control given back
// to its window and hidden.
void USFlexGrid::close_editor_discard() {
    step([&] {
        if (!txtEdit) return;
        // The keyboard stays in the grid: the editor that held it hands it back before it
        // hides, or its hiding would send it on to the next control of the form, and the next
        // key (Enter to go on down the column) would land there.
        if (txtEdit->hWnd() && win::GetFocus() == txtEdit->hWnd() && hWnd()) win::SetFocus(hWnd());
        txtEdit->Visible(false);
    });
    // The column may have gone while the edit was open, so the position is checked before it
    // indexes the order map.
    if (edit_col_ >= 0 && edit_col_ < Cols()) {
        const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(edit_col_)])];
        if (auto* ctrl = dynamic_cast<vb::Control*>(c.BoundControl.get())) {
            step([&] {
                if (bound_parent_window_) win::SetParent(ctrl->hWnd(), bound_parent_window_);
            });
            step([&] { ctrl->Visible(false); });
        }
    }
    // edit_row_ and edit_col_ keep their values: UpdateCell still writes to that cell after
    // calling this.
    edit_pending_ = false;
}

// Commits the open edit. True means it was committed or none was open; false means AfterEdit
// cancelled and the editor stays open with its text.
bool USFlexGrid::UpdateCell(bool bAllowMove) {
    // Holds a reference for the whole call, since an event handler could drop the last one to the
    // grid.
    const auto keep = com::hold(this);
    require_live("UpdateCell");
    if (!edit_pending_) return true;
    const bool in_range = edit_col_ >= 0 && edit_col_ < Cols() && edit_row_ >= 0 && edit_row_ <= last_row_;
    const std::int32_t ci = in_range ? column_order_[static_cast<std::size_t>(edit_col_)] : 0;
    const GridColumn* c = in_range ? &columns_[static_cast<std::size_t>(ci)] : nullptr;
    const bool bound = c && c->BoundControl;
    std::string text;
    // For a bound control this stays true and text stays empty: the grid does not read the
    // control, so AfterEdit is raised each time and its handler supplies the value.
    bool changed = true;
    if (!bound && txtEdit) {
        // Blank text is reduced to empty before the comparison, so spaces typed into an empty cell
        // count as no change.
        if (vb::Trim(txtEdit->Text()).empty()) txtEdit->Text("");
        text = txtEdit->Text();
        const GridCell* cell = in_range ? cell_at(edit_row_, ci) : nullptr;
        changed = !cell || cell->Text != text;
    }
    if (changed) {
        bool cancel = false;
        AfterEdit.raise(edit_row_, ci, text, cancel);
        // Leaves before redraw is switched off and before anything is closed, so there is nothing
        // to undo.
        if (cancel) return false;
        // The handler may have changed the grid under the edit (cleared it, removed the row or
        // the column): the cell it was editing is gone, so the edit ends there with nothing
        // written anywhere else.
        const bool still = edit_col_ >= 0 && edit_col_ < Cols() && edit_row_ >= 0 && edit_row_ <= last_row_ &&
                           column_order_[static_cast<std::size_t>(edit_col_)] == ci;
        if (in_range && !still) {
            close_editor_discard();
            vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "UpdateCell");
        }
    }
    SetRedraw(false);
    close_editor_discard();
    if (changed && in_range) {
        // The handler may have replaced the text, so the blank rule is applied again to what it
        // returned.
        if (vb::Trim(text).empty()) text.clear();
        if (GridCell* cell = cell_at(edit_row_, ci)) {
            grid::ColumnTotal& total = column_totals_[static_cast<std::size_t>(ci)];
            // The old text must leave the total before it is overwritten. Replacing 20 by 1.000,5
            // takes a total of 150 to 1130.5.
            total.remove(cell->Text);
            total.add(text);
            cell->Text = text;
            step([&] { MeasureRowHeight(edit_row_); });
            MarkCellChanged(edit_row_, ci, true);
        }
        RefreshIfRedraw();
    }
    // Reached for unchanged text too, so leaving a cell as it was still moves on.
    if (bAllowMove) {
        if (edit_move_ == 1) {
            std::int32_t next = col_;
            NextEditableCol(false, next);
            col_ = next;
        } else if (edit_move_ == 2) {
            // Looks for the next visible, unlocked row below; if there is none, the current row
            // stays.
            for (std::int32_t r = row_ + 1; r <= last_row_; ++r) {
                if (row_at(r).Visible && !row_at(r).has(grid::RowLocked)) {
                    row_ = r;
                    break;
                }
            }
        }
        SelectedClearAll();
        RowColSet(row_, col_);
    }
    SetRedraw(true);
    repaint();
    return true;
}

// Opens an edit even where AllowEdit is off, by raising allow_edit_ around BeginEdit alone. The
// other refusals, Boolean columns and a cancelling BeforeEdit, still hold.
void USFlexGrid::ForceCellEdit(std::int32_t lNewRow, std::int32_t lNewCol, bool bBlankCell) {
    const auto keep = com::hold(this);
    require_live("ForceCellEdit");
    RowColSet(lNewRow, lNewCol);
    if (last_row_ < 0) return;
    last_key_code_ = 113;
    const bool allowed = allow_edit_;
    allow_edit_ = true;
    step([&] { BeginEdit(row_, col_); });
    allow_edit_ = allowed;
    // Comes after BeginEdit because that call fills the box with the cell's text.
    if (bBlankCell && edit_pending_ && txtEdit) txtEdit->Text("");
}

// Drops a refused key by setting it to 0. A filter is a list of accepted characters, except that a
// lone < or > selects a case style and restricts nothing.
void USFlexGrid::editor_filter(std::int16_t& KeyAscii) {
    if (edit_col_ < 0 || edit_col_ >= Cols()) return;
    const std::string& filter = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(edit_col_)])].InputFilter;
    if (filter.empty() || filter == "<" || filter == ">") return;
    // Backspace and the full stop pass whatever the filter lists.
    if (KeyAscii == 8 || KeyAscii == 46) return;
    const auto code = static_cast<std::uint16_t>(KeyAscii);
    // Filters are searched as UTF-8, so the key is converted first: code 231 is ç and is looked up
    // as the bytes C3 A7.
    const char32_t ch = code <= 255 ? vb::cp1252_char(static_cast<std::uint8_t>(code)) : static_cast<char32_t>(code);
    std::string utf8;
    vb::append_utf8(utf8, ch);
    if (KeyAscii == 0 || filter.find(utf8) == std::string::npos) KeyAscii = 0;
}

void USFlexGrid::txtEdit_KeyPress(std::int16_t& KeyAscii) {
    if (KeyAscii == 9) {
        UserControl_DblClick();
    } else {
        editor_filter(KeyAscii);
    }
    // The event follows the filter, so a refused key is reported as 0. The column is its index, or
    // -1 when the edit position is out of range.
    const std::int32_t ci =
        edit_col_ >= 0 && edit_col_ < Cols() ? column_order_[static_cast<std::size_t>(edit_col_)] : -1;
    EditKeyPress.raise(ci, KeyAscii);
}

}  // namespace pelisk
