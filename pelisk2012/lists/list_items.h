#pragma once
// The list box's item store: one record per item with a selection flag beside it, and a
// spare record after the last item that AddItem writes into before the store grows. The
// per-index accessors may address the spare (index = count), which the next append then
// replaces whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/com/picture.h"

namespace pelisk {

struct ListBoxItem {
    vb::Variant Item;
    std::int32_t ItemData = 0;
    std::int32_t ItemIcon = 0;
    std::int32_t ItemIconSelected = 0;
    std::uint32_t ItemForeColor = 0;
    bool ItemEnabled = false;
    std::string ItemToolTip;
    com::Ref<com::Picture> ItemMouseIcon;
    bool ItemSeparatorLine = false;
    bool ItemTextShadow = false;
    std::string ItemTag;
};

class ListItemStore {
public:
    ListItemStore() { clear(); }

    // ListCount: the items are records 0 .. count() - 1, the spare is record count().
    std::int32_t count() const { return static_cast<std::int32_t>(items_.size()) - 1; }
    // 0 <= index <= count(): an item or the spare.
    bool holds(std::int32_t index) const { return index >= 0 && index <= count(); }
    ListBoxItem& record(std::int32_t index) { return items_[static_cast<std::size_t>(index)]; }
    const ListBoxItem& record(std::int32_t index) const { return items_[static_cast<std::size_t>(index)]; }
    bool selected(std::int32_t index) const { return flags_[static_cast<std::size_t>(index)] != 0; }
    void set_selected(std::int32_t index, bool on) { flags_[static_cast<std::size_t>(index)] = on ? 1 : 0; }

    // Writes the spare and grows by one: the written record is the new last item, keeping
    // the spare's flag, and a fresh spare follows.
    void append(ListBoxItem item);
    // Removes an item (0 <= index < count()); the records and flags after it move down.
    void remove(std::int32_t index);
    // Only the spare is left.
    void clear();
    void clear_flags();
    // Flags set over the items (the spare's flag is never counted).
    std::int32_t selected_count() const;

    // Sorts the items (not the spare) by their values, ascending or descending; whole
    // records move, the flags stay where they are. The order of equal values is not kept.
    void sort(bool descending);
    // The first item from `start` whose text equals `find` exactly (`whole` true), or holds it
    // anywhere, ignoring letter case (`whole` false); -1 for none, for an empty text and for
    // a start past the last item. A negative start searches from the first item.
    std::int32_t find_first(std::string_view find, std::int32_t start, bool whole) const;

private:
    std::vector<ListBoxItem> items_;
    std::vector<char> flags_;
};

// The text form of an item's value, as the list shows, finds and edits it.
std::string item_text(const vb::Variant& value);

// Item values compared as the runtime compares variants: numbers (Booleans and dates among
// them) by value, texts by their characters' codes, a number below a text; an empty value
// is 0 beside a number and "" beside a text. -1, 0 or 1.
int compare_items(const vb::Variant& a, const vb::Variant& b);

}  // namespace pelisk
