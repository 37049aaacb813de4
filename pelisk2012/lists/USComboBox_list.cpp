// USComboBox: the list reached by DISPID, the item members, Text and ListIndex, and the
// drop-down: the tool window, opening (search, preparation, placement), the poll, taking an
// item, the closing paths and the focus.
#include <algorithm>

#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/combo_layout.h"
#include "pelisk2012/lists/combo_list_ids.h"
#include "pelisk2012/lists/list_items.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/lists/variant_values.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace id = combo::list_id;

namespace {

using lists::colour_value;
using lists::picture_of;
using lists::picture_value;

// The eleven arguments of AddItem from the value on; ModifyItem puts the index first.
com::Args item_args(const vb::Variant& Item, std::int32_t ItemData, std::int32_t ItemIcon,
                    std::int32_t ItemIconSelected, std::uint32_t ItemForeColor, bool ItemEnabled,
                    std::string ItemToolTip, const com::Ref<com::Picture>& ItemMouseIcon, bool ItemSeparatorLine,
                    bool ItemTextShadow, std::string ItemTag) {
    // The list receives these by position, so their order is part of the call. A change here must
    // be made together with the list's own AddItem and ModifyItem.
    return {Item,
            vb::Variant(ItemData),
            vb::Variant(ItemIcon),
            vb::Variant(ItemIconSelected),
            colour_value(ItemForeColor),
            vb::Variant(ItemEnabled),
            vb::Variant(std::move(ItemToolTip)),
            picture_value(ItemMouseIcon),
            vb::Variant(ItemSeparatorLine),
            vb::Variant(ItemTextShadow),
            vb::Variant(std::move(ItemTag))};
}

// With size and position excluded, the zeros passed to SetWindowPos mean nothing. SWP_FRAMECHANGED
// makes the system apply extended style bits changed beforehand.
constexpr win::UINT topmost_flags = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_FRAMECHANGED;           // 0x23
// Leaves the stacking order alone as well, for calls that just refresh the frame.
constexpr win::UINT frame_flags = topmost_flags | win::SWP_NOZORDER;                                         // 0x27

}  // namespace

// ---- the list, late-bound --------------------------------------------------------------------

vb::Variant USComboBox::list_get(com::DispId member, com::Args args) const {
    // Without a list the call ends as the Visual Basic error for an unset object variable, not as
    // a null dereference. The three siblings below do the same.
    if (!picList) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USComboBox");
    return com::invoke(*picList, member, com::InvokeKind::PropertyGet, args);
}

void USComboBox::list_let(com::DispId member, com::Args args) {
    if (!picList) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USComboBox");
    com::invoke(*picList, member, com::InvokeKind::PropertyLet, args);
}

// Object values such as fonts and pictures are assigned by reference, which COM keeps apart from
// PropertyLet. Plain values go through list_let.
void USComboBox::list_set(com::DispId member, com::Args args) {
    if (!picList) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USComboBox");
    com::invoke(*picList, member, com::InvokeKind::PropertySet, args);
}

vb::Variant USComboBox::list_call(com::DispId member, com::Args args) const {
    if (!picList) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "USComboBox");
    return com::invoke(*picList, member, com::InvokeKind::Method, args);
}

// Asks the list afresh. CurrentIndex is a separate note of the combo box and may differ: while
// typing it stays -1 for a disabled item that the list has selected.
std::int32_t USComboBox::list_index() const { return list_get(id::ListIndex).to_int32(); }
std::int32_t USComboBox::list_count() const { return list_get(id::ListCount).to_int32(); }
// Answers false when there is no list, where the getters above raise an error.
bool USComboBox::list_visible() const { return picList && picList->Visible(); }

// ---- items --------------------------------------------------------------------------------------

void USComboBox::AddItem(const vb::Variant& Item, std::int32_t ItemData, std::int32_t ItemIcon,
                         std::int32_t ItemIconSelected, std::uint32_t ItemForeColor, bool ItemEnabled,
                         std::string ItemToolTip, com::Ref<com::Picture> ItemMouseIcon, bool ItemSeparatorLine,
                         bool ItemTextShadow, std::string ItemTag) {
    require_live("AddItem");
    com::Args a = item_args(Item, ItemData, ItemIcon, ItemIconSelected, ItemForeColor, ItemEnabled,
                            std::move(ItemToolTip), ItemMouseIcon, ItemSeparatorLine, ItemTextShadow, std::move(ItemTag));
    add_item(a);
}

void USComboBox::add_item(com::Args& args) {
    list_call(id::AddItem, args);
    // The count is read back from the list, so the event carries the list's own total after the
    // addition.
    std::int32_t count = list_count();
    TotalItems.raise(count);
}

void USComboBox::ModifyItem(std::int32_t Index, const vb::Variant& Item, std::int32_t ItemData, std::int32_t ItemIcon,
                            std::int32_t ItemIconSelected, std::uint32_t ItemForeColor, bool ItemEnabled,
                            std::string ItemToolTip, com::Ref<com::Picture> ItemMouseIcon, bool ItemSeparatorLine,
                            bool ItemTextShadow, std::string ItemTag) {
    require_live("ModifyItem");
    com::Args a = item_args(Item, ItemData, ItemIcon, ItemIconSelected, ItemForeColor, ItemEnabled,
                            std::move(ItemToolTip), ItemMouseIcon, ItemSeparatorLine, ItemTextShadow, std::move(ItemTag));
    // ModifyItem takes the index and then the same eleven arguments as AddItem, hence the
    // insertion at the front.
    a.insert(a.begin(), vb::Variant(Index));
    modify_item(a);
}

// No TotalItems here, since changing an item leaves the count as it was.
void USComboBox::modify_item(com::Args& args) { list_call(id::ModifyItem, args); }

vb::Variant USComboBox::Item(std::int32_t Index) const { return list_get(id::Item, {vb::Variant(Index)}); }
// The index goes first and the new value last, as an indexed property is assigned in COM. The
// setters below keep this order.
void USComboBox::Item(std::int32_t Index, const vb::Variant& v) { list_let(id::Item, {vb::Variant(Index), v}); }

std::int32_t USComboBox::ItemData(std::int32_t Index) const {
    return list_get(id::ItemData, {vb::Variant(Index)}).to_int32();
}
void USComboBox::ItemData(std::int32_t Index, std::int32_t v) {
    list_let(id::ItemData, {vb::Variant(Index), vb::Variant(v)});
}
// Answered by the list for its own selection, so it follows list_index() and not CurrentIndex.
std::int32_t USComboBox::CurrentItemData() const { return list_get(id::CurrentItemData).to_int32(); }
std::int32_t USComboBox::ItemIcon(std::int32_t Index) const {
    return list_get(id::ItemIcon, {vb::Variant(Index)}).to_int32();
}
void USComboBox::ItemIcon(std::int32_t Index, std::int32_t v) {
    list_let(id::ItemIcon, {vb::Variant(Index), vb::Variant(v)});
}
std::int32_t USComboBox::ItemIconSelected(std::int32_t Index) const {
    return list_get(id::ItemIconSelected, {vb::Variant(Index)}).to_int32();
}
void USComboBox::ItemIconSelected(std::int32_t Index, std::int32_t v) {
    list_let(id::ItemIconSelected, {vb::Variant(Index), vb::Variant(v)});
}
std::uint32_t USComboBox::ItemForeColor(std::int32_t Index) const {
    // A colour with the high bit set, such as 0x8000000F, is negative as a signed number. The cast
    // gives the same bits back as unsigned.
    return static_cast<std::uint32_t>(list_get(id::ItemForeColor, {vb::Variant(Index)}).to_int32());
}
void USComboBox::ItemForeColor(std::int32_t Index, std::uint32_t v) {
    list_let(id::ItemForeColor, {vb::Variant(Index), colour_value(v)});
}
bool USComboBox::ItemEnabled(std::int32_t Index) const {
    return list_get(id::ItemEnabled, {vb::Variant(Index)}).to_bool();
}
void USComboBox::ItemEnabled(std::int32_t Index, bool v) {
    list_let(id::ItemEnabled, {vb::Variant(Index), vb::Variant(v)});
}
std::string USComboBox::ItemToolTip(std::int32_t Index) const {
    return list_get(id::ItemToolTip, {vb::Variant(Index)}).to_string();
}
void USComboBox::ItemToolTip(std::int32_t Index, const std::string& v) {
    list_let(id::ItemToolTip, {vb::Variant(Index), vb::Variant(v)});
}
com::Ref<com::Picture> USComboBox::ItemMouseIcon(std::int32_t Index) const {
    return picture_of(list_get(id::ItemMouseIcon, {vb::Variant(Index)}));
}
void USComboBox::ItemMouseIcon(std::int32_t Index, com::Ref<com::Picture> v) {
    // A picture is an object reference, so it goes through list_set, unlike the other item
    // properties.
    list_set(id::ItemMouseIcon, {vb::Variant(Index), picture_value(v)});
}
bool USComboBox::ItemSeparatorLine(std::int32_t Index) const {
    return list_get(id::ItemSeparatorLine, {vb::Variant(Index)}).to_bool();
}
void USComboBox::ItemSeparatorLine(std::int32_t Index, bool v) {
    list_let(id::ItemSeparatorLine, {vb::Variant(Index), vb::Variant(v)});
}
bool USComboBox::ItemTextShadow(std::int32_t Index) const {
    return list_get(id::ItemTextShadow, {vb::Variant(Index)}).to_bool();
}
void USComboBox::ItemTextShadow(std::int32_t Index, bool v) {
    list_let(id::ItemTextShadow, {vb::Variant(Index), vb::Variant(v)});
}
std::string USComboBox::ItemTag(std::int32_t Index) const {
    return list_get(id::ItemTag, {vb::Variant(Index)}).to_string();
}
void USComboBox::ItemTag(std::int32_t Index, const std::string& v) {
    list_let(id::ItemTag, {vb::Variant(Index), vb::Variant(v)});
}
std::string USComboBox::CurrentItemTag() const { return list_get(id::CurrentItemTag).to_string(); }
std::int32_t USComboBox::ListCount() const { return list_count(); }
std::int32_t USComboBox::ListIndex() const { return list_index(); }

// Moves the list first, then takes the text from the item it landed on. The calls behind it raise
// events whose handlers may release the control, so a reference is held until the end.
void USComboBox::ListIndex(std::int32_t v) {
    com::Ref<USComboBox> keep(this);
    step([&] { list_let(id::ListIndex, {vb::Variant(v)}); });
    // The list may settle on another index than the one asked for: with three items 7 becomes 2.
    // The text below must belong to the index that was really taken.
    step([&] { CurrentIndex = list_index(); });
    // Keeps the change of the edit part from being read as typing, which would start a search and
    // could move the selection just made.
    SettingText = true;
    step([&] { Text(item_text(list_get(id::Item, {vb::Variant(CurrentIndex)}))); });
    SettingText = false;
}

void USComboBox::Clear() {
    require_live("Clear");
    com::Ref<USComboBox> keep(this);
    // Text and selection go while the items are still there, the items after them. TotalItems
    // comes last, when handlers can already see the empty combo box.
    step([&] { Text(std::string()); });
    CurrentIndex = -1;
    step([&] { ListIndex(-1); });
    step([&] { list_call(id::Clear); });
    step([&] { Refresh(); });
    std::int32_t count = 0;
    step([&] { count = list_count(); });
    TotalItems.raise(count);
}

// Runs fill, which may replace all the items, and then puts back what the person had: the
// selection, a typed text with its caret, and an open list with the selected row at the same
// height. An item is recognised by its ItemData and its text, because its index may have changed.
void USComboBox::refill(const std::function<void()>& fill) {
    require_live("refill");
    com::Ref<USComboBox> keep(this);
    // Both are needed: Escape hides the window without clearing ListOpen, and a hidden list must
    // not come back after the fill.
    const bool open = ListOpen && list_visible();
    const bool edit_shows = style_ == ENUM_COMBO_STYLE::Dropdown_Combo && txtCombo;
    std::int32_t before = -1, key = 0, row = 0;
    std::string item;
    step([&] {
        before = list_index();
        if (before < 0) return;
        key = ItemData(before);
        item = item_text(list_get(id::Item, {vb::Variant(before)}));
        // Distance of the selected row from the top of the list: item 12 with 10 as the first
        // visible row gives 2. It is negative when the selection lies above the visible rows.
        row = before - picList->first_visible();
    });
    // Read before the fill, because clearing or selecting items overwrites the text.
    const std::string typed = edit_shows ? txtCombo->Text() : StoredText;
    const std::int32_t sel_start = SelStart(), sel_length = SelLength();

    // The caller's code may do anything here, even destroy the control, hence the test that
    // follows.
    fill();
    if (!alive()) return;

    std::int32_t found = -1;
    step([&] {
        if (before < 0) return;
        const std::int32_t n = list_count();
        // The first item with the same data is the fallback, and one that also has the same text
        // wins. With data 0 on A, B and C and B selected before, A is noted first and then
        // replaced by B. This keeps lists usable whose items share one data value.
        for (std::int32_t i = 0; i < n; ++i) {
            if (ItemData(i) != key) continue;
            if (found < 0) found = i;
            if (item_text(list_get(id::Item, {vb::Variant(i)})) == item) {
                found = i;
                break;
            }
        }
    });
    // What the fill chose by itself (a first item, a default) is not the person's choice.
    if (list_index() != found) step([&] { ListIndex(found); });
    // ListIndex above sets CurrentIndex even for a disabled item, so it is set again here: a
    // disabled or missing item counts as none.
    CurrentIndex = found >= 0 && ItemEnabled(found) ? found : -1;
    // Without an earlier selection item is empty, so whatever was typed counts as different and is
    // restored.
    if (edit_shows && typed != item) {
        // Typed, not picked: the text stays as the person left it (no search runs on it).
        SettingText = true;
        step([&] { txtCombo->Text(typed); });
        SettingText = false;
        // The Text setter is no help here: given an empty text it would drop the selection that
        // was just restored.
        StoredText = EditText = typed;
        step([&] {
            // Goes after the text, since assigning a text moves the caret.
            txtCombo->SelStart(sel_start);
            txtCombo->SelLength(sel_length);
        });
    }
    if (!open) {
        step([&] { Redraw(Enabled()); });
        return;
    }
    ListOpen = true;
    // The new item count may call for another height, so the list is prepared again before it is
    // placed. Placing may then cut the rows once more.
    step([&] { ShowList(found); });
    step([&] { ListOverflows = list_get(id::VisibleRows).to_int32() < list_count(); });
    step([&] { place_list(); });
    step([&] {
        if (found < 0) return;
        const std::int32_t rows = list_get(id::VisibleRows).to_int32();
        // Puts the item back at its old distance from the top. Item 12 at distance 2, with 20
        // items and 8 rows, gives top 10, within 0 to 12. Item 1 would give -1 and is held at 0.
        const std::int32_t top = std::clamp(found - row, 0, std::max(list_count() - rows, 0));
        // If the selection was out of sight before, the computed top would hide it again: item 5
        // at distance -3 gives top 8. The list then stays where it is.
        if (found >= top && found < top + rows) list_let(id::TopIndex, {vb::Variant(top)});
    });
    step([&] { picList->Visible(true); });
    step([&] { PaintCombo(3); });
}

void USComboBox::RemoveItem(std::int32_t Index) {
    require_live("RemoveItem");
    list_call(id::RemoveItem, {vb::Variant(Index)});
}

void USComboBox::SetUSImageList(com::Object* ImageListControl, const vb::Variant& Key) {
    require_live("SetUSImageList");
    auto* c = dynamic_cast<vb::Control*>(ImageListControl);
    // The class is compared by name without regard to case, and other objects are left out
    // silently.
    if (!c || !vb::ascii_iequal(c->class_name(), "USImageList")) return;
    list_call(id::SetUSImageList, {vb::Variant(com::Ref<com::Object>(ImageListControl)), Key});
}

void USComboBox::Order() {
    require_live("Order");
    list_call(id::Order);
}

// Gives the index of the first match from StartIndex on, or -1. With StartWith true the whole item
// text has to match; with false the text may be anywhere in the item.
std::int32_t USComboBox::FindFirst(const std::string& FindString, std::int32_t StartIndex, bool StartWith) const {
    return list_call(id::FindFirst, {vb::Variant(FindString), vb::Variant(StartIndex), vb::Variant(StartWith)})
        .to_int32();
}

// ---- text -------------------------------------------------------------------------------------

void USComboBox::Text(const std::string& s) {
    // Sets the text without searching for an item, so the selection may differ from it. An empty
    // text alone takes the selection away. SettingText is false on return, even if the caller had
    // set it.
    com::Ref<USComboBox> keep(this);
    // Both copies are set before the edit part, whose change raises Change from within: a handler
    // reading Text, and code reading EditText, must find the new value.
    StoredText = s;
    EditText = s;
    if (s.empty()) {
        CurrentIndex = -1;
        step([&] { list_let(id::ListIndex, {vb::Variant(-1)}); });
    }
    SettingText = true;
    // This assignment runs txtCombo_Change, which raises Change and, because of the flag, does no
    // search.
    step([&] { txtCombo->Text(s); });
    SettingText = false;
    step([&] { Redraw(Enabled()); });
}

std::string USComboBox::TextTrim() const { return vb::Trim(StoredText); }
// Len counts characters and not bytes, so a text with accented letters is not longer than it
// looks.
std::int32_t USComboBox::TextLen() const { return static_cast<std::int32_t>(vb::Len(StoredText)); }
std::int32_t USComboBox::TextLenEx() const { return static_cast<std::int32_t>(vb::Len(vb::Trim(StoredText))); }
std::string USComboBox::TextLCase() const { return vb::LCase(StoredText); }
std::string USComboBox::TextUCase() const { return vb::UCase(StoredText); }

// ---- the tool window ------------------------------------------------------------------------------

void USComboBox::UserControl_Show() {
    // Turning the list into a window of its own belongs to the running program; in design mode it
    // stays as it is.
    if (!UserMode) return;
    com::Ref<USComboBox> keep(this);
    win::HWND list_window;
    step([&] { list_window = picList->hWnd(); });
    step([&] {
        // A tool window that is never activated: the form keeps the activation and the focus
        // while the list is open, and the keys keep coming to the control.
        const auto ex = win::GetWindowLong(list_window, win::GWL_EXSTYLE);
        // The present bits are read and kept, and the two new ones added to them.
        win::SetWindowLong(list_window, win::GWL_EXSTYLE, ex | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE);
        win::SetWindowPos(list_window, win::HWND{}, 0, 0, 0, 0, frame_flags);
    });
    step([&] {
        // Detached from the control, then owned by the window of the form the control sits
        // on (an owner is a top-level window's, so the list leaves the control first).
        const win::HWND form = win::GetAncestor(hWnd(), win::GA_ROOT);
        win::SetParent(list_window, win::HWND{});
        // For a top-level window this index sets the owner, not a parent. The system keeps an
        // owned window above its owner and destroys it together with it.
        win::SetWindowLong(list_window, win::GWL_HWNDPARENT, static_cast<win::LONG_PTR>(form.id));
    });
    if (style_ == ENUM_COMBO_STYLE::Dropdown_List) {
        if (show_corner_) step([&] { SetComboRegion(2, 2); });
    } else if (style_ == ENUM_COMBO_STYLE::Dropdown_Combo) {
        step([&] { txtCombo->Left(8); });
    }
}

// ---- opening and closing ------------------------------------------------------------------------

void USComboBox::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // A left press on a closed list opens it; a press with the list open, or with another button,
    // closes it. The keys F4 and Alt+arrow and the double click come through here with a made-up
    // press, so a change to the toggle reaches them too.
    com::Ref<USComboBox> keep(this);
    Focused = true;
    if (Button == 1 && !list_visible()) {
        bool empty = false;
        step([&] { empty = list_count() == 0; });
        if (empty) {
            // Leaves the whole method: with an empty list that may not be shown, MouseDown is not
            // raised either.
            if (!show_empty_list_) return;
            // One blank item gives the drop-down a row to show. It goes to the list directly and
            // not through add_item, so the application gets no TotalItems for it.
            step([&] { list_call(id::AddItem, {vb::Variant(std::string())}); });
        }
        open_list();
    } else {
        // State 2 and the kept focus flag, because the press itself leaves the control with the
        // focus.
        close_list(false, 2);
    }
    if (alive()) MouseDown.raise(Button, Shift, X, Y);
}

// Finds the item for the present text, prepares the list, starts the poll and shows the window
// last, when its content, size and place are settled.
void USComboBox::open_list() {
    step([&] { PaintCombo(3); });
    step([&] {
        const bool edit_shows = txtCombo && txtCombo->Visible();
        const std::string search = edit_shows ? txtCombo->Text() : EditText;
        // Looks for an item equal to the whole text. Without one the index is -1, and ShowList
        // then clears the list's selection.
        CurrentIndex = list_call(id::FindFirst, {vb::Variant(search), vb::Variant(0), vb::Variant(true)}).to_int32();
    });
    OpenIndex = CurrentIndex;
    step([&] {
        // Raises the still hidden list above other windows. The flags keep its size and place,
        // which are set further down.
        win::SetWindowPos(picList->hWnd(), win::HWND_TOPMOST, 0, 0, 0, 0, topmost_flags);
    });
    ListOpen = true;
    step([&] { ShowList(CurrentIndex); });
    step([&] { ListOverflows = list_get(id::VisibleRows).to_int32() < list_count(); });
    // The press that opened the list is no press for the poll.
    step([&] {
        // The low bit of the answer tells of a press since the last call. Reading it here uses
        // that up, or the first tick of the poll could take the opening press for one outside the
        // list.
        win::GetAsyncKeyState(win::VK_LBUTTON);
        win::GetAsyncKeyState(win::VK_RBUTTON);
    });
    step([&] { tmrRelease->Enabled(true); });
    if (auto_complete_) {
        step([&] {
            // Runs just when the exact search above selected nothing. A partial text such as pa
            // then still opens the list on an item that contains it.
            if (list_count() == 0 || list_index() >= 0) return;
            CurrentIndex = -1;
            const std::int32_t found = FindFirst(txtCombo->Text(), 0, false);
            list_let(id::ListIndex, {vb::Variant(found)});
            // A disabled item may be selected in the list, but it does not become the current
            // item.
            if (ItemEnabled(found)) CurrentIndex = found;
        });
    }
    // Needs the height and the row count that ShowList has set.
    step([&] { place_list(); });
    step([&] { picList->Visible(true); });
}

// Passes the look and the size of the drop-down on to the list at each opening, so properties
// changed while it was closed take effect here. It neither places nor shows the window.
void USComboBox::ShowList(std::int32_t start_index) {
    const std::int32_t count = list_count();
    // Three items with a limit of eight give three rows, so the list has no blank space below its
    // last item.
    const std::int32_t shown = std::min(count, NumberItemsToShow());
    step([&] { list_let(id::Theme, {vb::Variant(static_cast<std::int32_t>(theme_))}); });
    step([&] { list_let(id::SelectedListBorderColor, {colour_value(select_list_border_)}); });
    step([&] { list_set(id::Font, {vb::Variant(txtCombo ? txtCombo->Font() : font_)}); });
    step([&] { list_let(id::ItemHeight, {vb::Variant(item_height_)}); });
    // The height is a whole number of rows. The automatic item height is switched off next, so
    // that the rows keep the height this product was made with.
    step([&] { picList->Height(static_cast<float>(item_height_) * static_cast<float>(shown)); });
    step([&] { list_let(id::ItemHeightAuto, {vb::Variant(false)}); });
    step([&] { list_let(id::VisibleRows, {vb::Variant(shown)}); });
    step([&] {
        // Offsets belong to small fonts only.
        com::Ref<com::Font> f = txtCombo ? txtCombo->Font() : font_;
        if (f && f->Size() > 8.25) list_let(id::ItemOffset, {vb::Variant(0)});
    });
    step([&] { list_let(id::BackNormal, {colour_value(list_color_)}); });
    step([&] { list_let(id::BackSelected, {colour_value(select_list_color_)}); });
    // An index past the last item is skipped, while -1 passes the test and clears the selection.
    if (start_index < count) step([&] { list_let(id::ListIndex, {vb::Variant(start_index)}); });
    step([&] { list_let(id::ForeColorSelected, {colour_value(highlight_text_)}); });
    step([&] { list_let(id::ListGradient, {vb::Variant(list_gradient_)}); });
    step([&] { list_let(id::HoverSelection, {vb::Variant(true)}); });
    step([&] { list_let(id::ShadowColorText, {colour_value(shadow_text_)}); });
    step([&] { list_let(id::ItemTextLeft, {vb::Variant(3)}); });
    step([&] { list_let(id::GradientMode, {vb::Variant(0)}); });
    step([&] { list_call(id::Refresh); });
}

// Fits the prepared list to the control and the screen's work area, which leaves out the taskbar.
// Call it after ShowList: the height and row count it starts from are the list's present ones.
void USComboBox::place_list() {
    win::RECT control{}, work{};
    win::GetWindowRect(hWnd(), &control);
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    const win::RECT now = picList->bounds();
    const int rows = list_get(id::VisibleRows).to_int32();
    const combo::ListPlacement p =
        combo::place_list(control, scale_width(), now.bottom - now.top, rows, item_height_, work);
    picList->Move(static_cast<float>(p.left), static_cast<float>(p.top), static_cast<float>(p.width),
                  static_cast<float>(p.height));
    if (p.rows != rows) {
        // Shortened to the room there is: fewer rows, and the selection kept in sight.
        step([&] { list_let(id::VisibleRows, {vb::Variant(p.rows)}); });
        const std::int32_t count = list_count();
        // The wheel handler scrolls just when this is set, so a list cut down to fewer rows must
        // update it, even if all items had fitted before.
        ListOverflows = p.rows < count;
        step([&] {
            const std::int32_t i = list_index();
            const std::int32_t top = list_get(id::TopIndex).to_int32();
            // With item 9 selected, top 0 and 6 rows left, rows 0 to 5 would be shown. The new top
            // 9 - 6 + 1 = 4 shows 4 to 9, with the selection on the last row.
            if (i >= 0 && i >= std::max(top, 0) + p.rows) list_let(id::TopIndex, {vb::Variant(i - p.rows + 1)});
        });
    }
}

// Hides the window and nothing else. The timer and the flags ListOpen and Hot are the caller's
// business.
void USComboBox::hide_list() {
    step([&] { picList->Visible(false); });
}

// The closing steps shared by the press on the control, the poll and RestartCombo.
void USComboBox::close_list(bool clear_focus, std::int32_t state) {
    // The poll stops before the list goes, since it has nothing to watch once the list is closed.
    step([&] { tmrRelease->Enabled(false); });
    hide_list();
    ListOpen = false;
    Hot = false;
    if (clear_focus) Focused = false;
    step([&] { PaintCombo(state); });
}

// Closes the list and drops the focus look. The Enter key comes here too when the list is still
// open as its character arrives.
void USComboBox::RestartCombo() {
    require_live("RestartCombo");
    com::Ref<USComboBox> keep(this);
    close_list(true, 1);
}

void USComboBox::close_on_focus_loss() {
    // Also the poll stops here: it runs only while the list is open.
    step([&] { tmrRelease->Enabled(false); });
    hide_list();
    ListOpen = false;
    Hot = false;
    Focused = false;
    // Draws by the enabled state instead of a fixed one, because a control may lose the focus by
    // being disabled.
    step([&] { Redraw(Enabled()); });
}

// Closes the list on a press elsewhere, even in another program. The list is never activated, so
// no loss of activation would tell of such a press.
void USComboBox::tmrRelease_Timer() {
    if (!UserMode || !picList) return;
    com::Ref<USComboBox> keep(this);
    win::POINT pt{};
    win::RECT r{};
    win::GetCursorPos(&pt);
    win::GetWindowRect(picList->hWnd(), &r);
    // Any nonzero value counts: the high bit means the button is down now, the low bit that it was
    // pressed since the last call, which catches a click between two ticks. Both buttons are read
    // before the test of the position, so a press inside the list is used up and not mistaken
    // later for one outside.
    const auto left = static_cast<std::int16_t>(win::GetAsyncKeyState(win::VK_LBUTTON));
    const auto right = static_cast<std::int16_t>(win::GetAsyncKeyState(win::VK_RBUTTON));
    // The list's outermost pixels count as inside.
    if (pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom) return;
    if (left == 0 && right == 0) return;
    // A press on the control itself is the press handler's: it toggles the list.
    if (win::WindowFromPoint(pt) == hWnd()) return;
    // The list may have been hidden already, as Escape does, and then there is nothing to close.
    if (list_visible()) close_list(true, 1);
}

// Takes the list's selected item for the combo box: text first, then the list closes, then the
// events. Enter calls it as well, also with the list closed, so it must not count on a visible
// list.
void USComboBox::picList_Click() {
    com::Ref<USComboBox> keep(this);
    std::int32_t count = 0;
    step([&] { count = list_count(); });
    if (count < 1) return;
    SettingText = true;
    step([&] {
        const std::int32_t i = list_index();
        CurrentIndex = i;
        // A disabled item is not taken: the list stays as it is, and neither SelectionMade nor
        // Click is raised.
        if (!ItemEnabled(i)) return;
        std::string text = item_text(list_get(id::Item, {vb::Variant(i)}));
        step([&] { tmrRelease->Enabled(false); });
        step([&] { Text(text); });
        ListOpen = false;
        Hot = false;
        // The list is hidden before SelectionMade, so a handler that opens a dialog does not leave
        // it standing on the screen.
        hide_list();
        step([&] { PaintCombo(2); });
        std::int32_t index = i;
        SelectionMade.raise(text, index);
        // A handler of SelectionMade may have unloaded the form, hence the test before the second
        // event.
        if (alive()) Click.raise();
    });
    SettingText = false;
}

// ---- focus ---------------------------------------------------------------------------------------

void USComboBox::FocusEdit() {
    // Gives the control its focused look. With an edit part the whole text is selected, so the
    // next character typed replaces it.
    Focused = true;
    if (style_ == ENUM_COMBO_STYLE::Dropdown_Combo && txtCombo) {
        step([&] {
            txtCombo->SelStart(0);
            txtCombo->SelLength(static_cast<std::int32_t>(vb::Len(txtCombo->Text())));
        });
    }
    // Hot also stands for a look already painted by the hover, so a second painting is spared.
    if (!Hot) {
        Hot = true;
        step([&] { PaintCombo(2); });
    }
}

void USComboBox::UserControl_GotFocus() { step([&] { FocusEdit(); }); }

void USComboBox::UserControl_ExitFocus() {
    com::Ref<USComboBox> keep(this);
    close_on_focus_loss();
}

void USComboBox::UserControl_Click() {
    bool empty = false;
    step([&] { empty = list_count() == 0; });
    // In this one case the press handler returned without opening anything, so the click just
    // gives the control its focused look.
    if (empty && !show_empty_list_) step([&] { FocusEdit(); });
}

// The second press of a double click is a press: a quick second click on the control closes
// the list it opened (or opens it again), as any press does.
void USComboBox::UserControl_DblClick() {
    win::POINT p{};
    win::GetCursorPos(&p);
    // The cursor position is in screen coordinates, while the press handler and its MouseDown
    // event work with the control's own.
    win::ScreenToClient(hWnd(), &p);
    std::int16_t button = 1, shift = 0;
    float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    UserControl_MouseDown(button, shift, x, y);
}

bool USComboBox::owns_window(win::HWND h) const {
    // The system gives a null handle when the focus went to another program. That counts as
    // outside, so the list closes.
    if (!h) return false;
    if (h == hWnd() || win::IsChild(hWnd(), h)) return true;
    // Once detached, the list is no child of the control any more, so it has to be asked for
    // separately.
    if (picList && (h == picList->hWnd() || win::IsChild(picList->hWnd(), h))) return true;
    return false;
}

// The focus went from the edit part to `new_focus`: when that is no part of the control, the
// control has lost the focus.
void USComboBox::focus_left(win::HWND new_focus) {
    // Moving between the edit part, the control and the list is no loss of focus. Without this
    // test a click into the open list could close it before the row is taken.
    if (owns_window(new_focus)) return;
    close_on_focus_loss();
}

win::LRESULT USComboBox::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // The edit part must be visible and enabled to take the focus. Otherwise the message goes on
    // to the base class and the control keeps the focus itself.
    if (msg == win::WM_SETFOCUS && alive() && style_ != ENUM_COMBO_STYLE::Dropdown_List && txtCombo &&
        txtCombo->hWnd() && txtCombo->Visible() && txtCombo->Enabled()) {
        // The edit part takes the focus that reaches the control, as a user control hands it
        // to its constituent.
        win::SetFocus(txtCombo->hWnd());
        return 0;
    }
    // By the time this message arrives GetFocus already names the new window, which is what makes
    // the test possible.
    if (msg == win::WM_KILLFOCUS && alive() && owns_window(win::GetFocus())) {
        // The focus moves inside the control (to the edit part): the control keeps it.
        return 0;
    }
    return vb::UserControl::window_proc(msg, w, l);
}

void USComboBox::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseMove.raise(Button, Shift, X, Y);
}

void USComboBox::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseUp.raise(Button, Shift, X, Y);
}

}  // namespace pelisk
