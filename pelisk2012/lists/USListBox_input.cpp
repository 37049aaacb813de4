// USListBox: the store's operations, the selection and the per-index properties, finding
// and sorting, the scroll bar's range, the mouse, the wheel, the keys (previewed from the
// surface), the focus, the timed scrolling past the edges and the inline editor.
#include <algorithm>
#include <cmath>

#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

// Whole-number division of a pointer position by the row height, after rounding the
// position to a whole pixel (so -1 / 21 is 0).
std::int32_t row_of(double y, std::int32_t row_height) {
    // Without this test a row height that is still 0 would divide by zero.
    if (row_height <= 0) return 0;
    // Rounding can carry a position over a row's edge: with rows of 21 pixels, 20.5 rounds to 20
    // and stays in row 0, while 20.6 rounds to 21 and falls in row 1.
    return static_cast<std::int32_t>(vb::round_half_even(y)) / row_height;
}

constexpr std::uint32_t wheel_away = 0x00780000u;    // +120, no key held
constexpr std::uint32_t wheel_toward = 0xFF880000u;  // -120, no key held
// The shortest wait between two drag steps, in milliseconds, however far the pointer is from the
// edge.
constexpr std::int32_t drag_interval_floor = 40;

}  // namespace

// ---- the store ----------------------------------------------------------------------------

void USListBox::AddItem(const vb::Variant& Item, std::int32_t ItemData, std::int32_t ItemIcon,
                        std::int32_t ItemIconSelected, std::uint32_t ItemForeColor, bool ItemEnabled,
                        std::string ItemToolTip, com::Ref<com::Picture> ItemMouseIcon, bool ItemSeparatorLine,
                        bool ItemTextShadow, std::string ItemTag) {
    require_live("AddItem");
    // The item must be in the store before the next step, as UpdateScrollBar works from the
    // store's count. The strings and the picture came by value and are moved in.
    store_.append(ListBoxItem{Item, ItemData, ItemIcon, ItemIconSelected, ItemForeColor, ItemEnabled,
                              std::move(ItemToolTip), std::move(ItemMouseIcon), ItemSeparatorLine, ItemTextShadow,
                              std::move(ItemTag)});
    step([&] { UpdateScrollBar(); });
    // While the list fits, the new item has a row in view and is drawn alone. With 5 visible rows
    // the fifth item is drawn here; the sixth lies below the view and needs no drawing.
    if (store_.count() <= visible_rows_) step([&] { DrawItem(store_.count() - 1); });
}

void USListBox::ModifyItem(std::int32_t Index, const vb::Variant& Item, std::int32_t ItemData, std::int32_t ItemIcon,
                           std::int32_t ItemIconSelected, std::uint32_t ItemForeColor, bool ItemEnabled,
                           std::string ItemToolTip, com::Ref<com::Picture> ItemMouseIcon, bool ItemSeparatorLine,
                           bool ItemTextShadow, std::string ItemTag) {
    require_live("ModifyItem");
    if (store_.count() == 0 || Index > store_.count() || Index < 0) return;
    store_.record(Index) = ListBoxItem{Item, ItemData, ItemIcon, ItemIconSelected, ItemForeColor, ItemEnabled,
                                       std::move(ItemToolTip), std::move(ItemMouseIcon), ItemSeparatorLine,
                                       ItemTextShadow, std::move(ItemTag)};
    step([&] { RedrawList(); });
    // The frame comes after the rows, since drawing a row paints over it.
    step([&] { DrawSelectionFrame(list_index_); });
}

void USListBox::Clear() {
    const auto keep = com::hold(this);
    require_live("Clear");
    step([&] {
        Bar->Visible(false);
        Bar->Max(0);
        Bar->LargeChange(1);
    });
    // At run time the surface is simply cleared; in design mode it has its own picture, which is
    // painted again instead.
    if (m_UserMode) step([&] { iScr->Cls(); });
    else step([&] { paint_design_surface(); });
    step([&] { draw_border(); });
    step([&] { iScr->set_bounds(win::RECT{0, 0, inner_width(), inner_height()}); });
    store_.clear();
    // Set directly and not through ListIndex, so this reset raises no ListIndexChange. The
    // previous index goes too, or the next ListIndex would treat a vanished item as the one to
    // deselect.
    list_index_ = -1;
    m_TopIndex = -1;
    m_PrevIndex = -1;
}

// ---- selection ----------------------------------------------------------------------------

void USListBox::ListIndex(std::int32_t v) {
    // Clicks, drags, keys, RemoveItem and Order change the current item through here. The method
    // holds a reference to the box because a ListIndexChange handler may release the last outside
    // one while it is still running.
    const auto keep = com::hold(this);
    const std::int32_t count = store_.count();
    // Out-of-range values are clamped, not refused: with 3 items, 7 becomes 2 and -5 becomes -1.
    // In an empty list 0 becomes -1.
    if (v < -1) v = -1;
    if (v > count - 1) v = count - 1;
    // An open editor is closed while list_index_ still names the edited item, and its text is
    // dropped. A caller that wants the text must end the edit with Modify set before moving.
    if (txtEdit && txtEdit->Visible()) step([&] { close_editor(false); });
    if (v >= 0 && count != 0) {
        list_index_ = v;
    } else {
        list_index_ = -1;
        m_SelectY = -1;
    }
    if (select_mode_ == ENUM_SELECT_MODE::Single) {
        // The old flag goes off before the new one goes on, so choosing the same item again leaves
        // it selected. The previous index may point past a list that has since shrunk, hence the
        // test with holds.
        if (m_PrevIndex > -1 && store_.holds(m_PrevIndex)) store_.set_selected(m_PrevIndex, false);
        if (list_index_ > -1) store_.set_selected(list_index_, true);
    }
    notify("ListIndex");
    step([&] { UpdateScrollBar(); });
    step([&] { RedrawList(); });
    // m_PrevIndex still names the old row here and is updated only afterwards. The new row
    // follows, and its frame last, so that no row is drawn over it.
    step([&] { DrawItem(m_PrevIndex); });
    m_PrevIndex = list_index_;
    step([&] { DrawItem(list_index_); });
    step([&] { DrawSelectionFrame(list_index_); });
    // Cleared by RemoveItem to suppress the scrolling of one call; the else branch switches it on
    // again.
    if (m_ScrollIntoView) {
        step([&] {
            // Scrolls by the least amount that shows the item. With first row 10 and 5 visible
            // rows, item 3 moves the bar to 3, item 17 moves it to 17 - 5 + 1 = 13 and becomes the
            // bottom row, and item 12 moves nothing.
            const std::int32_t first = bar_value();
            if (list_index_ > -1 && list_index_ < first) Bar->Value(list_index_);
            else if (list_index_ > first + visible_rows_ - 1) Bar->Value(list_index_ - visible_rows_ + 1);
        });
    } else {
        m_ScrollIntoView = true;
    }
    // Raised last, when index, flags and bar are settled, so a handler reads the new state. It is
    // raised even if the index did not change.
    ListIndexChange.raise();
}

void USListBox::SelectMode(ENUM_SELECT_MODE v) {
    select_mode_ = v;
    notify("SelectMode");
    // Going to Single at run time keeps the flag of the current item alone. With no current item
    // the flags stay as they are.
    if (m_UserMode && v == ENUM_SELECT_MODE::Single && list_index_ >= 0) {
        for (std::int32_t i = 0; i <= store_.count(); ++i) store_.set_selected(i, i == list_index_);
        step([&] { DrawItem(list_index_); });
        step([&] { DrawSelectionFrame(list_index_); });
    }
    step([&] { UpdateScrollBar(); });
    step([&] { repaint(); });
}

std::int32_t USListBox::CurrentItemData() const {
    // Without a current item the answer is -1, whereas ItemData answers 0 for an index it does not
    // accept.
    if (store_.count() != 0 && list_index_ >= 0) return store_.record(list_index_).ItemData;
    return -1;
}

std::string USListBox::CurrentItemTag() const {
    if (store_.count() != 0 && list_index_ > -1) return store_.record(list_index_).ItemTag;
    return {};
}

void USListBox::RemoveItem(std::int32_t Index) {
    const auto keep = com::hold(this);
    require_live("RemoveItem");
    if (Index < 0 || Index > store_.count() - 1) return;
    store_.remove(Index);
    step([&] { UpdateScrollBar(); });
    // Lets the ListIndex call below follow the current item without scrolling the view.
    m_ScrollIntoView = false;
    // Items behind the removed one move up by one. With item 5 current, removing item 2 makes 4
    // the index of the same item; removing item 5 itself leaves none current.
    if (Index < list_index_) step([&] { ListIndex(list_index_ - 1); });
    else if (Index == list_index_) step([&] { ListIndex(-1); });
    // Redrawing rows does not erase a row that no longer has an item. With 5 visible rows, going
    // from 5 items to 4 would leave the old text in the last row, so the surface is cleared before
    // the repaint.
    if (store_.count() < visible_rows_) {
        if (m_UserMode) step([&] { iScr->Cls(); });
        else step([&] { paint_design_surface(); });
    }
    step([&] { draw_border(); });
    step([&] { repaint(); });
}

// ---- per-index properties -------------------------------------------------------------------

bool USListBox::accepts(std::int32_t index, bool spare_when_empty) const {
    // In an empty list index 0 is the sole candidate, and it passes only if the caller admits the
    // spare record. Item and ItemEnabled refuse it and so answer an empty Variant and False.
    if (store_.count() == 0) return spare_when_empty && index == 0;
    return store_.holds(index);
}

// The common end of the per-index lets: the value must already be in the record, since the row is
// drawn from it before the change is announced under the property's name.
void USListBox::item_changed(std::int32_t index, const char* name) {
    step([&] { DrawItem(index); });
    notify(name);
}

// A let writes only an item of the list: the spare stays as AddItem will write it.
#define LISTBOX_ITEM_PROPERTY(Type, Name, Field, Empty)                              \
    Type USListBox::Name(std::int32_t Index) const {                                 \
        return accepts(Index) ? Type(store_.record(Index).Field) : Type(Empty);      \
    }                                                                                \
    void USListBox::Name(std::int32_t Index, Type v) {                               \
        if (Index < 0 || Index >= store_.count()) return;                            \
        store_.record(Index).Field = v;                                              \
        item_changed(Index, #Name);                                                  \
    }

// The last argument is what the get answers for an index that accepts refuses. The let refuses
// silently, with neither redraw nor notification.
LISTBOX_ITEM_PROPERTY(std::int32_t, ItemData, ItemData, 0)
LISTBOX_ITEM_PROPERTY(std::int32_t, ItemIcon, ItemIcon, 0)
LISTBOX_ITEM_PROPERTY(std::int32_t, ItemIconSelected, ItemIconSelected, 0)
LISTBOX_ITEM_PROPERTY(std::uint32_t, ItemForeColor, ItemForeColor, 0)
LISTBOX_ITEM_PROPERTY(bool, ItemSeparatorLine, ItemSeparatorLine, false)
LISTBOX_ITEM_PROPERTY(bool, ItemTextShadow, ItemTextShadow, false)
#undef LISTBOX_ITEM_PROPERTY

vb::Variant USListBox::Item(std::int32_t Index) const {
    return accepts(Index, false) ? store_.record(Index).Item : vb::Variant();
}

void USListBox::Item(std::int32_t Index, const vb::Variant& v) {
    if (Index < 0 || Index >= store_.count()) return;
    store_.record(Index).Item = v;
    item_changed(Index, "Item");
}

bool USListBox::ItemEnabled(std::int32_t Index) const {
    // The index is tested first, so the record is not read for an index that was refused.
    return accepts(Index, false) && store_.record(Index).ItemEnabled;
}

void USListBox::ItemEnabled(std::int32_t Index, bool v) {
    if (Index < 0 || Index >= store_.count()) return;
    // Disabling an item leaves its selection and the current index alone. It stops clicks in
    // iScr_MouseDown; the keys and ListIndex still reach the item.
    store_.record(Index).ItemEnabled = v;
    item_changed(Index, "ItemEnabled");
}

std::string USListBox::ItemToolTip(std::int32_t Index) const {
    return accepts(Index) ? store_.record(Index).ItemToolTip : std::string();
}

void USListBox::ItemToolTip(std::int32_t Index, const std::string& v) {
    if (Index < 0 || Index >= store_.count()) return;
    store_.record(Index).ItemToolTip = v;
    item_changed(Index, "ItemToolTip");
}

com::Ref<com::Picture> USListBox::ItemMouseIcon(std::int32_t Index) const {
    return accepts(Index) ? store_.record(Index).ItemMouseIcon : nullptr;
}

void USListBox::ItemMouseIcon(std::int32_t Index, com::Ref<com::Picture> v) {
    if (Index < 0 || Index >= store_.count()) return;
    store_.record(Index).ItemMouseIcon = std::move(v);
    item_changed(Index, "ItemMouseIcon");
}

std::string USListBox::ItemTag(std::int32_t Index) const {
    return accepts(Index) ? store_.record(Index).ItemTag : std::string();
}

void USListBox::ItemTag(std::int32_t Index, const std::string& v) {
    if (Index < 0 || Index >= store_.count()) return;
    store_.record(Index).ItemTag = v;
    item_changed(Index, "ItemTag");
}

bool USListBox::ItemSelected(std::int32_t Index) const {
    return Index >= 0 && Index < store_.count() && store_.selected(Index);
}

void USListBox::ItemSelected(std::int32_t Index, bool v) {
    const auto keep = com::hold(this);
    if (Index < 0 || Index >= store_.count()) return;
    // In Single mode the flag follows the current item: True goes through ListIndex, with its
    // event, and False does nothing. ListIndex = -1 is the way to deselect.
    if (select_mode_ == ENUM_SELECT_MODE::Single) {
        if (v) ListIndex(Index);
        return;
    }
    // In Multiple mode the flag changes on its own: the current item stays and no ListIndexChange
    // is raised.
    store_.set_selected(Index, v);
    notify("ItemSelected");
    step([&] { DrawItem(Index); });
    // DrawItem has just painted over the frame if this is the current item, so it is drawn again.
    if (Index == list_index_) step([&] { DrawSelectionFrame(Index); });
}

// ---- finding and sorting ----------------------------------------------------------------------

std::int32_t USListBox::FindFirst(const std::string& FindString, std::int32_t StartIndex, bool StartWith) const {
    return store_.find_first(FindString, StartIndex, StartWith);
}

void USListBox::Order() {
    const auto keep = com::hold(this);
    require_live("Order");
    // With at most one item there is nothing to reorder, so the current item, the flags and the
    // scroll position are kept.
    if (store_.count() <= 1) return;
    store_.sort(order_type_ == ENUM_ORDER_TYPE::Descendent);
    // After the sort an index names a different item, so the current item is dropped, which raises
    // ListIndexChange. The flags are cleared below for the same reason, and the view returns to
    // the top.
    step([&] { ListIndex(-1); });
    step([&] { Bar->Value(0); });
    store_.clear_flags();
    step([&] { repaint(); });
}

// ---- scrolling ----------------------------------------------------------------------------

void USListBox::UpdateScrollBar() {
    if (!Bar) return;
    const std::int32_t count = store_.count();
    if (count > visible_rows_) {
        if (!Bar->Visible()) {
            Bar->Visible(true);
            Bar->LargeChange(Bar->Max());
            // The rows are narrowed before the repaint, so their content ends left of the bar that
            // has just appeared. A bar that was already showing skips this branch and keeps the
            // row edges.
            SetRowRightEdges(bar_width());
            repaint();
        }
    } else {
        Bar->Visible(false);
        SetRowRightEdges(0);
    }
    // The highest first row: 30 items in 8 visible rows give 22, which shows items 22 to 29. The
    // subtraction is done in 64 bits so that it cannot overflow before the range test. A list
    // shorter than the view gives a negative number.
    const std::int64_t max = static_cast<std::int64_t>(count) - visible_rows_;
    if (max != Bar->Max() && max >= INT32_MIN) {
        Bar->Max(static_cast<std::int32_t>(max));
        Bar->LargeChange(Bar->Max());
    }
}

void USListBox::SetRowRightEdges(std::int32_t w) {
    const int inner = inner_width();
    // Only the right edges move, and the shorter of the two arrays ends the loop. With an inner
    // width of 200, w 17 and an offset of 4, rows end at 183 and text at 179.
    for (std::size_t r = 0; r < m_RowRects.size() && r < m_TextRects.size(); ++r) {
        m_RowRects[r].right = inner - w;
        m_TextRects[r].right = inner - item_offset_ - w;
    }
}

void USListBox::TopIndex(std::int32_t v) {
    const auto keep = com::hold(this);
    if (!(v < 0 && v <= store_.count() - visible_rows_)) {
        m_TopIndex = v;
        step([&] { Bar->Value(v); });
        TopIndexChange.raise();
    }
    notify("TopIndex");
}

void USListBox::ScrollBarWidth(std::int32_t v) {
    const auto keep = com::hold(this);
    // Holds the full inner width despite its name; the halving happens where it is used. The width
    // is kept from 9 up to that half: with 101 pixels, 60 is cut to 50.5, which rounds to 50.
    const int half_room = inner_width();
    if (v < 9) scroll_bar_width_ = 9;
    else if (v <= half_room / 2.0) scroll_bar_width_ = v;
    else scroll_bar_width_ = static_cast<std::int32_t>(vb::round_half_even(half_room / 2.0));
    notify("ScrollBarWidth");
    // UpdateScrollBar moves the row edges only when it finds the bar hidden. Hiding it first makes
    // a long list take that branch and adopt the new width.
    step([&] { Bar->Visible(false); });
    step([&] { UpdateScrollBar(); });
    step([&] { layout(); });
}

// ---- the mouse ----------------------------------------------------------------------------

void USListBox::iScr_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<USListBox> keep(this);
    // The right button, 2, selects nothing and starts no drag; it just raises the event below.
    if (Button != 2) {
        step([&] {
            if (m_RowHeight <= 0) return;
            // With first row 10 and rows of 21 pixels, Y = 50 gives 10 + 2 = 12. A press below the
            // last item or on a disabled one leaves this step alone: m_MouseDown is still set and
            // the event still raised.
            const std::int32_t i = bar_value() + static_cast<std::int32_t>(std::floor(Y / m_RowHeight));
            if (i < 0 || i >= store_.count() || !store_.record(i).ItemEnabled) return;
            if (select_mode_ == ENUM_SELECT_MODE::Single) {
                store_.set_selected(i, true);
            } else {
                store_.set_selected(i, !store_.selected(i));
                // The drag takes over the state the pressed item has just got, so dragging on from
                // an item that was switched off switches the others off too.
                m_DragState = store_.selected(i);
            }
            // iScr_MouseMove compares the pointer's row with this position to see whether it has
            // left the pressed row.
            m_SelectY = Y;
            ListIndex(i);
        });
        m_MouseDown = true;
    }
    // ListIndex may have run a handler that ended the control, so alive is asked before the event
    // is raised.
    if (alive()) MouseDown.raise(Button, Shift, X, Y);
}

void USListBox::iScr_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<USListBox> keep(this);
    if (m_UserMode) {
        step([&] {
            // Kept for the timer: a pointer held still outside sends no more moves, and
            // drag_interval and drag_scroll_tick then work from this last position.
            m_MouseY = static_cast<std::int32_t>(vb::round_half_even(Y));
            win::RECT s{};
            win::GetClientRect(iScr->hWnd(), &s);
            if (Y < 0) {
                drag_scroll(-1);
            } else if (Y > s.bottom) {
                drag_scroll(1);
            } else {
                stop_drag_scroll();
                // With hover selection the item follows the pointer without a button. Otherwise a
                // button must be down and the pointer in another row than the last one selected.
                if (hover_selection_ || (Button != 0 && row_of(Y, m_RowHeight) != row_of(m_SelectY, m_RowHeight))) {
                    const std::int32_t i = bar_value() + row_of(Y, m_RowHeight);
                    // Moves inside one row stop here, so ListIndex and its event do not run again
                    // for every pixel.
                    if (i != m_HoverRow) {
                        if (i >= 0 && i < store_.count()) {
                            store_.set_selected(i, m_DragState);
                            ListIndex(i);
                            m_SelectY = Y;
                        }
                        m_HoverRow = i;
                    }
                }
            }
        });
    }
    if (alive()) MouseMove.raise(Button, Shift, X, Y);
}

void USListBox::iScr_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    m_MouseDown = false;
    // Back to true, so that a later hover selects items even if the last drag was switching them
    // off.
    m_DragState = true;
    stop_drag_scroll();
    MouseUp.raise(Button, Shift, X, Y);
}

// The pointer held past an edge moves the current item one row at a time: at once when it
// crosses the edge, then each time the interval for its latest distance has passed since the
// last step. One timer waits for the next step; nothing runs at the ends of the list.
std::int32_t USListBox::drag_interval() const {
    // The wait starts near half a second and shrinks by 20 ms a pixel. Above the list, Y = -1
    // gives 480 ms and Y = -10 gives 300; from -23 on the floor of 40 holds. Below, with bottom
    // 200, Y = 201 gives 500 and 211 gives 300.
    double ms;
    if (drag_direction_ < 0) {
        ms = m_MouseY * 20.0 + 500;
    } else {
        win::RECT s{};
        if (iScr) win::GetClientRect(iScr->hWnd(), &s);
        ms = 500 - (m_MouseY - s.bottom - 1) * 20.0;
    }
    return std::max<std::int32_t>(drag_interval_floor, static_cast<std::int32_t>(vb::round_half_even(ms)));
}

bool USListBox::drag_step() {
    // ListIndex maintains the flags in Single mode only, so in Multiple mode the next item gets
    // the drag's state here first. False means the end of the list was reached, and the callers
    // then stop the timer.
    const bool multiple = select_mode_ == ENUM_SELECT_MODE::Multiple;
    if (drag_direction_ < 0) {
        if (list_index_ <= 0) return false;
        if (multiple) store_.set_selected(list_index_ - 1, m_DragState);
        ListIndex(list_index_ - 1);
    } else {
        if (list_index_ >= store_.count() - 1) return false;
        if (multiple) store_.set_selected(list_index_ + 1, m_DragState);
        ListIndex(list_index_ + 1);
    }
    return true;
}

void USListBox::drag_scroll(int direction) {
    // Leaving the surface scrolls only while a press accepted by iScr_MouseDown lasts.
    if (!m_MouseDown || !tmrDragScroll) return;
    const std::uint32_t now = win::message_clock();
    bool more = true;
    if (drag_direction_ != direction) {
        drag_direction_ = direction;
        last_drag_step_ = now;
        more = drag_step();
    } else if (now - last_drag_step_ >= static_cast<std::uint32_t>(drag_interval())) {
        last_drag_step_ = now;
        more = drag_step();
    }
    // The step may have run a handler that ended the control or the drag; the timer must not be
    // started again then.
    if (!alive() || drag_direction_ == 0) return;
    if (!more) {
        tmrDragScroll->Enabled(false);
        return;
    }
    // The rest of the current interval, measured anew for the latest distance: a step at 1000, an
    // interval of 300 and a clock of 1100 leave 200 ms. The lower bound of 1 matters because an
    // interval of 0 turns a VB timer off.
    const std::int64_t wait = static_cast<std::int64_t>(last_drag_step_) + drag_interval() - now;
    tmrDragScroll->Interval(static_cast<std::int32_t>(std::clamp<std::int64_t>(wait, 1, 65535)));
    tmrDragScroll->Enabled(true);
}

void USListBox::drag_scroll_tick() {
    win::RECT s{};
    if (iScr) win::GetClientRect(iScr->hWnd(), &s);
    // The tick checks the last known position against the side being scrolled. A direction of 0
    // counts as not past, so a late tick after the end of a drag just stops the timer.
    const bool past = drag_direction_ < 0 ? m_MouseY < 0 : drag_direction_ > 0 && m_MouseY > s.bottom - 1;
    if (!m_MouseDown || !past) {
        stop_drag_scroll();
        return;
    }
    // Stamped before the step, so drag_scroll measures its next wait from this tick and does not
    // step twice.
    last_drag_step_ = win::message_clock();
    const bool more = drag_step();
    if (!alive() || drag_direction_ == 0) return;
    if (!more) {
        tmrDragScroll->Enabled(false);
        return;
    }
    tmrDragScroll->Interval(std::min<std::int32_t>(drag_interval(), 65535));
    tmrDragScroll->Enabled(true);
}

void USListBox::stop_drag_scroll() {
    // Zero marks the end of the drag for the callers of drag_step, and it makes the next crossing
    // of an edge step at once.
    drag_direction_ = 0;
    if (tmrDragScroll) step([&] { tmrDragScroll->Enabled(false); });
}

// ---- keys, focus, wheel ---------------------------------------------------------------------

void USListBox::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<USListBox> keep(this);
    const std::int32_t count = store_.count();
    // Without a current item the keys move nothing, not even Home or End, and only the event
    // follows.
    if (count != 0 && list_index_ != -1) {
        step([&] {
            switch (KeyCode) {
            case win::VK_UP:
                if (list_index_ > 0) ListIndex(list_index_ - 1);
                break;
            case win::VK_DOWN:
                if (list_index_ < count - 1) ListIndex(list_index_ + 1);
                break;
            case win::VK_PRIOR:
                // With 8 visible rows, item 20 goes to 12, and item 8 or less goes to 0.
                ListIndex(list_index_ > visible_rows_ ? list_index_ - visible_rows_ : 0);
                break;
            case win::VK_NEXT:
                // With 30 items and 8 visible rows, item 20 goes to 28; from item 21 on the jump
                // ends at the last item, 29.
                ListIndex(list_index_ < count - visible_rows_ - 1 ? list_index_ + visible_rows_ : count - 1);
                break;
            case win::VK_HOME:
                ListIndex(0);
                break;
            case win::VK_END:
                ListIndex(count - 1);
                break;
            case win::VK_SPACE:
                // Space toggles the current item in Multiple mode, while Click is raised in both
                // modes.
                if (select_mode_ == ENUM_SELECT_MODE::Multiple) {
                    store_.set_selected(list_index_, !store_.selected(list_index_));
                    DrawItem(list_index_);
                    DrawSelectionFrame(list_index_);
                }
                Click.raise();
                break;
            default:
                break;
            }
        });
    }
    // Raised after the list has handled the key, so a handler sees the new current item.
    if (alive()) KeyDown.raise(KeyCode, Shift);
}

void USListBox::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }

void USListBox::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { KeyUp.raise(KeyCode, Shift); }

void USListBox::iScr_GotFocus() {
    m_HasFocus = true;
    step([&] { DrawSelectionFrame(list_index_); });
}

void USListBox::iScr_LostFocus() {
    m_HasFocus = false;
    // Drawing the row again is what removes the frame.
    step([&] { DrawItem(list_index_); });
}

void USListBox::zWndProc(bool, bool&, win::LRESULT&, win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM wParam,
                         win::LPARAM, win::LONG_PTR&) {
    // Only messages of the list surface count, and only at run time.
    if (!m_UserMode || !iScr || lng_hWnd != iScr->hWnd()) return;
    com::Ref<USListBox> keep(this);
    switch (uMsg) {
    case win::WM_MOUSEWHEEL:
        step([&] {
            if (!Bar->Visible()) return;
            // Only a plain notch counts: keys held or other deltas change nothing.
            const auto w = static_cast<std::uint32_t>(wParam);
            // A notch moves one row and stops at 0 and at the bar's Max.
            const std::int32_t v = Bar->Value();
            if (w == wheel_away && v >= 1) Bar->Value(v - 1);
            else if (w == wheel_toward && v < Bar->Max()) Bar->Value(v + 1);
        });
        break;
    case win::WM_NCPAINT:
    case 0x0282:  // IME notification
    case 0x100E:
        step([&] { RedrawList(); });
        break;
    default:
        break;
    }
}

// ---- inline edit --------------------------------------------------------------------------

void USListBox::StartEdit() {
    const auto keep = com::hold(this);
    require_live("StartEdit");
    if (list_index_ == -1 || !txtEdit) return;
    // An item scrolled out of view comes into view first, so the editor lies on its row.
    step([&] {
        const std::int32_t first = bar_value();
        if (list_index_ < first) Bar->Value(list_index_);
        else if (list_index_ > first + visible_rows_ - 1) Bar->Value(list_index_ - visible_rows_ + 1);
    });
    // The position of the item among the visible rows. If it has no row rectangle the method
    // returns here, before KeyPreview is turned off, so the list keeps its keys.
    const std::int32_t row = list_index_ - bar_value();
    if (row < 0 || static_cast<std::size_t>(row) >= m_RowRects.size()) return;
    const bool flagged = store_.selected(list_index_);
    // The list's own keys stay out of the editor while it is open.
    KeyPreview(false);
    step([&] {
        txtEdit->Font(m_Font);
        txtEdit->BackColor(flagged ? back_selected_ : back_normal_);
        txtEdit->ForeColor(flagged ? fore_selected_ : fore_normal_);
    });
    step([&] {
        // The alignment is carried over only for wrapping text; otherwise it stays 0, left. In
        // VB's numbering 1 is right and 2 is centre.
        std::int16_t align = 0;
        if (word_wrap_) {
            if (alignment_ == ENUM_ALIGNMENTS::On_Center) align = 2;
            else if (alignment_ == ENUM_ALIGNMENTS::To_Right_Justify) align = 1;
        }
        txtEdit->MultiLine(word_wrap_);
        txtEdit->Alignment(align);
    });
    step([&] {
        win::RECT r = m_RowRects[static_cast<std::size_t>(row)];
        r.right -= bar_shows() ? bar_width() + 1 : 2;
        // Insets the editor within the row. Without a bar, a row from 0 to 200 at top 21 with item
        // height 20 gives left 3, top 24, right 197 and bottom 39.
        txtEdit->set_bounds(win::RECT{r.left + 3, r.top + 3, r.left + 3 + (r.right - (r.left + 4)), r.top + 3 + item_height_ - 5});
    });
    step([&] {
        const std::string text = item_text(store_.record(list_index_).Item);
        txtEdit->Text(text);
        txtEdit->SelStart(0);
        // The whole text is selected, so typing replaces it. The text must be set first, as the
        // selection refers to it.
        txtEdit->SelLength(static_cast<std::int32_t>(vb::Len(text)));
    });
    step([&] {
        // Shown and focused only after its look, place and text are set.
        txtEdit->Visible(true);
        txtEdit->ZOrder(0);
        win::SetFocus(txtEdit->hWnd());
    });
}

void USListBox::EndEdit(bool Modify) {
    const auto keep = com::hold(this);
    require_live("EndEdit");
    if (!txtEdit || !txtEdit->Visible()) return;
    close_editor(Modify);
}

void USListBox::txtEdit_KeyPress(std::int16_t& KeyAscii) {
    // Enter, or Ctrl+Enter (a line feed) where the text does not wrap.
    if (KeyAscii == '\r' || (KeyAscii == '\n' && !word_wrap_)) {
        // A zeroed key is swallowed, so the character does not reach the text box as well.
        KeyAscii = 0;
        step([&] { close_editor(true); });
    } else if (KeyAscii == '\x1b') {  // Esc
        KeyAscii = 0;
        step([&] { close_editor(false); });
    }
}

void USListBox::close_editor(bool store) {
    // A closed editor makes this a no-op, so ListIndex, the keys and EndEdit may all ask for the
    // closing.
    if (!txtEdit || !txtEdit->Visible()) return;
    // The text goes to list_index_, which is still the edited item because ListIndex closes the
    // editor before it moves. The test against the count keeps the text out of the spare record.
    if (store && store_.holds(list_index_) && list_index_ < store_.count()) {
        // The item becomes a string whatever it was before: a number 5 comes back as the text "5".
        store_.record(list_index_).Item = vb::Variant(txtEdit->Text());
        step([&] { DrawItem(list_index_); });
    }
    // Asked before the editor is hidden, because hiding it can take the focus away. If the focus
    // was elsewhere, it is left there.
    const bool had_focus = win::GetFocus() == txtEdit->hWnd();
    txtEdit->Visible(false);
    // Undoes the KeyPreview(false) of StartEdit; without it the list would no longer see its keys.
    KeyPreview(true);
    // Enter, Escape and EndEdit give the keys back to the list.
    if (had_focus && iScr) step([&] { win::SetFocus(iScr->hWnd()); });
}

}  // namespace pelisk
